// Trying the rule transducers without a lexicon: the lexical test (every
// surface realization of a lexical string that all rules allow together)
// and the pair test (whether a lexical and a surface string of the same
// length are accepted, or which rule rejects them in which state).
//
// The rules run in parallel, one state per rule, directly over their
// class-coded transducers: each pair label is mapped to its class
// representative through the rule's class table, and no intersection is
// built. The tables the tests need (parse tables of both sides, the class
// tables, the map from lexical symbols to their feasible pairs, the
// configuration and task heaps) are made on the first test after a
// compilation or installation and kept until the next grammar.
//
// The lexical test is a depth-first search over a last-in, first-out task
// stack, so the pairs of a lexical symbol are explored before the pairs
// that insert surface material, and the later pairs of the symbol's list
// before the earlier ones. One path writes at most 10000 labels.
//
// When "#:0" is a feasible pair every test string is tested between
// boundaries.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_TESTS_H
#define VANTLE_LIB_TWOLEVEL_RULE_TESTS_H

#include <cstdint>
#include <cstdio>

#include "core/support.h"
#include "lib/twolevel/rule_types.h"

struct HEAP;

// Labels a test sequence holds, the boundaries included; also the labels
// one path of the lexical test may write.
constexpr int32_t TEST_SEQUENCE_ROOM = 10000;

// A rule's class table: the representative (first label) of the class of
// each label id below len; 0 for a label in no class. One block: the
// entries follow the record.
struct EQV_CLASS_TBL {
  int32_t len;
};
inline uint32_t *eqv_class_entries(EQV_CLASS_TBL *table) { return reinterpret_cast<uint32_t *>(table + 1); }

// Splits text into symbols with a parse table, blanks and tabs between
// symbols skipped; with zero_is_epsilon a "0" at the start of a symbol is
// EPSILON. 0 with the ids in out; 1 when the text cannot be split; 2 when
// it has more than limit symbols (out then holds limit + 1 of them).
int twol_parse_string(const char *text, struct PARSE_TABLE *table, int zero_is_epsilon,
                      vantle::PodArray<uint32_t> &out, int32_t limit);

// The class representative of label in the rule's class table; a label
// outside the table or in no class takes OTHER's class (OTHER itself when
// OTHER is in none either).
uint32_t rule_class_of(RULE *rule, uint32_t label);

// Test tables.
int make_test_tables(void);
void free_test_tables(void);
// Makes the class tables the rules lack.
void make_eqv_class_table(void);
// Fills the rule's table from its partition.
void fill_eqv_class_table(RULE *rule);

// 1 when the tables are ready for a test (made now when needed); else the
// reason on stream and 0.
int check_test_status(FILE *stream);

// The tests on explicit strings, for the commands and for tests: the
// lexical test of one line into stream (line prefix of the given width);
// 0 when the search stopped at the output limit, 2 when the line cannot be
// split or is too long (reported), else 1.
int lex_test_line(const char *line, FILE *stream, int32_t prefix);
// The pair test of a lexical and a surface line into stream (a prefix of
// the given width before every line of the verdict): 1 accepted, 0
// rejected, 2 not run (reported).
int pair_test_lines(const char *lexical, const char *surface, FILE *stream, int32_t prefix);

// The four commands; the file ones after check_test_status, from input to
// output. The file ones stop once the output is in error (a write failed);
// they close the input unless it is standard input, and leave the output
// open for the caller to flush, test and close. A failed read of the input
// is not its end: they stop there and return its errno (EIO when the read
// gave none), for the caller to report; 0 when the input was read to its
// end.
void lex_test(void);
void pair_test(void);
int lex_test_file(FILE *input, FILE *output);
int pair_test_file(FILE *input, FILE *output);

// Storage figures of the test tables (heaps null when absent).
HEAP *configuration_heap(void);
HEAP *task_heap(void);
int64_t task_stack_bytes(void);
int64_t symbol_map_bytes(void);
// Bytes of a configuration cell as the report counts it.
int64_t configuration_cell_bytes(void);

#endif
