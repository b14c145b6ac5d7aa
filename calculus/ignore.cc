/*
 * Builds A ignoring B: the strings of A with strings of B inserted at any point. ignore_fsm
 * settles ownership and the trivial operands, harmonizes the alphabets and picks a route. If B is
 * just a set of single labels, ignore_labels_fsm puts self-loops on A's states; otherwise B is
 * spliced from each state of A back to itself. The label route can also be called directly, to
 * loop on one side of a pair only or to keep the loops away from both ends of the string. Both
 * routes add arcs directly, so labels, sigma, arity and flags must be brought up to date before
 * the optional minimization.
 */
#include "calculus/ignore.h"

#include "calculus/internal/conventions.h"
#include "calculus/predicates.h"
#include "calculus/sigma_other.h"
#include "calculus/splice_internal.h"
#include "calculus/splice.h"
#include "core/copy.h"
#include "core/flags.h"
#include "core/label_map.h"

using vantle::compacted_p;

namespace {

// Every arc into a final state with arcs (other than the start) gets a
// parallel arc into a final sink, and such states stop being final; a
// start state with arcs into it is replaced by a copy that nothing enters.
void prepare_internal_ignore(NETWORK *net) {
  // Traced on a*, a single final start s0 with an a-loop: a copy s1 becomes the start, still
  // final, with an a-arc to s0. s0 stops being final, and the a-arcs from s1 and s0 each get a
  // twin into a new sink. The empty string now ends in s1 and a in the sink, which leaves s0 as
  // the one state where ignored symbols may loop.
  bool into_start = false;
  for (STATE *state = net->states; state != nullptr && !into_start; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc->destination == net->start) into_start = true;
  if (into_start) {
    net->start = copy_state(net, net->start);
    net->flags &= ~NET_MINIMIZED;
  }
  STATE *sink = nullptr;
  for (STATE *state = net->states; state != nullptr && sink == nullptr; state = state->next)
    if (final_state_p(state) && state->arcs == nullptr) sink = state;
  // client_number marks the states that are about to lose their finality. The marks are still
  // needed after STATE_FINAL is cleared, to find the arcs that lead to them, and are reset to 0 at
  // the end.
  for (STATE *state = net->states; state != nullptr; state = state->next)
    state->client_number = state != net->start && final_state_p(state) && state->arcs != nullptr ? 1 : 0;
  bool any = false;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (state->client_number == 1) {
      state->flags &= ~STATE_FINAL;
      any = true;
    }
  if (any && sink == nullptr) {
    sink = add_state_to_net(net);
    sink->flags |= STATE_FINAL;
    sink->client_number = 0;
  }
  if (any) {
    for (STATE *state = net->states; state != nullptr; state = state->next) {
      // The twins are gathered in a list of their own and pushed after the walk, so the walk does
      // not run over a list that is changing.
      ARC *added = nullptr;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc->destination->client_number == 1) {
          ARC *parallel = make_arc(arc_label(arc), sink, net);
          parallel->next = added;
          added = parallel;
        }
      while (added != nullptr) {
        ARC *next = added->next;
        push_arc(added, state);
        // The same label now leads from this state to two destinations.
        state->flags &= ~STATE_DETERMINISTIC;
        added = next;
      }
    }
    withdraw_claims_for_removal(net);
    net->flags &= ~(NET_SORTED_STATES | NET_ARCS_SORTED);
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client_number = 0;
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
}

}  // namespace

// Maps each label to the form its loop will have: side 0 makes a into a:EPSILON, side 1 makes it
// EPSILON:a, and side 2 leaves it as it is. A label whose pair cannot be interned is left out, and
// duplicates are added once. A bad side gives an empty alphabet, not null; the caller frees the
// result.
ALPH *ignore_alph(ALPH *alphabet, int side) {
  ALPH *out = make_alph(ALPH_LABEL_FORM, 0);
  if (side < 0 || side > 2) {
    report_error("ignore_alph: Bad side_p argument: %d", side);
    return out;
  }
  if (alphabet == nullptr) return out;
  ALPH_ITERATOR items;
  start_alph_iterator(&items, alphabet);
  for (uint32_t id = next_alph_item(&items); id != NO_LABEL; id = next_alph_item(&items)) {
    uint32_t mapped = id;
    if (side == 0 && intern_label_pair(id, EPSILON, &mapped) != 0) continue;
    if (side == 1 && intern_label_pair(EPSILON, id, &mapped) != 0) continue;
    if (!sigma_member(out, mapped)) sigma_add_to(mapped, out);
  }
  return out;
}

// Recognizes a network whose arcs all run from the start to one final state without arcs, such as
// the minimized a|b. The start may be final as well: ignoring the empty string adds nothing, so
// loops on the labels still suffice.
int label_set_net_p(NETWORK *net) {
  if (net == nullptr || net->num_states != 2 || net->start == nullptr) return 0;
  STATE *other = net->states == net->start ? net->states->next : net->states;
  if (other == nullptr || other == net->start || !final_state_p(other) || other->arcs != nullptr) return 0;
  if (net->start->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) return 0;
  for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
    if (arc->destination != other) return 0;
  return 1;
}

NETWORK *ignore_labels_fsm(NETWORK *net, ALPH *labels, int copy, int minimize, int internal, int side,
                           int keep_existing) {
  if (net == nullptr) return nullptr;
  if (compacted_p(net)) return vantle::refuse_compacted(net, copy, "ignore");
  net = vantle::operand_for(net, copy);
  if (labels == nullptr || labels->len == 0) return net;
  vantle::LabelMapScope scope(net);
  ALPH *loops = ignore_alph(labels, side);
  // Minimizing first means fewer states to put loops on; it must come before the preparation,
  // whose split final states it could merge again.
  net = min_fsm(net, 0);
  if (internal == 1) prepare_internal_ignore(net);
  vantle::PodArray<uint32_t> loop_labels("ignore_labels_fsm");
  ALPH_ITERATOR items;
  start_alph_iterator(&items, loops);
  // A loop on EPSILON would accept nothing new, so it is dropped.
  for (uint32_t id = next_alph_item(&items); id != NO_LABEL; id = next_alph_item(&items))
    if (id != EPSILON) loop_labels.push(id);
  vantle::StampedTable<uint8_t> present("ignore_labels_fsm");
  bool added_any = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    // After the preparation a final state is either the start or has no arcs, so skipping both
    // kinds keeps ignored symbols from coming first or last.
    if (internal == 1 && (state == net->start || final_state_p(state))) continue;
    present.clear();
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) present.set(arc_label(arc), 1);
    for (uint32_t id : loop_labels) {
      // The state already has an arc with this label. With keep_existing 1 that arc stands alone;
      // otherwise the loop is added beside it and the state becomes nondeterministic.
      if (present.contains(id)) {
        if (keep_existing == 1) continue;
        state->flags &= ~STATE_DETERMINISTIC;
        net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
      }
      ARC *arc = make_arc(id, state, net);
      push_arc(arc, state);
      withdraw_claims_for_new_arc(net, state, id, state);
      added_any = true;
    }
  }
  if (added_any) {
    net->flags &= ~(NET_LOOP_FREE | NET_MINIMIZED);
    if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
    net->labels = binary_to_label(net->labels);
    if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
    for (uint32_t id : loop_labels) {
      if (!sigma_member(net->labels, id)) sigma_add_to(id, net->labels);
      sigma_add_label(id, net->sigma);
      // A one-sided loop such as a:EPSILON turns a simple automaton into a relation.
      if (id_to_label(id)->arity > 1) net->arity = 2;
    }
    vantle::drop_parse_tables(net);
    update_has_flags(net);
  }
  free_alph(loops);
  return vantle::minimized_if(net, minimize != 0 ? 1 : 0);
}

// Consumes A unless copy is 1 and B unless keep is nonzero, on the early returns too. A null A
// gives null, and operands without a common label map give A back unchanged.
NETWORK *ignore_fsm(NETWORK *a, NETWORK *b, int copy, int keep, int minimize) {
  if (a == nullptr) {
    if (keep == 0) free_network(b);
    return nullptr;
  }
  if (check_common_label_map(a, b)) {
    if (keep == 0) free_network(b);
    return vantle::operand_for(a, copy);
  }
  vantle::LabelMapScope scope(a);
  if (compacted_p(a) || compacted_p(b)) {
    if (copy != 1) free_network(a);
    if (keep == 0 && b != a) free_network(b);
    vantle::report_compacted("ignore");
    return null_fsm();
  }
  a = vantle::operand_for(a, copy);
  // With no B there is nothing to insert, and an empty A stays empty whatever B is.
  if (b == nullptr || null_fsm_p(a)) {
    if (keep == 0) free_network(b);
    return vantle::minimized_if(a, minimize);
  }
  NETWORK *work = keep != 0 ? copy_fsm(b) : b;
  // Minimizing lets label_set_net_p recognize a set of labels that was built with more than two
  // states.
  work = min_fsm(work, 0);
  // This must run while the two alphabets are still separate, before B's symbols are added to A's
  // sigma below.
  harmonize_sigmas(a, work);
  // B accepts at most the empty string, so A's paths stay as they are.
  if (work->start == nullptr || work->start->arcs == nullptr) {
    free_network(work);
  } else if (label_set_net_p(work)) {
    a = ignore_labels_fsm(a, work->labels, 0, 0, 0, 2, 0);
    // B's sigma can hold symbols that no arc carries; the loops alone would not bring those over.
    if (work->sigma != nullptr) {
      if (a->sigma == nullptr) a->sigma = make_alph(ALPH_BINARY_FORM, 0);
      a->sigma = sigma_add_alph(work->sigma, a->sigma);
    }
    free_network(work);
  } else {
    if (a->sigma == nullptr) a->sigma = make_alph(ALPH_BINARY_FORM, 0);
    if (work->sigma != nullptr) a->sigma = sigma_add_alph(work->sigma, a->sigma);
    if (work->arity > a->arity) a->arity = work->arity;
    // The states A had before the first splice: each splice adds B's
    // states, which must not get loops of their own.
    vantle::PodArray<STATE *> snapshot("SPLICE_FSM");
    for (STATE *state = a->states; state != nullptr; state = state->next) snapshot.push(state);
    for (size_t i = 0; i < snapshot.size(); i++) {
      // Each splice uses up a network, so every state but the last gets a copy and the last takes
      // work itself: three states cost two copies, and nothing is left to free.
      NETWORK *piece = i + 1 < snapshot.size() ? copy_fsm(work) : work;
      vantle::splice_core(a, snapshot[i], snapshot[i], piece, SPLICE_NO_LABEL, false);
    }
    update_label_alphabet(a);
    vantle::drop_parse_tables(a);
    update_has_flags(a);
  }
  return vantle::minimized_if(a, minimize);
}
