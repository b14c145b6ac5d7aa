// The library's system allocations. Every allocation site names itself with
// an upper-case tag; when memory runs out the process ends through
// not_enough_memory(tag), so these functions never return null (except for
// a zero size, where they may).
#ifndef VANTLE_CORE_MEMORY_H
#define VANTLE_CORE_MEMORY_H

#include <cstddef>

#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// size bytes, uninitialised, owned by the caller (vantle_free). A size of
// 0 may give null.
VANTLE_API void *vantle_malloc(size_t size, const char *tag);
// count * size zero bytes, owned by the caller. A zero count or size may
// give null.
VANTLE_API void *vantle_calloc(size_t count, size_t size, const char *tag);
// The block (null: a new one) resized to size bytes, contents kept up to
// the smaller size; the old pointer is dead afterwards. Size 0 may free it
// and give null.
VANTLE_API void *vantle_realloc(void *block, size_t size, const char *tag);
// A copy of a non-null text, owned by the caller.
VANTLE_API char *vantle_strdup(const char *text, const char *tag);
// Releases a block of the functions above; null: nothing.
VANTLE_API void vantle_free(void *block);
// A block of size zero bytes mapped from the system on its own, from a
// 2 MiB boundary, its whole 2 MiB stretches offered to the system's huge
// pages (for a large block written through soon: the first store to a
// small page costs far more than the store); owned by the caller
// (vantle_unmap_block with the same size). Null when the system maps none.
VANTLE_API void *vantle_map_block(size_t size);
VANTLE_API void vantle_unmap_block(void *block, size_t size);

// Testing aid: the n-th allocation from now on fails (1 = the next one);
// 0 turns failures off.
VANTLE_API void vantle_fail_allocation_after(long n);

VANTLE_END_DECLS

#endif
