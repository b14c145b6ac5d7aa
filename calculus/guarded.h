// Guarded entry points: the fixed forms in which the compilers reach the
// everyday operations of the calculus. Each one refuses a compacted
// operand before any work, with "Cannot apply '%s' to a compacted net.
// Please uncompact first." and its own word:
//
//   binary entry points free both operands (only what the call consumes:
//   guarded_concat_copy frees the head and the copy it made of the tail,
//   guarded_intersect_keep frees B but never A, guarded_ignore_net frees A
//   and B only where copy and keep give them away) and return a new empty
//   network (null_fsm);
//   unary entry points return the operand itself, unchanged.
//
// `minimal` and `flag_is_epsilon` of fsm_settings are read at the moment
// of the call.
#ifndef VANTLE_CALCULUS_GUARDED_H
#define VANTLE_CALCULUS_GUARDED_H

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// A .o. B (both consumed): minimized, flags special when flag_is_epsilon.
VANTLE_API NETWORK *guarded_compose(NETWORK *a, NETWORK *b);
// A B (both consumed), not minimized.
VANTLE_API NETWORK *guarded_concat(NETWORK *a, NETWORK *b);
// head tail (head consumed), minimized when `minimal`. copy_tail nonzero:
// the tail's slot holds a copy and the caller's tail is left as it was;
// else the tail is consumed.
VANTLE_API NETWORK *guarded_concat_copy(NETWORK *tail, NETWORK *head, int copy_tail);
// [?* A ?*] (A consumed).
VANTLE_API NETWORK *guarded_contains(NETWORK *a);
// A ignoring B (both consumed), not minimized.
VANTLE_API NETWORK *guarded_ignore(NETWORK *a, NETWORK *b);
// ignore_fsm (A, B, copy, keep, `minimal`); only A is tested. The refusal
// frees A unless copy is 1 and B unless keep is 1.
VANTLE_API NETWORK *guarded_ignore_net(NETWORK *a, NETWORK *b, int copy, int keep);
// A & B (both consumed), minimized.
VANTLE_API NETWORK *guarded_intersect(NETWORK *a, NETWORK *b);
// B & A with A kept (not freed, though changed in place as intersection
// changes its operands), minimized when `minimal`; B is consumed. The
// result is a new network.
VANTLE_API NETWORK *guarded_intersect_keep(NETWORK *a, NETWORK *b);
// A* (consumed).
VANTLE_API NETWORK *guarded_zero_plus(NETWORK *a);
// A - B (both consumed), minimized when `minimal`.
VANTLE_API NETWORK *guarded_minus(NETWORK *a, NETWORK *b);
// ~A (consumed); a relation (arity 2, PAIR_SIGMA not 1) gets the error
// of complement_fsm, is freed and the empty network returned.
VANTLE_API NETWORK *guarded_complement(NETWORK *a);
// A | B (both consumed), not minimized.
VANTLE_API NETWORK *guarded_union(NETWORK *a, NETWORK *b);

VANTLE_END_DECLS

#endif
