// Hash tables: one type, two kinds, fixed at creation.
//
// A fixed table keeps its bucket count and orders each chain by the
// caller's compare function; its entries come from a heap the table owns.
// A growable table stores each key's hash, orders chains by descending hash
// and moves to the next prime bucket count when it holds ten entries per
// bucket (up to 120011 buckets); its entries come from the caller's heap
// (cells of hash_entry_cell_size bytes). The table never looks inside keys:
// every operation takes the caller's hash and compare functions, which must
// be the same for all operations on one table.
#ifndef VANTLE_CORE_HASH_H
#define VANTLE_CORE_HASH_H

#include <cstddef>
#include <cstdint>

#include "core/heap.h"
#include "core/vantle_api.h"

typedef uint32_t (*HASH_FUNCTION)(const void *key);
typedef int (*COMPARE_FUNCTION)(const void *a, const void *b);

struct HASH_ENTRY {  // entry of a fixed table
  void *key;
  void *value;
  HASH_ENTRY *next;
};

struct HASH_ENTRY_GROWABLE {  // entry of a growable table
  uint32_t hash;
  void *key;
  void *value;
  HASH_ENTRY_GROWABLE *next;
};

struct HASH_TABLE {
  HEAP *entry_heap;        // where entries come from
  void **buckets;          // chain heads
  uint32_t bucket_count;   // number of buckets
  int32_t entry_count;     // entries in the table
  int32_t growable;        // 0 fixed, 1 growable
};

struct HASH_ITERATOR {  // over the entries of a fixed table
  HASH_TABLE *table;
  uint32_t bucket;
  HASH_ENTRY *next;
};

constexpr int HASH_PRIME_COUNT = 20;
constexpr size_t hash_entry_cell_size = sizeof(HASH_ENTRY_GROWABLE);

VANTLE_BEGIN_DECLS

// The bucket counts of growable tables, ascending, up to 120011.
VANTLE_API extern const uint32_t hash_table_primes[HASH_PRIME_COUNT];

// A new table owned by the caller (free_hash_table). No heap: a fixed
// table of exactly size buckets (0 taken as 1) with its own entry heap
// named name. A heap: a growable table whose bucket count is the first
// prime at least size (at most 120011).
VANTLE_API HASH_TABLE *make_hash_table(uint32_t size, HEAP *heap, const char *name);
// Releases the buckets and, for a fixed table, its entry heap; a growable
// table's entries stay in the caller's heap. Keys and values are never
// freed. Null: nothing.
VANTLE_API void free_hash_table(HASH_TABLE *table);

// Adds key with value, or replaces the value of an equal key (its key is
// kept). Returns 0, or -1 when no entry cell could be had or the table is
// null. The table keeps the key and value pointers, not copies.
VANTLE_API int hash_table_put(HASH_TABLE *table, void *key, void *value, HASH_FUNCTION hash,
                              COMPARE_FUNCTION compare);
// The same for a fixed table only (a null or growable table is not
// allowed).
VANTLE_API int hash_table_put_fixed(HASH_TABLE *table, void *key, void *value, HASH_FUNCTION hash,
                                    COMPARE_FUNCTION compare);
// 0 with *value set when the key is present; -1 (and *value null) when
// absent or the table is null.
VANTLE_API int hash_table_get(HASH_TABLE *table, const void *key, HASH_FUNCTION hash,
                              COMPARE_FUNCTION compare, void **value);
// 0 when the key was found and its entry returned to its heap, -1 when
// absent or the table is null.
VANTLE_API int hash_table_remove(HASH_TABLE *table, const void *key, HASH_FUNCTION hash,
                                 COMPARE_FUNCTION compare);
// Calls function(key, value) on every entry, buckets in order, each chain
// in its order; the function must not change the table. Null: nothing.
VANTLE_API void hash_table_walk(HASH_TABLE *table, void (*function)(void *key, void *value));
// The same, reading the table as a fixed one (a growable table is not
// allowed).
VANTLE_API void hash_table_walk_fixed(HASH_TABLE *table, void (*function)(void *key, void *value));
// Starts an iterator at bucket 0 of a fixed table (null: an iterator that
// gives nothing).
VANTLE_API void hash_iterator_start(HASH_ITERATOR *iterator, HASH_TABLE *table);
// The next entry of the iterator's table, owned by the table; null at the
// end. The table must not change meanwhile.
VANTLE_API HASH_ENTRY *hash_table_next(HASH_ITERATOR *iterator);
// Grows a growable table to the next prime: 0, or 1 when there is none
// (or the table is fixed, which is reported).
VANTLE_API int hash_table_rehash(HASH_TABLE *table);

VANTLE_END_DECLS

#endif
