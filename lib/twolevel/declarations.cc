// Section semantics of the rule file: flags, declaration alphabets, sets,
// definitions, INFO properties and the final count of errors.
#include "lib/twolevel/declarations.h"

#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/props.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/label_values.h"
#include "lib/twolevel/rule_records.h"

// Gives meaning to the sections of a rule file as they are read: each section start reports a
// repeat and resets parser state, then alphabets are taken over and sets, definitions and rules
// become cells. A symbol met along the way is marked used in the label value table, which lets a
// later set or definition of the same name be caught. The marks matter up to the rules, where
// begin_rules clears them. Errors are counted and reading goes on; check_grammar must run last,
// since it turns the count into grammar_parse_failed.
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

// Only reports; the caller carries on, so a repeated section is still read in full.
void repeated_section(int32_t declared, const char *message) {
  if (declared) grammar_error_message(message);
}

// A label that already holds a set, a definition or a mark is left alone, so that marking cannot
// cost a name its real value.
void mark_unused(uint32_t label) {
  if (label_value_kind(label) == LABEL_VALUE_NONE) set_label_mark(label, LABEL_VALUE_USED);
}

// Every member of a set is used (a pair through its sides).
void mark_alph_members(ALPH *alph) {
  if (alph == nullptr) return;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) mark_label_used(label);
}

// A section's alphabet replaces the one a repeated section declared.
void register_section(ALPH *&held, ALPH *alph, int32_t &declared) {
  // The same alphabet may be registered again, and freeing it then would leave held pointing at
  // freed memory.
  if (held != nullptr && held != alph && held->live) free_alph(held);
  held = alph;
  if (alph != nullptr) check_boundary_declared(alph);
  // An empty section passes null and still counts as declared, so a second one is reported.
  declared = 1;
  mark_alph_labels(alph);
  if (alph != nullptr) declaration_hook(alph);
}

// The value a defined name is about to get must find the name unused.
void check_defined_name(uint32_t name, const char *text) {
  // A mark means the name stood somewhere earlier as a plain symbol; any other value means it was
  // already a set or definition. The callers store the new value after either error.
  const int32_t kind = label_value_kind(name);
  if (kind == LABEL_VALUE_NONE) return;
  grammar_error_count++;
  if (kind == LABEL_VALUE_USED)
    printf("\n*** Error: \"%s\" used before it is defined.\n", text);
  else
    printf("\n*** Error: Multiple definitions for \"%s\".\n", text);
}

// The label of a written name in the current map, or false when the name
// is no symbol yet (nothing can use it then).
bool existing_name_label(const char *name, uint32_t *label) {
  const size_t length = strlen(name);
  if (length == 0) {
    *label = EPSILON;
    return true;
  }
  const auto byte = static_cast<unsigned char>(name[0]);
  // A single byte in this range is its own label: "a" gives 97 without a lookup.
  if (length == 1 && byte >= 2 && byte <= 127) {
    *label = byte;
    return true;
  }
  // Zero means found. Longer names, and single bytes outside 2 to 127, have to be in the label map
  // already.
  return find_symbol_id(thin_to_fat_shared(name), label) == 0;
}

bool symbol_in_contexts_p(RULE *rule, uint32_t label) {
  for (CONTEXT *context = rule->contexts; context != nullptr; context = context->next)
    if (var_in_re_p(label, context->left) || var_in_re_p(label, context->right)) return true;
  return false;
}

const char *const kSuspicious[2] = {".#", "#."};

// These are warnings: grammar_error_count stays as it is, so they cannot fail the parse. A name
// that is no symbol yet is skipped without walking the definitions.
void check_definition_symbols(void) {
  for (const char *name : kSuspicious) {
    uint32_t label = 0;
    if (!existing_name_label(name, &label)) continue;
    for (RE_CELL *definition = definitions_list; definition != nullptr; definition = definition->next) {
      if (!var_in_re_p(label, definition->args)) continue;
      printf("*** Warning: Suspicious symbol, \"%s\" ", name);
      printf("in definition \"%s\".\n", re_text(definition));
      printf("    Should it be \".#.\" instead?\n");
    }
  }
}

// The where-clause variables of one rule (see check_rule_vars).
int check_where_variables(RULE *rule) {
  int failed = 0;
  RE_CELL *variables = rule->where == nullptr ? nullptr : rule->where->variables;
  for (RE_CELL *v = variables; v != nullptr; v = v->next) {
    const auto label = static_cast<uint32_t>(v->id);
    if (!var_in_re_p(label, rule->center) && !symbol_in_contexts_p(rule, label)) {
      printf("*** Error: Variable \"%s\" doesn't ", re_text(v));
      printf("occur in rule\n    \"%s\".\n", rule->name);
      grammar_error_count++;
      failed = 1;
    }
    bool v_later = true;  // v comes after the w being looked at
    for (RE_CELL *w = variables; w != nullptr; w = w->next) {
      if (w == v) v_later = false;
      // Each pair of equal names is reported once, at the later one. For variables x, y, x the
      // first x meets itself before the third entry and stays silent; the third meets the first
      // while v_later is still true.
      if (w != v && w->id == v->id && v_later) {
        printf("*** Error: Variable \"%s\" is ", re_text(v));
        printf("multiply defined in rule\n    \"%s\".\n", rule->name);
        grammar_error_count++;
        failed = 1;
      }
      // This test includes w == v, so a variable listed among its own values is caught too.
      // Expansion substitutes one variable after another, so a value that is itself a variable
      // could be replaced in its turn.
      if (w->alph != nullptr) {
        ALPH_ITERATOR it;
        start_alph_iterator(&it, w->alph);
        for (uint32_t value = next_alph_item(&it); value != NO_LABEL; value = next_alph_item(&it)) {
          if (value != label) continue;
          printf("*** Error: In rule \"%s\"\n", rule->name);
          printf("   variable \"%s\" occurs as ", re_text(v));
          printf("value of variable \"%s\".\n", re_text(w));
          grammar_error_count++;
          failed = 1;
        }
      }
    }
    // A pair has room for one symbol on each side, and substitute puts the value on the variable's
    // side, so a variable used inside a pair can take single symbols only.
    bool in_pair = var_in_pair_p(label, rule->center) != 0;
    for (CONTEXT *c = rule->contexts; !in_pair && c != nullptr; c = c->next)
      in_pair = var_in_pair_p(label, c->left) || var_in_pair_p(label, c->right);
    if (in_pair && v->alph != nullptr) {
      ALPH_ITERATOR it;
      start_alph_iterator(&it, v->alph);
      for (uint32_t value = next_alph_item(&it); value != NO_LABEL; value = next_alph_item(&it)) {
        if (!pair_label_p(value)) continue;
        printf("*** Error: In rule \"%s\"\n", rule->name);
        printf("    variable \"%s\" occurs in a ", re_text(v));
        printf("symbol pair. Therefore,\n");
        printf("    it cannot range over \"");
        trace_label(value);
        printf("\" -- another symbol pair.\n");
        grammar_error_count++;
        failed = 1;
      }
    }
  }
  return failed;
}

}  // namespace

void check_boundary_declared(ALPH *alph) {
  if (alph == nullptr || !sigma_member(alph, BOUNDARY_SYMBOL)) return;
  grammar_error_message("'.#.' means the start or the end of a string");
  printf("It is legal only in the context part of a rule.\n");
}

void mark_label_used(uint32_t label) {
  if (pair_label_p(label)) {
    mark_unused(upper_id(label));
    mark_unused(lower_id(label));
  } else {
    mark_unused(label);
  }
}

void mark_alph_labels(ALPH *alph) {
  if (alph == nullptr) return;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) {
    mark_label_used(label);
    // For a pair, mark_label_used reached only the two sides; this marks the pair label. For a
    // single symbol the mark is already there and the call changes nothing.
    mark_unused(label);
  }
}

void mark_definiens(RE_CELL *cells) {
  vantle::PodArray<RE_CELL *> stack{"mark_definiens"};
  if (cells != nullptr) stack.push(cells);
  while (!stack.empty()) {
    for (RE_CELL *cell = stack.pop(); cell != nullptr; cell = cell->next) {
      if (cell->kind == RE_OPERATOR) {
        if (cell->args != nullptr) stack.push(cell->args);
      } else if (cell->kind == RE_SYMBOL) {
        mark_label_used(static_cast<uint32_t>(cell->id));
      } else if (cell->kind != RE_NUMBER) {
        report_error("mark_definiens: Invalid type: %d", cell->kind);
      }
    }
  }
}

int check_rule_vars(RULE *rule) {
  if (var_in_re_p(BOUNDARY_SYMBOL, rule->center)) {
    grammar_error_message("'.#.' means the start or the end of a string");
    printf("In rule \"%s\" it occurs in the center part ", rule->name);
    printf("of the rule.\n");
  }
  for (const char *name : kSuspicious) {
    uint32_t label = 0;
    if (!existing_name_label(name, &label) || !symbol_in_contexts_p(rule, label)) continue;
    printf("*** Warning: Suspicious symbol, \"%s\" ", name);
    printf("in rule \n    \"%s\". \n", rule->name);
    printf("    Should it be \".#.\" instead?\n");
  }
  return check_where_variables(rule);
}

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

void declare_diacritics(ALPH *alph) {
  if (diacritic_pairs != nullptr && diacritic_pairs->live) free_alph(diacritic_pairs);
  diacritic_pairs = nullptr;
  if (alph != nullptr) {
    vantle::PodArray<uint32_t> pairs{"declare_diacritics"};
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alph);
    for (uint32_t d = next_alph_item(&it); d != NO_LABEL; d = next_alph_item(&it)) {
      uint32_t pair = d;
      // Each diacritic is paired with EPSILON on the lower side, so X and Y yield X:0 and Y:0.
      intern_label_pair(d, EPSILON, &pair);
      pairs.push(pair);
    }
    diacritic_pairs = lab_vector_to_alph(pairs.data(), static_cast<int32_t>(pairs.size()));
  }
  register_section(diacritics_alphabet, alph, diacritics_declared);
}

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
  // The marks must be gone before expand_sets runs: it treats a plain set member that still has a
  // label value as an internal error.
  clear_used_label_marks();
  print_phase("Rules");
  if (!twol_settings().trace) {
    end_line_out(72, stdout);
    string_out("  ");
  }
  where_variables = nullptr;
  where_mode = 0;
}

void reset_declarations(void) {
  alphabet_declared = restricted_declared = diacritics_declared = 0;
  sets_declared = definitions_declared = 0;
  end_line_out(72, stdout);
  flush_output(stdout);
}

RE_CELL *make_set_def(uint32_t name) {
  RE_CELL *cell = make_re_cell(RE_SET, static_cast<int32_t>(name), make_re_name(name));
  cell->alph = label_vector_alph();
  check_boundary_declared(cell->alph);
  set_hook(cell);
  // Marking comes before the name check, so a set that lists its own name, not defined before,
  // finds it marked and is reported as used before it is defined.
  mark_alph_members(cell->alph);
  check_defined_name(name, re_text(cell));
  // expand_sets later frees the cell's alphabet, which the separate copy in the value table
  // survives.
  set_label_alph(name, copy_alphabet(cell->alph));
  return cell;
}

RE_CELL *make_definition(uint32_t name, RE_CELL *definiens) {
  RE_CELL *cell = make_re_cell(RE_DEFINITION, static_cast<int32_t>(name), make_re_name(name));
  cell->args = definiens;
  definition_hook(cell);
  mark_definiens(definiens);
  check_defined_name(name, re_text(cell));
  check_repetitions(definiens, "definition", re_text(cell));
  set_label_definiens(name, definiens);
  return cell;
}

void check_attention(ALPH *attention) {
  if (attention == nullptr) return;
  // Without declared diacritics each symbol would fail the test below, so one error stands for
  // them all.
  if (diacritics_alphabet == nullptr) {
    grammar_error_message("Attention clause is meaningless without diacritics.");
    return;
  }
  ALPH_ITERATOR it;
  start_alph_iterator(&it, attention);
  for (uint32_t symbol = next_alph_item(&it); symbol != NO_LABEL; symbol = next_alph_item(&it)) {
    if (sigma_member(diacritics_alphabet, symbol)) continue;
    grammar_error_message("Bad Attention clause.");
    putchar('\'');
    print_label(symbol, stdout, 0);
    printf("' was not declared as a diacritic.\n");
  }
}

RULE *make_rule(char *name, ALPH *attention, int32_t op) {
  WHERE_CLAUSE *where = nullptr;
  if (where_variables != nullptr) {
    where = static_cast<WHERE_CLAUSE *>(cell_alloc(grammar_heaps().where));
    if (where == nullptr) not_enough_memory("MAKE_RULE");
    where->variables = where_variables;
    where->mode = where_mode;
    // The where variables now belong to this rule. If the parser's chain still starts with them,
    // it is dropped so that later cells are not linked behind them.
    if (list_head == where_variables) list_head = list_tail = nullptr;
    // Otherwise the next rule without a where clause would inherit these variables.
    where_variables = nullptr;
  }
  auto *rule = static_cast<RULE *>(cell_alloc(grammar_heaps().rule));
  if (rule == nullptr) not_enough_memory("MAKE_RULE");
  *rule = RULE{};
  rule->name = name;
  rule->attention = attention;
  rule->op = op;
  rule->center = current_center;
  rule->contexts = context_head;
  rule->where = where;
  rule->serial = ++rule_count;
  if (rule_list == nullptr)
    rule_list = rule;
  else
    rule_list_tail->next = rule;
  rule_list_tail = rule;
  check_attention(attention);
  rule_hook(rule);
  check_repetitions(rule->center, "rule", name);
  for (CONTEXT *context = rule->contexts; context != nullptr; context = context->next) {
    // The two sides are measured apart from each other and from the center, so each may use the
    // full max_repetitions.
    check_repetitions(context->left, "rule", name);
    check_repetitions(context->right, "rule", name);
  }
  return rule;
}

void check_repetitions(RE_CELL *cells, const char *what, const char *name) {
  if (repetitions_asked(cells) <= max_repetitions) return;
  // The name is cut at 200 bytes and the rest of the text, with "definition" and a 20-character
  // number, adds about 80, so the message fits.
  char message[400];
  snprintf(message, sizeof message, "In %s \"%.200s\", repetition counts ask for more than %lld copies", what, name,
           static_cast<long long>(max_repetitions));
  grammar_error_message(message);
}

void rules_add_prop(FAT_STRING key, OBJECT *value) {
  // link holds the address of the pointer to the current entry. When no key matches it ends at the
  // final null pointer, so appending works the same for an empty list.
  PROP **link = &grammar_props;
  for (; *link != nullptr; link = &(*link)->next) {
    if (fat_strcmp((*link)->key, key) == 0) {
      free_typed_object((*link)->value);
      (*link)->value = value;
      // The entry keeps its own key, so the one passed in is no longer needed.
      free_name_string(key);
      return;
    }
  }
  auto *prop = static_cast<PROP *>(vantle_calloc(1, sizeof(PROP), "RULES_ADD_PROP"));
  prop->key = key;
  prop->value = value;
  *link = prop;
}

int check_grammar(void) {
  check_definition_symbols();
  int failed = 0;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
    if (check_rule_vars(rule)) failed = 1;
  if (grammar_error_count == 1)
    printf("\n1 error found.\n");
  else if (grammar_error_count > 1)
    printf("\n%d errors found.\n", grammar_error_count);
  grammar_parse_failed = grammar_error_count > 0 ? 1 : 0;
  // expand_where gives up on a rule while grammar_error is set, so a flag left over from reading
  // would block the expansion.
  grammar_error = 0;
  return failed;
}
