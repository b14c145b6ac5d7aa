// The regular-expression scanner and its input sources.
//
// regex_lex cuts regular-expression text into tokens for the parser. It
// is a longest-match scanner (of two rules matching the same length the
// one listed first wins) driven by a mode. Its input comes from a stack of
// sources: the console (standard input) at the bottom, then files, strings
// and the interactive tool's pipe command, each with its own buffer, line
// count and input encoding. The interactive tool also lends it the rest of
// a command line (the hand-over) and takes back what it did not read.
//
// One thread; everything here is process-wide. The scanner's buffers and
// the text of a source's path belong to the scanner; the REGEX_SOURCE
// records belong to the callers, who keep each until they close it.
// Internal scanner failures end the process through scanner_fatal_error
// (status 2). Symbol, function and brace texts are never cut: the symbol
// text grows to hold them.
#ifndef VANTLE_COMPILERS_REGEX_SCANNER_H
#define VANTLE_COMPILERS_REGEX_SCANNER_H

#include <cstddef>
#include <cstdio>

#include "core/fat_string.h"
#include "core/vantle_api.h"
#include "formats/scanner_fatal.h"

// Token codes (shared with the parser).
enum REGEX_TOKEN {
  RE_END = 258,
  RE_SEMICOLON = 259,
  RE_BAD_CHAR = 260,
  RE_SYMBOL = 263,
  RE_QUOTED = 264,
  RE_BRACES = 265,
  RE_FUNCTION = 266,
  RE_ENDTAG = 267,          // EndTag(
  RE_LST = 268,             // Lst(
  RE_EXC = 269,             // Exc(
  RE_INS = 270,             // Ins(
  RE_LPAREN = 271,          // (
  RE_RPAREN = 272,          // )
  RE_LBRACKET = 273,        // [
  RE_RBRACKET = 274,        // ]
  RE_CASE_FUNCTION = 275,
  RE_EXPLODE_MAP = 276,     // ExplodeMap(
  RE_IMPLODE_MAP = 277,     // ImplodeMap(
  RE_SIGMA = 278,           // Sigma(
  RE_LABELS = 279,          // Labels(
  RE_LIT = 280,             // Lit(
  RE_IMPLODE = 281,         // Implode(
  RE_EXPLODE = 282,         // Explode(
  RE_UNION = 287,           // |
  RE_UPPER_PRIORITY = 288,  // .P. .|u.
  RE_LOWER_PRIORITY = 289,  // .p. .|l.
  RE_INTERSECT = 290,       // &
  RE_STAR = 291,            // *
  RE_PLUS = 292,            // +
  RE_COLON = 293,           // :
  RE_PRECEDES = 294,        // <
  RE_FOLLOWS = 295,         // >
  RE_ITER_OPEN = 296,       // ^{
  RE_ITER_CLOSE = 297,      // }
  RE_POWER = 298,           // ^
  RE_POWER_LESS = 299,      // ^<
  RE_POWER_MORE = 300,      // ^>
  RE_SUBSTITUTE = 301,      // `
  RE_NEGATE = 302,          // ~
  RE_IGNORE = 303,          // /
  RE_TERM_COMPLEMENT = 304, // backslash
  RE_IGNORE_INSIDE = 305,   // ./.
  RE_MINUS = 306,           // -
  RE_UPPER_MINUS = 307,     // .-u.
  RE_LOWER_MINUS = 308,     // .-l.
  RE_CROSSPRODUCT = 309,    // .x.
  RE_COMPOSE = 310,         // .o.
  RE_LENIENT_COMPOSE = 311, // .O.
  RE_SHUFFLE = 312,         // <>
  RE_ZERO = 313,            // 0
  RE_ANY = 314,             // ?
  RE_CONTAINS = 315,        // $
  RE_CONTAINS_ONE = 316,    // $?
  RE_CONTAINS_ONCE = 317,   // $.
  RE_DOT = 318,             // .
  RE_COMMA = 319,           // ,
  RE_UNDERSCORE = 320,      // _
  RE_DOUBLE_COMMA = 321,    // ,,
  RE_RANGE = 322,
  RE_REPLACE_LEFT = 323,         // <-
  RE_REPLACE_RIGHT = 324,        // ->
  RE_REPLACE_BOTH = 325,         // <->
  RE_LC = 326,                   // LC(
  RE_RC = 327,                   // RC(
  RE_NLC = 328,                  // NLC(
  RE_NRC = 329,                  // NRC(
  RE_AND = 330,                  // AND(
  RE_OR = 331,                   // OR(
  RE_UPPER_MERGE = 332,          // .<m.
  RE_LOWER_MERGE = 333,          // .m>.
  RE_OPT_REPLACE_LEFT = 334,     // (<-)
  RE_OPT_REPLACE_RIGHT = 335,    // (->)
  RE_OPT_REPLACE_BOTH = 336,     // (<->)
  RE_LONGEST_RIGHT = 337,        // @->
  RE_LONGEST_RIGHT_END = 338,    // ->@
  RE_SHORTEST_RIGHT = 339,       // @>
  RE_SHORTEST_RIGHT_END = 340,   // >@
  RE_MARKER = 341,               // ...
  RE_LONGEST_LEFT = 342,         // @<-
  RE_LONGEST_LEFT_END = 343,     // <-@
  RE_SHORTEST_LEFT = 344,        // @<
  RE_SHORTEST_LEFT_END = 345,    // <@
  RE_OPT_LONGEST_RIGHT = 346,    // (@->)
  RE_OPT_LONGEST_RIGHT_END = 347,   // (->@)
  RE_OPT_SHORTEST_RIGHT = 348,      // (@>)
  RE_OPT_SHORTEST_RIGHT_END = 349,  // (>@)
  RE_OPT_LONGEST_LEFT = 350,        // (@<-)
  RE_OPT_LONGEST_LEFT_END = 351,    // (<-@)
  RE_OPT_SHORTEST_LEFT = 352,       // (@<)
  RE_OPT_SHORTEST_LEFT_END = 353,   // (<@)
  RE_RESTRICT_LEFT = 354,        // <=
  RE_RESTRICT_RIGHT = 355,       // =>
  RE_RESTRICT_BOTH = 356,        // <=>
  RE_CONTEXT_BOTH_UP = 357,      // ||
  RE_CONTEXT_LEFT_RIGHT = 358,   // //
  RE_CONTEXT_RIGHT_LEFT = 359,   // two backslashes
  RE_CONTEXT_BOTH_DOWN = 360,    // backslash slash
  RE_BOUNDARY = 361,             // .#.
  RE_LIST_OPEN = 362,            // [.
  RE_LIST_CLOSE = 363,           // .]
  RE_FILE_BINARY = 364,          // @ @bin
  RE_FILE_REGEX = 365,           // @re
  RE_FILE_TEXT = 366,            // @txt
  RE_FILE_SPACED_TEXT = 367,     // @stxt
  RE_FILE_PROLOG = 368,          // @pl
  RE_FILE_LEXICON = 369,         // @lx
  RE_RE2N_VAR = 370,             // .RE2N_VAR.
  RE_REVERSE = 371,              // .r
  RE_INVERT = 372,               // .i
  RE_LOWER_SIDE = 373,           // .2 .l
  RE_UPPER_SIDE = 374,           // .1 .u
};

// Scanner modes.
enum REGEX_MODE {
  RE_BETWEEN = 0,    // between expressions
  RE_TOKENS = 1,     // inside an expression
  RE_COPY = 2,       // at an expression's first character, with a copy buffer
  RE_STOPPED = 3,    // after the input ended: RE_END, nothing consumed
  RE_ERROR_SKIP = 4, // RE_BAD_CHAR, nothing consumed
  RE_LINE_SKIP = 5,  // discards the rest of a line
  RE_CONFUSED = 6,   // must never be scanned in: ends the process
};

// Kinds of input source.
enum REGEX_SOURCE_KIND {
  RE_SOURCE_CONSOLE = 0,
  RE_SOURCE_FILE = 1,
  RE_SOURCE_PIPE = 2,
  RE_SOURCE_STRING = 3,
};

// A buffer of the scanner (its layout is the scanner's own).
struct yy_buffer_state;
typedef struct yy_buffer_state REGEX_BUFFER;

// One input source. The caller provides the storage and keeps it until the
// source is closed.
struct REGEX_SOURCE {
  REGEX_BUFFER *buffer;    // the buffer this source reads
  char *saved_text;        // that buffer's own text area when recorded (a buffer that grows moves it)
  int32_t line_count;      // lines completed in this source
  char *path;              // copy of the file name or command (owned); null for console and strings
  FILE *file;              // the stream of a file or pipe source
  int32_t kind;            // REGEX_SOURCE_KIND
  int32_t saved_encoding;  // input encoding before the source was opened
  int32_t detected_encoding;  // encoding matched to the source (0: none switched)
};

// What to open: a path (file), a command (pipe) or an expression text.
struct REGEX_REQUEST {
  const char *text;
  int32_t kind;
};

VANTLE_BEGIN_DECLS

// Process-wide switches and values; see the header comment of each.
VANTLE_API extern int console_input_level;       // above 0 while input comes from the console
VANTLE_API extern int regex_line_mode;           // a line end ends an expression, and the input between them
VANTLE_API extern int regex_single_expression;   // stop after the first ";"
VANTLE_API extern int regex_hand_back;           // leave separators for the command scanner (default 1)
VANTLE_API extern int regex_warn_missing_semicolon;  // default 1
VANTLE_API extern char *regex_copy_buffer;       // caller's buffer for an expression's first line, or null
VANTLE_API extern size_t regex_copy_buffer_size; // its size, terminator included
VANTLE_API extern int regex_input_ended;         // set when the input ended; cleared by a new source or stream
VANTLE_API extern int regex_stop_char;           // the byte where scanning resumes after RE_SEMICOLON
VANTLE_API extern char *regex_symbol_text;       // text of the last symbol, function or braces (grows)
VANTLE_API extern size_t regex_symbol_length;    // its length (escapes resolved; NULs not possible)
VANTLE_API extern REGEX_SOURCE *regex_current_source;

// The next token (REGEX_TOKEN). regex_token_text()/regex_token_length()
// give its text until the next call.
VANTLE_API int regex_lex(void);
VANTLE_API const char *regex_token_text(void);
VANTLE_API int regex_token_length(void);
// The decoded string of the last RE_QUOTED or RE_RANGE token (owned by
// the scanner, valid until the next quoted token).
VANTLE_API FAT_STRING regex_quoted_string(void);

// After a syntax error: when the input has ended, nothing is read and
// RE_END returned; at the console the rest of the line is dropped and
// RE_END returned; elsewhere tokens are dropped up to RE_END or
// RE_SEMICOLON, which is returned.
VANTLE_API int regex_skip_expression(void);

VANTLE_API int regex_mode(void);
VANTLE_API void regex_set_mode(int mode);

// Sources. regex_open_source opens a file (kind 1) or a string (kind 3)
// and returns the previous current source to hand to regex_close_source;
// null when the file cannot be opened, looks binary, or the kind is 2
// (pipes are opened by regex_open_pipe_source only). An unknown kind ends
// the process with status -2. *saved and *detected receive the input
// encodings (also kept in the source).
VANTLE_API REGEX_SOURCE *regex_open_source(REGEX_SOURCE *source, const REGEX_REQUEST *request,
                                           int *saved, int *detected);
// Runs command through the shell and reads its output as a source. For
// the interactive tool's own pipe command only: nothing read from an
// expression or a file may reach it.
VANTLE_API REGEX_SOURCE *regex_open_pipe_source(REGEX_SOURCE *source, const char *command,
                                                int *saved, int *detected);
// Closes the closing source (its stream too) and returns to previous (1),
// or, without previous, restarts on standard input (0). The input
// encoding switched for the closing source is restored.
VANTLE_API int regex_close_source(REGEX_SOURCE *previous, REGEX_SOURCE *closing);
VANTLE_API REGEX_SOURCE *regex_push_file_source(const REGEX_REQUEST *request, REGEX_SOURCE *source,
                                                FILE *file, int line_count);
VANTLE_API REGEX_SOURCE *regex_push_string_source(const REGEX_REQUEST *request, REGEX_SOURCE *source);
VANTLE_API void regex_pop_source(REGEX_SOURCE *previous, REGEX_SOURCE *closing);

// Opens path for reading when a first byte can be read (or the file is
// empty without error); null otherwise.
VANTLE_API FILE *fopen_readable(const char *path);

// Starts the scanner on file (standard input for null) in RE_BETWEEN with
// the console source current; does nothing when it runs already.
VANTLE_API void init_regex_scanner(FILE *file);
// Pops every source, releases the scanner's buffers and texts; the next
// init_regex_scanner starts afresh.
VANTLE_API void release_regex_scanner(void);
VANTLE_API void regex_start_input(FILE *file, int enter_between);

// The hand-over from the command scanner: the current buffer is set up on
// file; with copy_flags the fill and interactive flags are taken from the
// values given. Mode RE_BETWEEN.
VANTLE_API void regex_share_command_stream(FILE *file, int copy_flags, int fill, int interactive);
// Copies text into the current buffer (growing it as needed), after room
// for characters put back, and resumes scanning at its start. Returns the
// text's length.
VANTLE_API int regex_fill_buffer(const char *text);
// Where scanning resumes, with regex_stop_char put back in place: the rest
// of the lent text that the command scanner takes back.
VANTLE_API const char *regex_rest_of_buffer(void);
VANTLE_API void regex_tg_flush_buffer_restored(void);
VANTLE_API const char *regex_buffer_text(void);
VANTLE_API void print_if_interactive(const char *text);

// Puts c back just before the scanning position.
VANTLE_API void regex_unput(int c);
// 1 when the current token is exactly a case-function name with its "(".
VANTLE_API int case_function_at_token_p(void);
// The current source's line count.
VANTLE_API int regex_line_count(void);

VANTLE_END_DECLS

#endif
