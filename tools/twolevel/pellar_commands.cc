// pellar's command table and what each command does around the compiler:
// its status checks, asks, messages and result.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_summary.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "formats/net_file_reader.h"
#include "formats/text_input.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_conflicts.h"
#include "lib/twolevel/rule_display.h"
#include "lib/twolevel/rule_install.h"
#include "lib/twolevel/rule_save.h"
#include "lib/twolevel/rule_tests.h"
#include "lib/shell/tool_shell.h"
#include "library/release.h"
#include "tools/twolevel/pellar.h"

namespace {

// The last rule file read-grammar opened (owned; null for none), kept
// whole however long.
char *grammar_path = nullptr;
// The name of the installed lexicon's file (the lexicon itself is the
// conflict reports', rule_conflicts.h).
char *lexicon_path = nullptr;

// The copy is made before the old text is freed, so value may point into the slot's own string. A
// null value leaves the slot null.
void set_text(char **slot, const char *value) {
  char *copy = value != nullptr ? vantle_strdup(value, "pellar_path") : nullptr;
  vantle_free(*slot);
  *slot = copy;
}

// Callers start the clock after their questions are answered, so that waiting at a prompt is not
// timed. With timing off, *started keeps the caller's value.
void note_start(long *started) {
  if (pellar_settings().time) *started = static_cast<long>(time(nullptr));
}

// Makes the next output start at the left margin. Text still held in the buffer is dropped, so
// anything that must appear has to be flushed first.
void reset_output_columns() {
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;
}

// The states in which rules can be shown, saved or intersected. GRAMMAR_ANALYSING, which
// redo_command takes as compiled before, is not among them.
bool rules_ready() {
  return grammar_status == GRAMMAR_COMPILED || grammar_status == GRAMMAR_INSTALLED ||
         grammar_status == GRAMMAR_TESTABLE;
}

// The file's encoding declaration, when it names another encoding than
// the input's, becomes both encodings.
void apply_file_encoding(FILE *file) {
  if (file == stdin) return;
  int declared = 0;
  if (detect_text_encoding(&declared, file) != TEXT_OK || declared == 0) return;
  if (declared == fsm_context.in_encoding) return;
  set_encodings({.in = declared}, &fsm_context);
  if (!pellar_settings().quiet) fsm_printf("Input encoding set to %s\n", encoding_name(declared));
  toggle_switch("Utf8-mode", pellar_settings().utf8, set_pellar_utf8_switch);
  set_fileinfo_encoding(declared, &fsm_context);
}

// Reads the file named by grammar_path, which the caller must have set, and closes it unless it is
// standard input. The name is given to the grammar only after the storage reset, so that it
// belongs to the new grammar.
int read_grammar(FILE *file) {
  fsm_printf("reading from \"%s\"...\n", grammar_path);
  reset_output_columns();
  reset_grammar_storage();
  grammar_file_name = vantle_strdup(grammar_path, "read_grammar");
  grammar_restart(file);
  int result = grammar_parse();
  // The parse failed there; its cause is the read's.
  if (grammar_read_failed() != 0) {
    shell_input_lost(grammar_path, grammar_read_failed());
    result = 1;
  }
  if (file != stdin) fclose(file);
  return result;
}

int read_grammar_command(long *started) {
  FILE *file = query_fopen_cancel("r", stdin, 1);
  if (file == nullptr) return 1;
  // The path changes only once a file is open: a cancelled question leaves the earlier rule file
  // for redo.
  set_text(&grammar_path, last_file_name());
  apply_file_encoding(file);
  note_start(started);
  return read_grammar(file);
}

int redo_command(long *started) {
  if (grammar_path == nullptr) {
    fsm_printf("No rule file. Please do 'read-grammar' first.\n");
    return 1;
  }
  FILE *file = fopen(grammar_path, "r");
  if (file == nullptr) {
    fsm_fprintf(stderr, "Cannot open '%s'\n", grammar_path);
    return 1;
  }
  // Has to be noted before read_grammar, which resets the grammar's storage. A grammar that had
  // reached analysis is compiled again after the read; one that had only been read is just read
  // again.
  const bool compiled_before = grammar_status >= GRAMMAR_ANALYSING;
  const int read = read_grammar(file);
  if (!compiled_before) return read;
  note_start(started);
  return compile_grammar();
}

int install_lexicon_command() {
  set_text(&lexicon_path, nullptr);
  FILE *file = query_fopen("rb", stdin);
  if (file == nullptr) return 1;
  char *name = vantle_strdup(last_file_name(), "install_lexicon");
  // Tested before the installed lexicon is touched, so a file of another kind leaves that lexicon
  // in place.
  if (!network_file_p(file)) {
    fsm_printf("\"%s\". appears not to be a lexicon file.\n", name);
    fclose(file);
    vantle_free(name);
    return 1;
  }
  set_text(&lexicon_path, name);
  // The old lexicon goes before the new file is read. A file without networks therefore leaves no
  // lexicon installed.
  install_conflict_lexicon(nullptr);
  NV *nets = networks_from_stream(file, &fsm_context);
  fclose(file);
  int result = 0;
  if (nets == nullptr || nets->len == 0 || nets->nets[0] == nullptr) {
    fsm_printf("\"%s\". contains no networks.\n", name);
    result = 1;
  } else {
    if (nets->len > 1) fsm_printf("Ignoring all but the first network.\n");
    // The first network now belongs to the conflict reports and must not be freed here. Of three
    // networks, nets[0] is installed and the loop frees nets[1] and nets[2].
    install_conflict_lexicon(nets->nets[0]);
    for (int32_t i = 1; i < nets->len; i++) free_network(nets->nets[i]);
    print_net_size(stdout, conflict_lexicon());
  }
  // Frees the vector alone, because its first network may just have been installed.
  if (nets != nullptr) free_nv_only(nets);
  vantle_free(name);
  return result;
}

int uninstall_lexicon_command() {
  // The name is forgotten even when there turns out to be no lexicon to remove.
  set_text(&lexicon_path, nullptr);
  if (conflict_lexicon() == nullptr) {
    fsm_printf("No lexicon has been installed.\n");
    return 1;
  }
  install_conflict_lexicon(nullptr);
  return 0;
}

// Serves both save commands: tabular is 1 for the text table and 0 for the binary file. The rules
// must be ready before a file name is asked for.
int save_rules_file(int tabular) {
  if (rule_count == 0 || !rules_ready()) {
    fsm_printf("No rules to save.\n");
    return 1;
  }
  int standard = 0;
  const char *asked = query_file_name(tabular ? "w" : "wb", stdin, &standard);
  if (asked == nullptr) return 1;
  char *name = vantle_strdup(asked, "save_rules_file");
  if (!tabular) fsm_printf("opening \"%s\"\n", name);
  // Stays 1 when the save is refused, after a compilation error or when the rules have no
  // transducers, so the command fails with nothing written.
  int result = 1;
  // Checked before anything is opened: a refused save leaves the target.
  if (grammar_error) {
    fsm_printf(">>> Warning: An error occurred during compilation.\n");
    fsm_printf(">>>          Automata may be defective.\n");
  } else if (rules_have_transducers()) {
    if (standard == 0) fsm_printf("Writing \"%s\"\n", name);
    // Sends out the buffered messages before the save, which may itself write to standard output.
    flush_output(stdout);
    // A standard value of 2 stands for standard output, and the table's writer then gets null in
    // place of a name. The binary writer is given the name in every case.
    result = tabular ? save_tabular_rules(standard == 2 ? nullptr : name) : save_binary_rules(name);
    if (tabular && result != 0 && tabular_write_error() != 0)
      shell_output_lost(name, tabular_write_error(), standard == 2);
  }
  vantle_free(name);
  return result;
}

// 1 when there is something to display; else the message.
int check_display_status() {
  if (rules_ready()) return 1;
  if (grammar_status == GRAMMAR_NONE) fsm_printf("Nothing to display.  No grammar.\n");
  else fsm_printf("Please compile rules first.\n");
  return 0;
}

// The show command returns 0 from run_command even when it fails, so this flag is the only sign of
// its failure. With quit-on-fail OFF the flag is left alone.
void raise_error_flag() {
  if (fsm_settings.quit_on_fail) fsm_settings.error_flag = 1;
}

void report_missing_rule(const char *name) {
  fsm_printf("Can't locate \"%s\".\n", name);
  fsm_printf("Rule names are:\n");
  print_rule_names();
  raise_error_flag();
}

void show_one_rule() {
  if (!check_display_status()) {
    raise_error_flag();
    return;
  }
  // The rest of the command line answers first; only without it is the name asked for.
  char *name = shell_take_rest();
  while (name == nullptr) {
    const char *line = shell_ask_line(stdin, "Rule name:", 1);
    if (line == nullptr) {
      raise_error_flag();
      return;
    }
    // The answer is made the current line so that shell_take_rest reads it just as it reads a name
    // typed after the command. A blank answer yields null again and the question is repeated.
    shell_set_line(line);
    name = shell_take_rest();
  }
  RULE *rule = find_rule(name);
  if (rule == nullptr) report_missing_rule(name);
  else show_rule(rule);
}

void show_all_rules() {
  if (!check_display_status()) return;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    // Pauses between rules but not before the first: three rules make two pauses.
    if (rule != rule_list) wait_for_return();
    fsm_printf("\n\"%s\"", rule->name);
    show_rule(rule);
  }
}

void labels_command() {
  if (!check_display_status()) return;
  reset_output_columns();
  spaces_out(2);
  print_sorted_alph(stdout, feasible_pairs);
}

int utf8_mode_command() {
  // A word that is neither ON nor OFF returns here, before the encodings are touched.
  if (switch_command("Utf8-mode", pellar_settings().utf8, set_pellar_utf8_switch) != 0) return 1;
  // The setting is read again because switch_command has just changed it; the value passed in
  // above is out of date by now. Input and output get the same encoding.
  const int32_t encoding = pellar_settings().utf8 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  return 0;
}

int install_binary_command() {
  // Installed rules do not come from a rule file, so redo must not find an earlier one and read it
  // in their place.
  set_text(&grammar_path, nullptr);
  FILE *file = query_fopen("rb", stdin);
  if (file == nullptr) return 1;
  char *name = vantle_strdup(last_file_name(), "install_binary");
  // Success needs both a zero return and the status GRAMMAR_INSTALLED; anything else leaves the
  // command failed.
  int result = 1;
  if (!network_file_p(file)) {
    fsm_printf("Error: Cannot install \"%s\".\n", name);
  } else {
    fsm_printf("Reading \"%s\"\n", name);
    reset_output_columns();
    // The grammar is replaced only when the file's rules loaded.
    result = install_binary_rules(file) == 0 && grammar_status == GRAMMAR_INSTALLED ? 0 : 1;
  }
  fclose(file);
  vantle_free(name);
  return result;
}

// Test commands over files: the input and the output file asked for.
// A failed read of the input is reported (and fails the command) as a
// failed write of the output is.
int test_file_command(int (*run)(FILE *, FILE *)) {
  if (!check_test_status(stdout)) return 1;
  FILE *input = query_fopen_cancel("r", stdin, 1);
  if (input == nullptr) return 1;
  // Copied at once, because the question for the output file changes what last_file_name returns.
  char *input_name = vantle_strdup(input == stdin ? "standard input" : last_file_name(), "test_file_command");
  FILE *output = query_fopen_cancel("w", stdin, 1);
  if (output == nullptr) {
    // Without an output file run is never called, so the input is closed here; standard input
    // stays open for the commands that follow.
    if (input != stdin) fclose(input);
    vantle_free(input_name);
    return 1;
  }
  char *name = vantle_strdup(last_file_name(), "test_file_command");
  reset_output_columns();
  const int failure = run(input, output);
  if (failure != 0) shell_input_lost(input_name, failure);
  // The output is closed even after a failed read, so that a write error is reported as well. Here
  // non-zero means success, the reverse of failure, and the command returns 0 only when both went
  // well.
  const int written = shell_close_output(output, name);
  vantle_free(name);
  vantle_free(input_name);
  return written && failure == 0 ? 0 : 1;
}

// Returns 1 only when testing is not possible yet; what the tests themselves find does not change
// the result.
int test_command(void (*run)(void)) {
  if (!check_test_status(stdout)) return 1;
  reset_output_columns();
  run();
  return 0;
}

// A line of standard input, the rest of the command line answering first;
// null for an empty answer and at end of input (shell_answer_ended tells
// a batch's end of input, which fails the command).
const char *ask_line(const char *prompt) {
  char *rest = shell_take_rest();
  if (rest != nullptr) return rest;
  return shell_ask_line(stdin, prompt, 0);
}

// A selected rule is marked by a serial of -1. This takes the marks off by numbering the rules in
// list order, so three rules get 1, 2 and 3 again. A mark left behind would make the rule count as
// already selected next time.
void unselect_rules() {
  int32_t serial = 1;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) rule->serial = serial++;
}

// 1 when the intersection is to run.
int select_rules_to_intersect() {
  if (!rules_ready()) {
    fsm_fprintf(stderr, "Please compile or install a grammar first.\n");
    raise_error_flag();
    return 0;
  }
  const char *answer = ask_line("Intersect all rules? (y/n) [y]:");
  // A null answer can be an empty line or the end of a batch's input. Only the second refuses; an
  // empty line takes the default, yes.
  if (answer == nullptr && shell_answer_ended()) return 0;
  if (answer == nullptr || answer[0] == '\0' || strpbrk(answer, "yY") != nullptr) {
    // Marks every rule with the same -1 that choosing by name gives, so intersect_rules is called
    // the same way for both.
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) rule->serial = -1;
    return 1;
  }
  fsm_printf("Please name the rules one by one.\n");
  int32_t chosen = 0;
  for (;;) {
    const char *line = ask_line(chosen == 0 ? "First rule <CR> = Abort):" : "Next rule (<CR> = Done):");
    // The batch ended in the middle of the choice, so the marks made so far are taken off and
    // nothing is intersected.
    if (line == nullptr && shell_answer_ended()) {
      unselect_rules();
      return 0;
    }
    if (line == nullptr || line[0] == '\0') break;
    char *name = vantle_strdup(line, "intersect");
    RULE *rule = find_rule(name);
    if (rule == nullptr) report_missing_rule(name);
    else if (rule->serial < 0) fsm_printf("\"%s\" was already selected.\n", name);
    else {
      // Only a rule not yet marked is counted. Naming one rule twice leaves chosen at 1, and the
      // operation is cancelled below.
      rule->serial = -1;
      chosen++;
    }
    vantle_free(name);
  }
  // No rule was marked, so there is nothing to take off; with one chosen rule the mark has to go.
  if (chosen == 0) {
    fsm_printf("No rules selected.\n");
    return 0;
  }
  if (chosen == 1) {
    fsm_printf("Only one rule selected. ");
    fsm_printf("Cancelling the operation.\n");
    unselect_rules();
    return 0;
  }
  fsm_printf("%d rules selected.\n", chosen);
  return 1;
}

// The rules are chosen first and the name asked for second. The name comes from a fresh question
// and is not taken from the rest of the command line, as the answers in select_rules_to_intersect
// can be.
int intersect_command(long *started) {
  if (!select_rules_to_intersect()) return 1;
  const char *answer = shell_ask_line(stdin, "Name the intersection:", 0);
  // Tested before the answer is used, since an empty name is accepted but the end of input is not.
  // The rules are already marked by now, hence the call to unselect_rules.
  if (shell_answer_ended()) {
    unselect_rules();
    return 1;
  }
  char *name = vantle_strdup(answer != nullptr ? answer : "", "intersect");
  strip_quotes(name);
  note_start(started);
  const int result = intersect_rules(name);
  vantle_free(name);
  // A negative result becomes 1; zero and positive results are passed on unchanged.
  return result < 0 ? 1 : result;
}

}  // namespace

namespace {

void say_switch(const char *label, int32_t value) {
  fsm_printf("  %s is ", label);
  fsm_printf(value ? "ON.\n" : "OFF.\n");
}

}  // namespace

void toggle_switch(const char *label, int32_t value, void (*set)(int32_t)) {
  // Any non-zero value counts as on and becomes 0, so the setter receives only 0 or 1.
  value = value ? 0 : 1;
  set(value);
  say_switch(label, value);
}

int switch_command(const char *label, int32_t value, void (*set)(int32_t)) {
  // The current value is passed because a command without a word flips it: from 1 it gives 0,
  // while the word ON gives 1 from either state. A negative result means another word, and the
  // setter is not called.
  const int chosen = shell_switch_value(value);
  if (chosen < 0) return 1;
  set(chosen);
  say_switch(label, chosen);
  return 0;
}

void print_switches(void) {
  // Built anew on each call, not static, so that it holds the values of the moment.
  const struct {
    const char *name;
    int32_t value;
  } switches[] = {{"'closed-sigma'", twol_settings().closed_sigma},
                  {"'quit-on-fail'", fsm_settings.quit_on_fail},
                  {"'resolve'", twol_settings().resolve},
                  {"'time'", pellar_settings().time},
                  {"'trace'", twol_settings().trace},
                  {"'utf8-mode'", pellar_settings().utf8}};
  for (const auto &entry : switches) {
    fsm_printf("  %s is ", entry.name);
    fsm_printf(entry.value ? "ON.\n" : "OFF.\n");
  }
}

// Leaves both paths null, so that a later redo reports that there is no rule file.
void release_pellar_state(void) {
  set_text(&grammar_path, nullptr);
  set_text(&lexicon_path, nullptr);
  install_conflict_lexicon(nullptr);
}

void make_command_table(void) {
  // Static because the shell is given its address, which has to stay valid after this function
  // returns.
  static const TOOL_SHELL_CONFIG config = {"pellar> ", ".pellar_history", PL_COMMAND_COUNT, 17, 0, 1};
  tool_shell_start(&config);
  struct Entry {
    const char *name;
    int group;
    int subgroup;
  };
  // The position in the table is the command's id, so the order must match PELLAR_COMMAND exactly:
  // "?" is entry 15 because PL_MENU is 15. A new command needs its place in both lists, or the
  // names after it run the wrong commands.
  static const Entry entries[PL_COMMAND_COUNT] = {
      {"banner", 2, 1},          {"closed-sigma", 1, 3},   {"compile", 1, 0},
      {"completion", 2, 2},      {"help", 2, 2},           {"history", 2, 2},
      {"install-binary", 0, 1},  {"install-lexicon", 0, 2}, {"intersect", 1, 1},
      {"labels", 2, 0},          {"lex-test", 1, 2},       {"lex-test-file", 1, 2},
      {"list-rules", 2, 0},      {"pair-test", 1, 2},      {"pair-test-file", 1, 2},
      {"?", 2, 2},               {"quit", 1, 4},           {"quit-on-fail", 1, 3},
      {"read-grammar", 0, 0},    {"redo", 1, 0},           {"resolve", 1, 3},
      {"save-binary", 0, 1},     {"save-tabular", 0, 1},   {"show", 2, 0},
      {"show-rules", 2, 0},      {"storage", 2, 1},        {"switches", 2, 1},
      {"time", 1, 3},            {"trace", 1, 3},          {"uninstall-lexicon", 0, 2},
      {"utf8-mode", 1, 3},
  };
  for (int id = 0; id < PL_COMMAND_COUNT; id++)
    install_cmd(entries[id].name, id, entries[id].group, entries[id].subgroup);
}

// Cases that return hand on the command's own status. Those that break give 0 after a flush,
// whatever happened in them, so a command that can fail should return.
int run_command(int id, long *started) {
  switch (id) {
    case PL_READ_GRAMMAR: return read_grammar_command(started);
    case PL_INSTALL_BINARY: return install_binary_command();
    case PL_INSTALL_LEXICON: return install_lexicon_command();
    case PL_UNINSTALL_LEXICON: return uninstall_lexicon_command();
    case PL_SAVE_BINARY: return save_rules_file(0);
    case PL_SAVE_TABULAR: return save_rules_file(1);
    case PL_COMPILE:
      // Compile asks for nothing, so its clock starts at once; the other timed commands start
      // theirs after their questions.
      note_start(started);
      return compile_grammar();
    case PL_REDO: return redo_command(started);
    case PL_INTERSECT: return intersect_command(started);
    case PL_LEX_TEST: return test_command(lex_test);
    case PL_LEX_TEST_FILE: return test_file_command(lex_test_file);
    case PL_PAIR_TEST: return test_command(pair_test);
    case PL_PAIR_TEST_FILE: return test_file_command(pair_test_file);
    case PL_CLOSED_SIGMA: return switch_command("Closed alphabet", twol_settings().closed_sigma, set_closed_sigma_switch);
    case PL_QUIT_ON_FAIL:
      // This switch is a field of the shared fsm_settings, so a small function without captures
      // serves as the setter switch_command expects.
      return switch_command("Quit on failure", fsm_settings.quit_on_fail,
                            [](int32_t on) { fsm_settings.quit_on_fail = on; });
    case PL_RESOLVE: return switch_command("Conflict resolution", twol_settings().resolve, set_resolve_switch);
    case PL_TIME: return switch_command("Timing", pellar_settings().time, set_pellar_time_switch);
    case PL_TRACE: return switch_command("Verbose mode", twol_settings().trace, set_trace_switch);
    case PL_UTF8_MODE: return utf8_mode_command();
    case PL_LABELS: labels_command(); break;
    case PL_LIST_RULES: list_rules(); break;
    case PL_SHOW: show_one_rule(); break;
    case PL_SHOW_RULES: show_all_rules(); break;
    case PL_STORAGE: print_storage(stdout); break;
    case PL_SWITCHES: print_switches(); break;
    case PL_BANNER: pellar_print_banner(); break;
    case PL_MENU: print_menu(); break;
    case PL_HELP:
      shell_next_word();
      help_command();
      break;
    case PL_COMPLETION: toggle_completion(); break;
    case PL_HISTORY: print_history(); break;
    // An id without a case, PL_QUIT among them, gets this message and still returns 0, so quitting
    // has to be handled by the caller.
    default: fsm_printf("This command has not yet been implemented.\n"); break;
  }
  // Reached only by the cases that break; the commands that return above do not pass this flush.
  flush_output(stdout);
  return 0;
}
