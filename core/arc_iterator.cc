// Arc iteration over a network in any of its forms: plain arc lists,
// vectorized states and the compacted form.
#include "core/network.h"

#include <cstdint>

#include "core/alph.h"
#include "core/compact_net.h"
#include "core/memory.h"
#include "core/vector_state.h"

namespace {

// Marks a position of a compacted network at a state's location, before
// the number a state may start with.
constexpr uintptr_t kEnteringCompactState = uintptr_t{1} << 32;

}  // namespace

// The network is only read: a standard network's start state carries its
// own final mark, and NET_START_FINAL belongs to compacted networks alone.
ARC_ITERATOR *init_arc_iterator(ARC_ITERATOR *iterator, NETWORK *net) {
  if (iterator == nullptr) {
    iterator = static_cast<ARC_ITERATOR *>(vantle_calloc(1, sizeof(ARC_ITERATOR), "ARC_ITERATOR"));
    iterator->made_here = 1;
  } else {
    iterator->made_here = 0;
  }
  iterator->destinations = nullptr;
  free_alph(iterator->label_positions);
  iterator->label_positions = nullptr;
  iterator->count = 0;
  iterator->dense_vectors = 0;
  if (net != nullptr && (net->flags & NET_COMPACTED)) {
    iterator->compacted = 1;
    iterator->destination_final = (net->flags & NET_START_FINAL) != 0;
    if (iterator->comp_conf == nullptr) iterator->comp_conf = make_comp_conf(nullptr);
    init_comp_conf_net(iterator->comp_conf, net);
  } else {
    iterator->compacted = 0;
    if (net != nullptr && (net->flags & NET_HAS_ARC_VECTORS)) {
      iterator->count = net->vectorized_label_count;
      iterator->label_positions = copy_alphabet(net->vectorized_labels);
      iterator->dense_vectors = sigma_member(net->sigma, VECTOR_EPSILON);
    }
  }
  if (iterator->scratch_arc == nullptr) iterator->scratch_arc = make_arc(EPSILON, nullptr, nullptr);
  return iterator;
}

STATE *arc_iterator_start(ARC_ITERATOR *iterator, NETWORK *net) {
  if (net == nullptr) return nullptr;
  if (!(net->flags & NET_COMPACTED) || iterator == nullptr || !iterator->compacted || iterator->comp_conf == nullptr)
    return net->start;
  return reinterpret_cast<STATE *>(comp_conf_start_state(iterator->comp_conf));
}

void start_arc_walk(ARC_ITERATOR *iterator, STATE *state, uintptr_t *position, int *last) {
  *last = 0;
  iterator->destinations = nullptr;
  if (iterator->compacted) {
    // The state is a compact-state record; its arcs begin at its location,
    // after the number a path-indexed state starts with, which the first
    // next_arc skips (the position's bit 32 says it is still to be done).
    *position = kEnteringCompactState | reinterpret_cast<const COMPACT_STATE *>(state)->location;
    return;
  }
  if (state->flags & STATE_VIRTUAL) make_virtual_arcs(state, nullptr);
  if (state->flags & STATE_VECTORIZED) {
    *position = 0;
    if (!iterator->dense_vectors && state->vector != nullptr) iterator->destinations = state->vector->destinations;
    return;
  }
  *position = reinterpret_cast<uintptr_t>(state->arcs);
}

ARC *next_arc(ARC_ITERATOR *iterator, uintptr_t *position, int *last) {
  if (iterator->compacted) {
    COMP_CONF *conf = iterator->comp_conf;
    if (*last || conf == nullptr) return nullptr;
    uint32_t at = static_cast<uint32_t>(*position);
    if (*position & kEnteringCompactState) {
      if (!enter_compact_state(conf, &at)) {
        *last = 1;
        return nullptr;
      }
    }
    if (read_compact_arc(conf, &at) <= 0) {
      *position = at;
      *last = 1;
      return nullptr;
    }
    ARC *scratch = iterator->scratch_arc;
    set_arc_label(scratch, compact_arc_label(conf));
    scratch->destination = reinterpret_cast<STATE *>(get_conf_dest_state(conf));
    iterator->destination_final = conf->destination_final;
    *position = at;
    *last = conf->last_arc;
    return scratch;
  }
  if (iterator->destinations != nullptr) {
    STATE **destinations = iterator->destinations;
    const int32_t count = iterator->count;
    int32_t i = static_cast<int32_t>(*position);
    while (i < count && destinations[i] == nullptr) i++;
    if (i >= count) {
      *position = static_cast<uintptr_t>(count);
      *last = 1;
      return nullptr;
    }
    const ALPH *labels = iterator->label_positions;
    ARC *scratch = iterator->scratch_arc;
    scratch->destination = destinations[i];
    set_arc_label(scratch, labels != nullptr && i < labels->len ? labels->items[i] : NO_LABEL);
    iterator->destination_final = final_state_p(destinations[i]);
    int32_t j = i + 1;
    while (j < count && destinations[j] == nullptr) j++;
    *position = static_cast<uintptr_t>(j);
    *last = j >= count;
    return scratch;
  }
  ARC *arc = reinterpret_cast<ARC *>(*position);
  if (arc == nullptr) return nullptr;
  *position = reinterpret_cast<uintptr_t>(arc->next);
  iterator->destination_final = arc->destination != nullptr && final_state_p(arc->destination);
  *last = arc->next == nullptr;
  return arc;
}

void free_arc_iterator(ARC_ITERATOR *iterator) {
  if (iterator == nullptr) return;
  free_arc(iterator->scratch_arc);
  iterator->scratch_arc = nullptr;
  free_alph(iterator->label_positions);
  iterator->label_positions = nullptr;
  free_comp_conf(iterator->comp_conf);
  iterator->comp_conf = nullptr;
  if (iterator->made_here) vantle_free(iterator);
}
