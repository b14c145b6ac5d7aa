// The AT&T text format: networks exchanged with tools that use the AT&T
// finite-state text layout.
//
// A text file holds one line per arc or final state, fields separated by a
// TAB:
//   "src\tdst\tsym\n"          an arc of a one-sided network (mode 1)
//   "src\tdst\tupper\tlower\n" an arc of a transducer (mode 2; a label that
//                              is one symbol writes it on both sides)
//   "state\n"                  a final state
// The states the start state reaches are numbered breadth first from it
// (0), arcs in list order, and written in that order; the others add
// nothing to the language and are left out (a start state without arcs
// that is not final gives an empty text). Each state's arc lines come
// before its final line. A symbol file
// gives every symbol a number: "**EPSILON**\t0", "**OTHER**\t1", then the
// symbols of the alphabet in ascending id order, numbered from 2.
//
// Symbols are written as pure ASCII: EPSILON "**EPSILON**", OTHER
// "**OTHER**"; in other names TAB, newline, vertical tab and carriage return
// are \t \n \v \r, a blank is \_, a backslash \\, any other character up to
// U+0020 or above U+007E is \uXXXX (four lower-case hexadecimal digits; a
// character above U+FFFF is two such escapes, a UTF-16 surrogate pair)
// except that a surrogate code point and a code above U+10FFFF are
// \UXXXXXXXX (eight digits, never paired), the printable ASCII characters
// stand for themselves.
//
// The reader takes the text file, the arity (1 or 2), one label map (two for
// a transducer) and optionally a state-name map. Lines are read whole
// whatever their length. From a label map only the first line numbered 0 is
// used: its name is EPSILON's name in the text. The state-name map gives
// names to state numbers; without it a state field is a base-10 number from
// 0 to 2147483647. A state number that does not parse, overflows or is
// negative is refused with the error of its line or field (a label map's
// number may be any 32-bit number but -1). States are found through a hash
// map, so memory stays proportional to the input whatever numbers it
// names. A
// symbol field is EPSILON's name, "**OTHER**", or escaped text as written
// above (\uXXXX takes exactly four hexadecimal digits; a high surrogate
// followed by an escaped low surrogate is one character; \UXXXXXXXX takes
// exactly eight and is that code as it stands; a backslash before
// anything else stays a backslash; "\u0000", which no name can hold, is
// refused with the line's parse error); the text's own characters are read
// in the input encoding. A repeated arc is added once. Every error is reported
// (report_error) and gives null; nothing the input holds ends the process.
// The caller's streams are never closed.
#ifndef VANTLE_FORMATS_ATT_TEXT_H
#define VANTLE_FORMATS_ATT_TEXT_H

#include <cstdint>
#include <cstdio>

#include "core/alph.h"
#include "core/fat_string.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Writes net to text, its symbols to symbols_upper and, for two symbol
// files, the lower side's symbols to symbols_lower (the text then uses mode
// 2; with one, mode 1). A network with flag diacritics draws the warning
// "Network contains flags. A copy of network without flags will be written
// to the file." and a copy without flags is written (the network itself is
// not changed). Refused with an error, -1: a transducer with one symbol
// file ("Network to be written in AT&T-format is a transducer, but only one
// symbol map file was provided."), a compacted, vectorized or virtual
// network, a write error ("Error when writing AT&T-format file: CAUSE"
// with the cause the failed flush reported; without a known cause, "Error
// when writing AT&T-format file."). 0 on success.
VANTLE_API int network_to_ATT_file(NETWORK *net, FILE *text, FILE *symbols_upper, FILE *symbols_lower);
// Writes the symbol file of an alphabet (either form; ids in ascending
// order, EPSILON and OTHER not repeated). 0.
VANTLE_API int write_att_symbol_map(const ALPH *alph, FILE *stream);
// Writes one character escaped as above.
VANTLE_API void att_escape_char(FILE *stream, FAT_CHAR code);

// Reads a network from text with arity 1 (one label map) or 2 (two). The
// state-name map may be null. A text with no arc or final line gives the
// empty-language network. Returns a new network owned by the caller, or
// null after an error.
VANTLE_API NETWORK *network_from_ATT_file(FILE *text, int arity, FILE *labels_upper, FILE *labels_lower,
                                          FILE *state_names);
// EPSILON's name in a label map: a copy (vantle_free) of the name on the
// first line numbered 0; null when there is none or after an error.
VANTLE_API char *read_att_epsilon_name(FILE *stream);
// The code points of an escaped symbol text, a new fat string
// (vantle_free). UTF-8 bytes are decoded when the input encoding is UTF-8
// (a byte that starts no valid sequence stands for itself); otherwise every
// byte is one character. "\u0000" gives code 0, which ends the result.
VANTLE_API FAT_STRING att_unescape_string(const char *text);

VANTLE_END_DECLS

#endif  // VANTLE_FORMATS_ATT_TEXT_H
