// Primitive networks: the universal language and relation, and the single
// path of a string. Each function returns a new network the caller owns,
// made under the current label map. The conventions the operations of the
// calculus share (copy, minimize, compacted operands, label maps) are in
// conventions.h.
#ifndef VANTLE_CALCULUS_PRIMITIVES_H
#define VANTLE_CALCULUS_PRIMITIVES_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;

// Reads one symbol at *text (never at its terminator), moves *text past
// it and returns its label id.
typedef uint32_t (*SYMBOL_READER)(const char **text);

VANTLE_BEGIN_DECLS

// ?*: one final state with an OTHER loop; sigma {OTHER}.
VANTLE_API NETWORK *sigma_star_fsm(void);
// ?+: two states, an OTHER arc to the final state and an OTHER loop on it.
VANTLE_API NETWORK *sigma_plus_fsm(void);
// [?:?]*: one final state with the loops OTHER and OTHER:OTHER.
VANTLE_API NETWORK *universal_relation_fsm(void);

// The single path of text, one arc per symbol, the last state final. With
// literal 0 the text is read with its notations: "%" makes the next
// character an ordinary symbol (a "%" at the end is itself), "0" is
// EPSILON, "?" is OTHER (widened afterwards to the other symbols of the
// text, so that ? also matches them) and a backslash starts an escape
// whose code point is a symbol (code 0: EPSILON); everything else, and all
// of the text with literal nonzero, goes to the reader. With positions
// nonzero each arc is a big arc whose user word is the byte position (from
// 1) of its symbol in the text. A character of code 1 to 4 is an ordinary
// one-character symbol. No text (null): the empty network; empty text:
// the empty string. Null reader: the UTF-8 reader.
VANTLE_API NETWORK *string_to_fsm(const char *text, int literal, int positions, SYMBOL_READER reader);
// string_to_fsm reading one ISO-8859-1 byte per symbol (0x80-0x9F as
// Windows-1252 when recode-cp1252 is ON).
VANTLE_API NETWORK *latin1_string_to_fsm(const char *text, int literal, int positions);
// string_to_fsm reading one UTF-8 character per symbol; a byte that does
// not begin a well-formed character is its Windows-1252 (or Latin-1)
// character.
VANTLE_API NETWORK *utf8_string_to_fsm(const char *text, int literal, int positions);

VANTLE_END_DECLS

#endif
