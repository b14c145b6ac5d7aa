/*
 * Gives each state a table in which the destination of a label is found by the label's position
 * instead of by a walk along the arc list. make_vector_state fills the table from the arcs,
 * follows a chain arc into the next state's list, and leaves the record in the client word for the
 * caller to install. free_state_vector gives the parts back to where they came from. Records share
 * one process-wide heap, while tables come from a heap of the network whose cell size is set by
 * the first state built, so one label_count has to serve the whole network.
 */
#include "core/vector_state.h"

#include <cstring>

#include "core/internal/release.h"
#include "core/errors.h"
#include "core/memory.h"

namespace {

constexpr uint32_t kBlockBudget = 16 * 4096;  // bytes of destination tables per block

HEAP *arc_vector_heap;  // "Arc vectors", made on first use

HEAP *arc_vectors() {
  if (arc_vector_heap == nullptr)
    arc_vector_heap = init_heap(sizeof(ARC_VECTOR), 8 * 4096 / sizeof(ARC_VECTOR), "Arc vectors");
  return arc_vector_heap;
}

// Appends a label to a list of the record, making the list on first use.
void push_label(ALPH **list, uint32_t label) {
  if (*list == nullptr) *list = make_alph(ALPH_LABEL_FORM, 0);
  const int32_t position = (*list)->len;
  adjust_alph_size(*list, position + 1);
  // Stores the label only when the resize gave the expected length, so nothing is written past the
  // items.
  if ((*list)->len == position + 1) (*list)->items[position] = label;
}

void push_labels(ALPH **list, const ALPH *from) {
  if (from == nullptr) return;
  for (int32_t i = 0; i < from->len; i++) push_label(list, from->items[i]);
}

bool flag_symbol_p(uint32_t id) {
  if (LABEL_MAP == nullptr || id >= LABEL_MAP->count) return false;
  return LABEL_MAP->items[id]->flag != nullptr;
}

// The record of a state that has one: installed, or built and waiting in
// its client word.
ARC_VECTOR *vector_of(const STATE *state) {
  if (state->flags & STATE_VECTORIZED) return state->vector;
  // The client word must be null or hold a record here, because make_vector_state dereferences
  // whatever is not null.
  return static_cast<ARC_VECTOR *>(state->client);
}

}  // namespace

void make_vector_state(STATE *state, NETWORK *net, const ALPH *position_map, int32_t label_count) {
  // A label_count of 0 has to stop here too, since it would make the block size below a division
  // by zero.
  if (state == nullptr || net == nullptr || (state->flags & STATE_VECTORIZED) || label_count <= 0) return;
  const size_t table_bytes = static_cast<size_t>(label_count) * sizeof(STATE *);
  if (net->private_heap == nullptr) {
    // With 8-byte pointers 100 labels take 800 bytes, and 65536 / 800 gives 81 tables a block; a
    // table of 65536 bytes or more gets a block of one.
    const uint32_t cells = table_bytes >= kBlockBudget ? 1 : kBlockBudget / static_cast<uint32_t>(table_bytes);
    net->private_heap = init_heap(static_cast<uint32_t>(table_bytes), cells, "Net arc vectors");
  } else if (net->private_heap->cell_size < table_bytes) {
    prog_alert("make_vector_state", "Destination tables of %u bytes cannot hold %d labels.",
               net->private_heap->cell_size, label_count);
    return;
  }
  auto *vector = static_cast<ARC_VECTOR *>(cell_alloc(arc_vectors()));
  auto *destinations = static_cast<STATE **>(cell_alloc(net->private_heap));
  if (vector == nullptr || destinations == nullptr) not_enough_memory("make_vector_state");
  memset(static_cast<void *>(destinations), 0, table_bytes);  // a recycled table keeps old contents
  *vector = {destinations, nullptr, nullptr, nullptr, nullptr};
  const bool has_flags = (net->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) != 0;
  int32_t hops = 0;
  const ARC *arc = state->arcs;
  while (arc != nullptr) {
    const uint32_t label = arc_label(arc);
    const bool chain = label == ALTCHAIN_SYMBOL || (label == EPSILON && (net->flags & NET_DETERMINISTIC));
    if (chain && arc->next != nullptr) {
      report_warning("Nonfinal ALTCHAIN arc.");
    } else if (chain) {
      // The list goes on in the destination state.
      const STATE *next_state = arc->destination;
      if (next_state == nullptr || (next_state->flags & STATE_VIRTUAL)) break;
      const ARC_VECTOR *next_vector = vector_of(next_state);
      if (next_vector != nullptr) {
        // Copies just the filled slots, so arcs entered before the chain keep theirs. The other
        // table must have been built with the same label_count.
        for (int32_t p = 0; p < label_count; p++)
          if (next_vector->destinations[p] != nullptr) destinations[p] = next_vector->destinations[p];
        push_labels(&vector->upper_epsilon_labels, next_vector->upper_epsilon_labels);
        push_labels(&vector->lower_epsilon_labels, next_vector->lower_epsilon_labels);
        push_labels(&vector->upper_flag_labels, next_vector->upper_flag_labels);
        push_labels(&vector->lower_flag_labels, next_vector->lower_flag_labels);
        break;
      }
      // A chain through distinct states makes fewer hops than the network has states, so a higher
      // count proves a circle, which would otherwise keep the loop running.
      if (++hops > net->num_states) break;  // a chain that runs in a circle
      arc = next_state->arcs;
      continue;
    }
    const uint32_t position =
        position_map != nullptr && label < static_cast<uint32_t>(position_map->len) ? position_map->items[label]
                                                                                    : NO_LABEL;
    if (position >= static_cast<uint32_t>(label_count)) {
      prog_alert("make_vector_state", "Label %d has no vector position.", static_cast<int>(label));
      arc = arc->next;
      continue;
    }
    if (destinations[position] != nullptr) {
      // The first arc keeps the slot; the rest of the list, a chain at its end included, is
      // dropped, and the record is still handed over.
      report_error("Network is not deterministic. Some arcs are lost in vectorization.");
      break;
    }
    destinations[position] = arc->destination;
    const uint32_t upper = upper_id(label), lower = lower_id(label);
    if (upper == EPSILON)
      push_label(&vector->upper_epsilon_labels, label);
    else if (lower == EPSILON)
      push_label(&vector->lower_epsilon_labels, label);
    if (has_flags) {
      if (flag_symbol_p(upper)) push_label(&vector->upper_flag_labels, label);
      if (flag_symbol_p(lower)) push_label(&vector->lower_flag_labels, label);
    }
    arc = arc->next;
  }
  // Stored last, so a chain that comes back to this state does not meet its half-filled record.
  state->client = vector;
}

// net must be the network whose private heap supplied the table.
void free_state_vector(NETWORK *net, ARC_VECTOR *vector) {
  if (vector == nullptr) return;
  if (vector->destinations != nullptr && net != nullptr && net->private_heap != nullptr)
    free_cell(net->private_heap, vector->destinations);
  free_alph(vector->upper_epsilon_labels);
  free_alph(vector->lower_epsilon_labels);
  free_alph(vector->upper_flag_labels);
  free_alph(vector->lower_flag_labels);
  free_cell(arc_vectors(), vector);
}

// Drops the pointer without freeing a cell; the next use makes a new heap, so records of the old
// one must not be handed to free_state_vector afterwards.
void vantle::forget_arc_vector_heap() { arc_vector_heap = nullptr; }
