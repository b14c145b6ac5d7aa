/*
 * Builds the crossproduct of two networks and the shuffle of a vector of them, both by walking
 * pairs of states that a state manager hands out until none is left. The crossproduct steps both
 * operands together and pads the one that ends first, with CrossLabels turning two operand symbols
 * into result labels. The shuffle steps one operand at a time and folds the vector pair by pair,
 * minimizing after each step. Both public functions run their refusals before any walk, and the
 * walks only read their operands, so freeing is left to the callers.
 */
#include "calculus/crossproduct.h"

#include "calculus/analysis.h"
#include "calculus/compose_internal.h"
#include "calculus/internal/conventions.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/sigma_other.h"
#include "calculus/state_manager.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"

namespace {

using vantle::OpenMap;
using vantle::OpenSet;
using vantle::PodArray;
using vantle::StampedTable;

// The plain symbols of `from` that `other` lacks, ascending.
void symbols_missing(const ALPH *from, const ALPH *other, PodArray<uint32_t> &out) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, from);
  // Ids up to DET_EPSILON are skipped, so the special ids in that range do not count as missing
  // symbols.
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (id > DET_EPSILON && !sigma_member(other, id)) out.push(id);
}

// Nothing is freed when keep is set. The same network may stand on both sides, and is then freed
// once.
void release_pair(NETWORK *a, NETWORK *b, int keep) {
  if (keep) return;
  free_network(a);
  if (b != a) free_network(b);
}

// The result labels of A's symbol x against B's symbol y, computed once
// per pair.
class CrossLabels {
 public:
  // The two symbol lists are held by reference, so they must be complete before the first get and
  // must outlive this object.
  CrossLabels(const PodArray<uint32_t> &s_a, const PodArray<uint32_t> &s_b)
      : s_a_(s_a), s_b_(s_b), cache_("CROSSPRODUCT"), pool_("CROSSPRODUCT") {}
  // A position in pool_ and a length, not a pointer, because pool_ may move as later pairs add
  // labels to it.
  struct Span {
    int32_t offset;
    int32_t count;
  };
  Span get(uint32_t x, uint32_t y) {
    // x fills the high 32 bits and y the low ones, so the order counts: (3, 5) gives 12884901893,
    // a different key from (5, 3).
    const uint64_t key = (uint64_t{x} << 32) | y;
    if (const Span *span = cache_.find(key)) return *span;
    PodArray<uint32_t> out("CROSSPRODUCT");
    if (x == EPSILON && y == EPSILON) {
      out.push(EPSILON);
    } else {
      // The general pairing rule of composition. The symbols that would
      // exclude an identity pair are none: a crossproduct pairs any symbol
      // of A's OTHER with any of B's, itself included.
      vantle::pair_product_labels(x, NO_LABEL, NO_LABEL, y, false, s_a_, s_b_, out);
    }
    // The offset is taken before the push, so it is the position of this pair's first label.
    const Span span{static_cast<int32_t>(pool_.size()), static_cast<int32_t>(out.size())};
    for (uint32_t id : out) pool_.push(id);
    cache_.insert(key, span);
    return span;
  }
  // Takes a position in the whole pool: callers add the span's offset themselves.
  uint32_t at(int32_t i) const { return pool_[static_cast<size_t>(i)]; }

 private:
  const PodArray<uint32_t> &s_a_;
  const PodArray<uint32_t> &s_b_;
  OpenMap<uint64_t, Span> cache_;
  PodArray<uint32_t> pool_;
};

NETWORK *cross_walk(NETWORK *a, NETWORK *b) {
  PodArray<uint32_t> s_a("CROSSPRODUCT"), s_b("CROSSPRODUCT");
  // A list is filled only when the opposite operand has OTHER among its labels. With sigma {a} in
  // A and {a, b} in B, an OTHER in A must also cover b, so s_b becomes {b}.
  if (a->labels != nullptr && sigma_member(a->labels, OTHER)) symbols_missing(sigma(b), sigma(a), s_b);
  if (b->labels != nullptr && sigma_member(b->labels, OTHER)) symbols_missing(sigma(a), sigma(b), s_a);
  CrossLabels labels(s_a, s_b);

  NETWORK *result = make_network();
  result->arity = 2;
  STATE_MANAGER *manager = make_state_manager(a, b, result);
  // The end markers: an operand whose string is used up.
  STATE a_ended{}, b_ended{};
  // A marker has no arcs and counts as final and deterministic, so a pair holding one takes both
  // properties from the other operand. The manager keys pairs on these local states, so it has to
  // be freed before they go out of scope.
  a_ended.flags = b_ended.flags = STATE_FINAL | STATE_DETERMINISTIC | STATE_IN_USE;
  result->start = pair_state(a->start, b->start, manager, 1);
  bool deterministic = true;
  auto add_arcs = [&](STATE *from, uint32_t x, uint32_t y, STATE *to) {
    const CrossLabels::Span span = labels.get(x, y);
    for (int32_t i = 0; i < span.count; ++i) push_arc(make_arc(labels.at(span.offset + i), to, result), from);
  };
  STATE *in_a = nullptr, *in_b = nullptr;
  while (STATE *state = pop_pair_state(manager, &in_a, &in_b)) {
    const bool a_final = final_state_p(in_a), b_final = final_state_p(in_b);
    // This can only clear the final flag, which is expected to be set already on a new pair.
    if (!(a_final && b_final)) state->flags &= ~STATE_FINAL;
    const bool det = (in_a->flags & STATE_DETERMINISTIC) && (in_b->flags & STATE_DETERMINISTIC);
    state->flags = det ? (state->flags | STATE_DETERMINISTIC) : (state->flags & ~STATE_DETERMINISTIC);
    if (!det) deterministic = false;
    for (ARC *x = in_a->arcs; x != nullptr; x = x->next) {
      for (ARC *y = in_b->arcs; y != nullptr; y = y->next)
        add_arcs(state, arc_label(x), arc_label(y), pair_state(x->destination, y->destination, manager, 1));
      // Moving to b_ended instead of staying in in_b stops B from resuming after its padding has
      // begun. For ab against c, the first step makes a:c, B is then final, and b:EPSILON leads to
      // the pair of A's last state and b_ended, which is final.
      if (b_final) add_arcs(state, arc_label(x), EPSILON, pair_state(x->destination, &b_ended, manager, 1));
    }
    if (a_final)
      for (ARC *y = in_b->arcs; y != nullptr; y = y->next)
        add_arcs(state, EPSILON, arc_label(y), pair_state(&a_ended, y->destination, manager, 1));
  }
  free_state_manager(manager);
  NET_FLAGS flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA);
  const NET_FLAGS both = a->flags & b->flags;
  // Padding makes x:EPSILON or EPSILON:y, and a plain EPSILON arises only from EPSILON in both
  // operands, so epsilon-free operands give an epsilon-free result.
  if (both & NET_EPSILON_FREE) flags |= NET_EPSILON_FREE;
  if ((both & NET_DETERMINISTIC) && deterministic) flags |= NET_DETERMINISTIC;
  // Pruned operands give a pruned result: once one reaches a final state, the other can still go
  // on to its own against the marker.
  if (both & NET_PRUNED) flags |= NET_PRUNED;
  if (both & NET_LOOP_FREE) flags |= NET_LOOP_FREE;
  result->flags = flags;
  return result;
}

// Interleavings of the strings of q and p (both minimal).
NETWORK *shuffle_pair(NETWORK *q, NETWORK *p, const ALPH *labels, const ALPH *sigma_all) {
  // Each arc advances one operand and leaves the other where it is. For the strings a and b the
  // walk makes four pairs, with the paths a b and b a meeting in the one final pair.
  NETWORK *result = make_network();
  result->labels = copy_alphabet(labels);
  result->sigma = copy_alphabet(sigma_all);
  result->arity = q->arity > p->arity ? q->arity : p->arity;
  STATE_MANAGER *manager = make_state_manager(q, p, result);
  result->start = pair_state(q->start, p->start, manager, 1);
  StampedTable<unsigned char> q_labels("SHUFFLE_FSM");
  bool deterministic = true;
  STATE *in_q = nullptr, *in_p = nullptr;
  while (STATE *state = pop_pair_state(manager, &in_q, &in_p)) {
    if (!(final_state_p(in_q) && final_state_p(in_p))) state->flags &= ~STATE_FINAL;
    bool det = (in_q->flags & STATE_DETERMINISTIC) && (in_p->flags & STATE_DETERMINISTIC);
    q_labels.clear();
    for (ARC *arc = in_q->arcs; arc != nullptr; arc = arc->next) {
      q_labels.set(arc_label(arc), 1);
      push_arc(make_arc(arc_label(arc), pair_state(arc->destination, in_p, manager, 1), result), state);
    }
    for (ARC *arc = in_p->arcs; arc != nullptr; arc = arc->next) {
      // A label found in both operands gives the pair two arcs, one advancing each side, so it is
      // not deterministic. The loop over q must therefore come first, to fill q_labels.
      if (q_labels.contains(arc_label(arc))) det = false;
      push_arc(make_arc(arc_label(arc), pair_state(in_q, arc->destination, manager, 1), result), state);
    }
    state->flags = det ? (state->flags | STATE_DETERMINISTIC) : (state->flags & ~STATE_DETERMINISTIC);
    if (!det) deterministic = false;
  }
  free_state_manager(manager);
  NET_FLAGS flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA);
  const NET_FLAGS both = q->flags & p->flags;
  if ((both & NET_DETERMINISTIC) && deterministic) flags |= NET_DETERMINISTIC;
  if (both & NET_EPSILON_FREE) flags |= NET_EPSILON_FREE;
  if (both & NET_PRUNED) flags |= NET_PRUNED;
  if (both & NET_LOOP_FREE) flags |= NET_LOOP_FREE;
  result->flags = flags;
  return result;
}

void free_distinct(NV *nets) {
  OpenSet<NETWORK *> freed("SHUFFLE_FSM");
  // The insert succeeds at a network's first occurrence only, so a repeated one is freed once. The
  // slots keep their old pointers, which must not be followed afterwards.
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr && freed.insert(nets->nets[i])) free_network(nets->nets[i]);
}

}  // namespace

NETWORK *crossproduct_fsm(NETWORK *a, NETWORK *b, int keep, int minimize) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "crossproduct_fsm");
    return null_fsm();
  }
  if (vantle::compacted_p(a) || vantle::compacted_p(b)) {
    release_pair(a, b, keep);
    vantle::report_compacted("crossproduct");
    return null_fsm();
  }
  if (check_common_label_map(a, b) != 0) {
    release_pair(a, b, keep);
    return null_fsm();
  }
  vantle::LabelMapScope scope(a);
  if (null_fsm_p(a) || null_fsm_p(b)) {
    release_pair(a, b, keep);
    return null_fsm();
  }
  // Tested after the empty-language case, so a transducer recognized there as empty returns
  // without this error.
  if (a->arity > 1 || b->arity > 1) {
    report_error("Aborting crossproduct.\n    %s.", "Operation is not applicable to a transducer");
    release_pair(a, b, keep);
    return null_fsm();
  }
  NETWORK *result = cross_walk(a, b);
  // Has to come before the pair-sigma branch, which copies these labels as the sigma.
  update_label_alphabet(result);
  if (PAIR_SIGMA == 1) {
    result->sigma = label_to_binary(copy_alphabet(result->labels));
    result->flags |= NET_PAIR_SIGMA;
  } else {
    result->sigma = sigma_union(sigma(a), sigma(b));
  }
  // The operands can go only now, since the sigma union above still reads them.
  release_pair(a, b, keep);
  update_net_arity(result);
  result = vantle::minimized_if(result, minimize);
  update_has_flags(result);
  return result;
}

NETWORK *shuffle_fsm(NV *nets, int copy, int minimize) {
  if (nets == nullptr || nets->len == 0) return label_fsm(EPSILON);
  // Any value other than 1 now means that the networks are consumed.
  copy = copy == 1;
  for (int32_t i = 0; i < nets->len; ++i)
    if (vantle::compacted_p(nets->nets[i])) return compacted_nv_error(copy ? nullptr : nets, "shuffle");
  if (unify_nv_label_maps(nets) != 0) {
    if (!copy) free_distinct(nets);
    return null_fsm();
  }
  int32_t present = 0;
  NETWORK *only = nullptr;
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr) {
      present += 1;
      only = nets->nets[i];
    }
  if (present == 0) return label_fsm(EPSILON);
  vantle::LabelMapScope scope(only);
  if (present == 1) return vantle::minimized_if(vantle::operand_for(only, copy), minimize);

  ALPH *labels = nullptr, *sigma_all = nullptr;
  // Drops null entries and replaces repeats by copies, so each operand in work is a separate
  // network that the fold may free. On null it has freed just its own copies, which leaves the
  // given networks to be released here under copy 0.
  NV *work = prepare_concat_operands(nets, copy, &labels, &sigma_all);
  if (work == nullptr) {
    if (!copy) free_distinct(nets);
    return null_fsm();
  }
  // Every operand's OTHER is widened to the symbols of all, so that each
  // one's OTHER means the same symbols.
  PodArray<NETWORK *> operands("SHUFFLE_FSM");
  for (int32_t i = 0; i < work->len; ++i) {
    if (work->nets[i] == nullptr) continue;
    NETWORK *net = expand_other(work->nets[i], sigma_all, 0);
    operands.push(min_fsm(net, 0));
  }
  // Without nulls, repeats or copying, work is the caller's own vector and must stay.
  if (work != nets) free_nv_only(work);
  NETWORK *result = operands[0];
  for (size_t i = 1; i < operands.size(); ++i) {
    NETWORK *net = operands[i];
    // The operand with more states becomes q, and a tie keeps the running result there.
    // Interleaving is symmetric, so the language is the same either way.
    NETWORK *q = result->num_states >= net->num_states ? result : net;
    NETWORK *p = q == result ? net : result;
    NETWORK *next = shuffle_pair(q, p, labels, sigma_all);
    free_network(result);
    free_network(net);
    // Two networks of 10 states can make 100 pairs, so minimizing here keeps the next product
    // small, and shuffle_pair expects minimal operands anyway.
    result = min_fsm(next, 0);
  }
  // Each shuffle_pair call copied these two alphabets, so they are released once the fold is done.
  free_alph(labels);
  free_alph(sigma_all);
  update_label_alphabet(result);
  result = vantle::minimized_if(result, minimize);
  update_has_flags(result);
  return result;
}
