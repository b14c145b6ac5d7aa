// The constraint of directed replacement with contexts: of the bracketed
// applications the contextual compiler allows, only those that a leftmost
// (or rightmost), longest (or shortest) match chooses, marked with the
// application brackets. Right to left is built as left to right on
// reversed material and reversed at the end.

#include <algorithm>

#include "calculus/ignore.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/replace.h"
#include "calculus/replace_directed_internal.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"

using namespace vantle::replace;

namespace {

constexpr const char *kTag = "directed_constraints";

// A few opening brackets' uppers at once: one at a time takes as many
// passes over the domain as there are brackets, all at once tracks every
// rule's places (three made the fewest instructions in many contexts).
constexpr size_t kFirstsPerPart = 3;

// The strings of net (kept) cut by their first symbol: a part for each
// few arcs of the start state (kFirstsPerPart), in the order of their
// symbols. The bracketed uppers all begin with the bracket that opens
// them, so each part holds the uppers of the rules that share a few
// opening brackets, and the parts come in the order of the rules (taken
// out of a domain in that order, the domain stays about as small as at
// the end). A network that accepts the empty string is one part.
void by_first_symbol(NETWORK *net, vantle::PodArray<NETWORK *> *parts) {
  NETWORK *whole = min_fsm(copy_fsm(net), 0);
  if (whole->start == nullptr || final_state_p(whole->start)) {
    parts->push(whole);
    return;
  }
  vantle::PodArray<uint32_t> firsts(kTag);
  for (const ARC *arc = whole->start->arcs; arc != nullptr; arc = arc->next) firsts.push(arc_label(arc));
  std::sort(firsts.begin(), firsts.end());
  for (size_t i = 0; i < firsts.size(); i += kFirstsPerPart) {
    const int32_t count = static_cast<int32_t>(std::min(kFirstsPerPart, firsts.size() - i));
    parts->push(meet({copy_fsm(whole), cat({syms(firsts.data() + i, count), any_string()})}));
  }
  free_network(whole);
}

// The applications the directed constraints choose, as strings with
// their application brackets: each application <AP x1 >AP holds one
// bracketed upper, and no upper begins at a position between applications,
// so that the first position where one begins (after the last application)
// starts the next. An upper begins at a position that follows no left
// bracket and where <all* x1 ?* follows (the application brackets aside);
// the position right before an application's <AP is the application's
// own. Shortest match: the position right after an empty application
// (and the right brackets after it) is not looked at: an upper may begin
// there unchosen (the shortest-match filter refuses an application that
// starts there anyway). Whether an upper begins at a gap position is
// asked of the string read from there, within passing (the pinned and
// valid bracketings, where the brackets that open an upper stand only
// where their contexts say): only the uppers begun at gap positions and
// not yet ended are tracked, a set of places in the bracketed uppers.
// Marking each such position first (an anchor wherever an upper begins,
// and nowhere else) would have to track every anchor until its upper is
// found, a set of such sets. Nor does a better match begin any
// application: the patterns of better (consumed, the list emptied) are
// taken out of the bracketed applications first, where the domain is
// still small, not after the search for uppers begun between them has
// made it track that search too. ap: the ids of the application
// brackets. x1 is kept.
NETWORK *applications(const Vars &var, NETWORK *passing, NETWORK *x1, const vantle::PodArray<uint32_t> &ap,
                      int longest, vantle::PodArray<NETWORK *> *better) {
  NETWORK *gap = without(var("<AP|>AP"));
  NETWORK *upper = meet({copy_fsm(x1), copy_fsm(gap)});
  NETWORK *shape = cat({star(cat({copy_fsm(gap), var("<AP"), upper, var(">AP")})), gap});
  // An application's bracket stands before the whole run of left brackets.
  NETWORK *within = meet({copy_fsm(passing), shape, without(cat({var("<all"), var("<AP")}))});
  within = within_each(within, *better, true);
  // The gap positions: outside every application, after no left bracket.
  NETWORK *at = meet({negate(cat({any_string(), var("<AP"), without(var(">AP"))})),
                      negate(cat({any_string(), var("<all")}))});
  if (!longest)
    at = minus(at, cat({any_string(), var("<AP"), without(alt({var("real_symbol"), var("<AP|>AP")})), var(">AP"),
                        star(var(">all"))}));
  // Read from a gap position: the left brackets before the opening one,
  // a bracketed upper (application brackets inside it), anything. Left
  // undeterminized: its subset construction would make sets of the
  // bracketed uppers' places begun at one position, and the search over
  // every gap position sets of those. A few opening brackets' uppers are
  // looked for at a time (see by_first_symbol and within_each).
  vantle::PodArray<NETWORK *> patterns(kTag);
  by_first_symbol(x1, &patterns);
  for (NETWORK *&part : patterns)
    part = cat({copy_fsm(at), star(var("<all")), ignore_list(part, ap, 1, 2), any_string()}, 0);
  free_network(at);
  return within_each(within, patterns, false);
}

}  // namespace

namespace vantle::replace {

NETWORK *ignoring(NETWORK *net, NETWORK *labels, int minimize) {
  vantle::PodArray<uint32_t> ids(kTag);
  sigma_label_ids(labels, &ids);
  free_network(labels);
  return ignore_list(net, ids, 1, 2, minimize);
}

NETWORK *product(NETWORK *x, NETWORK *y) {
  if (is_transducer(x) || is_transducer(y)) {
    report_error("Cannot compile the product because one of the component networks\n    is a transducer");
    free_network(x);
    free_network(y);
    return null_fsm();
  }
  return cross(x, y);
}

NETWORK *meet_unminimized(NETWORK *a, NETWORK *b) {
  NV *nets = make_nv(2);
  nets->nets[0] = a;
  nets->nets[1] = b;
  NETWORK *result = intersect_nv(nets, 0, 0);
  free_nv_only(nets);
  return result;
}

NETWORK *match_uppers(const Vars &var, int longest) {
  if (longest) return var("BrUp");
  // The shorter bracketed upper lies inside the one application: it holds
  // no application bracket, or it would reach from one application across
  // the next ("<AP <1 <2 a >1 >AP >2 <AP <2 a ..." read as one application
  // that a shorter upper of rule 2 begins).
  return meet({cut_after_finals(min_fsm(var("BrUp"), 0)), without(var("<AP|>AP"))});
}

NETWORK *better_match(const Vars &var, NETWORK *uppers, int longest) {
  // A longer match reads a real symbol after the application's end: a
  // bracketed upper of another rule that ends in the same run of right
  // brackets, after the application's bracket, is as long.
  if (longest)
    return meet_unminimized(
        cat({var("<AP"), star(minus(var("<all"), var("<AP"))), ignoring(uppers, var("<AP|>AP"), 0)}, 0),
        contains(cat({var(">AP"), any_string(), var("real_symbol")})));
  return cat({var("<AP"), star(minus(var("<all"), var("<AP"))), uppers,
              meet({contains(var("real_symbol")), without(var("<AP|>AP"))}), var(">AP")},
             0);
}

NETWORK *last_filter(const Vars &var, int longest) {
  // No application starts where an empty one stands.
  if (!longest) return without(cat({var("epsilons"), star(var(">all")), var(">AP"), star(var(">all")), var("<AP")}));
  auto run = [&](NETWORK *l, NETWORK *r) {
    return star(cat({star(alt({var("<all"), l})), var("epsilons"), star(alt({var(">all"), r}))}));
  };
  NETWORK *c1 = cat({run(product(var("<AP"), empty_string()), product(var(">AP"), empty_string())), var("<AP"),
                     star(var("<all")), var("real_symbol")});
  NETWORK *c2 = cat({run(var("<AP"), var(">AP")), star(var("<all")), var("real_symbol")});
  return cat({star(cat({without(var("epsilons")), alt({c1, c2})})), without(var("real_symbol"))});
}

RE2N_VAR_STACK *private_stack(RE2N_VAR_STACK *compiler, int left_to_right, int bracketings) {
  RE2N_VAR_STACK *v = RE2N_create_var_stack();
  for (const char *name : {"<AP|>AP", "<all|>all", "epsilons", "eps+brs", "real_symbol"})
    RE2N_save_var(v, name, RE2N_get_var(compiler, name));
  // The compiler gives the bracketed uppers in the reading direction.
  RE2N_save_var(v, "BrUp", RE2N_get_var(compiler, "BrUpper"));
  for (const char *name : {"pinned", "valid"}) {
    if (!bracketings) break;
    NETWORK *net = RE2N_get_var(compiler, name);
    RE2N_save_var(v, name, left_to_right ? net : reverse(net));
  }
  RE2N_save_var(v, "<AP", RE2N_get_var(compiler, left_to_right ? "<AP" : ">AP"));
  RE2N_save_var(v, ">AP", RE2N_get_var(compiler, left_to_right ? ">AP" : "<AP"));
  RE2N_save_var(v, "<all", RE2N_get_var(compiler, left_to_right ? "<all" : ">all"));
  RE2N_save_var(v, ">all", RE2N_get_var(compiler, left_to_right ? ">all" : "<all"));
  return v;
}

NETWORK *filtered(NETWORK *marked, NETWORK *n5, NETWORK *n6, int left_to_right) {
  NETWORK *result = compose({marked, n5, n6}, 1, 1, 1);
  return left_to_right ? result : reverse_fsm(result, 0, 1);
}

}  // namespace vantle::replace

NETWORK *directed_constraints(RE2N_VAR_STACK *compiler, int left_to_right, int longest) {
  NETWORK *read = constraints_as_read(compiler, left_to_right, longest);
  return left_to_right ? read : reverse_fsm(read, 0, 1);
}

namespace vantle::replace {

NETWORK *constraints_as_read(RE2N_VAR_STACK *compiler, int left_to_right, int longest, NETWORK *read) {
  RE2N_VAR_STACK *v = private_stack(compiler, left_to_right, 0);
  const Vars var(v);
  // Application brackets pass through the valid and the pinned bracketings.
  vantle::PodArray<uint32_t> ids(kTag);
  NETWORK *passing = var("<AP|>AP");
  sigma_label_ids(passing, &ids);
  free_network(passing);
  NETWORK *valid = ignore_list(RE2N_get_var(compiler, "valid"), ids, 0, 2);
  NETWORK *x1 = var("BrUp");
  // The marked strings are read with their application brackets taken
  // out: the pinned bracketings without any, then with them anywhere. (The
  // contexts of the pinned bracketings pass application brackets, but
  // their orders may read one as any symbol.)
  // Only valid bracketings reach the filters below and the result: the
  // search is made within those too, and within the bracketings read when
  // given, where the contexts read on the lower side no longer let each
  // bracket stand anywhere. The pinned and the valid ones are met as the
  // compiler holds them, left to right, and only what they leave is turned
  // round for right to left: each of them turned round would be
  // determinized again, and is larger.
  NETWORK *pinned = meet({RE2N_get_var(compiler, "pinned"), without(var("<AP|>AP"))});
  NETWORK *passing_domain = meet({ignore_list(pinned, ids, 0, 2), valid});
  if (!left_to_right) passing_domain = reverse(passing_domain);
  if (read != nullptr) passing_domain = meet({passing_domain, read});
  // N5: no application that a better match begins, a few opening
  // brackets' uppers at a time.
  NETWORK *uppers = match_uppers(var, longest);
  vantle::PodArray<NETWORK *> better(kTag);
  by_first_symbol(uppers, &better);
  free_network(uppers);
  for (NETWORK *&part : better) part = better_match(var, part, longest);
  NETWORK *out = applications(var, passing_domain, x1, ids, longest, &better);
  free_network(passing_domain);
  free_network(x1);
  // The input holds no application brackets; they are inserted where the
  // chosen applications stand.
  vantle::PodArray<uint32_t> inserts(kTag);
  for (uint32_t id : ids) {
    uint32_t insert = NO_LABEL;
    intern_label_pair(EPSILON, id, &insert);
    inserts.push(insert);
  }
  NETWORK *ins = ignore_list(any_string(), inserts, 0, 2);
  NETWORK *n1 = without(var("<AP|>AP"));
  // The chosen applications are valid bracketings already (within
  // passing), with N5 met: the last filter reads the strings they mark.
  NETWORK *result = filtered(compose({n1, ins}, 1, 1, 1), out, last_filter(var, longest), 1);
  RE2N_free_var_stack(v);
  return result;
}

}  // namespace vantle::replace
