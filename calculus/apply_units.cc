// Apply units and the lookup library's names for core builders.
#include "calculus/apply_units.h"

#include "core/context.h"
#include "core/support.h"
#include "core/net_vector.h"

APPLY_CONTEXT_VECTOR *initialize_hyper_unit(HYPER_UNIT *unit, APPLY_SOLUTION_FN store) {
  if (unit == nullptr || unit->nets == nullptr || unit->nets->len == 0) return nullptr;
  // The contexts take the library's obey-flags setting when they are made.
  APPLY_CONTEXT_VECTOR *vector = nullptr;
  {
    vantle::SettingsScope obeying;
    obeying.set(&FSM_SETTINGS::obey_flags, unit->obey_flags);
    vector = create_apply_context_vector(unit->nets, unit->direction, &fsm_context);
  }
  // Assigned before the null check, so a failed creation leaves null in the unit and not a pointer
  // from an earlier setup.
  unit->contexts = vector;
  if (vector == nullptr) return nullptr;
  for (int32_t i = 0; i < vector->count; i++) vector->contexts[i]->obey_flags = unit->obey_flags;
  // Only the end of the cascade reports to store; the earlier contexts keep the solution_fn they
  // were created with.
  vector->contexts[vector->count - 1]->solution_fn = store;
  return vector;
}

void apply_netvector(APPLY_CONTEXT_VECTOR *vector) {
  if (vector == nullptr || vector->count == 0) return;
  // Only the vector's own counters restart here. Sequences, positions and solution trees of the
  // contexts stay as they are, so reset_apply_context_vector has to run before a further input.
  vector->total = 0;
  vector->level = -1;
  recurse_depth_1st_apply(vector->contexts[0]);
}

PARSE_TABLE *make_parse_table(NETWORK *net, ALPH *alph, int side) { return create_parse_table(net, alph, side); }

MATCH_TABLE *get_match_table(NETWORK *net, int side) { return make_match_table(net, side); }

void set_range(RANGE *range, int32_t symbol, int32_t count) {
  range->symbol = symbol;
  // A count of -3 is stored as 0 with null labels, so a loop up to count never touches the array.
  range->count = count > 0 ? count : 0;
  range->labels = count > 0 ? static_cast<uint32_t *>(
                                  vantle_calloc(static_cast<size_t>(count), sizeof(uint32_t), "SET_RANGE"))
                            : nullptr;
}
