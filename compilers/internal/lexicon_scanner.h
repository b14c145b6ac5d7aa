// The lexicon source scanner and parser (shared between the two and the
// lexicon builder; not exported).
//
// lexicon_lex cuts lexicon source into tokens. It is a longest-match
// scanner (of two rules matching the same length the earlier wins) with
// four modes:
//   main          file start, the Multichar_Symbols section and LEXICONs;
//   definitions   between the definitions of the Definitions section;
//   definition    after the "=" of a definition: the text up to the next
//                 ";" that "%" does not escape, line ends included;
//   expression    after the "<" of an expression entry: the text up to the
//                 next ">" that is neither escaped with "%" nor inside a
//                 double-quoted part.
// A keyword followed by more word characters is a word ("LEXICONS"), and
// so is any other capitalisation of it ("Lexicon" aside, which is one).
// Blanks, comments ("!" to the end of the line) and line ends are
// skipped; each line end (LF, CR or CRLF) that is skipped counts one
// line. A byte that forms no token is copied to standard output.
//
// Buffers hold 16384 bytes and reads take at most 8192 (at a terminal a
// read ends at a line feed); a longer token grows its buffer, and a read
// within it takes up to twice what it holds (formats/internal/refill/scanner_refill.h).
// Everything here is process-wide and serves one compilation at a time.
// The only fatal failure is exhausted memory.
#ifndef VANTLE_COMPILERS_INTERNAL_LEXICON_SCANNER_H
#define VANTLE_COMPILERS_INTERNAL_LEXICON_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Token codes (the parser declares the same numbers).
enum LEXICON_TOKEN {
  LX_MULTICHAR_SYMBOLS = 258,
  LX_DEFINITIONS = 259,
  LX_LEXICON = 260,
  LX_END = 261,
  LX_EQUALS = 262,
  LX_DEFINITION_TEXT = 263,
  LX_REGEX_START = 264,
  LX_REGEX_TEXT = 265,
  LX_REGEX_END = 266,
  LX_ZERO = 267,
  LX_COLON = 268,
  LX_SEMICOLON = 269,
  LX_INFO = 270,
  LX_WORD = 271,
};

// The next token, or 0 at the end of the input: lexicon_scan as the
// scanner finds it, lexicon_lex with the text of a word, info string,
// definition or expression copied into the parser's value.
int lexicon_scan(void);
int lexicon_lex(void);
// 0 after a complete file, 1 after a syntax error, 2 when the parser's
// stack would pass 10000 entries.
int lexicon_parse(void);

namespace vantle {

// Restarts the scanner on file in the main mode with the line count 1.
void lexicon_scanner_start(FILE *file);
// Drops the scanner's buffers.
void lexicon_scanner_release();
// Back to the main mode with the buffered input dropped (after an error).
void lexicon_scanner_reset();
// The line count: 1 plus the line ends skipped so far.
int64_t lexicon_line_count();
// The text of the last word, info string, definition text or expression
// text ("" when there was none), valid until the next such token.
const char *lexicon_last_text();
// Its length in bytes (a NUL byte inside it included).
size_t lexicon_last_length();
// 1 when the scanner reads an interactive console.
int lexicon_reading_console();

}  // namespace vantle

#endif
