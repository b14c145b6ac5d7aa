// The rule-file reader on any text: scanner, parser and section actions,
// with the grammar storage reset per input. The first byte picks the
// encoding and the trace switch; the rest is the file. Whatever the text,
// the parse gives 0, 1 or 2 with a consistent grammar (rules numbered in
// order, every text present), the rules lay out through the trace, the
// next file reads normally, and a reset gives back every alphabet the
// grammar held. A file that reads without errors is then expanded,
// analysed and its definitions compiled, as far as each phase lets the
// next one run (where clauses and repetition counts small enough to
// finish), and the reset gives back every network as well.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/heap.h"
#include "fuzz/fuzz_support.h"
#include "tools/twolevel/analysis.h"
#include "tools/twolevel/expansion.h"
#include "tools/twolevel/grammar_parser.h"
#include "tools/twolevel/grammar_parser_state.h"
#include "tools/twolevel/grammar_scanner.h"
#include "tools/twolevel/grammar_storage.h"
#include "tools/twolevel/rule_records.h"

namespace {

int ParseBytes(const char *bytes, size_t size) {
  reset_grammar_storage();
  FILE *file = size == 0 ? fopen("/dev/null", "r") : fmemopen(const_cast<char *>(bytes), size, "r");
  if (file == nullptr) abort();
  grammar_restart(file);
  const int result = grammar_parse();
  fclose(file);
  return result;
}

void CheckCell(RE_CELL *cell) {
  FUZZ_CHECK(cell != nullptr);
  FUZZ_CHECK(cell->text != nullptr);
}

void CheckGrammar() {
  int32_t serial = 0;
  RULE *last = nullptr;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    FUZZ_CHECK(rule->serial == ++serial);
    FUZZ_CHECK(rule->name != nullptr);
    CheckCell(rule->center);
    FUZZ_CHECK(rule->contexts != nullptr);
    for (CONTEXT *context = rule->contexts; context != nullptr; context = context->next) {
      CheckCell(context->left);
      CheckCell(context->right);
    }
    if (rule->where != nullptr)
      for (RE_CELL *variable = rule->where->variables; variable != nullptr; variable = variable->next)
        FUZZ_CHECK(variable->kind == RE_FREE_VARIABLE || variable->kind == RE_CENTER_VARIABLE);
    trace_rule(rule);
    last = rule;
  }
  FUZZ_CHECK(serial == rule_count);
  FUZZ_CHECK(last == rule_list_tail || rule_list == nullptr);
}

// The largest number of cases a where clause can give (a lone value may
// name a set, so it counts as the largest set).
double WhereCases() {
  int32_t largest_set = 1;
  for (RE_CELL *set = sets_list; set != nullptr; set = set->next)
    if (set->alph != nullptr && set->alph->len > largest_set) largest_set = set->alph->len;
  double worst = 1;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    if (rule->where == nullptr) continue;
    double cases = 1;
    for (RE_CELL *variable = rule->where->variables; variable != nullptr; variable = variable->next) {
      const int32_t values = variable->alph == nullptr ? 0 : variable->alph->len;
      cases *= values == 1 ? largest_set : values;
    }
    if (cases > worst) worst = cases;
  }
  return worst;
}

// The largest repetition count in the definitions.
int32_t LargestCount() {
  int32_t largest = 0;
  RE_CELL *stack[4096];
  int depth = 0;
  for (RE_CELL *definition = definitions_list; definition != nullptr; definition = definition->next) {
    if (definition->args == nullptr) continue;
    stack[depth++] = definition->args;
    while (depth > 0) {
      for (RE_CELL *cell = stack[--depth]; cell != nullptr; cell = cell->next) {
        if (cell->kind == RE_NUMBER && cell->id > largest) largest = cell->id;
        if (cell->kind == RE_OPERATOR && cell->args != nullptr) {
          if (depth == 4096) return INT32_MAX;
          stack[depth++] = cell->args;
        }
      }
    }
  }
  return largest;
}

void RunPhases() {
  if (WhereCases() > 512) return;
  grammar_error = 0;
  collect_set_and_def_names();
  expand_sets(sets_list);
  make_subrules();
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) FUZZ_CHECK(rule->subrules != nullptr);
  if (grammar_error) return;
  make_feasible_pairs();
  FUZZ_CHECK(!sigma_member(feasible_pairs, BOUNDARY_SYMBOL));
  FUZZ_CHECK(closed_sigma_switch || sigma_member(feasible_pairs, OTHER));
  interpret_implied_defs();
  if (grammar_error || LargestCount() > 16) return;
  compile_definitions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz::QuietStandardStreams()) return 0;
  fuzz::Start();
  PAIR_SIGMA = 1;
  if (size == 0) return 0;
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  set_char_encoding((mode & 1) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8, &fsm_context);
  trace_switch = (mode >> 1) & 1;
  reset_grammar_storage();
  const int64_t alphabets_before = fuzz::LiveHeapCells({"Alphabets"});
  const int64_t networks_before = fuzz::LiveHeapCells({"Networks", "States", "Arcs"});
  const auto bytes = fuzz::ExactBytes(in.Rest());
  const int result = ParseBytes(reinterpret_cast<const char *>(bytes.get()), size - 1);
  FUZZ_CHECK(result == 0 || result == 1 || result == 2);
  if (grammar_status == GRAMMAR_PARSED) {
    FUZZ_CHECK(result != 2);
    FUZZ_CHECK(rule_count > 0);
    CheckGrammar();
    trace_switch = 0;  // the analysis trace would wait for a key
    if (result == 0 && !grammar_parse_failed) RunPhases();
  } else {
    FUZZ_CHECK(grammar_status == GRAMMAR_NONE);
    FUZZ_CHECK(result != 0);
  }
  reset_grammar_storage();
  FUZZ_CHECK(fuzz::LiveHeapCells({"Alphabets"}) == alphabets_before);
  FUZZ_CHECK(fuzz::LiveHeapCells({"Networks", "States", "Arcs"}) == networks_before);
  // The next file reads normally.
  static const char kGood[] = "Alphabet a b ; Rules \"r\" a <= _ b ;";
  trace_switch = 0;
  FUZZ_CHECK(ParseBytes(kGood, sizeof kGood - 1) == 0);
  FUZZ_CHECK(grammar_status == GRAMMAR_PARSED && rule_count == 1);
  reset_grammar_storage();
  return 0;
}
