// The directed constraints of the contextual replacement compiler as they
// were built with anchors (a test-only reference): an anchor is inserted
// wherever a bracketed upper begins and nowhere else, and the applications
// are chosen among the anchors. The compiler now builds the chosen
// applications without anchors; a differential test holds the two
// together. Exact but slow: where the contexts let uppers begin inside
// one another, the anchor placement tracks a set of places for each
// anchor not yet matched.
#ifndef VANTLE_TESTS_CALCULUS_DIRECTED_REFERENCE_H
#define VANTLE_TESTS_CALCULUS_DIRECTED_REFERENCE_H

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

namespace directed_reference {

using namespace vantle::replace;

constexpr const char *kTag = "directed_reference";

// The constraints' own stack (the compiler's) with the anchor and the
// domain: the bracketings the compiler allows (kept), within which the
// complements below are taken.
inline RE2N_VAR_STACK *anchored_stack(RE2N_VAR_STACK *compiler, NETWORK *domain, uint32_t anchor, int left_to_right) {
  RE2N_VAR_STACK *v = private_stack(compiler, left_to_right);
  RE2N_save_var(v, "@", sym(anchor));
  RE2N_save_var(v, "~$@", without(sym(anchor)));
  RE2N_save_var(v, "domain", left_to_right ? copy_fsm(domain) : reverse(copy_fsm(domain)));
  return v;
}

// N2: anchors inserted anywhere, then kept only where an upper begins, in
// the pinned bracketings (passing anchors and application brackets), where
// the brackets that open an upper stand only where their contexts say.
// Whether an anchor stands where an upper begins is told by the string
// alone: the valid bracketings among these are met later (see reach), and
// taking the complements within the valid bracketings themselves (a state
// for each pair of the two sides' context states) would cost their size
// twice over. The part before an anchor and the part after it are
// complemented within the domain: a prefix or a suffix of a pinned
// bracketing need not be one. x1 is kept.
inline NETWORK *place_anchors(const Vars &var, uint32_t anchor, NETWORK *passing, NETWORK *domain, NETWORK *x1) {
  uint32_t insert_anchor = NO_LABEL;
  intern_label_pair(EPSILON, anchor, &insert_anchor);
  const uint32_t anchor_ids[1] = {insert_anchor};
  NETWORK *ins = ignore_ids(any_string(), anchor_ids, 1, 0, 2);
  NETWORK *c = complement_within(
      passing,
      cat({complement_within(domain, cat({any_string(), var("@"), star(var("<all"))}, 0)), copy_fsm(x1), any_string()},
          0));
  NETWORK *e = without(cat({var("<all"), var("@")}));
  // B is taken within C (strings of the domain already) and E: anchors
  // stand where an upper begins.
  NETWORK *within = meet({c, e});
  NETWORK *b = complement_within(
      within, cat({any_string(), var("@"),
                   complement_within(domain, cat({star(var("<all")), copy_fsm(x1), any_string()}, 0))},
                  0));
  free_network(within);
  return compose({ins, b}, 1, 1, 1);
}

// N3: anchors that start an application become its opening bracket
// (x1 consumed).
inline NETWORK *mark_applications(const Vars &var, NETWORK *x1, int longest) {
  if (longest)
    return cat({star(cat({var("~$@"), product(var("@"), var("<AP")), x1, product(empty_string(), var(">AP"))})),
                var("~$@")});
  // The shortest match at a position where an empty match stands is the
  // empty one: an anchor right after an empty application (at the same
  // position) starts none, and the anchors inside what it would have
  // covered stay candidates. The shortest-match filter refuses an
  // application that starts there anyway.
  auto application = [&](NETWORK *bracketed) {
    return cat({product(var("@"), var("<AP")), bracketed, product(empty_string(), var(">AP"))});
  };
  NETWORK *empty = application(meet({copy_fsm(x1), without(var("real_symbol"))}));
  NETWORK *real = application(meet({x1, contains(var("real_symbol"))}));
  NETWORK *passed = alt({cat({star(var(">all")), product(var("@"), empty_string())}), empty_string()});
  return cat({star(cat({var("~$@"), alt({real, cat({empty, passed})})})), var("~$@")});
}

// The constraints as the compiler built them before: an anchor inserted
// wherever an upper begins, and nowhere else, then the applications
// chosen among the anchors. bracketings: the compiler's domain (kept).
inline NETWORK *AnchoredDirectedConstraints(RE2N_VAR_STACK *compiler, NETWORK *bracketings, int left_to_right,
                                            int longest) {
  const uint32_t anchor = intern_input("++++ANCRE++++");
  RE2N_VAR_STACK *v = anchored_stack(compiler, bracketings, anchor, left_to_right);
  const Vars var(v);
  NETWORK *domain = var("domain");
  // Anchors and application brackets pass through the valid bracketings.
  NETWORK *valid = var("valid");
  vantle::PodArray<uint32_t> ids(kTag);
  NETWORK *passing = alt({var("@"), var("<AP|>AP")});
  sigma_label_ids(passing, &ids);
  free_network(passing);
  valid = ignore_list(valid, ids, 0, 2);
  NETWORK *x1 = ignoring(var("BrUp"), var("@"), 1);
  // N1: the input holds no anchors and no application brackets.
  NETWORK *n1 = without(alt({var("@"), var("<AP"), var(">AP")}));
  NETWORK *pinned = var("pinned");
  NETWORK *passing_domain = ignore_list(copy_fsm(pinned), ids, 0, 2);
  NETWORK *n2 = place_anchors(var, anchor, passing_domain, domain, x1);
  free_network(pinned);
  free_network(passing_domain);
  NETWORK *n3 = mark_applications(var, x1, longest);
  NETWORK *d = replace_everywhere(var("@"), empty_string());
  // The strings that reach the last two constraints: their complements are
  // taken within these, where application brackets stand only around
  // bracketed uppers. Only valid bracketings reach them, so that the two
  // filters, and what they leave of the marked strings, hold valid ones
  // alone.
  NETWORK *marked = compose({n1, n2, n3, d}, 1, 1, 1);
  NETWORK *reach = meet({lower_fsm(copy_fsm(marked), 0, 1), valid});
  free_network(domain);
  // N5 looks for every bracketed upper at once.
  NETWORK *n5 = without_within(reach, better_match(var, match_uppers(var, longest), longest));
  free_network(reach);
  NETWORK *result = filtered(marked, n5, last_filter(var, longest), left_to_right);
  sigma_drop(result, anchor);
  RE2N_free_var_stack(v);
  return result;
}

}  // namespace directed_reference

#endif  // VANTLE_TESTS_CALCULUS_DIRECTED_REFERENCE_H
