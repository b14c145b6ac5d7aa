#include "calculus/range_map.h"

#include <algorithm>

#include "calculus/conventions.h"
#include "calculus/flag_elimination.h"
#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/containers.h"
#include "core/context.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/internal/toolkit.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/network.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

const LABEL *label_at(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
}

bool flag_p(uint32_t id) {
  const LABEL *label = label_at(id);
  return label != nullptr && label->flag != nullptr;
}

uint32_t side_symbol(uint32_t label, int side) { return side == LOWER ? lower_id(label) : upper_id(label); }

// What a side symbol does in a range map.
enum class Role : uint8_t {
  kPlain,     // serves itself
  kAltchain,  // serves EPSILON
  kList,      // L flag: serves the members of its list
  kExclude,   // X flag: serves what its list leaves out
  kNoList,    // L or X flag whose name is no list: serves nothing
  kInsert,    // I flag: serves nothing
  kFlag,      // any other flag: serves EPSILON
};

struct SideSymbol {
  Role role;
  const ALPH *list;        // kList, kExclude
  const FLAG_DIACR *flag;  // the flag record, if any
};

SideSymbol describe(uint32_t symbol) {
  if (symbol == ALTCHAIN_SYMBOL) return {Role::kAltchain, nullptr, nullptr};
  const LABEL *label = label_at(symbol);
  const FLAG_DIACR *flag = label != nullptr ? label->flag : nullptr;
  if (flag == nullptr) return {Role::kPlain, nullptr, nullptr};
  switch (flag_action_kind(flag)) {
    case FLAG_KIND_LIST: {
      const LABEL *list = label_at(static_cast<uint32_t>(flag->value));
      if (list == nullptr || list->type != LABEL_LIST || list->list == nullptr) return {Role::kNoList, nullptr, flag};
      return {flag->action == FLAG_LIST ? Role::kList : Role::kExclude, list->list, flag};
    }
    case FLAG_KIND_INSERT: return {Role::kInsert, nullptr, flag};
    default: return {Role::kFlag, nullptr, flag};
  }
}

template <typename Visit>
void for_each_member(const ALPH *alph, Visit visit) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) visit(id);
}

// The labels a range map or match table works through, each once: the
// full labels (ascending) of a reduced network, else its labels in their
// order.
bool full_labels(NETWORK *net, PodArray<uint32_t> *labels) {
  labels->clear();
  if (net->flags & NET_REDUCED_LABELSET) {
    const ALPH *map = get_eqv_label_map(net);
    if (map == nullptr) return false;
    for (int32_t id = 0; id < map->len; id++)
      if (map->items[id] != 0 && id != static_cast<int32_t>(EPSILON)) labels->push(static_cast<uint32_t>(id));
    return true;
  }
  if (net->labels == nullptr) return true;
  StampedTable<uint8_t> seen("MAKE_RANGE_MAP");
  for_each_member(net->labels, [&](uint32_t id) {
    if (seen.insert(id, 1)) labels->push(id);
  });
  return true;
}

void too_many_matches(uint32_t symbol, int32_t expected) {
  FILE *stream = message_stream();
  if (stream == nullptr) {
    report_error("Too many matches for a symbol.\n    Expecting %d, found %d or more.", expected, expected + 1);
    return;
  }
  fsm_fprintf(stream, "Too many matches for the symbol '");
  print_label(symbol, stream, 0);
  fsm_fprintf(stream, "'\n    Expecting %d, found %d or more.", expected, expected + 1);
  flush_message_stream(deliver_error);
}

// The counting pass: how many labels each symbol may get. False when an
// I flag names no defined network (reported).
bool count_ranges(const PodArray<uint32_t> &labels, int side, StampedTable<int32_t> *counts, uint32_t *largest) {
  // The side sigma: the distinct side symbols, and among them the L flags.
  StampedTable<uint8_t> in_sigma("MAKE_RANGE_MAP");
  PodArray<uint32_t> sigma("MAKE_RANGE_MAP");
  PodArray<uint32_t> list_flags("MAKE_RANGE_MAP");
  for (uint32_t label : labels) {
    const uint32_t symbol = side_symbol(label, side);
    if (symbol == EPSILON || !in_sigma.insert(symbol, 1)) continue;
    sigma.push(symbol);
    if (describe(symbol).role == Role::kList) list_flags.push(symbol);
  }
  bool good = true;
  *largest = 0;
  auto count = [&](uint32_t symbol) {
    counts->at(symbol, 0) += 1;
    if (symbol > *largest) *largest = symbol;
  };
  StampedTable<uint8_t> in_list("MAKE_RANGE_MAP");
  for (uint32_t label : labels) {
    const uint32_t symbol = side_symbol(label, side);
    const SideSymbol what = describe(symbol);
    switch (what.role) {
      case Role::kAltchain: count(EPSILON); break;
      case Role::kNoList: list_flag_error(symbol); break;
      case Role::kList: for_each_member(what.list, count); break;
      case Role::kExclude: {
        in_list.clear();
        for_each_member(what.list, [&](uint32_t id) { in_list.set(id, 1); });
        for (uint32_t other : sigma)
          if (other != symbol && other != OTHER && other != ALTCHAIN_SYMBOL && other != EPSILON && !flag_p(other) &&
              !in_list.contains(other))
            count(other);
        for (uint32_t list_flag : list_flags) {
          const ALPH *list = describe(list_flag).list;
          if (list == what.list) continue;
          for_each_member(list, [&](uint32_t id) {
            if (!in_list.contains(id)) count(id);
          });
        }
        count(OTHER);
        break;
      }
      case Role::kInsert: {
        const bool defined = definition_hooks.net_definition != nullptr &&
                             definition_hooks.net_definition(static_cast<uint32_t>(what.flag->value)) != nullptr;
        if (!defined) {
          flag_error(what.flag->attribute, FLAG_INSERT);
          good = false;
        }
        break;
      }
      case Role::kFlag: count(EPSILON); break;
      case Role::kPlain: count(symbol); break;
    }
  }
  return good;
}

// Calls serve(symbol) for every symbol (among those with a count) whose
// range the label joins; list holds the members of an X flag's list.
template <typename Serve>
void served_symbols(uint32_t label, int side, const PodArray<uint32_t> &counted, StampedTable<uint8_t> *in_list,
                    Serve serve) {
  const uint32_t symbol = side_symbol(label, side);
  const SideSymbol what = describe(symbol);
  switch (what.role) {
    case Role::kPlain: serve(symbol); break;
    case Role::kAltchain:
    case Role::kFlag: serve(EPSILON); break;
    case Role::kList:
      for_each_member(what.list, [&](uint32_t id) {
        if (id != ALTCHAIN_SYMBOL && !flag_p(id)) serve(id);
      });
      break;
    case Role::kExclude:
      in_list->clear();
      for_each_member(what.list, [&](uint32_t id) { in_list->set(id, 1); });
      for (uint32_t other : counted)
        if (other != EPSILON && other != ALTCHAIN_SYMBOL && !flag_p(other) && !in_list->contains(other)) serve(other);
      break;
    case Role::kNoList:
    case Role::kInsert: break;
  }
}

RANGE_MAP *build_range_map(NETWORK *net, int side) {
  PodArray<uint32_t> labels("MAKE_RANGE_MAP");
  if (!full_labels(net, &labels)) return nullptr;
  StampedTable<int32_t> counts("MAKE_RANGE_MAP");
  uint32_t largest = 0;
  if (!count_ranges(labels, side, &counts, &largest)) return nullptr;

  const uint32_t size = (largest > OTHER ? largest : OTHER) + 1;
  auto *map = static_cast<RANGE_MAP *>(vantle_calloc(1, sizeof(RANGE_MAP), "MAKE_RANGE_MAP"));
  map->size = static_cast<int32_t>(size);
  map->ranges = static_cast<RANGE *>(vantle_calloc(size, sizeof(RANGE), "MAKE_RANGE_MAP"));
  // The counted symbols ascending, and each range's room in the store.
  PodArray<uint32_t> counted("MAKE_RANGE_MAP");
  size_t room = 1;  // OTHER's fallback
  for (uint32_t symbol = 0; symbol < size; symbol++) {
    map->ranges[symbol].symbol = static_cast<int32_t>(symbol);
    const int32_t *expected = counts.find(symbol);
    if (expected == nullptr || *expected == 0) continue;
    counted.push(symbol);
    room += static_cast<size_t>(*expected);
  }
  map->store = static_cast<uint32_t *>(vantle_malloc(room * sizeof(uint32_t), "SET_RANGE"));
  size_t next = 0;
  for (uint32_t symbol : counted) {
    map->ranges[symbol].labels = map->store + next;
    next += static_cast<size_t>(*counts.find(symbol));
  }
  // One pass over the labels: each joins the ranges of the symbols it
  // serves, so every range lists its labels in the labels' order.
  StampedTable<uint8_t> in_list("MAKE_RANGE_MAP");
  for (uint32_t label : labels) {
    served_symbols(label, side, counted, &in_list, [&](uint32_t symbol) {
      if (symbol >= size) return;
      const int32_t *expected = counts.find(symbol);
      if (expected == nullptr || *expected == 0) return;
      RANGE &range = map->ranges[symbol];
      if (range.count >= *expected) {
        too_many_matches(symbol, *expected);
        return;
      }
      range.labels[range.count++] = label;
    });
  }
  for (uint32_t symbol : counted) {
    RANGE &range = map->ranges[symbol];
    if (range.count == 0 && *counts.find(symbol) == 1 && (symbol == OTHER || symbol == STAR_SYMBOL)) {
      range.labels[0] = symbol;
      range.count = 1;
    }
    if (range.count == 0) range.labels = nullptr;
    if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
    sigma_add_to(symbol, net->sigma);
  }
  RANGE &other = map->ranges[OTHER];
  if (other.count == 0) {
    other.labels = map->store + next;
    other.labels[0] = OTHER;
    other.count = 1;
  }
  return map;
}

// Where a full label goes in its class's row: its side symbol, or EPSILON
// for *ALTCHAIN* and ordinary flags.
uint32_t filed_under(uint32_t label, int side) {
  const uint32_t symbol = side_symbol(label, side);
  if (symbol == ALTCHAIN_SYMBOL) return EPSILON;
  const LABEL *record = label_at(symbol);
  if (record != nullptr && record->flag != nullptr && flag_action_kind(record->flag) == FLAG_KIND_ORDINARY)
    return EPSILON;
  return symbol;
}

}  // namespace

RANGE_MAP *make_net_range_map(NETWORK *net, int side) {
  if (net == nullptr) return nullptr;
  RANGE_MAP **slot = side == LOWER ? &net->lower_range_map : &net->upper_range_map;
  if (*slot != nullptr || !(net->flags & NET_HAS_ARC_VECTORS)) return *slot;
  vantle::LabelMapScope scope(net);
  update_match_tables();
  RANGE_MAP *map = build_range_map(net, side);
  if (map == nullptr) return nullptr;
  *slot = map;
  net->range_map_size = map->size;
  return map;
}

RANGE_MAP *make_range_map(NETWORK *net, int side) {
  if (net == nullptr) return nullptr;
  VECTOR *inserted = collect_inserted_nets(net->labels, nullptr);
  for (int32_t i = 0; i < inserted->count; i++) {
    auto *other = static_cast<NETWORK *>(inserted->items[i]);
    if (other != net) make_net_range_map(other, side);
  }
  free_vector(inserted);
  return make_net_range_map(net, side);
}

int build_symbol_range(RANGE *range, uint32_t symbol, int32_t expected, NETWORK *net, int side) {
  if (range == nullptr) return 0;
  range->symbol = static_cast<int32_t>(symbol);
  range->count = 0;
  range->labels = static_cast<uint32_t *>(
      vantle_malloc(static_cast<size_t>(expected > 0 ? expected : 1) * sizeof(uint32_t), "SET_RANGE"));
  if (net == nullptr) return 0;
  vantle::LabelMapScope scope(net);
  update_match_tables();
  PodArray<uint32_t> labels("SET_RANGE");
  full_labels(net, &labels);
  const bool symbol_takes_nothing = symbol == ALTCHAIN_SYMBOL || flag_p(symbol);
  // The labels are distinct (full_labels), so none is found twice.
  for (uint32_t label : labels) {
    if (symbol_takes_nothing) break;
    const uint32_t side_id = side_symbol(label, side);
    const SideSymbol what = describe(side_id);
    bool add = false;
    if (side_id == symbol)
      add = true;
    else if (what.role == Role::kList)
      add = sigma_member(what.list, symbol) != 0;
    else if (what.role == Role::kExclude)
      add = symbol != EPSILON && !sigma_member(what.list, symbol);
    else if (symbol == EPSILON)
      add = what.role == Role::kAltchain || what.role == Role::kFlag;
    if (!add) continue;
    if (range->count >= expected) {
      too_many_matches(symbol, expected);
      continue;
    }
    range->labels[range->count++] = label;
  }
  if (range->count < expected && expected == 1 && (symbol == OTHER || symbol == STAR_SYMBOL)) {
    range->labels[0] = symbol;
    range->count = 1;
  }
  return 0;
}

MATCH_TABLE *make_match_table(NETWORK *net, int side) {
  if (net == nullptr || !(net->flags & NET_REDUCED_LABELSET))
    prog_error("make_match_table", "The network does not have a reduced labelset.\n");
  vantle::LabelMapScope scope(net);
  update_match_tables();
  const ALPH *class_map = get_eqv_label_map(net);
  if (class_map == nullptr) return nullptr;
  PodArray<uint32_t> labels("MAKE_MATCH_TABLE");
  full_labels(net, &labels);

  // Classes and input symbols.
  uint32_t highest_class = ALTCHAIN_SYMBOL;
  for_each_member(net->labels, [&](uint32_t id) { highest_class = std::max(highest_class, id); });
  uint32_t highest_symbol = 0;
  for (uint32_t label : labels) {
    highest_class = std::max(highest_class, class_map->items[label]);
    highest_symbol = std::max(highest_symbol, side_symbol(label, side));
  }
  const uint32_t count = highest_class + 1;
  auto *table = static_cast<MATCH_TABLE *>(vantle_calloc(1, sizeof(MATCH_TABLE), "MAKE_MATCH_TABLE"));
  table->count = static_cast<int32_t>(count);
  table->symbol_count = static_cast<int32_t>(highest_symbol + 1);
  table->side = side;
  table->rows = static_cast<RANGE_VECTOR **>(vantle_calloc(count, sizeof(RANGE_VECTOR *), "MAKE_MATCH_TABLE"));
  table->members = static_cast<MATCH_SPAN *>(vantle_calloc(count, sizeof(MATCH_SPAN), "MAKE_MATCH_TABLE"));

  // The rows: EPSILON, *ALTCHAIN* unless it is in the sigma, and every
  // class on the arcs.
  PodArray<uint32_t> row_classes("MAKE_RANGE_VECTOR");
  StampedTable<uint8_t> has_row("MAKE_RANGE_VECTOR");
  auto add_row = [&](uint32_t c) {
    if (has_row.insert(c, 1)) row_classes.push(c);
  };
  add_row(EPSILON);
  if (!sigma_member(net->sigma, ALTCHAIN_SYMBOL)) add_row(ALTCHAIN_SYMBOL);
  for_each_member(net->labels, add_row);

  // Every full label with a class: a member of its class, and in its
  // class's row under the symbol it is filed under. Sorting (class,
  // symbol, position) keeps the labels of a cell in their order.
  struct Filed {
    uint32_t class_id;
    uint32_t symbol;
    uint32_t label;
  };
  PodArray<Filed> filed("MAKE_MATCH_TABLE");
  size_t member_total = 0;
  for (uint32_t label : labels) {
    const uint32_t c = class_map->items[label];
    table->members[c].length++;
    member_total++;
    if (has_row.contains(c)) filed.push({c, filed_under(label, side), label});
  }
  std::stable_sort(filed.begin(), filed.end(), [](const Filed &a, const Filed &b) {
    return a.class_id != b.class_id ? a.class_id < b.class_id : a.symbol < b.symbol;
  });
  table->labels =
      static_cast<uint32_t *>(vantle_malloc((member_total + filed.size() + 1) * sizeof(uint32_t), "MAKE_MATCH_TABLE"));
  uint32_t next = 0;
  for (uint32_t c = 0; c < count; c++) {
    table->members[c].start = next;
    next += table->members[c].length;
    table->members[c].length = 0;
  }
  for (uint32_t label : labels) {
    MATCH_SPAN &span = table->members[class_map->items[label]];
    table->labels[span.start + span.length++] = label;
  }

  // Cells: one per distinct (class, symbol), in the sorted order.
  size_t cell_total = 0;
  for (size_t i = 0; i < filed.size(); i++)
    if (i == 0 || filed[i].class_id != filed[i - 1].class_id || filed[i].symbol != filed[i - 1].symbol) cell_total++;
  table->cells = static_cast<MATCH_CELL *>(vantle_malloc((cell_total + 1) * sizeof(MATCH_CELL), "MAKE_RANGE_VECTOR"));
  table->row_store =
      static_cast<RANGE_VECTOR *>(vantle_calloc(row_classes.size(), sizeof(RANGE_VECTOR), "MAKE_RANGE_VECTOR"));
  std::sort(row_classes.begin(), row_classes.end());
  for (size_t r = 0; r < row_classes.size(); r++) table->rows[row_classes[r]] = &table->row_store[r];
  size_t cell = 0;
  for (size_t i = 0; i < filed.size(); i++) {
    RANGE_VECTOR *row = table->rows[filed[i].class_id];
    if (row->count == 0) row->cells = table->cells + cell;
    if (i == 0 || filed[i].class_id != filed[i - 1].class_id || filed[i].symbol != filed[i - 1].symbol) {
      table->cells[cell++] = {filed[i].symbol, {next, 0}};
      row->count++;
    }
    table->labels[next++] = filed[i].label;
    table->cells[cell - 1].span.length++;
  }
  return table;
}

MATCH_TABLE *net_match_table(NETWORK *net, int side) {
  if (net == nullptr) return nullptr;
  MATCH_TABLE **slot = side == LOWER ? &net->lower_match_table : &net->upper_match_table;
  if (*slot == nullptr) *slot = make_match_table(net, side);
  return *slot;
}
