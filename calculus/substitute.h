// Symbol and label substitution.
//
// Substitution rewrites the arcs that carry a symbol (on any side of a
// label: symbol substitution) or a whole label (label substitution): each
// such arc stands for one arc per substitute, or is removed with every path
// through it when there are no substitutes. In a pair label every position
// that holds the symbol takes every substitute, in all combinations; a
// pair whose members become equal collapses to that symbol (a:a is a).
//
// The distinct-unknowns rule (asked for by OTHER expansion and the
// regular-expression operator, and active only when the symbol is OTHER):
// OTHER on two positions of a label stands for two different unknown
// symbols, so a new symbol is never placed on a position when the same
// symbol stands on another position of the label (?:? widened with x gives
// ?:?, ?:x and x:?, never x).
//
// Both run with the network's label map current and restore the previous
// one. A network with a reduced label set is restored first and reduced
// again afterwards. The cost is linear in the arcs looked at and made.
//
// Claims: a state whose arcs now hold one label twice, or an EPSILON arc,
// loses its deterministic mark; the network loses deterministic and
// minimized when EPSILON is a substitute or the substitutes overlap the
// rest of its sigma (labels, in label mode), completed whenever an arc
// changes, pruned when arcs are removed. Running out of memory ends the
// process.
#ifndef VANTLE_CALCULUS_SUBSTITUTE_H
#define VANTLE_CALCULUS_SUBSTITUTE_H

#include <cstdint>

#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;

VANTLE_BEGIN_DECLS

// Replaces symbol (label mode 1: the whole label) by the substitutes in
// net, or in a copy under copy 1, and returns the network worked on. No
// substitutes (null or empty): the arcs go and the network is pruned. A
// symbol that is not in the network's sigma or labels (other than EPSILON)
// changes nothing. The substitutes are brought into label form.
// Refusals, after which the result is net itself under copy 0 and an
// unchanged copy under copy 1: a label-map conflict (reported by
// check_current_label_map) when the symbol or a substitute is not built
// in; in symbol mode a pair among the substitutes ("Cannot substitute an
// fstpair.", a warning) or a pair symbol with substitutes ("Cannot
// substitute for an fstpair.", a warning; without substitutes the pair's
// arcs are still removed). Null net: reported, null.
VANTLE_API NETWORK *substitute_symbol(NETWORK *net, ALPH *substitutes, uint32_t symbol, int copy, int label_mode,
                                      int distinct);

// Replaces every arc labelled label by one arc per substitute (label
// form), in place; no substitutes removes them. The labels, sigma and
// arity follow. Minimizes the result when the setting minimal is ON.
// Returns net (unchanged after a label-map conflict).
VANTLE_API NETWORK *substitute_label(ALPH *substitutes, NETWORK *net, uint32_t label);

// 1 when symbol is a side of a pair label of the alphabet; 0 otherwise and
// when symbol is itself a pair. The alphabet keeps its form.
VANTLE_API int symbol_in_pair_labels_p(uint32_t symbol, const ALPH *alphabet);

VANTLE_END_DECLS

#endif
