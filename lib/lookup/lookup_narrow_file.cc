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
// The file reader takes reader slot 2 while the lookup program reads a
// lexicon file, or the file of a script's network that every strategy
// naming it names alone: a record that qualifies is read twice from its
// arc section (once to count each state's arcs, once to place them), into
// the copy only; its network keeps its labels, sigma and properties but no
// states. Both readings take the section from the file in blocks of 64 KiB
// and decode it from memory; the second takes exactly the bytes the first
// decoded, which leaves the file where the standard reader expects it.
// Any other record, or one the first reading finds anything wrong
// with, is read again from the start of its arc section by the standard
// reader, which reports what is wrong as it always does. While a copy is
// made it takes a byte per state for the first reading's counts, released
// as the layout passes them, an offset per 16 states (or per 32 or 64,
// so that they take at most 128 KiB where they can) and a cache of the
// offsets of 4096 states that arcs lead back to.
#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#include "lib/lookup/lookup_narrow.h"

using namespace lookup_narrow;

namespace {

// The bytes of an arc section read at a time (fewer in tests).
constexpr uint32_t kArcBytes = 16;  // the most an arc and the byte after it take
constinit uint32_t block_bytes = 1u << 16;

// The arc section read without a word said: any fault ends the reading
// (the standard reader then reads it again and says what is wrong). The
// bytes come from the file in blocks of block_bytes, at most `left` of
// them, and are decoded from memory: an arc takes at most kArcBytes, and
// zeros after the bytes read (which end any number) keep a decoding that
// runs past them within the buffer, whereupon the walk fails.
class SilentArcs {
 public:

  SilentArcs(FILE *file, int64_t left) : file_(file), left_(left) {}
  ~SilentArcs() { vantle_free(buffer_); }
  SilentArcs(const SilentArcs &) = delete;
  SilentArcs &operator=(const SilentArcs &) = delete;

  // Walks the section with a path of Frames (each with the state's
  // `number` and `done`, 1 once its last arc is read), root the start
  // state's: on_arc(path, size, label index, to) for every arc, the path's
  // top (path[size - 1]) its source; then, for a state met for the first
  // time, open(number, final) giving its frame when it has arcs (which
  // follow), else seen(number, final); on_close(frame) when a state
  // leaves the path. The byte after the section is left in pending().
  // False on any fault.
  template <class Frame, class Open, class Seen, class OnArc, class OnClose>
  bool walk(uint32_t labels, uint32_t state_count, Frame root, Open open, Seen seen, OnArc on_arc,
            OnClose on_close) {
    block_ = block_bytes;
    buffer_ = static_cast<uint8_t *>(vantle_malloc(block_ + kArcBytes, "LOOKUP_NARROW_BUFFER"));
    at_ = end_ = buffer_;
    vantle::PodArray<Frame> path("LOOKUP_NARROW_PATH");
    const bool ok = walk_buffered(labels, state_count, &path, root, open, seen, on_arc, on_close);
    taken_ = read_ - (end_ - at_);
    vantle_free(buffer_);
    buffer_ = nullptr;
    return ok;
  }

  int pending() const { return pending_; }
  // The bytes the walk took, the byte after the section included.
  int64_t bytes() const { return taken_; }
  long arcs() const { return arcs_; }

 private:
  // The position, the path and the counts are kept in locals, which the
  // callers' stores of bytes cannot change, so that they stay in registers.
  template <class Frame, class Open, class Seen, class OnArc, class OnClose>
  bool walk_buffered(uint32_t labels, uint32_t state_count, vantle::PodArray<Frame> *frames, Frame root, Open open,
                     Seen seen, OnArc on_arc, OnClose on_close) {
    uint32_t states = 1;
    long arcs = 0;
    if (!fill()) return false;
    const uint8_t *p = at_;
    const uint8_t *end = end_;
    frames->resize(64);
    Frame *path = frames->data();
    size_t room = frames->size();
    size_t size = 1;
    path[0] = root;
    int first = *p++;
    while (size > 0) {
      if (end - p < static_cast<ptrdiff_t>(kArcBytes)) {
        at_ = const_cast<uint8_t *>(p);
        if (!fill()) return false;
        p = at_;
        end = end_;
      }
      if ((first & 0x40) == 0) return false;
      const bool last = (first & 0x20) != 0, final = (first & 0x10) != 0;
      uint64_t index = static_cast<uint64_t>(first & 0x0F);
      for (int b = first, extra = 0; b & 0x80;) {
        if (++extra > 4) return false;
        b = *p++;
        index = (index << 7) | static_cast<uint64_t>(b & 0x7F);
      }
      if (index >= labels) return false;
      arcs++;
      if (last) path[size - 1].done = 1;
      const int b = *p++;
      if (b & 0x40) {
        if (p > end || states >= state_count) return false;
        const uint32_t to = states++;
        on_arc(path, size, static_cast<uint32_t>(index), to);
        if (size == room) {
          frames->resize(2 * room);
          path = frames->data();
          room = frames->size();
        }
        path[size++] = open(to, final);
        first = b;
        continue;
      }
      uint64_t number = static_cast<uint64_t>(b & 0x3F);
      for (int c = b, extra = 0; c & 0x80;) {
        if (++extra > 4) return false;
        c = *p++;
        number = (number << 7) | static_cast<uint64_t>(c & 0x7F);
      }
      first = *p++;
      if (p > end || number > 0x7FFFFFFF) return false;
      const bool fresh = number == states && states < state_count;
      if (number >= states && !fresh) return false;
      if (fresh) states++;
      on_arc(path, size, static_cast<uint32_t>(index), static_cast<uint32_t>(number));
      if (fresh) seen(static_cast<uint32_t>(number), final);
      while (size > 0 && path[size - 1].done) on_close(path[--size]);
    }
    at_ = const_cast<uint8_t *>(p);
    arcs_ = arcs;
    pending_ = first;
    return states == state_count;
  }

  // Moves the bytes not yet decoded to the front of the buffer and reads
  // more after them; false when nothing is left to decode.
  bool fill() {
    const size_t kept = static_cast<size_t>(end_ - at_);
    memmove(buffer_, at_, kept);
    at_ = buffer_;
    end_ = buffer_ + kept;
    const int64_t room = static_cast<int64_t>(block_ - kept);
    const int64_t want = left_ - read_ < room ? left_ - read_ : room;
    if (want > 0) {
      const size_t got = fread(end_, 1, static_cast<size_t>(want), file_);
      read_ += static_cast<int64_t>(got);
      end_ += got;
    }
    memset(end_, 0, kArcBytes);
    return end_ > at_;
  }

  FILE *file_;
  int64_t left_;
  size_t block_ = 0;
  int64_t read_ = 0;   // bytes read from the file
  int64_t taken_ = 0;  // bytes the walk took
  uint8_t *buffer_ = nullptr;
  uint8_t *at_ = nullptr;   // the next byte to decode
  uint8_t *end_ = nullptr;  // the end of the bytes read
  long arcs_ = 0;
  int pending_ = -1;
};

// The first byte of a state: a chain byte, a hop byte or a header.
constexpr uint32_t kChain = 0x80;
constexpr uint32_t kHop = 0x40;
constexpr uint32_t kChainLabels = 128;
constexpr uint32_t kHopLabels = 64;
constexpr uint32_t kWideCount = 15;
constexpr uint32_t kNoSlot = 0xffffffffu;
constexpr uint32_t kPadding = 8;  // bytes after a copy's own: an eight-byte read at its last state
constexpr uint64_t kMaxBytes = 0xfffffff0u;  // offsets in 32 bits, the last destination read as 4 bytes
// While a copy is made an offset is kept for every 16th state, or every
// 32nd or 64th where every 16th's would make more than this: a
// destination behind the walk is found from the nearest offset kept.
constinit uint32_t max_samples = 1u << 15;
// Copies larger than this (with destinations of three bytes) take four.
constinit uint32_t wide_from = 1u << 24;

// Per state, while a copy is laid out: its arc count (kCountMask: kept
// aside, the state has more arcs), whether an arc leads to the state
// numbered next and its finality; while the first reading goes on,
// whether the state is on the walk's path.
constexpr uint8_t kCountMask = 0x1f;
constexpr uint8_t kNextInfo = 0x20;
constexpr uint8_t kFinalInfo = 0x40;
constexpr uint8_t kOpenInfo = 0x80;

// The information of every state, in chunks that the layout releases as
// it passes them (each large enough to go back to the system when freed):
// the chunks read and the copy written are not both held whole.
class StateInfo {
 public:
  static constexpr uint32_t kShift = 17;  // 128 KiB: above the allocator's threshold for blocks of their own
  static constexpr uint32_t kChunk = 1u << kShift;

  explicit StateInfo(uint32_t states) : states_(states) {
    for (uint32_t at = 0; at < states; at += kChunk) {
      const uint32_t size = states - at < kChunk ? states - at : kChunk;
      chunks_.push(static_cast<uint8_t *>(vantle_calloc(size, 1, "LOOKUP_NARROW_INFO")));
    }
  }
  ~StateInfo() { release(); }
  StateInfo(const StateInfo &) = delete;
  StateInfo &operator=(const StateInfo &) = delete;

  uint32_t size() const { return states_; }
  uint8_t &operator[](uint32_t s) { return chunks_[s >> kShift][s & (kChunk - 1)]; }
  // The state's arc count, set once its arcs are all read (when it
  // leaves the path).
  void set_count(uint32_t s, uint32_t count) {
    (*this)[s] = static_cast<uint8_t>(((*this)[s] & ~(kCountMask | kOpenInfo)) | (count < kCountMask ? count : kCountMask));
    if (count >= kCountMask) large_.push({s, count});
  }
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
    for (; released_ < chunks_.size() && (static_cast<uint64_t>(released_) + 1) * kChunk <= s; released_++) {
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
  size_t released_ = 0;
  size_t large_at_ = 0;
  vantle::PodArray<uint8_t *> chunks_{"LOOKUP_NARROW_INFO"};
  vantle::PodArray<Large> large_{"LOOKUP_NARROW_INFO"};
};

// The forms a copy's states may take.
struct Form {
  uint32_t width;  // bytes of a destination
  bool chains;     // chain bytes (labels fit in 7 bits)
  bool hops;       // hop bytes (labels fit in 6 bits)
};

// The fixed bytes of a state and its destinations.
struct StateSize {
  uint32_t fixed;
  uint32_t destinations;
};

StateSize state_size(const Form &form, uint32_t count, bool next, bool final) {
  if (!final && count == 1) {
    if (next && form.chains) return {1, 0};
    if (!next && form.hops) return {1, 1};
  }
  return {1 + (count >= kWideCount ? 1u : 0u) + count, count - (next ? 1 : 0)};
}

// The size of the state at `state` (whose next byte may be read: the copy
// ends in padding). Without branches: the layout's scans meet the three
// forms in no order a predictor learns.
inline uint32_t bytes_at(uint32_t width, const uint8_t *state) {
  const uint32_t header = state[0];
  const uint32_t wide = ((header >> 2) & 0xfu) == kWideCount ? 1 : 0;
  const uint32_t count = ((header >> 2) & 0xfu) + (state[1] & (0u - wide));
  const uint32_t general = 1 + wide + count + width * (count - ((header >> 1) & 1u));
  const uint32_t single = (header & kHop) ? 1 + width : general;
  return (header & kChain) ? 1 : single;
}

// The offset of the state `count` states after the one at `at`. Chain
// bytes are passed eight at a time (a word list's network is mostly
// chains); the copy's padding lets eight bytes be read at its last state.
inline uint32_t skip_states(uint32_t width, const uint8_t *bytes, uint32_t at, uint32_t count) {
  while (count > 0) {
    if (count >= 8) {
      uint64_t v;
      memcpy(&v, bytes + at, sizeof v);
      const uint64_t heads = ~v & 0x8080808080808080ull;  // little-endian: the first byte lowest
      if (heads == 0) {
        at += 8;
        count -= 8;
        continue;
      }
      const uint32_t chains = static_cast<uint32_t>(__builtin_ctzll(heads)) >> 3;
      at += chains;
      count -= chains;
    }
    at += bytes_at(width, bytes + at);
    count--;
  }
  return at;
}

template <uint32_t kWidth>
inline uint32_t destination_at(const uint8_t *at) {
  uint32_t v;
  memcpy(&v, at, sizeof v);
  return kWidth == 3 ? v & 0xffffffu : v;
}

// The making of a copy: the layout from each state's information, the
// offset of any state by its number, and a cursor per state that places
// its arcs.
class Layout {
 public:
  struct Cursor {
    uint32_t number;
    uint32_t at;       // the state's first byte
    uint32_t slot0;    // the label byte of slot 0 while it waits for the arc to the next state; kNoSlot when none
    uint32_t label;    // the next label byte of the other slots
    uint32_t end;      // the end of the label bytes
    uint32_t target;   // the next destination bytes
  };

  Layout(Narrow *n, uint32_t labels) : n_(n), form_{3, labels <= kChainLabels, labels <= kHopLabels} {}

  // Counts a state's bytes in the copy, as the first reading finds each
  // state's arcs (states without arcs: count 0).
  void add_state(uint32_t count, bool next, bool final) {
    if (count > kMaxLabels) fits_ = false;
    const StateSize size = state_size(form_, count, next, final);
    fixed_ += size.fixed;
    destinations_ += size.destinations;
  }

  // Writes every header of the states added; false when the copy would
  // not fit.
  bool lay_out(StateInfo &info) {
    const uint32_t states = info.size();
    if (!fits_) return false;
    const uint64_t fixed = fixed_, destinations = destinations_;
    form_.width = fixed + 3 * destinations <= wide_from ? 3 : 4;
    const uint64_t total = fixed + form_.width * destinations;
    if (total > kMaxBytes) return false;
    n_->byte_count = static_cast<uint32_t>(total);
    n_->destination_bytes = form_.width;
    n_->bytes = static_cast<uint8_t *>(vantle_malloc(total + kPadding, "LOOKUP_NARROW_BYTES"));
    memset(n_->bytes + total, 0, kPadding);
    while (shift_ < 6 && (states >> shift_) > max_samples) shift_++;
    samples_.resize((static_cast<size_t>(states) + (1u << shift_) - 1) >> shift_);
    known_.resize(kKnown);
    known_.fill({UINT32_MAX, 0});
    uint64_t at = 0;
    for (uint32_t s = 0; s < states; s++) {
      if ((s & ((1u << shift_) - 1)) == 0) samples_[s >> shift_] = static_cast<uint32_t>(at);
      const uint32_t count = info.count(s);
      const bool next = (info[s] & kNextInfo) != 0, final = (info[s] & kFinalInfo) != 0;
      const StateSize size = state_size(form_, count, next, final);
      uint8_t *state = n_->bytes + at;
      if (!final && count == 1 && size.fixed == 1) {
        state[0] = static_cast<uint8_t>(next ? kChain : kHop);
      } else {
        const uint32_t small = count < kWideCount ? count : kWideCount;
        state[0] = static_cast<uint8_t>((small << 2) | (next ? 2u : 0u) | (final ? 1u : 0u));
        if (count >= kWideCount) state[1] = static_cast<uint8_t>(count - kWideCount);
      }
      at += size.fixed + form_.width * size.destinations;
      if (((s + 1) & (StateInfo::kChunk - 1)) == 0) info.release_before(s + 1);
    }
    states_ = states;
    return at == total;
  }

  // The offset of a state: from the last state asked in increasing order
  // when it is close (the states of the walk are asked in their order),
  // else from the cache of states asked before (the arcs back in a word
  // list's network lead to few states, its common endings), else from the
  // nearest offset kept.
  uint32_t offset(uint32_t number) {
    if (number >= frontier_ && number - frontier_ < kAhead) {
      frontier_at_ = skip_states(form_.width, n_->bytes, frontier_at_, number - frontier_);
      frontier_ = number;
      return frontier_at_;
    }
    Known &known = known_[number & (kKnown - 1)];
    if (known.number == number) return known.at;
    const uint32_t at = skip_states(form_.width, n_->bytes, samples_[number >> shift_], number & ((1u << shift_) - 1));
    known = {number, at};
    return at;
  }

  Cursor cursor(uint32_t number) {
    const uint32_t at = offset(number);
    const uint8_t *state = n_->bytes + at;
    if (state[0] & kChain) return {number, at, at, at + 1, at + 1, at + 1};
    if (state[0] & kHop) return {number, at, kNoSlot, at, at + 1, at + 1};
    const bool wide = (state[0] >> 2) == kWideCount;
    const uint32_t count = (state[0] >> 2) + (wide ? state[1] : 0);
    const uint32_t labels = at + 1 + (wide ? 1 : 0);
    const uint32_t next = (state[0] >> 1) & 1u;
    return {number, at, next ? labels : kNoSlot, labels + next, labels + count, labels + count};
  }

  // Places an arc of the cursor's state; false when the state has no slot
  // left for it.
  bool place(Cursor *c, uint32_t label, uint32_t to) {
    if (c->slot0 != kNoSlot && to == c->number + 1) {
      put_label(*c, c->slot0, label);
      c->slot0 = kNoSlot;
      return true;
    }
    if (c->label >= c->end || to >= states_) return false;
    put_label(*c, c->label++, label);
    const uint32_t target = c->target;
    c->target += form_.width;
    if (to >= frontier_ && to - frontier_ < kAhead) {
      put_destination(target, offset(to));
      return true;
    }
    const Known &known = known_[to & (kKnown - 1)];
    if (known.number == to) {
      put_destination(target, known.at);
      return true;
    }
    // A state behind the walk, found once the bytes at its nearest offset
    // kept have come into the cache: the destination waits while the walk
    // goes on (the layout's scans read no destination).
    const uint32_t base = samples_[to >> shift_];
    __builtin_prefetch(n_->bytes + base);
    Waiting &slot = waiting_[waited_ & (kWaiting - 1)];
    if (waited_ >= kWaiting) resolve(slot);
    slot = {target, to, base};
    waited_++;
    return true;
  }

  // Writes the destinations that still wait.
  void flush() {
    for (uint64_t i = waited_ > kWaiting ? waited_ - kWaiting : 0; i < waited_; i++) resolve(waiting_[i & (kWaiting - 1)]);
    waited_ = 0;
  }

  static bool full(const Cursor &c) { return c.slot0 == kNoSlot && c.label == c.end; }

 private:
  struct Waiting {
    uint32_t target;  // the destination's bytes
    uint32_t number;  // the state it leads to
    uint32_t base;    // the offset kept nearest before it
  };

  void resolve(const Waiting &w) {
    const uint32_t at = skip_states(form_.width, n_->bytes, w.base, w.number & ((1u << shift_) - 1));
    known_[w.number & (kKnown - 1)] = {w.number, at};
    put_destination(w.target, at);
  }

  void put_destination(uint32_t target, uint32_t at) {
    uint8_t *bytes = n_->bytes + target;
    bytes[0] = static_cast<uint8_t>(at);
    bytes[1] = static_cast<uint8_t>(at >> 8);
    bytes[2] = static_cast<uint8_t>(at >> 16);
    if (form_.width == 4) bytes[3] = static_cast<uint8_t>(at >> 24);
  }

  // A label byte, or the label bits of a chain or hop byte.
  void put_label(const Cursor &c, uint32_t at, uint32_t label) {
    n_->bytes[at] = static_cast<uint8_t>((at == c.at ? n_->bytes[at] : 0) | label);
  }

  Narrow *n_;
  Form form_;
  uint64_t fixed_ = 0;         // the fixed bytes of the states added
  uint64_t destinations_ = 0;  // and their destinations
  bool fits_ = true;           // no state added has more arcs than labels
  uint32_t states_ = 0;
  uint32_t frontier_ = 0;     // the last state whose offset was asked in increasing order
  uint32_t frontier_at_ = 0;  // and its offset
  uint32_t shift_ = 4;        // an offset kept for every 2^shift_ states
  vantle::PodArray<uint32_t> samples_{"LOOKUP_NARROW_SAMPLES"};
  // States found from an offset kept, by their number's low bits.
  struct Known {
    uint32_t number;
    uint32_t at;
  };
  static constexpr uint32_t kKnown = 1u << 12;
  static constexpr uint32_t kAhead = 64;  // the frontier walks at most this far
  vantle::PodArray<Known> known_{"LOOKUP_NARROW_SAMPLES"};
  static constexpr uint32_t kWaiting = 16;
  Waiting waiting_[kWaiting] = {};
  uint64_t waited_ = 0;  // destinations that have waited, the last kWaiting of them still waiting
};

// Ranks of the label indices by the symbols they read.
void rank_labels(const Narrow *n, uint32_t labels, uint8_t rank[kMaxLabels]) {
  for (uint32_t i = 0; i < labels; i++) {
    const uint32_t key = n->key[i];
    uint32_t below = 0;
    for (uint32_t j = 0; j < labels; j++) below += n->key[j] < key ? 1 : 0;
    rank[i] = static_cast<uint8_t>(below);
  }
}

// The second reading: the arcs placed, through a cursor per state on the
// walk's path; false on any fault.
bool place_arcs(SilentArcs *place, Layout *layout, Narrow *n, FSM_CONTEXT *context, uint32_t labels,
                uint32_t states, long arc_count) {
  const long step = vantle::start_progress_bar(context, context->show_progress && fsm_settings.verbose, arc_count);
  long done = 0;
  struct Placing {
    uint32_t number;
    uint32_t done;
    Layout::Cursor cursor;
  };
  bool placed = true;
  const bool ok = place->walk(
      labels, states, Placing{0, 0, layout->cursor(0)},
      [&](uint32_t s, bool) { return Placing{s, 0, layout->cursor(s)}; }, [](uint32_t, bool) {},
      [&](Placing *path, size_t size, uint32_t label, uint32_t to) {
        placed = placed && layout->place(&path[size - 1].cursor, n->index_of[label], to);
        vantle::progress_tick(step, ++done);
      },
      [&](const Placing &s) { placed = placed && Layout::full(s.cursor); });
  vantle::end_progress_bar(context);
  layout->flush();
  return ok && placed && place->arcs() == arc_count;
}

// Reads the arc section of the record into a copy; false, with the file
// where it was, when the record does not qualify or anything is wrong.
bool read_narrow(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long state_count, long arc_count,
                 Narrow *n) {
  constexpr NET_FLAGS kRefused = NET_REDUCED_LABELSET | NET_PAIR_SIGMA | NET_COMPACTED;
  if ((net->flags & kRefused) || net->labels == nullptr || net->labels->type != ALPH_LABEL_FORM) return false;
  if (in->pending >= 0 || io_hooks.fgetc_hook != fgetc || arc_count <= 0 || state_count <= 0) return false;
  if (state_count > binary_input_left(in) + 1 || state_count >= INT32_MAX || arc_count >= INT32_MAX) return false;
  if (!fill_label_tables(n, net->labels->items, static_cast<uint32_t>(net->labels->len))) return false;
  const long start = ftell(in->file);
  if (start < 0) return false;
  const auto labels = static_cast<uint32_t>(net->labels->len);
  const auto states = static_cast<uint32_t>(state_count);
  StateInfo info(states);
  info[0] = static_cast<uint8_t>(((net->flags & NET_START_FINAL) ? kFinalInfo : 0) | kOpenInfo);
  bool cycle = false;
  const bool sides = (net->flags & (NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED)) ||
                     (net->flags2 & NET2_UPPER_SIDE_UNBOUNDED);
  // Claims that a cycle breaks are the standard reader's to withdraw: a
  // cycle is looked for under them only.
  const bool claims = (net->flags & NET_LOOP_FREE) || sides;
  // First reading: each state's arcs counted while it is open (on the
  // walk's path: an arc back to one of them closes a cycle), finality,
  // cycles, and whether a state has two arcs that read one symbol (then
  // the record is the standard reader's); the copy's size.
  struct Open {
    uint32_t number;
    uint32_t done;
    uint32_t arcs;
    uint64_t ranks[kMaxLabels / 64];  // the ranks of the symbols its arcs read
  };
  uint8_t rank[kMaxLabels];
  rank_labels(n, labels, rank);
  Layout layout(n, labels);
  bool twice = false;
  SilentArcs count(in->file, binary_input_left(in));
  bool ok = count.walk(
      labels, states, Open{0, 0, 0, {}},
      [&](uint32_t s, bool final) {
        info[s] = static_cast<uint8_t>((final ? kFinalInfo : 0) | kOpenInfo);
        return Open{s, 0, 0, {}};
      },
      [&](uint32_t s, bool final) {
        info[s] = static_cast<uint8_t>(final ? kFinalInfo : 0);
        layout.add_state(0, false, final);
      },
      [&](Open *path, size_t size, uint32_t label, uint32_t to) {
        Open &top = path[size - 1];
        top.arcs++;
        const uint32_t r = rank[n->index_of[label]];
        const uint64_t bit = uint64_t{1} << (r & 63);
        twice |= (top.ranks[r >> 6] & bit) != 0;
        top.ranks[r >> 6] |= bit;
        if (to == top.number + 1) info[top.number] |= kNextInfo;
        if (claims && (info[to] & kOpenInfo)) cycle = true;
      },
      [&](const Open &s) {
        const uint8_t bits = info[s.number];
        layout.add_state(s.arcs, bits & kNextInfo, bits & kFinalInfo);
        info.set_count(s.number, s.arcs);
      });
  ok = ok && !twice;
  ok = ok && count.arcs() == arc_count;
  info.sort_large();
  if (cycle) ok = false;
  ok = ok && layout.lay_out(info);
  info.release();
  if (ok) ok = fseek(in->file, start, SEEK_SET) == 0;
  // As many bytes as the first reading took: the file is left after them.
  SilentArcs place(in->file, count.bytes());
  ok = ok && place_arcs(&place, &layout, n, context, labels, states, arc_count) && place.bytes() == count.bytes();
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

NETWORK *narrow_arc_reader(NETWORK *net, FILE *file, FSM_CONTEXT *context, const char *name, int pending,
                           long state_count, long arc_count, long *count, int file_type, int char_size) {
  BINARY_INPUT *in = record_input_being_read();
  if (net != nullptr && in != nullptr && in->file == file && &in->count == count) {
    Narrow *n = new_narrow(net);
    if (read_narrow(net, in, context != nullptr ? context : &fsm_context, state_count, arc_count, n)) {
      keep_narrow(n);
      return net;
    }
    free_narrow(n);
  }
  return get_arcs_and_states(net, file, context, name, pending, state_count, arc_count, count, file_type, char_size);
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
  if (n->writes_input) return n->destination_bytes == 4 ? search_bytes_of<4, true>(n) : search_bytes_of<3, true>(n);
  return n->destination_bytes == 4 ? search_bytes_of<4, false>(n) : search_bytes_of<3, false>(n);
}

}  // namespace lookup_narrow

void lookup_set_narrow_wide_from(uint32_t bytes) { wide_from = bytes < (1u << 24) ? bytes : 1u << 24; }

void lookup_set_narrow_block(uint32_t bytes) {
  block_bytes = bytes < 2 * kArcBytes ? 2 * kArcBytes : bytes > (1u << 16) ? 1u << 16 : bytes;
}

void lookup_set_narrow_offsets(uint32_t offsets) { max_samples = offsets < (1u << 15) ? offsets : 1u << 15; }

bool LOOKUP_READ_NARROW = false;

NV *lookup_networks_from_stream(FILE *file) {
  if (!LOOKUP_READ_NARROW) return networks_from_stream(file, nullptr);
  const long start = ftell(file);
  const FILE_FORMAT_READER standard = file_format_hooks.readers[2];
  file_format_hooks.readers[2] = narrow_arc_reader;
  NV *nets = networks_from_stream(file, nullptr);
  file_format_hooks.readers[2] = standard;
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
  const FILE_FORMAT_READER standard = file_format_hooks.readers[2];
  file_format_hooks.readers[2] = narrow_arc_reader;
  NETWORK *net = network_from_stream(nullptr, in);
  file_format_hooks.readers[2] = standard;
  // A copy whose record was refused after its arcs (its network freed).
  for (size_t i = narrow_count(); i-- > before;) {
    if (net != nullptr && narrow_at(i)->net == net && net->states == nullptr && net->start == nullptr) continue;
    drop_narrow_at(i);
  }
  return net;
}
