// Replacement rules without contexts and the building blocks the
// contextual compiler and restriction share.
#include "calculus/replace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "calculus/analysis.h"
#include "calculus/compact.h"
#include "calculus/complement.h"
#include "calculus/crossproduct.h"
#include "calculus/determinize.h"
#include "calculus/iterate.h"
#include "calculus/subtract.h"
#include "calculus/minimize.h"
#include "calculus/primitives.h"
#include "calculus/prune.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "calculus/sigma_other.h"
#include "calculus/substitute.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/definition_hooks.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"

using namespace vantle::replace;

namespace {

constinit USER_FUNCTION_CALLER user_function_caller = nullptr;
constinit CASE_FUNCTION_APPLIER case_function_applier = nullptr;

constexpr const char *kTransducerOperand =
    "All UPPER, LOWER, LEFT and RIGHT must be simple fsm, and no transducers.\n";

// The states of net from which an arc with the label leaves.
bool has_arc_with(const STATE *state, uint32_t label) {
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == label) return true;
  return false;
}

// A new vector of the networks of the slots of one parity (taken).
NV *slots_of_parity(NV *nets, int parity) {
  NV *out = make_nv(nets->len / 2);
  for (int32_t i = 0; i < out->len; i++) {
    out->nets[i] = nets->nets[2 * i + parity];
    nets->nets[2 * i + parity] = nullptr;
  }
  return out;
}

// The union of copies of the networks of the vector, minimized.
NETWORK *union_of_copies(NV *nets) { return min_fsm(union_fsm(nets, 1, 0), 0); }

// The one-symbol network of an auxiliary name: its definition, its list,
// or the symbol itself.
NETWORK *aux_symbol_net(uint32_t id) {
  if (NETWORK *definition = net_definition_of(id)) return copy_fsm(definition);
  const LABEL *label = find_label(id);
  if (label != nullptr && label->type == LABEL_LIST && label->list != nullptr) {
    NETWORK *net = alph_to_fsm(label->list);
    net->defined_symbol = id;
    return net;
  }
  return label_fsm(id);
}

// Removes the arcs of final states (in place): the strings that have no
// proper prefix in the language remain.
NETWORK *shortest_prefixes(NETWORK *net) { return cut_after_finals(min_fsm(net, 0)); }

// The symbol part of a bracket-pair label: the pair bracket:EPSILON.
uint32_t pair_id(uint32_t upper, uint32_t lower) {
  uint32_t id = NO_LABEL;
  intern_label_pair(upper, lower, &id);
  return id;
}

// ~$[u]: the strings in which no string of u (consumed) ends anywhere.
// The subset construction of ?* u reaches a final state where one ends;
// those states go with the arcs into them, and every state left is final.
// Deterministic; states that only the ones gone reached are left (not
// pruned). The subsets of ?* u ?*, which go on tracking the strings of u
// after one has ended, are never made. u with the empty string: the
// empty language.
NETWORK *free_of(NETWORK *u) {
  NETWORK *ends = complete_net(determinize_fsm(cat({any_string(), u}, 0), 0), 0);
  for (STATE *state = ends->states; state != nullptr; state = state->next) {
    for (ARC **link = &state->arcs; *link != nullptr;) {
      ARC *arc = *link;
      if (!final_state_p(arc->destination)) {
        link = &arc->next;
        continue;
      }
      *link = arc->next;
      free_arc(arc);
      ends->num_arcs -= 1;
    }
  }
  for (STATE *state = ends->states; state != nullptr; state = state->next) state->client_number = final_state_p(state);
  ends->flags &= ~(NET_PRUNED | NET_MINIMIZED);
  withdraw_claims_for_removal(ends);
  if (final_state_p(ends->start)) {
    free_network(ends);
    return null_fsm();
  }
  delete_states_failing(ends, [](STATE *state) { return state->client_number == 0 ? 1 : 0; });
  for (STATE *state = ends->states; state != nullptr; state = state->next) state->flags |= STATE_FINAL;
  update_label_alphabet(ends);
  return ends;
}

// [gap match]* gap as one network (both consumed): the states of the two,
// each final state of gap continuing as match's start does and each final
// state of match as gap's start does, the finals those of gap. The empty
// steps of that reading are closed over where the network is made, so
// that it holds no EPSILON arc of its own and is minimized once; built
// step by step, each concatenation and closure would determinize and
// minimize a network of the size of the result. Only the states reached
// from the start are made; when every state of gap is final and match is
// pruned, each of them reaches a final state too, and the result is
// pruned.
NETWORK *gaps_and_matches(NETWORK *gap, NETWORK *match) {
  harmonize_sigmas(gap, match);
  NETWORK *result = make_network();
  result->arity = gap->arity > match->arity ? gap->arity : match->arity;
  bool pruned = (match->flags & NET_PRUNED) != 0;
  for (STATE *state = gap->states; state != nullptr; state = state->next) {
    state->client = nullptr;
    if (!final_state_p(state)) pruned = false;
  }
  for (STATE *state = match->states; state != nullptr; state = state->next) state->client = nullptr;
  // The states made and not yet given their arcs, with the network each
  // stands for; each state's copy in its client word.
  struct Pending {
    STATE *state;
    bool in_gap;
  };
  vantle::PodArray<Pending> agenda("REPLACE");
  auto copy_of = [&](STATE *state, bool in_gap) {
    if (state->client == nullptr) {
      STATE *copy = make_state(nullptr, result);
      copy->flags &= ~(STATE_FINAL | STATE_DETERMINISTIC);
      state->client = copy;
      agenda.push({state, in_gap});
    }
    return static_cast<STATE *>(state->client);
  };
  STATE *const gap_start = gap->start, *const match_start = match->start;
  const bool gap_start_final = final_state_p(gap_start), match_start_final = final_state_p(match_start);
  // Determinism is checked label by label on each state made.
  vantle::StampedTable<unsigned char> seen("REPLACE");
  bool deterministic = true, epsilon_free = true;
  auto copy_arcs = [&](const STATE *from, bool in_gap, STATE *to) {
    for (ARC *arc = from->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (label == EPSILON) epsilon_free = false;
      if (!seen.insert(label, 1)) deterministic = false;
      push_arc(make_arc(label, copy_of(arc->destination, in_gap), result), to);
    }
  };
  result->start = copy_of(gap_start, true);
  while (!agenda.empty()) {
    const Pending next = agenda.pop();
    STATE *state = next.state, *copy = static_cast<STATE *>(state->client);
    // The starts that the state's empty steps reach.
    const bool final = final_state_p(state);
    const bool to_match = final && (next.in_gap || gap_start_final);
    const bool to_gap = final && (!next.in_gap || match_start_final);
    seen.clear();
    copy_arcs(state, next.in_gap, copy);
    if (to_gap && state != gap_start) copy_arcs(gap_start, true, copy);
    if (to_match && state != match_start) copy_arcs(match_start, false, copy);
    if ((next.in_gap && final) || (to_gap && gap_start_final)) copy->flags |= STATE_FINAL;
  }
  result->flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA);
  if (pruned) result->flags |= NET_PRUNED;
  if (epsilon_free) result->flags |= NET_EPSILON_FREE;
  if (deterministic && epsilon_free) {
    result->flags |= NET_DETERMINISTIC;
    for (STATE *state = result->states; state != nullptr; state = state->next) state->flags |= STATE_DETERMINISTIC;
  }
  free_alph(result->sigma);
  result->sigma = sigma_union(sigma(gap), sigma(match));
  free_network(gap);
  free_network(match);
  update_label_alphabet(result);
  return result;
}

}  // namespace

USER_FUNCTION_CALLER set_user_function_caller(USER_FUNCTION_CALLER caller) {
  USER_FUNCTION_CALLER old = user_function_caller;
  user_function_caller = caller;
  return old;
}

CASE_FUNCTION_APPLIER set_case_function_applier(CASE_FUNCTION_APPLIER applier) {
  CASE_FUNCTION_APPLIER old = case_function_applier;
  case_function_applier = applier;
  return old;
}

NETWORK *vantle::replace::pair_relation(NETWORK *upper, NETWORK *lower, uint32_t marker_function) {
  if (marker_function == 0) return cross(copy_fsm(upper), copy_fsm(lower));
  NETWORK *marked = apply_marker_function(copy_fsm(upper), marker_function);
  if (is_transducer(marked)) return marked;
  return cross(copy_fsm(upper), marked);
}

NETWORK *apply_marker_function(NETWORK *net, uint32_t function) {
  if (function >= UPCASE_SYMBOL && function <= ANY_CASE_SYMBOL) {
    if (case_function_applier != nullptr) case_function_applier(net, "lower", function);
    return net;
  }
  // The user-function branch: the parser installs the caller.
  if (user_function_caller == nullptr) return net;
  NV *arguments = net_to_nv(net);
  NETWORK *result = user_function_caller(arguments, function);
  free_nv_only(arguments);
  return result != nullptr ? result : null_fsm();
}

void harmonize_other_in_nv(NV *nets) {
  if (nets == nullptr) return;
  bool other = false;
  for (int32_t i = 0; i < nets->len; i++)
    if (nets->nets[i] != nullptr && sigma_member(sigma(nets->nets[i]), OTHER)) other = true;
  if (!other) return;
  ALPH *all = make_alph(ALPH_BINARY_FORM, 0);
  for (int32_t i = 0; i < nets->len; i++)
    if (nets->nets[i] != nullptr) all = sigma_union_in_place(all, sigma(nets->nets[i]));
  for (int32_t i = 0; i < nets->len; i++) {
    NETWORK *net = nets->nets[i];
    if (net == nullptr || !sigma_member(sigma(net), OTHER)) continue;
    ALPH *missing = sigma_difference(all, sigma(net));
    bool any = false;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, missing);
    for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) any = true;
    if (any) {
      missing = sigma_add_to(OTHER, missing);
      nets->nets[i] = substitute_symbol(net, missing, OTHER, 0, 0, 1);
    }
    free_alph(missing);
  }
  free_alph(all);
}

void make_aux_symbols(uint32_t *ids, const char *prefix, NV *vector) {
  const int32_t n = vector->len;
  char digits[16];
  const int width = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n > 0 ? n : 0));
  char name[48];
  for (int32_t i = 1; i <= n; i++) {
    std::snprintf(name, sizeof name, "%.20s%0*d*", prefix, width, static_cast<int>(i));
    const uint32_t id = intern_input(name);
    ids[i - 1] = id;
    vector->nets[i - 1] = id == NO_LABEL ? null_fsm() : aux_symbol_net(id);
  }
}

NETWORK *replace_everywhere(NETWORK *a, NETWORK *b) {
  if (is_transducer(a) || is_transducer(b)) {
    report_warning("The operator cannot be applied to a transducer.");
    free_network(a);
    if (b != a) free_network(b);
    return null_fsm();
  }
  NETWORK *x = crossproduct_fsm(a, b, 1, 1);
  free_network(b);
  NETWORK *nonempty = minus(a, empty_string());
  NETWORK *n = without(nonempty);
  return cat({star(cat({copy_fsm(n), x})), n});
}

namespace {

// Removes every arc labelled with the boundary symbol, handing its state
// and destination to cut after each removal; true when any arc went.
template <typename OnCut>
bool cut_boundary_arcs(NETWORK *net, OnCut cut) {
  bool any = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    for (ARC **link = &state->arcs; *link != nullptr;) {
      ARC *arc = *link;
      if (arc_label(arc) != BOUNDARY_SYMBOL) {
        link = &arc->next;
        continue;
      }
      STATE *destination = arc->destination;
      *link = arc->next;
      free_arc(arc);
      net->num_arcs -= 1;
      cut(state, destination);
      any = true;
    }
  }
  return any;
}

// The boundary symbol leaves the sigma and the claims; the net is pruned.
NETWORK *drop_boundary(NETWORK *net) {
  sigma_drop(net, BOUNDARY_SYMBOL);
  net->flags &= ~0x7Fu;
  withdraw_claims_for_removal(net);
  return prune_fsm(net, 0);
}

}  // namespace

NETWORK *boundary_to_start(NETWORK *net) {
  STATE *fresh = nullptr;
  vantle::ArcIndex index;  // over fresh, which the cut does not visit
  cut_boundary_arcs(net, [&](STATE *, STATE *destination) {
    if (fresh == nullptr) fresh = make_state(nullptr, net);
    index.add(EPSILON, fresh, net, destination);
  });
  if (fresh == nullptr) return net;
  index.add(EPSILON, fresh, net, net->start);
  net->start = fresh;
  return drop_boundary(net);
}

NETWORK *boundary_to_final(NETWORK *net) {
  if (!cut_boundary_arcs(net, [](STATE *state, STATE *) { state->flags |= STATE_FINAL; })) return net;
  return drop_boundary(net);
}

NETWORK *restrict_to_context(NETWORK *left, NETWORK *center, NETWORK *right) {
  NETWORK *p1 = nullptr, *p2 = nullptr;
  if (left != nullptr && !accepts_empty(left)) {
    NETWORK *ll = negate(boundary_to_start(cat({any_string(), left})));
    p1 = negate(cat({ll, copy_fsm(center), any_string()}));
  } else {
    free_network(left);
  }
  if (right != nullptr && !accepts_empty(right)) {
    NETWORK *rr = negate(boundary_to_final(cat({right, any_string()})));
    p2 = negate(cat({any_string(), center, rr}));
  } else {
    free_network(right);
    free_network(center);
  }
  if (p1 != nullptr && p2 != nullptr) return meet({p1, p2});
  if (p1 != nullptr) return p1;
  if (p2 != nullptr) return p2;
  return any_string();
}

NETWORK *insert_clause_pair(NETWORK *upper, NETWORK *clause, uint32_t left_label, uint32_t right_label,
                            uint32_t marker_function) {
  const uint32_t marker = insert_marker_id();
  NETWORK *prefix = copy_fsm(clause);
  for (STATE *state = prefix->states; state != nullptr; state = state->next) {
    if (has_arc_with(state, marker)) state->flags |= STATE_FINAL;
    else state->flags &= ~STATE_FINAL;
  }
  prefix->flags &= ~(NET_MINIMIZED | NET_PRUNED);
  withdraw_claims_for_removal(prefix);
  prefix = min_fsm(prefix, 0);
  sigma_drop(prefix, marker);
  NETWORK *suffix = copy_fsm(clause);
  STATE *start = nullptr;
  for (STATE *state = suffix->states; state != nullptr && start == nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr && start == nullptr; arc = arc->next)
      if (arc_label(arc) == marker) start = arc->destination;
  if (start != nullptr) {
    suffix->start = start;
    suffix->flags &= ~(NET_MINIMIZED | NET_PRUNED);
    withdraw_claims_for_removal(suffix);
    suffix = min_fsm(suffix, 0);
  }
  sigma_drop(suffix, marker);
  if (is_transducer(prefix) || is_transducer(suffix)) {
    report_error("Cannot compile the product because one of the component networks\n    is a transducer");
    free_network(prefix);
    free_network(suffix);
    return null_fsm();
  }
  NETWORK *x = cross(sym(left_label), prefix);
  NETWORK *z = cross(sym(right_label), suffix);
  NETWORK *middle = marker_function != 0 ? pair_relation(upper, nullptr, marker_function) : copy_fsm(upper);
  return cat({x, middle, z});
}

NETWORK *marked_pair(uint32_t left_label, NETWORK *upper, uint32_t right_label, NETWORK *lower,
                     uint32_t marker_function) {
  for (NETWORK *side : {upper, lower}) {
    if (!in_sigma(side, OTHER)) continue;
    sigma_add(side, left_label);
    sigma_add(side, right_label);
  }
  if (in_sigma(lower, insert_marker_id()))
    return insert_clause_pair(upper, lower, left_label, right_label, marker_function);
  return cat({sym(pair_id(left_label, EPSILON)), pair_relation(upper, lower, marker_function),
              sym(pair_id(right_label, EPSILON))});
}

NETWORK *simple_replace(NV *upper, NV *lower, int optional, uint32_t marker_function) {
  const uint32_t marker = insert_marker_id();
  NV *pairs = make_nv(upper->len);
  for (int32_t i = 0; i < upper->len; i++) {
    if (in_sigma(lower->nets[i], marker)) {
      pairs->nets[i] = insert_clause_pair(upper->nets[i], lower->nets[i], EPSILON, EPSILON, marker_function);
    } else {
      pairs->nets[i] = crossproduct_fsm(upper->nets[i], lower->nets[i], 1, 0);
    }
  }
  NETWORK *r = min_fsm(union_fsm(pairs, 0, 0), 0);
  free_nv_only(pairs);
  NETWORK *c = optional ? any_string() : free_of(minus(union_of_copies(upper), empty_string()));
  return min_fsm(gaps_and_matches(c, r), 0);
}

NETWORK *two_way_replace(int optional, NV *upper, NV *lower, uint32_t marker_function) {
  const int32_t n = upper->len;
  vantle::PodArray<uint32_t> ids(n > 0 ? n : 1, "MAKE_NV");
  NV *aux = make_nv(n);
  make_aux_symbols(ids.data(), "*UPR-AUX", aux);
  NETWORK *none = without(union_of_copies(aux));
  NETWORK *down = simple_replace(upper, aux, optional, marker_function);
  NETWORK *up = invert_fsm(simple_replace(lower, aux, optional, marker_function), 0);
  free_nv_and_nets(aux);
  NETWORK *result = compose({copy_fsm(none), down, up, none}, 1, 1, 1);
  for (int32_t i = 0; i < n; i++) sigma_drop(result, ids[i]);
  return result;
}

namespace {

// The shape of a network's minimal form: its sigma, then for each state
// in the order first reached (arcs by label) whether it is final and its
// arcs. Networks of one key hold one language; a null network (a missing
// context) has its own.
std::vector<uint32_t> shape_key(NETWORK *net) {
  std::vector<uint32_t> key;
  if (net == nullptr) return key;
  NETWORK *m = min_fsm(net, 1);
  vantle::PodArray<uint32_t> ids("SHAPE_KEY");
  sigma_label_ids(m, &ids);
  std::sort(ids.begin(), ids.end());
  key.push_back(in_sigma(m, OTHER) ? 1u : 0u);
  key.push_back(static_cast<uint32_t>(ids.size()));
  key.insert(key.end(), ids.begin(), ids.end());
  std::unordered_map<const STATE *, uint32_t> number;
  std::vector<const STATE *> order;
  std::vector<std::pair<uint32_t, const STATE *>> arcs;
  if (m->start != nullptr) {
    number.emplace(m->start, 0);
    order.push_back(m->start);
  }
  for (size_t k = 0; k < order.size(); k++) {
    arcs.clear();
    for (const ARC *arc = order[k]->arcs; arc != nullptr; arc = arc->next)
      arcs.emplace_back(arc_label(arc), arc->destination);
    std::sort(arcs.begin(), arcs.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    key.push_back(final_state_p(order[k]) ? 1u : 0u);
    key.push_back(static_cast<uint32_t>(arcs.size()));
    for (const auto &[label, to] : arcs) {
      auto [it, fresh] = number.emplace(to, static_cast<uint32_t>(order.size()));
      if (fresh) order.push_back(to);
      key.push_back(label);
      key.push_back(it->second);
    }
  }
  free_network(m);
  return key;
}

// The texts in which a context holds, each with the string edge (.#.) at
// its own end: a left context holds where the text before, after the
// edge, ends with a string of it, a right one where the text after,
// before the edge, begins with one. A missing context holds everywhere.
NETWORK *context_texts(NETWORK *context, bool left) {
  NETWORK *text = left ? cat({sym(BOUNDARY_SYMBOL), without(sym(BOUNDARY_SYMBOL))})
                       : cat({without(sym(BOUNDARY_SYMBOL)), sym(BOUNDARY_SYMBOL)});
  if (context == nullptr) return text;
  NETWORK *anything = star(alt({sym(OTHER), sym(BOUNDARY_SYMBOL)}));
  NETWORK *held = left ? cat({anything, copy_fsm(context)}) : cat({copy_fsm(context), anything});
  return min_fsm(meet({text, held}), 0);
}

// The symbols of a network's sigma, OTHER and EPSILON aside, in order.
std::vector<uint32_t> sigma_ids(NETWORK *net) {
  vantle::PodArray<uint32_t> ids("SIGMA_IDS");
  sigma_label_ids(net, &ids);
  std::vector<uint32_t> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Whether the language of b lies within that of a, both minimal
// acceptors (deterministic, every state on a path to a final one but in
// the empty language's; false for a network not flagged minimized), OTHER
// standing in each for the symbols outside its own sigma: a walk over the
// pairs of states that one string reaches. sublanguage_p widens OTHER
// instead, in a copy for each pair or once for a whole group, where each
// context's text would then carry an arc for every symbol of every other
// context (a rule in 256 contexts of their own symbols took a second
// longer either way).
bool holds_within(NETWORK *b, NETWORK *a) {
  // Where minimization could not run, nothing is claimed.
  if ((a->flags & NET_MINIMIZED) == 0 || (b->flags & NET_MINIMIZED) == 0) return false;
  if (b->start == nullptr) return true;
  const std::vector<uint32_t> sigma_a = sigma_ids(a), sigma_b = sigma_ids(b);
  auto step = [](const STATE *q, uint32_t label) -> const STATE * {
    if (q == nullptr) return nullptr;
    for (const ARC *arc = q->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == label) return arc->destination;
    return nullptr;
  };
  std::vector<std::pair<const STATE *, const STATE *>> agenda{{b->start, a->start}};
  std::set<std::pair<const STATE *, const STATE *>> seen(agenda.begin(), agenda.end());
  auto visit = [&](const STATE *p, const STATE *q) {
    if (seen.insert({p, q}).second) agenda.emplace_back(p, q);
  };
  while (!agenda.empty()) {
    const auto [p, q] = agenda.back();
    agenda.pop_back();
    if (q == nullptr) {
      if (final_state_p(p) || p->arcs != nullptr) return false;
      continue;
    }
    if (final_state_p(p) && !final_state_p(q)) return false;
    for (const ARC *arc = p->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t x = arc_label(arc);
      if (x != OTHER) {
        visit(arc->destination, std::binary_search(sigma_a.begin(), sigma_a.end(), x) ? step(q, x) : step(q, OTHER));
        continue;
      }
      // b's OTHER: a's own symbols outside b's sigma, and a's OTHER.
      for (uint32_t y : sigma_a)
        if (!std::binary_search(sigma_b.begin(), sigma_b.end(), y)) visit(arc->destination, step(q, y));
      visit(arc->destination, step(q, OTHER));
    }
  }
  return true;
}

// Reduces one group of rules of a record of quadruples, rules of the same
// sides (see drop_subsumed_rules): marks those left out in dropped, and
// widens the contexts of the rules they join. True when any is left out.
bool reduce_group(NV *nets, const std::vector<int32_t> &rules, vantle::PodArray<uint8_t> &dropped) {
  bool any = false;
  // texts[2 * r] and texts[2 * r + 1]: where the left and the right
  // context of rules[r] hold.
  std::vector<NETWORK *> texts;
  for (int32_t i : rules)
    for (int k : {2, 3}) texts.push_back(context_texts(nets->nets[4 * i + k], k == 2));
  auto kept = [&](size_t r) { return dropped[static_cast<size_t>(rules[r])] == 0; };
  auto drop = [&](size_t r) {
    dropped[static_cast<size_t>(rules[r])] = 1;
    any = true;
  };
  for (bool changed = true; changed;) {
    changed = false;
    // A rule is left out when one kept holds wherever it does (of two
    // that hold in the same places, the first is kept).
    for (size_t a = 0; a < rules.size(); a++) {
      for (size_t b = 0; b < rules.size() && kept(a); b++) {
        if (b == a || !kept(b)) continue;
        if (!holds_within(texts[2 * b], texts[2 * a]) || !holds_within(texts[2 * b + 1], texts[2 * a + 1])) continue;
        drop(b);
        changed = true;
      }
    }
    // Two rules whose contexts of one side hold in the same places are
    // one, whose context of the other side is the union of theirs.
    for (size_t a = 0; a < rules.size(); a++) {
      for (size_t b = a + 1; b < rules.size() && kept(a); b++) {
        if (!kept(b)) continue;
        for (int side = 0; side < 2; side++) {
          NETWORK *x = texts[2 * a + side], *y = texts[2 * b + side];
          if (!holds_within(x, y) || !holds_within(y, x)) continue;
          const int k = side == 0 ? 3 : 2;  // the other side's slot
          NETWORK *&mine = nets->nets[4 * rules[a] + k];
          NETWORK *&theirs = nets->nets[4 * rules[b] + k];
          // A missing context holds everywhere, and so does a union with it.
          if (mine == nullptr || theirs == nullptr) {
            free_network(mine != nullptr ? mine : theirs);
            mine = nullptr;
          } else {
            mine = alt({mine, theirs});
          }
          theirs = nullptr;
          free_network(texts[2 * a + (1 - side)]);
          texts[2 * a + (1 - side)] = context_texts(mine, k == 2);
          drop(b);
          changed = true;
          break;
        }
      }
    }
  }
  for (NETWORK *net : texts) free_network(net);
  return any;
}

}  // namespace

void vantle::replace::drop_subsumed_rules(REPL_STRUCT *record) {
  NV *nets = record->nets;
  if (nets == nullptr || nets->len % 4 != 0 || nets->len < 8) return;
  const int32_t n = nets->len / 4;
  const uint32_t marker = insert_marker_id();
  auto slot = [&](int32_t i, int k) { return nets->nets[4 * i + k]; };
  // A two-way rule with an empty side inserts its other side in contexts
  // that its own insertions may make; how often depends on the rules it
  // is written as.
  const bool two_way = record->arrow % 10 == 2;
  for (int32_t i = 0; i < n; i++)
    for (int k = 0; k < 4; k++) {
      NETWORK *net = slot(i, k);
      if (net == nullptr) {
        if (two_way && k < 2) return;
        continue;
      }
      if (in_sigma(net, marker) || (k >= 2 && is_transducer(net)) || (two_way && k < 2 && accepts_empty(net))) return;
    }
  // Rules of the same sides, by the shapes of their sides.
  std::map<std::vector<uint32_t>, std::vector<int32_t>> by_sides;
  for (int32_t i = 0; i < n; i++) {
    std::vector<uint32_t> key = shape_key(slot(i, 0));
    key.push_back(~0u);
    const std::vector<uint32_t> lower = shape_key(slot(i, 1));
    key.insert(key.end(), lower.begin(), lower.end());
    key.push_back(slot(i, 0) != nullptr && (slot(i, 0)->flags & NET_DOT_BRACKETED) ? 1u : 0u);
    by_sides[key].push_back(i);
  }
  vantle::PodArray<uint8_t> dropped("DROP_RULES");
  dropped.resize_zeroed(static_cast<size_t>(n));
  bool any = false;
  for (const auto &group : by_sides)
    if (group.second.size() > 1 && reduce_group(nets, group.second, dropped)) any = true;
  if (!any) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; i++) {
    NETWORK **quad = nets->nets + 4 * i;
    for (int k = 0; k < 4; k++) {
      if (dropped[static_cast<size_t>(i)]) free_network(quad[k]);
      else nets->nets[4 * kept + k] = quad[k];
    }
    kept += dropped[static_cast<size_t>(i)] ? 0 : 1;
  }
  nets->len = 4 * kept;
}

REPL_STRUCT *vantle::replace::rules_without_contexts(REPL_STRUCT *record) {
  const int32_t d = record->arrow % 10;
  if (d < 0 || d > 2 || record->marker_function != 0 || record->nets->len % 4 != 0) return nullptr;
  const uint32_t marker = insert_marker_id();
  NETWORK **nets = record->nets->nets;
  for (int32_t i = 0; i < record->nets->len; i += 4) {
    for (int side = 0; side < 2; side++) {
      const NETWORK *net = nets[i + side];
      if (net != nullptr && ((net->flags & NET_DOT_BRACKETED) || in_sigma(nets[i + side], marker))) return nullptr;
    }
    for (int side = 2; side < 4; side++)
      if (nets[i + side] != nullptr && !accepts_empty(nets[i + side])) return nullptr;
  }
  REPL_STRUCT *pairs = make_repl_struct(record->nets->len / 2, record->arrow, REPL_CONTEXT_NONE);
  for (int32_t i = 0; i < record->nets->len; i += 4)
    for (int side = 0; side < 2; side++) {
      NETWORK *&net = nets[i + side];
      pairs->nets->nets[i / 2 + side] = net != nullptr ? net : empty_string();
      net = nullptr;
    }
  return pairs;
}

NETWORK *vantle::replace::refused_record(REPL_STRUCT *record) {
  NETWORK *result = nullptr;
  if (refuse_reserved_symbols(record->nets, nullptr)) {
    result = null_fsm();
  } else if (any_compacted(record->nets)) {
    result = compacted_nv_error(record->nets, "replace");
  } else if (any_transducer(record->nets)) {
    report_warning("Error in parallel replacement: %s.", kTransducerOperand);
    result = sigma_star_fsm();
  }
  if (result != nullptr) free_repl_struct(record);
  return result;
}

NETWORK *parallel_replace_no_context(REPL_STRUCT *record) {
  if (NETWORK *refused = refused_record(record)) return refused;
  NV *nets = record->nets;
  for (int32_t i = 0; i < nets->len; i++) {
    if (nets->nets[i] == nullptr || (nets->nets[i]->flags & NET_DOT_BRACKETED) == 0) continue;
    NV *context = make_nv(2);
    REPL_STRUCT *with_context = add_repl_contexts(record, context, REPL_CONTEXT_BOTH_UPPER, 1);
    free_nv_only(context);
    free_repl_struct(record);
    return parallel_replace(with_context);
  }
  harmonize_other_in_nv(nets);
  NV *upper = slots_of_parity(nets, 0);
  NV *lower = slots_of_parity(nets, 1);
  const int32_t arrow = record->arrow;
  const uint32_t marker = record->marker_function;
  free_repl_struct(record);
  insert_marker_id();
  const int32_t d = arrow % 10;
  const int32_t o = arrow / 10;
  NETWORK *result = nullptr;
  switch (d) {
    case 0: result = simple_replace(upper, lower, o, marker); break;
    case 1: result = invert_fsm(simple_replace(lower, upper, o, marker), 0); break;
    case 2: result = two_way_replace(o, upper, lower, marker); break;
    case 3: result = directed_replace(upper, lower, 0, 1, o, marker); break;
    case 4: result = directed_replace(upper, lower, 1, 1, o, marker); break;
    case 5: result = directed_replace(upper, lower, 0, 0, o, marker); break;
    case 6: result = directed_replace(upper, lower, 1, 0, o, marker); break;
    case 7: result = invert_fsm(directed_replace(lower, upper, 0, 1, o, marker), 0); break;
    case 8: result = invert_fsm(directed_replace(lower, upper, 1, 1, o, marker), 0); break;
    case 9: result = invert_fsm(directed_replace(lower, upper, 0, 0, o, marker), 0); break;
    case -1: result = invert_fsm(directed_replace(lower, upper, 1, 0, o == -1 ? 1 : 0, marker), 0); break;
    default:
      report_warning("Error in parallel replacement: %s.", "Invalid arrow type");
      result = sigma_star_fsm();
      break;
  }
  free_nv_and_nets(upper);
  free_nv_and_nets(lower);
  compact_sigma(result);
  return result;
}

namespace {

// The matches with brackets ignored, ub, let a bracket pair enclose the
// empty match too.
NETWORK *bracket_empty_matches(NETWORK *ub, bool right_to_left, uint32_t lb, uint32_t rb) {
  ub = min_fsm(ub, 0);
  if (right_to_left) {
    for (STATE *state = ub->states; state != nullptr; state = state->next)
      if (final_state_p(state) && state != ub->start) add_arc_to_state(ub, state, lb, state);
  } else {
    STATE *twin = make_state(nullptr, ub);
    vantle::ArcIndex index;
    for (ARC *arc = ub->start->arcs; arc != nullptr; arc = arc->next)
      add_arc_to_state_indexed(index.get(), ub, twin, arc_label(arc), arc->destination);
    add_arc_to_state(ub, twin, rb, twin);
    add_arc_to_state(ub, ub->start, rb, twin);
  }
  for (uint32_t id : {lb, rb}) sigma_add(ub, id);
  update_label_alphabet(ub);
  return ub;
}

}  // namespace

NETWORK *directed_replace(NV *upper, NV *lower, int right_to_left, int longest, int optional,
                          uint32_t marker_function) {
  if (upper == nullptr || upper->len == 0) return sigma_star_fsm();
  const uint32_t k = intern_input("*^^*"), lb = intern_input("*<<*"), rb = intern_input("*>>*");
  const int32_t n = upper->len;
  // Disjoint uppers: a string of an earlier upper is no later upper's.
  for (int32_t i = 0; i < n; i++)
    for (int32_t j = i + 1; j < n; j++) upper->nets[i] = minus_fsm(upper->nets[i], upper->nets[j], 0, 1, 1);
  NETWORK *u = union_of_copies(upper);
  if (in_sigma(u, k) || in_sigma(u, lb) || in_sigma(u, rb)) {
    report_warning("*** Sorry. Cannot apply to a net containing: *^^*, or *<<*, or *>>*.");
    free_network(u);
    return sigma_star_fsm();
  }
  // The marker and brackets are known to every operand, so that an OTHER
  // on either side of a pair ("a @-> ?") never stands for one of them when
  // the steps below are composed.
  for (uint32_t id : {k, lb, rb}) {
    sigma_add(u, id);
    for (int32_t i = 0; i < n; i++) {
      sigma_add(upper->nets[i], id);
      if (lower->nets[i] != nullptr) sigma_add(lower->nets[i], id);
    }
  }
  const bool has_empty = accepts_empty(u);
  if (!longest) u = right_to_left ? reverse(shortest_prefixes(reverse(u))) : shortest_prefixes(u);
  const uint32_t kid[1] = {k}, brackets[2] = {lb, rb};
  NETWORK *uk = ignore_ids(copy_fsm(u), kid, 1, 1, 2);
  NETWORK *ub = ignore_ids(u, brackets, 2, 1, 2);
  if (has_empty) ub = bracket_empty_matches(ub, right_to_left != 0, lb, rb);
  // INITIAL marks with K where a match begins (or ends, right to left).
  NETWORK *t;
  if (has_empty) {
    t = cat({star(cat({sym(k), any_but(sym(k))})), sym(k)});
  } else if (right_to_left) {
    t = restrict_to_context(empty_string(), copy_fsm(uk), sym(k));
  } else {
    t = restrict_to_context(sym(k), copy_fsm(uk), empty_string());
  }
  NETWORK *initial = compose({without(alt({sym(k), sym(lb), sym(rb)})),
                              replace_everywhere(empty_string(), sym(k)), t},
                             1, 0, 0);
  // BRACKET rewrites each marked match's K as a bracket pair around it.
  uint32_t k_to_lb = NO_LABEL, k_to_rb = NO_LABEL, eps_lb = NO_LABEL, eps_rb = NO_LABEL;
  intern_pair_record(k, lb, &k_to_lb);
  intern_pair_record(k, rb, &k_to_rb);
  intern_pair_record(EPSILON, lb, &eps_lb);
  intern_pair_record(EPSILON, rb, &eps_rb);
  NETWORK *bracket;
  if (right_to_left) {
    bracket = cat({without(sym(k)), star(cat({sym(eps_lb), copy_fsm(uk), sym(k_to_rb), without(sym(k))}))});
  } else {
    bracket = cat({star(cat({without(sym(k)), sym(k_to_lb), copy_fsm(uk), sym(eps_rb)})), without(sym(k))});
  }
  free_network(uk);
  // Remaining K arcs delete the marker.
  const uint32_t k_to_eps = pair_id(k, EPSILON);
  for (STATE *state = bracket->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == k) relabel_arc(bracket, state, arc, k_to_eps);
  bracket->flags &= ~(NET_MINIMIZED | NET_DETERMINISTIC);
  withdraw_claims_for_removal(bracket);
  update_label_alphabet(bracket);
  // LONGEST: no bracketed match contains the closing bracket of another.
  NETWORK *longest_net;
  if (right_to_left) {
    longest_net = without(cat({meet({ub, contains(sym(lb))}), sym(rb)}));
  } else {
    longest_net = without(cat({sym(lb), meet({ub, contains(sym(rb))})}));
  }
  if (longest && has_empty) {
    NETWORK *tidy = right_to_left ? replace_everywhere(cat({sym(lb), sym(rb), sym(lb)}), sym(lb))
                                  : replace_everywhere(cat({sym(rb), sym(lb), sym(rb)}), sym(rb));
    longest_net = compose({longest_net, tidy}, 1, 1, 0);
  }
  // REPLACE rewrites each bracketed match.
  NETWORK *pairs = null_fsm();
  for (int32_t i = 0; i < n; i++)
    pairs = union_fsm_aux(pairs, marked_pair(lb, upper->nets[i], rb, lower->nets[i], marker_function), 0);
  NETWORK *filler = optional ? replace_everywhere(alt({sym(lb), sym(rb)}), empty_string())
                             : contains_no_label(right_to_left ? rb : lb);
  NETWORK *replace = right_to_left ? cat({copy_fsm(filler), star(cat({pairs, filler}))})
                                   : cat({star(cat({copy_fsm(filler), pairs})), filler});
  NETWORK *result = compose({initial, bracket, longest_net, replace}, 1, 1, 0);
  for (uint32_t id : {k, lb, rb}) sigma_drop(result, id);
  if (in_sigma(result, insert_marker_id())) compact_sigma(result);
  return result;
}
