// Restriction: "=>" marks one occurrence of the center with a bracket
// pair, takes away the marked strings whose occurrence stands in a
// context, and complements what is left (the strings with an occurrence
// outside every context). "<=" forbids a string that is not in the center
// to stand between the left and the right side of a context.
#include "calculus/restrict.h"

#include <initializer_list>

#include "calculus/complement.h"
#include "calculus/internal/conventions.h"
#include "calculus/guarded.h"
#include "calculus/iterate.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/net_vector.h"

using vantle::compacted_p;

namespace {

uint32_t aux_symbol(const char *name) {
  uint32_t id = EPSILON;
  intern_thin_symbol(&id, name);
  return id;
}

void add_to_sigma(NETWORK *net, uint32_t id) { net->sigma = sigma_add_to(id, sigma(net)); }

void remove_from_sigma(NETWORK *net, uint32_t id) {
  if (net->sigma != nullptr) net->sigma = sigma_remove_from(net->sigma, id);
}

bool holds_boundary(NETWORK *net) { return sigma_member(sigma(net), BOUNDARY_SYMBOL) != 0; }

// The concatenation of the networks in order (all consumed, at most
// eight), minimized when asked.
NETWORK *concat_all(std::initializer_list<NETWORK *> nets, int minimize) {
  NETWORK *slots[8];
  int32_t count = 0;
  for (NETWORK *net : nets) slots[count++] = net;
  NV vector{count, slots};
  return concat_fsm(&vector, 0, minimize);
}

// [?* L], its ".#." the start of the string; ?* for a missing L.
NETWORK *left_part(NETWORK *universe, NETWORK *left) {
  if (left == nullptr) return copy_fsm(universe);
  NETWORK *part = concat_all({copy_fsm(universe), copy_fsm(left)}, 0);
  return holds_boundary(part) ? boundary_to_start(part) : part;
}

// [R ?*], its ".#." the end of the string; ?* for a missing R.
NETWORK *right_part(NETWORK *universe, NETWORK *right) {
  if (right == nullptr) return copy_fsm(universe);
  NETWORK *part = concat_all({copy_fsm(right), copy_fsm(universe)}, 0);
  return holds_boundary(part) ? boundary_to_final(part) : part;
}

int32_t context_count(const NV *contexts) { return contexts == nullptr ? 0 : contexts->len / 2; }

// Makes every arc with one of the two labels an EPSILON arc.
void brackets_to_epsilon(NETWORK *net, uint32_t left, uint32_t right) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (label != left && label != right) continue;
      relabel_arc(net, state, arc, EPSILON);
      withdraw_claims_for_new_arc(net, state, EPSILON, arc->destination);
    }
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_EPSILON_FREE);
  update_label_alphabet(net);
}

void free_contexts(NV *contexts) {
  if (contexts != nullptr) free_nv_and_nets(contexts);
}

}  // namespace

int restrict_check(NV *contexts, NETWORK *a) {
  if (a != nullptr && a->arity != 1) {
    report_warning("Error in a %s statement. %s must be a simple network, not a transducer.", "restrict", "CENTER");
    return 1;
  }
  for (int32_t i = 0; contexts != nullptr && i < contexts->len; i++)
    if (contexts->nets[i] != nullptr && contexts->nets[i]->arity != 1) {
      report_warning("Every context of the restrict operation has to be a simple FSM and not a transducer.");
      return 1;
    }
  return 0;
}

NETWORK *restrict_in_contexts(NETWORK *a, NV *contexts) {
  const uint32_t left_bracket = aux_symbol("*<<*");
  const uint32_t right_bracket = aux_symbol("*>>*");
  NETWORK *universe = sigma_star_fsm();
  add_to_sigma(universe, left_bracket);
  add_to_sigma(universe, right_bracket);
  add_to_sigma(a, left_bracket);
  add_to_sigma(a, right_bracket);

  // The strings with one marked occurrence of the center.
  NETWORK *marked = concat_all(
      {copy_fsm(universe), label_fsm(left_bracket), copy_fsm(a), label_fsm(right_bracket), copy_fsm(universe)}, 1);
  for (int32_t k = 0; k < context_count(contexts); k++) {
    NETWORK *placed = concat_all({left_part(universe, contexts->nets[2 * k]), label_fsm(left_bracket), copy_fsm(a),
                                  label_fsm(right_bracket), right_part(universe, contexts->nets[2 * k + 1])},
                                 0);
    marked = minus_fsm(marked, placed, 0, 0, 1);
  }
  free_network(universe);

  brackets_to_epsilon(marked, left_bracket, right_bracket);
  remove_from_sigma(marked, left_bracket);
  remove_from_sigma(marked, right_bracket);
  remove_from_sigma(a, left_bracket);
  remove_from_sigma(a, right_bracket);
  return complement_fsm(marked, 0, 1);
}

NETWORK *only_in_contexts(NV *contexts, NETWORK *a) {
  // The strings in which some string outside the center stands between a
  // left and a right context; the result is their complement.
  NETWORK *universe = sigma_star_fsm();
  NETWORK *outside = complement_fsm(copy_fsm(a), 0, 1);
  NV *bad = make_nv(0);
  for (int32_t k = 0; k < context_count(contexts); k++)
    nv_push_back(bad, concat_all({left_part(universe, contexts->nets[2 * k]), copy_fsm(outside),
                                  right_part(universe, contexts->nets[2 * k + 1])},
                                 1));
  free_network(outside);
  free_network(universe);
  NETWORK *surrounded = union_fsm(bad, 0, 1);
  free_nv_only(bad);
  return complement_fsm(surrounded, 0, 1);
}

NETWORK *restrict_fsm(int type, NV *contexts, NETWORK *a) {
  if (refuse_reserved_symbols(contexts, a)) {
    free_network(a);
    free_contexts(contexts);
    return null_fsm();
  }
  if (restrict_check(contexts, a)) {
    report_warning("Aborting. Returning [?*] instead.");
    free_network(a);
    free_contexts(contexts);
    return sigma_star_fsm();
  }
  bool compacted = compacted_p(a);
  for (int32_t i = 0; contexts != nullptr && i < contexts->len; i++) compacted = compacted || compacted_p(contexts->nets[i]);
  if (compacted) {
    vantle::report_compacted("restrict");
    free_network(a);
    free_contexts(contexts);
    return null_fsm();
  }
  if (a == nullptr) a = null_fsm();
  NETWORK *result = nullptr;
  {
    vantle::LabelMapScope scope(a);
    switch (type) {
      case RESTRICT_IN:
        result = restrict_in_contexts(a, contexts);
        break;
      case RESTRICT_ONLY:
        result = only_in_contexts(contexts, a);
        break;
      case RESTRICT_BOTH:
        result = guarded_intersect(restrict_in_contexts(a, contexts), only_in_contexts(contexts, a));
        break;
      default:
        report_error("During restriction in multiple contexts: Wrong arrow type: %d", type);
        result = sigma_star_fsm();
        break;
    }
  }
  free_network(a);
  free_contexts(contexts);
  return result;
}
