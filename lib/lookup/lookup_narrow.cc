// Narrow copies: the packed form of networks whose search never branches.
//
// A network qualifies when no label reads nothing or OTHER on the input
// side, none writes **VECTOR_EPSILON** or _DET_EPSILON_, it has at most 256
// labels, no state has two arcs that read the same symbol, and its states
// and arcs fit in 2^24 cells. Its depth-first search is then one walk: at
// every symbol at most one arc, at the end of the word at most one result,
// so the copy keeps no stamps, flags or frames.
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
// is found by index alone. The states lie in the order of a depth-first
// walk from the start (the start in cell 0, the states it does not reach
// last), so that a word's states lie near each other.
//
// Bytes (one array per copy read straight from a file, where memory
// counts): the states lie in the order they are numbered, one after the
// other. A state is
//   a header byte: final in bit 0; in bit 1 whether arc slot 0 leads to the
//     state that follows this one; its arc count from bit 2, or 63 and the
//     count less 63 in a second byte;
//   one byte per arc: its label index (as in cells: in input symbol order);
//   three bytes per arc but the one in slot 0 when bit 1 says so: the
//     offset of its destination, least significant byte first.
// In a file's depth-first order most states are followed by a state that
// they lead to: on word lists a quarter of the arcs need no destination.
//
// The file reader takes reader slot 2 while the lookup program reads a
// lexicon file: a record that qualifies is read twice from its arc
// section (once to count each state's arcs, once to place them), into the
// copy only; its network keeps its labels, sigma and properties but no
// states. Any other record, or one the first reading finds anything wrong
// with, is read again from the start of its arc section by the standard
// reader, which reports what is wrong as it always does.
#include <algorithm>
#include <cstring>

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
#include "lib/lookup/lookup_program.h"

namespace {

constexpr uint32_t kNarrowFinal = 1;
constexpr uint32_t kNarrowIndexed = 2;
constexpr uint32_t kNarrowCountShift = 2;
// A state with this many arcs or more (and at most 254) gets a direct index.
constexpr uint32_t kIndexFrom = 12;
constexpr uint32_t kMaxIndexedArcs = 254;
constexpr uint32_t kMaxCells = 1u << 24;
constexpr uint32_t kMaxLabels = 256;
constexpr uint32_t kFirstPlainSymbol = DET_EPSILON + 1;
constexpr uint32_t kNoArc = 0xffffffffu;  // no arc: a destination is below kMaxCells - 1
// The symbol table of a copy covers the symbols below this.
constexpr uint32_t kMaxSymbolTable = 1u << 16;

struct Narrow {
  NETWORK *net;
  uint32_t *cells;
  uint32_t cell_count;
  uint8_t *bytes;                // a copy read from a file: its bytes, instead of cells
  uint32_t byte_count;
  uint32_t start;                // cell of the start state's header
  uint8_t has_start;
  uint8_t stateless;             // read straight from a file: the network has no states
  uint32_t label_count;
  // Label indices are numbered in the order of their input symbols, so
  // that arcs sorted by index are sorted by symbol.
  uint32_t key[kMaxLabels];      // per label index: its input symbol
  uint32_t written[kMaxLabels];  // per label index: the symbol it writes, EPSILON for none
  uint8_t index_of[kMaxLabels];  // per place in the network's labels: its label index
  // Per symbol x below symbol_limit: the first label index whose input
  // symbol is x or more (symbol_limit + 1 entries); null when the symbols
  // reach kMaxSymbolTable.
  uint16_t *first_index;
  uint32_t symbol_limit;
  uint32_t index_cells;           // cells of a direct index: a byte per label index
};

inline bool indexed_p(uint32_t arcs) { return arcs >= kIndexFrom && arcs <= kMaxIndexedArcs; }

constinit vantle::PodArray<Narrow *> narrows("LOOKUP_NARROW");
constinit const Narrow *last_found = nullptr;

const Narrow *narrow_of(const NETWORK *net) {
  if (last_found != nullptr && last_found->net == net) return last_found;
  for (const Narrow *n : narrows)
    if (n->net == net) return last_found = n;
  return nullptr;
}

// The label tables of a copy, from the network's labels in label form;
// false when a label does not qualify.
bool fill_label_tables(Narrow *n, const uint32_t *labels, uint32_t count) {
  if (count > kMaxLabels) return false;
  extend_label_tables();
  const size_t known = lookup_label_tables.in_ids.size();
  constexpr uint8_t kReadsNothingOrOther = LOOKUP_IN_SILENT | LOOKUP_IN_FLAG | LOOKUP_IN_OTHER;
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t id = labels[i];
    if (id >= known) return false;
    const uint8_t kind = lookup_label_tables.kinds[id];
    const uint32_t in = lookup_label_tables.in_ids[id];
    const uint32_t out = lookup_label_tables.out_ids[id];
    if ((kind & kReadsNothingOrOther) || in < kFirstPlainSymbol) return false;
    if (out == VECTOR_EPSILON || out == DET_EPSILON) return false;
    n->key[i] = in;
    if (out == OTHER)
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
  n->label_count = count;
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
  n->net = net;
  return n;
}

void free_narrow(Narrow *n) {
  if (n == nullptr) return;
  vantle_free(n->cells);
  vantle_free(n->bytes);
  vantle_free(n->first_index);
  vantle_free(n);
}

// Lays out the states, given each state's arc count in bits 0-29 of
// slots[s] and its finality in bit 30: writes every header (and empty
// direct index) and leaves in slots[s] the cell of the state's first arc.
// False when the copy would pass kMaxCells.
bool lay_out(Narrow *n, uint32_t *slots, uint32_t states, uint64_t arcs) {
  uint64_t total = states + arcs;
  for (uint32_t s = 0; s < states; s++)
    if (indexed_p(slots[s] & 0x3fffffffu)) total += n->index_cells;
  if (total >= kMaxCells) return false;
  n->cell_count = static_cast<uint32_t>(total);
  n->cells = static_cast<uint32_t *>(vantle_malloc(static_cast<size_t>(n->cell_count) * sizeof(uint32_t) + 1,
                                                   "LOOKUP_NARROW_CELLS"));
  uint32_t at = 0;
  for (uint32_t s = 0; s < states; s++) {
    const uint32_t count = slots[s] & 0x3fffffffu;
    const bool indexed = indexed_p(count);
    n->cells[at] = (count << kNarrowCountShift) | (indexed ? kNarrowIndexed : 0) | ((slots[s] >> 30) & 1u);
    const uint32_t index = indexed ? n->index_cells : 0;
    memset(n->cells + at + 1, 0, index * sizeof(uint32_t));
    slots[s] = at + 1 + index;
    at += 1 + index + count;
  }
  return at == n->cell_count;
}

// After every arc was placed as (place in the network's labels |
// destination number << 8), slots[s] is the cell after state s's last arc:
// turns the places into label indices and the numbers into header cells,
// sorts each state's arcs by input symbol and fills the direct indexes.
// False when a state has two arcs that read the same symbol.
bool settle_arcs(Narrow *n, const uint32_t *slots, uint32_t states) {
  uint32_t *cells = n->cells;
  const uint32_t *key = n->key;
  const uint8_t *index_of = n->index_of;
  for (uint32_t s = 0, at = 0; s < states; s++) {
    const uint32_t count = cells[at] >> kNarrowCountShift;
    const uint32_t index = (cells[at] & kNarrowIndexed) ? n->index_cells : 0;
    uint32_t *first = cells + at + 1 + index, *last = first + count;
    for (uint32_t *arc = first; arc < last; arc++) {
      const uint32_t to = *arc >> 8;
      *arc = index_of[*arc & 0xffu] | ((to == 0 ? 0 : slots[to - 1]) << 8);
    }
    if (count > 1) {
      std::sort(first, last, [](uint32_t a, uint32_t b) { return (a & 0xffu) < (b & 0xffu); });
      for (uint32_t *arc = first + 1; arc < last; arc++)
        if (key[*arc & 0xffu] == key[arc[-1] & 0xffu]) return false;
    }
    if (index > 0) {  // per label index, the place of its arc + 1
      auto *bytes = reinterpret_cast<uint8_t *>(cells + at + 1);
      for (uint32_t j = 0; j < count; j++) bytes[first[j] & 0xffu] = static_cast<uint8_t>(j + 1);
    }
    at += 1 + index + count;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Copies of networks in memory.

// The destinations of a state's arcs, in arc or vector order.
template <class Fn>
void for_each_destination(const STATE *s, uint32_t positions, Fn fn) {
  if (s->flags & STATE_VECTORIZED) {
    for (uint32_t p = 0; p < positions; p++)
      if (s->vector->destinations[p] != nullptr) fn(s->vector->destinations[p]);
    return;
  }
  for (const ARC *arc = s->arcs; arc != nullptr; arc = arc->next)
    if (arc->destination != nullptr) fn(arc->destination);
}

// The states in the order the copy lays them out: depth first from the
// start, a state's arcs followed in their order, as a network file's arc
// section has them (a word's states near each other, the start in cell 0);
// then the states the start does not reach, in list order. Uses the client
// words.
void walk_order(NETWORK *net, uint32_t positions, vantle::PodArray<STATE *> *order) {
  vantle::PodArray<STATE *> list("LOOKUP_NARROW_LIST");
  for (STATE *s = net->states; s != nullptr; s = s->next) {
    s->client_number = static_cast<intptr_t>(list.size());
    list.push(s);
  }
  vantle::PodArray<uint8_t> placed("LOOKUP_NARROW_PLACED");
  placed.resize_zeroed(list.size());
  // Whether a state is one of the network's and not placed yet (an arc
  // that leads elsewhere is refused later).
  auto open = [&](const STATE *s) {
    const auto k = static_cast<size_t>(s->client_number);
    return s->client_number >= 0 && k < list.size() && list[k] == s && !placed[k];
  };
  order->clear();
  vantle::PodArray<STATE *> todo("LOOKUP_NARROW_TODO");
  vantle::PodArray<STATE *> next("LOOKUP_NARROW_NEXT");
  if (net->start != nullptr && open(net->start)) todo.push(net->start);
  while (!todo.empty()) {
    STATE *s = todo.pop();
    if (!open(s)) continue;
    placed[static_cast<size_t>(s->client_number)] = 1;
    order->push(s);
    next.clear();
    for_each_destination(s, positions, [&](STATE *d) {
      if (open(d)) next.push(d);
    });
    for (size_t j = next.size(); j-- > 0;) todo.push(next[j]);
  }
  for (size_t k = 0; k < list.size(); k++)
    if (!placed[k]) order->push(list[k]);
}

bool narrow_from_states(Narrow *n, NETWORK *net) {
  if (net->labels == nullptr || net->labels->type != ALPH_LABEL_FORM) return false;
  if (!fill_label_tables(n, net->labels->items, static_cast<uint32_t>(net->labels->len))) return false;
  // Per label id: its index in the labels.
  vantle::PodArray<uint16_t> index_of("LOOKUP_NARROW_INDEX");
  index_of.resize(lookup_label_tables.in_ids.size());
  index_of.fill(0xffff);
  for (int32_t i = 0; i < net->labels->len; i++) index_of[net->labels->items[i]] = static_cast<uint16_t>(i);
  // Arc vectors: per position, its label's index.
  const bool vectors = (net->flags & NET_HAS_ARC_VECTORS) != 0;
  const uint32_t positions = vectors && net->vectorized_label_count > 0 ? net->vectorized_label_count : 0;
  vantle::PodArray<uint16_t> position_index("LOOKUP_NARROW_POSITIONS");
  position_index.resize(positions);
  position_index.fill(0xffff);
  if (positions > 0 && net->compacted_labels != nullptr)
    for (int32_t l = 0; l < net->compacted_labels->len; l++) {
      const uint32_t p = net->compacted_labels->items[l];
      if (p < positions && static_cast<size_t>(l) < index_of.size()) position_index[p] = index_of[l];
    }
  vantle::PodArray<STATE *> states("LOOKUP_NARROW_STATES");
  walk_order(net, positions, &states);
  vantle::PodArray<uint32_t> slots("LOOKUP_NARROW_SLOTS");
  uint64_t arcs = 0;
  bool fits = true;
  for (size_t k = 0; k < states.size() && fits; k++) {
    STATE *s = states[k];
    s->client_number = static_cast<intptr_t>(k);
    uint32_t count = 0;
    if (s->flags & STATE_VECTORIZED) {
      if (!vectors) fits = false;
      for (uint32_t p = 0; fits && p < positions; p++)
        if (s->vector->destinations[p] != nullptr) {
          if (position_index[p] == 0xffff) fits = false;
          count++;
        }
    } else {
      for (const ARC *arc = s->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t l = arc_label(arc);
        if (arc->destination == nullptr || l >= index_of.size() || index_of[l] == 0xffff) fits = false;
        count++;
      }
    }
    arcs += count;
    if (count >= kMaxCells) fits = false;
    slots.push(count | (final_state_p(s) ? 1u << 30 : 0));
  }
  auto number = [&](const STATE *s) -> uint32_t {
    const auto k = static_cast<size_t>(s->client_number);
    return s->client_number >= 0 && k < states.size() && states[k] == s ? static_cast<uint32_t>(k) : UINT32_MAX;
  };
  if (fits && net->start != nullptr && number(net->start) == UINT32_MAX) fits = false;
  const auto count = static_cast<uint32_t>(states.size());
  fits = fits && lay_out(n, slots.data(), count, arcs);
  auto place = [&](uint32_t i, uint32_t index, const STATE *destination) {
    const uint32_t to = number(destination);
    if (to == UINT32_MAX) fits = false;
    n->cells[slots[i]++] = index | (to << 8);
  };
  for (uint32_t i = 0; fits && i < count; i++) {
    if (states[i]->flags & STATE_VECTORIZED) {
      STATE **destinations = states[i]->vector->destinations;
      for (uint32_t p = 0; p < positions && fits; p++)
        if (destinations[p] != nullptr) place(i, position_index[p], destinations[p]);
      continue;
    }
    for (const ARC *arc = states[i]->arcs; arc != nullptr && fits; arc = arc->next)
      place(i, index_of[arc_label(arc)], arc->destination);
  }
  fits = fits && settle_arcs(n, slots.data(), count);
  if (fits && net->start != nullptr) {
    const uint32_t s = number(net->start);
    n->start = s == 0 ? 0 : slots[s - 1];
    n->has_start = 1;
  }
  for (STATE *s : states) s->client = nullptr;
  return fits;
}

// ---------------------------------------------------------------------------
// Copies read straight from a file.

// The arc section read without a word said: any fault ends the reading
// (the standard reader then reads it again and says what is wrong).
class SilentArcs {
 public:
  SilentArcs(FILE *file, int64_t left) : file_(file), left_(left) {}

  // Walks the section: on_arc(from, label index, to) for every arc, then
  // on_state(number, final, open) for a state met for the first time (open:
  // it has arcs, which follow), and
  // on_close(number) when a state leaves the walk's path. The byte after
  // the section is left in pending(). False on any fault.
  template <class OnState, class OnArc, class OnClose>
  bool walk(uint32_t labels, uint32_t state_count, OnState on_state, OnArc on_arc, OnClose on_close) {
    struct Step {
      uint32_t number;
      uint32_t done;
    };
    vantle::PodArray<Step> path("LOOKUP_NARROW_PATH");
    uint32_t states = 1;
    pending_ = byte();
    path.push({0, 0});
    while (ok_ && !path.empty()) {
      const int first = pending_;
      if ((first & 0x40) == 0) return false;
      const bool last = (first & 0x20) != 0, final = (first & 0x10) != 0;
      uint64_t index = static_cast<uint64_t>(first & 0x0F);
      for (int b = first, extra = 0; b & 0x80;) {
        if (++extra > 4) return false;
        b = byte();
        index = (index << 7) | static_cast<uint64_t>(b & 0x7F);
      }
      if (!ok_ || index >= labels) return false;
      arcs_++;
      if (last) path.back().done = 1;
      const int b = byte();
      if (!ok_) return false;
      const uint32_t from = path.back().number;
      if (b & 0x40) {
        if (states >= state_count) return false;
        const uint32_t to = states++;
        on_arc(from, static_cast<uint32_t>(index), to);
        on_state(to, final, true);
        path.push({to, 0});
        pending_ = b;
        continue;
      }
      uint64_t number = static_cast<uint64_t>(b & 0x3F);
      for (int c = b, extra = 0; c & 0x80;) {
        if (++extra > 4) return false;
        c = byte();
        number = (number << 7) | static_cast<uint64_t>(c & 0x7F);
      }
      if (!ok_ || number > 0x7FFFFFFF) return false;
      const bool fresh = number == states && states < state_count;
      if (number >= states && !fresh) return false;
      if (fresh) states++;
      on_arc(from, static_cast<uint32_t>(index), static_cast<uint32_t>(number));
      if (fresh) on_state(static_cast<uint32_t>(number), final, false);
      while (!path.empty() && path.back().done) on_close(path.pop().number);
      pending_ = byte();
    }
    return ok_ && states == state_count;
  }

  int pending() const { return pending_; }
  int64_t bytes() const { return bytes_; }
  long arcs() const { return arcs_; }

 private:
  int byte() {
    if (!ok_) return 0;
    if (bytes_ >= left_) {
      ok_ = false;
      return 0;
    }
    const int b = getc_unlocked(file_);
    if (b == EOF) {
      ok_ = false;
      return 0;
    }
    bytes_++;
    return b;
  }

  FILE *file_;
  int64_t left_;
  int64_t bytes_ = 0;
  long arcs_ = 0;
  int pending_ = -1;
  bool ok_ = true;
};

constexpr uint32_t kMaxBytes = (1u << 24) - 4;  // offsets are 24 bits; the last destination is read as 4 bytes
constexpr uint32_t kWideCount = 63;
constexpr uint32_t kSampleShift = 4;  // an offset kept for every 16th state while a copy is made

// Per state, while a copy is laid out: its arc count, whether an arc leads
// to the state numbered next, its finality (and, while a file is read,
// whether it is on the walk's path).
constexpr uint16_t kCountMask = 0x3ff;
constexpr uint16_t kNextInfo = 1u << 12;
constexpr uint16_t kFinalInfo = 1u << 13;
constexpr uint16_t kOpenInfo = 1u << 14;

// The information of every state, in chunks that the layout releases as
// it passes them (each large enough to go back to the system when freed):
// the chunks read and the copy written are not both held whole.
class StateInfo {
 public:
  explicit StateInfo(uint32_t states) : states_(states) {
    for (uint32_t at = 0; at < states; at += kChunk) {
      const uint32_t size = states - at < kChunk ? states - at : kChunk;
      chunks_.push(static_cast<uint16_t *>(vantle_calloc(size, sizeof(uint16_t), "LOOKUP_NARROW_INFO")));
    }
  }
  ~StateInfo() { release(); }
  StateInfo(const StateInfo &) = delete;
  StateInfo &operator=(const StateInfo &) = delete;

  uint32_t size() const { return states_; }
  uint16_t &operator[](uint32_t s) { return chunks_[s >> kShift][s & (kChunk - 1)]; }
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
  }

 private:
  static constexpr uint32_t kShift = 16;
  static constexpr uint32_t kChunk = 1u << kShift;
  uint32_t states_;
  size_t released_ = 0;
  vantle::PodArray<uint16_t *> chunks_{"LOOKUP_NARROW_INFO"};
};

uint32_t state_bytes(uint32_t count, bool next) {
  return 1 + (count >= kWideCount ? 1 : 0) + count + 3 * (count - (next ? 1 : 0));
}

uint32_t bytes_at(const uint8_t *state) {
  uint32_t count = state[0] >> 2;
  const bool wide = count == kWideCount;
  if (wide) count += state[1];
  return 1 + (wide ? 1 : 0) + count + 3 * (count - ((state[0] >> 1) & 1u));
}

uint32_t read24(const uint8_t *at) {
  uint32_t v;
  memcpy(&v, at, sizeof v);
  return v & 0xffffffu;
}

// The making of a copy: the layout from each state's information, the
// offset of any state by its number, and a cursor per state that places
// its arcs.
class Layout {
 public:
  struct Cursor {
    uint32_t number;
    uint32_t slot0;    // the label byte of slot 0 while it waits for the arc to the next state; 0 when none
    uint32_t label;    // the next label byte of the other slots
    uint32_t end;      // the first target byte: the end of the label bytes
    uint32_t target;   // the next target bytes
  };

  explicit Layout(Narrow *n) : n_(n) {}

  // Writes every header; false when the copy would not fit.
  bool lay_out(StateInfo &info) {
    const uint32_t states = info.size();
    uint64_t total = 0;
    for (uint32_t s = 0; s < states; s++) {
      const uint32_t count = info[s] & kCountMask;
      if (count > kMaxLabels || (count == 0 && (info[s] & kNextInfo))) return false;
      total += state_bytes(count, info[s] & kNextInfo);
    }
    if (total > kMaxBytes) return false;
    n_->byte_count = static_cast<uint32_t>(total);
    n_->bytes = static_cast<uint8_t *>(vantle_malloc(total + 4, "LOOKUP_NARROW_BYTES"));
    memset(n_->bytes + total, 0, 4);
    samples_.resize((static_cast<size_t>(states) + (1u << kSampleShift) - 1) >> kSampleShift);
    uint32_t at = 0;
    for (uint32_t s = 0; s < states; s++) {
      if ((s & ((1u << kSampleShift) - 1)) == 0) samples_[s >> kSampleShift] = at;
      const uint32_t count = info[s] & kCountMask;
      const bool next = (info[s] & kNextInfo) != 0;
      uint8_t *state = n_->bytes + at;
      const uint32_t small = count < kWideCount ? count : kWideCount;
      state[0] = static_cast<uint8_t>((small << 2) | (next ? 2u : 0u) | ((info[s] & kFinalInfo) ? 1u : 0u));
      if (count >= kWideCount) state[1] = static_cast<uint8_t>(count - kWideCount);
      at += state_bytes(count, next);
      info.release_before(s + 1);
    }
    states_ = states;
    return true;
  }

  uint32_t offset(uint32_t number) const {
    uint32_t at = samples_[number >> kSampleShift];
    for (uint32_t s = number & ~((1u << kSampleShift) - 1); s < number; s++) at += bytes_at(n_->bytes + at);
    return at;
  }

  Cursor cursor(uint32_t number) const {
    const uint32_t at = offset(number);
    const uint8_t *state = n_->bytes + at;
    const bool wide = (state[0] >> 2) == kWideCount;
    const uint32_t count = (state[0] >> 2) + (wide ? state[1] : 0);
    const uint32_t labels = at + 1 + (wide ? 1 : 0);
    const uint32_t next = (state[0] >> 1) & 1u;
    return {number, next ? labels : 0, labels + next, labels + count, labels + count};
  }

  // Places an arc of the cursor's state; false when the state has no slot
  // left for it.
  bool place(Cursor *c, uint32_t label, uint32_t to) {
    uint8_t *bytes = n_->bytes;
    if (c->slot0 != 0 && to == c->number + 1) {
      bytes[c->slot0] = static_cast<uint8_t>(label);
      c->slot0 = 0;
      return true;
    }
    if (c->label >= c->end || to >= states_) return false;
    bytes[c->label++] = static_cast<uint8_t>(label);
    const uint32_t at = offset(to);
    bytes[c->target] = static_cast<uint8_t>(at);
    bytes[c->target + 1] = static_cast<uint8_t>(at >> 8);
    bytes[c->target + 2] = static_cast<uint8_t>(at >> 16);
    c->target += 3;
    return true;
  }

  static bool full(const Cursor &c) { return c.slot0 == 0 && c.label == c.end; }

 private:
  Narrow *n_;
  uint32_t states_ = 0;
  vantle::PodArray<uint32_t> samples_{"LOOKUP_NARROW_SAMPLES"};
};

// False when a state of a byte copy has two arcs that read the same
// symbol.
bool symbols_once_per_state(const Narrow *n, uint32_t labels) {
  uint8_t rank[kMaxLabels] = {};
  for (uint32_t i = 0; i < labels; i++)
    for (uint32_t j = 0; j < labels; j++) rank[i] = static_cast<uint8_t>(rank[i] + (n->key[j] < n->key[i] ? 1 : 0));
  for (uint32_t at = 0; at < n->byte_count; at += bytes_at(n->bytes + at)) {
    const uint8_t *state = n->bytes + at;
    const bool wide = (state[0] >> 2) == kWideCount;
    const uint32_t count = (state[0] >> 2) + (wide ? state[1] : 0);
    const uint8_t *labels_of = state + 1 + (wide ? 1 : 0);
    uint64_t seen[kMaxLabels / 64] = {};
    for (uint32_t i = 0; i < count; i++) {
      const uint32_t r = rank[labels_of[i]];
      if (seen[r >> 6] & (uint64_t{1} << (r & 63))) return false;
      seen[r >> 6] |= uint64_t{1} << (r & 63);
    }
  }
  return true;
}

// Reads the arc section of the record into a copy; false, with the file
// where it was, when the record does not qualify or anything is wrong.
bool read_narrow(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long state_count, long arc_count,
                 Narrow *n) {
  constexpr NET_FLAGS kRefused = NET_REDUCED_LABELSET | NET_PAIR_SIGMA | NET_COMPACTED;
  if ((net->flags & kRefused) || net->labels == nullptr || net->labels->type != ALPH_LABEL_FORM) return false;
  if (in->pending >= 0 || io_hooks.fgetc_hook != fgetc || arc_count <= 0 || state_count <= 0) return false;
  if (state_count > binary_input_left(in) + 1 || state_count >= kMaxBytes || arc_count >= kMaxBytes) return false;
  if (!fill_label_tables(n, net->labels->items, static_cast<uint32_t>(net->labels->len))) return false;
  const long start = ftell(in->file);
  if (start < 0) return false;
  const auto labels = static_cast<uint32_t>(net->labels->len);
  const auto states = static_cast<uint32_t>(state_count);
  StateInfo info(states);
  info[0] = kOpenInfo | ((net->flags & NET_START_FINAL) ? kFinalInfo : 0);
  bool cycle = false;
  // First reading: each state's arcs counted, finality, cycles.
  SilentArcs count(in->file, binary_input_left(in));
  bool ok = count.walk(
      labels, states,
      [&](uint32_t s, bool final, bool open) {
        info[s] = static_cast<uint16_t>((open ? kOpenInfo : 0) | (final ? kFinalInfo : 0));
      },
      [&](uint32_t from, uint32_t, uint32_t to) {
        if ((info[from] & kCountMask) < kCountMask) info[from]++;
        if (to == from + 1) info[from] |= kNextInfo;
        if (info[to] & kOpenInfo) cycle = true;
      },
      [&](uint32_t s) { info[s] &= static_cast<uint16_t>(~kOpenInfo); });
  ok = ok && count.arcs() == arc_count;
  const bool sides = (net->flags & (NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED)) ||
                     (net->flags2 & NET2_UPPER_SIDE_UNBOUNDED);
  // Claims that a cycle breaks are the standard reader's to withdraw.
  if (cycle && ((net->flags & NET_LOOP_FREE) || sides)) ok = false;
  Layout layout(n);
  ok = ok && layout.lay_out(info);
  info.release();
  if (ok) ok = fseek(in->file, start, SEEK_SET) == 0;
  // Second reading: the arcs placed, through a cursor per state on the
  // walk's path.
  SilentArcs place(in->file, binary_input_left(in));
  if (ok) {
    const long step =
        vantle::start_progress_bar(context, context->show_progress && fsm_settings.verbose, arc_count);
    long done = 0;
    vantle::PodArray<Layout::Cursor> path("LOOKUP_NARROW_PATH");
    path.push(layout.cursor(0));
    bool placed = true;
    ok = place.walk(
        labels, states,
        [&](uint32_t s, bool, bool open) {
          if (open) path.push(layout.cursor(s));
        },
        [&](uint32_t from, uint32_t label, uint32_t to) {
          placed = placed && !path.empty() && path.back().number == from && layout.place(&path.back(), n->index_of[label], to);
          vantle::progress_tick(step, ++done);
        },
        [&](uint32_t s) {
          placed = placed && !path.empty() && path.back().number == s && Layout::full(path.back());
          if (!path.empty()) path.pop();
        });
    vantle::end_progress_bar(context);
    ok = ok && placed && path.empty() && place.arcs() == arc_count && place.bytes() == count.bytes() &&
         symbols_once_per_state(n, labels);
  }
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
      drop_narrow_network(net);  // a copy left by a network freed at this address
      narrows.push(n);
      return net;
    }
    free_narrow(n);
  }
  return get_arcs_and_states(net, file, context, name, pending, state_count, arc_count, count, file_type, char_size);
}

// Drops the copies read for networks that the reader then freed (a
// record refused after its arcs; another network may have its address).
void drop_copies_of_freed(NV *nets) {
  for (size_t i = narrows.size(); i-- > 0;) {
    const Narrow *n = narrows[i];
    if (!n->stateless) continue;
    bool kept = false;
    for (int32_t j = 0; nets != nullptr && j < nets->len && !kept; j++) {
      const NETWORK *net = nets->nets[j];
      kept = net == n->net && net->states == nullptr && net->start == nullptr;
    }
    if (!kept) {
      if (last_found == n) last_found = nullptr;
      free_narrow(narrows[i]);
      narrows[i] = narrows.back();
      narrows.pop();
    }
  }
}

bool any_stateless(NV *nets) {
  for (int32_t i = 0; nets != nullptr && i < nets->len; i++) {
    const Narrow *n = narrow_of(nets->nets[i]);
    if (n != nullptr && n->stateless) return true;
  }
  return false;
}

// Ends the output written from dst's start (end + 1) and hands it to the
// printer; a sequence that cannot grow is cut with a warning.
void print_narrow_result(int32_t end, int32_t dst) {
  if (dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst)) {
    lookup_warn_cut();
    return;
  }
  LOOKUP_ID_SEQUENCE[dst] = LOOKUP_ID_END;
  if (LOOKUP_print_result_fn != nullptr) LOOKUP_print_result_fn(LOOKUP_ID_SEQUENCE + end + 1);
}

// The search of a byte copy: a scan of each state's label bytes.
bool search_bytes(const Narrow *n) {
  const uint8_t *bytes = n->bytes;
  const uint32_t *key = n->key;
  int32_t end = 0;
  while (LOOKUP_ID_SEQUENCE[end] != LOOKUP_ID_END) end++;
  int32_t dst = end + 1;
  const uint8_t *state = bytes + n->start;
  for (int32_t src = 0; src < end; src++) {
    const uint32_t x = LOOKUP_ID_SEQUENCE[src];
    uint32_t count = state[0] >> 2;
    const uint8_t *labels = state + 1;
    if (count == kWideCount) count += *labels++;
    // The arc that reads x: a scan of the label bytes.
    uint32_t i = 0;
    while (i < count && key[labels[i]] != x) i++;
    if (i == count) return true;
    const uint32_t out = n->written[labels[i]];
    if (out != EPSILON) {
      if (dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst)) {
        lookup_warn_cut();
        return true;
      }
      LOOKUP_ID_SEQUENCE[dst++] = static_cast<LOOKUP_ID>(out);
    }
    const uint32_t next = (state[0] >> 1) & 1u;
    const uint8_t *targets = labels + count;
    state = i < next ? targets + 3 * (count - next) : bytes + read24(targets + 3 * (i - next));
  }
  if (!(state[0] & 1u)) return true;
  print_narrow_result(end, dst);
  return true;
}

}  // namespace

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
      if (last_found == narrows[i]) last_found = nullptr;
      free_narrow(narrows[i]);
      narrows[i] = narrows.back();
      narrows.pop();
      return;
    }
}

void free_narrow_networks(bool stateless_too) {
  for (size_t i = narrows.size(); i-- > 0;)
    if (stateless_too || !narrows[i]->stateless) drop_narrow_network(narrows[i]->net);
  if (narrows.empty()) narrows.release();
}

namespace {

// The label indices [*lo, *hi) whose input symbol is x.
inline void index_range(const Narrow *n, uint32_t x, uint32_t *lo, uint32_t *hi) {
  if (n->first_index != nullptr) {
    if (x < n->symbol_limit) {
      *lo = n->first_index[x];
      *hi = n->first_index[x + 1];
    } else {
      *lo = *hi = 0;
    }
    return;
  }
  const uint32_t *key = n->key;
  *lo = static_cast<uint32_t>(std::lower_bound(key, key + n->label_count, x) - key);
  *hi = static_cast<uint32_t>(std::upper_bound(key + *lo, key + n->label_count, x) - key);
}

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
  for (int32_t src = 0; src < end; src++) {
    uint32_t lo = 0, hi = 0;
    index_range(n, ids[src], &lo, &hi);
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
