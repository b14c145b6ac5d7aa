// The command grammar of kelvo: interface_parse reads one command through
// the command scanner, checks its arguments and runs it.
//
// Hand-written recursive-descent over the scanner's tokens (the grammar is
// flat: a command word, its arguments, an end). Return codes: 302 quit,
// 312 resync, 510 the command did not run, anything else (261) a command
// ran. Commands whose routines are not part of this build fail with a
// warning and 510.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_PARSER_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_PARSER_H

struct FSM_CONTEXT;
struct IY_ENTRY;

constexpr int IY_PARSE_QUIT = 302;
constexpr int IY_PARSE_RESYNC = 312;
constexpr int IY_PARSE_FAILED = 510;
constexpr int IY_PARSE_RAN = 261;

int interface_parse(FSM_CONTEXT *context);
// The usage lines of a command, variable or help topic (nothing for null).
void iy_print_usage(const IY_ENTRY *entry);
// Marks the current command failed: raises the abort flag when
// quit-on-fail is ON.
void iy_mark_failed(void);

#endif
