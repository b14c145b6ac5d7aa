#include "calculus/union_concat.h"

#include <initializer_list>
#include <new>

#include "calculus/analysis.h"
#include "calculus/internal/conventions.h"
#include "calculus/internal/other_widening.h"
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

namespace {

using vantle::PodArray;

constexpr NET_FLAGS kHasFlags = NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;
// Claims that hold of a union or a concatenation when they hold of both
// operands: neither operation makes a cycle that was not in an operand, nor
// a useless state, nor an EPSILON arc.
constexpr NET_FLAGS kBothKeep = NET_PRUNED | NET_COMPLETED | NET_LOOP_FREE | NET_EPSILON_FREE |
                                NET_CLOSED_SIGMA | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED |
                                NET_LOWER_SIDE_UNBOUNDED;
// Marks that the result has when either operand has them.
constexpr NET_FLAGS kEitherKeep = NET_HAS_ARC_USER_POINTER | NET_VISIT_MARKS_DIRTY | kHasFlags;
// What the first operand keeps of its own.
constexpr NET_FLAGS kOwnKeep = NET_IN_USE | NET_PAIR_SIGMA;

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
  for (NETWORK *net : waiting) unite(net, take_any_symbol);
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

NV *prepare_concat_operands(NV *nets, int copy, ALPH **labels, ALPH **sigma_out) {
  if (nets == nullptr) return nullptr;
  int32_t count = 0;
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr) count++;
  NV *work = nets;
  PodArray<unsigned char> is_copy("PREPARE_CONCAT");
  if (copy == 1) {
    work = make_nv(count);
    is_copy.resize(static_cast<size_t>(count));
    for (int32_t i = 0, j = 0; i < nets->len; ++i)
      if (nets->nets[i] != nullptr) {
        work->nets[j] = copy_fsm(nets->nets[i]);
        is_copy[static_cast<size_t>(j++)] = 1;
      }
  } else {
    // Occurrences of each network (a table of the operation's own: the
    // scratch word of a virtual network holds its data).
    vantle::OpenMap<NETWORK *, int32_t> occurrences("PREPARE_CONCAT");
    bool repeats = false;
    for (int32_t i = 0; i < nets->len; ++i) {
      NETWORK *net = nets->nets[i];
      if (net == nullptr) continue;
      if (int32_t *count_of = occurrences.find(net)) {
        *count_of += 1;
        repeats = true;
      } else {
        occurrences.insert(net, 1);
      }
    }
    if (repeats || count != nets->len) {
      work = make_nv(count);
      is_copy.resize_zeroed(static_cast<size_t>(count));
      for (int32_t i = 0, j = 0; i < nets->len; ++i) {
        NETWORK *net = nets->nets[i];
        if (net == nullptr) continue;
        // The network itself at its last occurrence, copies before.
        if (--*occurrences.find(net) > 0) {
          work->nets[j] = copy_fsm(net);
          is_copy[static_cast<size_t>(j)] = 1;
        } else {
          work->nets[j] = net;
        }
        j++;
      }
    }
  }
  bool empty = false;
  for (int32_t i = 0; i < work->len; ++i) {
    prune_fsm(work->nets[i], 0);
    if (accepts_nothing(work->nets[i])) empty = true;
  }
  if (empty) {
    if (work != nets) {
      for (int32_t i = 0; i < work->len; ++i)
        if (is_copy[static_cast<size_t>(i)]) free_network(work->nets[i]);
      free_nv_only(work);
    }
    return nullptr;
  }
  if (work->len == 0) {
    *labels = make_alph(ALPH_LABEL_FORM, 0);
    *sigma_out = make_alph(ALPH_BINARY_FORM, 0);
    return work;
  }
  NETWORK *first = work->nets[0];
  NET_FLAGS has_flags = 0;
  for (int32_t i = 0; i < work->len; ++i) has_flags |= work->nets[i]->flags & kHasFlags;
  first->flags |= has_flags;
  // Gathered in binary form: one pass over each operand's alphabets.
  ALPH *gathered_labels = first->labels != nullptr ? label_to_binary(copy_alphabet(first->labels))
                                                   : make_alph(ALPH_BINARY_FORM, 0);
  ALPH *gathered_sigma = label_to_binary(copy_alphabet(sigma(first)));
  for (int32_t i = 1; i < work->len; ++i) {
    gathered_labels = sigma_union_in_place(gathered_labels, work->nets[i]->labels);
    sigma_add_alph(sigma(work->nets[i]), gathered_sigma);
  }
  binary_to_label(gathered_labels);
  strip_names(first);
  *labels = gathered_labels;
  *sigma_out = gathered_sigma;
  return work;
}

namespace {

// Plain copies in place of the networks with shared arc lists, which
// pruning cannot edit in place (the shared ones freed); null when there
// are none, else the vector of the networks to work on.
NV *unshared_operands(NV *nets) {
  bool shared = false;
  for (int32_t i = 0; i < nets->len && !shared; ++i)
    shared = nets->nets[i] != nullptr && (nets->nets[i]->flags & NET_SHARED_ARC_LISTS);
  if (!shared) return nullptr;
  NV *own = make_nv(nets->len);
  vantle::OpenMap<NETWORK *, NETWORK *> plain("CONCAT_FSM");
  for (int32_t i = 0; i < nets->len; ++i) {
    NETWORK *net = nets->nets[i];
    // A network met before may be freed already: look it up first.
    if (NETWORK **made = plain.find(net)) {
      net = *made;
    } else if (net != nullptr && (net->flags & NET_SHARED_ARC_LISTS)) {
      NETWORK *copy_of = copy_fsm(net);
      plain.insert(net, copy_of);
      free_network(net);
      net = copy_of;
    }
    own->nets[i] = net;
  }
  return own;
}

// The concatenation of operands one of which accepts nothing: the first
// such operand, every other network freed, each once (under copy 1 a new
// empty network).
NETWORK *empty_concatenation(NV *nets, int copy) {
  if (copy == 1) return null_fsm();
  NETWORK *result = nullptr;
  for (int32_t i = 0; i < nets->len && result == nullptr; ++i)
    if (nets->nets[i] != nullptr && accepts_nothing(nets->nets[i])) result = nets->nets[i];
  vantle::OpenSet<NETWORK *> freed("CONCAT_FSM");
  freed.insert(result);
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr && freed.insert(nets->nets[i])) free_network(nets->nets[i]);
  return result;
}

// An operand as the splicing may edit it: an optimized one is read
// through shared arc lists, as a plain copy.
NETWORK *plain_concat_operand(NETWORK *net) {
  const bool optimized = optimized_p(net);
  if (optimized)
    report_warning("concat_fsm: Cannot concatenate optimized networks. Sharing arcs and then concatenating.");
  if (optimized && !(net->flags & NET_SHARED_ARC_LISTS) && share_arcs_for_operation(net) != 0)
    unoptimize_fsm(net);
  return unshared(net, true);
}

// Appends net (consumed) to result: every final state of the result (in
// finals) continues as net's start state does, and net's states follow the
// result's after tail. finals becomes the final states of the new result.
void append_operand(NETWORK *result, NETWORK *net, bool start_loops, PodArray<STATE *> &finals,
                    PodArray<STATE *> &next_finals, STATE *&tail) {
  const NET_FLAGS r_flags = result->flags, n_flags = net->flags;
  const uint32_t r_flags2 = result->flags2, n_flags2 = net->flags2;
  STATE *n_start = net->start;
  const bool start_final = final_state_p(n_start);
  // Every final state of the result continues as net's start state does.
  vantle::ArcIndex index;
  for (STATE *state : finals) {
    if (!start_final) state->flags &= ~STATE_FINAL;
    for (ARC *arc = n_start->arcs; arc != nullptr; arc = arc->next)
      index.append(copy_arc(arc, result), state, result);
  }
  const bool deterministic = (result->flags & NET_DETERMINISTIC) && (n_flags & NET_DETERMINISTIC);
  next_finals.clear();
  if (start_final)
    for (STATE *state : finals) next_finals.push(state);
  // net's states follow the result's, its start state left out when no
  // arc leads back into it.
  for (STATE *state = net->states, *next; state != nullptr; state = next) {
    next = state->next;
    if (state == n_start && !start_loops) {
      free_state_arcs(state, net);
      free_state(state);
      net->num_states -= 1;
      continue;
    }
    state->next = nullptr;
    tail->next = state;
    tail = state;
    if (final_state_p(state)) next_finals.push(state);
  }
  result->num_states += net->num_states;
  result->num_arcs += net->num_arcs;
  NET_FLAGS flags = (r_flags & kOwnKeep) | (r_flags & kHasFlags) | (r_flags & n_flags & kBothKeep) |
                    ((r_flags | n_flags) & (NET_HAS_ARC_USER_POINTER | NET_VISIT_MARKS_DIRTY));
  // Never minimized: two minimal operands can make equivalent states (the
  // final state of [c+] and that of [a c+] in [c+ [a c+]*]).
  if (deterministic) flags |= NET_DETERMINISTIC;
  result->flags = flags;
  result->flags2 = r_flags2 & n_flags2 & NET2_UPPER_SIDE_UNBOUNDED;
  if (net->arity > result->arity) result->arity = net->arity;
  net->states = nullptr;
  net->start = nullptr;
  net->num_states = 0;
  net->num_arcs = 0;
  free_network(net);
  finals.swap(next_finals);
}

}  // namespace

NETWORK *concat_fsm(NV *nets, int copy, int minimize) {
  int32_t count = 0, first = -1;
  if (nets != nullptr)
    for (int32_t i = 0; i < nets->len; ++i)
      if (nets->nets[i] != nullptr) {
        if (first < 0) first = i;
        count++;
      }
  if (count == 0) {
    NETWORK *empty_string = null_fsm();
    empty_string->start->flags |= STATE_FINAL;
    return empty_string;
  }
  if (unify_nv_label_maps(nets) != 0) {
    if (copy != 1) free_distinct(nets);
    return null_fsm();
  }
  vantle::LabelMapScope scope(nets->nets[first]);
  if (count == 1) return vantle::operand_for(nets->nets[first], copy);
  if (any_compacted(nets)) return compacted_nv_error(copy == 1 ? nullptr : nets, "concatenation");
  // Given networks with shared arc lists, which pruning cannot edit in
  // place, the operation works on plain copies of them (under copy 1 it
  // works on copies anyway).
  NV *own = copy != 1 ? unshared_operands(nets) : nullptr;
  if (own != nullptr) nets = own;
  struct OwnVector {
    NV *nv;
    ~OwnVector() { free_nv_only(nv); }
  } own_vector{own};
  ALPH *labels = nullptr, *gathered_sigma = nullptr;
  NV *work = prepare_concat_operands(nets, copy, &labels, &gathered_sigma);
  if (work == nullptr) return empty_concatenation(nets, copy);
  PodArray<NETWORK *> operands("CONCAT_FSM");
  for (int32_t i = 0; i < work->len; ++i) operands.push(work->nets[i]);
  if (work != nets) free_nv_only(work);
  // Each operand is looked at when its turn comes, so that the fold is one
  // pass over the operands.
  // Without OTHER in any operand there is nothing to widen, and the labels
  // gathered already are all there are.
  const bool any_other = sigma_member(gathered_sigma, OTHER) != 0;
  labels = label_to_binary(labels);

  // Under copy 0 the first operand becomes the result, changed in place.
  NETWORK *result = plain_concat_operand(copy == 1 ? operands[0] : vantle::operand_for(operands[0], 0));
  if (any_other) {
    expand_other(result, gathered_sigma, 0);
    labels = sigma_union_in_place(labels, result->labels);
  }
  if (copy != 1) free_side_caches(result);
  PodArray<STATE *> finals("CONCAT_FSM"), next_finals("CONCAT_FSM");
  STATE *tail = nullptr;
  for (STATE *state = result->states; state != nullptr; state = state->next) {
    if (final_state_p(state)) finals.push(state);
    tail = state;
  }
  for (size_t i = 1; i < operands.size(); ++i) {
    NETWORK *net = plain_concat_operand(operands[i]);
    result->flags |= net->flags & kHasFlags;
    const bool start_loops = !(net->flags & NET_LOOP_FREE) && start_loops_p(net);
    if (any_other) {
      expand_other(net, gathered_sigma, 0);
      labels = sigma_union_in_place(labels, net->labels);
    }
    append_operand(result, net, start_loops, finals, next_finals, tail);
  }
  free_alph(result->labels);
  result->labels = binary_to_label(labels);
  free_alph(result->sigma);
  result->sigma = gathered_sigma;
  free_prop_list(result);
  return vantle::minimized_if(result, minimize);
}

namespace {

// Splits the symbols of label new to a network whose sigma has OTHER off
// OTHER, so that OTHER keeps meaning the symbols outside the sigma. The
// sigma in binary form.
ALPH *split_new_symbols_off_other(NETWORK *net, uint32_t label, uint32_t upper, uint32_t lower, bool pair,
                                  ALPH *own) {
  ALPH *fresh = make_alph(ALPH_LABEL_FORM, 0);
  if (pair && PAIR_SIGMA != 1) {
    if (upper == lower && upper != OTHER) report_error("concat_label: X:X (%d)", static_cast<int>(upper));
    for (uint32_t side : {upper, lower})
      if (side != EPSILON && !sigma_member(own, side) && !special_symbol_p(side)) sigma_add_to(side, fresh);
  } else if (!pair && !sigma_member(own, label) && !special_symbol_p(label)) {
    sigma_add_to(label, fresh);
  }
  if (fresh->len > 0) {
    ALPH *symbols = copy_alphabet(fresh);
    sigma_add_to(OTHER, symbols);
    substitute_symbol(net, symbols, OTHER, 0, 0, 1);
    free_alph(symbols);
    ALPH_ITERATOR it;
    start_alph_iterator(&it, fresh);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) sigma_add_to(id, net->sigma);
    own = label_to_binary(net->sigma);
  }
  free_alph(fresh);
  return own;
}

// The labels an arc of label stands for, given the plain symbols of the
// sigma (known), which OTHER does not cover: label itself, and with OTHER
// on a side each known symbol in its place.
void labels_for(uint32_t label, uint32_t upper, uint32_t lower, bool pair, const PodArray<uint32_t> &known,
                PodArray<uint32_t> &added) {
  auto pair_of = [](uint32_t up, uint32_t down) {
    uint32_t id = NO_LABEL;
    intern_label_pair(up, down, &id);
    return id;
  };
  vantle::StampedTable<unsigned char> seen("CONCAT_LABEL");
  auto add = [&](uint32_t id) {
    if (id != NO_LABEL && seen.insert(id, 1)) added.push(id);
  };
  add(label);
  if (label == OTHER) {
    for (uint32_t x : known) add(x);
  } else if (pair && upper == OTHER && lower == OTHER) {
    for (uint32_t x : known) {
      add(pair_of(x, OTHER));
      add(pair_of(OTHER, x));
      for (uint32_t y : known) add(pair_of(x, y));
    }
    add(OTHER);
  } else if (pair && upper == OTHER) {
    for (uint32_t x : known) add(pair_of(x, lower));
    if (lower != EPSILON) add(lower);
  } else if (pair && lower == OTHER) {
    for (uint32_t x : known) add(pair_of(upper, x));
    if (upper != EPSILON) add(upper);
  }
}

}  // namespace

NETWORK *concat_label(NETWORK *net, uint32_t label, int minimize) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "concat_label");
    return nullptr;
  }
  vantle::LabelMapScope scope(net);
  if (vantle::compacted_p(net)) {
    vantle::report_compacted("concatenation");
    return net;
  }
  if (label == EPSILON || null_fsm_p(net)) return vantle::minimized_if(net, minimize);
  const uint32_t upper = upper_id(label), lower = lower_id(label);
  const bool pair = !(upper == label && lower == label);
  ALPH *own = label_to_binary(sigma(net));
  // Symbols new to a network whose sigma has OTHER are split off OTHER
  // first, so that OTHER keeps meaning the symbols outside the sigma.
  if (sigma_member(own, OTHER)) own = split_new_symbols_off_other(net, label, upper, lower, pair, own);

  // The plain symbols of the sigma, which OTHER does not cover.
  PodArray<uint32_t> known("CONCAT_LABEL");
  {
    ALPH_ITERATOR it;
    start_alph_iterator(&it, own);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
      if (id != EPSILON && id != OTHER && !special_symbol_p(id) && upper_id(id) == id && lower_id(id) == id)
        known.push(id);
  }
  PodArray<uint32_t> added("CONCAT_LABEL");
  labels_for(label, upper, lower, pair, known, added);

  const NET_FLAGS before = net->flags;
  PodArray<STATE *> finals("CONCAT_LABEL");
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) finals.push(state);
  STATE *target = make_state(nullptr, net);
  target->flags |= STATE_FINAL | STATE_DETERMINISTIC;
  vantle::ArcIndex index;
  for (STATE *state : finals) {
    state->flags &= ~STATE_FINAL;
    for (uint32_t id : added) index.append(make_arc(id, target, net), state, net);
  }
  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  for (uint32_t id : added) {
    net->labels = sigma_add_to(id, net->labels);
    sigma_add_label(id, net->sigma);
  }
  binary_to_label(net->labels);
  // The new state has no arcs: no cycle and no useless state is made.
  constexpr NET_FLAGS kept = NET_IN_USE | NET_PAIR_SIGMA | kHasFlags | NET_HAS_ARC_USER_POINTER |
                             NET_VISIT_MARKS_DIRTY | NET_CLOSED_SIGMA | NET_PRUNED | NET_LOOP_FREE |
                             NET_EPSILON_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED |
                             NET_LOWER_SIDE_UNBOUNDED;
  net->flags = (before & kept) | (net->flags & before & NET_DETERMINISTIC);
  update_net_arity(net);
  return vantle::minimized_if(net, minimize);
}
