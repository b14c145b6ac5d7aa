// The parts of the breadth-first lookup that its files share: the label
// sides it reads and the release of configurations (inline: the step calls
// them in its loop), the transition tables and strategy records
// (lookup_breadth_tables.cc), and the removal of repeated configurations
// (lookup_breadth_duplicates.cc). Private to lib/lookup.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_BREADTH_INTERNAL_H
#define VANTLE_LIB_LOOKUP_LOOKUP_BREADTH_INTERNAL_H

#include <cstdint>
#include <cstring>

#include "core/alph.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "lib/lookup/lookup_breadth_first.h"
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
  return control.destination_bytes == 3 ? value & 0xffffffu : value;
}
inline bool last_p(const STRAT_NET_CONTROL &control, uint32_t k) {
  return ((control.lasts[k >> 6] >> (k & 63)) & 1) != 0;
}
inline bool final_p(const STRAT_NET_CONTROL &control, uint32_t s) {
  return ((control.finals[s >> 6] >> (s & 63)) & 1) != 0;
}
inline uint32_t row_end(const STRAT_NET_CONTROL &control, uint32_t s) {
  uint32_t word = s >> 6;
  uint64_t bits = control.lasts[word] & (~uint64_t{0} << (s & 63));
  while (bits == 0) bits = control.lasts[++word];
  return (word << 6) + static_cast<uint32_t>(__builtin_ctzll(bits)) + 1;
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

#endif
