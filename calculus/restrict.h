// Restriction of a language to contexts: A => L1 _ R1, ..., Ln _ Rn (every
// occurrence of a string of A stands in one of the contexts), A <= L _ R
// (what a context surrounds is a string of A) and A <=> (both). The
// results are languages.
//
// Contexts come as a flat net vector: left, right, left, right, ...; a
// missing side is an empty slot and stands for any string. ".#." at the
// outer edge of a context side is the edge of the string. The auxiliary
// symbols "*<<*", "*>>*" and "*RST-OK*" are interned in the current label
// map and never left in a result's sigma.
#ifndef VANTLE_CALCULUS_RESTRICT_H
#define VANTLE_CALCULUS_RESTRICT_H

#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Restriction types.
enum { RESTRICT_IN = 0, RESTRICT_ONLY = 1, RESTRICT_BOTH = 2 };

// type 0 "=>", 1 "<=", 2 "<=>". Consumes A and the context vector with its
// networks, on every path. A symbol among them whose name the compilers
// reserve (reserved_symbol_name_p): the error naming it and the empty
// network. A transducer center or context: its warning,
// then "Aborting. Returning [?*] instead.", and ?*. A compacted center or
// context: "Cannot apply 'restrict' to a compacted net. Please uncompact
// first." and the empty network. Any other type: the error "During
// restriction in multiple contexts: Wrong arrow type: %d" and ?*.
VANTLE_API NETWORK *restrict_fsm(int type, NV *contexts, NETWORK *a);
// 1 (after the warning of the first one found) when A or a context is a
// transducer, else 0. Nothing is freed.
VANTLE_API int restrict_check(NV *contexts, NETWORK *a);
// "=>": A and the contexts stay the caller's (A's sigma may gain and lose
// the auxiliary symbols again).
VANTLE_API NETWORK *restrict_in_contexts(NETWORK *a, NV *contexts);
// "<=": A and the contexts stay the caller's.
VANTLE_API NETWORK *only_in_contexts(NV *contexts, NETWORK *a);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_RESTRICT_H
