// Path indexing: for every state, the number of paths from it to a final
// state (a final state counts 1 for its empty path), kept in the state's
// client word as an unsigned 32-bit count; the network's count of paths is
// its start state's. In a network with a reduced label set an arc counts
// as many times as its class has members.
//
// index_net sets NET_PATH_INDEXED (the counts are valid) and NET_LOOP_FREE
// when the walk finds no loop, and clears NET_PATH_INDEXED otherwise. A
// count above 4294967295 is an overflow: counts are no longer added, and
// the result says so. Products and sums are taken in 64 bits, so no count
// wraps unseen.
//
// The walk is depth-first over the arcs with an explicit stack (deep
// networks cost heap memory, not stack): every state is expanded once and
// every arc finished once, O(states + arcs). It uses the states' visit
// marks (2 not yet visited, 1 on the current path, 0 done) while it runs,
// under NET_VISIT_MARKS_DIRTY, and leaves every mark 0.
#ifndef VANTLE_CALCULUS_PATH_INDEX_H
#define VANTLE_CALCULUS_PATH_INDEX_H

#include "core/vantle_api.h"

struct NETWORK;

// Results of index_net and index_paths.
constexpr int PATHS_COUNTED = 0;     // counts valid, no loop
constexpr int PATHS_OVERFLOW = 1;    // a count passed 4294967295
constexpr int PATHS_LOOP = 2;        // a state is reachable from itself
constexpr int PATHS_VIRTUAL = 3;     // a virtual network: nothing done
constexpr int PATHS_UNINDEXED = 4;   // vectorized or compacted (or none): nothing done

VANTLE_BEGIN_DECLS

// Indexes the network. 0: NET_PATH_INDEXED and NET_LOOP_FREE set. 1:
// NET_PATH_INDEXED cleared, NET_LOOP_FREE set. 2: every state's count and
// visit mark cleared, NET_PATH_INDEXED cleared, and NET_LOOP_FREE cleared
// (with the warning "index_net: Net incorrectly marked as loop-free." when
// it was set). 3 for a virtual network and 4 for a vectorized or compacted
// one (their storage holds no client words to count in): untouched. A
// null network is reported and gives 4.
VANTLE_API int index_net(NETWORK *net);
// The walk itself on a network whose states carry visit mark 2 and count
// 0: 0, 1 or 2 as above; touches no network flag.
VANTLE_API int index_paths(NETWORK *net);

VANTLE_END_DECLS

#endif
