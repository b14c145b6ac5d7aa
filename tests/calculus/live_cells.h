// Cells of networks, states, arcs and alphabets handed out and not freed.
// Networks live in cell heaps, where the leak checker cannot see a lost
// one: a test compares this count before and after an operation.
#ifndef VANTLE_TESTS_CALCULUS_LIVE_CELLS_H
#define VANTLE_TESTS_CALCULUS_LIVE_CELLS_H

#include <cstdint>
#include <string>

#include "core/heap.h"

inline int64_t LiveNetworkCells() {
  int64_t live = 0;
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    for (const char *name : {"Networks", "States", "Arcs", "Big Arcs", "Alphabets"})
      if (std::string(heap->name) == name) live += heap->live;
  return live;
}

#endif  // VANTLE_TESTS_CALCULUS_LIVE_CELLS_H
