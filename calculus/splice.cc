#include "calculus/splice.h"

#include "calculus/internal/conventions.h"
#include "calculus/crossproduct.h"
#include "calculus/optimize.h"
#include "calculus/prune.h"
#include "calculus/sigma_other.h"
#include "calculus/splice_internal.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/traversal.h"

namespace {

bool carries(uint32_t id, uint32_t label) {
  if (label == SPLICE_NO_LABEL) return false;
  return id == label || upper_id(id) == label || lower_id(id) == label;
}

bool some_arc_carries(const STATE *state, uint32_t label) {
  if (label == SPLICE_NO_LABEL) return false;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    if (carries(arc_label(arc), label)) return true;
  return false;
}

// An EPSILON arc from the state to the destination, in front of its arcs.
void push_epsilon(NETWORK *owner, STATE *state, STATE *destination) {
  ARC *arc = make_arc(EPSILON, destination, owner);
  push_arc(arc, state);
  state->flags &= ~STATE_DETERMINISTIC;
}

constexpr NET_FLAGS kSpliceBreaks = NET_MINIMIZED | NET_PRUNED | NET_COMPLETED | NET_SORTED_STATES | NET_ARCS_SORTED |
                                    NET_PATH_INDEXED | NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED |
                                    NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED;

bool has_final_state(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) return true;
  return false;
}

}  // namespace

void add_arcs_to_state(NETWORK *t, ARC *arcs, STATE *state, int copy) {
  if (t == nullptr || state == nullptr || arcs == nullptr) return;
  vantle::PodArray<uint32_t> seen("ADD_ARCS_TO_STATE");  // the state's labels while it stays deterministic
  bool deterministic = (state->flags & STATE_DETERMINISTIC) != 0;
  if (deterministic)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) seen.push(arc_label(arc));
  ARC *first = nullptr, *last = nullptr;
  for (ARC *arc = arcs; arc != nullptr;) {
    ARC *next = arc->next;
    ARC *added = copy == 1 ? make_arc(arc_label(arc), arc->destination, t) : arc;
    if (copy != 1) t->num_arcs += 1;
    const uint32_t label = arc_label(added);
    withdraw_claims_for_new_arc(t, state, label, added->destination);
    if (label == EPSILON) {
      t->flags &= ~NET_EPSILON_FREE;
      deterministic = false;
    } else if (deterministic) {
      for (uint32_t other : seen)
        if (other == label) deterministic = false;
      seen.push(label);
    }
    if (added->destination == state) t->flags &= ~NET_LOOP_FREE;
    added->next = nullptr;
    if (last == nullptr) first = added;
    else last->next = added;
    last = added;
    arc = next;
  }
  last->next = state->arcs;
  state->arcs = first;
  if (!deterministic) {
    state->flags &= ~STATE_DETERMINISTIC;
    t->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
  }
}

namespace vantle {

namespace {

// The source continues as the destination does: an EPSILON arc to it
// when it carries label (true), else its finality and arcs.
bool continue_as(NETWORK *t, STATE *source, STATE *destination, uint32_t label) {
  if (some_arc_carries(destination, label)) {
    push_epsilon(t, source, destination);
    return true;
  }
  if (final_state_p(destination)) source->flags |= STATE_FINAL;
  add_arcs_to_state(t, destination->arcs, source, 1);
  return false;
}

// Copies of the arcs of a state, in order.
ARC *copied_arcs(const STATE *state, NETWORK *owner) {
  ARC *first = nullptr, *last = nullptr;
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
    ARC *copy = make_arc(arc_label(arc), arc->destination, owner);
    if (last == nullptr) first = copy;
    else last->next = copy;
    last = copy;
  }
  return first;
}

// Moves B's states to the head of T's list, with their counts.
void adopt_states(NETWORK *t, NETWORK *b) {
  STATE *tail = nullptr;
  for (STATE *state = b->states; state != nullptr; state = state->next) {
    state->client_number = 0;
    t->num_states += 1;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) t->num_arcs += 1;
    // Arcs that now lead into T can close cycles and repeat labels.
    tail = state;
  }
  if (tail != nullptr) {
    tail->next = t->states;
    t->states = b->states;
  }
  b->states = nullptr;
  b->start = nullptr;
  b->num_states = 0;
  b->num_arcs = 0;
}

// Splices B, which accepts a string other than the empty one, between the
// source and the destination: its start arcs hung at the source, its final
// states continuing as the destination. Whether an EPSILON arc was added.
bool splice_states(NETWORK *t, STATE *source, STATE *destination, NETWORK *b, uint32_t label, bool loop) {
  bool epsilon_added = false;
  const bool start_loops = start_loops_p(b) != 0;
  STATE *start = b->start;
  if (final_state_p(start) && !loop && continue_as(t, source, destination, label)) epsilon_added = true;
  // Final states without arcs are replaced by the destination.
  for (STATE *state = b->states; state != nullptr; state = state->next)
    state->client_number = final_state_p(state) && state->arcs == nullptr && state != start ? 1 : 0;
  for (STATE *state = b->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc->destination->client_number == 1) redirect_arc(b, state, arc, destination);
  // The arcs hung at the source.
  ARC *hung = start_loops ? copied_arcs(start, b) : start->arcs;
  const bool destination_carries = some_arc_carries(destination, label);
  for (STATE *state = b->states; state != nullptr; state = state->next) {
    if (!final_state_p(state) || state->arcs == nullptr || (state == start && !start_loops)) continue;
    if (destination_carries) {
      // The EPSILON arc leads on to the destination, which alone decides
      // whether a path may end there.
      state->flags &= ~STATE_FINAL;
      push_epsilon(b, state, destination);
      epsilon_added = true;
      continue;
    }
    if (!final_state_p(destination)) state->flags &= ~STATE_FINAL;
    add_arcs_to_state(b, destination->arcs, state, 1);
    if (loop && state != start) add_arcs_to_state(b, hung, state, 1);
  }
  // Drop the replaced final states, and the start unless B loops to it.
  for (STATE **link = &b->states; *link != nullptr;) {
    STATE *state = *link;
    if (state->client_number == 1 || (state == start && !start_loops)) {
      *link = state->next;
      free_state(state);
      continue;
    }
    link = &state->next;
  }
  add_arcs_to_state(t, hung, source, 0);
  if (!(b->flags & NET_DETERMINISTIC) || epsilon_added) t->flags &= ~NET_DETERMINISTIC;
  if (!(b->flags & NET_EPSILON_FREE) || epsilon_added) t->flags &= ~NET_EPSILON_FREE;
  if (loop || !(b->flags & NET_LOOP_FREE)) t->flags &= ~NET_LOOP_FREE;
  adopt_states(t, b);
  return epsilon_added;
}

// T's labels, sigma and arity take in B's.
void take_alphabets(NETWORK *t, const NETWORK *b) {
  if (b->labels != nullptr) {
    if (t->labels == nullptr) t->labels = make_alph(ALPH_LABEL_FORM, 0);
    t->labels = binary_to_label(t->labels);
    ALPH_ITERATOR items;
    start_alph_iterator(&items, b->labels);
    for (uint32_t id = next_alph_item(&items); id != NO_LABEL; id = next_alph_item(&items))
      if (!sigma_member(t->labels, id)) sigma_add_to(id, t->labels);
  }
  if (t->sigma == nullptr) t->sigma = make_alph(ALPH_BINARY_FORM, 0);
  if (b->sigma != nullptr) sigma_add_alph(b->sigma, t->sigma);
  if (b->arity > t->arity) t->arity = b->arity;
}

}  // namespace

void splice_core(NETWORK *t, STATE *source, STATE *destination, NETWORK *b, uint32_t label, bool finish) {
  const bool loop = source == destination;
  b = prune_fsm(prune_fsm(b, 0), 0);
  t->flags &= ~kSpliceBreaks;
  withdraw_claims_for_removal(t);
  bool epsilon_added = false;
  if (!has_final_state(b)) {
    // Nothing is inserted: the paths through the removed arc are gone.
  } else if (b->start->arcs == nullptr) {
    // B is the empty string: the source continues as the destination.
    if (!loop) epsilon_added = continue_as(t, source, destination, label);
  } else {
    epsilon_added = splice_states(t, source, destination, b, label, loop);
  }
  if (epsilon_added) t->flags &= ~(NET_DETERMINISTIC | NET_EPSILON_FREE);
  if (finish) {
    take_alphabets(t, b);
    drop_parse_tables(t);
  }
  free_network(b);
  if (finish) update_has_flags(t);
}

}  // namespace vantle

NETWORK *splice_net(NETWORK *t, STATE *source, STATE *destination, NETWORK *b, uint32_t label) {
  if (t == nullptr || source == nullptr || destination == nullptr || b == nullptr) {
    free_network(b);
    return t;
  }
  if (check_common_label_map(t, b)) {
    free_network(b);
    return t;
  }
  vantle::splice_core(t, source, destination, b, label, true);
  return t;
}

namespace {

// The crossproducts spliced for pair labels, made once per other symbol.
class Pieces {
 public:
  // Each network made takes its sigma and arity into T's.
  Pieces(NETWORK *b, NETWORK *t) : b_(b), t_(t) { take_in(b); }
  ~Pieces() {
    for (NETWORK *net : nets_) free_network(net);
  }
  Pieces(const Pieces &) = delete;
  Pieces &operator=(const Pieces &) = delete;
  // kind 0: B; kind 1: B crossed with the lower symbol; kind 2: the upper
  // symbol crossed with B.
  NETWORK *get(int kind, uint32_t other) {
    if (kind == 0) return b_;
    const uint64_t key = static_cast<uint64_t>(kind) << 32 | other;
    if (NETWORK **found = made_.find(key)) return *found;
    NETWORK *single = label_fsm(other);
    NETWORK *net = kind == 1 ? crossproduct_fsm(b_, single, 1, 0) : crossproduct_fsm(single, b_, 1, 0);
    free_network(single);
    made_.insert(key, net);
    nets_.push(net);
    take_in(net);
    return net;
  }

 private:
  void take_in(const NETWORK *net) {
    if (t_->sigma == nullptr) t_->sigma = make_alph(ALPH_BINARY_FORM, 0);
    if (net->sigma != nullptr) t_->sigma = sigma_add_alph(net->sigma, t_->sigma);
    if (net->arity > t_->arity) t_->arity = net->arity;
  }
  NETWORK *b_;
  NETWORK *t_;
  vantle::OpenMap<uint64_t, NETWORK *> made_{"SUBSTITUTE_NET"};  // (kind << 32 | other) -> network
  vantle::PodArray<NETWORK *> nets_{"SUBSTITUTE_NET"};           // those networks, to free
};

NETWORK *finish_substitution(NETWORK *t, int minimize) {
  t = minimize == 1 ? min_fsm(t, 0) : prune_fsm(t, 0);
  if (t != nullptr) t->flags &= ~NET_ARCS_SORTED;
  return t;
}

}  // namespace

NETWORK *substitute_net_for_symbol(uint32_t symbol, NETWORK *b, NETWORK *t, int copy, int minimize, int harmonize) {
  if (t == nullptr) {
    if (copy != 1) free_network(b);
    return nullptr;
  }
  const bool foreign = t->label_map != nullptr && t->label_map != LABEL_MAP;
  if (foreign || check_common_label_map(t, b)) {
    if (foreign) report_label_map_conflict(t->label_map, nullptr);
    if (copy != 1) free_network(b);
    free_network(t);
    return null_fsm();
  }
  if (t->sigma == nullptr || !sigma_member(t->sigma, symbol)) {
    if (copy != 1) free_network(b);
    return finish_substitution(t, minimize);
  }
  NETWORK *work = b == nullptr ? null_fsm() : vantle::operand_for(b, copy);
  if (work->flags & NET_OPTIMIZED) {
    vantle::SettingsScope quiet;
    quiet.set(&FSM_SETTINGS::verbose, 0);
    unoptimize_fsm(work);
  }
  if (work->sigma == nullptr || !sigma_member(work->sigma, symbol)) t->sigma = sigma_remove_from(t->sigma, symbol);
  if (harmonize == 1) harmonize_sigmas(t, work);
  {
    Pieces pieces(work, t);
    vantle::PodArray<STATE *> snapshot("SUBSTITUTE_NET");
    snapshot.reserve(static_cast<size_t>(t->num_states > 0 ? t->num_states : 0));
    for (STATE *state = t->states; state != nullptr; state = state->next) snapshot.push(state);
    for (STATE *state : snapshot) {
      if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
      for (ARC **link = &state->arcs; *link != nullptr;) {
        ARC *arc = *link;
        const uint32_t id = arc_label(arc);
        int kind;
        uint32_t other = NO_LABEL;
        if (id == symbol) {
          kind = 0;
        } else if (upper_id(id) == symbol && lower_id(id) != symbol) {
          kind = 1;
          other = lower_id(id);
        } else if (lower_id(id) == symbol && upper_id(id) != symbol) {
          kind = 2;
          other = upper_id(id);
        } else {
          link = &arc->next;
          continue;
        }
        NETWORK *piece = copy_fsm(pieces.get(kind, other));
        ARC *next = arc->next;
        STATE *destination = arc->destination;
        *link = next;
        free_arc(arc);
        t->num_arcs -= 1;
        const bool at_head = link == &state->arcs;
        vantle::splice_core(t, state, destination, piece, symbol, false);
        // The scan goes on with the arc that followed the removed one.
        if (at_head) {
          link = &state->arcs;
          while (*link != next) link = &(*link)->next;
        }
      }
    }
  }
  free_network(work);
  update_label_alphabet(t);
  vantle::drop_parse_tables(t);
  update_has_flags(t);
  return finish_substitution(t, minimize);
}
