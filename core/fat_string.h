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

// UTF-8.
VANTLE_API int utf8_legal_p(const unsigned char *bytes, int length);
VANTLE_API int utf8_decode_char(const unsigned char **cursor, const unsigned char *end, FAT_CHAR *out,
                                int allow_surrogates);
VANTLE_API int utf8_encode_char(FAT_CHAR code, unsigned char *buffer, const unsigned char *end);
VANTLE_API int utf8_char_length(FAT_CHAR code);
VANTLE_API size_t utf8_fat_length(const FAT_CHAR *fat);
VANTLE_API int utf8_encode_string(unsigned char *output, const unsigned char *end, const FAT_CHAR *fat);
VANTLE_API int utf8_decode_string(const unsigned char **cursor, const unsigned char *end, FAT_CHAR **output);
VANTLE_API int utf8_char_value(const unsigned char **cursor, const unsigned char *end, uint16_t *out);
VANTLE_API int utf8_char_value_or_replacement(const unsigned char **cursor, FAT_CHAR *out);

// Thin to fat.
VANTLE_API FAT_STRING utf8_to_fat_shared(const char *thin);
VANTLE_API FAT_STRING utf8_thin_to_fat(const char *thin);
VANTLE_API FAT_STRING thin_to_fat_buf(FAT_STRING buffer, const char *thin);
VANTLE_API FAT_STRING thin_to_fat_shared(const char *thin);
VANTLE_API FAT_STRING thin_to_fat(const char *thin);

// Fat to thin.
VANTLE_API char *fat_to_utf8(const FAT_CHAR *fat, char *buffer);
VANTLE_API char *fat_to_thin(const FAT_CHAR *fat, char *buffer);
VANTLE_API unsigned char unicode_to_cp1252(FAT_CHAR code);
VANTLE_API int recode_cp1252_fat(FAT_STRING fat);
// The Windows-1252 code point of a byte 0x80 to 0x9F (the five bytes it
// leaves undefined, and every other code, are returned as they are).
VANTLE_API FAT_CHAR cp1252_to_unicode(FAT_CHAR code);
VANTLE_API int c1_control_p(FAT_CHAR code);
VANTLE_API int cp1252_undefined_p(FAT_CHAR code);

// Utilities.
VANTLE_API size_t fat_length(const FAT_CHAR *fat);
VANTLE_API size_t fat_strlen(const FAT_CHAR *fat);
VANTLE_API FAT_STRING copy_fat_string(const FAT_CHAR *fat);
VANTLE_API int fat_strcmp(const FAT_CHAR *a, const FAT_CHAR *b);
VANTLE_API int compare_symbol_names(const FAT_CHAR *a, const FAT_CHAR *b);
VANTLE_API FAT_STRING charcode_to_fstring(FAT_CHAR code);

VANTLE_END_DECLS

#endif
