// Arc vectorisation: replaces the arc lists of busy states by tables.
//
// Two forms, chosen per group of networks (a network and the networks its
// insert flags name):
//   - arc-vector form (deterministic networks): every state with at least
//     N arcs gets an ARC_VECTOR (vector_state.h) whose destination table is
//     indexed by the position of a label in the network's label list. The
//     network's compacted_labels holds the position map (label id ->
//     position, NO_LABEL for none), vectorized_labels the labels by
//     position, vectorized_label_count their number, and private_heap the
//     tables ("Net arc vectors").
//   - dense form (a group where some network's sigma holds
//     **VECTOR_EPSILON**): only the destinations of **VECTOR_EPSILON** arcs
//     are converted, each into a DENSE_VECTOR of 32-bit words allocated
//     with the C allocator: word 0 the word count (max - min + 3), word 1
//     the base (min - 2), word (id - base) for input ids min..max the
//     destination's number in the network's state list counted from 1
//     (0: no arc), with DENSE_SINGLE_SYMBOL set when the arc's label is a
//     single symbol. The apply engines never read this form; lookup leaves
//     such networks as they are.
//
// N is the integer property VECTORIZE-N of the network when it has one,
// else the threshold given (below 1 counts as 1). The library setting
// vectorize-n (default 50) is the threshold the lexicon compiler uses.
//
// Arc counts: an *ALTCHAIN* arc that ends a list counts as one arc and the
// count goes on with its destination's arcs (optimized networks). A
// second vectorisation finds NET_HAS_ARC_VECTORS set and changes nothing.
// The arc and state counts of a network fall with every arc given up and
// state removed. Out of memory ends the process ("make_vector_state",
// "MAKE_ALPH", "VECTORIZE_NET", "MAKE_VECTOR").
#ifndef VANTLE_CALCULUS_VECTORIZE_H
#define VANTLE_CALCULUS_VECTORIZE_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;
struct NV;
struct VECTOR;

// The flag of a dense-vector word whose arc has a single-symbol label.
constexpr uint32_t DENSE_SINGLE_SYMBOL = 0x80000000u;

VANTLE_BEGIN_DECLS

// The library setting vectorize-n (default 50) and its setter.
VANTLE_API int32_t vectorize_n_setting(void);
VANTLE_API void set_vectorize_n_setting(int32_t value);

// Vectorizes net and every network its insert flags name. When some of
// them has **VECTOR_EPSILON** in its sigma, all go to the dense form;
// otherwise each is made deterministic (determinize_fsm in place) and gets
// the arc-vector form with threshold standing for vectorize-n. Returns the
// states converted, summed. Null: 0.
VANTLE_API int vectorize_dense_states_of_net(NETWORK *net, int32_t threshold);
// 1 when the sigma of some network of the vector (items are NETWORK *)
// holds **VECTOR_EPSILON**.
VANTLE_API int vector_epsilon_in_nv_p(const VECTOR *nets);
// N for the threshold given (a state with N arcs or more is vectorized).
VANTLE_API int32_t vectorize_threshold(NETWORK *net, int32_t threshold);
// Arc-vector form of one network with the threshold (VECTORIZE-N wins):
// the states counted as vectorised. A non-deterministic network gives
// "Can't vectorize a non-deterministic network." and 0.
VANTLE_API int vectorize_net(NETWORK *net, int32_t threshold);
// vectorize_dense_net over the vector's networks, summed.
VANTLE_API int vectorize_nv_nets(const VECTOR *nets);
// Dense form of one network: the dense vectors made (1 when one could not
// be allocated; states converted before keep theirs).
VANTLE_API int vectorize_dense_net(NETWORK *net);
// For the lexicon compiler: every network of rules gets its labels in label
// form, sorted by compare_arc_labels, then vectorize_dense_states_of_net
// with vectorize-n; networks with one label set thus get one position map.
VANTLE_API int vectorize_rule_nets(NV *rules);

VANTLE_END_DECLS

#endif
