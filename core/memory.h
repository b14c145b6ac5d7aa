// The library's system allocations. Every allocation site names itself with
// an upper-case tag; when memory runs out the process ends through
// not_enough_memory(tag), so these functions never return null (except for
// a zero size, where they may).
#ifndef VANTLE_CORE_MEMORY_H
#define VANTLE_CORE_MEMORY_H

#include <cstddef>

#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

VANTLE_API void *vantle_malloc(size_t size, const char *tag);
VANTLE_API void *vantle_calloc(size_t count, size_t size, const char *tag);
VANTLE_API void *vantle_realloc(void *block, size_t size, const char *tag);
VANTLE_API char *vantle_strdup(const char *text, const char *tag);
VANTLE_API void vantle_free(void *block);

// Testing aid: the n-th allocation from now on fails (1 = the next one);
// 0 turns failures off.
VANTLE_API void vantle_fail_allocation_after(long n);

VANTLE_END_DECLS

#endif
