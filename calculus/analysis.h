// Network analysis: refusal of compacted operands for operations over a
// net vector.
#ifndef VANTLE_CALCULUS_ANALYSIS_H
#define VANTLE_CALCULUS_ANALYSIS_H

#include "core/network.h"
#include "core/vantle_api.h"

struct NV;

VANTLE_BEGIN_DECLS

// Refuses an operation over a vector that holds a compacted network:
// reports "Cannot apply '%s' to a compacted net. Please uncompact first."
// with the operation's name as an error, frees every distinct network of
// nets once (a network standing in two slots is freed once) and empties
// its slots, and returns the empty-language network (null_fsm). Callers
// pass only the networks they own: an operation asked to work on copies
// passes none of the caller's networks (a null vector is allowed) and
// tests for compaction before it copies anything.
VANTLE_API NETWORK *compacted_nv_error(NV *nets, const char *operation);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_ANALYSIS_H
