// The walk of a word given as text over a copy whose search branches (an
// analyser's): the states where the symbol read leaves one arc to take,
// and that one reads, passed in a loop of its own, with no search object;
// the word handed over to the search of lookup_narrow_branching.cc where
// arcs may branch or the input ends. Where the walk enters a word's tags
// (by the first arc that reads nothing it takes) with symbols left that
// an earlier word entered the same state with, the results kept from
// that word's walk are given instead (lookup_narrow_kept.cc).
#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_end.h"
#include "lib/lookup/narrow/internal/lookup_narrow_reach.h"
#include "lib/lookup/narrow/internal/lookup_narrow_tags.h"
#include "lib/lookup/narrow/internal/lookup_narrow_text.h"

using namespace lookup_narrow;

namespace {

constinit uint64_t text_walks = 0;  // words walked as text
constinit uint64_t handed_mid_word = 0;
// The walks under way (a result's printer may look a word up), and where
// the outermost keeps its results from its first state of tags on (kept
// off the walk's frame, which it would widen).
constinit int walks_under_way = 0;
KeptResults outer_kept;  // of them, handed over to the search before the end of the input
// How often the walks over a copy pass a state that may branch in one
// compare (WordWalk::lone_arc): where they seldom do (an analyser whose
// letters follow its tags), they leave the choice to only_arc at once
// for a while, and try again.
struct OneCompare {
  uint64_t serial = 0;  // of the copy
  uint32_t misses = 0;  // tries that did not tell, less those that did
  uint32_t skip = 0;    // states left to pass without a try
};
constexpr uint32_t kMissesBeforeSkip = 32;
constexpr uint32_t kSkipped = 1024;
OneCompare one_compare;

// The walk of a word given as text (see walk_text_branching), without a
// search: what it reads of the copy kept in locals, the search set up
// only where the walk hands the word over to it. Its symbols' entries are
// taken from the table, the first two steps too, the others by step; the
// output written from length + 1 on (the buffer has room for a symbol per
// byte), none where the labels that read write what they read (kOnInput).
template <uint32_t kWidth>
class WordWalk {
 public:
  // A step of the walk: one arc applies and it reads (taken); none
  // applies; arcs may branch, the word handed over to the search.

  WordWalk(const Narrow *n, KeptResults *kept) : n_(n), bytes_(n->bytes), silent_(n->silent), kept_(kept) {}

  template <bool kOnInput>
  int walk(const unsigned char *word, size_t length, const TextTable &table, OwnText own_text) const;

 private:
  // The walk from the state at `state`, the symbols before word[at]
  // stored in ids (LOOKUP_ID_SEQUENCE) before `stored` (the last of them not read yet where stopped,
  // at a state where arcs may branch), the output written up to out, on
  // to the end of the input or to the search (as walk). A walk not
  // kForked goes on along each way of a state where those that read a
  // symbol branch (fork).
  template <bool kOnInput, bool kForked>
  int walk_on(LOOKUP_ID *ids, const uint8_t *state, size_t at, LOOKUP_ID *stored, LOOKUP_ID *out, uint64_t all,
              bool stopped, const unsigned char *word, size_t length, const uint64_t *entries, OwnText own_text) const;

  // Not found (0), once the symbols from word[at] on convert as well, or
  // to be converted (-1; e: the symbol missed).
  static int missed_from(uint64_t e, const unsigned char *word, size_t at, size_t length, const uint64_t *entries) {
    if (e & kConvert) return -1;
    while (at < length)
      if (symbol_at(word, &at, entries) & kConvert) return -1;
    return 0;
  }

  // At the state at `state`, where arcs may branch before the symbol of
  // entry e (stored last before `stored`, the output written up to out):
  // the walk goes on along each way in the order of the arcs (the
  // search's), kForked: each arc that reads the symbol, and each that
  // reads nothing into a state that may read it (see fork_ways), from
  // which the symbol is read again; the walks' outcome, or -1 where it
  // does not (nothing done). Only where every symbol of the word is of
  // one byte that labels read, and none is to be converted: the output
  // written before the state stays where it is for each way. Nothing is
  // kept from a state of tags after it (see enter_tags). Kept out of the
  // walk's loop.
  [[gnu::noinline]] int fork(const uint8_t *state, uint64_t e, size_t at, LOOKUP_ID *stored, LOOKUP_ID *out,
                             const unsigned char *word, size_t length, const uint64_t *entries, OwnText own_text) const {
    LOOKUP_ID *ids = LOOKUP_ID_SEQUENCE;
    const uint32_t header = state[0];
    if (header >= kHop || (header & 2u) || static_cast<size_t>(stored - ids) != at) return -1;
    if (out - ids + static_cast<ptrdiff_t>(length - at) + 4 >= LOOKUP_ID_SEQUENCE_SIZE) return -1;
    for (size_t k = at; k < length; k++) {
      const uint64_t rest = entries[word[k]];
      if (!(rest & kOneLabel) || (rest & (kConvert | kPairLead))) return -1;
    }
    const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
    const uint32_t count = (header >> 2) + (state[1] & (0u - wide));
    const uint8_t *labels = state + 1 + wide;
    const uint32_t lo = static_cast<uint32_t>(e >> 32) & 0xffu, span = static_cast<uint32_t>(e >> 40) & 0xffu;
    uint32_t ways = 0;
    if (!fork_ways(labels, count, lo, span, &ways) || (ways & (ways - 1)) == 0) return -1;
    const ptrdiff_t stored_at = stored - ids, out_at = out - ids;
    kept_ = nullptr;
    int walked = 0;
    for (; ways != 0; ways &= ways - 1) {
      // A result's printer may have moved the ids (and put them back).
      ids = LOOKUP_ID_SEQUENCE;
      const uint32_t i = static_cast<uint32_t>(__builtin_ctz(ways));
      LOOKUP_ID *then = ids + out_at;
      *then = n_->written[labels[i]];
      then += *then != EPSILON ? 1 : 0;
      const uint8_t *to = bytes_ + destination_at<kWidth>(labels + count + kWidth * i);
      const size_t from = labels[i] < silent_ ? at - 1 : at;  // an arc that reads nothing: the symbol read again
      walked = std::max(walked, walk_on<false, true>(ids, to, from, ids + stored_at - static_cast<ptrdiff_t>(at - from), then, ~0ull,
                                                     false, word, length, entries, own_text));
    }
    return walked;
  }

  // The ways of fork from a state of `count` arcs before the symbol whose
  // labels are the `span` label indices from lo, as bits in *ways: the
  // arcs that read it, and those that read nothing and may go on (see
  // silent_ways). False where a way cannot be walked so: more than 32
  // arcs, or an arc that reads nothing into a state whose arcs that read
  // nothing may go round a loop (see state_acyclic).
  bool fork_ways(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span, uint32_t *ways) const {
#if defined(__SSE2__)
    if (count > 32) return false;
    uint32_t reads = 0, silent = 0;
    for (uint32_t k = 0; k < count; k += 16) {
      reads |= label_bits(labels + k, lo, span) << k;
      silent |= silent_ != 0 ? label_bits(labels + k, 0, silent_) << k : 0;
    }
    const uint32_t there = count == 32 ? ~0u : (1u << count) - 1;
    *ways = reads & there;
    return silent_ways(labels, count, lo, span, silent & there, ways);
#else
    (void)labels, (void)count, (void)lo, (void)span, (void)ways;
    return false;
#endif
  }

  // Of the arcs that read nothing among `silent` (bits of a state of
  // `count` arcs), those that may go on before the symbol whose labels
  // are the `span` label indices from lo: none where each leads to a tail
  // that the copy keeps (Narrow::tails) or to a plain state of two to
  // fourteen arcs none of which reads it (a class's tags). With `walked`,
  // those that may go on are added to it where their state's arcs that
  // read nothing go round no loop (see state_acyclic); else, or without
  // it, false.
  bool silent_ways(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span, uint32_t silent,
                   uint32_t *walked) const {
#if defined(__SSE2__)
    for (; silent != 0; silent &= silent - 1) {
      const uint32_t i = static_cast<uint32_t>(__builtin_ctz(silent));
      const uint32_t to = destination_at<kWidth>(labels + count + kWidth * i);
      if (n_->tails[tail_slot(to)] == to) continue;
      const uint32_t header = bytes_[to];
      if ((header & 2u) && header - 8u < 52u && (label_bits(bytes_ + to + 1, lo, span) & ((1u << (header >> 2)) - 1)) == 0)
        continue;
      if (walked == nullptr || !state_acyclic<kWidth>(n_, to)) return false;
      *walked |= 1u << i;
    }
    return true;
#else
    (void)labels, (void)count, (void)lo, (void)span, (void)silent, (void)walked;
    return false;
#endif
  }

  // At the first arc that reads nothing that the walk takes (none kept
  // after it), of label `label` into the state at `state` (a word's first
  // state of tags), the symbols up to word[at] stored before `stored`,
  // the one before word[at] read next, the output written up to out: the
  // walk's found where the results from there are kept (given again after
  // the arc's output), else -1, kept in kept_ where they may be. Words of
  // symbols of one byte each, with room for any output. Kept out of the
  // walk's loop, whose registers it would take.
  [[gnu::noinline]] int enter_tags(const uint8_t *state, uint32_t label, size_t at, LOOKUP_ID *stored, LOOKUP_ID *out,
                                   const unsigned char *word, size_t length, const uint64_t *entries) const {
    LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
    KeptResults *const kept = kept_;
    kept_ = nullptr;
    const size_t from = at - 1;
    if (kept == nullptr || static_cast<size_t>(stored - ids) != at || !branching_idle()) return -1;
    if (out - ids + static_cast<int64_t>(length - from + 1) * (kMostSilentSteps + 2) + 2 >= LOOKUP_ID_SEQUENCE_SIZE) return -1;
    for (size_t next = at; next < length;) {  // the symbols left, stored
      const size_t before = next;
      const uint64_t e = symbol_at(word, &next, entries);
      if (!(e & kOneLabel) || next != before + 1) return -1;
      ids[before] = static_cast<LOOKUP_ID>(e);
    }
    ids[length] = LOOKUP_ID_END;
    *out = n_->written[label];
    out += *out != EPSILON ? 1 : 0;
    const WalkEnd w = {static_cast<uint32_t>(state - bytes_), static_cast<int32_t>(from), static_cast<int32_t>(length),
                       static_cast<int32_t>(out - ids), false, false, word, length, nullptr};
    const int given = branching_give_kept(n_, w, kEntered);
    if (given < 0) kept->keep(n_, w, kEntered);
    handed_mid_word += given > 0 ? static_cast<uint32_t>(given) >> 1 : 0;
    return given < 0 ? -1 : given & 1;
  }

  // The step of a walk from the state at *at by the symbol of entry e,
  // as the search's (lookup_narrow_branching.cc): plain states of two to
  // fourteen arcs in one compare.
  // The symbol after it starts at word[at] (a zero byte where none does),
  // looked at where kNext.
  template <bool kNext>
  [[gnu::always_inline]] Passed step(const uint8_t **at, uint64_t e, uint32_t *taken, const unsigned char *word, size_t after,
                                     const uint64_t *entries) const {
    const uint8_t *state = *at;
    const uint32_t header = state[0];
    const uint32_t lo = static_cast<uint32_t>(e >> 32) & 0xffu, span = static_cast<uint32_t>(e >> 40) & 0xffu;
#if defined(__SSE2__)
    // Bit 1 and two to fourteen arcs (a header below kHop, not wide), the
    // sixteen bytes after the header read at once (the copy's padding
    // holds them after its last state). Where labels write other than
    // they read, a letter may be read by several labels (a word's and a
    // tag's): any of them.
    static_assert(kPadding >= 17);
    if ((header & 2u) && header - 8u < 52u && (kNext || span == 1)) {
      const uint32_t count = header >> 2;
      const __m128i labels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 1));
      const __m128i lows = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[lo].bytes));
      // Any of the span labels from lo (span is not 0 here), without a
      // branch on whether the symbol has one: b is one of them when
      // b - lo, modulo 256, is at most span - 1.
      const __m128i d = _mm_sub_epi8(labels, lows);
      const __m128i most = _mm_load_si128(reinterpret_cast<const __m128i *>(kSplats[(span - 1) & 0xffu].bytes));
      const uint32_t bits = kNext ? static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, most), d)))
                                  : static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(labels, lows)));
      const auto i = static_cast<uint32_t>(__builtin_ctz(bits | (1u << count)));
      if (i == count) return kNone;
      *taken = kNext ? state[1 + i] : lo;
      *at = bytes_ + destination_at<kWidth>(state + 1 + count + kWidth * i);
      return kTaken;
    }
#endif
    if (header >= kHop) {  // a chain or hop byte
      if (kNext && single_label(header) < silent_)
        return silent_step(at, single_label(header), single_destination<kWidth>(bytes_, static_cast<uint32_t>(state - bytes_), header), e,
                           taken, word, after, entries);
      return pass_single<kWidth>(bytes_, at, header, silent_, lo, span, taken);
    }
    const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
    const uint32_t count = (header >> 2) + (state[1] & (0u - wide));
    const uint8_t *labels = state + 1 + wide;
    if (count == 1) {
      if (kNext && labels[0] < silent_) {
        const uint32_t to = (header & 2u) ? static_cast<uint32_t>(state + 2 - bytes_) : destination_at<kWidth>(state + 2);
        return silent_step(at, labels[0], to, e, taken, word, after, entries);
      }
      if (labels[0] < silent_) return kStop;
      if (labels[0] - lo >= span) return kNone;
      *taken = labels[0];
      *at = (header & 2u) ? state + 2 : bytes_ + destination_at<kWidth>(state + 2);
      return kTaken;
    }
    if (count == 0) return kNone;
    // A plain state, or one that may branch (whose arcs have their
    // destinations, as a plain state's).
    uint32_t i = (header & 2u) ? first_label_in(labels, count, lo, span, kNoLimit)
                 : kNext           ? lone_arc(labels, count, lo, span)
                                   : branching_only_arc<kWidth>(n_, labels, count, lo, span, 0);
    if (kNext && i == kArcsBranch) i = only_arc(state, labels, count, e, word, after, entries);
    if (i == kArcsBranch) return kStop;
    if (kNext && i == kTagsGive) return kRest;
    if (i == count) return kNone;
    *taken = labels[i];
    *at = bytes_ + destination_at<kWidth>(labels + count + kWidth * i);
    return kNext && labels[i] < silent_ ? kQuiet : kTaken;
  }

  // Of a state of `count` arcs (two or more) that may branch, before the
  // symbol whose labels are the `span` label indices from lo (one or
  // more): the arcs that read it, as bits in *reading, where every arc
  // that reads nothing leads to a tail that the copy keeps (Narrow::tails)
  // or to a plain state of two to fourteen arcs none of which reads it (a
  // class's tags): no way goes on past those before the end of the input,
  // as only_arc would find. False where it cannot tell so: more than 32
  // arcs, or an arc that reads nothing into another state. Sixteen labels
  // compared at a time (sixteen bytes can be read after any label byte).
  bool reading_arcs(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span, uint32_t *reading) const {
#if defined(__SSE2__)
    if (count > 32 || silent_ == 0 || span == 0) return false;
    uint64_t reads = 0, silent = 0;
    arc_bits(labels, count, lo, span, silent_, &reads, &silent);
    const uint32_t there = count == 32 ? ~0u : (1u << count) - 1;
    if (!silent_ways(labels, count, lo, span, static_cast<uint32_t>(silent) & there, nullptr)) return false;
    *reading = static_cast<uint32_t>(reads) & there;
    return true;
#else
    (void)labels, (void)count, (void)lo, (void)span, (void)reading;
    return false;
#endif
  }

  // Of such a state, the one arc that reads the symbol, or count where
  // none does, where reading_arcs tells and no other arc reads it (a
  // state that two labels reading another symbol make branch: a word's
  // letter and a tag's); else kArcsBranch, and only_arc tells.
  uint32_t lone_arc(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span) const {
    OneCompare &tries = one_compare;
    if (tries.serial != n_->serial) [[unlikely]]
      tries = {n_->serial, 0, 0};
    if (tries.skip != 0) {
      tries.skip--;
      return kArcsBranch;
    }
    uint32_t reading = 0;
    if (!reading_arcs(labels, count, lo, span, &reading) || (reading & (reading - 1)) != 0) {
      if (++tries.misses == kMissesBeforeSkip) tries.skip = kSkipped, tries.misses = kMissesBeforeSkip / 2;
      return kArcsBranch;
    }
    tries.misses -= tries.misses != 0 ? 1 : 0;
    return reading != 0 ? static_cast<uint32_t>(__builtin_ctz(reading)) : count;
  }

  // The one arc of a state that may branch to take by the symbol of
  // entry e: the letter's where the state's tags cannot read the rest of
  // the word (kTagsGive where they can), else the search's choice, told
  // the symbol after the one read, that starts at word[after]: an arc
  // that reads nothing too, where it alone may go on.
  uint32_t only_arc(const uint8_t *state, const uint8_t *labels, uint32_t count, uint64_t e, const unsigned char *word,
                    size_t after, const uint64_t *entries) const {
    const uint32_t i = tag_step<kWidth>(n_, static_cast<uint32_t>(state - bytes_), e, word, after, length_, entries, &tail_);
    if (i != kTagsUnknown) return i;
    const uint32_t lo = static_cast<uint32_t>(e >> 32) & 0xffu, span = static_cast<uint32_t>(e >> 40) & 0xffu;
    return branching_only_arc<kWidth>(n_, labels, count, lo, span, next_entry(word, after, entries), true);
  }

  static uint64_t next_entry(const unsigned char *word, size_t after, const uint64_t *entries) {
    return word[after] != 0 ? symbol_at(word, &after, entries) : kInputEnds;
  }

  // The step by the one arc of a state, of label `label` (that reads
  // nothing), into the state at `to`, by the symbol of entry e: taken
  // where the state may read it (see branching_silent_step).
  Passed silent_step(const uint8_t **at, uint32_t label, uint32_t to, uint64_t e, uint32_t *taken,
                     const unsigned char *word, size_t after, const uint64_t *entries) const {
    // The arc, a tag's, to a state whose ways are listed: they read the
    // rest of the word, or the word goes no further.
    const uint32_t tags = tag_step<kWidth>(n_, static_cast<uint32_t>(*at - bytes_), e, word, after, length_, entries, &tail_);
    if (tags == kTagsGive) return kRest;
    if (tags != kTagsUnknown) return kNone;
    const uint32_t lo = static_cast<uint32_t>(e >> 32) & 0xffu, span = static_cast<uint32_t>(e >> 40) & 0xffu;
    const Passed passed = branching_silent_step<kWidth>(n_, to, lo, span, next_entry(word, after, entries));
    if (passed != kTaken) return passed;
    *taken = label;
    *at = bytes_ + to;
    return kQuiet;
  }

  // Where a step took an arc that reads nothing from `from` into `state`
  // by `label`, with the output at `out`: its output written and the
  // steps taken on by the symbol of entry e, a few arcs that read nothing
  // in a row while the output has room for them, up to the arc that reads
  // it (passed kTaken, label that arc's), none (kNone) or a state where
  // arcs may branch (kStop). Past the few, the word is handed over at the
  // state that the last arc taken, whose output is not written, leaves.
  // Kept out of the walk's loop, whose registers it would take.
  struct Quiet {
    const uint8_t *state;
    LOOKUP_ID *out;
    uint32_t label;
    Passed passed;
  };
  [[gnu::noinline]] Quiet quiet_run(const uint8_t *from, const uint8_t *state, uint32_t label, LOOKUP_ID *out,
                                    uint64_t e, const unsigned char *word, size_t after, size_t length,
                                    const uint64_t *entries) const {
    LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
    Passed passed = kQuiet;
    for (uint32_t steps = 0; passed == kQuiet; steps++) {
      if (steps == kMostSilentSteps || out + (length - after) + 2 >= ids + LOOKUP_ID_SEQUENCE_SIZE) return {from, out, label, kStop};
      *out = n_->written[label];
      out += *out != EPSILON ? 1 : 0;
      from = state;
      passed = step<true>(&state, e, &label, word, after, entries);
    }
    return {state, out, label, passed};
  }

  // At the state at `state`, whose tags read the rest of the word (kRest)
  // after the symbols stored before `stored` (the last of them read
  // there), the output written up to out: the rest converted and stored,
  // and its results given from the state (see give_rest); found.
  [[gnu::noinline]] int give_rest_at(const uint8_t *state, size_t at, LOOKUP_ID *stored, LOOKUP_ID *out,
                                     const unsigned char *word, size_t length, const uint64_t *entries) const {
    LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
    const auto read = static_cast<int32_t>(stored - ids) - 1;
    auto end = static_cast<size_t>(stored - ids);
    for (size_t next = at; next < length;) ids[end++] = static_cast<LOOKUP_ID>(symbol_at(word, &next, entries));
    ids[end] = LOOKUP_ID_END;
    LOOKUP_ID *const output = ids + length + 1;
    if (end < length) {  // symbols of two bytes: the output moves to end + 1
      memmove(ids + end + 1, output, static_cast<size_t>(out - output) * sizeof(LOOKUP_ID));
      out -= length - end;
    }
    // Given again where the results from there are kept, else kept.
    const WalkEnd w = {static_cast<uint32_t>(state - bytes_), read, static_cast<int32_t>(end),
                       static_cast<int32_t>(out - ids), true, false, word, length, nullptr};
    if (branching_give_kept(n_, w, kHandedOver) >= 0) return 1;
    KeptResults kept;
    if (branching_idle()) kept.keep(n_, w, kHandedOver);
    give_rest<kWidth>(n_, w.at, w.walked, w.end, w.dst, word, length);
    kept.end(1);
    return 1;
  }

  const Narrow *n_;
  const uint8_t *bytes_;
  uint32_t silent_;
  mutable size_t length_ = 0;  // of the word walked
  mutable WordTail tail_;
  mutable KeptResults *kept_;  // where the results from a word's tags are kept, till the walk enters them
  // Sixteen bytes can be read after any label byte (the copy's padding
  // holds them after its last state, see step).
  static constexpr const uint8_t *kNoLimit = nullptr;
};

template <uint32_t kWidth>
template <bool kOnInput>
int WordWalk<kWidth>::walk(const unsigned char *word, size_t length, const TextTable &table, OwnText own_text) const {
  if (2 * static_cast<int64_t>(length) + 2 > LOOKUP_ID_SEQUENCE_SIZE) return -1;
  length_ = length;
  const uint64_t *const entries = table.entry;
  const uint32_t *const written = n_->written;
  LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
  LOOKUP_ID *const output = ids + length + 1;
  LOOKUP_ID *out = output;
  const uint8_t *state = bytes_ + n_->start;
  size_t at = 0;
  uint32_t end = 0;
  uint64_t all = ~0ull;  // the flags that every symbol walked has
  // Not found, once the rest converts as well (e: the symbol missed).
  auto missed = [&](uint64_t e) {
    if (e & kConvert) return -1;
    while (at < length)
      if (symbol_at(word, &at, entries) & kConvert) return -1;
    return 0;
  };
  const uint32_t tabled = table.seconds != 0 ? 2 : 1;
  bool stopped = false;  // at a state where arcs may branch, before the symbol end - 1
  for (uint32_t previous = 0; at < length && end < tabled;) {
    const uint64_t e = symbol_at(word, &at, entries);
    ids[end++] = static_cast<LOOKUP_ID>(e);
    all &= e;
    if (!(e & kOneLabel)) return missed(e);
    const uint32_t label = static_cast<uint32_t>(e >> 32) & 0xffu;
    const uint32_t to = end == 1 ? table.from_start[label] : table.from_second[previous * table.seconds + label];
    if (to == 0) return missed(e);
    if ((stopped = to == kStepBranches)) break;
    state = bytes_ + (to - 1);
    if (!kOnInput) {
      *out = written[label + (end == 1 ? table.start_taken[label] : table.second_taken[previous * table.seconds + label])];
      out += *out != EPSILON ? 1 : 0;
    }
    previous = label;
  }
  return walk_on<kOnInput, false>(ids, state, at, ids + end, out, all, stopped, word, length, entries, own_text);
}

template <uint32_t kWidth>
template <bool kOnInput, bool kForked>
int WordWalk<kWidth>::walk_on(LOOKUP_ID *ids, const uint8_t *state, size_t at, LOOKUP_ID *stored, LOOKUP_ID *out,
                              uint64_t all, bool stopped, const unsigned char *word, size_t length,
                              const uint64_t *entries, OwnText own_text) const {
  const uint32_t *const written = n_->written;
  LOOKUP_ID *const output = ids + length + 1;
  auto missed = [&](uint64_t e) { return missed_from(e, word, at, length, entries); };
  // The word ends at a zero byte (word[length]), whose entry has no
  // label: the end is looked for off the way of the symbols that have.
  for (; !stopped;) {
    const uint64_t e = symbol_at(word, &at, entries);
    if (!(e & kOneLabel)) {
      if (at > length) {
        at = length;
        break;
      }
      *stored = static_cast<LOOKUP_ID>(e);
      return missed(e);
    }
    *stored++ = static_cast<LOOKUP_ID>(e);
    all &= e;
    uint32_t label = 0;
    // The symbol after the one read is looked at where labels write other
    // than they read (a lexicon's tags that read letters); the others'
    // loop stays as tight as it was. There, an arc that reads nothing is
    // taken where it alone may go on (tags before a suffix's letters),
    // the run of them out of the loop's way.
    const uint8_t *const from = state;
    Passed passed = step<!kOnInput>(&state, e, &label, word, at, entries);
    bool quiet = false;  // a run of arcs that read nothing taken
    if (passed != kTaken) {
      if (!kOnInput && passed == kQuiet) {
        quiet = true;
        if (const int found = enter_tags(state, label, at, stored, out, word, length, entries); found >= 0) return found;
        const Quiet q = quiet_run(from, state, label, out, e, word, at, length, entries);
        state = q.state, label = q.label, out = q.out, passed = q.passed;
      }
      if (!kOnInput && passed == kRest) return give_rest_at(state, at, stored, out, word, length, entries);
      if (passed == kNone) return missed(e);
      if ((stopped = passed == kStop)) {
        if (!kOnInput && !kForked && !quiet)
          if (const int walked = fork(state, e, at, stored, out, word, length, entries, own_text); walked >= 0) return walked;
        break;
      }
    }
    if (!kOnInput) {
      *out = written[label];
      out += *out != EPSILON ? 1 : 0;
    }
  }
  // A state whose arcs that read nothing lead to a state without arcs (a
  // word's last tags) reads no symbol there: the word goes no further.
  if (stopped && reads_nothing_more<kWidth>(bytes_, state, silent_)) return missed(0);
  uint32_t end = static_cast<uint32_t>(stored - ids);
  const uint32_t walked = stopped ? end - 1 : end;
  while (at < length) {  // the rest, for the search of the ids
    const uint64_t e = symbol_at(word, &at, entries);
    if (!(e & kOneLabel)) return missed(e);
    ids[end++] = static_cast<LOOKUP_ID>(e);
  }
  ids[end] = LOOKUP_ID_END;
  if (!kOnInput && end < length) {  // symbols of two bytes: the output moves to end + 1
    memmove(ids + end + 1, output, static_cast<size_t>(out - output) * sizeof(LOOKUP_ID));
    out -= length - end;
  }
  const int32_t dst = kOnInput ? static_cast<int32_t>(end) : static_cast<int32_t>(out - ids);
  const WalkEnd w = {static_cast<uint32_t>(state - bytes_), static_cast<int32_t>(walked), static_cast<int32_t>(end), dst,
                     stopped, kOnInput, word, length, kOnInput && (all & kOwnName) ? own_text : nullptr};
  handed_mid_word += stopped ? 1 : 0;
  if (!stopped)
    branching_end<kWidth>(n_, w);
  else
    branching_go_on<kWidth>(n_, w);
  return 1;
}

template <uint32_t kWidth>
int walk_word(const Narrow *n, const unsigned char *word, size_t length, const TextTable &table, OwnText own_text) {
  KeptResults *const kept = walks_under_way == 0 && !n->reads_write_input ? &outer_kept : nullptr;
  const WordWalk<kWidth> walk(n, kept);
  if (n->reads_write_input) return walk.template walk<true>(word, length, table, own_text);
  const uint64_t mid_word = handed_mid_word;
  walks_under_way++;
  const int walked = walk.template walk<false>(word, length, table, own_text);
  walks_under_way--;
  if (kept != nullptr) kept->end(walked < 0 ? -1 : walked | (handed_mid_word != mid_word ? 2 : 0));
  return walked;
}

}  // namespace

namespace lookup_narrow {

uint64_t branching_text_walks() { return text_walks; }

void forget_walks_under_way() {
  walks_under_way = 0;
  outer_kept.end(-1);
}
uint64_t branching_mid_word_searches() { return handed_mid_word; }

int walk_text_branching(const Narrow *n, const unsigned char *word, size_t length, const TextTable &table,
                        OwnText own_text) {
  const int walked = n->destination_bytes == 4 ? walk_word<4>(n, word, length, table, own_text)
                                               : walk_word<3>(n, word, length, table, own_text);
  text_walks += walked >= 0 ? 1 : 0;
  return walked;
}

}  // namespace lookup_narrow
