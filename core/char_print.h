// Escaped printing of fat characters, and the reader of double-quoted
// literals with backslash escapes.
//
// Printers come in two families, one for ISO-8859-1 output and one for
// UTF-8 output (the _utf8 names); a caller picks the family by the
// context's output encoding. Each writes a character as itself, in a
// backslash escape, in a hexadecimal escape, or quoted in the manner of the
// regular-expression language, so that a user can read it back: every
// escaped form reads back through quoted_to_fstring, in the encoding of its
// family, as the same character, and no escape drops bits of a code point.
// Printers to a stream write through fsm_fprintf (hex digit pairs through
// the byte hook) and return the number of bytes written; a null stream is
// standard output. Hex digits are upper case unless a function says
// otherwise. A code that is no character (above U+10FFFF) is still printed,
// escaped; nothing here refuses its input.
//
// A numeric escape (\x or \u and hex digits) has no end mark: the reader
// takes every hex digit after it. The printers of one character cannot see
// the next one, so a caller printing a string must use the string printers
// (and appenders, and conversions): there a hex digit that would be written
// as itself right after a numeric escape is written as an escape too, in
// the family's style, and so on while hex digits follow. An escape inside
// its own double quotes ends at the quote and needs nothing.
//
// A special set is a zero-terminated byte string naming the characters that
// the special printers must quote, e.g. " \"0\n?%\t\a\t\r\v\b\f" for symbol
// names in regular-expression syntax.
#ifndef VANTLE_CORE_CHAR_PRINT_H
#define VANTLE_CORE_CHAR_PRINT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/fat_string.h"
#include "core/string_buffer.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// True for 8 to 12, the blank, 33 to 126 and 161 to 255; also for the
// bytes 0x80 to 0x9F that Windows-1252 defines when recode-cp1252 is ON and
// neither encoding of the context is UTF-8.
VANTLE_API int printable_char_p(FAT_CHAR code);

// ISO-8859-1 family: a printable character up to 255 as its byte, others up
// to 255 as \xHH, above 255 as \u and 4, 6 or 8 hex digits.
VANTLE_API int print_fat_char(FILE *stream, FAT_CHAR code);
// UTF-8 family: 0-6, 14-31, 127 and every C1 control (0x80-0x9F; raw, they
// are illegal characters of UTF-8 text) as \x and lower-case hex without
// padding (width counted as 4); above U+10FFFF as the ISO-8859-1 \u form;
// anything else as its UTF-8 bytes.
VANTLE_API int print_fat_char_utf8(FILE *stream, FAT_CHAR code);
// Quote the characters of the special set (the ISO-8859-1 one also '%').
VANTLE_API int print_fat_char_special(FILE *stream, FAT_CHAR code, const char *special);
VANTLE_API int print_fat_char_special_utf8(FILE *stream, FAT_CHAR code, const char *special);
// C-style backslash escapes for control characters, '"' and '\\'; other
// characters as the plain printer of the family would, except that those
// up to 255 (ISO-8859-1) or 127 (UTF-8) are written as they are, NUL
// apart, which is escaped.
VANTLE_API int print_fat_char_c_esc(FILE *stream, FAT_CHAR code);
VANTLE_API int print_fat_char_c_esc_utf8(FILE *stream, FAT_CHAR code);

// Whole strings; each returns the total width. The c_esc printers write a
// string that is the single character 0 or ? as %0 or %? (a lone 0 is the
// empty string and ? any symbol in the regular-expression language). A hex
// digit after a numeric escape is written as \x and two upper-case digits
// (ISO-8859-1 family: U+0100 a as \u0100\x61) or as \x and lower-case
// digits (UTF-8 family: U+009D 0 as \x9d\x30), width 4.
VANTLE_API int print_fat_string(FILE *stream, const FAT_CHAR *fat);
VANTLE_API int print_fat_string_utf8(FILE *stream, const FAT_CHAR *fat);
VANTLE_API int print_fat_string_special(FILE *stream, const FAT_CHAR *fat, const char *special);
VANTLE_API int print_fat_string_special_utf8(FILE *stream, const FAT_CHAR *fat, const char *special);
VANTLE_API int print_fat_string_c_esc(FILE *stream, const FAT_CHAR *fat);
VANTLE_API int print_fat_string_c_esc_utf8(FILE *stream, const FAT_CHAR *fat);

// The two hex digits of a byte, through the byte hook.
VANTLE_API void print_hex_byte(int byte, FILE *stream);

// Appending to a thin STRING_BUFFER of the caller's (a null or fat buffer is
// reported by the appenders of string_buffer.h). fat_char_to_buffer writes
// up to 255 the byte itself, above that \u and two hex digits per
// significant byte (at least the two low bytes); the _utf8 ones write up
// to 127 the byte itself, above that the UTF-8 bytes, without escapes. A
// null fat string appends nothing. fat_string_to_buffer writes a hex digit
// after a \u escape as \x and two hex digits (U+0100 a as \u0100\x61).
VANTLE_API void fat_char_to_buffer(STRING_BUFFER *buffer, FAT_CHAR code);
VANTLE_API void fat_string_to_buffer(const FAT_CHAR *fat, STRING_BUFFER *buffer);
VANTLE_API void fat_char_to_buffer_utf8(STRING_BUFFER *buffer, FAT_CHAR code);
VANTLE_API void fat_string_to_buffer_utf8(const FAT_CHAR *fat, STRING_BUFFER *buffer);
// Hex digits of the number without leading zeros, at least two.
VANTLE_API void hex_to_buffer(STRING_BUFFER *buffer, uint64_t number);

// Escaped conversions into a buffer of the caller's, or, when it is null,
// into a new allocation the caller frees. A caller's buffer needs the number
// of bytes that the matching _size function gives (terminator included);
// nothing checks it. fat_to_thin_esc writes ISO-8859-1 form (above 255 as
// \u and 4, 6 or 8 hex digits, as print_fat_char), fat_to_utf8_esc UTF-8
// form (C1 controls as \x and two lower-case digits, above U+10FFFF as \u).
// A hex digit after an unquoted numeric escape is written in the escaped
// form of the conversion: "\x61" (fat_to_thin_esc, quoted like its other
// \x escapes) or \x61 (fat_to_utf8_esc). A null fat string gives null; its
// size is 1.
VANTLE_API char *fat_to_thin_esc(char *buffer, const FAT_CHAR *fat);
VANTLE_API size_t fat_to_thin_esc_size(const FAT_CHAR *fat);
VANTLE_API char *fat_to_utf8_esc(const FAT_CHAR *fat, char *buffer);
VANTLE_API size_t fat_to_utf8_esc_size(const FAT_CHAR *fat);

// The width of a symbol name as the output buffer prints it. A display
// width: not a bound on what the escaped conversions write.
VANTLE_API size_t fat_esc_length(const FAT_CHAR *fat);

// Two upper-case hex digits into output[0] and output[1]; no terminator.
VANTLE_API void byte_to_hex(char *output, int byte);

// Reads a double-quoted literal with backslash escapes. The result lives in
// a static buffer of 1024 characters: valid until the next call. Problems
// are reported and reading goes on; a text longer than 1023 bytes is
// refused and gives the empty string, a null text is reported and gives it
// too. A C1 control (0x80-0x9F) read as a byte of ISO-8859-1 text, raw or
// escaped, is recoded through Windows-1252 when recode-cp1252 is ON; raw in
// UTF-8 text it is an illegal character and gives U+FFFD; escaped in UTF-8
// text it stands for itself.
VANTLE_API FAT_STRING quoted_to_fstring(const char *text);
// Read one escape at *cursor (on the backslash) and move past it: \u or \x
// and any number of hex digits, a backslash and octal digits, or a letter
// escape (\a \b \f \n \r \t \v); any other character stands for itself.
// A value past 32 bits is reported and the digits skipped.
VANTLE_API FAT_CHAR parse_escape(const char **cursor);
// The number of a hex escape (cursor on the backslash; the letter after it
// is skipped) or of an octal one (cursor on the backslash); no digit gives
// 0 with the cursor past the prefix.
VANTLE_API FAT_CHAR parse_hex_escape(const char **cursor);
VANTLE_API FAT_CHAR parse_octal_escape(const char **cursor);
// 0 to 15 for a hex digit; any other character is reported and gives 0.
VANTLE_API int hex_digit_value(int character);

VANTLE_END_DECLS

#endif
