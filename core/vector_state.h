// Vector records of vectorized states.
//
// Vectorizing a deterministic network replaces the arc list of each busy
// state by a table of destinations indexed by the position of a label in
// the network's vectorized label list, so that the arc of a label is found
// in one step. The state then carries STATE_VECTORIZED and holds its
// ARC_VECTOR in its arcs field; the network carries NET_HAS_ARC_VECTORS.
//
// Storage: an ARC_VECTOR is a cell of the process-wide heap "Arc vectors"
// (made on first use); its destination table is a cell of the network's
// private heap "Net arc vectors" (one table of vectorized_label_count
// pointers a cell); its four label lists are label-form alphabets owned by
// the record. free_state_vector releases all of it; free_network calls it
// for every vectorized state.
#ifndef VANTLE_CORE_VECTOR_STATE_H
#define VANTLE_CORE_VECTOR_STATE_H

#include <cstdint>

#include "core/alph.h"
#include "core/network.h"
#include "core/vantle_api.h"

struct ARC_VECTOR {
  STATE **destinations;        // one destination per label position, null where the state has no such arc
  ALPH *upper_epsilon_labels;  // labels of its arcs whose upper side is EPSILON, in arc order (repeats kept)
  ALPH *lower_epsilon_labels;  // labels whose lower side is EPSILON and upper side is not
  ALPH *upper_flag_labels;     // labels whose upper side is a flag diacritic (networks with flags)
  ALPH *lower_flag_labels;     // labels whose lower side is a flag diacritic (networks with flags)
};

VANTLE_BEGIN_DECLS

// Builds the vector record of one state of a deterministic network and
// leaves it in the state's client word; installing it in place of the arc
// list is the caller's job. position_map maps a label id to its position
// (NO_LABEL for none); label_count is the number of positions. A state
// already vectorized is left alone. Makes the network's private heap when
// it has none. *ALTCHAIN* arcs that end a list continue with the arcs of
// their destination (or copy its table when it has one).
VANTLE_API void make_vector_state(STATE *state, NETWORK *net, const ALPH *position_map, int32_t label_count);

// Returns the destination table to the network's private heap, frees the
// four label lists and returns the record to "Arc vectors".
VANTLE_API void free_state_vector(NETWORK *net, ARC_VECTOR *vector);

VANTLE_END_DECLS

#endif
