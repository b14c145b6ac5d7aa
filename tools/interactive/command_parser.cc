#include "tools/interactive/command_parser.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/parse_common.h"
#include "tools/interactive/stack_table.h"

namespace {

int answer_end_of_input(void) {
  if (!fsm_settings.interactive) return IY_PARSE_QUIT;
  if (fsm_settings.line_editor && isatty(STDIN_FILENO) == 1) {
    iy_set_prompt("Do you really want to exit? (yes/no) : ");
  } else {
    fputs("Do you really want to exit?\n", stdout);
  }
  clearerr(stdin);
  iy_set_mode(MODE_YES_NO);
  int answer = interface_lex();
  iy_set_prompt(nullptr);
  return answer == TK_YES ? IY_PARSE_QUIT : IY_PARSE_RAN;
}

}  // namespace

int interface_parse(FSM_CONTEXT *context) {
  int token = iy_take_command_word();
  if (token == 0) token = interface_lex();
  // The end of a source other than the console reads as quit.
  if (token == 0 || token == iy_quit_token()) return IY_PARSE_QUIT;
  if (token == TK_EOF_COMMAND) return answer_end_of_input();
  if (token == TK_EOL) return IY_PARSE_RAN;
  if (token == TK_SEMICOLON) {
    iy_state.continued_line = 1;
    return IY_PARSE_RAN;
  }
  if (token == TK_IF || token == TK_ELSE || token == TK_ENDIF) {
    // No conditionals in this build: the word is read whole.
    iy_unput_token();
    return iy_run_alias_call();
  }
  if (token == TK_UNEXPECTED) return iy_run_alias_call();
  const IY_ENTRY *entry = iy_state.current_command;
  if (token < IY_COMMAND_TOKEN_BASE || entry == nullptr) return iy_syntax_error(token);
  if (entry->handler == nullptr) return iy_not_available();
  // Only "pop stack" leaves a DEFINITION kept aside unmade: it may free
  // the net unseen.
  if (entry->handler != iy_run_stack || entry->route != IY_STACK_POP) iy_attach_definition();
  return entry->handler(context, entry);
}
