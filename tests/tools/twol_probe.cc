// Reads a two-level rule file (the first argument, or standard input) as
// the rule compiler does and prints the reader's messages, the parser's
// result, and each rule as the rule trace lays it out.
//
//   twol_probe [--trace] [--storage] [--history] [--analyse] [FILE]...
//
// With --analyse a file that reads without errors is expanded and
// analysed: each rule's subrules as the trace shows them, the feasible
// pairs and the implied definitions are printed.
//
// With --compile the file (one file) is compiled (--no-resolve turns
// conflict resolution off, --closed-sigma turns closed sigma on, --lexicon
// NET installs the first network of a network file for the conflict
// reports); then each line of standard input is a pair string, blank-
// separated pair labels ("a:b", "a", "0:e", "?" for OTHER), answered by
// "ACCEPTED" or 'REJECTED "name"' with the first rule that rejects it.
//
// Several files are read one after another into the same process, each
// after a reset of the grammar storage, as read-grammar does. At a terminal
// the lines come through the line editor; --history lists the lines it
// kept.
#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/line_editor.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "formats/net_file_reader.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/label_values.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_conflicts.h"
#include "lib/twolevel/rule_records.h"
#include "library/startup.h"

namespace {

bool analyse = false;
bool compile = false;

// The label of a written pair: "a:b", "0:e", "a", "?".
uint32_t pair_label(const char *text) {
  const char *colon = strchr(text, ':');
  if (colon == nullptr || colon == text || colon[1] == '\0') return name_to_label(text);
  char upper[256];
  const size_t length = static_cast<size_t>(colon - text) < sizeof upper - 1 ? static_cast<size_t>(colon - text) : sizeof upper - 1;
  memcpy(upper, text, length);
  upper[length] = '\0';
  uint32_t id = NO_LABEL;
  intern_label_pair(name_to_label(upper), name_to_label(colon + 1), &id);
  return id;
}

// Each line of standard input against every rule transducer.
void test_pair_strings() {
  char line[4096];
  uint32_t labels[2048];
  while (fgets(line, sizeof line, stdin) != nullptr) {
    int32_t count = 0;
    for (char *word = strtok(line, " \t\r\n"); word != nullptr && count < 2048; word = strtok(nullptr, " \t\r\n"))
      labels[count++] = pair_label(word);
    const RULE *rejecting = nullptr;
    for (const RULE *rule = rule_list; rule != nullptr && rejecting == nullptr; rule = rule->next)
      if (!rule_accepts_pairs(rule, labels, count)) rejecting = rule;
    if (rejecting == nullptr)
      printf("ACCEPTED\n");
    else
      printf("REJECTED \"%s\"\n", rejecting->name);
  }
}

bool install_lexicon(const char *path) {
  FILE *file = fopen(path, "rb");
  if (file == nullptr) {
    printf("cannot open %s\n", path);
    return false;
  }
  NV *nets = networks_from_stream(file, &fsm_context);
  fclose(file);
  if (nets == nullptr || nets->len == 0) {
    printf("no network in %s\n", path);
    if (nets != nullptr) free_nv_only(nets);
    return false;
  }
  for (int32_t i = 1; i < nets->len; i++) free_network(nets->nets[i]);
  install_conflict_lexicon(nets->nets[0]);
  free_nv_only(nets);
  return true;
}

// Expansion, then analysis, as the compiler runs them; each stops the
// work when it reports an error.
void expand_and_analyse() {
  grammar_error = 0;
  printf("expanding\n");
  collect_set_and_def_names();
  expand_sets(sets_list);
  make_subrules();
  if (grammar_error) {
    printf("expansion failed\n");
    return;
  }
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    printf("rule \"%s\":", rule->name);
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) trace_subrule(subrule);
    printf("\n");
  }
  printf("analysing\n");
  make_feasible_pairs();
  interpret_implied_defs();
  string_out("feasible pairs:");
  flush_word_out(stdout, 2, 72);
  twol_sigma_out(feasible_pairs, stdout, 2);
  end_line_out(72, stdout);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, pair_patterns);
  for (uint32_t pattern = next_alph_item(&it); pattern != NO_LABEL; pattern = next_alph_item(&it)) {
    printf("implied ");
    trace_label(pattern);
    printf(" =");
    const LABEL_VALUE value = label_value(pattern);
    if (value.kind == LABEL_VALUE_NET && value.net->labels != nullptr) {
      ALPH_ITERATOR labels;
      start_alph_iterator(&labels, value.net->labels);
      for (uint32_t label = next_alph_item(&labels); label != NO_LABEL; label = next_alph_item(&labels)) {
        putchar(' ');
        trace_label(label);
      }
    }
    printf("\n");
  }
  if (grammar_error) {
    printf("analysis failed\n");
    return;
  }
  compile_definitions();
  printf("analysed\n");
}

int read_one(const char *path) {
  FILE *file = path == nullptr ? stdin : fopen(path, "r");
  if (file == nullptr) {
    printf("cannot open %s\n", path);
    return 1;
  }
  printf("reading from \"%s\"...\n", path == nullptr ? "-" : path);
  reset_grammar_storage();
  grammar_restart(file);
  const int result = grammar_parse();
  if (file != stdin) fclose(file);
  printf("\nresult %d, parse failed %d, status %d\n", result, grammar_parse_failed, grammar_status);
  const int trace = twol_settings().trace;
  set_trace_switch(0);  // the listing never waits for a key
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) trace_rule(rule);
  if (rule_list != nullptr) printf("\n");
  set_trace_switch(trace);
  if (analyse && result == 0 && !grammar_parse_failed) expand_and_analyse();
  if (compile) {
    const int compiled = compile_grammar();
    printf("compile result %d\n", compiled);
    if (compiled >= 0) test_pair_strings();
  }
  return result;
}

}  // namespace

int main(int argc, char **argv) {
  initialize_vantle();
  PAIR_SIGMA = 1;
  char *history_slots[50] = {};
  line_history.lines = history_slots;
  line_history.size = 50;
  bool storage = false;
  bool history = false;
  int files = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--trace") == 0) {
      set_trace_switch(1);
    } else if (strcmp(argv[i], "--storage") == 0) {
      storage = true;
    } else if (strcmp(argv[i], "--analyse") == 0) {
      analyse = true;
    } else if (strcmp(argv[i], "--compile") == 0) {
      compile = true;
    } else if (strcmp(argv[i], "--no-resolve") == 0) {
      set_resolve_switch(0);
    } else if (strcmp(argv[i], "--closed-sigma") == 0) {
      set_closed_sigma_switch(1);
    } else if (strcmp(argv[i], "--lexicon") == 0 && i + 1 < argc) {
      if (!install_lexicon(argv[++i])) return 1;
    } else if (strcmp(argv[i], "--history") == 0) {
      history = true;
    } else {
      read_one(argv[i]);
      files++;
    }
  }
  if (files == 0) read_one(nullptr);
  if (storage) print_storage(stdout);
  if (history)
    for (int i = 0; i < line_history.count; i++) printf("history: %s\n", line_history.lines[i]);
  clear_history();
  install_conflict_lexicon(nullptr);
  free_grammar_storage();
  grammar_scanner_release();
  free_label_vector();
  return 0;
}
