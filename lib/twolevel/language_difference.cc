// The intersection and the difference of two languages, the difference
// made from the walk of pairs when it serves.
#include "lib/twolevel/language_memo.h"

#include "calculus/intersect.h"
#include "calculus/sigma_other.h"
#include "calculus/subtract.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/network.h"
#include "lib/twolevel/language_memo_internal.h"

using namespace language_memo;

namespace {

int64_t walked_differences = 0;

// A copy of net when an operation against other would change it (widen
// its OTHER, remove EPSILON arcs, determinise it), else null.
NETWORK *copy_if_changed(NETWORK *net, NETWORK *other) {
  const bool stays = readable(net) && (net->flags & NET_DETERMINISTIC) && !may_have_epsilon_arcs(net) &&
                     !sigma_widened_by(net, other);
  return stays ? nullptr : copy_fsm(net);
}

}  // namespace

NETWORK *intersection_as_is(NETWORK *a, NETWORK *b, int minimize) {
  NETWORK *own_a = copy_if_changed(a, b);
  NETWORK *own_b = copy_if_changed(b, a);
  NETWORK *both = intersect_pair(own_a != nullptr ? own_a : a, own_b != nullptr ? own_b : b, minimize);
  free_network(own_a);
  free_network(own_b);
  return both;
}

namespace {

// a - b as minus_fsm makes it (a and b kept), its product made from the
// walk of pairs; null when the walk does not serve: neither operand may
// widen the other's OTHER (then the product reads the arcs as they are,
// and the result has a's sigma), a must be deterministic and without flag
// diacritics, b too without them, no shortcut of minus_fsm may apply, and
// the difference must not be empty.
NETWORK *walked_difference(NETWORK *a, NETWORK *b) {
  constexpr NET_FLAGS kFlags = NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;
  if (!walk_on_pairs() || a == b || !(a->flags & NET_DETERMINISTIC) || (a->flags & kFlags) || (b->flags & kFlags) ||
      !readable(a) || !readable(b) || sigma_widened_by(a, b) || sigma_widened_by(b, a) || minus_shortcut_p(a, b))
    return nullptr;
  const int32_t x = memo_enabled() ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  OperandStore local;
  WalkOperands pair;
  if (!walk_operands(a, b, x, y, local, pair)) return nullptr;
  ExampleWalk &walk = the_memo().walk;
  walk.read_product<true>(*pair.xs, pair.xh, *pair.ys, pair.yh, pair.order);
  NETWORK *result = make_network();
  const bool minimal = walk.make_minimal(result, pair.order);
  if (!minimal && !walk.make_pruned(result, pair.order)) {
    free_network(result);
    return nullptr;
  }
  result->flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA) | NET_EPSILON_FREE | NET_DETERMINISTIC | NET_PRUNED |
                  (a->flags & NET_LOOP_FREE) | (minimal ? NET_MINIMIZED : 0);
  result->sigma = copy_alphabet(sigma(a));
  result->labels = copy_alphabet(a->labels);
  walked_differences++;
  if (!minimal) return tidy_difference(result, 1, 1);
  // Compacted already: the labels it drops have no arcs; they leave the
  // sigma, which compacting puts in binary form, and the label alphabet
  // then lists its labels by id.
  label_to_binary(result->sigma);
  bool dropped = false;
  walk.each_dropped(pair.order, [&](uint32_t id) {
    sigma_remove_from(result->sigma, id);
    dropped = true;
  });
  result = tidy_difference(result, 0, 1);
  if (dropped) binary_to_label(label_to_binary(result->labels));
  return result;
}

}  // namespace

NETWORK *memo_minus(NETWORK *a, NETWORK *b) {
  NETWORK *walked = walked_difference(a, b);
  if (walked != nullptr) return walked;
  NETWORK *own_b = copy_if_changed(b, a);
  NETWORK *difference = minus_fsm(a, own_b != nullptr ? own_b : b, 1, 1, 1);
  free_network(own_b);
  return difference;
}

int64_t language_memo_walked(void) { return walked_differences; }
