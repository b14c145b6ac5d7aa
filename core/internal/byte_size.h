// Internal to the library: the one formatter of memory sizes, shared by the
// page printer and the stream printer of sizes.
#ifndef VANTLE_CORE_INTERNAL_BYTE_SIZE_H
#define VANTLE_CORE_INTERNAL_BYTE_SIZE_H

#include <cstddef>
#include <cstdio>

namespace vantle {

// Room for any size's text and its terminator.
constexpr size_t kByteSizeText = 32;

// "%.1f Gb" from 1000000001 bytes, "%.1f Mb" from 1000001, "%.1f Kb" from
// 1001, else "%lld bytes"; the decimal units are 1e9, 1e6 and 1000. Writes
// into buffer (kByteSizeText bytes) and returns it.
inline char *format_byte_size(char *buffer, long long size) {
  if (size >= 1000000001LL)
    snprintf(buffer, kByteSizeText, "%.1f Gb", static_cast<double>(size) / 1e9);
  else if (size >= 1000001LL)
    snprintf(buffer, kByteSizeText, "%.1f Mb", static_cast<double>(size) / 1e6);
  else if (size >= 1001LL)
    snprintf(buffer, kByteSizeText, "%.1f Kb", static_cast<double>(size) / 1000.0);
  else
    snprintf(buffer, kByteSizeText, "%lld bytes", size);
  return buffer;
}

}  // namespace vantle

#endif
