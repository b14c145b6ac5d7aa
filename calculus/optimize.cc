// Optimized networks: un-optimizing and arc sharing.
#include "calculus/optimize.h"

#include <cstdint>
#include <cstdio>

#include "calculus/prune.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vector_state.h"

namespace {

constexpr uint32_t kSharingMarks = STATE_MARK_A | STATE_MARK_B;

// A state whose arc list another list can run into: not vectorized, and
// with its arcs computed.
inline bool linkable(const STATE *state) {
  return state != nullptr && !(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL));
}

// The continuation a list state hands its list on to: the destination of
// its last arc when that arc is an ALTCHAIN arc to a linkable state, else
// null. Sets *corrupt when an ALTCHAIN arc is not the last of the list.
STATE *continuation_of(const STATE *state, bool *corrupt) {
  if (!linkable(state)) return nullptr;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
    if (arc_label(arc) != ALTCHAIN_SYMBOL) continue;
    if (arc->next != nullptr) {
      *corrupt = true;
      return nullptr;
    }
    return linkable(arc->destination) ? arc->destination : nullptr;
  }
  return nullptr;
}

// 1 when the state is linkable and its list head is an ALTCHAIN arc to a
// linkable state.
inline bool head_is_altchain(const STATE *state) {
  if (!linkable(state)) return false;
  const ARC *head = state->arcs;
  return head != nullptr && arc_label(head) == ALTCHAIN_SYMBOL && linkable(head->destination);
}

void clear_sharing_marks(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next) state->flags &= ~kSharingMarks;
}

enum class ChainCheck { kGood, kNotLast, kCycle };

// Walks every state's own list once: an ALTCHAIN arc must end its list,
// and following continuations must never come back to a state of the same
// chain (the shared lists would be endless). Colours in the sharing marks:
// B while on the chain being followed, A once known to end. Leaves the
// marks clear.
ChainCheck check_chains(NETWORK *net) {
  ChainCheck result = ChainCheck::kGood;
  for (STATE *state = net->states; state != nullptr && result == ChainCheck::kGood; state = state->next) {
    if (state->flags & kSharingMarks) continue;
    bool corrupt = false;
    STATE *x = state;
    while (x != nullptr && !(x->flags & kSharingMarks)) {
      x->flags |= STATE_MARK_B;
      x = continuation_of(x, &corrupt);
    }
    if (corrupt)
      result = ChainCheck::kNotLast;
    else if (x != nullptr && (x->flags & STATE_MARK_B))
      result = ChainCheck::kCycle;
    for (x = state; x != nullptr && (x->flags & STATE_MARK_B); x = continuation_of(x, &corrupt))
      x->flags = (x->flags & ~STATE_MARK_B) | STATE_MARK_A;
  }
  clear_sharing_marks(net);
  return result;
}

// Visit mark 1 on the start state and on every destination of an arc that
// stays when the lists are shared: every arc but an ALTCHAIN arc to a
// linkable continuation, and every entry of a vectorized state's table.
// Reads the states' own lists, before any is joined to another. Returns 0
// when some state keeps dense vectors, whose destinations cannot be read.
bool mark_reached_states(NETWORK *net) {
  bool readable = true;
  const bool dense = sigma_member(net->sigma, VECTOR_EPSILON) != 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  if (net->start != nullptr) set_state_visit_mark(net->start, 1);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & STATE_VIRTUAL) continue;
    if (state->flags & STATE_VECTORIZED) {
      if (dense) {
        readable = false;
        continue;
      }
      if (state->vector == nullptr) continue;
      STATE **destinations = state->vector->destinations;
      for (int32_t i = 0; i < net->vectorized_label_count; i++)
        if (destinations[i] != nullptr) set_state_visit_mark(destinations[i], 1);
      continue;
    }
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) == ALTCHAIN_SYMBOL && linkable(arc->destination)) continue;
      if (arc->destination != nullptr) set_state_visit_mark(arc->destination, 1);
    }
  }
  return readable;
}

// Removes an ALTCHAIN arc that a list no longer holds, marking its
// destination as a continuation.
void drop_altchain_arc(NETWORK *net, ARC *arc) {
  STATE *continuation = arc->destination;
  continuation->flags = (continuation->flags & ~STATE_MARK_B) | STATE_MARK_A;
  free_arc(arc);
  net->num_arcs -= 1;
}

// Replaces the list of every state whose list is only an ALTCHAIN arc by
// the list of its continuation, following chains of such states to their
// end first, so that no list is left pointing at an ALTCHAIN arc that is
// freed later. Each state is resolved once; resolved states get mark B
// (they have no arcs of their own).
void resolve_altchain_heads(NETWORK *net) {
  STATE **path = nullptr;
  int32_t capacity = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!head_is_altchain(state)) continue;
    int32_t depth = 0;
    STATE *x = state;
    while (head_is_altchain(x)) {
      if (depth == capacity) {
        capacity = capacity > 0 ? 2 * capacity : 16;
        path = static_cast<STATE **>(vantle_realloc(path, static_cast<size_t>(capacity) * sizeof(STATE *),
                                                    "SHARE_make_shared_arclists"));
      }
      path[depth++] = x;
      x = x->arcs->destination;
    }
    ARC *shared = x->arcs;
    while (depth > 0) {
      STATE *p = path[--depth];
      ARC *altchain = p->arcs;
      p->arcs = shared;
      p->flags |= STATE_MARK_B;
      drop_altchain_arc(net, altchain);
    }
  }
  vantle_free(path);
}

int keep_after_sharing(STATE *state) {
  return !(state->flags & STATE_MARK_A) || state_visit_mark(state) != 0;
}

void report_form(const char *form) { report_error("Cannot do this operation on a %s.", form); }

}  // namespace

int altchain_arcs_p(NETWORK *net) {
  if (net == nullptr) return 0;
  if (net->flags & NET_COMPACTED) return sigma_member(net->compacted_labels, ALTCHAIN_SYMBOL);
  int32_t altchain_position = -1;
  if ((net->flags & NET_HAS_ARC_VECTORS) && net->vectorized_labels != nullptr) {
    const ALPH *positions = net->vectorized_labels;
    for (int32_t i = 0; i < positions->len && i < net->vectorized_label_count; i++)
      if (positions->items[i] == ALTCHAIN_SYMBOL) altchain_position = i;
  }
  const bool dense = altchain_position >= 0 && sigma_member(net->sigma, VECTOR_EPSILON);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & STATE_VIRTUAL) continue;
    if (state->flags & STATE_VECTORIZED) {
      if (dense) return 1;  // dense vectors show no destinations: the position exists
      if (altchain_position >= 0 && state->vector != nullptr &&
          state->vector->destinations[altchain_position] != nullptr)
        return 1;
      continue;
    }
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == ALTCHAIN_SYMBOL) return 1;
  }
  return 0;
}

void unoptimize_fsm(NETWORK *net) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "unoptimize_fsm");
    return;
  }
  // ALTCHAIN arcs make a network optimized whether or not it is flagged.
  if (!(net->flags & NET_OPTIMIZED) && !altchain_arcs_p(net)) {
    verbose_message(fsm_settings.verbose, "Nothing to do: the network has not been optimized.\n");
    return;
  }
  if (net->flags & NET_SHARED_ARC_LISTS) {
    report_error("Cannot unoptimize a net with shared arcs.\nPlease do 'unshare arcs' first.\n");
    return;
  }
  if (net->flags & NET_HAS_ARC_VECTORS) return report_form("vectorized network");
  if (net->flags & NET_COMPACTED) return report_form("compacted network");
  if (net->flags & NET_VIRTUAL) return report_form("virtual network");

  const NET_FLAGS before = net->flags;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == ALTCHAIN_SYMBOL) {
        relabel_arc(net, state, arc, EPSILON);
      }
  label_remove_from(net->labels, ALTCHAIN_SYMBOL);

  // A tuple with ALTCHAIN on a side cannot be un-optimized: it is reported
  // once every label has been looked at, and ALTCHAIN stays in the sigma.
  int illegal = 0;
  if (net->labels != nullptr && LABEL_MAP != nullptr) {
    ALPH_ITERATOR labels{};
    start_alph_iterator(&labels, net->labels);
    for (uint32_t id; (id = next_alph_item(&labels)) != NO_LABEL;) {
      if (id >= LABEL_MAP->count) continue;
      const LABEL *label = id_to_label(id);
      if (label->arity < 2) continue;
      bool holds_altchain = false;
      for (int side = 0; side < label->arity; side++) holds_altchain |= label->tuple->ids[side] == ALTCHAIN_SYMBOL;
      if (!holds_altchain) continue;
      FILE *stream = message_stream();
      if (stream == nullptr) continue;
      fputs("'", stream);
      print_label(id, stream, 0);
      fputs("' is an illegal symbol.\n", stream);
      illegal++;
    }
  }
  if (illegal == 0) sigma_remove_from(net->sigma, ALTCHAIN_SYMBOL);

  net->flags &= ~NET_EPSILON_FREE;
  epsilon_remove_fsm(net, 0);

  const NET_FLAGS kept = NET_DETERMINISTIC | NET_MINIMIZED;
  net->flags = (net->flags & ~(kept | NET_OPTIMIZED)) | (before & kept);
  if (before & NET_DETERMINISTIC)
    for (STATE *state = net->states; state != nullptr; state = state->next) state->flags |= STATE_DETERMINISTIC;
  if (illegal > 0) flush_message_stream(deliver_error);
}

NETWORK *SHARE_make_shared_arclists(NETWORK *net) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "SHARE_make_shared_arclists");
    return nullptr;
  }
  if (net->flags & NET_SHARED_ARC_LISTS) return net;
  if (!(net->flags & NET_OPTIMIZED) && !altchain_arcs_p(net)) {
    report_error("The network is not optimized. Cannot share arcs.");
    return net;
  }
  if (net->flags & NET_COMPACTED) {
    report_form("compacted network");
    return net;
  }

  // Every list is checked before any is changed, so that a corrupt network
  // is given back as it came.
  switch (check_chains(net)) {
    case ChainCheck::kGood:
      break;
    case ChainCheck::kNotLast:
      report_error("ALTCHAIN arc is not the last one in the arc list.\nInitial (now probably corrupted) net will be "
                   "returned.");
      return nullptr;
    case ChainCheck::kCycle:
      report_error("ALTCHAIN arcs lead back to a state whose arcs they continue.\nThe net is left unchanged.");
      return nullptr;
  }

  const bool destinations_known = mark_reached_states(net);
  resolve_altchain_heads(net);
  // Every other list that ends in an ALTCHAIN arc now runs on into its
  // continuation, whose list head is final by now.
  int32_t altchain_left = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!linkable(state) || (state->flags & STATE_MARK_B) || state->arcs == nullptr) continue;
    ARC *previous = nullptr;
    ARC *last = state->arcs;
    while (last->next != nullptr) {
      previous = last;
      last = last->next;
    }
    if (arc_label(last) != ALTCHAIN_SYMBOL) continue;
    if (!linkable(last->destination)) {
      altchain_left++;
      continue;
    }
    previous->next = last->destination->arcs;  // previous exists: a lone ALTCHAIN head was resolved
    drop_altchain_arc(net, last);
  }
  // Continuations that no arc reaches go; their arcs live on in the lists
  // that run into them.
  if (destinations_known) {
    for (STATE *state = net->states; state != nullptr; state = state->next)
      if (!keep_after_sharing(state)) state->arcs = nullptr;
    // The states deleted are continuations whose arcs live on in the lists
    // that run into them: no path is lost, no state becomes useless.
    const NET_FLAGS kept = net->flags & (NET_PRUNED | NET_MINIMIZED);
    delete_states_failing(net, keep_after_sharing);
    net->flags |= kept;
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->flags &= ~kSharingMarks;
    set_state_visit_mark(state, 0);
  }
  net->flags &= ~NET_VISIT_MARKS_DIRTY;

  if (altchain_left == 0) {
    label_remove_from(net->labels, ALTCHAIN_SYMBOL);
    sigma_remove_from(net->sigma, ALTCHAIN_SYMBOL);
    net->flags &= ~NET_OPTIMIZED;
  }
  net->flags &= ~NET_ARCS_SORTED;
  net->flags |= NET_SHARED_ARC_LISTS;
  return net;
}

void share_arcs_of_nv(NV *nv) {
  if (nv == nullptr) return;
  for (int32_t i = 0; i < nv->len; i++) {
    NETWORK *net = nv->nets[i];
    if (net == nullptr || (net->flags & NET_SHARED_ARC_LISTS)) continue;
    if ((net->flags & NET_OPTIMIZED) || altchain_arcs_p(net)) SHARE_make_shared_arclists(net);
  }
}

int share_arcs_for_operation(NETWORK *net) {
  if (net == nullptr || (!(net->flags & NET_OPTIMIZED) && !altchain_arcs_p(net))) {
    report_error("Arcs cannot be shared because the network has not been optimized.");
    return 1;
  }
  NETWORK *shared = SHARE_make_shared_arclists(net);
  return shared != nullptr && (shared->flags & NET_SHARED_ARC_LISTS) ? 0 : 1;
}
