// The rule-file reader on any text: scanner, parser and section actions,
// with the grammar storage reset per input. The first byte picks the
// encoding and the trace switch; the rest is the file. Whatever the text,
// the parse gives 0, 1 or 2 with a consistent grammar (rules numbered in
// order, every text present), the rules lay out through the trace, the
// next file reads normally, and a reset gives back every alphabet the
// grammar held. A file that reads without errors is then expanded,
// analysed and its definitions compiled, as far as each phase lets the
// next one run (where clauses and repetition counts small enough to
// finish), and the reset gives back every network as well. A small
// grammar is compiled whole instead (the first byte also picks resolve and
// closed sigma): every rule transducer is over its class representatives,
// free of bracket labels, with classes in label order, and the reset
// gives back what the compilation made. A file that read whole fails once
// a section keyword follows its last rule: nothing after the rules is
// passed over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/char_class.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/label_values.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_components.h"
#include "lib/twolevel/rule_records.h"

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

// Cells of the rules' centers and contexts and of the definitions, and
// their largest repetition count.
int32_t GrammarCells(int32_t *largest) {
  int32_t cells = 0;
  *largest = 0;
  std::vector<RE_CELL *> chains;
  auto count = [&](RE_CELL *root) {
    if (root == nullptr) return;
    cells++;
    if (root->kind == RE_OPERATOR && root->args != nullptr) chains.push_back(root->args);
    while (!chains.empty()) {
      RE_CELL *first = chains.back();
      chains.pop_back();
      for (RE_CELL *cell = first; cell != nullptr; cell = cell->next) {
        cells++;
        if (cell->kind == RE_NUMBER && cell->id > *largest) *largest = cell->id;
        if (cell->kind == RE_OPERATOR && cell->args != nullptr) chains.push_back(cell->args);
      }
    }
  };
  for (RE_CELL *definition = definitions_list; definition != nullptr; definition = definition->next)
    count(definition->args);
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    count(rule->center);
    for (CONTEXT *context = rule->contexts; context != nullptr; context = context->next) {
      count(context->left);
      count(context->right);
    }
  }
  return cells;
}

bool SmallGrammar(size_t size) {
  int32_t largest = 0;
  return size <= 400 && rule_count <= 4 && WhereCases() <= 4 && GrammarCells(&largest) <= 48 && largest <= 3;
}

void CheckCompiled() {
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    if (rule->net == nullptr) continue;
    const ALPH_VECTOR *partition = rule->partition;
    FUZZ_CHECK(partition != nullptr);
    for (int32_t i = 0; i < partition->len; i++) {
      const ALPH *alph = partition->alphs[i];
      if (alph == nullptr || alph->len == 0) continue;
      for (int32_t j = 1; j < alph->len; j++) FUZZ_CHECK(compare_arc_labels(alph->items[j - 1], alph->items[j]) < 0);
      if (i > 0 && partition->alphs[i - 1] != nullptr && partition->alphs[i - 1]->len > 0)
        FUZZ_CHECK(compare_arc_labels(partition->alphs[i - 1]->items[0], alph->items[0]) < 0);
    }
    for (STATE *state = rule->net->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t label = arc_label(arc);
        FUZZ_CHECK(label_value_kind(label) != LABEL_VALUE_BRACKET);
        // Every arc carries a class representative (or OTHER).
        FUZZ_CHECK(label == OTHER || class_representative(partition, label) == label);
      }
    FUZZ_CHECK(rule_accepts_pairs(rule, nullptr, 0) == (rule->net->start != nullptr && final_state_p(rule->net->start)));
  }
}

void CompileWhole() {
  const int result = compile_grammar();
  FUZZ_CHECK(result == -1 || result == 0 || result == 1);
  if (result >= 0) CheckCompiled();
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
  FUZZ_CHECK(twol_settings().closed_sigma || sigma_member(feasible_pairs, OTHER));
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
  set_trace_switch((mode >> 1) & 1);
  set_resolve_switch((mode >> 2) & 1);
  set_closed_sigma_switch((mode >> 3) & 1);
  reset_grammar_storage();
  const int64_t alphabets_before = fuzz::LiveHeapCells({"Alphabets"});
  const int64_t networks_before = fuzz::LiveHeapCells({"Networks", "States", "Arcs"});
  const std::string text = in.Rest();
  const auto bytes = fuzz::ExactBytes(text);
  const int result = ParseBytes(reinterpret_cast<const char *>(bytes.get()), size - 1);
  FUZZ_CHECK(result == 0 || result == 1 || result == 2);
  const bool read_whole = result == 0 && grammar_status == GRAMMAR_PARSED;
  if (grammar_status == GRAMMAR_PARSED) {
    FUZZ_CHECK(result != 2);
    FUZZ_CHECK(rule_count > 0);
    CheckGrammar();
    set_trace_switch(0);  // the analysis trace would wait for a key
    if (result == 0 && !grammar_parse_failed) {
      if (SmallGrammar(size))
        CompileWhole();
      else
        RunPhases();
    }
  } else {
    FUZZ_CHECK(grammar_status == GRAMMAR_NONE);
    FUZZ_CHECK(result != 0);
  }
  reset_grammar_storage();
  FUZZ_CHECK(fuzz::LiveHeapCells({"Alphabets"}) == alphabets_before);
  FUZZ_CHECK(fuzz::LiveHeapCells({"Networks", "States", "Arcs"}) == networks_before);
  if (read_whole) {
    const std::string extended = text + "\nRules\n";
    const auto extended_bytes = fuzz::ExactBytes(extended);
    FUZZ_CHECK(ParseBytes(reinterpret_cast<const char *>(extended_bytes.get()), extended.size()) != 0);
    FUZZ_CHECK(grammar_status == GRAMMAR_NONE);
    reset_grammar_storage();
    FUZZ_CHECK(fuzz::LiveHeapCells({"Alphabets"}) == alphabets_before);
  }
  // The next file reads normally.
  static const char kGood[] = "Alphabet a b ; Rules \"r\" a <= _ b ;";
  set_trace_switch(0);
  FUZZ_CHECK(ParseBytes(kGood, sizeof kGood - 1) == 0);
  FUZZ_CHECK(grammar_status == GRAMMAR_PARSED && rule_count == 1);
  reset_grammar_storage();
  set_resolve_switch(1);
  set_closed_sigma_switch(0);
  return 0;
}
