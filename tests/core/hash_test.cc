/*
 * Tests the hash table in its two kinds: growable, made with a caller's entry heap, and fixed,
 * made with a null heap and given one of its own. Integers cast to pointers serve as keys and
 * values, and the hash and compare functions passed to each call decide the bucket and the place
 * in its chain. The tests fill a table through put, then check it through get, remove, walk and
 * the iterator, and also read bucket counts and chains straight from the struct. The last test
 * runs both kinds against a std::map.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "core/hash.h"
#include "core/heap.h"
#include "tests/core/test_support.h"

namespace {

using HashTest = CoreTest;

// The number itself is the pointer's value, so these keys and values must not be dereferenced.
void *as_key(uintptr_t n) { return reinterpret_cast<void *>(n); }
uintptr_t as_number(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// Keeps the low 32 bits; the keys here are far smaller, so the hash equals the key and its bucket
// is key % bucket_count.
uint32_t identity_hash(const void *key) { return static_cast<uint32_t>(as_number(key)); }
uint32_t constant_hash(const void *) { return 42; }
// Compares rather than subtracts, since an unsigned 64-bit difference narrowed to int could get
// the wrong sign.
int compare_numbers(const void *a, const void *b) {
  return as_number(a) < as_number(b) ? -1 : as_number(a) > as_number(b) ? 1 : 0;
}

// Owns a growable table together with its entry heap. The heap is declared first because members
// are initialised in declaration order and the table's initialiser uses it; the destructor frees
// the table while the heap still exists.
struct GrowableTable {
  HEAP *heap = init_heap(hash_entry_cell_size, 64, "test entries");
  HASH_TABLE *table;
  explicit GrowableTable(uint32_t size) : table(make_hash_table(size, heap, "test")) {}
  ~GrowableTable() {
    free_hash_table(table);
    free_heap(heap);
  }
};

// Growth comes at ten entries per bucket: 1 bucket takes 10 entries and 3 take 30, so puts 11 and
// 31 move the table to 3 and then 5 buckets. counts[i] is the size after put i + 1.
TEST_F(HashTest, GrowableTableGrowsThroughThePrimes) {
  GrowableTable t(1);
  EXPECT_EQ(t.table->bucket_count, 1u);
  EXPECT_EQ(t.table->growable, 1);
  std::vector<uint32_t> counts;  // bucket count after each put
  for (uintptr_t i = 1; i <= 31; i++) {
    ASSERT_EQ(hash_table_put(t.table, as_key(i), as_key(i * 2), identity_hash, compare_numbers), 0);
    counts.push_back(t.table->bucket_count);
  }
  EXPECT_EQ(counts[9], 1u);   // 10 entries in 1 bucket
  EXPECT_EQ(counts[10], 3u);  // the 11th put rehashes first
  EXPECT_EQ(counts[29], 3u);
  EXPECT_EQ(counts[30], 5u);  // the 31st
  // Reads every key back after two rehashes, to show that growth neither lost an entry nor changed
  // its value.
  for (uintptr_t i = 1; i <= 31; i++) {
    void *value;
    ASSERT_EQ(hash_table_get(t.table, as_key(i), identity_hash, compare_numbers, &value), 0);
    EXPECT_EQ(value, as_key(i * 2));
  }
}

TEST_F(HashTest, GrowableTableSizes) {
  // Each pair is the size asked for and the size given: the next listed size at or above the
  // request, so 2004 gives 4001, while 130000 is cut to the largest, 120011.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {4, 5}, {12, 17}, {2003, 2003}, {2004, 4001},
                                                 {120011, 120011}, {130000, 120011}};
  for (auto [asked, given] : cases) {
    GrowableTable t(asked);
    EXPECT_EQ(t.table->bucket_count, given) << asked;
  }
  GrowableTable largest(130000);
  // At the largest size a rehash returns 1 and leaves the table as it was.
  EXPECT_EQ(hash_table_rehash(largest.table), 1);
  EXPECT_EQ(largest.table->bucket_count, 120011u);
}

TEST_F(HashTest, RehashKeepsChainsInDescendingHashOrder) {
  GrowableTable t(1);
  // 37 and 1000 share no factor, so the 200 keys differ, and with them the hashes; that is what
  // allows the strict comparison below. 29 buckets have room for 290 entries.
  for (uintptr_t i = 1; i <= 200; i++) hash_table_put(t.table, as_key(i * 37 % 1000), nullptr, identity_hash, compare_numbers);
  EXPECT_EQ(t.table->bucket_count, 29u);
  for (uint32_t b = 0; b < t.table->bucket_count; b++)
    for (auto *e = static_cast<HASH_ENTRY_GROWABLE *>(t.table->buckets[b]); e != nullptr; e = e->next) {
      EXPECT_EQ(e->hash % t.table->bucket_count, b);
      if (e->next != nullptr) {
        EXPECT_GT(e->hash, e->next->hash);
      }
    }
}

// The constant hash sends all keys to one chain (42 % 3 is 0), so the compare function alone tells
// 7, 8 and 9 apart.
TEST_F(HashTest, PutReplacesTheValueOfAnEqualKeyInBothKinds) {
  GrowableTable g(3);
  HASH_TABLE *fixed = make_hash_table(3, nullptr, "fixed");
  for (HASH_TABLE *table : {g.table, fixed}) {
    hash_table_put(table, as_key(7), as_key(1), constant_hash, compare_numbers);
    hash_table_put(table, as_key(8), as_key(2), constant_hash, compare_numbers);
    hash_table_put(table, as_key(7), as_key(3), constant_hash, compare_numbers);
    EXPECT_EQ(table->entry_count, 2);
    void *value;
    EXPECT_EQ(hash_table_get(table, as_key(7), constant_hash, compare_numbers, &value), 0);
    EXPECT_EQ(value, as_key(3));
    EXPECT_EQ(hash_table_get(table, as_key(9), constant_hash, compare_numbers, &value), -1);
    // value still held 3 from the get before, so the null shows that a failed get writes the
    // output too.
    EXPECT_EQ(value, nullptr);
  }
  free_hash_table(fixed);
}

TEST_F(HashTest, FixedChainsAreOrderedByTheCompareFunction) {
  HASH_TABLE *table = make_hash_table(1, nullptr, "ordered");
  EXPECT_EQ(table->growable, 0);
  EXPECT_STREQ(table->entry_heap->name, "ordered");
  EXPECT_EQ(table->entry_heap->cells_per_block, 4096u / 12);
  for (uintptr_t key : {5, 1, 3}) hash_table_put(table, as_key(key), nullptr, identity_hash, compare_numbers);
  // Static, so that the lambda can reach it without a capture and still convert to a plain
  // function pointer; cleared because it outlives one run of the test.
  static std::vector<uintptr_t> walked;
  walked.clear();
  hash_table_walk(table, [](void *key, void *) { walked.push_back(as_number(key)); });
  EXPECT_EQ(walked, (std::vector<uintptr_t>{1, 3, 5}));

  // 4 would lie between 3 and 5 in the chain; a miss returns -1 and leaves the count alone.
  EXPECT_EQ(hash_table_remove(table, as_key(4), identity_hash, compare_numbers), -1);
  EXPECT_EQ(table->entry_count, 3);
  EXPECT_EQ(hash_table_remove(table, as_key(3), identity_hash, compare_numbers), 0);
  EXPECT_EQ(table->entry_count, 2);
  EXPECT_EQ(table->entry_heap->live, 2);

  fsm_settings.quit_on_fail = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(hash_table_rehash(table), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n*** ERROR: This is is a fixed hash table. Cannot rehash. ***\n");
  EXPECT_EQ(table->bucket_count, 1u);
  free_hash_table(table);
}

TEST_F(HashTest, IteratorReachesEntriesInTheLastBucket) {
  HASH_TABLE *table = make_hash_table(10, nullptr, "iterated");
  HASH_ITERATOR it;
  hash_iterator_start(&it, table);
  EXPECT_EQ(hash_table_next(&it), nullptr);
  // 29 and 19 both fall into bucket 9, the last of 10. 19 comes out first although it was put
  // second, because the chain is sorted by key.
  hash_table_put(table, as_key(29), nullptr, identity_hash, compare_numbers);
  hash_table_put(table, as_key(19), nullptr, identity_hash, compare_numbers);
  hash_iterator_start(&it, table);
  HASH_ENTRY *first = hash_table_next(&it);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(as_number(first->key), 19u);
  HASH_ENTRY *second = hash_table_next(&it);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(as_number(second->key), 29u);
  EXPECT_EQ(hash_table_next(&it), nullptr);
  EXPECT_EQ(hash_table_next(&it), nullptr);
  free_hash_table(table);
}

// Both kinds agree with a map over a long random sequence of operations.
TEST_F(HashTest, AgreesWithAMapOnRandomOperations) {
  std::mt19937 random(12345);
  GrowableTable g(1);
  HASH_TABLE *fixed = make_hash_table(13, nullptr, "random");
  // The generator runs on from one table to the next, so the two see different operations, yet the
  // fixed seed repeats them on each run.
  for (HASH_TABLE *table : {g.table, fixed}) {
    std::map<uintptr_t, uintptr_t> model;
    for (int step = 0; step < 20000; step++) {
      // The + 1 keeps keys in 1 to 3000, so no key is a null pointer.
      uintptr_t key = random() % 3000 + 1;
      int op = random() % 4;
      if (op < 2) {
        hash_table_put(table, as_key(key), as_key(step), identity_hash, compare_numbers);
        model[key] = step;
      } else if (op == 2) {
        EXPECT_EQ(hash_table_remove(table, as_key(key), identity_hash, compare_numbers) == 0, model.erase(key) == 1);
      } else {
        void *value;
        auto it = model.find(key);
        // Presence is judged by the return code, not the value: step 0 can store a null pointer as
        // a genuine value.
        ASSERT_EQ(hash_table_get(table, as_key(key), identity_hash, compare_numbers, &value) == 0, it != model.end());
        if (it != model.end()) {
          EXPECT_EQ(as_number(value), it->second);
        }
      }
    }
    EXPECT_EQ(table->entry_count, static_cast<int32_t>(model.size()));
  }
  free_hash_table(fixed);
}

}  // namespace
