// Flag diacritics across networks: the networks that insert flags name.
//
// An insert flag @I.name@ enters the network defined as name while a
// network is applied; saving a network and building its range maps need
// every network it can enter, and those that they can enter in turn.
#ifndef VANTLE_CALCULUS_FLAG_ELIMINATION_H
#define VANTLE_CALCULUS_FLAG_ELIMINATION_H

#include "core/vantle_api.h"

struct ALPH;
struct VECTOR;

VANTLE_BEGIN_DECLS

// Appends to the vector (made when null; returned, owned by the caller)
// every defined network that an insert flag among the labels names, a
// label itself or a member of a pair, and those that their labels name in
// turn, each network once (a network already in the vector is not added
// again, so a cycle of insert flags ends). A flag whose network is not
// defined is reported (flag_error) and passed over. The labels are put in
// label form; the networks stay their definitions' own. Iterative: the
// depth of nesting costs heap memory, not stack.
VANTLE_API VECTOR *collect_inserted_nets(ALPH *labels, VECTOR *vector);

VANTLE_END_DECLS

#endif
