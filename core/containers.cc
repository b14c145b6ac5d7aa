/*
 * Keeps pointers in chunked stacks, growing vectors, cons lists and a search tree, and sets up the
 * minimiser's store. Stacks share one state, stack_list: create_stack links a new stack at its
 * head, and free_stack unlinks it before releasing it, which is what lets vantle::free_all_stacks
 * finish. Vectors grow through resize_vector, which may move the items, so a pointer into them can
 * go stale after a call that grows. List cells and tree nodes come from the caller's heap and must
 * go back to that same heap.
 */
#include "core/containers.h"

#include <cstring>

#include "core/internal/release.h"
#include "core/errors.h"
#include "core/memory.h"
#include "platform/platform.h"

namespace {

STACK *stack_list = nullptr;

STACK_CHUNK *make_chunk(STACK_CHUNK *previous, const char *tag) {
  auto *chunk = static_cast<STACK_CHUNK *>(vantle_calloc(1, sizeof(STACK_CHUNK), tag));
  chunk->previous = previous;
  return chunk;
}

}  // namespace

STACK *first_stack(void) { return stack_list; }

STACK *create_stack(const char *name) {
  auto *stack = static_cast<STACK *>(vantle_calloc(1, sizeof(STACK), "CREATE_STACK"));
  // strncpy adds no terminator when the name is too long; the final zero byte comes from the
  // zeroed record.
  strncpy(stack->name, name != nullptr ? name : "Unknown", HEAP_NAME_SIZE - 1);
  stack->chunk = make_chunk(nullptr, "CREATE_STACK");
  stack->next = stack_list;
  stack_list = stack;
  return stack;
}

// Moves to the next chunk as soon as one fills, so between calls index stays within 0-49 and depth
// equals full_chunks * 50 + index. The 50th push on a new stack writes slot 49, then leaves
// full_chunks 1 and index 0.
int vantle_push(STACK *stack, void *item) {
  if (stack == nullptr) {
    report_error("vantle_push: can't push onto NULL stack");
    return 0;
  }
  stack->chunk->items[stack->index] = item;
  stack->depth += 1;
  if (stack->depth > stack->max_depth) stack->max_depth = stack->depth;
  stack->index += 1;
  if (stack->index == STACK_CHUNK_SIZE) {
    stack->full_chunks += 1;
    stack->index = 0;
    if (stack->chunk->next == nullptr) stack->chunk->next = make_chunk(stack->chunk, "vantle_push");
    stack->chunk = stack->chunk->next;
  }
  return 1;
}

void *stack_pop(STACK *stack) {
  if (stack == nullptr || (stack->index == 0 && stack->full_chunks == 0)) return nullptr;
  stack->index -= 1;
  // At depth 50 the index goes from 0 to -1, so the pop steps down a chunk and takes slot 49. The
  // chunk it leaves stays linked through next for later pushes.
  if (stack->index < 0) {
    stack->chunk = stack->chunk->previous;
    stack->index = STACK_CHUNK_SIZE - 1;
    stack->full_chunks -= 1;
  }
  stack->depth -= 1;
  return stack->chunk->items[stack->index];
}

void *stack_top(STACK *stack) {
  if (stack == nullptr || (stack->index == 0 && stack->full_chunks == 0)) return nullptr;
  if (stack->index == 0) return stack->chunk->previous->items[STACK_CHUNK_SIZE - 1];
  return stack->chunk->items[stack->index - 1];
}

void map_stack(STACK *stack, void (*function)(void *item)) {
  if (stack == nullptr || function == nullptr || stack->depth == 0) return;
  STACK_CHUNK *chunk = stack->chunk;
  for (int32_t i = 0; i < stack->full_chunks; i++) chunk = chunk->previous;
  for (;;) {
    // Chunks below the current one are full, while the current one may be empty: depth 100 gives
    // counts 50, 50 and 0. The walk ends at the current chunk, not at a null next, because kept
    // chunks above hold only popped items.
    int32_t count = chunk == stack->chunk ? stack->index : STACK_CHUNK_SIZE;
    for (int32_t i = 0; i < count; i++) function(chunk->items[i]);
    if (chunk == stack->chunk) break;
    chunk = chunk->next;
  }
}

void free_stack(STACK *stack) {
  if (stack == nullptr) return;
  for (STACK **link = &stack_list; *link != nullptr; link = &(*link)->next) {
    if (*link == stack) {
      *link = stack->next;
      break;
    }
  }
  // The current chunk may have chunks on both sides, so the release starts from the bottom and
  // follows next to the kept ones.
  STACK_CHUNK *chunk = stack->chunk;
  while (chunk->previous != nullptr) chunk = chunk->previous;
  while (chunk != nullptr) {
    STACK_CHUNK *next = chunk->next;
    vantle_free(chunk);
    chunk = next;
  }
  vantle_free(stack);
}

VECTOR *make_vector(int32_t length) {
  if (length < 0) {
    report_error("make_vector: Negative or zero length: %d", length);
    length = 0;
  }
  auto *vector = static_cast<VECTOR *>(vantle_malloc(sizeof(VECTOR), "MAKE_VECTOR"));
  vector->capacity = length;
  vector->count = 0;
  vector->items = length > 0 ? static_cast<void **>(vantle_calloc(length, sizeof(void *), "MAKE_VECTOR"))
                             : nullptr;
  return vector;
}

namespace {

void resize_vector(VECTOR *vector, int32_t capacity) {
  vector->items = static_cast<void **>(
      vantle_realloc(vector->items, static_cast<size_t>(capacity) * sizeof(void *), "EXTEND_VECTOR"));
  // Starts at the old capacity to null just the new slots, so vector->capacity must not be updated
  // before this loop.
  for (int32_t i = vector->capacity; i < capacity; i++) vector->items[i] = nullptr;
  vector->capacity = capacity;
}

}  // namespace

void extend_vector(VECTOR *vector, int32_t need) {
  if (vector == nullptr) return;
  // 64 bits keep the doubling from overflowing: 2^30 slots become 2^31, which the INT32_MAX test
  // then catches. A nonzero capacity doubles at least once, even if need already fits; capacity 4
  // with need 9 goes to 8, then 16.
  int64_t capacity = vector->capacity;
  if (capacity == 0) {
    capacity = static_cast<int64_t>(need) + 10;
  } else {
    do capacity *= 2;
    while (need >= capacity);
  }
  if (capacity > INT32_MAX) not_enough_memory("EXTEND_VECTOR");
  resize_vector(vector, static_cast<int32_t>(capacity));
}

int32_t set_vector_element(VECTOR *vector, void *element, int32_t index) {
  if (vector == nullptr || index < 0) return vector != nullptr ? vector->count : 0;
  if (index >= vector->capacity) {
    // index + 1 would overflow here.
    if (index == INT32_MAX) not_enough_memory("EXTEND_VECTOR");
    resize_vector(vector, index + 1);
  }
  vector->items[index] = element;
  // Writing index 5 with count 2 makes the count 6; the slots skipped in between count as in use.
  if (vector->count < index + 1) vector->count = index + 1;
  return vector->count;
}

int32_t push_to_vector(VECTOR *vector, void *element) {
  if (vector == nullptr) return 0;
  // Grows one element early, so a slot is still free after the store: capacity 4 and count 3
  // extend to 8 first.
  if (vector->count + 1 >= vector->capacity) extend_vector(vector, vector->count + 1);
  vector->items[vector->count] = element;
  vector->count += 1;
  return vector->count;
}

void free_vector(VECTOR *vector) {
  if (vector == nullptr) return;
  vantle_free(vector->items);
  vantle_free(vector);
}

VECTOR_TABLE *make_vector_table(int32_t vector_length, int32_t vector_count) {
  if (vector_length <= 0) report_error("In %s: Length is negative or zero: %d", "MAKE_VECTOR_TABLE", vector_length);
  if (vector_count < 0) vector_count = 0;
  auto *table = static_cast<VECTOR_TABLE *>(vantle_malloc(sizeof(VECTOR_TABLE), "MAKE_VECTOR_TABLE"));
  table->vector_count = vector_count;
  table->vector_length = vector_length;
  table->used = 0;
  table->vectors = static_cast<VECTOR *>(vantle_calloc(vector_count > 0 ? vector_count : 1, sizeof(VECTOR),
                                                       "MAKE_VECTOR_TABLE"));
  int32_t capacity = vector_length > 0 ? vector_length : 0;
  for (int32_t i = 0; i < vector_count; i++) {
    table->vectors[i].capacity = capacity;
    table->vectors[i].items =
        capacity > 0 ? static_cast<void **>(vantle_calloc(capacity, sizeof(void *), "MAKE_VECTOR")) : nullptr;
  }
  return table;
}

void free_vector_table(VECTOR_TABLE *table) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < table->vector_count; i++) vantle_free(table->vectors[i].items);
  vantle_free(table->vectors);
  vantle_free(table);
}

HEAP *make_cons_heap(void) { return init_heap(sizeof(CONS_CELL), VANTLE_PAGE_SIZE, "Cons cells"); }

CONS_CELL *cons(void *value, CONS_CELL *next, HEAP *heap) {
  auto *cell = static_cast<CONS_CELL *>(cell_alloc(heap));
  if (cell == nullptr) return nullptr;
  cell->value = value;
  cell->next = next;
  return cell;
}

namespace {

// Copies the cells of list in order; returns the head and the last copy.
CONS_CELL *copy_cells(CONS_CELL *list, HEAP *heap, CONS_CELL **last) {
  CONS_CELL *head = nullptr;
  // tail addresses the null link to fill next, at first head itself, so the first cell needs no
  // special case and the order is kept.
  CONS_CELL **tail = &head;
  *last = nullptr;
  for (; list != nullptr; list = list->next) {
    CONS_CELL *copy = cons(list->value, nullptr, heap);
    if (copy == nullptr) break;
    *tail = copy;
    tail = &copy->next;
    *last = copy;
  }
  return head;
}

}  // namespace

CONS_CELL *copy_cons_list(CONS_CELL *list, HEAP *heap) {
  CONS_CELL *last;
  return copy_cells(list, heap, &last);
}

// The result ends in second's own cells, so passing both the result and second to free_cons_list
// would return those cells twice.
CONS_CELL *append_cons_lists(CONS_CELL *first, CONS_CELL *second, HEAP *heap) {
  if (first == nullptr) return second;
  CONS_CELL *last;
  CONS_CELL *head = copy_cells(first, heap, &last);
  if (last != nullptr) last->next = second;
  return head;
}

void free_cons_list(CONS_CELL *list, HEAP *heap) {
  while (list != nullptr) {
    CONS_CELL *next = list->next;
    free_cell(heap, list);
    list = next;
  }
}

HEAP *make_btree_heap(void) { return init_heap(sizeof(BTREE_NODE), 50, "Binary trees"); }

BTREE_NODE *btree_insert(BTREE_NODE *root, uintptr_t key, HEAP *heap) {
  // link remembers the child field where the search ran out, and the new node goes there. It stays
  // null for an empty tree, when there is no parent to update.
  BTREE_NODE **link = nullptr;
  for (BTREE_NODE *node = root; node != nullptr;) {
    if (key == node->key) return node;
    link = key < node->key ? &node->lesser : &node->greater;
    node = *link;
  }
  auto *node = static_cast<BTREE_NODE *>(cell_alloc(heap));
  if (node == nullptr) not_enough_memory("BTREE_INSERT");
  node->key = key;
  node->greater = nullptr;
  node->lesser = nullptr;
  node->value = nullptr;
  if (link != nullptr) *link = node;
  return node;
}

DBL_HEAP *init_dbl_heap(int64_t capacity, intptr_t value) {
  auto *store = static_cast<DBL_HEAP *>(vantle_calloc(1, sizeof(DBL_HEAP), "INIT_DBL_HEAP"));
  if (capacity < 0) capacity = 0;
  // The extra word keeps the request above zero size when capacity is 0; capacity 3 asks for 16
  // words.
  store->entries = static_cast<void **>(
      vantle_calloc(static_cast<size_t>(capacity) * DBL_LINK_WORDS + 1, sizeof(void *), "INIT_DBL_MEMORY"));
  store->capacity = capacity;
  store->value = value;
  store->cons_heap = make_cons_heap();
  return store;
}

void free_dbl_heap(DBL_HEAP *store) {
  if (store == nullptr) return;
  vantle_free(store->entries);
  free_heap(store->cons_heap);
  vantle_free(store);
}

void vantle::free_all_stacks() {
  while (stack_list != nullptr) free_stack(stack_list);
}
