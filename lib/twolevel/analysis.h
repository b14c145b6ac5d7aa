// Analysis of an expanded grammar: the feasible pairs (every pair the
// grammar allows), the implied definitions of the pair patterns (a set
// name, a pair with a set or an open side) and the compiled definitions.
// Pattern and definition networks live in their labels' values (the value
// table owns them); feasible_pairs lives on after compilation.
//
// Errors go to standard output and set grammar_error.
#ifndef VANTLE_LIB_TWOLEVEL_ANALYSIS_H
#define VANTLE_LIB_TWOLEVEL_ANALYSIS_H

#include <cstdint>
#include <cstdio>

struct ALPH;
struct NETWORK;
struct FSM_CONTEXT;

void make_feasible_pairs(void);
void interpret_implied_defs(void);
void compile_definitions(void);

// The one-pair strings of the feasible pairs with `symbol` on side (0
// upper, 1 lower) and `other` on the other side (any when other is
// DUMMY_SYMBOL); a single symbol s counts as s:s. None: the no-realizations
// error and the empty-string network.
NETWORK *symbol_pattern_fsm(uint32_t symbol, int side, uint32_t other);
// The same for every member of a set on side; when other is a set too,
// the pairs with one side in each.
NETWORK *make_implied_pairs(uint32_t set, int side, uint32_t other);
void report_no_realizations(uint32_t symbol, uint32_t other, int side);
NETWORK *report_illegal_pair(uint32_t label, uint32_t name, uint32_t other, int side);
void default_boundary_pair(void);

// The label of a written symbol name: "0" EPSILON, "?" OTHER, "%x" the
// symbol x, else the name interned.
uint32_t name_to_label(const char *name);
// Input and output encoding: 1 (ISO-8859-1) for mode 1, else 2 (UTF-8).
void set_fileinfo_encoding(int mode, FSM_CONTEXT *context);

// The members of an alphabet as words at margin 72, indented by indent
// after a line break.
void twol_sigma_out(ALPH *alph, FILE *stream, int indent);

#endif
