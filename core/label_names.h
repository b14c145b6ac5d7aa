// Labels as text: printing a label id to a stream, copying it into a
// caller's buffer or a string buffer, and its display width on a terminal.
//
// Everything works on the current label map and writes the context's output
// encoding. EPSILON is written "0", OTHER "?", the boundary symbol ".#.";
// a tuple is its members joined by ":". With escape set, names are written
// so that the regular-expression reader gives them back (one-character
// specials quoted, control characters escaped).
//
// The copy functions never write past size bytes: a text that does not fit
// gives -1. Ids outside the current map print and copy nothing.
#ifndef VANTLE_CORE_LABEL_NAMES_H
#define VANTLE_CORE_LABEL_NAMES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/string_buffer.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Prints a label (standard output when stream is null) and returns the
// number of bytes printed. With escape, a one-character name that is a
// blank, 0, ?, %, or one of \n \t \r \v \b \f is printed quoted.
VANTLE_API int print_label(uint32_t id, FILE *stream, int escape);
// Prints the ids joined by ":"; the width counts the colons.
VANTLE_API int print_tuple_label(const uint32_t *ids, int arity, FILE *stream, int escape);

// Copies a label's text into buffer (size bytes, terminated). A symbol is
// copied whatever the side; of a tuple side UPPER or LOWER copies one
// member (EPSILON as "0" only with epsilon_flag), BOTH_SIDES the whole tuple
// (EPSILON members always as "0"), between "<" and ">" with brackets.
// Returns the number of bytes written, or -1 when it does not fit or the
// side is not one of the three (reported).
VANTLE_API int copy_label_name(uint32_t id, int side, char *buffer, size_t size, int epsilon_flag, int escape,
                               int brackets);
// A symbol's text: EPSILON, ALTCHAIN_SYMBOL and VECTOR_EPSILON as "0" with
// epsilon_flag (else nothing, result 0), OTHER as "?", the boundary as
// ".#.", any other name in the output encoding. -1 when it does not fit.
VANTLE_API int copy_symbol_name(char *buffer, uint32_t id, size_t size, int escape, int epsilon_flag);
// ".#.": 3, or -1 when size is 3 or less.
VANTLE_API int copy_boundary_name(char *buffer, size_t size);
// A name in ISO-8859-1 form (fat_to_thin_name) or UTF-8 form
// (fat_to_thin_name_utf8), escaped or not; the length written, or -1 when
// the whole text and its terminator do not fit in size bytes.
VANTLE_API int fat_to_thin_name(char *buffer, const FAT_CHAR *name, size_t size, int escape);
VANTLE_API int fat_to_thin_name_utf8(char *buffer, const FAT_CHAR *name, size_t size, int escape);

// Expected display width of a label's name. detailed 0: its length in
// output bytes. detailed 1: combining marks U+0300-U+0362 count 0, quote
// mode 1 counts the quoting and escapes that the special printers add, and
// characters from U+2E80 to U+FFEF count 2 more for every second one. Each
// measurement starts afresh. A tuple measures as label_width.
VANTLE_API int label_name_width(uint32_t id, int quote_mode, int detailed);
// A symbol's width, or the members' widths plus one per colon.
VANTLE_API int label_width(const LABEL *label, int quote_mode, int detailed);

// The name of an id of ATTRIBUTE_MAP, or null when it has no such id.
VANTLE_API const FAT_CHAR *attribute_name(uint32_t id);
// "ISO-8859-1" (1), "UTF-8" (2), else "Unknown character encoding".
VANTLE_API const char *encoding_name(int code);
// Appends text to the terminated text in buffer (size bytes) through
// safe_snprintf, which reports a result that does not fit; returns buffer.
VANTLE_API char *safe_strcat(char *buffer, size_t size, const char *text);

// Appends a label's text to a thin string buffer as copy_label_name writes
// it with epsilon_flag on (a:b as "a:b", EPSILON as "0") and returns the
// new length.
VANTLE_API size_t append_label_to_buffer(uint32_t id, STRING_BUFFER *buffer);

VANTLE_END_DECLS

#endif
