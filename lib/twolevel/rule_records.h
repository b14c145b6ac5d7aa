// The builders of the rule compiler's records (rule_types.h) and of
// their printed texts; the searches for a symbol in a cell tree; and the
// trace printers.
//
// Every record lives in a grammar heap (grammar_storage.h) and every text
// in the grammar's string memory: nothing here is freed singly, a new
// grammar resets the heaps. Operands of one operator are chained through
// their `next` fields; unions, intersections and concatenations are kept
// flat (one cell, any number of operands), so a union of 100,000 symbols is
// one cell. Walks over cells use explicit stacks, never recursion.
//
// The text of a flat cell is made when it is first read (re_text): the
// builders only link operands, so a long union costs linear time and
// memory; the text equals the one the operands' texts give at that time.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_RECORDS_H
#define VANTLE_LIB_TWOLEVEL_RULE_RECORDS_H

#include <cstdint>
#include <cstdio>

#include "lib/twolevel/rule_types.h"

// Texts (in the string memory).
char *concat2_strings(const char *a, const char *b);
char *concat3_strings(const char *a, const char *b, const char *c);
char *make_power_range_text(const char *a, const char *n, const char *m);
// The printed name of a label: "0", "?", "=", ".#." for EPSILON, OTHER,
// DUMMY_SYMBOL and the boundary; a symbol's name in the output encoding; a
// pair as "a:b", "a:", ":b" or ":" when a side is DUMMY_SYMBOL.
char *make_re_name(uint32_t label);
// The cell's text becomes "[" + text + "]"; returns the cell.
RE_CELL *bracket_re_text(RE_CELL *cell);
// The cell's text, made first when it is pending (iteratively, however deep
// the pending cells nest).
const char *re_text(RE_CELL *cell);

// Cells (from the heap "Regular expressions").
RE_CELL *make_re_cell(int32_t kind, int32_t id, char *text);
RE_CELL *make_symbol_re(uint32_t label);
// An operator cell over a chain of operands (linked through next).
RE_CELL *make_op_re(int32_t op, RE_CELL *args, char *text);
RE_CELL *make_union_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_intersection_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_concat_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_ignore_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_minus_re(RE_CELL *a, RE_CELL *b);
// Postfix ("*", "+"), prefix ("~", "\", "$") and power cells with their
// texts; counts are number cells.
RE_CELL *make_postfix_re(int32_t op, RE_CELL *a);
RE_CELL *make_prefix_re(int32_t op, RE_CELL *a);
RE_CELL *make_power_re(int32_t op, RE_CELL *a, RE_CELL *n, RE_CELL *m);
RE_CELL *make_optional_re(RE_CELL *a);
// A number cell from a count's text: the value its leading sign and digits
// give (saturated at 2^31-1), 0 otherwise; a value of 0 or less is warned
// about and its absolute value kept.
RE_CELL *make_num_re(const char *text);
// Recomputes an operator cell's text from its operands' texts.
void remake_re_text(RE_CELL *cell);
// The printed text of a flat cell: its operands' texts joined by separator.
void make_nary_re_text(RE_CELL *cell, const char *separator);
// A new label-form alphabet of the ids, in order, duplicates kept.
ALPH *lab_vector_to_alph(const uint32_t *ids, int32_t count);

// The most copies of one expression that a grammar may ask for
// (check_repetitions, declarations.h).
constexpr int64_t max_repetitions = 10000;
// The most copies of one expression that the repetition counts of the
// chain of cells and their operands ask for (1 without counts), nested
// counts multiplied; held at max_repetitions + 1 once past it.
int64_t repetitions_asked(RE_CELL *cells);

// 1 when the label is a pair (a tuple of two) of the current map.
int pair_label_p(uint32_t id);

// Searches over a chain of cells and their operands.
int var_in_re_p(uint32_t label, RE_CELL *cells);
int var_in_pair_p(uint32_t label, RE_CELL *cells);

// Trace (standard output).
void wait_for_return(void);
void print_phase(const char *name);
void trace_label(uint32_t label);
void trace_labels(ALPH *alph, int parenthesised);
void trace_declaration(ALPH *alph);
void trace_set_def(RE_CELL *cell);
void trace_definition(RE_CELL *cell);
void trace_rule(RULE *rule);
void trace_subrule(SUBRULE *subrule);
void trace_arrow(int32_t op);
void trace_context(CONTEXT *context, int indent, int width);
void trace_re(RE_CELL *cell, int indent, int width, int same_line);
void trace_where(RE_CELL *variables, int32_t mode);
void trace_var_values(int indent, RE_CELL *variable);
void print_quoted(const char *name);
void print_rule_name_hook(RULE *rule);
// Installs the hooks for the trace switch's present setting.
void set_trace_hooks(void);

void no_trace(void *ignored);

// The hooks that the sections and make_rule call (set_trace_hooks).
extern void (*declaration_hook)(ALPH *alph);
extern void (*set_hook)(RE_CELL *cell);
extern void (*definition_hook)(RE_CELL *cell);
extern void (*rule_hook)(RULE *rule);

#endif
