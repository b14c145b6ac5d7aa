// Expansion of a parsed grammar: the names of sets and definitions, sets
// whose members name sets, and each rule's subrules, one per case of its
// where clause, made by substituting the variables' values into copies of
// the center and contexts. Also the filing of every symbol of the grammar
// as a feasible pair or a pair pattern for the analysis.
//
// Errors go to standard output and set grammar_error. Subrules, contexts
// and cells live in the grammar heaps; the first subrule of a rule shares
// the rule's center and contexts and rewrites them in place. A where
// variable's values stay on its cell (owned by the rule) until the rule's
// expansion ends, when they are freed and cleared; a rule whose clause has
// an error keeps them until the grammar is reset.
#ifndef VANTLE_LIB_TWOLEVEL_EXPANSION_H
#define VANTLE_LIB_TWOLEVEL_EXPANSION_H

#include <cstdint>

#include "lib/twolevel/rule_records.h"

struct ALPH;

extern RULE *current_rule;
extern SUBRULE *current_subrule;

// A binary alphabet as long as the label map: made when absent, else
// emptied.
void reset_label_alph(ALPH **alph);
void collect_set_and_def_names(void);
// The set cell of sets_list named by the label, or null.
RE_CELL *find_set_cell(uint32_t label);
void expand_sets(RE_CELL *sets);
// Subrules for every rule of rule_list.
void make_subrules(void);
// The where clause of current_rule over current_subrule.
void expand_where(void);

RE_CELL *copy_re(RE_CELL *cells);
CONTEXT *copy_contexts(CONTEXT *contexts);
SUBRULE *copy_subrule(void);
// The variable replaced by the value in a chain of cells; 1 when anything
// changed. A pair side takes the value through intern_label_pair, so a
// value equal to the other side makes the pair a symbol.
int substitute(RE_CELL *cells, uint32_t variable, uint32_t value);
void set_re_symbol(RE_CELL *cell, uint32_t upper, uint32_t lower);

// Filing of symbols under feasible_pairs or pair_patterns.
void collect_symbol(uint32_t label);
void re_collect(RE_CELL *cells);
void collect_rule_symbols(void);

#endif
