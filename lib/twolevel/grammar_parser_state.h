// The rule parser's work state and results, shared with the builders
// (make_rule reads the center, contexts and where clause from here) and
// with the section semantics.
#ifndef VANTLE_LIB_TWOLEVEL_GRAMMAR_PARSER_STATE_H
#define VANTLE_LIB_TWOLEVEL_GRAMMAR_PARSER_STATE_H

#include <cstdint>

#include "lib/twolevel/rule_types.h"

struct ALPH;

// The rule being read.
extern RE_CELL *current_center;
extern CONTEXT *context_head;
extern CONTEXT *context_tail;
// A chain of cells (set declarations, definitions, where variables).
extern RE_CELL *list_head;
extern RE_CELL *list_tail;
// The where clause being read (consumed and cleared by make_rule).
extern RE_CELL *where_variables;
extern int32_t where_mode;

// Errors counted while reading (from the Alphabet section on).
extern int32_t grammar_error_count;
// 1 when the last reading ended with a syntax error or with counted errors.
extern int32_t grammar_parse_failed;

// The list of label ids that a pair or symbol list collects.
void reset_label_vector(void);
void add_to_label_vector(uint32_t id);
int32_t label_vector_count(void);
const uint32_t *label_vector_ids(void);
// A new label-form alphabet of the list (lab_vector_to_alph).
ALPH *label_vector_alph(void);
void free_label_vector(void);

#endif
