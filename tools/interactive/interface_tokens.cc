// The command scanner's token numbers of the command table's entries.
#include <cstring>

#include "tools/interactive/command_table.h"
#include "tools/interactive/interface_scanner.h"

int iy_command_token(int entry_index) { return IY_COMMAND_TOKEN_BASE + entry_index; }

int iy_quit_token(void) {
  static int quit = -1;
  if (quit < 0) {
    for (int i = 0; IY_COMMAND[i].name != nullptr; i++)
      if (strcmp(IY_COMMAND[i].name, "quit") == 0) quit = i;
  }
  return iy_command_token(quit);
}
