/*
 * Converts text between byte strings and zero-terminated strings of 32-bit codes. UTF-8 input runs
 * through decode_one, which has legal_sequence check the bytes before it computes a code; the
 * string converters turn what it refuses into U+FFFD and go on. Single-byte text uses kCp1252 in
 * both directions, by index on the way in and by search on the way out. The shared conversions
 * take the context's fat scratch buffer with fat_scratch_for and record the result's length
 * afterwards, so a new one overwrites the text of the one before.
 */
#include "core/fat_string.h"

#include <cctype>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/string_buffer.h"

namespace {

// Continuation bytes that follow each lead byte (5- and 6-byte forms are
// counted so that they can be refused as a whole).
constexpr uint8_t kTrailingBytes[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// Subtracted after accumulating a sequence of 1 to 6 bytes: removes the
// lead-byte marks and the continuation marks in one step.
constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                  0x03C82080u, 0xFA082080u, 0x82082080u};

// Lead-byte marks by encoded length (index 1 to 4).
constexpr uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five bytes it
// leaves undefined map to themselves.
constexpr FAT_CHAR kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool utf8_in_force() {
  // UTF-8 on one side is enough: fat_strlen then counts encoded bytes even when only the input
  // encoding is UTF-8.
  return fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8;
}

// The context's fat scratch buffer emptied, with room for n characters and
// the terminator.
FAT_CHAR *fat_scratch_for(size_t n) {
  STRING_BUFFER *buffer = fsm_context.fat_scratch;
  if (buffer == nullptr) buffer = fat_scratch_buffer();
  buffer->length = 0;
  buffer->line_count = 0;
  // The terminator goes into slot n, so n equal to the capacity is already too much: 64 characters
  // need 65 slots.
  if (buffer->fat == nullptr || n >= buffer->capacity) assure_buffer_space(buffer, n);
  return buffer->fat;
}

// Call it only after fat_scratch_for, which makes the buffer when the context has none.
// end_of_text points at the terminator, so the terminator is not counted.
void set_fat_scratch_length(const FAT_CHAR *end_of_text, const FAT_CHAR *start) {
  fsm_context.fat_scratch->length = static_cast<size_t>(end_of_text - start);
}

// Internal forms of the public UTF-8 primitives, so that the converters
// below inline them.
inline int encoded_length(FAT_CHAR code) {
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code < 0x10000) return 3;
  if (code < 0x200000) return 4;
  // Has to agree with encode_utf8_bytes, which makes the same replacement; otherwise buffers sized
  // from these lengths would not match the bytes written.
  return 3;  // written as U+FFFD
}

inline bool legal_sequence(const unsigned char *bytes, int length) {
  if (bytes == nullptr || length < 1 || length > 4) return false;
  const unsigned char lead = bytes[0];
  if (length != kTrailingBytes[lead] + 1) return false;
  // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms of codes
  // below 0x80, and leads above 0xF4 begin codes beyond U+10FFFF.
  if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4) return false;
  // Front to back, so that a terminating zero stops the check before any
  // byte beyond it is read.
  for (int i = 1; i < length; i++)
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return false;
  if (length >= 3) {
    // The second byte decides these cases: E0 9F BF would give U+07FF, which fits in two bytes, F0
    // 8F BF BF would give U+FFFF, which fits in three, and F4 90 80 80 would give 0x110000.
    // Surrogates pass here; decode_one deals with them.
    const unsigned char second = bytes[1];
    if (lead == 0xE0 && second < 0xA0) return false;  // overlong 3-byte form
    if (lead == 0xF0 && second < 0x90) return false;  // overlong 4-byte form
    if (lead == 0xF4 && second > 0x8F) return false;  // beyond U+10FFFF
  }
  return true;
}

inline int decode_one(const unsigned char **cursor, const unsigned char *end, FAT_CHAR *out,
                      int allow_surrogates) {
  const unsigned char *p = *cursor;
  if (end != nullptr && p >= end) return UTF8_TOO_SHORT;
  const int n = kTrailingBytes[*p];
  // The last byte of the sequence is p[n] and must lie before end. Testing this first keeps the
  // legality check from reading at or past end, and a sequence cut off by end counts as too short,
  // not illegal.
  if (end != nullptr && p + n >= end) return UTF8_TOO_SHORT;
  if (!legal_sequence(p, n + 1)) return UTF8_ILLEGAL;
  uint32_t value = 0;
  // For E2 82 AC, n is 2: 0xE2 << 6 is 0x3880, adding 0x82 and shifting gives 0xE4080, and adding
  // the last byte gives 0xE412C. Subtracting kOffsets[2], 0xE2080, leaves 0x20AC.
  for (int i = 0; i < n; i++) value = (value + p[i]) << 6;
  value += p[n];
  value -= kOffsets[n];
  if (value > 0x7FFFFFFFu) value = REPLACEMENT_CHARACTER;
  // ED A0 80 passes legal_sequence and decodes to 0xD800, so surrogates have to be refused here.
  // The cursor and *out are still untouched at this point, which lets callers handle the byte
  // themselves.
  if (!allow_surrogates && value >= 0xD800 && value <= 0xDFFF) return UTF8_ILLEGAL;
  *out = value;
  *cursor = p + n + 1;
  return UTF8_OK;
}

// Encodes one code point into out (at least 4 bytes), without terminator;
// returns the number of bytes.
int encode_utf8_bytes(FAT_CHAR code, unsigned char *out) {
  if (code >= 0x200000) code = REPLACEMENT_CHARACTER;
  const int length = encoded_length(code);
  // Fills from the last byte back, six bits at a time, and leaves the top bits for the lead. For
  // U+20AC, out[2] is 0xAC, out[1] is 0x82, and the remaining 2 joined with 0xE0 gives 0xE2.
  for (int i = length - 1; i > 0; i--) {
    out[i] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    code >>= 6;
  }
  out[0] = static_cast<unsigned char>(kLeadMarks[length] | code);
  return length;
}

}  // namespace

// UTF-8 ----------------------------------------------------------------

int utf8_legal_p(const unsigned char *bytes, int length) { return legal_sequence(bytes, length); }

int utf8_decode_char(const unsigned char **cursor, const unsigned char *end, FAT_CHAR *out,
                     int allow_surrogates) {
  return decode_one(cursor, end, out, allow_surrogates);
}

int utf8_char_length(FAT_CHAR code) { return encoded_length(code); }

int utf8_encode_char(FAT_CHAR code, unsigned char *buffer, const unsigned char *end) {
  const int length = encoded_length(code);
  if (end != nullptr && end - buffer < length + 1) return UTF8_NO_ROOM;
  encode_utf8_bytes(code, buffer);
  buffer[length] = 0;
  return UTF8_OK;
}

size_t utf8_fat_length(const FAT_CHAR *fat) {
  size_t bytes = 1;
  if (fat != nullptr)
    for (; *fat != 0; fat++) bytes += static_cast<size_t>(encoded_length(*fat));
  return bytes;
}

int utf8_encode_string(unsigned char *output, const unsigned char *end, const FAT_CHAR *fat) {
  if (end != nullptr && output >= end) return UTF8_NO_ROOM;
  *output = 0;
  if (fat == nullptr) return UTF8_OK;
  for (; *fat != 0; fat++) {
    // Two bytes are needed, the character and the final zero. With just one left the code falls
    // through to the general check, which ends the text and returns UTF8_NO_ROOM.
    if (*fat < 0x80 && (end == nullptr || end - output >= 2)) {
      *output++ = static_cast<unsigned char>(*fat);
      continue;
    }
    const int length = encoded_length(*fat);
    // Asking for length + 1 keeps a byte free for the zero after each character written. With 4
    // bytes of room, 'a' followed by U+20AC gives "a": 3 bytes are left and 4 are needed.
    if (end != nullptr && end - output < length + 1) {
      *output = 0;
      return UTF8_NO_ROOM;
    }
    output += encode_utf8_bytes(*fat, output);
  }
  *output = 0;
  return UTF8_OK;
}

int utf8_decode_string(const unsigned char **cursor, const unsigned char *end, FAT_CHAR **output) {
  const unsigned char *const start = *cursor;
  const unsigned char *p = start;
  FAT_CHAR *out = *output;
  int result = UTF8_OK;
  while ((end == nullptr || p < end) && *p != 0) {
    if (*p < 0x80) {
      *out++ = *p++;
      continue;
    }
    // No lead in this range can begin an overlong form or a surrogate, so only the continuation
    // mark needs a check. With a null end, p[1] may be the terminator, which fails the mask test.
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    if (*p >= 0xC2 && *p <= 0xDF && (end == nullptr || p + 1 < end) && (p[1] & 0xC0) == 0x80) {
      *out++ = (static_cast<FAT_CHAR>(*p & 0x1F) << 6) | (p[1] & 0x3F);  // two-byte form, always legal
      p += 2;
      continue;
    }
    FAT_CHAR code;
    const int status = decode_one(&p, end, &code, 0);
    if (status == UTF8_OK) {
      *out++ = code;
      continue;
    }
    result = status;
    const size_t input_length = end != nullptr ? strnlen(reinterpret_cast<const char *>(start),
                                                         static_cast<size_t>(end - start))
                                               : strlen(reinterpret_cast<const char *>(start));
    report_warning("'%c' (0x%X) in '%.*s' is an illegal UTF-8 character.\n", *p, *p,
                   static_cast<int>(input_length), reinterpret_cast<const char *>(start));
    *out++ = REPLACEMENT_CHARACTER;
    // Moves one byte, not the whole sequence, so a cut-off E2 82 at the end gives two U+FFFD.
    // decode_one left p where it was on failure.
    p++;
  }
  *out = 0;
  *cursor = p;
  *output = out;
  return result;
}

int utf8_char_value(const unsigned char **cursor, const unsigned char *end, uint16_t *out) {
  FAT_CHAR code;
  const int status = decode_one(cursor, end, &code, 1);
  if (status != UTF8_OK) return status;
  *out = static_cast<uint16_t>(code >= 0x10000 ? REPLACEMENT_CHARACTER : code);
  return UTF8_OK;
}

int utf8_char_value_or_replacement(const unsigned char **cursor, FAT_CHAR *out) {
  const unsigned char *p = *cursor;
  if (*p == 0) {  // the terminator: nothing to decode, nothing to skip
    *out = 0;
    return UTF8_OK;
  }
  const int n = kTrailingBytes[*p];
  // decode_one without an end would call a zero byte inside the sequence illegal, so that case is
  // looked for first and reported as too short. A byte that is neither zero nor a continuation
  // ends the search and is left to decode_one.
  for (int i = 1; i <= n; i++) {
    if (p[i] == 0) {
      *out = REPLACEMENT_CHARACTER;
      *cursor = p + i;
      return UTF8_TOO_SHORT;
    }
    if (p[i] < 0x80 || p[i] > 0xBF) break;
  }
  // decode_one moves the cursor itself on success. On failure only the first byte is skipped: E2
  // 41 gives U+FFFD, and the next call reads the 'A'.
  if (decode_one(cursor, nullptr, out, 1) == UTF8_OK) return UTF8_OK;
  *out = REPLACEMENT_CHARACTER;
  *cursor = p + 1;
  return UTF8_ILLEGAL;
}

// Thin to fat -------------------------------------------------------------

FAT_STRING utf8_to_fat_shared(const char *thin) {
  if (thin == nullptr) return nullptr;
  // Every input byte gives at most one character (a stray continuation byte
  // gives a U+FFFD of its own), so the byte count bounds the result.
  const size_t n = strlen(thin);
  FAT_CHAR *const fat = fat_scratch_for(n);
  const auto *cursor = reinterpret_cast<const unsigned char *>(thin);
  FAT_CHAR *out = fat;
  utf8_decode_string(&cursor, cursor + n, &out);
  // out now stands on the terminator. The length can be less than n: the two bytes C3 A9 give one
  // character.
  set_fat_scratch_length(out, fat);
  return fat;
}

FAT_STRING utf8_thin_to_fat(const char *thin) {
  if (thin == nullptr) return nullptr;
  const size_t n = strlen(thin);
  auto *fat = static_cast<FAT_CHAR *>(vantle_malloc((n + 1) * sizeof(FAT_CHAR), "UTF8_THIN_TO_FAT"));
  const auto *cursor = reinterpret_cast<const unsigned char *>(thin);
  FAT_CHAR *out = fat;
  utf8_decode_string(&cursor, cursor + n, &out);
  return fat;
}

FAT_STRING thin_to_fat_buf(FAT_STRING buffer, const char *thin) {
  if (thin == nullptr) return nullptr;
  const size_t n = strlen(thin);
  FAT_CHAR *const fat = buffer != nullptr ? buffer : fat_scratch_for(n);
  const bool recode = fsm_context.in_encoding != CHAR_ENC_UTF_8 && fsm_settings.recode_cp1252;
  const auto *bytes = reinterpret_cast<const unsigned char *>(thin);
  for (size_t i = 0; i < n; i++) {
    const unsigned char byte = bytes[i];
    // Byte 0x93 is entry 19 of the table, U+201C; without recoding it stays 0x93.
    fat[i] = recode && byte >= 0x80 && byte <= 0x9F ? kCp1252[byte - 0x80] : byte;
  }
  fat[n] = 0;
  if (buffer == nullptr) set_fat_scratch_length(fat + n, fat);
  return fat;
}

FAT_STRING thin_to_fat_shared(const char *thin) { return thin_to_fat_buf(nullptr, thin); }

FAT_STRING thin_to_fat(const char *thin) {
  if (thin == nullptr) return nullptr;
  auto *fat = static_cast<FAT_CHAR *>(vantle_malloc((strlen(thin) + 1) * sizeof(FAT_CHAR), "THIN_TO_FAT"));
  return thin_to_fat_buf(fat, thin);
}

// Fat to thin -------------------------------------------------------------

char *fat_to_utf8(const FAT_CHAR *fat, char *buffer) {
  if (fat == nullptr) return nullptr;
  if (buffer == nullptr) buffer = static_cast<char *>(vantle_malloc(utf8_fat_length(fat), "FAT_TO_THIN"));
  utf8_encode_string(reinterpret_cast<unsigned char *>(buffer), nullptr, fat);
  return buffer;
}

char *fat_to_thin(const FAT_CHAR *fat, char *buffer) {
  if (fat == nullptr) return nullptr;
  const size_t n = fat_length(fat);
  if (buffer == nullptr) buffer = static_cast<char *>(vantle_malloc(n + 1, "FAT_TO_THIN"));
  for (size_t i = 0; i < n; i++)
    buffer[i] = static_cast<char>(fat[i] < 256 ? fat[i] : unicode_to_cp1252(fat[i]));
  buffer[n] = '\0';
  return buffer;
}

unsigned char unicode_to_cp1252(FAT_CHAR code) {
  if (code < 256) return static_cast<unsigned char>(code);
  // The five self-mapped entries are below 256 and were returned above, so a hit here is one of
  // the 27 defined code points; U+20AC is entry 0 and gives 0x80.
  for (int i = 0; i < 32; i++)
    if (kCp1252[i] == code) return static_cast<unsigned char>(0x80 + i);
  report_warning(
      "\\u%X is not a Latin-1 character.\n If you are in KELVO, enter command 'set char-encoding utf-8' "
      "to switch to Unicode.",
      code);
  // Not the low 8 bits: those would turn U+0100 into a zero byte that ends
  // the string, and U+0141 into a plain A.
  return '?';
}

int recode_cp1252_fat(FAT_STRING fat) {
  int result = 0;
  if (fat == nullptr) return result;
  for (; *fat != 0; fat++) {
    // Recoded characters lie above 0x9F, so running this twice on a string changes nothing the
    // second time.
    if (*fat < 0x80 || *fat > 0x9F) continue;
    const FAT_CHAR code = kCp1252[*fat - 0x80];
    if (code == *fat)
      result = 3;
    else
      *fat = code;
  }
  return result;
}

FAT_CHAR cp1252_to_unicode(FAT_CHAR code) { return c1_control_p(code) ? kCp1252[code - 0x80] : code; }

int c1_control_p(FAT_CHAR code) { return code >= 0x80 && code <= 0x9F; }

// The five bytes that the table maps to themselves: 0x81, 0x8D, 0x8F, 0x90
// and 0x9D.
int cp1252_undefined_p(FAT_CHAR code) { return c1_control_p(code) && kCp1252[code - 0x80] == code; }

// Utilities ---------------------------------------------------------------

size_t fat_length(const FAT_CHAR *fat) {
  if (fat == nullptr) return 0;
  const FAT_CHAR *p = fat;
  while (*p != 0) p++;
  return static_cast<size_t>(p - fat);
}

size_t fat_strlen(const FAT_CHAR *fat) { return utf8_in_force() ? utf8_fat_length(fat) - 1 : fat_length(fat); }

FAT_STRING copy_fat_string(const FAT_CHAR *fat) {
  if (fat == nullptr) return nullptr;
  const size_t size = (fat_length(fat) + 1) * sizeof(FAT_CHAR);
  auto *copy = static_cast<FAT_CHAR *>(vantle_malloc(size, "COPY_FAT_STRING"));
  memcpy(copy, fat, size);
  return copy;
}

int fat_strcmp(const FAT_CHAR *a, const FAT_CHAR *b) {
  if (a == b) return 0;
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  // Equal here means that both strings ended together. If only one ended, it stands on its zero,
  // which is smaller than the other's code, so a prefix sorts first.
  if (*a == *b) return 0;
  return *a < *b ? -1 : 1;
}

int compare_symbol_names(const FAT_CHAR *a, const FAT_CHAR *b) {
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  if (*a == *b) return 0;
  if (*a == 0) return -1;
  if (*b == 0) return 1;
  // Past this test both codes are below 0x80, which keeps them in the range isalpha accepts and
  // the subtraction at the end free of overflow.
  if (*a >= 0x80 || *b >= 0x80) return *a < *b ? -1 : 1;
  const bool a_letter = isalpha(static_cast<int>(*a)) != 0;
  const bool b_letter = isalpha(static_cast<int>(*b)) != 0;
  // 'b' comes before '1' although its code is greater. Between two letters the code decides, so
  // 'B' comes before 'a'.
  if (a_letter != b_letter) return a_letter ? -1 : 1;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

FAT_STRING charcode_to_fstring(FAT_CHAR code) {
  auto *fat = static_cast<FAT_CHAR *>(vantle_malloc(2 * sizeof(FAT_CHAR), "CHARCODE_TO_FSTRING"));
  fat[0] = code;
  fat[1] = 0;
  return fat;
}
