// Predicates on languages: the empty language, the empty string alone, the
// universal language, containment and equivalence.
//
// They are decided on pruned, deterministic or minimal forms, so some
// change the networks they are given (pruning, determinisation, widening of
// OTHER) as stated per function; the networks stay the caller's. A network
// whose arc lists cannot be rearranged in place (shared arc lists, arc
// vectors) is pruned or determinised as a plain copy instead, and is not
// changed by that step; a plain network costs no copy where none is
// stated. A copy of an optimized network (*ALTCHAIN* arcs) is un-optimized
// before it is read.
//
// Nothing here recurses. The state pair walks of sublanguage_p and
// equiv_fsm_p visit each pair of states once and match arcs by label in
// constant time. Inconsistent input is reported through report_error;
// running out of memory ends the process with "Out of memory: TAG"
// ("SUBLANGUAGE_P", "EQUIV_FSM_P").
#ifndef VANTLE_CALCULUS_PREDICATES_H
#define VANTLE_CALCULUS_PREDICATES_H

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Prune the net (prune_fsm), then: no state is final / some state is final.
VANTLE_API int null_fsm_p(NETWORK *net);
VANTLE_API int non_null_fsm_p(NETWORK *net);
// Prunes the net and tells whether its language is the empty string only
// (epsilon_only_state_p of the start state; visit marks and client words
// are left clear).
VANTLE_API int empty_string_fsm_p(NETWORK *net);
// 1 when the automaton accepts every string over its sigma (OTHER
// included). Works on a pruned, deterministic copy; net is left as it is.
VANTLE_API int universal_fsm_p(NETWORK *net);
// 1 when the language (relation) of a is contained in that of b; 0 also
// when their label maps differ. Leaves both as they were: a is compared
// through a pruned, deterministic copy, b through a copy when OTHER must
// be widened in it or it is not deterministic (b's client words are left
// clear).
VANTLE_API int sublanguage_p(NETWORK *a, NETWORK *b);
// 1 when the two networks have the same language (relation). Widens OTHER
// of both against each other; the networks are otherwise left as they are
// (the comparison works on minimal copies).
VANTLE_API int equiv_fsm_p(NETWORK *a, NETWORK *b);

VANTLE_END_DECLS

#endif
