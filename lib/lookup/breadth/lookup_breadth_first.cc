// Breadth-first lookup (see lookup_breadth_first.h).
//
// A step of network d reads one run of input: the word for network 0, the
// output that one configuration of network d-1 wrote at the current
// position for the others. Each symbol is one pass over the network's
// current list; new configurations go to the front of a new list, those
// made by transitions that read nothing right after their parent in the
// list being scanned, so they take part in the same pass. The list order
// decides only the order of results.
//
// Each network's transitions are copied once into a table of its own
// (STRAT_NET_CONTROL, made in lookup_breadth_tables.cc), where the
// transitions of a state that read a symbol are found by a binary search
// of their labels' keys, the keys of the symbol found once per symbol.
// Repeated configurations are removed at the end of the input
// (lookup_breadth_duplicates.cc).
//
// The closure below a configuration is visited in list order, which is a
// preorder of the tree of configurations it makes; the states on the path
// from the configuration that read the last symbol are stamped (the stamps
// restored when the path moves on), and no transition that reads nothing
// enters a stamped state.
#include "lib/lookup/breadth/lookup_breadth_first.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calculus/match_rule.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "lib/lookup/breadth/lookup_breadth_first_internal.h"
#include "lib/lookup/lookup_internal.h"

STRAT_CONTROL *STRATS_CONTROL = nullptr;
int32_t STR_NO = 0;
HEAP *LK_CONFIG_HEAP = nullptr;
HEAP *LK_OUT_CELL_HEAP = nullptr;
#ifdef LOOKUP_LIBRARY_FORM
uint32_t LK_OUT_CHAIN_DEPTH = 0;  // the library shares no chains until its application says so
#else
uint32_t LK_OUT_CHAIN_DEPTH = 8;
#endif
uint32_t LK_POSITION = 0;
uint32_t LK_NEXT_ID = 1;
LOOKUP_RESULT_FN LOOKUP_alt_alg_result_fn = nullptr;

namespace {

constinit STRAT_CONTROL *current = nullptr;  // the strategy being looked up

// Flag registers handed out during the word; all taken back after it.
constinit vantle::PodArray<ALPH *> registers("LOOKUP_REGISTERS");
constinit size_t registers_used = 0;

// The input runs of the steps in progress (a step of network d+1 runs
// inside one of network d), each from its base to the next one's.
constinit vantle::PodArray<uint32_t> inputs("LOOKUP_STEP_INPUT");
constinit vantle::PodArray<LK_OUT_CELL *> cells("LOOKUP_STEP_CELLS");
constinit vantle::PodArray<LOOKUP_ID> result_ids("LOOKUP_RESULT_IDS");

// The closure's path: each stamped state's slot and its stamp before.
struct PathMark {
  intptr_t *slot;
  intptr_t old;
  LK_CONFIG *config;
};
constinit vantle::PodArray<PathMark> path("LOOKUP_CLOSURE_PATH");
constinit intptr_t stamp_counter = 0;

using lookup_breadth::free_config;
using lookup_breadth::init_strat_control_nets;
using lookup_breadth::input_of;
using lookup_breadth::kind_of;
using lookup_breadth::kNoEntry;
using lookup_breadth::make_transition_table;
using lookup_breadth::output_of;
using lookup_breadth::raw_output;
using lookup_breadth::release_out_chain;
using lookup_breadth::remove_duplicate_configs;

bool flag_symbol_p(uint32_t id) {
  return id < LABEL_MAP->count && LABEL_MAP->items[id]->flag != nullptr;
}

// Not EPSILON, *ALTCHAIN*, OTHER or a flag diacritic.
bool ordinary_p(uint32_t id) {
  return id != EPSILON && id != ALTCHAIN_SYMBOL && id != OTHER && !flag_symbol_p(id);
}

bool comments(void) { return (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_COMMENTS) != 0; }

// ---------------------------------------------------------------------------
// Registers, cells and configurations.

int32_t attribute_slots(void) { return ATTRIBUTE_MAP != nullptr ? static_cast<int32_t>(ATTRIBUTE_MAP->count) : 0; }

// A register from the pool: a copy of from, or zeroed when from is null.
ALPH *take_register(const ALPH *from) {
  ALPH *reg = nullptr;
  if (registers_used < registers.size()) {
    reg = registers[registers_used];
  } else {
    reg = make_flag_register();
    if (reg == nullptr) not_enough_memory("MAKE_ALPH");
    registers.push(reg);
  }
  registers_used++;
  const int32_t length = from != nullptr ? from->len : attribute_slots();
  if (reg->len < length) adjust_alph_size(reg, length);
  if (reg->len < length) not_enough_memory("MAKE_ALPH");
  reg->len = length;
  if (length > 0) {
    if (from != nullptr)
      memcpy(reg->items, from->items, static_cast<size_t>(length) * sizeof(uint32_t));
    else
      memset(reg->items, 0, static_cast<size_t>(length) * sizeof(uint32_t));
  }
  return reg;
}

inline void hold(LK_OUT_CELL *cell) {
  if (cell != nullptr) cell->refs++;
}

// A new cell in front of older, not yet held by anything.
LK_OUT_CELL *new_cell(uint32_t label, LK_OUT_CELL *older) {
  auto *cell = static_cast<LK_OUT_CELL *>(cell_alloc(LK_OUT_CELL_HEAP));
  if (cell == nullptr) not_enough_memory("ALLOC OUT_CELL");
  cell->label = label;
  cell->refs = 0;
  cell->position = LK_POSITION;
  cell->next = older;
  hold(older);
  return cell;
}

// A configuration at the state, made now, sharing the chain; its register
// a copy of reg (none without one).
LK_CONFIG *new_config(uint32_t state, LK_OUT_CELL *out, const ALPH *reg) {
  auto *config = static_cast<LK_CONFIG *>(cell_alloc(LK_CONFIG_HEAP));
  if (config == nullptr) not_enough_memory("ALLOC CONFIG");
  config->state = state;
  config->position = LK_POSITION;
  config->link = 0;
  config->id_a = 0;
  config->id_b = 0;
  config->out = out;
  hold(out);
  config->reg = reg != nullptr ? take_register(reg) : nullptr;
  config->next = nullptr;
  config->parent = nullptr;
  return config;
}

void free_config_list(LK_CONFIG *list) {
  while (list != nullptr) {
    LK_CONFIG *next = list->next;
    free_config(list);
    list = next;
  }
}

// A chain that repeats the one a new cell g in front of O would make,
// among configurations just made.
LK_OUT_CELL *find_shared_out_chain(const LK_CONFIG *list, const LK_OUT_CELL *out, uint32_t g) {
  if (LK_POSITION >= LK_OUT_CHAIN_DEPTH) return nullptr;
  for (; list != nullptr; list = list->next) {
    LK_OUT_CELL *cell = list->out;
    if (cell == nullptr || cell->label != g || cell->position != LK_POSITION) return nullptr;
    if (out_chains_equal(cell->next, out, true)) return cell;
  }
  return nullptr;
}

// Three cells in front of out, oldest first: OTHER, the marker value and
// the origin network.
LK_OUT_CELL *other_marker_cells(LK_OUT_CELL *out, uint32_t value, uint32_t origin) {
  LK_OUT_CELL *other = new_cell(OTHER, out);
  LK_OUT_CELL *marker = new_cell(value, other);
  return new_cell(origin, marker);
}

// Sets the new configuration's chain: out, with g in front of it.
void attach_output(LK_CONFIG *config, LK_OUT_CELL *out, uint32_t g) {
  config->out = new_cell(g, out);
  hold(config->out);
}

// ---------------------------------------------------------------------------
// The closure's path.

void unwind_path(size_t base) {
  while (path.size() > base) {
    const PathMark &mark = path.back();
    *mark.slot = mark.old;
    path.pop();
  }
}

// Puts the configuration on the path: a configuration that read a symbol
// (or the start) begins a new one with a new stamp. A network none of whose
// transitions reads nothing keeps no path.
void enter_path(const STRAT_NET_CONTROL &control, LK_CONFIG *config, size_t base, intptr_t *stamp) {
  if (control.marks == nullptr) return;
  if (config->parent == nullptr) {
    unwind_path(base);
    *stamp = ++stamp_counter;
  } else {
    while (path.size() > base && path.back().config != config->parent) unwind_path(path.size() - 1);
  }
  intptr_t *slot = &control.marks[config->state];
  path.push({slot, *slot, config});
  *slot = *stamp;
}

// ---------------------------------------------------------------------------
// Candidates.

bool in_lower_sigma(const STRAT_NET_CONTROL &net, uint32_t x) {
  return net.lower_sigma != nullptr && sigma_member(net.lower_sigma, x);
}

// ---------------------------------------------------------------------------
// Links between networks.
//
// The configurations of network d that belong to one of network d-1 are
// those whose link is its id A or id B. Each network's list A is grouped
// by link when it is first asked for after it was set (set_list_a), so a
// step finds the configurations of one feeder in time proportional to
// their number, in list order. List B grows at both ends: its end is kept.

struct LinkEntry {
  LK_CONFIG *config;
  uint32_t same_link;  // the next entry (in list order) of the same link, or kNoEntry
};
struct LinkSlot {
  uint32_t link;
  uint32_t first;  // its first entry; kNoEntry: the slot is empty
};

// One network's links: a plain record, its arrays from vantle_realloc,
// kept from word to word.
struct NetLinks {
  bool indexed;            // the entries and slots are those of list A
  LinkEntry *entries;      // list A in order
  size_t entry_room;
  LinkSlot *slots;         // open addressing by link, slot_count a power of two
  size_t slot_count;
  size_t slot_room;
  LK_CONFIG **list_b_end;  // the last next field of list B while it is not empty
};
constinit vantle::PodArray<NetLinks> net_links("LOOKUP_LINKS");

// Makes a record for each network of the current strategy, none indexed.
void reset_net_links(void) {
  const int32_t count = current != nullptr ? current->count : 0;
  net_links.cover(static_cast<size_t>(count));
  for (NetLinks &links : net_links) links.indexed = false;
}

void free_net_links(void) {
  for (NetLinks &links : net_links) {
    vantle_free(links.entries);
    vantle_free(links.slots);
  }
  net_links.release();
}

// Every change of a list A goes through here.
void set_list_a(int32_t d, LK_CONFIG *list) {
  current->nets[d].list_a = list;
  if (static_cast<size_t>(d) < net_links.size()) net_links[d].indexed = false;
}

// Network d's record (made when missing, as after free_alt_alg_memory).
NetLinks &links_of(int32_t d) {
  net_links.cover(static_cast<size_t>(d) + 1);
  return net_links[d];
}

size_t link_slot(const NetLinks &links, uint32_t link) {
  const size_t mask = links.slot_count - 1;
  size_t at = static_cast<size_t>(vantle::hash_mix64(link)) & mask;
  while (links.slots[at].first != kNoEntry && links.slots[at].link != link) at = (at + 1) & mask;
  return at;
}

NetLinks &indexed_links(int32_t d) {
  NetLinks &links = links_of(d);
  if (links.indexed) return links;
  size_t count = 0;
  for (const LK_CONFIG *config = current->nets[d].list_a; config != nullptr; config = config->next) count++;
  if (count >= kNoEntry) lookup_fatal("*** Too many configurations in one network ***\n");
  if (count > links.entry_room) {
    links.entries = static_cast<LinkEntry *>(vantle_realloc(links.entries, count * sizeof(LinkEntry), "LOOKUP_LINKS"));
    links.entry_room = count;
  }
  size_t slot_count = 16;
  while (slot_count < 2 * count) slot_count *= 2;
  if (slot_count > links.slot_room) {
    links.slots = static_cast<LinkSlot *>(vantle_realloc(links.slots, slot_count * sizeof(LinkSlot), "LOOKUP_LINKS"));
    links.slot_room = slot_count;
  }
  links.slot_count = slot_count;
  for (size_t i = 0; i < slot_count; i++) links.slots[i] = {0, kNoEntry};
  size_t n = 0;
  for (LK_CONFIG *config = current->nets[d].list_a; config != nullptr; config = config->next)
    links.entries[n++] = {config, kNoEntry};
  // From the end, so that each link's entries are chained in list order.
  for (size_t i = count; i-- > 0;) {
    const uint32_t link = links.entries[i].config->link;
    LinkSlot &slot = links.slots[link_slot(links, link)];
    links.entries[i].same_link = slot.first;
    slot = {link, static_cast<uint32_t>(i)};
  }
  links.indexed = true;
  return links;
}

// Calls visit(config) for the configurations of network d's list A linked
// to the feeder (linked_to), in list order.
template <typename F>
void for_each_linked(int32_t d, const LK_CONFIG *feeder, F visit) {
  const NetLinks &links = indexed_links(d);
  uint32_t a = links.slots[link_slot(links, feeder->id_a)].first;
  uint32_t b = feeder->id_b != feeder->id_a ? links.slots[link_slot(links, feeder->id_b)].first : kNoEntry;
  while (a != kNoEntry || b != kNoEntry) {
    uint32_t e = a;
    if (b != kNoEntry && (a == kNoEntry || b < a)) {
      e = b;
      b = links.entries[b].same_link;
    } else {
      a = links.entries[a].same_link;
    }
    visit(links.entries[e].config);
  }
}

// Puts list (new configurations) at the end of network d's list B.
void append_list_b(int32_t d, LK_CONFIG *list) {
  STRAT_NET_CONTROL &control = current->nets[d];
  NetLinks &links = links_of(d);
  LK_CONFIG **end = control.list_b == nullptr ? &control.list_b : links.list_b_end;
  *end = list;
  while (*end != nullptr) end = &(*end)->next;
  links.list_b_end = end;
}

// Puts the configuration in front of network d's list B.
void prepend_list_b(int32_t d, LK_CONFIG *config) {
  STRAT_NET_CONTROL &control = current->nets[d];
  if (control.list_b == nullptr) links_of(d).list_b_end = &config->next;
  config->next = control.list_b;
  control.list_b = config;
}

// ---------------------------------------------------------------------------
// The step.

LK_CONFIG *alt_alg_apply_net(int32_t d, LK_CONFIG *feeder, bool reading);

// The output of a transition that reads nothing: *ALTCHAIN* and flags keep
// the chain, OTHER in a network that is not the last gets a marker, any
// other output (EPSILON too) a new cell.
void set_silent_output(LK_CONFIG *config, const LK_OUT_CELL *from, uint32_t label, int32_t d, int32_t last) {
  const uint32_t g = raw_output(label);
  LK_OUT_CELL *out = const_cast<LK_OUT_CELL *>(from);
  if (g == ALTCHAIN_SYMBOL || (g != EPSILON && flag_symbol_p(g))) {
    config->out = out;
    hold(out);
  } else if (vantle::match_writes_other_p(g) && d != last) {
    config->out = other_marker_cells(out, EPSILON, static_cast<uint32_t>(d));
    hold(config->out);
  } else {
    attach_output(config, out, g);
  }
}

// Inserts after the configuration those its transitions that read nothing
// and its flag transitions make. At the end of the input those made by
// transitions that read nothing get a new id A.
void close_config(int32_t d, LK_CONFIG *config, intptr_t stamp, bool end) {
  const STRAT_NET_CONTROL &control = current->nets[d];
  const int32_t last = current->count - 1;
  if (!lookup_breadth::closes_p(control, config->state)) return;
  for (uint32_t k = config->state, more = 1; more; k++) {
    const uint32_t key = lookup_breadth::key_at(control, k);
    if (key >= control.silent_keys) break;  // the transitions that read
    more = !lookup_breadth::last_p(control, k);
    const uint32_t label = control.labels[key], destination = lookup_breadth::destination_at(control, k);
    if (control.marks[destination] == stamp) continue;
    LK_CONFIG *made = nullptr;
    if (kind_of(label) & LOOKUP_IN_FLAG) {
      if (!control.lower_flags) continue;
      const FLAG_DIACR *flag = LABEL_MAP->items[input_of(label)]->flag;
      ALPH *reg = take_register(config->reg);
      if (!flag_action(reg, flag, nullptr)) continue;
      made = new_config(destination, nullptr, nullptr);
      made->reg = reg;
      made->id_a = config->id_a;
    } else {
      made = new_config(destination, nullptr, config->reg);
      made->id_a = end ? LK_NEXT_ID++ : config->id_a;
    }
    set_silent_output(made, config->out, label, d, last);
    made->id_b = config->id_b;
    made->link = config->link;
    made->parent = config;
    made->next = config->next;
    config->next = made;
  }
}

void close_list(int32_t d, LK_CONFIG *list) {
  const size_t base = path.size();
  intptr_t stamp = 0;
  for (LK_CONFIG *config = list; config != nullptr; config = config->next) {
    enter_path(current->nets[d], config, base, &stamp);
    close_config(d, config, stamp, true);
  }
  unwind_path(base);
  for (LK_CONFIG *config = list; config != nullptr; config = config->next) config->parent = nullptr;
}

// The output the feeder made at the current position, oldest first,
// without EPSILON and *ALTCHAIN* cells (a marker's cells are kept whole),
// onto inputs.
void collect_out_chain_ids(const LK_CONFIG *feeder) {
  const size_t base = cells.size();
  for (LK_OUT_CELL *cell = feeder->out; cell != nullptr && cell->position == LK_POSITION; cell = cell->next)
    cells.push(cell);
  for (size_t i = cells.size(); i-- > base;) {
    const uint32_t label = cells[i]->label;
    if (vantle::match_writes_other_p(label)) {  // OTHER written, with its marker
      inputs.push(OTHER);
      for (int k = 0; k < 2; k++) inputs.push(i > base ? cells[--i]->label : EPSILON);
      continue;
    }
    if (label != EPSILON && label != ALTCHAIN_SYMBOL) inputs.push(label);
  }
  cells.resize(base);
}

bool linked_to(const LK_CONFIG *config, const LK_CONFIG *feeder) {
  return config->link == feeder->id_a || config->link == feeder->id_b;
}

// The feeder wrote nothing now: the configurations of network d that
// belong to it go on unchanged, re-linked to it, and while input is read
// so do those of the following networks that belong to them (into their
// lists B).
LK_CONFIG *copy_config_links(int32_t d, const LK_CONFIG *feeder, bool reading) {
  const int row = reading ? LK_READ_FIRST : LK_END_LAST;
  auto copy = [&](const LK_CONFIG *from, const LK_CONFIG *owner, int32_t level) {
    LK_CONFIG *made = new_config(from->state, from->out, from->reg);
    set_config_links(made, from, owner, row, level);
    return made;
  };
  LK_CONFIG *made = nullptr;
  for_each_linked(d, feeder, [&](const LK_CONFIG *config) {
    LK_CONFIG *copied = copy(config, feeder, d);
    copied->next = made;
    made = copied;
  });
  if (!reading) return made;
  // Level by level: the copies of one level own those of the next.
  const LK_CONFIG *owners = made;
  const LK_CONFIG *owners_end = nullptr;
  for (int32_t level = d + 1; level < current->count && owners != owners_end; level++) {
    STRAT_NET_CONTROL &control = current->nets[level];
    LK_CONFIG *old_b = control.list_b;
    for (const LK_CONFIG *owner = owners; owner != owners_end; owner = owner->next)
      for_each_linked(level, owner, [&](const LK_CONFIG *config) { prepend_list_b(level, copy(config, owner, level)); });
    owners = control.list_b;
    owners_end = old_b;
  }
  return made;
}

// The output g written on the way to moved: a chain with g after from
// shared with a configuration of made or of list B where one has it, else
// a new cell.
void write_output(LK_CONFIG *moved, LK_OUT_CELL *from, uint32_t g, LK_CONFIG *made, LK_CONFIG *list_b) {
  LK_OUT_CELL *shared = find_shared_out_chain(made, from, g);
  if (shared == nullptr) shared = find_shared_out_chain(list_b, from, g);
  if (shared != nullptr) {
    moved->out = shared;
    hold(shared);
  } else {
    attach_output(moved, from, g);
  }
}

// The configurations of the old list made at this symbol are done with
// (for network 0 the whole old list; in list A those the closures
// inserted).
void release_old_list(int32_t d, LK_CONFIG *feeder, LK_CONFIG *list, bool first_pass) {
  if (d == 0) {
    free_config_list(list);
    set_list_a(0, nullptr);
  } else if (first_pass) {
    for_each_linked(d, feeder, [](LK_CONFIG *linked) {
      LK_CONFIG *config = linked->next;
      while (config != nullptr && config->position == LK_POSITION) {
        LK_CONFIG *next = config->next;
        free_config(config);
        config = next;
      }
      linked->next = config;
    });
  } else {
    free_config_list(list);
  }
}

// Network d reading one input symbol x (with the marker value v and origin
// r of an unresolved OTHER): a transition taken from one configuration
// (from) after the other; the configurations made go to the front of made.
struct SymbolStep {
  STRAT_NET_CONTROL &control;
  int32_t d;
  int32_t last;  // the last network
  LK_CONFIG *feeder;
  bool reading;
  bool last_symbol;
  bool x_known;  // x is in the network's input-side sigma
  int row;       // of the ids-and-links table
  uint32_t x, v, r;
  LK_CONFIG *made = nullptr;
  LK_CONFIG *from = nullptr;

  // Takes the transition from `from` if it reads x; false when no other
  // transition of the state is to be taken.
  __attribute__((noinline)) bool operator()(const LK_ARC &arc) {
    const uint32_t label = arc.label, h = arc.input;
    const uint8_t kind = kind_of(label);
    uint32_t g = output_of(label);
    const bool handed_on = vantle::match_other_handed_on_p(x);
    if (!vantle::match_reads_p(h, x, x_known) && !(handed_on && ordinary_p(h))) return true;
    uint32_t marker_value = EPSILON, marker_origin = static_cast<uint32_t>(d);
    if ((vantle::match_reads_unknown_p(h) || vantle::match_writes_other_p(g) || handed_on) &&
        !match_other_between_nets(x, d, label, h, &g, v, r, &marker_value, &marker_origin))
      return true;
    LK_CONFIG *moved = new_config(arc.destination, nullptr, from->reg);
    if (g == EPSILON || (kind & LOOKUP_OUT_FLAG)) {
      moved->out = from->out;
      hold(moved->out);
    } else if (vantle::match_writes_other_p(g) && d != last) {
      moved->out = other_marker_cells(from->out, marker_value, marker_origin);
      hold(moved->out);
    } else {
      write_output(moved, from->out, g, made, control.list_b);
    }
    set_config_links(moved, from, feeder, row, d);
    moved->next = made;
    made = moved;
    if (reading && d < last && (d == 0 || last_symbol)) {
      LK_CONFIG *fed = alt_alg_apply_net(d + 1, moved, true);
      if (fed == nullptr) {
        made = moved->next;
        free_config(moved);
      } else {
        append_list_b(d + 1, fed);
      }
    }
    return !control.input_sequentialized;
  }
};

LK_CONFIG *alt_alg_apply_net(int32_t d, LK_CONFIG *feeder, bool reading) {
  STRAT_NET_CONTROL &control = current->nets[d];
  const int32_t last = current->count - 1;
  if (d >= 1 && feeder == nullptr) return nullptr;
  const size_t base = inputs.size();
  if (d == 0) {
    for (const LOOKUP_ID *id = LOOKUP_ID_SEQUENCE; *id != LOOKUP_ID_END; id++) inputs.push(*id);
    if (control.list_a == nullptr) fputs("*** Must not happen - no passed down result to continue ***\n", stderr);
  } else {
    collect_out_chain_ids(feeder);
    if (inputs.size() == base) return copy_config_links(d, feeder, reading);
  }
  const size_t end = inputs.size();
  LK_CONFIG *list = control.list_a;
  bool first_pass = true;
  for (size_t at = base; at < end && (list != nullptr || first_pass);) {
    if (d == 0 && first_pass) LK_POSITION++;  // the first symbol is read at position 1
    const uint32_t x = inputs[at++];
    uint32_t v = EPSILON, r = EPSILON;
    if (vantle::match_other_handed_on_p(x) && d >= 1) {
      v = at < end ? inputs[at++] : EPSILON;
      r = at < end ? inputs[at++] : EPSILON;
    }
    const bool last_symbol = at >= end;
    const int row = reading ? (d == 0 || first_pass ? LK_READ_FIRST : LK_READ_LATER)
                            : (last_symbol ? LK_END_LAST : LK_END_EARLIER);
    SymbolStep step{control, d, last, feeder, reading, last_symbol, in_lower_sigma(control, x), row, x, v, r};
    lookup_breadth::KeyRange ranges[2];
    lookup_breadth::reader_ranges(control, x, step.x_known, ranges);
    const bool reads = ranges[0].lo != ranges[0].hi || ranges[1].lo != ranges[1].hi;
    const size_t path_base = path.size();
    intptr_t stamp = 0;
    auto visit = [&](LK_CONFIG *config) __attribute__((always_inline)) {
      enter_path(control, config, path_base, &stamp);
      step.from = config;
      if (reads) lookup_breadth::for_each_reader(control, config->state, ranges, step);
      if (lookup_breadth::closes_p(control, config->state)) close_config(d, config, stamp, false);
    };
    if (d >= 1 && first_pass) {
      // List A: the configurations linked to the feeder, each followed by
      // those its closure inserts after it.
      for_each_linked(d, feeder, [&](LK_CONFIG *linked) {
        const LK_CONFIG *after = linked->next;
        for (LK_CONFIG *config = linked; config != after; config = config->next) visit(config);
      });
    } else {
      for (LK_CONFIG *config = list; config != nullptr; config = config->next)
        if (d == 0 || linked_to(config, feeder)) visit(config);
    }
    unwind_path(path_base);
    release_old_list(d, feeder, list, first_pass);
    list = step.made;
    first_pass = false;
    if (d == 0) {
      LK_POSITION++;  // after every symbol: n + 1 after the last of n
      for (int32_t j = 1; j <= last; j++) {
        STRAT_NET_CONTROL &next = current->nets[j];
        free_config_list(next.list_a);
        set_list_a(j, next.list_b);
        next.list_b = nullptr;
      }
    }
  }
  inputs.resize(base);
  return first_pass ? nullptr : list;
}

// ---------------------------------------------------------------------------
// End of input.

LK_CONFIG *keep_final(const STRAT_NET_CONTROL &control, LK_CONFIG *list, LK_CONFIG **dead) {
  LK_CONFIG **link = &list;
  while (*link != nullptr) {
    LK_CONFIG *config = *link;
    if (lookup_breadth::final_p(control, config->state)) {
      link = &config->next;
    } else {
      *link = config->next;
      config->next = *dead;
      *dead = config;
    }
  }
  return list;
}

LK_CONFIG *alt_alg_finish_single_net(LK_CONFIG *list) {
  list = remove_duplicate_configs(list, false);
  close_list(0, list);
  list = remove_duplicate_configs(list, false);
  LK_CONFIG *dead = nullptr;
  list = keep_final(current->nets[0], list, &dead);
  free_config_list(dead);
  return remove_duplicate_configs(list, true);
}

// Network a's list at the end of the input; false when nothing is left.
bool alt_alg_finish_net_level(int32_t a) {
  STRAT_NET_CONTROL &control = current->nets[a];
  const int32_t last = current->count - 1;
  LK_CONFIG *list = remove_duplicate_configs(control.list_a, false);
  close_list(a, list);
  list = remove_duplicate_configs(list, false);
  LK_CONFIG *dead = nullptr;
  list = keep_final(control, list, &dead);
  free_config_list(dead);
  if (a == last) {
    set_list_a(a, remove_duplicate_configs(list, true));
    return control.list_a != nullptr;
  }
  // Every final configuration hands its last output to the next network
  // (one without output carries the next network's configurations over).
  LK_CONFIG *fed_all = nullptr;
  LK_CONFIG **fed_end = &fed_all;
  for (LK_CONFIG *config = list; config != nullptr; config = config->next) {
    *fed_end = alt_alg_apply_net(a + 1, config, false);
    while (*fed_end != nullptr) fed_end = &(*fed_end)->next;
  }
  free_config_list(list);
  set_list_a(a, nullptr);
  STRAT_NET_CONTROL &next = current->nets[a + 1];
  free_config_list(next.list_a);
  set_list_a(a + 1, fed_all);
  return fed_all != nullptr;
}

void write_alt_alg_results(LK_CONFIG *list) {
  LOOKUP_RESULT_FN write = LOOKUP_alt_alg_result_fn != nullptr ? LOOKUP_alt_alg_result_fn : LOOKUP_print_result_fn;
  while (list != nullptr) {
    LK_CONFIG *next = list->next;
    const size_t base = result_ids.size();
    for (const LK_OUT_CELL *cell = list->out; cell != nullptr; cell = cell->next)
      if (cell->label != EPSILON && cell->label != ALTCHAIN_SYMBOL) result_ids.push(static_cast<LOOKUP_ID>(cell->label));
    for (size_t i = base, j = result_ids.size(); i + 1 < j; i++, j--) {
      const LOOKUP_ID t = result_ids[i];
      result_ids[i] = result_ids[j - 1];
      result_ids[j - 1] = t;
    }
    result_ids.push(LOOKUP_ID_END);
    if (write != nullptr) write(result_ids.data() + base);
    result_ids.resize(base);
    free_config(list);
    list = next;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Public pieces.

void set_config_links(LK_CONFIG *moved, const LK_CONFIG *from, const LK_CONFIG *feeder, int row, int d) {
  switch (row) {
    case LK_READ_FIRST:
      moved->id_b = LK_NEXT_ID++;
      moved->id_a = LK_POSITION == 0 ? 0 : from->id_b;
      moved->link = d == 0 || feeder == nullptr ? 0 : feeder->id_b;
      break;
    case LK_READ_LATER:
      moved->id_b = LK_NEXT_ID++;
      moved->id_a = from->id_a;
      moved->link = d == 0 || feeder == nullptr ? 0 : feeder->id_b;
      break;
    case LK_END_EARLIER:
      moved->id_b = from->id_b;
      moved->id_a = LK_NEXT_ID++;
      moved->link = from->link;
      break;
    default:
      moved->id_b = from->id_b;
      moved->id_a = LK_NEXT_ID++;
      moved->link = feeder != nullptr ? feeder->id_a : 0;
      break;
  }
}

bool out_chains_equal(const LK_OUT_CELL *a, const LK_OUT_CELL *b, bool positions) {
  bool paired = false;
  while (true) {
    if (a == b) return a != nullptr || paired;
    if (a == nullptr || b == nullptr) {
      const LK_OUT_CELL *rest = a != nullptr ? a : b;
      while (rest != nullptr && (rest->label == EPSILON || rest->label == ALTCHAIN_SYMBOL)) rest = rest->next;
      return rest == nullptr && paired;
    }
    if (a->label != b->label || (positions && a->position != b->position)) return false;
    paired = true;
    a = a->next;
    b = b->next;
  }
}

bool match_other_between_nets(uint32_t x, int32_t d, uint32_t l, uint32_t h, uint32_t *g, uint32_t v, uint32_t r,
                              uint32_t *marker_value, uint32_t *marker_origin) {
  *marker_value = EPSILON;
  *marker_origin = static_cast<uint32_t>(d);
  if (x == EPSILON) return false;
  const STRAT_NET_CONTROL &control = current->nets[d];
  if (control.lower_sigma == nullptr) {
    char text[80];
    snprintf(text, sizeof text, "*** Mustn't happen. No sigma_this=%lld.\n", 0LL);
    lookup_fatal(text);
  }
  if (vantle::match_other_handed_on_p(x)) {
    if (vantle::match_reads_unknown_p(h) && !vantle::match_writes_other_p(*g)) return true;
    if (vantle::match_identity_other_p(l)) {  // the output stays the unresolved OTHER
      *marker_value = v;
      *marker_origin = r;
      return true;
    }
    if (vantle::match_reads_unknown_p(h)) return true;  // a pair of OTHER: any other symbol
    if (v != EPSILON && ordinary_p(h) && h == v) return false;
    if (ordinary_p(h) && r < static_cast<uint32_t>(d) && control.following_sigmas != nullptr &&
        control.following_sigmas[r] != nullptr && sigma_member(control.following_sigmas[r], h))
      return false;
    return true;
  }
  if (vantle::match_reads_unknown_p(h)) {
    if (in_lower_sigma(control, x)) return false;
    *g = vantle::match_written(l, h, *g, x, vantle::OtherPairWrites::kOther);
    if (vantle::match_writes_other_p(*g)) *marker_value = x;  // a pair writing OTHER: not x
    return true;
  }
  return true;  // only g is OTHER
}

void print_id_sequence_line(LOOKUP_ID *ids) {
  FILE *out = lookup_output_stream();
  for (; *ids != LOOKUP_ID_END; ids++) print_label(static_cast<uint32_t>(*ids), out, 0);
  putc_unlocked('\n', out);
  lookup_note_result();
}

void init_alt_alg_memory(void) {
  if (LK_CONFIG_HEAP == nullptr) LK_CONFIG_HEAP = init_heap(sizeof(LK_CONFIG), 512, "Lookup configs");
  if (LK_OUT_CELL_HEAP == nullptr) LK_OUT_CELL_HEAP = init_heap(sizeof(LK_OUT_CELL), 1024, "Lookup out_cells");
  if (LK_CONFIG_HEAP == nullptr || LK_OUT_CELL_HEAP == nullptr) not_enough_memory("INIT_HEAP");
}

void free_alt_alg_memory(void) {
  free_heap(LK_CONFIG_HEAP);
  free_heap(LK_OUT_CELL_HEAP);
  LK_CONFIG_HEAP = nullptr;
  LK_OUT_CELL_HEAP = nullptr;
  for (size_t i = 0; i < registers.size(); i++) free_alph(registers[i]);
  registers.release();
  registers_used = 0;
  inputs.release();
  cells.release();
  result_ids.release();
  path.release();
  lookup_breadth::free_duplicate_tables();
  free_net_links();
}

void init_strats_contr_memory(int32_t count) {
  free_strats_control();
  extend_label_tables();
  if (count <= 0) return;
  STRATS_CONTROL =
      static_cast<STRAT_CONTROL *>(vantle_calloc(static_cast<size_t>(count), sizeof(STRAT_CONTROL), "STRAT_CONTROL"));
  STR_NO = count;
}

void init_strat_control_strategy(int32_t index, NV *strategy) {
  if (STRATS_CONTROL == nullptr || index < 0 || index >= STR_NO)
    error_message("strategy control %li is outside the %li made", static_cast<long>(index), static_cast<long>(STR_NO));
  STRAT_CONTROL &control = STRATS_CONTROL[index];
  if (control.nv != nullptr) return;  // filled already
  init_strat_control_nets(&control, strategy);
}

void init_strats_contr(void) {
  init_strats_contr_memory(STRATEGIES != nullptr ? STRATEGIES->len : 0);
  for (int32_t i = 0; i < STR_NO; i++) init_strat_control_strategy(i, STRATEGIES->nvs[i]);
}

void free_strats_control(void) {
  for (int32_t i = 0; STRATS_CONTROL != nullptr && i < STR_NO; i++) {
    STRAT_CONTROL &control = STRATS_CONTROL[i];
    for (int32_t d = 0; d < control.count; d++) {
      STRAT_NET_CONTROL &net = control.nets[d];
      lookup_breadth::free_transition_table(net);
      lookup_breadth::free_following_sigmas(net.following_sigmas, d);
    }
    vantle_free(control.nets);
  }
  vantle_free(STRATS_CONTROL);
  STRATS_CONTROL = nullptr;
  STR_NO = 0;
  current = nullptr;
}

void reset_strat_control(int32_t index, NV *strategy) {
  if (STRATS_CONTROL == nullptr || index >= STR_NO || STRATS_CONTROL[index].nv != strategy) init_strats_contr();
  init_alt_alg_memory();
  current = index < STR_NO ? &STRATS_CONTROL[index] : nullptr;
  LK_POSITION = 0;
  LK_NEXT_ID = 1;
  reset_net_links();
  if (current == nullptr) return;
  for (int32_t i = 0; i < current->count; i++) {
    STRAT_NET_CONTROL &net = current->nets[i];
    if (net.lasts == nullptr) make_transition_table(net);
    net.list_b = nullptr;
    set_list_a(i, nullptr);
    if (net.state_count == 0) continue;
    LK_CONFIG *config = new_config(0, nullptr, nullptr);
    config->id_b = LK_NEXT_ID++;
    const LK_CONFIG *prev = i > 0 ? current->nets[i - 1].list_a : nullptr;
    config->link = prev != nullptr ? prev->id_b : 0;
    if (net.lower_flags) config->reg = take_register(nullptr);
    set_list_a(i, config);
  }
}

int apply_input_seq_to_nv_oskrin(NV *strategy) {
  if (LOOKUP_ID_SEQUENCE == nullptr || LOOKUP_ID_SEQUENCE[0] == LOOKUP_ID_END) return 0;
  if (strategy == nullptr || current == nullptr || current->count == 0) {
    if (comments()) fputs("** nv (networks vector) is nil.\n", stderr);
    return 0;
  }
  LK_CONFIG *list = alt_alg_apply_net(0, nullptr, true);
  if (list == nullptr) return 0;
  const int32_t last = current->count - 1;
  set_list_a(0, list);
  if (last == 0) {
    list = alt_alg_finish_single_net(list);
    set_list_a(0, nullptr);
    if (list == nullptr) return 0;
  } else {
    for (int32_t a = 0; a <= last; a++)
      if (!alt_alg_finish_net_level(a)) return 0;
    list = current->nets[last].list_a;
    set_list_a(last, nullptr);
  }
  write_alt_alg_results(list);
  return 1;
}

void lookup_input_and_write_result_oskrin(void) {
  if (STRATEGIES == nullptr || STRATEGIES->len < 1) {
    if (!comments()) lookup_fatal("*** No STRATEGIES given. Exit Lookup in panic!\n");
    fputs("** No STRATEGIES given. Quit Lookup\n", stderr);
    lookup_write_not_found();
    NUM_WORDS_TOTAL += 1;
    return;
  }
  extend_label_tables();
  bool found = false;
  for (int32_t i = 0; i < STRATEGIES->len && !found; i++) {
    reset_strat_control(i, STRATEGIES->nvs[i]);
    if (apply_input_seq_to_nv_oskrin(STRATEGIES->nvs[i])) {
      if (SUCCESS_COUNT != nullptr) SUCCESS_COUNT[i] += 1;
      found = true;
    }
  }
  if (!found) lookup_write_not_found();
  NUM_WORDS_TOTAL += 1;
  end_breadth_first_word();
}

void end_breadth_first_word(void) {
  // Everything of the word goes at once; the blocks stay for the next.
  reset_heap(LK_CONFIG_HEAP);
  reset_heap(LK_OUT_CELL_HEAP);
  registers_used = 0;
  for (int32_t i = 0; current != nullptr && i < current->count; i++) {
    set_list_a(i, nullptr);
    current->nets[i].list_b = nullptr;
  }
}
