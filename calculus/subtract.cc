#include "calculus/subtract.h"

#include <cstdio>

#include "calculus/compact.h"
#include "calculus/complement.h"
#include "calculus/compose.h"
#include "calculus/internal/conventions.h"
#include "calculus/determinize.h"
#include "calculus/flag_elimination.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/sigma_other.h"
#include "calculus/state_manager.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

bool has_epsilon_arcs(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON) return true;
  return false;
}

bool has_other(NETWORK *net) { return sigma_member(sigma(net), OTHER) != 0; }

// True when subtracting b could widen OTHER in a: a has OTHER and b's
// sigma names a symbol that a's lacks. A b that is un-optimized or rid of
// flags first counts as widening (its sigma may change before).
bool other_widened(NETWORK *a, NETWORK *b) {
  if (!has_other(a)) return false;
  if ((b->flags & (NET_OPTIMIZED | NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) || altchain_arcs_p(b)) return true;
  return sigma_widened_by(a, b) != 0;
}

// ?* over its own sigma; only a network that knows OTHER can be, so the
// others are not copied to be tested.
bool universal_language_p(NETWORK *net) { return net->arity == 1 && has_other(net) && universal_fsm_p(net); }

// A's start state made non-final without losing any other string: when
// arcs lead into the start, a final twin of it (its arcs copied, its loops
// to the twin) takes over every arc into the start.
void drop_empty_string(NETWORK *net) {
  STATE *start = net->start;
  if (!final_state_p(start)) return;
  bool entered = false;
  for (STATE *state = net->states; state != nullptr && !entered; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr && !entered; arc = arc->next) entered = arc->destination == start;
  if (entered) {
    STATE *twin = make_state(nullptr, net);
    twin->flags = (twin->flags & ~STATE_DETERMINISTIC) | STATE_FINAL | (start->flags & STATE_DETERMINISTIC);
    ARC *list = nullptr, **tail = &list;
    for (ARC *arc = start->arcs; arc != nullptr; arc = arc->next) {
      ARC *copy = make_arc(arc_label(arc), arc->destination == start ? twin : arc->destination, net);
      *tail = copy;
      tail = &copy->next;
    }
    twin->arcs = list;
    for (STATE *state = net->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc->destination == start) redirect_arc(net, state, arc, twin);
  }
  start->flags &= ~STATE_FINAL;
  net->flags &= ~(NET_MINIMIZED | NET_PRUNED | NET_START_FINAL);
}

// Insert and list flags of an operand are eliminated before subtracting
// (the network is consumed; go on with the one returned).
NETWORK *eliminate_operand_flags(NETWORK *net, const char *name) {
  verbose_message(fsm_settings.verbose, "Eliminating any I and L flags from %s ...\n", name);
  return eliminate_flags(net, 0, (net->flags & NET_MINIMIZED) != 0 ? 1 : 0, 1);
}

// True when a final state is reached from the start state; a walk that
// stops at the first one it finds, so a network with a short word costs
// next to nothing.
bool accepts_something(NETWORK *net) {
  if (net->start == nullptr) return false;
  vantle::OpenSet<STATE *> seen("MINUS_FSM");
  PodArray<STATE *> stack("MINUS_FSM");
  seen.insert(net->start);
  stack.push(net->start);
  while (stack.size() > 0) {
    STATE *state = stack.back();
    stack.pop();
    if (final_state_p(state)) return true;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (seen.insert(arc->destination)) stack.push(arc->destination);
  }
  return false;
}

// True when the empty string may be in the language: the start state is
// final or has an EPSILON arc.
bool may_accept_empty_string(const NETWORK *net) {
  if (net->start == nullptr) return false;
  if (final_state_p(net->start)) return true;
  for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == EPSILON) return true;
  return false;
}

// True when no state has an EPSILON arc or two arcs with one label: such a
// network needs no determinisation, whatever it claims.
bool deterministic_arcs_p(NETWORK *net) {
  static StampedTable<unsigned char> seen("MINUS_FSM");  // kept between calls: a call clears only what it uses
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    seen.clear();
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON || !seen.insert(arc_label(arc), 1)) return false;
  }
  return true;
}

void unoptimize_operand(NETWORK *net, const char *message) {
  if (!(net->flags & NET_OPTIMIZED) && !altchain_arcs_p(net)) return;
  if (fsm_settings.verbose) fputs(message, stderr);
  unoptimize_fsm(net);
}

// Marks with visit mark 1 every state reachable from state (itself
// included) that is not marked yet.
void mark_reachable(STATE *state, PodArray<STATE *> &stack) {
  if (state_visit_mark(state) == 1) return;
  set_state_visit_mark(state, 1);
  stack.push(state);
  while (stack.size() > 0) {
    STATE *at = stack.back();
    stack.pop();
    for (ARC *arc = at->arcs; arc != nullptr; arc = arc->next)
      if (state_visit_mark(arc->destination) != 1) {
        set_state_visit_mark(arc->destination, 1);
        stack.push(arc->destination);
      }
  }
}

// The product walk of A - B (B deterministic, both EPSILON-free and
// agreeing on OTHER). Without copy_a, A's states past a failed B become
// part of the result.
NETWORK *subtract_walk(NETWORK *a, NETWORK *b, int copy_a) {
  NETWORK *result = make_network();
  STATE_MANAGER *manager = make_state_manager(a, b, result);
  if (!copy_a) {
    for (STATE *state = a->states; state != nullptr; state = state->next) {
      set_state_visit_mark(state, 0);
      state->client = nullptr;
    }
  }
  result->start = pair_state(a->start, b->start, manager, 1);
  bool deterministic = (a->flags & NET_DETERMINISTIC) != 0;
  struct Entry {
    STATE *destination;  // the B arc's destination
    int32_t count;       // B arcs with the label
  };
  static StampedTable<Entry> table("MINUS_FSM");  // kept between walks: a walk clears only what it uses
  PodArray<STATE *> stack("MINUS_FSM");
  auto past_failure = [&](STATE *destination) -> STATE * {
    if (copy_a) return pair_state(destination, nullptr, manager, 1);
    mark_reachable(destination, stack);
    return destination;
  };
  STATE *in_a = nullptr, *in_b = nullptr;
  while (STATE *state = pop_pair_state(manager, &in_a, &in_b)) {
    const bool b_final = in_b != nullptr && final_state_p(in_b);
    if (!final_state_p(in_a) || b_final) state->flags &= ~STATE_FINAL;
    state->flags = (state->flags & ~STATE_DETERMINISTIC) | (in_a->flags & STATE_DETERMINISTIC);
    if (in_a->arcs == nullptr) continue;
    if (in_b == nullptr || in_b->arcs == nullptr) {
      for (ARC *arc = in_a->arcs; arc != nullptr; arc = arc->next)
        push_arc(make_arc(arc_label(arc), past_failure(arc->destination), result), state);
      continue;
    }
    table.clear();
    for (ARC *arc = in_b->arcs; arc != nullptr; arc = arc->next) {
      Entry &entry = table.at(arc_label(arc), Entry{nullptr, 0});
      entry.destination = arc->destination;
      entry.count += 1;
    }
    for (ARC *arc = in_a->arcs; arc != nullptr; arc = arc->next) {
      const Entry *entry = table.find(arc_label(arc));
      STATE *to;
      if (entry == nullptr) {
        to = past_failure(arc->destination);
      } else {
        if (entry->count > 1) report_error("minus_fsm: N2 not deterministic (%d)", entry->count);
        to = pair_state(arc->destination, entry->destination, manager, 1);
      }
      push_arc(make_arc(arc_label(arc), to, result), state);
    }
  }
  free_state_manager(manager);
  NET_FLAGS flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA) | NET_EPSILON_FREE;
  if (deterministic) flags |= NET_DETERMINISTIC;
  if (a->flags & NET_LOOP_FREE) flags |= NET_LOOP_FREE;
  result->flags = flags;
  return result;
}

// Moves A's states marked 1 to the front of the result's list (marks and
// client words cleared) and deletes the others; A keeps no state.
void take_over_marked(NETWORK *a, NETWORK *result) {
  STATE *kept = nullptr, **tail = &kept;
  int32_t states = 0;
  int64_t arcs = 0;
  for (STATE *state = a->states, *next; state != nullptr; state = next) {
    next = state->next;
    if (state_visit_mark(state) == 1) {
      set_state_visit_mark(state, 0);
      state->client = nullptr;
      *tail = state;
      tail = &state->next;
      states += 1;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs += 1;
      continue;
    }
    for (ARC *arc = state->arcs, *after; arc != nullptr; arc = after) {
      after = arc->next;
      free_arc(arc);
    }
    state->arcs = nullptr;
    free_state(state);
  }
  *tail = result->states;
  result->states = kept;
  result->num_states += states;
  result->num_arcs += arcs;
  a->states = nullptr;
  a->start = nullptr;
  a->num_states = 0;
  a->num_arcs = 0;
  a->flags &= ~NET_VISIT_MARKS_DIRTY;
}

// A emptied: one non-final start state without arcs, no labels or sigma.
NETWORK *empty_result(NETWORK *a, int copy_a) {
  if (!copy_a) free_network(a);
  return null_fsm();
}

bool start_has_epsilon_arc(const NETWORK *net) {
  for (ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == EPSILON) return true;
  return false;
}

// The ways one operand settles the difference without a walk.
enum class Shortcut { kNone, kComplement, kKeepA, kDropEmpty, kEmpty };

// Which applies: A is ?* and B a language (B's complement), B accepts
// nothing (A), B is the empty string (A without it), or A a language and
// B ?* (nothing).
Shortcut shortcut_of(NETWORK *a, NETWORK *b) {
  if (b->arity == 1 && universal_language_p(a)) return Shortcut::kComplement;
  if (!accepts_something(b)) return Shortcut::kKeepA;
  if (may_accept_empty_string(b) && empty_string_fsm_p(b) && !(a->start != nullptr && start_has_epsilon_arc(a)))
    return Shortcut::kDropEmpty;
  if (a->arity == 1 && universal_language_p(b)) return Shortcut::kEmpty;
  return Shortcut::kNone;
}

// The difference when a shortcut applies; false when none does.
bool minus_shortcut(NETWORK *a, NETWORK *b, bool copy_a, bool copy_b, int minimize, NETWORK *&result) {
  auto release_b = [&]() {
    if (!copy_b) free_network(b);
  };
  NETWORK *shortcut = nullptr;
  switch (shortcut_of(a, b)) {
    case Shortcut::kNone:
      return false;
    case Shortcut::kComplement:
      if (!copy_a) free_network(a);
      result = complement_fsm_aux(copy_b ? 1 : 0, b, minimize);
      return true;
    case Shortcut::kEmpty:
      result = empty_result(a, copy_a);
      release_b();
      return true;
    case Shortcut::kKeepA:
      shortcut = vantle::operand_for(a, copy_a);
      break;
    case Shortcut::kDropEmpty:
      shortcut = vantle::operand_for(a, copy_a);
      drop_empty_string(shortcut);
      break;
  }
  release_b();
  result = vantle::minimized_if(shortcut, minimize);
  return true;
}

// Gives the result of the walk over work_a and b its alphabets, frees or
// clears what the walk used, and tidies it.
NETWORK *finish_difference(NETWORK *result, NETWORK *work_a, NETWORK *b, bool take_over, bool copy_b, int minimize) {
  if (take_over) {
    take_over_marked(work_a, result);
    result->sigma = work_a->sigma;
    result->labels = work_a->labels;
    work_a->sigma = nullptr;
    work_a->labels = nullptr;
    free_network(work_a);
  } else {
    result->sigma = copy_alphabet(sigma(work_a));
    result->labels = copy_alphabet(work_a->labels);
    for (STATE *state = work_a->states; state != nullptr; state = state->next) state->client = nullptr;
  }
  if (copy_b)
    for (STATE *state = b->states; state != nullptr; state = state->next) state->client = nullptr;
  else
    free_network(b);
  return tidy_difference(result, take_over ? 0 : 1, minimize);
}

}  // namespace

int minus_shortcut_p(NETWORK *a, NETWORK *b) { return shortcut_of(a, b) != Shortcut::kNone ? 1 : 0; }

NETWORK *tidy_difference(NETWORK *result, int compact, int minimize) {
  prune_fsm(result, 0);
  update_label_alphabet(result);
  if (compact) compact_sigma(result);
  update_net_arity(result);
  result = vantle::minimized_if(result, minimize);
  if (result->num_arcs == 0) {
    if (result->sigma != nullptr) result->sigma->len = 0;
    if (result->labels != nullptr && result->labels->len != 0)
      report_error(
          "min_fsm: Label alphabet not correctly maintained. Should be empty, instead has %d item(s).",
          result->labels->len);
  }
  update_has_flags(result);
  return result;
}

NETWORK *minus_fsm(NETWORK *a, NETWORK *b, int copy_a, int copy_b, int minimize) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "minus_fsm");
    return null_fsm();
  }
  copy_a = copy_a == 1;
  copy_b = copy_b != 0;
  if (vantle::compacted_p(a) || vantle::compacted_p(b)) {
    if (!copy_a) free_network(a);
    if (!copy_b && b != a) free_network(b);
    vantle::report_compacted("minus");
    return null_fsm();
  }
  if (check_common_label_map(a, b) != 0) {
    if (!copy_b && b != a) free_network(b);
    return vantle::operand_for(a, copy_a);
  }
  vantle::LabelMapScope scope(a);
  if (a == b) {
    if (!copy_a && !copy_b) free_network(a);
    return null_fsm();
  }
  NETWORK *shortcut = nullptr;
  if (minus_shortcut(a, b, copy_a, copy_b, minimize, shortcut)) return shortcut;

  // A is worked on in place only when it is the operation's, or when
  // nothing below changes it: a kept A is read as it is unless it must be
  // un-optimized, rid of EPSILON arcs or flags, or have its OTHER widened.
  NETWORK *work_a = a;
  if (copy_a && ((a->flags & NET_OPTIMIZED) || altchain_arcs_p(a) || other_widened(a, b) || has_epsilon_arcs(a) ||
                 (a->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS))))
    work_a = copy_fsm(a);
  struct Owned {
    NETWORK *net = nullptr;
    ~Owned() { free_network(net); }
  } own_a;
  if (work_a != a) own_a.net = work_a;
  unoptimize_operand(work_a, "Can't subtract from an optimized network.\n    Un-optimizing ...\n");
  unoptimize_operand(b, "Can't subtract an optimized network.\n    Un-optimizing ...\n");
  if (work_a->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) {
    work_a = eliminate_operand_flags(work_a, "N1");
    if (own_a.net != nullptr) own_a.net = work_a;
  }
  Owned own_b;  // the copy of a kept B that elimination works on
  if (b->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) {
    b = eliminate_operand_flags(copy_b ? copy_fsm(b) : b, "N2");
    if (copy_b) own_b.net = b;
  }

  if (!(b->flags & NET_DETERMINISTIC) && !deterministic_arcs_p(b)) determinize_fsm(b, 0);
  if (!(work_a->flags & NET_EPSILON_FREE) && has_epsilon_arcs(work_a)) epsilon_remove_fsm(work_a, 0);
  harmonize_sigmas(work_a, b);
  if (!(work_a->flags & NET_EPSILON_FREE) && has_epsilon_arcs(work_a)) epsilon_remove_fsm(work_a, 0);
  if (!deterministic_arcs_p(b)) determinize_fsm(b, 0);

  const bool take_over = !copy_a;
  NETWORK *result = subtract_walk(work_a, b, take_over ? 0 : 1);
  return finish_difference(result, work_a, b, take_over, copy_b, minimize);
}

NETWORK *oneside_minus_fsm(int minimize, int side, NETWORK *a, NETWORK *b, int keep_b) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "oneside_minus_fsm");
    return null_fsm();
  }
  auto release = [&]() {
    if (!keep_b && b != a) free_network(b);
    free_network(a);
  };
  if (vantle::compacted_p(a) || vantle::compacted_p(b)) {
    release();
    vantle::report_compacted("minus");
    return null_fsm();
  }
  if (check_common_label_map(a, b) != 0) {
    if (!keep_b && b != a) free_network(b);
    return a;
  }
  vantle::LabelMapScope scope(a);
  if (side != 0 && side != 1) {
    report_error("oneside_minus_fsm: Side should be UPPER or LOWER, got %d.", side);
    release();
    return null_fsm();
  }
  NETWORK *side_a = oneside_fsm(1, a, minimize, side);
  NETWORK *side_b = oneside_fsm(1, b, minimize, side);
  NETWORK *difference = minus_fsm(side_a, side_b, 0, 0, minimize);
  NV *pair = make_nv(2);
  pair->nets[side == 0 ? 0 : 1] = difference;
  pair->nets[side == 0 ? 1 : 0] = copy_fsm(a);
  NETWORK *result = compose_fsm(pair, 0, minimize, 1, 1, 0);
  free_nv_only(pair);
  release();
  update_has_flags(result);
  return result;
}

NETWORK *priority_union_fsm(int minimize, NETWORK *a, NETWORK *b, int side) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "priority_union_fsm");
    return null_fsm();
  }
  if (vantle::compacted_p(a) || vantle::compacted_p(b)) return vantle::refuse_compacted(a, b, 0, "priority union");
  if (check_common_label_map(a, b) != 0) {
    free_network(a);
    if (b != a) free_network(b);
    return null_fsm();
  }
  vantle::LabelMapScope scope(a);
  if (b == a) b = copy_fsm(a);
  NETWORK *rest = oneside_minus_fsm(minimize, side, b, a, 1);
  NV *pair = make_nv(2);
  pair->nets[0] = a;
  pair->nets[1] = rest;
  NETWORK *result = union_fsm(pair, 0, minimize);
  free_nv_only(pair);
  return result;
}

int universal_side_p(NETWORK *net, ALPH *alphabet, int side) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "universal_side_p");
    return 0;
  }
  if (vantle::compacted_p(net)) {
    vantle::report_compacted("test universal");
    return 0;
  }
  vantle::LabelMapScope scope(net);
  NETWORK *language;
  if (net->arity == 1) {
    language = copy_fsm(net);
  } else if (side == 0) {
    language = upper_fsm(net, 1, 1);
  } else if (side == 1) {
    language = lower_fsm(net, 1, 1);
  } else {
    return universal_side_p(net, alphabet, 1) && universal_side_p(net, alphabet, 0);
  }
  NETWORK *universe;
  if (alphabet != nullptr) {
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alphabet);
    PodArray<NETWORK *> parts("universal_side_p");
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) parts.push(label_fsm(id));
    NV *symbols = make_nv(static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) symbols->nets[i] = parts[i];
    universe = union_fsm(symbols, 0, 1);
    free_nv_only(symbols);
    universe = optional_fsm(one_plus_fsm(universe, 0, 1), 0);
    universe = min_fsm(universe, 0);
  } else {
    universe = sigma_star_fsm();
  }
  NETWORK *difference = minus_fsm(universe, language, 0, 0, 1);
  const int answer = !final_state_p(difference->start) && difference->start->arcs == nullptr ? 1 : 0;
  free_network(difference);
  return answer;
}
