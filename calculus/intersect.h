// Intersection of languages, and of equal-length relations label by label:
// the product construction over pairs of states.
//
// Labels match only when they are the same label id: before a product the
// operands are made to agree on OTHER (harmonize_sigmas), so that OTHER of
// one side matches OTHER of the other and each side's OTHER also stands
// for the symbols only the other side knows. EPSILON arcs are removed
// from the operands first (in place: the language stays the same), except
// by intersect_p, which changes no operand.
//
// Costs: the product visits each reachable pair of states once; at each
// pair the arcs of one side are entered in a label-indexed table that is
// emptied in constant time, and the arcs of the other side are looked up
// there, so a pair costs its arcs plus the arcs made. Optimized operands
// (*ALTCHAIN* continuations) are read as one arc list. Nothing recurses.
// Running out of memory ends the process ("INTERSECT_FSM", "INTERSECT_P"
// and those of the state-pair manager).
#ifndef VANTLE_CALCULUS_INTERSECT_H
#define VANTLE_CALCULUS_INTERSECT_H

#include "core/network.h"
#include "core/vantle_api.h"

struct NV;

VANTLE_BEGIN_DECLS

// The intersection of the networks of the vector (a network standing
// twice counts once), smallest first. Null or empty vector: ?*. A
// label-map conflict: the empty network (the operands freed unless copy
// is 1). Copy 1 keeps the operands (not freed, but changed in place as
// above); copy 0 frees them. A relation that is not of equal length gets
// a warning (verbose ON, PAIR_SIGMA not 1), once per network. The vector
// record stays the caller's.
VANTLE_API NETWORK *intersect_nv(NV *nets, int copy, int minimize);
// intersect_nv, except that a compacted network is refused with
// "Cannot apply 'intersection' to a compacted net. Please uncompact
// first.": the empty network, every distinct operand freed under copy 0,
// none touched under copy 1.
VANTLE_API NETWORK *guarded_intersect_nv(NV *nets, int copy, int minimize);
// The product of a and b (only pairs reachable from the start pair; with
// minimize 0 it may keep states from which no final state is reached).
// a and b stay the caller's (widened and EPSILON-free in place).
VANTLE_API NETWORK *intersect_pair(NETWORK *a, NETWORK *b, int minimize);
// 1 when some string is in both a and b, else 0; builds nothing it
// keeps, leaves a and b as they were (an operand that has EPSILON arcs or
// whose OTHER the other widens is compared through a copy) and every
// client word clear. Different label maps whose
// sigmas reach past the built-ins: the conflict is reported, 0.
VANTLE_API int intersect_p(NETWORK *a, NETWORK *b);
// 1 when no label of the network is a pair with EPSILON on a side (a
// reduced network is judged by its full label set). Null: 1.
VANTLE_API int equal_length_relation_p(NETWORK *net);
// Order of networks (qsort-style, arguments NETWORK **): arc count, then
// state count, both ascending.
VANTLE_API int net_size_cmp(const void *a, const void *b);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_INTERSECT_H
