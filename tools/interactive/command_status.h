// What a command's handler answers, and the marks a failed command leaves:
// the parse codes, the failure mark, and a command's usage lines.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_STATUS_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_STATUS_H

struct IY_ENTRY;

// 302 quit, 312 resync, 510 the command did not run, anything else (261)
// a command ran.
constexpr int IY_PARSE_QUIT = 302;
constexpr int IY_PARSE_RESYNC = 312;
constexpr int IY_PARSE_FAILED = 510;
constexpr int IY_PARSE_RAN = 261;

// The usage lines of a command, variable or help topic (nothing for null).
void iy_print_usage(const IY_ENTRY *entry);
// Marks the current command failed: raises the abort flag when
// quit-on-fail is ON.
void iy_mark_failed(void);

#endif
