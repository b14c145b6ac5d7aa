#include "core/network.h"

#include <cstring>

#include "core/internal/arc_lists.h"
#include "core/internal/release.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/compact_net.h"
#include "core/context.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/memory.h"
#include "core/parse_table.h"
#include "core/props.h"
#include "core/vector_state.h"

namespace {

HEAP *network_heap;
HEAP *state_heap;
HEAP *arc_heap;
HEAP *big_arc_heap;

void ensure_heaps() {
  if (state_heap == nullptr) init_network_heaps();
}

const LABEL *label_in(const NETWORK *net, uint32_t id) {
  const SYMBOL_MAP *map = net != nullptr && net->label_map != nullptr ? net->label_map : LABEL_MAP;
  if (map == nullptr || id >= map->count) return nullptr;
  return map->items[id];
}

int label_arity(const NETWORK *net, uint32_t id) {
  const LABEL *label = label_in(net, id);
  return label == nullptr ? 1 : label->arity;
}

void raise_arity(NETWORK *net, uint32_t label) {
  const int arity = label_arity(net, label);
  if (arity > net->arity) net->arity = static_cast<uint16_t>(arity);
}

void lose_determinism(STATE *state, NETWORK *net) {
  state->flags &= ~STATE_DETERMINISTIC;
  if (net != nullptr) net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
}

void epsilon_arc_added(STATE *state, NETWORK *net) {
  state->flags &= ~STATE_DETERMINISTIC;
  if (net != nullptr) net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_EPSILON_FREE);
}

bool alph_has_members(const ALPH *alph) {
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, alph);
  return next_alph_item(&iterator) != NO_LABEL;
}

// ---------------------------------------------------------------------
// Claims. A network's claim flags are set by the operations that establish
// them; the builders here withdraw every claim that their change can make
// false, and keep those that it provably cannot.

// A new state is entered by no arc and has none: the network is no longer
// pruned, minimal, complete, in a sorted state order or path-indexed. No
// cycle passes through it.
constexpr NET_FLAGS kNewStateBreaks = NET_PRUNED | NET_MINIMIZED | NET_COMPLETED | NET_SORTED_STATES | NET_PATH_INDEXED;
// Any new arc can change the language (minimized), the sets of labels on
// the states (completed, sequentialized), the state and arc orders and the
// path counts.
constexpr NET_FLAGS kNewArcBreaks = NET_MINIMIZED | NET_COMPLETED | NET_SORTED_STATES | NET_ARCS_SORTED |
                                    NET_PATH_INDEXED | NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED;
// Removing arcs or states can leave states useless, change the language,
// leave states without arcs for some labels and change the path counts.
constexpr NET_FLAGS kRemovalBreaks = NET_PRUNED | NET_MINIMIZED | NET_COMPLETED | NET_PATH_INDEXED;

bool arcless(const STATE *state) {
  return !(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) && state->arcs == nullptr;
}

// An arc from `from` to `to` can close a cycle unless it leads to another
// state that has no arcs of its own.
bool may_close_cycle(const STATE *from, const STATE *to) { return to != nullptr && (to == from || !arcless(to)); }

// True when the label's symbol on the side (upper, or lower) consumes no
// input (EPSILON, most flag diacritics); an unknown label counts as one.
bool input_free_on(const NETWORK *net, uint32_t id, bool upper) {
  const LABEL *label = label_in(net, id);
  if (label == nullptr) return true;
  if (label->arity >= 2) label = label_in(net, label->tuple->ids[upper ? 0 : 1]);
  return label == nullptr || label->consumes_input == 0;
}

// A side found bounded may no longer be: the finding and the check go.
void withdraw_bounded(NETWORK *net, bool upper) {
  if (upper && (net->flags & NET_UPPER_SIDE_BOUNDED)) {
    net->flags &= ~NET_UPPER_SIDE_BOUNDED;
    net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  } else if (!upper && (net->flags & NET_LOWER_SIDE_BOUNDED)) {
    net->flags &= ~(NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED);
  }
}

// Withdraws the claims that an arc about to be added from `from` with the
// label to `to` can make false (determinism and EPSILON arcs are seen to by
// the callers, which know the state's other labels).
void withdraw_for_new_arc(NETWORK *net, const STATE *from, uint32_t label, const STATE *to) {
  constexpr NET_FLAGS kAffected =
      kNewArcBreaks | NET_PRUNED | NET_LOOP_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED;
  if (net == nullptr || !(net->flags & kAffected)) return;
  NET_FLAGS lost = kNewArcBreaks;
  // In a pruned network every state can reach a final state, except a
  // non-final start state that is alone and has no arcs.
  if (net->num_states <= 1 && !final_state_p(from)) lost |= NET_PRUNED;
  if (may_close_cycle(from, to)) {
    lost |= NET_LOOP_FREE;
    if ((net->flags & NET_UPPER_SIDE_BOUNDED) && input_free_on(net, label, true)) withdraw_bounded(net, true);
    if ((net->flags & NET_LOWER_SIDE_BOUNDED) && input_free_on(net, label, false)) withdraw_bounded(net, false);
  }
  net->flags &= ~lost;
}

// After arcs or states were removed: loops found on a side may be gone.
void withdraw_for_removal(NETWORK *net) {
  if (net == nullptr) return;
  net->flags &= ~kRemovalBreaks;
  if (!(net->flags & NET_UPPER_SIDE_BOUNDED)) net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  if (!(net->flags & NET_LOWER_SIDE_BOUNDED)) net->flags &= ~NET_LOWER_SIDE_UNBOUNDED;
}

using namespace vantle::arc_lists;  // the arc-list index

// Links arc after the last arc of state's list. When the list already has
// an arc with the label, the state loses its deterministic bit and the
// network its deterministic and minimized flags. With an index, a long
// list gets a record.
void link_at_end(ARC_INDEX *lists, ARC *arc, STATE *state, NETWORK *net) {
  const uint32_t label = arc_label(arc);
  ARC *head = state->arcs;
  if (head == nullptr) {
    forget_state(lists, state);
    state->arcs = arc;
    return;
  }
  const uint32_t r = find_record(lists, state);
  if (r != kNone) {
    ListRecord &record = lists->records[r];
    if (record.labels->contains(label)) lose_determinism(state, net);
    record.tail->next = arc;
    if (arc->next != nullptr) {  // a chain was appended: its end is not known
      drop_record(lists, r);
      return;
    }
    set_tail(lists, r, arc);
    add_keys(record, arc);
    return;
  }
  ARC *last = head;
  int32_t length = 1;
  for (;;) {
    if (arc_label(last) == label) lose_determinism(state, net);
    if (last->next == nullptr) break;
    last = last->next;
    length++;
  }
  last->next = arc;
  if (lists != nullptr && length + 1 >= kLongList && arc->next == nullptr) make_record(lists, state, arc);
}

// push_arc, keeping the state's record (if any) right.
void push_indexed(ARC_INDEX *lists, ARC *arc, STATE *state) {
  const uint32_t r = find_record(lists, state);
  arc->next = state->arcs;
  state->arcs = arc;
  if (r != kNone) {
    ListRecord &record = lists->records[r];
    set_head(record, arc);
    add_keys(record, arc);
  }
}


// ---------------------------------------------------------------------
// Membership of states (add_arc_to_state)

uint32_t last_tag = 0;

uint32_t new_tag() {
  if (++last_tag == 0) last_tag = 1;
  return last_tag;
}

void retag_states(NETWORK *net) {
  const uint32_t tag = new_tag();
  for (STATE *state = net->states; state != nullptr; state = state->next) state->net_tag = tag;
  net->membership = {net->states, net->num_states, tag};
}

// Brings the tags up to date with the state list: states put in front of
// the recorded list are tagged; any other change tags the list afresh.
void sync_membership(NETWORK *net) {
  STATE_MEMBERSHIP &m = net->membership;
  if (m.tag != 0 && m.head == net->states && m.count == net->num_states) return;
  if (m.tag != 0 && net->num_states > m.count) {
    STATE *state = net->states;
    for (int32_t i = net->num_states - m.count; i > 0 && state != nullptr; i--, state = state->next)
      state->net_tag = m.tag;
    if (state == m.head) {
      m.head = net->states;
      m.count = net->num_states;
      return;
    }
  }
  retag_states(net);
}

bool state_in_net(NETWORK *net, STATE *state) {
  sync_membership(net);
  if (state->net_tag == net->membership.tag && (state->flags & STATE_IN_USE)) return true;
  for (STATE *other = net->states; other != nullptr; other = other->next) {
    if (other == state) {
      retag_states(net);  // the list changed in place
      return true;
    }
  }
  return false;
}

// A state was put in front of the list of net, which was head with count
// states before.
void note_new_state(NETWORK *net, STATE *state, STATE *head, int32_t count) {
  STATE_MEMBERSHIP &m = net->membership;
  if (m.tag == 0 || m.head != head || m.count != count) return;
  state->net_tag = m.tag;
  m.head = state;
  m.count = net->num_states;
}

STATE *new_state(uint32_t flags) {
  ensure_heaps();
  auto *state = static_cast<STATE *>(cell_alloc(state_heap));
  if (state == nullptr) not_enough_memory("ALLOC_STATE");
  state->arcs = nullptr;
  state->flags = flags;
  state->net_tag = 0;
  state->next = nullptr;
  state->client = nullptr;
  return state;
}

void link_state(STATE *state, NETWORK *net) {
  STATE *head = net->states;
  const int32_t count = net->num_states;
  state->next = head;
  net->states = state;
  net->num_states += 1;
  note_new_state(net, state, head, count);
}

ARC *new_arc(uint32_t label, STATE *destination, bool big, void *user) {
  ensure_heaps();
  ARC *arc;
  if (big) {
    auto *cell = static_cast<BIG_ARC *>(cell_alloc(big_arc_heap));
    if (cell == nullptr) not_enough_memory("ARC_ALLOC");
    cell->user_pointer = user;
    arc = &cell->arc;
  } else {
    arc = static_cast<ARC *>(cell_alloc(arc_heap));
    if (arc == nullptr) not_enough_memory("ARC_ALLOC");
  }
  arc->destination = destination;
  arc->label_word = (label << 8) | ARC_IN_USE | (big ? ARC_BIG : 0);
  arc->next = nullptr;
  return arc;
}

// Frees an arc list from its head up to the first arc already freed (the
// start of a tail shared with a list freed before). Returns the arcs freed.
int32_t free_arc_list(ARC *arc) {
  int32_t freed = 0;
  while (arc != nullptr && arc_in_use_p(arc)) {
    ARC *next = arc->next;
    free_arc(arc);
    freed++;
    arc = next;
  }
  return freed;
}

// Releases what a state holds in its arcs field (arcs or vector).
void release_state_contents(NETWORK *net, STATE *state, bool vector_epsilon) {
  if (state->flags & STATE_VECTORIZED) {
    if (vector_epsilon)
      vantle_free(state->dense_vector);
    else
      free_state_vector(net, state->vector);
    state->arcs = nullptr;
    state->flags &= ~STATE_VECTORIZED;
  } else if (!(state->flags & STATE_VIRTUAL)) {
    free_state_arcs(state, net);
  }
}

}  // namespace

void init_network_heaps(void) {
  if (network_heap == nullptr) {
    network_heap = init_heap(sizeof(NETWORK), 4 * 4096 / sizeof(NETWORK), "Networks");
    heap_set_guard(network_heap, offsetof(NETWORK, flags), sizeof(NET_FLAGS));
  }
  if (state_heap == nullptr) {
    state_heap = init_heap(sizeof(STATE), 4 * 4096 / sizeof(STATE), "States");
    // The flags and the membership tag stay readable in a freed cell: a
    // freed state handed to add_arc_to_state is found out by them.
    static_assert(offsetof(STATE, net_tag) == offsetof(STATE, flags) + sizeof(uint32_t));
    heap_set_guard(state_heap, offsetof(STATE, flags), 2 * sizeof(uint32_t));
  }
  if (arc_heap == nullptr) {
    arc_heap = init_heap(sizeof(ARC), 4 * 4096 / sizeof(ARC), "Arcs");
    heap_set_guard(arc_heap, offsetof(ARC, label_word), sizeof(uint32_t));
  }
  if (big_arc_heap == nullptr) {
    big_arc_heap = init_heap(sizeof(BIG_ARC), 4 * 4096 / sizeof(BIG_ARC), "Big Arcs");
    heap_set_guard(big_arc_heap, offsetof(BIG_ARC, arc) + offsetof(ARC, label_word), sizeof(uint32_t));
  }
  init_alph_heaps();
}

// ---------------------------------------------------------------------
// Networks

NETWORK *make_network(void) {
  ensure_heaps();
  auto *net = static_cast<NETWORK *>(cell_alloc(network_heap));
  if (net == nullptr) not_enough_memory("MAKE_NETWORK");
  memset(static_cast<void *>(net), 0, sizeof(NETWORK));
  net->label_map = LABEL_MAP;
  net->arity = 1;
  net->defined_symbol = NO_LABEL;
  net->flags = NET_IN_USE | (PAIR_SIGMA ? NET_PAIR_SIGMA : 0);
  return net;
}

NETWORK *make_bare_network(void) {
  NETWORK *net = make_network();
  net->labels = make_alph(ALPH_LABEL_FORM, 0);
  net->sigma = make_alph(ALPH_BINARY_FORM, 0);
  return net;
}

NETWORK *null_fsm(void) {
  NETWORK *net = make_bare_network();
  net->start = make_state(nullptr, net);
  net->flags |= NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_EPSILON_FREE | NET_LOOP_FREE;
  return net;
}

// Ids below this go into a binary sigma (a word each, at most 4 KB).
constexpr uint32_t kDenseSigmaIds = 1024;

NETWORK *label_fsm(uint32_t id) {
  NETWORK *net = null_fsm();
  if (id == EPSILON) {
    net->start->flags |= STATE_FINAL;
    return net;
  }
  STATE *final = make_state(nullptr, net);
  final->flags |= STATE_FINAL;
  append_arc_to_state(make_arc(id, final, net), net->start, net);
  sigma_add_to(id, net->labels);
  // A symbol far up the id range goes into a sigma of label form: a binary
  // one would take, and clear, a word for every id below it, so that each
  // new symbol of a long compilation would cost more than the one before.
  if (id >= kDenseSigmaIds) binary_to_label(net->sigma);
  sigma_add_label(id, net->sigma);
  const LABEL *label = label_in(net, id);
  if (label != nullptr && label->arity == 2) {
    const uint32_t upper = label->tuple->ids[0], lower = label->tuple->ids[1];
    if ((upper == OTHER && lower != EPSILON) || (lower == OTHER && upper != EPSILON)) add_other_identity_arcs(net);
  }
  // A start state and a final state joined by one arc (and its identity
  // twin): pruned and minimal.
  net->flags |= NET_PRUNED | NET_MINIMIZED;
  return net;
}

NETWORK *add_other_identity_arcs(NETWORK *net) {
  if (net == nullptr || !sigma_member(net->sigma, OTHER)) return net;
  // Each new arc runs beside an arc from and to the same states, so it
  // closes no cycle that was not there: a loop-free network stays so.
  const NET_FLAGS loop_free = net->flags & NET_LOOP_FREE;
  // on_state: the labels on the state being looked at. A label not there
  // yet is pushed at once; only one that is there needs the full check.
  vantle::StampedTable<uint8_t> on_state("ARC_ALLOC");
  ARC_INDEX index = {};
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    on_state.clear();
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) on_state.set(arc_label(arc), 1);
    // New arcs go in front of the list, before the arcs looked at here.
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const LABEL *label = label_in(net, arc_label(arc));
      if (label == nullptr || label->arity != 2) continue;
      const uint32_t upper = label->tuple->ids[0], lower = label->tuple->ids[1];
      const uint32_t symbol = upper == OTHER ? lower : lower == OTHER ? upper : NO_LABEL;
      if (symbol == NO_LABEL || symbol == EPSILON) continue;
      if (on_state.contains(symbol)) {
        if (add_arc_indexed(&index, symbol, state, net, arc->destination, nullptr, 0) == nullptr) continue;
      } else {
        raise_arity(net, symbol);
        withdraw_for_new_arc(net, state, symbol, arc->destination);
        push_indexed(&index, make_arc(symbol, arc->destination, net), state);
        on_state.set(symbol, 1);
      }
      if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
      sigma_add_to(symbol, net->labels);
    }
  }
  release_arc_index(&index);
  net->flags |= loop_free;
  return net;
}

NETWORK *alph_to_fsm(const ALPH *alph) {
  if (alph == nullptr) return label_fsm(OTHER);
  if (!alph_has_members(alph)) return label_fsm(EPSILON);
  NETWORK *net = null_fsm();
  STATE *final = make_state(nullptr, net);
  final->flags |= STATE_FINAL;
  net->labels = label_alph_union(alph, net->labels);
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, net->labels);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) sigma_add_label(id, net->sigma);
  if (sigma_member(net->labels, EPSILON)) {
    net->start->flags |= STATE_FINAL;
    sigma_remove_from(net->sigma, EPSILON);
    label_remove_from(net->labels, EPSILON);
  }
  ARC_INDEX index = {};
  for (int32_t i = net->labels->len - 1; i >= 0; i--)
    append_arc_indexed(&index, make_arc(net->labels->items[i], final, net), net->start, net);
  release_arc_index(&index);
  // A start state with one arc per label to one final state: pruned and
  // minimal (without arcs the final state is useless).
  if (net->num_arcs > 0) net->flags |= NET_PRUNED | NET_MINIMIZED;
  return net;
}

// ---------------------------------------------------------------------
// States and arcs

STATE *make_state(ARC *arcs, NETWORK *net) {
  const bool several = arcs != nullptr && arcs->next != nullptr;
  const bool deterministic = !several && (arcs == nullptr || arc_label(arcs) != EPSILON);
  STATE *state = new_state(STATE_MADE | STATE_IN_USE | (deterministic ? STATE_DETERMINISTIC : 0));
  state->arcs = arcs;
  if (net != nullptr) {
    link_state(state, net);
    // Nothing leads to the new state, so it closes no cycle.
    NET_FLAGS lost = kNewStateBreaks;
    if (several) lost |= NET_DETERMINISTIC | NET_MINIMIZED | NET_ARCS_SORTED | NET_UPPER_SEQUENTIALIZED |
                         NET_LOWER_SEQUENTIALIZED;
    for (const ARC *arc = arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON) lost |= NET_DETERMINISTIC | NET_MINIMIZED | NET_EPSILON_FREE;
    net->flags &= ~lost;
  }
  return state;
}

STATE *alloc_state(void) { return new_state(STATE_MADE | STATE_IN_USE); }

STATE *add_state_to_net(NETWORK *net) {
  if (net == nullptr) {
    report_error("Unexpected NULL argument in add_state_to_net.");
    return nullptr;
  }
  STATE *state = new_state(STATE_MADE | STATE_DETERMINISTIC | STATE_IN_USE);
  link_state(state, net);
  net->flags &= ~kNewStateBreaks;
  return state;
}

ARC *make_arc(uint32_t label, STATE *destination, NETWORK *net) {
  ARC *arc = new_arc(label, destination, false, nullptr);
  if (net != nullptr) net->num_arcs += 1;
  return arc;
}

STATE *alloc_state_run(uint32_t count) {
  ensure_heaps();
  return static_cast<STATE *>(cell_alloc_run(state_heap, count));
}

ARC *alloc_arc_run(uint32_t count) {
  ensure_heaps();
  return static_cast<ARC *>(cell_alloc_run(arc_heap, count));
}

void free_state_run(STATE *first, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    first[i].flags = 0;  // read by the checks against a double free
    free_cell(state_heap, first + i);
  }
}

void free_arc_run(ARC *first, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    first[i].label_word = 0;
    free_cell(arc_heap, first + i);
  }
}

void push_arc(ARC *arc, STATE *state) {
  if (arc == nullptr || state == nullptr) return;
  push_indexed(nullptr, arc, state);
}

void push_arc_indexed(ARC_INDEX *index, ARC *arc, STATE *state) {
  if (arc == nullptr || state == nullptr) return;
  push_indexed(index, arc, state);
}

void append_arc_indexed(ARC_INDEX *index, ARC *arc, STATE *state, NETWORK *net) {
  if (arc == nullptr || state == nullptr) return;
  const uint32_t label = arc_label(arc);
  if (label == EPSILON) {
    if (arc->destination == state) {
      if (net != nullptr) net->num_arcs -= 1;
      free_arc(arc);
      return;
    }
    epsilon_arc_added(state, net);
  }
  if (net != nullptr) {
    raise_arity(net, label);
    withdraw_for_new_arc(net, state, label, arc->destination);
    // A chain of arcs was handed over: its other arcs are not looked at.
    if (arc->next != nullptr) {
      net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_EPSILON_FREE | NET_LOOP_FREE);
      withdraw_bounded(net, true);
      withdraw_bounded(net, false);
      state->flags &= ~STATE_DETERMINISTIC;
    }
  }
  link_at_end(index, arc, state, net);
}

void append_arc_to_state(ARC *arc, STATE *state, NETWORK *net) { append_arc_indexed(nullptr, arc, state, net); }

void withdraw_claims_for_removal(NETWORK *net) { withdraw_for_removal(net); }

void withdraw_claims_for_new_arc(NETWORK *net, const STATE *from, uint32_t label, const STATE *to) {
  withdraw_for_new_arc(net, from, label, to);
}

void relabel_arc(NETWORK *net, STATE *state, ARC *arc, uint32_t label) {
  if (arc == nullptr) return;
  const uint32_t old = arc_label(arc);
  set_arc_label(arc, label);
  if (label == old) return;
  // The state may now repeat a label or have an EPSILON arc.
  if (state != nullptr) state->flags &= ~STATE_DETERMINISTIC;
  if (net == nullptr) return;
  raise_arity(net, label);
  // The arc is a new arc in place of one that went: the language, the
  // labels of the state and the orders may change; the graph does not.
  NET_FLAGS lost = kNewArcBreaks | NET_DETERMINISTIC;
  if (label == EPSILON) lost |= NET_EPSILON_FREE;
  net->flags &= ~lost;
  // A label that consumes nothing on a side may complete an input-free
  // loop there (the arc may lie on a cycle unless the net is loop-free).
  if (!(net->flags & NET_LOOP_FREE)) {
    if ((net->flags & NET_UPPER_SIDE_BOUNDED) && input_free_on(net, label, true)) withdraw_bounded(net, true);
    if ((net->flags & NET_LOWER_SIDE_BOUNDED) && input_free_on(net, label, false)) withdraw_bounded(net, false);
  }
  // Loops found on a side may be gone with the old label.
  if (!(net->flags & NET_UPPER_SIDE_BOUNDED)) net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  if (!(net->flags & NET_LOWER_SIDE_BOUNDED)) net->flags &= ~NET_LOWER_SIDE_UNBOUNDED;
}

void redirect_arc(NETWORK *net, STATE *state, ARC *arc, STATE *destination) {
  if (arc == nullptr || arc->destination == destination) return;
  arc->destination = destination;
  if (net == nullptr) return;
  // The labels of every state stay: determinism, EPSILON arcs, the sides'
  // sequentiality and completeness hold as they did. What is reached, the
  // language, the paths and the orders may change; a cycle may close or open.
  NET_FLAGS lost = NET_PRUNED | NET_MINIMIZED | NET_SORTED_STATES | NET_ARCS_SORTED | NET_PATH_INDEXED;
  if (may_close_cycle(state, destination)) {
    lost |= NET_LOOP_FREE;
    const uint32_t label = arc_label(arc);
    if ((net->flags & NET_UPPER_SIDE_BOUNDED) && input_free_on(net, label, true)) withdraw_bounded(net, true);
    if ((net->flags & NET_LOWER_SIDE_BOUNDED) && input_free_on(net, label, false)) withdraw_bounded(net, false);
  }
  net->flags &= ~lost;
  if (!(net->flags & NET_UPPER_SIDE_BOUNDED)) net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  if (!(net->flags & NET_LOWER_SIDE_BOUNDED)) net->flags &= ~NET_LOWER_SIDE_UNBOUNDED;
}

ARC *add_arc_indexed(ARC_INDEX *index, uint32_t label, STATE *state, NETWORK *net, STATE *destination, void *user,
                     int big) {
  if (state == nullptr) return nullptr;
  if (label == EPSILON && destination == state) return nullptr;
  // Whether the arc is there, and whether the label is there at all.
  auto same_arc = [&](const ARC *arc) {
    return arc_label(arc) == label && arc->destination == destination &&
           (!big || (big_arc_p(arc) && arc_user_pointer(arc) == user));
  };
  bool present = false, label_there = false;
  ARC *tail = nullptr;
  int32_t length = 0;
  const uint32_t r = find_record(index, state);
  if (r != kNone) {
    ListRecord &record = index->records[r];
    label_there = record.labels->contains(label);
    if (label_there) {
      if (record.pairs == nullptr) add_pairs(record);
      if (record.pairs->contains(pair_key(label, destination))) {
        present = !big;
        // A big arc is there only with the same user word: look for it.
        for (const ARC *arc = state->arcs; arc != nullptr && !present; arc = arc->next) present = same_arc(arc);
      }
    }
  } else {
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      label_there |= arc_label(arc) == label;
      present |= same_arc(arc);
      tail = arc;
      length++;
    }
  }
  if (present) return nullptr;
  if (label == EPSILON)
    epsilon_arc_added(state, net);
  else if (label_there)
    lose_determinism(state, net);
  if (net != nullptr) {
    raise_arity(net, label);
    withdraw_for_new_arc(net, state, label, destination);
  }
  ARC *arc = new_arc(label, destination, big != 0, user);
  if (big && net != nullptr) net->flags |= NET_HAS_ARC_USER_POINTER;
  push_indexed(index, arc, state);
  if (net != nullptr) net->num_arcs += 1;
  if (index != nullptr && r == kNone && length + 1 >= kLongList) make_record(index, state, tail);
  return arc;
}

ARC *add_arc_unless_present(uint32_t label, STATE *state, NETWORK *net, STATE *destination, void *user, int big) {
  return add_arc_indexed(nullptr, label, state, net, destination, user, big);
}

ARC *add_arc_to_state(NETWORK *net, STATE *from, uint32_t label, STATE *to) {
  return add_arc_to_state_indexed(nullptr, net, from, label, to);
}

ARC *add_arc_to_state_indexed(ARC_INDEX *index, NETWORK *net, STATE *from, uint32_t label, STATE *to) {
  if (net == nullptr || from == nullptr || to == nullptr) {
    report_error("Unexpected NULL argument in add_arc_to_state().");
    return nullptr;
  }
  if (label > MAX_LABEL) {
    report_error("%d is not a valid arc label.", static_cast<int>(label));
    return nullptr;
  }
  if (check_net_modifiable(net)) return nullptr;
  const bool has_from = state_in_net(net, from);
  const bool has_to = state_in_net(net, to);
  if (!has_from || !has_to) {
    if (has_from)
      report_error("The dest state is not in the network.");
    else if (has_to)
      report_error("The start state is not in the network.");
    else
      report_error("The start and dest arguments are not in the network.");
    return nullptr;
  }
  ARC *arc = add_arc_indexed(index, label, from, net, to, nullptr, 0);
  if (arc == nullptr) {
    if (label == EPSILON && from == to)
      verbose_message(fsm_settings.verbose, "No adding looping EPSILON arcs.\n");
    else
      verbose_message(fsm_settings.verbose, "No arc was added because it would duplicate an existing arc.\n");
    return nullptr;
  }
  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(label, net->labels);
  if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
  const LABEL *tuple = label_in(net, label);
  if (tuple != nullptr && tuple->arity > 1) {
    sigma_add_to(tuple->tuple->ids[0], net->sigma);
    sigma_add_to(tuple->tuple->ids[1], net->sigma);
  } else {
    sigma_add_to(label, net->sigma);
  }
  return arc;
}

int check_net_modifiable(NETWORK *net) {
  if (net == nullptr) return 0;
  const char *form = nullptr;
  if (net->flags & NET_HAS_ARC_VECTORS)
    form = "vectorized network";
  else if (net->flags & NET_OPTIMIZED)
    form = "optimized network";
  else if (net->flags & NET_COMPACTED)
    form = "compacted network";
  else if (net->flags & NET_SHARED_ARC_LISTS)
    form = "network with shared arc_lists";
  else if (net->flags & NET_REDUCED_LABELSET)
    form = "network with reduced labelsets";
  else if (net->flags & NET_VIRTUAL)
    form = "virtual network";
  if (form == nullptr) return 0;
  report_error("Cannot do this operation on a %s.", form);
  return 1;
}

void free_state(STATE *state) {
  if (state == nullptr || !(state->flags & STATE_IN_USE)) return;
  state->flags &= ~STATE_IN_USE;
  free_cell(state_heap, state);
}

void free_arc(ARC *arc) {
  if (arc == nullptr || !arc_in_use_p(arc)) return;
  arc->label_word &= ~ARC_IN_USE;
  if (big_arc_p(arc))
    free_cell(big_arc_heap, reinterpret_cast<BIG_ARC *>(arc));
  else
    free_cell(arc_heap, arc);
}

void free_state_arcs(STATE *state, NETWORK *net) {
  if (state == nullptr || (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL))) return;
  if (state->arcs != nullptr) withdraw_for_removal(net);
  const int32_t freed = free_arc_list(state->arcs);
  if (net != nullptr) net->num_arcs -= freed;
  state->arcs = nullptr;
}

STATE *remove_state_from_list(STATE *head, STATE *state) {
  if (state == nullptr) return head;
  STATE **link = &head;
  while (*link != nullptr && *link != state) link = &(*link)->next;
  if (*link == nullptr) return head;
  *link = state->next;
  free_state(state);
  return head;
}

STATE *delete_states_failing(NETWORK *net, int (*test)(STATE *state)) {
  if (net == nullptr) return nullptr;
  if (test == nullptr) return net->states;
  const bool vector_epsilon = sigma_member(net->sigma, VECTOR_EPSILON);
  STATE_MEMBERSHIP &m = net->membership;
  const bool tags_current = m.tag != 0 && m.head == net->states && m.count == net->num_states;
  STATE **link = &net->states;
  bool deleted = false;
  while (*link != nullptr) {
    STATE *state = *link;
    if (test(state)) {
      link = &state->next;
      continue;
    }
    release_state_contents(net, state, vector_epsilon);
    *link = state->next;
    free_state(state);
    net->num_states -= 1;
    deleted = true;
  }
  if (deleted) withdraw_for_removal(net);
  if (tags_current) m = {net->states, net->num_states, m.tag};
  return net->states;
}

ARC *make_virtual_arcs(STATE *state, void *word) {
  if (state == nullptr) return nullptr;
  if (!(state->flags & STATE_VIRTUAL)) return (state->flags & STATE_VECTORIZED) ? nullptr : state->arcs;
  VIRTUAL_NET_DATA *data = state->virtual_data;
  const VIRTUAL_NET_DESCRIPTOR *descriptor = data != nullptr ? data->descriptor : nullptr;
  ARC *arcs = descriptor != nullptr && descriptor->make_arcs != nullptr ? descriptor->make_arcs(state, data, word)
                                                                         : nullptr;
  const bool final = descriptor != nullptr && descriptor->finality != nullptr &&
                     (descriptor->finality(state, data) & 1) != 0;
  state->arcs = arcs;
  if (final)
    state->flags |= STATE_FINAL;
  else
    state->flags &= ~STATE_FINAL;
  state->flags &= ~STATE_VIRTUAL;
  if (!final && arcs == nullptr && data != nullptr) data->dead_end_count += 1;
  return arcs;
}

// ---------------------------------------------------------------------
// Release

void free_shared_arc_lists(NETWORK *net) {
  if (net == nullptr) return;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    free_arc_list(state->arcs);
    state->arcs = nullptr;
  }
  net->flags &= ~NET_SHARED_ARC_LISTS;
  if (net->num_arcs != 0) withdraw_for_removal(net);
  net->num_arcs = 0;
}

void free_virtual_net_data(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_VIRTUAL) || net->virtual_data == nullptr) return;
  VIRTUAL_NET_DATA *data = net->virtual_data;
  const int kind = data->descriptor != nullptr ? data->descriptor->arc_storage_kind : 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (kind == 2) {
      void *block = state->client;
      while (block != nullptr) {
        void *next = static_cast<void **>(block)[1];
        vantle_free(block);
        block = next;
      }
    } else if (kind == 1) {
      vantle_free(state->client);
    }
    state->client = nullptr;
  }
  if (data->owns_first) free_network(data->first);
  if (data->owns_second) free_network(data->second);
  free_heap(data->state_heap);
  if (data->descriptor != nullptr && data->descriptor->owned_by_data) vantle_free(data->descriptor);
  vantle_free(data);
  net->virtual_data = nullptr;
}

namespace {

// The warning that a definition goes because its network is freed.
void report_undefined_by_deletion(const NETWORK *net) {
  const SYMBOL_MAP *map = net->label_map != nullptr ? net->label_map : LABEL_MAP;
  static const FAT_CHAR kEmpty[1] = {0};
  const FAT_CHAR *name = kEmpty;
  if (map != nullptr && net->defined_symbol < map->count && map->items[net->defined_symbol]->arity == 1)
    name = map->items[net->defined_symbol]->name;
  char *text = fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(name, nullptr) : fat_to_thin(name, nullptr);
  report_warning("Undefined '%s' because the network got deleted.", text);
  vantle_free(text);
}

}  // namespace

void free_network(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_IN_USE)) return;
  // A network that is the current definition of its symbol goes through
  // the undefinition, which frees it through this function once the
  // definition is gone.
  if (net->defined_symbol != NO_LABEL && definition_hooks.net_definition != nullptr &&
      definition_hooks.undefine_symbol != nullptr && definition_hooks.net_definition(net->defined_symbol) == net) {
    report_undefined_by_deletion(net);
    definition_hooks.undefine_symbol(net->defined_symbol);
    return;
  }
  net->flags &= ~NET_IN_USE;
  if (net->flags & NET_PEMBLOR_COMPRESSED) {
    report_warning("free_network: Wrong file format. Cannot free network.");
    return;
  }
  if (net->flags & NET_SHARED_ARC_LISTS) free_shared_arc_lists(net);
  if (net->flags & NET_COMPACTED) {
    vantle_free(net->compacted_block);
    net->compacted_block = nullptr;
  } else {
    const bool vector_epsilon = sigma_member(net->sigma, VECTOR_EPSILON);
    // The arcs of a virtual network live in the storage of its virtual-net
    // data and go with it.
    const bool arcs_in_virtual_storage = (net->flags & NET_VIRTUAL) && net->virtual_data != nullptr;
    if (arcs_in_virtual_storage) free_virtual_net_data(net);
    STATE *state = net->states;
    while (state != nullptr) {
      STATE *next = state->next;
      if (state->flags & STATE_VECTORIZED)
        release_state_contents(net, state, vector_epsilon);
      else if (!(state->flags & STATE_VIRTUAL) && !arcs_in_virtual_storage)
        free_arc_list(state->arcs);
      free_state(state);
      state = next;
    }
    net->states = nullptr;
  }
  net->start = nullptr;
  free_network_parts(net);
}

namespace {

NETWORK_LISTENER *listeners = nullptr;  // in the order installed

// Calls each installed listener's event entry in turn. The next entry is
// read before the call, so that a listener may remove itself while it is
// told without silencing those installed after it.
void tell_listeners(NETWORK *net, void (*NETWORK_LISTENER::*event)(NETWORK *)) {
  for (NETWORK_LISTENER *listener = listeners, *next = nullptr; listener != nullptr; listener = next) {
    next = listener->next;
    if (listener->*event != nullptr) (listener->*event)(net);
  }
}

}  // namespace

void add_network_listener(NETWORK_LISTENER *listener) {
  if (listener == nullptr) return;
  NETWORK_LISTENER **slot = &listeners;
  for (; *slot != nullptr; slot = &(*slot)->next)
    if (*slot == listener) return;
  listener->next = nullptr;
  *slot = listener;
}

void remove_network_listener(NETWORK_LISTENER *listener) {
  for (NETWORK_LISTENER **slot = &listeners; *slot != nullptr; slot = &(*slot)->next)
    if (*slot == listener) {
      *slot = listener->next;
      listener->next = nullptr;
      return;
    }
}

void network_about_to_change(NETWORK *net) {
  if (net == nullptr) return;
  tell_listeners(net, &NETWORK_LISTENER::network_changed);
}

void free_network_parts(NETWORK *net) {
  if (net == nullptr) return;
  net->flags &= ~NET_IN_USE;
  free_alph(net->labels);
  free_alph(net->sigma);
  free_alph(net->compacted_labels);
  free_alph(net->vectorized_labels);
  free_alph(net->label_class_map);
  free_alph(net->flag_register);
  free_prop_list(net);
  free_heap(net->private_heap);
  free_parse_table(net->upper_parse_table);
  free_parse_table(net->lower_parse_table);
  net->upper_parse_table = nullptr;
  net->lower_parse_table = nullptr;
  free_range_map(net->lower_range_map);
  free_range_map(net->upper_range_map);
  net->lower_range_map = net->upper_range_map = nullptr;
  net->range_map_size = 0;
  free_match_table(net->lower_match_table);
  free_match_table(net->upper_match_table);
  net->lower_match_table = net->upper_match_table = nullptr;
  tell_listeners(net, &NETWORK_LISTENER::network_freed);
  free_cell(network_heap, net);
}

void free_network_before_heaps(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_IN_USE)) return;
  constexpr NET_FLAGS kCellsOwnMore =
      NET_HAS_ARC_VECTORS | NET_VIRTUAL | NET_SHARED_ARC_LISTS | NET_COMPACTED | NET_PEMBLOR_COMPRESSED;
  if ((net->flags & kCellsOwnMore) || net->defined_symbol != NO_LABEL) {
    free_network(net);
    return;
  }
  net->states = nullptr;
  net->start = nullptr;
  free_network_parts(net);
}

void vantle::forget_network_heaps() {
  network_heap = nullptr;
  state_heap = nullptr;
  arc_heap = nullptr;
  big_arc_heap = nullptr;
}
