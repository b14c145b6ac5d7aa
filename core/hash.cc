/*
 * Implements chained hash tables from pointer keys to pointer values, in a fixed kind with a set
 * bucket count and a growable kind that moves to a larger bucket array as it fills. The table does
 * not store its hash and compare functions, so callers must pass the same pair on each call for a
 * table. Put, get and remove share one finder per kind, which returns the link where an entry is
 * or would go; this works only while chains keep their order: ascending keys when fixed,
 * descending hashes when growable.
 */
#include "core/hash.h"

#include "core/errors.h"
#include "core/memory.h"
#include "platform/platform.h"

// Must stay in ascending order: creation takes the first entry not below the requested size, and
// rehashing the first one above the current count. A size of 100 gives 127 buckets, and the next
// growth gives 233.
const uint32_t hash_table_primes[HASH_PRIME_COUNT] = {
    1,    3,    5,    7,    11,   17,    29,    73,    127,   233,
    467,  811,  1153, 2003, 4001, 7001,  14009, 30011, 60013, 120011,
};

namespace {

// Entries of a growable table per bucket before it grows.
constexpr uint32_t kLoadFactor = 10;

void **make_buckets(uint32_t count) {
  return static_cast<void **>(vantle_calloc(count > 0 ? count : 1, sizeof(void *), "MAKE_HASH_TABLE"));
}

uint32_t bucket_of(uint32_t hash, uint32_t bucket_count) { return hash % bucket_count; }

// The link where key's entry is, or where it would go, in a fixed chain.
HASH_ENTRY **find_fixed(HASH_TABLE *table, const void *key, HASH_FUNCTION hash, COMPARE_FUNCTION compare,
                        bool *found) {
  // The bucket slot itself is treated as a link, so inserting or removing at the head of a chain
  // needs no special case.
  auto **link = reinterpret_cast<HASH_ENTRY **>(&table->buckets[bucket_of(hash(key), table->bucket_count)]);
  *found = false;
  for (; *link != nullptr; link = &(*link)->next) {
    int c = compare(key, (*link)->key);
    if (c == 0) {
      *found = true;
      break;
    }
    // Keys ascend along the chain, so once key sorts before an entry it cannot occur further on,
    // and this link is its insertion point.
    if (c < 0) break;
  }
  return link;
}

// The same for a growable chain: entries of equal hash are passed, so a
// new entry goes after them and before the first entry of smaller hash.
HASH_ENTRY_GROWABLE **find_growable(HASH_TABLE *table, const void *key, uint32_t h, COMPARE_FUNCTION compare,
                                    bool *found) {
  auto **link = reinterpret_cast<HASH_ENTRY_GROWABLE **>(&table->buckets[bucket_of(h, table->bucket_count)]);
  *found = false;
  // With chained hashes 9, 5, 5, 2, a search for 5 passes 9, compares the keys of both 5s and
  // stops at the link to 2. Keys are compared only when the full hashes agree.
  for (; *link != nullptr; link = &(*link)->next) {
    HASH_ENTRY_GROWABLE *entry = *link;
    if (entry->hash < h) break;
    if (entry->hash == h && compare(key, entry->key) == 0) {
      *found = true;
      break;
    }
  }
  return link;
}

}  // namespace

// The heap argument selects the kind: null makes a fixed table that creates its own entry heap,
// while a given heap makes a growable one whose cells must be able to hold a HASH_ENTRY_GROWABLE.
HASH_TABLE *make_hash_table(uint32_t size, HEAP *heap, const char *name) {
  auto *table = static_cast<HASH_TABLE *>(vantle_calloc(1, sizeof(HASH_TABLE), "MAKE_HASH_TABLE"));
  if (heap == nullptr) {
    table->growable = 0;
    table->bucket_count = size > 0 ? size : 1;
    table->entry_heap = init_heap(sizeof(HASH_ENTRY), VANTLE_PAGE_SIZE / 12, name);
  } else {
    table->growable = 1;
    // Stays in force when size exceeds the largest prime in the table.
    table->bucket_count = hash_table_primes[HASH_PRIME_COUNT - 1];
    for (uint32_t prime : hash_table_primes) {
      if (prime >= size) {
        table->bucket_count = prime;
        break;
      }
    }
    table->entry_heap = heap;
  }
  table->buckets = make_buckets(table->bucket_count);
  return table;
}

// A growable table's heap belongs to the caller, so its entry cells are not released here. Keys
// and values are not freed for either kind.
void free_hash_table(HASH_TABLE *table) {
  if (table == nullptr) return;
  if (!table->growable) free_heap(table->entry_heap);
  vantle_free(table->buckets);
  vantle_free(table);
}

// When the key is already present only the value is replaced; the entry keeps its old key pointer,
// not the one passed in.
int hash_table_put_fixed(HASH_TABLE *table, void *key, void *value, HASH_FUNCTION hash,
                         COMPARE_FUNCTION compare) {
  bool found;
  HASH_ENTRY **link = find_fixed(table, key, hash, compare, &found);
  if (found) {
    (*link)->value = value;
    return 0;
  }
  auto *entry = static_cast<HASH_ENTRY *>(cell_alloc(table->entry_heap));
  if (entry == nullptr) return -1;
  entry->key = key;
  entry->value = value;
  entry->next = *link;
  *link = entry;
  table->entry_count += 1;
  return 0;
}

int hash_table_put(HASH_TABLE *table, void *key, void *value, HASH_FUNCTION hash, COMPARE_FUNCTION compare) {
  if (table == nullptr) return -1;
  if (!table->growable) return hash_table_put_fixed(table, key, value, hash, compare);
  // Growth has to come before the search, because rehashing frees the bucket array that a link may
  // point into. A table of 7 buckets grows to 11 on the put that finds 70 entries. If no larger
  // size is left, the put goes on with longer chains.
  if (static_cast<uint64_t>(table->entry_count) == static_cast<uint64_t>(kLoadFactor) * table->bucket_count)
    hash_table_rehash(table);
  uint32_t h = hash(key);
  bool found;
  HASH_ENTRY_GROWABLE **link = find_growable(table, key, h, compare, &found);
  if (found) {
    (*link)->value = value;
    return 0;
  }
  auto *entry = static_cast<HASH_ENTRY_GROWABLE *>(cell_alloc(table->entry_heap));
  if (entry == nullptr) return -1;
  entry->hash = h;
  entry->key = key;
  entry->value = value;
  entry->next = *link;
  *link = entry;
  table->entry_count += 1;
  return 0;
}

// The return value tells a stored null (0) from a missing key (-1), since *value is null in both
// cases.
int hash_table_get(HASH_TABLE *table, const void *key, HASH_FUNCTION hash, COMPARE_FUNCTION compare,
                   void **value) {
  *value = nullptr;
  if (table == nullptr) return -1;
  bool found;
  if (table->growable) {
    HASH_ENTRY_GROWABLE **link = find_growable(table, key, hash(key), compare, &found);
    if (found) *value = (*link)->value;
  } else {
    HASH_ENTRY **link = find_fixed(table, key, hash, compare, &found);
    if (found) *value = (*link)->value;
  }
  return found ? 0 : -1;
}

int hash_table_remove(HASH_TABLE *table, const void *key, HASH_FUNCTION hash, COMPARE_FUNCTION compare) {
  if (table == nullptr) return -1;
  bool found;
  void *entry;
  if (table->growable) {
    HASH_ENTRY_GROWABLE **link = find_growable(table, key, hash(key), compare, &found);
    if (!found) return -1;
    // Kept before the link is moved past it, as the cell is still needed for free_cell.
    entry = *link;
    *link = (*link)->next;
  } else {
    HASH_ENTRY **link = find_fixed(table, key, hash, compare, &found);
    if (!found) return -1;
    entry = *link;
    *link = (*link)->next;
  }
  free_cell(table->entry_heap, entry);
  table->entry_count -= 1;
  return 0;
}

// The next pointer is read after the callback returns, so function must not remove the entry it is
// given.
void hash_table_walk_fixed(HASH_TABLE *table, void (*function)(void *key, void *value)) {
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->bucket_count; i++)
    for (auto *entry = static_cast<HASH_ENTRY *>(table->buckets[i]); entry != nullptr; entry = entry->next)
      function(entry->key, entry->value);
}

void hash_table_walk(HASH_TABLE *table, void (*function)(void *key, void *value)) {
  if (table == nullptr) return;
  if (!table->growable) {
    hash_table_walk_fixed(table, function);
    return;
  }
  for (uint32_t i = 0; i < table->bucket_count; i++)
    for (auto *entry = static_cast<HASH_ENTRY_GROWABLE *>(table->buckets[i]); entry != nullptr;
         entry = entry->next)
      function(entry->key, entry->value);
}

void hash_iterator_start(HASH_ITERATOR *iterator, HASH_TABLE *table) {
  iterator->table = table;
  iterator->bucket = 0;
  iterator->next = table != nullptr ? static_cast<HASH_ENTRY *>(table->buckets[0]) : nullptr;
}

// The iterator steps to the following entry before handing one out, so the returned entry may be
// removed without losing the place. Removing the following entry or rehashing in between would
// leave it with a stale position.
HASH_ENTRY *hash_table_next(HASH_ITERATOR *iterator) {
  HASH_TABLE *table = iterator->table;
  if (table == nullptr) return nullptr;
  while (iterator->next == nullptr) {
    if (iterator->bucket + 1 >= table->bucket_count) {
      // Parks the iterator past the last bucket, so further calls keep returning null.
      iterator->bucket = table->bucket_count;
      return nullptr;
    }
    iterator->bucket += 1;
    iterator->next = static_cast<HASH_ENTRY *>(table->buckets[iterator->bucket]);
  }
  HASH_ENTRY *entry = iterator->next;
  iterator->next = entry->next;
  return entry;
}

// Needs no hash function, since each growable entry stores its full hash. Returns 0 on success and
// 1 when the table is null, fixed or already at the largest size, leaving it unchanged.
int hash_table_rehash(HASH_TABLE *table) {
  if (table == nullptr) return 1;
  if (!table->growable) {
    report_error("This is is a fixed hash table. Cannot rehash.");
    return 1;
  }
  uint32_t count = 0;
  for (uint32_t prime : hash_table_primes) {
    if (prime > table->bucket_count) {
      count = prime;
      break;
    }
  }
  if (count == 0) return 1;
  void **buckets = make_buckets(count);
  for (uint32_t i = 0; i < table->bucket_count; i++) {
    auto *entry = static_cast<HASH_ENTRY_GROWABLE *>(table->buckets[i]);
    while (entry != nullptr) {
      // Saved first because relinking overwrites entry->next.
      HASH_ENTRY_GROWABLE *next = entry->next;
      // Insertion keeps hashes descending in the new chain. Entries of equal hash go in ahead of
      // one another, which lookups tolerate because they check all of them.
      auto **link = reinterpret_cast<HASH_ENTRY_GROWABLE **>(&buckets[bucket_of(entry->hash, count)]);
      while (*link != nullptr && (*link)->hash > entry->hash) link = &(*link)->next;
      entry->next = *link;
      *link = entry;
      entry = next;
    }
  }
  vantle_free(table->buckets);
  table->buckets = buckets;
  table->bucket_count = count;
  return 0;
}
