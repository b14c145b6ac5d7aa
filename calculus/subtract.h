// Subtraction, priority union and the universality test of a side.
//
// minus_fsm walks pairs (a of A, b of B) over a deterministic B: an arc of
// a whose label b lacks leads past a failed B, where the rest of A is
// accepted as it is. Without copy A those parts of A are not copied: the
// result takes over A's states reached past a failed B (the rest of A is
// deleted); with copy A they are pairs (a', failed). A pair costs the arcs
// of a and b (B's arcs are entered in a label table cleared in O(1)).
// Nothing recurses.
//
// Operands follow the calculus conventions (conventions.h) with one copy
// flag per operand: an operand whose copy flag is set is the caller's on
// every path, refusals included; one whose flag is clear is consumed.
// Running out of memory ends the process ("MINUS_FSM" and those of the
// state-pair manager).
#ifndef VANTLE_CALCULUS_SUBTRACT_H
#define VANTLE_CALCULUS_SUBTRACT_H

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// A - B: the strings (string pairs) of A that are not in B. copy_a 1
// leaves A as it was; copy_b nonzero keeps B (B is still determinised in
// place, its OTHER widened and EPSILON arcs removed). A compacted operand:
// "Cannot apply 'minus' to a compacted net. Please uncompact first.", the
// empty network, only the operands given away freed. Different label maps
// whose sigmas reach past the built-ins: the conflict is reported, B freed
// unless copy_b, and A (a copy under copy_a) returned. A - ?* for a
// language A is the empty network with empty labels and sigma. An operand
// with flag diacritics has its insert and list flags eliminated first (a
// kept B on a copy, freed before the return).
VANTLE_API NETWORK *minus_fsm(NETWORK *a, NETWORK *b, int copy_a, int copy_b, int minimize);
// 1 when minus_fsm settles A - B without a walk (A is ?* and B a
// language, B accepts nothing or only the empty string, or B is ?* and A a
// language).
VANTLE_API int minus_shortcut_p(NETWORK *a, NETWORK *b);
// The tail of minus_fsm over the product of a walk of A - B (which has
// A's sigma and label alphabet): pruned, its labels listed, its sigma
// compacted under compact 1, its arity set, minimized under minimize 1;
// a result without arcs has an empty sigma. Returns the result.
VANTLE_API NETWORK *tidy_difference(NETWORK *result, int compact, int minimize);
// The paths of A whose side string (side 0 upper, 1 lower) is not a side
// string of B. A is consumed; B is freed unless keep_b. Another side: the
// error "oneside_minus_fsm: Side should be UPPER or LOWER, got %d.", A
// freed (B unless keep_b), the empty network. Compacted: the refusal with
// "minus", A freed, B freed unless keep_b, the empty network.
VANTLE_API NETWORK *oneside_minus_fsm(int minimize, int side, NETWORK *a, NETWORK *b, int keep_b);
// A | (B minus A's strings on the side): where both have a string on the
// side, A's pairs win. Both consumed (also on refusal: compacted with
// "priority union", or conflicting label maps: the empty network).
VANTLE_API NETWORK *priority_union_fsm(int minimize, NETWORK *a, NETWORK *b, int side);
// 1 when the side's language of the network (0 upper, 1 lower, 2 both) is
// every string over the alphabet's labels, or ?* when alphabet is null;
// else 0. A compacted network: the refusal with "test universal", 0. The
// network is left as it was.
VANTLE_API int universal_side_p(NETWORK *net, ALPH *alphabet, int side);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_SUBTRACT_H
