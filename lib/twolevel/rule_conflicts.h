// Conflicts between subrules, found just before a rule is compiled and
// resolved where possible by changing the components of the subrules
// involved.
//
//   =>  two subrules whose centers overlap but whose contexts are
//       disjoint leave the shared center nowhere to go: the subrule whose
//       center lies within the other's receives copies of the other's
//       contexts (both, for equal centers);
//   <=  two subrules that demand different realizations of the same
//       lexical material in overlapping contexts: the one with the more
//       specific contexts wins; a <=> winner takes its center out of the
//       loser's alternatives, any other winner takes its region (the
//       pairs of its left and right contexts) out of the contexts of the
//       loser's <= half. A <= half left with no context forbids nothing.
//
// An installed lexicon narrows the reports to conflicts that one of its
// words can meet: a product walk of the lexicon's lower side against the
// lexical side of left-context, center, right-context decides, and a
// printed report shows the words themselves (their composition).
//
// All messages go to standard output. Components of earlier rules, which
// are already compiled, are never changed.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_CONFLICTS_H
#define VANTLE_LIB_TWOLEVEL_RULE_CONFLICTS_H

#include <cstdint>

#include "lib/twolevel/rule_records.h"

struct NETWORK;

// The conflicts between the subrules of current_rule and the subrules
// after them (in the same rule, then in later rules).
void resolve_conflicts(void);
// 0 no <= conflict, 1 current_subrule wins, 2 the other wins, -1 a
// conflict that cannot be resolved.
int left_arrow_precedence(SUBRULE *other, NETWORK *center);
// 1 when a context of current_subrule and one of the other overlap (the
// contexts of their <= halves under left_half 1); with print 1 every
// overlapping pair is written.
int report_conflicting_contexts(SUBRULE *other, int print, int left_half);
// Whether the pair of contexts counts as a conflict: always without an
// installed lexicon; with one, when some word meets it.
int make_conflict_example(CONTEXT *other_context, SUBRULE *subrule, CONTEXT *context);
// "Left context example:    " and the strings of the intersection, the
// shortest first and strings of one length in the display order of their
// labels, label by label: at most 10, then "..." when there are more.
// Paths that lead to no string are never walked, so a few strings of a
// network with many paths come at once. The networks are left as they
// were, so the examples of two contexts are always the same.
void print_context_example(const char *side, NETWORK *net1, NETWORK *net2);
// The contexts of the subrule's <= half: its own once a conflict has
// narrowed them (none when all were taken), else the subrule's contexts.
CONTEXT *left_half_contexts(SUBRULE *subrule);
// 1 when every context of first's <= half lies within some context of
// second's (both sides sublanguages); 1 also when first has no contexts.
int contexts_subsumed_p(SUBRULE *first, SUBRULE *second);
// Takes the winner's region out of the loser's <= half: a loser context
// (L, R) meeting a winner context (L', R') becomes (L - L', R) and
// (L, R - R'), either dropped when a side is empty. Only the <= half is
// narrowed: it gets contexts of its own, and the subrule's contexts (those
// of a <=> rule's => half) stay as written. A piece that lies within
// another piece is kept: a later verdict asks whether each piece lies
// within one context of another rule, and a piece can straddle two.
void subtract_contexts(SUBRULE *loser, SUBRULE *winner);
// 1 by default; 0 (for tests that compare the two) makes resolution
// compare every pair of languages afresh, without its memo. The rules
// compiled are the same relations either way.
void set_conflict_shortcuts(int on);
// New contexts with new cells holding copies of the networks.
CONTEXT *copy_compiled_contexts(SUBRULE *subrule);
RE_CELL *copy_compiled_re(RE_CELL *cell);

// The lexicon (owned from here on; null uninstalls) and the last sample.
void install_conflict_lexicon(NETWORK *lexicon);
NETWORK *conflict_lexicon(void);
NETWORK *conflict_sample(void);
// 1 when some lower-side string of the lexicon is the lexical side of a
// string of the pair network: a walk over pairs of states that stops at
// the first pair of final states. Builds nothing.
int lexicon_meets_p(NETWORK *lexicon, NETWORK *pairs);
// Figures of this process so far: pairs of subrules examined, words
// written as examples or samples, and the seconds spent writing the
// reports of overlapping contexts (their samples composed).
int64_t conflict_pairs_examined(void);
int64_t conflict_example_words(void);
double conflict_report_seconds(void);

#endif
