#include "tools/interactive/command_loop.h"

#include <unistd.h>

#include <cstdio>

#include "core/context.h"
#include "core/memory.h"
#include "formats/text_input.h"
#include "tools/interactive/interface_scanner.h"

void iy_prompt(void) {
  if (console_prompting && !iy_continued_line && (fsm_settings.verbose || fsm_settings.interactive)) {
    char prompt[64];
    snprintf(prompt, sizeof prompt, "%s[%d]: ", "kelvo", 0);
    if (fsm_settings.line_editor && isatty(STDIN_FILENO) == 1) {
      iy_set_prompt(prompt);
    } else {
      iy_set_prompt(nullptr);
      fputs(prompt, stdout);
      fflush(stdout);
    }
  } else {
    iy_set_prompt(nullptr);
  }
  iy_continued_line = 0;
  iy_current_command = nullptr;
  iy_current_variable = nullptr;
  iy_set_mode(MODE_COMMAND);
}

void iy_command_loop(FSM_CONTEXT *) {
  for (;;) {
    iy_prompt();
    int code = interface_lex();
    if (code == 0 || code == TK_EOF_COMMAND || code == iy_quit_token()) return;
    if (code == TK_EOL || code == TK_SEMICOLON) continue;
    char *rest = iy_read_rest_of_line();
    vantle_free(rest);
  }
}

void iy_run_string(const char *text, FSM_CONTEXT *context) {
  IY_SOURCE source;
  IY_REQUEST request = {text, nullptr, IY_SOURCE_STRING};
  IY_SOURCE *previous = iy_open_source(&source, &request);
  if (previous == nullptr) return;
  iy_command_loop(context);
  iy_close_source(previous, &source);
}

void iy_source(const IY_REQUEST *request, FSM_CONTEXT *context) {
  int saved = 0, detected = 0;
  IY_REQUEST opened = *request;
  if (request->kind == IY_SOURCE_FILE) {
    opened.stream = fopen_text_file(request->text, &saved, &detected);
    if (opened.stream == nullptr) {
      context->status = 1;
      return;
    }
  }
  IY_SOURCE source;
  IY_SOURCE *previous = iy_open_source(&source, &opened);
  if (previous == nullptr) {
    if (request->kind == IY_SOURCE_FILE) restore_input_encoding(saved, detected, fsm_settings.verbose);
    return;
  }
  iy_command_loop(context);
  iy_close_source(previous, &source);
  if (request->kind == IY_SOURCE_FILE) restore_input_encoding(saved, detected, fsm_settings.verbose);
  iy_set_console_prompting(iy_current_source != nullptr && iy_current_source->kind == IY_SOURCE_CONSOLE &&
                           fsm_settings.interactive);
}
