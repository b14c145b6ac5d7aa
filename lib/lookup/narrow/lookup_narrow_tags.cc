// The tags of a copy whose search branches, read as whole ways: the state
// that a tag arc leads to (one that reads nothing, or writes other than it
// reads) is listed once with every way from it to a final state, in the
// order of the depth-first search (a state's own result before those of
// its arcs, its arcs in the copy's order), each way's symbols read and
// written, the ways that read the same symbols grouped. A state is listed
// where its arcs go round no loop and its ways are few and short (an
// analyser's runs of tags with their suffix letters); the others are
// marked as not listed. The lists are kept in a small direct-mapped table
// by copy and state, made as the walks first meet them.
//
// With them, the walk of a word given as text settles at once a state
// where tag arcs and a letter's arc leave (a stem that is also the start
// of longer stems): the tags' ways that read the rest of the word are
// looked up. Where none does, the letter's arc is the one to take; where
// one does, the rest of the word is short, and its results are given from
// that state by following the letters' arcs and looking the tags' ways
// up, as the search would find them, without setting the search up.
#include "lib/lookup/narrow/internal/lookup_narrow_tags.h"

#include <algorithm>
#include <cstring>

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/internal/lookup_narrow_end.h"
#include "lib/lookup/narrow/internal/lookup_narrow_reach.h"
#include "lib/lookup/narrow/internal/lookup_narrow_text.h"

using namespace lookup_narrow;

namespace {

constexpr uint32_t kMostWays = 48;     // ways of a listed state
constexpr uint32_t kMostIn = 12;       // symbols a way reads
constexpr uint32_t kMostOut = 24;      // symbols a way writes
constexpr uint32_t kPoolIds = 640;     // of the symbols of a listed state's ways
constexpr uint32_t kMostVisits = 256;  // states passed while listing
constexpr uint32_t kMostDepth = 16;    // arcs of a way (more: a loop, or too far)
constexpr uint32_t kTableBits = 5;
// Lists made for one copy, at most: a network whose walks meet tag arcs
// into many states lists no more (most are not listed, and each costs a
// pass over up to kMostVisits states).
constexpr uint32_t kMostMakes = 4096;
constexpr uint8_t kNoWay = 0xff;
constexpr uint32_t kIndexBits = 7;  // the groups' index: at most kMostWays of its 128 slots are taken
constexpr uint32_t kIndexSlots = 1u << kIndexBits;
static_assert(kTailBytes == kMostIn + 1);
constexpr uint32_t kHashSeed = 2166136261u;

// The ways that read the same symbols: those symbols, and the first and
// last of the ways (chained by Way::next, in the search's order).
struct Group {
  uint32_t hash;
  uint16_t in_at;  // in the pool
  uint8_t in_length;
  uint8_t first, last;
};
struct Way {
  uint16_t out_at;  // in the pool
  uint8_t out_length;
  uint8_t next;  // the next way of its group, or kNoWay
};

struct Ways {
  uint64_t serial;  // of the copy (0: none)
  uint32_t state;
  uint8_t listed;   // else the state's ways are not listed
  uint8_t groups;
  uint8_t ways;
  uint8_t most_in;  // the most symbols a way reads
  uint8_t empty;    // a way reads nothing
  uint16_t used;    // of the pool
  uint64_t starts[4];  // bits of the first label indices of the symbols that ways read first
  uint8_t index[kIndexSlots];  // per slot by hash: one more than a group, 0 for none
  Group group[kMostWays];
  Way way[kMostWays];
  LOOKUP_ID pool[kPoolIds];

  // The group of the ways that read the `length` symbols id(0), id(1)...
  // whose hash (hash_of) is `hash`, or null.
  template <class Id>
  const Group *find(Id id, uint32_t length, uint32_t hash) const {
    for (uint32_t slot = hash >> (32 - kIndexBits); index[slot] != 0; slot = (slot + 1) & (kIndexSlots - 1)) {
      const Group &x = group[index[slot] - 1];
      if (x.hash != hash || x.in_length != length) continue;
      uint32_t k = 0;
      while (k < length && pool[x.in_at + k] == id(k)) k++;
      if (k == length) return &x;
    }
    return nullptr;
  }
  const Group *find_ids(const LOOKUP_ID *ids, uint32_t length, uint32_t hash) const {
    return find([ids](uint32_t k) { return ids[k]; }, length, hash);
  }
};
constinit Ways tables[1u << kTableBits] = {};
constinit uint64_t made_for = 0;  // the copy whose lists are counted
constinit uint32_t makes = 0;
constinit uint64_t rests_given = 0;
constinit uint64_t tables_made = 0;
constinit bool tag_ways = true;

// The hash of `length` symbols, taken from the last to the first, so that
// those of a word's ends are taken one after the other (see WordTail).
uint32_t hash_step(uint32_t h, LOOKUP_ID id) { return (h ^ id) * 16777619u; }
uint32_t hash_of(const LOOKUP_ID *ids, uint32_t length) {
  uint32_t h = kHashSeed;
  for (uint32_t k = length; k-- > 0;) h = hash_step(h, ids[k]);
  return h;
}

// Whether an arc of label `label` is a tag's: it reads nothing, or
// writes other than it reads.
bool tag_label(const Narrow *n, uint32_t label) { return label < n->silent || n->written[label] != n->key[label]; }

// Lists the ways from a state into a Ways, depth first.
template <uint32_t kWidth>
class Lister {
 public:
  Lister(const Narrow *n, Ways *t) : n_(n), t_(t) {}

  bool from(uint32_t state, uint32_t in_length, uint32_t out_length, uint32_t depth) {
    if (++visits_ > kMostVisits || depth > kMostDepth) return false;
    const uint8_t *bytes = n_->bytes;
    if (bytes[state] < kHop && (bytes[state] & 1u) && !add(in_length, out_length)) return false;
    const Arcs arcs = arcs_at(bytes + state);
    for (uint32_t i = 0; i < arcs.count; i++) {
      const uint32_t label = arc_label(arcs, i);
      uint32_t il = in_length, ol = out_length;
      if (label >= n_->silent) {
        if (il == kMostIn || n_->key[label] >= LOOKUP_ID_END) return false;
        in_[il++] = static_cast<LOOKUP_ID>(n_->key[label]);
      }
      if (n_->written[label] != EPSILON) {
        if (ol == kMostOut || n_->written[label] >= LOOKUP_ID_END) return false;
        out_[ol++] = static_cast<LOOKUP_ID>(n_->written[label]);
      }
      if (!from(arc_destination<kWidth>(bytes, arcs, i), il, ol, depth + 1)) return false;
    }
    return true;
  }

 private:
  // The way of in_[0, in_length) and out_[0, out_length), to a final
  // state; false where the list is full.
  bool add(uint32_t in_length, uint32_t out_length) {
    Ways &t = *t_;
    if (t.ways == kMostWays || t.used + in_length + out_length > kPoolIds) return false;
    const uint32_t hash = hash_of(in_, in_length);
    auto *g = const_cast<Group *>(t.find_ids(in_, in_length, hash));
    if (g == nullptr) {
      uint32_t slot = hash >> (32 - kIndexBits);
      while (t.index[slot] != 0) slot = (slot + 1) & (kIndexSlots - 1);
      t.index[slot] = static_cast<uint8_t>(t.groups + 1);
      g = &t.group[t.groups++];
      *g = {hash, t.used, static_cast<uint8_t>(in_length), t.ways, kNoWay};
      for (uint32_t k = 0; k < in_length; k++) t.pool[t.used++] = in_[k];
      t.most_in = static_cast<uint8_t>(std::max<uint32_t>(t.most_in, in_length));
      if (in_length == 0) {
        t.empty = 1;
      } else {
        uint32_t lo = 0, hi = 0;
        index_range(n_, in_[0], &lo, &hi);
        t.starts[lo >> 6] |= uint64_t{1} << (lo & 63);
      }
    } else {
      t.way[g->last].next = t.ways;
    }
    g->last = t.ways;
    t.way[t.ways++] = {t.used, static_cast<uint8_t>(out_length), kNoWay};
    for (uint32_t k = 0; k < out_length; k++) t.pool[t.used++] = out_[k];
    return true;
  }

  const Narrow *n_;
  Ways *t_;
  uint32_t visits_ = 0;
  LOOKUP_ID in_[kMostIn];
  LOOKUP_ID out_[kMostOut];
};

// The ways of the state at `state`, or null where they are not listed (or
// no more lists are made for the copy, unless `always`: a state known to
// be listed, whose list another took the place of).
template <uint32_t kWidth>
[[gnu::noinline]] const Ways *make_ways(const Narrow *n, uint32_t state, bool always, Ways &t) {
  if (made_for != n->serial) made_for = n->serial, makes = 0;
  if (makes == kMostMakes && !always) return nullptr;
  makes++;
  tables_made++;
  t.serial = n->serial;
  t.state = state;
  t.groups = t.ways = t.most_in = t.empty = 0;
  t.used = 0;
  t.starts[0] = t.starts[1] = t.starts[2] = t.starts[3] = 0;
  memset(t.index, 0, sizeof t.index);
  t.listed = Lister<kWidth>(n, &t).from(state, 0, 0, 0) ? 1 : 0;
  return t.listed ? &t : nullptr;
}
// A state's list lies in one of the two slots of its pair: the one not
// of the copy, else each in turn, takes a new one.
constinit uint32_t next_victim = 0;
template <uint32_t kWidth>
inline const Ways *ways_of(const Narrow *n, uint32_t state, bool always = false) {
  Ways *pair = tables + (((state * 0x9E3779B1u) >> (32 - kTableBits)) & ~1u);
  if (pair[0].serial == n->serial && pair[0].state == state) return pair[0].listed ? pair : nullptr;
  if (pair[1].serial == n->serial && pair[1].state == state) return pair[1].listed ? pair + 1 : nullptr;
  const uint32_t victim = pair[0].serial != n->serial ? 0 : pair[1].serial != n->serial ? 1 : (next_victim ^= 1);
  return make_ways<kWidth>(n, state, always, pair[victim]);
}

// The arcs of a state that apply by a symbol whose labels are the `span`
// label indices from lo (those that read it, and those that read
// nothing), as bits in *bits; false for a state of more than 64 arcs.
// Sixteen label bytes are compared at a time (the copy's padding holds
// sixteen bytes after any label byte).
inline bool applying(const Narrow *n, const Arcs &arcs, uint32_t lo, uint32_t span, uint64_t *bits) {
  if (arcs.labels == nullptr) {
    *bits = arcs.single < n->silent || arcs.single - lo < span ? 1 : 0;
    return true;
  }
  if (arcs.count > 64) return false;
  uint64_t found = 0;
#if defined(__SSE2__)
  for (uint32_t k = 0; k < arcs.count; k += 16)
    found |= uint64_t{label_bits(arcs.labels + k, lo, span) | label_bits(arcs.labels + k, 0, n->silent)} << k;
  *bits = arcs.count == 64 ? found : found & ((uint64_t{1} << arcs.count) - 1);
#else
  for (uint32_t k = 0; k < arcs.count; k++)
    if (arcs.labels[k] < n->silent || arcs.labels[k] - lo < span) found |= uint64_t{1} << k;
  *bits = found;
#endif
  return true;
}

// The symbols of the rest of a word, rest[0] the one read at the state
// (its entry e) and word[after, length) the others: their number, or -1
// where they are more than kMostIn + 1, -2 where one has no label (the
// search's way decides).
int32_t rest_of(uint64_t e, const unsigned char *word, size_t after, size_t length, const uint64_t *entries,
                LOOKUP_ID *rest) {
  rest[0] = static_cast<LOOKUP_ID>(e);
  int32_t count = 1;
  for (size_t at = after; at < length;) {
    if (count == static_cast<int32_t>(kMostIn) + 1) return -1;
    const uint64_t x = symbol_at(word, &at, entries);
    if (!(x & kOneLabel) || at > length) return -2;
    rest[count++] = static_cast<LOOKUP_ID>(x);
  }
  return count;
}

// The hashes of the symbols of the end of a word, where its last bytes
// are symbols of one byte each with labels.
// From byte `first` on (or the last kTailBytes bytes): the walk asks of
// no byte before it.
void make_tail(WordTail *tail, size_t first, const unsigned char *word, size_t length, const uint64_t *entries) {
  tail->from = std::max(first, length > kTailBytes ? length - kTailBytes : 0);
  tail->plain = true;
  uint32_t h = kHashSeed;
  tail->hash[length - tail->from] = h;
  for (size_t k = length; k-- > tail->from;) {
    const uint64_t x = entries[word[k]];
    if (word[k] >= 0x80 || !(x & kOneLabel)) {
      tail->plain = false;
      return;
    }
    h = hash_step(h, static_cast<LOOKUP_ID>(x));
    tail->hash[k - tail->from] = h;
  }
}

// Whether the ways of t read the rest of a word (see rest_of), from the
// symbol read at the state (of entry e) where `reads` is 0, else from the
// one after it; -1 where a symbol of the rest has no label.
[[gnu::noinline]] int reads_rest(const Ways &t, uint32_t reads, uint64_t e, const unsigned char *word, size_t after,
                                 size_t length, const uint64_t *entries) {
  LOOKUP_ID rest[kMostIn + 1];
  const int32_t count = rest_of(e, word, after, length, entries, rest);
  if (count == -2) return -1;
  const int32_t wanted = count - static_cast<int32_t>(reads);
  if (count < 0 || wanted > t.most_in) return 0;
  const LOOKUP_ID *ids = rest + reads;
  return t.find_ids(ids, static_cast<uint32_t>(wanted), hash_of(ids, static_cast<uint32_t>(wanted))) != nullptr ? 1 : 0;
}

// Gives the results of the input from a state, as give_rest.
template <uint32_t kWidth>
class RestWalk {
 public:
  RestWalk(const Narrow *n, int32_t end, const unsigned char *word, size_t length)
      : n_(n), end_(end), word_(word), length_(length) {}

  void from(uint32_t state, int32_t at, int32_t dst) {
    const uint8_t *bytes = n_->bytes;
    uint32_t lo = 0, span = 0;
    range_at(at, &lo, &span);
    const Arcs arcs = arcs_at(bytes + state);
    uint64_t bits = 0;
    if (!applying(n_, arcs, lo, span, &bits) || !settled(arcs, bits)) {
      const WalkEnd w = {state, at, end_, dst, at < end_, false, word_, length_, nullptr};
      if (at < end_)
        branching_go_on<kWidth>(n_, w);
      else
        branching_end<kWidth>(n_, w);
      return;
    }
    if (at == end_ && bytes[state] < kHop && (bytes[state] & 1u)) print_narrow_result(end_, dst);
    for (; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<uint32_t>(__builtin_ctzll(bits));
      const uint32_t label = arc_label(arcs, i);
      const uint32_t reads = label >= n_->silent ? 1 : 0;
      const uint32_t to = arc_destination<kWidth>(bytes, arcs, i);
      int32_t out_at = dst;
      if (!lookup_put_output(n_->written[label], &out_at)) continue;
      if (tag_label(n_, label))
        give_ways(to, at + static_cast<int32_t>(reads), out_at);
      else
        from(to, at + 1, out_at);
    }
  }

 private:
  // The labels that read the symbol at `at` ([*lo, *lo + *span); none at
  // the end of the input).
  void range_at(int32_t at, uint32_t *lo, uint32_t *span) const {
    *lo = *span = 0;
    if (at >= end_) return;
    uint32_t hi = 0;
    index_range(n_, LOOKUP_ID_SEQUENCE[at], lo, &hi);
    *span = *lo < n_->silent ? 0 : hi - *lo;
  }

  // Whether every tag arc of a state among those that apply (bits)
  // leads to a listed state.
  bool settled(const Arcs &arcs, uint64_t bits) const {
    for (; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<uint32_t>(__builtin_ctzll(bits));
      if (tag_label(n_, arc_label(arcs, i)) &&
          ways_of<kWidth>(n_, arc_destination<kWidth>(n_->bytes, arcs, i)) == nullptr)
        return false;
    }
    return true;
  }

  // The results of the ways from the listed state at `state` that read
  // the input from `at` on, each written after dst. A result's printer
  // may look words up, whose lists may take the place of this one: it is
  // made again (the same) where it did.
  void give_ways(uint32_t state, int32_t at, int32_t dst) {
    const Ways *t = ways_of<kWidth>(n_, state, true);
    const auto length = static_cast<uint32_t>(end_ - at);
    if (length > t->most_in) return;
    const LOOKUP_ID *rest = LOOKUP_ID_SEQUENCE + at;
    const Group *g = t->find_ids(rest, length, hash_of(rest, length));
    if (g == nullptr) return;
    for (uint8_t w = g->first; w != kNoWay;) {
      const Way way = t->way[w];
      const int32_t out_at = dst + way.out_length;  // a way writes no EPSILON
      if (out_at < LOOKUP_ID_SEQUENCE_SIZE || grow_id_sequence(out_at)) {
        memcpy(LOOKUP_ID_SEQUENCE + dst, t->pool + way.out_at, way.out_length * sizeof(LOOKUP_ID));
        print_narrow_result(end_, out_at);
      } else {
        lookup_warn_cut();
      }
      if (t->serial != n_->serial || t->state != state) t = ways_of<kWidth>(n_, state, true);
      w = t->way[w].next;
    }
  }

  const Narrow *n_;
  int32_t end_;
  const unsigned char *word_;
  size_t length_;
};

}  // namespace

namespace lookup_narrow {

template <uint32_t kWidth>
uint32_t tag_step(const Narrow *n, uint32_t state, uint64_t e, const unsigned char *word, size_t after,
                  size_t length, const uint64_t *entries, WordTail *tail) {
  const uint32_t lo = static_cast<uint32_t>(e >> 32) & 0xffu, span = static_cast<uint32_t>(e >> 40) & 0xffu;
  const Arcs arcs = arcs_at(n->bytes + state);
  uint64_t bits = 0;
  if (!tag_ways || !applying(n, arcs, lo, span, &bits)) return kTagsUnknown;
  const size_t left = length - after;  // bytes after the symbol read
  uint32_t letter = arcs.count;
  bool gives = false;
  for (; bits != 0; bits &= bits - 1) {
    const auto i = static_cast<uint32_t>(__builtin_ctzll(bits));
    const uint32_t label = arc_label(arcs, i);
    if (!tag_label(n, label)) {
      if (letter != arcs.count) return kTagsUnknown;
      letter = i;
      continue;
    }
    const uint32_t to = arc_destination<kWidth>(n->bytes, arcs, i);
    const uint32_t reads = label >= n->silent ? 1 : 0;
    // An arc that reads nothing into a tail the copy keeps (a class's last
    // tags) reads nothing more: none of the rest, which holds the symbol.
    if (!reads && n->tails[tail_slot(to)] == to) continue;
    const Ways *t = ways_of<kWidth>(n, to);
    if (t == nullptr) return kTagsUnknown;
    // A symbol is one or two bytes: a rest of more than twice the longest
    // way's symbols is read by none; nor one whose first symbol no way
    // reads first.
    if (gives || left > 2 * (t->most_in + 1u - reads)) continue;
    if (!reads && !(t->starts[lo >> 6] >> (lo & 63) & 1)) continue;
    if (reads && left == 0 && !t->empty) continue;
    // Most often the rest lies in the end of the word whose hashes are
    // taken: its ways are looked up by them.
    const size_t first = after - 1 + reads;  // the rest's first byte
    if (tail->from == SIZE_MAX) make_tail(tail, after - 1, word, length, entries);
    if (tail->plain && first >= tail->from) {
      const auto count = static_cast<uint32_t>(length - first);
      gives = count <= t->most_in &&
              t->find([&](uint32_t k) { return static_cast<LOOKUP_ID>(entries[word[first + k]]); }, count,
                      tail->hash[first - tail->from]) != nullptr;
      continue;
    }
    const int found = reads_rest(*t, reads, e, word, after, length, entries);
    if (found < 0) return kTagsUnknown;
    gives = found > 0;
  }
  return gives ? kTagsGive : letter;
}
template uint32_t tag_step<3>(const Narrow *, uint32_t, uint64_t, const unsigned char *, size_t, size_t, const uint64_t *,
                              WordTail *);
template uint32_t tag_step<4>(const Narrow *, uint32_t, uint64_t, const unsigned char *, size_t, size_t, const uint64_t *,
                              WordTail *);

template <uint32_t kWidth>
void give_rest(const Narrow *n, uint32_t state, int32_t at, int32_t end, int32_t dst, const unsigned char *word,
               size_t length) {
  rests_given++;
  RestWalk<kWidth>(n, end, word, length).from(state, at, dst);
}
template void give_rest<3>(const Narrow *, uint32_t, int32_t, int32_t, int32_t, const unsigned char *, size_t);
template void give_rest<4>(const Narrow *, uint32_t, int32_t, int32_t, int32_t, const unsigned char *, size_t);

uint64_t tag_rests_given() { return rests_given; }
uint64_t tag_tables_made() { return tables_made; }

}  // namespace lookup_narrow

void lookup_set_tag_ways(bool on) { tag_ways = on; }
