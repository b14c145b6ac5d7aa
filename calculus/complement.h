// Completion and complement of languages.
//
// complete_net gives every state an arc for every symbol of the network's
// set (its sigma, with OTHER unless the sigma is closed), adding one sink
// state where arcs are missing: linear in states times (set size + 1).
// complement_fsm flips the final states of the determinised, completed
// network. Copy and minimize follow the calculus conventions
// (conventions.h). Running out of memory ends the process ("ARC_ALLOC").
#ifndef VANTLE_CALCULUS_COMPLEMENT_H
#define VANTLE_CALCULUS_COMPLEMENT_H

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The completed network (a copy under copy 1). Already completed: returned
// at once. A compacted network: the refusal with "completion", returned
// unchanged. A relation (arity 2, PAIR_SIGMA 0): "Complete is not
// implemented for transducers.  Aborting.", returned unchanged. An
// optimized network is un-optimized first with a warning. Sets
// `completed`; the sink made is removed again when no arc was added.
VANTLE_API NETWORK *complete_net(NETWORK *net, int copy);
// ~A: a language (or any network when PAIR_SIGMA is 1) goes to
// complement_fsm_aux; a relation gets the error that ~ is defined only
// for languages, is freed unless copy is 1, and the empty network is
// returned.
VANTLE_API NETWORK *complement_fsm(NETWORK *net, int copy, int minimize);
// The worker: a relation (PAIR_SIGMA 0) gives [?:?]* - net; a language the
// determinised, completed network with finality flipped. A compacted
// network: the refusal with "complementation", returned as it is (a copy
// under copy 1).
VANTLE_API NETWORK *complement_fsm_aux(int copy, NETWORK *net, int minimize);
// 1 when the network needs no completion: it is flagged deterministic,
// OTHER and every symbol of its sigma are among its labels, and every
// state has an arc for each label. A network not flagged deterministic
// gives 0 (its arcs may repeat a label and miss another).
VANTLE_API int already_complete_p(NETWORK *net);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_COMPLEMENT_H
