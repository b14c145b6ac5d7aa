// Rewriting the word-final tags of a lexical transducer into tag sequences
// over the surface side.
//
// A tag is a multi-character symbol: an atomic symbol whose name has two or
// more characters and which is not EPSILON, OTHER, *ALTCHAIN* or a flag
// diacritic. An arc carries a tag when the upper symbol of its label (the
// label itself when atomic) is one. The input must end every path with its
// tag: after an arc that carries a tag, a path may go on only through arcs
// whose upper symbol is EPSILON, *ALTCHAIN* or a flag diacritic, and every
// arc into a final state must lead to a final state without arcs.
//
// The rewrite moves every tag to the end of its paths, projects the
// network to its lower side (a tag paired with a surface symbol x becomes x
// followed by the tag; a tag paired with EPSILON stays a pair), and then
// gathers all the word-final arcs that leave one state into one chain in
// label order (compare_arc_labels): two paths that spell the same word and
// differ in their final tags become one path, the word followed by every
// tag. DUMMY_SYMBOL marks the gathered arcs while the rewrite runs and is
// gone from the result's labels and sigma.
//
// Costs: each step is linear in the network, plus the minimizations that
// follow the steps; moving the tags copies, for every tag arc followed by
// more arcs, the part of the network its destination reaches.
#ifndef VANTLE_CALCULUS_MULTICHAR_TAGS_H
#define VANTLE_CALCULUS_MULTICHAR_TAGS_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;

VANTLE_BEGIN_DECLS

// Rewrites net in place and returns it, minimized. When net is not in the
// required format it is freed and the result is a new empty-language
// network: after the warning "Network not in correct format. Cannot
// proceed." when a tag is followed by another upper symbol, or after the
// error "Network not in correct format (<label> <label>)" naming an arc into
// a final state that has arcs, and that state's first arc. Null: null.
VANTLE_API NETWORK *rewrite_multichar_arcs(NETWORK *net);

// 1 when the symbol is a tag in the sense above (current label map).
VANTLE_API int multichar_symbol_p(uint32_t id);

VANTLE_END_DECLS

#endif
