// The parts of the breadth-first lookup that its files share: the label
// sides it reads and the release of configurations (inline: the step calls
// them in its loop), the transition tables and strategy records
// (lookup_breadth_tables.cc) with the least width of their destinations,
// and the removal of repeated configurations (lookup_breadth_duplicates.cc).
// Private to lib/lookup.
#ifndef VANTLE_LIB_LOOKUP_BREADTH_LOOKUP_BREADTH_FIRST_INTERNAL_H
#define VANTLE_LIB_LOOKUP_BREADTH_LOOKUP_BREADTH_FIRST_INTERNAL_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "calculus/match_rule.h"
#include "core/alph.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"

namespace lookup_breadth {

constexpr uint32_t kNoEntry = 0xffffffffu;  // the end of a chain of table entries

// The sides and kind of a label: the lookup label tables, else the label map.
inline uint32_t input_of(uint32_t label) {
  const vantle::PodArray<uint32_t> &in_ids = lookup_label_tables.in_ids;
  return label < in_ids.size() ? in_ids[label] : lookup_engine_settings().input_side ? lower_id(label) : upper_id(label);
}
inline uint32_t output_of(uint32_t label) {
  const vantle::PodArray<uint32_t> &out_ids = lookup_label_tables.out_ids;
  return label < out_ids.size() ? out_ids[label] : lookup_engine_settings().input_side ? upper_id(label) : lower_id(label);
}
inline uint8_t kind_of(uint32_t label) {
  const vantle::PodArray<uint8_t> &kinds = lookup_label_tables.kinds;
  return label < kinds.size() ? kinds[label] : 0;
}
// The output side as the label map has it (*ALTCHAIN* kept).
inline uint32_t raw_output(uint32_t label) {
  if (label >= LABEL_MAP->matched) return lookup_engine_settings().input_side ? upper_id(label) : lower_id(label);
  return lookup_engine_settings().input_side ? LABEL_MAP->upper_match[label] : LABEL_MAP->lower_match[label];
}

// The empty place of a state without transitions has the key kNoKey, in
// a table whose keys are bytes kNoByteKey (above every key).
constexpr uint32_t kNoKey = 0xffffffffu;
constexpr uint8_t kNoByteKey = 0xff;

// A network's table. Place k: its key; its destination; whether it is the
// last of its state. The state at place s: whether it is final; the end
// of its places.
inline uint32_t key_at(const STRAT_NET_CONTROL &control, uint32_t k) {
  return control.keys != nullptr ? control.keys[k] : control.wide_keys[k];
}
inline uint32_t destination_at(const STRAT_NET_CONTROL &control, uint32_t k) {
  uint32_t value;
  memcpy(&value, control.destinations + static_cast<size_t>(k) * control.destination_bytes, sizeof value);
  return value & control.destination_mask;
}
inline LK_ARC arc_at(const STRAT_NET_CONTROL &control, uint32_t k) {
  const uint32_t key = key_at(control, k);
  return {control.labels[key], control.inputs[key], destination_at(control, k)};
}
inline bool last_p(const STRAT_NET_CONTROL &control, uint32_t k) {
  return ((control.lasts[k >> 6] >> (k & 63)) & 1) != 0;
}
inline bool final_p(const STRAT_NET_CONTROL &control, uint32_t s) {
  return ((control.finals[s >> 6] >> (s & 63)) & 1) != 0;
}
// Whether some transitions of the state at place s read nothing.
inline bool closes_p(const STRAT_NET_CONTROL &control, uint32_t s) {
  return control.marks != nullptr && key_at(control, s) < control.silent_keys;
}
inline uint32_t row_end(const STRAT_NET_CONTROL &control, uint32_t s) {
  uint32_t word = s >> 6;
  uint64_t bits = control.lasts[word] & (~uint64_t{0} << (s & 63));
  while (bits == 0) bits = control.lasts[++word];
  return (word << 6) + static_cast<uint32_t>(__builtin_ctzll(bits)) + 1;
}

// The keys [lo, hi) of a table's labels that read a symbol.
struct KeyRange {
  uint32_t lo;
  uint32_t hi;
};

inline KeyRange reader_keys(const STRAT_NET_CONTROL &control, uint32_t symbol) {
  if (control.symbol_keys != nullptr) {
    if (symbol >= control.symbol_limit) return {0, 0};
    return {control.symbol_keys[symbol], control.symbol_keys[symbol + 1]};
  }
  const uint32_t *begin = control.inputs + control.silent_keys;
  const uint32_t *end = control.inputs + control.key_count;
  const uint32_t *lo = std::lower_bound(begin, end, symbol);
  const uint32_t *hi = std::upper_bound(lo, end, symbol);
  return {static_cast<uint32_t>(lo - control.inputs), static_cast<uint32_t>(hi - control.inputs)};
}

// The labels of network `control` that may read x: for an unresolved OTHER
// all that read; else those of x and, when x is outside the sigma
// (x_known false), OTHER's.
inline void reader_ranges(const STRAT_NET_CONTROL &control, uint32_t x, bool x_known, KeyRange ranges[2]) {
  if (vantle::match_other_handed_on_p(x)) {
    ranges[0] = {control.silent_keys, control.key_count};
    ranges[1] = {0, 0};
    return;
  }
  ranges[0] = reader_keys(control, x);
  ranges[1] = x_known ? KeyRange{0, 0} : reader_keys(control, OTHER);
}


// Calls visit(arc) for the places among [first, end), a state's, whose
// keys are in the range, until it answers false (false then). The places
// of a row that read are in the order of their keys' ranges: a short row
// is scanned, a long one searched.
template <typename Key, typename F>
__attribute__((always_inline)) inline bool visit_places(const STRAT_NET_CONTROL &control, const Key *keys, uint32_t first,
                                                        uint32_t end, KeyRange range, F &visit) {
  constexpr uint32_t kScanned = 8;
  uint32_t k = first;
  if (end - first > kScanned)
    k = static_cast<uint32_t>(
        std::lower_bound(keys + first, keys + end, range.lo, [](Key key, uint32_t lo) { return key < lo; }) - keys);
  else
    while (k < end && keys[k] < range.lo) k++;
  for (; k < end && keys[k] < range.hi; k++)
    if (!visit(LK_ARC{control.labels[keys[k]], control.inputs[keys[k]], destination_at(control, k)}))
      return false;
  return true;
}

template <typename Key, typename F>
__attribute__((always_inline)) inline void visit_readers(const STRAT_NET_CONTROL &control, const Key *keys,
                                                         uint32_t state, const KeyRange ranges[2], F &visit) {
  const uint32_t end = row_end(control, state);
  if (ranges[0].lo != ranges[0].hi && !visit_places(control, keys, state, end, ranges[0], visit)) return;
  if (ranges[1].lo != ranges[1].hi) visit_places(control, keys, state, end, ranges[1], visit);
}

// Calls visit(arc) for the transitions of the state whose labels are in
// the ranges (reader_ranges), range by range, until it answers false.
template <typename F>
__attribute__((always_inline)) inline void for_each_reader(const STRAT_NET_CONTROL &control, uint32_t state,
                                                           const KeyRange ranges[2], F &visit) {
  if (control.keys != nullptr)
    visit_readers(control, control.keys, state, ranges, visit);
  else
    visit_readers(control, control.wide_keys, state, ranges, visit);
}

// Gives back the chain's cells that nothing else holds.
inline void release_out_chain(LK_OUT_CELL *cell) {
  while (cell != nullptr && --cell->refs == 0) {
    LK_OUT_CELL *older = cell->next;
    free_cell(LK_OUT_CELL_HEAP, cell);
    cell = older;
  }
}

inline void free_config(LK_CONFIG *config) {
  release_out_chain(config->out);
  free_cell(LK_CONFIG_HEAP, config);
}

// The network's transition table, made from its states and arcs; freed
// with free_transition_table.
void make_transition_table(STRAT_NET_CONTROL &control);
void free_transition_table(STRAT_NET_CONTROL &control);
// The records of one strategy's networks (the tables are made when the
// strategy is first looked up).
void init_strat_control_nets(STRAT_CONTROL *control, NV *strategy);
void free_following_sigmas(ALPH **entries, int32_t count);

// The list without the configurations that a later one repeats (freed).
LK_CONFIG *remove_duplicate_configs(LK_CONFIG *list, bool results);
// Releases the tables remove_duplicate_configs keeps between calls.
void free_duplicate_tables(void);

}  // namespace lookup_breadth

// The breadth-first tables' destinations take the fewest bytes of 2, 3 and
// 4 that cover their places, and at least this many (2 unless a test asks
// for more).
void lookup_set_breadth_destination_bytes(uint32_t least);

#endif
