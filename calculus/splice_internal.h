// Internal to the library: the splice without its bookkeeping of labels,
// sigma and flag bits, for callers that splice many times into one network
// and bring those up to date once at the end.
#ifndef VANTLE_CALCULUS_SPLICE_INTERNAL_H
#define VANTLE_CALCULUS_SPLICE_INTERNAL_H

#include <cstdint>

#include "core/network.h"

namespace vantle {

// splice_net without the label-map check. finish false: T's labels,
// sigma, arity and has-flags bits are left to the caller.
void splice_core(NETWORK *t, STATE *source, STATE *destination, NETWORK *b, uint32_t label, bool finish);

}  // namespace vantle

#endif
