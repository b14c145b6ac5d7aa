#include "calculus/iterate.h"

#include "calculus/internal/conventions.h"
#include "calculus/optimize.h"
#include "calculus/primitives.h"
#include "calculus/prune.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/props.h"
#include "core/traversal.h"

namespace {

NETWORK *empty_string_fsm() {
  NETWORK *net = null_fsm();
  net->start->flags |= STATE_FINAL;
  return net;
}

bool null_argument(const NETWORK *net, const char *name) {
  if (net != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", name);
  return true;
}

// A network whose arc lists can take new arcs: one with shared arc lists
// becomes a plain copy (the shared one freed), an optimized one is
// un-optimized. net is the operation's own.
NETWORK *editable(NETWORK *net) {
  if (net->flags & NET_SHARED_ARC_LISTS) {
    NETWORK *plain = copy_fsm(net);
    free_network(net);
    return plain;
  }
  if ((net->flags & NET_OPTIMIZED) || altchain_arcs_p(net)) unoptimize_fsm(net);
  return net;
}

// Claims about the order of states and arcs, path counts and sequential
// sides, which a new arc or a new final state can make false.
constexpr NET_FLAGS kSortOrIndexClaims = NET_SORTED_STATES | NET_ARCS_SORTED | NET_PATH_INDEXED |
                                         NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED;

}  // namespace

NETWORK *optional_fsm(NETWORK *net, int copy) {
  if (null_argument(net, "optional_fsm")) return nullptr;
  vantle::LabelMapScope scope(net);
  net = vantle::operand_for(net, copy);
  if (vantle::compacted_p(net)) {
    net->flags |= NET_START_FINAL;
    return net;
  }
  if (final_state_p(net->start)) return net;
  const NET_FLAGS pruned = net->flags & NET_PRUNED;
  // A start state that arcs lead back into is copied: making it final in
  // place would also accept every string that returns to it.
  if (!(net->flags & NET_LOOP_FREE) && start_loops_p(net)) net->start = copy_state(net, net->start);
  net->start->flags |= STATE_FINAL;
  net->flags &= ~(NET_MINIMIZED | kSortOrIndexClaims);
  // Every state stays reached (through the copy's arcs) and useful.
  net->flags |= pruned;
  return net;
}

NETWORK *one_plus_fsm(NETWORK *net, int copy, int minimize) {
  if (null_argument(net, "one_plus_fsm")) return nullptr;
  vantle::LabelMapScope scope(net);
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, "iteration");
  net = editable(vantle::operand_for(net, copy));
  const int32_t arcs_before = net->num_arcs;
  const NET_FLAGS kept = net->flags & (NET_PRUNED | NET_EPSILON_FREE);
  STATE *start = net->start;
  vantle::ArcIndex index;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!final_state_p(state) || state == start) continue;
    for (ARC *arc = start->arcs; arc != nullptr; arc = arc->next)
      index.add(arc_label(arc), state, net, arc->destination);
  }
  if (net->num_arcs != arcs_before) {
    net->flags &= ~(NET_LOOP_FREE | NET_MINIMIZED | kSortOrIndexClaims | NET_UPPER_SIDE_BOUNDED |
                    NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED);
    net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
    // New arcs lead from useful states to useful states; their labels were
    // on the start state already.
    net->flags |= kept;
  }
  return vantle::minimized_if(net, minimize);
}

NETWORK *zero_plus_fsm(NETWORK *net, int copy, int minimize) {
  if (null_argument(net, "zero_plus_fsm")) return nullptr;
  if (vantle::compacted_p(net)) {
    vantle::LabelMapScope scope(net);
    return vantle::refuse_compacted(net, copy, "iteration");
  }
  return one_plus_fsm(optional_fsm(net, copy), 0, minimize);
}

NETWORK *repeat_fsm(NETWORK *net, int min, int max) {
  if (null_argument(net, "repeat_fsm")) return nullptr;
  if (max >= 0 && max < min) {
    report_warning("repeat_fsm: MAX less than MIN");
    min = max;
  }
  if (min < 0) min = 0;
  if (max == 0) {
    vantle::LabelMapScope scope(net);
    free_network(net);
    return empty_string_fsm();
  }
  if (vantle::compacted_p(net)) {
    vantle::report_compacted("repeat");
    return net;
  }
  if (max < 0 && min == 0) return one_plus_fsm(optional_fsm(net, 0), 0, 0);
  const int n = max > 0 ? max : min;
  NV *pieces = make_nv(n);
  // Every copy is taken before concatenation consumes the operand.
  for (int i = 1; i < min; ++i) pieces->nets[i] = copy_fsm(net);
  if (max < 0) {
    // A^{min,} is A^(min-1) A+.
    if (min == 1)
      net = one_plus_fsm(net, 0, 0);
    else
      pieces->nets[min - 1] = one_plus_fsm(pieces->nets[min - 1], 0, 0);
  } else {
    for (int i = min > 1 ? min : 1; i < max; ++i) pieces->nets[i] = optional_fsm(net, 1);
  }
  pieces->nets[0] = net;
  NETWORK *result = concat_fsm(pieces, 0, 0);
  free_nv_only(pieces);
  // Zero repetitions: the empty string, added by optional_fsm, which
  // copies a start state that arcs lead back into.
  if (min == 0) result = optional_fsm(result, 0);
  return result;
}

namespace {

// What a ?* next to the network would read: OTHER and each plain symbol of
// its sigma (OTHER widened as the concatenation widens it).
void star_labels(NETWORK *net, vantle::PodArray<uint32_t> &labels) {
  labels.push(OTHER);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(net));
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    if (id == OTHER || id == EPSILON || LABEL_MAP == nullptr || id >= LABEL_MAP->count) continue;
    const LABEL *label = LABEL_MAP->items[id];
    if (label->arity == 1 && label->plain) labels.push(id);
  }
}

// Whether the state has an identity loop on every label of `labels`
// (marks: a scratch table over label ids, left as it was found).
bool loops_on_all(const STATE *state, const vantle::PodArray<uint32_t> &labels,
                  vantle::PodArray<unsigned char> &marks) {
  size_t found = 0;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
    const uint32_t label = arc_label(arc);
    if (arc->destination != state || label >= marks.size() || marks[label] != 1) continue;
    marks[label] = 2;
    found++;
  }
  for (uint32_t label : labels) marks[label] = 1;
  return found == labels.size();
}

// Whether ?* before the network adds nothing (start true: its start state
// loops on every label the ?* reads), or after it (false: every final
// state reads each of those labels into a final state that loops on all
// of them). The ?* of a containment leaves its result so.
bool absorbs_star(NETWORK *net, bool start) {
  if ((net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS)) || !sigma_member(sigma(net), OTHER)) return false;
  vantle::PodArray<uint32_t> labels("CONTAINS_FSM");
  star_labels(net, labels);
  vantle::PodArray<unsigned char> marks("CONTAINS_FSM");
  for (uint32_t label : labels) {
    marks.cover(static_cast<size_t>(label) + 1);
    marks[label] = 1;
  }
  auto standard = [](const STATE *state) { return !(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)); };
  if (start) return standard(net->start) && loops_on_all(net->start, labels, marks);
  // Final states that loop on everything absorb any suffix.
  vantle::OpenSet<const STATE *> absorbing("CONTAINS_FSM");
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    if (!final_state_p(state)) continue;
    if (!standard(state)) return false;
    if (loops_on_all(state, labels, marks)) absorbing.insert(state);
  }
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    if (!final_state_p(state) || absorbing.contains(state)) continue;
    size_t found = 0;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (label >= marks.size() || marks[label] != 1 || !absorbing.contains(arc->destination)) continue;
      marks[label] = 2;
      found++;
    }
    for (uint32_t label : labels) marks[label] = 1;
    if (found != labels.size()) return false;
  }
  return true;
}

}  // namespace

// ?* A ?*, each ?* left out where A already absorbs it (so a containment
// of a containment adds nothing, and nested containments do not grow).
NETWORK *contains_fsm(NETWORK *net, int copy, int minimize) {
  if (null_argument(net, "contains_fsm")) return nullptr;
  vantle::LabelMapScope scope(net);
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, "contains");
  net = vantle::operand_for(net, copy);
  const bool before = !absorbs_star(net, true), after = !absorbs_star(net, false);
  if (!before && !after) {
    free_prop_list(net);
    return vantle::minimized_if(net, minimize);
  }
  NV *pieces = make_nv(static_cast<int32_t>(before) + 1 + static_cast<int32_t>(after));
  int32_t at = 0;
  if (before) pieces->nets[at++] = sigma_star_fsm();
  pieces->nets[at++] = net;
  if (after) pieces->nets[at++] = sigma_star_fsm();
  NETWORK *result = concat_fsm(pieces, 0, minimize);
  free_nv_only(pieces);
  return result;
}

NETWORK *substring_fsm(NETWORK *net, int copy, int minimize) {
  if (null_argument(net, "substring_fsm")) return nullptr;
  vantle::LabelMapScope scope(net);
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, "substring");
  net = editable(vantle::operand_for(net, copy));
  // Every state becomes final: a state that reaches no final state would
  // add strings that are no substrings.
  prune_fsm(net, 0);
  clear_state_data(net);
  net->flags &= ~NET_PATH_INDEXED;
  STATE *start = net->start;
  if (start->arcs == nullptr) return vantle::minimized_if(net, minimize);

  // For each state, one copy of an arc entering it per label, on the
  // state's client list.
  struct Key {
    STATE *state;
    uint64_t label;
  };
  vantle::OpenSet<Key> seen("SUBSTRING_FSM");
  bool enters_start = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->flags |= STATE_FINAL;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      STATE *to = arc->destination;
      if (!seen.insert(Key{to, arc_label(arc)})) continue;
      if (to == start) {
        if (arc_label(arc) == EPSILON) continue;  // would be an EPSILON loop
        enters_start = true;
      }
      ARC *copy_of = copy_arc(arc, net);
      copy_of->next = static_cast<ARC *>(to->client);
      to->client = copy_of;
    }
  }
  ARC *tail = start->arcs;
  while (tail->next != nullptr) tail = tail->next;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    auto *list = static_cast<ARC *>(state->client);
    state->client = nullptr;
    if (list == nullptr) continue;
    tail->next = list;
    while (tail->next != nullptr) tail = tail->next;
  }
  start->flags &= ~STATE_DETERMINISTIC;
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | kSortOrIndexClaims | NET_COMPLETED);
  if (enters_start) {
    // Arcs from the start state to itself close new cycles.
    net->flags &= ~(NET_LOOP_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED);
    net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  }
  return vantle::minimized_if(net, minimize);
}

NETWORK *contains_no_label(uint32_t label) {
  if (label == OTHER) return empty_string_fsm();
  if (label == EPSILON) return null_fsm();
  NETWORK *net = sigma_star_fsm();
  const uint32_t upper = upper_id(label), lower = lower_id(label);
  if (upper == label && lower == label) {
    sigma_add_label(label, net->sigma);
  } else if (PAIR_SIGMA == 1) {
    sigma_add_label(label, net->sigma);
  } else {
    report_error("contains_no_label: Cannot add fstpair to sigma: %d", static_cast<int>(label));
    sigma_add_to(upper, net->sigma);
    sigma_add_to(lower, net->sigma);
  }
  return net;
}

NETWORK *contains_label_fsm(uint32_t label) {
  if (label == EPSILON) return sigma_star_fsm();
  if (label == OTHER) return sigma_plus_fsm();
  if (!(upper_id(label) == label && lower_id(label) == label)) return contains_fsm(label_fsm(label), 0, 1);
  NETWORK *net = label_fsm(label);
  free_alph(net->labels);
  net->labels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(OTHER, net->labels);
  sigma_add_to(label, net->labels);
  sigma_add_to(OTHER, net->sigma);
  sigma_add_to(label, net->sigma);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (final_state_p(state)) push_arc(make_arc(label, state, net), state);
    push_arc(make_arc(OTHER, state, net), state);
  }
  // Two states, each with one arc per label: deterministic and minimal.
  net->flags = (net->flags & (NET_IN_USE | NET_PAIR_SIGMA)) | NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED |
               NET_EPSILON_FREE;
  return net;
}
