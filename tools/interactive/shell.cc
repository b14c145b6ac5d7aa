/*
 * Takes the program from start to exit status, with the command loop entered only if no option has
 * asked to stop. Options act at once, from left to right, so a command given with -e runs under
 * the options before it and not those after it. The stages communicate through shared state:
 * iy_state.stop_request tells kelvo_main whether to go on, context->status carries the result, and
 * fsm_settings holds the interactive, verbose and error flags. Shutdown has a fixed order, because
 * later releases take away what earlier ones still use.
 */
#include "tools/interactive/shell.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "compilers/regex_scanner.h"
#include "core/config.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/line_editor.h"
#include "core/memory.h"
#include "core/version.h"
#include "formats/include_path.h"
#include "formats/text_input.h"
#include "lib/program/banner.h"
#include "lib/program/output_check.h"
#include "library/release.h"
#include "library/startup.h"
#include "tools/interactive/aliases.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/completion.h"
#include "tools/interactive/help.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/operation_drivers.h"
#include "tools/interactive/settings.h"
#include "tools/interactive/stack_table.h"


namespace {

const char *const kProgramName = "kelvo";
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 15;
constexpr int kVersionPatch = 7;
const char *const kCoreRevision = "34269";
// Sets both the allocation and line_history.size in iy_init, so the two cannot disagree.
constexpr int kHistoryLines = 50;

// Serves as a printf format with argv[0] as its one argument: keep a single %s and double any
// literal percent sign.
const char *const kUsage =
    "usage: %s [-utf8|-latin1] [-e \"command\"] [-f scriptfile] [-flush] [-h] [-help] [-l startscript] "
    "[-pipe] [-s binaryfile] [-stop] [-q] [-v]\n";

// The script given with -f is the base source's path.
const char *script_path(void) {
  // Sources form a stack linked by previous, and a script may have others open above it, so the
  // walk goes down to the bottom one. The result is null without a source or when the base has no
  // path.
  IY_SOURCE *source = iy_state.current_source;
  while (source != nullptr && source->previous != nullptr) source = source->previous;
  return source != nullptr ? source->path : nullptr;
}

// Option -f: standard input becomes the script. False (with the stop
// request and the status word set) when it cannot be run.
bool open_script(const char *path, FSM_CONTEXT *context) {
  FILE *file = fopen(path, "r");
  if (file == nullptr) {
    report_warning("'%s' cannot be opened.", path);
    return false;
  }
  // The file is opened once (a pipe cannot be opened again): its
  // descriptor becomes standard input's, read from the start. A pipe is
  // read as its lines come: its first line, examined for a declaration,
  // is given back to the stream.
  const bool moved = dup2(fileno(file), STDIN_FILENO) >= 0;
  // Closes only the first descriptor; the duplicate on standard input keeps the file open.
  fclose(file);
  if (!moved) return false;
  // An end-of-file or error mark left from the former input would otherwise make reads of the
  // script fail.
  clearerr(stdin);
  // A pipe has no position, so ftello gives -1 and the rewind is skipped; where there is a
  // position, a failed rewind refuses the script.
  if (ftello(stdin) >= 0 && fseek(stdin, 0, SEEK_SET) != 0) return false;
  int encoding = 0;
  const int status = detect_text_encoding(&encoding, stdin);
  if (status == TEXT_BINARY) {
    report_error("'%s' appears to be a binary file.", path);
    return false;
  }
  // The end of file is accepted, so an empty script passes this check.
  if (status != TEXT_OK && status != TEXT_END_OF_FILE) return false;
  // A result of 0 keeps the input encoding already in force, which an earlier option may have
  // chosen.
  if (encoding != 0 && encoding != context->in_encoding) set_encodings({.in = encoding}, context);
  // Besides silencing the script, this makes kelvo_main skip the console prompting and the banner.
  iy_set_setting(&fsm_settings.interactive, 0, context);
  if (iy_restart_base_source(stdin, path) == TK_BINARY_FILE) {
    report_warning("The file %s is probably in a binary format.", path);
    return false;
  }
  return true;
}

bool is(const char *argument, const char *option) { return strcmp(argument, option) == 0; }

}  // namespace

void iy_print_banner(void) {
  printf("%s %d.%d.%d (core %s)\n", kProgramName, kVersionMajor, kVersionMinor, kVersionPatch, VANTLE_CORE_VERSION);
  printf("Copyright %s %s by %s.\n", copyright_sign(), copyright_year(), fsm_read_rcfile()->copyright_owner);
}

// The text is kept by hand, apart from kUsage and the tests in iy_parse_options, so a new option
// has to be entered in each of them.
void iy_print_option_help(void) {
  const char *p = kProgramName;
  printf("\n%s COMMAND-LINE OPTIONS:\n", "KELVO");
  printf("-------------------------\n");
  printf("-e \"command\"\texecute the command before starting the application.\n\t\tIf more than one '-e' option "
         "is specified, the commands\n\t\tare executed in the specified order. For example:\n\t\t'%s -e \"load "
         "foo\" -e \"reverse net\" -e \"save file\"'\n",
         p);
  printf("\t\tAfter the commands have been executed, %s starts in\n\t\tthe interactive mode unless the option "
         "'-stop' follows.\n",
         p);
  printf("-f scriptfile\texecute the commands in 'scriptfile' and exit.\n");
  printf("-flush\t\tshow output immediately without waiting for a carriage\n\t\treturn.\n");
  printf("-h\t\tprint a cryptic 'usage' message and exit.\n");
  printf("-help\t\tprint this help message and exit.\n");
  printf("-l startscript\texecute the commands in 'startscript' and start %s\n\t\tin the interactive mode.\n", p);
  printf("-pipe\t\texecute without prompting for commands.\n");
  printf("-q\t\toperate quietly. Don't print unnecessary messages.\n");
  printf("-s binaryfile\tload 'binaryfile' and start %s in the interactive mode\n\t\tThe file must have been "
         "created with the 'save' command.\n",
         p);
  printf("-stop\t\tstop %s without entering into the interactive mode.\n\t\tAny option following '-stop' is "
         "ignored.\n",
         p);
  printf("-v\t\tprint %s version number and exit.\n", p);
}

void iy_init(void) {
  iy_bind_variables();
  iy_init_scanner(stdin, IY_COMMAND);
  init_regex_scanner(stdin);
  clear_history();
  // Any earlier array is released before it is replaced, so a second call does not leak it. The
  // history is cleared first, while the old array and its size are still in place.
  vantle_free(line_history.lines);
  line_history.lines = static_cast<char **>(vantle_calloc(kHistoryLines, sizeof(char *), "IY_HISTORY"));
  line_history.size = kHistoryLines;
  completion_hook = iy_attempted_completion;
}

namespace {

// The caller chooses how the stacks go: iy_cleanup passes iy_release_stacks, while kelvo_main
// passes the variant meant for heaps that are about to be freed whole.
void cleanup(void (*release_stacks)(void)) {
  iy_free_aliases();
  iy_release_apply();
  release_stacks();
  iy_release_scanner();
  release_regex_scanner();
  clear_history();
  vantle_free(line_history.lines);
  // Pointer and size are reset together, so no later use finds a size without an array behind it.
  line_history.lines = nullptr;
  line_history.size = 0;
  // Removes the hook only while it is still this shell's; one installed by other code stays.
  if (completion_hook == iy_attempted_completion) completion_hook = nullptr;
}

}  // namespace

void iy_cleanup(void) { cleanup(iy_release_stacks); }

void iy_parse_options(int argc, char **argv, FSM_CONTEXT *context) {
  // Done before the options are read, so that they can still override it.
  if (isatty(STDIN_FILENO) != 1) iy_set_setting(&fsm_settings.interactive, 0, context);
  for (int i = 1; i < argc; i++) {
    const char *argument = argv[i];
    // The options that need a value test this too; a final -e with nothing after it falls through
    // to the usage message.
    const bool has_value = i + 1 < argc;
    const char *value = has_value ? argv[i + 1] : nullptr;
    // Once the error flag is up, options that would run or load something are reported and
    // skipped, while the others are still obeyed. The value is skipped as well, or the next round
    // would take it for an option.
    if (fsm_settings.error_flag && (is(argument, "-e") || is(argument, "-l") || is(argument, "-f") || is(argument, "-s"))) {
      fprintf(stderr, "Command %s \"%s\" not executed\n", argument, value != nullptr ? value : "");
      if (has_value) i++;
      context->status = 1;
      continue;
    }
    if (is(argument, "-e") && has_value) {
      i++;
      size_t length = strlen(value);
      // Two extra bytes hold the newline that completes the command line and the terminator:
      // "reverse net" has 11 characters and takes 13 bytes, with the newline at index 11 and the
      // zero at 12.
      char *command = static_cast<char *>(vantle_malloc(length + 2, "IY_OPTION_E"));
      memcpy(command, value, length);
      command[length] = '\n';
      command[length + 1] = '\0';
      iy_set_setting(&fsm_settings.interactive, 0, context);
      // lend_text_to_regex reads this flag to lend an expression from the command as a string
      // source, so it must be up exactly while the string runs.
      iy_state.running_e = 1;
      iy_run_string(command, context);
      iy_state.running_e = 0;
      vantle_free(command);
      if (fsm_settings.error_flag) {
        fputs("Quitting because quit-on-fail is ON, any remaining commands are not executed.\n", stderr);
        context->status = 1;
        iy_state.stop_request = IY_STOP_ERROR;
      }
      iy_set_setting(&fsm_settings.interactive, 1, context);
      // The request may come from the failure above or have been made while the command ran;
      // either way the remaining options are not read.
      if (iy_state.stop_request != IY_STOP_NONE) return;
    } else if (is(argument, "-f") && has_value) {
      i++;
      // open_script only reports success or failure; the status and the stop request are set here
      // for all its failures.
      if (!open_script(value, context)) {
        // A script that cannot be run fails the program.
        context->status = 1;
        iy_state.stop_request = IY_STOP_ERROR;
        return;
      }
    } else if (is(argument, "-flush")) {
      io_hooks.vfprintf_hook = flush_fprintf;
    } else if (is(argument, "-help")) {
      iy_print_option_help();
      context->status = 1;
      iy_state.stop_request = IY_STOP_NORMAL;
      return;
    } else if (is(argument, "-s") && has_value) {
      i++;
      iy_load_stack(value, 0);
    } else if (is(argument, "-stop")) {
      // A failure in an earlier option still shows in the exit status, even though the stop was
      // asked for.
      if (fsm_settings.error_flag) {
        context->status = 1;
        iy_state.stop_request = IY_STOP_ERROR;
      } else {
        iy_state.stop_request = IY_STOP_NORMAL;
      }
      return;
    } else if (strcasecmp(argument, "-utf8") == 0 || strcasecmp(argument, "-utf-8") == 0) {
      // Encoding names are matched without regard to case, unlike the other options: -UTF8 works,
      // but -Q ends in the usage message.
      set_char_encoding(CHAR_ENC_UTF_8, context);
    } else if (strcasecmp(argument, "-latin1") == 0 || strcasecmp(argument, "-latin-1") == 0 ||
               strcasecmp(argument, "iso88591") == 0 || strcasecmp(argument, "iso-8859-1") == 0) {
      set_char_encoding(CHAR_ENC_ISO_8859_1, context);
    } else if (is(argument, "-l") && has_value) {
      i++;
      iy_set_setting(&fsm_settings.interactive, 1, context);
      IY_REQUEST request = {value, nullptr, IY_SOURCE_FILE};
      // The script runs right here, before the next option is read.
      iy_source(&request, context);
    } else if (is(argument, "-q")) {
      iy_set_setting(&fsm_settings.verbose, 0, context);
      context->show_progress = 0;
    } else if (is(argument, "-pipe")) {
      iy_set_setting(&fsm_settings.interactive, 0, context);
    } else if (strncmp(argument, "-M", 2) == 0) {
      // Only the first two characters are compared, so an argument such as -MD is taken as well
      // and the rest of it is ignored.
      iy_set_setting(&fsm_settings.record_files, 1, context);
    } else if (strncmp(argument, "-I", 2) == 0) {
      // The directory must be attached to the option: -Ilib adds "lib".
      fsm_add_include_path(argument + 2);
    } else if (is(argument, "-v")) {
      printf("%s-%d.%d.%d (libvantle-%s) (svn %s)\n", argv[0], kVersionMajor, kVersionMinor, kVersionPatch,
             VANTLE_CORE_VERSION, kCoreRevision);
      // Alone, -v ends the program. With other arguments no stop is requested and kelvo_main goes
      // on to the command loop, though the options after -v are not read.
      if (argc == 2) {
        context->status = 1;
        iy_state.stop_request = IY_STOP_NORMAL;
      }
      return;
    } else {
      fprintf(stderr, kUsage, argv[0]);
      context->status = 1;
      iy_state.stop_request = IY_STOP_ERROR;
      return;
    }
  }
}

char *iy_dependency_file_name(const char *script) {
  if (script == nullptr) return nullptr;
  // Only the part after the last slash is searched for a dot, so one in a directory name cuts
  // nothing: "a.d/run" gives ".deps/run.Plo".
  const char *slash = strrchr(script, '/');
  const char *base = slash != nullptr ? slash + 1 : script;
  const char *dot = strrchr(base, '.');
  // Only the last extension goes: "src/rules.v2.txt" keeps "rules.v2", 8 characters, and the size
  // comes to 6 + 8 + 4 + 1 = 19 for ".deps/rules.v2.Plo" and its terminator.
  size_t length = dot != nullptr ? static_cast<size_t>(dot - base) : strlen(base);
  const char *prefix = ".deps/";
  const char *suffix = ".Plo";
  size_t size = strlen(prefix) + length + strlen(suffix) + 1;
  char *name = static_cast<char *>(vantle_malloc(size, "IY_DEPENDENCY_FILE"));
  // The precision ends the copy at the dot, since base itself runs on to the end of the path.
  snprintf(name, size, "%s%.*s%s", prefix, static_cast<int>(length), base, suffix);
  return name;
}

int kelvo_main(int argc, char **argv) {
  FSM_CONTEXT *context = initialize_vantle();
  if (context == nullptr) return 1;
  take_write_signals();
  iy_init();
  iy_parse_options(argc, argv, context);
  if (iy_state.stop_request == IY_STOP_NONE) {
    if (fsm_settings.interactive) {
      iy_set_console_prompting(1);
      // Without buffering, a prompt that ends in no newline appears before the program waits for
      // the answer.
      setvbuf(stdout, nullptr, _IONBF, 0);
    }
    if (fsm_settings.verbose && fsm_settings.interactive) iy_print_banner();
    iy_command_loop(context);
    if (fsm_settings.verbose) fputs("bye.\n", stdout);
  }
  // Copied while the context is certain to exist; the library's memory is freed before the value
  // is returned.
  const int status = context->status;
  // Must come before the cleanup, which releases the scanner whose sources are walked here.
  const char *script = script_path();
  if (script != nullptr) {
    // Opened only to learn whether the entry exists; without it no dependency file is written.
    FILE *deps = fopen(".deps", "r");
    if (deps != nullptr) {
      fclose(deps);
      char *name = iy_dependency_file_name(script);
      write_dependency_file(name);
      vantle_free(name);
    }
  }
  free_file_io_sets();
  // The end: the networks' cells go with their heaps, freed as a whole
  // rather than cell by cell.
  cleanup(iy_release_stacks_before_heaps);
  // Comes after the cleanup, whose steps still work on the library's data and free memory through
  // it.
  free_library_memory();
  // What was printed on the screen must have reached it too.
  return finish_standard_output(status);
}
