// The search of a copy read from a file that does not branch: one walk
// from the start state, a state's label bytes compared with the label
// indices that read the input symbol (lookup_narrow_file.cc lays the
// copies out; lookup_narrow_branching.cc searches those that branch).
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_narrow.h"

using namespace lookup_narrow;

namespace {

#if defined(__SSE2__)
// Per byte value, sixteen of it: a symbol's first label index to compare
// sixteen label bytes with, taken in one load.
struct alignas(16) Splat {
  uint8_t bytes[16];
};
constexpr std::array<Splat, 256> kSplats = [] {
  std::array<Splat, 256> splats{};
  for (uint32_t v = 0; v < 256; v++)
    for (uint8_t &b : splats[v].bytes) b = static_cast<uint8_t>(v);
  return splats;
}();

// The label bytes among the sixteen at `at` that are one of the `span`
// label indices from lo (lows: lo sixteen times), as bits.
inline uint32_t label_hits(const uint8_t *at, __m128i lows, uint32_t span) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
  if (span == 1) return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lows)));
  // b is one of them when b - lo, modulo 256, is below span.
  const __m128i d = _mm_sub_epi8(bytes, lows);
  const __m128i most = _mm_set1_epi8(static_cast<char>(span - 1));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, most), d)));
}
#endif

// The place among a state's `count` label bytes, from the `from`-th on, of
// the first that is one of the `span` label indices from lo (span > 0), or
// count. The bytes are in the order of the file's arcs, not sorted: they
// are compared sixteen at a time while the copy has sixteen bytes to read
// from them (up to `limit`, its padding included), else one by one.
inline uint32_t find_label(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span, const uint8_t *limit,
                           uint32_t from) {
  uint32_t i = from;
#if defined(__SSE2__)
  const __m128i lows = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[lo].bytes));
  for (; i < count && labels + i <= limit; i += 16) {
    // Bits past the count stand for no arc: the first hit only counts
    // below it.
    const auto hit = static_cast<uint32_t>(__builtin_ctz(label_hits(labels + i, lows, span) | 0x10000u));
    if (hit < 16) return i + hit < count ? i + hit : count;
  }
#else
  (void)limit;
#endif
  while (i < count && labels[i] - lo >= span) i++;
  return i < count ? i : count;
}

// The search of a copy whose destinations take kWidth bytes. Each symbol
// is first turned into the label indices that read it, which a state's
// label bytes are compared with. What the walk reads of the copy is kept
// in locals: the stores of output symbols could otherwise change it. A
// copy whose labels write what they read (kWritesInput) writes the input
// as its output once the word is found.
template <uint32_t kWidth, bool kWritesInput>
bool search_bytes_of(const Narrow *n) {
  const uint8_t *const bytes = n->bytes;
  // The last place from which sixteen bytes can be read (the copy's own
  // and its padding); null when there is none.
  const uint8_t *const limit = n->byte_count + kPadding >= 16 ? bytes + (n->byte_count + kPadding - 16) : nullptr;
  const SymbolRanges ranges(n);
  const uint32_t *const written = n->written;
  LOOKUP_ID *ids = LOOKUP_ID_SEQUENCE;
  // Room after the end of the input for one symbol written per symbol read.
  auto make_room = [&ids](int64_t end) {
    if (2 * end + 1 < LOOKUP_ID_SEQUENCE_SIZE) return true;
    if (!grow_id_sequence(2 * end + 1)) {
      lookup_warn_cut();
      return false;
    }
    ids = LOOKUP_ID_SEQUENCE;
    return true;
  };
  const LOOKUP_ID *input_end = nullptr;
  LOOKUP_ID *out = nullptr;
  if (!kWritesInput) {
    input_end = ids;
    while (*input_end != LOOKUP_ID_END) input_end++;
    if (!make_room(input_end - ids)) return true;
    input_end = ids + (input_end - LOOKUP_ID_SEQUENCE);
    out = ids + (input_end - ids) + 1;
  }
  const uint8_t *state = bytes + n->start;
  const LOOKUP_ID *in = ids;
  for (;; in++) {
    const uint32_t x = *in;
    if (kWritesInput ? x == LOOKUP_ID_END : in == input_end) break;
    uint32_t lo = 0, hi = 0;
    ranges.of(x, &lo, &hi);
    const uint32_t span = hi - lo;
    if (span == 0) return true;
    const uint32_t header = state[0];
    uint32_t label = 0;
    if (header < kHop) {
      uint32_t count = header >> 2;
      const uint8_t *labels = state + 1;
      if (count == kWideCount) count += *labels++;
      uint32_t i = 0;
#if defined(__SSE2__)
      if (span == 1 && labels <= limit) {
        // The first sixteen bytes here; bits past the count stand for no arc.
        const __m128i lows = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[lo].bytes));
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(labels));
        i = static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, lows))) | 0x10000u));
        if (i == 16 && count > 16) i = find_label(labels, count, lo, span, limit, 16);
        if (i >= count) return true;
      } else {
        i = find_label(labels, count, lo, span, limit, 0);
      }
#else
      i = find_label(labels, count, lo, span, limit, 0);
#endif
      if (i == count) return true;
      label = labels[i];
      const uint32_t next = (header >> 1) & 1u;
      const uint8_t *targets = labels + count;
      state = i < next ? targets + kWidth * (count - next)
                       : bytes + destination_at<kWidth>(targets + kWidth * (i - next));
    } else {
      label = header & ((header & kChain) ? kChain - 1 : kHop - 1);
      if (label - lo >= span) return true;
      state = (header & kChain) ? state + 1 : bytes + destination_at<kWidth>(state + 1);
    }
    if (!kWritesInput) {
      *out = written[label];
      out += *out != EPSILON ? 1 : 0;
    }
  }
  if ((state[0] & (kChain | kHop)) || !(state[0] & 1u)) return true;
  const int64_t end = in - ids;
  if (kWritesInput) {
    if (!make_room(end)) return true;
    memcpy(ids + end + 1, ids, static_cast<size_t>(end) * sizeof(LOOKUP_ID));
    out = ids + 2 * end + 1;
  }
  print_narrow_result(static_cast<int32_t>(end), static_cast<int32_t>(out - ids));
  return true;
}

}  // namespace

namespace lookup_narrow {

bool search_bytes(const Narrow *n) {
  if (n->branching) return search_branching(n);
  if (n->writes_input) return n->destination_bytes == 4 ? search_bytes_of<4, true>(n) : search_bytes_of<3, true>(n);
  return n->destination_bytes == 4 ? search_bytes_of<4, false>(n) : search_bytes_of<3, false>(n);
}

}  // namespace lookup_narrow
