// kelvo's own state in one record: where commands come from and what the
// scanner last read, the current stack, the arguments of the operation
// being run, and what the options asked for. The names the system's text
// gives (IY_COMMAND, IY_STACK, console_prompting, iy_op_arg, iy_op_list)
// stay outside the record.
//
// One process-wide record, used from one thread. Its pointers are views:
// the sources belong to their openers, the entries to the command table.
// The records of the stacks are kept here too, under the record; the stack
// table (stack_table.h) fills and empties them.
#ifndef VANTLE_TOOLS_INTERACTIVE_KELVO_STATE_H
#define VANTLE_TOOLS_INTERACTIVE_KELVO_STATE_H

#include <cstdint>

struct IY_ENTRY;
struct IY_SOURCE;
struct NV;

// The table of stacks (stack_table.h): the first seven have built-in
// names.
constexpr int IY_STACK_COUNT = 30;

struct IY_STACK_ENTRY {
  NV *nets;         // null when the stack holds nothing
  char *name;       // built-in text, an owned copy, or null
  int static_name;  // 1 for the seven built-in names
};

extern IY_STACK_ENTRY IY_STACK[IY_STACK_COUNT];

// Stop requests of the option handling (shell.h): none, stop normally,
// stop after an error. Any request skips the banner and the command loop.
enum IY_STOP { IY_STOP_NONE = 0, IY_STOP_NORMAL = 1, IY_STOP_ERROR = 2 };

struct IY_STATE {
  // The command scanner (interface_scanner.h).
  IY_SOURCE *current_source;   // the head of the chain of sources
  IY_ENTRY *current_command;   // entry of the last command word
  IY_ENTRY *current_variable;  // entry of the last variable name
  IY_ENTRY *current_topic;     // entry of the last help topic
  int continued_line;          // a command ended with ';' and the line holds more
  int end_of_input;            // a source ran out
  int answer_count;            // empty answers to the current yes/no question
  int running_e;               // 1 while the command string of an option -e runs
  // The stacks (stack_table.h): the current one and its number.
  IY_STACK_ENTRY *current_stack;
  int current_stack_index;
  // The arguments of the operation being run (operation_adaptors.h): the
  // symbol or label after "for", or the side of compile-replace (1 lower,
  // 0 upper); the defined name of "substitute defined".
  uint32_t op_id;
  uint32_t op_name;
  // What the options asked for (shell.h, IY_STOP).
  int stop_request;
};

extern IY_STATE iy_state;

#endif
