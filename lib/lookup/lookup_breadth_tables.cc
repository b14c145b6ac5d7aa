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
T *copy_out(const vantle::PodArray<T> &from, const char *tag) {
  auto *to = static_cast<T *>(vantle_malloc((from.size() > 0 ? from.size() : 1) * sizeof(T), tag));
  if (from.size() > 0) memcpy(to, from.data(), from.size() * sizeof(T));
  return to;
}

// A state's transitions, [first, end) of the table's arcs, in the order a
// row keeps them: those that read nothing (flags too) in the order given,
// then those that read, in the order of their input symbols (an arc list's
// order among those that read one symbol). The row's `reading`.
uint32_t order_row(LK_ARC *arcs, uint32_t first, uint32_t end) {
  LK_ARC *const readers =
      std::stable_partition(arcs + first, arcs + end, [](const LK_ARC &arc) { return (kind_of(arc.label) & (LOOKUP_IN_SILENT | LOOKUP_IN_FLAG)) != 0; });
  std::stable_sort(readers, arcs + end, [](const LK_ARC &a, const LK_ARC &b) { return a.input < b.input; });
  return static_cast<uint32_t>(readers - arcs);
}

// The table of a network read straight into a copy, which has no states:
// its states numbered in the order they lie in the copy, the start first.
// The rows and arcs are made at their size (the network's counts).
void make_table_of_copy(STRAT_NET_CONTROL &control, const lookup_narrow::Narrow *n) {
  const NETWORK *net = control.net;
  const auto states = static_cast<uint32_t>(net->num_states);
  const auto arc_count = static_cast<uint32_t>(net->num_arcs);
  uint32_t label_of[lookup_narrow::kMaxLabels] = {};  // per label index: the label
  for (int32_t i = 0; net->labels != nullptr && i < net->labels->len && i < static_cast<int32_t>(lookup_narrow::kMaxLabels); i++)
    label_of[n->index_of[i]] = net->labels->items[i];
  // The offset of each state, in increasing order: a destination's number
  // is found by a search.
  vantle::PodArray<uint32_t> offsets(states, "LOOKUP_TABLE");
  uint32_t count = 0;
  for (lookup_narrow::CopyStates walk(n); count < states && walk.next(); count++) offsets[count] = walk.offset();
  auto *rows = static_cast<LK_STATE_ROW *>(vantle_calloc(states > 0 ? states : 1, sizeof(LK_STATE_ROW), "LOOKUP_TABLE"));
  auto *arcs = static_cast<LK_ARC *>(vantle_malloc((arc_count > 0 ? arc_count : 1) * sizeof(LK_ARC), "LOOKUP_TABLE"));
  uint32_t at = 0;
  uint32_t s = 0;
  for (lookup_narrow::CopyStates walk(n); s < count && walk.next(); s++) {
    LK_STATE_ROW &row = rows[s];
    row.first = at;
    row.final = walk.final() ? 1 : 0;
    for (uint32_t i = 0; i < walk.arc_count() && at < arc_count; i++) {
      const uint32_t label = label_of[walk.label(i)];
      const uint32_t *to = std::lower_bound(offsets.begin(), offsets.begin() + count, walk.destination(i));
      arcs[at++] = {label, input_of(label), static_cast<uint32_t>(to - offsets.begin())};
    }
    row.reading = order_row(arcs, row.first, at);
    row.end = at;
  }
  control.state_count = s;
  control.rows = rows;
  control.arcs = arcs;
}

}  // namespace

// The network's transition table: its states numbered in the order they
// are met from the start, the transitions of a vectorized state in the
// order of its labels' positions. A network read straight into a copy
// has its table made from the copy.
void make_transition_table(STRAT_NET_CONTROL &control) {
  NETWORK *net = control.net;
  const lookup_narrow::Narrow *copy = lookup_narrow::narrow_of(net);
  if (copy != nullptr && copy->stateless) {
    make_table_of_copy(control, copy);
    return;
  }
  vantle::PodArray<STATE *> states("LOOKUP_TABLE");
  vantle::OpenMap<STATE *, uint32_t> numbers("LOOKUP_TABLE");
  vantle::PodArray<LK_STATE_ROW> rows("LOOKUP_TABLE");
  vantle::PodArray<LK_ARC> arcs("LOOKUP_TABLE");
  // The label at each position of the arc vectors.
  vantle::PodArray<uint32_t> label_at("LOOKUP_TABLE");
  const ALPH *positions = net->compacted_labels;
  const uint32_t position_count = net->vectorized_label_count > 0 ? static_cast<uint32_t>(net->vectorized_label_count) : 0;
  if ((net->flags & NET_HAS_ARC_VECTORS) && positions != nullptr) {
    label_at.resize(position_count);
    for (uint32_t p = 0; p < position_count; p++) label_at[p] = NO_LABEL;
    for (int32_t l = 0; l < positions->len; l++)
      if (positions->items[l] < position_count) label_at[positions->items[l]] = static_cast<uint32_t>(l);
  }
  auto number = [&](STATE *state) {
    const uint32_t *known = numbers.find(state);
    if (known != nullptr) return *known;
    const uint32_t n = static_cast<uint32_t>(states.size());
    numbers.insert(state, n);
    states.push(state);
    return n;
  };
  auto add = [&](uint32_t label, STATE *destination) { arcs.push({label, input_of(label), number(destination)}); };
  if (net->start != nullptr) number(net->start);
  for (size_t i = 0; i < states.size(); i++) {
    STATE *state = states[i];
    LK_STATE_ROW row{};
    row.first = static_cast<uint32_t>(arcs.size());
    row.final = final_state_p(state) ? 1 : 0;
    if (state->flags & STATE_VECTORIZED) {
      for (uint32_t p = 0; p < label_at.size(); p++)
        if (state->vector->destinations[p] != nullptr && label_at[p] != NO_LABEL)
          add(label_at[p], state->vector->destinations[p]);
    } else {
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) add(arc_label(arc), arc->destination);
    }
    row.end = static_cast<uint32_t>(arcs.size());
    row.reading = order_row(arcs.data(), row.first, row.end);
    rows.push(row);
  }
  control.state_count = static_cast<uint32_t>(states.size());
  control.rows = copy_out(rows, "LOOKUP_TABLE");
  control.arcs = copy_out(arcs, "LOOKUP_TABLE");
}

void free_transition_table(STRAT_NET_CONTROL &control) {
  vantle_free(control.rows);
  vantle_free(control.arcs);
  control.rows = nullptr;
  control.arcs = nullptr;
  control.state_count = 0;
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
