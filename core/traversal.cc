#include "core/traversal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/internal/lexicon_alphabet.h"
#include "core/support.h"
#include "core/internal/work_stack.h"

int32_t extreme_string_depth = 0;

namespace {

constexpr int kNoString = 0x7fffffff;

// The arc list of a state in standard storage; vectorized states hold no
// list and give none, virtual states get their arcs computed first.
ARC *arcs_of(STATE *state) {
  if (state->flags & STATE_VECTORIZED) return nullptr;
  if (state->flags & STATE_VIRTUAL) return make_virtual_arcs(state, nullptr);
  return state->arcs;
}

// The label record of an id of the current map, or null for an id outside it.
const LABEL *label_record(uint32_t id) {
  if (LABEL_MAP == nullptr || id >= LABEL_MAP->count) return nullptr;
  return LABEL_MAP->items[id];
}

void report_null_argument(const char *function) { report_error("Unexpected NULL pointer in %s.", function); }

// The characters of one symbol.
int symbol_size(uint32_t id, int count_special) {
  if (id == EPSILON || id == ALTCHAIN_SYMBOL) return count_special ? 1 : 0;
  if (id == OTHER) return 1;
  const LABEL *label = label_record(id);
  if (label == nullptr || label->arity != 1) return 0;
  if (label->flag != nullptr && !count_special) return 0;
  return static_cast<int>(fat_length(label->name));
}

// The symbol of a label on a side for the loop test: the label itself for a
// symbol, a side of a pair; NO_LABEL (after the error) for other arities.
uint32_t loop_side_symbol(uint32_t id, int side) {
  const LABEL *label = label_record(id);
  if (label == nullptr) return NO_LABEL;
  if (label->arity == 1) return id;
  if (label->arity == 2) return label->tuple->ids[side == UPPER ? 0 : 1];
  report_error("epsilon_loop_state_p: Arity should be 1 or 2, got %d", label->arity);
  return NO_LABEL;
}

bool consumes_no_input(uint32_t symbol) {
  const LABEL *label = label_record(symbol);
  return label != nullptr && label->consumes_input == 0;
}

// Shortest and longest strings.
//
// Both searches number the states they reach in the states' client words.
// A number is believed only when the table entry it names holds the same
// state, so whatever the client words held before is never taken for a
// result; at the end each reached state's client word gets its length.
constexpr uint32_t kUnreached = 0xffffffffu;

class ReachedStates {
 public:
  explicit ReachedStates(const char *tag) : states_(tag) {}
  uint32_t find(const STATE *state) const {
    const intptr_t n = state->client_number;
    if (n >= 0 && static_cast<size_t>(n) < states_.size() && states_[static_cast<size_t>(n)] == state)
      return static_cast<uint32_t>(n);
    return kUnreached;
  }
  // Numbers a state not reached before; a virtual state gets its arcs (and
  // so its finality) computed first.
  uint32_t add(STATE *state) {
    if (state->flags & STATE_VIRTUAL) make_virtual_arcs(state, nullptr);
    const auto n = static_cast<uint32_t>(states_.size());
    state->client_number = n;
    states_.push(state);
    return n;
  }
  STATE *operator[](size_t i) const { return states_[i]; }
  size_t size() const { return states_.size(); }
  // Leaves each state's length in its client word.
  template <typename Length>
  void store_lengths(Length length) {
    for (size_t i = 0; i < states_.size(); i++) states_[i]->client_number = length(i);
  }

 private:
  vantle::PodArray<STATE *> states_;
};

void raise_extreme_depth(int64_t depth) {
  if (depth > extreme_string_depth) extreme_string_depth = static_cast<int32_t>(std::min<int64_t>(depth, INT32_MAX));
}

int clamp_length(int64_t length) { return static_cast<int>(std::min<int64_t>(length, kNoString - 1)); }

// One arc of a reached state, with its size on the side.
struct Step {
  ARC *arc;
  uint32_t from, to;
  int64_t cost;
};

// Shortest string: the states reachable from the start without passing a
// final state are collected breadth first (a final state ends every string
// that reaches it), then Dijkstra's algorithm over the reversed arcs gives
// every such state its distance to the nearest final state. O((states +
// arcs) log states), every state settled once, whatever loops the network
// has.
//
// Marking: from the start, each state takes the first arc in its list whose
// size plus its destination's distance equals its own distance (so on a
// loop-free network the first arc that gives the shortest string, as a
// search that tries the arcs in order would choose). A walk depth first over
// those arcs, never entering a state twice, leaves the first such path that
// ends in a final state; a loop of arcs of size 0 can thus not be taken.
int shortest_string(STATE *start, int side, int depth, int count_special, bool mark) {
  ReachedStates reached("EXTREME_STRING");
  reached.add(start);
  if (final_state_p(start)) {
    start->client_number = 0;
    return 0;
  }
  vantle::PodArray<Step> steps("EXTREME_STRING");
  vantle::PodArray<uint32_t> first_step("EXTREME_STRING");  // steps of state i: [first_step[i], first_step[i + 1])
  int64_t layer = 0;
  size_t layer_end = 1;
  for (size_t i = 0; i < reached.size(); i++) {
    if (i == layer_end) {
      layer++;
      layer_end = reached.size();
    }
    first_step.push(static_cast<uint32_t>(steps.size()));
    STATE *state = reached[i];
    if (final_state_p(state)) continue;
    raise_extreme_depth(depth + layer);
    for (ARC *arc = arcs_of(state); arc != nullptr; arc = arc->next) {
      if (mark) set_arc_mark(arc, 0);
      uint32_t to = reached.find(arc->destination);
      if (to == kUnreached) to = reached.add(arc->destination);
      steps.push({arc, static_cast<uint32_t>(i), to, lab_size(arc_label(arc), count_special, side)});
    }
  }
  const size_t count = reached.size();
  first_step.push(static_cast<uint32_t>(steps.size()));

  // The steps grouped by destination.
  vantle::PodArray<uint32_t> into_first("EXTREME_STRING");
  into_first.resize_zeroed(count + 1);
  for (const Step &step : steps) into_first[step.to + 1]++;
  for (size_t i = 0; i < count; i++) into_first[i + 1] += into_first[i];
  vantle::PodArray<uint32_t> into(steps.size(), "EXTREME_STRING");
  {
    vantle::PodArray<uint32_t> cursor(count, "EXTREME_STRING");
    for (size_t i = 0; i < count; i++) cursor[i] = into_first[i];
    for (size_t k = 0; k < steps.size(); k++) into[cursor[steps[k].to]++] = static_cast<uint32_t>(k);
  }

  constexpr int64_t kFar = INT64_MAX;
  vantle::PodArray<int64_t> distance(count, "EXTREME_STRING");
  distance.fill(kFar);
  struct Entry {
    int64_t distance;
    uint64_t state;
  };
  auto later = [](const Entry &x, const Entry &y) { return x.distance > y.distance; };
  vantle::PodArray<Entry> queue("EXTREME_STRING");
  for (size_t i = 0; i < count; i++)
    if (final_state_p(reached[i])) {
      distance[i] = 0;
      queue.push({0, i});
    }
  while (!queue.empty()) {
    std::pop_heap(queue.begin(), queue.end(), later);
    const Entry entry = queue.pop();
    if (entry.distance > distance[entry.state]) continue;
    for (uint32_t k = into_first[entry.state]; k < into_first[entry.state + 1]; k++) {
      const Step &step = steps[into[k]];
      const int64_t through = entry.distance + step.cost;
      if (through >= distance[step.from]) continue;
      distance[step.from] = through;
      queue.push({through, step.from});
      std::push_heap(queue.begin(), queue.end(), later);
    }
  }
  const int64_t length = distance[0];
  if (mark && length != kFar) {
    enum : uint8_t { kFresh, kTaken };
    vantle::PodArray<uint8_t> status("EXTREME_STRING");
    status.resize_zeroed(count);
    struct PathEntry {
      uint32_t state;
      uint32_t next;  // the next step to try; the one before it was taken
    };
    vantle::PodArray<PathEntry> path("EXTREME_STRING");
    path.push({0, first_step[0]});
    status[0] = kTaken;
    while (!path.empty() && !final_state_p(reached[path.back().state])) {
      PathEntry &top = path.back();
      if (top.next == first_step[top.state + 1]) {
        path.pop();  // stays taken: nothing from it avoids the path
        continue;
      }
      const Step &step = steps[top.next++];
      if (status[step.to] != kFresh || distance[step.to] == kFar || step.cost + distance[step.to] != distance[top.state])
        continue;
      status[step.to] = kTaken;
      path.push({step.to, first_step[step.to]});
    }
    for (size_t i = 0; i + 1 < path.size(); i++) set_arc_mark(steps[path[i].next - 1].arc, 1);
  }
  reached.store_lengths([&](size_t i) { return distance[i] == kFar ? kNoString : clamp_length(distance[i]); });
  return length == kFar ? kNoString : clamp_length(length);
}

// Longest string: one walk depth first from the start, arcs in list order;
// an arc back to a state on the current path is passed over (it would
// repeat a loop), except that one into a final state counts its own size.
// Each state is valued once, when all its arcs are done, so on a loop-free
// network this is the longest path over the reverse topological order that
// the walk finishes the states in. O(states + arcs).
//
// A state's chosen arc is the first that gives its greatest length (none
// when that length is 0); marking follows the chosen arcs from the start,
// ending after an arc back into the path.
int longest_string(STATE *start, int side, int depth, int count_special, bool mark) {
  enum : uint8_t { kOnPath, kDone };
  struct Record {
    int64_t length;
    ARC *chosen;
    uint8_t status;
    uint8_t chosen_closes;  // the chosen arc led back into the path
  };
  struct Frame {
    uint32_t state;
    int64_t depth;
    ARC *next;     // the next arc to look at
    ARC *pending;  // the arc whose destination is being valued
  };
  ReachedStates reached("EXTREME_STRING");
  vantle::PodArray<Record> records("EXTREME_STRING");
  vantle::PodArray<Frame> frames("EXTREME_STRING");
  auto enter = [&](STATE *state, int64_t at_depth) {
    raise_extreme_depth(at_depth);
    const uint32_t n = reached.add(state);
    records.push({0, nullptr, kOnPath, 0});
    ARC *arcs = arcs_of(state);
    if (mark)
      for (ARC *arc = arcs; arc != nullptr; arc = arc->next) set_arc_mark(arc, 0);
    frames.push({n, at_depth, arcs, nullptr});
  };
  auto consider = [&](uint32_t state, ARC *arc, int64_t beyond, bool closes) {
    const int64_t total = beyond + lab_size(arc_label(arc), count_special, side);
    Record &record = records[state];
    if (total <= record.length) return;
    record.length = total;
    record.chosen = arc;
    record.chosen_closes = closes ? 1 : 0;
  };
  enter(start, depth);
  while (!frames.empty()) {
    Frame &top = frames.back();
    if (top.pending != nullptr) {
      ARC *arc = top.pending;
      top.pending = nullptr;
      consider(top.state, arc, records[reached.find(arc->destination)].length, false);
    }
    if (top.next == nullptr) {
      records[top.state].status = kDone;
      frames.pop();
      continue;
    }
    ARC *arc = top.next;
    top.next = arc->next;
    STATE *destination = arc->destination;
    const uint32_t to = reached.find(destination);
    if (to == kUnreached) {
      top.pending = arc;
      enter(destination, top.depth + 1);  // top is not used after this
      continue;
    }
    if (records[to].status == kOnPath) {
      if (!final_state_p(destination)) continue;
      raise_extreme_depth(top.depth + 1);
      consider(top.state, arc, 0, true);
    } else {
      raise_extreme_depth(top.depth + 1);
      consider(top.state, arc, records[to].length, false);
    }
  }
  if (mark) {
    // Chosen arcs that do not close a loop lead to states finished earlier,
    // so this walk ends.
    for (uint32_t state = 0; records[state].chosen != nullptr;) {
      const Record &record = records[state];
      set_arc_mark(record.chosen, 1);
      if (record.chosen_closes) break;
      state = reached.find(record.chosen->destination);
    }
  }
  reached.store_lengths([&](size_t i) { return clamp_length(records[i].length); });
  return clamp_length(records[0].length);
}

int extreme_string(STATE *start, int side, int depth, int skip_special, int longest, bool mark) {
  if (side != UPPER && side != LOWER && side != BOTH_SIDES) {
    lab_size(EPSILON, 0, side);  // reports the side
    return 0;
  }
  const int count_special = skip_special ? 0 : 1;
  return longest ? longest_string(start, side, depth, count_special, mark)
                 : shortest_string(start, side, depth, count_special, mark);
}

// Loop test frame: a state whose arcs are being walked.
struct LoopFrame {
  STATE *state;              // state on the current path
  uintptr_t position;        // iterator position in its arcs
  STATE **destinations;      // the iterator's vector table for this state
  int last;                  // iterator's last flag
};

}  // namespace

// ---------------------------------------------------------------------
// Marks and reachability

void mark_arcs(NETWORK *net, int mark) {
  if (net == nullptr) return;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = arcs_of(state); arc != nullptr; arc = arc->next) set_arc_mark(arc, mark);
}

void clear_state_data(NETWORK *net) {
  if (net == nullptr) return;
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  net->flags &= ~NET_PATH_INDEXED;
}

void clear_visit_marks(NETWORK *net) {
  if (net == nullptr) return;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    set_state_visit_mark(state, 0);
    state->client = nullptr;
  }
  net->flags &= ~(NET_VISIT_MARKS_DIRTY | NET_PATH_INDEXED);
}

void clear_all_marks(NETWORK *net) {
  if (net == nullptr) return;
  clear_visit_marks(net);
  mark_arcs(net, 0);
}

void mark_reachable_states(STACK *stack, STATE *state, int mark) {
  if (state == nullptr) return;
  STACK *own = stack == nullptr ? create_stack("States to reach") : nullptr;
  STACK *work = stack != nullptr ? stack : own;
  const int32_t floor = work->depth;  // items the caller left on the stack
  ARC *arc = nullptr;
  if (state_visit_mark(state) != mark) {
    set_state_visit_mark(state, mark);
    arc = arcs_of(state);
  }
  for (;;) {
    if (arc == nullptr) {
      if (work->depth <= floor) break;
      arc = static_cast<ARC *>(stack_pop(work));
      continue;
    }
    if (arc->next != nullptr) vantle_push(work, arc->next);
    STATE *destination = arc->destination;
    arc = nullptr;
    if (destination != nullptr && state_visit_mark(destination) != mark) {
      set_state_visit_mark(destination, mark);
      arc = arcs_of(destination);
    }
  }
  if (own != nullptr) free_stack(own);
}

NETWORK *keep_connected_states(NETWORK *net, int mode) {
  if (net == nullptr) return nullptr;
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 1);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  STACK *stack = create_stack("States to connect");
  if (mode == 1) {
    for (STATE *state = net->states; state != nullptr; state = state->next)
      if (final_state_p(state)) mark_reachable_states(stack, state, 0);
    STATE *start = net->start;
    if (start != nullptr && state_visit_mark(start) == 1) {
      free_state_arcs(start, net);
      set_state_visit_mark(start, 0);
      if (net->labels != nullptr) net->labels->len = 0;
      net->flags |= NET_LOOP_FREE;
    }
  } else if (net->start != nullptr) {
    mark_reachable_states(stack, net->start, 0);
  }
  free_stack(stack);
  delete_states_failing(net, unmarked_state_p);
  if (mode == 1) {
    net->flags |= NET_PRUNED;
    net->flags &= ~NET_COMPLETED;
  }
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  return net;
}

void reverse_unmarked_arcs(NETWORK *net, int mark) {
  if (net == nullptr) return;
  bool moved = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    ARC **link = &state->arcs;
    while (*link != nullptr) {
      ARC *arc = *link;
      if (arc_mark(arc) == mark) {
        link = &arc->next;
        continue;
      }
      set_arc_mark(arc, mark);
      STATE *destination = arc->destination;
      if (destination == state) {
        link = &arc->next;
        continue;
      }
      *link = arc->next;
      arc->next = destination->arcs;
      destination->arcs = arc;
      redirect_arc(nullptr, destination, arc, state);
      destination->flags &= ~STATE_DETERMINISTIC;
      moved = true;
    }
  }
  // The arcs that moved run the other way now: what was claimed of the
  // language, the states' labels and the orders no longer holds. Cycles
  // stay cycles with the same labels, and no EPSILON arc is added.
  // An optimized network's *ALTCHAIN* arcs need not end their lists now.
  if (moved)
    net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_PRUNED | NET_COMPLETED | NET_SORTED_STATES |
                    NET_ARCS_SORTED | NET_PATH_INDEXED | NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED |
                    NET_OPTIMIZED);
}

int unmarked_state_p(STATE *state) { return state_visit_mark(state) == 0; }

int first_mark_state_p(STATE *state) { return state_visit_mark(state) == 1; }

// ---------------------------------------------------------------------
// Label sizes and extreme strings

int lab_size(uint32_t id, int count_special, int side) {
  if (side != UPPER && side != LOWER && side != BOTH_SIDES) {
    report_error("lab_size: Side should be UPPER, LOWER, or BOTH_SIDES, but got %d", side);
    return -1;
  }
  const LABEL *label = label_record(id);
  if (label == nullptr || label->arity == 1) return symbol_size(id, count_special);
  const uint32_t upper = label->tuple->ids[0], lower = label->tuple->ids[1];
  if (side == UPPER) return symbol_size(upper, count_special);
  if (side == LOWER) return symbol_size(lower, count_special);
  if (upper == lower) return symbol_size(upper, count_special);
  return symbol_size(upper, count_special) + symbol_size(lower, count_special) + 1;
}

int extreme_string_size(STATE *state, int side, int depth, int skip_special, int longest) {
  if (state == nullptr) return 0;
  return extreme_string(state, side, depth, skip_special, longest, false);
}

int mark_extreme_string(STATE *state, int side, int depth, int skip_special, int longest) {
  if (state == nullptr) return 0;
  return extreme_string(state, side, depth, skip_special, longest, true);
}

// ---------------------------------------------------------------------
// Loop tests

int epsilon_loop_state_p(STATE *state, int side, ARC_ITERATOR *iterator) {
  if (state == nullptr || iterator == nullptr) return 0;
  const int first = state_visit_mark(state);
  if (first == 0) return 0;
  if (first == 1) return 1;
  if (first != 2) {
    report_error("epsilon_loop_state_p: Shouldn't happen: visit mark somehow set to %d", first);
    return 0;
  }
  vantle::WorkStack<LoopFrame> path("EPSILON_LOOP");
  auto enter = [&](STATE *s) {
    set_state_visit_mark(s, 1);
    LoopFrame frame{s, 0, nullptr, 0};
    start_arc_walk(iterator, s, &frame.position, &frame.last);
    frame.destinations = iterator->destinations;
    path.push(frame);
  };
  enter(state);
  while (!path.empty()) {
    LoopFrame frame = path.pop();
    iterator->destinations = frame.destinations;
    ARC *arc = next_arc(iterator, &frame.position, &frame.last);
    if (arc == nullptr) {
      set_state_visit_mark(frame.state, 0);
      continue;
    }
    path.push(frame);
    const uint32_t symbol = loop_side_symbol(arc_label(arc), side);
    if (symbol == NO_LABEL || !consumes_no_input(symbol)) continue;
    STATE *destination = arc->destination;
    if (destination == nullptr) continue;
    const int mark = state_visit_mark(destination);
    if (mark == 1) return 1;
    if (mark == 0) continue;
    if (mark != 2) {
      report_error("epsilon_loop_state_p: Shouldn't happen: visit mark somehow set to %d", mark);
      continue;
    }
    enter(destination);
  }
  return 0;
}

int linearbounded_p(int side, NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("linearbounded_p");
    return 1;
  }
  if (net->flags & NET_COMPACTED) {
    report_warning("linearbounded_p: Can't check loops on a compacted network.");
    return 1;
  }
  if (net->flags & NET_LOOP_FREE) {
    net->flags2 |= NET2_UPPER_SIDE_UNBOUNDED;
    net->flags |= NET_LOWER_SIDE_UNBOUNDED | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED;
    return 1;
  }
  const NET_FLAGS bounded = side == UPPER ? NET_UPPER_SIDE_BOUNDED : NET_LOWER_SIDE_BOUNDED;
  if (net->flags & bounded) return 1;
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 2);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  if (side == UPPER)
    net->flags2 |= NET2_UPPER_SIDE_UNBOUNDED;
  else
    net->flags |= NET_LOWER_SIDE_UNBOUNDED;
  ARC_ITERATOR iterator{};
  init_arc_iterator(&iterator, net);
  int result = 1;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!epsilon_loop_state_p(state, side, &iterator)) continue;
    for (STATE *rest = state; rest != nullptr; rest = rest->next) set_state_visit_mark(rest, 0);
    result = 0;
    break;
  }
  free_arc_iterator(&iterator);
  if (result)
    net->flags |= bounded;
  else
    net->flags &= ~bounded;
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  return result;
}

int start_loops_p(NETWORK *net) {
  if (net == nullptr || net->start == nullptr) return 0;
  ARC_ITERATOR iterator{};
  init_arc_iterator(&iterator, net);
  int found = 0;
  for (STATE *state = net->states; state != nullptr && !found; state = state->next) {
    uintptr_t position;
    int last;
    start_arc_walk(&iterator, state, &position, &last);
    for (ARC *arc; (arc = next_arc(&iterator, &position, &last)) != nullptr;)
      if (arc->destination == net->start) {
        found = 1;
        break;
      }
  }
  free_arc_iterator(&iterator);
  if (found && (net->flags & NET_LOOP_FREE)) {
    report_warning("start_loops_p: Net incorrectly marked as loopfree.");
    net->flags &= ~NET_LOOP_FREE;
  }
  return found;
}

// ---------------------------------------------------------------------
// Arc-level predicates

int epsilon_only_state_p(STATE *state) {
  if (state == nullptr) return 0;
  // States met again count as true, so the answer is whether every state
  // reachable from here has only EPSILON arcs and is final when it has none.
  if (state_visit_mark(state) != 0) return 1;
  vantle::WorkStack<STATE *> stack("EPSILON_ONLY");
  set_state_visit_mark(state, 1);
  stack.push(state);
  while (!stack.empty()) {
    STATE *current = stack.pop();
    ARC *arcs = arcs_of(current);
    if (arcs == nullptr && !final_state_p(current)) return 0;
    for (ARC *arc = arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) != EPSILON) return 0;
      STATE *destination = arc->destination;
      if (state_visit_mark(destination) != 0) continue;
      set_state_visit_mark(destination, 1);
      stack.push(destination);
    }
  }
  return 1;
}

int distinct_arc_labels_p(NETWORK *net, ARC *arcs) {
  (void)net;
  int32_t count = 0;
  for (ARC *arc = arcs; arc != nullptr; arc = arc->next) count++;
  if (count < 2) return 1;
  if (count <= 16) {
    for (ARC *arc = arcs; arc != nullptr; arc = arc->next)
      for (ARC *other = arc->next; other != nullptr; other = other->next)
        if (arc_label(arc) == arc_label(other)) return 0;
    return 1;
  }
  vantle::PodArray<uint32_t> labels("DISTINCT_ARC_LABELS");
  labels.reserve(static_cast<size_t>(count));
  for (ARC *arc = arcs; arc != nullptr; arc = arc->next) labels.push(arc_label(arc));
  std::sort(labels.begin(), labels.end());
  for (size_t i = 1; i < labels.size(); i++)
    if (labels[i] == labels[i - 1]) return 0;
  return 1;
}

int label_in_arcs_p(STATE *state, uint32_t label) {
  if (state == nullptr) return 0;
  for (ARC *arc = arcs_of(state); arc != nullptr; arc = arc->next)
    if (arc_label(arc) == label) return 1;
  return 0;
}

// ---------------------------------------------------------------------
// Alphabet and label upkeep

int invert_tuple(uint32_t label, uint32_t *out_id) {
  if (out_id == nullptr) {
    report_null_argument("invert_tuple");
    return 1;
  }
  const LABEL *record = label_record(label);
  if (record == nullptr) {
    *out_id = NO_LABEL;
    return LABEL_NOT_FOUND;
  }
  if (record->arity < 2) {
    *out_id = label;
    return 0;
  }
  if (record->tuple->inverse != NO_LABEL) {
    *out_id = record->tuple->inverse;
    return 0;
  }
  const int arity = record->arity;
  if (arity > 2) report_error("invert_tuple: Arity higher than 2 is not supported");
  uint32_t small_ids[2];
  uint32_t *reversed = arity <= 2 ? small_ids
                                  : static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * arity, "INVERT_TUPLE"));
  for (int i = 0; i < arity; i++) reversed[i] = record->tuple->ids[arity - 1 - i];
  uint32_t id = NO_LABEL;
  const int code = intern_tuple(arity, &id, reversed);
  if (reversed != small_ids) vantle_free(reversed);
  if (code != 0) {
    *out_id = NO_LABEL;
    return code;
  }
  // Interning may have moved the map's item table; the records stay put.
  id_to_label(label)->tuple->inverse = id;
  id_to_label(id)->tuple->inverse = label;
  *out_id = id;
  return 0;
}

int alph_has_label_p(const ALPH *alph, uint32_t id) { return sigma_member(alph, id); }

ALPH *trim_alph(ALPH *alph) {
  if (alph == nullptr) return nullptr;
  label_to_binary(alph);
  int32_t len = alph->len;
  while (len > 1 && alph->items[len - 1] != 1) len--;
  alph->len = len > 1 ? len : 0;
  return alph;
}

int alphs_disjoint_p(ALPH *a, ALPH *b) {
  if (a == nullptr || b == nullptr) return 1;
  // Look up the members of a in a binary view of b; neither changes form.
  ALPH *view = b->type == ALPH_BINARY_FORM ? b : labels_to_alph(b->items, b->len);
  int disjoint = 1;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, a);
  for (uint32_t id; disjoint && (id = next_alph_item(&it)) != NO_LABEL;)
    if (sigma_member(view, id)) disjoint = 0;
  if (view != b) free_alph(view);
  return disjoint;
}

void label_check(NETWORK *net) {
  if (net == nullptr) return;
  const SYMBOL_MAP *map = net->label_map != nullptr ? net->label_map : LABEL_MAP;
  size_t size = map != nullptr ? map->count : 0;
  int64_t limit = map != nullptr ? static_cast<int64_t>(map->count) : 0;
  if (net->labels != nullptr) {
    binary_to_label(net->labels);
    if (net->labels->len > 0) {
      limit = 0;
      for (int32_t i = 0; i < net->labels->len; i++)
        if (net->labels->items[i] != NO_LABEL && net->labels->items[i] > limit) limit = net->labels->items[i];
    }
  }
  uint8_t *seen = static_cast<uint8_t *>(vantle_calloc(size == 0 ? 1 : size, 1, "LABEL_CHECK"));
  int32_t distinct = 0;
  int arity = 1;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    for (ARC *arc = arcs_of(state); arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (static_cast<int64_t>(label) > limit) {
        FILE *stream = message_stream();
        if (stream != nullptr) {
          fprintf(stream, "label_check: Unaccounted label (%d): ", static_cast<int>(label));
          print_label(label, stream, 0);
          flush_message_stream(deliver_warning);
        }
      }
      if (label >= size) {
        const size_t grown = std::max<size_t>(size * 2, static_cast<size_t>(label) + 1);
        seen = static_cast<uint8_t *>(vantle_realloc(seen, grown, "LABEL_CHECK"));
        memset(seen + size, 0, grown - size);
        size = grown;
      }
      const LABEL *record = label_record(label);
      if (record != nullptr && record->arity > arity) arity = record->arity;
      if (label == EPSILON || seen[label]) continue;
      seen[label] = 1;
      distinct++;
    }
  }
  if (net->labels == nullptr) {
    net->labels = make_alph(ALPH_LABEL_FORM, distinct);
  } else {
    if (net->labels->max < distinct)
      report_warning("label_check: Unaccounted labels (%d)", static_cast<int>(distinct));
    // Fresh items: the old list is rewritten, not edited.
    free_alph_items(net->labels);
    net->labels->type = ALPH_LABEL_FORM;
    adjust_alph_size(net->labels, distinct);
  }
  ALPH *labels = net->labels;
  int32_t n = 0;
  for (size_t id = 1; id < size && n < distinct; id++)
    if (seen[id]) labels->items[n++] = static_cast<uint32_t>(id);
  labels->len = n;
  vantle_free(seen);
  net->arity = static_cast<uint16_t>(arity);
}

namespace {
ALPH *current_lexicon_alphabet = nullptr;  // set by the lexicon builder while it runs
}  // namespace

namespace vantle {
ALPH *lexicon_alphabet() { return current_lexicon_alphabet; }
void set_lexicon_alphabet(ALPH *alph) { current_lexicon_alphabet = alph; }
}  // namespace vantle

ALPH *global_sigma_minus(ALPH *alph) {
  ALPH *current = current_lexicon_alphabet;
  if (current == nullptr || alph == nullptr) return nullptr;
  const bool was_label_form = current->type == ALPH_LABEL_FORM;
  const int32_t current_len = current->len;
  label_to_binary(current);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (static_cast<int64_t>(id) < current->len) current->items[id] = 0;
  if (alph->len >= current_len) trim_alph(current);
  if (was_label_form) binary_to_label(current);
  return current;
}
