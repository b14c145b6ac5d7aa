// Label vectors: growable arrays of label ids that hold strings of symbols
// (the input and output of apply, paths of a network, rows of tallies);
// tables of them; the ring that an apply context keeps; and the
// process-wide label list that some readers and compilers fill.
//
// Slots that were never written hold NO_LABEL (0xffffff). Vectors are
// owned by whoever made them and released with free_lab_vector (tables
// with free_lab_vectors, rings with free_lab_vector_ring). Allocation
// failure ends the process through not_enough_memory.
#ifndef VANTLE_CORE_LAB_VECTOR_H
#define VANTLE_CORE_LAB_VECTOR_H

#include <cstdint>
#include <cstdio>

#include "core/containers.h"
#include "core/vantle_api.h"

struct LAB_VECTOR {
  int32_t capacity;  // slots of items
  int32_t length;    // slots 0..length-1 are in use
  uint32_t *items;   // capacity label ids; never-written slots hold NO_LABEL
};

// Made and grown by its users ("MAKE_LAB_VECTOR_TABLE",
// "ASSURE_LAB_VECTOR_TABLE_SPACE"); released by free_lab_vectors.
struct LAB_VECTOR_TABLE {
  int32_t vector_count;   // slots of vectors
  int32_t vector_length;  // capacity each member is made with
  int32_t used;           // members in use
  LAB_VECTOR **vectors;   // vector_count members, each owned by the table
};

// How position moves is the apply context's business.
struct LAB_VECTOR_RING {
  uint32_t position;        // starts at 0
  uint32_t requested_size;  // as given to make_lab_vector_ring
  VECTOR *vector;           // capacity max(requested_size, 1024)
  LAB_VECTOR *labels;       // capacity max(requested_size, 1024)
};

// The first capacity of the process-wide label list and its least growth
// step (it grows by the larger of the step and its capacity).
constexpr int32_t LABEL_LIST_FIRST_CAPACITY = 255;
constexpr int32_t LABEL_LIST_GROWTH = 256;

VANTLE_BEGIN_DECLS

// The process-wide label list: label_vector[0] is the number of entries,
// entries follow from label_vector[1]. Null until the first
// add_label_vector; users empty it by setting the count to 0.
VANTLE_API extern uint32_t *label_vector;
// Entries label_vector has room for (the count word not included).
VANTLE_API extern int32_t label_vector_capacity;

// A vector of capacity length, length 0, every slot NO_LABEL. A length of
// 0 or less is reported; the vector is still made, with capacity 0.
VANTLE_API LAB_VECTOR *make_lab_vector(int32_t length);
// Releases the items and the record; nothing for null.
VANTLE_API void free_lab_vector(LAB_VECTOR *vector);
// Stores id at index, growing the vector to exactly index + 1 slots when
// needed; returns the new length. A negative index is reported and changes
// nothing.
VANTLE_API int32_t set_lab_vector_element(LAB_VECTOR *vector, uint32_t id, int32_t index);
// Appends id, doubling the capacity while length + 1 is at least the
// capacity; returns the new length.
VANTLE_API int32_t append_to_lab_vector(LAB_VECTOR *vector, uint32_t id);
// The same growth; the new last slot is counted but not written.
VANTLE_API int32_t append_empty_to_lab_vector(LAB_VECTOR *vector);
// Prints slots 0..length-1 with print_label (standard output when stream is
// null), skipping NO_LABEL slots; with print-space ON a blank goes before
// every slot after the first, skipped or not.
VANTLE_API void print_lab_vector(const LAB_VECTOR *vector, FILE *stream, int escape);
// Each used member, escaped, followed by a newline.
VANTLE_API void print_lab_vectors(const LAB_VECTOR_TABLE *table, FILE *stream);
// Releases every member, the array and the table; nothing for null.
VANTLE_API void free_lab_vectors(LAB_VECTOR_TABLE *table);

// A ring at position 0 whose vector and label vector have capacity
// max(size, 1024), owned by the caller.
VANTLE_API LAB_VECTOR_RING *make_lab_vector_ring(uint32_t size);
// Releases the ring and both its vectors (not what the vector points to);
// nothing for null.
VANTLE_API void free_lab_vector_ring(LAB_VECTOR_RING *ring);

// Appends id to the process-wide label list, making it on first use.
VANTLE_API void add_label_vector(uint32_t id);

VANTLE_END_DECLS

#endif
