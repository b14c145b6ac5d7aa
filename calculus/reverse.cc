#include "calculus/reverse.h"

#include "calculus/compact.h"
#include "calculus/internal/conventions.h"
#include "calculus/prune.h"
#include "core/apply_tables.h"
#include "core/flags.h"
#include "core/traversal.h"

namespace {

using vantle::LabelMapScope;

bool null_operand(const NETWORK *net, const char *function) {
  if (net != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function);
  return true;
}

// A state with no arc, or one arc that is not EPSILON, is deterministic.
void mark_deterministic_by_arcs(STATE *state) {
  const ARC *arcs = state->arcs;
  if (arcs == nullptr || (arcs->next == nullptr && arc_label(arcs) != EPSILON))
    state->flags |= STATE_DETERMINISTIC;
  else
    state->flags &= ~STATE_DETERMINISTIC;
}

// An arc as the new start state must not hold it twice: destination,
// label with the big-arc bit, and user word.
struct ArcKey {
  uintptr_t destination;
  uintptr_t user;
  uint64_t label;
};

ArcKey key_of(const ARC *arc) {
  const bool big = big_arc_p(arc);
  return {reinterpret_cast<uintptr_t>(arc->destination),
          big ? reinterpret_cast<uintptr_t>(arc_user_pointer(arc)) : 0,
          (static_cast<uint64_t>(arc_label(arc)) << 1) | (big ? 1 : 0)};
}

// Turns every arc around: an arc from s to d becomes an arc from d to s
// with the same label (and user word). The arcs are made anew, each
// state's together and in the order of their sources in the state list,
// so that a state's arcs lie side by side in memory for the walks that
// follow (determinisation reads every arc list of a subset); the old arcs
// are freed. Linear in the states and arcs. Uses the client words (left
// clear) and withdraws what the reversal can make false.
void turn_arcs_around(NETWORK *net) {
  vantle::PodArray<STATE *> states("REVERSE_FSM");
  const uint32_t count = vantle::number_states(net, &states);
  vantle::PodArray<uint32_t> first("REVERSE_FSM");
  first.resize_zeroed(count + 1);
  size_t arcs = 0;
  for (STATE *state : states)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      first[vantle::state_number(arc->destination) + 1] += 1;
      arcs++;
    }
  for (uint32_t i = 0; i < count; i++) first[i + 1] += first[i];
  // Incoming arcs grouped by their destination, sources in list order.
  vantle::PodArray<ARC *> incoming("REVERSE_FSM");
  incoming.resize(arcs);
  vantle::PodArray<uint32_t> fill("REVERSE_FSM");
  fill.resize(count);
  for (uint32_t i = 0; i < count; i++) fill[i] = first[i];
  for (STATE *state : states)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      incoming[fill[vantle::state_number(arc->destination)]++] = arc;
  // The new lists: each arc points back to its source. The old arc's
  // destination field is free once its copy is made; it keeps the source.
  for (STATE *state : states)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) redirect_arc(nullptr, state, arc, state);
  vantle::PodArray<ARC *> old_lists("REVERSE_FSM");
  old_lists.resize(count);
  for (uint32_t i = 0; i < count; i++) {
    old_lists[i] = states[i]->arcs;
    states[i]->arcs = nullptr;
  }
  for (uint32_t i = 0; i < count; i++) {
    ARC **tail = &states[i]->arcs;
    for (uint32_t k = first[i]; k < first[i + 1]; k++) {
      ARC *copy = copy_arc(incoming[k], net);
      *tail = copy;
      tail = &copy->next;
    }
    *tail = nullptr;
  }
  for (uint32_t i = 0; i < count; i++)
    for (ARC *arc = old_lists[i]; arc != nullptr;) {
      ARC *next = arc->next;
      free_arc(arc);
      arc = next;
    }
  net->num_arcs -= static_cast<int32_t>(arcs);
  for (STATE *state : states) state->client_number = 0;
  // Cycles stay cycles with the same labels, and no EPSILON arc is added.
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_PRUNED | NET_COMPLETED | NET_SORTED_STATES |
                  NET_ARCS_SORTED | NET_PATH_INDEXED | NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED);
}

// Reverses the arcs of a network whose start state has arcs.
void reverse_in_place(NETWORK *net) {
  prune_fsm(net, 0);
  STATE *found = nullptr;  // the first final state without arcs
  int64_t final_without_arcs = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!final_state_p(state) || state->arcs != nullptr) continue;
    if (found == nullptr) found = state;
    final_without_arcs += 1;
  }
  turn_arcs_around(net);

  STATE *old_start = net->start;
  STATE *new_start = found != nullptr ? found : make_state(nullptr, net);
  if (final_state_p(old_start))
    new_start->flags |= STATE_FINAL;
  else
    new_start->flags &= ~STATE_FINAL;

  // Nothing leads into the new start state (it had no arcs before the
  // reversal, or it is new), so the arcs copied to it close no cycle.
  vantle::OpenSet<ArcKey> present("REVERSE_FSM");
  for (const ARC *arc = new_start->arcs; arc != nullptr; arc = arc->next) present.insert(key_of(arc));
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state != new_start && final_state_p(state)) {
      state->flags &= ~STATE_FINAL;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (present.insert(key_of(arc))) push_arc(copy_arc(arc, net), new_start);
    }
    mark_deterministic_by_arcs(state);
  }
  mark_deterministic_by_arcs(new_start);

  old_start->flags |= STATE_FINAL;
  net->start = new_start;
  net->flags &= ~(NET_COMPLETED | NET_PRUNED);
  // Every state of the pruned network reaches a final state through a
  // non-empty path unless it is a final state without arcs: all of them
  // but those are reached from the new start state now, and every state
  // reaches the old start state.
  if (final_without_arcs <= 1 && (new_start->arcs != nullptr || final_state_p(new_start))) net->flags |= NET_PRUNED;
}

// Exchanges two bits of a flag word.
uint32_t swap_bits(uint32_t word, uint32_t a, uint32_t b) {
  const bool has_a = (word & a) != 0, has_b = (word & b) != 0;
  word &= ~(a | b);
  return word | (has_a ? b : 0) | (has_b ? a : 0);
}

}  // namespace

NETWORK *reverse_fsm(NETWORK *net, int copy, int minimize) {
  if (null_operand(net, "reverse_fsm")) return nullptr;
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, "reverse");
  if (check_net_modifiable(net)) return vantle::operand_for(net, copy);
  LabelMapScope scope(net);
  net = vantle::operand_for(net, copy);
  if (net->start != nullptr && net->start->arcs != nullptr) reverse_in_place(net);
  return vantle::minimized_if(net, minimize);
}

NETWORK *invert_fsm(NETWORK *net, int copy) {
  if (null_operand(net, "invert_fsm")) return nullptr;
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, "invert");
  if (check_net_modifiable(net)) return vantle::operand_for(net, copy);
  LabelMapScope scope(net);
  net = vantle::operand_for(net, copy);

  free_alph(net->labels);
  net->labels = make_alph(ALPH_BINARY_FORM, 0);
  bool moved = false;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      uint32_t inverse = label;
      if (label < LABEL_MAP->count && id_to_label(label)->arity > 1 && invert_tuple(label, &inverse) != 0)
        inverse = label;
      if (inverse != label) {
        // Inverting every label keeps distinct labels distinct: no claim
        // about the labels changes here.
        relabel_arc(nullptr, nullptr, arc, inverse);
        moved = true;
      }
      sigma_add_to(inverse, net->labels);
    }
  binary_to_label(net->labels);
  // Arc lists keep their order, which need not follow the new label ids.
  if (moved) net->flags &= ~NET_ARCS_SORTED;

  PARSE_TABLE *upper = net->upper_parse_table;
  net->upper_parse_table = net->lower_parse_table;
  net->lower_parse_table = upper;
  update_match_tables();
  net->flags = swap_bits(net->flags, NET_UPPER_SEQUENTIALIZED, NET_LOWER_SEQUENTIALIZED);
  net->flags = swap_bits(net->flags, NET_UPPER_SIDE_BOUNDED, NET_LOWER_SIDE_BOUNDED);
  net->flags = swap_bits(net->flags, NET_UPPER_HAS_FLAGS, NET_LOWER_HAS_FLAGS);
  const bool upper_checked = (net->flags2 & NET2_UPPER_SIDE_UNBOUNDED) != 0;
  const bool lower_checked = (net->flags & NET_LOWER_SIDE_UNBOUNDED) != 0;
  net->flags2 = (net->flags2 & ~NET2_UPPER_SIDE_UNBOUNDED) | (lower_checked ? NET2_UPPER_SIDE_UNBOUNDED : 0);
  net->flags = (net->flags & ~NET_LOWER_SIDE_UNBOUNDED) | (upper_checked ? NET_LOWER_SIDE_UNBOUNDED : 0);

  free_range_map(net->lower_range_map);
  free_range_map(net->upper_range_map);
  net->lower_range_map = net->upper_range_map = nullptr;
  net->range_map_size = 0;
  free_match_table(net->lower_match_table);
  free_match_table(net->upper_match_table);
  net->lower_match_table = net->upper_match_table = nullptr;
  return net;
}

NETWORK *oneside_fsm(int copy, NETWORK *net, int minimize, int side) {
  if (null_operand(net, "oneside_fsm")) return nullptr;
  const char *word = side == UPPER ? "upper-side net" : "lower-side net";
  if (vantle::compacted_p(net)) return vantle::refuse_compacted(net, copy, word);
  if ((net->flags & NET_REDUCED_LABELSET) && net->arity > 1) {
    report_error("'%s' cannot be applied to a net with a reduced labelset.\n", word);
    return vantle::operand_for(net, copy);
  }
  if (net->arity == 1) return vantle::operand_for(net, copy);
  if (check_net_modifiable(net)) return vantle::operand_for(net, copy);
  LabelMapScope scope(net);
  net = vantle::operand_for(net, copy);
  if (copy != 1) free_side_caches(net);

  ALPH *sigma_alph = label_to_binary(sigma(net));
  if (net->labels == nullptr) net->labels = make_alph(ALPH_BINARY_FORM, 0);
  ALPH *labels = label_to_binary(net->labels);
  bool changed = false;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const uint32_t symbol = side == UPPER ? upper_id(label) : lower_id(label);
      if (symbol == label) continue;
      relabel_arc(net, state, arc, symbol);
      label_remove_from(labels, label);
      if (PAIR_SIGMA) sigma_remove_from(sigma_alph, label);
      state->flags &= ~STATE_DETERMINISTIC;
      if (symbol == EPSILON) {
        net->flags &= ~NET_EPSILON_FREE;
      } else {
        sigma_add_to(symbol, labels);
        if (PAIR_SIGMA) sigma_add_to(symbol, sigma_alph);
      }
      changed = true;
    }
  net->flags &= ~(NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED | NET_LEFT_BIMACHINE | NET_RIGHT_BIMACHINE);
  net->arity = 1;
  binary_to_label(labels);
  if (changed) {
    // Both sides are the kept side now: what was known of the other one
    // no longer holds, and arcs may have become equal or EPSILON.
    net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_COMPLETED | NET_ARCS_SORTED | NET_UPPER_SIDE_BOUNDED |
                    NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED);
    net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  }
  update_has_flags(net);

  if (minimize == 1)
    min_fsm(net, 0);
  else if (!(net->flags & NET_EPSILON_FREE))
    epsilon_remove_fsm(net, 0);
  compact_sigma(net);
  return net;
}

NETWORK *upper_fsm(NETWORK *net, int copy, int minimize) { return oneside_fsm(copy, net, minimize, UPPER); }

NETWORK *lower_fsm(NETWORK *net, int copy, int minimize) { return oneside_fsm(copy, net, minimize, LOWER); }

void free_side_caches(NETWORK *net) {
  if (net == nullptr) return;
  vantle::drop_parse_tables(net);
  free_alph(net->flag_register);
  net->flag_register = nullptr;
}
