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
// is found by index alone. The states lie in the order of a depth-first
// walk from the start (the start in cell 0, the states it does not reach
// last), so that a word's states lie near each other.
//
// Copies read straight from a file keep their states in bytes instead, at
// any size (lookup_narrow_file.cc).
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
#include "lib/lookup/lookup_narrow.h"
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

const Narrow *narrow_of(const NETWORK *net) {
  if (last_found != nullptr && last_found->net == net) return last_found;
  for (const Narrow *n : narrows)
    if (n->net == net) return last_found = n;
  return nullptr;
}

}  // namespace

namespace lookup_narrow {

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

void print_narrow_result(int32_t end, int32_t dst) {
  if (dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst)) {
    lookup_warn_cut();
    return;
  }
  LOOKUP_ID_SEQUENCE[dst] = LOOKUP_ID_END;
  if (LOOKUP_print_result_fn != nullptr) LOOKUP_print_result_fn(LOOKUP_ID_SEQUENCE + end + 1);
}

}  // namespace lookup_narrow

namespace {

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

// What the walk needs to know of a network's labels: per label id its
// index in the labels, and per vector position its label's index (0xffff:
// none).
struct LabelIndices {
  const vantle::PodArray<uint16_t> *index_of;
  const vantle::PodArray<uint16_t> *position_index;
  uint32_t positions;
  bool vectors;  // whether the network has arc vectors
};

// Calls fn on the destination of each of the state's arcs, in arc or
// vector order, and returns the arc count; false in *fits when an arc has
// no destination or a label the copy cannot hold.
template <class Fn>
uint32_t count_arcs(const STATE *s, const LabelIndices &labels, bool *fits, Fn fn) {
  uint32_t count = 0;
  if (s->flags & STATE_VECTORIZED) {
    if (!labels.vectors) *fits = false;
    const uint16_t *position_index = labels.position_index->data();
    for (uint32_t p = 0; p < labels.positions; p++)
      if (STATE *d = s->vector->destinations[p]; d != nullptr) {
        if (position_index[p] == 0xffff) *fits = false;
        count++;
        fn(d);
      }
    return count;
  }
  const uint16_t *index_of = labels.index_of->data();
  const size_t limit = labels.index_of->size();
  for (const ARC *arc = s->arcs; arc != nullptr; arc = arc->next) {
    const uint32_t l = arc_label(arc);
    if (arc->destination == nullptr || l >= limit || index_of[l] == 0xffff) *fits = false;
    count++;
    if (arc->destination != nullptr) fn(arc->destination);
  }
  return count;
}

// The states in the order the copy lays them out: depth first from the
// start, a state's arcs followed in their order, as a network file's arc
// section has them (a word's states near each other, the start in cell 0);
// then the states the start does not reach, in list order. slots gets, in
// that order, each state's arc count with its finality in bit 30, and
// each state's client number becomes its place in the order. Returns the
// arc count; false in *fits when an arc cannot be copied or leads outside
// the network, or the start is not one of the network's states.
uint64_t walk_order(NETWORK *net, const LabelIndices &labels, vantle::PodArray<uint32_t> *slots, bool *fits) {
  vantle::PodArray<STATE *> list("LOOKUP_NARROW_LIST");
  list.reserve(net->num_states > 0 ? static_cast<size_t>(net->num_states) : 0);
  for (STATE *s = net->states; s != nullptr; s = s->next) {
    s->client_number = static_cast<intptr_t>(list.size());
    list.push(s);
  }
  vantle::PodArray<uint8_t> placed("LOOKUP_NARROW_PLACED");
  placed.resize_zeroed(list.size());
  // Whether a state is one of the network's: an arc that leads elsewhere
  // is refused here, so that the client numbers can be trusted after.
  auto member = [&](const STATE *s) {
    const auto k = static_cast<size_t>(s->client_number);
    return s->client_number >= 0 && k < list.size() && list[k] == s;
  };
  vantle::PodArray<uint32_t> order("LOOKUP_NARROW_ORDER");  // places in list
  order.reserve(list.size());
  slots->clear();
  slots->reserve(list.size());
  uint64_t arcs = 0;
  auto take = [&](STATE *s, auto fn) {
    placed[static_cast<size_t>(s->client_number)] = 1;
    order.push(static_cast<uint32_t>(s->client_number));
    const uint32_t count = count_arcs(s, labels, fits, fn);
    if (count >= kMaxCells) *fits = false;
    arcs += count;
    slots->push(count | (final_state_p(s) ? 1u << 30 : 0));
  };
  vantle::PodArray<STATE *> todo("LOOKUP_NARROW_TODO");
  vantle::PodArray<STATE *> next("LOOKUP_NARROW_NEXT");
  if (net->start != nullptr) {
    if (member(net->start))
      todo.push(net->start);
    else
      *fits = false;
  }
  while (!todo.empty()) {
    STATE *s = todo.pop();
    if (placed[static_cast<size_t>(s->client_number)]) continue;
    next.clear();
    take(s, [&](STATE *d) {
      if (!member(d))
        *fits = false;
      else if (!placed[static_cast<size_t>(d->client_number)])
        next.push(d);
    });
    for (size_t j = next.size(); j-- > 0;) todo.push(next[j]);
  }
  for (size_t k = 0; k < list.size(); k++)
    if (!placed[k]) take(list[k], [&](STATE *d) {
        if (!member(d)) *fits = false;
      });
  for (size_t k = 0; k < order.size(); k++) list[order[k]]->client_number = static_cast<intptr_t>(k);
  return arcs;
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
  vantle::PodArray<uint32_t> slots("LOOKUP_NARROW_SLOTS");
  bool fits = true;
  const uint64_t arcs = walk_order(net, {&index_of, &position_index, positions, vectors}, &slots, &fits);
  // Every destination was found among the states (else fits is false).
  auto number = [](const STATE *s) { return static_cast<uint32_t>(s->client_number); };
  const auto count = static_cast<uint32_t>(slots.size());
  fits = fits && lay_out(n, slots.data(), count, arcs);
  auto place = [&](uint32_t i, uint32_t index, const STATE *destination) {
    n->cells[slots[i]++] = index | (number(destination) << 8);
  };
  // Each state's arcs go to its place in the order, whatever the list's.
  for (const STATE *s = net->states; s != nullptr && fits; s = s->next) {
    const uint32_t i = number(s);
    if (s->flags & STATE_VECTORIZED) {
      STATE **destinations = s->vector->destinations;
      for (uint32_t p = 0; p < positions && fits; p++)
        if (destinations[p] != nullptr) place(i, position_index[p], destinations[p]);
      continue;
    }
    for (const ARC *arc = s->arcs; arc != nullptr && fits; arc = arc->next)
      place(i, index_of[arc_label(arc)], arc->destination);
  }
  fits = fits && settle_arcs(n, slots.data(), count);
  if (fits && net->start != nullptr) {
    const uint32_t s = number(net->start);
    n->start = s == 0 ? 0 : slots[s - 1];
    n->has_start = 1;
  }
  for (STATE *s = net->states; s != nullptr; s = s->next) s->client = nullptr;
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
