// Narrow copies read straight from a network file, kept as bytes where
// memory counts (a whole language's lexicon).
//
// The states lie in the order they are numbered, one after the other. A
// state is one of
//   a chain byte (bit 7 set): not final, one arc, which leads to the state
//     that follows; the arc's label index in bits 0-6 (copies of at most
//     128 labels);
//   a hop byte (bits 7-6 are 01): not final, one arc, whose destination
//     follows the byte; its label index in bits 0-5 (copies of at most 64
//     labels);
//   a header byte (bits 7-6 are 00): final in bit 0; in bit 1 whether arc
//     slot 0 leads to the state that follows; the arc count in bits 2-5,
//     or 15 and the count less 15 in a second byte; then one byte per arc,
//     its label index (in input symbol order, as in cells); then the
//     destination of every arc but the one in slot 0 when bit 1 says so.
// A destination is the offset of its state, least significant byte first:
// three bytes, or four in a copy that three would not cover (more than
// 16 MiB), so that a copy grows with its network at any size. In a file's
// depth-first order most states are followed by a state that they lead
// to: on word lists nearly every state is a chain byte.
//
// An analyser's copy takes labels that read nothing (tags, deleted
// letters) and states that read a symbol on several arcs: its search
// branches, and finds the results of the depth-first search in its order.
// There a state with two arcs or more keeps them in the order of the file
// (the order in which the search in place tries them), each with its
// destination, and bit 1 of its header says that the state is plain: at
// most one arc applies before the end of the input. States with as many
// arcs as vectorizing makes dense (flag v) keep the arc vectors' order
// instead, that of their label indices.
//
// The file reader hands its arc sections to this one while the lookup program
// reads a lexicon file, or the file of a script's network that every strategy
// naming it names alone: a record that qualifies is read twice from its arc section (once to
// count each state's arcs, once to place them), into the copy only; its network
// keeps its labels, sigma and properties but no states. Both readings take the
// section from the file in blocks of 16 KiB and decode it from memory; the
// second takes exactly the bytes the first decoded, which leaves the file where
// the standard reader expects it. Any other record, or one either reading finds
// anything wrong with, is read again from the start of its arc section by the
// standard reader, which reports what is wrong as it always does. While a copy
// is made it takes a byte per state for the first reading's counts (which also
// tell the states that have left its path), copied once it is done into chunks
// that the layout releases as it passes them, an offset per 16 states (or per
// 32 or 64, so that they take at most 128 KiB where they can) and, once the
// counts are released, a cache of the offsets of 16384 states that arcs lead
// back to (64 KiB: an offset of 3 bytes and the high bits of its state's number
// in a word; 8192 offsets and numbers where they do not fit one), more for many
// states, in no more bytes than the counts took. A copy of half a huge page or
// more is mapped on its own, in huge pages where the system has them
// (make_narrow_bytes). The breadth-first search makes its tables from such a
// copy (lookup_breadth_tables.cc), which it reads state by state.
#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/support.h"
#include "formats/progress_bar.h"
#include "formats/net_file.h"
#include "formats/net_file_reader.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_arcs.h"

using namespace lookup_narrow;

namespace {

// The bytes of an arc section read at a time (fewer in tests).
constinit uint32_t block_bytes = 1u << 14;

// The bytes that the making of a copy writes, of a type of their own:
// unlike stores of char types, their stores change no other object, which
// lets the readings keep their counts and positions in registers.
using Byte = char8_t;

// The first byte of a state: a chain byte, a hop byte or a header.
constexpr uint32_t kChainLabels = 128;
constexpr uint32_t kHopLabels = 64;
constexpr uint16_t kNoSlot = 0xffff;
constexpr uint64_t kMaxBytes = 0xfffffff0u;  // offsets in 32 bits, the last destination read as 4 bytes
// While a copy is made an offset is kept for every 16th state, or every
// 32nd or 64th where every 16th's would make more than this: a
// destination behind the walk is found from the nearest offset kept.
constinit uint32_t max_samples = 1u << 15;
// Copies larger than this (with destinations of three bytes) take four.
constinit uint32_t wide_from = 1u << 24;
// Copies of this many bytes or more (half a huge page) are mapped alone.
constinit size_t mapped_from = size_t{1} << 20;
// Copies of fewer states than this keep the offsets of states that arcs
// lead back to packed, where they fit (fewer in tests).
constinit uint32_t packed_below = UINT32_MAX;
// The states whose information a chunk holds, 2^info_shift: 128 KiB, above
// the allocator's threshold for blocks of their own (fewer in tests).
constinit uint32_t info_shift = 17;

// Per state, while a copy is laid out: its arc count (kCountMask: kept
// aside, the state has more arcs), whether an arc leads to the state
// numbered next and its finality; while the first reading goes on,
// whether the state has left the walk's path (a state on the path has
// nothing set yet, every other kClosedInfo).
constexpr uint8_t kCountMask = 0x1f;
constexpr uint8_t kNextInfo = 0x20;
constexpr uint8_t kFinalInfo = 0x40;
constexpr uint8_t kClosedInfo = 0x80;

// Whether the arc in slot 0 of a state leads to the state that follows,
// from its information byte's bits and its arc count: where the search
// branches (branching), two arcs or more keep the file's order instead.
inline uint32_t next_slot(uint32_t bits, uint32_t count, bool branching) {
  return (bits & kNextInfo) != 0 && !(branching && count >= 2) ? 1 : 0;
}

// The bytes of a state without its destinations, and its destinations,
// from its information byte's bits and its arc count, in a copy that takes
// chain bytes (chains) or hop bytes (hops) or neither.
struct StateSize {
  uint32_t fixed;
  uint32_t destinations;
};
inline StateSize state_size(bool chains, bool hops, bool branching, uint32_t bits, uint32_t count) {
  const uint32_t next = next_slot(bits, count, branching), final = (bits & kFinalInfo) != 0 ? 1 : 0;
  if (final == 0 && count == 1 && (next != 0 ? chains : hops)) return {1, next != 0 ? 0u : 1u};
  return {1 + (count >= kWideCount ? 1u : 0u) + count, count - next};
}

// The information of every state, in chunks that the layout releases as
// it passes them (each large enough to go back to the system when freed):
// the chunks read and the copy written are not both held whole. The first
// reading writes it in one block, a byte per state by number, made into chunks after it.
class StateInfo {
 public:
  explicit StateInfo(uint32_t states) : states_(states), shift_(info_shift) {}
  ~StateInfo() { release(); }
  StateInfo(const StateInfo &) = delete;
  StateInfo &operator=(const StateInfo &) = delete;

  uint32_t size() const { return states_; }
  // The states of a chunk, a multiple of 64.
  uint32_t chunk() const { return 1u << shift_; }
  // Takes the information from `whole`, a block of a byte per state: its chunks past the
  // first are copied out, the last first, the block cut short before each (at most a chunk
  // is held twice); the first is what is left of it.
  void take(Byte *whole) {
    chunks_.resize((static_cast<size_t>(states_) + chunk() - 1) >> shift_);
    for (size_t k = chunks_.size(); k-- > 1;) {
      const uint32_t at = static_cast<uint32_t>(k) << shift_;
      const uint32_t size = states_ - at < chunk() ? states_ - at : chunk();
      chunks_[k] = static_cast<Byte *>(vantle_malloc(size, "LOOKUP_NARROW_INFO"));
      memcpy(chunks_[k], whole + at, size);
      whole = static_cast<Byte *>(vantle_realloc(whole, at, "LOOKUP_NARROW_INFO"));
    }
    chunks_[0] = whole;
  }
  Byte &operator[](uint32_t s) { return chunks_[s >> shift_][s & (chunk() - 1)]; }
  // The arc count of a state whose byte's count says kCountMask.
  void set_large(uint32_t s, uint32_t count) { large_.push({s, count}); }
  // After the reading, before counts are asked.
  void sort_large() {
    std::sort(large_.begin(), large_.end(), [](const Large &a, const Large &b) { return a.state < b.state; });
    large_at_ = 0;
  }
  // The count of state s; states are asked in increasing order, pass
  // after pass (a state asked before the one the cursor stands past
  // starts the cursor again).
  uint32_t count(uint32_t s) {
    const uint32_t code = (*this)[s] & kCountMask;
    if (code < kCountMask) return code;
    if (large_at_ > 0 && large_[large_at_ - 1].state >= s) large_at_ = 0;
    while (large_at_ < large_.size() && large_[large_at_].state < s) large_at_++;
    return large_at_ < large_.size() && large_[large_at_].state == s ? large_[large_at_].count : UINT32_MAX;
  }
  // Frees the chunks wholly before state s.
  void release_before(uint32_t s) {
    for (; released_ < chunks_.size() && (static_cast<uint64_t>(released_) + 1) << shift_ <= s; released_++) {
      vantle_free(chunks_[released_]);
      chunks_[released_] = nullptr;
    }
  }
  void release() {
    for (; released_ < chunks_.size(); released_++) {
      vantle_free(chunks_[released_]);
      chunks_[released_] = nullptr;
    }
    large_.release();
  }

 private:
  struct Large {
    uint32_t state;
    uint32_t count;
  };
  uint32_t states_;
  uint32_t shift_;
  size_t released_ = 0;
  size_t large_at_ = 0;
  vantle::PodArray<Byte *> chunks_{"LOOKUP_NARROW_INFO"};
  vantle::PodArray<Large> large_{"LOOKUP_NARROW_INFO"};
};

// The forms a copy's states may take.
struct Form {
  uint32_t width;  // bytes of a destination
  bool chains;     // chain bytes (labels fit in 7 bits)
  bool hops;       // hop bytes (labels fit in 6 bits)
};

// The making of a copy: the layout from each state's information, the
// offset of any state by its number, and a cursor per state that places
// its arcs.
class Layout {
 public:
  // Offsets from the state's: a state takes fewer than 2^16 bytes.
  struct Cursor {
    uint32_t at;      // the state's offset
    uint16_t slot0;   // the label byte of slot 0 while it waits for the arc to the next state; kNoSlot when none
    uint16_t label;   // the next label byte of the other slots
    uint16_t end;     // the end of the label bytes
    uint16_t target;  // the next destination bytes
    uint32_t mark;    // the bits of a chain or hop byte, which holds the label
  };

  // Made before the first reading, whose states' information follows
  // whether the search branches as it then stands.
  Layout(Narrow *n, uint32_t labels)
      : n_(n), form_{3, labels <= kChainLabels, labels <= kHopLabels}, branching_(n->branching != 0) {}

  // Writes every header of the states of the first reading, whose sizes
  // it gives; false when the copy would not fit.
  bool lay_out(StateInfo &info, uint64_t fixed, uint64_t destinations) {
    const uint32_t states = info.size();
    form_.width = fixed + 3 * destinations <= wide_from ? 3 : 4;
    const uint64_t total = fixed + form_.width * destinations;
    if (total > kMaxBytes) return false;
    n_->byte_count = static_cast<uint32_t>(total);
    n_->destination_bytes = form_.width;
    make_narrow_bytes(n_, total + kPadding, mapped_from);
    memset(n_->bytes + total, 0, kPadding);
    bytes_ = reinterpret_cast<Byte *>(n_->bytes);
    for (uint32_t header = 0; header < 256; header++) {
      const uint32_t count = header >> 2, next = (header >> 1) & 1u;
      const uint32_t general = count == kWideCount || count < next ? 0 : 1 + count + form_.width * (count - next);
      sizes_[header] = static_cast<uint8_t>(header >= kChain ? 1 : header >= kHop ? 1 + form_.width : general);
      const auto end = static_cast<uint16_t>(1 + count);
      if (header >= kChain)
        forms_[header] = {0, 0, 0, 0, kChain, 1};
      else if (header >= kHop)
        forms_[header] = {kNoSlot, 0, 1, 1, kHop, static_cast<uint8_t>(1 + form_.width)};
      else if (general != 0)
        forms_[header] = {next != 0 ? uint16_t{1} : kNoSlot, static_cast<uint16_t>(1 + next), end, end, 0,
                          static_cast<uint8_t>(general)};
    }
    while (shift_ < 6 && (states >> shift_) > max_samples) shift_++;
    samples_.resize((static_cast<size_t>(states) + (1u << shift_) - 1) >> shift_);
    // Per information byte of a state with fewer arcs than kCountMask: its
    // first two bytes (the second that of a header of a wide count, else
    // overwritten later: by the state that follows, its labels or its
    // destination; the copy's padding takes it after the last state) and
    // its size.
    std::array<Head, 256> heads;
    for (uint32_t code = 0; code < heads.size(); code++)
      heads[code] = (code & kCountMask) == kCountMask ? Head{{0, 0}, UINT32_MAX} : head_of(code, code & kCountMask);
    const uint32_t step = 1u << shift_;  // a chunk holds whole steps
    uint64_t at = 0;
    for (uint32_t from = 0; from < states; from += info.chunk()) {
      const Byte *chunk = &info[from];
      const uint32_t end = states - from < info.chunk() ? states - from : info.chunk();
      for (uint32_t i = 0; i < end; i += step) {
        samples_[(from + i) >> shift_] = static_cast<uint32_t>(at);
        const uint32_t stop = end - i < step ? end : i + step;
        for (uint32_t j = write_heads(heads.data(), chunk, i, stop, &at, total); j < stop;
             j = write_heads(heads.data(), chunk, j + 1, stop, &at, total)) {
          // A state of kCountMask arcs or more, or one past the copy.
          if ((chunk[j] & kCountMask) != kCountMask) return false;
          const Head head = head_of(chunk[j], info.count(from + j));
          if (at + head.size > total) return false;
          memcpy(bytes_ + at, head.bytes, sizeof head.bytes);
          at += head.size;
        }
      }
      info.release_before(from + end);
    }
    states_ = states;
    return at == total;
  }

  // The first two bytes of a state (the header and, for a wide count, the
  // count less kWideCount) and its size, from its information byte and its
  // arc count (a size no copy takes for a count beyond kMaxLabels).
  struct Head {
    Byte bytes[2];
    uint32_t size;
  };
  Head head_of(uint32_t bits, uint32_t count) const {
    if (count > kMaxLabels) return {{0, 0}, UINT32_MAX};
    const uint32_t next = next_slot(bits, count, branching_), final = (bits & kFinalInfo) != 0 ? 1 : 0;
    if (final == 0 && count == 1 && (next != 0 ? form_.chains : form_.hops))
      return {{static_cast<Byte>(next != 0 ? kChain : kHop), 0}, next != 0 ? 1 : 1 + form_.width};
    const uint32_t small = count < kWideCount ? count : kWideCount;
    const uint32_t second = count >= kWideCount ? (count - kWideCount) & 0xff : 0;
    return {{static_cast<Byte>((small << 2) | (next << 1) | final), static_cast<Byte>(second)},
            1 + (count >= kWideCount ? 1u : 0u) + count + form_.width * (count - next)};
  }

  // Writes the first two bytes of the states of information bytes
  // codes[i, stop) from *at on, up to the first of kCountMask arcs or more
  // (whose head says a size past any copy) or past `total`: its index, or
  // stop.
  uint32_t write_heads(const Head *heads, const Byte *codes, uint32_t i, uint32_t stop, uint64_t *at,
                       uint64_t total) {
    Byte *const bytes = bytes_;
    uint64_t to = *at;
    for (; i < stop; i++) {
      const Head &head = heads[codes[i]];
      if (to + head.size > total) break;
      memcpy(bytes + to, head.bytes, sizeof head.bytes);
      to += head.size;
    }
    *at = to;
    return i;
  }

  // The cursor of the state numbered next (the walk numbers the states in
  // order, where they lie in the copy): the offset of the one after is
  // found from its header, read once. kWidth: the copy's destination bytes.
  template <uint32_t kWidth>
  void fresh_cursor(Cursor *c) {
    const uint32_t at = fresh_at_;
    const Byte *state = bytes_ + at;
    const uint32_t header = state[0];
    const CursorForm &form = forms_[header];
    c->at = at;
    if (__builtin_expect(form.size != 0, 1)) {
      fresh_at_ = at + form.size;
      memcpy(&c->slot0, &form.slot0, 4 * sizeof(uint16_t));
      c->mark = form.mark;
      return;
    }
    const uint32_t count = kWideCount + state[1];  // a header of a wide count
    const uint32_t next = (header >> 1) & 1u;
    fresh_at_ = at + 2 + count + kWidth * (count - next);
    const auto end = static_cast<uint16_t>(2 + count);
    c->slot0 = next != 0 ? uint16_t{2} : kNoSlot;
    c->label = static_cast<uint16_t>(2 + next);
    c->end = c->target = end;
    c->mark = 0;
  }

  // A state without arcs, numbered next: only passed.
  template <uint32_t kWidth>
  void pass_fresh() {
    fresh_at_ += bytes_at(kWidth, reinterpret_cast<const uint8_t *>(bytes_) + fresh_at_);
  }

  // Places an arc of the cursor's state to the state numbered next (whose
  // offset is the fresh one); false when the state has no slot left for
  // it.
  template <uint32_t kWidth>
  bool place_fresh(Cursor *c, uint32_t label) {
    Byte *const bytes = bytes_ + c->at;
    if (c->slot0 != kNoSlot) {  // the first state numbered from the cursor's: the one after it
      bytes[c->slot0] = static_cast<Byte>(c->mark | label);
      c->slot0 = kNoSlot;
      return true;
    }
    if (c->label >= c->end) return false;
    bytes[c->label++] = static_cast<Byte>(c->mark | label);
    put_destination<kWidth>(bytes + c->target, fresh_at_);
    c->target += kWidth;
    return true;
  }

  // Places an arc of the cursor's state to a state numbered before, `to`
  // (slot 0 waits for the arc that numbers the state after the cursor's,
  // which comes first); false when the state has no slot left for it.
  template <uint32_t kWidth, bool kPacked>
  bool place_back(Cursor *c, uint32_t label, uint32_t to) {
    Byte *const bytes = bytes_ + c->at;
    if (c->label >= c->end) return false;
    bytes[c->label++] = static_cast<Byte>(c->mark | label);
    const uint32_t target = c->at + c->target;
    c->target += kWidth;
    uint32_t at;
    if (known_.find<kPacked>(to, &at)) {
      put_destination<kWidth>(bytes_ + target, at);
      return true;
    }
    wait<kWidth, kPacked>(target, to);
    return true;
  }

  // Whether the state of cursor c placed an arc of label index `label`, in a header's
  // slots before the cursor's but slot 0 (the first) while it waits (a chain or hop byte has one).
  __attribute__((noinline)) bool has_label(const Cursor &c, uint32_t label) const {
    if (c.mark != 0) return false;
    const Byte *state = bytes_ + c.at;
    const uint32_t first = ((state[0] >> 2) & 0xfu) == kWideCount ? 2 : 1;
    for (uint32_t i = first + (c.slot0 != kNoSlot ? 1 : 0); i < c.label; i++)
      if (state[i] == label) return true;
    return false;
  }

  // A state behind the walk, found once the bytes from its nearest
  // offset kept on have come into the cache: the destination waits while
  // the walk goes on (the layout's scans read no destination), the offset
  // kept fetched first and, half the waits later, the bytes from it.
  template <uint32_t kWidth, bool kPacked>
  __attribute__((noinline)) void wait(uint32_t target, uint32_t to) {
    __builtin_prefetch(samples_.data() + (to >> shift_));
    const uint64_t waited = waited_;
    Waiting &slot = waiting_[waited & (kWaiting - 1)];
    if (waited >= kWaiting) resolve<kWidth, kPacked>(slot);
    slot = {target, to};
    if (waited >= kWaiting / 2) {
      const Byte *from = bytes_ + samples_[waiting_[(waited - kWaiting / 2) & (kWaiting - 1)].number >> shift_];
      __builtin_prefetch(from);
      __builtin_prefetch(from + 64);
    }
    waited_ = waited + 1;
  }

  // Whether the offsets found are kept packed (KnownOffsets).
  bool packed() const { return states_ < packed_below && KnownOffsets::packs(form_.width, states_); }

  // Before the second reading.
  void start_placing() { known_.start(packed(), states_); }

  // Writes the destinations that still wait.
  template <uint32_t kWidth, bool kPacked>
  void flush() {
    for (uint64_t i = waited_ > kWaiting ? waited_ - kWaiting : 0; i < waited_; i++)
      resolve<kWidth, kPacked>(waiting_[i & (kWaiting - 1)]);
    waited_ = 0;
  }

  const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(bytes_); }

 private:
  // The offset of the state `count` states after the one at `at`.
  template <uint32_t kWidth>
  uint32_t skip(uint32_t at, uint32_t count) const {
    const uint8_t *state = reinterpret_cast<const uint8_t *>(bytes_) + at;
    const uint8_t *const sizes = sizes_;
#pragma GCC unroll 4
    for (; count > 0; count--) {
      uint32_t size = sizes[*state];
      if (__builtin_expect(size == 0, 0)) {  // a header of a wide count
        const uint32_t arcs = kWideCount + state[1], next = (state[0] >> 1) & 1u;
        size = 2 + arcs + kWidth * (arcs - next);
      }
      state += size;
    }
    return static_cast<uint32_t>(state - reinterpret_cast<const uint8_t *>(bytes_));
  }

  struct Waiting {
    uint32_t target;  // the destination's bytes
    uint32_t number;  // the state it leads to
  };

  template <uint32_t kWidth, bool kPacked>
  void resolve(const Waiting &w) {
    const uint32_t at = skip<kWidth>(samples_[w.number >> shift_], w.number & ((1u << shift_) - 1));
    known_.keep<kPacked>(w.number, at);
    put_destination<kWidth>(bytes_ + w.target, at);
  }

  template <uint32_t kWidth>
  static void put_destination(Byte *bytes, uint32_t at) {
    bytes[0] = static_cast<Byte>(at);
    bytes[1] = static_cast<Byte>(at >> 8);
    bytes[2] = static_cast<Byte>(at >> 16);
    if (kWidth == 4) bytes[3] = static_cast<Byte>(at >> 24);
  }

  // Per first byte of a state: its cursor's offsets and its size (0 for
  // a header of a wide count).
  struct CursorForm {
    uint16_t slot0;
    uint16_t label;
    uint16_t end;
    uint16_t target;
    uint8_t mark;
    uint8_t size;
  };

  Narrow *n_;
  Byte *bytes_ = nullptr;  // the copy's
  Form form_;
  bool branching_;
  CursorForm forms_[256] = {};
  // Per first byte of a state: its size, 0 for a header of a wide count.
  uint8_t sizes_[256] = {};
  uint32_t states_ = 0;
  uint32_t fresh_at_ = 0;  // the offset of the state numbered next
  uint32_t shift_ = 4;     // an offset kept for every 2^shift_ states
  vantle::PodArray<uint32_t> samples_{"LOOKUP_NARROW_SAMPLES"};
  KnownOffsets known_;  // states found from an offset kept
  static constexpr uint32_t kWaiting = 16;
  Waiting waiting_[kWaiting] = {};
  uint64_t waited_ = 0;  // destinations that have waited, the last kWaiting of them still waiting
};

// Whether a label index among `seen` (a bit per index) reads the symbol
// that index r reads: indices are numbered in the order of their symbols.
bool symbol_seen(const Narrow *n, const uint64_t seen[kMaxLabels / 64], uint32_t r) {
  const uint32_t key = n->key[r];
  auto has = [seen](uint32_t q) { return (seen[q >> 6] >> (q & 63)) & 1u; };
  for (uint32_t q = r; q < n->label_count && n->key[q] == key; q++)
    if (has(q)) return true;
  for (uint32_t q = r; q-- > 0 && n->key[q] == key;)
    if (has(q)) return true;
  return false;
}

// Whether a copy whose search branches keeps the order of the search in
// place, settled after the first reading: labels that share a symbol but
// no state that reads it twice make a copy that does not branch. The
// branches are tried in the order of the file, of the arc vectors at the
// states vectorizing makes dense; a network that stops at the first arc
// reading the symbol has an order of its own, and one with cycles (back)
// may keep its arc lists when vectorized.
bool branches_kept(Narrow *n, const NETWORK *net, bool symbol_twice, bool back) {
  if (n->silent == 0 && !symbol_twice) n->branching = 0;
  return !n->branching || (!back && !input_sequentialized_p(net));
}

// The first reading: each state's arcs counted while it is open (on the
// walk's path: an arc back to one of them closes a cycle), finality and
// cycles; with kRanks, the label indices of the arcs of each state on the
// path, for whether one reads a symbol twice (then its search branches)
// or has a label twice (then the record is the standard reader's; the
// second reading looks for that too, and without kRanks, for labels the
// network has not). The layout sizes the copy from the counts.
struct NoRanks {};
struct Ranks {
  uint64_t ranks[kMaxLabels / 64];  // the label indices of a state's arcs

  void clear() {
    for (uint64_t &r : ranks) r = 0;
  }
  // Adds label index r: nonzero where the state had it already.
  uint64_t add(uint32_t r) {
    uint64_t &word = ranks[r >> 6];
    const uint64_t had = (word >> (r & 63)) & 1;
    word |= uint64_t{1} << (r & 63);
    return had;
  }
};
template <bool kRanks>
class Counting {
 public:
  static constexpr bool kLabels = kRanks;
  static constexpr bool kLinked = false;
  struct Frame : std::conditional_t<kRanks, Ranks, NoRanks> {
    uint32_t number;
    uint32_t done;
    uint32_t arcs;
    uint32_t bits;  // kFinalInfo, kNextInfo
  };

  // back: arcs back to a state on the walk's path are looked for.
  Counting(const Narrow *n, StateInfo *info, uint32_t labels, bool back, bool start_final)
      : n_(n), info_(info), codes_(static_cast<Byte *>(vantle_calloc(info->size(), 1, "LOOKUP_NARROW_INFO"))),
        watch_back_(back), start_final_(start_final), branching_(n->branching != 0),
        chains_(labels <= kChainLabels), hops_(labels <= kHopLabels) {}
  ~Counting() { vantle_free(codes_); }
  Counting(const Counting &) = delete;
  Counting &operator=(const Counting &) = delete;

  void root(Frame *f) { open(f, 0, start_final_ ? kFinalBit : 0); }
  void open(Frame *f, uint32_t s, uint32_t final) {
    f->number = s;
    f->done = 0;
    f->arcs = 0;
    static_assert(kFinalBit << 2 == kFinalInfo);
    f->bits = kClosedInfo + (final << 2);  // written as the state leaves the path
    if constexpr (kRanks) f->clear();
  }
  // The first state met from a state is numbered next after it.
  bool fresh(Frame *top, uint32_t rank, uint32_t) {
    mark(top, rank);
    top->bits |= kNextInfo;
    return true;
  }
  bool leaf(Frame *top, uint32_t rank, uint32_t s, uint32_t final) {
    mark(top, rank);
    top->bits |= kNextInfo;
    codes_[s] = static_cast<Byte>(kClosedInfo | final << 2);
    fixed_ += 1;
    return true;
  }
  bool back(Frame *top, uint32_t rank, uint32_t to, uint32_t) {
    mark(top, rank);
    closed_ &= codes_[to];  // kClosedInfo clear: `to` is on the path
    return true;
  }
  void reached(long) {}
  // The state's information once its arcs are all read (and the size of a state of many arcs).
  void close(const Frame &s) {
    if (__builtin_expect(s.arcs >= kCountMask, 0)) return close_large(s);
    const uint32_t code = s.bits | s.arcs;
    codes_[s.number] = static_cast<Byte>(code);
    states_of_[code]++;
  }

  bool twice() const { return twice_ != 0; }
  // Whether a state reads a symbol twice: watched only where no label reads nothing.
  bool symbol_twice() const { return symbol_twice_; }
  bool back() const { return watch_back_ && (closed_ & kClosedInfo) == 0; }
  // The bytes of the states without their destinations, and their
  // destinations; false when a state has more arcs than a copy takes.
  bool sizes(uint64_t *fixed, uint64_t *destinations) const {
    *fixed = fixed_;
    *destinations = destinations_;
    for (uint32_t code = 0; code < states_of_.size(); code++) {
      const StateSize size = state_size(chains_, hops_, branching_, code, code & kCountMask);
      *fixed += states_of_[code] * size.fixed;
      *destinations += states_of_[code] * size.destinations;
    }
    return !too_many_;
  }
  // The states' information, once the reading is done.
  void keep() {
    info_->take(codes_);
    codes_ = nullptr;
  }

 private:
  // A state of kCountMask arcs or more: its count kept aside.
  __attribute__((noinline)) void close_large(const Frame &s) {
    codes_[s.number] = static_cast<Byte>(s.bits | kCountMask);
    info_->set_large(s.number, s.arcs);
    too_many_ |= s.arcs > kMaxLabels;
    const StateSize size = state_size(chains_, hops_, branching_, s.bits, s.arcs);
    fixed_ += size.fixed;
    destinations_ += size.destinations;
  }
  void mark(Frame *top, uint32_t r) {
    if constexpr (kRanks) {
      if (top->arcs > 0 && !symbol_twice_) symbol_twice_ = symbol_seen(n_, top->ranks, r);
      twice_ |= top->add(r);
    }
    top->arcs++;
  }

  const Narrow *n_;
  StateInfo *info_;
  Byte *codes_;  // a byte per state, its information
  bool watch_back_;
  bool start_final_;
  bool branching_;
  bool chains_;
  bool hops_;
  std::array<uint64_t, 256> states_of_ = {};  // states closed, by their information byte
  uint64_t twice_ = 0;
  bool symbol_twice_ = false;
  bool too_many_ = false;
  Byte closed_ = kClosedInfo;  // the bits that every state an arc led back to had
  uint64_t fixed_ = 0;
  uint64_t destinations_ = 0;
};

// The second reading: the arcs placed, through a cursor per state on the walk's path, in a
// copy of kWidth bytes a destination; a state with a label twice ends it, found from a bit per
// label index modulo 64 in the frame of each state on the path (a state reached between two of
// its arcs may have the label too) and, where one is set, the labels placed in the copy
// (indices 64 apart are rare on a state: those of letters lie close).
template <uint32_t kWidth, bool kPacked>
class Placing {
 public:
  static constexpr bool kLabels = true;
  static constexpr bool kLinked = true;
  struct Frame {
    Frame *link;
    Layout::Cursor cursor;
    uint64_t placed;  // the label indices of the state's arcs placed, modulo 64
  };

  Placing(Layout *layout, long step) : layout_(layout), step_(step) {}

  void root(Frame *f) { open(f, 0, 0); }
  void open(Frame *f, uint32_t, uint32_t) {
    layout_->fresh_cursor<kWidth>(&f->cursor);
    f->placed = 0;
  }
  bool fresh(Frame *top, uint32_t rank, uint32_t) {
    return mark(top, rank) && layout_->place_fresh<kWidth>(&top->cursor, rank);
  }
  bool leaf(Frame *top, uint32_t rank, uint32_t, uint32_t) {
    if (!mark(top, rank) || !layout_->place_fresh<kWidth>(&top->cursor, rank)) return false;
    layout_->pass_fresh<kWidth>();
    return true;
  }
  bool back(Frame *top, uint32_t rank, uint32_t to, uint32_t) {
    return mark(top, rank) && layout_->place_back<kWidth, kPacked>(&top->cursor, rank, to);
  }
  // The progress bar's marks for the arcs read so far.
  void reached(long arcs) {
    if (step_ <= 0) return;
    for (long k = (done_ / step_ + 1) * step_; k <= arcs; k += step_) vantle::progress_tick(step_, k);
    done_ = arcs;
  }

 private:
  // False for a label the state has had.
  bool mark(Frame *top, uint32_t rank) {
    return __builtin_expect(!add_bit(&top->placed, rank), 1) || !layout_->has_label(top->cursor, rank);
  }

  Layout *layout_;
  long step_;
  long done_ = 0;
};

// The second reading, in a copy of kWidth bytes a destination, the
// offsets found kept as Layout::packed() says.
template <uint32_t kWidth, bool kPacked>
bool place_all(SilentArcs *place, Layout *layout, const LabelCodes &codes, uint32_t states, long step) {
  Placing<kWidth, kPacked> placing(layout, step);
  layout->start_placing();
  const bool ok = place->walk(codes, states, placing);
  layout->flush<kWidth, kPacked>();
  return ok;
}

// The second reading; false on any fault.
bool place_arcs(SilentArcs *place, Layout *layout, const Narrow *n, FSM_CONTEXT *context, const LabelCodes &codes,
                uint32_t states, long arc_count) {
  const long step = vantle::start_progress_bar(context, context->show_progress && fsm_settings.verbose, arc_count);
  const bool ok = n->destination_bytes == 4 ? place_all<4, false>(place, layout, codes, states, step)
                  : layout->packed()        ? place_all<3, true>(place, layout, codes, states, step)
                                            : place_all<3, false>(place, layout, codes, states, step);
  vantle::end_progress_bar(context);
  // The layout gave the states as many slots as the first reading's
  // arcs, arc_count, and the second reading placed each of its arcs in a
  // slot of its own (or stopped): as many arcs fill every slot.
  return ok && place->arcs() == arc_count;
}

// What the first reading found.
struct Counted {
  bool ok;            // a walk without fault, no state with more arcs than a copy takes, nor a label twice
  bool symbol_twice;  // a state reads a symbol twice (watched where labels read something)
  bool back;          // an arc to a state on the walk's path (watched when asked)
  uint64_t fixed;     // the bytes of the states without their destinations
  uint64_t destinations;
};

// The first reading, into `info`; back: arcs back to a state on the
// walk's path are looked for.
template <bool kRanks>
Counted count_arcs(SilentArcs *count, const LabelCodes &codes, const Narrow *n, StateInfo *info, bool back,
                   bool start_final) {
  Counting<kRanks> counting(n, info, n->label_count, back, start_final);
  Counted c{};
  c.ok = count->walk(codes, info->size(), counting) && !counting.twice();
  c.ok = c.ok && counting.sizes(&c.fixed, &c.destinations);
  if (c.ok) counting.keep();
  c.symbol_twice = counting.symbol_twice();
  c.back = counting.back();
  return c;
}

// Vectorizing (flag v) gives the states with this many arcs or more the
// order of their arc vectors, which a copy whose search branches keeps
// (0: none).
uint32_t dense_arcs(NETWORK *net) {
  if (!(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_VECTORIZE) || !(net->flags & NET_DETERMINISTIC)) return 0;
  if (net->sigma != nullptr && sigma_member(net->sigma, VECTOR_EPSILON)) return 0;
  const int32_t threshold = vectorize_threshold(net, LOOKUP_FLAGS.vectorize_arcs);
  return net->labels->len >= threshold ? static_cast<uint32_t>(threshold) : 0;
}

// Reads the arc section of the record into a copy; false, with the file
// where it was, when the record does not qualify or anything is wrong.
bool read_narrow(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long state_count, long arc_count,
                 Narrow *n) {
  constexpr NET_FLAGS kRefused = NET_REDUCED_LABELSET | NET_PAIR_SIGMA | NET_COMPACTED;
  if ((net->flags & kRefused) || net->labels == nullptr || net->labels->type != ALPH_LABEL_FORM) return false;
  if (in->pending >= 0 || io_hooks.fgetc_hook != fgetc || arc_count <= 0 || state_count <= 0) return false;
  if (state_count > binary_input_left(in) + 1 || state_count >= INT32_MAX || arc_count >= INT32_MAX) return false;
  if (!fill_label_tables(n, net->labels->items, static_cast<uint32_t>(net->labels->len), true)) return false;
  const long start = ftell(in->file);
  if (start < 0) return false;
  const auto labels = static_cast<uint32_t>(net->labels->len);
  const auto states = static_cast<uint32_t>(state_count);
  StateInfo info(states);
  const bool sides = (net->flags & (NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED)) ||
                     (net->flags2 & NET2_UPPER_SIDE_UNBOUNDED);
  // Claims that a cycle breaks are the standard reader's to withdraw: a
  // cycle is looked for under them (and for branches under flag v) only.
  const bool claims = (net->flags & NET_LOOP_FREE) || sides;
  const uint32_t dense_from = n->branching ? dense_arcs(net) : 0;
  const bool start_final = (net->flags & NET_START_FINAL) != 0;
  Layout layout(n, labels);
  const LabelCodes codes(n->index_of, labels);
  SilentArcs count(in->file, binary_input_left(in), block_bytes);
  // Whether a state reads a symbol twice decides that the search branches.
  const bool symbols = n->branching != 0 && n->silent == 0;
  const Counted counted = symbols ? count_arcs<true>(&count, codes, n, &info, claims || dense_from > 0, start_final)
                                  : count_arcs<false>(&count, codes, n, &info, claims || dense_from > 0, start_final);
  bool ok = counted.ok;
  ok = ok && branches_kept(n, net, counted.symbol_twice, dense_from > 0 && counted.back);
  ok = ok && count.arcs() == arc_count;
  info.sort_large();
  if (claims && counted.back) ok = false;  // a cycle
  ok = ok && layout.lay_out(info, counted.fixed, counted.destinations);
  info.release();
  if (ok) ok = fseek(in->file, start, SEEK_SET) == 0;
  // As many bytes as the first reading took: the file is left after them.
  SilentArcs place(in->file, count.bytes(), block_bytes);
  ok = ok && place_arcs(&place, &layout, n, context, codes, states, arc_count) && place.bytes() == count.bytes();
  if (ok && n->branching) mark_states(n, states, dense_from);
  if (!ok) {
    fseek(in->file, start, SEEK_SET);
    return false;
  }
  n->start = 0;
  n->has_start = 1;
  n->stateless = 1;
  in->position += place.bytes();
  in->count += static_cast<long>(place.bytes());
  in->pending = place.pending();
  net->start = nullptr;
  net->states = nullptr;
  net->num_states = static_cast<int32_t>(state_count);
  net->num_arcs = static_cast<int32_t>(arc_count);
  // What the standard reader settles, for a network without cycles or
  // without claims about them (no state has a label twice).
  constexpr NET_FLAGS kSides = NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED;
  net->flags &= ~(kSides | NET_ARCS_SORTED);
  net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  if (sides) {
    net->flags |= kSides;
    net->flags2 |= NET2_UPPER_SIDE_UNBOUNDED;
  }
  return true;
}

// The record reader's arc-section reader: a copy of the record, or false
// for the standard reader.
bool narrow_arc_reader(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long state_count, long arc_count) {
  Narrow *n = new_narrow(net);
  if (read_narrow(net, in, context != nullptr ? context : &fsm_context, state_count, arc_count, n)) {
    keep_narrow(n);
    return true;
  }
  free_narrow(n);
  return false;
}

// Drops the copies read for networks that the reader then freed (a
// record refused after its arcs; another network may have its address).
void drop_copies_of_freed(NV *nets) {
  for (size_t i = narrow_count(); i-- > 0;) {
    const Narrow *n = narrow_at(i);
    if (!n->stateless) continue;
    bool kept = false;
    for (int32_t j = 0; nets != nullptr && j < nets->len && !kept; j++) {
      const NETWORK *net = nets->nets[j];
      kept = net == n->net && net->states == nullptr && net->start == nullptr;
    }
    if (!kept) drop_narrow_at(i);
  }
}

bool any_stateless(NV *nets) {
  for (int32_t i = 0; nets != nullptr && i < nets->len; i++) {
    if (network_stateless_p(nets->nets[i])) return true;
  }
  return false;
}

}  // namespace

void lookup_set_narrow_wide_from(uint32_t bytes) { wide_from = bytes < (1u << 24) ? bytes : 1u << 24; }

void lookup_set_narrow_block(uint32_t bytes) {
  block_bytes = bytes < 2 * kArcBytes ? 2 * kArcBytes : bytes > (1u << 16) ? 1u << 16 : bytes;
}

void lookup_set_narrow_offsets(uint32_t offsets) { max_samples = offsets < (1u << 15) ? offsets : 1u << 15; }

void lookup_set_narrow_packed_below(uint32_t states) { packed_below = states; }

void lookup_set_narrow_mapped_from(size_t bytes) { mapped_from = bytes; }

void lookup_set_narrow_info_chunk(uint32_t states) {
  for (info_shift = 6; info_shift < 17 && (2u << info_shift) <= states;) info_shift++;
}

bool LOOKUP_READ_NARROW = false;

NV *lookup_networks_from_stream(FILE *file) {
  if (!LOOKUP_READ_NARROW) return networks_from_stream(file, nullptr);
  const long start = ftell(file);
  NV *nets = networks_from_stream_with(file, nullptr, narrow_arc_reader);
  drop_copies_of_freed(nets);
  // One network is searched alone; several make strategies of two, which
  // the check nets step in place: read again the standard way.
  if (nets != nullptr && nets->len > 1 && any_stateless(nets) && start >= 0 && fseek(file, start, SEEK_SET) == 0) {
    for (int32_t i = 0; i < nets->len; i++) drop_narrow_network(nets->nets[i]);
    free_nv_and_nets(nets);
    nets = networks_from_stream(file, nullptr);
  }
  return nets;
}

NETWORK *lookup_network_from_input(BINARY_INPUT *in) {
  if (!LOOKUP_READ_NARROW) return network_from_stream(nullptr, in);
  const size_t before = narrow_count();
  NETWORK *net = network_from_stream_with(nullptr, in, narrow_arc_reader);
  // A copy whose record was refused after its arcs (its network freed).
  for (size_t i = narrow_count(); i-- > before;) {
    if (net != nullptr && narrow_at(i)->net == net && net->states == nullptr && net->start == nullptr) continue;
    drop_narrow_at(i);
  }
  return net;
}
