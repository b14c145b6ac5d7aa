// Narrow copies: the packed form of networks whose search never branches.
//
// A network qualifies when no label reads nothing or OTHER on the input
// side, none writes **VECTOR_EPSILON** or _DET_EPSILON_, it has at most 256
// labels, no state has two arcs that read the same symbol, and (a copy
// made from its states) its states and arcs fit in 2^24 cells. Its
// depth-first search is then one walk: at every symbol at most one arc, at
// the end of the word at most one result, so the copy keeps no stamps,
// flags or frames.
//
// Cells (32 bits each, one array per copy made from a network's states):
// a state is a header cell, final in bit 0, bit 1 set when a direct index
// follows, its arc count from bit 2; then the direct index of a state with
// 12 to 254 arcs (a byte per label index: the place of the arc with that
// label + 1, 0 for none); then its arcs, each the index of its label in
// the copy's label table (bits 0-7) and the cell of its destination's
// header (bits 8-31). Label indices are numbered in the order of their
// input symbols and each state's arcs are sorted by index, hence by input
// symbol: a table per symbol gives the indices that read it, and the arc
// is found by index alone. The states lie in the order in which a
// depth-first walk from the start leaves them (the start after the states
// it reaches, the states it does not reach last), so that a word's states
// lie near each other.
//
// Copies read straight from a file keep their states in bytes instead, at
// any size, and take analysers too: labels that read nothing, and states
// that read a symbol on several arcs (lookup_narrow_file.cc).
#include <algorithm>
#include <cstring>

#include "calculus/match_rule.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "formats/net_file.h"
#include "formats/net_file_reader.h"
#include "formats/progress_bar.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/lookup_program.h"

using namespace lookup_narrow;

namespace {

constexpr uint32_t kNarrowFinal = 1;
constexpr uint32_t kNarrowIndexed = 2;
constexpr uint32_t kNarrowCountShift = 2;
// A state with this many arcs or more (and at most 254) gets a direct index.
constexpr uint32_t kIndexFrom = 12;
constexpr uint32_t kMaxIndexedArcs = 254;
constexpr uint32_t kMaxCells = 1u << 24;
constexpr uint32_t kNoArc = 0xffffffffu;  // no arc: a destination is below kMaxCells - 1
// The symbol table of a copy covers the symbols below this.
constexpr uint32_t kMaxSymbolTable = 1u << 16;

inline bool indexed_p(uint32_t arcs) { return arcs >= kIndexFrom && arcs <= kMaxIndexedArcs; }

constinit vantle::PodArray<Narrow *> narrows("LOOKUP_NARROW");
constinit const Narrow *last_found = nullptr;

}  // namespace

namespace lookup_narrow {

const Narrow *narrow_of(const NETWORK *net) {
  if (last_found != nullptr && last_found->net == net) return last_found;
  for (const Narrow *n : narrows)
    if (n->net == net) return last_found = n;
  return nullptr;
}

bool fill_label_tables(Narrow *n, const uint32_t *labels, uint32_t count, bool silent) {
  if (count > kMaxLabels) return false;
  // A list that names a label twice is the standard reader's, which
  // merges the two: here they would be two labels, and a state's arcs
  // with both would give their results twice.
  uint32_t ids[kMaxLabels];
  std::copy(labels, labels + count, ids);
  std::sort(ids, ids + count);
  if (std::adjacent_find(ids, ids + count) != ids + count) return false;
  extend_label_tables();
  const size_t known = lookup_label_tables.in_ids.size();
  constexpr uint8_t kReadsNothingOrOther = LOOKUP_IN_SILENT | LOOKUP_IN_FLAG | LOOKUP_IN_OTHER;
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t id = labels[i];
    if (id >= known) return false;
    const uint8_t kind = lookup_label_tables.kinds[id];
    const uint32_t in = lookup_label_tables.in_ids[id];
    const uint32_t out = lookup_label_tables.out_ids[id];
    // A label that reads nothing qualifies when asked: not the EPSILON
    // label itself, nor one that reads *ALTCHAIN*, which vectorizing folds.
    const uint32_t *side = lookup_engine_settings().input_side ? LABEL_MAP->lower_match : LABEL_MAP->upper_match;
    const bool reads_nothing =
        silent && kind == LOOKUP_IN_SILENT && in == EPSILON && id != EPSILON && side[id] == EPSILON;
    if (!reads_nothing && ((kind & kReadsNothingOrOther) || in < kFirstPlainSymbol)) return false;
    if (out == VECTOR_EPSILON || out == DET_EPSILON) return false;
    n->key[i] = in;
    if (vantle::match_writes_other_p(out))  // a pair writing OTHER: "?"
      n->written[i] = '?';
    else if (out == EPSILON || (kind & LOOKUP_OUT_FLAG))
      n->written[i] = EPSILON;
    else
      n->written[i] = out;
  }
  // The indices in input symbol order.
  uint8_t order[kMaxLabels];
  for (uint32_t i = 0; i < count; i++) order[i] = static_cast<uint8_t>(i);
  const uint32_t *key = n->key;
  std::stable_sort(order, order + count, [key](uint8_t a, uint8_t b) { return key[a] < key[b]; });
  uint32_t keys[kMaxLabels], written[kMaxLabels];
  for (uint32_t r = 0; r < count; r++) {
    keys[r] = n->key[order[r]];
    written[r] = n->written[order[r]];
    n->index_of[order[r]] = static_cast<uint8_t>(r);
  }
  memcpy(n->key, keys, count * sizeof(uint32_t));
  memcpy(n->written, written, count * sizeof(uint32_t));
  n->writes_input = std::equal(keys, keys + count, written);
  n->label_count = count;
  n->silent = 0;
  while (n->silent < count && n->key[n->silent] == EPSILON) n->silent++;
  n->reads_write_input = std::equal(keys + n->silent, keys + count, written + n->silent);
  n->branching = n->silent > 0;
  for (uint32_t r = 1; r < count; r++)
    if (n->key[r] == n->key[r - 1]) n->branching = 1;
  n->index_cells = (count + 3) / 4;
  const uint32_t limit = count > 0 ? n->key[count - 1] + 1 : 0;
  if (limit < kMaxSymbolTable) {
    n->first_index = static_cast<uint16_t *>(
        vantle_malloc((static_cast<size_t>(limit) + 1) * sizeof(uint16_t), "LOOKUP_NARROW_SYMBOLS"));
    for (uint32_t x = 0, r = 0; x <= limit; x++) {
      while (r < count && n->key[r] < x) r++;
      n->first_index[x] = static_cast<uint16_t>(r);
    }
    n->symbol_limit = limit;
  }
  return true;
}

Narrow *new_narrow(NETWORK *net) {
  auto *n = static_cast<Narrow *>(vantle_calloc(1, sizeof(Narrow), "LOOKUP_NARROW"));
  static uint64_t made = 0;
  n->net = net;
  n->serial = ++made;
  std::fill(n->tails, n->tails + sizeof n->tails / sizeof n->tails[0], UINT32_MAX);
  return n;
}

void make_narrow_bytes(Narrow *n, size_t size, size_t mapped_from) {
  // A copy is written through as it is made, and the first store to each
  // small page costs far more than the store: mapped on its own, its whole
  // 2 MiB stretches take huge pages instead, and so does a last stretch
  // that it fills at least half of (the rest of that stretch, less than
  // the copy, is all the memory it costs).
  constexpr size_t kStretch = size_t{2} << 20;
  const size_t mapped = size % kStretch >= kStretch / 2 ? (size / kStretch + 1) * kStretch : size;
  n->bytes = size >= mapped_from ? static_cast<uint8_t *>(vantle_map_block(mapped)) : nullptr;
  n->mapped_bytes = n->bytes != nullptr ? mapped : 0;
  if (n->bytes == nullptr) n->bytes = static_cast<uint8_t *>(vantle_malloc(size, "LOOKUP_NARROW_BYTES"));
}

void free_narrow(Narrow *n) {
  if (n == nullptr) return;
  vantle_free(n->cells);
  if (n->mapped_bytes != 0)
    vantle_unmap_block(n->bytes, n->mapped_bytes);
  else
    vantle_free(n->bytes);
  vantle_free(n->first_index);
  vantle_free(n);
}

size_t narrow_count(void) { return narrows.size(); }

Narrow *narrow_at(size_t i) { return narrows[i]; }

void keep_narrow(Narrow *n) {
  drop_narrow_network(n->net);  // a copy left by a network freed at this address
  narrows.push(n);
}

void drop_narrow_at(size_t i) {
  if (last_found == narrows[i]) last_found = nullptr;
  free_narrow(narrows[i]);
  narrows[i] = narrows.back();
  narrows.pop();
}

namespace {

// print_narrow_result where the ids must grow or a search's results are
// being kept.
[[gnu::noinline]] void print_narrow_result_noted(int32_t end, int32_t dst) {
  if (dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst)) {
    lookup_warn_cut();
    return;
  }
  LOOKUP_ID_SEQUENCE[dst] = LOOKUP_ID_END;
  const bool noted = note_narrow_result(dst);
  if (LOOKUP_print_result_fn != nullptr) LOOKUP_print_result_fn(LOOKUP_ID_SEQUENCE + end + 1);
  if (noted) resume_noting();
}

}  // namespace

void print_narrow_result(int32_t end, int32_t dst) {
  if (dst >= LOOKUP_ID_SEQUENCE_SIZE || noting_results) {
    print_narrow_result_noted(end, dst);
    return;
  }
  // Most results: the printer's at once.
  LOOKUP_ID_SEQUENCE[dst] = LOOKUP_ID_END;
  if (LOOKUP_print_result_fn != nullptr) LOOKUP_print_result_fn(LOOKUP_ID_SEQUENCE + end + 1);
}

namespace {

// read_input_end where the copy has no table of label indices by symbol.
[[gnu::noinline]] int32_t read_input_end_searched(const Narrow *n) {
  const SymbolRanges ranges(n);
  const LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
  int32_t end = 0;
  for (; ids[end] != LOOKUP_ID_END; end++) {
    uint32_t lo = 0, hi = 0;
    ranges.of(ids[end], &lo, &hi);
    if (lo < n->silent || hi == lo) return -1;
  }
  return end;
}

}  // namespace

int32_t read_input_end(const Narrow *n) {
  // The symbols' label indices from the copy's table, where it has one
  // (most copies do), in a loop of their own.
  const uint16_t *const first = n->first_index;
  if (first == nullptr) return read_input_end_searched(n);
  const uint32_t limit = n->symbol_limit, silent = n->silent;
  const LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
  int32_t end = 0;
  for (; ids[end] != LOOKUP_ID_END; end++) {
    const uint32_t x = ids[end];
    if (x >= limit || first[x] < silent || first[x + 1] == first[x]) return -1;
  }
  return end;
}

bool CopyStates::next() {
  at_ = next_at_;
  if (at_ >= n_->byte_count) return false;
  const uint8_t *state = n_->bytes + at_;
  const uint32_t header = state[0];
  next_at_ = at_ + bytes_at(n_->destination_bytes, state);
  labels_ = at_;
  if (header & (kChain | kHop)) {
    final_ = false;
    count_ = 1;
    chain_ = (header & kChain) != 0;
    next_ = chain_;
    targets_ = at_ + 1;
    return true;
  }
  const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
  final_ = (header & 1u) != 0;
  count_ = (header >> 2) + (wide != 0 ? state[1] : 0);
  chain_ = false;
  // In a copy whose search branches, bit 1 of a state with two arcs or
  // more says that it is plain: every arc has its destination.
  next_ = (header & 2u) != 0 && !(n_->branching && count_ >= 2);
  labels_ = at_ + 1 + wide;
  targets_ = labels_ + count_;
  next_at_ = targets_ + n_->destination_bytes * (count_ - (next_ ? 1 : 0));
  return true;
}

uint32_t CopyStates::label(uint32_t i) const {
  const uint32_t byte = n_->bytes[labels_ + i];
  return labels_ != at_ ? byte : byte & (chain_ ? kChain - 1 : kHop - 1);
}

uint32_t CopyStates::destination(uint32_t i) const {
  if (next_ && i == 0) return next_at_;
  const uint8_t *at = n_->bytes + targets_ + n_->destination_bytes * (i - (next_ ? 1 : 0));
  return n_->destination_bytes == 4 ? destination_at<4>(at) : destination_at<3>(at);
}

namespace {

// Per label index, the first index that reads its symbol (indices are
// numbered in the order of their symbols): two indices read one symbol
// when their first indices are one. Returns whether any two indices that
// read something read one symbol.
bool first_of_symbol(const Narrow *n, uint8_t first[kMaxLabels]) {
  bool shared = false;
  for (uint32_t r = 0; r < n->label_count; r++) {
    const bool same = r > 0 && n->key[r] == n->key[r - 1];
    first[r] = static_cast<uint8_t>(same ? first[r - 1] : r);
    shared |= same && r > n->silent;
  }
  return shared;
}

// Whether the arcs of a state whose search branches make it plain (see
// mark_states): `first` from first_of_symbol, `shared` its answer. The
// tails that its arcs reading nothing lead to are kept in n->tails.
bool plain_arcs(Narrow *n, const uint8_t *labels, const uint8_t *targets, uint32_t count,
                const uint8_t first[kMaxLabels], bool shared) {
  const uint32_t width = n->destination_bytes;
  uint64_t seen[kMaxLabels / 64] = {};  // the first indices of the symbols read
  bool plain = true;
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t label = labels[i];
    if (label < n->silent) {  // a tail, or else the symbol may be read past it
      const uint8_t *at = targets + width * i;
      uint32_t tail[kTailStates], leaf = 0;
      const uint32_t to = width == 3 ? destination_at<3>(at) : destination_at<4>(at);
      const uint32_t steps = width == 3 ? tail_from<3>(n->bytes, to, n->silent, tail, &leaf)
                                        : tail_from<4>(n->bytes, to, n->silent, tail, &leaf);
      if (steps == kNoTail) {
        plain = false;
      } else {
        n->tails[tail_slot(to)] = to;
      }
    } else if (shared) {
      const uint32_t f = first[label];
      if ((seen[f >> 6] >> (f & 63)) & 1u) plain = false;
      seen[f >> 6] |= uint64_t{1} << (f & 63);
    }
  }
  return plain;
}

}  // namespace

void mark_states(Narrow *n, uint32_t states, uint32_t dense) {
  const uint32_t width = n->destination_bytes;
  uint8_t first[kMaxLabels];
  const bool shared = first_of_symbol(n, first);
  struct Arc {
    uint8_t label;
    uint8_t to[4];
  };
  vantle::PodArray<Arc> arcs("LOOKUP_NARROW_SORT");
  uint32_t at = 0;
  for (uint32_t s = 0; s < states; s++) {
    uint8_t *state = n->bytes + at;
    at += bytes_at(width, state);
    const uint32_t header = state[0];
    if (header >= kHop) continue;
    const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
    const uint32_t count = (header >> 2) + (wide ? state[1] : 0);
    if (count < 2) continue;
    uint8_t *labels = state + 1 + wide, *targets = labels + count;
    if (dense > 0 && count >= dense) {
      arcs.resize(count);
      for (uint32_t i = 0; i < count; i++) {
        arcs[i].label = labels[i];
        memcpy(arcs[i].to, targets + width * i, 4);
      }
      std::stable_sort(arcs.begin(), arcs.end(), [](const Arc &a, const Arc &b) { return a.label < b.label; });
      for (uint32_t i = 0; i < count; i++) {
        labels[i] = arcs[i].label;
        for (uint32_t b = 0; b < width; b++) targets[width * i + b] = arcs[i].to[b];
      }
    }
    const bool plain = plain_arcs(n, labels, targets, count, first, shared);
    if (plain) state[0] = static_cast<uint8_t>(header | 2u);
  }
  n->sorted_from = dense;
}

}  // namespace lookup_narrow

namespace {

// ---------------------------------------------------------------------------
// Copies of networks in memory.

constexpr uint16_t kNoIndex = 0xffff;
constexpr uint32_t kUnseen = 0xffffffffu;  // a state not reached yet
constexpr uint32_t kOnPath = 0xfffffffeu;  // a state on the walk's path, not written yet
constexpr uint32_t kKnown = 0xffffffffu;   // a waiting arc whose destination cell is in its word

// What the walk needs to know of a network's labels: per label id and per
// vector position, the index of its label in the copy (kNoIndex: none).
struct LabelIndices {
  const vantle::PodArray<uint16_t> *index_of;
  const vantle::PodArray<uint16_t> *position_index;
  uint32_t positions;
  bool vectors;  // whether the network has arc vectors
};

// A state of the walk's path: the state, its next arc or vector position,
// its number and where its arcs start among the waiting arcs.
struct Frame {
  const STATE *state;
  const ARC *arc;
  uint32_t position;
  uint32_t number;
  uint32_t base;
};

// An arc waiting for its state to be written: the index of its label in
// the copy and (bits 8-31) its destination's header cell; or, while that
// cell is not known, the destination's number in `to`.
struct Waiting {
  uint32_t word;
  uint32_t to;
};

// The next arc of the frame's vectorized state, in vector order: the index
// of its label in the copy and its destination; false after the last.
inline bool next_vector_arc(Frame *f, const LabelIndices &labels, uint32_t *index, STATE **destination) {
  STATE *const *destinations = f->state->vector->destinations;
  while (f->position < labels.positions) {
    const uint32_t p = f->position++;
    if (destinations[p] != nullptr) {
      *index = (*labels.position_index)[p];
      *destination = destinations[p];
      return true;
    }
  }
  return false;
}

// Builds a copy from a network's states in one walk, depth first from the
// start, arc by arc, so that the arcs are read in the order a network read
// from a file keeps them in memory; the states the start does not reach
// follow in list order. A state is written when the walk leaves it, after
// the states it leads to first (a word's states near each other, the start
// last); an arc back to a state on the path gets its cell at the end.
// States are numbered by their place in the list: by their address when
// they lie in one run of cells in list order (as a network read from a
// file has them), else through their client words.
class Builder {
 public:
  Builder(Narrow *n, NETWORK *net, const LabelIndices &labels) : n_(n), net_(net), labels_(labels) {}
  ~Builder() { vantle_free(cells_); }

  bool build() {
    if (!number_states()) return false;
    place_.resize(count_);
    place_.fill(kUnseen);
    // Room for the states and the arcs the network counts; more as needed.
    reserve(std::min<size_t>(static_cast<size_t>(count_) + static_cast<size_t>(std::max(net_->num_arcs, 0)) + 1,
                             kMaxCells - 1));
    uint32_t start = 0;
    if (net_->start != nullptr && (!number_of(net_->start, &start) || !walk(net_->start, start, true))) return false;
    for (uint32_t k = 0; k < count_; k++)
      if (place_[k] == kUnseen && !walk(state_at(k), k, false)) return false;
    for (const Waiting &w : back_)  // every state is written now
      cells_[w.word] |= place_[w.to] << 8;
    n_->cells = static_cast<uint32_t *>(
        vantle_realloc(cells_, static_cast<size_t>(used_) * sizeof(uint32_t) + 1, "LOOKUP_NARROW_CELLS"));
    cells_ = nullptr;
    n_->cell_count = used_;
    if (net_->start != nullptr) {
      n_->start = place_[start];
      n_->has_start = 1;
    }
    return true;
  }

  // The client words hold the state numbers when the states are not in
  // one run: cleared here.
  void clear_numbers() {
    if (!list_.empty())
      for (STATE *s = net_->states; s != nullptr; s = s->next) s->client = nullptr;
  }

 private:
  bool number_states() {
    const auto first = reinterpret_cast<uintptr_t>(net_->states);
    bool run = true;
    count_ = 0;
    for (STATE *s = net_->states; s != nullptr; s = s->next) {
      if (count_ >= kMaxCells) return false;  // a state takes a cell at least
      run = run && reinterpret_cast<uintptr_t>(s) == first + count_ * sizeof(STATE);
      if (s->client != nullptr) s->client = nullptr;
      count_++;
    }
    first_ = net_->states;
    if (run) return true;
    list_.reserve(count_);
    for (STATE *s = net_->states; s != nullptr; s = s->next) {
      s->client_number = static_cast<intptr_t>(list_.size());
      list_.push(s);
    }
    return true;
  }

  STATE *state_at(uint32_t k) const { return list_.empty() ? first_ + k : list_[k]; }

  // The number of one of the network's states; false for a state that is
  // not one of them.
  bool number_of(const STATE *s, uint32_t *k) const {
    if (list_.empty()) {
      const uintptr_t offset = reinterpret_cast<uintptr_t>(s) - reinterpret_cast<uintptr_t>(first_);
      if (offset % sizeof(STATE) != 0 || offset / sizeof(STATE) >= count_) return false;
      *k = static_cast<uint32_t>(offset / sizeof(STATE));
      return true;
    }
    const auto k_ = static_cast<size_t>(s->client_number);
    if (s->client_number < 0 || k_ >= list_.size() || list_[k_] != s) return false;
    *k = static_cast<uint32_t>(k_);
    return true;
  }

  bool enter(const STATE *s, uint32_t k) {
    if ((s->flags & STATE_VECTORIZED) && !labels_.vectors) return false;
    place_[k] = kOnPath;
    path_.push({s, (s->flags & STATE_VECTORIZED) ? nullptr : s->arcs, 0, k, static_cast<uint32_t>(waiting_.size())});
    return true;
  }

  // What the walk does with an arc: goes on, descends into its destination
  // (not reached yet), or gives up on the copy.
  enum class Step { kNext, kDescend, kFail };

  // Puts an arc among the waiting arcs: with its destination's cell when
  // that state is written, else with its number (to be filled when the
  // state that is descended into is written, or at the end).
  Step take(uint32_t index, const STATE *d, bool descend, uint32_t *to) {
    if (index == kNoIndex || d == nullptr || !number_of(d, to)) return Step::kFail;
    const uint32_t place = place_[*to];
    if (place < kOnPath) {
      waiting_.push({index | (place << 8), kKnown});
      return Step::kNext;
    }
    if (place == kUnseen && descend) {
      waiting_.push({index, kKnown});
      return Step::kDescend;
    }
    waiting_.push({index, *to});
    return Step::kNext;
  }

  // Walks from the state (descend: into the states not reached yet) and
  // writes the states it enters.
  bool walk(const STATE *from, uint32_t k, bool descend) {
    if (!enter(from, k)) return false;
    const uint16_t *index_of = labels_.index_of->data();
    const size_t labels = labels_.index_of->size();
    while (!path_.empty()) {
      Frame *f = &path_.back();
      Step step = Step::kNext;
      uint32_t to = 0;
      const STATE *d = nullptr;
      if (f->state->flags & STATE_VECTORIZED) {
        uint32_t index = 0;
        STATE *next = nullptr;
        while (step == Step::kNext && next_vector_arc(f, labels_, &index, &next)) step = take(index, d = next, descend, &to);
      } else {
        const ARC *arc = f->arc;
        while (step == Step::kNext && arc != nullptr) {
          const uint32_t l = arc_label(arc);
          d = arc->destination;
          arc = arc->next;
          step = take(l < labels ? index_of[l] : kNoIndex, d, descend, &to);
        }
        f->arc = arc;
      }
      if (step == Step::kFail) return false;
      if (step == Step::kDescend) {
        if (!enter(d, to)) return false;
        continue;
      }
      const Frame done = path_.pop();
      uint32_t cell = 0;
      if (!write_state(done, &cell)) return false;
      if (!path_.empty()) waiting_.back().word |= cell << 8;  // the arc that led to it
    }
    return true;
  }

  // Writes a state whose arcs wait from f.base on: its header, its direct
  // index and its arcs sorted by label index; its header cell in *cell.
  // False when two of its arcs read one symbol or the copy grows too big.
  // Builders and files often keep a state's arcs in the reverse order of
  // their labels: the arcs are written turned round and checked as they
  // go, and sorted and written again only when that was not their order.
  bool write_state(const Frame &f, uint32_t *cell) {
    Waiting *first = waiting_.data() + f.base, *last = waiting_.data() + waiting_.size();
    const auto count = static_cast<uint32_t>(last - first);
    const bool indexed = indexed_p(count);
    const uint32_t index = indexed ? n_->index_cells : 0;
    const uint64_t size = 1 + uint64_t{index} + count;
    if (used_ + size >= kMaxCells || !reserve(used_ + size)) return false;
    const uint32_t at = used_;
    cells_[at] = (count << kNarrowCountShift) | (indexed ? kNarrowIndexed : 0) | (final_state_p(f.state) ? kNarrowFinal : 0);
    uint32_t *arcs = cells_ + at + 1 + index;
    const size_t back_mark = back_.size();
    const uint32_t *const key = n_->key;
    bool in_order = true;   // label indices strictly ascending
    bool repeated = false;  // two arcs next to each other read one symbol
    // Writes the arcs, the j-th from arc_at(j), noting the above.
    auto put = [&](auto arc_at) {
      in_order = true;
      repeated = false;
      for (uint32_t j = 0; j < count; j++) {
        const Waiting &w = arc_at(j);
        arcs[j] = w.word;
        if (w.to != kKnown) back_.push({at + 1 + index + j, w.to});
        if (j > 0) {
          const uint32_t now = arcs[j] & 0xffu, before = arcs[j - 1] & 0xffu;
          in_order &= now > before;
          repeated |= key[now] == key[before];
        }
      }
    };
    put([last](uint32_t j) -> const Waiting & { return last[-1 - static_cast<ptrdiff_t>(j)]; });
    if (!in_order) {
      back_.resize(back_mark);
      auto by_index = [](const Waiting &a, const Waiting &b) { return (a.word & 0xffu) < (b.word & 0xffu); };
      if (count <= 16) {
        for (Waiting *w = first + 1; w < last; w++)
          for (Waiting *v = w; v > first && by_index(*v, v[-1]); v--) std::swap(*v, v[-1]);
      } else {
        std::sort(first, last, by_index);
      }
      put([first](uint32_t j) -> const Waiting & { return first[j]; });
    }
    if (repeated) return false;
    if (indexed) {  // per label index, the place of its arc + 1
      memset(cells_ + at + 1, 0, index * sizeof(uint32_t));
      auto *bytes = reinterpret_cast<uint8_t *>(cells_ + at + 1);
      for (uint32_t j = 0; j < count; j++) bytes[arcs[j] & 0xffu] = static_cast<uint8_t>(j + 1);
    }
    used_ = static_cast<uint32_t>(at + size);
    place_[f.number] = at;
    waiting_.resize(f.base);
    *cell = at;
    return true;
  }

  bool reserve(size_t cells) {
    if (cells <= capacity_) return true;
    size_t capacity = std::max<size_t>(cells, capacity_ + capacity_ / 2);
    capacity = std::min<size_t>(capacity, kMaxCells);
    if (capacity < cells) return false;
    cells_ = static_cast<uint32_t *>(vantle_realloc(cells_, capacity * sizeof(uint32_t) + 1, "LOOKUP_NARROW_CELLS"));
    capacity_ = capacity;
    return true;
  }

  Narrow *n_;
  NETWORK *net_;
  const LabelIndices &labels_;
  STATE *first_ = nullptr;  // the first state: the run's start when list_ is empty
  uint32_t count_ = 0;      // the states
  vantle::PodArray<STATE *> list_{"LOOKUP_NARROW_LIST"};     // the states by number, when not in one run
  vantle::PodArray<uint32_t> place_{"LOOKUP_NARROW_PLACE"};  // per state number: its header cell, or kUnseen, kOnPath
  vantle::PodArray<Frame> path_{"LOOKUP_NARROW_PATH"};
  vantle::PodArray<Waiting> waiting_{"LOOKUP_NARROW_WAITING"};
  vantle::PodArray<Waiting> back_{"LOOKUP_NARROW_BACK"};  // arcs whose cell waits for a state: (cell, number)
  uint32_t *cells_ = nullptr;
  size_t capacity_ = 0;
  uint32_t used_ = 0;
};

bool narrow_from_states(Narrow *n, NETWORK *net) {
  if (net->labels == nullptr || net->labels->type != ALPH_LABEL_FORM) return false;
  if (!fill_label_tables(n, net->labels->items, static_cast<uint32_t>(net->labels->len), false)) return false;
  // Per label id: the index of its label in the copy.
  vantle::PodArray<uint16_t> index_of("LOOKUP_NARROW_INDEX");
  index_of.resize(lookup_label_tables.in_ids.size());
  index_of.fill(kNoIndex);
  for (int32_t i = 0; i < net->labels->len; i++) index_of[net->labels->items[i]] = n->index_of[i];
  // Arc vectors: per position, the index of its label.
  const bool vectors = (net->flags & NET_HAS_ARC_VECTORS) != 0;
  const uint32_t positions = vectors && net->vectorized_label_count > 0 ? net->vectorized_label_count : 0;
  vantle::PodArray<uint16_t> position_index("LOOKUP_NARROW_POSITIONS");
  position_index.resize(positions);
  position_index.fill(kNoIndex);
  if (positions > 0 && net->compacted_labels != nullptr)
    for (int32_t l = 0; l < net->compacted_labels->len; l++) {
      const uint32_t p = net->compacted_labels->items[l];
      if (p < positions && static_cast<size_t>(l) < index_of.size()) position_index[p] = index_of[l];
    }
  const LabelIndices labels{&index_of, &position_index, positions, vectors};
  Builder builder(n, net, labels);
  const bool fits = builder.build();
  builder.clear_numbers();
  return fits;
}

}  // namespace

bool make_narrow_network(NETWORK *net) {
  if (net == nullptr || narrow_of(net) != nullptr) return narrow_of(net) != nullptr;
  if (net->flags & (NET_COMPACTED | NET_VIRTUAL | NET_REDUCED_LABELSET)) return false;
  Narrow *n = new_narrow(net);
  if (!narrow_from_states(n, net)) {
    free_narrow(n);
    return false;
  }
  narrows.push(n);
  return true;
}

bool network_narrow_p(const NETWORK *net) { return narrow_of(net) != nullptr; }

bool network_stateless_p(const NETWORK *net) {
  const Narrow *n = narrow_of(net);
  return n != nullptr && n->stateless;
}

void drop_narrow_network(const NETWORK *net) {
  for (size_t i = 0; i < narrows.size(); i++)
    if (narrows[i]->net == net) {
      drop_narrow_at(i);
      return;
    }
}

void free_narrow_networks(bool stateless_too) {
  forget_walks_under_way();
  for (size_t i = narrows.size(); i-- > 0;)
    if (stateless_too || !narrows[i]->stateless) drop_narrow_network(narrows[i]->net);
  if (narrows.empty()) narrows.release();
}

namespace {

// The arc among [arcs, end) (sorted by label index) whose index is in
// [lo, hi), or kNoArc.
inline uint32_t find_arc(const uint32_t *arcs, const uint32_t *end, uint32_t lo, uint32_t hi) {
  while (end - arcs > 8) {  // binary search down to a few, then a scan
    const uint32_t *mid = arcs + (end - arcs) / 2;
    if ((*mid & 0xffu) < lo)
      arcs = mid + 1;
    else
      end = mid + 1;
  }
  for (; arcs < end; arcs++) {
    const uint32_t index = *arcs & 0xffu;
    if (index >= lo) return index < hi ? *arcs : kNoArc;
  }
  return kNoArc;
}

}  // namespace

bool search_narrow(NV *strategy) {
  if (strategy->len != 1) return false;
  const Narrow *n = narrow_of(strategy->nets[0]);
  if (n == nullptr) return false;
  if (!n->has_start) return true;
  if (n->bytes != nullptr) return search_bytes(n);
  const uint32_t *cells = n->cells;
  LOOKUP_ID *ids = LOOKUP_ID_SEQUENCE;
  int32_t end = 0;
  while (ids[end] != LOOKUP_ID_END) end++;
  int32_t dst = end + 1;
  uint32_t at = n->start;
  const SymbolRanges ranges(n);
  for (int32_t src = 0; src < end; src++) {
    uint32_t lo = 0, hi = 0;
    ranges.of(ids[src], &lo, &hi);
    uint32_t arc = kNoArc;
    const uint32_t header = cells[at];
    const uint32_t *arcs = cells + at + 1;
    if (header & kNarrowIndexed) {
      const auto *index = reinterpret_cast<const uint8_t *>(arcs);
      arcs += n->index_cells;
      for (uint32_t r = lo; r < hi && arc == kNoArc; r++)
        if (index[r] != 0) arc = arcs[index[r] - 1];
    } else {
      arc = find_arc(arcs, arcs + (header >> kNarrowCountShift), lo, hi);
    }
    if (arc == kNoArc) return true;
    const uint32_t out = n->written[arc & 0xffu];
    if (out != EPSILON) {
      if (dst >= LOOKUP_ID_SEQUENCE_SIZE) {
        if (!grow_id_sequence(dst)) {
          lookup_warn_cut();
          return true;
        }
        ids = LOOKUP_ID_SEQUENCE;
      }
      ids[dst++] = static_cast<LOOKUP_ID>(out);
    }
    at = arc >> 8;
  }
  if (!(cells[at] & kNarrowFinal)) return true;
  print_narrow_result(end, dst);
  return true;
}
