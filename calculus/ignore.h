// Ignore: the language of A with strings of B freely inserted anywhere,
// made by splicing B as a loop at every state of A; when B is a set of
// single labels, loops of those labels (ignore_labels_fsm), which can also
// go on one side of a relation only, or only strictly inside strings
// (internal ignore).
//
// Cost: about the states of A times the size of B. Nothing recurses.
#ifndef VANTLE_CALCULUS_IGNORE_H
#define VANTLE_CALCULUS_IGNORE_H

#include "core/alph.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// A ignoring B. copy 1 keeps A (a copy is worked on); B is consumed unless
// keep is nonzero (the caller's B is then left as it was). minimize 1
// minimizes the result. Conflicting label maps: the conflict is reported,
// B freed unless keep, A (a copy under copy 1) returned. A compacted
// operand: the refusal with "ignore", A freed unless copy, B unless keep,
// the empty network returned. B that accepts nothing or only the empty
// string leaves A's language as it was.
VANTLE_API NETWORK *ignore_fsm(NETWORK *a, NETWORK *b, int copy, int keep, int minimize);
// Adds loops of the labels of the alphabet at the states of the network
// (a copy under copy 1) and returns it: side 0 a label x as x:0, side 1 as
// 0:x, side 2 as x. internal 1: only at states that are neither the start
// nor final, after the network is prepared so that no path ends in a
// state with arcs and none returns to the start (loops then appear only
// strictly inside strings). keep_existing 1: a state that already has an
// arc with the label gets no loop for it. The network is minimized first
// (in place). The alphabet is left as it was. A compacted network: the
// refusal with "ignore", returned as it is.
VANTLE_API NETWORK *ignore_labels_fsm(NETWORK *net, ALPH *labels, int copy, int minimize, int internal, int side,
                                      int keep_existing);
// A new label-form alphabet: each label x of the alphabet as x:0 (side 0),
// 0:x (side 1) or x (side 2). Another side: the error "ignore_alph: Bad
// side_p argument: %d" and an empty alphabet. The caller owns the result.
VANTLE_API ALPH *ignore_alph(ALPH *alphabet, int side);
// 1 when the network has exactly two states, the one that is not the start
// is final without arcs, and every arc of the start leads to it; else 0.
VANTLE_API int label_set_net_p(NETWORK *net);

VANTLE_END_DECLS

#endif
