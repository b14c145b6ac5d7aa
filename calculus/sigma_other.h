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

VANTLE_END_DECLS

#endif
