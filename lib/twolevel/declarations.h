// The meaning of the rule file's sections, run from the parser's actions:
// the declaration alphabets, the set and definition cells, the INFO
// properties, the section flags and the final check of the grammar.
//
// Errors are written to standard output and counted in
// grammar_error_count; they never stop the reading. The count decides
// grammar_parse_failed when check_grammar runs at the end of the file.
#ifndef VANTLE_LIB_TWOLEVEL_DECLARATIONS_H
#define VANTLE_LIB_TWOLEVEL_DECLARATIONS_H

#include <cstdint>

#include "core/fat_string.h"
#include "lib/twolevel/rule_types.h"

struct ALPH;
struct OBJECT;

// Section flags (0 or 1), cleared by reset_declarations.
extern int32_t alphabet_declared;
extern int32_t restricted_declared;
extern int32_t diacritics_declared;
extern int32_t sets_declared;
extern int32_t definitions_declared;

// Section starts and registrations. The register functions take the
// section's alphabet (null for an empty section).
void declare_alphabet(void);
void register_alphabet(ALPH *alph);
void begin_restricted(void);
void register_restricted(ALPH *alph);
void begin_diacritics(void);
void declare_diacritics(ALPH *alph);
void declare_sets(void);
void begin_definitions(void);
void begin_rules(void);
void reset_declarations(void);

// A set cell from the parser's label vector; the cell owns its members and
// the name's label value holds a copy of them.
RE_CELL *make_set_def(uint32_t name);
// A definition cell with the definiens as its operand.
RE_CELL *make_definition(uint32_t name, RE_CELL *definiens);
void check_attention(ALPH *attention);
// The rule the parser has read (its center, contexts and where clause are
// in grammar_parser_state.h), appended to the rule list. A rule whose
// repetition counts ask for more than max_repetitions copies of an
// expression (nested counts multiply) is an error of the grammar, reported
// with the rule's name.
RULE *make_rule(char *name, ALPH *attention, int32_t op);
// Reports an error of the grammar when the cells ask for more than
// max_repetitions copies: what is "rule" or "definition", name its name.
void check_repetitions(RE_CELL *cells, const char *what, const char *name);

// The boundary error when the alphabet holds .#. itself (not as a side).
void check_boundary_declared(ALPH *alph);
// Marks: a symbol that plays no part yet becomes used; a pair marks its
// sides; an alphabet's pairs are marked themselves as well.
void mark_label_used(uint32_t label);
void mark_alph_labels(ALPH *alph);
void mark_definiens(RE_CELL *cells);
// The boundary in the center, suspicious context symbols and the where
// variables of one rule; 1 when a variable error was reported.
int check_rule_vars(RULE *rule);

// Keeps one value per key in grammar_props, in first-seen order: a key met
// again gets the new value in the old place. Takes the key and the value.
void rules_add_prop(FAT_STRING key, OBJECT *value);

// The final check; 1 when a rule's where clause had an error, else 0.
// Sets grammar_parse_failed from the error count and clears grammar_error.
int check_grammar(void);

// Writes "\n*** Error: %s.\n" on standard output and counts the error.
void grammar_error_message(const char *message);

#endif
