// Saving the rule transducers of the current grammar: a binary network file
// (one network per rule, with what a reader needs to rebuild the rules) or
// a tabular text file (ALPHABET, AUTOMATA and ALIGNMENT sections).
//
// Binary file: each rule's transducer is written from a relabelled copy
// in which every pair label a:b is a single symbol named by its compact
// atom "a:b" (a side EPSILON "0", OTHER "?", a symbol named "0" or "?" as
// "%0" or "%?", a name of two or more characters beginning with "%" with
// one more "%" in front); the copy has arity 1. Every network carries
// NETWORKNAME (the rule's name), EQV-VECTOR (the class, counted from 1, of
// every label of the sorted feasible-pair alphabet; 0 for none) and
// TOOLVERSIONS; the network of the rule numbered 1 also SOURCE, SIGMA (the
// atoms of the feasible pairs), the grammar's INFO properties and the
// two-level mark. The transducers themselves are not changed beyond the
// version stamp and, on the first, the INFO properties, which the write
// leaves in place; so two saves write the same bytes.
//
// Tabular names: EPSILON and OTHER are written "0" and "?" unless the
// grammar has a symbol of that very name; then the user is asked for a
// replacement (kept for later saves while it stays acceptable). End of
// input cancels the save before anything is written.
//
// Nothing is opened before every check has passed: a save that is refused
// or cancelled leaves the target as it was, and a file target is written
// through a temporary file renamed over it.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_SAVE_H
#define VANTLE_LIB_TWOLEVEL_RULE_SAVE_H

#include <cstdint>
#include <cstdio>

struct ALPH;

// The names that stand for EPSILON and OTHER in the tabular file ("0" and
// "?" at first); owned by this module, alive for the whole run.
const char *tabular_null_name(void);
const char *tabular_other_name(void);
// Frees the two names (they read "0" and "?" again).
void free_tabular_names(void);

// 0 when name is "0", "?", "%" or the name of a symbol of the alphabet
// other than EPSILON and OTHER; 1 otherwise.
int valid_replacement_p(ALPH *alph, const char *name);
// Asks (question, a blank and the condition, as one prompt) until an
// acceptable name is typed and stores it in *name (owned, replaced). 0 at
// end of input (the old name stays), else 1.
int recode_reserved_symbol(char **name, const char *question, ALPH *alph);
// The reader of those answers: prompt, then a line of standard input (an
// empty line asked again); null at end of input. prompt_and_read_line by
// default; a program gives its own, null restores the default.
void set_rule_answer_reader(const char *(*reader)(const char *prompt));

// 1 when every rule has a transducer; otherwise reports "dump_binary_file:
// Expecting a network" and gives 0.
int rules_have_transducers(void);
// The binary rule file into path (a temporary file renamed over it): 0 on
// success, 1 when refused or failed (the target unchanged).
int save_binary_rules(const char *path);
// The tabular file into path, or standard output for a null path; 0 on
// success, 1 when the dialogue was cancelled or the write failed.
int save_tabular_rules(const char *path);
// After save_tabular_rules: 0 when no write failed; else the loss, the
// caller's to report: the errno of the failed write, or -1 when its cause
// is no longer known.
int tabular_write_error(void);

// The three sections on stream, the tabular names already settled.
void dump_alphabet(FILE *stream, ALPH *symbols);
void dump_automata(FILE *stream);
void dump_alignment(FILE *stream);

#endif
