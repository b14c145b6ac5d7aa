// Runs kelvo's command scanner on standard input the way the shell does
// and prints what it sees, for the tests that drive it through a
// pseudo-terminal or a pipe: one line "token: NAME" per command word (or
// "token: other"), and for "regex" the lent expression compiled
// ("net: N arcs" or "net: none"). Ends at quit or the end of input.
#include <unistd.h>

#include <cstdio>

#include "compilers/internal/regex_parser.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/network.h"
#include "library/startup.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/shell.h"

int main() {
  initialize_vantle();
  fsm_settings.verbose = 0;
  iy_init();
  if (isatty(STDIN_FILENO) != 1) fsm_settings.interactive = 0;
  iy_set_console_prompting(fsm_settings.interactive);
  setvbuf(stdout, nullptr, _IONBF, 0);
  for (;;) {
    iy_prompt();
    int token = interface_lex();
    if (token == 0 || token == TK_EOF_COMMAND || token == iy_quit_token()) break;
    if (token == TK_EOL || token == TK_SEMICOLON) continue;
    if (token < IY_COMMAND_TOKEN_BASE) {
      printf("token: other\n");
      vantle_free(iy_read_rest_of_line());
      continue;
    }
    printf("token: %s\n", iy_state.current_command->name);
    if (token == iy_command_token(static_cast<int>(iy_state.current_command - IY_COMMAND)) &&
        iy_state.current_command->kind == MODE_ANY_PARAMETER && iy_state.current_command->entry_class == IY_STACK_COMMANDS &&
        iy_state.current_command->name[0] == 'r') {
      regex_single_expression = 1;
      iy_lend_line_to_regex();
      int parsed = regex_parse();
      regex_single_expression = 0;
      NETWORK *net = regex_result;
      regex_result = nullptr;
      iy_take_back_line();
      if (parsed == 1 && net != nullptr) printf("net: %d arcs\n", static_cast<int>(net->num_arcs));
      else printf("net: none\n");
      if (net != nullptr) free_network(net);
      continue;
    }
    vantle_free(iy_read_rest_of_line());
  }
  printf("end\n");
  iy_cleanup();
  return 0;
}
