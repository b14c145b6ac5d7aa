// The breadth-first lookup's set-up: each network's transition table
// and the records of a strategy's networks.
#include "lib/lookup/lookup_breadth_internal.h"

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
#include "lib/lookup/lookup_narrow.h"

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
}

// A transition while a row is put in order.
struct KeyedArc {
  uint32_t key;
  uint32_t destination;
};

// Puts a state's transitions, [first, end) of the table, in the order a
// row keeps them (see STRAT_NET_CONTROL): those that read nothing in the
// order given, then those that read, in the order of their input symbols
// (the order given among those of one symbol). Rows in that order already
// are left alone.
template <typename Key>
void order_row(STRAT_NET_CONTROL &control, Key *keys, uint32_t first, uint32_t end,
               vantle::PodArray<KeyedArc> &scratch) {
  const uint32_t silent = control.silent_keys;
  const uint32_t *inputs = control.inputs;
  uint32_t reading = first;
  while (reading < end && keys[reading] < silent) reading++;
  bool ordered = true;
  for (uint32_t k = reading; k < end && ordered; k++)
    ordered = keys[k] >= silent && (k == reading || inputs[keys[k - 1]] <= inputs[keys[k]]);
  if (ordered) return;
  uint32_t *destinations = control.destinations;
  scratch.clear();
  for (uint32_t k = first; k < end; k++) scratch.push({keys[k], destinations[k]});
  KeyedArc *readers =
      std::stable_partition(scratch.begin(), scratch.end(), [silent](const KeyedArc &arc) { return arc.key < silent; });
  std::stable_sort(readers, scratch.end(),
                   [inputs](const KeyedArc &a, const KeyedArc &b) { return inputs[a.key] < inputs[b.key]; });
  for (uint32_t k = first; k < end; k++) {
    keys[k] = static_cast<Key>(scratch[k - first].key);
    destinations[k] = scratch[k - first].destination;
  }
}

// The table's rows put in order; the stamps of the closure when some
// transitions read nothing.
void finish_table(STRAT_NET_CONTROL &control) {
  vantle::PodArray<KeyedArc> scratch("LOOKUP_TABLE");
  for (uint32_t s = 0; s < control.state_count; s++) {
    const uint32_t first = control.firsts[s], end = control.firsts[s + 1];
    if (control.keys != nullptr)
      order_row(control, control.keys, first, end, scratch);
    else
      order_row(control, control.wide_keys, first, end, scratch);
  }
  if (control.silent_keys > 0)
    control.marks = static_cast<intptr_t *>(
        vantle_calloc(control.state_count > 0 ? control.state_count : 1, sizeof(intptr_t), "LOOKUP_TABLE"));
}

uint64_t *new_finals(uint32_t states) {
  return static_cast<uint64_t *>(vantle_calloc(states / 64 + 1, sizeof(uint64_t), "LOOKUP_TABLE"));
}

// The keys of the label indices of a copy that its transitions carry
// (used), the table's labels set from them.
void set_copy_keys(STRAT_NET_CONTROL &control, const lookup_narrow::Narrow *n, const bool *used,
                   uint8_t *key_of) {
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
      key_of[i] = static_cast<uint8_t>(std::find(control.labels, control.labels + control.key_count, label_of[i]) -
                                       control.labels);
}

// The table of a network read straight into a copy, which has no states:
// its states numbered in the order they lie in the copy, the start first.
// The arrays are made at their size (the network's counts); while they are
// filled, the offsets of the states in the copy stand in firsts, and the
// destinations are offsets until each is found among them.
void make_table_of_copy(STRAT_NET_CONTROL &control, const lookup_narrow::Narrow *n) {
  const NETWORK *net = control.net;
  const auto states = static_cast<uint32_t>(net->num_states);
  const auto arc_count = static_cast<uint32_t>(net->num_arcs);
  uint32_t *firsts = table_array<uint32_t>(static_cast<size_t>(states) + 1, "LOOKUP_TABLE");
  uint32_t *destinations = table_array<uint32_t>(arc_count, "LOOKUP_TABLE");
  uint8_t *keys = table_array<uint8_t>(arc_count, "LOOKUP_TABLE");
  uint64_t *finals = new_finals(states);
  bool used[lookup_narrow::kMaxLabels] = {};
  uint32_t count = 0, at = 0;
  for (lookup_narrow::CopyStates walk(n); count < states && walk.next(); count++) {
    firsts[count] = walk.offset();
    if (walk.final()) finals[count >> 6] |= uint64_t{1} << (count & 63);
    for (uint32_t i = 0; i < walk.arc_count() && at < arc_count; i++, at++) {
      keys[at] = static_cast<uint8_t>(walk.label(i));
      used[keys[at]] = true;
      destinations[at] = walk.destination(i);
    }
  }
  for (uint32_t k = 0; k < at; k++)
    destinations[k] = static_cast<uint32_t>(std::lower_bound(firsts, firsts + count, destinations[k]) - firsts);
  uint32_t s = 0;
  at = 0;
  for (lookup_narrow::CopyStates walk(n); s < count && walk.next(); s++) {
    firsts[s] = at;
    at += std::min(walk.arc_count(), arc_count - at);
  }
  firsts[s] = at;
  uint8_t key_of[lookup_narrow::kMaxLabels] = {};
  set_copy_keys(control, n, used, key_of);
  for (uint32_t k = 0; k < at; k++) keys[k] = key_of[keys[k]];
  control.state_count = s;
  control.firsts = firsts;
  control.destinations = destinations;
  control.keys = keys;
  control.finals = finals;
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

// The table of a network with states: its states numbered in the order
// they are met from the start, then its transitions written state by state
// into arrays made at their size.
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
  size_t arc_count = 0;
  for (size_t i = 0; i < states.size(); i++)
    for_each_transition(states[i], label_at, [&](uint32_t label, STATE *destination) {
      number(destination);
      arc_count++;
      if (key_of.insert(label, 0)) labels.push(label);
    });
  if (arc_count >= kNoEntry || states.size() >= kNoEntry) lookup_fatal("*** Too many transitions in one network ***\n");
  set_keys(control, labels);
  for (uint32_t k = 0; k < control.key_count; k++) *key_of.find(control.labels[k]) = k;
  const auto count = static_cast<uint32_t>(states.size());
  control.state_count = count;
  control.firsts = table_array<uint32_t>(static_cast<size_t>(count) + 1, "LOOKUP_TABLE");
  control.destinations = table_array<uint32_t>(arc_count, "LOOKUP_TABLE");
  if (control.key_count <= 256)
    control.keys = table_array<uint8_t>(arc_count, "LOOKUP_TABLE");
  else
    control.wide_keys = table_array<uint32_t>(arc_count, "LOOKUP_TABLE");
  control.finals = new_finals(count);
  uint32_t at = 0;
  for (uint32_t s = 0; s < count; s++) {
    control.firsts[s] = at;
    if (final_state_p(states[s])) control.finals[s >> 6] |= uint64_t{1} << (s & 63);
    for_each_transition(states[s], label_at, [&](uint32_t label, STATE *destination) {
      const uint32_t key = *key_of.find(label);
      if (control.keys != nullptr)
        control.keys[at] = static_cast<uint8_t>(key);
      else
        control.wide_keys[at] = key;
      control.destinations[at++] = *numbers.find(destination);
    });
  }
  control.firsts[count] = at;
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
  vantle_free(control.firsts);
  vantle_free(control.destinations);
  vantle_free(control.keys);
  vantle_free(control.wide_keys);
  vantle_free(control.labels);
  vantle_free(control.inputs);
  vantle_free(control.finals);
  vantle_free(control.marks);
  control.firsts = control.destinations = control.wide_keys = control.labels = control.inputs = nullptr;
  control.keys = nullptr;
  control.finals = nullptr;
  control.marks = nullptr;
  control.state_count = control.key_count = control.silent_keys = 0;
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
