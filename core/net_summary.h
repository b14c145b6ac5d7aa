// Network summaries and the printing of compacted networks.
//
// After most commands the interactive tool prints a one-line summary of a
// network: its memory size, its state and arc counts and its number of
// paths. Memory sizes use fixed per-record figures (16 bytes a state, 12 an
// arc, 4 an alphabet slot and 16 an alphabet record, 4 a destination slot
// of a vectorized state), so that the same network prints the same size on
// every host; sizes are summed in 64 bits.
//
// A compacted network has no states to list: print_compacted_net decodes
// its block (compact_net.h) through the module-level decoders, numbers the
// states in the order a depth-first walk from the start meets them (the
// start is s0) and prints one line a state.
//
// Output goes through fsm_fprintf (summaries) and the output line buffer
// (compacted networks, standard output); a null stream is standard output.
#ifndef VANTLE_CORE_NET_SUMMARY_H
#define VANTLE_CORE_NET_SUMMARY_H

#include <cstdint>
#include <cstdio>

#include "core/compact_net.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Bytes a network takes, by the fixed figures: a virtual network by
// virtual_net_memory_size; otherwise 4 per slot of the capacity of its
// sigma and of its labels + 16 each (when present); a compacted network
// adds its block's size; any other 16 per state and 12 per arc, and a
// vectorized one 4 per destination slot of every vectorized state. Null: 0.
VANTLE_API uint64_t net_memory_size(NETWORK *net);
// 16 per state + 12 per arc + 4 per slot of the sigma's capacity + 16, the
// virtual record's state store (44 bytes; with a state heap 64 + 44 and,
// for each block, 16 per cell + 8), and net_memory_size of the operands.
VANTLE_API uint64_t virtual_net_memory_size(NETWORK *net);
// "%.1f Gb" (from 1000000001 bytes), "%.1f Mb" (from 1000001), "%.1f Kb"
// (from 1001) or "%d bytes".
VANTLE_API void print_byte_size(uint64_t size, FILE *stream);
// The summary line: the size, ". %lld state%s, %lld arc%s", then (unless
// the network is vectorized or compacted, after index_net) ", more than
// 4294967295 paths", ", Circular", ", Virtual" or ", %llu path%s"; then
// ". Compacted.\n" or ".\n"; then " Label Map: %s.\n" when the network's
// map is not the Default map. Indexing leaves the path counts in the
// states' client words. Null network: nothing.
VANTLE_API void print_net_size(FILE *stream, NETWORK *net);
// Moves the start state to the head of the state list, keeping the order
// of the others (the sorted_states claim goes when the order changes).
VANTLE_API void start_state_first(NETWORK *net);

// Prints every state reachable from the start of a compacted network, one
// line each, to standard output; see compact_net.h for corrupt blocks (the
// printing stops at the first, after its report). Other networks: nothing.
VANTLE_API void print_compacted_net(NETWORK *net);
// Gives the record the next number of the module's counter (0 first; the
// printing of a compacted network restarts it).
VANTLE_API void number_compact_state(COMPACT_STATE *state);
// One state line through the module-level decoders: "s3: " (fs for a
// final state) padded to 6 characters, then each arc as "label -> name"
// followed by "," or, after the last, "."; "(no arcs)" for a state without
// arcs. Lines wrap at column 72.
VANTLE_API void print_compact_state(COMPACT_STATE *state);

VANTLE_END_DECLS

#endif
