// Operations of the regular-expression language whose modules are not in
// this tree yet: restriction and the replacement compiler. Each one
// reports that it is missing and yields the empty network (consuming its
// operands), so that expressions around it still compile. The dispatch points below are replaced by the real modules
// when they are merged.
#ifndef VANTLE_FORMATS_INTERNAL_REGEX_PENDING_H
#define VANTLE_FORMATS_INTERNAL_REGEX_PENDING_H

#include <cstdint>

#include "core/alph.h"
#include "core/fat_string.h"
#include "core/net_vector.h"
#include "core/network.h"

struct REPL_STRUCT;

NETWORK *restrict_fsm(int type, NV *contexts, NETWORK *net);

// The replacement records and their compilers.
REPL_STRUCT *make_replacement_item(NETWORK *left, NETWORK *right, int arrow);
REPL_STRUCT *merge_replacement_records(REPL_STRUCT *a, REPL_STRUCT *b);
REPL_STRUCT *add_replacement_contexts(REPL_STRUCT *rules, NV *contexts, int direction);
void free_replacement_record(REPL_STRUCT *rules);
NETWORK *make_insert_clause(NETWORK *prefix, NETWORK *suffix);
// Compiles the record (consumed) with the marker function; null when it
// holds no networks.
NETWORK *replace_rules(REPL_STRUCT *rules, uint32_t marker, int with_contexts);
// The label of "...", interned on first use.
uint32_t regex_insert_marker();
// A copy of network n of the current variable stack, or null.
NETWORK *re2n_variable(int32_t n);

#endif
