// Contextual parallel replacement. Every place where a rule applies is
// marked with the rule's bracket pair (rules with equal contexts share a
// pair); the contexts are checked against the brackets, the bracketed
// material is replaced and the brackets are deleted again. The empty
// string of a side is represented by an epsilon marker, the string edges
// by two edge symbols.
#include <algorithm>
#include <vector>

#include "calculus/analysis.h"
#include "calculus/compact.h"
#include "calculus/complement.h"
#include "calculus/crossproduct.h"
#include "calculus/ignore.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "calculus/replace_compiler_internal.h"
#include "calculus/replace_directed_internal.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/substitute.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"

using namespace vantle::replace;
using vantle::OpenMap;
using vantle::OpenSet;
using vantle::PodArray;
using namespace vantle::replace::contextual;

namespace {

// Whether the language may hold a string of more than one symbol: a path
// of two arcs from the start (a minimized network is trimmed and has no
// epsilon arcs; any other is taken to).
bool longer_than_one(const NETWORK *net) {
  if ((net->flags & NET_MINIMIZED) == 0) return true;
  if (net->start == nullptr) return false;
  for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
    if (arc->destination->arcs != nullptr) return true;
  return false;
}

// The written strings in which a string of the pattern (bracketed uppers,
// which hold no mark) stands outside an application, each application
// enclosed in two applied marks: [~$mark mark ~$mark mark]* ~$mark
// pattern ?*. A written string may hold what looks like a bracketed upper
// inside an application (an insert clause copies its upper side with the
// brackets inside it); only the material between applications counts as
// left unreplaced. Consumes the pattern.
NETWORK *unreplaced_outside(NETWORK *pattern, uint32_t mark) {
  NETWORK *application = cat({without(sym(mark)), sym(mark), without(sym(mark)), sym(mark)});
  return cat({star(application), without(sym(mark)), pattern, any_string()});
}

// A key that equivalent contexts share (a null context has its own): the
// states of its minimal network, whether it holds the empty string, and
// the labels that lead elsewhere than a symbol outside the alphabet would
// at some state (a symbol that only widens the alphabet, as an equivalence
// test adds, leads where OTHER does and is left out). Empty for a context
// with a label of two sides, which is compared with every other.
std::vector<uint32_t> context_key(NETWORK *context) {
  std::vector<uint32_t> key;
  if (context == nullptr) {
    key.push_back(0);
    return key;
  }
  NETWORK *net = min_fsm(context, 1);
  Ids distinguished(kTag), explicit_here(kTag);
  bool plain = true;
  for (STATE *state = net->states; state != nullptr && plain; state = state->next) {
    const STATE *other = nullptr;
    explicit_here.clear();
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const LABEL *found = find_label(label);
      if (label == EPSILON || found == nullptr || found->arity > 1) plain = false;
      if (label == OTHER) other = arc->destination;
      else explicit_here.push(label);
    }
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) != OTHER && arc->destination != other) distinguished.push(arc_label(arc));
    if (other == nullptr || net->sigma == nullptr) continue;
    // A symbol of the alphabet without an arc here leads nowhere, where
    // OTHER leads on.
    ALPH_ITERATOR members;
    start_alph_iterator(&members, net->sigma);
    for (uint32_t id; (id = next_alph_item(&members)) != NO_LABEL;)
      if (id != OTHER && id != EPSILON && !holds(explicit_here, id)) distinguished.push(id);
  }
  if (plain) {
    std::sort(distinguished.begin(), distinguished.end());
    key = {1, static_cast<uint32_t>(net->num_states), final_state_p(net->start) ? 1u : 0u};
    for (uint32_t id : distinguished)
      if (key.size() == 3 || key.back() != id) key.push_back(id);
  }
  free_network(net);
  return key;
}

}  // namespace

namespace vantle::replace::contextual {

// The name of an auxiliary symbol: "%s%d*" with the number 0.
uint32_t aux_symbol(const char *stem) {
  vantle::TextBuffer name(kTag, stem);
  name += "0*";
  return intern_input(name.c_str());
}

// The labels of the sigma of a variable of the stack.
void var_ids(RE2N_VAR_STACK *v, const char *name, Ids *ids) {
  NETWORK *net = RE2N_get_var(v, name);
  sigma_label_ids(net, ids);
  free_network(net);
}

int32_t count_of(const Ids &ids) { return static_cast<int32_t>(ids.size()); }

bool holds(const Ids &ids, uint32_t id) {
  for (uint32_t k : ids)
    if (k == id) return true;
  return false;
}

NETWORK *Compiler::mark_epsilon_side(NETWORK *side, bool matched) {
  uint32_t marker = NO_LABEL;
  if (accepts_empty(side)) {
    if (side->flags & NET_DOT_BRACKETED) {
      marker = eps_single;
      single_used = true;
    } else {
      marker = eps_multi;
      multi_used = true;
      matched_multi = matched_multi || matched;
    }
  }
  if (in_sigma(side, OTHER)) {
    Ids b(kTag);
    var_ids(v, "brackets", &b);
    for (uint32_t id : b) sigma_add(side, id);
    for (uint32_t id : {str_begin, str_end}) sigma_add(side, id);
    if (marker != NO_LABEL) sigma_add(side, marker);
    if (applied != NO_LABEL) sigma_add(side, applied);
  }
  NETWORK *stripped = minus_fsm(side, empty_string(), 0, 0, 1);
  if (marker == NO_LABEL) return stripped;
  return alt({stripped, sym(marker)});
}

NETWORK *Compiler::prepare_context(NETWORK *context, bool left) {
  if (context == nullptr || accepts_empty(context)) {
    free_network(context);
    context = any_string();
  }
  NETWORK *filter;
  if (in_sigma(context, BOUNDARY_SYMBOL)) {
    const uint32_t edge = left ? str_begin : str_end;
    filter = left ? cat({alt({sym(edge), empty_string()}), without(var("boundaries"))})
                  : cat({without(var("boundaries")), alt({sym(edge), empty_string()})});
    for (STATE *state = context->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == BOUNDARY_SYMBOL) relabel_arc(context, state, arc, edge);
    sigma_drop(context, BOUNDARY_SYMBOL);
    sigma_add(context, edge);
    context->flags &= ~(NET_MINIMIZED | NET_DETERMINISTIC);
    withdraw_claims_for_removal(context);
    update_label_alphabet(context);
  } else {
    filter = without(var("boundaries"));
  }
  NETWORK *result = meet({context, filter});
  if (in_sigma(result, OTHER)) {
    Ids e(kTag);
    var_ids(v, "eps+brs", &e);
    for (uint32_t id : e) sigma_add(result, id);
    if (applied != NO_LABEL) sigma_add(result, applied);
  }
  return result;
}

NETWORK *Compiler::insert_chunk(NETWORK *clause, bool left) {
  const uint32_t marker = insert_marker_id();
  uint32_t delete_other = NO_LABEL, delete_marker = NO_LABEL;
  intern_label_pair(OTHER, EPSILON, &delete_other);
  intern_label_pair(marker, EPSILON, &delete_marker);
  NETWORK *x = without(sym(marker));
  NETWORK *rest = star(sym(delete_other));
  NETWORK *filter = left ? cat({x, sym(delete_marker), rest}) : cat({rest, sym(delete_marker), x});
  NETWORK *chunk = lower_fsm(compose({copy_fsm(clause), filter}, 1, 0, 1), 0, 1);
  sigma_drop(chunk, marker);
  return chunk;
}

NETWORK *Compiler::bracketed_pair(NETWORK *upper, NETWORK *lower, uint32_t marker_function) {
  const uint32_t marker = insert_marker_id();
  Ids e_ids(kTag), inside(kTag);
  var_ids(v, "eps+brs", &e_ids);
  // Inside a matched string stand the rules' brackets and epsilon markers,
  // never an application bracket: ignoring those would let one pair read
  // two adjacent applications ("<AP a >AP <AP a >AP") as a single longer
  // match.
  for (uint32_t id : e_ids)
    if (id != ap_left && id != ap_right) inside.push(id);
  if (in_sigma(lower, marker)) {
    NETWORK *chunks[2];
    for (int side = 0; side < 2; side++) {
      NETWORK *chunk = ignore_list(insert_chunk(lower, side == 0), e_ids, 0, 2);
      NETWORK *edge = side == 0 ? cat({var("eps+brs"), any_string()}) : cat({any_string(), var("eps+brs")});
      chunk = minus(chunk, edge);
      if (in_sigma(chunk, OTHER)) report_warning("Chunk markers must not contain OTHER.");
      chunks[side] = cross(empty_string(), chunk);
    }
    NETWORK *middle = marker_function != 0 ? pair_relation(upper, nullptr, marker_function) : copy_fsm(upper);
    middle = ignore_list(middle, inside, 1, 2);
    return cat({chunks[0], middle, chunks[1]});
  }
  NETWORK *u = copy_fsm(upper);
  NETWORK *ll = copy_fsm(lower);
  for (uint32_t id : {eps_single, eps_multi}) {
    if ((id == eps_single && !single_used) || (id == eps_multi && !multi_used)) continue;
    sigma_add(u, id);
    sigma_add(ll, id);
  }
  NETWORK *pair = pair_relation(u, ll, marker_function);
  if (marker_function != 0) {
    free_network(ll);
    ll = lower_fsm(copy_fsm(pair), 0, 1);
  }
  NETWORK *cleaned = ignore_list(u, inside, 1, 0);
  // Brackets may come between the written symbols wherever a context is
  // read on the lower side: a context can end inside the written string.
  if (optional || lower_contexts) {
    Ids b(kTag);
    var_ids(v, "brackets", &b);
    NETWORK *with_brackets = ignore_list(ll, b, 1, 1);
    return compose({cleaned, pair, with_brackets}, 1, 0, 1);
  }
  free_network(ll);
  return compose({cleaned, pair}, 1, 0, 1);
}

// The bracketed replacement. An obligatory rule without direction marks
// each application on its written side with the applied mark (before and
// after the written string); the check that no bracketed upper is left
// unreplaced is then made on the written side, where a bracketed upper
// cannot reach across an application and what stands between an
// application's two marks is not read (the checks hold each bracket pair's
// bracketed uppers).
NETWORK *Compiler::bracketed_replace(uint32_t marker_function) {
  uint32_t mark = NO_LABEL;
  if (marked()) intern_label_pair(EPSILON, applied, &mark);
  // United at once: one union after another would walk the growing union
  // again for each rule.
  NV *pairs = make_nv(0);
  for (int32_t i = 0; i < n; i++) {
    NETWORK *pair = bracketed_pair(slot(kUpper, i), slot(kLower, i), marker_function);
    if (marked()) pair = cat({sym(mark), pair, sym(mark)});
    nv_push_back(pairs, cat({copy_fsm(slot(kLbr, i)), star(minus(var("<all|<AP"), copy_fsm(slot(kLbr, i)))), pair,
                             star(minus(var(">all|>AP"), copy_fsm(slot(kRbr, i)))), copy_fsm(slot(kRbr, i))}));
  }
  NETWORK *q = min_fsm(union_fsm(pairs, 0, 0), 0);
  free_nv_only(pairs);
  if (directed) q = cat({sym(ap_left), q, sym(ap_right)});
  // An obligatory directed rule replaces every application the directed
  // constraints chose: the material between applications holds no
  // application bracket. (Every application bracket reaching here encloses
  // one bracketed upper, so this equals refusing a whole bracketed
  // application there, without pairing each place in the domain with each
  // place in the rules' uppers.)
  // An optional directed rule may leave an application as it stands: its
  // bracketed upper passes unchanged, as one alternative of the
  // application itself (the directed constraints bracket nothing else).
  // Were the material between applications to let the application
  // brackets through instead, each of them could begin an application or
  // not, and the stages after would track both at every bracket
  // (thousands of states where the rule's cascade holds dozens).
  NETWORK *filler = !directed && (optional || marked()) ? any_string() : without(alt({sym(ap_left), sym(ap_right)}));
  if (directed && optional) q = alt({q, upper_fsm(copy_fsm(q), 0, 1)});
  // Left unminimized: determinizing [?* Q] would track which of the left
  // brackets at one position began the application.
  return cat({zero_plus_fsm(cat({copy_fsm(filler), q}, 0), 0, 0), filler}, 0);
}

// The direction parameters of the arrow code: its last digit the
// arrow, the rest the optional flag.
void Compiler::read_arrow(int32_t arrow) {
  const int32_t d = arrow % 10;
  int32_t o = arrow / 10;
  switch (d) {
    case 3: case 7: directed = true; left_to_right = true; longest = true; break;
    case 4: case 8: directed = true; left_to_right = false; longest = true; break;
    case 5: case 9: directed = true; left_to_right = true; longest = false; break;
    case 6: case -1:
      directed = true; left_to_right = false; longest = false;
      if (d == -1 && o == -1) o = 1;
      break;
    default: break;
  }
  optional = o;
}

// Rules with equal contexts share one bracket pair: the first earlier
// rule's. Rules with equal right contexts alone share the right bracket,
// and rules with equal left contexts alone the left one: each bracket is
// checked against its side's context alone, so a rule's bracketed upper
// still stands where both its contexts hold, and rules in left (right)
// contexts only put one right (left) bracket at every position, not one
// each, which every context of the other side would have to pass. The
// bracketed uppers are read within the bracket order (strict for directed
// rules), where the bracket that ends one is found without tracking the
// others of its run. (Without that order a shared left bracket would make
// the bracketed uppers, read from the left, track which of the right
// brackets are still to come.)
// Only contexts of one key (see context_key) are tested for equivalence:
// distinct contexts, as in a set of rules with contexts of their own, are
// told apart without a test for each pair of rules.
void Compiler::share_brackets() {
  for (int side = 0; side < 2; side++) {
    const int context = side == 0 ? kLeft : kRight, bracket = side == 0 ? kLbr : kRbr;
    uint32_t *ids = side == 0 ? left_ids : right_ids;
    std::vector<std::vector<uint32_t>> keys;
    for (int32_t i = 0; i < n; i++) keys.push_back(context_key(slot(context, i)));
    auto same = [&](int32_t i, int32_t j) {
      NETWORK *a = slot(context, i), *b = slot(context, j);
      if (a == nullptr || b == nullptr) return a == b;
      const std::vector<uint32_t> &x = keys[static_cast<size_t>(i)], &y = keys[static_cast<size_t>(j)];
      const bool comparable = x.empty() || y.empty() || x == y;
      return comparable && equiv_fsm_p(a, b) != 0;
    };
    for (int32_t j = 1; j < n; j++) {
      for (int32_t i = 0; i < j; i++) {
        if (!same(i, j)) continue;
        free_network(slot(bracket, j));
        slot(bracket, j) = copy_fsm(slot(bracket, i));
        ids[j] = ids[i];
        break;
      }
    }
  }
}

// The auxiliary symbols, their unions as variables and the bracket order.
// Every auxiliary symbol exists before the sides and contexts are
// prepared, so that one holding OTHER learns them all and its OTHER
// ("a -> ?") never stands for one.
void Compiler::define_brackets() {
  eps_single = aux_symbol("**EPS-SINGLE**");
  eps_multi = aux_symbol("**EPS-MULTIPLE**");
  str_begin = aux_symbol("**STR-BEGIN**");
  str_end = aux_symbol("**STR-END**");
  save("eps_single", sym(eps_single));
  save("eps_multi", sym(eps_multi));
  save("str_begin", sym(str_begin));
  save("str_end", sym(str_end));
  save("boundaries", alt({sym(str_begin), sym(str_end)}));
  Ids lefts(kTag), rights(kTag);
  distinct(left_ids, &lefts);
  distinct(right_ids, &rights);
  save("<all", syms(lefts.data(), count_of(lefts)));
  save(">all", syms(rights.data(), count_of(rights)));
  save("<all|>all", alt({var("<all"), var(">all")}));
  if (directed) {
    ap_left = aux_symbol("**APPLIC-LEFT**");
    ap_right = aux_symbol("**APPLIC-RIGHT**");
    save("<AP", sym(ap_left));
    save(">AP", sym(ap_right));
    save("<AP|>AP", alt({sym(ap_left), sym(ap_right)}));
    save("<all|<AP", alt({var("<all"), sym(ap_left)}));
    save(">all|>AP", alt({var(">all"), sym(ap_right)}));
  } else {
    save("<all|<AP", var("<all"));
    save(">all|>AP", var(">all"));
  }
  save("brackets", alt({var("<all|<AP"), var(">all|>AP")}));
  order = bracket_order(kBothKinds);
  // An obligatory rule without direction marks its applications.
  if (marked()) applied = aux_symbol("**APPLIED-MARK**");
}

// Each side's empty string becomes its epsilon marker; the variables of
// the markers follow. False (with the warning) when an upper side holds
// the insert marker.
bool Compiler::prepare_sides() {
  const uint32_t marker = insert_marker_id();
  for (int32_t i = 0; i < n; i++) {
    if (in_sigma(slot(kUpper, i), marker)) {
      report_warning("INSERT_SYMBOL occurred in %s.", "UPPER");
      return false;
    }
    slot(kUpper, i) = mark_epsilon_side(slot(kUpper, i), true);
    if (in_sigma(slot(kLower, i), marker))
      inserts = true;
    else
      slot(kLower, i) = mark_epsilon_side(slot(kLower, i), false);
  }
  save("epsilons", markers());
  save("eps+brs", alt({var("epsilons"), var("brackets")}));
  save("all_aux", alt({var("eps+brs"), var("boundaries")}));
  save("real_symbol", any_but(var("all_aux")));
  return true;
}

// Each context made ready for the constraints, noting which hold
// everywhere. False (with the warning) when one holds the insert marker.
bool Compiler::prepare_contexts() {
  const uint32_t marker = insert_marker_id();
  for (int32_t i = 0; i < n; i++) {
    if (in_sigma(slot(kLeft, i), marker)) {
      report_warning("INSERT_SYMBOL occurred in %s.", "LEFT context");
      return false;
    }
    if (in_sigma(slot(kRight, i), marker)) {
      report_warning("INSERT_SYMBOL occurred in %s.", "RIGHT context");
      return false;
    }
    for (int side = 0; side < 2; side++) {
      NETWORK *context = slot(side == 0 ? kLeft : kRight, i);
      everywhere[side].push(context == nullptr || accepts_empty(context));
    }
    slot(kLeft, i) = prepare_context(slot(kLeft, i), true);
    slot(kRight, i) = prepare_context(slot(kRight, i), false);
  }
  return true;
}

// The domain and the valid bracketings that the directed constraints
// choose among: whole strings also meet the constraints on markers and
// edges and the contexts read on the upper side.
// A context read on the lower side that holds everywhere holds on either
// side: its part is read on the upper side here too, so that the
// constraints choose among bracketings with its brackets at every
// position, not among every subset of them at every position.
// The domain keeps apart the brackets that no context puts side by side,
// wherever the contexts are read: the cascade keeps them apart anyway
// (see lower_context_stages), and the constraints no longer track which
// of them a run of brackets has begun.
void Compiler::define_valid(NETWORK *lc, NETWORK *rc) {
  const bool left_on_upper = direction == 0 || direction == 2, right_on_upper = direction == 0 || direction == 1;
  NETWORK *left = left_on_upper ? copy_fsm(lc) : context_constraint(true, kEverywhere);
  NETWORK *right = right_on_upper ? copy_fsm(rc) : context_constraint(false, kEverywhere);
  domain = bracket_domain(lc, rc);
  // The bracketings in which the brackets that open a bracketed upper in
  // the direction of the rules (the left ones, right to left the right
  // ones) stand where their contexts say: the directed constraints look
  // for uppers that begin between applications within these. Within the
  // domain alone each bracket may open anywhere, and where a match may
  // span several symbols the search would track which of the brackets
  // opened within it still begin a bracketed upper, a subset of the
  // rules. Matches of one symbol leave nothing of the kind to track, and
  // the domain alone is smaller. The brackets of the other side are left
  // free where their contexts are read on the upper side: meeting both
  // sides' contexts would pair their states, and the closing brackets pin
  // no opening. Read on the lower side, the opening contexts pin only the
  // brackets of the contexts that hold everywhere; the constraints then
  // look within the bracketings that the later stages keep (see
  // compose_stages).
  bool spanning = false;
  for (int32_t i = 0; i < n && !spanning; i++) spanning = longer_than_one(slot(kUpper, i));
  NETWORK *pinned = copy_fsm(domain);
  if (spanning) pinned = meet({pinned, copy_fsm(left_to_right ? left : right)});
  save("pinned", pinned);
  save("valid", meet({copy_fsm(domain), aux_constraints(), left, right}));
}

// A rule's bracketed upper without direction: its left bracket, the left
// brackets after it in the order, the body, the right brackets before its
// own in the order, its right bracket. The bracket and its run make one
// two-state network each, built directly; the first of them carries the
// inner symbols in its alphabet.
NETWORK *Compiler::ordered_part(int32_t i, NETWORK *body, const Ids &lefts, const Ids &rights, const Ids &inner) {
  size_t l = 0, r = 0;
  while (lefts[l] != left_ids[i]) l++;
  while (rights[r] != right_ids[i]) r++;
  NETWORK *opening = with_run(left_ids[i], lefts.data() + l + 1, lefts.size() - l - 1, false);
  for (uint32_t id : inner) sigma_add(opening, id);
  NETWORK *closing = with_run(right_ids[i], rights.data(), r, true);
  return cat({opening, body, closing});
}

// BrUpper, which the directed constraints read: each upper side enclosed
// in its own bracket pair, other rules' brackets allowed just inside
// (reversed for directed rules read right to left). An obligatory rule
// without direction keeps each bracket pair's bracketed uppers as the
// check that refuses them unreplaced.
void Compiler::define_bracketed_uppers() {
  Ids inner(kTag);
  for (const char *name : {"<all|>all", "epsilons"}) var_ids(v, name, &inner);
  NETWORK *br_upper = directed ? null_fsm() : nullptr;
  Ids pairs(kTag);
  distinct(left_ids, &pairs);
  // The parts of each pair's check, united once.
  PodArray<NV *> parts(kTag);
  if (marked()) {
    parts.resize(pairs.size());
    for (NV *&part : parts) part = make_nv(0);
  }
  // Without direction the runs of brackets stand in the plain bracket
  // order: after a rule's left bracket only the left brackets that follow
  // it in the order, before its right bracket only those that precede it.
  // The order refuses the rest anyway (and a string in order holds only
  // factors in order), and the union of the parts, determinized, no longer
  // tracks which of the other brackets of a run it has passed.
  Ids lefts(kTag), rights(kTag);
  distinct(left_ids, &lefts);
  distinct(right_ids, &rights);
  // Only directed rules and their checks read the parts.
  for (int32_t i = 0; i < n && (directed || marked()); i++) {
    NETWORK *body = ignore_list(copy_fsm(slot(kUpper, i)), inner, 1, 2);
    NETWORK *rule = directed ? cat({copy_fsm(slot(kLbr, i)), star(minus(var("<all"), copy_fsm(slot(kLbr, i)))), body,
                                    star(minus(var(">all"), copy_fsm(slot(kRbr, i)))), copy_fsm(slot(kRbr, i))})
                             : ordered_part(i, body, lefts, rights, inner);
    if (!directed) {
      size_t g = 0;
      while (pairs[g] != left_ids[i]) g++;
      sigma_add(rule, applied);
      nv_push_back(parts[g], rule);
      continue;
    }
    // Directed rules read the bracketed uppers within the domain, in the
    // direction of the rule: right to left each rule's part is reversed
    // before the union, where the bracket that ends a bracketed upper
    // comes first and tells its rule. Within the bracket order alone (see
    // bracket_order) a bracketed upper would pair its rule with each
    // bracket that its run may stand on; the domain keeps in one run only
    // brackets that some context puts side by side. A factor of a string
    // of the domain is in the domain, so the directed constraints, which
    // read bracketed uppers only inside the domain, choose the same.
    if (!left_to_right) rule = reverse(rule);
    br_upper = union_fsm_aux(br_upper, rule, 0);
  }
  // United pairwise: the union of all of a pair's parts at once,
  // determinized, would collect at each of its states the arcs of every
  // part still under way, each with an arc for every bracket.
  for (NV *part : parts) {
    PodArray<NETWORK *> nets(kTag);
    for (int32_t k = 0; k < part->len; k++) nets.push(part->nets[k]);
    checks.push(min_fsm(unite_pairwise(nets), 0));
    free_nv_only(part);
  }
  // The union of the parts (not determinized) meets the domain (reversed
  // with them) once: its product holds each part within the domain, and
  // the domain is not copied for each rule.
  if (directed)
    save("BrUpper", meet({br_upper, left_to_right ? copy_fsm(domain) : reverse(copy_fsm(domain))}));
}

// The cascade E .o. M .o. DELETE, where E brackets the input, M reads the
// contexts and replaces in the order of the direction, and DELETE removes
// every auxiliary symbol. Composed from the left: the bracketings that E
// allows keep every intermediate small, where M alone would hold every
// order of every rule's brackets. Takes lc and rc.
NETWORK *Compiler::compose_stages(NETWORK *lc, NETWORK *rc, uint32_t marker_function) {
  NETWORK *del = replace_everywhere(var("all_aux"), empty_string());
  NETWORK *rp = bracketed_replace(marker_function);
  NV *cascade = make_nv(0);
  // A directed rule whose contexts are read on the lower side builds E
  // last, within the stages after it (see after_first). Without
  // direction, both contexts read on the upper side are met with E's
  // constraints (see upper_stage).
  const bool e_last = choice_within_rest && directed && direction != 0;
  const bool met_in_e = !directed && direction == 0;
  nv_push_back(cascade, e_last ? nullptr : upper_stage(nullptr, met_in_e ? lc : nullptr, met_in_e ? rc : nullptr));
  if (direction != 0) lower_context_stages(cascade, &lc, &rc);
  bool checked = false;  // the cascade is the one before the checks, then the written strings kept
  // Directed rules choose among the valid bracketings, which meet the
  // contexts read on the upper side already: E writes only strings of
  // those, and meeting them again would only make the product of the two
  // contexts (a state for each pair of their states) to compose with.
  if (directed && (direction == 0 || direction == 1)) {
    free_network(rc);
    rc = nullptr;
  }
  if (directed && (direction == 0 || direction == 2)) {
    free_network(lc);
    lc = nullptr;
  }
  switch (direction) {
    case 0:
      cascade = replace_stage(cascade, rp, &checked);
      break;
    case 1:
      if (rc != nullptr) nv_push_back(cascade, rc);
      cascade = replace_stage(cascade, rp, &checked);
      nv_push_back(cascade, lc);
      break;
    case 2:
      if (lc != nullptr) nv_push_back(cascade, lc);
      cascade = replace_stage(cascade, rp, &checked);
      nv_push_back(cascade, rc);
      break;
    default:
      cascade = replace_stage(cascade, rp, &checked);
      nv_push_back(cascade, lc);
      nv_push_back(cascade, rc);
      break;
  }
  // The last stage that reads a context on the lower side (see
  // after_first).
  const int32_t last_context_at = directed && direction != 0 ? cascade->len - 1 : -1;
  nv_push_back(cascade, del);
  // Read right to left, the directed constraints stand as read, turned
  // round, and so does the rest of the cascade: only the small result is
  // turned back, not the constraints, which hold thousands of states where
  // the result holds a few dozen.
  if (directed) {
    if (!left_to_right)
      for (int32_t i = 1; i < cascade->len; i++) cascade->nets[i] = reverse(cascade->nets[i]);
    NETWORK *result = direction != 0 ? after_first(cascade, last_context_at, 1) : compose_vector(cascade, 1, 1, 0);
    return left_to_right ? result : reverse_fsm(result, 0, 1);
  }
  if (!checked) return compose_vector(cascade, 1, 1, 0);
  if (direction == 0 && deletes_in_place) return kept_without_aux(cascade);
  // Where the stages after the replacement only delete auxiliary symbols
  // ("||"), their product keeps the states of the written strings kept,
  // and the final composition minimizes anyway: cleaning and minimizing
  // it first would only walk its arcs twice more.
  return after_first(cascade, last_context_at, direction == 0 ? 0 : 1);
}

// The stages after the first are composed first, and the first (E) meets
// their product once: where the replacement is checked, within the
// written strings kept. A directed rule whose contexts are read on the
// lower side chooses its applications only among the bracketings that the
// product reads (its upper side, left undeterminized: the choice meets it
// with the bracketings it searches first, which are fewer): each of the
// choice's filters keeps or refuses a bracketing by itself, so that those
// the product refuses anyway may be left out first. Chosen among all the
// bracketings, the applications would track every subset of the brackets
// that the lower-side contexts might still let through at each position,
// where those contexts, met, leave few. Left to right, E writes only valid
// bracketings (application brackets aside), and the product is taken
// within those, where it tracks only the contexts that they let meet;
// turned round, they are left out: the product of the turned-round stages
// with them grew larger than without them, and slower.
//
// The stage at last_context_at (none where it is below 1) reads a context
// on the lower side. Composed as read, a context read ahead of the
// direction (a right context, left to right) makes a state for each way
// the written strings so far may still meet it, most of which never do:
// for a rule in sixteen right contexts of three symbols, 384,179 states of
// which 16,471 reach an end. Read from the other end, it looks back at
// what was written, and the product stays near its useful part; but a
// context read behind may grow the same way when turned round, and which
// way keeps the product small is not known before it is made (see
// compose_either_way). Takes the cascade.
NETWORK *Compiler::after_first(NV *cascade, int32_t last_context_at, int tidy) {
  constexpr size_t kTurnAt = 150000;
  NETWORK *so_far = cascade->nets[0];
  NV *after = make_nv(0);
  if (so_far == nullptr && left_to_right) {
    const uint32_t ap[2] = {ap_left, ap_right};
    nv_push_back(after, ignore_ids(var("valid"), ap, 2, 0, 2));
  }
  NV *from_context = make_nv(0);
  for (int32_t i = 1; i < cascade->len; i++)
    nv_push_back(last_context_at > 0 && i >= last_context_at ? from_context : after, cascade->nets[i]);
  free_nv_only(cascade);
  NETWORK *rest = compose_vector(after, tidy, tidy, 0);
  if (from_context->len > 0) {
    rest = compose_either_way(rest, from_context->nets[0], tidy, kTurnAt);
    from_context->nets[0] = rest;
    rest = compose_vector(from_context, tidy, tidy, 0);
  } else {
    free_nv_only(from_context);
  }
  if (so_far == nullptr) so_far = upper_stage(upper_fsm(rest, 1, 0));
  return compose({so_far, rest}, 1, 1, 0);
}

// The cascade so far and the written strings kept (or the paths of the
// cascade kept, see replace_stage), and the deleters of the applied mark
// and of every auxiliary symbol (all taken): the paths kept, and the
// auxiliary symbols and the mark written nothing in place. Composed with
// the deleters, the kept strings would be copied whole into a transducer
// of their size (about n * n arcs for n rules in contexts of their own)
// and that composed with the cascade.
NETWORK *Compiler::kept_without_aux(NV *cascade) {
  const int32_t deleters = kept_paths ? 1 : 2;
  NETWORK *paths = kept_paths ? cascade->nets[0] : compose({cascade->nets[0], cascade->nets[1]}, 0, 0, 0);
  for (int32_t i = deleters; i < cascade->len; i++) free_network(cascade->nets[i]);
  free_nv_only(cascade);
  Ids deleted(kTag);
  var_ids(v, "all_aux", &deleted);
  if (applied != NO_LABEL) deleted.push(applied);
  return cleanup_fst(min_fsm(delete_below(paths, deleted), 0), 0, 1);
}

// E: INSERT (any auxiliary symbol anywhere) .o. the constraints on markers,
// edges and bracket order, and for directed rules the choice of
// applications (among the bracketings of read, in the reading direction,
// when given; consumed). The applied mark is known to E, so that E's OTHER
// does not stand for it. Context constraints lc and rc, when given (and
// taken), are met with the constraints in one walk: the meet of the two
// contexts alone pairs nearly every state of the one with every state of
// the other, and either context met with the constraints first leaves the
// other side's brackets free at each of its states (a million arcs for 128
// rules), where the three together hold about the states and arcs of the
// cascade they begin.
NETWORK *Compiler::upper_stage(NETWORK *read, NETWORK *lc, NETWORK *rc) {
  NETWORK *constraints = aux_constraints();
  if (lc != nullptr) {
    // The contexts know the applied mark; the constraints refuse it.
    if (applied != NO_LABEL) sigma_add(constraints, applied);
    PodArray<NETWORK *> parts(kTag);
    for (NETWORK *net : {constraints, lc, rc}) parts.push(net);
    constraints = meet_at_once(parts);
  }
  // Read right to left, E is turned round (see compose_stages); the
  // insertion of auxiliary symbols anywhere reads alike both ways.
  if (directed && !left_to_right) constraints = reverse(constraints);
  NETWORK *e;
  if (directed) {
    NETWORK *ins = invert_fsm(replace_everywhere(var("all_aux"), empty_string()), 0);
    e = compose({ins, constraints, constraints_as_read(v, left_to_right, longest, read)}, 1, 1, 1);
  } else {
    // The constraints' arcs of auxiliary symbols read nothing above: the
    // composition with the insertion would pair each of their states with
    // every auxiliary symbol.
    Ids all_aux(kTag);
    var_ids(v, "all_aux", &all_aux);
    e = insert_anywhere(constraints, all_aux);
  }
  if (applied != NO_LABEL) sigma_add(e, applied);
  return e;
}

// A context read on the lower side is checked after the replacement, but
// the runs of brackets outside the written strings pass it unchanged:
// brackets that it never puts side by side are kept apart from the start.
// A context that holds everywhere holds on either side, and is read on the
// upper one (the directed constraints read it among their valid
// bracketings already); *lc and *rc keep the others.
// Otherwise the replacement and its checks would track every subset of the
// brackets of a run, any of which may begin (end) an application, until
// the context is met.
void Compiler::lower_context_stages(NV *cascade, NETWORK **lc, NETWORK **rc) {
  // Directed rules choose among valid bracketings, which are within these
  // already (see define_valid).
  if (!directed)
    nv_push_back(cascade, bracket_domain(direction == 1 || direction == 3 ? *lc : nullptr,
                                         direction == 2 || direction == 3 ? *rc : nullptr));
  for (int side = 0; side < 2; side++) {
    NETWORK *&constraint = side == 0 ? *lc : *rc;
    if (direction != 3 && direction != (side == 0 ? 1 : 2)) continue;
    if (!directed) nv_push_back(cascade, context_constraint(side == 0, kEverywhere));
    // Where no context of this side holds everywhere, the constraint of
    // every rule is the one of the others already: it is kept, not built
    // again.
    bool some_everywhere = false;
    for (uint8_t e : everywhere[side]) some_everywhere = some_everywhere || e != 0;
    if (some_everywhere) {
      free_network(constraint);
      constraint = context_constraint(side == 0, kSomewhere);
    }
  }
}

// The replacement stage. With checks (an obligatory rule without
// direction), the written strings that hold no unreplaced bracketed upper
// are found within the written side of the cascade so far: ~$[check]
// alone would determinize every overlap of bracketed uppers that could
// start at any bracket (and, for all pairs at once, every subset of the
// left brackets at one position), where the cascade puts brackets only in
// context and in order. Its cost then follows the cascade's. The cascade
// then starts over from the composed one; *checked tells.
NV *Compiler::replace_stage(NV *cascade, NETWORK *rp, bool *checked) {
  nv_push_back(cascade, rp);
  if (checks.empty()) return cascade;
  NETWORK *so_far = compose_vector(cascade, 1, 1, 0);
  cascade = make_nv(0);
  // Only an insert clause copies a bracketed upper into an application;
  // without one the plain substring check is the same and far cheaper.
  // Each bracket pair's check is made in turn (see within_each).
  if (inserts)
    for (NETWORK *&check : checks) check = unreplaced_outside(check, applied);
  *checked = true;
  // Where only the deletion of the auxiliary symbols follows ("||"), the
  // paths of the cascade whose written strings pass the checks are kept
  // as they are walked (see kept_without_aux); otherwise the written
  // strings kept, for the stages after.
  NETWORK *paths = nullptr;
  if (direction == 0 && deletes_in_place && paths_walked) paths = lower_within_each(so_far, checks, !inserts);
  kept_paths = paths != nullptr;
  if (kept_paths) {
    free_network(so_far);
    nv_push_back(cascade, paths);
  } else {
    NETWORK *written = lower_fsm(copy_fsm(so_far), 0, 1);
    nv_push_back(cascade, so_far);
    nv_push_back(cascade, within_each(written, checks, !inserts));
  }
  nv_push_back(cascade, replace_everywhere(sym(applied), empty_string()));
  return cascade;
}

// The result read upward when asked, without the auxiliary symbols.
NETWORK *Compiler::finish(NETWORK *result, int upward) {
  if (upward) result = invert_fsm(result, 0);
  Ids all_aux(kTag);
  var_ids(v, "all_aux", &all_aux);
  for (uint32_t id : all_aux) sigma_drop(result, id);
  if (applied != NO_LABEL) sigma_drop(result, applied);
  compact_sigma(result);
  return result;
}

}  // namespace vantle::replace::contextual

NVV *repl_struct_to_nvv(REPL_STRUCT *record, int upward, uint32_t **left_ids, uint32_t **right_ids) {
  if (upward != 0 && upward != 1) {
    report_warning("Error in parallel replacement: %s.", "wrong upwards_p in 'repl_struct_to_nvv'\n");
    return nullptr;
  }
  const int32_t n = record->nets->len / 4;
  NVV *vectors = make_nvv();
  for (int k = 0; k < 6; k++) vectors->nvs[k] = make_nv(n);
  for (int32_t i = 0; i < n; i++) {
    NETWORK **quad = record->nets->nets + 4 * i;
    vectors->nvs[kUpper]->nets[i] = quad[upward] != nullptr ? copy_fsm(quad[upward]) : empty_string();
    vectors->nvs[kLower]->nets[i] = quad[1 - upward] != nullptr ? copy_fsm(quad[1 - upward]) : empty_string();
    vectors->nvs[kLeft]->nets[i] = quad[2] != nullptr ? copy_fsm(quad[2]) : nullptr;
    vectors->nvs[kRight]->nets[i] = quad[3] != nullptr ? copy_fsm(quad[3]) : nullptr;
  }
  *left_ids = static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * (n > 0 ? n : 1), "MAKE_NV"));
  *right_ids = static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * (n > 0 ? n : 1), "MAKE_NV"));
  make_aux_symbols(*left_ids, "*<0-", vectors->nvs[kLbr]);
  make_aux_symbols(*right_ids, "*>0-", vectors->nvs[kRbr]);
  return vectors;
}

NETWORK *contextual_replace(REPL_STRUCT *record, int upward) {
  if (any_compacted(record->nets)) return compacted_nv_error(nullptr, "replace");
  Compiler c;
  c.v = RE2N_create_var_stack();
  c.vectors = repl_struct_to_nvv(record, upward, &c.left_ids, &c.right_ids);
  if (c.vectors == nullptr) return null_fsm();
  c.n = c.vectors->nvs[kUpper]->len;
  c.read_arrow(record->arrow);
  c.share_brackets();
  c.define_brackets();
  if (!c.prepare_sides() || !c.prepare_contexts()) return null_fsm();
  c.direction = record->direction;
  c.lower_contexts = c.direction != 0;
  if (c.direction < 0 || c.direction > 3) {
    report_warning("Error in parallel replacement: %s.", "wrong context direction");
    return null_fsm();
  }
  NETWORK *lc = c.context_constraint(true);
  NETWORK *rc = c.context_constraint(false);
  if (c.directed) c.define_valid(lc, rc);
  c.define_bracketed_uppers();
  return c.finish(c.compose_stages(lc, rc, record->marker_function), upward);
}

NETWORK *two_way_contextual_replace(REPL_STRUCT *record) {
  const int32_t n = record->nets->len / 4;
  uint32_t *ids = static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * (n > 0 ? n : 1), "MAKE_NV"));
  NV *aux = make_nv(n);
  make_aux_symbols(ids, "*CPR-AUX", aux);
  NETWORK *none = without(min_fsm(union_fsm(aux, 1, 0), 0));
  // Each side in turn replaced by the rule's auxiliary symbol.
  NETWORK *stages[2];
  for (int side = 0; side < 2; side++) {
    REPL_STRUCT *copy = make_repl_struct(record->nets->len, record->arrow, record->direction);
    copy->marker_function = record->marker_function;
    for (int32_t i = 0; i < record->nets->len; i++) {
      NETWORK *net = record->nets->nets[i];
      const bool replaced = i % 4 == (side == 0 ? 1 : 0);
      copy->nets->nets[i] = replaced ? copy_fsm(aux->nets[i / 4]) : net != nullptr ? copy_fsm(net) : nullptr;
    }
    stages[side] = contextual_replace(copy, side);
    free_repl_struct(copy);
  }
  free_nv_and_nets(aux);
  NETWORK *result = compose({copy_fsm(none), stages[0], stages[1], none}, 1, 1, 1);
  for (int32_t i = 0; i < n; i++) sigma_drop(result, ids[i]);
  vantle_free(ids);
  return result;
}

NETWORK *parallel_replace(REPL_STRUCT *record) {
  if (NETWORK *refused = refused_record(record)) return refused;
  const int32_t d = record->arrow % 10;
  if (d < -1) {
    report_warning("In parallel replacement: Arrow variable must not have value %d.", record->arrow);
    free_repl_struct(record);
    return null_fsm();
  }
  drop_subsumed_rules(record);
  // Contexts that hold everywhere leave the rules without contexts.
  if (REPL_STRUCT *pairs = rules_without_contexts(record)) {
    free_repl_struct(record);
    return parallel_replace_no_context(pairs);
  }
  NETWORK *result;
  switch (d) {
    case 0: case 3: case 4: case 5: case 6: result = contextual_replace(record, 0); break;
    case 2: result = two_way_contextual_replace(record); break;
    default: result = contextual_replace(record, 1); break;
  }
  free_repl_struct(record);
  compact_sigma(result);
  return result;
}
