// The argument grammar that kelvo's command handlers share: the ends of
// a command, output redirection, syntax errors and their error tail, the
// network a print names, and small copies of token texts.
//
// The destination of the command being run (parse_output) is this
// module's: iy_output() gives it until iy_close_output() closes it. The
// functions return the parse codes of command_parser.h.
#ifndef VANTLE_TOOLS_INTERACTIVE_PARSE_COMMON_H
#define VANTLE_TOOLS_INTERACTIVE_PARSE_COMMON_H

#include <cstdio>

#include "core/network.h"

struct FSM_CONTEXT;
struct IY_REQUEST;

// Drops the unread rest of the current line (never a line not yet read).
void iy_drop_line_rest(void);
// The command failed: marked, the unread rest of its line dropped (unless
// the line end was consumed already), a line end on standard error.
int iy_error_tail(bool line_consumed);
// A token no form accepts: the warning, the usage, the error tail.
int iy_syntax_error(int token);
// The usage, and the command failed, when arguments are missing before
// the end token.
int iy_missing_arguments(int token);
// A number of the command's arguments (read_command_number): true with
// *value; else false after the error naming the value (the caller ends
// the command with iy_error_tail).
bool iy_read_number(const char *text, long long low, long long high, long long *value);
// A command whose routine is not part of this build.
int iy_not_available(void);

// Puts the text of the last token back in front of the input.
void iy_unput_token(void);
// end: a line end, or ';' (the next command follows on the same line).
bool iy_is_end(int token);
// Consumes what follows an end token left in place.
void iy_finish_end(int token);
// After a value: the end, or the "too many arguments" warning with the
// rest of the line.
void iy_end_or_too_many(int token);
// A command without arguments: its end (true), or a syntax error (false,
// *code set).
bool iy_parse_bare_end(int *code);

// output then end. 0 when the command may run (iy_output() gives the
// destination), IY_PARSE_FAILED when a pipe did not start, -1 after a
// syntax error was reported (code in *code). A pipe is started once the
// whole command line has been read; a file is created (or emptied) only
// when the command first asks for its output, so a command that fails
// before it has what it writes leaves the file as it was.
int iy_parse_output(int token, int *code);
// The destination of the command being run: standard output, the pipe, or
// the file, opened on the first call (null, with the message, when it
// could not be opened); null for a missing pipe.
FILE *iy_output(void);
// iy_output(), false (the command marked failed) when there is none.
bool iy_output_ready(void);
// Closes the destination (a file never asked for is not touched); a
// failed write, flush or close is a write error: the message, and the
// command failed.
void iy_close_output(void);
// parse_output, then print(out) on a destination that opened, then close.
int iy_parse_listing(void (*print)(FILE *out));

// input: '<' file (or a bare file name in IN_FILE mode) or '<<' command;
// *owned gets the text the request points to (vantle_free).
bool iy_read_input_request(int token, IY_REQUEST *request, char **owned);
// Optional name (ATOMI words), number (0 to max_number: a larger one is
// refused) and output, in that order; what is not allowed is passed over.
// -1 after a syntax error or a refused number (code set), 0 when the
// command may run, IY_PARSE_FAILED for a broken pipe.
int iy_parse_net_arguments(bool name_allowed, long max_number, char **name, long *number, int *code);
// The network a print or query names: a defined name, a stack position,
// or the top. Null (the command marked failed) when there is none.
NETWORK *iy_chosen_net(FSM_CONTEXT *context, const char *name, long position);
// "save ... FILE" or "load ... FILE": the file name and the end of the
// command, then run(file, save).
int iy_parse_file_command(bool save, void (*run)(const char *file, bool save));

// The symbol of a list item token: a word, a quoted text, 0 (EPSILON), ?
// (OTHER) or another digit. NO_LABEL for a token that is no item.
uint32_t iy_item_symbol(int token);

// A copy of text (vantle_free).
char *iy_copy_text(const char *text);

#endif
