// The actions of the regular-expression parser's constructs, and the
// state of one parse. Internal to the parser (regex_parser.y and
// regex_actions.cc): every network argument is consumed, every result is
// a new network owned by the parser's value stack.
#ifndef VANTLE_COMPILERS_INTERNAL_REGEX_ACTIONS_H
#define VANTLE_COMPILERS_INTERNAL_REGEX_ACTIONS_H

#include <cstdint>

#include "compilers/internal/regex_parser.h"
#include "core/alph.h"
#include "core/fat_string.h"
#include "core/net_vector.h"
#include "core/network.h"

struct REPL_STRUCT;
struct REGEX_TERMS;
struct REGEX_ALTERNATIVES;

// One call of the parser.
struct REGEX_PARSE_STATE {
  int outcome;             // the value of the statement's outcome (1 read, 0 end of block)
  long long refused_before;  // symbols refused as reserved before the statement
};

// The generated parser: 0 after an outcome, 1 when error recovery gave
// up, 2 when its stack overflowed.
int regex_parse_statement(REGEX_PARSE_STATE *state);

// Copies of the scanner's texts, owned by the caller (vantle_free).
char *regex_copy_symbol_text();
FAT_CHAR *regex_copy_quoted_text();

// Outcomes.
void regex_take_statement(REGEX_PARSE_STATE *state, NETWORK *net);
void regex_recover_bad_char(REGEX_PARSE_STATE *state);
void regex_recover_end(REGEX_PARSE_STATE *state);

// Networks.
NETWORK *regex_minimal(NETWORK *net);
NETWORK *regex_empty_string();
NETWORK *regex_precedes(NETWORK *first, NETWORK *second);
NETWORK *regex_product(NETWORK *upper, NETWORK *lower);
NETWORK *regex_binary(int token, NETWORK *a, NETWORK *b);
NETWORK *regex_unary(int token, NETWORK *net);
// The terms of a concatenation: net appended to terms (null: new ones);
// regex_concat_terms joins them in order and frees the record,
// regex_free_terms frees it with its networks.
REGEX_TERMS *regex_add_term(REGEX_TERMS *terms, NETWORK *net);
NETWORK *regex_concat_terms(REGEX_TERMS *terms);
void regex_free_terms(REGEX_TERMS *terms);
// The alternatives of a union: net added to the union of those before it
// (null alternatives: new ones); regex_union_alternatives gives the union
// and frees the record, regex_free_alternatives frees it with what it
// holds.
REGEX_ALTERNATIVES *regex_add_alternative(REGEX_ALTERNATIVES *alternatives, NETWORK *net);
NETWORK *regex_union_alternatives(REGEX_ALTERNATIVES *alternatives);
void regex_free_alternatives(REGEX_ALTERNATIVES *alternatives);
NETWORK *regex_restrict(int type, NV *contexts, NETWORK *net);
NETWORK *regex_range(FAT_CHAR *range);
NETWORK *regex_substitute(ALPH *list, uint32_t symbol, NETWORK *net);
NETWORK *regex_re2n_var(char *number);
NETWORK *regex_repeat(NETWORK *net, int32_t min, int32_t max);
NETWORK *regex_fewer_than(NETWORK *net, int32_t n);
NETWORK *regex_more_than(NETWORK *net, int32_t n);
int32_t regex_count(char *text);
NETWORK *regex_symbol_net(uint32_t symbol);
NETWORK *regex_label_net(uint32_t symbol);
NETWORK *regex_braces(char *text);
NETWORK *regex_list_flag(char letter, uint32_t symbol);
NETWORK *regex_end_tag(uint32_t symbol);
ALPH *regex_new_symbol_list();
ALPH *regex_add_to_symbol_list(ALPH *list, uint32_t symbol);
uint32_t regex_intern_name(char *text);
uint32_t regex_intern_quoted(FAT_CHAR *text);
uint32_t regex_intern_function(char *text);
NETWORK *regex_call(NV *arguments, uint32_t function);
uint32_t regex_implode(NV *arguments);
NETWORK *regex_explode(NV *arguments);
NETWORK *regex_boolean_condition(uint32_t function, NETWORK *a, NETWORK *b);
NETWORK *regex_context_condition(uint32_t function, NETWORK *net);
NETWORK *regex_case_call(NETWORK *net, char *side, uint32_t function);
NETWORK *regex_sigma_net(NETWORK *net, int labels);
NETWORK *regex_file_net(int kind, char *name, FAT_CHAR *quoted);

// Replacement rules.
NETWORK *regex_replace(REPL_STRUCT *rules, int with_contexts);
REPL_STRUCT *regex_merge_repl(REPL_STRUCT *a, REPL_STRUCT *b);
REPL_STRUCT *regex_add_contexts(REPL_STRUCT *rules, NV *contexts, int direction);
REPL_STRUCT *regex_repl_item(NETWORK *left, NETWORK *right, int arrow);
void regex_free_repl(REPL_STRUCT *rules);
NETWORK *regex_dot_bracketed(NETWORK *net, int dotted);
NETWORK *regex_insert_clause(NETWORK *prefix, NETWORK *suffix);
NETWORK *regex_marker_net();
NV *regex_context(NETWORK *left, NETWORK *right);

#endif
