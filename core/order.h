// State numbering, state order and arc order.
//
// Output formats and some algorithms want states in a predictable order and
// the arcs of every state sorted. This module numbers the states breadth
// first or depth first from the start state (the numbers go into the
// states' client words), sorts the state list by a comparison, and sorts
// the arcs of every state, recording in NET_ARCS_SORTED whether the order
// suits the network (bimachines want one particular order).
//
// Comparisons have the qsort form: their arguments point at the array
// elements, that is at STATE * (state comparisons) or ARC * (arc
// comparisons). Sorting is stable: elements that compare equal keep their
// list order.
//
// Nothing recurses. Walkers that number states pass over the arcs of a
// virtual state whose arcs are still to be computed, and read a vectorized
// state's destinations through the arc iterator. A compacted network has no
// state list and is returned as it is. Running out of memory ends the
// process through not_enough_memory ("reorder_states", "reorder_arcs").
#ifndef VANTLE_CORE_ORDER_H
#define VANTLE_CORE_ORDER_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;

// Comparisons of two array elements: negative, 0 or positive.
typedef int (*STATE_COMPARISON)(const void *a, const void *b);  // a, b: STATE *const *
typedef int (*ARC_COMPARISON)(const void *a, const void *b);    // a, b: ARC *const *

VANTLE_BEGIN_DECLS

// Numbers the states breadth first from the start state: the start state
// 0, then 1, 2, ... level by level, destinations in arc order. States not
// reachable from the start keep 0. A numbered count that does not fit the
// state count (must be equal for a pruned network, not above it otherwise)
// gives the warning "top_sort_net: Incorrect state count. Difference is
// %d.". Returns net.
VANTLE_API NETWORK *top_sort_net(NETWORK *net);

// Numbers the states depth first from the start state, in preorder: the
// start state 0, the destinations of a state's first arc before those of
// its later arcs. States not reachable from the start keep 0. Uses and
// clears the visit marks. Returns net.
VANTLE_API NETWORK *number_states_depth_first(NETWORK *net);

// Sorts the state list with the comparison (stable). A list that holds more
// or fewer states than the state count says is reported with a warning and
// the count corrected. Returns net.
VANTLE_API NETWORK *reorder_states(NETWORK *net, STATE_COMPARISON comparison);

// States by their client words, ascending (unsigned).
VANTLE_API int state_number_cmp(const void *a, const void *b);

// Sorts the arcs of every state that has two or more (vectorized states are
// left as they are) with the comparison (stable), and sets or clears
// NET_ARCS_SORTED: a left bimachine is sorted for upper_arc_cmp when upper
// sequentialized or lower_arc_cmp when lower sequentialized; a right
// bimachine likewise for upper_arc_id_cmp and lower_arc_id_cmp; any other
// network is sorted whatever the comparison. Shared arc lists cannot be
// reordered: that is a programming error that ends the process. Returns net.
VANTLE_API NETWORK *reorder_arcs(NETWORK *net, ARC_COMPARISON comparison);

// Arc comparisons.
// By the display order of the labels (compare_arc_labels).
VANTLE_API int arc_label_cmp(const void *a, const void *b);
// By the upper or lower symbol of the labels in symbol order.
VANTLE_API int upper_arc_cmp(const void *a, const void *b);
VANTLE_API int lower_arc_cmp(const void *a, const void *b);
// By the upper or lower symbol of the labels in id order.
VANTLE_API int upper_arc_id_cmp(const void *a, const void *b);
VANTLE_API int lower_arc_id_cmp(const void *a, const void *b);

// Symbol order of two symbol ids: EPSILON and DET_EPSILON first (the two
// compare equal to each other), then OTHER, then the other ids ascending,
// ALTCHAIN_SYMBOL last; equal ids compare equal.
VANTLE_API int symbol_order_cmp(uint32_t x, uint32_t y);
// Id order of the upper or lower symbols of two labels: ascending ids,
// ALTCHAIN_SYMBOL last; equal symbols compare equal.
VANTLE_API int upper_id_cmp(uint32_t x, uint32_t y);
VANTLE_API int lower_id_cmp(uint32_t x, uint32_t y);

VANTLE_END_DECLS

#endif
