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

// Label ids as UTF-8-like bytes: 7 bits in one byte, then 11, 16, 21 and 26
// bits in 2 to 5 bytes (lead bytes C0, E0, F0, F8). Ids above 0 never give
// a zero byte, and the byte order of two codes is the order of their ids.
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

// Builds the minimal network of sequences given in ascending order. Every
// state off the path of the last sequence is frozen: registered by its
// signature (finality, arcs), or replaced by the registered state equal to
// it. States are made outside the network and linked into its list only
// when registered; the start state is never registered.
class DawgBuilder {
 public:
  explicit DawgBuilder(NETWORK *net) : net_(net), path_(kTag), last_(kTag), slots_(kTag), labels_(kTag) {
    path_.push(net->start);
    slots_.resize_zeroed(1024);
  }

  // Adds one sequence, not smaller than the one before.
  void add(const uint32_t *ids, size_t n) {
    size_t common = 0;
    while (common < n && common < last_.size() && ids[common] == last_[common]) common++;
    if (common == n && n == last_.size() && words_ > 0) return;  // the same sequence again
    freeze_down_to(common);
    for (size_t i = common; i < n; i++) {
      STATE *next = alloc_state();
      next->flags |= STATE_DETERMINISTIC;
      ARC *arc = make_arc(ids[i], next, net_);
      arc->next = path_[i]->arcs;
      path_[i]->arcs = arc;
      path_.push(next);
      labels_.cover(ids[i] + 1);
      labels_[ids[i]] = 1;
    }
    path_[n]->flags |= STATE_FINAL;
    last_.resize(n);
    if (n > common) memcpy(last_.data() + common, ids + common, (n - common) * sizeof(uint32_t));
    words_++;
    word_bytes_ += n + 1;
  }

  // Freezes the rest of the path; the network is then complete.
  void finish() { freeze_down_to(0); }

  // The last sequence added.
  const uint32_t *last() const { return last_.data(); }
  size_t last_length() const { return last_.size(); }
  // Labels used on the arcs, by id (1 for a member).
  PodArray<unsigned char> &labels() { return labels_; }
  uint64_t words() const { return words_; }
  // A bound on the bytes that the words built take stored.
  uint64_t word_bytes() const { return word_bytes_; }

 private:
  // The hash of a state's finality and arcs. Destinations enter by their
  // addresses: the hash only speeds the look-up, whose answer (an equal
  // state or none) does not depend on it.
  static uint64_t signature_hash(const STATE *state) {
    uint64_t h = final_state_p(state) ? 0x51ed27 : 0x2545f4;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      h = hash_mix64(h ^ (static_cast<uint64_t>(arc_label(arc)) << 40) ^
                     static_cast<uint64_t>(reinterpret_cast<uintptr_t>(arc->destination)));
    return h;
  }
  static bool same_signature(const STATE *a, const STATE *b) {
    if (final_state_p(a) != final_state_p(b)) return false;
    const ARC *x = a->arcs, *y = b->arcs;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next)
      if (x->destination != y->destination || arc_label(x) != arc_label(y)) return false;
    return x == nullptr && y == nullptr;
  }

  // Freezes the path's states deeper than depth, deepest first: each one's
  // arcs lead to frozen states only.
  void freeze_down_to(size_t depth) {
    for (size_t d = path_.size() - 1; d > depth; d--) {
      STATE *child = path_[d];
      STATE *found = find_or_register(child);
      if (found != child) {
        redirect_arc(net_, path_[d - 1], path_[d - 1]->arcs, found);  // the newest arc of the parent
        int32_t freed = 0;
        for (ARC *arc = child->arcs, *next; arc != nullptr; arc = next) {
          next = arc->next;
          free_arc(arc);
          freed++;
        }
        net_->num_arcs -= freed;
        free_state(child);
      }
    }
    path_.resize(depth + 1);
  }

  STATE *find_or_register(STATE *state) {
    const uint64_t h = signature_hash(state);
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>(h) & mask;
    for (; slots_[at].state != nullptr; at = (at + 1) & mask)
      if (slots_[at].hash == h && same_signature(slots_[at].state, state)) return slots_[at].state;
    state->next = net_->states;
    net_->states = state;
    net_->num_states++;
    slots_[at] = {state, h};
    if (2 * ++registered_ > slots_.size()) grow();
    return state;
  }

  void grow() {
    PodArray<Slot> old(kTag);
    old.swap(slots_);
    slots_.resize_zeroed(old.size() * 2);
    const size_t mask = slots_.size() - 1;
    for (const Slot &slot : old) {
      if (slot.state == nullptr) continue;
      size_t at = static_cast<size_t>(slot.hash) & mask;
      while (slots_[at].state != nullptr) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  struct Slot {
    STATE *state;   // a frozen state, null for an empty slot
    uint64_t hash;  // its signature's hash
  };

  NETWORK *net_;
  PodArray<STATE *> path_;         // states of the last sequence, start first
  PodArray<uint32_t> last_;        // labels of the last sequence
  PodArray<Slot> slots_;           // the register: open addressing by signature
  PodArray<unsigned char> labels_; // label id -> 1 when on an arc
  size_t registered_ = 0;
  uint64_t words_ = 0;
  uint64_t word_bytes_ = 0;
};

// The words of a network built by DawgBuilder, in ascending order of ids
// (its arc lists are descending, so each list is walked from its end).
class WordWalker {
 public:
  explicit WordWalker(NETWORK *net) : frames_(kTag), arcs_(kTag), word_(kTag) {
    enter(net->start);
    pending_ = final_state_p(net->start) != 0;
  }
  // The next word (valid until the next call), or false at the end.
  bool next() {
    if (pending_) {
      pending_ = false;
      return true;
    }
    while (!frames_.empty()) {
      Frame &frame = frames_.back();
      if (frame.left == 0) {
        arcs_.resize(frame.first);
        frames_.pop();
        if (!frames_.empty()) word_.pop();
        continue;
      }
      ARC *arc = arcs_[frame.first + --frame.left];
      word_.push(arc_label(arc));
      enter(arc->destination);
      if (final_state_p(arc->destination)) return true;
    }
    return false;
  }
  const uint32_t *word() const { return word_.data(); }
  size_t length() const { return word_.size(); }

 private:
  struct Frame {
    size_t first;  // the state's arcs start here in arcs_
    size_t left;   // arcs not yet taken
  };
  void enter(STATE *state) {
    const size_t first = arcs_.size();
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs_.push(arc);
    frames_.push({first, arcs_.size() - first});
  }
  PodArray<Frame> frames_;
  PodArray<ARC *> arcs_;
  PodArray<uint32_t> word_;
  bool pending_ = false;
};

int compare_words(const uint32_t *a, size_t an, const uint32_t *b, size_t bn) {
  const size_t n = an < bn ? an : bn;
  for (size_t i = 0; i < n; i++)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return an < bn ? -1 : an > bn ? 1 : 0;
}

// While the sequences come in order they go straight into a live builder
// (a sorted input is never stored); from the first one out of order on,
// sequences are stored, and each round merges them (sorted) with the words
// built so far into a new network.
class SeqsBuilder {
 public:
  SeqsBuilder() : bytes_(kTag), offsets_(kTag), ids_(kTag) {}
  ~SeqsBuilder() {
    if (built_ != nullptr) free_network(built_);
    if (live_) free_network(live_net_);
  }

  // Takes a sequence; false when it holds an id outside the map.
  bool add(const uint32_t *sequence) {
    ids_.clear();
    for (const uint32_t *id = sequence; *id != NO_LABEL; id++) {
      if (*id == EPSILON) continue;
      if (LABEL_MAP == nullptr || *id >= LABEL_MAP->count) {
        report_error("binary_labels_add_to: Unexpected label: %d", static_cast<int>(*id));
        return false;
      }
      ids_.push(*id);
    }
    if (streaming_) {
      if (!live_) {
        live_net_ = fresh_network();
        live_.emplace(live_net_);
      }
      if (live_->words() == 0 || compare_words(live_->last(), live_->last_length(), ids_.data(), ids_.size()) <= 0) {
        live_->add(ids_.data(), ids_.size());
        return true;
      }
      // Storing from here on: the live network is merged once, at the
      // first round, however many sequences come out of order.
      streaming_ = false;
    }
    const size_t start = bytes_.size();
    for (uint32_t id : ids_) encode_id(id, bytes_);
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
    const uint64_t built = built_words_bytes_ + (live_ ? live_->word_bytes() : 0);
    if (built > limit) limit = built;
    if (limit > kMaxRoundBytes) limit = kMaxRoundBytes;
    return bytes_.size() >= limit;
  }

  // Builds the network of everything taken so far.
  void round() {
    streaming_ = false;
    if (live_) {
      live_->finish();
      set_labels(live_net_, live_->labels());
      built_words_bytes_ = live_->word_bytes();
      live_.reset();
      built_ = live_net_;
      live_net_ = nullptr;
    }
    if (offsets_.empty()) return;
    if (!sorted_) sort_strings(offsets_.data(), offsets_.size(), bytes_.data());
    NETWORK *net = fresh_network();
    DawgBuilder builder(net);
    size_t next = 0;
    auto decode = [this](size_t index) {
      ids_.clear();
      for (const unsigned char *at = bytes_.data() + offsets_[index]; *at != 0;) ids_.push(decode_id(at));
    };
    if (built_ != nullptr) {
      WordWalker walker(built_);
      bool have_old = walker.next();
      bool have_new = next < offsets_.size();
      if (have_new) decode(next);
      while (have_old || have_new) {
        const int order = !have_old ? 1 : !have_new ? -1
                                           : compare_words(walker.word(), walker.length(), ids_.data(), ids_.size());
        if (order <= 0) {
          builder.add(walker.word(), walker.length());
          have_old = walker.next();
        } else {
          builder.add(ids_.data(), ids_.size());
          have_new = ++next < offsets_.size();
          if (have_new) decode(next);
        }
      }
      free_network(built_);
    } else {
      for (; next < offsets_.size(); next++) {
        decode(next);
        builder.add(ids_.data(), ids_.size());
      }
    }
    builder.finish();
    set_labels(net, builder.labels());
    built_ = net;
    built_words_bytes_ = builder.word_bytes();
    bytes_.release();
    offsets_.release();
    sorted_ = true;
  }
  NETWORK *take() {
    NETWORK *net = built_;
    built_ = nullptr;
    return net;
  }

 private:
  static NETWORK *fresh_network() {
    NETWORK *net = make_bare_network();
    net->start = make_state(nullptr, net);
    return net;
  }
  static void set_labels(NETWORK *net, PodArray<unsigned char> &used) {
    ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
    for (size_t id = 0; id < used.size(); id++)
      if (used[id]) sigma_add_to(static_cast<uint32_t>(id), labels);
    if (net->labels != nullptr) free_alph(net->labels);
    net->labels = labels;
  }

  PodArray<unsigned char> bytes_;  // the stored sequences, each ended by 0
  PodArray<uint32_t> offsets_;     // where each starts in bytes_
  PodArray<uint32_t> ids_;         // one sequence, EPSILON left out
  bool sorted_ = true;             // offsets_ are in order as stored
  bool streaming_ = true;          // every sequence so far came in order
  std::optional<DawgBuilder> live_;  // builds the sequences taken in order
  NETWORK *live_net_ = nullptr;      // the live builder's network
  NETWORK *built_ = nullptr;         // the network of the rounds so far
  uint64_t built_words_bytes_ = 0;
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
