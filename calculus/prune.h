// Pruning and epsilon removal: the two clean-ups that almost every
// operation of the calculus runs on its operands or its result.
//
// prune_fsm keeps only the useful states (reachable from the start state
// and able to reach a final state); epsilon_remove_fsm removes every
// EPSILON arc without changing the language or relation, by giving each
// state the non-EPSILON arcs of its EPSILON closure. Both work in place,
// or on a copy when copy is 1, and return the network they worked on;
// neither frees anything the caller holds. Both leave every state's client
// word clear and every arc's 2-bit mark as they found it. Neither recurses:
// a path or an EPSILON chain of any length is fine. Epsilon removal shares
// closures between states, so that a chain or cycle of n states, each also
// entered by a symbol, costs time in proportion to n and the arcs made.
#ifndef VANTLE_CALCULUS_PRUNE_H
#define VANTLE_CALCULUS_PRUNE_H

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The pruned network (net, or its copy when copy is 1). A network flagged
// pruned is returned at once, untouched. Sets pruned, clears completed.
VANTLE_API NETWORK *prune_fsm(NETWORK *net, int copy);
// The network without EPSILON arcs (net, or its copy when copy is 1). A
// network flagged epsilon_free is returned at once. Sets epsilon_free;
// clears deterministic and minimized when an EPSILON arc was removed.
VANTLE_API NETWORK *epsilon_remove_fsm(NETWORK *net, int copy);

VANTLE_END_DECLS

#endif
