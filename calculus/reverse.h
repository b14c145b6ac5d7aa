// Reversal, inversion and projection: operations that rearrange one
// network without combining it with another.
//
//   reverse_fsm   A.r: every string (pair) of the network read backwards;
//   invert_fsm    A.i: the relation with its upper and lower sides exchanged;
//   upper_fsm     A.u: the language of the upper side;
//   lower_fsm     A.l: the language of the lower side.
//
// Copy and minimize follow the calculus convention (calculus/internal/conventions.h):
// copy 1 leaves the operand as it was and works on a copy, copy 0 works on
// the operand itself, which becomes the result; minimize 1 minimizes the
// result. A refused operand is given back as it is (an unchanged copy under
// copy 1). A compacted operand is refused with "Cannot apply '%s' to a
// compacted net. Please uncompact first." and the operation's word; a
// vectorized, optimized, virtual or arc-sharing operand (and, for reversal
// and inversion, one with a reduced label set) is refused with the error of
// check_net_modifiable. A null operand is reported and gives null.
//
// Costs: reversal is linear in the states and arcs (the arcs copied into
// the new start state are checked against the ones it has through a hash
// set); inversion and projection are linear in the arcs, plus what
// minimization or EPSILON removal costs. None of them recurses.
#ifndef VANTLE_CALCULUS_REVERSE_H
#define VANTLE_CALCULUS_REVERSE_H

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The reverse of net: the network is pruned, every arc turned around, and
// the final states become one start state (a final state without arcs, or
// a new state, which gets the arcs of the others); the old start state
// becomes the only final state besides the new start, which is final when
// the empty string is in the language. A start state without arcs gives
// the network itself. Deterministic and minimized are withdrawn; loop_free,
// epsilon_free and the bounded sides stay; pruned holds afterwards when at
// most one final state had no arcs and the new start state is useful.
VANTLE_API NETWORK *reverse_fsm(NETWORK *net, int copy, int minimize);

// The inverse of net: every pair label x:y becomes y:x (interned once and
// remembered with the pair), the labels alphabet is rebuilt from the arcs
// and the sigma is kept. The parse tables, the sequentialized sides, the
// bounded sides and the sides holding flags are exchanged; the range maps
// and match tables are freed (they are rebuilt on demand); the current
// map's match arrays are brought up to date. Word: "invert".
VANTLE_API NETWORK *invert_fsm(NETWORK *net, int copy);

// oneside_fsm with side 0 (word "upper-side net") and side 1 (word
// "lower-side net").
VANTLE_API NETWORK *upper_fsm(NETWORK *net, int copy, int minimize);
VANTLE_API NETWORK *lower_fsm(NETWORK *net, int copy, int minimize);

// The projection of net on a side (0 upper, 1 lower): every label takes
// its symbol on that side, the arity becomes 1, and the result is
// minimized (minimize 1) or has its EPSILON arcs removed, then its sigma
// compacted (compact_sigma). A network of arity 1 is returned as it is. A
// relation with a reduced label set is refused with "'%s' cannot be
// applied to a net with a reduced labelset.\n" and the side's word.
// Working in place, the network's side caches are dropped first.
VANTLE_API NETWORK *oneside_fsm(int copy, NETWORK *net, int minimize, int side);

// Frees the network's cached upper and lower parse tables and its flag
// register, and clears the fields. Null: nothing.
VANTLE_API void free_side_caches(NETWORK *net);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_REVERSE_H
