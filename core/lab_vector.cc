/*
 * Stores strings of label ids in growable arrays, and prints and releases them. Writers go through
 * set_lab_vector_element or the two append functions, which first make room through
 * resize_lab_vector, so that slots past the old capacity hold NO_LABEL before the length can reach
 * them. Writers and printers report a null argument and return, while the release functions accept
 * null silently. The process-wide list is separate: a bare array whose first word is its count,
 * grown by add_label_vector without filling the new slots.
 */
#include "core/lab_vector.h"

#include <cstdint>

#include "core/internal/release.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"

uint32_t *label_vector = nullptr;
int32_t label_vector_capacity = 0;

namespace {

bool null_argument(const void *pointer, const char *function_name) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function_name);
  return true;
}

void fill_empty(uint32_t *items, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; i++) items[i] = NO_LABEL;
}

void resize_lab_vector(LAB_VECTOR *vector, int64_t capacity) {
  // The capacity arrives as 64 bits so that an index of INT32_MAX, which asks for 2147483648
  // slots, is caught here instead of wrapping to a negative number.
  if (capacity > INT32_MAX) not_enough_memory("EXTEND_LAB_VECTOR");
  vector->items = static_cast<uint32_t *>(
      vantle_realloc(vector->items, static_cast<size_t>(capacity) * sizeof(uint32_t), "EXTEND_LAB_VECTOR"));
  // The added slots alone are filled, so vector->capacity must still hold the old value at this
  // point.
  fill_empty(vector->items, vector->capacity, capacity);
  vector->capacity = static_cast<int32_t>(capacity);
}

// Grows by doubling until length + 1 is below the capacity. A vector made
// with capacity 0 starts from one slot, so that doubling terminates.
void assure_append_room(LAB_VECTOR *vector) {
  // The test keeps one slot spare after an append: with capacity 4 and length 3, need is 4 and the
  // vector grows to 8. From capacity 0 the doubling starts at 1 and gives 2.
  int64_t need = static_cast<int64_t>(vector->length) + 1;
  if (need < vector->capacity) return;
  int64_t capacity = vector->capacity > 0 ? vector->capacity : 1;
  while (need >= capacity) capacity *= 2;
  resize_lab_vector(vector, capacity);
}

}  // namespace

LAB_VECTOR *make_lab_vector(int32_t length) {
  if (length <= 0) {
    report_error("In %s: Length is negative or zero: %d", "MAKE_LAB_VECTOR", length);
    length = 0;
  }
  auto *vector = static_cast<LAB_VECTOR *>(vantle_malloc(sizeof(LAB_VECTOR), "MAKE_LAB_VECTOR"));
  vector->capacity = length;
  vector->length = 0;
  vector->items = nullptr;
  // With capacity 0 the items stay null, and the first write gets them through vantle_realloc.
  if (length > 0) {
    vector->items =
        static_cast<uint32_t *>(vantle_malloc(static_cast<size_t>(length) * sizeof(uint32_t), "MAKE_LAB_VECTOR"));
    fill_empty(vector->items, 0, length);
  }
  return vector;
}

void free_lab_vector(LAB_VECTOR *vector) {
  if (vector == nullptr) return;
  vantle_free(vector->items);
  vantle_free(vector);
}

int32_t set_lab_vector_element(LAB_VECTOR *vector, uint32_t id, int32_t index) {
  if (null_argument(vector, "set_lab_vector_element")) return 0;
  if (index < 0) {
    report_error("set_lab_vector_element: Negative index: %d", index);
    return vector->length;
  }
  if (index >= vector->capacity) resize_lab_vector(vector, static_cast<int64_t>(index) + 1);
  vector->items[index] = id;
  // Skipped slots count too: index 6 on a vector of length 2 gives length 7, and slots in between
  // that were never written read NO_LABEL. Since index is below the capacity here, index + 1
  // cannot overflow.
  if (vector->length < index + 1) vector->length = index + 1;
  return vector->length;
}

int32_t append_to_lab_vector(LAB_VECTOR *vector, uint32_t id) {
  if (null_argument(vector, "append_to_lab_vector")) return 0;
  assure_append_room(vector);
  vector->items[vector->length] = id;
  return ++vector->length;
}

int32_t append_empty_to_lab_vector(LAB_VECTOR *vector) {
  if (null_argument(vector, "append_empty_to_lab_vector")) return 0;
  assure_append_room(vector);
  // The slot keeps what it held, which is NO_LABEL when nothing was stored there before.
  return ++vector->length;
}

void print_lab_vector(const LAB_VECTOR *vector, FILE *stream, int escape) {
  if (null_argument(vector, "print_lab_vector")) return;
  if (stream == nullptr) stream = stdout;
  for (int32_t i = 0; i < vector->length; i++) {
    if (i > 0 && fsm_settings.print_space) fsm_fprintf(stream, " ");
    if (vector->items[i] != NO_LABEL) print_label(vector->items[i], stream, escape);
  }
}

void print_lab_vectors(const LAB_VECTOR_TABLE *table, FILE *stream) {
  if (null_argument(table, "print_lab_vectors")) return;
  if (stream == nullptr) stream = stdout;
  for (int32_t i = 0; i < table->used; i++) {
    print_lab_vector(table->vectors[i], stream, 1);
    fsm_fprintf(stream, "\n");
  }
}

void free_lab_vectors(LAB_VECTOR_TABLE *table) {
  if (table == nullptr) return;
  // Goes by vector_count rather than used, because the table also owns the members past the used
  // ones; free_lab_vector passes over null members.
  if (table->vectors != nullptr)
    for (int32_t i = 0; i < table->vector_count; i++) free_lab_vector(table->vectors[i]);
  vantle_free(table->vectors);
  vantle_free(table);
}

LAB_VECTOR_RING *make_lab_vector_ring(uint32_t size) {
  auto *ring = static_cast<LAB_VECTOR_RING *>(vantle_malloc(sizeof(LAB_VECTOR_RING), "MAKE_LAB_VECTOR_RING"));
  // A size above INT32_MAX is cut to it before the cast, while requested_size keeps the number as
  // given.
  const int32_t capacity = size > 1024 ? static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size) : 1024;
  ring->position = 0;
  ring->requested_size = size;
  ring->vector = make_vector(capacity);
  ring->labels = make_lab_vector(capacity);
  return ring;
}

void free_lab_vector_ring(LAB_VECTOR_RING *ring) {
  if (ring == nullptr) return;
  free_vector(ring->vector);
  free_lab_vector(ring->labels);
  vantle_free(ring);
}

void add_label_vector(uint32_t id) {
  if (label_vector == nullptr) {
    label_vector = static_cast<uint32_t *>(
        vantle_malloc((static_cast<size_t>(LABEL_LIST_FIRST_CAPACITY) + 1) * sizeof(uint32_t), "INIT_LAB_VECTOR"));
    label_vector[0] = 0;
    label_vector_capacity = LABEL_LIST_FIRST_CAPACITY;
  }
  // A full list of 255 grows by 256 to 511, then by 511 to 1022. Each allocation has one word more
  // than the capacity, for the count in front.
  if (label_vector[0] >= static_cast<uint32_t>(label_vector_capacity)) {
    // At least 256 more entries, and at least as many as it has, so that
    // long lists are not copied over and over.
    const int64_t step = label_vector_capacity > LABEL_LIST_GROWTH ? label_vector_capacity : LABEL_LIST_GROWTH;
    const int64_t capacity = static_cast<int64_t>(label_vector_capacity) + step;
    if (capacity >= INT32_MAX) not_enough_memory("ADD_LABEL_VECTOR");
    label_vector = static_cast<uint32_t *>(vantle_realloc(
        label_vector, (static_cast<size_t>(capacity) + 1) * sizeof(uint32_t), "ADD_LABEL_VECTOR"));
    label_vector_capacity = static_cast<int32_t>(capacity);
  }
  // The count is raised first and then serves as the index, so the first entry lands at 1.
  label_vector[++label_vector[0]] = id;
}

void vantle::free_label_vector_list() {
  vantle_free(label_vector);
  label_vector = nullptr;
  label_vector_capacity = 0;
}
