// Internal to the library: the start-up's part of the release of all
// library memory (library/release.h).
#ifndef VANTLE_LIBRARY_INTERNAL_RELEASE_H
#define VANTLE_LIBRARY_INTERNAL_RELEASE_H

namespace vantle {

// The start-up makes the library's tables again on its next call.
void library_memory_released();

}  // namespace vantle

#endif
