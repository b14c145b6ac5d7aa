// Traversal utilities of networks.
//
// Graph algorithms share a few conventions: each state carries an 8-bit
// visit mark and a client word, each arc a 2-bit mark, and the network's
// NET_VISIT_MARKS_DIRTY flag tells that visit marks are in use. This module
// offers the mark utilities, reachability and trimming, the size of labels
// as text, shortest and longest strings, the loop tests that set the
// bounded-side flags, a few tests on arc lists and some alphabet upkeep.
// The predicates on languages, which prune, determinise or minimise, are
// operations of the calculus (calculus/predicates.h).
//
// Every walk here uses an explicit stack: no recursion grows with the size
// of a network or the length of a path. The client words of states are
// scratch space of these algorithms; a function that uses them says so and
// callers must not expect them to survive.
//
// Inconsistent input is reported through report_error / report_warning and
// the operation goes on; running out of memory ends the process with
// "Out of memory: TAG".
#ifndef VANTLE_CORE_TRAVERSAL_H
#define VANTLE_CORE_TRAVERSAL_H

#include <cstdint>

#include "core/alph.h"
#include "core/containers.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The deepest depth that extreme_string_size / mark_extreme_string have
// reached since the caller last reset it (process-wide).
VANTLE_API extern int32_t extreme_string_depth;

// Marks and reachability.
// Every arc's 2-bit mark := mark (0 to 3).
VANTLE_API void mark_arcs(NETWORK *net, int mark);
// Every state's client word := 0.
VANTLE_API void clear_state_data(NETWORK *net);
// Every state's visit mark and client word := 0; clears visit_marks_dirty.
VANTLE_API void clear_visit_marks(NETWORK *net);
// clear_visit_marks, and every arc's 2-bit mark := 0.
VANTLE_API void clear_all_marks(NETWORK *net);
// Gives visit mark `mark` to every state reachable from state (itself
// included), depth first over the arcs, on the given stack or a temporary
// one ("States to reach"). States already carrying the mark are not
// entered again.
VANTLE_API void mark_reachable_states(STACK *stack, STATE *state, int mark);
// Mode 1 (on a network whose arcs are reversed): keeps the states from
// which a final state can be reached; a start state that cannot reach one
// loses its arcs, the labels become empty and the net loop_free; sets
// pruned, clears completed. Other modes keep the states reachable from the
// start state. Deleted states go with their arcs. Returns net.
VANTLE_API NETWORK *keep_connected_states(NETWORK *net, int mode);
// Reverses every arc whose 2-bit mark differs from mark (the arc moves to
// its destination's list, points back to its old source and gets the
// mark); loops just get the mark. When an arc moved, a state that received
// one loses its deterministic mark, and the network the claims about its
// language, determinism and orders (loop_free, epsilon_free and the bounded
// sides stay).
VANTLE_API void reverse_unmarked_arcs(NETWORK *net, int mark);
// Visit mark 0 / visit mark 1.
VANTLE_API int unmarked_state_p(STATE *state);
VANTLE_API int first_mark_state_p(STATE *state);

// Label sizes and extreme strings.
// Characters of the label on a side (UPPER, LOWER, BOTH_SIDES); EPSILON,
// ALTCHAIN_SYMBOL and flag diacritics count only with count_special.
// Another side: error and -1.
VANTLE_API int lab_size(uint32_t id, int count_special, int side);
// Length of the shortest (longest 0) or longest (longest 1) string from
// the state on the side, an arc counting lab_size(its label, !skip_special,
// side). Shortest: over every path to a final state, loops included (a
// final state gives 0); 0x7fffffff when no final state can be reached.
// Longest: the longest path, finality aside; where the network has loops,
// an arc back into the current path of the depth-first walk is left out,
// or counts its own size alone when it leads into a final state, so the
// result is finite. Linear in the states and arcs reached (the shortest
// search adds a log factor). Uses the client words of the states reached
// as scratch, never reading what they held before, and leaves each one's
// length there. Raises extreme_string_depth to depth plus the arcs the
// search went down from the state. Another side: the lab_size error and 0.
VANTLE_API int extreme_string_size(STATE *state, int side, int depth, int skip_special, int longest);
// The same, and marks the string found: its arcs carry mark 1, the other
// arcs of the states the search went through mark 0. Shortest: each state
// of the string takes its first arc (in list order) that begins a shortest
// string, passing over one that would lead back into the string (a loop of
// arcs of size 0 is never taken). Longest: each state takes its first arc
// of greatest length (none when that is 0); the string ends after an arc
// back into the path.
VANTLE_API int mark_extreme_string(STATE *state, int side, int depth, int skip_special, int longest);

// Loop tests.
// Visit marks: 2 not yet visited, 1 on the current path, 0 finished. 1
// when a loop of arcs that consume no input on the side is reachable from
// the state (side 0 upper, other sides lower).
VANTLE_API int epsilon_loop_state_p(STATE *state, int side, ARC_ITERATOR *iterator);
// 1 when the side (0 upper, 1 lower) has no input-free loop, else 0; sets
// the side's checked and bounded flags.
VANTLE_API int linearbounded_p(int side, NETWORK *net);
// 1 when some arc leads to the start state (a net wrongly flagged
// loop_free is warned about and loses the flag).
VANTLE_API int start_loops_p(NETWORK *net);

// Tests on arc lists.
// Every arc is an EPSILON arc to a state of which the same holds, and a
// state without arcs is final (uses visit marks).
VANTLE_API int epsilon_only_state_p(STATE *state);
// 1 when no two arcs of the list (the net's arcs) have the same label.
VANTLE_API int distinct_arc_labels_p(NETWORK *net, ARC *arcs);
// 1 when some arc of the state has the label.
VANTLE_API int label_in_arcs_p(STATE *state, uint32_t label);

// Alphabet and label upkeep.
// *out_id := the reversed tuple (interned if new, cached in both tuples'
// inverse fields); returns 0, or the interning error code with NO_LABEL.
VANTLE_API int invert_tuple(uint32_t label, uint32_t *out_id);
// sigma_member under another name: 1 when id is a member.
VANTLE_API int alph_has_label_p(const ALPH *alph, uint32_t id);
// Binary form, len cut to one past the highest member of id 1 or more.
VANTLE_API ALPH *trim_alph(ALPH *alph);
// Removes the members of alph from the lexicon builder's current alphabet
// (the symbols used by the entries of the compilation in progress) and
// returns that alphabet; null, changing nothing, when no compilation runs
// or alph is null. The work is done in binary form; a current alphabet
// that was in label form is turned back into it. When alph's len (its id
// count in label form) is at least the current alphabet's, the result is
// trimmed as by trim_alph.
VANTLE_API ALPH *global_sigma_minus(ALPH *alph);
// 1 when no id is a member of both (each keeps the form it had).
VANTLE_API int alphs_disjoint_p(ALPH *a, ALPH *b);
// Rebuilds the labels alphabet (label form, ascending ids) and the arity
// from the arcs, warning about labels beyond the old alphabet.
VANTLE_API void label_check(NETWORK *net);

VANTLE_END_DECLS

#endif
