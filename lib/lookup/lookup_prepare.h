// The steps of the lookup engine's network preparation that programs take
// themselves: other programs on their own networks, the lookup program on
// the engine's.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_PREPARE_H
#define VANTLE_LIB_LOOKUP_LOOKUP_PREPARE_H

#include <cstdint>

struct NETWORK;

// A compacted network gets its states and arcs back (in the block's
// order), so that every later step reads arc lists; nothing for a network
// that is not compacted.
void uncompact_network(NETWORK *net);
// Vectorizes the network and the networks its insert flags name with the
// threshold, unless one of them holds **VECTOR_EPSILON** in its sigma (the
// dense form, which the searches cannot read) or has a cycle of arcs that
// read nothing on the side the searches read (0 upper, 1 lower, 2 either)
// and would not keep its states (made deterministic, or *ALTCHAIN* chains
// folded), which would change what the searches find: the states
// vectorized.
int vectorize_for_search(NETWORK *net, int32_t threshold, int side);
// Makes the table of LEXNETS' input-side sigmas (each network's own sigma
// when that side has OTHER), the one made before freed first; a probinw
// entry.
void make_lower_sigmas_all_networks(void);

#endif
