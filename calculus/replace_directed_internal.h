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
RE2N_VAR_STACK *private_stack(RE2N_VAR_STACK *compiler, int left_to_right);

// N5 and N6 of longest match, their complements taken within reach (kept).
void longest_filters(const Vars &var, NETWORK *reach, NETWORK **n5, NETWORK **n6);
// N5 and N6 of shortest match, N5's complement taken within reach (kept).
void shortest_filters(const Vars &var, NETWORK *reach, NETWORK **n5, NETWORK **n6);
// The marked strings that the filters of longest (or shortest) match
// leave, their complements taken within reach, turned back round for
// right to left (marked and reach consumed).
NETWORK *filtered(const Vars &var, NETWORK *marked, NETWORK *reach, int longest, int left_to_right);

}  // namespace vantle::replace

#endif  // VANTLE_CALCULUS_REPLACE_DIRECTED_INTERNAL_H
