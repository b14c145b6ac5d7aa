// State numbering, state order and arc order.
#include "core/order.h"

#include <cstddef>
#include <cstdint>

#include "core/char_class.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "core/internal/work_stack.h"

namespace {

using vantle::WorkStack;

// The destination table of a vectorized state and its length, or null when
// the state keeps dense vectors, which hold no destinations to read.
STATE **vector_destinations(const NETWORK *net, const STATE *state, int32_t *count) {
  *count = 0;
  if (state->vector == nullptr || sigma_member(net->sigma, VECTOR_EPSILON)) return nullptr;
  *count = net->vectorized_label_count;
  return state->vector->destinations;
}

// The next destination of a state being walked: position holds the next
// arc of a list state, or the next index of a vectorized state's table.
// Null at the end. Virtual states, whose arcs are not computed yet, have
// none. The kind is kept in the walk so that going on with a list does not
// read its state again.
enum WalkKind : uintptr_t { kList, kVector, kNone };

struct DestinationWalk {
  STATE *state;        // the state walked
  uintptr_t position;  // next arc, or next index
  WalkKind kind;       // how the state keeps its arcs
};

DestinationWalk start_walk(STATE *state) {
  if (state->flags & STATE_VIRTUAL) return {state, 0, kNone};
  if (state->flags & STATE_VECTORIZED) return {state, 0, kVector};
  return {state, reinterpret_cast<uintptr_t>(state->arcs), kList};
}

STATE *next_destination(const NETWORK *net, DestinationWalk *walk) {
  if (walk->kind == kList) {
    auto *arc = reinterpret_cast<ARC *>(walk->position);
    if (arc == nullptr) return nullptr;
    walk->position = reinterpret_cast<uintptr_t>(arc->next);
    return arc->destination;
  }
  if (walk->kind == kNone) return nullptr;
  int32_t count = 0;
  STATE **destinations = vector_destinations(net, walk->state, &count);
  for (auto i = static_cast<int32_t>(walk->position); i < count; i++) {
    if (destinations[i] != nullptr) {
      walk->position = static_cast<uintptr_t>(i) + 1;
      return destinations[i];
    }
  }
  walk->position = static_cast<uintptr_t>(count);
  return nullptr;
}

// Stable sort: runs of kRun sorted by insertion, then merged bottom up
// between items and scratch (both n long). No recursion, no allocation.
// less(x, y) says whether x goes strictly before y.
template <typename T, typename Less>
void stable_sort(T *items, T *scratch, size_t n, Less less) {
  constexpr size_t kRun = 12;
  for (size_t start = 0; start < n; start += kRun) {
    const size_t end = start + kRun < n ? start + kRun : n;
    for (size_t i = start + 1; i < end; i++) {
      T item = items[i];
      size_t j = i;
      while (j > start && less(item, items[j - 1])) {
        items[j] = items[j - 1];
        j--;
      }
      items[j] = item;
    }
  }
  T *from = items;
  T *to = scratch;
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t left = 0; left < n; left += 2 * width) {
      const size_t middle = left + width < n ? left + width : n;
      const size_t right = middle + width < n ? middle + width : n;
      size_t i = left, j = middle, k = left;
      while (i < middle && j < right) to[k++] = less(from[j], from[i]) ? from[j++] : from[i++];
      while (i < middle) to[k++] = from[i++];
      while (j < right) to[k++] = from[j++];
    }
    T *swap = from;
    from = to;
    to = swap;
  }
  if (from != items) {
    for (size_t i = 0; i < n; i++) items[i] = from[i];
  }
}

// The same for pointers with a comparison of the qsort form.
template <typename T>
void stable_sort_pointers(T **items, T **scratch, size_t n, int (*comparison)(const void *, const void *)) {
  stable_sort(items, scratch, n, [comparison](T *const &x, T *const &y) { return comparison(&x, &y) < 0; });
}

// A state and its number, so that sorting by number reads no state.
struct NumberedState {
  uintptr_t number;  // the client word
  STATE *state;      // the state
};

inline uint32_t arc_at(const void *element) { return arc_label(*static_cast<ARC *const *>(element)); }

}  // namespace

NETWORK *top_sort_net(NETWORK *net) {
  if (net == nullptr || (net->flags & NET_COMPACTED)) return net;
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client_number = 0;
  STATE *start = net->start;
  if (start == nullptr) return net;
  // A first-in first-out queue in one growing array: taking states in the
  // order they were numbered is the level by level order.
  size_t capacity = net->num_states > 0 ? static_cast<size_t>(net->num_states) : 16;
  auto **queue = static_cast<STATE **>(vantle_malloc(capacity * sizeof(STATE *), "top_sort_net"));
  size_t head = 0, tail = 0;
  queue[tail++] = start;
  start->client_number = -1;
  intptr_t next_number = 1;
  while (head < tail) {
    DestinationWalk walk = start_walk(queue[head++]);
    for (STATE *destination; (destination = next_destination(net, &walk)) != nullptr;) {
      if (destination->client_number != 0) continue;
      destination->client_number = next_number++;
      if (tail == capacity) {
        capacity += capacity / 2 + 1;
        queue = static_cast<STATE **>(vantle_realloc(queue, capacity * sizeof(STATE *), "top_sort_net"));
      }
      queue[tail++] = destination;
    }
  }
  vantle_free(queue);
  start->client_number = 0;
  if (!(net->flags & NET_VIRTUAL)) {
    const auto difference = static_cast<int>(next_number - net->num_states);
    if ((net->flags & NET_PRUNED) ? difference != 0 : difference > 0)
      report_warning("top_sort_net: Incorrect state count. Difference is %d.", difference);
  }
  return net;
}

NETWORK *number_states_depth_first(NETWORK *net) {
  if (net == nullptr || (net->flags & NET_COMPACTED)) return net;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    set_state_visit_mark(state, 1);
    state->client_number = 0;
  }
  net->flags |= NET_VISIT_MARKS_DIRTY;
  if (net->start != nullptr) {
    WorkStack<DestinationWalk, 64> stack("States to rename");
    set_state_visit_mark(net->start, 0);
    net->start->client_number = 0;
    intptr_t next_number = 1;
    stack.push(start_walk(net->start));
    while (!stack.empty()) {
      DestinationWalk walk = stack.pop();
      STATE *destination = next_destination(net, &walk);
      if (destination == nullptr) continue;
      stack.push(walk);
      if (state_visit_mark(destination) != 1) continue;
      set_state_visit_mark(destination, 0);
      destination->client_number = next_number++;
      stack.push(start_walk(destination));
    }
  }
  // States the walk did not reach keep mark 1: clear it, so that no mark is
  // left set once the network stops saying so.
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  return net;
}

NETWORK *reorder_states(NETWORK *net, STATE_COMPARISON comparison) {
  if (net == nullptr || comparison == nullptr || (net->flags & NET_COMPACTED)) return net;
  if (net->states == nullptr || net->states->next == nullptr) return net;
  int32_t count = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) count++;
  if (count > net->num_states) {
    report_warning("reorder_states: State count too low. Difference is %d.", net->num_states - count);
    net->num_states = count;
  } else if (count < net->num_states) {
    report_warning("reorder_states: State count too high. Difference is %d.", net->num_states - count);
    net->num_states = count;
  }
  const auto n = static_cast<size_t>(count);
  size_t i = 0;
  if (comparison == state_number_cmp) {
    auto *states = static_cast<NumberedState *>(vantle_malloc(2 * n * sizeof(NumberedState), "reorder_states"));
    for (STATE *state = net->states; state != nullptr; state = state->next)
      states[i++] = {static_cast<uintptr_t>(state->client_number), state};
    stable_sort(states, states + n, n,
                [](const NumberedState &x, const NumberedState &y) { return x.number < y.number; });
    for (i = 0; i + 1 < n; i++) states[i].state->next = states[i + 1].state;
    states[n - 1].state->next = nullptr;
    net->states = states[0].state;
    vantle_free(states);
    return net;
  }
  auto **states = static_cast<STATE **>(vantle_malloc(2 * n * sizeof(STATE *), "reorder_states"));
  for (STATE *state = net->states; state != nullptr; state = state->next) states[i++] = state;
  stable_sort_pointers(states, states + n, n, comparison);
  for (i = 0; i + 1 < n; i++) states[i]->next = states[i + 1];
  states[n - 1]->next = nullptr;
  net->states = states[0];
  vantle_free(states);
  return net;
}

int state_number_cmp(const void *a, const void *b) {
  const auto x = static_cast<uintptr_t>((*static_cast<STATE *const *>(a))->client_number);
  const auto y = static_cast<uintptr_t>((*static_cast<STATE *const *>(b))->client_number);
  return x < y ? -1 : (x > y ? 1 : 0);
}

NETWORK *reorder_arcs(NETWORK *net, ARC_COMPARISON comparison) {
  if (net == nullptr || comparison == nullptr || (net->flags & NET_COMPACTED)) return net;
  if (net->flags & NET_SHARED_ARC_LISTS) prog_error("reorder_arcs", "Cannot reorder arcs when arcs are shared!\n");
  // Room for as many arcs as the network has labels, and as much again for
  // the merge; grows by half when a state has more arcs.
  size_t capacity = net->labels != nullptr && net->labels->len > 0 ? static_cast<size_t>(net->labels->len) : 1;
  auto **buffer = static_cast<ARC **>(vantle_malloc(2 * capacity * sizeof(ARC *), "reorder_arcs"));
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    if (state->arcs == nullptr || state->arcs->next == nullptr) continue;
    size_t n = 0;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (n == capacity) {
        capacity += capacity / 2 > 0 ? capacity / 2 : 1;
        buffer = static_cast<ARC **>(vantle_realloc(buffer, 2 * capacity * sizeof(ARC *), "reorder_arcs"));
      }
      buffer[n++] = arc;
    }
    stable_sort_pointers(buffer, buffer + n, n, comparison);
    for (size_t i = 0; i + 1 < n; i++) buffer[i]->next = buffer[i + 1];
    buffer[n - 1]->next = nullptr;
    state->arcs = buffer[0];
  }
  vantle_free(buffer);

  const NET_FLAGS flags = net->flags;
  const bool upper = (flags & NET_UPPER_SEQUENTIALIZED) != 0;
  const bool lower = (flags & NET_LOWER_SEQUENTIALIZED) != 0;
  bool sorted;
  if (flags & NET_LEFT_BIMACHINE)
    sorted = (comparison == upper_arc_cmp && upper) || (comparison == lower_arc_cmp && lower);
  else if (flags & NET_RIGHT_BIMACHINE)
    sorted = (comparison == upper_arc_id_cmp && upper) || (comparison == lower_arc_id_cmp && lower);
  else
    sorted = true;
  if (sorted)
    net->flags |= NET_ARCS_SORTED;
  else
    net->flags &= ~NET_ARCS_SORTED;
  return net;
}

int arc_label_cmp(const void *a, const void *b) { return compare_arc_labels(arc_at(a), arc_at(b)); }

int upper_arc_cmp(const void *a, const void *b) { return symbol_order_cmp(upper_id(arc_at(a)), upper_id(arc_at(b))); }

int lower_arc_cmp(const void *a, const void *b) { return symbol_order_cmp(lower_id(arc_at(a)), lower_id(arc_at(b))); }

int upper_arc_id_cmp(const void *a, const void *b) { return upper_id_cmp(arc_at(a), arc_at(b)); }

int lower_arc_id_cmp(const void *a, const void *b) { return lower_id_cmp(arc_at(a), arc_at(b)); }

int symbol_order_cmp(uint32_t x, uint32_t y) {
  if (x == y) return 0;
  const bool x_epsilon = x == EPSILON || x == DET_EPSILON;
  const bool y_epsilon = y == EPSILON || y == DET_EPSILON;
  // The two empty-string symbols compare equal, so that a sort keeps them in
  // the order it found them.
  if (x_epsilon || y_epsilon) return x_epsilon && y_epsilon ? 0 : (x_epsilon ? -1 : 1);
  if (x == OTHER) return -1;
  if (y == OTHER) return 1;
  if (x == ALTCHAIN_SYMBOL) return 1;
  if (y == ALTCHAIN_SYMBOL) return -1;
  return x < y ? -1 : 1;
}

namespace {

int id_order(uint32_t x, uint32_t y) {
  if (x == y) return 0;
  if (x == ALTCHAIN_SYMBOL) return 1;
  if (y == ALTCHAIN_SYMBOL) return -1;
  return x < y ? -1 : 1;
}

}  // namespace

int upper_id_cmp(uint32_t x, uint32_t y) { return id_order(upper_id(x), upper_id(y)); }

int lower_id_cmp(uint32_t x, uint32_t y) { return id_order(lower_id(x), lower_id(y)); }
