// The command scanner of kelvo and its input sources.
//
// interface_lex cuts the command language into tokens, one per call. In
// mode COMMAND it recognises command words by the patterns of the command
// table (command_words.h) and switches to the argument mode the command's
// kind names; the argument modes return the tokens of that mode. Input
// comes from a chain of sources: the console (standard input) at the
// bottom, then files, pipes and strings. Lines are read one per refill:
// with the line editor at a terminal when the line-editor setting is on,
// with plain reads otherwise; no line is ever cut.
//
// A regular-expression argument is lent to the regular-expression scanner
// (iy_lend_line_to_regex) and what that scanner leaves unread is taken
// back (iy_take_back_line).
//
// One scanner, one chain of sources, all process-wide and used from one
// thread. The scanner's buffers and the sources' path copies belong to the
// scanner; the IY_SOURCE records belong to the callers, who keep each
// until they close it. Internal failures end the process through the
// shared fatal routine of the scanners (status 2).
#ifndef VANTLE_TOOLS_INTERACTIVE_INTERFACE_SCANNER_H
#define VANTLE_TOOLS_INTERACTIVE_INTERFACE_SCANNER_H

#include <cstddef>
#include <cstdio>

#include "tools/interactive/interface_input.h"

struct IY_ENTRY;

// Token codes. A command word gives IY_COMMAND_TOKEN_BASE plus its index in
// IY_COMMAND (iy_command_token); 0 is the end of all input.
enum IY_TOKEN {
  TK_EOL = 258,         // a line end that ends a command (consumed)
  TK_EOL2,              // a line end in an argument mode (left in place)
  TK_SEMI,              // ';' in an argument mode (left in place)
  TK_PIPE,              // '|' (left in place in argument modes)
  TK_SEMICOLON,         // ';' between commands (consumed)
  TK_UNEXPECTED,        // nothing consumed
  TK_EOF_COMMAND,       // end of standard input in mode COMMAND
  TK_IF,                // "if" at the start of a word
  TK_ELSE,              // "else" at the start of a word
  TK_ENDIF,             // "endif" at the start of a word
  TK_NUMBER,
  TK_ALL,
  TK_WORD,
  TK_FUNCTION_NAME,     // a word followed by '(' (not consumed)
  TK_QUOTED,
  TK_RANGE,             // a quoted text of triples x-y
  TK_NOTHING,
  TK_FOR,
  TK_COLON,
  TK_COMMA,
  TK_RPAREN,
  TK_QUESTION,
  TK_DIGIT,
  TK_LIST_END,          // ';' after list items, with one line end
  TK_FUNCTION_BODY,     // the body, '%;' read as ';', without its final ';'
  TK_IN_NAME,
  TK_OUT_NAME,
  TK_COMMAND_TEXT,
  TK_LINE,              // a whole (rest of a) line with its line end
  TK_VALUE,             // the value of a FILENAME variable
  TK_ON,
  TK_OFF,
  TK_UTF8,
  TK_LATIN1,
  TK_END_MARK,          // "END;" line, or the end of input in line modes
  TK_YES,
  TK_NO,
  TK_VARIABLE,          // a variable name; iy_state.current_variable is its entry
  TK_HELP_TOPIC,        // a help topic; iy_state.current_topic is its entry
  TK_TEXT_FILE,         // first-token mode: the source reads as text
  TK_BINARY_FILE,       // first-token mode: the first byte is a control byte
};

constexpr int IY_COMMAND_TOKEN_BASE = 1000;

// What to open: a path (file), a command to run (pipe) or a command
// string; a file may come already opened in stream.
struct IY_REQUEST {
  const char *text;
  FILE *stream;
  int kind;
};

int interface_lex(void);
// The text of the last token as read, and its token-buffer copy (for
// words with every '%' escape removed; for a function body its text).
const char *iy_token_text(void);
const char *iy_raw_token_text(void);
int iy_command_token(int entry_index);
int iy_quit_token(void);

int iy_mode(void);
void iy_set_mode(int mode);

// Starts the scanner on stream with the console as the base source (kind
// console, no path, line 0), matching command words by the patterns of
// commands (the command table, command_table.h); does nothing when it
// runs already.
void iy_init_scanner(FILE *stream, IY_ENTRY *commands);
// Starts the base source again on stream (option -f after reopening
// standard input), with a copy of path, in mode COMMAND. Returns
// TK_TEXT_FILE, or TK_BINARY_FILE when the first byte is a control byte
// (a byte-order mark is consumed first).
int iy_restart_base_source(FILE *stream, const char *path);
// Closes every source above the base and releases the scanner's buffers
// and texts; iy_init_scanner may start it again.
void iy_release_scanner(void);

// Pushes the source a request describes and returns the previous current
// source, or null when it cannot be opened (files: their stream is then
// closed). A file whose first byte is a control byte is refused with a
// warning; a byte-order mark is consumed. The source owns its stream.
IY_SOURCE *iy_open_source(IY_SOURCE *source, const IY_REQUEST *request);
// Closes the current source (its stream, buffer and path) and makes
// previous current again.
void iy_close_source(IY_SOURCE *previous, IY_SOURCE *source);

// The rest of the line (READ_LINE mode) without the non-printing bytes at
// either end, or null when nothing is left; a new text (vantle_free).
char *iy_read_rest_of_line(void);
// 1 when the current line has been read to its end (its line end
// consumed, or a console line dropped after an expression): what follows
// is a new line, which nobody has typed yet at a terminal.
int iy_line_consumed(void);
// Drops what is unread of the current line, its line end included;
// nothing when the line has been read to its end (no new line is read
// only to be dropped).
void iy_drop_rest_of_line(void);
// The next line in body mode without its line end, or null for the end
// mark "END;" and at the end of input; a new text (vantle_free).
char *iy_read_body_line(void);
// Reads up to count (at most 9) words into args[1 .. count], then the rest
// of the line up to ';', '|' or the line end into args[0] ("\n" when none
// is left); new texts (vantle_free), unused slots null. Returns the summed
// length of the words.
int iy_read_alias_arguments(char *args[10], int count);
// The word in command position that no command pattern took (a run of
// characters other than blank, tab, line end, ';' and '|', or a quoted
// text), or null when none stands there; a new text (vantle_free).
char *iy_read_alias_name(void);
// Consumes c when it is the next character (1), else leaves the input as
// it was (0).
int iy_skip_character(int c);
// Shortcuts for the commonest tokens, read straight from the buffer: each
// does what interface_lex would, or returns 0 and leaves the input as it
// was (another mode, or an answer that depends on text not read yet).
// In MODE_COMMAND, a word in command position whose text lies whole in the
// buffer (a command word, or what command_word makes of another word):
// its token.
int iy_take_command_word(void);
// In MODE_ANY_PARAMETER: 1 when blanks and a line end follow: both are
// consumed, as the two tokens TK_EOL2 and then, in MODE_AFTER_VALUE,
// TK_EOL would (that mode stays).
int iy_take_line_end(void);
// In MODE_ANY_PARAMETER: 1 when, after blanks, the next byte begins no
// parameter (not '<', '>', ';', '|', a line end or a digit): the blanks
// are consumed, as the token TK_UNEXPECTED would.
int iy_take_blanks_before_text(void);
// The last token as a file name: leading blanks skipped, trailing blanks
// and ';' removed, one pair of surrounding double quotes removed. Two
// buffers are used in turn, so two names stay valid at once.
const char *iy_file_name(void);

// Puts c back before the scanning position.
void iy_unput(int c);

// The hand-over. Lend: the unread rest of the current buffer goes to the
// regular-expression scanner (a file source gives it its path and line);
// take back: the text it left unread comes back to this scanner (at a
// terminal the rest of the typed line is dropped instead), line numbers
// follow what it read, and the mode becomes COMMAND.
void iy_lend_line_to_regex(void);
void iy_take_back_line(void);

// Lends what follows the current command in the current source to
// reader, which takes from the stream it is given what it needs and
// leaves the stream right after that (as read_net_properties does);
// scanning then goes on from there, and the source's line count grows by
// the lines reader returns. A file, a pipe or standard input is lent
// itself, with the bytes the scanner holds unread pushed back in front of
// it first, so that nothing is sought; a string source is lent as a
// memory stream over its unread text.
void iy_lend_stream(int (*reader)(FILE *stream, void *data), void *data);

// Refreshes cached parse tables after new symbols and clears the
// library's new-symbols flag.
void iy_clear_parse_tables(void);

#endif
