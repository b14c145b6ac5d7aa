#include "core/traversal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "calculus/prune.h"
#include "calculus/sigma_other.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_names.h"
#include "core/memory.h"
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

// Owned scratch array from vantle_calloc, freed on scope exit.
template <typename T>
class Scratch {
 public:
  Scratch(size_t count, const char *tag)
      : items_(static_cast<T *>(vantle_calloc(count == 0 ? 1 : count, sizeof(T), tag))) {}
  ~Scratch() { vantle_free(items_); }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  T &operator[](size_t i) { return items_[i]; }
  T *get() { return items_; }

 private:
  T *items_;
};

// Owned network, freed on scope exit.
class NetHolder {
 public:
  explicit NetHolder(NETWORK *net) : net_(net) {}
  ~NetHolder() { free_network(net_); }
  NetHolder(const NetHolder &) = delete;
  NetHolder &operator=(const NetHolder &) = delete;
  NETWORK *get() const { return net_; }

 private:
  NETWORK *net_;
};

// Numbers the states of a network in list order in their client words and
// returns the count; *max_label gets the highest arc label plus one (at
// least its previous value).
int32_t number_states(NETWORK *net, uint32_t *max_label) {
  int32_t n = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client_number = n++;
    for (ARC *arc = arcs_of(state); arc != nullptr; arc = arc->next)
      if (arc_label(arc) + 1 > *max_label) *max_label = arc_label(arc) + 1;
  }
  net->flags &= ~NET_PATH_INDEXED;
  return n;
}

// A set of pairs of state numbers (open addressing, linear probing).
class PairSet {
 public:
  PairSet() { reset(64); }
  ~PairSet() { vantle_free(slots_); }
  PairSet(const PairSet &) = delete;
  PairSet &operator=(const PairSet &) = delete;

  // Adds the pair; false when it was there already.
  bool insert(uint32_t a, uint32_t b) {
    if ((used_ + 1) * 2 > capacity_) grow();
    const uint64_t key = ((static_cast<uint64_t>(a) << 32) | b) + 1;
    return place(key);
  }

 private:
  static uint64_t hash(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return key;
  }
  bool place(uint64_t key) {
    size_t i = hash(key) & (capacity_ - 1);
    while (slots_[i] != 0) {
      if (slots_[i] == key) return false;
      i = (i + 1) & (capacity_ - 1);
    }
    slots_[i] = key;
    used_++;
    return true;
  }
  void reset(size_t capacity) {
    capacity_ = capacity;
    used_ = 0;
    slots_ = static_cast<uint64_t *>(vantle_calloc(capacity, sizeof(uint64_t), "SUBLANGUAGE_P"));
  }
  void grow() {
    uint64_t *old = slots_;
    const size_t old_capacity = capacity_;
    reset(capacity_ * 2);
    for (size_t i = 0; i < old_capacity; i++)
      if (old[i] != 0) place(old[i]);
    vantle_free(old);
  }

  uint64_t *slots_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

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

// The shortest or longest string from a state. The search follows the
// recursive definition (memo in the client word: a positive value is final,
// -1 marks the current path) with an explicit stack of frames.
struct ExtremeFrame {
  STATE *state;   // state being computed
  ARC *arc;       // arc whose destination is being computed (null: next to look at)
  ARC *next;      // next arc to look at
  ARC *best_arc;  // arc of the best value so far (mark mode)
  int best;       // best value so far
  int depth;      // depth of the state
};

int extreme_string(STATE *start, int side, int depth, int skip_special, int longest, bool mark) {
  vantle::WorkStack<ExtremeFrame> frames("EXTREME_STRING");
  const int count_special = skip_special ? 0 : 1;
  // Entering a state gives its value at once (true) or pushes its frame.
  auto enter = [&](STATE *state, int at_depth, int *value) -> bool {
    if (!longest && final_state_p(state)) {
      state->client_number = 0;
      *value = 0;
      return true;
    }
    if (extreme_string_depth < at_depth) extreme_string_depth = at_depth;
    if (state->client_number > 0) {
      *value = static_cast<int>(state->client_number);
      return true;
    }
    if (state->client_number == -1) {
      *value = longest ? 0 : kNoString;
      return true;
    }
    state->client_number = -1;
    ARC *arcs = arcs_of(state);
    if (mark)
      for (ARC *arc = arcs; arc != nullptr; arc = arc->next) set_arc_mark(arc, 0);
    frames.push({state, nullptr, arcs, nullptr, longest ? 0 : kNoString, at_depth});
    return false;
  };
  // The value of the frame's arc's destination is known.
  auto account = [&](ExtremeFrame &frame, int value) {
    ARC *arc = frame.arc;
    frame.arc = nullptr;
    if (!longest && value == kNoString) return;
    const int total = value + lab_size(arc_label(arc), count_special, side);
    if (longest ? total <= frame.best : total >= frame.best) return;
    frame.best = total;
    if (!mark) return;
    if (frame.best_arc != nullptr) set_arc_mark(frame.best_arc, 0);
    set_arc_mark(arc, 1);
    frame.best_arc = arc;
  };
  int value;
  if (enter(start, depth, &value)) return value;
  bool returned = false;  // value is the result for the top frame's arc
  while (!frames.empty()) {
    ExtremeFrame frame = frames.pop();
    if (returned) {
      account(frame, value);
      returned = false;
    }
    bool descended = false;
    while (!descended && frame.next != nullptr) {
      ARC *arc = frame.next;
      frame.next = arc->next;
      STATE *destination = arc->destination;
      if (destination->client_number == -1 && !final_state_p(destination)) continue;
      frame.arc = arc;
      frames.push(frame);
      if (enter(destination, frame.depth + 1, &value)) {
        frame = frames.pop();
        account(frame, value);
      } else {
        descended = true;
      }
    }
    if (descended) continue;
    frame.state->client_number = frame.best;
    value = frame.best;
    returned = true;
  }
  return value;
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
      arc->destination = state;
      destination->flags &= ~STATE_DETERMINISTIC;
      moved = true;
    }
  }
  // The arcs that moved run the other way now: what was claimed of the
  // language, the states' labels and the orders no longer holds. Cycles
  // stay cycles with the same labels, and no EPSILON arc is added.
  if (moved)
    net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_PRUNED | NET_COMPLETED | NET_SORTED_STATES |
                    NET_ARCS_SORTED | NET_PATH_INDEXED | NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED);
  clear_append_cache();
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
// Predicates on languages

int null_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("null_fsm_p");
    return 0;
  }
  prune_fsm(net, 0);
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) return 0;
  return 1;
}

int non_null_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("non_null_fsm_p");
    return 0;
  }
  prune_fsm(net, 0);
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) return 1;
  return 0;
}

int empty_string_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("empty_string_fsm_p");
    return 0;
  }
  prune_fsm(net, 0);
  clear_visit_marks(net);
  if (net->start == nullptr) return 0;
  net->flags |= NET_VISIT_MARKS_DIRTY;
  const int result = epsilon_only_state_p(net->start);
  clear_visit_marks(net);
  return result;
}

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

int universal_fsm_p(NETWORK *net) {
  if (net == nullptr) {
    report_null_argument("universal_fsm_p");
    return 0;
  }
  ALPH *sig = sigma(net);
  if (!sigma_member(sig, OTHER) || net->arity != 1) return 0;
  // A pruned, deterministic copy: the language is universal exactly when
  // every state of it is final and has an arc for every symbol and OTHER.
  NETWORK *copy = copy_fsm(net);
  NetHolder holder(copy);
  copy->flags &= ~NET_PRUNED;
  prune_fsm(copy, 0);
  epsilon_remove_fsm(copy, 0);
  determinize_fsm(copy, 0);
  ALPH *symbols = sigma(copy);
  int32_t needed = 0;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, symbols);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) needed += id >= OTHER;
  for (STATE *state = copy->states; state != nullptr; state = state->next) {
    if (!final_state_p(state)) return 0;
    int32_t present = 0;
    for (ARC *arc = arcs_of(state); arc != nullptr; arc = arc->next)
      present += arc_label(arc) >= OTHER && sigma_member(symbols, arc_label(arc));
    if (present < needed) return 0;
  }
  return 1;
}

int sublanguage_p(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr) {
    report_null_argument("sublanguage_p");
    return 0;
  }
  if (a == b) return 1;
  if (check_common_label_map(a, b) || a->label_map != b->label_map) return 0;
  harmonize_sigmas(a, b);
  // Useless states of a would ask b for arcs that lead nowhere: compare a
  // pruned copy of a.
  NETWORK *small = copy_fsm(a);
  NetHolder holder(small);
  small->flags &= ~NET_PRUNED;
  prune_fsm(small, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, small->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (!sigma_member(b->labels, id)) return 0;
  determinize_fsm(small, 0);
  determinize_fsm(b, 0);
  uint32_t label_count = 1;
  number_states(small, &label_count);
  number_states(b, &label_count);
  Scratch<STATE *> destination_of(label_count, "SUBLANGUAGE_P");
  PairSet seen;
  vantle::WorkStack<STATE *> pairs("SUBLANGUAGE_P");
  pairs.push(small->start);
  pairs.push(b->start);
  int result = 1;
  while (result && !pairs.empty()) {
    STATE *sb = pairs.pop();
    STATE *sa = pairs.pop();
    if (!seen.insert(static_cast<uint32_t>(sa->client_number), static_cast<uint32_t>(sb->client_number))) continue;
    if (final_state_p(sa) && !final_state_p(sb)) {
      result = 0;
      break;
    }
    for (ARC *arc = arcs_of(sb); arc != nullptr; arc = arc->next) destination_of[arc_label(arc)] = arc->destination;
    for (ARC *arc = arcs_of(sa); arc != nullptr; arc = arc->next) {
      STATE *target = destination_of[arc_label(arc)];
      if (target == nullptr) {
        result = 0;
        break;
      }
      pairs.push(arc->destination);
      pairs.push(target);
    }
    for (ARC *arc = arcs_of(sb); arc != nullptr; arc = arc->next) destination_of[arc_label(arc)] = nullptr;
  }
  clear_state_data(b);
  return result;
}

int equiv_fsm_p(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr) {
    report_null_argument("equiv_fsm_p");
    return 0;
  }
  if (a == b) return 1;
  if (check_common_label_map(a, b)) return 0;
  // Minimal networks of one language have the same counts, as long as
  // OTHER means the same in both (equal sigmas).
  if ((a->flags & NET_MINIMIZED) && (b->flags & NET_MINIMIZED) && sigma_equal_p(sigma(a), sigma(b)) &&
      (a->num_states != b->num_states || a->num_arcs != b->num_arcs))
    return 0;
  harmonize_sigmas(a, b);
  // Equivalent networks need not have the same shape; their minimal
  // deterministic forms are the same up to state order.
  NetHolder left(min_fsm(a, 1));
  NetHolder right(min_fsm(b, 1));
  NETWORK *ma = left.get(), *mb = right.get();
  if (ma->num_states != mb->num_states || ma->num_arcs != mb->num_arcs) return 0;
  update_label_alphabet(ma);
  update_label_alphabet(mb);
  if (ma->labels->len != mb->labels->len || !sigma_equal_p(ma->labels, mb->labels)) return 0;
  uint32_t label_count = 1;
  const int32_t count = number_states(ma, &label_count);
  number_states(mb, &label_count);
  Scratch<STATE *> paired(static_cast<size_t>(count), "EQUIV_FSM_P");
  Scratch<STATE *> destination_of(label_count, "EQUIV_FSM_P");
  vantle::WorkStack<STATE *> pairs("EQUIV_FSM_P");
  pairs.push(ma->start);
  pairs.push(mb->start);
  while (!pairs.empty()) {
    STATE *sb = pairs.pop();
    STATE *sa = pairs.pop();
    STATE *partner = paired[static_cast<size_t>(sa->client_number)];
    if (partner != nullptr) {
      if (partner != sb) return 0;
      continue;
    }
    if (final_state_p(sa) != final_state_p(sb)) return 0;
    int32_t arcs_a = 0, arcs_b = 0;
    for (ARC *arc = arcs_of(sa); arc != nullptr; arc = arc->next) arcs_a++;
    for (ARC *arc = arcs_of(sb); arc != nullptr; arc = arc->next) arcs_b++;
    if (arcs_a != arcs_b) return 0;
    paired[static_cast<size_t>(sa->client_number)] = sb;
    for (ARC *arc = arcs_of(sa); arc != nullptr; arc = arc->next) destination_of[arc_label(arc)] = arc->destination;
    int ok = 1;
    for (ARC *arc = arcs_of(sb); arc != nullptr; arc = arc->next) {
      STATE *target = destination_of[arc_label(arc)];
      if (target == nullptr) {
        ok = 0;
        break;
      }
      pairs.push(target);
      pairs.push(arc->destination);
    }
    for (ARC *arc = arcs_of(sa); arc != nullptr; arc = arc->next) destination_of[arc_label(arc)] = nullptr;
    if (!ok) return 0;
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
  Scratch<uint32_t> labels(static_cast<size_t>(count), "DISTINCT_ARC_LABELS");
  int32_t n = 0;
  for (ARC *arc = arcs; arc != nullptr; arc = arc->next) labels[static_cast<size_t>(n++)] = arc_label(arc);
  std::sort(labels.get(), labels.get() + count);
  for (int32_t i = 1; i < count; i++)
    if (labels[static_cast<size_t>(i)] == labels[static_cast<size_t>(i - 1)]) return 0;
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
