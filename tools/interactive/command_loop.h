// The command loop and its runners.
//
// Until the command grammar is in place the loop recognises command words
// and passes over their arguments: it ends at "quit" (or a synonym) and at
// the end of its source, which is what start-up, scripts and command
// strings rely on.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_LOOP_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_LOOP_H

struct FSM_CONTEXT;
struct IY_REQUEST;

// Prepares the next command: the prompt "kelvo[N]: " when prompting at
// the console (for the line editor, or printed at once), the continued-line
// flag, the current command and variable cleared, mode COMMAND.
void iy_prompt(void);
void iy_command_loop(FSM_CONTEXT *context);
// Runs text as a command string.
void iy_run_string(const char *text, FSM_CONTEXT *context);
// Runs the commands of a file (or of a command's output).
void iy_source(const IY_REQUEST *request, FSM_CONTEXT *context);

#endif
