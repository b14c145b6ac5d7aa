// Section semantics of the rule file: flags, declaration alphabets, sets,
// definitions, INFO properties and the final count of errors.
#include "tools/twolevel/declarations.h"

#include <cstdio>

#include "core/alph.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/props.h"
#include "tools/twolevel/grammar_parser_state.h"
#include "tools/twolevel/grammar_storage.h"
#include "tools/twolevel/label_values.h"

// Carries out the sections of a rule file as they are read. The function that opens a section
// reports a repetition, prints the phase and clears the label vector or the list the section
// fills; a register function then stores the finished alphabet and sets the section's flag. Errors
// are printed and counted without stopping the work, and check_grammar turns the count into
// grammar_parse_failed. The flags outlive a single rule file, so reset_declarations has to clear
// them before the next one.
int32_t alphabet_declared = 0;
int32_t restricted_declared = 0;
int32_t diacritics_declared = 0;
int32_t sets_declared = 0;
int32_t definitions_declared = 0;

void grammar_error_message(const char *message) {
  printf("\n*** Error: %s.\n", message);
  grammar_error_count++;
}

namespace {

// Only reports and counts: the caller carries on with the repeated section as with a first one.
void repeated_section(int32_t declared, const char *message) {
  if (declared) grammar_error_message(message);
}

// A section's alphabet replaces the one a repeated section declared.
void register_section(ALPH *&held, ALPH *alph, int32_t &declared) {
  // Registering the alphabet already held must not free it, since the same pointer is stored again
  // on the next line.
  if (held != nullptr && held != alph && held->live) free_alph(held);
  held = alph;
  declared = 1;
  if (alph != nullptr) declaration_hook(alph);
}

}  // namespace

void declare_alphabet(void) {
  repeated_section(alphabet_declared, "Multiple Alphabet declarations");
  end_line_out(72, stdout);
  print_phase("Alphabet");
  reset_label_vector();
  set_trace_hooks();
  grammar_error_count = 0;
}

void register_alphabet(ALPH *alph) { register_section(grammar_alphabet, alph, alphabet_declared); }

void begin_restricted(void) {
  repeated_section(restricted_declared, "Multiple Restrictions declarations");
  print_phase("Restricted");
  reset_label_vector();
}

void register_restricted(ALPH *alph) { register_section(restricted_alphabet, alph, restricted_declared); }

void begin_diacritics(void) {
  repeated_section(diacritics_declared, "Multiple Diacritics declarations");
  print_phase("Diacritics");
  reset_label_vector();
}

void declare_diacritics(ALPH *alph) { register_section(diacritics_alphabet, alph, diacritics_declared); }

void declare_sets(void) {
  repeated_section(sets_declared, "Multiple Sets declarations");
  print_phase("Sets");
  reset_label_vector();
  list_head = list_tail = nullptr;
}

void begin_definitions(void) {
  repeated_section(definitions_declared, "Multiple Definitions declarations");
  print_phase("Definitions");
  list_head = list_tail = nullptr;
}

void begin_rules(void) {
  clear_used_label_marks();
  print_phase("Rules");
  if (!trace_switch) {
    end_line_out(72, stdout);
    string_out("  ");
  }
  where_variables = nullptr;
  where_mode = 0;
}

void reset_declarations(void) {
  // A flag left set would make the next rule file's first section of that kind count as a
  // repetition.
  alphabet_declared = restricted_declared = diacritics_declared = 0;
  sets_declared = definitions_declared = 0;
  end_line_out(72, stdout);
  fflush(stdout);
}

RE_CELL *make_set_def(uint32_t name) {
  RE_CELL *cell = make_re_cell(RE_SET, static_cast<int32_t>(name), make_re_name(name));
  cell->alph = label_vector_alph();
  set_hook(cell);
  // The label gets a copy, so that it and the cell each have their own alphabet. The copy is made
  // after set_hook and so takes in whatever the hook changed in the cell's.
  set_label_alph(name, copy_alphabet(cell->alph));
  return cell;
}

RE_CELL *make_definition(uint32_t name, RE_CELL *definiens) {
  RE_CELL *cell = make_re_cell(RE_DEFINITION, static_cast<int32_t>(name), make_re_name(name));
  cell->args = definiens;
  definition_hook(cell);
  // Unlike a set's alphabet, the definiens is handed on as the same pointer the cell holds, not as
  // a copy.
  set_label_definiens(name, definiens);
  return cell;
}

void check_attention(ALPH *attention) {
  if (attention == nullptr) return;
  if (diacritics_alphabet == nullptr) grammar_error_message("Attention clause is meaningless without diacritics.");
}

// Takes over key and value. The walk holds the address of the link, so a new property goes at the
// end and an empty list needs no special case. Adding A, B and then A again leaves two properties,
// A still first with its new value.
void rules_add_prop(FAT_STRING key, OBJECT *value) {
  PROP **link = &grammar_props;
  for (; *link != nullptr; link = &(*link)->next) {
    if (fat_strcmp((*link)->key, key) == 0) {
      free_typed_object((*link)->value);
      (*link)->value = value;
      // The property found keeps its own equal key, so the one passed in is no longer needed.
      free_name_string(key);
      return;
    }
  }
  auto *prop = static_cast<PROP *>(vantle_calloc(1, sizeof(PROP), "RULES_ADD_PROP"));
  prop->key = key;
  prop->value = value;
  *link = prop;
}

// The return value is 0 even with errors; the outcome is in grammar_parse_failed, which is 1 for
// any count above 0.
int check_grammar(void) {
  if (grammar_error_count == 1)
    printf("\n1 error found.\n");
  else if (grammar_error_count > 1)
    printf("\n%d errors found.\n", grammar_error_count);
  grammar_parse_failed = grammar_error_count > 0 ? 1 : 0;
  grammar_error = 0;
  return 0;
}
