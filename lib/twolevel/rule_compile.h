// Compiling each subrule by its operator into a transducer over pair
// labels, and the driver that takes a grammar through every stage.
//
//   center <= contexts   no string holds L A R (A: the center's lexical
//                        side realized otherwise);
//   center => contexts   every occurrence of C stands in one of the
//                        contexts (several: each occurrence in turn is
//                        marked by the bracket label '<0<' and tried
//                        against the contexts united);
//   center <=> contexts  both;
//   center /<= contexts  no string holds L C R.
//
// The networks are built over the current label list (one label per
// class of the rule), whose star is S*.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_COMPILE_H
#define VANTLE_LIB_TWOLEVEL_RULE_COMPILE_H

#include <cstdint>

#include "lib/twolevel/rule_records.h"

struct NETWORK;

// 0 or 1 (grammar_error) after a completed compilation; -1 when refused
// or stopped.
int compile_grammar(void);
void compile_rules(void);
// compact_components for current_rule, the contexts of narrowed <= halves
// included.
void compact_rule_components(void);
void compile_subrules(void);
void compile_left_arrow(int twice);
void compile_right_arrow(int twice);
void compile_exclusion(void);

// After a rule is compiled: every class its transducer never lets
// through makes the rule defective (reported; grammar_error set), unless
// the rule is a /<= whose contexts are all "_".
void adjust_eqv_partition(void);

// Walks the rule's transducer over pair labels, each taken through its
// class representative (as OTHER when the transducer's sigma lacks it):
// 1 when the transducer accepts the string.
int rule_accepts_pairs(const RULE *rule, const uint32_t *labels, int32_t count);

// The one-state network of the label list's loops and n bracket pairs.
NETWORK *lab_star_fsm(int32_t n);
// acc absent: the complement of x y z; present: acc minus x y z. Consumes
// its operands.
NETWORK *forbid_sequence_fsm(NETWORK *acc, NETWORK *x, NETWORK *y, NETWORK *z);
// Every occurrence of y preceded by a string of x and followed by one of
// z, over S* with n bracket pairs. Consumes x, y and z.
NETWORK *restriction_fsm(NETWORK *x, NETWORK *y, NETWORK *z, int32_t n);

void ensure_brackets(int32_t n);
void make_brackets(int32_t n);
void format_bracket(int32_t k, char *buffer, char delimiter);
NETWORK *remove_brackets(NETWORK *net, int32_t n);
NETWORK *restrict_to_alt_contexts(void);

// Bracket pairs made so far and their label ids.
extern int32_t bracket_pairs;
extern uint32_t *left_brackets;
extern uint32_t *right_brackets;
// Frees the compiler's work arrays (the bracket labels) and forgets them,
// so that a later compilation makes them afresh.
void free_work_vectors(void);

#endif
