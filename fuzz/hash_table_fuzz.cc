// Drives both kinds of hash table with a sequence of puts, gets and removes
// read from the input, and checks every answer and the chain order against
// a std::map. Keys are small numbers with a weak hash, so chains collide.
#include <cstdint>
#include <cstdlib>
#include <map>

#include "core/context.h"
#include "core/hash.h"

namespace {

uint32_t weak_hash(const void *key) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) % 7); }

int compare_keys(const void *a, const void *b) {
  auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void check(bool ok) {
  if (!ok) abort();
}

// Fixed chains ascend by key; growable chains descend by hash.
void check_chains(HASH_TABLE *table) {
  for (uint32_t i = 0; i < table->bucket_count; i++) {
    if (table->growable) {
      for (auto *e = static_cast<HASH_ENTRY_GROWABLE *>(table->buckets[i]); e && e->next; e = e->next)
        check(e->hash >= e->next->hash);
    } else {
      for (auto *e = static_cast<HASH_ENTRY *>(table->buckets[i]); e && e->next; e = e->next)
        check(compare_keys(e->key, e->next->key) < 0);
    }
  }
}

void run(HASH_TABLE *table, const uint8_t *data, size_t size) {
  std::map<uintptr_t, uintptr_t> model;
  for (size_t i = 0; i + 1 < size; i += 2) {
    uintptr_t key = data[i + 1] + 1u;
    void *k = reinterpret_cast<void *>(key);
    void *value = nullptr;
    switch (data[i] % 3) {
      case 0:
        check(hash_table_put(table, k, reinterpret_cast<void *>(uintptr_t{i + 1}), weak_hash, compare_keys) == 0);
        model[key] = i + 1;
        break;
      case 1: {
        int found = hash_table_get(table, k, weak_hash, compare_keys, &value);
        auto it = model.find(key);
        check((found == 0) == (it != model.end()));
        if (it != model.end()) check(reinterpret_cast<uintptr_t>(value) == it->second);
        break;
      }
      case 2:
        check((hash_table_remove(table, k, weak_hash, compare_keys) == 0) == (model.erase(key) == 1));
        break;
    }
    check(table->entry_count == static_cast<int32_t>(model.size()));
  }
  check_chains(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fsm_settings.quit_on_fail = 0;
  HASH_TABLE *fixed = make_hash_table(3, nullptr, "fuzz fixed");
  run(fixed, data, size);
  free_hash_table(fixed);

  HEAP *heap = init_heap(hash_entry_cell_size, 64, "fuzz growable");
  HASH_TABLE *growable = make_hash_table(1, heap, "fuzz growable");
  run(growable, data, size);
  free_hash_table(growable);
  free_heap(heap);
  return 0;
}
