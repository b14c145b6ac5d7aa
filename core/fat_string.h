// Fat strings (zero-terminated 32-bit code points) and the conversions
// between them and thin strings (bytes) in ISO-8859-1, UTF-8 and
// Windows-1252.
//
// Conversions into the library read the context's input encoding,
// conversions out of it write the output encoding. Functions whose names
// end in _shared return a string borrowed from the context's fat scratch
// buffer: valid until the next such conversion. Other conversions return a
// new string that the caller frees with vantle_free. Undecodable input never
// stops a conversion: it becomes U+FFFD with a warning.
#ifndef VANTLE_CORE_FAT_STRING_H
#define VANTLE_CORE_FAT_STRING_H

#include <cstddef>
#include <cstdint>

#include "core/vantle_api.h"

typedef uint32_t FAT_CHAR;
typedef FAT_CHAR *FAT_STRING;

constexpr FAT_CHAR REPLACEMENT_CHARACTER = 0xFFFD;

// Results of the UTF-8 decoders and encoders.
constexpr int UTF8_OK = 0;
constexpr int UTF8_TOO_SHORT = 1;   // the sequence runs past the end
constexpr int UTF8_NO_ROOM = 2;     // the output does not fit
constexpr int UTF8_ILLEGAL = 3;     // not a well-formed sequence

VANTLE_BEGIN_DECLS

// UTF-8. Decoders take a cursor to a byte pointer and an end (null: the
// text's terminator ends it) and move the cursor only on success.
// Whether the length bytes form one well-formed sequence (1 to 4 bytes, no
// overlong form, nothing beyond U+10FFFF); null bytes: false.
VANTLE_API int utf8_legal_p(const unsigned char *bytes, int length);
// Decodes one sequence into *out: UTF8_OK; UTF8_TOO_SHORT when it would run
// past end; UTF8_ILLEGAL when not legal, or a surrogate that is not allowed.
VANTLE_API int utf8_decode_char(const unsigned char **cursor, const unsigned char *end, FAT_CHAR *out,
                                int allow_surrogates);
// Writes the code point's bytes and a zero byte into buffer: UTF8_OK, or
// UTF8_NO_ROOM (nothing written) when they do not fit before end (null: no
// limit). A code from 0x200000 up is written as U+FFFD.
VANTLE_API int utf8_encode_char(FAT_CHAR code, unsigned char *buffer, const unsigned char *end);
// Bytes utf8_encode_char writes for the code, the zero byte not counted.
VANTLE_API int utf8_char_length(FAT_CHAR code);
// Bytes of the string's UTF-8 form plus 1 for the terminator (null: 1).
VANTLE_API size_t utf8_fat_length(const FAT_CHAR *fat);
// Encodes a whole string, terminated: UTF8_OK, or UTF8_NO_ROOM after the
// last character that fits whole (end null: no limit; no room even for the
// zero: nothing written). Null: "".
VANTLE_API int utf8_encode_string(unsigned char *output, const unsigned char *end, const FAT_CHAR *fat);
// Decodes up to end (or the terminator) into *output, which must hold one
// character per input byte and a terminator; both cursors end past what
// was done. Each undecodable byte warns and gives U+FFFD; surrogates are
// refused. UTF8_OK or the last error code.
VANTLE_API int utf8_decode_string(const unsigned char **cursor, const unsigned char *end, FAT_CHAR **output);
// One sequence as a 16-bit value (from U+10000 up: U+FFFD); codes as
// utf8_decode_char, surrogates allowed.
VANTLE_API int utf8_char_value(const unsigned char **cursor, const unsigned char *end, uint16_t *out);
// One sequence of a terminated text: an illegal one gives U+FFFD, a skip of
// one byte and UTF8_ILLEGAL; a terminator inside it gives U+FFFD, the
// cursor on that zero and UTF8_TOO_SHORT; at the terminator 0 and UTF8_OK.
VANTLE_API int utf8_char_value_or_replacement(const unsigned char **cursor, FAT_CHAR *out);

// Thin to fat. A null text gives null.
// UTF-8, into the context's scratch buffer (borrowed).
VANTLE_API FAT_STRING utf8_to_fat_shared(const char *thin);
// UTF-8, into a new string owned by the caller.
VANTLE_API FAT_STRING utf8_thin_to_fat(const char *thin);
// One character per byte (bytes 0x80-0x9F recoded through Windows-1252
// when the input encoding is not UTF-8 and recode-cp1252 is ON), into the
// caller's buffer (room for strlen + 1 characters, unchecked) or, when it
// is null, the scratch buffer (borrowed).
VANTLE_API FAT_STRING thin_to_fat_buf(FAT_STRING buffer, const char *thin);
// thin_to_fat_buf into the scratch buffer (borrowed).
VANTLE_API FAT_STRING thin_to_fat_shared(const char *thin);
// thin_to_fat_buf into a new string owned by the caller.
VANTLE_API FAT_STRING thin_to_fat(const char *thin);

// Fat to thin, into the caller's buffer (room unchecked: utf8_fat_length
// bytes, or one per character plus 1) or, when it is null, a new string
// owned by the caller. A null string gives null.
// UTF-8 bytes (codes from 0x200000 up as U+FFFD).
VANTLE_API char *fat_to_utf8(const FAT_CHAR *fat, char *buffer);
// One byte per character: up to 255 the code itself, above through
// unicode_to_cp1252.
VANTLE_API char *fat_to_thin(const FAT_CHAR *fat, char *buffer);
// The byte of a code: itself up to 255; its Windows-1252 byte for one of
// the table's 27 code points; otherwise '?' with a warning naming it.
VANTLE_API unsigned char unicode_to_cp1252(FAT_CHAR code);
// Recodes in place every character 0x80-0x9F that Windows-1252 defines:
// 3 when one of the five undefined ones was met (it stays), else 0. Null: 0.
VANTLE_API int recode_cp1252_fat(FAT_STRING fat);
// The Windows-1252 code point of a byte 0x80 to 0x9F (the five bytes it
// leaves undefined, and every other code, are returned as they are).
VANTLE_API FAT_CHAR cp1252_to_unicode(FAT_CHAR code);
// True for the C1 controls 0x80 to 0x9F.
VANTLE_API int c1_control_p(FAT_CHAR code);
// True for the five bytes Windows-1252 leaves undefined: 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D.
VANTLE_API int cp1252_undefined_p(FAT_CHAR code);

// Utilities.
// Characters before the terminator (null: 0).
VANTLE_API size_t fat_length(const FAT_CHAR *fat);
// Output bytes of the string: its UTF-8 length when UTF-8 is in force
// (input or output encoding), else its character count.
VANTLE_API size_t fat_strlen(const FAT_CHAR *fat);
// A new copy owned by the caller (null: null).
VANTLE_API FAT_STRING copy_fat_string(const FAT_CHAR *fat);
// -1, 0 or 1 by code points as unsigned numbers, a proper prefix first.
// Both strings must be non-null.
VANTLE_API int fat_strcmp(const FAT_CHAR *a, const FAT_CHAR *b);
// The display order of symbol names (negative, 0 or positive): a prefix
// first; at the first difference by code point when either is 0x80 or
// above, else letters before other characters, then by code. Non-null only.
VANTLE_API int compare_symbol_names(const FAT_CHAR *a, const FAT_CHAR *b);
// A new one-character string {code, 0} owned by the caller.
VANTLE_API FAT_STRING charcode_to_fstring(FAT_CHAR code);

VANTLE_END_DECLS

#endif
