// Cascades of networks (breadth first through IO-sequence tables, depth
// first through one context per network) and solution trees.

#include "calculus/apply.h"
#include "calculus/apply_internal.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/memory.h"
#include "core/net_vector.h"

// Carries an input through a cascade of networks and walks the solution trees that hold results.
// The breadth-first driver finishes one network for the whole batch of intermediate sequences
// before binding the next, swapping two IO tables of one context between steps. The depth-first
// driver makes one context per network, and a solution callback starts the next network while the
// search that found the solution is still open. Both need a network bound before the string is
// set, since the parse table comes from the bound network. The tree functions keep explicit
// stacks, so depth costs heap memory rather than call stack.
int choose_nets_to_apply(APPLY_CONTEXT *context, int upward) {
  NV *nv = context->net_vector;
  const int32_t length = nv != nullptr ? nv->len : 0;
  const int32_t position = context->cascade_position;
  if (position < 0 || position >= length)
    prog_error("choose_nets_to_apply", "Net vector length %d, attempting to access position %d", length, position);
  NETWORK *net = nv->nets[position];
  // The flag bits are refreshed before init_apply_net compares the flag word with the one it
  // recorded, so a stale word does not hide a change or fake one.
  if (net != context->network && net != nullptr && !(net->flags & NET_COMPACTED)) update_has_flags(net);
  context->network = net;
  context->bimachine = 0;
  if (net != nullptr) {
    if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
    context->sigma = label_to_binary(net->sigma);
  }
  // After the last network the position is -1 going up or the vector's length going down; both end
  // the loop in apply_nv_breadth_first, and another call here would be a programming error.
  context->cascade_position = upward ? position - 1 : position + 1;
  return 0;
}

// The first network reads the string, the later ones read sequences. A step without solutions
// leaves the output table empty, which ends the cascade with APPLY_OK and no results.
int apply_nv_breadth_first(APPLY_CONTEXT *context, const char *input, FSM_CONTEXT *context_arg) {
  if (vantle_apply::null_argument(context, "apply_nv_breadth_first")) return APPLY_INPUT_ERROR;
  NV *nv = context->net_vector;
  if (nv == nullptr || nv->len == 0) return APPLY_OK;
  const int upward = context->direction;
  // With three networks, apply up visits positions 2, 1, 0 and apply down 0, 1, 2.
  context->cascade_position = upward ? nv->len - 1 : 0;
  choose_nets_to_apply(context, upward);
  select_apply_match_tables(context->direction);
  init_apply_context(context, context_arg);
  if (init_apply_net(context) != 0) return APPLY_INPUT_ERROR;
  if (set_apply_input_string(context, input) != 0) return APPLY_INPUT_ERROR;
  context->solution_fn = output_path_io_table;
  // Pairs cannot be fed to the next network, which expects single symbols. The IO writer tests
  // just for 2, and the direction picks the side, so 1 serves apply up as well.
  if (context->output_side == 2) context->output_side = 1;
  int status = apply_to_net(context);
  if (status != APPLY_OK) return status;
  context->input_fn = apply_io_sequence_reader;
  context->string_input = 0;
  // The loop lends input_seq to sequences owned by the input table. The context's own sequence
  // must be put back afterwards, or clearing the context would free a table sequence twice and
  // lose this one.
  IO_SEQUENCE *own_input = context->input_seq;
  int step = 1;
  int32_t reported_count = 0, reported_input = context->input_count;
  while (context->output_table->count > 0 && status == APPLY_OK && context->cascade_position >= 0 &&
         context->cascade_position < nv->len) {
    // Saved before choose_nets_to_apply overwrites context->sigma with that of the next network.
    context->previous_sigma = context->sigma;
    choose_nets_to_apply(context, upward);
    if (init_apply_net(context) != 0) {
      status = APPLY_INPUT_ERROR;
      break;
    }
    step++;
    // The old inputs are emptied first, because after the swap their table collects the new
    // outputs and has to start at count 0. The swap exchanges pointers, so no symbols are copied.
    reset_io_seq_table(context->input_table);
    IO_SEQ_TABLE *inputs = context->output_table;
    context->output_table = context->input_table;
    context->input_table = inputs;
    for (int32_t i = 0; i < inputs->count && status == APPLY_OK; i++) {
      context->input_seq = inputs->sequences[i];
      context->input_position = 0;
      status = apply_to_net(context);
      // The sequences between networks belong to one input of the cascade, so these applications
      // are taken back out of the count.
      context->input_count--;
    }
    context->input_seq = own_input;
    const int32_t outputs = context->output_table->count;
    // A step is reported when it has more than 10 outputs and more than the last step reported in
    // this call: after a report of 12, a step with 12 stays silent and one with 15 is printed.
    if (fsm_settings.verbose && outputs > 10 && outputs > reported_count) {
      fprintf(stdout, "Rule %d, %d input%s, %d output%s", step, inputs->count, inputs->count > 1 ? "s" : "", outputs,
              "s");
      if (context->input_count == reported_input)
        fprintf(stdout, ".\n");
      else
        fprintf(stdout, ", input # %d.\n", context->input_count);
      reported_count = outputs;
      reported_input = context->input_count;
    }
  }
  reset_io_seq_table(context->input_table);
  return status;
}

namespace {

// Initialised twice because a new record starts with direction 1 and its side accessors are chosen
// from the direction. The second call chooses them again for the requested direction and reuses
// the storage made by the first.
APPLY_CONTEXT *vector_context(int direction, FSM_CONTEXT *context_arg) {
  APPLY_CONTEXT *context = init_apply_context(nullptr, context_arg);
  context->direction = direction;
  return init_apply_context(context, context_arg);
}

}  // namespace

APPLY_CONTEXT_VECTOR *create_apply_context_vector(NV *nets, int direction, FSM_CONTEXT *context_arg) {
  if (vantle_apply::null_argument(nets, "create_apply_context_vector") || nets->len <= 0) return nullptr;
  // Reversing lets index 0 be the first network applied in both directions. The vector is the
  // caller's, so it is reversed back before the failure test below.
  if (direction) nv_reverse(nets);
  auto *vector = static_cast<APPLY_CONTEXT_VECTOR *>(
      vantle_calloc(1, sizeof(APPLY_CONTEXT_VECTOR), "create_apply_context_vector"));
  vector->contexts = static_cast<APPLY_CONTEXT **>(
      vantle_calloc(static_cast<size_t>(nets->len), sizeof(APPLY_CONTEXT *), "create_apply_context_vector"));
  vector->level = -1;
  bool failed = false;
  for (int32_t i = 0; i < nets->len && !failed; i++) {
    APPLY_CONTEXT *context = vector_context(direction, context_arg);
    vector->contexts[i] = context;
    // Counted before binding, so that a context whose network fails to bind is still freed with
    // the vector.
    vector->count = i + 1;
    context->context_vector = vector;
    context->in_vector = 1;
    context->output_side = direction ? 0 : 1;
    context->network = nets->nets[i];
    if (context->network == nullptr || init_apply_net(context) != 0) {
      failed = true;
      break;
    }
    context->previous_sigma = i > 0 ? vector->contexts[i - 1]->sigma : nullptr;
    // The first context gets its reader from set_apply_input_string later on.
    context->input_fn = i > 0 ? apply_io_sequence_reader : nullptr;
    // Set after initialisation, which fills in a default callback just where none is present; for
    // the same reason the choice survives a later init_apply_context.
    context->solution_fn = i + 1 < nets->len ? recurse_depth_1st_apply : output_path_io_table;
  }
  if (direction) nv_reverse(nets);
  if (failed) {
    free_apply_context_vector(vector);
    return nullptr;
  }
  return vector;
}

void free_apply_context_vector(APPLY_CONTEXT_VECTOR *vector) {
  if (vector == nullptr) return;
  for (int32_t i = 0; i < vector->count; i++) {
    APPLY_CONTEXT *context = vector->contexts[i];
    if (context == nullptr) continue;
    // The link back to the vector is cut before the context is freed, so nothing reached from
    // there can see the vector that is being taken apart.
    context->context_vector = nullptr;
    free_apply_context(context);
  }
  vantle_free(vector->contexts);
  vantle_free(vector);
}

// Also starts the cascade: at level -1 there is no solution to pass on, and contexts[0] is
// searched on its string. A solution found there calls back at level 0, is written to that
// context's output sequence and becomes the input of contexts[1]. The level is lowered again on
// return, so the callback leaves it as it found it.
void recurse_depth_1st_apply(APPLY_CONTEXT *context) {
  APPLY_CONTEXT_VECTOR *vector = context->context_vector;
  if (vector->level >= 0) output_path_io_sequence(context);
  vector->level++;
  if (vector->level >= vector->count)
    prog_error("recurse_depth_1st_apply", "recursion level %d with context vector of length %d", vector->level,
               vector->count);
  APPLY_CONTEXT *next = vector->contexts[vector->level];
  next->input_position = 0;
  if (vector->level > 0) {
    // The sequence is lent, not copied; restoring the pointer keeps each context the owner of its
    // own sequence.
    IO_SEQUENCE *own = next->input_seq;
    next->input_seq = context->output_seq;
    apply_to_net(next);
    next->input_seq = own;
    // The IO writer appends, so the sequence must be empty before the next solution of this
    // context is written.
    reset_io_sequence(context->output_seq);
  } else {
    apply_to_net(next);
  }
  // The last network is searched once per branch and its solution count restarts each time, so the
  // sum is kept in the vector.
  if (vector->level == vector->count - 1) vector->total += next->solutions;
  vector->level--;
}

// The results stay in the output table of the last context of context->context_vector until the
// next call here or until the context is cleared.
int apply_nv_depth_first(const char *input, APPLY_CONTEXT *context, FSM_CONTEXT *context_arg) {
  if (vantle_apply::null_argument(context, "apply_nv_depth_first")) return -1;
  if (context->context_vector != nullptr) {
    free_apply_context_vector(context->context_vector);
    context->context_vector = nullptr;
  }
  if (context->net_vector == nullptr) return -1;
  APPLY_CONTEXT_VECTOR *vector = create_apply_context_vector(context->net_vector, context->direction, context_arg);
  if (vector == nullptr) return -1;
  context->context_vector = vector;
  select_apply_match_tables(context->direction);
  APPLY_CONTEXT *first = vector->contexts[0];
  // Re-initialising keeps the network bound and clears previous_sigma, which is null for the first
  // context anyway.
  init_apply_context(first, context_arg);
  init_apply_net(first);
  set_apply_input_string(first, input);
  vector->total = 0;
  vector->level = -1;
  recurse_depth_1st_apply(first);
  return vector->total;
}

// Holds the labels of the current path in the vector, after whatever the caller already had there,
// and brings the length back to its starting value. A non-final leaf sets the result to 1 but the
// other branches are still printed.
int print_solution_tree(STATE *root, LAB_VECTOR *labels, FILE *stream, int escape) {
  if (root == nullptr) return 0;
  LAB_VECTOR *own = labels == nullptr ? make_lab_vector(80) : nullptr;
  if (labels == nullptr) labels = own;
  FILE *out = stream != nullptr ? stream : stdout;
  int result = 0;
  struct Frame {
    STATE *state;
    ARC *next;
  };
  vantle::PodArray<Frame> stack("SOLUTION_TREE");
  // Enters a state: a final one prints its path, a non-final leaf is an
  // error; either ends the walk below it (false).
  auto enter = [&](STATE *state) {
    if (final_state_p(state)) {
      print_lab_vector(labels, out, escape);
      fputs("\n", out);
      return false;
    }
    if (state->arcs == nullptr) {
      report_warning("Error in solution tree: non final leaf state detected... ");
      result = 1;
      return false;
    }
    stack.push({state, state->arcs});
    return true;
  };
  enter(root);
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (frame.next == nullptr) {
      stack.pop();
      // The root was entered without a label, so popping it removes none. For root -a-> X -b->
      // final, the path a b is printed, b is dropped at once, a goes when X is popped, and the
      // root's pop leaves the length alone.
      if (!stack.empty()) labels->length--;
      continue;
    }
    ARC *arc = frame.next;
    // The frame is advanced before enter pushes, since a push may move the stack's storage and
    // leave this reference dangling.
    frame.next = arc->next;
    append_to_lab_vector(labels, arc_label(arc));
    if (!enter(arc->destination)) labels->length--;
  }
  free_lab_vector(own);
  return result;
}

// Requires a real tree: a state reached by two arcs would be pushed and freed twice.
void free_solution_tree(STATE *root) {
  if (root == nullptr) return;
  vantle::PodArray<STATE *> stack("SOLUTION_TREE");
  stack.push(root);
  while (!stack.empty()) {
    STATE *state = stack.pop();
    ARC *arc = state->arcs;
    while (arc != nullptr) {
      // Read before the arc is freed, as the link lives inside it.
      ARC *next = arc->next;
      if (arc->destination != nullptr) stack.push(arc->destination);
      free_arc(arc);
      arc = next;
    }
    state->arcs = nullptr;
    free_state(state);
  }
}
