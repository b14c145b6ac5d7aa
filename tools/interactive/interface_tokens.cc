// The command scanner's token numbers of the command table's entries.
#include <cstring>

#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_words.h"
#include "tools/interactive/interface_scanner.h"

int iy_command_token(int entry_index) { return IY_COMMAND_TOKEN_BASE + entry_index; }

int iy_quit_token(void) {
  // The first call searches the table, which a null name ends, and the index is kept. With "quit"
  // at index 5, the token is 1000 + 5 = 1005.
  static int quit = -1;
  if (quit < 0) {
    const IY_ENTRY *commands = iy_command_table();
    for (int i = 0; commands[i].name != nullptr; i++)
      if (strcmp(commands[i].name, "quit") == 0) quit = i;
  }
  return iy_command_token(quit);
}
