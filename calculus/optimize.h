// Optimized networks: un-optimizing and arc sharing.
//
// An optimized network saves arcs by letting states share the tails of
// their arc lists. Two forms exist:
// - optimized (NET_OPTIMIZED): the last arc of a state's list may carry
//   ALTCHAIN_SYMBOL; its destination is a continuation state whose arcs are
//   read as if they were the state's own;
// - shared (NET_SHARED_ARC_LISTS): the ALTCHAIN arcs are gone and a state's
//   last own arc links straight to the first arc of its continuation, so an
//   arc cell can belong to several lists. free_network releases such a
//   network without freeing any arc twice.
//
// Operations that cannot read either form un-optimize first
// (unoptimize_fsm); those that only read arc lists share them
// (SHARE_make_shared_arclists). A network counts as optimized when it is
// flagged NET_OPTIMIZED or any arc carries ALTCHAIN_SYMBOL.
//
// Nothing here recurses; costs are linear in states and arcs. States'
// sharing marks (STATE_MARK_A, STATE_MARK_B) are used while sharing and
// left clear.
#ifndef VANTLE_CALCULUS_OPTIMIZE_H
#define VANTLE_CALCULUS_OPTIMIZE_H

#include "core/vantle_api.h"

struct NETWORK;
struct NV;

VANTLE_BEGIN_DECLS

// 1 when any arc of the network carries ALTCHAIN_SYMBOL, else 0 (also for
// null). Together with NET_OPTIMIZED this is the test for "optimized".
VANTLE_API int altchain_arcs_p(NETWORK *net);

// Turns an optimized network back into an ordinary one, in place: every
// ALTCHAIN arc becomes an EPSILON arc and the EPSILON arcs are removed
// (epsilon_remove_fsm). The deterministic and minimized flags keep their
// values from before; NET_OPTIMIZED is cleared. A network that is not
// optimized is left alone (with verbose ON, "Nothing to do: the network has
// not been optimized." is printed). A network with shared arc lists, a
// compacted or a vectorized network is refused with an error and left
// unchanged. A pair label with ALTCHAIN on a side is reported as an illegal
// symbol (and ALTCHAIN then stays in the sigma).
VANTLE_API void unoptimize_fsm(NETWORK *net);

// Turns an optimized network into the shared form in place and returns it.
// A network already shared comes back unchanged; one that is not optimized
// gets the error "The network is not optimized. Cannot share arcs." and
// comes back unchanged. An ALTCHAIN arc that is not the last of its list,
// or continuations that lead back to themselves, are reported and give
// null; the network is then left unchanged. Continuations that no arc
// reaches are deleted; an ALTCHAIN arc to a vectorized state stays.
VANTLE_API NETWORK *SHARE_make_shared_arclists(NETWORK *net);

// SHARE_make_shared_arclists on every network of the vector that is
// optimized and not yet shared. Null vectors and empty slots are skipped.
VANTLE_API void share_arcs_of_nv(NV *nv);

// For operations that read arc lists: 0 when net was optimized and now has
// shared arc lists; 1 after the error "Arcs cannot be shared because the
// network has not been optimized." or when sharing failed.
VANTLE_API int share_arcs_for_operation(NETWORK *net);

VANTLE_END_DECLS

#endif
