// The help texts of pellar's commands, by command id. Until the full
// texts are in, each command's text is its name.
#include <cstdio>

#include "tools/lexicon/tool_shell.h"
#include "tools/twolevel/pellar.h"

void print_command_help(int id) {
  const CMD *cmd = id >= 0 && id < PL_COMMAND_COUNT ? cmd_by_id(id) : nullptr;
  if (cmd == nullptr) {
    printf("Sorry.  No help on that.\n");
    return;
  }
  printf("%s.\n\n", cmd->name);
  if (id == PL_HELP) print_command_help(PL_MENU);
}
