/*
 * Drives a command session: the loop prepares the prompt, has interface_parse read and run one
 * command, then weighs the return code, the error flag and the kind of the current source to go
 * on, report or stop. Strings and sourced files are run by opening a source, entering the same
 * loop and closing the source again, so loops nest as sources do. The error flag in fsm_settings
 * carries a failure from an inner loop to the outer one. The regex commands borrow the scanner's
 * input or open a source of their own, and push the compiled networks on the stack.
 */
#include "tools/interactive/command_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "calculus/minimize.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "compilers/regex_switches.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_summary.h"
#include "core/output_buffer.h"
#include "core/props.h"
#include "formats/text_input.h"
#include "tools/interactive/aliases.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_parser.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/stack_table.h"

namespace {

// Sources being run by iy_source, and the unwinding after one was refused
// for nesting too deep.
int source_depth = 0;
int source_unwinding = 0;

// The text of the expression on the command line, for DEFINITION (the
// stack may keep it aside: a new expression has the stack attach it first).
char definition_text[4096];

// The result replaces the argument: callers must go on with the returned pointer, since min_fsm
// may hand back another network. Callers test for null before calling.
NETWORK *finish_network(NETWORK *net) {
  if (fsm_settings.minimal) net = min_fsm(net, 0);
  return net;
}

}  // namespace

// Run before each command. A command ended by a semicolon leaves continued_line at 1, so what
// follows it on the line is read without a second prompt; the flag is then cleared and counts for
// one command only.
void iy_prompt(void) {
  if (console_prompting && !iy_state.continued_line && (fsm_settings.verbose || fsm_settings.interactive)) {
    // Room enough for any stack size: with 3 networks the text is "kelvo[3]: ".
    char prompt[64];
    snprintf(prompt, sizeof prompt, "%s[%d]: ", "kelvo", iy_stack_size());
    if (fsm_settings.line_editor && isatty(STDIN_FILENO) == 1) {
      iy_set_prompt(prompt);
    } else {
      // Without the line editor on a terminal the prompt is written here, and the scanner is given
      // none.
      iy_set_prompt(nullptr);
      fputs(prompt, stdout);
      // The prompt has no newline, so a line-buffered stdout would hold it back while the program
      // waits for input.
      fflush(stdout);
    }
  } else {
    iy_set_prompt(nullptr);
  }
  iy_state.continued_line = 0;
  // interface_parse takes the table row from current_command after reading a word, so a row left
  // from the previous command must not remain.
  iy_state.current_command = nullptr;
  iy_state.current_variable = nullptr;
  iy_set_mode(MODE_COMMAND);
}

// A source with a path is reported with its own line counter, any other with the scanner's line
// number. An interactive run then clears the error flag, so the loop around the failed source can
// go on. Otherwise the flag is raised, which makes enclosing loops stop too, except when the
// failure was in a command string.
void iy_script_error(FSM_CONTEXT *context) {
  context->status = 1;
  IY_SOURCE *source = iy_state.current_source;
  if (source != nullptr && source->path != nullptr) {
    fprintf(stderr, "*** Error on line %d in file '%s'.\n", source->line, source->path);
  } else {
    fprintf(stderr, "*** Error on line %d in the script\n", iy_line_number());
  }
  if (fsm_settings.interactive) {
    fsm_settings.error_flag = 0;
  } else if (source == nullptr || source->kind != IY_SOURCE_STRING) {
    fputs("*** Aborting the script because quit-on-fail is ON.\n", stderr);
    fsm_settings.error_flag = 1;
    context->status = 1;
  }
}

// Puts the regex scanner back between expressions, for use after an alias run was cut short and
// may have left it in another mode.
static void reset_regex_mode(void) {
  regex_set_mode(RE_BETWEEN);
}

// Returns on quit or the end of the source, on a refused nesting, or on a failure that stops the
// source. A caller tells these apart by the error flag and context->status, not by a return value.
void iy_command_loop(FSM_CONTEXT *context) {
  for (;;) {
    iy_prompt();
    const int code = interface_parse(context);
    if (code == IY_PARSE_QUIT) return;
    // Tested before the error handling so that the loops of nested sources return one after
    // another without each reporting the same refusal. The outermost iy_source lowers the mark.
    if (source_unwinding) return;
    // Looked up after the command has run, because the answer depends on the source in force now.
    // With no source open the input counts as the console.
    const int kind = iy_state.current_source != nullptr ? iy_state.current_source->kind : IY_SOURCE_CONSOLE;
    if (code == IY_PARSE_RESYNC) {
      // An alias call was refused: what the refusal raised decides below.
      reset_regex_mode();
    } else if (code == IY_PARSE_FAILED) {
      // A command that did not run stops a file or a non-interactive console whatever the error
      // flag says. In the remaining cases, an interactive console among them, it costs a message
      // and the loop goes on.
      if (kind == IY_SOURCE_FILE || (kind == IY_SOURCE_CONSOLE && !fsm_settings.interactive)) {
        iy_script_error(context);
        return;
      }
      fputs("Error - command not executed\n", stderr);
      fsm_settings.error_flag = 0;
      continue;
    }
    // A command can run and still fail. With quit-on-fail OFF iy_mark_failed leaves the flag down,
    // so the script simply continues here.
    if (!fsm_settings.error_flag) continue;
    if (kind == IY_SOURCE_CONSOLE && fsm_settings.interactive) {
      fsm_settings.error_flag = 0;
      continue;
    }
    // The flag stays up on purpose: the loop that ran the string sees it and decides by its own
    // source, and it does the reporting.
    if (kind == IY_SOURCE_STRING) return;
    iy_script_error(context);
    return;
  }
}

// The source record lives on this function's stack, so it has to be closed before returning. A
// string that cannot be opened counts as a failed command.
void iy_run_string(const char *text, FSM_CONTEXT *context) {
  IY_SOURCE source;
  IY_REQUEST request = {text, nullptr, IY_SOURCE_STRING};
  IY_SOURCE *previous = iy_open_source(&source, &request);
  if (previous == nullptr) {
    iy_mark_failed();
    return;
  }
  iy_command_loop(context);
  iy_close_source(previous, &source);
  if (iy_alias_aborted()) reset_regex_mode();
}

// Opens the source, runs a nested loop on it, then undoes the set-up in reverse: source closed
// first, input encoding restored after it, prompting worked out last. At the limit of 100, a
// hundred nested sources run and the next one is refused.
void iy_source(const IY_REQUEST *request, FSM_CONTEXT *context) {
  if (source_depth >= IY_SOURCE_DEPTH_LIMIT) {
    // A script that sources itself would nest without end.
    report_error("'%s' not sourced: sources are nested more than %d deep.",
                 request->text != nullptr ? request->text : "", IY_SOURCE_DEPTH_LIMIT);
    context->status = 1;
    fsm_settings.error_flag = 1;
    // Raising the error flag alone would not unwind an interactive run, since iy_script_error
    // clears it there; this mark makes the loops above return as well.
    source_unwinding = 1;
    return;
  }
  int saved = 0, detected = 0;
  // The request is const and only a file needs a stream opened here, so the stream is filled in on
  // a copy.
  IY_REQUEST opened = *request;
  if (request->kind == IY_SOURCE_FILE) {
    opened.stream = fopen_text_file(request->text, &saved, &detected);
    if (opened.stream == nullptr) {
      context->status = 1;
      iy_mark_failed();
      return;
    }
  }
  IY_SOURCE source;
  IY_SOURCE *previous = iy_open_source(&source, &opened);
  if (previous == nullptr) {
    // Opening the file may have switched the input encoding, so this early exit has to restore it
    // as the normal end does.
    if (request->kind == IY_SOURCE_FILE) restore_input_encoding(saved, detected, fsm_settings.verbose);
    return;
  }
  // Zero doubles as "timer off", which is what the test after the loop relies on.
  const time_t start = fsm_settings.use_timer ? time(nullptr) : 0;
  source_depth++;
  iy_command_loop(context);
  source_depth--;
  // Lowered only when the outermost source has ended. Doing it at a deeper level would let the
  // enclosing scripts resume after the refusal.
  if (source_depth == 0) source_unwinding = 0;
  if (start != 0) {
    // Printed before the source is closed, while its path can still be read.
    printf("source %s: ", source.path != nullptr ? source.path : "");
    fflush(stdout);
    print_elapsed_time(static_cast<long>(time(nullptr)), static_cast<long>(start));
  }
  iy_close_source(previous, &source);
  if (request->kind == IY_SOURCE_FILE) restore_input_encoding(saved, detected, fsm_settings.verbose);
  // Must follow the closing: prompting depends on the source that is current again, and returns
  // only for an interactive console.
  iy_set_console_prompting(iy_state.current_source != nullptr && iy_state.current_source->kind == IY_SOURCE_CONSOLE &&
                           fsm_settings.interactive);
  if (new_symbols_flag_p()) iy_clear_parse_tables();
}

// With on_line one expression is compiled and may be named; otherwise expressions are compiled
// until the parser reports no further one, and name is not used. In both cases the scanner's line
// is lent to the regex code and must be taken back before the next command is read.
void iy_read_regex(FSM_CONTEXT *, const char *name, int on_line) {
  // Has to come before definition_text is emptied below, since a definition kept aside may still
  // be in that buffer.
  iy_attach_definition();
  fsm_settings.regex_error_count = 0;
  if (on_line) {
    // Left empty when name-nets is OFF or no name was given, and the empty string is the later
    // test for "no name". The buffer holds 79 characters and the terminator, so an 85-character
    // name loses its last 6.
    char taken[IY_NET_NAME_LIMIT + 1] = "";
    if (fsm_settings.name_nets && name != nullptr) snprintf(taken, sizeof taken, "%s", name);
    definition_text[0] = '\0';
    NETWORK *net = nullptr;
    {
      // The braces end the switch scope before iy_take_back_line is called.
      vantle::RegexSwitchScope switches;
      switches.lend_copy_buffer(definition_text, sizeof definition_text);
      switches.set(&regex_single_expression, 1);
      switches.set(&regex_line_mode, 0);
      iy_lend_line_to_regex();
      net = regex_next_network(1, nullptr);
    }
    iy_take_back_line();
    if (net != nullptr) {
      net = finish_network(net);
      // An unnamed network is pushed with its definition text kept aside, for the stack to attach
      // later. A named one gets both properties now, before the push.
      if (definition_text[0] != '\0' && taken[0] == '\0') {
        iy_push_with_definition(net, definition_text);
      } else {
        if (definition_text[0] != '\0') add_definition_prop(definition_text, net);
        if (taken[0] != '\0') add_networkname_prop(taken, net);
        iy_push(net);
      }
    }
  } else {
    {
      vantle::RegexSwitchScope switches;
      switches.set(&regex_single_expression, 0);
      switches.set(&regex_line_mode, 0);
      iy_lend_line_to_regex();
      for (;;) {
        // Emptied and lent again on each pass, so that a network gets the text of its own
        // expression and not that of an earlier one.
        definition_text[0] = '\0';
        switches.lend_copy_buffer(definition_text, sizeof definition_text);
        int parsed = 0;
        NETWORK *net = regex_next_network(0, &parsed);
        if (net != nullptr) {
          net = finish_network(net);
          if (definition_text[0] != '\0') add_definition_prop(definition_text, net);
          iy_push(net);
        }
        // A null network does not end the loop: as long as parsed is 1, the next expression is
        // still tried.
        if (parsed != 1) break;
      }
    }
    iy_take_back_line();
  }
  // The count was set to zero at the start, so it covers this command alone. Networks pushed
  // before an error stay on the stack.
  if (fsm_settings.regex_error_count != 0) {
    report_warning("Input contains %d or more errors", fsm_settings.regex_error_count);
    iy_mark_failed();
  }
}

// Reads from a regex source of its own, so no command line is lent or taken back, and no
// definition text is collected. A source that cannot be opened marks the command failed before any
// switch or mode is changed.
void iy_read_regex_file(const IY_REQUEST *request, FSM_CONTEXT *) {
  REGEX_SOURCE source;
  int saved = 0, detected = 0;
  REGEX_SOURCE *previous = nullptr;
  if (request->kind == IY_SOURCE_PIPE) {
    previous = regex_open_pipe_source(&source, request->text, &saved, &detected);
  } else {
    REGEX_REQUEST regex_request = {request->text, RE_SOURCE_FILE};
    previous = regex_open_source(&source, &regex_request, &saved, &detected);
  }
  if (previous == nullptr) {
    iy_mark_failed();
    return;
  }
  fsm_settings.regex_error_count = 0;
  // Declared at function level, so the switches hold until the function returns, past the closing
  // of the source.
  vantle::RegexSwitchScope switches;
  switches.set(&regex_single_expression, 0);
  switches.set(&regex_line_mode, 0);
  regex_set_mode(RE_BETWEEN);
  int failed = 0;
  for (;;) {
    // The stack size and error count are noted per expression, so that the tests below can tell
    // what this one pass did.
    const int before = iy_stack_size();
    const int errors = fsm_settings.regex_error_count;
    int parsed = 0;
    NETWORK *net = regex_next_network(0, &parsed);
    // Remembered separately, so a failure is still known if the count should be back at zero when
    // the loop ends.
    if (fsm_settings.regex_error_count != errors) failed = 1;
    if (net != nullptr) iy_push(net);
    // Stops at the first expression that adds nothing to the stack, even if the parser says there
    // is more. Networks pushed by then are kept.
    if (parsed != 1 || iy_stack_size() == before) break;
  }
  regex_close_source(previous, &source);
  regex_set_mode(RE_BETWEEN);
  if (failed || fsm_settings.regex_error_count != 0) {
    report_warning("Input contains %d or more errors", fsm_settings.regex_error_count);
    iy_mark_failed();
  }
}
