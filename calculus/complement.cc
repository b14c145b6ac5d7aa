/*
 * Turns a network into the acceptor of everything it rejects, in three steps that must keep their
 * order: determinise, complete, flip finality. complement_fsm screens out relations and hands the
 * rest to complement_fsm_aux, which drives those steps and minimizes last. complete_net does the
 * middle step and first asks already_complete_p whether there is anything to add. The steps share
 * the network's flags: each one relies on claims made earlier and withdraws those its own changes
 * can break.
 */
#include "calculus/complement.h"

#include "calculus/internal/conventions.h"
#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/primitives.h"
#include "calculus/subtract.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

// Claims an added arc or state can break.
constexpr NET_FLAGS kWithdrawnByCompletion = NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE | NET_ARCS_SORTED |
                                             NET_SORTED_STATES | NET_PATH_INDEXED | NET_UPPER_SEQUENTIALIZED |
                                             NET_LOWER_SEQUENTIALIZED;

}  // namespace

// Counting arcs is enough here because the deterministic flag rules out two arcs with the same
// label on one state. With labels OTHER, a and b the count is 3, so a state with two arcs gives 0.
int already_complete_p(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_DETERMINISTIC) || net->labels == nullptr) return 0;
  if (!sigma_member(net->labels, OTHER)) return 0;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(net));
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (id != EPSILON && !sigma_member(net->labels, id)) return 0;
  int32_t label_count = 0;
  start_alph_iterator(&it, net->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (id != EPSILON) label_count += 1;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    int32_t arcs = 0;
    // The count stops at label_count, so a state with a long arc list costs no more than the
    // number of labels.
    for (ARC *arc = state->arcs; arc != nullptr && arcs < label_count; arc = arc->next) arcs += 1;
    if (arcs < label_count) return 0;
  }
  return 1;
}

NETWORK *complete_net(NETWORK *net, int copy) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "complete_net");
    return nullptr;
  }
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, "completion");
  net = vantle::operand_for(net, copy);
  if (net->flags & NET_COMPLETED) return net;
  if (net->arity == 2 && PAIR_SIGMA == 0) {
    report_error("Complete is not implemented for transducers.  Aborting.");
    return net;
  }
  vantle::LabelMapScope scope(net);
  if ((net->flags & NET_OPTIMIZED) || altchain_arcs_p(net)) {
    report_warning("Can't compute the negation of an optimized network. Un-optimizing before negating.");
    unoptimize_fsm(net);
  }
  // Asked only after un-optimizing, since the test counts plain arcs and reads their labels.
  if (already_complete_p(net)) {
    net->flags |= NET_COMPLETED;
    return net;
  }
  // The symbol set: the sigma (with OTHER unless the sigma is closed) and
  // every label found on an arc.
  const bool closed = (net->flags & NET_CLOSED_SIGMA) != 0;
  ALPH *net_sigma = sigma(net);
  // sigma_add_to may hand back another alphabet, so both the network and the local pointer take
  // its result.
  if (!closed) net->sigma = net_sigma = sigma_add_to(OTHER, net_sigma);
  StampedTable<unsigned char> in_set("ARC_ALLOC");
  PodArray<uint32_t> symbols("ARC_ALLOC");
  auto take = [&](uint32_t id) {
    if (in_set.insert(id, 1)) symbols.push(id);
  };
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net_sigma);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) take(id);
  bool epsilon_arcs = false;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) == EPSILON) epsilon_arcs = true;
      take(arc_label(arc));
    }
  if (in_set.contains(EPSILON)) {
    report_warning("complete_net: EPSILON found in sigma.");
    PodArray<uint32_t> kept("ARC_ALLOC");
    for (uint32_t id : symbols)
      if (id != EPSILON) kept.push(id);
    // Only the list is filtered; in_set still holds EPSILON, but nothing reads it after this.
    symbols.swap(kept);
  }
  if (epsilon_arcs && (net->flags & NET_EPSILON_FREE)) {
    net->flags &= ~NET_EPSILON_FREE;
    report_warning("complete_net: EPSILON found in net marked epsilon-free.");
  }

  const NET_FLAGS before = net->flags;
  STATE *sink = net->start;
  // A start state that is not final and has no arcs accepts nothing, so it can serve as the sink
  // itself; its missing arcs then become loops.
  const bool new_sink = net->start->arcs != nullptr || final_state_p(net->start);
  if (new_sink) sink = make_state(nullptr, net);
  int64_t added = 0;
  StampedTable<unsigned char> present("ARC_ALLOC");
  // A new sink is in this list too and gets a loop for each symbol, so added stays 0 beside a new
  // sink only when there are no symbols.
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    present.clear();
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) present.set(arc_label(arc), 1);
    for (uint32_t id : symbols) {
      // With symbols OTHER, a and b, a state that has only an arc for a gets two arcs to the sink.
      // Labels already present are skipped, so a deterministic network stays deterministic.
      if (present.contains(id)) continue;
      push_arc(make_arc(id, sink, net), state);
      added += 1;
    }
  }
  if (added > 0) {
    net->flags = (before & ~kWithdrawnByCompletion);
    if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
    for (uint32_t id : symbols) net->labels = sigma_add_to(id, net->labels);
  } else if (new_sink) {
    net->states = remove_state_from_list(net->states, sink);
    net->num_states -= 1;
    net->flags = before;
  }
  net->flags |= NET_COMPLETED;
  return net;
}

NETWORK *complement_fsm_aux(int copy, NETWORK *net, int minimize) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "complement_fsm_aux");
    return nullptr;
  }
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, "complementation");
  vantle::LabelMapScope scope(net);
  if (net->arity > 1 && PAIR_SIGMA == 0) return minus_fsm(universal_relation_fsm(), net, 0, copy, minimize);
  NETWORK *result = determinize_fsm(net, copy == 1 ? 1 : 0);
  complete_net(result, 0);
  // Flipping needs one path per word: with two paths, one final and one not, a word would stay
  // accepted, and with none it would stay rejected. For the language holding just a, the start and
  // the sink become final and the state after a does not, so the empty word and aa are accepted.
  for (STATE *state = result->states; state != nullptr; state = state->next) state->flags ^= STATE_FINAL;
  // After the flip some states may no longer reach a final one, as when all states were final
  // before.
  result->flags &= ~(NET_PRUNED | NET_MINIMIZED);
  return vantle::minimized_if(result, minimize);
}

NETWORK *complement_fsm(NETWORK *net, int copy, int minimize) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "complement_fsm");
    return nullptr;
  }
  if (net->arity == 1 || PAIR_SIGMA == 1) return complement_fsm_aux(copy, net, minimize);
  vantle::LabelMapScope scope(net);
  report_error(
      "The complement operator ~ is defined only for regular languages:\n~A denotes the language [?* - A]. You "
      "must use the expression\n[[?:?]* - A] instead of ~A if A represents a relation.");
  if (copy != 1) free_network(net);
  return null_fsm();
}
