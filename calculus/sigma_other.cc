/*
 * Widens the OTHER arcs of a network to symbols that its sigma lacks, by two routes that both take
 * the new symbols from other_widening_symbols. expand_other hands them to a general symbol
 * substitution, while expand_other_by_arcs gathers the arcs that hold OTHER in a HeldOther and
 * widens just those. A HeldOther is filled by take, extended by add_start_arcs and add_states as
 * the network grows, and refreshed by widen, so it can serve several widenings in a row. The other
 * functions compare sigmas or look for special shapes, so that a caller can tell whether such work
 * is needed or rearrange arcs instead.
 */
#include "calculus/sigma_other.h"

#include "calculus/internal/conventions.h"
#include "calculus/internal/other_widening.h"
#include "calculus/substitute.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/label_map.h"

void vantle::other_widening_symbols(const ALPH *own, const ALPH *alphabet, PodArray<uint32_t> &symbols, bool *pairs) {
  // The plain symbols of the alphabet that the net does not know. Under
  // PAIR_SIGMA a pair label is a symbol of its own and is expanded alike.
  symbols.clear();
  *pairs = false;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alphabet);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    // An id at or past the map's count has no record, so this test must come before the items are
    // indexed.
    if (sigma_member(own, id) || LABEL_MAP == nullptr || id >= LABEL_MAP->count) continue;
    const LABEL *label = LABEL_MAP->items[id];
    if (label->arity == 1 && label->plain) {
      symbols.push(id);
    } else if (PAIR_SIGMA == 1 && label->arity == 2) {
      symbols.push(id);
      *pairs = true;
    }
  }
}

// A tuple counts when OTHER stands at any position, so ?:a and a:? both hold it. The bare OTHER is
// answered before the lookup and needs no label record.
bool vantle::holds_other(uint32_t label) {
  if (label == OTHER) return true;
  const LABEL *record = find_label(label);
  if (record == nullptr || record->arity <= 1) return false;
  for (int i = 0; i < record->arity; i++)
    if (record->tuple->ids[i] == OTHER) return true;
  return false;
}

NETWORK *expand_other(NETWORK *net, ALPH *alphabet, int copy) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "expand_other");
    return nullptr;
  }
  net = vantle::operand_for(net, copy);
  // Looked at in its own form first: a small sigma of label form with a
  // high id would take a word for every id below it in binary form.
  ALPH *own = sigma(net);
  if (!sigma_member(own, OTHER) || alphabet == nullptr) return net;
  own = label_to_binary(own);
  // The new symbols, then OTHER itself, so that every OTHER keeps its own
  // arc.
  vantle::PodArray<uint32_t> found("MAKE_ALPH");
  bool pairs = false;
  vantle::other_widening_symbols(own, alphabet, found, &pairs);
  // With a net sigma of a and ?, and an alphabet of a, b and c, the new symbols are b and c, and
  // an arc reading ? ends up as parallel arcs b, c and ?. When nothing is new the costly
  // substitution is skipped.
  if (!found.empty()) {
    ALPH *symbols = make_alph(ALPH_LABEL_FORM, 0);
    for (uint32_t id : found) sigma_add_to(id, symbols);
    sigma_add_to(OTHER, symbols);
    substitute_symbol(net, symbols, OTHER, 0, pairs ? 1 : 0, 1);
    free_alph(symbols);
  }
  return net;
}

// Has the purpose of expand_other but visits the arcs holding OTHER instead of running a
// substitution. Pair symbols and reduced label sets are left to expand_other.
NETWORK *vantle::expand_other_by_arcs(NETWORK *net, ALPH *alphabet, int copy) {
  net = operand_for(net, copy);
  ALPH *own = sigma(net);
  if (!sigma_member(own, OTHER) || alphabet == nullptr) return net;
  // Copy is 0 here because operand_for has already dealt with the caller's wish; passing copy on
  // would copy the network a second time.
  if (PAIR_SIGMA == 1 || (net->flags & NET_REDUCED_LABELSET)) return expand_other(net, alphabet, 0);
  PodArray<uint32_t> symbols("MAKE_ALPH"), taken("MAKE_ALPH");
  bool pairs = false;
  other_widening_symbols(label_to_binary(own), alphabet, symbols, &pairs);
  if (symbols.empty()) return net;
  LabelMapScope scope(net);
  // The widening records its labels in this alphabet, so it has to exist before widen is called.
  if (net->labels == nullptr) update_label_alphabet(net);
  HeldOther held;
  held.take(net);
  bool removed = false;
  if (held.widen(net, symbols, label_to_binary(net->labels), taken, &removed) > 0) update_net_arity(net);
  binary_to_label(net->labels);
  // Tables cached for the earlier arcs would not know the parallel arcs just added.
  drop_parse_tables(net);
  update_has_flags(net);
  return net;
}

namespace {

// Whether every symbol of a but EPSILON is in b (both in binary form).
bool binary_within(const ALPH *a, const ALPH *b) {
  if (a->items == nullptr) return true;
  return vantle::binary_items_within<true>(a->items, a->len, b->items, b->items != nullptr ? b->len : 0);
}

}  // namespace

// Both networks are changed in place. With sigmas {?, a} and {?, b}, the first network's ? gains b
// and the second's gains a. If the second has no ?, it stays as it is and the first alone is
// widened.
void harmonize_sigmas(NETWORK *net1, NETWORK *net2) {
  if (net1 == nullptr || net2 == nullptr) return;
  ALPH *sigma1 = label_to_binary(sigma(net1));
  ALPH *sigma2 = label_to_binary(sigma(net2));
  const bool other1 = sigma_member(sigma1, OTHER), other2 = sigma_member(sigma2, OTHER);
  if (!other1 && !other2) return;
  // Both differences first: widening one net changes its sigma. An empty
  // difference widens nothing.
  const bool widen1 = other1 && !binary_within(sigma2, sigma1);
  const bool widen2 = other2 && !binary_within(sigma1, sigma2);
  ALPH *only2 = widen1 ? sigma_difference(sigma2, sigma1) : nullptr;
  ALPH *only1 = widen2 ? sigma_difference(sigma1, sigma2) : nullptr;
  if (only2 != nullptr) expand_other(net1, only2, 0);
  if (only1 != nullptr) expand_other(net2, only1, 0);
  free_alph(only1);
  free_alph(only2);
}

// Tests sigma membership alone and changes neither arc nor symbol. EPSILON is ignored on both
// paths: the block comparison starts at id 1, and the loop skips it by name.
int sigma_widened_by(NETWORK *net, NETWORK *other) {
  ALPH *own = sigma(net);
  if (other == nullptr || !sigma_member(own, OTHER)) return 0;
  const ALPH *theirs = sigma(other);
  if (theirs != nullptr && own->items != nullptr && theirs->items != nullptr && own->type == ALPH_BINARY_FORM &&
      theirs->type == ALPH_BINARY_FORM) {
    return vantle::binary_items_within(theirs->items, theirs->len, own->items, own->len) ? 0 : 1;
  }
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(other));
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (id != EPSILON && !sigma_member(own, id)) return 1;
  return 0;
}

// A pair with EPSILON on one side does not count, since the whole label is compared. The scan
// stops at the first hit.
int may_have_epsilon_arcs(NETWORK *net) {
  if (net->flags & NET_EPSILON_FREE) return 0;
  if (net->flags & (NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL)) return 1;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON) return 1;
  return 0;
}

void vantle::HeldOther::forget() {
  valid_ = false;
  start_.clear();
  groups_.clear();
  arcs_.clear();
}

void vantle::HeldOther::take(NETWORK *net) {
  forget();
  if (net->start != nullptr) add_start_arcs(net->start->arcs, nullptr);
  // The start state is skipped because its arcs are held apart in start_; taking them here too
  // would widen them twice.
  add_states(net, net->start);
  valid_ = true;
}

void vantle::HeldOther::add_states(NETWORK *net, const STATE *skip) {
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state == skip || (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL))) continue;
    // Groups are slices of the one array arcs_. If it already holds 5 arcs and this state adds 2,
    // the group is {state, 5, 2}; a state that adds none gets no group.
    const auto first = static_cast<uint32_t>(arcs_.size());
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (holds_other(arc_label(arc))) arcs_.push(arc);
    const auto count = static_cast<uint32_t>(arcs_.size()) - first;
    if (count > 0) groups_.push({state, first, count});
  }
}

// Takes the arcs from list up to, but not including, old, the former head; a null old takes the
// whole list. With c, b held for the list b, c, and x, y put in front, x and y are appended and
// then reversed, giving c, b, y, x.
void vantle::HeldOther::add_start_arcs(ARC *list, const ARC *old) {
  const size_t at = start_.size();
  for (ARC *arc = list; arc != old; arc = arc->next)
    if (holds_other(arc_label(arc))) start_.push(arc);
  // In front of the start's arcs: last first.
  for (size_t i = at, j = start_.size(); i + 1 < j; i++, j--) {
    ARC *swap = start_[i];
    start_[i] = start_[j - 1];
    start_[j - 1] = swap;
  }
}

// Widens the held arcs and then holds what the widening kept, ready for a next round. The return
// value is the arity from finish, which is called after the last state.
int vantle::HeldOther::widen(NETWORK *net, const PodArray<uint32_t> &symbols, ALPH *labels,
                             PodArray<uint32_t> &start_taken, bool *removed) {
  OtherWidening widening(net, symbols);
  PodArray<ARC *> in_order("HELD_OTHER"), kept("HELD_OTHER"), arcs("HELD_OTHER");
  start_taken.clear();
  if (!start_.empty()) {
    // start_ is stored last arc first, so it is turned into list order for the widening and turned
    // back afterwards.
    for (size_t i = start_.size(); i-- > 0;) in_order.push(start_[i]);
    widening.widen(net->start, in_order.data(), in_order.size(), kept, &start_taken);
    start_.clear();
    for (size_t i = kept.size(); i-- > 0;) start_.push(kept[i]);
  }
  // The new groups are built aside because their offsets shift while the old slices are still
  // being read: if a first group of 3 keeps 2 arcs, the second starts at 2 instead of 3. kept is
  // read as one group's answer, so each widening call must fill it afresh.
  PodArray<Group> groups("HELD_OTHER");
  for (const Group &group : groups_) {
    widening.widen(group.state, arcs_.data() + group.first, group.count, kept, nullptr);
    const auto first = static_cast<uint32_t>(arcs.size());
    for (ARC *arc : kept) arcs.push(arc);
    if (!kept.empty()) groups.push({group.state, first, static_cast<uint32_t>(kept.size())});
  }
  groups_.swap(groups);
  arcs_.swap(arcs);
  const int arity = widening.finish(labels);
  *removed = widening.removed();
  return arity;
}

// A null arc list proves nothing for a vectorized or virtual state, hence the flag test.
bool vantle::final_sink_p(const STATE *state) {
  return final_state_p(state) && state->arcs == nullptr && !(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL));
}

// Drops held OTHER arcs between the first and the last one when they lead to final sinks of their
// own. The network's arcs stay; just the held list shrinks. With ? to three separate sinks at
// indexes 0, 1 and 2, index 1 is dropped.
void vantle::HeldOther::thin_start_other() {
  // Last arc first: the lowest index is the last in list order.
  size_t lo = start_.size(), hi = 0;
  for (size_t i = 0; i < start_.size(); i++)
    if (arc_label(start_[i]) == OTHER) {
      if (lo == start_.size()) lo = i;
      hi = i;
    }
  // Covers both no OTHER arc (lo is the size, hi is 0) and a single one (lo equals hi).
  if (lo >= hi) return;
  // An arc that shares its destination with another OTHER arc stays: a
  // widening removes the later of two such arcs, so each counts.
  const auto alone = [&](size_t at) {
    for (size_t i = lo; i <= hi; i++)
      if (i != at && arc_label(start_[i]) == OTHER && start_[i]->destination == start_[at]->destination) return false;
    return true;
  };
  // Compaction in place does not mislead alone: kept never passes i, and an overwritten entry was
  // either moved down already or dropped for sharing its destination with no other OTHER arc.
  size_t kept = lo + 1;
  for (size_t i = lo + 1; i < start_.size(); i++)
    if (i == hi || arc_label(start_[i]) != OTHER || !final_sink_p(start_[i]->destination) || !alone(i))
      start_[kept++] = start_[i];
  start_.resize(kept);
}

// Recognizes the network that accepts exactly one symbol, whichever it is: a non-final start, one
// OTHER arc and a final state without arcs.
bool vantle::any_symbol_network_p(NETWORK *net) {
  constexpr NET_FLAGS kNotPlain = NET_SHARED_ARC_LISTS | NET_HAS_ARC_USER_POINTER | NET_COMPACTED | NET_VIRTUAL |
                                  NET_OPTIMIZED | NET_HAS_ARC_VECTORS | NET_REDUCED_LABELSET;
  const STATE *start = net->start;
  if (start == nullptr || (net->flags & kNotPlain) || net->num_states != 2 || final_state_p(start) ||
      (start->flags & (STATE_VECTORIZED | STATE_VIRTUAL)))
    return false;
  const ARC *arc = start->arcs;
  if (arc == nullptr || arc->next != nullptr || arc_label(arc) != OTHER || big_arc_p(arc)) return false;
  const STATE *end = arc->destination;
  if (end == start || !final_state_p(end) || end->arcs != nullptr || (end->flags & (STATE_VECTORIZED | STATE_VIRTUAL)))
    return false;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(net));
  // Another symbol in the sigma would narrow OTHER: with a known, ? no longer covers a.
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (id != OTHER) return false;
  return true;
}

// Brings the arcs that an any-symbol operand would contribute to the front of the start state,
// reusing the network's own arcs for the named symbols. Returns the new OTHER arc, or null when
// the shape does not fit; all refusals come before the first change to the network.
ARC *vantle::front_any_symbol_arcs(NETWORK *net, const ALPH *own_other, AnySymbolScratch &scratch) {
  STATE *start = net->start;
  if (start == nullptr || (start->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) ||
      (net->flags & NET_HAS_ARC_USER_POINTER))
    return nullptr;
  PodArray<uint32_t> &labels = scratch.labels;
  bool pairs = false;
  other_widening_symbols(own_other, sigma(net), labels, &pairs);
  if (pairs) return nullptr;
  scratch.wanted.clear();
  scratch.first.clear();
  for (uint32_t id : labels) {
    if (id == EPSILON) return nullptr;
    scratch.wanted.set(id, 1);
  }
  scratch.wanted.set(OTHER, 1);
  // The first arc of each wanted label into a final state without arcs.
  size_t found = 0;
  for (ARC *arc = start->arcs; arc != nullptr; arc = arc->next)
    if (final_sink_p(arc->destination) && scratch.wanted.contains(arc_label(arc)) &&
        scratch.first.insert(arc_label(arc), arc))
      found++;
  // One arc per new symbol plus one for OTHER: for a and b, 3 must be found. Repeated labels count
  // once, through the insert.
  if (found != labels.size() + 1) return nullptr;
  // The symbols' arcs go; the others, OTHER's among them, keep their order.
  scratch.first.erase(OTHER);
  ARC *rest = nullptr, **tail = &rest;
  for (ARC *arc = start->arcs; arc != nullptr; arc = arc->next) {
    ARC **first = scratch.first.find(arc_label(arc));
    // The pointer is compared as well as the label, so a second arc with the same label stays
    // among the rest.
    if (first != nullptr && *first == arc) continue;
    *tail = arc;
    tail = &arc->next;
  }
  *tail = nullptr;
  // OTHER into a final state of its own, as the operand's arc would be,
  // behind the symbols' arcs in the operand's order.
  // The new state goes right behind the start state, which keeps the head
  // of the list; it is reached and final, so a pruned network stays so.
  STATE *end = alloc_state();
  end->flags |= STATE_FINAL | STATE_DETERMINISTIC;
  end->next = start->next;
  start->next = end;
  net->num_states += 1;
  net->flags &= ~(NET_COMPLETED | NET_SORTED_STATES | NET_PATH_INDEXED);
  ARC *other = make_arc(OTHER, end, net);
  other->next = rest;
  rest = other;
  // Runs backwards because each arc is put in front: symbols a, b before a rest r give a, b, ?, r.
  for (size_t i = labels.size(); i-- > 0;) {
    ARC *arc = *scratch.first.find(labels[i]);
    arc->next = rest;
    rest = arc;
  }
  start->arcs = rest;
  start->flags &= ~STATE_DETERMINISTIC;  // OTHER twice
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_ARCS_SORTED);
  return other;
}

// Looks at the start state alone, and answers true when its arcs may not be in a plain list to
// walk.
bool vantle::start_epsilon_p(const NETWORK *net) {
  if (net->flags & NET_EPSILON_FREE) return false;
  if (net->start == nullptr) return false;
  if ((net->flags & (NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL)) ||
      (net->start->flags & (STATE_VECTORIZED | STATE_VIRTUAL)))
    return true;
  for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == EPSILON) return true;
  return false;
}

// Reads the labels alphabet instead of the arcs, so it must be up to date; without one the answer
// is true. ?:a counts, the bare ? does not.
bool vantle::other_tuples_p(const NETWORK *net) {
  if (net->labels == nullptr) return true;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (id != OTHER && holds_other(id)) return true;
  return false;
}
