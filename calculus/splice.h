// Splicing networks into arcs: a copy of one network B put between two
// states of a target network T, so that every path of B becomes a way from
// the source state to the destination state. Substitution of a network for
// a symbol and ignore are built on it.
//
// Splices work state by state on the arc lists: the cost of one splice is
// the size of B plus the arcs of the two states; nothing walks T's state
// list. Nothing recurses.
#ifndef VANTLE_CALCULUS_SPLICE_H
#define VANTLE_CALCULUS_SPLICE_H

#include <cstdint>

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// No symbol is being replaced (splice_net's label for ignore).
constexpr uint32_t SPLICE_NO_LABEL = 0xffffff;

// Replaces in T every arc whose label is the symbol, or holds it on one
// side of a pair, by the strings of B (on a side of a pair, by B crossed
// with the pair's other symbol), and returns T. copy 1 keeps B; otherwise B
// is consumed. minimize 1 minimizes the result, otherwise it is pruned.
// harmonize 1 expands OTHER in both networks first. An optimized B is
// un-optimized (a copy under copy 1) without messages. A symbol that T's
// sigma does not hold leaves T's language as it was. Conflicting label
// maps (or T's map not the current one): the conflict is reported, B
// (unless copy) and T are freed and the empty network is returned. Null T:
// B freed unless copy, null.
VANTLE_API NETWORK *substitute_net_for_symbol(uint32_t symbol, NETWORK *b, NETWORK *t, int copy, int minimize,
                                              int harmonize);
// Inserts B (consumed) between the source and destination states of T
// (a loop at the state when they are the same): every path of B becomes a
// way from source to destination. label is the symbol being replaced, or
// SPLICE_NO_LABEL; an arc of the destination that carries it (alone or on
// a side of a pair) is never copied ahead of a scan of the source's arcs:
// an EPSILON arc to the destination stands for it instead. B's states
// join T's list; T's labels, sigma, arity and flag bits take B's in.
// Conflicting label maps: the conflict is reported, B freed, T returned.
VANTLE_API NETWORK *splice_net(NETWORK *t, STATE *source, STATE *destination, NETWORK *b, uint32_t label);
// Puts the arcs of the list in front of the state's arcs, in list order:
// copies when copy is 1 (the list stays its owner's), else the cells
// themselves (the list becomes the state's). T's arc count grows by the
// arcs added; the state's deterministic mark and T's claims follow.
VANTLE_API void add_arcs_to_state(NETWORK *t, ARC *arcs, STATE *state, int copy);

VANTLE_END_DECLS

#endif
