// What belongs to one grammar of the rule compiler: the grammar heaps, the
// string memory, the grammar's status word and declarations, its rule
// list, the compiler's switches, and the storage report.
//
// Records are never freed one by one: reset_grammar_storage starts a new
// grammar by resetting the heaps (their blocks are kept for reuse) and
// freeing the alphabets, networks and properties the old grammar owned.
// The string memory packs texts, each with its zero byte, into 2040-byte
// cells with a bump pointer; a text longer than a cell gets a cell sized
// for it. Running out of memory ends the process through the core's
// "Out of memory: %s" report.
#ifndef VANTLE_LIB_TWOLEVEL_GRAMMAR_STORAGE_H
#define VANTLE_LIB_TWOLEVEL_GRAMMAR_STORAGE_H

#include <cstdint>
#include <cstdio>

#include "lib/twolevel/rule_types.h"

struct ALPH;
struct HEAP;
struct PROP;

// Bytes of one string-memory cell.
constexpr int32_t STRING_CELL_SIZE = 2040;

// The stage the grammar has reached (grammar_status).
constexpr int32_t GRAMMAR_NONE = 0;       // start, after a reset or release
constexpr int32_t GRAMMAR_PARSED = 1;     // a rule file has been read
constexpr int32_t GRAMMAR_ANALYSING = 2;  // analysis under way
constexpr int32_t GRAMMAR_COMPILED = 3;   // rules compiled
constexpr int32_t GRAMMAR_INSTALLED = 4;  // rules installed from a binary file
constexpr int32_t GRAMMAR_TESTABLE = 5;   // compiled or installed, test tables built

extern int32_t grammar_status;
extern int32_t grammar_error;  // set by the compiler's phases

// The compiler's switches (0 or 1), read through twol_settings(); each
// changes only through its setter.
struct TwolSettings {
  int32_t closed_sigma = 0;  // OTHER only when the grammar names it
  int32_t resolve = 1;       // resolve rule conflicts
  int32_t trace = 0;         // trace declarations and rules
};
const TwolSettings &twol_settings(void);
void set_closed_sigma_switch(int32_t on);
void set_resolve_switch(int32_t on);
void set_trace_switch(int32_t on);

// The grammar heaps, null until first made; reset_grammar_storage makes
// or empties them and free_grammar_storage frees them.
struct GrammarHeaps {
  HEAP *re = nullptr;       // "Regular expressions"
  HEAP *context = nullptr;  // "Contexts"
  HEAP *where = nullptr;    // "Where clauses"
  HEAP *rule = nullptr;     // "Rules"
  HEAP *subrule = nullptr;  // "Subrules"
  HEAP *strings = nullptr;  // "Strings"
};
const GrammarHeaps &grammar_heaps(void);

// The grammar's declarations and rules.
extern ALPH *grammar_alphabet;     // the Alphabet section
extern ALPH *restricted_alphabet;  // the Restricted section, or null
extern ALPH *diacritics_alphabet;  // the Diacritics section, or null
extern ALPH *diacritic_pairs;      // d:0 for each diacritic d, or null
extern RE_CELL *sets_list;         // set cells, chained through next
extern RE_CELL *definitions_list;  // definition cells, chained through next
extern RULE *rule_list;            // rules in file order
extern RULE *rule_list_tail;       // last rule of the list
extern int32_t rule_count;         // rules made
extern PROP *grammar_props;        // INFO properties, one per key, first-seen order
extern char *grammar_file_name;    // the file the grammar came from (owned), or null

// The analysis alphabets (made by the compiler, freed by free_analysis).
extern ALPH *feasible_pairs;
extern ALPH *set_names;
extern ALPH *definition_names;
extern ALPH *pair_patterns;

// Symbols every new grammar has (interned by reset_grammar_storage).
extern uint32_t boundary_symbol;       // "#"
extern uint32_t boundary_epsilon_pair;  // #:0
extern uint32_t boundary_dummy_pair;    // # over DUMMY_SYMBOL

// String memory.
void reset_string_mem(void);
// Room for n bytes (the caller counts the zero byte), never split across
// cells: in the current cell when it fits, else at the start of a fresh
// cell (the rest of the old one stays unused); a request above a cell's
// size gets a cell of its own. n below 1 is taken as 1.
char *alloc_string(int32_t n);
// A copy of text in the string memory.
char *copy_to_string_mem(const char *text);
// Characters of all texts stored (zero bytes not counted).
int64_t string_mem_chars(void);
// Bytes of the string memory: its heap and the cells of long texts.
int64_t string_mem_bytes(void);

// Grammar storage.
void reset_grammar_storage(void);
void free_grammar_storage(void);
void free_declarations(void);
void free_rules(RULE *rules);
void free_set_list(void);
void free_analysis(void);
void free_rule_nets(RULE *rules);

// The test tables (rule_tests.h) are made from a compiled grammar above
// this module and go with it: when made they hand in their release and
// their storage figures, which a reset or release of a testable grammar
// and the storage report use.
struct TestTableStorage {
  void (*release)(void);
  HEAP *(*configurations)(void);
  int64_t (*configuration_bytes)(void);  // of one configuration
  HEAP *(*tasks)(void);
  int64_t (*task_stack_bytes)(void);
  int64_t (*symbol_map_bytes)(void);
};
void set_test_table_storage(const TestTableStorage *storage);

// The storage report on stream (standard output in the program).
void print_storage(FILE *stream);

#endif
