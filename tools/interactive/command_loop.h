// The command loop of kelvo, its runners for command strings and sourced
// files, and the regular-expression commands.
//
// The loop runs commands from the current source until quit, a script
// abort or the end of the source, and decides what a failed command means
// there: at an interactive console it is reported and work goes on; in a
// script it stops the script (iy_script_error).
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_LOOP_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_LOOP_H

struct FSM_CONTEXT;
struct IY_REQUEST;

// "source" nested deeper than this is refused.
constexpr int IY_SOURCE_DEPTH_LIMIT = 100;
// Longest network name taken with name-nets ON.
constexpr int IY_NET_NAME_LIMIT = 79;

// Prepares the next command: the prompt "kelvo[N]: " when prompting at
// the console (for the line editor, or printed at once), the continued-line
// flag, the current command and variable cleared, mode COMMAND.
void iy_prompt(void);
void iy_command_loop(FSM_CONTEXT *context);
// Reports where a script failed (status 1) and, outside an interactive
// run, aborts it.
void iy_script_error(FSM_CONTEXT *context);
// Runs text as a command string.
void iy_run_string(const char *text, FSM_CONTEXT *context);
// Runs the commands of a file (or of a command's output).
void iy_source(const IY_REQUEST *request, FSM_CONTEXT *context);
// Compiles the expression(s) handed over by the command scanner and
// pushes the results: with on_line set one expression starting on the
// rest of the current line, else expressions up to the end of the block.
// With name-nets ON a non-null name (cut at 79 characters) becomes the
// network's NETWORKNAME.
void iy_read_regex(FSM_CONTEXT *context, const char *name, int on_line);
// Compiles every expression of a file or of a command's output.
void iy_read_regex_file(const IY_REQUEST *request, FSM_CONTEXT *context);

#endif
