// What the union and the concatenation of networks share
// (union_concat.cc, concat.cc): the claims each keeps, and the steps that
// ready their operands. Internal to the calculus.
#ifndef VANTLE_CALCULUS_INTERNAL_UNION_CONCAT_SHARED_H
#define VANTLE_CALCULUS_INTERNAL_UNION_CONCAT_SHARED_H

#include "core/flags.h"
#include "core/net_vector.h"
#include "core/network.h"

namespace vantle::union_concat {

constexpr NET_FLAGS kHasFlags = NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;
// Claims that hold of a union or a concatenation when they hold of both
// operands: neither operation makes a cycle that was not in an operand, nor
// a useless state, nor an EPSILON arc.
constexpr NET_FLAGS kBothKeep = NET_PRUNED | NET_COMPLETED | NET_LOOP_FREE | NET_EPSILON_FREE |
                                NET_CLOSED_SIGMA | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED |
                                NET_LOWER_SIDE_UNBOUNDED;
// Marks that the result has when either operand has them.
constexpr NET_FLAGS kEitherKeep = NET_HAS_ARC_USER_POINTER | NET_VISIT_MARKS_DIRTY | kHasFlags;
// What the first operand keeps of its own.
constexpr NET_FLAGS kOwnKeep = NET_IN_USE | NET_PAIR_SIGMA;

// After prune_fsm: the network accepts nothing exactly when its start state
// is not final and has no arcs.
bool accepts_nothing(const NETWORK *net);
// Flagged optimized, or with an *ALTCHAIN* arc.
bool optimized_p(NETWORK *net);
// The result is no defined network and has no name or type of its own.
void strip_names(NETWORK *net);
// A network in standard storage that the operation owns: a plain copy of a
// network with shared arc lists (the shared one is freed when owned).
NETWORK *unshared(NETWORK *net, bool owned);
// Frees every distinct network of the vector once.
void free_distinct(NV *nets);
// Whether any of the networks is compacted.
bool any_compacted(const NV *nets);

}  // namespace vantle::union_concat

#endif  // VANTLE_CALCULUS_INTERNAL_UNION_CONCAT_SHARED_H
