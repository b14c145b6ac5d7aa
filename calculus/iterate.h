// Iteration, optionality and containment: [A] optional, A+, A*, the
// bounded repetitions, $A (contains A), the substrings of A, and the
// networks of the strings that do or do not contain one label.
//
// The unary operations work on the operand's own states (or on a copy under
// copy 1) and follow the calculus conventions (conventions.h); those that
// splice pieces together go through concat_fsm. A start state that arcs lead
// back into is copied, never made final in place, so that a loop through
// the start adds no strings. Nothing recurses; running out of memory ends
// the process.
#ifndef VANTLE_CALCULUS_ITERATE_H
#define VANTLE_CALCULUS_ITERATE_H

#include <cstdint>

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The network that also accepts the empty string. A compacted network only
// gets its start_final flag. Null: reported, null.
VANTLE_API NETWORK *optional_fsm(NETWORK *net, int copy);
// Kleene plus: every final state but the start state continues as the
// start state does. A compacted network is refused ("iteration").
VANTLE_API NETWORK *one_plus_fsm(NETWORK *net, int copy, int minimize);
// Kleene star: one_plus_fsm (optional_fsm (net, copy), 0, minimize).
VANTLE_API NETWORK *zero_plus_fsm(NETWORK *net, int copy, int minimize);
// The union of net^k for min <= k <= max (a negative max: no upper
// bound). max < min (max not negative) warns "repeat_fsm: MAX less than
// MIN" and takes min = max. The operand is consumed; a compacted one is
// refused ("repeat") and returned.
VANTLE_API NETWORK *repeat_fsm(NETWORK *net, int min, int max);
// [?* A ?*]. A compacted network is refused ("contains") and comes back
// untouched (a copy under copy 1).
VANTLE_API NETWORK *contains_fsm(NETWORK *net, int copy, int minimize);
// Every substring of every string (pair string) of the network. The
// network is pruned first. A compacted network is refused ("substring").
// Uses the client words of the states (left clear).
VANTLE_API NETWORK *substring_fsm(NETWORK *net, int copy, int minimize);
// A new network of all strings without the label: OTHER gives the empty
// string only, EPSILON the empty network.
VANTLE_API NETWORK *contains_no_label(uint32_t label);
// A new network of all strings that contain the label: EPSILON gives ?*,
// OTHER ?+.
VANTLE_API NETWORK *contains_label_fsm(uint32_t label);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_ITERATE_H
