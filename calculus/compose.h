// Composition of transducers: A .o. B maps an upper string x to a lower
// string z whenever A maps x to some y and B maps y to z. A is the upper
// network, B the lower one; A's lower side meets B's upper side.
//
// compose_fst walks pairs of states (the state-pair manager). At a pair
// (a, b) the arcs of a are put on stacks, one per lower symbol, and each
// arc of b finds the stacks its upper symbol matches through a map made
// once per composition; result labels of each pair of labels that meet are
// computed once and cached (only pairs that met are kept). One-sided
// EPSILON moves are filtered so that each path of the result is built
// once: moves of A alone come first, and after a move of B alone A may no
// longer move alone. The filter keeps copies of A states ("clones") in a
// scratch network: per A state at most one clone without its A-alone arcs
// and one without any arcs (an arcless clone is its own clone), so every
// composition ends. Clone pairs are keyed by the clone itself and never
// meet an ordinary pair, also when A and B are one network.
//
// OTHER: symbols that only the other operand knows (S_A, S_B) are matched
// by OTHER and spelled out in the result's labels, so the result is
// correct over the union of both sigmas.
//
// Flag modes: 0 flags are ordinary symbols (insert flags expanded first),
// 1 flags are special (passed through as one-sided moves, L and X flags
// matched by their lists), 2 flags are ordinary symbols and nothing is
// expanded.
//
// Nothing recurses. Running out of memory ends the process
// ("MAKE_ARC_STACKS", "MAKE_LOWER_MAP", "GET_LOWER_ARRAY", "compose_fst"
// and those of the builders).
#ifndef VANTLE_CALCULUS_COMPOSE_H
#define VANTLE_CALCULUS_COMPOSE_H

#include <cstdint>

#include "core/network.h"
#include "core/vantle_api.h"

struct NV;

VANTLE_BEGIN_DECLS

// The composition of the cascade in the vector, left to right or (pairwise
// 1) neighbours first. Null or empty vector: ?*. One network: itself under
// copy 0, a copy under copy 1 (minimized when minimize is 1). A label-map
// conflict: the empty network, the operands freed unless copy is 1. copy 1
// keeps the operands (EPSILON arcs removed and arc lists shared in place);
// copy 0 frees them, a network standing twice once. Intermediate results
// are always freed. cleanup 1 runs cleanup_fst after each step. The vector
// record stays the caller's.
VANTLE_API NETWORK *compose_fsm(NV *nets, int copy, int minimize, int cleanup, int pairwise, int flag_mode);
// a .o. b (note: the lower network first). A new network; a and b stay the
// caller's (pruned in place). When either accepts nothing: a new empty
// network. The same network as both operands is fine.
VANTLE_API NETWORK *compose_fst(NETWORK *b, NETWORK *a, int minimize, int flag_mode);
// The cascade orders over a working vector (slots replaced, the result
// left in slot 0). Under copy 0 a network of the vector is freed after its
// last use (a network standing in two slots once); under copy 1 none is.
// Intermediate results are always freed.
VANTLE_API void compose_left_to_right(NV *work, int copy, int minimize, int cleanup, int flag_mode);
VANTLE_API void compose_pairwise(NV *work, int copy, int minimize, int cleanup, int flag_mode);
// A clone of A state a in the scratch network (made when *scratch is
// null): a's finality and, unless no_arcs, copies of a's arcs whose lower
// symbol is not EPSILON (in flag mode 1 only those whose lower symbol is
// not a flag, or is an L or X flag).
VANTLE_API STATE *make_compose_state(STATE *a, NETWORK **scratch, int no_arcs, int flag_mode);
// 1 when some label of the network has a flag diacritic on side 0 (upper)
// or 1 (lower). Another side: the error "flags_present_p: Side should be
// UPPER or LOWER, got %d", 0.
VANTLE_API int flags_present_p(NETWORK *net, int side);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_COMPOSE_H
