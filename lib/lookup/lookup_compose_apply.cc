// The compose-apply algorithm (-a 4): each strategy is run by the
// library's cascade apply engine, one apply context per network, the
// strategy's first network reading the word; the results of the last
// network are kept in its solution tree, so each is written once.
#include <cstdio>
#include <cstring>

#include "calculus/apply.h"
#include "calculus/apply_tree.h"
#include "calculus/apply_units.h"
#include "core/context.h"
#include "core/support.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"

namespace {

// One apply unit per strategy: its networks in the order the cascade
// takes them (the last reads the input when applying up) and its contexts.

HYPER_UNIT *STRATEGIES_APPLY_CONTEXT = nullptr;
int32_t unit_count = 0;
vantle::PodArray<LOOKUP_ID> result_ids("COMPOSE_APPLY_RESULT");

// Runs with the library's obey-flags setting on.
template <typename F>
void obeying_flags(F run) {
  vantle::SettingsScope obeying;
  obeying.set(&FSM_SETTINGS::obey_flags, 1);
  run();
}

// Results are text (a result network is not made by this algorithm),
// or go to a result callback that is neither.
void write_result(LOOKUP_ID *ids) {
  LOOKUP_RESULT_FN write = LOOKUP_print_result_fn;
  if (write == nullptr || write == write_result_to_net) write = write_result_text;
  write(ids);
}

}  // namespace

int read_compose_apply_input(uint32_t *symbol, APPLY_CONTEXT *context) {
  // The search asks by input position (from 0 for every word and again
  // after each backtrack), so the buffer is read where it says.
  const int32_t position = context->input_position;
  if (LOOKUP_ID_SEQUENCE == nullptr || position < 0 || position >= LOOKUP_ID_SEQUENCE_SIZE) {
    *symbol = NO_LABEL;
    return APPLY_OK;
  }
  const LOOKUP_ID id = LOOKUP_ID_SEQUENCE[position];
  *symbol = id == LOOKUP_ID_END ? NO_LABEL : static_cast<uint32_t>(id);
  return APPLY_OK;
}

void init_compose_apply_for_lookup(void) {
  free_compose_apply_for_lookup();
  update_match_tables();
  const int32_t count = STRATEGIES != nullptr ? STRATEGIES->len : 0;
  if (count == 0) return;
  STRATEGIES_APPLY_CONTEXT = static_cast<HYPER_UNIT *>(
      vantle_calloc(static_cast<size_t>(count), sizeof(HYPER_UNIT), "MAKE_NV"));
  unit_count = count;
  for (int32_t i = 0; i < count; i++) {
    NV *strategy = STRATEGIES->nvs[i];
    if (strategy == nullptr || strategy->len == 0) continue;
    NV *nets = make_nv(strategy->len);
    for (int32_t j = 0; j < strategy->len; j++) nets->nets[j] = strategy->nets[j];
    nv_reverse(nets);
    HYPER_UNIT &unit = STRATEGIES_APPLY_CONTEXT[i];
    unit.nets = nets;
    unit.direction = 1;
    unit.output_side = 0;
    unit.obey_flags = 1;
    if (initialize_hyper_unit(&unit, store_solution_in_a_tree) == nullptr)
      error_message("a network of strategy %d cannot be applied", i);
  }
}

void free_compose_apply_for_lookup(void) {
  for (int32_t i = 0; i < unit_count; i++) {
    free_apply_context_vector(STRATEGIES_APPLY_CONTEXT[i].contexts);
    free_nv_only(STRATEGIES_APPLY_CONTEXT[i].nets);
  }
  vantle_free(STRATEGIES_APPLY_CONTEXT);
  STRATEGIES_APPLY_CONTEXT = nullptr;
  unit_count = 0;
  result_ids.release();
}

void lookup_input_and_write_result_compose_apply(void) {
  bool found = false;
  for (int32_t i = 0; i < unit_count && !found; i++) {
    APPLY_CONTEXT_VECTOR *vector = STRATEGIES_APPLY_CONTEXT[i].contexts;
    if (vector == nullptr) continue;
    reset_apply_context_vector(vector);
    APPLY_CONTEXT *first = vector->contexts[0];
    APPLY_CONTEXT *last = vector->contexts[vector->count - 1];
    obeying_flags([&] { init_apply_context(first, &fsm_context); });
    init_apply_net(first);
    first->input_fn = read_compose_apply_input;
    first->string_input = 0;
    first->input_position = 0;
    apply_netvector(vector);
    const IO_SEQ_TABLE *results = last->output_table;
    if (results == nullptr || results->count == 0) continue;
    for (int32_t r = 0; r < results->count; r++) {
      const LAB_VECTOR *symbols = results->sequences[r]->symbols;
      result_ids.clear();
      // The engine leaves OTHER where a pair's side OTHER was written: "?",
      // as the other algorithms write it.
      for (int32_t k = 0; k < symbols->length; k++) {
        const uint32_t id = symbols->items[k];
        if (id == EPSILON) continue;
        result_ids.push(static_cast<LOOKUP_ID>(id == OTHER ? '?' : id));
      }
      result_ids.push(LOOKUP_ID_END);
      write_result(result_ids.data());
    }
    if (SUCCESS_COUNT != nullptr) SUCCESS_COUNT[i] += 1;
    found = true;
  }
#ifdef LOOKUP_LIBRARY_FORM
  // The library's driver writes and counts nothing for an unknown word,
  // and leaves the corpus size to its application.
  (void)found;
#else
  if (!found) lookup_write_not_found();
  NUM_WORDS_TOTAL += 1;
#endif
}
