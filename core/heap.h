// Cell heaps: named pools of fixed-size cells, grown in blocks and recycled
// through a last-in-first-out free list.
//
// A cell handed out for the first time is all zero bits (the cells of a
// run, cell_alloc_run, excepted: their owner fills them). A cell that comes
// back from the free list keeps what it held when freed, except its first
// word, which is zero; records that guard against a double free rely on
// this. Allocation and release are O(1); blocks are released only by
// free_heap. In AddressSanitizer builds a cell that is not handed out is
// poisoned; once freed or reset, its guard bytes (declared by its heap: the
// bytes a double-free check reads) stay readable.
#ifndef VANTLE_CORE_HEAP_H
#define VANTLE_CORE_HEAP_H

#include <cstddef>
#include <cstdint>

#include "core/vantle_api.h"

constexpr int HEAP_NAME_SIZE = 24;

struct HEAP_BLOCK {
  char *cells;        // capacity cells, zero-filled when made (a run's block: not)
  HEAP_BLOCK *next;   // next block, kept across reset_heap
  uint32_t capacity;  // cells made: cells_per_block, or a run's count
  uint32_t count;     // cells handed out from it at most (fewer when a run cut it short)
  uint32_t mapped;    // 1: the cells are mapped from the system (a large run's block)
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

// Newest heap of the process-wide list (null when there is none).
VANTLE_API HEAP *first_heap(void);

// A new heap, owned by the caller (free_heap), linked first in the list;
// its first block's cells are made by the first cell_alloc. A name is cut at
// 23 characters (null: empty). 0 cells per block is reported and taken as 1.
VANTLE_API HEAP *init_heap(uint32_t cell_size, uint32_t cells_per_block, const char *name);
// A cell of the heap, owned by it: the last freed one if any, else the next
// fresh one (a new block when the current is used up). A null heap is
// reported and gives null.
VANTLE_API void *cell_alloc(HEAP *heap);
// count fresh cells in a row (count * cell size bytes), owned by the heap
// and counted live like count cells of cell_alloc: from the current block
// when it has room, else from a block made for them alone, after which
// cells are taken from the blocks that follow (the rest of the block cut
// short is not handed out). The cells are not zeroed: the caller fills
// each before use and gives back with free_cell those it does not use.
// A block for a run of 2 MiB or more is mapped from the system on huge
// pages where it can be (platform_map_block), outside sanitizer builds.
// Null heap (reported) or count 0: null.
VANTLE_API void *cell_alloc_run(HEAP *heap, uint32_t count);
// Puts a cell of this heap on its free list; nothing checks that the cell
// belongs to the heap or is live. Null heap or cell: nothing. A cell size
// below a pointer's is reported and the cell is not recycled.
VANTLE_API void free_cell(HEAP *heap, void *cell);
// Makes every cell available again, first block first, keeping the blocks:
// the free list is emptied and no cell counts as live. Cells handed out
// afterwards hold what they held; pointers into the heap taken before are
// stale (in AddressSanitizer builds every cell is poisoned as a freed one).
// Null: nothing.
VANTLE_API void reset_heap(HEAP *heap);
// Unlinks the heap and releases its blocks and record; every cell pointer
// into it dies. Null: nothing.
VANTLE_API void free_heap(HEAP *heap);
// Bytes the heap occupies: its record and, once it has cells, every block
// record and block of cells. Null: 0.
VANTLE_API size_t heap_size(const HEAP *heap);
// Calls the function on every cell handed out since creation or the last
// reset, in that order, freed ones included (a non-empty free list is
// reported first). Null heap or function: nothing.
VANTLE_API void map_heap(HEAP *heap, void (*function)(void *cell));
// Numbers the same cells through the owner's counter, into each cell's
// second word. Nothing without an owner or with cells under two words.
VANTLE_API void map_heap2(HEAP *heap);

// Declares the bytes of a freed cell that stay readable for the double-free
// checks of the records the heap holds; a range past the cell is cut to it,
// an offset past it ignored, as is a null heap.
VANTLE_API void heap_set_guard(HEAP *heap, uint32_t offset, uint32_t size);

VANTLE_END_DECLS

#endif
