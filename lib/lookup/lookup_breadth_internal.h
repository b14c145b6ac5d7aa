// The parts of the breadth-first lookup that its files share: the label
// sides it reads and the release of configurations (inline: the step calls
// them in its loop), the transition tables and strategy records
// (lookup_breadth_tables.cc), and the removal of repeated configurations
// (lookup_breadth_duplicates.cc). Private to lib/lookup.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_BREADTH_INTERNAL_H
#define VANTLE_LIB_LOOKUP_LOOKUP_BREADTH_INTERNAL_H

#include <cstdint>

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

// A network's table, transition k: its label's key; the transition as the
// step reads it. State s: whether it is final.
inline uint32_t key_at(const STRAT_NET_CONTROL &control, uint32_t k) {
  return control.keys != nullptr ? control.keys[k] : control.wide_keys[k];
}
inline LK_ARC arc_at(const STRAT_NET_CONTROL &control, uint32_t k) {
  const uint32_t key = key_at(control, k);
  return {control.labels[key], control.inputs[key], control.destinations[k]};
}
inline bool final_p(const STRAT_NET_CONTROL &control, uint32_t s) {
  return ((control.finals[s >> 6] >> (s & 63)) & 1) != 0;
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
