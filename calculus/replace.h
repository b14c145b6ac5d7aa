// Replacement rules compiled into transducers: parallel replacement with
// and without contexts (->, (->), <-, <->), directed replacement (@->, ->@,
// @>, >@ and their leftward and optional forms), insert clauses P ... S,
// and the building blocks that restriction shares (replacement everywhere,
// restriction to a context, string-edge conversions, auxiliary symbols).
//
// Records (calculus/repl_struct.h) hold pairs or quadruples of languages.
// The compilers work with auxiliary symbols that they intern in the
// current label map under reserved names (rule brackets "*<0-N*" and
// "*>0-N*", epsilon markers, string edges, application brackets, the
// anchor, "*^^*", "*<<*", "*>>*", "*UPR-AUX..." and "*CPR-AUX..." names);
// none of them is left in a result's sigma. Every network built here is a
// language or a product of languages; composition treats flag diacritics
// as ordinary symbols.
//
// A record holding a compacted network is refused with the error "Cannot
// apply 'replace' to a compacted net. Please uncompact first." and gives
// the empty network; so is one holding a symbol of a reserved name (see
// reserved_symbol_name_p), with an error naming the symbol, before any
// other check.
//
// Costs: the contextual compiler gives each distinct pair of contexts a
// bracket pair. Brackets at one position are kept in one order, an
// obligatory rule checks its applications one bracket pair at a time, and
// the directed constraints take their complements within the bracketings
// the contexts allow, so no step determinizes a pattern over every subset
// of the brackets of one position, and the rules' context constraints are
// intersected pairwise. Growth with the number of rules with distinct
// contexts is polynomial (40 such rules: well under a second for "->",
// about two seconds for "@->"). Quadratic in the rules: the search for
// rules with equal contexts and the disjoint uppers of directed rules
// without contexts.
//
// A rule without contexts, or whose contexts all hold everywhere (none
// written, or one with the empty string), is compiled without the
// brackets: [C [U .x. L]]* C, C = ~$[U - 0], is made as one network of
// the states of C and of U .x. L and minimized once, C itself from the
// subset construction of ?* U alone; the cost follows the size of the
// result (a union of 5,000 words of 20 letters -> x: about a third of the
// same rule in one context).
//
// Nothing recurses over states. Running out of memory ends the process
// ("MAKE_NV", "MAKE_ALPH", "RE2N_create_var_stack", "RE2N_save_var").
#ifndef VANTLE_CALCULUS_REPLACE_H
#define VANTLE_CALCULUS_REPLACE_H

#include <cstddef>
#include <cstdint>

#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"
#include "calculus/repl_struct.h"

// Intermediate networks of the contextual compiler, kept by name. Reading
// a variable gives a copy; the stack owns what is saved in it.
struct RE2N_VAR_STACK;

// A user function applied by name to a vector of argument networks (the
// vector stays the caller's, its networks are consumed); the result is a
// new network, or null when the function cannot be applied. The parser
// installs one with set_user_function_caller.
typedef NETWORK *(*USER_FUNCTION_CALLER)(NV *arguments, uint32_t function);
// One of the seven built-in case functions applied in place to one side
// ("lower") of a network; 0 when it was applied. The compilers' layer,
// which keeps the case tables, installs it with set_case_function_applier.
typedef int (*CASE_FUNCTION_APPLIER)(NETWORK *net, const char *side_name, uint32_t function);

VANTLE_BEGIN_DECLS

// ---- Rules without contexts -------------------------------------------

// Compiles a record of pairs; consumes it. A transducer among its networks:
// the warning "Error in parallel replacement: All UPPER, LOWER, LEFT and
// RIGHT must be simple fsm, and no transducers.\n." and ?*. A dotted side
// sends the record through the contextual compiler with one empty context.
// An arrow code whose remainder mod 10 is below -1: the warning "Error in
// parallel replacement: Invalid arrow type." and ?*.
VANTLE_API NETWORK *parallel_replace_no_context(REPL_STRUCT *record);
// [U1 -> L1, ..., Un -> Ln] (optional 1: (->)); a lower side holding "..."
// is an insert clause. The vectors and their networks stay the caller's.
VANTLE_API NETWORK *simple_replace(NV *upper, NV *lower, int optional, uint32_t marker_function);
// U <-> L: each upper goes down to its lower and each lower up to its
// upper, through one auxiliary symbol per pair. The vectors and their
// networks stay the caller's.
VANTLE_API NETWORK *two_way_replace(int optional, NV *upper, NV *lower, uint32_t marker_function);
// Directed replacement: leftmost (right_to_left 0) or rightmost matches,
// longest or shortest, obligatory or optional. The vectors stay the
// caller's; their upper slots may be replaced by equivalent networks made
// disjoint. No upper: ?*. An upper language that holds "*^^*", "*<<*" or
// "*>>*": the warning "*** Sorry. Cannot apply to a net containing: *^^*,
// or *<<*, or *>>*." and ?*.
VANTLE_API NETWORK *directed_replace(NV *upper, NV *lower, int right_to_left, int longest, int optional,
                                     uint32_t marker_function);
// [~$A' [A' .x. B]]* ~$A', A' = A without the empty string: every
// occurrence of a string of A' becomes every string of B. Consumes A and
// B. A transducer operand: the warning "The operator cannot be applied to
// a transducer.", both freed, the empty network.
VANTLE_API NETWORK *replace_everywhere(NETWORK *a, NETWORK *b);
// The strings in which every occurrence of a string of center is preceded
// by left and followed by right (null or an empty-string side: no
// condition; ".#." at a context's outer edge is the string edge). Consumes
// the three.
VANTLE_API NETWORK *restrict_to_context(NETWORK *left, NETWORK *center, NETWORK *right);
// The network with its ".#." arcs turned into a real string start (an
// EPSILON arc from a new start state) or end (their sources made final);
// ".#." leaves its sigma and labels. In place; returned.
VANTLE_API NETWORK *boundary_to_start(NETWORK *net);
VANTLE_API NETWORK *boundary_to_final(NETWORK *net);
// 1 when name (ASCII bytes, or UTF-8 or Latin-1 text) is one of the names
// the rule compilers reserve for their auxiliary symbols: the rule
// brackets "*<0-N*" and "*>0-N*", "*UPR-AUXN*" and "*CPR-AUXN*" (N one to
// ten digits), the markers "**EPS-SINGLE**0*", "**EPS-MULTIPLE**0*",
// "**STR-BEGIN**0*", "**STR-END**0*", "**APPLIC-LEFT**0*",
// "**APPLIC-RIGHT**0*", "**APPLIED-MARK**0*", "**BRACKETS-ACROSS**0*" and
// "**BRACKETS-FROM-N**", and "*^^*", "*<<*", "*>>*", "*RST-OK*" and
// "++++ANCRE++++"; else 0. A user's symbol of such a name would be taken
// for the compilers' own, so the readers of user text refuse it, and the
// rule compilers refuse a network that holds one.
int reserved_symbol_name_p(const char *name);
// Room for the longest reserved name and its terminator; a longer name is
// none of them.
constexpr size_t RESERVED_NAME_ROOM = 48;
// When name is reserved, the error "The symbol '%s' is reserved for the
// library's own brackets and markers." and 1; else 0.
int refuse_reserved_symbol_name(const char *name);
// The number of names refused so far: a reader that compiles rules within
// a statement compares it before and after, and gives no network when it
// grew.
long long reserved_symbol_refusals(void);
// Refuses, each once, the reserved names among the symbols of the
// networks of the vector and of net (their sigmas and both sides of their
// arc labels; null slots and a null vector or net are passed over); 1
// when there was one. parallel_replace, parallel_replace_no_context and
// restrict_fsm call it on what they are handed before anything else and
// then give the empty network.
int refuse_reserved_symbols(const NV *nets, const NETWORK *net);
// Fills the vector's n slots with the networks of the symbols prefix1*,
// ..., prefixn* (i zero-padded to the digits of n; prefix cut to 20
// characters) and ids[0 .. n-1] with their ids. A name with a network
// definition gives a copy of it, a list name the network of its list.
VANTLE_API void make_aux_symbols(uint32_t *ids, const char *prefix, NV *vector);
// Widens OTHER in every network of the vector that has it to the symbols
// that only other networks of the vector know.
VANTLE_API void harmonize_other_in_nv(NV *nets);
// [left:P U right:S] for the insert clause P ... S (EPSILON labels insert
// P and S). U and the clause stay the caller's.
VANTLE_API NETWORK *insert_clause_pair(NETWORK *upper, NETWORK *clause, uint32_t left_label,
                                       uint32_t right_label, uint32_t marker_function);
// [left:0 [U .x. L] right:0], or the insert-clause pair when L holds
// "...". U and L stay the caller's.
VANTLE_API NETWORK *marked_pair(uint32_t left_label, NETWORK *upper, uint32_t right_label, NETWORK *lower,
                                uint32_t marker_function);
// The network mapped through the marker function: one of the seven case
// functions on its lower side, else the user function installed with
// set_user_function_caller (none installed: the network as it was; the
// caller gives null: the empty network). Consumes net.
VANTLE_API NETWORK *apply_marker_function(NETWORK *net, uint32_t function);
// Installs the caller of user functions (null: none); returns the old one.
VANTLE_API USER_FUNCTION_CALLER set_user_function_caller(USER_FUNCTION_CALLER caller);
// Installs the applier of the case functions (null: none, and a case
// function leaves the network as it was); returns the old one.
VANTLE_API CASE_FUNCTION_APPLIER set_case_function_applier(CASE_FUNCTION_APPLIER applier);

// ---- Rules with contexts ----------------------------------------------

// Compiles a record of quadruples; consumes it. Rules of ->, <-, <-> and
// their optional forms whose contexts all hold everywhere, without insert
// clauses or dotted sides, go to parallel_replace_no_context, which
// compiles them alike. A transducer among its networks: the warning
// about UPPER, LOWER, LEFT and RIGHT and ?*. An
// arrow code whose remainder is below -1: the warning "In parallel
// replacement: Arrow variable must not have value %d." and the empty
// network.
VANTLE_API NETWORK *parallel_replace(REPL_STRUCT *record);
// The worker: the record stays the caller's. upward 1 compiles the rules
// with upper and lower exchanged and inverts the result. "..." in an upper
// side or a context: "INSERT_SYMBOL occurred in %s." with "UPPER", "LEFT
// context" or "RIGHT context" and the empty network; a bad context
// direction: "Error in parallel replacement: wrong context direction." and
// the empty network.
VANTLE_API NETWORK *contextual_replace(REPL_STRUCT *record, int upward);
// U <-> L with contexts. The record stays the caller's.
VANTLE_API NETWORK *two_way_contextual_replace(REPL_STRUCT *record);
// The six vectors UPPER, LOWER, LEFT, RIGHT, LBR, RBR (copies; a missing
// context is an empty slot; LBR and RBR the rules' bracket networks) in an
// NVV, and in *left_ids and *right_ids (vantle_malloc'd, the caller's) the
// bracket ids of each rule. upward 1 exchanges upper and lower. upward
// neither 0 nor 1: the warning "Error in parallel replacement: wrong
// upwards_p in 'repl_struct_to_nvv'\n." and null.
VANTLE_API NVV *repl_struct_to_nvv(REPL_STRUCT *record, int upward, uint32_t **left_ids, uint32_t **right_ids);

// The variable stack.
VANTLE_API RE2N_VAR_STACK *RE2N_create_var_stack(void);
VANTLE_API void RE2N_free_var_stack(RE2N_VAR_STACK *stack);
// The position of the first variable of the name, or -1.
VANTLE_API int RE2N_find_var(RE2N_VAR_STACK *stack, const char *name);
// Saves net (taken) under a copy of the name: 1; a name already there: the
// programmer alert "Attempt to save variable '%s' twice to the stack", net
// not taken, 0.
VANTLE_API int RE2N_save_var(RE2N_VAR_STACK *stack, const char *name, NETWORK *net);
// A copy of the variable's network; null when there is none.
VANTLE_API NETWORK *RE2N_get_var(RE2N_VAR_STACK *stack, const char *name);
// A copy of the network saved position-th (from 0); null without a stack
// or outside it.
VANTLE_API NETWORK *RE2N_get_var_at(RE2N_VAR_STACK *stack, int64_t position);

// The constraint of directed replacement over the compiler's variables:
// only the applications a leftmost (left_to_right 1) or rightmost,
// longest or shortest match chooses. The stack stays the caller's.
VANTLE_API NETWORK *directed_constraints(RE2N_VAR_STACK *stack, int left_to_right, int longest);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_REPLACE_H
