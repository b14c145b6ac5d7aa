#include "calculus/range_map.h"

#include <algorithm>

#include "calculus/internal/conventions.h"
#include "calculus/flag_elimination.h"
#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/containers.h"
#include "core/context.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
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

// The label's symbol on the side, through the label map's side tables
// (brought up to date by the callers) where they reach.
uint32_t side_symbol(uint32_t label, int side) {
  const SYMBOL_MAP *map = LABEL_MAP;
  if (label < map->matched) return side == LOWER ? map->lower_match[label] : map->upper_match[label];
  return side == LOWER ? lower_id(label) : upper_id(label);
}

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

// The members of the lists that flags name, each list enumerated once (a
// list in binary form costs its length to enumerate), with whether each
// member can be served by a list flag (it is neither *ALTCHAIN* nor a flag).
class Lists {
 public:
  template <typename Visit>
  void each(const ALPH *list, Visit visit) {
    const Span span = find(list);
    for (uint32_t i = 0; i < span.length; i++) visit(ids_[span.start + i]);
  }
  template <typename Visit>
  void each_servable(const ALPH *list, Visit visit) {
    const Span span = find(list);
    for (uint32_t i = 0; i < span.length; i++)
      if (servable_[span.start + i]) visit(ids_[span.start + i]);
  }
  // Clears the table and marks the list's members in it.
  void mark(const ALPH *list, StampedTable<uint8_t> *members) {
    members->clear();
    each(list, [members](uint32_t id) { members->set(id, 1); });
  }

 private:
  struct Span {
    uint32_t start;
    uint32_t length;
  };
  Span find(const ALPH *list) {
    const auto key = reinterpret_cast<uintptr_t>(list);
    if (const Span *known = spans_.find(key)) return *known;
    const auto start = static_cast<uint32_t>(ids_.size());
    for_each_member(list, [this](uint32_t id) {
      ids_.push(id);
      servable_.push(id != ALTCHAIN_SYMBOL && !flag_p(id));
    });
    const Span span = {start, static_cast<uint32_t>(ids_.size()) - start};
    spans_.insert(key, span);
    return span;
  }
  vantle::OpenMap<uintptr_t, Span> spans_{"MAKE_RANGE_MAP"};
  PodArray<uint32_t> ids_{"MAKE_RANGE_MAP"};
  PodArray<uint8_t> servable_{"MAKE_RANGE_MAP"};
};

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

// A label and what its side symbol does, looked up once a build.
struct SideLabel {
  uint32_t label;
  uint32_t symbol;  // its side symbol
  SideSymbol what;
};

// The counting pass: how many labels each symbol may get (counts covers
// every symbol a label or list names). False when an I flag names no
// defined network (reported).
bool count_ranges(const PodArray<SideLabel> &labels, Lists *lists, PodArray<int32_t> *counts, uint32_t *largest) {
  // The side sigma: its symbols an X flag can serve (neither OTHER,
  // *ALTCHAIN* nor a flag), and the lists of its L flags.
  StampedTable<uint8_t> in_sigma("MAKE_RANGE_MAP");
  PodArray<uint32_t> plain_sigma("MAKE_RANGE_MAP");
  PodArray<const ALPH *> sigma_lists("MAKE_RANGE_MAP");
  for (const SideLabel &side : labels) {
    if (side.symbol == EPSILON || !in_sigma.insert(side.symbol, 1)) continue;
    if (side.what.role == Role::kPlain && side.symbol != OTHER) plain_sigma.push(side.symbol);
    if (side.what.role == Role::kList) sigma_lists.push(side.what.list);
  }
  bool good = true;
  *largest = 0;
  auto count = [&](uint32_t symbol) {
    (*counts)[symbol] += 1;
    if (symbol > *largest) *largest = symbol;
  };
  StampedTable<uint8_t> in_list("MAKE_RANGE_MAP");
  for (const SideLabel &side : labels) {
    const SideSymbol &what = side.what;
    switch (what.role) {
      case Role::kAltchain: count(EPSILON); break;
      case Role::kNoList: list_flag_error(side.symbol); break;
      case Role::kList: lists->each(what.list, count); break;
      case Role::kExclude: {
        lists->mark(what.list, &in_list);
        for (uint32_t other : plain_sigma)
          if (!in_list.contains(other)) count(other);
        for (const ALPH *list : sigma_lists) {
          if (list == what.list) continue;
          lists->each(list, [&](uint32_t id) {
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
      case Role::kPlain: count(side.symbol); break;
    }
  }
  return good;
}

// Calls serve(symbol) for every symbol whose range the label joins (when
// that symbol was counted); x_targets are the counted symbols an X flag
// can serve.
template <typename Serve>
void served_symbols(const SideLabel &side, const PodArray<uint32_t> &x_targets, Lists *lists,
                    StampedTable<uint8_t> *in_list, Serve serve) {
  const SideSymbol &what = side.what;
  switch (what.role) {
    case Role::kPlain: serve(side.symbol); break;
    case Role::kAltchain:
    case Role::kFlag: serve(EPSILON); break;
    case Role::kList: lists->each_servable(what.list, serve); break;
    case Role::kExclude:
      lists->mark(what.list, in_list);
      for (uint32_t other : x_targets)
        if (!in_list->contains(other)) serve(other);
      break;
    case Role::kNoList:
    case Role::kInsert: break;
  }
}

RANGE_MAP *build_range_map(NETWORK *net, int side) {
  // The labels with their side symbols, and the highest symbol they or the
  // lists of their flags name.
  PodArray<SideLabel> labels("MAKE_RANGE_MAP");
  Lists lists;
  uint32_t highest = OTHER;
  {
    PodArray<uint32_t> ids("MAKE_RANGE_MAP");
    if (!full_labels(net, &ids)) return nullptr;
    for (uint32_t label : ids) {
      const uint32_t symbol = side_symbol(label, side);
      labels.push({label, symbol, describe(symbol)});
      highest = std::max(highest, symbol);
      if (labels.back().what.list != nullptr)
        lists.each(labels.back().what.list, [&highest](uint32_t id) { highest = std::max(highest, id); });
    }
  }
  PodArray<int32_t> counts(static_cast<size_t>(highest) + 1, "MAKE_RANGE_MAP");
  counts.fill(0);
  uint32_t largest = 0;
  if (!count_ranges(labels, &lists, &counts, &largest)) return nullptr;

  const uint32_t size = (largest > OTHER ? largest : OTHER) + 1;
  auto *map = static_cast<RANGE_MAP *>(vantle_calloc(1, sizeof(RANGE_MAP), "MAKE_RANGE_MAP"));
  map->size = static_cast<int32_t>(size);
  map->ranges = static_cast<RANGE *>(vantle_calloc(size, sizeof(RANGE), "MAKE_RANGE_MAP"));
  // The counted symbols ascending, and each range's room in the store.
  PodArray<uint32_t> counted("MAKE_RANGE_MAP");
  size_t room = 1;  // OTHER's fallback
  for (uint32_t symbol = 0; symbol < size; symbol++) {
    map->ranges[symbol].symbol = static_cast<int32_t>(symbol);
    if (counts[symbol] == 0) continue;
    counted.push(symbol);
    room += static_cast<size_t>(counts[symbol]);
  }
  map->store = static_cast<uint32_t *>(vantle_malloc(room * sizeof(uint32_t), "SET_RANGE"));
  size_t next = 0;
  for (uint32_t symbol : counted) {
    map->ranges[symbol].labels = map->store + next;
    next += static_cast<size_t>(counts[symbol]);
  }
  // One pass over the labels: each joins the ranges of the symbols it
  // serves, so every range lists its labels in the labels' order.
  PodArray<uint32_t> x_targets("MAKE_RANGE_MAP");
  for (uint32_t symbol : counted)
    if (symbol != EPSILON && symbol != ALTCHAIN_SYMBOL && !flag_p(symbol)) x_targets.push(symbol);
  StampedTable<uint8_t> in_list("MAKE_RANGE_MAP");
  for (const SideLabel &label : labels) {
    served_symbols(label, x_targets, &lists, &in_list, [&](uint32_t symbol) {
      if (symbol >= size || counts[symbol] == 0) return;
      RANGE &range = map->ranges[symbol];
      if (range.count >= counts[symbol]) {
        too_many_matches(symbol, counts[symbol]);
        return;
      }
      range.labels[range.count++] = label.label;
    });
  }
  for (uint32_t symbol : counted) {
    RANGE &range = map->ranges[symbol];
    if (range.count == 0 && counts[symbol] == 1 && (symbol == OTHER || symbol == STAR_SYMBOL)) {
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
// for *ALTCHAIN* and ordinary flags. What each symbol is, is looked up once
// (symbols are fewer than labels, and their records lie apart).
class Filing {
 public:
  explicit Filing(int side) : side_(side) {}
  uint32_t operator()(uint32_t label) {
    const uint32_t symbol = side_symbol(label, side_);
    if (symbol >= known_.size()) known_.resize_zeroed(static_cast<size_t>(symbol) + 1);
    if (known_[symbol] == 0) {
      const LABEL *record = label_at(symbol);
      const bool under_epsilon = symbol == ALTCHAIN_SYMBOL || (record != nullptr && record->flag != nullptr &&
                                                                flag_action_kind(record->flag) == FLAG_KIND_ORDINARY);
      known_[symbol] = under_epsilon ? 2 : 1;
    }
    return known_[symbol] == 2 ? EPSILON : symbol;
  }

 private:
  int side_;
  PodArray<uint8_t> known_{"MAKE_MATCH_TABLE"};  // by symbol: 0 not looked up, 1 itself, 2 EPSILON
};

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

namespace {

// A full label filed in its class's row under a symbol.
struct Filed {
  uint32_t class_id;
  uint32_t symbol;
  uint32_t label;
};

// Sorts the filed labels by (class, symbol), keeping their order within a
// cell: two stable counting sorts, by symbol and then by class, O(labels +
// symbols + classes).
void sort_filed(PodArray<Filed> &filed, uint32_t highest_symbol, uint32_t classes) {
  PodArray<Filed> moved(filed.size(), "MAKE_MATCH_TABLE");
  auto sort_by = [&](size_t keys, auto key) {
    PodArray<uint32_t> first(keys + 1, "MAKE_MATCH_TABLE");
    first.fill(0);
    for (const Filed &f : filed) first[key(f) + 1]++;
    for (size_t k = 1; k <= keys; k++) first[k] += first[k - 1];
    for (const Filed &f : filed) moved[first[key(f)]++] = f;
    filed.swap(moved);
  };
  sort_by(static_cast<size_t>(highest_symbol) + 1, [](const Filed &f) { return f.symbol; });
  sort_by(classes, [](const Filed &f) { return f.class_id; });
}

// Lays out the members of each class (counted in the spans' lengths) at
// the head of the table's labels; the index after them.
uint32_t place_members(MATCH_TABLE *table, const PodArray<uint32_t> &labels, const ALPH *class_map, uint32_t classes) {
  uint32_t next = 0;
  for (uint32_t c = 0; c < classes; c++) {
    table->members[c].start = next;
    next += table->members[c].length;
    table->members[c].length = 0;
  }
  for (uint32_t label : labels) {
    MATCH_SPAN &span = table->members[class_map->items[label]];
    table->labels[span.start + span.length++] = label;
  }
  return next;
}

// Makes the rows of the given classes and their cells, one per distinct
// (class, symbol) of the sorted filed labels, whose labels follow in the
// table's labels from next on.
void place_cells(MATCH_TABLE *table, const PodArray<Filed> &filed, PodArray<uint32_t> &row_classes, uint32_t next) {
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
}

}  // namespace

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
  PodArray<Filed> filed("MAKE_MATCH_TABLE");
  size_t member_total = 0;
  Filing filed_under(side);
  for (uint32_t label : labels) {
    const uint32_t c = class_map->items[label];
    table->members[c].length++;
    member_total++;
    if (has_row.contains(c)) filed.push({c, filed_under(label), label});
  }
  sort_filed(filed, highest_symbol, count);
  table->labels =
      static_cast<uint32_t *>(vantle_malloc((member_total + filed.size() + 1) * sizeof(uint32_t), "MAKE_MATCH_TABLE"));
  const uint32_t next = place_members(table, labels, class_map, count);
  place_cells(table, filed, row_classes, next);
  return table;
}

MATCH_TABLE *net_match_table(NETWORK *net, int side) {
  if (net == nullptr) return nullptr;
  MATCH_TABLE **slot = side == LOWER ? &net->lower_match_table : &net->upper_match_table;
  if (*slot == nullptr) *slot = make_match_table(net, side);
  return *slot;
}
