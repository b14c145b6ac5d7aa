/*
 * Checks growable arrays of label ids, their printing, the rings built on them and the
 * process-wide label list. The tests build vectors through the library's functions and then read
 * the struct fields directly, so a change in growth policy or slot filling shows up here. Vectors,
 * tables and rings go back through their free functions, while the label list is shared state and
 * is emptied instead.
 */
#include "core/lab_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/label_map.h"
#include "core/memory.h"
#include "tests/core/label_test_util.h"

namespace {

using label_test::LabelTest;
using text_test::Capture;
using text_test::errors_seen;

// Copies up to capacity, not length, so comparisons also cover the slots past the end, which must
// hold NO_LABEL.
std::vector<uint32_t> Slots(const LAB_VECTOR *vector) {
  return std::vector<uint32_t>(vector->items, vector->items + vector->capacity);
}

constexpr uint32_t N = NO_LABEL;

TEST_F(LabelTest, LabVectorGrowth) {
  struct Case {
    const char *what;
    int32_t capacity;
    std::vector<uint32_t> appended;      // appended before the step
    int32_t set_index;                   // -1: append 9 instead
    int32_t want_capacity;
    int32_t want_length;
    std::vector<uint32_t> want_slots;
  };
  // Appending doubles the capacity once the new length reaches it: 3 labels plus the 9 fill 4
  // slots, so the capacity becomes 8. Setting grows just to index + 1, so index 9 gives 10, and
  // the skipped slots read NO_LABEL.
  const std::vector<Case> cases = {
      {"append to 3 of 4 doubles", 4, {1, 2, 3}, -1, 8, 4, {1, 2, 3, 9, N, N, N, N}},
      {"append to 1 of 4 keeps", 4, {1}, -1, 4, 2, {1, 9, N, N}},
      {"append to 0 of 1 doubles", 1, {}, -1, 2, 1, {9, N}},
      {"set past the end grows exactly", 4, {1}, 9, 10, 10, {1, N, N, N, N, N, N, N, N, 9}},
      {"set inside keeps capacity", 4, {1, 2}, 1, 4, 2, {1, 9, N, N}},
      {"set beyond length inside", 4, {}, 2, 4, 3, {N, N, 9, N}},
  };
  for (const Case &c : cases) {
    LAB_VECTOR *vector = make_lab_vector(c.capacity);
    for (uint32_t id : c.appended) append_to_lab_vector(vector, id);
    const int32_t length = c.set_index < 0 ? append_to_lab_vector(vector, 9)
                                           : set_lab_vector_element(vector, 9, c.set_index);
    EXPECT_EQ(length, c.want_length) << c.what;
    EXPECT_EQ(vector->length, c.want_length) << c.what;
    EXPECT_EQ(vector->capacity, c.want_capacity) << c.what;
    EXPECT_EQ(Slots(vector), c.want_slots) << c.what;
    free_lab_vector(vector);
  }
}

TEST_F(LabelTest, LabVectorOddSizes) {
  // A non-positive length is reported; the vector is still usable.
  LAB_VECTOR *vector = make_lab_vector(0);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "In MAKE_LAB_VECTOR: Length is negative or zero: 0");
  EXPECT_EQ(vector->capacity, 0);
  EXPECT_EQ(append_to_lab_vector(vector, 7), 1);
  EXPECT_EQ(append_empty_to_lab_vector(vector), 2);
  EXPECT_EQ(vector->items[0], 7u);
  EXPECT_EQ(vector->items[1], N);
  EXPECT_GT(vector->capacity, 2);
  // A negative index is refused.
  EXPECT_EQ(set_lab_vector_element(vector, 5, -1), 2);
  EXPECT_EQ(errors_seen.size(), 2u);
  free_lab_vector(vector);
}

TEST_F(LabelTest, PrintLabVector) {
  const uint32_t a = Sym("a"), b = Sym("b");
  LAB_VECTOR *vector = make_lab_vector(2);
  append_to_lab_vector(vector, a);
  append_empty_to_lab_vector(vector);
  append_to_lab_vector(vector, b);
  append_to_lab_vector(vector, Pair(a, EPSILON));
  // The empty slot prints nothing but keeps its separator, hence the two blanks between a and b
  // once print_space is on.
  EXPECT_EQ(Capture([&](FILE *out) { print_lab_vector(vector, out, 0); }), "aba:0");
  fsm_settings.print_space = 1;
  EXPECT_EQ(Capture([&](FILE *out) { print_lab_vector(vector, out, 0); }), "a  b a:0");

  auto *table = static_cast<LAB_VECTOR_TABLE *>(vantle_calloc(1, sizeof(LAB_VECTOR_TABLE), "test"));
  // Printing stops at used, while freeing runs to vector_count, so slot 2 needs a vector too. The
  // table takes over the first vector, which is therefore not freed separately.
  table->vector_count = 3;
  table->used = 2;
  table->vectors = static_cast<LAB_VECTOR **>(vantle_calloc(3, sizeof(LAB_VECTOR *), "test"));
  table->vectors[0] = vector;
  table->vectors[1] = make_lab_vector(1);
  append_to_lab_vector(table->vectors[1], '0');
  table->vectors[2] = make_lab_vector(4);  // unused member, freed all the same
  EXPECT_EQ(Capture([&](FILE *out) { print_lab_vectors(table, out); }), "a  b a:0\n\"0\"\n");
  free_lab_vectors(table);
  free_lab_vectors(nullptr);
}

TEST_F(LabelTest, LabVectorRing) {
  struct Case {
    uint32_t size;
    int32_t capacity;
  };
  // The capacity is the larger of the request and 1024, while requested_size keeps the caller's
  // figure.
  for (const Case &c : std::vector<Case>{{10, 1024}, {1024, 1024}, {5000, 5000}}) {
    LAB_VECTOR_RING *ring = make_lab_vector_ring(c.size);
    EXPECT_EQ(ring->position, 0u);
    EXPECT_EQ(ring->requested_size, c.size);
    EXPECT_EQ(ring->vector->capacity, c.capacity);
    EXPECT_EQ(ring->labels->capacity, c.capacity);
    EXPECT_EQ(ring->labels->length, 0);
    free_lab_vector_ring(ring);
  }
}

TEST_F(LabelTest, ProcessLabelList) {
  // Slot 0 holds the entry count and labels start at slot 1, so writing 0 empties the list. The
  // pointer may still be null if nothing has been added yet.
  if (label_vector != nullptr) label_vector[0] = 0;
  for (uint32_t i = 0; i < 1000; i++) add_label_vector(i + 5);
  ASSERT_NE(label_vector, nullptr);
  EXPECT_EQ(label_vector[0], 1000u);
  EXPECT_GE(label_vector_capacity, 1000);
  for (uint32_t i = 0; i < 1000; i++) ASSERT_EQ(label_vector[i + 1], i + 5);
  label_vector[0] = 0;  // emptied by its users
  add_label_vector(42);
  EXPECT_EQ(label_vector[0], 1u);
  EXPECT_EQ(label_vector[1], 42u);
}

}  // namespace
