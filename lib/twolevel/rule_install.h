// Rules without a rule file: installing the rule transducers of a binary
// network file, and replacing two or more rules by one rule whose
// transducer is the intersection of theirs.
//
// install_binary_rules reads and checks every network before it touches
// the current grammar: a file that does not load, or whose class vectors
// do not fit its feasible pairs, is refused and the grammar stays as it
// was. A network saved by the rule compiler carries its class vector; any
// other transducer gets its classes computed and its label set reduced.
//
// intersect_rules works over the common refinement of the rules' class
// partitions: two labels share a class exactly when they share one in
// every rule. Every check comes before the rule list changes, so a refusal
// leaves the list as it was.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_INSTALL_H
#define VANTLE_LIB_TWOLEVEL_RULE_INSTALL_H

#include <cstdint>
#include <cstdio>

#include "lib/twolevel/rule_records.h"

struct ALPH;
struct ALPH_VECTOR;

// 0 when the rules of the open file are installed (grammar_status 4), 1
// when the file was refused (reported; the grammar kept).
int install_binary_rules(FILE *stream);

// The classes of a class vector over the labels of pairs in label display
// order: entry i is the class (from 1) of the i-th label, 0 for none.
// Class k is the k-th alphabet, its labels in that order. Null when the
// vector does not fit (a length other than the labels', or a class number
// above it).
ALPH_VECTOR *make_eqv_partition(ALPH *pairs, const int32_t *classes, int32_t count);

// The common refinement of count partitions, its classes and their labels
// in label display order. EPSILON is left out.
ALPH_VECTOR *common_eqv_partition(ALPH_VECTOR *const *partitions, int32_t count);

// Intersects the rules whose serial is negative into one named name (null
// or empty: "Unnamed" and its number). Returns grammar_error after the new
// rule's check, 0 when fewer than two rules were selected, -1 when refused
// (the list and serials restored).
int intersect_rules(const char *name);

#endif
