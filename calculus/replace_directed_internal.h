// Pieces of the directed constraints of contextual replacement that the
// compiler and its test reference share; none is exported.
#ifndef VANTLE_CALCULUS_REPLACE_DIRECTED_INTERNAL_H
#define VANTLE_CALCULUS_REPLACE_DIRECTED_INTERNAL_H

#include "calculus/replace.h"
#include "core/network.h"

namespace vantle::replace {

// net with the symbols of the labels' sigma ignored at internal states
// (the labels consumed).
NETWORK *ignoring(NETWORK *net, NETWORK *labels, int minimize);
// A product X:Y of two languages (both consumed; the null network and an
// error for a transducer).
NETWORK *product(NETWORK *x, NETWORK *y);
// a & b without minimization: the product of two possibly
// nondeterministic networks (both consumed).
NETWORK *meet_unminimized(NETWORK *a, NETWORK *b);

// The variables of the constraints' own stack, as "var" reads them.
class Vars {
 public:
  explicit Vars(RE2N_VAR_STACK *v) : v_(v) {}
  NETWORK *operator()(const char *name) const { return RE2N_get_var(v_, name); }

 private:
  RE2N_VAR_STACK *v_;
};

// The constraints' own stack: copies of the compiler's variables, right to
// left the reversed material with the two kinds of brackets exchanged.
// Without bracketings, the pinned and the valid bracketings are left out.
RE2N_VAR_STACK *private_stack(RE2N_VAR_STACK *compiler, int left_to_right, int bracketings = 1);

// The bracketed uppers that the filter of longest (shortest) match looks
// for: all of them (those that no shorter one begins, without
// application brackets).
NETWORK *match_uppers(const Vars &var, int longest);
// What N5 of longest (shortest) match refuses, for the given bracketed
// uppers (consumed): an application that a longer (a shorter) one begins.
NETWORK *better_match(const Vars &var, NETWORK *uppers, int longest);
// N6 of longest (shortest) match.
NETWORK *last_filter(const Vars &var, int longest);
// marked .o. n5 .o. n6, turned back round for right to left (all
// consumed).
NETWORK *filtered(NETWORK *marked, NETWORK *n5, NETWORK *n6, int left_to_right);
// The directed constraints in the order they are read: right to left, the
// reverse of directed_constraints (not yet turned back round). With read
// (consumed; in the reading direction), only the applications within its
// bracketings are chosen: the constraints over those alone.
NETWORK *constraints_as_read(RE2N_VAR_STACK *compiler, int left_to_right, int longest, NETWORK *read = nullptr);

}  // namespace vantle::replace

#endif  // VANTLE_CALCULUS_REPLACE_DIRECTED_INTERNAL_H
