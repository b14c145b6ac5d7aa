// The search of a copy read from a file that does not branch: one walk
// from the start state, a state's label bytes compared with the label
// indices that read the input symbol (lookup_narrow_file.cc lays the
// copies out; lookup_narrow_branching.cc searches those that branch).
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_text.h"
#include "lib/lookup/lookup_program.h"

using namespace lookup_narrow;

namespace {

#if defined(__SSE2__)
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

// The state that the state at `state` leads to by its arc whose label is
// one of the `span` label indices from lo (span > 0), its label in *label;
// null when it has none. A copy whose destinations take kWidth bytes.
template <uint32_t kWidth>
inline const uint8_t *step(const uint8_t *bytes, const uint8_t *limit, const uint8_t *state, uint32_t lo,
                           uint32_t span, uint32_t *label) {
  const uint32_t header = state[0];
  if (header >= kHop) {
    *label = single_label(header);
    if (*label - lo >= span) return nullptr;
    return (header & kChain) ? state + 1 : bytes + destination_at<kWidth>(state + 1);
  }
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
  } else {
    i = find_label(labels, count, lo, span, limit, 0);
  }
#else
  i = find_label(labels, count, lo, span, limit, 0);
#endif
  if (i >= count) return nullptr;
  *label = labels[i];
  const uint32_t next = (header >> 1) & 1u;
  const uint8_t *targets = labels + count;
  return i < next ? targets + kWidth * (count - next) : bytes + destination_at<kWidth>(targets + kWidth * (i - next));
}

// As step, for the one label index `label`: the state that the state at
// `state` leads to by its arc of that label, or null.
template <uint32_t kWidth>
inline const uint8_t *step_by(const uint8_t *bytes, const uint8_t *limit, const uint8_t *state, uint32_t label) {
  uint32_t found = 0;
  return step<kWidth>(bytes, limit, state, label, 1, &found);
}

// The last place of a copy from which sixteen bytes can be read (its own
// and its padding); null when there is none.
inline const uint8_t *read_limit(const Narrow *n) {
  return n->byte_count + kPadding >= 16 ? n->bytes + (n->byte_count + kPadding - 16) : nullptr;
}

inline bool final_byte_state(const uint8_t *state) { return !(state[0] & (kChain | kHop)) && (state[0] & 1u); }

// The search of a copy whose destinations take kWidth bytes. Each symbol
// is first turned into the label indices that read it, which a state's
// label bytes are compared with. What the walk reads of the copy is kept
// in locals: the stores of output symbols could otherwise change it. A
// copy whose labels write what they read (kWritesInput) writes the input
// as its output once the word is found.
template <uint32_t kWidth, bool kWritesInput>
bool search_bytes_of(const Narrow *n) {
  const uint8_t *const bytes = n->bytes;
  const uint8_t *const limit = read_limit(n);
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
    if (hi == lo) return true;
    uint32_t label = 0;
    state = step<kWidth>(bytes, limit, state, lo, hi - lo, &label);
    if (state == nullptr) return true;
    if (!kWritesInput) {
      *out = written[label];
      out += *out != EPSILON ? 1 : 0;
    }
  }
  if (!final_byte_state(state)) return true;
  const int64_t end = in - ids;
  if (kWritesInput) {
    if (!make_room(end)) return true;
    memcpy(ids + end + 1, ids, static_cast<size_t>(end) * sizeof(LOOKUP_ID));
    out = ids + 2 * end + 1;
  }
  print_narrow_result(static_cast<int32_t>(end), static_cast<int32_t>(out - ids));
  return true;
}

constinit TextTable text_table;
constinit uint64_t text_makes = 0;  // the times make_text_entries ran

uint64_t text_entry(const Narrow *n, uint32_t id, const char *bytes, size_t count) {
  uint32_t lo = 0, hi = 0;
  SymbolRanges(n).of(static_cast<LOOKUP_ID>(id), &lo, &hi);
  // A symbol of several label indices is left to the search of ids, but
  // in a copy whose search branches; nothing reads EPSILON.
  if (hi - lo > 1 && (!n->branching || hi - lo > 0xff)) return kConvert;
  if (lo < n->silent) hi = lo;
  uint64_t e = id | static_cast<uint64_t>(lo) << 32 | static_cast<uint64_t>(hi - lo) << 40 | (hi > lo ? kOneLabel : 0);
  if (n->reads_write_input && lookup_id_named(id, bytes, count)) e |= kOwnName;
  return e;
}

[[gnu::noinline]] void make_text_entries(const Narrow *n, const LookupByteIds &byte_ids) {
  TextTable &t = text_table;
  text_makes++;
  for (uint32_t b = 0; b < 256; b++) {
    const uint32_t id = byte_ids.ids[b];
    const char text[1] = {static_cast<char>(b)};
    if (id != byte_ids.none && b != 0) {
      t.entry[b] = text_entry(n, id, text, 1);
    } else {
      const bool lead = byte_ids.pairs != nullptr && (b & 0xe0u) == 0xc0u;
      t.entry[b] = kConvert | (lead ? kPairLead : 0);
    }
  }
  for (uint32_t p = 0; p < 32 * 64; p++) {
    const uint32_t id = byte_ids.pairs != nullptr ? byte_ids.pairs[p] : byte_ids.none;
    const char text[2] = {static_cast<char>(0xc0 | (p >> 6)), static_cast<char>(0x80 | (p & 0x3f))};
    t.entry[256 + p] = id != byte_ids.none ? text_entry(n, id, text, 2) : kConvert;
  }
  auto offset_after = [n](uint32_t from, uint32_t label, uint8_t *taken) -> uint32_t {
    if (n->branching) return branching_step(n, from, label, taken);
    *taken = 0;
    const uint8_t *to = n->destination_bytes == 4 ? step_by<4>(n->bytes, read_limit(n), n->bytes + from, label)
                                                  : step_by<3>(n->bytes, read_limit(n), n->bytes + from, label);
    return to != nullptr ? static_cast<uint32_t>(to - n->bytes) + 1 : 0;
  };
  // The steps depend on the copy alone: made once for it.
  if (t.serial == n->serial) {
    t.generation = byte_ids.generation;
    return;
  }
  for (uint32_t label = 0; label < kMaxLabels; label++)
    t.from_start[label] = offset_after(n->start, label, &t.start_taken[label]);
  t.seconds = n->label_count <= kSecondLabels ? n->label_count : 0;
  for (uint32_t first = 0; first < t.seconds; first++) {
    for (uint32_t label = 0; label < t.seconds; label++) {
      const uint32_t at = first * t.seconds + label;
      const bool from = t.from_start[first] != 0 && t.from_start[first] != kStepBranches;
      t.from_second[at] = from ? offset_after(t.from_start[first] - 1, label, &t.second_taken[at]) : 0;
    }
  }
  t.serial = n->serial;
  t.generation = byte_ids.generation;
}


// The walk of a word given as text, each byte or character one symbol
// through the copy's text entries, the ids stored in LOOKUP_ID_SEQUENCE as
// the word's conversion stores them. -1 when the word is to be converted
// or the buffer has no room for the word and an output as long (nothing
// printed), else whether it was found (its results printed).
template <uint32_t kWidth, bool kWritesInput>
int walk_text_of(const Narrow *n, const unsigned char *word, size_t length, const TextTable &table,
                 void (*own_text)(const char *, size_t)) {
  const uint64_t *const entries = table.entry;
  const uint32_t *const from_start = table.from_start;
  const uint32_t *const from_second = table.from_second;
  const uint32_t seconds = table.seconds;
  if (2 * static_cast<int64_t>(length) + 2 > LOOKUP_ID_SEQUENCE_SIZE) return -1;
  const uint8_t *const bytes = n->bytes;
  const uint8_t *const limit = read_limit(n);
  const uint32_t *const written = n->written;
  LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
  LOOKUP_ID *out = ids + length + 1;
  const uint8_t *state = bytes + n->start;
  size_t at = 0, end = 0;
  uint64_t all = ~0ull;  // the flags that every symbol has
  // Not found, once the rest converts as well (e: the symbol missed).
  auto missed = [&](uint64_t e) {
    if (e & kConvert) return -1;
    while (at < length)
      if (symbol_at(word, &at, entries) & kConvert) return -1;
    return 0;
  };
  // The next symbol, stored and noted; its entry.
  auto next_symbol = [&]() {
    const uint64_t e = symbol_at(word, &at, entries);
    all &= e;
    ids[end++] = static_cast<LOOKUP_ID>(e);
    return e;
  };
  auto write = [&](uint32_t label) {
    if (!kWritesInput) {
      *out = written[label];
      out += *out != EPSILON ? 1 : 0;
    }
  };
  // The first two steps through the tables (the second while the copy has
  // them), then the others one by one.
  for (uint32_t first = 0; at < length && end < (seconds != 0 ? 2u : 1u);) {
    const uint64_t e = next_symbol();
    const uint32_t label = static_cast<uint32_t>(e >> 32) & 0xffu;
    if (!(e & kOneLabel)) return missed(e);
    const uint32_t to = end == 1 ? from_start[label] : from_second[first * seconds + label];
    if (to == 0) return missed(e);
    state = bytes + (to - 1);
    first = label;
    write(label);
  }
  while (at < length) {
    const uint64_t e = next_symbol();
    const uint32_t label = static_cast<uint32_t>(e >> 32) & 0xffu;
    if (!(e & kOneLabel) || (state = step_by<kWidth>(bytes, limit, state, label)) == nullptr) return missed(e);
    write(label);
  }
  ids[end] = LOOKUP_ID_END;
  if (!final_byte_state(state)) return 0;
  if (kWritesInput && own_text != nullptr && (all & kOwnName)) {
    own_text(reinterpret_cast<const char *>(word), length);
    return 1;
  }
  if (kWritesInput) {
    memcpy(ids + end + 1, ids, end * sizeof(LOOKUP_ID));
    out = ids + 2 * end + 1;
  } else if (end < length) {
    // The output was written from length + 1 on: it moves to end + 1.
    memmove(ids + end + 1, ids + length + 1, static_cast<size_t>(out - (ids + length + 1)) * sizeof(LOOKUP_ID));
    out -= length - end;
  }
  print_narrow_result(static_cast<int32_t>(end), static_cast<int32_t>(out - ids));
  return 1;
}

// The search of a copy whose search does not branch (kept out of
// search_bytes, whose dispatch to the search of a copy that branches then
// sets up nothing).
[[gnu::noinline]] bool search_plain_bytes(const Narrow *n) {
  if (read_input_end(n) < 0) return true;  // a symbol that no label reads
  if (n->writes_input) return n->destination_bytes == 4 ? search_bytes_of<4, true>(n) : search_bytes_of<3, true>(n);
  return n->destination_bytes == 4 ? search_bytes_of<4, false>(n) : search_bytes_of<3, false>(n);
}

// The walk of a word given as text over a copy whose search does not
// branch (kept out of walk_text, whose dispatch to the walk of a copy that
// branches then sets up nothing).
[[gnu::noinline]] int walk_text_plain(const Narrow *n, const unsigned char *word, size_t length,
                                      const TextTable &entries, void (*own_text)(const char *, size_t)) {
  if (n->writes_input)
    return n->destination_bytes == 4 ? walk_text_of<4, true>(n, word, length, entries, own_text)
                                     : walk_text_of<3, true>(n, word, length, entries, own_text);
  return n->destination_bytes == 4 ? walk_text_of<4, false>(n, word, length, entries, own_text)
                                   : walk_text_of<3, false>(n, word, length, entries, own_text);
}

// The walk of a word given as text once the text entries are made.
[[gnu::noinline]] int walk_text_made(const Narrow *n, const unsigned char *word, size_t length,
                                     const LookupByteIds &byte_ids, void (*own_text)(const char *, size_t)) {
  make_text_entries(n, byte_ids);
  return walk_text(n, word, length, byte_ids, own_text);
}

}  // namespace

namespace lookup_narrow {

uint64_t text_entry_makes() { return text_makes; }

const TextTable *text_steps_of(const Narrow *n) { return text_table.serial == n->serial ? &text_table : nullptr; }

bool search_bytes(const Narrow *n) {
  if (n->branching) return search_branching(n);
  return search_plain_bytes(n);
}

int walk_text(const Narrow *n, const unsigned char *word, size_t length, const LookupByteIds &byte_ids,
              void (*own_text)(const char *, size_t)) {
  const TextTable &entries = text_table;
  // The entries made where they are not this copy's, or the byte ids
  // changed, out of the way of the walks' dispatch.
  if (entries.serial != n->serial || entries.generation != byte_ids.generation) [[unlikely]]
    return walk_text_made(n, word, length, byte_ids, own_text);
  if (n->branching) return walk_text_branching(n, word, length, entries, own_text);
  return walk_text_plain(n, word, length, entries, own_text);
}

}  // namespace lookup_narrow
