#include "calculus/compact.h"

#include "calculus/internal/conventions.h"
#include "calculus/labelset.h"
#include "calculus/minimize.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/order.h"

namespace {

using vantle::StampedTable;

bool standard_state(const STATE *state) { return (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) == 0; }

// The sides of a pair label, or NO_LABEL for a single symbol.
bool pair_sides(uint32_t id, uint32_t *upper, uint32_t *lower) {
  const LABEL *label = find_label(id);
  if (label == nullptr || label->arity != 2) return false;
  *upper = label->tuple->ids[0];
  *lower = label->tuple->ids[1];
  return true;
}

// Folds arc A of state S into the arcs of its destination D on a side:
// side 0 for A = x:0 followed by arcs 0:y, side 1 for A = 0:x followed by
// arcs y:0. False, with nothing changed, unless every arc of D is such an
// arc. A final D is kept reachable through the final sink.
bool fold(NETWORK *net, STATE *state, ARC *arc, int side, STATE **sink) {
  STATE *dest = arc->destination;
  if (dest == state) return false;
  for (const ARC *next = dest->arcs; next != nullptr; next = next->next) {
    uint32_t upper = EPSILON, lower = EPSILON;
    if (!pair_sides(arc_label(next), &upper, &lower) || (side == 0 ? upper : lower) != EPSILON) return false;
  }
  uint32_t upper = EPSILON, lower = EPSILON;
  pair_sides(arc_label(arc), &upper, &lower);
  const bool final = final_state_p(dest);
  if (final) {
    if (*sink == nullptr) {
      *sink = make_state(nullptr, net);
      (*sink)->flags |= STATE_FINAL;
    }
    withdraw_claims_for_removal(net);
    withdraw_claims_for_new_arc(net, state, arc_label(arc), *sink);
    redirect_arc(net, state, arc, *sink);
  }
  bool first = true;
  for (const ARC *next = dest->arcs; next != nullptr; next = next->next) {
    uint32_t next_upper = EPSILON, next_lower = EPSILON, folded = NO_LABEL;
    pair_sides(arc_label(next), &next_upper, &next_lower);
    if (side == 0)
      intern_label_pair(upper, next_lower, &folded);
    else
      intern_label_pair(next_upper, lower, &folded);
    if (folded == NO_LABEL) continue;
    withdraw_claims_for_new_arc(net, state, folded, next->destination);
    if (final || !first) {
      push_arc(make_arc(folded, next->destination, net), state);
    } else {
      relabel_arc(net, state, arc, folded);
      redirect_arc(net, state, arc, next->destination);
    }
    first = false;
  }
  return true;
}

}  // namespace

int compact_may_drop_p(uint32_t id) {
  const LABEL *label = find_label(id);
  return id != OTHER && id != EPSILON && label != nullptr && label->arity == 1 && label->plain ? 1 : 0;
}

namespace {

// The plain symbols of labels (label form) that are not pair sides and
// that the network treats exactly like OTHER: at every state the same
// destinations as OTHER. Read off the arcs in one pass where every state
// is plain and has at most one OTHER arc; false, with nothing found,
// otherwise.
bool other_twins(NETWORK *net, const ALPH *labels, const StampedTable<uint8_t> &pair_side,
                 StampedTable<uint8_t> &twins) {
  // Per symbol: the states where it goes where OTHER goes, and whether it
  // ever goes elsewhere or where OTHER does not go. The tables are kept
  // between calls (a call clears only what it uses).
  static StampedTable<uint32_t> matched("COMPACT_SIGMA");
  static StampedTable<uint8_t> apart("COMPACT_SIGMA");
  static StampedTable<uint32_t> last_state("COMPACT_SIGMA");
  matched.clear();
  apart.clear();
  last_state.clear();
  uint32_t other_states = 0, state_number = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) return false;
    state_number++;
    STATE *other = nullptr;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) != OTHER) continue;
      if (other != nullptr) return false;
      other = arc->destination;
    }
    if (other != nullptr) other_states++;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t id = arc_label(arc);
      if (id == OTHER) continue;
      if (other == nullptr || arc->destination != other) {
        apart.set(id, 1);
        continue;
      }
      const uint32_t *seen_at = last_state.find(id);
      if (seen_at != nullptr && *seen_at == state_number) continue;
      last_state.set(id, state_number);
      const uint32_t *count = matched.find(id);
      matched.set(id, count != nullptr ? *count + 1 : 1);
    }
  }
  for (int32_t i = 0; i < labels->len; i++) {
    const uint32_t id = labels->items[i];
    if (!compact_may_drop_p(id) || pair_side.contains(id) || apart.contains(id)) continue;
    const uint32_t *count = matched.find(id);
    if (count != nullptr && *count == other_states) twins.set(id, 1);
  }
  return true;
}

}  // namespace

void compact_sigma(NETWORK *net) {
  if (net == nullptr) return;
  vantle::LabelMapScope scope(net);
  prune_fsm(net, 0);
  drop_unused_other(net);
  if (net->labels == nullptr) update_label_alphabet(net);
  ALPH *all = sigma(net);
  if (!sigma_member(all, OTHER)) {
    ALPH *replacement = PAIR_SIGMA == 1 ? label_to_binary(copy_alphabet(net->labels)) : side_sigma(net, BOTH_SIDES);
    free_alph(net->sigma);
    net->sigma = replacement;
    return;
  }
  label_to_binary(all);
  ALPH *labels = binary_to_label(net->labels);
  // Sides of pairs are never dropped; OTHER on a side blocks it all. The
  // tables are kept between calls (a call clears only what it uses).
  static StampedTable<uint8_t> pair_side("COMPACT_SIGMA");
  pair_side.clear();
  for (int32_t i = 0; i < labels->len; i++) {
    uint32_t upper = EPSILON, lower = EPSILON;
    if (!pair_sides(labels->items[i], &upper, &lower)) continue;
    if (upper == OTHER || lower == OTHER) return;
    pair_side.set(upper, 1);
    pair_side.set(lower, 1);
  }
  static StampedTable<uint8_t> dropped("COMPACT_SIGMA");
  dropped.clear();
  if (!sigma_member(labels, OTHER) || !other_twins(net, labels, pair_side, dropped)) {
    NV single = {1, &net};
    EQV_CLASS_TABLE *table = eqv_classes(&single);
    const ALPH *other_class = nullptr;
    for (int32_t k = 0; k < table->count && other_class == nullptr; k++)
      if (table->entries[k] != nullptr && sigma_member(table->entries[k], OTHER)) other_class = table->entries[k];
    if (other_class == nullptr) {
      if (table->count > 0) report_warning("compact_sigma: No equivalence class for OTHER found.");
      free_eqv_class_table(&table);
      return;
    }
    for (int32_t i = 0; i < other_class->len; i++) {
      const uint32_t id = other_class->items[i];
      if (compact_may_drop_p(id) && !pair_side.contains(id)) dropped.set(id, 1);
    }
    free_eqv_class_table(&table);
  }
  ALPH *drop = make_alph(ALPH_LABEL_FORM, 0);
  for (int32_t i = 0; i < labels->len; i++)
    if (dropped.contains(labels->items[i])) drop = sigma_add_to(labels->items[i], drop);
  if (drop->len > 0) {
    drop_arcs_with_twins(net, dropped);  // each has an OTHER arc beside it
    label_to_binary(labels);
    for (int32_t i = 0; i < drop->len; i++) {
      sigma_remove_from(all, drop->items[i]);
      label_remove_from(labels, drop->items[i]);
    }
    binary_to_label(labels);
  }
  free_alph(drop);
}

NETWORK *cleanup_fst(NETWORK *net, int copy, int minimize) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "cleanup_fst");
    return nullptr;
  }
  net = vantle::operand_for(net, copy);
  if (net->arity < 2) return minimize != 0 ? min_fsm(net, 0) : net;
  vantle::LabelMapScope scope(net);
  number_states_depth_first(net);
  reorder_states(net, state_number_cmp);
  STATE *sink = nullptr;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client = nullptr;
    if (!standard_state(state)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) set_arc_mark(arc, 0);
    if (sink == nullptr && final_state_p(state) && state->arcs == nullptr) sink = state;
  }
  // Arcs pushed in front of a state's list while it is walked are not
  // visited: the walk starts at the list's head as it was. A fold makes a
  // shortcut of a path that is there (S to D to E gives S to E), which
  // closes no new cycle.
  const NET_FLAGS loop_free = net->flags & NET_LOOP_FREE;
  bool folded = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      uint32_t upper = EPSILON, lower = EPSILON;
      if (!pair_sides(arc_label(arc), &upper, &lower) || upper == lower) continue;
      bool done = false;
      if (lower == EPSILON)
        done = fold(net, state, arc, 0, &sink);
      else if (upper == EPSILON)
        done = fold(net, state, arc, 1, &sink);
      if (!done) continue;
      state->flags &= ~STATE_DETERMINISTIC;
      folded = true;
    }
  }
  net->flags |= loop_free;
  if (folded) {
    vantle::drop_parse_tables(net);
    update_label_alphabet(net);
    net->flags &= ~(NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_COMPLETED);
  }
  return minimize == 1 ? min_fsm(net, 0) : net;
}

void binary_labels_add_to(uint32_t label, ALPH *alph, uint32_t limit) {
  if (alph == nullptr) return;
  label_to_binary(alph);
  if (label >= static_cast<uint32_t>(alph->len)) {
    if (label >= limit) report_error("binary_labels_add_to: Unexpected label: %d", static_cast<int>(label));
    adjust_alph_size(alph, static_cast<int32_t>(label) + 1);
    if (alph->items == nullptr || label >= static_cast<uint32_t>(alph->len)) not_enough_memory("BINARY_LABELS_ADD_TO");
  }
  alph->items[label] = 1;
}
