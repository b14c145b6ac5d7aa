// Net vectors: counted arrays of networks (a cascade, the operands of an
// operation over many networks, the networks of one file, a set of rule
// transducers) and vectors of them.
//
// A vector does not own its networks unless its user says so: putting a
// network in copies nothing, and each free function says whether it frees
// the networks too. A network must not be freed through two vectors. Slots
// may be empty (null). Every function accepts a null vector (the free
// functions do nothing; the others say what they give). Allocation
// failure ends the process through not_enough_memory.
#ifndef VANTLE_CORE_NET_VECTOR_H
#define VANTLE_CORE_NET_VECTOR_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;

// probinw.h lays the same two records out for C programs under the same
// guard, so that either header may come first.
#ifndef VANTLE_NV_RECORDS
#define VANTLE_NV_RECORDS
struct NV {
  int32_t len;      // slots
  NETWORK **nets;   // len networks or nulls; null when len is 0
};

struct NVV {
  int32_t len;  // slots
  NV **nvs;     // len vectors or nulls
};
#endif

VANTLE_BEGIN_DECLS

// n empty slots (no array when n <= 0).
VANTLE_API NV *make_nv(int32_t n);
// One slot holding net.
VANTLE_API NV *net_to_nv(NETWORK *net);
// n more empty slots at the end (nothing for n <= 0).
VANTLE_API void expand_nv(int32_t n, NV *nv);
// Puts net (null allowed) in a new first or last slot; a null vector is
// reported and nothing happens. Amortised O(1) at the back, O(len) at the
// front.
VANTLE_API void nv_push_front(NV *nv, NETWORK *net);
VANTLE_API void nv_push_back(NV *nv, NETWORK *net);
// Removes and returns the network at position, moving the later ones down
// by one. A position outside the vector is reported and gives null.
VANTLE_API NETWORK *nv_extract(int32_t position, NV *nv);
// Appends the nets of from to to and releases from (not its nets);
// returns to, or from when there is no to. Appending a vector to itself
// doubles it and releases nothing.
VANTLE_API NV *nv_append(NV *from, NV *to);
// Reverses the order of the nets in place and returns nv.
VANTLE_API NV *nv_reverse(NV *nv);
// nv itself when no network occurs twice in it; otherwise a new vector of
// each distinct network once, in order of first occurrence (empty slots
// dropped), nv left as it was. The networks are not touched.
VANTLE_API NV *nv_remove_duplicates(NV *nv);
// The array and the record, not the networks.
VANTLE_API void free_nv_only(NV *nv);
// free_network on every network; the slots become empty, the vector stays.
VANTLE_API void free_nv_nets(NV *nv);
// free_network on every network, then the array and the record.
VANTLE_API void free_nv_and_nets(NV *nv);
// Six empty slots.
VANTLE_API NVV *make_nvv(void);
// free_nv_and_nets on every slot, then the array and the record.
VANTLE_API void free_nvv_and_nets(NVV *nvv);
// free_nv_only on every slot, then the array and the record: the networks
// stay (a strategy vector over networks another vector owns).
VANTLE_API void free_nvv_and_nvs_only(NVV *nvv);
// A new vector of the same len holding copy_fsm copies; empty slots stay
// empty.
VANTLE_API NV *copy_nv(NV *nv);

VANTLE_END_DECLS

#endif
