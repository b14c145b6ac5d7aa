/*
 * Wraps the C heap so that a failed request ends in not_enough_memory with the caller's tag rather
 * than in a null result. Allocating calls first consult one shared countdown, through which a test
 * makes a chosen allocation fail; vantle_strdup takes part by way of vantle_malloc.
 */
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "platform/platform.h"

namespace {

long allocations_until_failure = 0;

// True when the test hook says this allocation must fail.
bool injected_failure() {
  if (allocations_until_failure <= 0) return false;
  // Fails only on reaching 0: after a setting of 2, the first call leaves 1 and succeeds, the
  // second leaves 0 and fails.
  return --allocations_until_failure == 0;
}

}  // namespace

void vantle_fail_allocation_after(long n) { allocations_until_failure = n < 0 ? 0 : n; }

void *vantle_malloc(size_t size, const char *tag) {
  void *block = injected_failure() ? nullptr : malloc(size);
  // malloc may return null for size 0, so that is not treated as exhausted memory.
  if (block == nullptr && size != 0) not_enough_memory(tag);
  return block;
}

void *vantle_calloc(size_t count, size_t size, const char *tag) {
  void *block = injected_failure() ? nullptr : calloc(count, size);
  if (block == nullptr && count != 0 && size != 0) not_enough_memory(tag);
  return block;
}

void *vantle_realloc(void *block, size_t size, const char *tag) {
  void *grown = injected_failure() ? nullptr : realloc(block, size);
  if (grown == nullptr && size != 0) not_enough_memory(tag);
  return grown;
}

char *vantle_strdup(const char *text, const char *tag) {
  size_t size = strlen(text) + 1;
  char *copy = static_cast<char *>(vantle_malloc(size, tag));
  memcpy(copy, text, size);
  return copy;
}

void vantle_free(void *block) { free(block); }

void *vantle_map_block(size_t size) { return platform_map_block(size); }

void vantle_unmap_block(void *block, size_t size) { platform_unmap_block(block, size); }
