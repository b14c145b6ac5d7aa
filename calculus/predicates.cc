#include "calculus/predicates.h"

#include <cstdint>

#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/pair_marks.h"
#include "calculus/prune.h"
#include "calculus/sigma_other.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/internal/work_stack.h"
#include "core/traversal.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

// Storage forms whose arc lists pruning and determinisation cannot
// rearrange; copy_fsm gives plain arc lists for them.
constexpr NET_FLAGS kNotInPlace = NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS;

void report_null_argument(const char *function) { report_error("Unexpected NULL pointer in %s.", function); }

// A network owned here, freed on scope exit (null holds nothing).
class NetHolder {
 public:
  explicit NetHolder(NETWORK *net) : net_(net) {}
  ~NetHolder() { free_network(net_); }
  NetHolder(const NetHolder &) = delete;
  NetHolder &operator=(const NetHolder &) = delete;
  NETWORK *get() const { return net_; }

 private:
  NETWORK *net_;
};

// A plain copy of net when its arc lists cannot be rearranged in place,
// else null (net itself is worked on).
NETWORK *copy_unless_in_place(NETWORK *net) { return (net->flags & kNotInPlace) ? copy_fsm(net) : nullptr; }

// A plain, un-optimized copy of net to compare through.
NETWORK *working_copy(NETWORK *net) {
  NETWORK *copy = copy_fsm(net);
  if ((copy->flags & NET_OPTIMIZED) || altchain_arcs_p(copy)) unoptimize_fsm(copy);
  return copy;
}

// The arc list of a state in standard storage (the forms compared here).
ARC *arcs_of(STATE *state) { return (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) ? nullptr : state->arcs; }

// The scratch of sublanguage_p's walks, kept from call to call so that a
// call clears only what it uses (the destinations by label are as many as
// the highest label met).
struct InclusionScratch {
  StampedTable<STATE *> destination_of{"SUBLANGUAGE_P"};
  vantle::PairMarks seen{"SUBLANGUAGE_P"};
  PodArray<STATE *> pairs{"SUBLANGUAGE_P"};  // pairs to compare, as (state of a, state of b)
};

InclusionScratch &inclusion_scratch() {
  static InclusionScratch scratch;
  return scratch;
}

int has_final_state(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) return 1;
  return 0;
}

}  // namespace

int null_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("null_fsm_p");
    return 0;
  }
  NetHolder copy(copy_unless_in_place(net));
  NETWORK *work = copy.get() != nullptr ? copy.get() : net;
  prune_fsm(work, 0);
  return 1 - has_final_state(work);
}

int non_null_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("non_null_fsm_p");
    return 0;
  }
  NetHolder copy(copy_unless_in_place(net));
  NETWORK *work = copy.get() != nullptr ? copy.get() : net;
  prune_fsm(work, 0);
  return has_final_state(work);
}

int empty_string_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("empty_string_fsm_p");
    return 0;
  }
  NetHolder copy(copy_unless_in_place(net));
  NETWORK *work = copy.get() != nullptr ? copy.get() : net;
  prune_fsm(work, 0);
  clear_visit_marks(work);
  if (work->start == nullptr) return 0;
  work->flags |= NET_VISIT_MARKS_DIRTY;
  const int result = epsilon_only_state_p(work->start);
  clear_visit_marks(work);
  return result;
}

int universal_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("universal_fsm_p");
    return 0;
  }
  ALPH *sig = sigma(net);
  if (!sigma_member(sig, OTHER) || net->arity != 1) return 0;
  // A pruned, deterministic copy: the language is universal exactly when
  // every state of it is final and has an arc for every symbol and OTHER.
  NetHolder holder(working_copy(net));
  NETWORK *copy = holder.get();
  copy->flags &= ~NET_PRUNED;
  prune_fsm(copy, 0);
  epsilon_remove_fsm(copy, 0);
  determinize_fsm(copy, 0);
  ALPH *symbols = sigma(copy);
  int32_t needed = 0;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, symbols);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) needed += id >= OTHER;
  for (STATE *state = copy->states; state != nullptr; state = state->next) {
    if (!final_state_p(state)) return 0;
    int32_t present = 0;
    for (ARC *arc = arcs_of(state); arc != nullptr; arc = arc->next)
      present += arc_label(arc) >= OTHER && sigma_member(symbols, arc_label(arc));
    if (present < needed) return 0;
  }
  return 1;
}

int sublanguage_p(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr) {
    report_null_argument("sublanguage_p");
    return 0;
  }
  if (a == b) return 1;
  if (check_common_label_map(a, b) || a->label_map != b->label_map) return 0;
  // Useless states of a would ask b for arcs that lead nowhere: compare a
  // pruned copy of a, un-optimized first so that its labels are its
  // strings' symbols (an *ALTCHAIN* arc is no symbol of b). b is read as
  // it is unless it must change (determinised, or OTHER widened): then a
  // copy is.
  // A pruned, deterministic a that b does not widen is read as it is.
  const bool a_as_is = !(a->flags & (kNotInPlace | NET_OPTIMIZED | NET_PATH_INDEXED | NET_COMPACTED | NET_VIRTUAL)) &&
                       (a->flags & NET_PRUNED) && (a->flags & NET_DETERMINISTIC) && (a->flags & NET_EPSILON_FREE) &&
                       !altchain_arcs_p(a) && !sigma_widened_by(a, b);
  NetHolder left(a_as_is ? nullptr : working_copy(a));
  NETWORK *small = a_as_is ? a : left.get();
  const bool widen_b = sigma_widened_by(b, a);
  const bool b_as_is = !(b->flags & (kNotInPlace | NET_PATH_INDEXED)) && !widen_b &&
                       (b->flags & NET_DETERMINISTIC) && (b->flags & NET_EPSILON_FREE);
  NetHolder right_copy(b_as_is ? nullptr : copy_fsm(b));
  NETWORK *big = right_copy.get() != nullptr ? right_copy.get() : b;
  harmonize_sigmas(small, big);
  // Every arc of the pruned a lies on a word of a: an arc that b has no
  // match for is found by the walk below.
  if (!a_as_is) {
    small->flags &= ~NET_PRUNED;
    prune_fsm(small, 0);
  }
  determinize_fsm(small, 0);
  determinize_fsm(big, 0);
  const uint32_t small_count = vantle::number_states(small);
  const uint32_t big_count = vantle::number_states(big);
  InclusionScratch &scratch = inclusion_scratch();
  StampedTable<STATE *> &destination_of = scratch.destination_of;
  PodArray<STATE *> &pairs = scratch.pairs;
  scratch.seen.start(small_count, big_count);
  pairs.clear();
  pairs.push(small->start);
  pairs.push(big->start);
  int result = 1;
  while (result && !pairs.empty()) {
    STATE *sb = pairs.pop();
    STATE *sa = pairs.pop();
    if (!scratch.seen.mark(vantle::state_number(sa), vantle::state_number(sb))) continue;
    if (final_state_p(sa) && !final_state_p(sb)) {
      result = 0;
      break;
    }
    destination_of.clear();
    for (ARC *arc = arcs_of(sb); arc != nullptr; arc = arc->next) destination_of.set(arc_label(arc), arc->destination);
    for (ARC *arc = arcs_of(sa); arc != nullptr; arc = arc->next) {
      STATE *const *target = destination_of.find(arc_label(arc));
      if (target == nullptr) {
        result = 0;
        break;
      }
      pairs.push(arc->destination);
      pairs.push(*target);
    }
  }
  clear_state_data(big);
  if (a_as_is) clear_state_data(small);
  return result;
}

int equiv_fsm_p(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr) {
    report_null_argument("equiv_fsm_p");
    return 0;
  }
  if (a == b) return 1;
  if (check_common_label_map(a, b)) return 0;
  // Minimal networks of one language have the same counts, as long as
  // OTHER means the same in both (equal sigmas).
  if ((a->flags & NET_MINIMIZED) && (b->flags & NET_MINIMIZED) && sigma_equal_p(sigma(a), sigma(b)) &&
      (a->num_states != b->num_states || a->num_arcs != b->num_arcs))
    return 0;
  harmonize_sigmas(a, b);
  // Equivalent networks need not have the same shape; their minimal
  // deterministic forms are the same up to state order.
  NetHolder left(min_fsm(a, 1));
  NetHolder right(min_fsm(b, 1));
  NETWORK *ma = left.get(), *mb = right.get();
  if (ma->num_states != mb->num_states || ma->num_arcs != mb->num_arcs) return 0;
  update_label_alphabet(ma);
  update_label_alphabet(mb);
  if (ma->labels->len != mb->labels->len || !sigma_equal_p(ma->labels, mb->labels)) return 0;
  const uint32_t count = vantle::number_states(ma);
  vantle::number_states(mb);
  PodArray<STATE *> paired("EQUIV_FSM_P");
  paired.resize_zeroed(count);
  StampedTable<STATE *> destination_of("EQUIV_FSM_P");
  vantle::WorkStack<STATE *> pairs("EQUIV_FSM_P");
  pairs.push(ma->start);
  pairs.push(mb->start);
  while (!pairs.empty()) {
    STATE *sb = pairs.pop();
    STATE *sa = pairs.pop();
    STATE *partner = paired[vantle::state_number(sa)];
    if (partner != nullptr) {
      if (partner != sb) return 0;
      continue;
    }
    if (final_state_p(sa) != final_state_p(sb)) return 0;
    int32_t arcs_a = 0, arcs_b = 0;
    for (ARC *arc = arcs_of(sa); arc != nullptr; arc = arc->next) arcs_a++;
    for (ARC *arc = arcs_of(sb); arc != nullptr; arc = arc->next) arcs_b++;
    if (arcs_a != arcs_b) return 0;
    paired[vantle::state_number(sa)] = sb;
    destination_of.clear();
    for (ARC *arc = arcs_of(sa); arc != nullptr; arc = arc->next) destination_of.set(arc_label(arc), arc->destination);
    for (ARC *arc = arcs_of(sb); arc != nullptr; arc = arc->next) {
      STATE *const *target = destination_of.find(arc_label(arc));
      if (target == nullptr) return 0;
      pairs.push(*target);
      pairs.push(arc->destination);
    }
  }
  return 1;
}
