// The rule-file scanner: turns the bytes of a two-level rule file into
// tokens, one per call of grammar_lex, in two states (main and INFO).
//
// Token codes come from the rule parser (grammar_parser.hh). A token's value
// is left in grammar_token_value: the token's text (unquoted, escapes
// removed), valid until the next call, or a character literal's byte. A
// token of any length is kept whole: the buffer grows to hold it.
//
// Input is read a line at a time: at a terminal through the console line
// editor with the prompt "pellar>" (each line goes to the history), else
// plainly. A failed read writes "input in flex scanner failed" on standard
// error and ends the input with an error token, so the parse fails as on a
// syntax error. Bytes that fit no token are echoed to standard output.
#ifndef VANTLE_LIB_TWOLEVEL_GRAMMAR_SCANNER_H
#define VANTLE_LIB_TWOLEVEL_GRAMMAR_SCANNER_H

#include <cstdio>

union GRAMMAR_TOKEN_VALUE {
  char *text;     // the token's text
  int character;  // a character literal's byte
};

extern GRAMMAR_TOKEN_VALUE grammar_token_value;

// The next token's code; 0 at the end of the input.
int grammar_lex(void);
// Attaches the scanner to file (standard input when null): an empty
// buffer, terminal or not decided from the file, the main state.
void grammar_restart(FILE *file);
// Makes the next grammar_lex start on an empty buffer (after a parse error).
void grammar_scanner_reinit(void);
// The text of the last token as written (before unquoting); "" at the end
// of the input.
const char *grammar_token_text(void);
// The line (from 1) where the last token began; at the end of the input,
// where the last blank or comment began.
int grammar_token_line(void);
// When the last read of the input failed, its errno (EIO when it gave
// none); else 0.
int grammar_read_failed(void);
// Releases the scanner's buffers.
void grammar_scanner_release(void);

#endif
