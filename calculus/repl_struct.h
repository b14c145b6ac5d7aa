// Replacement-rule records: what the regular-expression parser collects for
// a replacement expression (a -> b, a -> b , c -> d || l _ r, a @-> p ... s,
// rules joined by ",,") before the replacement compilers (calculus/replace.h)
// turn it into a transducer; the operations that build and join records, the
// insert clause P ... S, and the names messages give to arrows and context
// directions.
//
// A record owns its networks. Before contexts are added its vector holds
// pairs (upper, lower), one per rule pair, the operand written left of the
// arrow first whatever the arrow's direction; after add_repl_contexts it
// holds quadruples (upper, lower, left, right), one per rule pair and
// context, a missing context side being an empty slot.
//
// Running out of memory ends the process with "Out of memory: MAKE_NV".
#ifndef VANTLE_CALCULUS_REPL_STRUCT_H
#define VANTLE_CALCULUS_REPL_STRUCT_H

#include <cstdint>

#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"

// Arrow codes. The optional forms add 10 ("(->)" is 10); "<@" is -1 and
// its optional form "(<@)" is -11.
constexpr int32_t REPL_ARROW_RIGHT = 0;               // ->
constexpr int32_t REPL_ARROW_LEFT = 1;                // <-
constexpr int32_t REPL_ARROW_BOTH = 2;                // <->
constexpr int32_t REPL_ARROW_LEFTMOST_LONGEST = 3;    // @->
constexpr int32_t REPL_ARROW_RIGHTMOST_LONGEST = 4;   // ->@
constexpr int32_t REPL_ARROW_LEFTMOST_SHORTEST = 5;   // @>
constexpr int32_t REPL_ARROW_RIGHTMOST_SHORTEST = 6;  // >@
constexpr int32_t REPL_ARROW_UP_LEFTMOST_LONGEST = 7;   // @<-
constexpr int32_t REPL_ARROW_UP_RIGHTMOST_LONGEST = 8;  // <-@
constexpr int32_t REPL_ARROW_UP_LEFTMOST_SHORTEST = 9;  // @<
constexpr int32_t REPL_ARROW_UP_RIGHTMOST_SHORTEST = -1;  // <@
constexpr int32_t REPL_ARROW_OPTIONAL = 10;           // added to a code for its optional form
// The arrow of no rule: only the empty record of a failed merge has it.
constexpr int32_t REPL_NO_ARROW = INT32_MIN;

// Context directions.
constexpr int32_t REPL_CONTEXT_NONE = -1;
constexpr int32_t REPL_CONTEXT_BOTH_UPPER = 0;   // ||
constexpr int32_t REPL_CONTEXT_LOWER_LOWER = 1;  // //
constexpr int32_t REPL_CONTEXT_UPPER_LOWER = 2;  // two backslashes
constexpr int32_t REPL_CONTEXT_LOWER_UPPER = 3;  // \/

struct REPL_STRUCT {
  NV *nets;                  // pairs (upper, lower) or quadruples (upper, lower, left, right)
  int32_t arrow;             // arrow code, REPL_NO_ARROW for none
  int32_t direction;         // context direction, REPL_CONTEXT_NONE for none
  uint32_t marker_function;  // label id of the function around the insert marker, 0 for none
};

VANTLE_BEGIN_DECLS

// The label id of the insert marker "...", interned in the current label
// map in the input encoding (the same id the parser uses).
VANTLE_API uint32_t insert_marker_id(void);

// A new record whose vector has n empty slots (none for n <= 0), marker
// function 0.
VANTLE_API REPL_STRUCT *make_repl_struct(int32_t n, int32_t arrow, int32_t direction);
// A new record with the vector [left, right] (both taken), the arrow,
// direction none, marker function 0.
VANTLE_API REPL_STRUCT *make_repl_item(NETWORK *left, NETWORK *right, int32_t arrow);
// Frees the record with all its networks. Null: nothing.
VANTLE_API void free_repl_struct(REPL_STRUCT *record);

// B joined onto A (the "," and ",," of the language); consumes both and
// returns A. Two different arrow codes give the error "Mismatched
// replacement arrows: %s and %s" (A's name, then B's); two set directions
// that differ give context_mismatch_error (a set direction joins one that
// is none). On failure both records are freed with their networks and the
// result is a new record with an empty vector, no arrow, no direction; a
// merge with such a record fails again without a further message.
VANTLE_API REPL_STRUCT *merge_repl_structs(REPL_STRUCT *a, REPL_STRUCT *b);

// The record of quadruples: for each rule pair of R in order and, within
// it, each context (left, right entries of C) in order, copies of the
// upper and lower networks and of the two context sides (an empty slot
// stays empty). It has R's arrow and marker function and the direction.
// R and C are freed with their networks unless keep is nonzero.
VANTLE_API REPL_STRUCT *add_repl_contexts(REPL_STRUCT *r, NV *contexts, int32_t direction, int keep);

// The insert clause P ... S: P, the one symbol "...", then S, minimized,
// with "..." in its sigma. A missing side is the empty string. A side that
// already holds "..." has it turned into the empty string, with the warning
// "Only one '...' allowed in an insert clause!". Consumes P and S.
VANTLE_API NETWORK *make_insert_clause(NETWORK *prefix, NETWORK *suffix);

// The written form of an arrow code ("->", "(@>)", "<@", ...); "?" for
// any other code.
VANTLE_API const char *arrow_name(int32_t arrow);
// The written form of a context direction ("||", "//", two backslashes,
// "\/"); "?" for any other code.
VANTLE_API const char *context_direction_name(int32_t direction);
// The error "Mismatched contexts directives: %s and %s" with the names of
// the two directions in that order.
VANTLE_API void context_mismatch_error(int32_t direction_a, int32_t direction_b);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_REPL_STRUCT_H
