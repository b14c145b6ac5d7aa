// Feasible pairs, implied definitions and compiled definitions.
#include "lib/twolevel/analysis.h"

#include <cstring>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/label_values.h"
#include "lib/twolevel/re_to_net.h"

namespace {

using LabelList = vantle::PodArray<uint32_t>;

// Members of an alphabet in either form, in order.
void members_of(const ALPH *alph, LabelList &out) {
  // The list is emptied even for a null alphabet, so callers can loop over it without a test of
  // their own.
  out.clear();
  if (alph == nullptr) return;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) out.push(id);
}

void collect_alph(const ALPH *alph) {
  // The members are copied out first, so that no iterator is open on alph while collect_symbol
  // runs.
  LabelList labels{"INIT_LAB_VECTOR"};
  members_of(alph, labels);
  for (uint32_t label : labels) collect_symbol(label);
}

// Side 0 looks for symbol on the upper side, side 1 on the lower; other constrains the opposite
// side, and DUMMY_SYMBOL leaves it open. With a, a:b and b:a feasible, symbol a on side 0 with an
// open other side gives a and a:b. Matches are appended, never cleared, so that calls can add up.
void find_symbol_matches(uint32_t symbol, int side, uint32_t other, LabelList &matches) {
  LabelList feasible{"INIT_LAB_VECTOR"};
  members_of(feasible_pairs, feasible);
  for (uint32_t pair : feasible) {
    if (!pair_label_p(pair)) {
      // A plain label stands for the same symbol on both sides, so side plays no part, and a fixed
      // other side must be the symbol itself.
      if (pair == symbol && (other == DUMMY_SYMBOL || other == symbol)) matches.push(pair);
      continue;
    }
    const uint32_t mine = side == 0 ? upper_id(pair) : lower_id(pair);
    const uint32_t theirs = side == 0 ? lower_id(pair) : upper_id(pair);
    if (mine == symbol && (other == DUMMY_SYMBOL || theirs == other)) matches.push(pair);
  }
}

// Appends the feasible pairs whose given side is a member of set. A pair has one symbol on that
// side, so it is found for one member only; the counting in make_implied_pairs relies on this. A
// set that can't be used adds nothing, which its caller then sees as no match.
void find_alph_matches(uint32_t set, int side, uint32_t other, LabelList &matches) {
  RE_CELL *cell = find_set_cell(set);
  if (cell == nullptr) {
    report_error("find_alph_matches: Set not found: %d", static_cast<int>(set));
    return;
  }
  if (cell->alph == nullptr) {
    report_error("find_alph_matches: Shouldn't happen.");
    return;
  }
  // The loop below reads items as label ids, which holds only for the label form.
  if (cell->alph->type != ALPH_LABEL_FORM) {
    report_error("find_alph_matches: Unexpected ALPH type: %d", cell->alph->type);
    return;
  }
  for (int32_t i = 0; i < cell->alph->len; i++) find_symbol_matches(cell->alph->items[i], side, other, matches);
}

// An empty list gives the epsilon network, so a pattern already reported as unmatched still gets a
// value and the run goes on to the next one. The caller owns the network.
NETWORK *matches_fsm(const LabelList &matches) {
  if (matches.empty()) return label_fsm(EPSILON);
  ALPH *alph = lab_vector_to_alph(matches.data(), static_cast<int32_t>(matches.size()));
  NETWORK *net = alph_to_fsm(alph);
  free_alph(alph);
  return net;
}

// A side of a pattern as the error texts print it: nothing for an open side.
void print_side(uint32_t label) {
  if (label != DUMMY_SYMBOL) print_label(label, stdout, 1);
}

void print_pattern_label(uint32_t label) {
  if (!pair_label_p(label)) {
    label_out(label, 0);
    return;
  }
  if (upper_id(label) != DUMMY_SYMBOL) label_out(upper_id(label), 0);
  char_out(':');
  if (lower_id(label) != DUMMY_SYMBOL) label_out(lower_id(label), 0);
}

bool is_set(uint32_t label) { return sigma_member(set_names, label) != 0; }
bool is_definition(uint32_t label) { return sigma_member(definition_names, label) != 0; }

// The implied network of one pattern (null when none is made).
NETWORK *implied_net(uint32_t pattern) {
  // A plain pattern must name a set and stands for the pairs with both sides in it. For a set of a
  // and e, the pair a:e qualifies but a:b does not.
  if (!pair_label_p(pattern)) {
    if (!is_set(pattern)) {
      report_error("interpret_implied_defs: Not a set name: %d", static_cast<int>(pattern));
      return nullptr;
    }
    if (is_definition(pattern)) return report_illegal_pair(pattern, pattern, pattern, 1);
    return make_implied_pairs(pattern, 0, pattern);
  }
  // A side written "?" is open.
  const uint32_t upper = upper_id(pattern) == OTHER ? DUMMY_SYMBOL : upper_id(pattern);
  const uint32_t lower = lower_id(pattern) == OTHER ? DUMMY_SYMBOL : lower_id(pattern);
  // With both sides open every feasible pair matches. The conversion works on a copy, so freeing
  // the result leaves feasible_pairs intact.
  if (upper == DUMMY_SYMBOL && lower == DUMMY_SYMBOL) {
    ALPH *any = binary_to_label(copy_alphabet(feasible_pairs));
    NETWORK *net = alph_to_fsm(any);
    free_alph(any);
    return net;
  }
  // The definition test comes before the set test, so a name found in both lists is reported here
  // rather than expanded.
  if (upper == DUMMY_SYMBOL) {
    if (is_definition(lower)) return report_illegal_pair(pattern, lower, DUMMY_SYMBOL, 1);
    if (is_set(lower)) return make_implied_pairs(lower, 1, DUMMY_SYMBOL);
    return symbol_pattern_fsm(lower, 1, DUMMY_SYMBOL);
  }
  if (lower == DUMMY_SYMBOL) {
    if (is_definition(upper)) return report_illegal_pair(pattern, upper, DUMMY_SYMBOL, 0);
    if (is_set(upper)) return make_implied_pairs(upper, 0, DUMMY_SYMBOL);
    return symbol_pattern_fsm(upper, 0, DUMMY_SYMBOL);
  }
  // The lower side may be a set as well; make_implied_pairs then intersects the two.
  if (is_set(upper)) {
    if (is_definition(lower)) return report_illegal_pair(pattern, lower, upper, 1);
    return make_implied_pairs(upper, 0, lower);
  }
  // The upper side is no set at this point, so it serves as the one fixed symbol opposite the
  // lower set.
  if (is_set(lower)) {
    if (is_definition(upper)) return report_illegal_pair(pattern, upper, lower, 0);
    return make_implied_pairs(lower, 1, upper);
  }
  // Two fixed symbols are a concrete pair, not a pattern. The null result makes
  // interpret_implied_defs set no network for it.
  report_error("interpret_implied_defs: Shouldn't happen");
  return nullptr;
}

}  // namespace

void twol_sigma_out(ALPH *alph, FILE *stream, int indent) {
  LabelList labels{"INIT_LAB_VECTOR"};
  members_of(alph, labels);
  for (uint32_t label : labels) {
    label_out(label, 1);
    flush_word_out(stream, indent, 72);
  }
}

// Rebuilds feasible_pairs and pair_patterns from nothing. It must run before
// interpret_implied_defs, which matches the patterns against the feasible pairs collected here.
void make_feasible_pairs(void) {
  reset_label_alph(&feasible_pairs);
  reset_label_alph(&pair_patterns);
  collect_alph(grammar_alphabet);
  collect_alph(restricted_alphabet);
  collect_alph(diacritic_pairs);
  re_collect(definitions_list);
  collect_rule_symbols();
  // The clash test needs BOUNDARY_SYMBOL still in the set, so its removal comes last; it is
  // removed after an error too.
  if (sigma_member(feasible_pairs, BOUNDARY_SYMBOL)) {
    // "#:" is never feasible itself (an open side makes a pattern): its
    // use shows as a pattern.
    if (sigma_member(feasible_pairs, boundary_epsilon_pair) || sigma_member(feasible_pairs, boundary_dummy_pair) ||
        sigma_member(pair_patterns, boundary_dummy_pair)) {
      printf("\n*** Error: Sorry. The convention of using ");
      printf(".#. to mark the start or\n");
      printf("the end of a string is not compatible with ");
      printf("having #:0 or #: as symbols\n");
      printf("because they were previously used for the ");
      printf("same purpose as .#. is now.\n");
      printf("Please use ## as a compound boundary in ");
      printf("in the lexicon instead of #.\n");
      grammar_error = 1;
    }
    feasible_pairs = sigma_remove_from(feasible_pairs, BOUNDARY_SYMBOL);
  }
  if (!twol_settings().closed_sigma) feasible_pairs = sigma_add_to(OTHER, feasible_pairs);
  if (twol_settings().trace) {
    end_line_out(72, stdout);
    printf("Feasible Pairs\n");
    spaces_out(2);
    twol_sigma_out(feasible_pairs, stdout, 2);
    char_out(';');
    flush_word_out(stdout, 2, 72);
    end_line_out(72, stdout);
    wait_for_return();
  }
}

// When "#:" is used as a pattern but no feasible pair has # on its upper side, #:0 is added so
// that the pattern has a realization. A plain #, or any pair such as #:x, is enough to leave the
// set unchanged.
void default_boundary_pair(void) {
  if (!sigma_member(pair_patterns, boundary_dummy_pair)) return;
  if (sigma_member(feasible_pairs, boundary_epsilon_pair) || sigma_member(feasible_pairs, boundary_symbol)) return;
  LabelList feasible{"INIT_LAB_VECTOR"};
  members_of(feasible_pairs, feasible);
  for (uint32_t pair : feasible)
    if (pair_label_p(pair) && upper_id(pair) == boundary_symbol) return;
  feasible_pairs = sigma_add_to(boundary_epsilon_pair, feasible_pairs);
}

// The pair is printed as upper:lower whichever side was searched: set V on side 1 with an open
// upper side shows as ":V".
void report_no_realizations(uint32_t symbol, uint32_t other, int side) {
  printf("Error: No realizations for \"");
  if (side == 0) {
    print_side(symbol);
    putchar(':');
    print_side(other);
  } else {
    print_side(other);
    putchar(':');
    print_side(symbol);
  }
  printf("\".\n");
  grammar_error = 1;
}

// Here name is the offending definition and side tells where it stands in the printed pair. The
// epsilon network returned gives the pattern a value although grammar_error is set.
NETWORK *report_illegal_pair(uint32_t label, uint32_t name, uint32_t other, int side) {
  (void)label;
  const char *name_text = make_re_name(name);
  const char *other_text = other == DUMMY_SYMBOL ? "" : make_re_name(other);
  printf("Error: \"");
  if (side == 0)
    printf("%s:%s", name_text, other_text);
  else
    printf("%s:%s", other_text, name_text);
  printf("\" is an illegal pair because ");
  printf("\"%s\" defined as a context.\n", name_text);
  grammar_error = 1;
  return label_fsm(EPSILON);
}

NETWORK *symbol_pattern_fsm(uint32_t symbol, int side, uint32_t other) {
  LabelList matches{"INIT_LAB_VECTOR"};
  find_symbol_matches(symbol, side, other, matches);
  if (matches.empty()) report_no_realizations(symbol, other, side);
  return matches_fsm(matches);
}

// When other is a set too, the result is the intersection of two searches: pairs with set on side,
// and pairs with other on the opposite side. For a:b found by both, the count reaches 2; a pair
// found by one search stays at 1 and is dropped.
NETWORK *make_implied_pairs(uint32_t set, int side, uint32_t other) {
  LabelList matches{"INIT_LAB_VECTOR"};
  if (is_set(other)) {
    find_alph_matches(set, side, DUMMY_SYMBOL, matches);
    find_alph_matches(other, 1 - side, DUMMY_SYMBOL, matches);
    // A pair found from both sides is counted twice.
    vantle::PodArray<int32_t> counts{"make_implied_pairs"};
    for (uint32_t label : matches) {
      // Counts are indexed by label id, so the array grows to the largest id met, with new slots
      // at zero.
      if (label >= counts.size()) counts.resize_zeroed(label + 1);
      counts[label]++;
    }
    LabelList both{"INIT_LAB_VECTOR"};
    for (uint32_t label : matches) {
      // The loop runs over matches, so a pair that qualifies is pushed at both of its occurrences.
      if (counts[label] == 2) both.push(label);
    }
    matches.clear();
    for (uint32_t label : both) matches.push(label);
  } else {
    find_alph_matches(set, side, other, matches);
  }
  if (matches.empty()) report_no_realizations(set, other, side);
  return matches_fsm(matches);
}

void interpret_implied_defs(void) {
  // This may add to feasible_pairs, so it has to come before any pattern is matched.
  default_boundary_pair();
  LabelList patterns{"INIT_LAB_VECTOR"};
  members_of(pair_patterns, patterns);  // increasing ids
  if (twol_settings().trace) printf("\nImplied Definitions\n");
  for (uint32_t pattern : patterns) {
    if (twol_settings().trace) {
      string_out("  ");
      print_pattern_label(pattern);
      string_out(" = ");
      flush_word_out(stdout, 2, 72);
    }
    NETWORK *net = implied_net(pattern);
    // A pattern without a network keeps whatever value it had. The trace below still reads net, so
    // set_label_net must leave it alive.
    if (net != nullptr) set_label_net(pattern, net);
    if (twol_settings().trace) {
      if (net != nullptr) twol_sigma_out(net->labels, stdout, 4);
      char_out(';');
      flush_word_out(stdout, 4, 72);
      end_line_out(72, stdout);
    }
  }
  if (twol_settings().trace && !patterns.empty()) wait_for_return();
}

void compile_definitions(void) {
  if (definitions_list == nullptr) return;
  end_line_out(72, stdout);
  string_out("Compiling definitions:");
  flush_word_out(stdout, 0, 72);
  end_line_out(72, stdout);
  spaces_out(1);
  // Definitions are compiled in list order, and each value is set before the next one is compiled.
  for (RE_CELL *definition = definitions_list; definition != nullptr; definition = definition->next) {
    print_quoted(re_text(definition));
    NETWORK *net = re_to_net(definition->args);
    // Clearing the cell's pointer leaves a single owner, so that releasing the expression can't
    // take the network away from the name.
    if (definition->args != nullptr) definition->args->net = nullptr;  // the name's value owns it
    if (net != nullptr) set_label_net(static_cast<uint32_t>(definition->id), net);
  }
  end_line_out(72, stdout);
}

uint32_t name_to_label(const char *name) {
  if (strcmp(name, "0") == 0) return EPSILON;
  if (strcmp(name, "?") == 0) return OTHER;
  // One leading % is dropped, which makes the special names writable as ordinary symbols: "%0" is
  // the symbol 0, not EPSILON, and "%%" is the symbol %. A lone "%" stays as it is. The tests
  // above must come first, or "%0" would turn into EPSILON.
  if (name[0] == '%' && name[1] != '\0') name++;
  uint32_t id = NO_LABEL;
  intern_thin_symbol(&id, name);
  return id;
}

void set_fileinfo_encoding(int mode, FSM_CONTEXT *context) {
  // Any mode other than 1 selects 2, and input and output always get the same encoding.
  const int32_t encoding = mode == 1 ? 1 : 2;
  set_encodings({.in = encoding, .out = encoding}, context);
}
