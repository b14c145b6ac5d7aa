// The library's small containers: chunked pointer stacks, growing pointer
// vectors and tables of them, cons lists, an unbalanced binary search tree
// keyed by pointer values, and the minimiser's cell store.
//
// Misuse (a null stack, a negative length) is reported through
// report_error and the operation goes on as documented per function.
// Allocation failure ends the process through not_enough_memory.
#ifndef VANTLE_CORE_CONTAINERS_H
#define VANTLE_CORE_CONTAINERS_H

#include <cstdint>

#include "core/heap.h"
#include "core/vantle_api.h"

constexpr int STACK_CHUNK_SIZE = 50;

struct STACK_CHUNK {
  void *items[STACK_CHUNK_SIZE];  // items of this chunk
  STACK_CHUNK *previous;          // chunk below
  STACK_CHUNK *next;              // chunk above, kept when popped empty
};

struct STACK {
  char name[HEAP_NAME_SIZE];   // "Unknown" when the creator gives none
  int32_t depth;               // items on the stack
  int32_t max_depth;           // largest depth reached
  int32_t full_chunks;         // filled chunks below the current one
  int32_t index;               // items in the current chunk (0-49)
  STACK_CHUNK *chunk;          // current chunk
  STACK *next;                 // process-wide list of stacks, newest first
};

struct VECTOR {
  int32_t capacity;  // slots of items
  int32_t count;     // items 0..count-1 are in use
  void **items;      // unused slots are null
};

struct VECTOR_TABLE {
  int32_t vector_count;   // number of vectors
  int32_t vector_length;  // capacity each vector is made with
  int32_t used;           // vectors in use, kept by the table's users
  VECTOR *vectors;        // vector_count vectors
};

struct CONS_CELL {
  void *value;      // the item
  CONS_CELL *next;  // rest of the list
};

struct BTREE_NODE {
  uintptr_t key;        // compared as an unsigned number
  BTREE_NODE *greater;  // keys above
  BTREE_NODE *lesser;   // keys below
  void *value;          // zero at insertion; kept by the tree's users
};

// A minimiser entry is five words; its fields belong to the minimiser.
constexpr int DBL_LINK_WORDS = 5;

struct DBL_HEAP {
  void **entries;         // capacity entries of DBL_LINK_WORDS words, zero-filled
  int64_t used;           // entries handed out so far
  int64_t capacity;       // entries in all
  intptr_t value;         // kept as given to init_dbl_heap
  HEAP *cons_heap;        // the store's own cons cells
};

VANTLE_BEGIN_DECLS

// Stacks. A stack is owned by its creator (free_stack); a null stack gives
// null or 0 and does nothing, except that vantle_push reports it.
// Newest stack of the process-wide list (null when there is none).
VANTLE_API STACK *first_stack(void);
// A new empty stack linked first in the list; name cut at 23 characters
// (null: "Unknown").
VANTLE_API STACK *create_stack(const char *name);
// Pushes item (null allowed) and returns 1, reusing chunks kept above.
VANTLE_API int vantle_push(STACK *stack, void *item);
// The top item, removed; null when the stack is empty.
VANTLE_API void *stack_pop(STACK *stack);
// The top item, left in place; null when the stack is empty.
VANTLE_API void *stack_top(STACK *stack);
// Calls the function on every item, bottom to top.
VANTLE_API void map_stack(STACK *stack, void (*function)(void *item));
// Unlinks the stack and releases it with every chunk, kept ones included.
VANTLE_API void free_stack(STACK *stack);

// Vectors, owned by their creator (free_vector). A null vector gives 0 and
// is left alone.
// A vector of capacity length, count 0, slots null; a negative length is
// reported and taken as 0.
VANTLE_API VECTOR *make_vector(int32_t length);
// Grows the capacity above need: doubling it (from 0: to need + 10).
VANTLE_API void extend_vector(VECTOR *vector, int32_t need);
// Stores element at index, growing to exactly index + 1 slots when needed;
// returns the count, raised to index + 1. A negative index changes nothing.
VANTLE_API int32_t set_vector_element(VECTOR *vector, void *element, int32_t index);
// Appends element (extend_vector first when count + 1 reaches the
// capacity); returns the new count.
VANTLE_API int32_t push_to_vector(VECTOR *vector, void *element);
// Releases the items and the record, not what the items point to.
VANTLE_API void free_vector(VECTOR *vector);
// A table of vector_count vectors of capacity vector_length each, used 0; a
// length of 0 or less is reported (the vectors are made empty).
VANTLE_API VECTOR_TABLE *make_vector_table(int32_t vector_length, int32_t vector_count);
// Releases every vector's items, the vectors and the table. Null: nothing.
VANTLE_API void free_vector_table(VECTOR_TABLE *table);

// Cons lists. The cells come from the heap the caller passes and go back
// to it; values are never freed.
// A new "Cons cells" heap (one page of cells per block), owned by the caller.
VANTLE_API HEAP *make_cons_heap(void);
// A cell holding value in front of next; null when the heap is null
// (reported by cell_alloc).
VANTLE_API CONS_CELL *cons(void *value, CONS_CELL *next, HEAP *heap);
// A copy of the list's cells, values in the same order (null for null).
VANTLE_API CONS_CELL *copy_cons_list(CONS_CELL *list, HEAP *heap);
// Copies first and links the copy to second, which is shared; an empty
// first list gives second itself.
VANTLE_API CONS_CELL *append_cons_lists(CONS_CELL *first, CONS_CELL *second, HEAP *heap);
// Returns every cell of the list to the heap.
VANTLE_API void free_cons_list(CONS_CELL *list, HEAP *heap);

// Binary trees. btree_insert returns the node of key, found or made (value
// null); with no root the new node is returned unlinked and becomes the
// caller's root. Nodes belong to the heap, from make_btree_heap (the
// caller's, 50 nodes a block). Without a cell the process ends with "Out of
// memory: BTREE_INSERT".
VANTLE_API HEAP *make_btree_heap(void);
VANTLE_API BTREE_NODE *btree_insert(BTREE_NODE *root, uintptr_t key, HEAP *heap);

// The minimiser's store, owned by the caller: capacity zero-filled entries
// (a negative capacity is taken as 0) and its own cons heap. free_dbl_heap
// releases all of it; null: nothing.
VANTLE_API DBL_HEAP *init_dbl_heap(int64_t capacity, intptr_t value);
VANTLE_API void free_dbl_heap(DBL_HEAP *store);

VANTLE_END_DECLS

#endif
