// pellar's start-up, options, command loop and release.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/alph.h"
#include "core/config.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/lab_vector.h"
#include "core/props.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_save.h"
#include "lib/shell/tool_shell.h"
#include "library/release.h"
#include "library/startup.h"
#include "tools/twolevel/pellar.h"

namespace {

void print_options_help() {
  fsm_fprintf(stdout, "\nPELLAR COMMAND-LINE OPTIONS:\n--------------------------\n");
  fsm_fprintf(stdout, "-h\t\tprint a cryptic 'usage' message and exit.\n");
  fsm_fprintf(stdout, "-help\t\tprint this help message and exit.\n");
  fsm_fprintf(stdout, "-q\t\toperate quietly. Don't print unnecessary messages.\n");
  fsm_fprintf(stdout, "-latin1\t\tinput and output are ISO-8859-1 (= Latin-1), not UTF-8.\n");
  fsm_fprintf(stdout, "-v\t\tprint pellar version number and exit.\n");
}

void print_elapsed(long started) {
  const long seconds = static_cast<long>(time(nullptr)) - started;
  if (seconds >= 60) fsm_fprintf(stderr, "%ld min %ld sec\n", seconds / 60, seconds % 60);
  else fsm_fprintf(stderr, "%ld sec\n", seconds);
}

// Runs commands until quit or the end of the input: 0, or 1 when the loop
// stopped at a failure (input not from a terminal).
int command_loop(int interactive) {
  CMD *cmd = read_cmd_checked(interactive);
  while (cmd != nullptr && cmd->id != PL_QUIT) {
    long started = -1;
    query_cancelled = 0;
    const int result = run_command(cmd->id, &started);
    if (result != 0 && fsm_settings.quit_on_fail) fsm_settings.error_flag = 1;
    if (started >= 0) print_elapsed(started);
    skip_line_words();
    shell_check_standard_output();
    if (fsm_settings.error_flag) {
      if (!interactive) return 1;
      fsm_settings.error_flag = 0;
    }
    cmd = read_cmd_checked(interactive);
  }
  return cmd == nullptr && unknown_word_stopped ? 1 : 0;
}

// The end of the program: everything released, "Bye!".
void release_all(FSM_CONTEXT *context) {
  tool_shell_release();
  grammar_scanner_release();
  release_pellar_state();
  free_tabular_names();
  free_grammar_storage();
  free_work_vectors();
  free_label_vector();
  free_library_memory();
  free_global_context(context);
  fsm_printf("Bye!\n");
  flush_output(stdout);
}

}  // namespace

int pellar_main(int argc, char **argv) {
  const int interactive = isatty(STDIN_FILENO) == 1 ? 1 : 0;
  FSM_CONTEXT *context = initialize_vantle();
  if (context == nullptr) return 1;
  take_write_signals();
  fsm_settings.error_flag = 0;
  vantle_set_program_version("pellar", "3.4.13");
  // The options in the order given: -h, -help and -v end the program at
  // once; an argument that is no option ends it after the usage with
  // status 1, so that a build script with a mistyped option stops.
  for (int i = 1; i < argc; i++) {
    const char *option = argv[i];
    if (strcmp(option, "-h") == 0) {
      fsm_fprintf(stdout, "usage: pellar [-h | -help | -q | -latin1 | -v]\n");
      return shell_exit_status(0);
    }
    if (strcmp(option, "-help") == 0) {
      print_options_help();
      return shell_exit_status(0);
    }
    if (strcmp(option, "-v") == 0) {
      pellar_print_version();
      return shell_exit_status(0);
    }
    if (strcmp(option, "-q") == 0) {
      set_pellar_quiet(1);
    } else if (shell_latin1_argument(option, "-iso-8859-1")) {
      set_encodings({.in = CHAR_ENC_ISO_8859_1, .out = CHAR_ENC_ISO_8859_1}, context);
    } else {
      fsm_fprintf(stdout, "usage: pellar [-h | -q | -v]\n\tpellar -latin1\n");
      return shell_exit_status(1);
    }
  }
  // Every network made from here on carries the two-level mark and keeps
  // whole pair labels in its sigma.
  PAIR_SIGMA = 1;
  make_command_table();
  // The save's questions are the shell's: a batch's end of input fails
  // them.
  set_rule_answer_reader([](const char *prompt) { return shell_ask_line(stdin, prompt, 1); });
  fsm_read_rcfile();
  set_pellar_utf8_switch(context->in_encoding == CHAR_ENC_UTF_8 || context->out_encoding == CHAR_ENC_UTF_8 ? 1 : 0);
  if (!pellar_settings().quiet) {
    pellar_print_banner();
    print_menu();
    fsm_printf(pellar_settings().utf8 ? "Starting in utf8-mode.\n" : "Starting in latin1-mode.\n");
  }
  const int stopped = command_loop(interactive);
  release_all(context);
  return shell_exit_status(stopped);
}
