#include "formats/seqs_to_net.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"

namespace vantle {
namespace {

constexpr const char *kTag = "SEQS_TO_NET";
constexpr size_t kDefaultRoundLimit = size_t{1} << 30;
// Offsets into the stored bytes are 32-bit: a round never stores more.
constexpr size_t kMaxRoundBytes = size_t{3} << 30;

constinit size_t round_limit_setting = kDefaultRoundLimit;

// Ranks of labels as UTF-8-like bytes: 7 bits in one byte, then 11, 16, 21 and 26
// bits in 2 to 5 bytes (lead bytes C0, E0, F0, F8). Ranks (never 0) never give
// a zero byte, and the byte order of two codes is the order of their ranks.
inline void encode_id(uint32_t id, PodArray<unsigned char> &out) {
  if (id < 0x80) {
    out.push(static_cast<unsigned char>(id));
    return;
  }
  int extra = id < 0x800 ? 1 : id < 0x10000 ? 2 : id < 0x200000 ? 3 : 4;
  static constexpr unsigned char kLead[5] = {0, 0xC0, 0xE0, 0xF0, 0xF8};
  out.push(static_cast<unsigned char>(kLead[extra] | (id >> (6 * extra))));
  for (int i = extra - 1; i >= 0; i--) out.push(static_cast<unsigned char>(0x80 | ((id >> (6 * i)) & 0x3F)));
}

inline uint32_t decode_id(const unsigned char *&at) {
  const unsigned char lead = *at++;
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF8 ? 4 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  uint32_t id = lead & (0x3F >> extra);
  for (int i = 0; i < extra; i++) id = (id << 6) | (*at++ & 0x3F);
  return id;
}

// Sorts offsets of zero-terminated strings in bytes by the strings' bytes
// (multikey quicksort: three-way partition on the byte at the common depth,
// ranges kept on an explicit stack; short ranges by insertion sort).
void sort_strings(uint32_t *offsets, size_t count, const unsigned char *bytes) {
  struct Range {
    size_t lo, n, depth;
  };
  PodArray<Range> stack(kTag);
  stack.push({0, count, 0});
  auto at = [bytes](uint32_t offset, size_t depth) { return bytes[offset + depth]; };
  while (!stack.empty()) {
    const Range r = stack.pop();
    uint32_t *a = offsets + r.lo;
    const size_t n = r.n, depth = r.depth;
    if (n < 16) {
      for (size_t i = 1; i < n; i++) {
        const uint32_t item = a[i];
        const unsigned char *s = bytes + item + depth;
        size_t j = i;
        while (j > 0 && strcmp(reinterpret_cast<const char *>(bytes + a[j - 1] + depth),
                               reinterpret_cast<const char *>(s)) > 0) {
          a[j] = a[j - 1];
          j--;
        }
        a[j] = item;
      }
      continue;
    }
    // Median of three bytes as the pivot.
    const unsigned char x = at(a[0], depth), y = at(a[n / 2], depth), z = at(a[n - 1], depth);
    const unsigned char pivot = x < y ? (y < z ? y : (x < z ? z : x)) : (x < z ? x : (y < z ? z : y));
    // a[0, lt) < pivot, a[lt, i) == pivot, a[gt, n) > pivot.
    size_t lt = 0, i = 0, gt = n;
    while (i < gt) {
      const unsigned char c = at(a[i], depth);
      if (c < pivot) {
        const uint32_t t = a[lt];
        a[lt++] = a[i];
        a[i++] = t;
      } else if (c > pivot) {
        const uint32_t t = a[--gt];
        a[gt] = a[i];
        a[i] = t;
      } else {
        i++;
      }
    }
    if (lt > 1) stack.push({r.lo, lt, depth});
    if (n - gt > 1) stack.push({r.lo + gt, n - gt, depth});
    // Strings that end here (pivot 0) are equal: nothing more to order.
    if (pivot != 0 && gt - lt > 1) stack.push({r.lo + lt, gt - lt, depth + 1});
  }
}

// The order in which the builder takes labels: a label that is one
// character comes by its code point, every other label after every
// character, by its id. A word list sorted by its bytes (UTF-8 or
// ISO-8859-1) is thus in order whatever ids its characters were given.
class LabelOrder {
 public:
  LabelOrder() : ranks_(kTag), characters_(kTag) {}

  // The label's place in the order: 1 to kCharacters + MAX_LABEL, never 0.
  uint32_t rank(uint32_t id) {
    if (id < ranks_.size() && ranks_[id] != 0) return ranks_[id];
    uint32_t rank = kCharacters + id;
    const LABEL *label = LABEL_MAP->items[id];
    if (label != nullptr && label->arity == 1 && label->name != nullptr && label->name[0] != 0 &&
        label->name[1] == 0 && label->name[0] < kCharacters) {
      rank = label->name[0];
      characters_.cover(rank + 1);
      characters_[rank] = id;
    }
    if (id < kCachedIds) {
      ranks_.cover(id + 1);
      ranks_[id] = rank;
    }
    return rank;
  }
  // The label of a rank that rank() gave.
  uint32_t id(uint32_t rank) const { return rank >= kCharacters ? rank - kCharacters : characters_[rank]; }

  // Compares two sequences in this order, a sequence before its extensions.
  int compare(const uint32_t *a, size_t an, const uint32_t *b, size_t bn) {
    const size_t n = an < bn ? an : bn;
    for (size_t i = 0; i < n; i++)
      if (a[i] != b[i]) return rank(a[i]) < rank(b[i]) ? -1 : 1;
    return an < bn ? -1 : an > bn ? 1 : 0;
  }

 private:
  static constexpr uint32_t kCharacters = 0x110000;
  static constexpr uint32_t kCachedIds = 1u << 16;
  PodArray<uint32_t> ranks_;       // id -> rank, 0 when not yet worked out
  PodArray<uint32_t> characters_;  // code point -> id, where rank() saw one
};

// A loop-free deterministic network in flat arrays: state s has the arcs
// arcs[first[s], first[s + 1]) in the builder's label order; the start
// state is the last one. Every state but the start is reached.
struct Arc {
  uint32_t label;
  uint32_t target;
};
struct Dawg {
  PodArray<Arc> arcs{kTag};
  PodArray<uint32_t> first{kTag};          // one entry more than the states
  PodArray<unsigned char> finals{kTag};    // 1 for a final state
  uint64_t word_bytes = 0;                 // a bound on the bytes its words take stored

  size_t states() const { return finals.size(); }
  size_t root() const { return states() - 1; }
  void swap(Dawg &other) {
    arcs.swap(other.arcs);
    first.swap(other.first);
    finals.swap(other.finals);
    const uint64_t bytes = word_bytes;
    word_bytes = other.word_bytes;
    other.word_bytes = bytes;
  }
};

// Builds the minimal network of sequences given in ascending order (of
// LabelOrder). The states of the last sequence's path are open: their arcs
// lie on one stack, deepest state on top, the newest arc of each leading to
// the next. Every other state is frozen: it can never change again, and is
// looked up in a register by its finality and arcs (label and target), and
// replaced by the equal state found there or added to the Dawg. Only frozen
// states take room in the result; an open state costs its arcs on the
// stack.
class DawgBuilder {
 public:
  explicit DawgBuilder(LabelOrder &order)
      : order_(order), pending_(kTag), open_first_(kTag), open_final_(kTag), last_(kTag), slots_(kTag) {
    dawg_.first.push(0);
    open_first_.push(0);
    open_final_.push(0);
    slots_.resize_zeroed(1024);
  }

  // Adds one sequence unless it comes before the last one added (false:
  // nothing added).
  bool add(const uint32_t *ids, size_t n) {
    size_t common = 0;
    const size_t last_n = last_.size();
    while (common < n && common < last_n && ids[common] == last_[common]) common++;
    if (common < last_n) {
      if (common == n || order_.rank(ids[common]) < order_.rank(last_[common])) return false;
    } else if (common == n && words_ > 0) {
      return true;  // the same sequence again
    }
    freeze_down_to(common);
    for (size_t i = common; i < n; i++) {
      pending_.push({ids[i], 0});
      open_first_.push(static_cast<uint32_t>(pending_.size()));
      open_final_.push(0);
    }
    open_final_[n] = 1;
    last_.resize(n);
    if (n > common) memcpy(last_.data() + common, ids + common, (n - common) * sizeof(uint32_t));
    words_++;
    dawg_.word_bytes += n + 1;
    return true;
  }

  // Freezes the rest of the path and adds the start state; the builder is
  // then spent and its Dawg complete.
  void finish(Dawg &out) {
    freeze_down_to(0);
    append_state(pending_.data(), pending_.size(), open_final_[0]);
    slots_.release();
    pending_.release();
    out.swap(dawg_);
  }

  // A bound on the bytes that the words built take stored.
  uint64_t word_bytes() const { return dawg_.word_bytes; }

 private:
  // Freezes the open states deeper than depth, deepest first: each one's
  // arcs lead to frozen states only.
  void freeze_down_to(size_t depth) {
    for (size_t d = open_first_.size() - 1; d > depth; d--) {
      const uint32_t first = open_first_[d];
      const uint32_t state = freeze(pending_.data() + first, pending_.size() - first, open_final_[d]);
      pending_.resize(first);
      pending_.back().target = state;  // the newest arc of the parent
    }
    open_first_.resize(depth + 1);
    open_final_.resize(depth + 1);
  }

  // The frozen state equal to the one given, registered if new. The hash
  // picks the slot (by its upper half) and filters the comparisons.
  uint32_t freeze(const Arc *arcs, size_t count, unsigned char final) {
    uint64_t h = final ? 0x51ed27 : 0x2545f4;
    for (size_t i = 0; i < count; i++) h = hash_mix64(h ^ ((static_cast<uint64_t>(arcs[i].label) << 32) | arcs[i].target));
    const uint64_t tag = h >> 32;
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>(tag) & mask;
    for (; slots_[at] != 0; at = (at + 1) & mask) {
      if ((slots_[at] >> 32) != tag) continue;
      const uint32_t state = static_cast<uint32_t>(slots_[at]) - 1;
      const uint32_t first = dawg_.first[state];
      if (dawg_.finals[state] == final && dawg_.first[state + 1] - first == count &&
          (count == 0 || memcmp(dawg_.arcs.data() + first, arcs, count * sizeof(Arc)) == 0))
        return state;
    }
    const uint32_t state = append_state(arcs, count, final);
    slots_[at] = (tag << 32) | (static_cast<uint64_t>(state) + 1);
    if (2 * ++registered_ > slots_.size()) grow();
    return state;
  }

  uint32_t append_state(const Arc *arcs, size_t count, unsigned char final) {
    const size_t state = dawg_.states();
    const size_t first = dawg_.arcs.size();
    // Ids are 32-bit; so many states or arcs would not fit in memory anyway.
    if (state >= UINT32_MAX - 1 || first + count >= UINT32_MAX) not_enough_memory(kTag);
    dawg_.arcs.resize(first + count);
    if (count > 0) memcpy(dawg_.arcs.data() + first, arcs, count * sizeof(Arc));
    dawg_.first.push(static_cast<uint32_t>(first + count));
    dawg_.finals.push(final);
    return static_cast<uint32_t>(state);
  }

  void grow() {
    PodArray<uint64_t> old(kTag);
    old.swap(slots_);
    slots_.resize_zeroed(old.size() * 2);
    const size_t mask = slots_.size() - 1;
    for (const uint64_t slot : old) {
      if (slot == 0) continue;
      size_t at = static_cast<size_t>(slot >> 32) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  LabelOrder &order_;
  Dawg dawg_;                          // the frozen states
  PodArray<Arc> pending_;              // the open states' arcs, deepest state's on top
  PodArray<uint32_t> open_first_;      // depth -> its open state's first arc in pending_
  PodArray<unsigned char> open_final_; // depth -> 1 when its open state is final
  PodArray<uint32_t> last_;            // labels of the last sequence
  PodArray<uint64_t> slots_;           // the register: hash's upper half, state + 1 (0: empty)
  size_t registered_ = 0;
  uint64_t words_ = 0;
};

// The words of a Dawg in the builder's order.
class WordWalker {
 public:
  explicit WordWalker(const Dawg &dawg) : dawg_(dawg), frames_(kTag), word_(kTag) {
    enter(static_cast<uint32_t>(dawg.root()));
    pending_ = dawg.finals[dawg.root()] != 0;
  }
  // The next word (valid until the next call), or false at the end.
  bool next() {
    if (pending_) {
      pending_ = false;
      return true;
    }
    while (!frames_.empty()) {
      Frame &frame = frames_.back();
      if (frame.at == frame.end) {
        frames_.pop();
        if (!frames_.empty()) word_.pop();
        continue;
      }
      const Arc arc = dawg_.arcs[frame.at++];
      word_.push(arc.label);
      enter(arc.target);
      if (dawg_.finals[arc.target]) return true;
    }
    return false;
  }
  const uint32_t *word() const { return word_.data(); }
  size_t length() const { return word_.size(); }

 private:
  struct Frame {
    uint32_t at, end;  // the state's arcs not yet taken
  };
  void enter(uint32_t state) { frames_.push({dawg_.first[state], dawg_.first[state + 1]}); }
  const Dawg &dawg_;
  PodArray<Frame> frames_;
  PodArray<uint32_t> word_;
  bool pending_ = false;
};

// The network of a Dawg, in the form every builder of the library gives:
// each state's arcs in descending order of label id, the states listed as
// a depth-first walk over ascending ids finishes them, last finished first,
// the start state last. (That is the order in which states are frozen when
// sequences come in ascending order of ids, so the list depends on the
// language alone.) The Dawg's arc ranges are reordered by id.
NETWORK *dawg_to_network(Dawg &dawg) {
  for (size_t s = 0; s < dawg.states(); s++) {
    if (dawg.first[s + 1] - dawg.first[s] < 2) continue;  // also keeps an empty arc array's null out of the sums
    Arc *begin = dawg.arcs.data() + dawg.first[s], *end = dawg.arcs.data() + dawg.first[s + 1];
    for (Arc *a = begin + 1; a < end; a++) {  // insertion sort: most states have few arcs
      const Arc item = *a;
      Arc *b = a;
      for (; b > begin && b[-1].label > item.label; b--) *b = b[-1];
      *b = item;
    }
  }
  NETWORK *net = make_bare_network();
  net->start = make_state(nullptr, net);
  PodArray<unsigned char> used(kTag);  // label id -> 1 when on an arc
  PodArray<STATE *> made(kTag);
  made.resize_zeroed(dawg.states());
  struct Frame {
    uint32_t state, at;
  };
  PodArray<Frame> frames(kTag);
  const uint32_t root = static_cast<uint32_t>(dawg.root());
  frames.push({root, dawg.first[root]});
  while (!frames.empty()) {
    Frame &frame = frames.back();
    if (frame.at < dawg.first[frame.state + 1]) {
      const uint32_t target = dawg.arcs[frame.at++].target;
      if (made[target] == nullptr) frames.push({target, dawg.first[target]});
      continue;
    }
    const uint32_t s = frame.state;
    frames.pop();
    STATE *state = s == root ? net->start : alloc_state();
    if (s != root) state->flags |= STATE_DETERMINISTIC;
    if (dawg.finals[s]) state->flags |= STATE_FINAL;
    for (uint32_t a = dawg.first[s]; a < dawg.first[s + 1]; a++) {
      const uint32_t label = dawg.arcs[a].label;
      ARC *arc = make_arc(label, made[dawg.arcs[a].target], net);
      arc->next = state->arcs;
      state->arcs = arc;
      used.cover(label + 1);
      used[label] = 1;
    }
    if (s != root) {
      state->next = net->states;
      net->states = state;
      net->num_states++;
    }
    made[s] = state;
  }
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
  for (size_t id = 0; id < used.size(); id++)
    if (used[id]) sigma_add_to(static_cast<uint32_t>(id), labels);
  free_alph(net->labels);
  net->labels = labels;
  return net;
}

// While the sequences come in order they go straight into a live builder
// (a sorted input is never stored); from the first one out of order on,
// sequences are stored, and each round merges them (sorted) with the words
// built so far into a new Dawg.
class SeqsBuilder {
 public:
  SeqsBuilder() : bytes_(kTag), offsets_(kTag), ids_(kTag) {}

  // Takes a sequence; false when it holds an id outside the map.
  bool add(const uint32_t *sequence) {
    ids_.clear();
    const uint32_t count = LABEL_MAP != nullptr ? LABEL_MAP->count : 0;
    for (const uint32_t *id = sequence; *id != NO_LABEL; id++) {
      if (*id == EPSILON) continue;
      if (*id >= count) {
        report_error("binary_labels_add_to: Unexpected label: %d", static_cast<int>(*id));
        return false;
      }
      ids_.push(*id);
    }
    if (streaming_) {
      if (!live_) live_.emplace(order_);
      if (live_->add(ids_.data(), ids_.size())) return true;
      // Storing from here on: the live builder is merged once, at the
      // first round, however many sequences come out of order.
      streaming_ = false;
    }
    const size_t start = bytes_.size();
    for (uint32_t id : ids_) encode_id(order_.rank(id), bytes_);
    bytes_.push(0);
    if (sorted_ && !offsets_.empty() &&
        strcmp(reinterpret_cast<const char *>(bytes_.data() + offsets_.back()),
               reinterpret_cast<const char *>(bytes_.data() + start)) > 0)
      sorted_ = false;
    offsets_.push(static_cast<uint32_t>(start));
    return true;
  }
  bool round_due() const {
    if (bytes_.empty()) return false;
    uint64_t limit = round_limit_setting;
    const uint64_t built = built_.word_bytes + (live_ ? live_->word_bytes() : 0);
    if (built > limit) limit = built;
    if (limit > kMaxRoundBytes) limit = kMaxRoundBytes;
    return bytes_.size() >= limit;
  }

  // Builds the Dawg of everything taken so far.
  void round() {
    streaming_ = false;
    if (live_) {
      live_->finish(built_);
      live_.reset();
    }
    if (offsets_.empty()) return;
    if (!sorted_) sort_strings(offsets_.data(), offsets_.size(), bytes_.data());
    DawgBuilder builder(order_);
    size_t next = 0;
    auto decode = [this](size_t index) {
      ids_.clear();
      for (const unsigned char *at = bytes_.data() + offsets_[index]; *at != 0;) ids_.push(order_.id(decode_id(at)));
    };
    if (built_.states() > 0) {
      WordWalker walker(built_);
      bool have_old = walker.next();
      bool have_new = next < offsets_.size();
      if (have_new) decode(next);
      while (have_old || have_new) {
        const int order = !have_old ? 1 : !have_new ? -1
                                           : order_.compare(walker.word(), walker.length(), ids_.data(), ids_.size());
        if (order <= 0) {
          builder.add(walker.word(), walker.length());
          have_old = walker.next();
        } else {
          builder.add(ids_.data(), ids_.size());
          have_new = ++next < offsets_.size();
          if (have_new) decode(next);
        }
      }
    } else {
      for (; next < offsets_.size(); next++) {
        decode(next);
        builder.add(ids_.data(), ids_.size());
      }
    }
    Dawg old;
    old.swap(built_);
    builder.finish(built_);
    bytes_.release();
    offsets_.release();
    sorted_ = true;
  }
  // The network of the last round.
  NETWORK *take() { return dawg_to_network(built_); }

 private:
  PodArray<unsigned char> bytes_;  // the stored sequences (ranks), each ended by 0
  PodArray<uint32_t> offsets_;     // where each starts in bytes_
  PodArray<uint32_t> ids_;         // one sequence, EPSILON left out
  LabelOrder order_;
  bool sorted_ = true;              // offsets_ are in order as stored
  bool streaming_ = true;           // every sequence so far came in order
  std::optional<DawgBuilder> live_; // builds the sequences taken in order
  Dawg built_;                      // the Dawg of the rounds so far
};

}  // namespace

size_t set_seqs_round_limit(size_t bytes) {
  const size_t old = round_limit_setting;
  round_limit_setting = bytes == 0 ? kDefaultRoundLimit : bytes;
  return old;
}

}  // namespace vantle

using vantle::SeqsBuilder;

NETWORK *seqs_to_net(SEQ_SOURCE next, void *data) {
  const int verbose = fsm_settings.verbose;
  SeqsBuilder builder;
  uint64_t words = 0;
  bool any = false;
  for (const uint32_t *sequence; next != nullptr && (sequence = next(data)) != nullptr;) {
    if (!builder.add(sequence)) continue;
    any = true;
    words++;
    if (verbose && words % 100 == 0) {
      fputc('.', stderr);
      fflush(stderr);
    }
    if (builder.round_due()) {
      verbose_message(verbose, "%lld words so far. Compressing intermediate nets.\n", static_cast<long long>(words));
      builder.round();
      if (verbose) fputc('\n', stderr);
    }
  }
  if (verbose && words >= 100) fputc('\n', stderr);
  if (!any) return null_fsm();
  builder.round();
  NETWORK *net = builder.take();
  if (net->sigma != nullptr) free_alph(net->sigma);
  net->sigma = nullptr;
  sigma(net);
  update_net_arity(net);
  update_has_flags(net);
  net->flags |= NET_DETERMINISTIC | NET_EPSILON_FREE | NET_LOOP_FREE | NET_PRUNED | NET_MINIMIZED;
  return net;
}
