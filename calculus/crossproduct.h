// Crossproduct and shuffle of languages: product walks over pairs of
// states (the state-pair manager), each pair visited once and costing its
// arcs plus the arcs made. Nothing recurses. Running out of memory ends
// the process (the tags of the state-pair manager and "CROSSPRODUCT").
#ifndef VANTLE_CALCULUS_CROSSPRODUCT_H
#define VANTLE_CALCULUS_CROSSPRODUCT_H

#include "core/network.h"
#include "core/vantle_api.h"

struct NV;

VANTLE_BEGIN_DECLS

// A:B, the relation of every string of A to every string of B, symbol by
// symbol, the shorter string padded with EPSILON at its end. OTHER of
// either side stands for every symbol outside that network's sigma (also
// for the other network's symbols). The operands are freed unless keep is
// set, on every path. A compacted operand: the refusal with
// "crossproduct", the empty network. An operand that accepts nothing, or
// conflicting label maps: the empty network. A transducer: the error
// "Aborting crossproduct.\n    Operation is not applicable to a
// transducer.", the empty network.
VANTLE_API NETWORK *crossproduct_fsm(NETWORK *a, NETWORK *b, int keep, int minimize);
// Every interleaving of one string of each language of the vector. Null or
// empty vector: the empty-string network; one network: itself (a copy
// under copy 1). Copy 1 leaves the networks as they were; copy 0 consumes
// them (a network standing twice once), also on refusal (a compacted
// network: the refusal with "shuffle", the empty network; a label-map
// conflict or a network that accepts nothing: the empty network). The
// vector record stays the caller's.
VANTLE_API NETWORK *shuffle_fsm(NV *nets, int copy, int minimize);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_CROSSPRODUCT_H
