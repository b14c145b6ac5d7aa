// Expansion of OTHER. OTHER on an arc stands for any symbol outside the
// network's sigma; when a network is combined with another that knows more
// symbols, each of its OTHERs must also match those symbols. Every arc with
// OTHER on a side keeps its OTHER form and gains parallel arcs with each
// new symbol in OTHER's place: a symbol substitution of OTHER by the new
// symbols and OTHER itself under the distinct-unknowns rule (substitute.h),
// so x is never placed on both sides of ?:? and ?:? never becomes x.
//
// The networks are changed in place unless copy is asked for; they stay the
// caller's. Running out of memory ends the process.
#ifndef VANTLE_CALCULUS_SIGMA_OTHER_H
#define VANTLE_CALCULUS_SIGMA_OTHER_H

#include "core/alph.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Expands OTHER in net (or in a copy when copy is 1) to every symbol of
// alphabet that net's sigma lacks, leaving out symbols that are not plain
// (tags, built-ins, flag diacritics other than list flags). Returns the
// network worked on; a net without OTHER in its sigma comes back as is.
VANTLE_API NETWORK *expand_other(NETWORK *net, ALPH *alphabet, int copy);
// Expands OTHER in each network that has it to the symbols that only the
// other network knows.
VANTLE_API void harmonize_sigmas(NETWORK *net1, NETWORK *net2);
// 1 when harmonize_sigmas would change net against other: net has OTHER
// and other's sigma names a symbol that net's lacks.
VANTLE_API int sigma_widened_by(NETWORK *net, NETWORK *other);
// 1 when removing EPSILON arcs could change net: an arc reads EPSILON, or
// its arcs are stored otherwise than in plain lists (shared, vectors,
// compacted, virtual) and the network does not claim to be EPSILON-free.
VANTLE_API int may_have_epsilon_arcs(NETWORK *net);

VANTLE_END_DECLS

#endif
