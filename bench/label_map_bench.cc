// Interning a million distinct symbols and a million pairs in the Default
// label map, then finding them again. Prints nanoseconds per operation, the
// map's own memory per label and the process's peak resident size.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/harness.h"
#include "core/context.h"
#include "core/label_map.h"
#include "library/startup.h"

namespace {

using bench::now_ns;
using bench::peak_kib;

int kCount = 1000000;  // times --scale

// Bytes the map holds: labels, names and tuples, items, index, match tables.
size_t map_bytes(const SYMBOL_MAP *map) {
  // Counts sizes from the map's own fields, so allocator overhead is left out.
  size_t bytes = sizeof(SYMBOL_MAP);
  for (const LABEL_STORE_BLOCK *block = map->store; block != nullptr; block = block->next)
    bytes += sizeof(LABEL_STORE_BLOCK) + block->size;
  // The highest index is itself a slot, hence the extra one: 9 means ten pointers.
  bytes += static_cast<size_t>(map->highest_index + 1) * sizeof(LABEL *);
  // The mask is one less than the slot count: 1023 stands for 1024 slots of 8 bytes, 8192 bytes.
  // It is widened before the addition so that a full 32-bit mask cannot wrap to 0.
  bytes += (size_t{map->table.mask} + 1) * sizeof(uint64_t);
  bytes += size_t{map->match_capacity} * 2 * sizeof(uint32_t);
  return bytes;
}

// "w" and the number, as a fat string; 7 to 8 characters.
void name_of(int i, FAT_CHAR *name) {
  char text[16];
  int n = snprintf(text, sizeof text, "w%06d", i);
  // Runs to n inclusive so that the terminating zero is copied too. Six digits is only the minimum
  // width: 42 gives "w000042", 1000000 gives "w1000000".
  for (int k = 0; k <= n; k++) name[k] = static_cast<unsigned char>(text[k]);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("label_map_bench", argc, argv, {"symbols", "pairs"});
  if (harness.listed()) return 0;
  kCount = static_cast<int>(harness.scaled(kCount));
  initialize_vantle();
  // Taken after start-up, so that the labels it made are not charged to the symbols.
  const size_t builtin_bytes = map_bytes(DEFAULT_MAP);

  std::vector<uint32_t> ids(kCount);
  FAT_CHAR name[16];
  double t0 = now_ns();
  for (int i = 0; i < kCount; i++) {
    // Formatting the name is inside the timed loop here and in the two loops below, so all three
    // symbol figures include its cost.
    name_of(i, name);
    intern_symbol(&ids[i], name);
  }
  double t1 = now_ns();
  long found = 0;
  for (int i = 0; i < kCount; i++) {
    name_of(i, name);
    uint32_t id;
    // The id is compared only after a return of 0, so an unset id is never read.
    found += find_symbol_id(name, &id) == 0 && id == ids[i];
  }
  double t2 = now_ns();
  long again = 0;
  for (int i = 0; i < kCount; i++) {
    name_of(i, name);
    uint32_t id;
    again += intern_symbol(&id, name) == 0 && id == ids[i];
  }
  double t3 = now_ns();
  const size_t symbol_bytes = map_bytes(DEFAULT_MAP) - builtin_bytes;
  bench::line("symbols",
              "count=%d intern_new_ns=%.1f find_ns=%.1f found=%ld intern_existing_ns=%.1f same=%ld map_mib=%.1f "
              "bytes_per_symbol=%.1f",
              kCount, (t1 - t0) / kCount, (t2 - t1) / kCount, found, (t3 - t2) / kCount, again,
              symbol_bytes / 1048576.0, static_cast<double>(symbol_bytes) / kCount);

  std::vector<uint32_t> pairs(kCount);
  double t4 = now_ns();
  // Each symbol is paired with its successor and the last wraps round to the first, which keeps
  // the ordered pairs distinct.
  for (int i = 0; i < kCount; i++) intern_label_pair(ids[i], ids[(i + 1) % kCount], &pairs[i]);
  double t5 = now_ns();
  long same = 0;
  for (int i = 0; i < kCount; i++) {
    uint32_t id;
    same += intern_label_pair(ids[i], ids[(i + 1) % kCount], &id) == 0 && id == pairs[i];
  }
  double t6 = now_ns();
  // Brought up to date before the loop below indexes upper_match by the new pair ids; timed apart
  // as one total in milliseconds.
  update_match_tables();
  double t7 = now_ns();
  uint64_t sum = 0;
  // The sum is printed as the checksum, so the compiler cannot drop these lookups.
  for (int i = 0; i < kCount; i++) sum += DEFAULT_MAP->upper_match[pairs[i]] + lower_id(pairs[i]);
  double t8 = now_ns();
  // Measured after the match tables were updated, so their growth counts towards the pairs.
  const size_t pair_bytes = map_bytes(DEFAULT_MAP) - builtin_bytes - symbol_bytes;
  bench::line("pairs",
              "count=%d intern_new_ns=%.1f intern_existing_ns=%.1f same=%ld match_tables_ms=%.1f sides_ns=%.1f "
              "checksum=%llu map_mib=%.1f bytes_per_pair=%.1f labels=%u peak_mib=%.1f",
              kCount, (t5 - t4) / kCount, (t6 - t5) / kCount, same, (t7 - t6) / 1e6, (t8 - t7) / kCount,
              static_cast<unsigned long long>(sum % 1000), pair_bytes / 1048576.0,
              static_cast<double>(pair_bytes) / kCount, DEFAULT_MAP->count, peak_kib() / 1024.0);
  return 0;
}
