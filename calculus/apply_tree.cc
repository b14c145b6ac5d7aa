/*
 * Keeps apply results distinct by spelling each one's symbols as a path in a tree of states, where
 * a final state marks a result already stored. A solution is written to the output table first and
 * looked up second, so a duplicate has to be taken back out of the table. Tree and table must
 * therefore be emptied together, as the vector reset does.
 */
#include "calculus/apply_tree.h"

#include "calculus/apply.h"
#include "core/network.h"

STATE *tree_find_or_add_arc(uint32_t label, STATE *state) {
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == label) return arc->destination;
  STATE *destination = alloc_state();
  ARC *arc = make_arc(label, destination, nullptr);
  arc->next = state->arcs;
  state->arcs = arc;
  return destination;
}

int store_in_a_tree(APPLY_CONTEXT *context) {
  IO_SEQ_TABLE *table = context->output_table;
  if (table == nullptr) return 0;
  const int32_t before = table->count;
  output_path_io_table(context);
  // With a count of 4 before the write, the result is read at index 4; a duplicate is emptied
  // there and the count returns to 4.
  IO_SEQUENCE *result = table->sequences[before];
  if (context->solution_tree == nullptr) context->solution_tree = alloc_state();
  STATE *at = context->solution_tree;
  const LAB_VECTOR *symbols = result->symbols;
  for (int32_t i = 0; i < symbols->length; i++) at = tree_find_or_add_arc(symbols->items[i], at);
  if (final_state_p(at)) {
    reset_io_sequence(result);
    table->count = before;
    return 0;
  }
  at->flags |= STATE_FINAL;
  return 1;
}

void store_solution_in_a_tree(APPLY_CONTEXT *context) { store_in_a_tree(context); }

void free_result_tree(APPLY_CONTEXT *context) {
  STATE *root = context != nullptr ? context->solution_tree : nullptr;
  if (root == nullptr) return;
  ARC *arc = root->arcs;
  root->arcs = nullptr;
  while (arc != nullptr) {
    ARC *next = arc->next;
    free_solution_tree(arc->destination);
    free_arc(arc);
    arc = next;
  }
  // An empty result ends at the root itself, so a flag left set would make the next empty result
  // look like a duplicate.
  root->flags &= ~STATE_FINAL;
}

void reset_apply_context_vector(APPLY_CONTEXT_VECTOR *vector) {
  if (vector == nullptr) return;
  for (int32_t i = 0; i < vector->count; i++) {
    APPLY_CONTEXT *context = vector->contexts[i];
    if (context == nullptr) continue;
    if (context->input_seq != nullptr) reset_io_sequence(context->input_seq);
    if (context->output_seq != nullptr) reset_io_sequence(context->output_seq);
    context->input_position = 0;
    context->insert_depth = 0;
    if (context->solution_tree != nullptr) {
      free_result_tree(context);
      if (context->output_table != nullptr) reset_io_seq_table(context->output_table);
    }
    context->solutions = 0;
  }
  vector->total = 0;
  vector->level = -1;
}
