// Reads a two-level rule file (the first argument, or standard input) as
// the rule compiler does and prints the reader's messages, the parser's
// result, and each rule as the rule trace lays it out.
//
//   twol_probe [--trace] [--storage] [--history] [FILE]...
//
// Several files are read one after another into the same process, each
// after a reset of the grammar storage, as read-grammar does. At a terminal
// the lines come through the line editor; --history lists the lines it
// kept.
#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/line_editor.h"
#include "core/startup.h"
#include "tools/twolevel/grammar_parser.h"
#include "tools/twolevel/grammar_parser_state.h"
#include "tools/twolevel/grammar_scanner.h"
#include "tools/twolevel/grammar_storage.h"
#include "tools/twolevel/rule_records.h"

namespace {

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
  const int trace = trace_switch;
  trace_switch = 0;  // the listing never waits for a key
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) trace_rule(rule);
  if (rule_list != nullptr) printf("\n");
  trace_switch = trace;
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
      trace_switch = 1;
    } else if (strcmp(argv[i], "--storage") == 0) {
      storage = true;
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
  free_grammar_storage();
  grammar_scanner_release();
  free_label_vector();
  return 0;
}
