// Packed copies of prepared networks, and the depth-first search over them.
//
// A packed copy keeps every state of a network in one array of 32-bit
// cells (all copies share the array): a header cell, up to two more cells,
// then the state's arcs as (label, destination) pairs, a destination being
// the cell of its state's header. Header: bit 0 final, bit 1 list form, bit 2
// a stamp slot follows, bit 3 a count of arcs that read nothing follows
// (before the slot), bit 4 every arc that reads is labelled with its input
// symbol (no label table needed to find them), bit 5 a direct index
// follows (after the slot: per input symbol of the network, the first arc
// that reads it, one byte each), bits 6-31 the number of arcs. The states lie in depth-first order from the start.
//
// Arc order. The search in place tries, for the input symbol x, the arcs
// of an arc list in list order (those that read nothing, those whose input
// side is x, and OTHER's when x is outside the sigma), and for a vectorized
// state the arcs of its labels that read nothing in the recoded EPSILON
// range's order, then those of the range of x (or OTHER's). The copy keeps
// that order:
//   - grouped form: the arcs that read nothing first, in the order the
//     search in place tries them, then the others sorted by input symbol,
//     each symbol's arcs in that order too. x selects its run (OTHER's
//     when x is outside the sigma) by binary search. An arc list takes
//     this form when its arcs that read nothing come before all others and
//     every other input symbol is OTHER or in the sigma, so the two orders
//     agree; a vectorized state always does (its ranges must hold only
//     labels of their own input symbol, else the network is not packed).
//   - list form: any other arc list, kept in list order and filtered per
//     arc as the search in place does.
// Only states that arcs reading nothing lead to get a stamp slot: the
// check that keeps runs of such arcs from returning to a state only ever
// looks at those states.
//
// The search is that of the search in place (lookup_depth_first.cc) on
// these cells: its own stack, outputs written in place, one stamp per run
// of arcs that read nothing, flag registers restored as frames go. A frame
// with nothing to restore gives its place to its last arc's destination,
// so a deterministic walk keeps one frame. Words with the specials EPSILON,
// OTHER, *ALTCHAIN*, **VECTOR_EPSILON**, _DET_EPSILON_ or a flag diacritic
// as a symbol, and check nets, are left to the search in place.
#include <algorithm>
#include <cstring>

#include "calculus/match_rule.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"

namespace {

constexpr uint32_t kFinal = 1;
constexpr uint32_t kList = 2;
constexpr uint32_t kSlot = 4;
constexpr uint32_t kSilentCount = 8;
constexpr uint32_t kPlain = 16;
constexpr uint32_t kIndexed = 32;
constexpr uint32_t kCountShift = 6;
constexpr uint32_t kMaxArcs = 0x03ffffff;
// A grouped state with more arcs that read than this gets a direct index
// (when it has at most kMaxIndexedArcs arcs and its network at most
// kNoIndex input symbols).
constexpr uint32_t kIndexFrom = 12;
constexpr uint32_t kMaxIndexedArcs = 254;
constexpr uint8_t kNoIndex = 0xff;
constexpr uint32_t kNone = 0xffffffffu;
constexpr uint32_t kFirstPlainSymbol = DET_EPSILON + 1;
constexpr uint8_t kReadsNothing = LOOKUP_IN_SILENT | LOOKUP_IN_FLAG;

// One packed network.
struct Packed {
  NETWORK *net;
  uint32_t start;         // cell of the start state, kNone without one
  uint32_t slot_base;     // its stamp slots begin here in `stamps`
  uint32_t symbol_base;   // its entries begin here in `symbols`
  uint32_t symbol_count;  // label ids covered there
  uint32_t index_cells;   // cells of the direct index of a state (0: no state has one)
  uint8_t other_index;    // OTHER's place in the direct indexes
  int32_t num_states;     // the network as packed, to notice a changed one
  int32_t num_arcs;
  uint8_t has_flags;
  uint8_t input_sequentialized;
  uint8_t writes_special;  // some output is a special id the next network would read
};

constinit vantle::PodArray<uint32_t> cells("LOOKUP_PACKED_CELLS");
constinit vantle::PodArray<Packed> packed("LOOKUP_PACKED_NETS");
constinit vantle::PodArray<NETWORK *> unpackable("LOOKUP_UNPACKABLE");
constinit vantle::PodArray<uint64_t> stamps("LOOKUP_PACKED_STAMPS");
// Per network and symbol x: bit 8 x is in the sigma (else OTHER stands for
// it), bits 0-7 the place of the symbol that stands for x in the network's
// direct indexes (kNoIndex: no arc reads it).
constexpr uint16_t kInSigma = 0x100;
constinit vantle::PodArray<uint16_t> symbols("LOOKUP_PACKED_SYMBOLS");
constinit bool declining = false;

// ---------------------------------------------------------------------------
// Packing.

struct Candidate {
  uint32_t key;    // input symbol (0 for arcs that read nothing)
  uint32_t order;  // order within the key
  uint32_t label;
  STATE *destination;
};

constinit vantle::PodArray<Candidate> scratch("LOOKUP_PACK_SCRATCH");
constinit vantle::PodArray<uint32_t> rank_of("LOOKUP_PACK_RANKS");      // per label: place in its range
constinit vantle::PodArray<uint32_t> position_label("LOOKUP_PACK_POS");  // per vector position: its label
constinit vantle::PodArray<uint32_t> epsilon_run("LOOKUP_PACK_EPS");     // the EPSILON range up to its first gap

// What packing needs of a network with arc vectors.
struct VectorInfo {
  const RANGE_MAP *map;
  const ALPH *positions;
  uint32_t count;
  bool scan_epsilons_always;  // the EPSILON range holds labels with an input side (flags)
};

inline uint32_t position_of(const VectorInfo &v, uint32_t label) {
  return v.positions != nullptr && label < static_cast<uint32_t>(v.positions->len) ? v.positions->items[label]
                                                                                    : NO_LABEL;
}

// The ranges as the search in place walks them: each up to its first label
// without a position. False when a range other than EPSILON's holds a
// label of another input symbol, a label that reads nothing or a label
// twice, which the grouped form cannot keep.
bool prepare_vector_info(NETWORK *net, VectorInfo *v) {
  v->map = input_range_map(net);
  v->positions = net->compacted_labels;
  v->count = static_cast<uint32_t>(net->vectorized_label_count > 0 ? net->vectorized_label_count : 0);
  v->scan_epsilons_always = false;
  const size_t labels = lookup_label_tables.in_ids.size();
  rank_of.resize(labels);
  rank_of.fill(kNone);
  position_label.resize(v->count);
  position_label.fill(kNone);
  epsilon_run.clear();
  if (v->positions != nullptr)
    for (int32_t l = 0; l < v->positions->len; l++) {
      const uint32_t p = v->positions->items[l];
      if (p >= v->count) continue;
      if (position_label[p] != kNone) return false;
      position_label[p] = static_cast<uint32_t>(l);
    }
  if (v->map == nullptr) return true;
  for (int32_t s = 0; s < v->map->size; s++) {
    const RANGE &range = v->map->ranges[s];
    if (range.labels == nullptr) continue;
    if (s == static_cast<int32_t>(EPSILON)) {
      for (int32_t j = 0; j < range.count; j++) {
        const uint32_t l = range.labels[j];
        if (l < labels && lookup_label_tables.in_ids[l] != EPSILON) v->scan_epsilons_always = true;
      }
      for (int32_t j = 0; j < range.count; j++) {
        const uint32_t l = range.labels[j];
        if (position_of(*v, l) >= v->count) break;
        if (l >= labels || !(lookup_label_tables.kinds[l] & kReadsNothing)) return false;
        epsilon_run.push(l);
      }
      continue;
    }
    for (int32_t j = 0; j < range.count; j++) {
      const uint32_t l = range.labels[j];
      if (position_of(*v, l) >= v->count) break;
      if (l >= labels || lookup_label_tables.in_ids[l] != static_cast<uint32_t>(s) || (lookup_label_tables.kinds[l] & kReadsNothing) ||
          rank_of[l] != kNone)
        return false;
      rank_of[l] = static_cast<uint32_t>(j);
    }
  }
  return true;
}

bool member_of_sigma(const NETWORK *net, uint32_t symbol) {
  return net->sigma != nullptr && sigma_member(net->sigma, symbol);
}

// The arcs of a state in the order the copy keeps them, into scratch;
// *silent: how many read nothing (grouped form); *list: list form.
void collect_arcs(NETWORK *net, STATE *state, const VectorInfo *v, uint32_t *silent, bool *list) {
  scratch.clear();
  *silent = 0;
  *list = false;
  if (state->flags & STATE_VECTORIZED) {
    const ARC_VECTOR *vector = state->vector;
    STATE **destinations = vector->destinations;
    const bool own = vector->lower_epsilon_labels != nullptr || vector->upper_epsilon_labels != nullptr ||
                     vector->lower_flag_labels != nullptr || vector->upper_flag_labels != nullptr;
    if (own || v->scan_epsilons_always)
      for (uint32_t l : epsilon_run) {
        STATE *d = destinations[position_of(*v, l)];
        if (d != nullptr) scratch.push({0, 0, l, d});
      }
    *silent = static_cast<uint32_t>(scratch.size());
    for (uint32_t p = 0; p < v->count; p++) {
      STATE *d = destinations[p];
      const uint32_t l = position_label[p];
      if (d == nullptr || l == kNone || rank_of[l] == kNone) continue;
      scratch.push({lookup_label_tables.in_ids[l], rank_of[l], l, d});
    }
  } else {
    bool other_seen = false;
    uint32_t order = 0;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc->destination == nullptr) continue;
      const uint32_t l = arc_label(arc);
      const bool reads_nothing = (lookup_label_tables.kinds[l] & kReadsNothing) != 0;
      if (reads_nothing) {
        if (other_seen) *list = true;
        (*silent)++;
      } else {
        other_seen = true;
        const uint32_t in = lookup_label_tables.in_ids[l];
        if (!vantle::match_reads_unknown_p(in) && !member_of_sigma(net, in)) *list = true;
      }
      scratch.push({reads_nothing ? 0 : lookup_label_tables.in_ids[l], order++, l, arc->destination});
    }
    if (*list) *silent = 0;
  }
  if (!*list)
    std::sort(scratch.begin() + *silent, scratch.end(), [](const Candidate &a, const Candidate &b) {
      return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
}

bool reads_nothing_at(const Candidate &c, uint32_t index, uint32_t silent, bool list) {
  return list ? (lookup_label_tables.kinds[c.label] & kReadsNothing) != 0 : index < silent;
}

// The packing of one network: its states numbered through their client
// words (cleared when the packer goes), the sizes and places found by the
// first pass, and the order the states are laid out in.
class Packer {
 public:
  explicit Packer(NETWORK *net)
      : net_(net),
        states_("LOOKUP_PACK_STATES"),
        needs_slot_("LOOKUP_PACK_SLOTS"),
        may_index_("LOOKUP_PACK_INDEXED"),
        place_("LOOKUP_PACK_PLACES"),
        offset_("LOOKUP_PACK_OFFSETS"),
        order_("LOOKUP_PACK_ORDER") {}
  ~Packer() {
    for (STATE *s : states_) s->client = nullptr;
  }

  // Packs the network at the end of the shared arrays; false (and nothing
  // kept) when it cannot be packed.
  bool pack() {
    if (net_ == nullptr || (net_->flags & (NET_COMPACTED | NET_VIRTUAL))) return false;
    const bool vectors = (net_->flags & NET_HAS_ARC_VECTORS) != 0;
    if (vectors && member_of_sigma(net_, VECTOR_EPSILON)) return false;  // dense vectors
    extend_label_tables();
    labels_ = lookup_label_tables.in_ids.size();
    if (vectors && !prepare_vector_info(net_, &v_)) return false;
    if (!number_states(vectors) || !measure()) return false;
    if (net_->start != nullptr && !in_list(net_->start)) return false;
    order_states();
    uint64_t total = 0;
    if (!place_states(&total)) return false;
    const uint32_t slots = write_cells(total);
    packed.push(describe(slots));
    return true;
  }

 private:
  bool in_list(const STATE *s) const {
    return s != nullptr && s->client_number >= 0 && static_cast<size_t>(s->client_number) < states_.size() &&
           states_[static_cast<size_t>(s->client_number)] == s;
  }
  static size_t index_of(const STATE *s) { return static_cast<size_t>(s->client_number); }

  // False when a state has arc vectors in a network without them.
  bool number_states(bool vectors) {
    states_.reserve(net_->num_states > 0 ? static_cast<size_t>(net_->num_states) : 1);
    bool vectors_only_if_marked = true;
    for (STATE *s = net_->states; s != nullptr; s = s->next) {
      if ((s->flags & STATE_VECTORIZED) && !vectors) vectors_only_if_marked = false;
      s->client_number = static_cast<intptr_t>(states_.size());
      states_.push(s);
    }
    return vectors_only_if_marked;
  }

  // First pass: sizes, the states that arcs reading nothing reach, the
  // input symbols of the grouped arcs and the states that may get a direct
  // index. False when a state has too many arcs or an arc leads outside
  // the network.
  bool measure() {
    needs_slot_.resize_zeroed(states_.size());
    may_index_.resize_zeroed(states_.size());
    place_.resize_zeroed(labels_);
    offset_.resize(states_.size());
    for (size_t i = 0; i < states_.size(); i++) {
      uint32_t silent = 0;
      bool list = false;
      collect_arcs(net_, states_[i], &v_, &silent, &list);
      if (scratch.size() > kMaxArcs) return false;
      for (uint32_t j = 0; j < scratch.size(); j++) {
        if (!in_list(scratch[j].destination)) return false;
        if (reads_nothing_at(scratch[j], j, silent, list)) needs_slot_[index_of(scratch[j].destination)] = 1;
        if (!list && j >= silent && scratch[j].key < labels_) place_[scratch[j].key] = 1;
      }
      offset_[i] = static_cast<uint32_t>(1 + (silent > 0 ? 1 : 0) + 2 * scratch.size());
      may_index_[i] = !list && scratch.size() - silent > kIndexFrom && scratch.size() <= kMaxIndexedArcs;
    }
    uint32_t places = 0;
    for (uint32_t &x : place_) x = x != 0 ? places++ : kNoIndex;
    index_cells_ = places < kNoIndex ? (places + 3) / 4 : 0;
    return true;
  }

  // The states in depth-first order from the start (the others after
  // them), each state's first destination right after it: a long chain of
  // states lies in consecutive cells.
  void order_states() {
    order_.reserve(states_.size());
    vantle::PodArray<uint8_t> placed("LOOKUP_PACK_PLACED");
    placed.resize_zeroed(states_.size());
    vantle::PodArray<uint32_t> todo("LOOKUP_PACK_TODO");
    for (size_t root = 0; root <= states_.size(); root++) {
      const size_t r = root == 0 ? (net_->start != nullptr ? index_of(net_->start) : 0) : root - 1;
      if (r >= states_.size() || placed[r]) continue;
      todo.push(static_cast<uint32_t>(r));
      while (!todo.empty()) {
        const uint32_t i = todo.pop();
        if (placed[i]) continue;
        placed[i] = 1;
        order_.push(i);
        uint32_t silent = 0;
        bool list = false;
        collect_arcs(net_, states_[i], &v_, &silent, &list);
        for (size_t j = scratch.size(); j-- > 0;) {
          const size_t d = index_of(scratch[j].destination);
          if (!placed[d]) todo.push(static_cast<uint32_t>(d));
        }
      }
    }
  }

  // Each state's size becomes its cell; false when the cells would pass
  // 32 bits.
  bool place_states(uint64_t *total) {
    const uint64_t base = cells.size();
    for (uint32_t i : order_) {
      const uint64_t size = offset_[i] + needs_slot_[i] + (may_index_[i] ? index_cells_ : 0);
      offset_[i] = static_cast<uint32_t>(base + *total);
      *total += size;
      if (base + *total >= kNone) return false;
    }
    return true;
  }

  // Second pass: the cells, labels before destinations; the stamp slots
  // handed out.
  uint32_t write_cells(uint64_t total) {
    cells.reserve(static_cast<size_t>(cells.size() + total));
    uint32_t slots = 0;
    for (uint32_t i : order_) {
      uint32_t silent = 0;
      bool list = false;
      collect_arcs(net_, states_[i], &v_, &silent, &list);
      bool plain = !list;
      for (size_t j = silent; j < scratch.size() && plain; j++)
        plain = lookup_label_tables.in_ids[scratch[j].label] == scratch[j].label;
      uint32_t header = static_cast<uint32_t>(scratch.size()) << kCountShift;
      if (final_state_p(states_[i])) header |= kFinal;
      if (list) header |= kList;
      if (needs_slot_[i]) header |= kSlot;
      if (silent > 0) header |= kSilentCount;
      if (plain) header |= kPlain;
      const bool indexed = may_index_[i] && index_cells_ > 0;
      if (indexed) header |= kIndexed;
      cells.push(header);
      if (silent > 0) cells.push(silent);
      if (needs_slot_[i]) cells.push(slots++);
      if (indexed) {  // per place, the first arc of its symbol
        const size_t at = cells.size();
        cells.resize(at + index_cells_);
        auto *index = reinterpret_cast<uint8_t *>(cells.data() + at);
        memset(index, kNoIndex, index_cells_ * sizeof(uint32_t));
        for (uint32_t j = static_cast<uint32_t>(scratch.size()); j-- > silent;)
          index[place_[scratch[j].key]] = static_cast<uint8_t>(j);
      }
      for (const Candidate &c : scratch) {
        cells.push(c.label);
        cells.push(offset_[index_of(c.destination)]);
      }
    }
    return slots;
  }

  // The record of the packed network; its stamp slots and symbol entries
  // added to the shared arrays.
  Packed describe(uint32_t slots) {
    Packed p{};
    p.net = net_;
    p.start = net_->start != nullptr ? offset_[index_of(net_->start)] : kNone;
    p.slot_base = static_cast<uint32_t>(stamps.size());
    stamps.resize_zeroed(stamps.size() + slots);
    p.symbol_base = static_cast<uint32_t>(symbols.size());
    p.symbol_count = static_cast<uint32_t>(labels_);
    p.index_cells = index_cells_;
    p.other_index = static_cast<uint8_t>(index_cells_ > 0 && OTHER < labels_ ? place_[OTHER] : kNoIndex);
    symbols.reserve(symbols.size() + labels_);
    for (size_t x = 0; x < labels_; x++) {
      const bool member = member_of_sigma(net_, static_cast<uint32_t>(x));
      const uint32_t key = member ? static_cast<uint32_t>(x) : OTHER;
      symbols.push(static_cast<uint16_t>((member ? kInSigma : 0) | (index_cells_ > 0 ? place_[key] : kNoIndex)));
    }
    p.num_states = net_->num_states;
    p.num_arcs = net_->num_arcs;
    p.has_flags = (net_->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) != 0;
    p.input_sequentialized = input_sequentialized_p(net_);
    p.writes_special = writes_special() ? 1 : 0;
    return p;
  }

  // Whether some output is a special id the next network would read (or
  // the outputs are not known: left to the search in place). OTHER written
  // as one side of a pair is one: the search in place hands it on.
  bool writes_special() const {
    const ALPH *own = net_->labels;
    if (own == nullptr) return true;
    auto special = [this](uint32_t l) {
      const uint32_t out = l < labels_ ? lookup_label_tables.out_ids[l] : l;
      return out == VECTOR_EPSILON || out == DET_EPSILON ||
             (vantle::match_writes_other_p(out) && !vantle::match_identity_other_p(l));
    };
    for (int32_t j = 0; j < own->len; j++) {
      if (own->type == ALPH_LABEL_FORM ? special(own->items[j])
                                       : own->items[j] != 0 && special(static_cast<uint32_t>(j)))
        return true;
    }
    return false;
  }

  NETWORK *net_;
  VectorInfo v_{};
  size_t labels_ = 0;
  vantle::PodArray<STATE *> states_;
  vantle::PodArray<uint8_t> needs_slot_;
  vantle::PodArray<uint8_t> may_index_;
  vantle::PodArray<uint32_t> place_;   // per symbol: its place in the direct indexes
  vantle::PodArray<uint32_t> offset_;  // per state: its size, then its cell
  vantle::PodArray<uint32_t> order_;
  uint32_t index_cells_ = 0;
};

bool pack_network(NETWORK *net) { return Packer(net).pack(); }

bool known_p(const NETWORK *net) {
  for (const Packed &p : packed)
    if (p.net == net) return true;
  for (const NETWORK *n : unpackable)
    if (n == net) return true;
  return false;
}

// Whether every strategy that holds the network holds it alone (and one
// does): its search is then the narrow copy's, where it has one.
bool searched_alone(const NETWORK *net) {
  if (STRATEGIES == nullptr) return false;
  bool held = false;
  for (int32_t i = 0; i < STRATEGIES->len; i++) {
    const NV *strategy = STRATEGIES->nvs[i];
    for (int32_t j = 0; strategy != nullptr && j < strategy->len; j++)
      if (strategy->nets[j] == net) {
        if (strategy->len != 1) return false;
        held = true;
      }
  }
  return held;
}

void pack_if_new(NETWORK *net) {
  if (net == nullptr || known_p(net) || network_narrow_p(net)) return;
  if (searched_alone(net) && make_narrow_network(net)) return;
  if (!pack_network(net)) unpackable.push(net);
}

// ---------------------------------------------------------------------------
// The search.

struct Frame {
  const uint32_t *arc;        // next arc of the current run (label and destination)
  const uint32_t *end;        // end of that run
  const uint32_t *group;      // the input symbol's arcs, tried after the run; null when done
  const uint32_t *group_end;
  uint64_t run;               // stamp of the run of arcs that read nothing
  uint64_t old_stamp;         // the slot's stamp before this frame
  uint32_t slot;              // stamp slot, kNone without one
  uint32_t old_value;         // flag register slot to restore when the frame goes
  int32_t attribute;          // that slot's attribute, -1 for none
  int32_t src;                // input position
  int32_t dst;                // output position
  int32_t net;                // index of the network in the route
  uint8_t list;               // list form: arcs filtered one by one
  uint8_t reading;            // the current run reads the input symbol
  uint8_t stop;               // no more arcs (lower-sequentialized network read the symbol)
};

constinit vantle::PodArray<Frame> stack("LOOKUP_PACKED_STACK");
constinit vantle::PodArray<Packed> route("LOOKUP_PACKED_ROUTE");  // the strategy's copies, in order
constinit NV *route_of = nullptr;                                   // the strategy `route` was made for
constinit uint64_t run_counter = 0;

// The symbol whose arcs x takes (x, or OTHER when x is outside the sigma),
// and its place in the direct indexes.
inline uint32_t key_of(const Packed &p, uint32_t x, uint8_t *place) {
  if (x < p.symbol_count) {
    const uint16_t entry = symbols[p.symbol_base + x];
    *place = static_cast<uint8_t>(entry);
    return vantle::match_read_side(x, (entry & kInSigma) != 0);
  }
  if (member_of_sigma(p.net, x)) {
    *place = kNoIndex;  // no arc reads a symbol the network did not have when packed
    return x;
  }
  *place = p.other_index;
  return OTHER;
}

inline uint32_t key_of(const Packed &p, uint32_t x) {
  uint8_t place = kNoIndex;
  return key_of(p, x, &place);
}

inline uint32_t header_slot(const uint32_t *c) {
  return (c[0] & kSlot) ? c[(c[0] & kSilentCount) ? 2 : 1] : kNone;
}

// The end of the run of arcs from first on whose input symbol is key.
template <bool plain>
inline const uint32_t *group_end(const uint32_t *first, const uint32_t *hi, uint32_t key) {
  const uint32_t *in = lookup_label_tables.in_ids.data();
  while (first < hi && (plain ? *first : in[*first]) == key) first += 2;
  return first;
}

// The run of arcs whose input symbol is key among the sorted arcs [lo, hi)
// (label and destination pairs); plain: each label is its own input
// symbol.
template <bool plain>
inline void find_group(const uint32_t *lo, const uint32_t *hi, uint32_t key, const uint32_t **first,
                       const uint32_t **last) {
  const uint32_t *in = lookup_label_tables.in_ids.data();
  auto symbol = [in](uint32_t label) { return plain ? label : in[label]; };
  size_t n = static_cast<size_t>(hi - lo) / 2;
  if (n > 8) {
    while (n > 0) {  // lower bound
      const size_t half = n / 2;
      if (symbol(lo[2 * half]) < key) {
        lo += 2 * (half + 1);
        n -= half + 1;
      } else {
        n = half;
      }
    }
  } else {
    while (lo < hi && symbol(*lo) < key) lo += 2;
  }
  *first = lo;
  *last = group_end<plain>(lo, hi, key);
}

// Writes the output of the arc at *dst (nothing for EPSILON or a flag;
// the label OTHER copies the input symbol, OTHER as a side of a pair
// writes "?"), growing the id buffer when needed (the searches here read
// LOOKUP_ID_SEQUENCE anew at every use); false, after the warning, when it
// cannot grow.
inline bool put_output(uint32_t label, uint8_t kind, bool reads, LOOKUP_ID x, int32_t *dst) {
  const uint32_t out = lookup_label_tables.out_ids.data()[label];
  uint32_t written = EPSILON;
  if (vantle::match_writes_other_p(out)) {
    const uint32_t in = lookup_label_tables.in_ids.data()[label];
    written = reads ? vantle::match_written(label, in, out, static_cast<uint32_t>(x), vantle::OtherPairWrites::kOther)
                    : OTHER;
    if (vantle::match_writes_other_p(written)) written = static_cast<uint32_t>('?');  // a result writes OTHER as "?"
  } else if (out != EPSILON && !(kind & LOOKUP_OUT_FLAG))
    written = out;
  return lookup_put_output(written, dst);
}

// The arcs a frame tries at a state for the input symbol x: the list, or
// the run of arcs that read nothing and then x's group (found through the
// direct index when the state has one, else by search).
inline __attribute__((always_inline)) void choose_arcs(uint32_t header, const Packed &info, const uint8_t *index,
                                                      const uint32_t *arcs, uint32_t silent, LOOKUP_ID x, Frame *f) {
  const uint32_t *arcs_end = arcs + 2 * static_cast<size_t>(header >> kCountShift);
  f->arc = arcs;
  f->group = nullptr;
  f->group_end = nullptr;
  if (header & kList) {
    f->end = arcs_end;
    f->list = 1;
    return;
  }
  f->end = arcs + 2 * static_cast<size_t>(silent);
  f->list = 0;
  if (x == LOOKUP_ID_END || f->end >= arcs_end) return;
  const uint32_t *first = nullptr, *last = nullptr;
  uint8_t place = kNoIndex;
  const uint32_t key = key_of(info, x, &place);
  if (index != nullptr) {
    const uint8_t at = place != kNoIndex ? index[place] : kNoIndex;
    first = last = arcs_end;
    if (at != kNoIndex) {
      first = last = arcs + 2 * static_cast<size_t>(at);
      if (header & kPlain)
        last = group_end<true>(first, arcs_end, key);
      else
        last = group_end<false>(first, arcs_end, key);
    }
  } else if (header & kPlain) {
    find_group<true>(f->end, arcs_end, key, &first, &last);
  } else {
    find_group<false>(f->end, arcs_end, key, &first, &last);
  }
  if (first < last) {
    __builtin_prefetch(cells.data() + first[1]);  // the state entered next, as a rule
    f->group = first;
    f->group_end = last;
  }
}

// Enters a state: its stamp and, when it has arcs to try or something to
// restore, its frame; when the input is read and the state final, the next
// network's start or a result. A state with nothing to restore whose only
// candidate is one arc that reads is passed at once, without a frame.
inline __attribute__((always_inline)) void enter(uint32_t cell, int32_t src, int32_t dst, int32_t net, uint64_t run,
                                                int32_t attribute, uint32_t old_value) {
  while (true) {
    const uint32_t *c = cells.data() + cell;
    const uint32_t header = c[0];
    const uint32_t *p = c + 1;
    uint32_t silent = 0;
    if (header & kSilentCount) silent = *p++;
    Frame f;
    f.slot = kNone;
    f.old_stamp = 0;
    const Packed &info = route[static_cast<size_t>(net)];
    if (header & kSlot) {
      f.slot = info.slot_base + *p++;
      f.old_stamp = stamps[f.slot];
      stamps[f.slot] = run;
    }
    const uint8_t *index = nullptr;
    if (header & kIndexed) {
      index = reinterpret_cast<const uint8_t *>(p);
      p += info.index_cells;
    }
    const uint32_t *arcs = p;
    const LOOKUP_ID x = LOOKUP_ID_SEQUENCE[src];
    choose_arcs(header, info, index, arcs, silent, x, &f);
    const bool keep = f.slot != kNone || attribute >= 0;
    const bool no_run = !f.list && f.end == arcs;  // no arcs that read nothing to try
    const bool single = no_run && f.group != nullptr && f.group + 2 == f.group_end;
    if (keep || !(single || (no_run && f.group == nullptr))) {
      f.reading = 0;
      f.stop = 0;
      f.run = run;
      f.attribute = attribute;
      f.old_value = old_value;
      f.src = src;
      f.dst = dst;
      f.net = net;
      stack.push(f);
    }
    if (x == LOOKUP_ID_END) {
      if (!(header & kFinal)) return;
      if (dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst)) {
        lookup_warn_cut();
        return;
      }
      LOOKUP_ID_SEQUENCE[dst] = LOOKUP_ID_END;
      if (net + 1 == static_cast<int32_t>(route.size())) {
        if (LOOKUP_print_result_fn != nullptr) LOOKUP_print_result_fn(LOOKUP_ID_SEQUENCE + src + 1);
        return;
      }
      net++;
      cell = route[static_cast<size_t>(net)].start;
      if (cell == kNone) return;
      src++;
      dst++;
      run = ++run_counter;
      attribute = -1;
      old_value = 0;
      continue;
    }
    if (keep || !single) return;
    // The only candidate: an arc that reads x (never a flag).
    const uint32_t label = f.group[0];
    if (!put_output(label, lookup_label_tables.kinds.data()[label], true, x, &dst)) return;
    cell = f.group[1];
    src++;
    run = ++run_counter;
  }
}

void pop_frame(void) {
  const Frame &f = stack.back();
  if (f.slot != kNone) stamps[f.slot] = f.old_stamp;
  if (f.attribute >= 0) {
    ALPH *reg = route[static_cast<size_t>(f.net)].net->flag_register;
    if (reg != nullptr && f.attribute < reg->len) reg->items[f.attribute] = f.old_value;
  }
  stack.pop();
}

void run_search(int32_t input_end) {
  const uint32_t *in_ids = lookup_label_tables.in_ids.data();
  const uint8_t *kinds = lookup_label_tables.kinds.data();
  stack.clear();
  if (route[0].start == kNone) return;
  enter(route[0].start, 0, input_end + 1, 0, ++run_counter, -1, 0);
  while (!stack.empty()) {
    Frame &f = stack.back();
    if (f.stop) {
      pop_frame();
      continue;
    }
    if (f.arc == f.end) {
      if (f.group == nullptr) {
        pop_frame();
        continue;
      }
      f.arc = f.group;
      f.end = f.group_end;
      f.group = nullptr;
      f.reading = 1;
    }
    const uint32_t label = f.arc[0];
    const uint32_t destination = f.arc[1];
    f.arc += 2;
    const uint8_t kind = kinds[label];
    const LOOKUP_ID x = LOOKUP_ID_SEQUENCE[f.src];
    bool reads = f.reading != 0;
    if (f.list) {
      if (kind & kReadsNothing) {
        reads = false;
      } else if (x == LOOKUP_ID_END) {
        continue;
      } else {
        const auto known = [&] { return key_of(route[static_cast<size_t>(f.net)], x) != OTHER; };
        if (!vantle::match_reads_p(in_ids[label], x, known)) continue;
        reads = true;
      }
    }
    const Packed &info = route[static_cast<size_t>(f.net)];
    // A run of arcs that read nothing does not return to a state of the run.
    if (!reads) {
      const uint32_t slot = header_slot(cells.data() + destination);
      if (slot != kNone && stamps[info.slot_base + slot] == f.run) continue;
    }
    int32_t dst = f.dst;
    if (!put_output(label, kind, reads, x, &dst)) continue;
    if (reads && info.input_sequentialized) f.stop = 1;
    int32_t attribute = -1;
    uint32_t old_value = 0;
    if (kind & LOOKUP_IN_FLAG) {
      ALPH *reg = info.net->flag_register;
      const FLAG_DIACR *flag = LABEL_MAP->items[in_ids[label]]->flag;
      attribute = flag->attribute;
      old_value = reg != nullptr && attribute < reg->len ? reg->items[attribute] : 0;
      if (reg == nullptr || !flag_action(reg, flag, nullptr)) {
        if (reg != nullptr && attribute < reg->len) reg->items[attribute] = old_value;
        continue;
      }
    }
    const int32_t src = f.src + (reads ? 1 : 0);
    const uint64_t run = reads ? ++run_counter : f.run;
    const int32_t net = f.net;
    // A frame with nothing left to try and nothing to restore goes now.
    if (f.slot == kNone && f.attribute < 0 && (f.stop || (f.arc == f.end && f.group == nullptr))) stack.pop();
    enter(destination, src, dst, net, run, attribute, old_value);
  }
}

// The strategy's copies into `route`; false when one is missing or its
// network changed since it was packed.
bool make_route(NV *strategy) {
  if (route_of == strategy && route.size() == static_cast<size_t>(strategy->len)) {
    bool same = true;
    for (int32_t i = 0; i < strategy->len && same; i++) same = route[static_cast<size_t>(i)].net == strategy->nets[i];
    if (same) return true;
  }
  route_of = nullptr;
  route.clear();
  for (int32_t i = 0; i < strategy->len; i++) {
    NETWORK *net = strategy->nets[i];
    pack_if_new(net);
    const Packed *found = nullptr;
    for (const Packed &p : packed)
      if (p.net == net) found = &p;
    if (found == nullptr || found->num_states != net->num_states || found->num_arcs != net->num_arcs) {
      route.clear();
      return false;
    }
    route.push(*found);
  }
  route_of = strategy;
  return true;
}

}  // namespace

void make_packed_networks(void) {
  static int packed_side = 1;
  if (packed_side != lookup_engine_settings().input_side) {  // copies read on the other side
    free_packed_networks();
    packed_side = lookup_engine_settings().input_side;
  }
  if (LEXNETS == nullptr) return;
  for (int32_t i = 0; i < LEXNETS->len; i++) pack_if_new(LEXNETS->nets[i]);
  scratch.release();
  rank_of.release();
  position_label.release();
  epsilon_run.release();
}

void free_packed_networks(void) {
  free_narrow_networks(false);
  cells.release();
  packed.release();
  unpackable.release();
  stamps.release();
  symbols.release();
  scratch.release();
  rank_of.release();
  position_label.release();
  epsilon_run.release();
  stack.release();
  route.release();
  route_of = nullptr;
}

void lookup_force_search_in_place(bool on) { declining = on; }

bool network_packed_p(const NETWORK *net) {
  if (network_narrow_p(net)) return true;
  for (const Packed &p : packed)
    if (p.net == net) return true;
  return false;
}

bool search_packed(NV *strategy) {
  // A network read straight into its copy has no other search.
  if (strategy->len == 1 && network_stateless_p(strategy->nets[0])) return search_narrow(strategy);
  if (declining) return false;
  if (search_narrow(strategy)) return true;
  if (!make_route(strategy)) return false;
  const LOOKUP_ID *ids = LOOKUP_ID_SEQUENCE;
  const uint8_t *kinds = lookup_label_tables.kinds.data();
  const size_t known = lookup_label_tables.kinds.size();
  int32_t input_end = 0;
  for (; ids[input_end] != LOOKUP_ID_END; input_end++) {
    const uint32_t x = ids[input_end];
    if (x < kFirstPlainSymbol || (x < known && (kinds[x] & LOOKUP_IN_FLAG))) return false;
  }
  for (size_t i = 0; i + 1 < route.size(); i++)
    if (route[i].writes_special) return false;
  run_search(input_end);
  return true;
}
