#include "core/heap.h"
#include "core/internal/release.h"

#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "platform/platform.h"

#ifdef VANTLE_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

HEAP *heap_list = nullptr;

// Runs of at least this many bytes get a block mapped on huge pages. Not
// in sanitizer builds: the leak checker looks for pointers only in the
// blocks that malloc gives.
#ifdef VANTLE_ASAN
constexpr size_t kMappedRunBytes = SIZE_MAX;
#else
constexpr size_t kMappedRunBytes = size_t{2} << 20;
#endif

size_t block_bytes(const HEAP *heap, const HEAP_BLOCK *block) {
  return static_cast<size_t>(block->capacity) * heap->cell_size;
}

// Gives the block its cells: cells_per_block zeroed ones.
void make_block_cells(HEAP *heap, HEAP_BLOCK *block, const char *tag) {
  block->cells = static_cast<char *>(vantle_calloc(heap->cells_per_block, heap->cell_size, tag));
  block->capacity = block->count = heap->cells_per_block;
  block->mapped = 0;
  // Cells not yet handed out are poisoned so that a read past the last
  // live cell is caught.
  POISON(block->cells, block_bytes(heap, block));
}

// A block after the current one: of cells_per_block zeroed cells, or
// (run > 0) of run cells left as they come.
HEAP_BLOCK *add_block(HEAP *heap, uint32_t run) {
  auto *block = static_cast<HEAP_BLOCK *>(vantle_malloc(sizeof(HEAP_BLOCK), "ADD_BLOCK"));
  if (run == 0) {
    make_block_cells(heap, block, "ADD_BLOCK");
  } else {
    const size_t bytes = static_cast<size_t>(run) * heap->cell_size;
    block->cells = bytes >= kMappedRunBytes ? static_cast<char *>(platform_map_block(bytes)) : nullptr;
    block->mapped = block->cells != nullptr ? 1 : 0;
    if (block->cells == nullptr) block->cells = static_cast<char *>(vantle_malloc(bytes, "ADD_BLOCK"));
    block->capacity = block->count = run;
    POISON(block->cells, block_bytes(heap, block));
  }
  block->next = heap->current_block->next;
  heap->current_block->next = block;
  return block;
}

// Makes the first block's cells on first use.
void start_heap(HEAP *heap) {
  if (heap->next_free != nullptr) return;
  make_block_cells(heap, heap->first_block, "Fst_cell_alloc");
  heap->current_block = heap->first_block;
  heap->next_free = heap->first_block->cells;
  heap->taken = 0;
}

void poison_freed_cell(const HEAP *heap, char *cell) {
  if (heap->guard_size == 0) {
    POISON(cell, heap->cell_size);
    return;
  }
  POISON(cell, heap->guard_offset);
  uint32_t after = heap->guard_offset + heap->guard_size;
  if (after < heap->cell_size) POISON(cell + after, heap->cell_size - after);
}

#ifdef VANTLE_ASAN
// Every cell of every block poisoned as a freed cell is, guard bytes
// readable: after a reset no cell is handed out, but a stale record may
// still be checked for a double free.
void poison_all_as_freed(const HEAP *heap) {
  for (const HEAP_BLOCK *block = heap->first_block; block != nullptr; block = block->next) {
    if (block->cells == nullptr) continue;
    for (uint32_t i = 0; i < block->capacity; i++)
      poison_freed_cell(heap, block->cells + static_cast<size_t>(i) * heap->cell_size);
  }
}
#endif

void unpoison_all(const HEAP *heap) {
  for (const HEAP_BLOCK *block = heap->first_block; block != nullptr; block = block->next)
    if (block->cells != nullptr) UNPOISON(block->cells, block_bytes(heap, block));
}

}  // namespace

HEAP *first_heap(void) { return heap_list; }

HEAP *init_heap(uint32_t cell_size, uint32_t cells_per_block, const char *name) {
  if (cells_per_block == 0) {
    report_error("init_heap: Block size is <=0");
    cells_per_block = 1;  // a block must hold at least one cell
  }
  auto *heap = static_cast<HEAP *>(vantle_calloc(1, sizeof(HEAP), "INIT_HEAP"));
  auto *block = static_cast<HEAP_BLOCK *>(vantle_calloc(1, sizeof(HEAP_BLOCK), "INIT_HEAP"));
  if (name != nullptr) {
    strncpy(heap->name, name, HEAP_NAME_SIZE - 1);
    heap->name[HEAP_NAME_SIZE - 1] = '\0';
  }
  heap->first_block = block;
  heap->current_block = block;
  heap->cell_size = cell_size;
  heap->cells_per_block = cells_per_block;
  heap->next = heap_list;
  heap_list = heap;
  return heap;
}

void heap_set_guard(HEAP *heap, uint32_t offset, uint32_t size) {
  if (heap == nullptr || offset >= heap->cell_size) return;
  heap->guard_offset = offset;
  heap->guard_size = offset + size > heap->cell_size ? heap->cell_size - offset : size;
}

void *cell_alloc(HEAP *heap) {
  if (heap == nullptr) {
    report_error("cell_alloc: can't allocate from null heap (did you forget to call initialize_vantle()?)");
    return nullptr;
  }
  start_heap(heap);
  if (heap->free_list != nullptr) {
    char *cell = static_cast<char *>(heap->free_list);
    UNPOISON(cell, heap->cell_size);
    void *next;
    memcpy(&next, cell, sizeof next);
    heap->free_list = next;
    memset(cell, 0, sizeof(void *));
    heap->live += 1;
    return cell;
  }
  // A block cut short by a run may have no cell to give.
  while (heap->taken >= heap->current_block->count) {
    HEAP_BLOCK *next = heap->current_block->next;
    if (next == nullptr) next = add_block(heap, 0);
    heap->current_block = next;
    heap->next_free = next->cells;
    heap->taken = 0;
  }
  char *cell = heap->next_free;
  UNPOISON(cell, heap->cell_size);
  heap->next_free += heap->cell_size;
  heap->taken += 1;
  heap->live += 1;
  return cell;
}

void *cell_alloc_run(HEAP *heap, uint32_t count) {
  if (heap == nullptr) {
    report_error("cell_alloc_run: can't allocate from null heap (did you forget to call initialize_vantle()?)");
    return nullptr;
  }
  if (count == 0) return nullptr;
  start_heap(heap);
  HEAP_BLOCK *current = heap->current_block;
  if (current->count < heap->taken || current->count - heap->taken < count) {
    // The rest of the current block is not handed out from now on.
    if (current->count > heap->taken) current->count = heap->taken;
    current = add_block(heap, count);
    heap->current_block = current;
    heap->next_free = current->cells;
    heap->taken = 0;
  }
  char *cells = heap->next_free;
  const size_t bytes = static_cast<size_t>(count) * heap->cell_size;
  UNPOISON(cells, bytes);
  heap->next_free += bytes;
  heap->taken += count;
  heap->live += count;
  return cells;
}

void free_cell(HEAP *heap, void *cell) {
  if (heap == nullptr || cell == nullptr) return;
  if (heap->cell_size < sizeof(void *)) {
    report_error("free_cell: cell_size must be larger than a pointer. cell size=%d, sizeof(void*)=%d",
                 static_cast<int>(heap->cell_size), static_cast<int>(sizeof(void *)));
    return;  // the link would not fit: the cell is not recycled
  }
  memcpy(cell, &heap->free_list, sizeof(void *));
  heap->free_list = cell;
  heap->live -= 1;
  poison_freed_cell(heap, static_cast<char *>(cell));
}

void reset_heap(HEAP *heap) {
  if (heap == nullptr) return;
  unpoison_all(heap);
#ifdef VANTLE_ASAN
  poison_all_as_freed(heap);
#endif
  heap->current_block = heap->first_block;
  heap->next_free = heap->first_block->cells;
  heap->taken = 0;
  heap->free_list = nullptr;
  heap->live = 0;  // no cell is handed out any more
}

void free_heap(HEAP *heap) {
  if (heap == nullptr) return;
  for (HEAP **link = &heap_list; *link != nullptr; link = &(*link)->next) {
    if (*link == heap) {
      *link = heap->next;
      break;
    }
  }
  HEAP_BLOCK *block = heap->first_block;
  while (block != nullptr) {
    HEAP_BLOCK *next = block->next;
    if (block->cells != nullptr) {
      UNPOISON(block->cells, block_bytes(heap, block));
      if (block->mapped)
        platform_unmap_block(block->cells, block_bytes(heap, block));
      else
        vantle_free(block->cells);
    }
    vantle_free(block);
    block = next;
  }
  vantle_free(heap);
}

size_t heap_size(const HEAP *heap) {
  if (heap == nullptr) return 0;
  size_t size = sizeof(HEAP);
  if (heap->first_block->cells == nullptr) return size;
  for (const HEAP_BLOCK *block = heap->first_block; block != nullptr; block = block->next)
    size += sizeof(HEAP_BLOCK) + block_bytes(heap, block);
  return size;
}

namespace {

// Calls visit on every cell handed out so far, in the order handed out.
template <typename Visit>
void walk_taken_cells(HEAP *heap, const char *caller, Visit visit) {
  if (heap->free_list != nullptr) {
    report_error("%s: Freelist is not empty", caller);
    unpoison_all(heap);  // the walk reaches freed cells too
  }
  if (heap->next_free == nullptr) return;
  for (HEAP_BLOCK *block = heap->first_block;; block = block->next) {
    uint32_t count = block == heap->current_block ? heap->taken : block->count;
    for (uint32_t i = 0; i < count; i++) visit(block->cells + static_cast<size_t>(i) * heap->cell_size);
    if (block == heap->current_block) break;
  }
}

}  // namespace

void map_heap(HEAP *heap, void (*function)(void *cell)) {
  if (heap == nullptr || function == nullptr) return;
  walk_taken_cells(heap, "map_heap", function);
}

void map_heap2(HEAP *heap) {
  if (heap == nullptr || heap->owner == nullptr) return;
  if (heap->cell_size < 2 * sizeof(intptr_t)) return;
  walk_taken_cells(heap, "map_heap2", [heap](char *cell) {
    intptr_t number = heap->owner->counter++;
    memcpy(cell + sizeof(intptr_t), &number, sizeof number);
  });
}

void vantle::free_heap_list() {
  while (heap_list != nullptr) free_heap(heap_list);
}
