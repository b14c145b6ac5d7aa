#include "calculus/prune.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "calculus/internal/conventions.h"
#include "core/alph.h"
#include "core/containers.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/traversal.h"
#include "core/support.h"
#include "core/internal/work_stack.h"

namespace {

using vantle::OpenSet;
using vantle::PodArray;
using vantle::StampedTable;
using vantle::WorkStack;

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

constexpr const char *kEpsilonTag = "EPSILON_REMOVE";

bool in_closure(const STATE *state) { return (state_visit_mark(state) & kClosure) != 0; }
void set_closure(STATE *state) { set_state_visit_mark(state, state_visit_mark(state) | kClosure); }
void clear_closure(STATE *state) { set_state_visit_mark(state, state_visit_mark(state) & ~kClosure); }

void *user_word(const ARC *arc) { return big_arc_p(arc) ? arc_user_pointer(arc) : nullptr; }

bool has_epsilon_arc(const STATE *state) {
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == EPSILON) return true;
  return false;
}

// Walks the EPSILON closure of start depth first in arc order, with an
// explicit stack of arcs to resume. enter(state) is asked once for each
// EPSILON destination: true enters the state (the callee marks it), false
// passes it over. visit(arc) is called for every other arc of the states
// entered, start included.
template <typename Enter, typename Visit>
void walk_closure(STATE *start, WorkStack<ARC *> &resume, Enter enter, Visit visit) {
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

// Removes the EPSILON arcs of a network in which at least one exists.
//
// A state that must be rebuilt (entered by a symbol, with an EPSILON arc
// of its own) gets the non-EPSILON arcs of its EPSILON closure: a walk
// depth first in arc order, each distinct (destination, label, user word)
// once, grouped by destination in the order the destinations are first
// met. A state rebuilt before another is walked through as it is then:
// without EPSILON arcs, carrying the arcs of its own closure. The states
// are rebuilt as if one after the other in list order; the result is that
// of rebuilding them in that order, reached at a cost proportional to the
// arcs made and the states and arcs read:
//
// - Rebuilding a state that lies on no EPSILON cycle changes no other
//   state's result (its new arcs are exactly what a walk through it would
//   have found), so such states may be rebuilt earlier than their turn when
//   nothing that their walk reaches changes meanwhile: then every state is
//   rebuilt after the rebuilt states its closure reaches, and a walk stops
//   at them instead of reading their closures again.
// - Rebuilding a state that lies on an EPSILON cycle can change the order
//   of the arcs of the states that reach the cycle (a walk entering the
//   cycle elsewhere meets its arcs in another order). These states are
//   rebuilt exactly at their turn; each such event splits the strongly
//   connected part of the EPSILON graph it belonged to (Tarjan's algorithm
//   over the part, without recursion).
//
// So: the strongly connected parts of the EPSILON graph are found once. The
// states that reach no cycle still holding a state to rebuild are settled:
// they are rebuilt first, as Tarjan's algorithm finds them (in reverse
// topological order). The others are taken in list order: the run of
// states before the next one on a cycle is rebuilt in reverse topological
// order, then that one; then its part is split, and the pieces settled now
// are rebuilt at once.
//
// What stays unshared: a state not to be rebuilt (entered only by EPSILON)
// is read by every rebuilt state whose walk reaches it before a rebuilt
// one, and each state rebuilt on a cycle reads its whole part once more. A
// part that stays strongly connected while state after state of it is
// rebuilt (EPSILON arcs both ways along a chain, say) is therefore still
// read once per such state.
class EpsilonRemover {
 public:
  explicit EpsilonRemover(NETWORK *net)
      : net_(net),
        states_(kEpsilonTag),
        tails_(kEpsilonTag),
        copies_(kEpsilonTag),
        kind_(kEpsilonTag),
        index_(kEpsilonTag),
        low_(kEpsilonTag),
        part_(kEpsilonTag),
        part_begin_(kEpsilonTag),
        part_end_(kEpsilonTag),
        members_(kEpsilonTag),
        old_members_(kEpsilonTag),
        frames_(kEpsilonTag),
        tarjan_stack_(kEpsilonTag),
        batch_(kEpsilonTag),
        order_(kEpsilonTag),
        seen_(kEpsilonTag),
        resume_(kEpsilonTag) {
    collected_.emplace(kEpsilonTag);
  }
  EpsilonRemover(const EpsilonRemover &) = delete;
  EpsilonRemover &operator=(const EpsilonRemover &) = delete;

  void run();

 private:
  // Bits of kind_.
  static constexpr uint8_t kRebuild = 1;    // entered by a symbol, has an EPSILON arc
  static constexpr uint8_t kRebuilt = 2;    // has its new arcs (no EPSILON arc)
  static constexpr uint8_t kCyclic = 4;     // in a strongly connected part of more than one state
  static constexpr uint8_t kOnStack = 8;    // on Tarjan's stack
  static constexpr uint8_t kInBatch = 16;   // in the run being rebuilt
  static constexpr uint8_t kUnsettled = 32;  // reaches a cyclic state still to be rebuilt

  // An arc collected for one closure: each distinct triple once per closure.
  struct Collected {
    const STATE *destination;
    const void *user;  // null for a plain arc
    uint32_t label;
    uint32_t closure;  // number of the closure collected
  };
  struct Frame {
    uint32_t state;
    ARC *next;  // the next arc to look at
  };

  bool has(uint32_t state, uint8_t bits) const { return (kind_[state] & bits) != 0; }
  ARC *epsilon_arcs(uint32_t state) { return has(state, kRebuilt) ? nullptr : states_[state]->arcs; }

  template <typename Inside, typename Emit>
  void tarjan(uint32_t root, uint32_t &counter, Inside inside, Emit emit);
  void settle(const uint32_t *members, size_t size);
  void find_parts();
  void split_part(uint32_t part);
  void new_part(const uint32_t *members, size_t count, size_t at);
  void rebuild_batch();
  void rebuild(uint32_t state);

  // Client lists: the new arcs into a state, circular through the tail.
  void append_to_client_list(STATE *state, ARC *arc) {
    ARC *&tail = tails_[vantle::state_number(state)];
    if (tail == nullptr) {
      arc->next = arc;
    } else {
      arc->next = tail->next;
      tail->next = arc;
    }
    tail = arc;
  }
  ARC *take_client_list(STATE *state, ARC **tail_out) {
    ARC *&tail = tails_[vantle::state_number(state)];
    *tail_out = tail;
    if (tail == nullptr) return nullptr;
    ARC *head = tail->next;
    tail->next = nullptr;
    tail = nullptr;
    return head;
  }
  bool first_copy(const ARC *arc, uint32_t closure);
  void collect_closure(STATE *start);
  ARC *gather_closure(STATE *start);

  NETWORK *net_;
  PodArray<STATE *> states_;     // by number (list order)
  PodArray<ARC *> tails_;        // client-list tails by number
  PodArray<uint32_t> copies_;    // length of a client list (while it has one)
  PodArray<uint8_t> kind_;       // k* bits by number
  PodArray<uint32_t> index_;     // Tarjan's visit index (0: not yet)
  PodArray<uint32_t> low_;       // Tarjan's low link
  PodArray<uint32_t> part_;      // the part of a cyclic state
  PodArray<uint32_t> part_begin_;  // members of part p: members_[begin[p], end[p])
  PodArray<uint32_t> part_end_;
  PodArray<uint32_t> members_;
  PodArray<uint32_t> old_members_;  // of the part being split
  PodArray<Frame> frames_;
  PodArray<uint32_t> tarjan_stack_;
  PodArray<uint32_t> batch_;      // the run of states to rebuild
  PodArray<uint32_t> order_;      // the run in reverse topological order
  StampedTable<bool> seen_;       // states met while ordering a run
  WorkStack<ARC *> resume_;
  std::optional<OpenSet<Collected>> collected_;
  uint32_t closure_ = 0;
};

// Tarjan's algorithm from root over the EPSILON arcs to states for which
// inside(state) holds; rebuilt states have none. emit(members, count) gets
// each strongly connected part, in reverse topological order.
template <typename Inside, typename Emit>
void EpsilonRemover::tarjan(uint32_t root, uint32_t &counter, Inside inside, Emit emit) {
  auto enter = [&](uint32_t state) {
    index_[state] = low_[state] = ++counter;
    kind_[state] |= kOnStack;
    tarjan_stack_.push(state);
    frames_.push({state, epsilon_arcs(state)});
  };
  enter(root);
  while (!frames_.empty()) {
    Frame &frame = frames_.back();
    const uint32_t state = frame.state;
    ARC *arc = frame.next;
    uint32_t next = 0;
    while (arc != nullptr) {
      if (arc_label(arc) == EPSILON) {
        next = vantle::state_number(arc->destination);
        if (inside(next)) break;
      }
      arc = arc->next;
    }
    if (arc != nullptr) {
      frame.next = arc->next;
      if (index_[next] == 0)
        enter(next);
      else if (has(next, kOnStack) && index_[next] < low_[state])
        low_[state] = index_[next];
      continue;
    }
    frames_.pop();
    if (!frames_.empty()) {
      const uint32_t parent = frames_.back().state;
      if (low_[state] < low_[parent]) low_[parent] = low_[state];
    }
    if (low_[state] != index_[state]) continue;
    size_t first = tarjan_stack_.size();
    do first--;
    while (tarjan_stack_[first] != state);
    for (size_t i = first; i < tarjan_stack_.size(); i++) kind_[tarjan_stack_[i]] &= ~kOnStack;
    emit(tarjan_stack_.data() + first, tarjan_stack_.size() - first);
    tarjan_stack_.resize(first);
  }
}

// Makes a part of the members, stored from members_[at] on.
void EpsilonRemover::new_part(const uint32_t *members, size_t count, size_t at) {
  const uint32_t part = static_cast<uint32_t>(part_begin_.size());
  part_begin_.push(static_cast<uint32_t>(at));
  members_.cover(at + count);
  for (size_t i = 0; i < count; i++) {
    members_[at + i] = members[i];
    part_[members[i]] = part;
    kind_[members[i]] |= kCyclic;
  }
  part_end_.push(static_cast<uint32_t>(at + count));
}

// Decides whether a strongly connected part just found is settled, and
// rebuilds its state now if so. Every part that its members' EPSILON arcs
// lead to, itself aside, was found before and is decided already.
void EpsilonRemover::settle(const uint32_t *members, size_t size) {
  bool settled = true;
  for (size_t i = 0; i < size && settled; i++)
    settled = size == 1 || !has(members[i], kRebuild) || has(members[i], kRebuilt);
  for (size_t i = 0; i < size && settled; i++)
    for (ARC *arc = epsilon_arcs(members[i]); arc != nullptr && settled; arc = arc->next)
      if (arc_label(arc) == EPSILON && has(vantle::state_number(arc->destination), kUnsettled)) settled = false;
  for (size_t i = 0; i < size; i++) {
    const uint32_t state = members[i];
    if (!settled)
      kind_[state] |= kUnsettled;
    else if (has(state, kRebuild) && !has(state, kRebuilt))
      rebuild(state);  // a single state: the states it reaches are rebuilt
  }
}

// The parts of the whole EPSILON graph; the settled states are rebuilt as
// they are found, that is in reverse topological order.
void EpsilonRemover::find_parts() {
  uint32_t counter = 0;
  const uint32_t count = static_cast<uint32_t>(states_.size());
  for (uint32_t root = 0; root < count; root++) {
    if (index_[root] != 0) continue;
    tarjan(root, counter, [](uint32_t) { return true; }, [&](const uint32_t *members, size_t size) {
      settle(members, size);
      if (size > 1) new_part(members, size, members_.size());
    });
  }
}

// Splits the part of a state just rebuilt: the state leaves it, and the
// rest falls into smaller parts (or single states, no longer cyclic). The
// pieces that are settled now are rebuilt at once.
void EpsilonRemover::split_part(uint32_t part) {
  // The smaller parts take the place of the old one in members_, so that
  // what the parts hold never exceeds the number of states.
  const uint32_t begin = part_begin_[part], end = part_end_[part];
  old_members_.clear();
  for (uint32_t i = begin; i < end; i++) {
    const uint32_t state = members_[i];
    old_members_.push(state);
    index_[state] = 0;
    kind_[state] &= ~kUnsettled;  // decided again
  }
  uint32_t counter = 0;
  size_t at = begin;
  auto inside = [&](uint32_t state) { return has(state, kCyclic) && part_[state] == part; };
  for (uint32_t root : old_members_) {
    if (index_[root] != 0) continue;
    tarjan(root, counter, inside, [&](const uint32_t *members, size_t size) {
      for (size_t j = 0; j < size; j++) kind_[members[j]] &= ~kCyclic;
      settle(members, size);
      if (size > 1) {
        new_part(members, size, at);
        at += size;
      }
    });
  }
}

// Rebuilds the states of batch_ (none on a cycle) in reverse topological
// order: a depth-first walk over the states not yet rebuilt lists each one
// after every state it reaches.
void EpsilonRemover::rebuild_batch() {
  if (batch_.size() == 1) {
    rebuild(batch_[0]);
    batch_.clear();
    return;
  }
  order_.clear();
  seen_.clear();
  for (uint32_t root : batch_) kind_[root] |= kInBatch;
  for (uint32_t root : batch_) {
    if (!seen_.insert(root, true)) continue;
    frames_.push({root, epsilon_arcs(root)});
    while (!frames_.empty()) {
      Frame &frame = frames_.back();
      ARC *arc = frame.next;
      while (arc != nullptr &&
             (arc_label(arc) != EPSILON || seen_.contains(vantle::state_number(arc->destination))))
        arc = arc->next;
      if (arc != nullptr) {
        frame.next = arc->next;
        const uint32_t next = vantle::state_number(arc->destination);
        seen_.insert(next, true);
        frames_.push({next, epsilon_arcs(next)});
        continue;
      }
      const uint32_t state = frame.state;
      frames_.pop();
      if (has(state, kInBatch)) order_.push(state);
    }
  }
  for (uint32_t state : order_) {
    kind_[state] &= ~kInBatch;
    rebuild(state);
  }
  batch_.clear();
}

// Collects the closure of S: every state reachable from S over EPSILON
// arcs gets the closure bit, and a copy of every other arc of those states
// goes onto the client list of its destination (each distinct arc once).
void EpsilonRemover::collect_closure(STATE *start) {
  // The set keeps the triples of earlier closures (told apart by their
  // number) until it holds kKeep of them, so that it stays small and in
  // cache. Then it is emptied, which costs its capacity: at most a few
  // times kKeep, unless a big closure since the last emptying grew it, in
  // which case a fresh set costs no more than the insertions that filled
  // the old.
  constexpr size_t kKeep = 256;
  if (collected_->size() > 4 * kKeep)
    collected_.emplace(kEpsilonTag);
  else if (collected_->size() >= kKeep)
    collected_->clear();
  const uint32_t closure = ++closure_;
  set_closure(start);
  walk_closure(
      start, resume_,
      [](STATE *state) {
        if (in_closure(state)) return false;
        set_closure(state);
        return true;
      },
      [&](ARC *arc) {
        if (first_copy(arc, closure)) append_to_client_list(arc->destination, copy_arc(arc, net_));
      });
}

// True when no copy of the arc's (destination, label, user word) is on
// the destination's client list yet. A short list is searched; once it
// holds kSearched copies they go into the set, which answers from then on.
bool EpsilonRemover::first_copy(const ARC *arc, uint32_t closure) {
  constexpr uint32_t kSearched = 8;
  const uint32_t destination = vantle::state_number(arc->destination);
  const ARC *tail = tails_[destination];
  const uint32_t label = arc_label(arc);
  const void *user = user_word(arc);
  if (tail == nullptr) {
    copies_[destination] = 1;
    return true;
  }
  uint32_t &copies = copies_[destination];
  if (copies < kSearched) {
    for (const ARC *copy = tail->next;; copy = copy->next) {
      if (arc_label(copy) == label && user_word(copy) == user) return false;
      if (copy == tail) break;
    }
    if (++copies == kSearched) {
      for (const ARC *copy = tail->next;; copy = copy->next) {
        collected_->insert({arc->destination, user_word(copy), arc_label(copy), closure});
        if (copy == tail) break;
      }
      collected_->insert({arc->destination, user, label, closure});
    }
    return true;
  }
  if (!collected_->insert({arc->destination, user, label, closure})) return false;
  copies++;
  return true;
}

// Gathers the copies collected for S into one list: walks the closure again
// in the same order, clearing the closure bits, and appends the client list
// of each destination of a non-EPSILON arc when first met. S becomes final
// when a state of its closure is.
ARC *EpsilonRemover::gather_closure(STATE *start) {
  ARC *head = nullptr, *tail = nullptr;
  clear_closure(start);
  bool final = final_state_p(start);
  walk_closure(
      start, resume_,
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

void EpsilonRemover::rebuild(uint32_t number) {
  STATE *state = states_[number];
  collect_closure(state);
  ARC *gathered = gather_closure(state);
  free_state_arcs(state, net_);
  state->flags &= ~STATE_DETERMINISTIC;
  state->arcs = gathered;
  kind_[number] |= kRebuilt;
}

void EpsilonRemover::run() {
  const uint32_t count = vantle::number_states(net_, &states_);
  tails_.resize_zeroed(count);
  copies_.resize(count);
  kind_.resize_zeroed(count);
  index_.resize_zeroed(count);
  low_.resize(count);
  part_.resize(count);
  for (uint32_t i = 0; i < count; i++)
    if (state_visit_mark(states_[i]) == kEntered && has_epsilon_arc(states_[i])) kind_[i] |= kRebuild;
  find_parts();
  for (uint32_t i = 0; i < count; i++) {
    if (!has(i, kRebuild) || has(i, kRebuilt)) continue;
    if (!has(i, kCyclic)) {
      batch_.push(i);
      continue;
    }
    if (!batch_.empty()) rebuild_batch();
    rebuild(i);
    split_part(part_[i]);
  }
  if (!batch_.empty()) rebuild_batch();
  for (STATE *state : states_) state->client = nullptr;
}

// Puts every state's *ALTCHAIN* arc back at the end of its list, where an
// arc list continues in the chain's destination.
void chain_arcs_last(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    ARC *chain = nullptr;
    ARC **link = &state->arcs;
    while (*link != nullptr) {
      if (chain == nullptr && arc_label(*link) == ALTCHAIN_SYMBOL) {
        chain = *link;
        *link = chain->next;
        chain->next = nullptr;
        continue;
      }
      link = &(*link)->next;
    }
    if (chain != nullptr) *link = chain;
  }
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

// Finds, in one depth-first walk from the start state, the states that are
// reached and from which a final state can be reached (strongly connected
// parts, found as Tarjan does: a part reaches a final state when one of
// its states is final or has an arc to a finished part that does). Marks
// those states and the start state with visit mark 0 and every other
// state with 1, and drops the arcs of kept states that lead to a state
// marked 1. Each state's client word is borrowed for its place in the
// state list and given back.
//
// The arcs of each state reached are put in the order the pruning has
// always left them in: by their destination's place in the state list,
// the last first (arcs to one state keeping their order), then the
// state's arcs to itself in their order.
class Trimmer {
 public:
  explicit Trimmer(NETWORK *net)
      : net_(net), states_(kTag), disc_(kTag), low_(kTag), bits_(kTag), saved_(kTag), part_(kTag), path_(kTag),
        others_(kTag), loops_(kTag) {}

  // True when the start state reaches no final state.
  bool run() {
    number_states();
    const auto start = static_cast<uint32_t>(net_->start->client_number);
    enter(start);
    while (!path_.empty()) {
      Frame &top = path_.back();
      const uint32_t v = top.place;
      ARC *arc = top.arc;
      if (arc != nullptr) {
        top.arc = arc->next;
        if (arc_mark(arc) != 0) set_arc_mark(arc, 0);
        STATE *to = arc->destination;
        const auto w = static_cast<uint32_t>(to->client_number);
        if (w != v) moved_ = true;
        if (state_visit_mark(to) != 0) {
          enter(w);
          continue;
        }
        if (bits_[w] & kOnPart) {
          if (disc_[w] < low_[v]) low_[v] = disc_[w];
        } else {
          bits_[v] |= (bits_[w] & kLive) ? kLive : kDeadArc;
        }
        continue;
      }
      path_.pop();
      const bool root = low_[v] == disc_[v];
      if (root) close_part(v);
      if (path_.empty()) break;
      const uint32_t parent = path_.back().place;
      if (low_[v] < low_[parent]) low_[parent] = low_[v];
      if (bits_[v] & kLive)
        bits_[parent] |= kLive;
      else if (root)
        bits_[parent] |= kDeadArc;  // v's part is finished and reaches no final state
    }
    const bool start_dead = !(bits_[start] & kLive);
    const size_t count = states_.size();
    for (size_t i = 0; i < count; i++) {
      if (i == start || (bits_[i] & kLive)) continue;
      set_state_visit_mark(states_[i], 1);
      unreached_++;
    }
    if (unreached_ > 0 && !start_dead)
      for (size_t i = 0; i < count; i++)
        if ((bits_[i] & (kLive | kDeadArc)) == (kLive | kDeadArc)) drop_dead_arcs(states_[i]);
    for (size_t i = 0; i < count; i++)
      if (i == start || (bits_[i] & kLive)) states_[i]->client = saving_ ? saved_[i] : nullptr;
    return start_dead;
  }

  // States marked 1 that delete_states_failing is to delete.
  size_t unreached() const { return unreached_; }
  // Whether a state reached has an arc to another state (its arcs may
  // have been put in another order).
  bool moved() const { return moved_; }

 private:
  static constexpr const char *kTag = "PRUNE_FSM";
  static constexpr uint8_t kOnPart = 1;   // on the stack of the parts being found
  static constexpr uint8_t kLive = 2;     // a final state can be reached
  static constexpr uint8_t kDeadArc = 4;  // an arc leads to a part that reaches no final state

  struct Frame {
    uint32_t place;  // the state's place in the list
    ARC *arc;        // its next arc to follow
  };

  // Gives every state its place in the list and visit mark 1 (not reached).
  void number_states() {
    const size_t count = net_->num_states > 0 ? static_cast<size_t>(net_->num_states) : 0;
    states_.reserve(count);
    for (STATE *state = net_->states; state != nullptr; state = state->next) {
      const size_t i = states_.size();
      if (state->client != nullptr && !saving_) {
        saved_.resize_zeroed(i);
        saving_ = true;
      }
      if (saving_) saved_.push(state->client);
      states_.push(state);
      state->client_number = static_cast<intptr_t>(i);
      set_state_visit_mark(state, 1);
    }
    disc_.resize(states_.size());
    low_.resize(states_.size());
    bits_.resize_zeroed(states_.size());
  }

  void enter(uint32_t place) {
    STATE *state = states_[place];
    disc_[place] = low_[place] = serial_++;
    bits_[place] = static_cast<uint8_t>(kOnPart | (final_state_p(state) ? kLive : 0));
    set_state_visit_mark(state, 0);
    order_arcs(state);
    part_.push(place);
    path_.push({place, state->arcs});
  }

  // Puts the state's arcs in order; the states they lead to, read for it,
  // are fetched together first, and the arcs of those not yet reached are
  // fetched for when the walk enters them.
  void order_arcs(STATE *state) {
    ARC *arc = state->arcs;
    if (arc == nullptr) return;
    if (arc->next == nullptr) {
      __builtin_prefetch(arc->destination);
      return;
    }
    others_.clear();
    loops_.clear();
    for (; arc != nullptr; arc = arc->next) {
      __builtin_prefetch(arc->destination);
      (arc->destination == state ? loops_ : others_).push(arc);
    }
    for (ARC *other : others_)
      if (state_visit_mark(other->destination) != 0) __builtin_prefetch(other->destination->arcs);
    auto later = [](const ARC *x, const ARC *y) {
      return x->destination->client_number > y->destination->client_number;
    };
    if (others_.size() <= 16) {
      for (size_t i = 1; i < others_.size(); i++) {
        ARC *item = others_[i];
        size_t j = i;
        for (; j > 0 && later(item, others_[j - 1]); j--) others_[j] = others_[j - 1];
        others_[j] = item;
      }
    } else {
      std::stable_sort(others_.begin(), others_.end(), later);
    }
    ARC **link = &state->arcs;
    for (ARC *item : others_) {
      *link = item;
      link = &item->next;
    }
    for (ARC *item : loops_) {
      *link = item;
      link = &item->next;
    }
    *link = nullptr;
  }

  // Takes the part whose first state is root off the part stack: every
  // state of it reaches a final state when one of them does.
  void close_part(uint32_t root) {
    size_t k = part_.size();
    uint8_t live = 0;
    do {
      --k;
      live |= bits_[part_[k]] & kLive;
    } while (part_[k] != root);
    for (size_t j = k; j < part_.size(); j++) {
      uint8_t &b = bits_[part_[j]];
      b = static_cast<uint8_t>((b & ~(kOnPart | kLive)) | live);
    }
    part_.resize(k);
  }

  void drop_dead_arcs(STATE *state) {
    ARC **link = &state->arcs;
    while (*link != nullptr) {
      ARC *arc = *link;
      if (state_visit_mark(arc->destination) == 0) {
        link = &arc->next;
        continue;
      }
      *link = arc->next;
      free_arc(arc);
      net_->num_arcs -= 1;
    }
  }

  NETWORK *net_;
  PodArray<STATE *> states_;  // by place in the list
  PodArray<uint32_t> disc_;   // by place: the order in which the walk reached the state
  PodArray<uint32_t> low_;    // by place: the lowest order known to be in the state's part
  PodArray<uint8_t> bits_;    // by place
  PodArray<void *> saved_;    // by place: client words, once one is not null
  PodArray<uint32_t> part_;   // places of states of parts not yet finished
  PodArray<Frame> path_;
  PodArray<ARC *> others_;    // a state's arcs to other states, being ordered
  PodArray<ARC *> loops_;     // its arcs to itself
  uint32_t serial_ = 0;
  bool saving_ = false;
  bool moved_ = false;
  size_t unreached_ = 0;
};

}  // namespace

NETWORK *prune_fsm(NETWORK *net, int copy) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "prune_fsm");
    return nullptr;
  }
  net = vantle::operand_for(net, copy);
  if (net->flags & NET_PRUNED) return net;
  if (net->start == nullptr || refuse_form(net)) return net;
  const int32_t arc_count = net->num_arcs;
  // Each state ends with the arcs it had (not in their order, but an
  // *ALTCHAIN* arc last), less those to the states deleted. What was
  // claimed of determinism and of the state order stays true, and dropping
  // useless states leaves a minimal network minimal.
  const NET_FLAGS kept = net->flags & (NET_DETERMINISTIC | NET_MINIMIZED | NET_SORTED_STATES |
                                       NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED | NET_OPTIMIZED);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  Trimmer trimmer(net);
  if (trimmer.run()) {
    free_state_arcs(net->start, net);
    if (net->labels != nullptr) net->labels->len = 0;
    net->flags |= NET_LOOP_FREE;
  }
  if (trimmer.unreached() > 0) delete_states_failing(net, unmarked_state_p);
  // A list continued through *ALTCHAIN* must end with that arc again.
  if (net->labels != nullptr && sigma_member(net->labels, ALTCHAIN_SYMBOL)) chain_arcs_last(net);
  net->flags &= ~(NET_VISIT_MARKS_DIRTY | NET_COMPLETED | NET_PATH_INDEXED);
  if (trimmer.moved()) net->flags &= ~NET_ARCS_SORTED;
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
  net = vantle::operand_for(net, copy);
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
  net->flags &= ~NET_PATH_INDEXED;
  // Every state kept is entered by a symbol (or is the start state) and
  // keeps its continuations: a pruned network stays pruned.
  const NET_FLAGS pruned = net->flags & NET_PRUNED;
  set_state_visit_mark(net->start, kEntered);
  {
    EpsilonRemover remover(net);
    remover.run();
  }
  // Every reachable state is now entered by a symbol and free of EPSILON
  // arcs; states that keep EPSILON arcs are unreachable, also when no
  // state had to be processed (a start state without EPSILON arcs).
  delete_unreachable_states(net);
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
  net->flags |= NET_EPSILON_FREE | pruned;
  return net;
}
