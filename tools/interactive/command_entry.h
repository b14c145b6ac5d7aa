// The row of kelvo's command table and the values it holds: the scanner
// modes a command or variable names, the classes of entries, and the
// handler a command runs through. Types only; the table itself is
// command_table.h's.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_ENTRY_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_ENTRY_H

#include <cstdint>

// The scanner's modes. The kind of a command names the mode that follows
// its word; the kind of a variable names the mode of its value.
enum IY_MODE {
  MODE_COMMAND = 0,      // command words
  MODE_VARIABLE,         // variable names (after set and show)
  MODE_HELP_TOPIC,       // help topics (after help)
  MODE_ANY_PARAMETER,    // numbers and redirections
  MODE_ATOMI,            // words, numbers, quoted texts, ranges, function names
  MODE_LIST_ITEMS,       // the items of a list or a substitution
  MODE_FUNCTION_BODY,    // the body of a function definition
  MODE_IN_FILE,          // an input file name
  MODE_IN_NAME,          // a file name after '<'
  MODE_OUT_FILE,         // an output file name
  MODE_OUT_NAME,         // a file name after '>'
  MODE_COMMAND_TEXT,     // a command line for the shell
  MODE_PFILE,            // the kind of "system": its mode is COMMAND_TEXT
  MODE_IN_LINE_OR_FILE,  // apply up and apply down
  MODE_READ_LINE,        // the rest of the line
  MODE_FILENAME,         // the value of a FILENAME variable
  MODE_NRO,              // the value of a number variable
  MODE_ON_OR_OFF,        // the value of a switch
  MODE_CHAR_ENCODING,    // the value of char-encoding
  MODE_AFTER_VALUE,      // the end of a set or show command
  MODE_BODY_LINE,        // lines of an alias body or of typed apply input
  MODE_FIRST_TOKEN,      // the first bytes of a file source
  MODE_YES_NO,           // the answer to a yes/no question
  MODE_COUNT
};

// Classes of entries.
constexpr int IY_SYSTEM_COMMANDS = 0;
constexpr int IY_STACK_COMMANDS = 1;
constexpr int IY_DISPLAY_COMMANDS = 2;
constexpr int IY_TEST_COMMANDS = 3;
constexpr int IY_OPERATION_COMMANDS = 4;
constexpr int IY_VARIABLE_CLASS = 100;
constexpr int IY_HELP_TOPIC_CLASS = 200;

struct FSM_CONTEXT;
struct IY_ENTRY;

// Reads the arguments of the command of entry and runs it; a parse code
// of command_parser.h (command_handlers.h).
using IY_HANDLER = int (*)(FSM_CONTEXT *context, const IY_ENTRY *entry);

struct IY_ENTRY {
  const char *name;        // "print net", "variable verbose", "regex: union"
  const char *pattern;     // every form the scanner accepts
  int kind;                // IY_MODE
  int entry_class;         // 0-4 commands, 100 variables, 200 help topics
  const char *usage;       // usage forms separated by '|'
  const char *short_text;  // one line for listings and apropos
  const char *long_text;   // what help prints
  int slot;                // variables: the settings number held before binding, 0 none
  int32_t *storage;        // variables: the bound setting, or null
  IY_HANDLER handler;      // commands: what runs them; null for the others
  int route;               // commands: which of its commands a shared handler runs
};

#endif
