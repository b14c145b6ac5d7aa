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
  if (!found.empty()) {
    ALPH *symbols = make_alph(ALPH_LABEL_FORM, 0);
    for (uint32_t id : found) sigma_add_to(id, symbols);
    sigma_add_to(OTHER, symbols);
    substitute_symbol(net, symbols, OTHER, 0, pairs ? 1 : 0, 1);
    free_alph(symbols);
  }
  return net;
}

NETWORK *vantle::expand_other_by_arcs(NETWORK *net, ALPH *alphabet, int copy) {
  net = operand_for(net, copy);
  ALPH *own = sigma(net);
  if (!sigma_member(own, OTHER) || alphabet == nullptr) return net;
  if (PAIR_SIGMA == 1 || (net->flags & NET_REDUCED_LABELSET)) return expand_other(net, alphabet, 0);
  PodArray<uint32_t> symbols("MAKE_ALPH"), taken("MAKE_ALPH");
  bool pairs = false;
  other_widening_symbols(label_to_binary(own), alphabet, symbols, &pairs);
  if (symbols.empty()) return net;
  LabelMapScope scope(net);
  if (net->labels == nullptr) update_label_alphabet(net);
  HeldOther held;
  held.take(net);
  bool removed = false;
  if (held.widen(net, symbols, label_to_binary(net->labels), taken, &removed) > 0) update_net_arity(net);
  binary_to_label(net->labels);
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
  add_states(net, net->start);
  valid_ = true;
}

void vantle::HeldOther::add_states(NETWORK *net, const STATE *skip) {
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state == skip || (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL))) continue;
    const auto first = static_cast<uint32_t>(arcs_.size());
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (holds_other(arc_label(arc))) arcs_.push(arc);
    const auto count = static_cast<uint32_t>(arcs_.size()) - first;
    if (count > 0) groups_.push({state, first, count});
  }
}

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

int vantle::HeldOther::widen(NETWORK *net, const PodArray<uint32_t> &symbols, ALPH *labels,
                             PodArray<uint32_t> &start_taken, bool *removed) {
  OtherWidening widening(net, symbols);
  PodArray<ARC *> in_order("HELD_OTHER"), kept("HELD_OTHER"), arcs("HELD_OTHER");
  start_taken.clear();
  if (!start_.empty()) {
    for (size_t i = start_.size(); i-- > 0;) in_order.push(start_[i]);
    widening.widen(net->start, in_order.data(), in_order.size(), kept, &start_taken);
    start_.clear();
    for (size_t i = kept.size(); i-- > 0;) start_.push(kept[i]);
  }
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
