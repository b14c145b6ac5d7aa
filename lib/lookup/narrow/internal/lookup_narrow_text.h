// Words given as text, walked over a copy read from a file: what the walk
// knows of each byte and two-byte character (lookup_narrow_search.cc makes
// it; the walks of copies whose search branches are in
// lookup_narrow_walk.cc, the search they hand words over to in
// lookup_narrow_branching.cc). Internal to the lookup engine.
#ifndef VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_TEXT_H
#define VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_TEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/narrow/lookup_narrow.h"

namespace lookup_narrow {

// What the walk of words given as text over one copy knows of each byte,
// then (after the 256 bytes) of each character of two bytes in UTF-8 at
// ((lead & 0x1f) << 6) | (second & 0x3f): the symbol's id (bits 0-31),
// its first label index (bits 32-39) and the number of its label indices
// (bits 40-47: one, but for a copy whose search branches), with the flags
// below.
constexpr uint64_t kOneLabel = 1ull << 48;  // the symbol has a label index (else none)
constexpr uint64_t kConvert = 1ull << 49;   // not a symbol alone, or several labels read it: the word is converted
constexpr uint64_t kPairLead = 1ull << 50;  // the lead byte of a character of two bytes
constexpr uint64_t kOwnName = 1ull << 51;   // the symbol's text is its bytes
// Told of the symbol after one read where there is none: the input ends.
constexpr uint64_t kInputEnds = 1ull << 52;
constexpr size_t kTextEntries = 256 + 32 * 64;
constexpr uint32_t kSecondLabels = 128;
// A walk's step by a symbol: one arc taken, none applies, or arcs may
// branch there (the search takes over); the text walk's steps also tell
// an arc taken that reads nothing (kQuiet), which the search's take as
// kTaken, and a state whose tags read the rest of the word (kRest: the
// rest is given from there, see lookup_narrow_tags.h).
enum Passed { kTaken, kNone, kStop, kQuiet, kRest };
// Arcs that read nothing that a walk takes in a row before a symbol is
// read (more hand the word over to the search).
constexpr uint32_t kMostSilentSteps = 16;

// Of a step in the tables below: the arcs of the state may branch there
// (a copy whose search branches).
constexpr uint32_t kStepBranches = UINT32_MAX;
struct TextTable {
  uint64_t serial = 0;      // of the copy it was made for (0: none)
  uint64_t generation = 0;  // of the byte ids it was made from
  uint64_t entry[kTextEntries] = {};
  // Per label index, one more than the offset of the state that the start
  // state leads to by it (by the symbol whose first label index it is, in
  // a copy whose search branches); 0 for none, kStepBranches where arcs
  // may branch. The first step, taken here, is taken in one load, however
  // many arcs the start state has.
  uint32_t from_start[kMaxLabels] = {};
  // The same for the second step, per pair of label indices (the first
  // times the copy's label count, plus the second) of a copy of at most
  // kSecondLabels labels (`seconds`, else 0).
  uint32_t seconds = 0;
  uint32_t from_second[kSecondLabels * kSecondLabels] = {};
  // Of a copy whose search branches, per step above: the label taken, as
  // its place among those of the symbol.
  uint8_t start_taken[kMaxLabels] = {};
  uint8_t second_taken[kSecondLabels * kSecondLabels] = {};
};

// The steps of the table above made for the copy, or null where none is
// (lookup_narrow_search.cc): the first two steps of a word converted to
// its ids are taken from them too.
const TextTable *text_steps_of(const Narrow *n);

// Per byte value, sixteen of it: a symbol's first label index to compare
// sixteen label bytes with, taken in one load.
struct alignas(16) Splat {
  uint8_t bytes[16];
};
inline constexpr std::array<Splat, 256> kSplats = [] {
  std::array<Splat, 256> splats{};
  for (uint32_t v = 0; v < 256; v++)
    for (uint8_t &b : splats[v].bytes) b = static_cast<uint8_t>(v);
  return splats;
}();

#if defined(__SSE2__)
// The sixteen label bytes at `at` that are one of the `span` label
// indices from lo, as bits.
inline uint32_t label_bits(const uint8_t *at, uint32_t lo, uint32_t span) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
  const __m128i lows = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[lo & 0xffu].bytes));
  if (span == 1) return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lows)));
  if (span == 0) return 0;
  // b is one of them when b - lo, modulo 256, is at most span - 1.
  const __m128i d = _mm_sub_epi8(bytes, lows);
  const __m128i most = _mm_set1_epi8(static_cast<char>(span - 1));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, most), d)));
}

// Of a state's first `count` label bytes (at most 64), sixteen compared
// at a time (the copy's padding holds sixteen bytes after any label
// byte): those that are one of the `span` label indices from lo as bits
// in *reading (every byte where span is 0), and those below `silent` (at
// least 1: labels that read nothing) in *quiet. Bits past count are not
// cleared.
inline void arc_bits(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span, uint32_t silent,
                     uint64_t *reading, uint64_t *quiet) {
  const __m128i lows = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[lo & 0xffu].bytes));
  const __m128i most = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[(span - 1) & 0xffu].bytes));
  const __m128i below = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[(silent - 1) & 0xffu].bytes));
  uint64_t reads = 0, quiets = 0;
  for (uint32_t k = 0; k < count; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(labels + k));
    const __m128i d = _mm_sub_epi8(bytes, lows);
    reads |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, most), d)))} << k;
    quiets |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, below), bytes)))}
              << k;
  }
  *reading = reads;
  *quiet = quiets;
}
#endif

// The entry of the symbol at word[*at], *at moved past it. A zero byte
// ends the word.
inline uint64_t symbol_at(const unsigned char *word, size_t *at, const uint64_t *entries) {
  const uint32_t b = word[*at];
  const uint64_t e = entries[b];
  if (!(e & kPairLead) || (word[*at + 1] & 0xc0u) != 0x80u) {
    *at += 1;
    return e;
  }
  *at += 2;
  return entries[256 + (((b & 0x1fu) << 6) | (word[*at - 1] & 0x3fu))];
}

// Of a copy whose search branches, the step from the state at offset
// `from` by the symbol whose first label index is `label`, as the table
// above holds it, the label taken in *taken (lookup_narrow_branching.cc).
uint32_t branching_step(const Narrow *n, uint32_t from, uint32_t label, uint8_t *taken);
// The walk of a word given as text over a copy whose search branches,
// its symbols stored in LOOKUP_ID_SEQUENCE as the word's conversion
// stores them: the plain states walked from the start state, the search
// of the ids taking over where arcs may branch or the input ends. -1 when
// the word is to be converted or the buffer has no room for the word and
// an output as long (nothing printed), else whether the search ran (its
// results printed). A copy whose labels that read write what they read
// hands a result of the word alone to own_text, as walk_text does, and
// writes one of the word and what follows it with write_word_with_tail
// (lookup_narrow_walk.cc).
int walk_text_branching(const Narrow *n, const unsigned char *word, size_t length, const TextTable &table,
                        OwnText own_text);
// Where the walk of a word given as text hands it over to the search:
// the state reached, the symbols walked, the end of the input and of the
// output written (from end + 1 on; or, on_input, from the start of the
// ids: a copy whose labels that read write what they read leaves the
// output of the symbols walked to be those symbols, and writes what
// follows them from `end` on, over the input's end id).
struct WalkEnd {
  uint32_t at;
  int32_t walked;
  int32_t end;
  int32_t dst;
  bool stopped;  // at a state whose arcs may branch, before the end of the input
  bool on_input;
  const unsigned char *word;  // length bytes
  size_t length;
  OwnText own_text;  // the writer of a result that is the word's own text (its symbols name themselves), or null
};
// Of a copy whose search branches (lookup_narrow_branching.cc), kWidth
// its destination bytes: the one arc of a state of `count` arcs at labels
// that may branch which the symbol whose labels are the `span` indices
// from lo leaves to take (the entry of the symbol after it in next, 0 for
// none known, kInputEnds where the input ends), count when none,
// kArcsBranch when two may (with silent_too, the one may read nothing: see
// only_arc there); and the search going on from where a walk handed a
// word over.
constexpr uint32_t kArcsBranch = UINT32_MAX;
template <uint32_t kWidth>
uint32_t branching_only_arc(const Narrow *n, const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span,
                            uint64_t next, bool silent_too = false);
// Of the one arc of a state, that reads nothing, into the state at `to`,
// before the symbol whose labels are the `span` indices from lo (the
// entry of the symbol after it in next, kInputEnds for none): kNone where
// that state cannot read it, kTaken where it may and the walk may go on
// there (see state_acyclic), else kStop.
template <uint32_t kWidth>
Passed branching_silent_step(const Narrow *n, uint32_t to, uint32_t lo, uint32_t span, uint64_t next);
template <uint32_t kWidth>
void branching_go_on(const Narrow *n, const WalkEnd &w);
// The same where the walk read the whole input: at a state whose
// results are known at once (its own, and those of arcs that read nothing
// into final states without arcs) they are given without a search.
template <uint32_t kWidth>
void branching_end(const Narrow *n, const WalkEnd &w);
// Since the start of the process: the words that walk_text_branching
// walked, those of them it handed over to the search before the end of
// the input, and the results it wrote with write_word_with_tail.
uint64_t branching_text_walks();
uint64_t branching_mid_word_searches();
uint64_t branching_word_tails();
// Since the start of the process: the times the text entries were made.
uint64_t text_entry_makes();

// The first of `count` label bytes in the `span` label indices from lo,
// or count: sixteen compared at a time while sixteen bytes can be read
// from them (up to `limit`, the last place from which they can; null:
// anywhere among them).
inline uint32_t first_label_in(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span,
                               const uint8_t *limit) {
  uint32_t i = 0;
#if defined(__SSE2__)
  for (; i < count && (limit == nullptr || labels + i <= limit); i += 16) {
    // Bits past the count stand for no arc.
    const auto hit = static_cast<uint32_t>(__builtin_ctz(label_bits(labels + i, lo, span) | 0x10000u));
    if (hit < 16) return i + hit < count ? i + hit : count;
  }
#endif
  while (i < count && labels[i] - lo >= span) i++;
  return i < count ? i : count;
}


// Whether the state at `state` leads, by arcs whose labels lie below
// `silent` (that read nothing), each the one arc of its state, to a state
// without arcs within a few steps (a word's last tags): no symbol is read
// from it.
template <uint32_t kWidth>
[[gnu::noinline]] inline bool reads_nothing_more(const uint8_t *bytes, const uint8_t *state, uint32_t silent) {
  for (uint32_t steps = 0; steps < kTailStates + 2; steps++) {
    const uint32_t header = state[0];
    if (header <= 3) return true;
    uint32_t label = 0;
    if (header >= kHop) {  // a chain or hop byte
      label = single_label(header);
      state = (header & kChain) ? state + 1 : bytes + destination_at<kWidth>(state + 1);
    } else if ((header >> 2) == 1) {  // one arc after the header
      label = state[1];
      state = (header & 2u) ? state + 2 : bytes + destination_at<kWidth>(state + 2);
    } else {
      return false;
    }
    if (label >= silent) return false;
  }
  return false;
}

// The step through a chain or hop byte (`header`, at *at) by a symbol
// whose labels are the `span` label indices from lo: a label below
// `silent` reads nothing, and the search takes over.
template <uint32_t kWidth>
[[gnu::always_inline]] inline Passed pass_single(const uint8_t *bytes, const uint8_t **at, uint32_t header,
                                                 uint32_t silent, uint32_t lo, uint32_t span, uint32_t *taken) {
  const uint32_t label = single_label(header);
  if (label < silent) return kStop;
  if (label - lo >= span) return kNone;
  *taken = label;
  *at = (header & kChain) ? *at + 1 : bytes + destination_at<kWidth>(*at + 1);
  return kTaken;
}

}  // namespace lookup_narrow

#endif
