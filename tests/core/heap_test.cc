/*
 * Tests the cell heap and the containers declared beside it: stacks, vectors, cons lists, a binary
 * tree and a store of double-heap entries. A heap hands out fixed-size cells from blocks it adds
 * on demand, takes freed cells back for reuse, and can be walked, reset or freed whole. The tests
 * check this by comparing cell addresses, the live count and heap_size, which together show which
 * block a cell came from and whether memory was reused. Sanitizer builds add tests that freed and
 * reset cells are poisoned, and skip the one that measures resident memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#ifdef VANTLE_SANITIZED
#include <sanitizer/asan_interface.h>
#endif

#include "core/containers.h"
#include "core/heap.h"
#include "platform/platform.h"
#include "tests/core/test_support.h"

namespace {

using HeapTest = CoreTest;

// The layout matters: link is the first word, which the heap clears when it hands a freed cell out
// again, and a is the second, where map_heap2 writes its number. With 8-byte words a cell takes 32
// bytes.
struct Cell {
  void *link;
  long a, b, c;
};

TEST_F(HeapTest, FirstAllocationMakesTheFirstBlock) {
  HEAP *heap = init_heap(sizeof(Cell), 8, "a heap with a rather long name");
  // The name is cut to 23 characters.
  EXPECT_STREQ(heap->name, "a heap with a rather lo");
  EXPECT_EQ(first_heap(), heap);
  // No block exists before the first allocation, so the size is the header alone and a walk visits
  // nothing.
  EXPECT_EQ(heap_size(heap), sizeof(HEAP));
  int visited = 0;
  // A lambda passed as a plain function pointer cannot capture, so it reaches the local count
  // through a static pointer.
  static int *counter;
  counter = &visited;
  map_heap(heap, [](void *) { ++*counter; });
  EXPECT_EQ(visited, 0);

  auto *cell = static_cast<Cell *>(cell_alloc(heap));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->link, nullptr);
  EXPECT_EQ(cell->a | cell->b | cell->c, 0);
  // The block is made whole: one allocation adds room for all 8 cells, though just one is live.
  EXPECT_EQ(heap_size(heap), sizeof(HEAP) + sizeof(HEAP_BLOCK) + 8 * sizeof(Cell));
  EXPECT_EQ(heap->live, 1);
  free_heap(heap);
  EXPECT_NE(first_heap(), heap);
}

// Reuse clears the first word and nothing else: a keeps its 22 or 11 from before the free. Code
// that takes a cell from a used heap must therefore set the other fields itself.
TEST_F(HeapTest, FreedCellComesBackFirstWithItsFirstWordZeroed) {
  HEAP *heap = init_heap(sizeof(Cell), 4, "lifo");
  auto *x = static_cast<Cell *>(cell_alloc(heap));
  auto *y = static_cast<Cell *>(cell_alloc(heap));
  x->link = y;
  x->a = 11;
  y->a = 22;
  free_cell(heap, x);
  free_cell(heap, y);
  EXPECT_EQ(heap->live, 0);
  auto *again = static_cast<Cell *>(cell_alloc(heap));
  EXPECT_EQ(again, y);  // last in, first out
  EXPECT_EQ(again->link, nullptr);
  EXPECT_EQ(again->a, 22);
  EXPECT_EQ(cell_alloc(heap), x);
  EXPECT_EQ(x->link, nullptr);
  EXPECT_EQ(x->a, 11);
  free_heap(heap);
}

TEST_F(HeapTest, BlocksGrowAndMapInAllocationOrder) {
  HEAP *heap = init_heap(sizeof(Cell), 3, "blocks");
  std::vector<Cell *> cells;
  for (long i = 0; i < 8; i++) {
    cells.push_back(static_cast<Cell *>(cell_alloc(heap)));
    cells.back()->a = i;
  }
  // Eight cells at three per block need three blocks, the last with one cell unused; the walk
  // below visits the eight handed out and leaves out the ninth.
  EXPECT_EQ(heap_size(heap), sizeof(HEAP) + 3 * (sizeof(HEAP_BLOCK) + 3 * sizeof(Cell)));
  static std::vector<long> seen;
  seen.clear();
  map_heap(heap, [](void *cell) { seen.push_back(static_cast<Cell *>(cell)->a); });
  EXPECT_EQ(seen, (std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7}));

  // map_heap2 numbers the cells from the owner's counter and advances it: 100 to 107 go into the
  // eight cells and 108 is left for the next.
  HEAP_OWNER owner = {100};
  heap->owner = &owner;
  map_heap2(heap);
  EXPECT_EQ(owner.counter, 108);
  EXPECT_EQ(cells[0]->a, 100);  // the second word holds the number
  EXPECT_EQ(cells[7]->a, 107);

  // A reset hands the same cells out again, from the first block, as they
  // are; none is live until it is handed out again.
  free_cell(heap, cells[7]);
  reset_heap(heap);
  EXPECT_EQ(heap->live, 0);
  EXPECT_EQ(cell_alloc(heap), cells[0]);
  EXPECT_EQ(cells[0]->a, 100);
  for (int i = 1; i < 8; i++) EXPECT_EQ(cell_alloc(heap), cells[i]);
  EXPECT_EQ(heap->live, 8);
  // The size is unchanged because the second round used the same three blocks.
  EXPECT_EQ(heap_size(heap), sizeof(HEAP) + 3 * (sizeof(HEAP_BLOCK) + 3 * sizeof(Cell)));
  free_heap(heap);
}

TEST_F(HeapTest, RunsComeInARowAndCellsAfterThemFromTheNextBlock) {
  HEAP *heap = init_heap(sizeof(Cell), 4, "runs");
  // Points at the local vector, so the captureless lambda can fill it.
  static std::vector<void *> *walked;
  std::vector<void *> seen;
  walked = &seen;
  auto *first = static_cast<Cell *>(cell_alloc(heap));
  // Room in the current block: the run follows the first cell.
  auto *pair = static_cast<Cell *>(cell_alloc_run(heap, 2));
  EXPECT_EQ(pair, first + 1);
  EXPECT_EQ(heap->live, 3);
  // No room: a block of its own, the last cell of the first block unused.
  auto *run = static_cast<Cell *>(cell_alloc_run(heap, 10));
  ASSERT_NE(run, nullptr);
  for (int i = 0; i < 10; i++) run[i] = Cell{nullptr, i, i, i};
  EXPECT_EQ(heap->live, 13);
  // 14 cells of room are the first block's 4 and the run's own 10.
  EXPECT_EQ(heap_size(heap), sizeof(HEAP) + 2 * sizeof(HEAP_BLOCK) + 14 * sizeof(Cell));
  auto *after = static_cast<Cell *>(cell_alloc(heap));
  EXPECT_TRUE(after < run || after >= run + 10);
  // first + 3 is the cell skipped when the run did not fit; the heap does not go back for it.
  EXPECT_NE(after, first + 3);
  map_heap(heap, [](void *cell) { walked->push_back(cell); });
  // 3 cells from the first block, 10 from the run and 1 after it make 14; the skipped cell is not
  // visited. Hence the run sits at indexes 3 to 12.
  ASSERT_EQ(seen.size(), 14u);
  EXPECT_EQ(seen[0], first);
  EXPECT_EQ(seen[2], pair + 1);
  EXPECT_EQ(seen[3], run);
  EXPECT_EQ(seen[12], run + 9);
  EXPECT_EQ(seen[13], after);
  // Cells of a run given back are handed out again.
  free_cell(heap, run + 9);
  EXPECT_EQ(cell_alloc(heap), run + 9);
  // After a reset the blocks are used again in order, the cut one as far
  // as it was used.
  reset_heap(heap);
  std::vector<void *> again;
  for (int i = 0; i < 14; i++) again.push_back(cell_alloc(heap));
  // Equality in order shows that the reset remembers where the first block was cut: its fourth
  // cell is skipped again.
  EXPECT_EQ(again, seen);
  EXPECT_EQ(cell_alloc_run(heap, 0), nullptr);
  free_heap(heap);
}

// A run of 2 MiB or more has a block mapped from the system (on huge
// pages where the system has them; malloc's in sanitizer builds): its
// cells are written and read like any, and the cells after it come from
// the next block; free_heap gives the mapping back.
TEST_F(HeapTest, LargeRunsHaveAMappedBlockOfTheirOwn) {
  HEAP *heap = init_heap(sizeof(Cell), 4, "large runs");
  // The first count fills exactly 2 MiB (65536 cells of 32 bytes), the smallest run that gets a
  // mapping; the second, 96000032 bytes, is not a whole number of 2 MiB pages.
  for (const uint32_t count : {uint32_t{(2u << 20) / sizeof(Cell)}, uint32_t{3000001}}) {
    SCOPED_TRACE(count);
    auto *run = static_cast<Cell *>(cell_alloc_run(heap, count));
    ASSERT_NE(run, nullptr);
    // Right after the call the run's block is the current one, and its capacity is exactly the
    // run's length.
    HEAP_BLOCK *block = heap->current_block;
    EXPECT_EQ(block->cells, reinterpret_cast<char *>(run));
    EXPECT_EQ(block->capacity, count);
#ifdef VANTLE_ASAN
    EXPECT_EQ(block->mapped, 0u);
#else
    EXPECT_EQ(block->mapped, 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(run) % (2u << 20), 0u);
#endif
    // The stride spreads writes over the whole run without touching each cell; the last cell is
    // written separately, as the stride may miss it.
    for (uint32_t i = 0; i < count; i += 997) run[i] = Cell{nullptr, static_cast<int>(i), 1, 2};
    run[count - 1] = Cell{nullptr, -1, 1, 2};
    EXPECT_EQ(run[997].a, 997);
    EXPECT_EQ(run[count - 1].a, -1);
    auto *after = static_cast<Cell *>(cell_alloc(heap));
    EXPECT_TRUE(after < run || after >= run + count);
  }
  // Each pass adds its run and one more cell: 65536 + 1 + 3000001 + 1 = 3065539.
  EXPECT_EQ(heap->live, static_cast<int64_t>((2u << 20) / sizeof(Cell)) + 1 + 3000001 + 1);
  free_heap(heap);
}

// The mapped block starts on a 2 MiB boundary, holds the bytes asked for
// (not a whole number of pages too) zero-filled and writable.
TEST(PlatformMapBlock, AlignedZeroedAndWritable) {
  // One byte, one byte more than a 4 KiB page, exactly 2 MiB, and an odd size above two such
  // units.
  for (const size_t bytes : {size_t{1}, size_t{4097}, size_t{2} << 20, (size_t{5} << 20) + 12345}) {
    SCOPED_TRACE(bytes);
    auto *block = static_cast<unsigned char *>(platform_map_block(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t{2} << 20), 0u);
    EXPECT_EQ(block[0], 0);
    // First and last byte are read before the memset, which would hide a block that was not
    // zeroed.
    EXPECT_EQ(block[bytes - 1], 0);
    memset(block, 0xAB, bytes);
    EXPECT_EQ(block[bytes / 2], 0xAB);
    // The unmap takes the same byte count as the map call, so a caller has to keep it.
    platform_unmap_block(block, bytes);
  }
  EXPECT_EQ(platform_map_block(0), nullptr);
}

TEST_F(HeapTest, MisuseIsReported) {
  // With quit_on_fail at 0 the errors below are written to stderr and the calls return, so one
  // test can go through several of them.
  fsm_settings.quit_on_fail = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cell_alloc(nullptr), nullptr);
  HEAP *zero = init_heap(sizeof(Cell), 0, "zero");
  void *cell = cell_alloc(zero);  // still usable: a block holds one cell
  EXPECT_NE(cell, nullptr);
  EXPECT_NE(cell_alloc(zero), cell);
  // A 2-byte cell can be made and allocated without a message; the error comes at free_cell, which
  // needs room for a pointer in the cell.
  HEAP *tiny = init_heap(2, 10, "tiny");
  void *small = cell_alloc(tiny);
  free_cell(tiny, small);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n*** ERROR: cell_alloc: can't allocate from null heap (did you forget to call initialize_vantle()?) ***\n"
            "\n*** ERROR: init_heap: Block size is <=0 ***\n"
            "\n*** ERROR: free_cell: cell_size must be larger than a pointer. cell size=2, sizeof(void*)=8 ***\n");
  free_heap(zero);
  free_heap(tiny);
}

// Resident size of this process: the second field of statm, a count of pages, times a page size of
// 4096. Both counts stay 0 if the file cannot be read.
long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return pages_resident * 4096;
}

// A million cells cost what the cells cost; freeing and allocating them
// again costs nothing more.
TEST_F(HeapTest, MillionCellsWithoutGrowthBeyondTheCells) {
#ifdef VANTLE_SANITIZED
  GTEST_SKIP() << "the sanitizer's shadow memory blurs resident size";
#endif
  constexpr int kCount = 1000000;
  // Filled with nulls before the first measurement, so the vector's own pages are already resident
  // and do not count against the heap.
  std::vector<void *> cells(kCount);
  long before = resident_bytes();
  // Four pages' worth of cells per block, 512 at 32 bytes each.
  HEAP *heap = init_heap(sizeof(Cell), 4 * 4096 / sizeof(Cell), "million");
  for (auto &cell : cells) cell = cell_alloc(heap);
  // Writing the cells makes their pages resident; memory that is merely reserved would not show in
  // the measurement.
  for (auto &cell : cells) memset(cell, 1, sizeof(Cell));
  long after_first = resident_bytes();
  size_t size = heap_size(heap);
  // Block headers may add at most 2%: 32000000 bytes of cells allow a size below 32640000. The
  // resident checks leave 1 MiB of slack for the rest of the process.
  EXPECT_LT(size, kCount * sizeof(Cell) * 102 / 100);
  EXPECT_LT(after_first - before, static_cast<long>(size) + (1 << 20));

  for (auto &cell : cells) free_cell(heap, cell);
  for (auto &cell : cells) cell = cell_alloc(heap);
  EXPECT_EQ(heap_size(heap), size);
  EXPECT_LT(resident_bytes() - after_first, 1 << 20);
  EXPECT_EQ(heap->live, kCount);
  free_heap(heap);
}

#ifdef VANTLE_SANITIZED
TEST_F(HeapTest, UseOfAFreedCellIsCaught) {
  HEAP *heap = init_heap(sizeof(Cell), 16, "poisoned");
  // Exempts the bytes of b from poisoning, so that word of a freed cell can still be read; a and c
  // lie on either side of it.
  heap_set_guard(heap, offsetof(Cell, b), sizeof(long));
  auto *cell = static_cast<Cell *>(cell_alloc(heap));
  cell->b = 5;
  free_cell(heap, cell);
  // Volatile keeps the compiler from dropping or folding these accesses, which would leave the
  // sanitizer nothing to catch.
  volatile long *guard = &cell->b;
  EXPECT_EQ(*guard, 5);  // the guard word stays readable for double-free checks
  volatile long *freed = &cell->a;
  // The statement runs in a child process, so the abort does not end the test itself.
  EXPECT_DEATH(*freed = 1, "use-after-poison");
  EXPECT_DEATH((void)*static_cast<volatile long *>(&cell->c), "use-after-poison");
  free_heap(heap);
}

// After a reset no cell is handed out: every cell, in every block, is
// poisoned but for its guard bytes until it is handed out again.
TEST_F(HeapTest, ResetPoisonsEveryCellButItsGuard) {
  HEAP *heap = init_heap(sizeof(Cell), 2, "reset");
  heap_set_guard(heap, offsetof(Cell, b), sizeof(long));
  Cell *cells[3];
  // Three cells at two per block leave one cell of the second block that was not handed out; the
  // reset has to poison that one as well.
  for (Cell *&cell : cells) cell = static_cast<Cell *>(cell_alloc(heap));
  Cell *never = cells[2] + 1;  // the second block's other cell
  reset_heap(heap);
  for (Cell *cell : {cells[0], cells[1], cells[2], never}) {
    EXPECT_TRUE(__asan_address_is_poisoned(&cell->link));
    EXPECT_TRUE(__asan_address_is_poisoned(&cell->a));
    EXPECT_FALSE(__asan_address_is_poisoned(&cell->b));
    EXPECT_TRUE(__asan_address_is_poisoned(&cell->c));
  }
  EXPECT_EQ(cell_alloc(heap), cells[0]);
  // A null result means no byte in the range is poisoned: handing out cells[0] opened the whole
  // cell, while its neighbour stays closed.
  EXPECT_EQ(__asan_region_is_poisoned(cells[0], sizeof(Cell)), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(&cells[1]->a));
  free_heap(heap);
}
#endif

// A chunk holds 50 items, so 51 pushes leave one full chunk and one item in the second.
TEST_F(HeapTest, StacksGrowByChunksAndKeepThem) {
  STACK *stack = create_stack(nullptr);
  EXPECT_STREQ(stack->name, "Unknown");
  EXPECT_EQ(stack_pop(stack), nullptr);
  EXPECT_EQ(stack_top(stack), nullptr);
  // Values start at 1 because 0 would be a null pointer, which is also what pop and top return for
  // an empty stack.
  for (intptr_t i = 1; i <= 51; i++) EXPECT_EQ(vantle_push(stack, reinterpret_cast<void *>(i)), 1);
  EXPECT_EQ(stack->full_chunks, 1);
  EXPECT_EQ(stack->index, 1);
  STACK_CHUNK *second = stack->chunk;
  EXPECT_EQ(stack_pop(stack), reinterpret_cast<void *>(51));
  EXPECT_EQ(stack_top(stack), reinterpret_cast<void *>(50));  // from the chunk below
  static std::vector<intptr_t> seen;
  seen.clear();
  map_stack(stack, [](void *item) { seen.push_back(reinterpret_cast<intptr_t>(item)); });
  // The walk goes from the bottom up, the reverse of the order in which the items are popped.
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 50);
  for (intptr_t i = 50; i >= 1; i--) EXPECT_EQ(stack_pop(stack), reinterpret_cast<void *>(i));
  EXPECT_EQ(stack_pop(stack), nullptr);
  EXPECT_EQ(stack->depth, 0);
  // max_depth keeps the highest depth reached and does not fall with the pops.
  EXPECT_EQ(stack->max_depth, 51);
  // Fifty pushes fill the first chunk and already step on to the next, which is the same chunk as
  // before the pops.
  for (intptr_t i = 1; i <= 50; i++) vantle_push(stack, reinterpret_cast<void *>(i));
  EXPECT_EQ(stack->chunk, second);  // the kept chunk is reused
  fsm_settings.quit_on_fail = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(vantle_push(nullptr, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n*** ERROR: vantle_push: can't push onto NULL stack ***\n");
  free_stack(stack);
}

TEST_F(HeapTest, VectorsGrowGeometricallyOrExactly) {
  VECTOR *empty = make_vector(0);
  EXPECT_EQ(push_to_vector(empty, &empty), 1);
  // A vector without room gets 11 slots on its first push.
  EXPECT_EQ(empty->capacity, 11);

  VECTOR *v = make_vector(4);
  for (int i = 0; i < 3; i++) push_to_vector(v, v);
  EXPECT_EQ(v->capacity, 4);
  // A push returns the new length. Growth comes one push before the vector would be full: 3 items
  // stay within 4 slots, and the fourth doubles them to 8.
  EXPECT_EQ(push_to_vector(v, v), 4);
  EXPECT_EQ(v->capacity, 8);

  VECTOR *w = make_vector(4);
  // Setting an element past the end grows to exactly index + 1 slots, not by doubling, and the
  // slots skipped on the way read as null.
  EXPECT_EQ(set_vector_element(w, w, 20), 21);
  EXPECT_EQ(w->capacity, 21);
  for (int i = 0; i < 20; i++) EXPECT_EQ(w->items[i], nullptr) << i;

  VECTOR *x = make_vector(3);
  // 3 doubles to 6, 12 and 24, since 12 does not yet cover 13.
  extend_vector(x, 13);  // doubled until above the need
  EXPECT_EQ(x->capacity, 24);

  fsm_settings.quit_on_fail = 0;
  testing::internal::CaptureStderr();
  VECTOR *negative = make_vector(-2);
  // The arguments are the length of each vector, then how many vectors. A zero length is reported,
  // yet a table with 2 vectors still comes back and has to be freed.
  VECTOR_TABLE *table = make_vector_table(0, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n*** ERROR: make_vector: Negative or zero length: -2 ***\n"
            "\n*** ERROR: In MAKE_VECTOR_TABLE: Length is negative or zero: 0 ***\n");
  EXPECT_EQ(negative->capacity, 0);
  EXPECT_EQ(table->vector_count, 2);
  for (VECTOR *each : {empty, v, w, x, negative}) free_vector(each);
  free_vector_table(table);

  VECTOR_TABLE *good = make_vector_table(5, 3);
  EXPECT_EQ(good->vectors[2].capacity, 5);
  EXPECT_EQ(good->used, 0);
  free_vector_table(good);
}

TEST_F(HeapTest, ConsListsCopyAndShare) {
  HEAP *heap = make_cons_heap();
  EXPECT_EQ(heap->cells_per_block, 4096u);
  int a, b, c;
  CONS_CELL *first = cons(&a, cons(&b, nullptr, heap), heap);
  CONS_CELL *second = cons(&c, nullptr, heap);
  // With an empty first list nothing is copied; the second list itself is returned.
  EXPECT_EQ(append_cons_lists(nullptr, second, heap), second);
  CONS_CELL *joined = append_cons_lists(first, second, heap);
  EXPECT_NE(joined, first);
  EXPECT_EQ(joined->value, &a);
  EXPECT_EQ(joined->next->value, &b);
  // The cells of first are copied and second is linked on as it is, so freeing joined cell by cell
  // would take second's cell with it.
  EXPECT_EQ(joined->next->next, second);  // shared, not copied
  CONS_CELL *copy = copy_cons_list(first, heap);
  EXPECT_EQ(copy->value, &a);
  EXPECT_EQ(copy->next->value, &b);
  EXPECT_EQ(copy->next->next, nullptr);
  int64_t live = heap->live;
  free_cons_list(copy, heap);
  // Freeing the copy returns its two cells and leaves first intact.
  EXPECT_EQ(heap->live, live - 2);
  free_heap(heap);
}

TEST_F(HeapTest, BinaryTreeFindsOrInserts) {
  HEAP *heap = make_btree_heap();
  EXPECT_EQ(heap->cells_per_block, 50u);
  // Inserting into a null tree returns the new root. Later calls return the node for the key, not
  // the root, so the caller has to keep the root pointer.
  BTREE_NODE *root = btree_insert(nullptr, 50, heap);
  EXPECT_EQ(root->lesser, nullptr);
  BTREE_NODE *low = btree_insert(root, 20, heap);
  // Read as signed, this key would be -1 and go to the lesser side.
  BTREE_NODE *high = btree_insert(root, UINTPTR_MAX, heap);  // compared unsigned
  EXPECT_EQ(root->lesser, low);
  EXPECT_EQ(root->greater, high);
  low->value = &heap;
  int64_t live = heap->live;
  // A key already present gives back its node: no cell is allocated and the stored value stays.
  EXPECT_EQ(btree_insert(root, 20, heap), low);
  EXPECT_EQ(heap->live, live);
  EXPECT_EQ(low->value, &heap);
  BTREE_NODE *mid = btree_insert(root, 30, heap);
  // 30 is below 50 and above 20, so it goes left at the root and right at low.
  EXPECT_EQ(low->greater, mid);
  free_heap(heap);
}

TEST_F(HeapTest, MinimiserStoreStartsEmpty) {
  DBL_HEAP *store = init_dbl_heap(100, 7);
  EXPECT_EQ(store->capacity, 100);
  EXPECT_EQ(store->used, 0);
  EXPECT_EQ(store->value, 7);
  // Each entry takes DBL_LINK_WORDS slots, so this is the last slot of the 100th entry; being
  // null, it shows that the array is cleared to its end.
  EXPECT_EQ(store->entries[100 * DBL_LINK_WORDS - 1], nullptr);
  EXPECT_STREQ(store->cons_heap->name, "Cons cells");
  free_dbl_heap(store);
}

}  // namespace
