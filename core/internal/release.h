// Internal to the library: the parts of the release of all library memory
// (library/release.h) that each module of the core does for its
// own process-wide records. Each leaves its module as before its first
// use, so that the start-up can make everything again.
#ifndef VANTLE_CORE_INTERNAL_RELEASE_H
#define VANTLE_CORE_INTERNAL_RELEASE_H

namespace vantle {

// Frees every heap of the list of heaps (blocks and records).
void free_heap_list();
// Forget the heaps that free_heap_list freed.
void forget_network_heaps();
void forget_alph_heaps();
void forget_parse_table_heaps();
void forget_arc_vector_heap();
// Frees every stack of the list of stacks.
void free_all_stacks();
// Frees every label map (names, flag records, tables, match arrays, the
// label store) and forgets the current, default, attribute and value maps.
void free_label_maps();
// Frees the process-wide label list.
void free_label_vector_list();
// Closes the in-memory message stream and frees its store.
void close_message_stream();
// The core's part of the release: all of the above, the property names
// and the configuration record; the core's start-up may then run again.
void release_core_memory();

}  // namespace vantle

#endif
