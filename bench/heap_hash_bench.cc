// Cost of cell allocation and of hash-table puts and finds for a million
// keys. Prints nanoseconds per operation and the memory the structures use.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/harness.h"
#include "core/context.h"
#include "core/hash.h"
#include "core/heap.h"
#include "library/startup.h"

namespace {

using bench::now_ns;

// main overwrites this with the scaled count before either benchmark runs, and both read it for
// their loops and their averages.
int kCount = 1000000;  // times --scale

// Hashes the pointer's own value, not what it points to. Each xor-shift folds the high bits into
// the low ones, which matters because the cast keeps only the low 32 bits.
uint32_t mix_hash(const void *key) {
  uint64_t x = reinterpret_cast<uintptr_t>(key);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

// Orders keys by numeric value, matching mix_hash, which also looks only at the value. Comparing
// rather than subtracting avoids squeezing a 64-bit difference into an int.
int compare_keys(const void *a, const void *b) {
  auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Times three passes over one heap: first allocation, freeing every cell, then allocation again
// once the cells have been given back. The heap's size is read after the third pass, while all
// cells are still held.
void bench_cells() {
  HEAP *heap = init_heap(32, 4 * 4096 / 32, "bench cells");
  std::vector<void *> cells(kCount);
  double t0 = now_ns();
  for (int i = 0; i < kCount; i++) cells[i] = cell_alloc(heap);
  double t1 = now_ns();
  for (int i = 0; i < kCount; i++) free_cell(heap, cells[i]);
  double t2 = now_ns();
  for (int i = 0; i < kCount; i++) cells[i] = cell_alloc(heap);
  double t3 = now_ns();
  bench::line("cells", "count=%d alloc_ns=%.1f free_ns=%.1f recycled_alloc_ns=%.1f heap_mib=%.1f", kCount,
              (t1 - t0) / kCount, (t2 - t1) / kCount, (t3 - t2) / kCount, heap_size(heap) / 1048576.0);
  free_heap(heap);
}

// Keys and values are integers cast to pointers and are never dereferenced. Counting from 1 keeps
// both non-null, and the multiples of 7919 make the keys distinct. The second loop looks up
// exactly the keys the first one put, so found should equal count.
void bench_table(const char *kind, HASH_TABLE *table) {
  double t0 = now_ns();
  for (int i = 1; i <= kCount; i++)
    hash_table_put(table, reinterpret_cast<void *>(uintptr_t(i) * 7919), reinterpret_cast<void *>(uintptr_t(i)),
                   mix_hash, compare_keys);
  double t1 = now_ns();
  long found = 0;
  for (int i = 1; i <= kCount; i++) {
    void *value;
    found += hash_table_get(table, reinterpret_cast<void *>(uintptr_t(i) * 7919), mix_hash, compare_keys, &value) == 0;
  }
  double t2 = now_ns();
  bench::line(kind, "count=%d put_ns=%.1f find_ns=%.1f found=%ld buckets=%u entry_heap_mib=%.1f", kCount,
              (t1 - t0) / kCount, (t2 - t1) / kCount, found, table->bucket_count,
              heap_size(table->entry_heap) / 1048576.0);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("heap_hash_bench", argc, argv, {"cells", "growable_table", "fixed_table"});
  if (harness.listed()) return 0;
  kCount = static_cast<int>(harness.scaled(kCount));
  init_fsm_context();
  bench_cells();
  // The caller supplies this entry heap, so the table is freed first and the heap after it. The
  // fixed table below is given no heap.
  HEAP *entries = init_heap(hash_entry_cell_size, 4 * 4096 / hash_entry_cell_size, "bench entries");
  HASH_TABLE *growable = make_hash_table(1, entries, "bench growable");
  bench_table("growable_table", growable);
  free_hash_table(growable);
  free_heap(entries);
  HASH_TABLE *fixed = make_hash_table(8192, nullptr, "bench fixed");
  bench_table("fixed_table", fixed);
  free_hash_table(fixed);
  return 0;
}
