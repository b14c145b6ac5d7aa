// Cell heaps: named pools of fixed-size cells, grown in blocks and recycled
// through a last-in-first-out free list.
//
// A cell handed out for the first time is all zero bits. A cell that comes
// back from the free list keeps what it held when freed, except its first
// word, which is zero; records that guard against a double free rely on
// this. Allocation and release are O(1); blocks are released only by
// free_heap. In AddressSanitizer builds a freed cell is poisoned, except
// the guard bytes its heap declares (the bytes a double-free check reads).
#ifndef VANTLE_CORE_HEAP_H
#define VANTLE_CORE_HEAP_H

#include <cstddef>
#include <cstdint>

#include "core/vantle_api.h"

constexpr int HEAP_NAME_SIZE = 24;

struct HEAP_BLOCK {
  char *cells;       // cells_per_block cells, zero-filled when made
  HEAP_BLOCK *next;  // next block, kept across reset_heap
};

// The record a heap's owner keeps for map_heap2: the next number to give.
struct HEAP_OWNER {
  intptr_t counter;
};

struct HEAP {
  char name[HEAP_NAME_SIZE];   // cut at 23 characters
  HEAP_OWNER *owner;           // read only by map_heap2
  HEAP_BLOCK *first_block;     // exists from creation; cells made on first use
  HEAP_BLOCK *current_block;   // block fresh cells are taken from
  char *next_free;             // next fresh cell of the current block
  void *free_list;             // most recently freed cell
  uint32_t cell_size;          // bytes per cell
  uint32_t cells_per_block;    // cells in each block
  uint32_t taken;              // cells handed out from the current block
  int64_t live;                // cells handed out and not freed
  uint32_t guard_offset;       // bytes of a freed cell left readable ...
  uint32_t guard_size;         // ... for double-free checks (0: none)
  HEAP *next;                  // process-wide list of heaps, newest first
};

VANTLE_BEGIN_DECLS

// Newest heap of the process-wide list.
VANTLE_API HEAP *first_heap(void);

VANTLE_API HEAP *init_heap(uint32_t cell_size, uint32_t cells_per_block, const char *name);
VANTLE_API void *cell_alloc(HEAP *heap);
VANTLE_API void free_cell(HEAP *heap, void *cell);
VANTLE_API void reset_heap(HEAP *heap);
VANTLE_API void free_heap(HEAP *heap);
VANTLE_API size_t heap_size(const HEAP *heap);
VANTLE_API void map_heap(HEAP *heap, void (*function)(void *cell));
VANTLE_API void map_heap2(HEAP *heap);

// Declares the bytes of a freed cell that stay readable for the double-free
// checks of the records the heap holds.
VANTLE_API void heap_set_guard(HEAP *heap, uint32_t offset, uint32_t size);

VANTLE_END_DECLS

#endif
