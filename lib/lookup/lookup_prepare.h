// The steps of the lookup engine's network preparation that other
// programs take on their own networks too.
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
// dense form, which the searches cannot read): the states vectorized.
int vectorize_unless_dense(NETWORK *net, int32_t threshold);

#endif
