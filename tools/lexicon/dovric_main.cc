// dovric's start-up, options, command loop and scripts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/config.h"
#include "core/props.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/version.h"
#include "formats/text_input.h"
#include "lib/program/banner.h"
#include "lib/program/output_check.h"
#include "tools/lexicon/dovric.h"
#include "tools/lexicon/dovric_check.h"
#include "lib/shell/tool_shell.h"
#include "library/release.h"
#include "library/startup.h"

namespace {

// The same version is written out as the string "3.7.14" in dovric_main for
// vantle_set_program_version. Change the three numbers and that string together.
constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 7;
constexpr int kVersionPatch = 14;
const char *const kCoreVersion = "2.25.11";
const char *const kPrompt = "dovric> ";

// The list is kept by hand, so an option added to the loop in dovric_main has to be added here and
// to the usage line as well.
void print_options_help() {
  fsm_fprintf(stdout, "\nDOVRIC COMMAND-LINE OPTIONS:\n-------------------------\n");
  fsm_fprintf(stdout, "-h\t\tprint a cryptic 'usage' message and exit.\n");
  fsm_fprintf(stdout, "-help\t\tprint this help message and exit.\n");
  fsm_fprintf(stdout, "-q\t\toperate quietly. Don't print unnecessary messages.\n");
  fsm_fprintf(stdout, "-v\t\tprint dovric version number and exit.\n");
  fsm_fprintf(stdout, "-latin1\t\tinput is IS0-8859-1(= Latin-1), not in UTF-8.\n");
  fsm_fprintf(stdout, "file [file]*\texecute the commands in 'file'[s] and exit.\n");
}

// The next command of source. A word that is no command ends the reading
// (null, script_word_refused set) in a script, and on standard input that
// is not a terminal when quit-on-fail is ON; otherwise the console reads
// on. A failed read ends it too (null, after its report, script_word_refused
// set), whatever quit-on-fail says.
CMD *dovric_read_command(FILE *source, bool batch) {
  // Cleared for each read, so that a null from plain end of input is not taken for a refusal left
  // over from an earlier read.
  dovric_state.script_word_refused = false;
  if (source == stdin) {
    // The switch is looked up at each read, so a batch that changes quit-on-fail is read under the
    // new setting from its next command on.
    CMD *cmd = read_cmd_checked(batch && dovric_state.switches().quit_on_fail ? 0 : 1);
    dovric_state.script_word_refused = cmd == nullptr && (unknown_word_stopped || input_read_failed);
    return cmd;
  }
  for (;;) {
    char *word = shell_next_word();
    if (word == nullptr) {
      const char *line = prompt_and_read_line(source, kPrompt, 1);
      // Null means either end of file or a failed read. shell_check_read tells them apart, and it
      // needs running_script_name, which run_script sets before the loop starts.
      if (line == nullptr) {
        dovric_state.script_word_refused = shell_check_read(dovric_state.running_script_name) != 0;
        skip_line_words();
        return nullptr;
      }
      shell_set_line(line);
      word = shell_next_word();
      // A blank line has no word, and the next line is read. This is the one case in which the
      // loop goes round again.
      if (word == nullptr) continue;
    }
    CMD *cmd = find_cmd(word);
    if (cmd != nullptr) return cmd;
    fsm_printf("'%s' is not an operation.  Type '?' for list.\n\n", word);
    command_failed();
    skip_line_words();
    dovric_state.script_word_refused = true;
    return nullptr;
  }
}

void end_recording() {
  if (recording_file == nullptr) return;
  fsm_printf("End of script.  Closing '%s'\n", dovric_state.recording_name != nullptr ? dovric_state.recording_name : "");
  // Commands are recorded with a newline in front of them, so the last one still needs its line
  // end.
  fputs("\n", recording_file);
  FILE *file = recording_file;
  // Cleared before the stream is closed, so the shared pointer does not refer to a closed file.
  // The name is freed last because the closing call still uses it.
  recording_file = nullptr;
  shell_close_output(file, dovric_state.recording_name != nullptr ? dovric_state.recording_name : "");
  vantle_free(dovric_state.recording_name);
  dovric_state.recording_name = nullptr;
}

void run_group_four(int id, const char *name) {
  switch (id) {
    case DV_CLEAR: edit_result_attribute(1); break;
    case DV_SET: edit_result_attribute(0); break;
    case DV_TEST: print_label_table(stdout); break;
    case DV_VERBOSE: switch_command("Verbose mode", SW_VERBOSE); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}

// Sends a command on by the group and subgroup from dovric_command_table; a pair used there
// without a case here does not reach a handler.
void dispatch(const CMD *cmd) {
  const int id = cmd->id;
  const char *name = cmd->name;
  switch (cmd->group) {
    case 0:
      if (cmd->subgroup <= 2) do_register_command(id, name);
      else if (cmd->subgroup == 3) do_props_command(id, name);
      break;
    case 1:
      switch (cmd->subgroup) {
        case 0: do_compose_command(id, name); break;
        case 1: do_check_command(id, name); break;
        case 2: do_switch_command(id, name); break;
        case 4: do_script_command(id, name); break;
        default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
      }
      break;
    case 2: do_display_command(id, name); break;
    case 3:
      // exit does not return to the loop or to dovric_main, so an open recording has to be
      // finished here. A 'quit' inside a script ends the whole program too, and scripts named
      // after it are not run.
      end_recording();
      exit(shell_exit_status(0));
      break;
    case 4: run_group_four(id, name); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}

}  // namespace

void dovric_end_recording(void) { end_recording(); }

// Takes over the open file, which end_recording closes later, and keeps its own copy of the name.
// A recording already under way is finished first.
void dovric_start_recording(FILE *file, const char *name) {
  end_recording();
  recording_file = file;
  dovric_state.recording_name = vantle_strdup(name, "begin_script");
}

// Runs commands until the input ends or a batch has to stop. Returns 1 for a batch stopped by a
// refused word, a failed read, an error or a cancelled query in a script, otherwise 0.
int dovric_command_loop(FILE *source, int in_script) {
  const bool interactive = source == stdin && isatty(STDIN_FILENO) == 1;
  // Commands from a script, or from a pipe or a file on standard input,
  // are a batch: a failure under quit-on-fail stops it as it stops a
  // script.
  const bool batch = in_script || !interactive;
  // An error left by an earlier script does not stop this one at its first command.
  fsm_settings.error_flag = 0;
  CMD *cmd = dovric_read_command(source, batch);
  if (cmd == nullptr) return batch && dovric_state.script_word_refused ? 1 : 0;
  for (;;) {
    // Read before the command runs, so the 'time' that turns timing on is not timed itself, while
    // the one that turns it off still is.
    const bool timed = dovric_state.switches().time != 0;
    const time_t started = timed ? time(nullptr) : 0;
    // Written before dispatch, because 'quit' does not come back from it. The three script
    // commands are kept out, so a replay does not start a recording or another script.
    if (recording_file != nullptr && cmd->id != DV_BEGIN_SCRIPT && cmd->id != DV_END_SCRIPT &&
        cmd->id != DV_RUN_SCRIPT)
      fprintf(recording_file, "\n%s", cmd->name);
    // A cancel belongs to the command that made it.
    query_cancelled = 0;
    dispatch(cmd);
    if (timed) {
      // Whole seconds of elapsed time: 135 gives "2 min 15 sec", and a command within one second
      // may show 0.
      long seconds = static_cast<long>(time(nullptr) - started);
      if (seconds >= 60) fsm_fprintf(stderr, "%ld min %ld sec\n", seconds / 60, seconds % 60);
      else fsm_fprintf(stderr, "%ld sec\n", seconds);
    }
    fsm_printf("\n");
    if (in_script && query_cancelled) return 1;
    // Drops what is left of the line, so a line gives one command and surplus words are not read
    // as the next.
    skip_line_words();
    shell_check_standard_output();
    if (fsm_settings.error_flag) {
      if (!batch) {
        fsm_settings.error_flag = 0;
      } else {
        fsm_fprintf(stdout, "Stopping the script because of an error\n");
        return 1;
      }
    }
    cmd = dovric_read_command(source, batch);
    if (cmd == nullptr) return batch && dovric_state.script_word_refused ? 1 : 0;
  }
}

// Runs one script, from the named file or from one the user is asked for. Returns 1 if it could
// not start or stopped early. Scripts do not nest, and none runs during a recording.
int run_script(const char *name) {
  if (dovric_state.running_script != nullptr || recording_file != nullptr) {
    fsm_printf("Sorry.  Embedded scripts not allowed.\n");
    command_failed();
    return 1;
  }
  FILE *file = nullptr;
  char *script_name = nullptr;
  if (name != nullptr) {
    file = fopen(name, "r");
    if (file == nullptr) {
      fsm_printf("Sorry.  Can't find '%s'.\n", name);
      command_failed();
      return 1;
    }
    // The script's name is needed again after the loop, when other lines have been read, so a copy
    // is kept.
    script_name = vantle_strdup(name, "run_script");
  } else {
    file = query_fopen("rt", stdin);
    if (file == nullptr) {
      command_failed();
      return 1;
    }
    if (file == stdin) {
      fsm_printf("Sorry.  Can't run script from stdin.\n");
      return 1;
    }
    script_name = vantle_strdup(last_file_name(), "run_script");
  }
  dovric_state.running_script = file;
  dovric_state.running_script_name = script_name;
  // Without this, words left on the 'run-script' line would be taken as the script's first
  // command, since the reader uses up the current line before it reads the file.
  skip_line_words();
  const int stopped = dovric_command_loop(file, 1);
  if (stopped) fsm_printf(">>> SCRIPT:  EXITING DUE TO ERROR.\n");
  else fsm_printf(">>> End of script '%s'.\n", script_name);
  fclose(file);
  dovric_state.running_script = nullptr;
  dovric_state.running_script_name = nullptr;
  vantle_free(script_name);
  return stopped;
}

void dovric_print_banner(void) {
  fsm_printf("dovric %d.%d.%d (core %s)\n", kVersionMajor, kVersionMinor, kVersionPatch, kCoreVersion);
  fsm_printf("Copyright %s %s by %s.\n", copyright_sign(), copyright_year(), fsm_read_rcfile()->copyright_owner);
}

int dovric_main(int argc, char **argv) {
  FSM_CONTEXT *context = initialize_vantle();
  if (context == nullptr) return 1;
  take_write_signals();
  vantle_set_program_version("dovric", "3.7.14");
  dovric_command_table();
  // Comes before the arguments are read, so -latin1 has the last word on the input mode.
  take_library_switches();
  fsm_read_rcfile();
  bool run_interactively = true;
  bool show_banner = true;
  for (int i = 1; i < argc; i++) {
    const char *argument = argv[i];
    if (strcmp(argument, "-h") == 0) {
      fsm_fprintf(stdout, "usage: dovric [-h | -help | -q | -latin1 | -v] \n       dovric [-latin1] scriptfile [scriptfile]*\n");
      run_interactively = false;
    } else if (strcmp(argument, "-help") == 0) {
      print_options_help();
      run_interactively = false;
    } else if (strcmp(argument, "-q") == 0) {
      show_banner = false;
    } else if (shell_latin1_argument(argument, "iso-8859-1")) {
      set_dovric_switch(SW_UTF8_MODE, 0);
    } else if (strcmp(argument, "-v") == 0) {
      fsm_printf("dovric-%d.%d.%d (%s)\n", kVersionMajor, kVersionMinor, kVersionPatch, kCoreVersion);
      run_interactively = false;
    } else {
      // This argument and every later one name scripts. A script that
      // stops early (a failed command) makes the status 1.
      int status = 0;
      // Options have to stand before the first file: in 'dovric a.txt -latin1' the second word is
      // opened as a script. An unknown option ends up here too. One failed script does not keep
      // the later ones from running.
      for (int j = i; j < argc; j++) {
        if (run_script(argv[j]) != 0) status = 1;
      }
      exit(shell_exit_status(status));
    }
  }
  int stopped = 0;
  if (run_interactively) {
    if (show_banner) {
      dovric_print_banner();
      dovric_menu();
      fsm_fprintf(stdout, dovric_state.switches().utf8_mode ? "Starting in utf8-mode.\n" : "Starting in latin1-mode.\n");
    }
    stopped = dovric_command_loop(stdin, 0);
  }
  // Input may end without 'end-script', so an open recording is closed here. The registers and
  // stores are released next, while the library is still up, and the context goes last.
  end_recording();
  free_register(&dovric_state.source);
  free_register(&dovric_state.rules);
  free_register(&dovric_state.result);
  release_result_attributes();
  release_check_stores();
  tool_shell_release();
  free_library_memory();
  free_global_context(context);
  return shell_exit_status(stopped);
}
