// Listing and displaying rules: the rule names, the rule sizes, and each
// rule transducer as a table of states by classes.
//
// display_fsm numbers the states depth first from the start state and
// writes one row per state: "n:" for a final state, "n." for another,
// right-aligned, then one cell per label of the transducer's label
// alphabet (its classes' representatives, in label display order) holding
// the destination's number. Numbers count from the base (0 or 1). With a
// header the table starts with a row of label names and a missing arc is a
// blank cell; without one a missing arc is written "0". The tables are
// built per call and freed after printing; the network is only read
// (display widths live in the call's own table, not in the labels).
#ifndef VANTLE_LIB_TWOLEVEL_RULE_DISPLAY_H
#define VANTLE_LIB_TWOLEVEL_RULE_DISPLAY_H

#include <cstdint>
#include <cstdio>

#include "core/support.h"
#include "lib/twolevel/rule_records.h"

struct NETWORK;

// When name has two or more characters and begins and ends with a double
// quote, removes both in place.
void strip_quotes(char *name);
// The first rule of rule_list named exactly name (its surrounding double
// quotes stripped in place first), or null.
RULE *find_rule(char *name);
// Ends the current output line, then every rule's name in double quotes
// at margin 72 (continued after 2 blanks); ends the line. The number of
// rules.
int32_t print_rule_names(void);
// The list-rules command: per rule its name, and once compiled its
// transducer's states and its number of classes; then "1 rule." or
// "N rules.".
void list_rules(void);
// The table of the rule's transducer (base 1, with header) and its
// equivalence classes, on standard output.
void show_rule(RULE *rule);

// The label as the tables show it: "0" EPSILON, "?" OTHER, "=" the open
// side, a symbol by its name in the output encoding ("%" in front of a
// name beginning with 0 or ?), a pair as its sides joined by ":". The
// text is appended to out (not terminated); returns its display width in
// characters (a UTF-8 sequence counts as one).
int32_t label_display_name(uint32_t label, vantle::PodArray<char> &out);

// The table of net on stream; base 0 or 1 (another base is reported on
// standard error and becomes 0 for standard output, else 1); header 1: a
// row of label names and blank empty cells, 0: no header and "0" cells.
void display_fsm(NETWORK *net, FILE *stream, int base, int header);

#endif
