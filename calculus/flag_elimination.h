// Flag diacritics across networks: the networks that insert flags name,
// and the elimination of flags, which compiles their run-time checks into
// the network itself.
//
// An insert flag @I.name@ enters the network defined as name while a
// network is applied; saving a network and building its range maps need
// every network it can enter, and those that they can enter in turn.
//
// Eliminating an attribute removes the paths whose flags of that attribute
// would fail, by composition with a constraint network (an automaton in
// which flags are ordinary symbols, composed with flags as ordinary
// symbols), and turns those flags into EPSILON. Insert flags are replaced
// by the networks they name; list flags (L, X) by the symbols they match.
// An insert flag whose network is not defined, or contains the flag itself,
// stays in the network. An attribute with an E flag or an unknown action is
// reported and left as it is. These functions may return a network other
// than their argument (composition consumes it): go on with the returned
// one.
#ifndef VANTLE_CALCULUS_FLAG_ELIMINATION_H
#define VANTLE_CALCULUS_FLAG_ELIMINATION_H

#include <cstdint>

#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;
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
// Eliminates the flags of the network (a copy under copy 1): insert flags
// first, pass after pass while a pass still replaces some; then every
// other attribute (lists_only 1: only L and X flags). minimize 1
// minimizes the result. A compacted network: the error "Cannot eliminate
// flags from a compacted net.\n    Please uncompact first.", returned as it
// is.
VANTLE_API NETWORK *eliminate_flags(NETWORK *net, int copy, int minimize, int lists_only);
// Eliminates the attribute from the network and from every defined network
// that its insert flags name (those are updated in place, keeping their
// definitions); returns the network's result.
VANTLE_API NETWORK *eliminate_flag_attribute_with_inserted(NETWORK *net, int32_t attribute, int minimize);
// Eliminates one attribute from one network (consumed) and returns the
// result; the network itself when the attribute does not occur in it.
VANTLE_API NETWORK *eliminate_flag_attribute(NETWORK *net, int32_t attribute, int minimize);
// Moves every flag that stands on one side of a pair onto an arc of its
// own: u:@F@ becomes u:0 then @F@, @F@:l becomes 0:l then @F@. A pair with
// flags on both sides is reported and kept. Rewrites the network in place
// (minimized when something changed) and returns it.
VANTLE_API NETWORK *flag_diacritics_two_sided(NETWORK *net);

VANTLE_END_DECLS

#endif
