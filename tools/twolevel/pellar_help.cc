// pellar's banner, version line, '?' menu and help command.
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/context.h"
#include "core/output_buffer.h"
#include "lib/program/banner.h"
#include "lib/shell/tool_shell.h"
#include "tools/twolevel/pellar.h"

namespace {

// pellar_main gives the library this version as the literal "3.4.13", so a change here has to be
// made there too.
constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 4;
constexpr int kVersionPatch = 13;
const char *const kCoreVersion = "2.25.11";

}  // namespace

void pellar_print_banner(void) {
  fsm_printf("pellar %d.%d.%d (core %s)\n", kVersionMajor, kVersionMinor, kVersionPatch, kCoreVersion);
  fsm_printf("Copyright %s %s by %s.\n", copyright_sign(), copyright_year(), fsm_read_rcfile()->copyright_owner);
}

void pellar_print_version(void) {
  fsm_printf("pellar-%d.%d.%d (%s)\n", kVersionMajor, kVersionMinor, kVersionPatch, kCoreVersion);
}

void print_menu(void) {
  // Zeroing the length and both columns discards pending text, so the menu starts on a fresh line
  // count.
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;
  print_menu_header("Input/Output");
  // The numbers are the header's index and the row below it: "Testing:" at 1, 2 is the third row
  // under the second header.
  print_menu_names("Rules:", 0, 0);
  print_menu_names("Transducers:", 0, 1);
  print_menu_names("Lexicon:", 0, 2);
  print_menu_header("Operations");
  print_menu_names("Compilation:", 1, 0);
  print_menu_names("Intersection:", 1, 1);
  print_menu_names("Testing:", 1, 2);
  print_menu_names("Switches:", 1, 3);
  print_menu_header("Display");
  print_menu_names("Result:", 2, 0);
  print_menu_names("Misc:", 2, 1);
  print_menu_names("Help:", 2, 2);
  printf("Type 'quit' to exit.\n");
}

void help_command(void) {
  const char *word = current_word;
  if (word == nullptr) {
    print_command_help(PL_HELP);
    return;
  }
  // Tested before the command lookup, so "all" is never looked up as a command name.
  if (strcmp(word, "all") == 0) {
    printf("\n");
    // The text of help runs on into that of '?', so leaving help out keeps the '?' text from
    // appearing twice.
    for (int id = 0; id < PL_COMMAND_COUNT; id++)
      if (id != PL_HELP) print_command_help(id);
    return;
  }
  const CMD *cmd = find_cmd(word);
  if (cmd != nullptr) {
    print_command_help(cmd->id);
    return;
  }
  printf("Sorry.  No help on that.\n");
  print_command_help(PL_HELP);
}
