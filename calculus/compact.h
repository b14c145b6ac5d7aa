// Finishing operations: sigma compaction and transducer cleanup, and a
// small alphabet routine of the word-list builder.
//
// compact_sigma drops from a network's sigma, and from its arcs, every
// symbol that the network treats exactly like OTHER (at every state the
// same destinations as OTHER), so that OTHER alone stands for them; the
// relation is the same once each dropped symbol is read as OTHER.
//
// cleanup_fst shortens the one-sided EPSILON steps that composition
// leaves: an arc x:0 whose destination continues only with arcs 0:y
// becomes arcs x:y (and the mirror case); a destination that is final is
// kept reachable through a final state without arcs (the final sink). The
// relation is unchanged. The cost is linear in the arcs looked at and
// made, plus the state sort.
//
// Running out of memory ends the process.
#ifndef VANTLE_CALCULUS_COMPACT_H
#define VANTLE_CALCULUS_COMPACT_H

#include <cstdint>

#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;

VANTLE_BEGIN_DECLS

// Compacts net's sigma in place. The network is pruned first and an OTHER
// that no arc uses leaves the sigma. Without OTHER the sigma becomes the
// symbols on the arcs (the labels with PAIR_SIGMA). A pair with OTHER on a
// side blocks compaction. Only single plain symbols that are no side of a
// pair label are dropped; their arcs go. When no class holds OTHER the
// warning "compact_sigma: No equivalence class for OTHER found." is given
// and nothing more changes.
VANTLE_API void compact_sigma(NETWORK *net);
// 1 when compact_sigma may drop the label where the network treats it
// like OTHER and no pair on its arcs has it as a side: a plain symbol of
// one side, neither OTHER nor EPSILON.
VANTLE_API int compact_may_drop_p(uint32_t id);

// Cleans up a transducer in place (copy 1: a copy made first, net left as
// it was) and minimizes the result when minimize is 1. A language (arity
// 1) is only minimized, and only when minimize is not 0. The states are
// renumbered depth first and the state list sorted by those numbers;
// every state's client word and every arc's mark are left 0. Null:
// reported, null.
VANTLE_API NETWORK *cleanup_fst(NETWORK *net, int copy, int minimize);

// Sets label in a binary alphabet, growing it when the label lies beyond
// its length; a label at or beyond limit is reported as the error
// "binary_labels_add_to: Unexpected label: %d" and added all the same.
VANTLE_API void binary_labels_add_to(uint32_t label, ALPH *alph, uint32_t limit);

VANTLE_END_DECLS

#endif
