// Internal to the property-list reader: what its scanner (propio_scanner.l)
// and its parser (propio_parser.y) share.
#ifndef VANTLE_FORMATS_INTERNAL_PROPIO_H
#define VANTLE_FORMATS_INTERNAL_PROPIO_H

#include <cstdint>
#include <cstdio>

#include "core/fat_string.h"

struct OBJECT;
struct SEQUENCE;

namespace propio {

// The items of an array or a list while they are read: a sequence of
// objects whose item array grows by doubling; capacity is its room.
struct ItemList {
  SEQUENCE *sequence;
  int32_t capacity;
};

}  // namespace propio

// The scanner. propio_lex gives the next token (a token put back first);
// its value is in propio_lval.
int propio_lex(void);
// The text of the current token ("" at the end of the input).
const char *propio_token_text(void);
// Lines read so far.
int propio_line_count(void);
// 1 once the scanner has met the end of its input.
int propio_at_end(void);
// Puts the parser's lookahead token back, to be read first by the next
// call of propio_lex.
void propio_put_back(int token);
// Makes the scanner skip the rest of the current line before its next
// token.
void propio_skip_line(void);
// Starts the scanner on the stream (line count 0) and frees its buffer.
void propio_open_input(FILE *stream);
void propio_close_input(void);

#endif
