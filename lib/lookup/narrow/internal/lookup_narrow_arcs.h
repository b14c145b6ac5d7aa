// The arc section of a network file, read from the file in blocks and
// decoded from memory, and the offsets of states found as it is placed,
// for the copies read straight from a file (lookup_narrow_file.cc).
// Internal to the lookup engine.
#ifndef VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_ARCS_H
#define VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_ARCS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/support.h"
#include "lib/lookup/narrow/lookup_narrow.h"

namespace lookup_narrow {

constexpr uint32_t kArcBytes = 16;  // the most an arc and the byte after it take
constexpr uint32_t kFinalBit = 0x10;  // in an arc's header: its destination is final

// The label of an arc, from the first byte of its header and, for an
// index past 15, the second, found without a branch on which (a label of
// two bytes is as frequent as not where the letters of a language lie past
// the first 16 indices): the first byte's row of `ranks` (of a second
// byte, by its index's high bit; of first bytes; or of none, for a byte
// that starts no arc or one of an index past 255) and, in it, by the byte
// that ends the label, its rank (its index in the copy), or kMaxLabels for
// an index the network has not.
struct LabelCodes {
  static constexpr uint16_t kNone = 2 << 8;
  static constexpr uint16_t kFirst = 3 << 8;
  uint16_t row[256];
  uint16_t ranks[4 * 256];

  LabelCodes(const uint8_t *index_of, uint32_t labels) {
    for (uint32_t h = 0; h < 256; h++) {
      const uint32_t high = h & 0x0F;
      if ((h & 0x40) == 0 || ((h & 0x80) != 0 && high > 1))
        row[h] = kNone;
      else
        row[h] = (h & 0x80) != 0 ? static_cast<uint16_t>(high << 8) : kFirst;
    }
    for (uint32_t k = 0; k < 4 * 256; k++) {
      const uint32_t r = k >> 8, b = k & 0xFF;
      uint32_t index = kMaxLabels;
      if (r < 2 && (b & 0x80) == 0) index = (r << 7) | b;                  // a second byte
      if (r == 3 && (b & 0xC0) == 0x40) index = b & 0x0F;                   // a first byte
      ranks[k] = static_cast<uint16_t>(index < labels ? index_of[index] : kMaxLabels);
    }
  }
  // The rank of the label whose first byte is `first`, `last` its last
  // byte (the first again for a label of one byte).
  uint32_t rank(uint32_t first, uint32_t last) const { return ranks[row[first] | last]; }
};

// Sets bit `index` modulo 64 of *set: whether it was set already.
inline bool add_bit(uint64_t *set, uint32_t index) {
  uint64_t bits = *set;
  bool had;
#if defined(__x86_64__)
  // One instruction sets the bit and says whether it was set (of a
  // register, the bit index is taken modulo 64: the index's register is
  // taken whole, whatever its high bits).
  asm("btsq %q[i], %[bits]" : [bits] "+r"(bits), "=@ccc"(had) : [i] "r"(index));
#else
  const uint64_t bit = uint64_t{1} << (index & 63);
  had = (bits & bit) != 0;
  bits |= bit;
#endif
  *set = bits;
  return had;
}

// The offsets of states that arcs lead back to, found as a copy is made,
// by the low bits of the states' numbers: numbers and offsets, or, packed,
// an offset of 3 bytes in a word with its number's bits past the lowest 14
// (in a copy of 3 bytes a destination whose numbers leave one value of
// those bits over, for an entry never used; the entry's place holds the
// bits between). 8192 of them, or 16384 packed, and for copies
// of more states as many more as take no more bytes than the states'
// information that the layout released (a byte a state, less the room
// the second reading takes besides): the more states, the more states
// arcs lead back to, which the entries then keep apart.
class KnownOffsets {
 public:
  static bool packs(uint32_t width, uint32_t states) { return width == 3 && (states >> kPackedBits) < 0xff; }

  void start(bool packed, uint32_t states) {
    const uint32_t entry = packed ? sizeof(uint32_t) : sizeof(Known);
    uint32_t bits = packed ? kPackedBits : kBits;
    while (bits < (packed ? kMostPackedBits : kMostBits) && (entry << (bits + 1)) + kRoom <= states) bits++;
    mask_ = (1u << bits) - 1;
    if (packed) {
      packed_.resize(size_t{1} << bits);
      packed_.fill(UINT32_MAX);
    } else {
      known_.resize(size_t{1} << bits);
      known_.fill({UINT32_MAX, 0});
    }
  }
  // The offset of state s in *at, when kept.
  template <bool kPacked>
  bool find(uint32_t s, uint32_t *at) const {
    if constexpr (kPacked) {
      const uint32_t known = packed_[s & mask_];
      *at = known & 0xffffff;
      return known >> 24 == s >> kPackedBits;
    } else {
      const Known &known = known_[s & mask_];
      *at = known.at;
      return known.number == s;
    }
  }
  template <bool kPacked>
  void keep(uint32_t s, uint32_t at) {
    if constexpr (kPacked)
      packed_[s & mask_] = (s >> kPackedBits) << 24 | at;
    else
      known_[s & mask_] = {s, at};
  }

 private:
  struct Known {
    uint32_t number;
    uint32_t at;
  };
  static constexpr uint32_t kBits = 13;
  static constexpr uint32_t kMostBits = 16;
  static constexpr uint32_t kPackedBits = 14;
  static constexpr uint32_t kMostPackedBits = 17;
  static constexpr uint32_t kRoom = 1u << 15;  // the block buffer and the path, with room to spare
  uint32_t mask_ = 0;
  vantle::PodArray<Known> known_{"LOOKUP_NARROW_SAMPLES"};
  vantle::PodArray<uint32_t> packed_{"LOOKUP_NARROW_SAMPLES"};
};

// The arc section read without a word said: any fault ends the reading
// (the standard reader then reads it again and says what is wrong). The
// bytes come from the file in blocks of `block` bytes, at most `left` of
// them, and are decoded from memory: an arc takes at most kArcBytes, and
// zeros after the bytes read (which end any number) keep a decoding that
// runs past them within the buffer, whereupon the walk fails.
class SilentArcs {
 public:

  SilentArcs(FILE *file, int64_t left, uint32_t block) : file_(file), left_(left), block_(block) {}
  ~SilentArcs() { vantle_free(buffer_); }
  SilentArcs(const SilentArcs &) = delete;
  SilentArcs &operator=(const SilentArcs &) = delete;

  // Walks the section with a path of the pass's Frames (each with a
  // field `done`, 1 once its last arc is read), the root made by
  // pass.root() for the start state. For every arc, with `top` the frame
  // of its source on top of the path and `rank` its label's rank: to a
  // state met for the first time, numbered `to`, whose arcs follow,
  // pass.fresh(top, rank, to) and then pass.open(frame, to, final)
  // making its frame on the path; to one met for the first time without
  // arcs, pass.leaf(top, rank, to, final) (final: kFinalBit for a final
  // state, else 0); to one numbered before,
  // pass.back(top, rank, to, numbered), `numbered` the states numbered so
  // far. Each says false to end the walk. pass.close(frame) when a state
  // leaves the path, but for a pass of Pass::kLinked, which is told of no
  // state leaving: its Frames have a field `link` instead of `done`, the
  // frame the path goes back to after the state's last arc (past every
  // state whose arcs are all read; null past the root), in one step.
  // pass.reached(arcs) now and then with the arcs read.
  // The byte after the section is left in pending(). False on any fault;
  // a pass without Pass::kLabels is given no ranks, and labels the network
  // has not are then left for a later walk to find.
  template <class Pass>
  bool walk(const LabelCodes &codes, uint32_t state_count, Pass &pass) {
    // A byte before the bytes to decode: the one before them, kept for a
    // label read from its last byte.
    buffer_ = static_cast<uint8_t *>(vantle_malloc(1 + block_ + kArcBytes, "LOOKUP_NARROW_BUFFER"));
    buffer_[0] = 0;
    at_ = end_ = buffer_ + 1;
    vantle::PodArray<typename Pass::Frame> path("LOOKUP_NARROW_PATH");
    const bool ok = walk_buffered(codes, state_count, &path, pass);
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
  // The arcs are counted as the states numbered through them (all but the
  // start) and those back to a state numbered before. A label is found in
  // the codes' tables, a number as the pass asks (read_number).
  template <class Pass>
  __attribute__((noinline)) bool walk_buffered(const LabelCodes &codes, uint32_t state_count,
                                               vantle::PodArray<typename Pass::Frame> *frames, Pass &pass) {
    using Frame = typename Pass::Frame;
    uint32_t states = 1;
    uint32_t backs = 0;
    if (!fill()) return false;
    const uint8_t *p = at_;
    const uint8_t *end = end_;
    // Past this, fewer than kArcBytes are left before the end.
    uintptr_t limit = reinterpret_cast<uintptr_t>(end) - kArcBytes;
    frames->resize(64);
    Frame *base = frames->data();
    // The path's top: the state whose arcs are read. A path of Frames with
    // `done` starts above a frame of its own, never done, where the states
    // leaving the path stop: past the root.
    Frame *top = base;
    if constexpr (!Pass::kLinked) (top++)->done = 0;
    Frame *last = base + frames->size() - 1;
    pass.root(top);
    if constexpr (Pass::kLinked) top->link = nullptr;
    uint32_t first = *p++;
    for (;;) {
      if (reinterpret_cast<uintptr_t>(p) > limit) {
        if (p > end) return false;
        at_ = const_cast<uint8_t *>(p);
        if (!fill()) return false;
        p = at_;
        end = end_;
        limit = reinterpret_cast<uintptr_t>(end) - kArcBytes;
        pass.reached(static_cast<long>(states) - 1 + backs);
      }
      p += first >> 7;  // a second byte
      uint32_t rank = 0;
      if constexpr (Pass::kLabels) {
        rank = codes.rank(first, p[-1]);
        if (rank >= kMaxLabels) return false;
      }
      const uint32_t final = first & kFinalBit;
      // The top's arcs go on while it is on top: its last arc is this one
      // when the header says so.
      const uint32_t last_arc = first & 0x20;
      const uint32_t b = *p++;
      if (b & 0x40) {
        if (states >= state_count) return false;
        if constexpr (!Pass::kLinked) top->done = last_arc;
        if (!pass.fresh(top, rank, states)) return false;
        if (top == last) grow(frames, &base, &top, &last);
        // Where the path goes back to once the new state's arcs are read:
        // to the top, or where the top goes back to after its last arc.
        if constexpr (Pass::kLinked) top[1].link = pick(last_arc, top->link, top);
        pass.open(++top, states++, final);
        first = b;
        continue;
      }
      uint32_t number;
      if (!read_number(&p, &number)) return false;
      first = *p++;
      if (number < states) {
        backs++;
        if (!pass.back(top, rank, number, states)) return false;
      } else {
        if (number > states || states >= state_count) return false;
        if (!pass.leaf(top, rank, states++, final)) return false;
      }
      if constexpr (Pass::kLinked) {
        // The top's last arc as often as not: a select, not a branch.
        top = pick(last_arc, top->link, top);
        if (top == nullptr) return finish(p, end, first, states, backs, pass) && states == state_count;
      } else if (last_arc != 0) {
        do {
          pass.close(*top);
          top--;
        } while (top->done);
        if (top == base) return finish(p, end, first, states, backs, pass) && states == state_count;
      }
    }
  }

  // A state's number of one to five bytes from p - 1 (its first byte, of
  // bit 6 clear, read): bit 7 of each byte but the last set, the first
  // giving the 6 highest bits, each other 7 more. Up to four bytes are
  // taken from a word without a branch on their length; false for a
  // number past 31 bits.
  static bool read_number(const uint8_t **at, uint32_t *number) {
    if constexpr (std::endian::native != std::endian::little) return read_bytes(at, number);
    const uint8_t *p = *at - 1;
    uint32_t word;
    memcpy(&word, p, sizeof word);
    const uint32_t stops = ~word & 0x80808080u;  // the bytes that end the number
    uint32_t x = __builtin_bswap32(word) & 0x7f7f7f7fu;  // the first byte highest, bit 6 clear
    x = ((x & 0x7f007f00u) >> 1) | (x & 0x007f007fu);
    x = ((x & 0x3fff0000u) >> 2) | (x & 0x00003fffu);
    if (__builtin_expect(stops == 0, 0)) {
      const uint32_t c = p[4];
      if ((c & 0x80) != 0 || x > (0x7FFFFFFFu >> 7)) return false;
      *number = (x << 7) | c;
      *at = p + 5;
      return true;
    }
    // Per bit 7 of the last byte: how far the number lies from the low bits.
    static constexpr uint8_t kShifts[32] = {0, 0, 0, 0, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 14,
                                            0, 0, 0, 0, 0, 0, 0, 7,  0, 0, 0, 0, 0, 0, 0, 0};
    const uint32_t stop = static_cast<uint32_t>(__builtin_ctz(stops));
    *number = x >> kShifts[stop];
    *at = p + (stop >> 3) + 1;
    return true;
  }

  // The same, a byte at a time, where words hold their bytes the other way.
  static bool read_bytes(const uint8_t **at, uint32_t *number) {
    const uint8_t *p = *at;
    uint32_t n = p[-1] & 0x3F;
    uint32_t c = p[-1];
    for (int k = 0; k < 3 && (c & 0x80) != 0; k++) {
      c = *p++;
      n = (n << 7) | (c & 0x7F);
    }
    if (c & 0x80) {
      c = *p++;
      if ((c & 0x80) != 0 || n > (0x7FFFFFFFu >> 7)) return false;
      n = (n << 7) | c;
    }
    *number = n;
    *at = p;
    return true;
  }

  // `yes` where `c` is not 0, else `no`, without a branch.
  template <class T>
  static T *pick(uint32_t c, T *yes, T *no) {
#if defined(__x86_64__)
    asm("test %[c], %[c]\n\tcmovnz %[yes], %[no]" : [no] "+r"(no) : [c] "r"(c), [yes] "r"(yes) : "cc");
    return no;
#else
    const uintptr_t y = reinterpret_cast<uintptr_t>(yes), n = reinterpret_cast<uintptr_t>(no);
    return reinterpret_cast<T *>(n ^ ((y ^ n) & (uintptr_t{0} - (c != 0 ? 1u : 0u))));
#endif
  }

  // Doubles the path's frames, full up to *top.
  template <class Frame>
  static void grow(vantle::PodArray<Frame> *frames, Frame **base, Frame **top, Frame **last) {
    const size_t depth = static_cast<size_t>(*top - *base);
    const uintptr_t from = reinterpret_cast<uintptr_t>(*base);
    frames->resize(2 * frames->size());
    *base = frames->data();
    if constexpr (requires(Frame f) { f.link; }) {
      // Links into the frames moved with them.
      for (Frame *f = *base; f <= *base + depth; f++)
        if (f->link != nullptr)
          f->link = *base + (reinterpret_cast<uintptr_t>(f->link) - from) / sizeof(Frame);
    }
    *top = *base + depth;
    *last = *base + frames->size() - 1;
  }

  // The walk's end at p, the byte after the section in `first`, with the
  // states numbered and the arcs back.
  template <class Pass>
  bool finish(const uint8_t *p, const uint8_t *end, uint32_t first, uint32_t states, uint32_t backs, Pass &pass) {
    if (p > end) return false;
    at_ = const_cast<uint8_t *>(p);
    arcs_ = static_cast<long>(states) - 1 + backs;
    pending_ = static_cast<int>(first);
    pass.reached(arcs_);
    return true;
  }

  // Moves the bytes not yet decoded to the front of the buffer and reads
  // more after them; false when nothing is left to decode.
  __attribute__((noinline)) bool fill() {
    const size_t kept = static_cast<size_t>(end_ - at_);
    memmove(buffer_, at_ - 1, 1 + kept);
    at_ = buffer_ + 1;
    end_ = at_ + kept;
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
  size_t block_;
  int64_t read_ = 0;   // bytes read from the file
  int64_t taken_ = 0;  // bytes the walk took
  uint8_t *buffer_ = nullptr;
  uint8_t *at_ = nullptr;   // the next byte to decode
  uint8_t *end_ = nullptr;  // the end of the bytes read
  long arcs_ = 0;
  int pending_ = -1;
};

}  // namespace lookup_narrow

#endif  // VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_ARCS_H
