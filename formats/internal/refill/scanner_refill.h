// Internal to the build of the scanners: how much every generated scanner
// reads at a refill.
//
// A flex file includes this header as "scanner_refill.h" in its %top block,
// before the code flex generates; the build hands it to the scanners of the
// library and of the programs through the interface target
// vantle_scanner_refill, and it is not installed. A refill in the middle of
// a token moves the token's bytes to the front of the buffer and scans them
// again from its start, then reads at most YY_READ_BUF_SIZE bytes after them
// (no more than the buffer has room for; a full buffer is doubled first).
// With a fixed size (flex's 8 KB) a token of n bytes, such as a comment line
// of some megabytes, costs n / 8 KB refills of up to n bytes each. Here a
// refill reads 8 KB, or twice what the token in progress holds already when
// that is more: a long token fills each doubled buffer at one read, so its
// bytes are moved and scanned again once for each doubling, in time linear
// in its length, and input without such a token is read as before. A reader
// behind YY_INPUT may return less than it is asked for (a line, a byte).
#ifndef VANTLE_FORMATS_INTERNAL_REFILL_SCANNER_REFILL_H
#define VANTLE_FORMATS_INTERNAL_REFILL_SCANNER_REFILL_H

#include <climits>

namespace vantle {

// What a refill reads at least.
constexpr int kScannerReadSize = 8192;

// The most a refill reads when held bytes of the token in progress have
// been moved to the front of the buffer.
constexpr int scanner_read_size(int held) {
  if (held <= kScannerReadSize / 2) return kScannerReadSize;
  return held < INT_MAX / 2 ? 2 * held : INT_MAX;
}

}  // namespace vantle

// Expanded only in flex's yy_get_next_buffer, where number_to_move counts
// the bytes moved to the front (any other use does not compile).
#define YY_READ_BUF_SIZE vantle::scanner_read_size(number_to_move)

#endif
