// Internal to the library: the insert-flag passes of flag elimination, for
// composition, which expands insert flags before matching.
#ifndef VANTLE_CALCULUS_FLAG_ELIMINATION_INTERNAL_H
#define VANTLE_CALCULUS_FLAG_ELIMINATION_INTERNAL_H

#include "core/network.h"

namespace vantle {

// 1 when a label of the network is, or holds on a side, an insert flag.
bool has_insert_flags(NETWORK *net);
// Replaces insert flags by the networks they name, pass after pass while a
// pass still changes the insert flags left (undefined or recursive ones
// stay). The network is consumed; go on with the returned one.
NETWORK *eliminate_insert_flag_passes(NETWORK *net);

}  // namespace vantle

#endif
