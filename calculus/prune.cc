#include "calculus/prune.h"

#include <cstring>

#include "core/containers.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/traversal.h"
#include "core/internal/work_stack.h"

namespace {

// Forms whose arc lists are not plain lists of their own state's arcs
// cannot be rearranged here.
constexpr NET_FLAGS kUnwalkable = NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_SHARED_ARC_LISTS | NET_VIRTUAL;

bool refuse_form(NETWORK *net) {
  if (!(net->flags & kUnwalkable)) return false;
  check_net_modifiable(net);
  return true;
}

// Visit-mark bits of epsilon removal: kEntered (the value 2) for a state
// entered by a symbol, kClosure while the state is in the EPSILON closure
// being collected.
constexpr int kEntered = 2;
constexpr int kClosure = 1;

bool in_closure(const STATE *state) { return (state_visit_mark(state) & kClosure) != 0; }
void set_closure(STATE *state) { set_state_visit_mark(state, state_visit_mark(state) | kClosure); }
void clear_closure(STATE *state) { set_state_visit_mark(state, state_visit_mark(state) & ~kClosure); }

void *user_word(const ARC *arc) { return big_arc_p(arc) ? arc_user_pointer(arc) : nullptr; }

// The new arcs that lead into one state are kept in its client word as a
// circular list through the tail (tail->next is the head), so that arcs are
// appended in the order they are collected.
void append_to_client_list(STATE *state, ARC *arc) {
  ARC *tail = static_cast<ARC *>(state->client);
  if (tail == nullptr) {
    arc->next = arc;
  } else {
    arc->next = tail->next;
    tail->next = arc;
  }
  state->client = arc;
}

// Takes the whole client list of a state as a plain list (head, tail).
ARC *take_client_list(STATE *state, ARC **tail_out) {
  ARC *tail = static_cast<ARC *>(state->client);
  state->client = nullptr;
  if (tail == nullptr) {
    *tail_out = nullptr;
    return nullptr;
  }
  ARC *head = tail->next;
  tail->next = nullptr;
  *tail_out = tail;
  return head;
}

// The arcs collected for one closure: (destination, label, user word)
// triples, so that each is copied once. Open addressing; a new generation
// empties the set in O(1).
class CollectedSet {
 public:
  CollectedSet() { allocate(256); }
  ~CollectedSet() { vantle_free(slots_); }
  CollectedSet(const CollectedSet &) = delete;
  CollectedSet &operator=(const CollectedSet &) = delete;

  void clear() {
    if (++generation_ == 0) {
      memset(static_cast<void *>(slots_), 0, capacity_ * sizeof(Slot));
      generation_ = 1;
    }
    used_ = 0;
  }
  // Adds the triple; false when it is in the set already.
  bool insert(const STATE *destination, uint32_t label, const void *user) {
    if ((used_ + 1) * 2 > capacity_) grow();
    return place({destination, user, label, generation_});
  }

 private:
  struct Slot {
    const STATE *destination;  // destination of the arc
    const void *user;          // user word (null for a plain arc)
    uint32_t label;            // label of the arc
    uint32_t generation;       // the slot is in use when it is the current one
  };
  size_t index_of(const Slot &key) const {
    uint64_t h = reinterpret_cast<uintptr_t>(key.destination) * 0x9e3779b97f4a7c15ULL;
    h ^= (static_cast<uint64_t>(key.label) + reinterpret_cast<uintptr_t>(key.user)) * 0xff51afd7ed558ccdULL;
    h ^= h >> 29;
    return static_cast<size_t>(h) & (capacity_ - 1);
  }
  bool place(const Slot &key) {
    size_t i = index_of(key);
    while (slots_[i].generation == generation_) {
      const Slot &slot = slots_[i];
      if (slot.destination == key.destination && slot.label == key.label && slot.user == key.user) return false;
      i = (i + 1) & (capacity_ - 1);
    }
    slots_[i] = key;
    used_++;
    return true;
  }
  void allocate(size_t capacity) {
    capacity_ = capacity;
    slots_ = static_cast<Slot *>(vantle_calloc(capacity, sizeof(Slot), "EPSILON_REMOVE"));
  }
  void grow() {
    Slot *old = slots_;
    const size_t old_capacity = capacity_;
    const uint32_t generation = generation_;
    allocate(capacity_ * 2);
    generation_ = 1;
    used_ = 0;
    for (size_t i = 0; i < old_capacity; i++)
      if (old[i].generation == generation) place({old[i].destination, old[i].user, old[i].label, 1});
    vantle_free(old);
  }

  Slot *slots_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  uint32_t generation_ = 1;
};

// Walks the EPSILON closure of start depth first in arc order, with an
// explicit stack of arcs to resume. enter(state) is asked once for each
// EPSILON destination: true enters the state (the callee marks it), false
// passes it over. visit(arc) is called for every other arc of the states
// entered, start included.
template <typename Enter, typename Visit>
void walk_closure(STATE *start, vantle::WorkStack<ARC *> &resume, Enter enter, Visit visit) {
  ARC *arc = start->arcs;
  for (;;) {
    if (arc == nullptr) {
      if (resume.empty()) break;
      arc = resume.pop();
      continue;
    }
    STATE *destination = arc->destination;
    if (arc_label(arc) != EPSILON) {
      visit(arc);
      arc = arc->next;
    } else if (enter(destination)) {
      resume.push(arc->next);
      arc = destination->arcs;
    } else {
      arc = arc->next;
    }
  }
}

// Collects the closure of S: every state reachable from S over EPSILON
// arcs gets the closure bit, and a copy of every other arc of those states
// goes onto the client list of its destination (each distinct arc once).
void collect_closure(STATE *start, NETWORK *net, CollectedSet &collected,
                     vantle::WorkStack<ARC *> &resume) {
  collected.clear();
  set_closure(start);
  walk_closure(
      start, resume,
      [](STATE *state) {
        if (in_closure(state)) return false;
        set_closure(state);
        return true;
      },
      [&](ARC *arc) {
        if (collected.insert(arc->destination, arc_label(arc), user_word(arc)))
          append_to_client_list(arc->destination, copy_arc(arc, net));
      });
}

// Gathers the copies collected for S into one list: walks the closure again
// in the same order, clearing the closure bits, and appends the client list
// of each destination of a non-EPSILON arc when first met. S becomes final
// when a state of its closure is.
ARC *gather_closure(STATE *start, vantle::WorkStack<ARC *> &resume) {
  ARC *head = nullptr, *tail = nullptr;
  clear_closure(start);
  bool final = final_state_p(start);
  walk_closure(
      start, resume,
      [&](STATE *state) {
        if (!in_closure(state)) return false;
        clear_closure(state);
        final = final || final_state_p(state);
        return true;
      },
      [&](ARC *arc) {
        ARC *list_tail;
        ARC *list = take_client_list(arc->destination, &list_tail);
        if (list == nullptr) return;
        if (tail == nullptr)
          head = list;
        else
          tail->next = list;
        tail = list_tail;
      });
  if (final) start->flags |= STATE_FINAL;
  return head;
}

// Deletes the states that cannot be reached from the start state.
void delete_unreachable_states(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 1);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  STACK *stack = create_stack("States to connect");
  mark_reachable_states(stack, net->start, 0);
  free_stack(stack);
  delete_states_failing(net, unmarked_state_p);
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
}

}  // namespace

NETWORK *prune_fsm(NETWORK *net, int copy) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "prune_fsm");
    return nullptr;
  }
  if (copy == 1) net = copy_fsm(net);
  if (net->flags & NET_PRUNED) return net;
  if (net->start == nullptr || refuse_form(net)) return net;
  const int32_t arc_count = net->num_arcs;
  // The arcs are reversed and back again: each state ends with the arcs it
  // had (not in their order), less those of the states deleted. What was
  // claimed of determinism and of the state order stays true, and dropping
  // useless states leaves a minimal network minimal.
  const NET_FLAGS kept = net->flags & (NET_DETERMINISTIC | NET_MINIMIZED | NET_SORTED_STATES |
                                       NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED);
  // States from which no final state can be reached: walk the reversed arcs
  // back from the final states.
  mark_arcs(net, 0);
  reverse_unmarked_arcs(net, 1);
  keep_connected_states(net, 1);
  reverse_unmarked_arcs(net, 0);
  // States that cannot be reached from the start state.
  delete_unreachable_states(net);
  if (net->start->arcs == nullptr) {
    if (net->labels != nullptr) net->labels->len = 0;
  } else if (net->num_arcs < arc_count) {
    label_check(net);
  }
  net->flags |= NET_PRUNED | kept;
  return net;
}

NETWORK *epsilon_remove_fsm(NETWORK *net, int copy) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "epsilon_remove_fsm");
    return nullptr;
  }
  if (copy == 1) net = copy_fsm(net);
  if (net->flags & NET_EPSILON_FREE) return net;
  if (net->start == nullptr || refuse_form(net)) return net;
  if (net->flags & NET_VISIT_MARKS_DIRTY)
    for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  bool has_epsilon = false;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) == EPSILON)
        has_epsilon = true;
      else
        set_state_visit_mark(arc->destination, kEntered);
    }
  if (!has_epsilon) {
    net->flags |= NET_EPSILON_FREE;
    return net;
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  net->flags &= ~NET_PATH_INDEXED;
  // Every state kept is entered by a symbol (or is the start state) and
  // keeps its continuations: a pruned network stays pruned.
  const NET_FLAGS pruned = net->flags & NET_PRUNED;
  set_state_visit_mark(net->start, kEntered);
  CollectedSet collected;
  vantle::WorkStack<ARC *> resume("EPSILON_REMOVE");
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state_visit_mark(state) != kEntered) continue;
    bool own_epsilon = false;
    for (ARC *arc = state->arcs; arc != nullptr && !own_epsilon; arc = arc->next)
      own_epsilon = arc_label(arc) == EPSILON;
    if (!own_epsilon) continue;
    collect_closure(state, net, collected, resume);
    ARC *gathered = gather_closure(state, resume);
    free_state_arcs(state, net);
    state->flags &= ~STATE_DETERMINISTIC;
    state->arcs = gathered;
  }
  // Every reachable state is now entered by a symbol and free of EPSILON
  // arcs; states that keep EPSILON arcs are unreachable, also when no
  // state had to be processed (a start state without EPSILON arcs).
  delete_unreachable_states(net);
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
  net->flags |= NET_EPSILON_FREE | pruned;
  return net;
}
