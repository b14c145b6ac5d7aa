// The breadth-first lookup's set-up: each network's transition table
// and the records of a strategy's networks.
#include "lib/lookup/breadth/lookup_breadth_first_internal.h"

#include <algorithm>
#include <cstring>

#include "core/alph.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"

namespace lookup_breadth {
namespace {

bool alph_holds(const ALPH *alph, uint32_t id) {
  if (alph == nullptr) return false;
  if (alph->type == ALPH_BINARY_FORM) return sigma_member(alph, id) != 0;
  for (int32_t i = 0; i < alph->len; i++)
    if (alph->items[i] == id) return true;
  return false;
}

ALPH *lower_sigma_of(const NETWORK *net) {
  for (int32_t i = 0; LEXNETS != nullptr && LOWER_SIGMAS_LEXNETS != nullptr && i < LEXNETS->len; i++)
    if (LEXNETS->nets[i] == net) return LOWER_SIGMAS_LEXNETS[i].sigma;
  return nullptr;
}

template <typename T>
T *table_array(size_t count, const char *tag) {
  return static_cast<T *>(vantle_malloc((count > 0 ? count : 1) * sizeof(T), tag));
}

// The symbols (up to the last one read) that a table indexes directly.
constexpr uint32_t kSymbolKeysLimit = 1u << 14;

bool reads_nothing_p(uint32_t label) { return (kind_of(label) & (LOOKUP_IN_SILENT | LOOKUP_IN_FLAG)) != 0; }

// The table's labels and their keys: the labels (distinct) sorted into the
// order of the keys, those that read nothing first, the others by input
// symbol (then by label).
void set_keys(STRAT_NET_CONTROL &control, vantle::PodArray<uint32_t> &labels) {
  std::sort(labels.begin(), labels.end(), [](uint32_t a, uint32_t b) {
    const bool silent_a = reads_nothing_p(a), silent_b = reads_nothing_p(b);
    if (silent_a != silent_b) return silent_a;
    const uint32_t in_a = silent_a ? 0 : input_of(a), in_b = silent_b ? 0 : input_of(b);
    return in_a != in_b ? in_a < in_b : a < b;
  });
  const auto count = static_cast<uint32_t>(labels.size());
  control.key_count = count;
  control.labels = table_array<uint32_t>(count, "LOOKUP_TABLE");
  control.inputs = table_array<uint32_t>(count, "LOOKUP_TABLE");
  control.silent_keys = 0;
  for (uint32_t k = 0; k < count; k++) {
    control.labels[k] = labels[k];
    control.inputs[k] = input_of(labels[k]);
    if (reads_nothing_p(labels[k])) control.silent_keys = k + 1;
  }
  const uint32_t top = count > control.silent_keys ? control.inputs[count - 1] : 0;  // the last symbol read
  if (count > UINT16_MAX || top >= kSymbolKeysLimit) return;
  control.symbol_limit = top + 1;
  control.symbol_keys = table_array<uint16_t>(static_cast<size_t>(top) + 2, "LOOKUP_TABLE");
  uint32_t k = control.silent_keys;
  for (uint32_t x = 0; x <= control.symbol_limit; x++) {
    while (k < count && control.inputs[k] < x) k++;
    control.symbol_keys[x] = static_cast<uint16_t>(k);
  }
}

constinit uint32_t least_destination_bytes = 2;

// Makes the arrays of a table of the given places, the keys a byte each
// when they fit, the bits clear.
void allocate_table(STRAT_NET_CONTROL &control, uint32_t states, uint32_t places) {
  control.state_count = states;
  control.place_count = places;
  const size_t words = places / 64 + 1;
  control.lasts = static_cast<uint64_t *>(vantle_calloc(words, sizeof(uint64_t), "LOOKUP_TABLE"));
  control.finals = static_cast<uint64_t *>(vantle_calloc(words, sizeof(uint64_t), "LOOKUP_TABLE"));
  if (control.key_count < kNoByteKey)
    control.keys = table_array<uint8_t>(places, "LOOKUP_TABLE");
  else
    control.wide_keys = table_array<uint32_t>(places, "LOOKUP_TABLE");
  control.destination_bytes =
      std::max(least_destination_bytes, places < (1u << 16) ? 2u : places < (1u << 24) ? 3u : 4u);
  control.destination_mask = control.destination_bytes == 4 ? ~0u : (1u << (8 * control.destination_bytes)) - 1;
  // A destination is read as four bytes: room for the last one's.
  control.destinations =
      table_array<uint8_t>(static_cast<size_t>(places) * control.destination_bytes + sizeof(uint32_t), "LOOKUP_TABLE");
}

void set_bit(uint64_t *bits, uint32_t k) { bits[k >> 6] |= uint64_t{1} << (k & 63); }

// Place k: its key (kNoKey for the place of a state without transitions)
// and destination.
void put_place(STRAT_NET_CONTROL &control, uint32_t k, uint32_t key, uint32_t destination) {
  if (control.keys != nullptr)
    control.keys[k] = key == kNoKey ? kNoByteKey : static_cast<uint8_t>(key);
  else
    control.wide_keys[k] = key;
  uint8_t *at = control.destinations + static_cast<size_t>(k) * control.destination_bytes;
  for (uint32_t b = 0; b < control.destination_bytes; b++) at[b] = static_cast<uint8_t>(destination >> (8 * b));
}

// Rows sorted by insertion: those of at most so many transitions that read.
constexpr size_t kInsertedRow = 32;

// A transition while a row is put in order.
struct KeyedArc {
  uint32_t key;
  uint32_t destination;
};

// Puts a state's places [first, end) in the order a row keeps them (see
// STRAT_NET_CONTROL): those that read nothing in the order given, then
// those that read, in the order of their input symbols (the order given
// among those of one symbol). Rows in that order already are left alone.
void order_row(STRAT_NET_CONTROL &control, uint32_t first, uint32_t end, vantle::PodArray<KeyedArc> &scratch) {
  const uint32_t silent = control.silent_keys;
  const uint32_t *inputs = control.inputs;
  uint32_t reading = first;
  while (reading < end && key_at(control, reading) < silent) reading++;
  bool ordered = true;
  for (uint32_t k = reading + 1; k < end && ordered; k++)
    ordered = key_at(control, k) >= silent && inputs[key_at(control, k - 1)] <= inputs[key_at(control, k)];
  if (ordered) return;
  scratch.clear();
  for (uint32_t k = first; k < end; k++)
    if (key_at(control, k) < silent) scratch.push({key_at(control, k), destination_at(control, k)});
  const size_t readers = scratch.size();
  for (uint32_t k = first; k < end; k++)
    if (key_at(control, k) >= silent) scratch.push({key_at(control, k), destination_at(control, k)});
  auto before = [inputs](const KeyedArc &a, const KeyedArc &b) { return inputs[a.key] < inputs[b.key]; };
  if (scratch.size() - readers > kInsertedRow) {
    std::stable_sort(scratch.begin() + readers, scratch.end(), before);
  } else {
    for (size_t i = readers + 1; i < scratch.size(); i++) {
      const KeyedArc arc = scratch[i];
      size_t j = i;
      for (; j > readers && before(arc, scratch[j - 1]); j--) scratch[j] = scratch[j - 1];
      scratch[j] = arc;
    }
  }
  for (uint32_t k = first; k < end; k++) put_place(control, k, scratch[k - first].key, scratch[k - first].destination);
}

// The table's rows put in order; the stamps of the closure when some
// transitions read nothing.
void finish_table(STRAT_NET_CONTROL &control) {
  vantle::PodArray<KeyedArc> scratch("LOOKUP_TABLE");
  for (uint32_t first = 0, end = 0; first < control.place_count; first = end) {
    end = row_end(control, first);
    order_row(control, first, end, scratch);
  }
  if (control.silent_keys > 0)
    control.marks = static_cast<intptr_t *>(
        vantle_calloc(control.place_count > 0 ? control.place_count : 1, sizeof(intptr_t), "LOOKUP_TABLE"));
}

// The keys of the label indices of a copy that its transitions carry
// (used), the table's labels set from them.
void set_copy_keys(STRAT_NET_CONTROL &control, const lookup_narrow::Narrow *n, const bool *used, uint32_t *key_of) {
  const NETWORK *net = control.net;
  uint32_t label_of[lookup_narrow::kMaxLabels] = {};  // per label index: the label
  for (int32_t i = 0; net->labels != nullptr && i < net->labels->len && i < static_cast<int32_t>(lookup_narrow::kMaxLabels); i++)
    label_of[n->index_of[i]] = net->labels->items[i];
  vantle::PodArray<uint32_t> labels("LOOKUP_TABLE");
  for (uint32_t i = 0; i < lookup_narrow::kMaxLabels; i++)
    if (used[i]) labels.push(label_of[i]);
  std::sort(labels.begin(), labels.end());
  labels.resize(static_cast<size_t>(std::unique(labels.begin(), labels.end()) - labels.begin()));
  set_keys(control, labels);
  for (uint32_t i = 0; i < lookup_narrow::kMaxLabels; i++)
    if (used[i])
      key_of[i] = static_cast<uint32_t>(std::find(control.labels, control.labels + control.key_count, label_of[i]) -
                                        control.labels);
}

uint32_t bit_count(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<uint32_t>((x * 0x0101010101010101ULL) >> 56);
}

// The first place of each state of a copy, found from its offset. The
// states are added in order. Where each has at least as many bytes as
// places (as the layout of the copies makes them), a bit per byte of the
// copy, set for as many bytes from each state's first as it has places,
// counts the places before an offset; else the offsets and first places
// are added again and searched.
class PlaceIndex {
 public:
  explicit PlaceIndex(uint32_t bytes) : bytes_(bytes) { bits_.resize_zeroed(bytes / 64 + 1); }
  void add(uint32_t offset, uint32_t places) {
    fits_ = fits_ && offset >= end_ && places <= bytes_ - offset;
    end_ = offset + places;
    if (fits_)
      for (uint32_t b = offset; b < end_; b++) set_bit(bits_.data(), b);
  }
  // After the last add: false when the states are to be added again by
  // add_pair.
  bool count() {
    if (!fits_) {
      bits_.release();
      return false;
    }
    totals_.resize(bits_.size());
    uint32_t total = 0;
    for (size_t w = 0; w < bits_.size(); w++) {
      totals_[w] = total;
      total += bit_count(bits_[w]);
    }
    return true;
  }
  void add_pair(uint32_t offset, uint32_t first) { pairs_.push({offset, first}); }
  uint32_t first_place(uint32_t offset) const {
    if (!fits_) {
      const KeyedArc *at = std::lower_bound(pairs_.begin(), pairs_.end(), offset,
                                            [](const KeyedArc &pair, uint32_t value) { return pair.key < value; });
      return at != pairs_.end() ? at->destination : 0;
    }
    const size_t word = offset >> 6;
    if (word >= bits_.size()) return 0;
    return totals_[word] + bit_count(bits_[word] & ((uint64_t{1} << (offset & 63)) - 1));
  }

 private:
  uint32_t bytes_;
  uint32_t end_ = 0;  // the end of the bits of the last state added
  bool fits_ = true;
  vantle::PodArray<uint64_t> bits_{"LOOKUP_TABLE"};
  vantle::PodArray<uint32_t> totals_{"LOOKUP_TABLE"};  // per word of bits: the bits set before it
  vantle::PodArray<KeyedArc> pairs_{"LOOKUP_TABLE"};   // offset and first place (key and destination)
};

// A walk of a copy's states, each with its arcs but those past the
// network's count.
struct CopyWalk {
  lookup_narrow::CopyStates walk;
  uint32_t states;     // the network's counts
  uint32_t arc_count;
  uint32_t state = 0;  // the current state's number and its arcs taken
  uint32_t arcs = 0;
  uint32_t taken = 0;  // the arcs of the states before it

  CopyWalk(const lookup_narrow::Narrow *n, const NETWORK *net)
      : walk(n), states(static_cast<uint32_t>(net->num_states)), arc_count(static_cast<uint32_t>(net->num_arcs)) {}
  bool next() {
    taken += arcs;
    if (state >= states || !walk.next()) return false;
    arcs = std::min(walk.arc_count(), arc_count - taken);
    return true;
  }
  void advance() { state++; }
  uint32_t places() const { return arcs > 0 ? arcs : 1; }
};

// The table of a network read straight into a copy, which has no states:
// its states in the order they lie in the copy, the start first. The
// copy is walked for the counts and the first place of each offset, then
// to write the places.
void make_table_of_copy(STRAT_NET_CONTROL &control, const lookup_narrow::Narrow *n) {
  bool used[lookup_narrow::kMaxLabels] = {};
  PlaceIndex index(n->byte_count);
  uint32_t states = 0, places = 0;
  for (CopyWalk w(n, control.net); w.next(); w.advance(), states++) {
    for (uint32_t i = 0; i < w.arcs; i++) used[w.walk.label(i)] = true;
    index.add(w.walk.offset(), w.places());
    if (places > kNoEntry - w.places()) lookup_fatal("*** Too many transitions in one network ***\n");
    places += w.places();
  }
  if (!index.count()) {
    uint32_t first = 0;
    for (CopyWalk w(n, control.net); w.next(); w.advance()) {
      index.add_pair(w.walk.offset(), first);
      first += w.places();
    }
  }
  uint32_t key_of[lookup_narrow::kMaxLabels] = {};
  set_copy_keys(control, n, used, key_of);
  allocate_table(control, states, places);
  uint32_t k = 0;
  for (CopyWalk w(n, control.net); w.next(); w.advance()) {
    if (w.walk.final()) set_bit(control.finals, k);
    for (uint32_t i = 0; i < w.arcs; i++) put_place(control, k++, key_of[w.walk.label(i)], index.first_place(w.walk.destination(i)));
    if (w.arcs == 0) put_place(control, k++, kNoKey, 0);
    set_bit(control.lasts, k - 1);
  }
  finish_table(control);
}

// Calls visit(label, destination) for the transitions of a state: those
// of a vectorized state in the order of their labels' positions (label_at:
// the label at each position), else those of its arc list.
template <typename F>
void for_each_transition(const STATE *state, const vantle::PodArray<uint32_t> &label_at, F visit) {
  if (state->flags & STATE_VECTORIZED) {
    for (uint32_t p = 0; p < label_at.size(); p++)
      if (state->vector->destinations[p] != nullptr && label_at[p] != NO_LABEL)
        visit(label_at[p], state->vector->destinations[p]);
  } else {
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) visit(arc_label(arc), arc->destination);
  }
}

// The table of a network with states: its states in the order they are
// met from the start, then their first places (in `numbers`, over their
// numbers), then their places written.
void make_table_of_states(STRAT_NET_CONTROL &control) {
  NETWORK *net = control.net;
  vantle::PodArray<STATE *> states("LOOKUP_TABLE");
  vantle::OpenMap<STATE *, uint32_t> numbers("LOOKUP_TABLE");
  vantle::OpenMap<uint32_t, uint32_t> key_of("LOOKUP_TABLE");
  vantle::PodArray<uint32_t> labels("LOOKUP_TABLE");
  vantle::PodArray<uint32_t> label_at("LOOKUP_TABLE");  // the label at each position of the arc vectors
  const ALPH *positions = net->compacted_labels;
  const uint32_t position_count = net->vectorized_label_count > 0 ? static_cast<uint32_t>(net->vectorized_label_count) : 0;
  if ((net->flags & NET_HAS_ARC_VECTORS) && positions != nullptr) {
    label_at.resize(position_count);
    for (uint32_t p = 0; p < position_count; p++) label_at[p] = NO_LABEL;
    for (int32_t l = 0; l < positions->len; l++)
      if (positions->items[l] < position_count) label_at[positions->items[l]] = static_cast<uint32_t>(l);
  }
  auto number = [&](STATE *state) {
    if (numbers.insert(state, static_cast<uint32_t>(states.size()))) states.push(state);
  };
  if (net->start != nullptr) number(net->start);
  for (size_t i = 0; i < states.size(); i++)
    for_each_transition(states[i], label_at, [&](uint32_t label, STATE *destination) {
      number(destination);
      if (key_of.insert(label, 0)) labels.push(label);
    });
  set_keys(control, labels);
  for (uint32_t k = 0; k < control.key_count; k++) *key_of.find(control.labels[k]) = k;
  uint64_t places = 0;
  for (STATE *state : states) {
    uint64_t arcs = 0;
    for_each_transition(state, label_at, [&](uint32_t, STATE *) { arcs++; });
    *numbers.find(state) = static_cast<uint32_t>(places);
    places += arcs > 0 ? arcs : 1;
    if (places >= kNoEntry) lookup_fatal("*** Too many transitions in one network ***\n");
  }
  allocate_table(control, static_cast<uint32_t>(states.size()), static_cast<uint32_t>(places));
  uint32_t k = 0;
  for (STATE *state : states) {
    const uint32_t first = k;
    if (final_state_p(state)) set_bit(control.finals, first);
    for_each_transition(state, label_at, [&](uint32_t label, STATE *destination) {
      put_place(control, k++, *key_of.find(label), *numbers.find(destination));
    });
    if (k == first) put_place(control, k++, kNoKey, 0);
    set_bit(control.lasts, k - 1);
  }
  finish_table(control);
}

}  // namespace

// The network's transition table: its states numbered in the order they
// are met from the start, the transitions of a vectorized state in the
// order of their labels' positions. A network read straight into a copy
// has its table made from the copy.
void make_transition_table(STRAT_NET_CONTROL &control) {
  const lookup_narrow::Narrow *copy = lookup_narrow::narrow_of(control.net);
  if (copy != nullptr && copy->stateless)
    make_table_of_copy(control, copy);
  else
    make_table_of_states(control);
}

void free_transition_table(STRAT_NET_CONTROL &control) {
  vantle_free(control.lasts);
  vantle_free(control.finals);
  vantle_free(control.keys);
  vantle_free(control.wide_keys);
  vantle_free(control.destinations);
  vantle_free(control.labels);
  vantle_free(control.inputs);
  vantle_free(control.marks);
  vantle_free(control.symbol_keys);
  control.symbol_keys = nullptr;
  control.symbol_limit = 0;
  control.lasts = control.finals = nullptr;
  control.keys = control.destinations = nullptr;
  control.wide_keys = control.labels = control.inputs = nullptr;
  control.marks = nullptr;
  control.state_count = control.place_count = control.key_count = control.silent_keys = 0;
}

namespace {

// For network d of the strategy: for j from d-1 down, while network j's
// sigma holds OTHER, the symbols of networks j to d-1 (without OTHER);
// after a network that cannot copy OTHER through, stop.
ALPH **make_following_sigmas(NV *strategy, int32_t d) {
  if (d < 1) return nullptr;
  auto **entries = static_cast<ALPH **>(vantle_calloc(static_cast<size_t>(d), sizeof(ALPH *), "FOLLOWING_SIGMAS"));
  ALPH *union_so_far = nullptr;
  for (int32_t j = d - 1; j >= 0; j--) {
    const NETWORK *net = strategy->nets[j];
    if (net == nullptr || net->sigma == nullptr || !sigma_member(net->sigma, OTHER)) break;
    union_so_far = union_so_far == nullptr ? copy_alphabet(net->sigma) : sigma_union_in_place(union_so_far, net->sigma);
    entries[j] = sigma_remove_from(copy_alphabet(union_so_far), OTHER);
    if (!alph_holds(net->labels, OTHER)) break;
  }
  free_alph(union_so_far);
  return entries;
}

}  // namespace

void free_following_sigmas(ALPH **entries, int32_t count) {
  if (entries == nullptr) return;
  for (int32_t j = 0; j < count; j++) free_alph(entries[j]);
  vantle_free(entries);
}

// The records of one strategy; the transition tables are made when the
// strategy is first looked up.
void init_strat_control_nets(STRAT_CONTROL *control, NV *strategy) {
  control->nv = strategy;
  control->count = strategy != nullptr ? strategy->len : 0;
  if (control->count == 0) return;
  control->nets = static_cast<STRAT_NET_CONTROL *>(
      vantle_calloc(static_cast<size_t>(control->count), sizeof(STRAT_NET_CONTROL), "STRAT_CONTROL"));
  for (int32_t d = 0; d < control->count; d++) {
    STRAT_NET_CONTROL &net_control = control->nets[d];
    NETWORK *net = strategy->nets[d];
    net_control.net = net;
    net_control.lower_sigma = lower_sigma_of(net);
    net_control.lower_flags = (net->flags & (NET_LOWER_HAS_FLAGS | NET_UPPER_HAS_FLAGS)) != 0;
    net_control.input_sequentialized = input_sequentialized_p(net);
    if (d >= 1) net_control.following_sigmas = make_following_sigmas(strategy, d);
  }
}

}  // namespace lookup_breadth

void lookup_set_breadth_destination_bytes(uint32_t least) {
  lookup_breadth::least_destination_bytes = least < 2 ? 2 : least > 4 ? 4 : least;
}
