/*
 * Tests the operands for compaction, then hands them to the calculus with the copy, keep and
 * minimize arguments already chosen. Operations that take a vector get their two operands through
 * a Pair on the stack; minus and ignore take them directly. A refusal goes through
 * refuse_compacted, except in the two functions that may leave an operand itself with the caller,
 * where the freeing is written out.
 */
#include "calculus/guarded.h"

#include "calculus/complement.h"
#include "calculus/compose.h"
#include "calculus/internal/conventions.h"
#include "calculus/ignore.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/net_vector.h"

using vantle::compacted_p;
using vantle::refuse_compacted;

namespace {

// A two-slot vector that lives for the call; its nets are the operation's.
struct Pair {
  // nv points into slots of the same object, so a Pair must stay where it was built and outlive
  // the call that reads it.
  NETWORK *slots[2];
  NV nv;
  Pair(NETWORK *first, NETWORK *second) : slots{first, second}, nv{2, slots} {}
};

bool either_compacted(NETWORK *a, NETWORK *b) { return compacted_p(a) || compacted_p(b); }

}  // namespace

NETWORK *guarded_compose(NETWORK *a, NETWORK *b) {
  if (either_compacted(a, b)) return refuse_compacted(a, b, 0, "composition");
  Pair pair(a, b);
  return compose_fsm(&pair.nv, 0, 1, 0, 1, fsm_settings.flag_is_epsilon != 0 ? 1 : 0);
}

NETWORK *guarded_concat(NETWORK *a, NETWORK *b) {
  if (either_compacted(a, b)) return refuse_compacted(a, b, 0, "concatenation");
  Pair pair(a, b);
  return concat_fsm(&pair.nv, 0, 0);
}

NETWORK *guarded_concat_copy(NETWORK *tail, NETWORK *head, int copy_tail) {
  // The copy is made before the test, so a refusal can free both the slot and the head without
  // touching the caller's tail.
  NETWORK *slot = copy_tail != 0 && tail != nullptr ? copy_fsm(tail) : tail;
  if (either_compacted(slot, head)) return refuse_compacted(head, slot, 0, "concatenation");
  // The parameters come tail first, but the vector is in string order: head, then tail.
  Pair pair(head, slot);
  return concat_fsm(&pair.nv, 0, fsm_settings.minimal != 0 ? 1 : 0);
}

NETWORK *guarded_contains(NETWORK *a) {
  if (compacted_p(a)) return refuse_compacted(a, 0, "contains");
  return contains_fsm(a, 0, 0);
}

NETWORK *guarded_ignore(NETWORK *a, NETWORK *b) {
  if (either_compacted(a, b)) return refuse_compacted(a, b, 0, "ignore");
  return ignore_fsm(a, b, 0, 0, 0);
}

NETWORK *guarded_ignore_net(NETWORK *a, NETWORK *b, int copy, int keep) {
  // A compacted B passes this test and goes on to ignore_fsm, which tests both operands itself.
  if (compacted_p(a)) {
    if (copy != 1) free_network(a);
    // When both operands are the same network, the b != a test prevents a second free.
    if (keep == 0 && b != a) free_network(b);
    vantle::report_compacted("ignore_net");
    return null_fsm();
  }
  return ignore_fsm(a, b, copy, keep, fsm_settings.minimal != 0 ? 1 : 0);
}

NETWORK *guarded_intersect(NETWORK *a, NETWORK *b) {
  if (either_compacted(a, b)) return refuse_compacted(a, b, 0, "intersection");
  Pair pair(a, b);
  return guarded_intersect_nv(&pair.nv, 0, 1);
}

NETWORK *guarded_intersect_keep(NETWORK *a, NETWORK *b) {
  if (either_compacted(a, b)) {
    free_network(b);
    vantle::report_compacted("intersection");
    return null_fsm();
  }
  Pair pair(b, a);
  // Here the operands outlive the intersection, so B has to be freed afterwards, unless it is A
  // itself, which the caller keeps.
  NETWORK *result = guarded_intersect_nv(&pair.nv, 1, fsm_settings.minimal != 0 ? 1 : 0);
  if (b != a) free_network(b);
  return result;
}

NETWORK *guarded_zero_plus(NETWORK *a) {
  if (compacted_p(a)) return refuse_compacted(a, 0, "zero-plus");
  // A* is built as (A)+. For A = a, the optional step accepts the empty string and a, and one-plus
  // then adds aa, aaa and so on.
  return one_plus_fsm(optional_fsm(a, 0), 0, 0);
}

NETWORK *guarded_minus(NETWORK *a, NETWORK *b) {
  if (either_compacted(a, b)) return refuse_compacted(a, b, 0, "minus");
  return minus_fsm(a, b, 0, 0, fsm_settings.minimal != 0 ? 1 : 0);
}

NETWORK *guarded_complement(NETWORK *a) {
  if (compacted_p(a)) return refuse_compacted(a, 0, "complementation");
  return complement_fsm(a, 0, 0);
}

NETWORK *guarded_union(NETWORK *a, NETWORK *b) {
  if (either_compacted(a, b)) return refuse_compacted(a, b, 0, "union");
  Pair pair(a, b);
  return union_fsm(&pair.nv, 0, 0);
}
