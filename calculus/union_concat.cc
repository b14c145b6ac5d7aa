#include "calculus/union_concat.h"

#include <cstdint>
#include <initializer_list>
#include <new>

#include "calculus/analysis.h"
#include "calculus/internal/conventions.h"
#include "calculus/internal/other_widening.h"
#include "calculus/internal/union_concat_shared.h"
#include "calculus/optimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/sigma_other.h"
#include "calculus/substitute.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/props.h"
#include "core/traversal.h"

namespace {

int arity_of(uint32_t id) {
  const LABEL *label = find_label(id);
  return label == nullptr ? 1 : label->arity;
}

}  // namespace

// What a union of many networks keeps from one step to the next, so that
// a step costs what its new operand brings rather than what the result
// holds so far: the labels of the result's start arcs while they are
// distinct, the result's labels gathered in binary form (listed again, in
// ascending order, by finish) with their highest arity, and the result's
// arcs that hold OTHER, so that a new operand's symbols widen only those.
class vantle::UnionChain::Fold {
 public:
  // Widens the OTHER of a, an earlier result, to the symbols of b as
  // expand_other does. False when that took a walk over all of a, after
  // which the start labels and the held arcs are forgotten: under
  // PAIR_SIGMA (a pair stands in the sigma for itself, so that a symbol new
  // to the sigma may be a side of a label that an arc already has), or
  // with a reduced label set.
  bool widen_other(NETWORK *a, NETWORK *b) {
    ALPH *own = sigma(a);
    if (!sigma_member(own, OTHER)) return true;
    bool pairs = false;  // only under PAIR_SIGMA
    vantle::other_widening_symbols(label_to_binary(own), sigma(b), symbols_, &pairs);
    if (symbols_.empty()) return true;
    if (PAIR_SIGMA == 1 || (a->flags & NET_REDUCED_LABELSET)) {
      finish(a);  // expand_other reads a's labels as a list
      expand_other(a, sigma(b), 0);
      return false;
    }
    gather_labels(a);
    if (!held_.valid()) held_.take(a);
    bool removed = false;
    const int arity = held_.widen(a, symbols_, a->labels, start_taken_, &removed);
    if (arity > 0) {
      if (arity > labels_arity_) labels_arity_ = arity;
      a->arity = static_cast<uint16_t>(labels_arity_);
    }
    vantle::drop_parse_tables(a);
    if (removed) start_known_ = false;
    for (size_t i = 0; start_known_ && i < start_taken_.size(); i++)
      if (!start_labels_.insert(start_taken_[i], 1)) start_known_ = false;
    return true;
  }
  // The held arcs follow a union step: a's start arcs went to the new
  // start, in front of which stand those of the operand b from list up to
  // a_arcs; b's states, its start left out unless it stays, are about to
  // join the result.
  void follow_step(NETWORK *b, ARC *list, const ARC *a_arcs) {
    if (!held_.valid() || !sigma_member(b->sigma, OTHER)) return;
    held_.add_states(b, nullptr);
    held_.add_start_arcs(list, a_arcs);
  }
  void forget_held() { held_.forget(); }

  // For a result that is minimized afterwards: the ? operand b taken
  // without a union step, when a's start state has the arcs that b would
  // bring already (front_any_symbol_arcs sets them in b's order, and the
  // held OTHER arcs that could change nothing more are let go). The
  // minimal network is the one the step would lead to.
  bool take_any_symbol(NETWORK *a, NETWORK *b);

  // Whether the arcs of the new start state, list, have distinct labels.
  // The arcs from a_arcs on are the earlier result's; with a_known the
  // table holds their labels from the step before.
  bool distinct_start(NETWORK *net, ARC *list, ARC *a_arcs, bool a_known) {
    if (!a_known) {
      start_known_ = false;
      return distinct_arc_labels_p(net, list) != 0;
    }
    if (!start_known_) {
      start_labels_.clear();
      for (ARC *arc = a_arcs; arc != nullptr; arc = arc->next)
        if (!start_labels_.insert(arc_label(arc), 1)) return false;
      start_known_ = true;
    }
    for (ARC *arc = list; arc != a_arcs; arc = arc->next)
      if (!start_labels_.insert(arc_label(arc), 1)) {
        start_known_ = false;
        return false;
      }
    return true;
  }
  void forget_start() { start_known_ = false; }

  // Adds the labels of b to those of the result a.
  void unite_labels(NETWORK *a, const NETWORK *b) {
    const ALPH *from = b->labels;
    if (from == nullptr || from->len == 0) return;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, from);
    if (!labels_gathered_) {
      // What label_alph_union does, its final listing left to finish.
      if (next_alph_item(&it) == NO_LABEL) return;
      gather_labels(a);
      start_alph_iterator(&it, from);
    }
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
      if (arity_of(id) > labels_arity_) labels_arity_ = arity_of(id);
    a->labels = sigma_union_in_place(a->labels, from);
  }
  // Lists the labels of the result gathered in binary form.
  void finish(NETWORK *result) {
    if (labels_gathered_) binary_to_label(result->labels);
    labels_gathered_ = false;
    start_known_ = false;
    held_.forget();
  }

 private:
  // The result's labels in binary form, their highest arity noted.
  void gather_labels(NETWORK *a) {
    if (labels_gathered_) return;
    if (a->labels == nullptr) a->labels = make_alph(ALPH_LABEL_FORM, 0);
    labels_arity_ = 1;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, a->labels);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
      if (arity_of(id) > labels_arity_) labels_arity_ = arity_of(id);
    label_to_binary(a->labels);
    labels_gathered_ = true;
  }

  vantle::StampedTable<unsigned char> start_labels_{"UNION_FSM"};
  bool start_known_ = false;
  bool labels_gathered_ = false;
  int labels_arity_ = 1;  // the highest arity among the gathered labels
  vantle::HeldOther held_;
  vantle::PodArray<uint32_t> symbols_{"UNION_FSM"};      // the symbols OTHER gains
  vantle::PodArray<uint32_t> start_taken_{"UNION_FSM"};  // the labels new on the start
  vantle::AnySymbolScratch any_symbol_;

 public:
  vantle::PodArray<NETWORK *> waiting{"UNION_CHAIN"};  // operands not yet united
  bool united_as_they_come = false;  // no ? is taken by its arcs' order any more
};

namespace vantle::union_concat {

// After prune_fsm: the network accepts nothing exactly when its start state
// is not final and has no arcs.
bool accepts_nothing(const NETWORK *net) {
  return net->start == nullptr || (!final_state_p(net->start) && net->start->arcs == nullptr);
}

// Flagged optimized, or with an *ALTCHAIN* arc. The labels alphabet lists
// every arc label, so only a network without one has its arcs walked.
bool optimized_p(NETWORK *net) {
  if (net->flags & NET_OPTIMIZED) return true;
  if (net->labels != nullptr && !(net->flags & (NET_HAS_ARC_VECTORS | NET_COMPACTED)))
    return sigma_member(net->labels, ALTCHAIN_SYMBOL) != 0;
  return altchain_arcs_p(net) != 0;
}

// The result is no defined network and has no name or type of its own.
void strip_names(NETWORK *net) {
  net->defined_symbol = NO_LABEL;
  free_prop(remove_prop(NETWORKNAME, net));
  free_prop(remove_prop(TYPE, net));
}

// A network in standard storage that the operation owns: a plain copy of a
// network with shared arc lists (the shared one is freed when owned).
NETWORK *unshared(NETWORK *net, bool owned) {
  if (!(net->flags & NET_SHARED_ARC_LISTS)) return net;
  NETWORK *plain = copy_fsm(net);
  if (owned) free_network(net);
  return plain;
}

// Frees every distinct network of the vector once.
void free_distinct(NV *nets) {
  if (nets == nullptr) return;
  vantle::OpenSet<NETWORK *> freed("FREE_OPERANDS");
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr && freed.insert(nets->nets[i])) free_network(nets->nets[i]);
}

bool any_compacted(const NV *nets) {
  for (int32_t i = 0; i < nets->len; ++i)
    if (vantle::compacted_p(nets->nets[i])) return true;
  return false;
}

}  // namespace vantle::union_concat

namespace {

using vantle::PodArray;
using namespace vantle::union_concat;

// Takes the state out of the network's list and frees it (its arcs, if
// any, are left to the caller). O(1) when it heads the list.
void unlink_state(NETWORK *net, STATE *state) {
  if (net->states == state) {
    net->states = state->next;
    free_state(state);
  } else {
    net->states = remove_state_from_list(net->states, state);
  }
  net->num_states -= 1;
}

// Readies the operands of a union: plain networks that the operation owns
// (b copied when copy says so), not optimized, each with the other's
// symbols in place of OTHER. The new b. *a_walked tells whether widening a
// walked all of it.
NETWORK *union_operands(NETWORK *&a, NETWORK *b, int copy, bool a_fresh, vantle::UnionChain::Fold &fold,
                        bool *a_walked) {
  sigma(a);
  sigma(b);
  if (!a_fresh) {
    a = unshared(a, true);
    if (optimized_p(a)) {
      report_warning(
          "union_fsm_aux: Can't compute union of optimized networks. Un-optimizing and then computing union.");
      unoptimize_fsm(a);
    }
  }
  if (b->flags & NET_SHARED_ARC_LISTS) {
    b = unshared(b, copy != 1);
    copy = 0;
  }
  if (optimized_p(b)) {
    report_warning(
        "union_fsm_aux: Can't compute union of optimized networks. Un-optimizing and then computing union.");
    if (copy == 1) {
      b = copy_fsm(b);
      copy = 0;
    }
    unoptimize_fsm(b);
  }
  *a_walked = !a_fresh || !fold.widen_other(a, b);
  if (!a_fresh) expand_other(a, sigma(b), 0);
  return vantle::expand_other_by_arcs(b, sigma(a), copy);
}

// Copies of the arcs of a start state, each pushed in front of list.
ARC *push_arc_copies(const STATE *start, NETWORK *owner, ARC *list) {
  for (ARC *arc = start->arcs; arc != nullptr; arc = arc->next) {
    ARC *copy_of = copy_arc(arc, owner);
    copy_of->next = list;
    list = copy_of;
  }
  return list;
}

// Lets b's arcs into its final sink (a state without arcs) go to a's,
// when both have one of the same finality; b's goes.
void share_final_sink(NETWORK *a, NETWORK *b) {
  STATE *a_sink = nullptr, *b_sink = nullptr;
  for (STATE *state = a->states; state != nullptr && a_sink == nullptr; state = state->next)
    if (state->arcs == nullptr) a_sink = state;
  for (STATE *state = b->states; state != nullptr && b_sink == nullptr; state = state->next)
    if (state->arcs == nullptr) b_sink = state;
  if (a_sink != nullptr && b_sink != nullptr && final_state_p(a_sink) == final_state_p(b_sink)) {
    for (STATE *state = b->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc->destination == b_sink) redirect_arc(b, state, arc, a_sink);
    unlink_state(b, b_sink);
  }
}

// Moves b's states and counts to a, walking the shorter list.
void join_state_lists(NETWORK *a, NETWORK *b) {
  if (a->num_states == 0 && a->states != nullptr)
    report_warning("union_fsm_aux: State count is 0 but state list not empty.");
  if (b->states != nullptr) {
    if (a->states == nullptr) {
      a->states = b->states;
    } else if (b->num_states >= a->num_states) {
      STATE *last = a->states;
      while (last->next != nullptr) last = last->next;
      last->next = b->states;
    } else {
      STATE *last = b->states;
      while (last->next != nullptr) last = last->next;
      last->next = a->states;
      a->states = b->states;
    }
  }
  a->num_states += b->num_states;
  a->num_arcs += b->num_arcs;
  b->states = nullptr;
  b->num_states = 0;
  b->num_arcs = 0;
}

// The union of a and b. a_fresh says that a is the result of an earlier
// step of this kind: a plain network whose start state heads its list and
// has no arc into it. *fresh tells the same of the result.
NETWORK *union_pair(NETWORK *a, NETWORK *b, int copy, bool a_fresh, bool *fresh, vantle::UnionChain::Fold &fold) {
  *fresh = false;
  // While a is an earlier result, its start arcs stay as they are until
  // b's join them, unless widening OTHER walked all of a (pruning leaves a
  // pruned network alone, so do the arcs of a that hold OTHER).
  const bool a_pruned = a_fresh && (a->flags & NET_PRUNED);
  // What the fold knows of an earlier result is not a's (the chain went
  // on from a refusal).
  if (!a_fresh) fold.finish(a);
  if (!a_pruned) fold.forget_held();
  bool a_walked = false;
  b = union_operands(a, b, copy, a_fresh, fold, &a_walked);  // from here on b is the operation's own
  const bool a_start_known = a_pruned && !a_walked;

  prune_fsm(a, 0);
  if (accepts_nothing(a)) {
    free_network(a);
    return b;
  }
  prune_fsm(b, 0);
  if (accepts_nothing(b)) {
    free_network(b);
    *fresh = a_fresh;
    return a;
  }

  const NET_FLAGS a_flags = a->flags, b_flags = b->flags;
  const uint32_t a_flags2 = a->flags2, b_flags2 = b->flags2;
  const bool start_final = final_state_p(a->start) || final_state_p(b->start);
  const bool starts_deterministic =
      (a->start->flags & STATE_DETERMINISTIC) != 0 && (b->start->flags & STATE_DETERMINISTIC) != 0;
  strip_names(a);

  // The arcs of the new start state: a's start arcs, taken over when no arc
  // leads back into a's start state (which then goes), else copied.
  ARC *list = nullptr;
  STATE *a_start = a->start;
  const bool a_start_entered = !a_fresh && !(a_flags & NET_LOOP_FREE) && start_loops_p(a);
  const bool b_start_entered = !(b_flags & NET_LOOP_FREE) && start_loops_p(b);
  a->start = nullptr;
  if (!a_start_entered) {
    list = a_start->arcs;
    a_start->arcs = nullptr;
    unlink_state(a, a_start);
  } else {
    list = push_arc_copies(a_start, a, list);
  }

  // Two minimal networks over disjoint labels share their final sink.
  if ((a_flags & NET_MINIMIZED) && (b_flags & NET_MINIMIZED) && list != nullptr && b->start->arcs != nullptr &&
      alphs_disjoint_p(a->labels, b->labels))
    share_final_sink(a, b);

  // b's start arcs go in front, taken over or copied as a's were.
  ARC *const a_arcs = list;
  STATE *b_start = b->start;
  b->start = nullptr;
  if (!b_start_entered) {
    for (ARC *arc = b_start->arcs, *next; arc != nullptr; arc = next) {
      next = arc->next;
      arc->next = list;
      list = arc;
    }
    b_start->arcs = nullptr;
    unlink_state(b, b_start);
  } else {
    list = push_arc_copies(b_start, a, list);
  }

  fold.follow_step(b, list, a_arcs);
  join_state_lists(a, b);

  // The new start heads the list; its labels are looked at only while both
  // old starts were deterministic.
  STATE *start = make_state(nullptr, a);  // given no list: make_state would walk it
  start->arcs = list;
  a->start = start;
  start->flags &= ~(STATE_FINAL | STATE_DETERMINISTIC);
  if (start_final) start->flags |= STATE_FINAL;
  const bool deterministic_start = starts_deterministic && fold.distinct_start(a, list, a_arcs, a_start_known);
  if (deterministic_start) start->flags |= STATE_DETERMINISTIC;
  else fold.forget_start();

  NET_FLAGS flags = (a_flags & kOwnKeep) | (a_flags & b_flags & kBothKeep) | ((a_flags | b_flags) & kEitherKeep);
  if ((a_flags & NET_DETERMINISTIC) && (b_flags & NET_DETERMINISTIC) && deterministic_start)
    flags |= NET_DETERMINISTIC;
  a->flags = flags;
  a->flags2 = a_flags2 & b_flags2 & NET2_UPPER_SIDE_UNBOUNDED;

  a->sigma = sigma_union_in_place(a->sigma, b->sigma);
  fold.unite_labels(a, b);
  if (a->labels == nullptr) a->labels = make_alph(ALPH_LABEL_FORM, 0);
  if (b->arity > a->arity) a->arity = b->arity;
  free_network(b);
  *fresh = true;
  return a;
}

}  // namespace

bool vantle::UnionChain::Fold::take_any_symbol(NETWORK *a, NETWORK *b) {
  if (PAIR_SIGMA == 1 || (a->flags & NET_REDUCED_LABELSET) || !vantle::any_symbol_network_p(b)) return false;
  ALPH *own = sigma(a);
  if (!sigma_member(own, OTHER)) return false;
  label_to_binary(own);  // the form a step's widening leaves it in
  const NET_FLAGS a_flags = a->flags;
  ARC *other = vantle::front_any_symbol_arcs(a, label_to_binary(sigma(b)), any_symbol_);
  if (other == nullptr) return false;
  if (held_.valid()) {
    held_.add_start_arcs(other, other->next);
    held_.thin_start_other();
  }
  start_known_ = false;
  vantle::drop_parse_tables(a);
  // The claims and labels the step would leave: b pruned, and no longer
  // completed when widening gave it symbols.
  prune_fsm(b, 0);
  NET_FLAGS b_flags = b->flags;
  if (!any_symbol_.labels.empty()) b_flags &= ~NET_COMPLETED;
  a->flags = (a_flags & kOwnKeep) | (a_flags & b_flags & kBothKeep) | ((a_flags | b_flags) & kEitherKeep);
  a->flags2 &= b->flags2 & NET2_UPPER_SIDE_UNBOUNDED;
  unite_labels(a, b);
  return true;
}

NETWORK *union_fsm_aux(NETWORK *a, NETWORK *b, int copy) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "union_fsm_aux");
    return a != nullptr ? a : vantle::operand_for(b, copy);
  }
  if (a == b) return a;
  vantle::LabelMapScope scope(a);
  bool fresh = false;
  vantle::UnionChain::Fold fold;
  NETWORK *result = union_pair(a, b, copy, false, &fresh, fold);
  fold.finish(result);
  return result;
}

NETWORK *union_fsm(NV *nets, int copy, int minimize) {
  if (nets == nullptr || nets->len == 0) return null_fsm();
  NV *distinct = nv_remove_duplicates(nets);
  const bool made = distinct != nets;
  auto finish = [&](NETWORK *result) {
    if (made) free_nv_only(distinct);
    return result;
  };
  if (unify_nv_label_maps(distinct) != 0) {
    if (copy != 1) free_distinct(distinct);
    return finish(null_fsm());
  }
  // Refused before anything is copied: under copy 1 nothing of the
  // caller's is handed over to be freed.
  if (any_compacted(distinct)) return finish(compacted_nv_error(copy == 1 ? nullptr : distinct, "union"));
  int32_t first = 0;
  while (first < distinct->len && distinct->nets[first] == nullptr) first++;
  if (first == distinct->len) return finish(null_fsm());
  NETWORK *result = distinct->nets[first];
  vantle::LabelMapScope scope(result);
  if (copy == 1)
    result = copy_fsm(result);
  else
    free_side_caches(result);
  if (minimize == 1) result = min_fsm(result, 0);
  bool fresh = false;
  vantle::UnionChain::Fold fold;
  for (int32_t i = first + 1; i < distinct->len; ++i) {
    if (distinct->nets[i] == nullptr) continue;
    result = union_pair(result, distinct->nets[i], copy, fresh, &fresh, fold);
    if (minimize == 1) {
      fold.finish(result);
      result = min_fsm(result, 0);
      fresh = false;
    }
  }
  fold.finish(result);
  update_has_flags(result);
  free_prop_list(result);
  return finish(result);
}

vantle::UnionChain::UnionChain() : fold_(new (vantle_malloc(sizeof(Fold), "UNION_CHAIN")) Fold) {}

vantle::UnionChain::~UnionChain() {
  for (NETWORK *net : fold_->waiting) {
    LabelMapScope scope(net);
    free_network(net);
  }
  if (result_ != nullptr) {
    LabelMapScope scope(result_);
    free_network(result_);
  }
  fold_->~Fold();
  vantle_free(fold_);
}

namespace {

// Whether an operand may wait to be united with result in a chain that is
// minimized afterwards: no refusal, warning or label-map change would come
// of it, no new label (made in the order the union would make it), and no
// EPSILON arc at its start.
bool may_wait(NETWORK *net, const NETWORK *result) {
  constexpr NET_FLAGS kNotPlain = NET_SHARED_ARC_LISTS | NET_HAS_ARC_USER_POINTER | NET_COMPACTED | NET_VIRTUAL |
                                  NET_OPTIMIZED | NET_HAS_ARC_VECTORS | NET_REDUCED_LABELSET;
  return result != nullptr && net->label_map == result->label_map && !(net->flags & kNotPlain) &&
         !vantle::compacted_p(net) && !optimized_p(net) && !vantle::start_epsilon_p(net) &&
         !vantle::other_tuples_p(net);
}

}  // namespace

void vantle::UnionChain::add(NETWORK *net) {
  if (net == nullptr) return;
  PodArray<NETWORK *> &waiting = fold_->waiting;
  bool &plain = fold_->united_as_they_come;
  const bool starts_waiting = waiting.empty() && minimized_afterwards_ && !plain && fresh_ && any_symbol_network_p(net);
  // Not when the union's start has EPSILON already, or a label whose
  // widening would make new labels (they are made as the operands come).
  if (starts_waiting && (PAIR_SIGMA == 1 || start_epsilon_p(result_) || other_tuples_p(result_))) plain = true;
  if (!waiting.empty() || (starts_waiting && !plain)) {
    if (may_wait(net, result_)) {
      waiting.push(net);
      return;
    }
    unite_waiting(false);
    plain = true;
  }
  unite(net, false);
}

void vantle::UnionChain::unite_waiting(bool take_any_symbol) {
  PodArray<NETWORK *> &waiting = fold_->waiting;
  // Taken by their arcs' order, the ? operands before the last add nothing
  // that the last does not set again: it puts every symbol's arc in front
  // in the order of the sigma, whatever they found. Each of them would
  // walk the union's start arcs once more.
  size_t last = SIZE_MAX;  // the last ? operand
  for (size_t i = 0; take_any_symbol && i < waiting.size(); i++)
    if (any_symbol_network_p(waiting[i])) last = i;
  for (size_t i = 0; i < waiting.size(); i++) {
    if (last != SIZE_MAX && i < last && any_symbol_network_p(waiting[i])) {
      LabelMapScope scope(waiting[i]);
      free_network(waiting[i]);
    } else {
      unite(waiting[i], take_any_symbol);
    }
  }
  waiting.clear();
}

void vantle::UnionChain::unite(NETWORK *net, bool take_any_symbol) {
  if (result_ == nullptr) {
    result_ = net;
    return;
  }
  // The two operands as union_fsm takes them.
  NETWORK *pair[2] = {result_, net};
  NV operands = {2, pair};
  if (any_compacted(&operands)) {
    result_ = compacted_nv_error(&operands, "union");
    fresh_ = false;
    return;
  }
  if (unify_nv_label_maps(&operands) != 0) {
    free_distinct(&operands);
    result_ = null_fsm();
    fresh_ = false;
    return;
  }
  LabelMapScope scope(result_);
  if (take_any_symbol && fresh_ && fold_->take_any_symbol(result_, net)) {
    free_network(net);
    return;
  }
  if (!fresh_) free_side_caches(result_);
  result_ = union_pair(result_, net, 0, fresh_, &fresh_, *fold_);
}

NETWORK *vantle::UnionChain::finish() {
  unite_waiting(!fold_->united_as_they_come);
  fold_->united_as_they_come = false;
  NETWORK *result = result_;
  result_ = nullptr;
  fresh_ = false;
  if (result == nullptr) return null_fsm();
  LabelMapScope scope(result);
  fold_->finish(result);
  update_has_flags(result);
  free_prop_list(result);
  return result;
}
