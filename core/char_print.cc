#include "core/char_print.h"

#include <cctype>
#include <cinttypes>
#include <cstring>

#include "core/context.h"
#include "core/internal/escape_run.h"
#include "core/errors.h"
#include "core/memory.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Room of the literal reader's result, terminator included.
constexpr size_t kQuotedSize = 1024;
constinit FAT_CHAR quoted_buffer[kQuotedSize] = {};

FILE *stream_or_stdout(FILE *stream) { return stream != nullptr ? stream : stdout; }

bool utf8_in_force() {
  return fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8;
}

// Letters of the backslash escapes of BEL, BS, HT, LF, VT and CR; 0 for any
// other character. Form feed has none: it prints as itself.
char control_letter(FAT_CHAR code) {
  switch (code) {
    case 7: return 'a';
    case 8: return 'b';
    case 9: return 't';
    case 10: return 'n';
    case 11: return 'v';
    case 13: return 'r';
    default: return 0;
  }
}

bool in_special_set(const char *special, FAT_CHAR code) {
  // The terminator of the set never counts as a member.
  return code != 0 && code <= 255 && special != nullptr && strchr(special, static_cast<int>(code)) != nullptr;
}

// Characters the UTF-8 printers write as \x and lower-case hex: the
// control characters without a letter escape, and the five bytes that
// Windows-1252 leaves undefined.
bool utf8_hex_escaped(FAT_CHAR code) {
  return code <= 6 || (code >= 14 && code <= 31) || code == 127 || cp1252_undefined_p(code);
}

// Beyond U+10FFFF UTF-8 has no form that reads back; such a code is
// written as a \u escape instead.
bool beyond_unicode(FAT_CHAR code) { return code > 0x10FFFF; }

using vantle::EscapeRun;
using vantle::mark_numeric;
using vantle::runs_on;

// Hex bytes of a \u escape: 2 below 0x10000, 3 below 0x1000000, else 4.
int u_escape_bytes(FAT_CHAR code) { return code < 0x10000 ? 2 : code < 0x1000000 ? 3 : 4; }

int put_byte(FILE *stream, FAT_CHAR byte) {
  fsm_fprintf(stream, "%c", static_cast<int>(byte & 0xFF));
  return 1;
}

int put_utf8(FILE *stream, FAT_CHAR code) {
  unsigned char bytes[8];
  utf8_encode_char(code, bytes, bytes + sizeof bytes);
  fsm_fprintf(stream, "%s", reinterpret_cast<const char *>(bytes));
  return utf8_char_length(code);
}

// \u and the hex of the character: 4 digits below 0x10000, 6 below
// 0x1000000, else 8.
int put_u_escape(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  mark_numeric(run);
  fsm_fprintf(stream, "\\u");
  const int bytes = u_escape_bytes(code);
  for (int i = bytes - 1; i >= 0; i--) print_hex_byte(static_cast<int>((code >> (8 * i)) & 0xFF), stream);
  return 2 + 2 * bytes;
}

// ISO-8859-1 family: \x and two upper-case hex digits.
int put_x_escape(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  mark_numeric(run);
  fsm_fprintf(stream, "\\x");
  print_hex_byte(static_cast<int>(code), stream);
  return 4;
}

// ISO-8859-1 family: a byte as itself, unless it runs on from an escape.
int put_raw_byte(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  return runs_on(run, code) ? put_x_escape(stream, code, run) : put_byte(stream, code);
}

// UTF-8 family: \x and lower-case hex without padding (width counted as 4).
int put_x_escape_utf8(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  mark_numeric(run);
  fsm_fprintf(stream, "\\x%x", static_cast<unsigned>(code));
  return 4;
}

// UTF-8 family: a character as its UTF-8 bytes, unless it runs on from an
// escape.
int put_raw_utf8(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  return runs_on(run, code) ? put_x_escape_utf8(stream, code, run) : put_utf8(stream, code);
}

// The same escape into out (room for 10 bytes); returns its length.
size_t u_escape_form(FAT_CHAR code, char *out, EscapeRun *run) {
  mark_numeric(run);
  out[0] = '\\';
  out[1] = 'u';
  const int bytes = u_escape_bytes(code);
  for (int i = bytes - 1, at = 2; i >= 0; i--, at += 2) byte_to_hex(out + at, static_cast<int>((code >> (8 * i)) & 0xFF));
  return static_cast<size_t>(2 + 2 * bytes);
}

// The forms both escaped families share: a control character by its letter
// in quotes (the bell only when bell_letter), a blank, zero or question
// mark in quotes, and %" for a double quote. 0 for any other character.
size_t quoted_form(FAT_CHAR code, bool bell_letter, char *out) {
  const char letter = control_letter(code);
  if (letter != 0 && (bell_letter || code != 7)) {
    memcpy(out, "\"\\", 2);
    out[2] = letter;
    out[3] = '"';
    return 4;
  }
  if (code == ' ' || code == '0' || code == '?') {
    out[0] = '"';
    out[1] = static_cast<char>(code);
    out[2] = '"';
    return 3;
  }
  if (code == '"') {
    memcpy(out, "%\"", 2);
    return 2;
  }
  return 0;
}

// The escaped forms of one character for fat_to_thin_esc and
// fat_to_utf8_esc, written into out (kFormRoom bytes) without terminator;
// each returns its length. Sizing and writing share these, and the run of
// escapes, so that an allocation always fits what is written.
constexpr size_t kFormRoom = 16;

size_t thin_esc_form(FAT_CHAR code, char *out, EscapeRun *run) {
  if (code > 255) return u_escape_form(code, out, run);
  if (const size_t length = quoted_form(code, false, out); length != 0) return length;
  // A hex digit that would run on from an escape takes the quoted \x form
  // of the bytes that are not printable; its quote ends it.
  if (printable_char_p(code) && !runs_on(run, code)) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  memcpy(out, "\"\\x", 3);
  byte_to_hex(out + 3, static_cast<int>(code));
  out[5] = '"';
  return 6;
}

// \x and two lower-case hex digits (code below 256).
size_t x_escape_form_utf8(FAT_CHAR code, char *out, EscapeRun *run) {
  mark_numeric(run);
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kLowerHexDigits[(code >> 4) & 0xF];
  out[3] = kLowerHexDigits[code & 0xF];
  return 4;
}

size_t utf8_esc_form(FAT_CHAR code, char *out, EscapeRun *run) {
  if (beyond_unicode(code)) return u_escape_form(code, out, run);
  if (utf8_hex_escaped(code)) return x_escape_form_utf8(code, out, run);
  if (const size_t length = quoted_form(code, true, out); length != 0) return length;
  if (runs_on(run, code)) return x_escape_form_utf8(code, out, run);
  unsigned char bytes[8];
  utf8_encode_char(code, bytes, bytes + sizeof bytes);
  const size_t length = strlen(reinterpret_cast<const char *>(bytes));
  memcpy(out, bytes, length);
  return length;
}

using EscapeForm = size_t (*)(FAT_CHAR, char *, EscapeRun *);

template <EscapeForm form>
size_t escaped_size(const FAT_CHAR *fat) {
  size_t size = 1;
  char scratch[kFormRoom];
  EscapeRun run;
  if (fat != nullptr)
    for (; *fat != 0; fat++) {
      run.next();
      size += form(*fat, scratch, &run);
    }
  return size;
}

template <EscapeForm form>
char *escape_into(char *buffer, const FAT_CHAR *fat, const char *tag) {
  if (fat == nullptr) return nullptr;
  if (buffer == nullptr) buffer = static_cast<char *>(vantle_malloc(escaped_size<form>(fat), tag));
  char *out = buffer;
  EscapeRun run;
  for (; *fat != 0; fat++) {
    run.next();
    out += form(*fat, out, &run);
  }
  *out = '\0';
  return buffer;
}

// Accumulates digits of the given base after *cursor; on passing 32 bits
// reports the overflow with the text from start, skips the digits that
// skip_digit accepts and returns the value reached before the overflow.
FAT_CHAR accumulate_digits(const char **cursor, const char *start, unsigned base, int (*digit_p)(int),
                           int (*skip_digit)(int)) {
  const char *p = *cursor;
  while (*p == '0') p++;
  uint64_t value = 0;
  while (digit_p(static_cast<unsigned char>(*p))) {
    const uint64_t next = value * base + static_cast<unsigned>(hex_digit_value(static_cast<unsigned char>(*p)));
    if (next > UINT32_MAX) {
      report_error("%s: Max unsigned integer is %llu.", start, static_cast<unsigned long long>(UINT32_MAX));
      while (skip_digit(static_cast<unsigned char>(*p))) p++;
      break;
    }
    value = next;
    p++;
  }
  *cursor = p;
  return static_cast<FAT_CHAR>(value);
}

int hex_digit_p(int c) { return isxdigit(c); }
int octal_digit_p(int c) { return c >= '0' && c <= '7'; }
int decimal_digit_p(int c) { return isdigit(c); }

}  // namespace

int printable_char_p(FAT_CHAR code) {
  if ((code >= 8 && code <= 12) || (code >= 32 && code <= 126) || (code >= 161 && code <= 255)) return 1;
  // A byte that Windows-1252 leaves undefined maps to itself.
  return c1_control_p(code) && fsm_settings.recode_cp1252 && !utf8_in_force() && cp1252_to_unicode(code) != code;
}

// Printing to streams --------------------------------------------------------

void print_hex_byte(int byte, FILE *stream) {
  if (io_hooks.putc_hook == nullptr) return;
  stream = stream_or_stdout(stream);
  io_hooks.putc_hook(kHexDigits[(byte >> 4) & 0xF], stream);
  io_hooks.putc_hook(kHexDigits[byte & 0xF], stream);
}

namespace {

// The printers of one character; run is null for a character printed on
// its own.

int char_iso(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  stream = stream_or_stdout(stream);
  if (code > 255) return put_u_escape(stream, code, run);
  if (printable_char_p(code)) return put_raw_byte(stream, code, run);
  return put_x_escape(stream, code, run);
}

int char_utf8(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  stream = stream_or_stdout(stream);
  if (beyond_unicode(code)) return put_u_escape(stream, code, run);
  if (utf8_hex_escaped(code)) return put_x_escape_utf8(stream, code, run);
  return put_raw_utf8(stream, code, run);
}

int special_iso(FILE *stream, FAT_CHAR code, const char *special, EscapeRun *run) {
  stream = stream_or_stdout(stream);
  if (code > 255 || (code != '%' && !in_special_set(special, code))) return char_iso(stream, code, run);
  const char letter = control_letter(code);
  if (letter != 0 && code != 7) {
    fsm_fprintf(stream, "\"\\%c\"", letter);
    return 4;
  }
  if (code == ' ' || code == 160) {
    fsm_fprintf(stream, "\"%c\"", static_cast<int>(code));
    return 3;
  }
  fsm_fprintf(stream, "%%%c", static_cast<int>(code));
  return 2;
}

int special_utf8(FILE *stream, FAT_CHAR code, const char *special, EscapeRun *run) {
  stream = stream_or_stdout(stream);
  if (code >= 127 || !in_special_set(special, code)) return char_utf8(stream, code, run);
  const char letter = control_letter(code);
  if (letter != 0) {
    fsm_fprintf(stream, "\"\\%c\"", letter);
    return 4;
  }
  if (code == '"') {
    fsm_fprintf(stream, "%%\"");
    return 2;
  }
  fsm_fprintf(stream, "\"%c\"", static_cast<int>(code));
  return 3;
}

int c_esc_iso(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  stream = stream_or_stdout(stream);
  const char letter = control_letter(code);
  if (letter != 0 && code != 7) {
    fsm_fprintf(stream, "\\%c", letter);
    return 2;
  }
  if (code == '"' || code == '\\') {
    fsm_fprintf(stream, "\\%c", static_cast<int>(code));
    return 2;
  }
  // A NUL byte would end the text that is read back: it is escaped.
  if (code != 0 && code <= 255) return put_raw_byte(stream, code, run);
  return char_iso(stream, code, run);
}

int c_esc_utf8(FILE *stream, FAT_CHAR code, EscapeRun *run) {
  stream = stream_or_stdout(stream);
  const char letter = control_letter(code);
  if (letter != 0) {
    fsm_fprintf(stream, "\\%c", letter);
    return 2;
  }
  if (code == '"' || code == '\\') {
    fsm_fprintf(stream, "\\%c", static_cast<int>(code));
    return 2;
  }
  if (code != 0 && code <= 127) return put_raw_utf8(stream, code, run);
  return char_utf8(stream, code, run);
}

// Each character of a string through print(code, run), carrying the run of
// escapes from one to the next; the total width.
template <typename Print>
int print_string(const FAT_CHAR *fat, Print print) {
  int width = 0;
  EscapeRun run;
  if (fat != nullptr)
    for (; *fat != 0; fat++) {
      run.next();
      width += print(*fat, &run);
    }
  return width;
}

bool lone_zero_or_any(const FAT_CHAR *fat) {
  return fat != nullptr && (fat[0] == '0' || fat[0] == '?') && fat[1] == 0;
}

}  // namespace

int print_fat_char(FILE *stream, FAT_CHAR code) { return char_iso(stream, code, nullptr); }

int print_fat_char_utf8(FILE *stream, FAT_CHAR code) { return char_utf8(stream, code, nullptr); }

int print_fat_char_special(FILE *stream, FAT_CHAR code, const char *special) {
  return special_iso(stream, code, special, nullptr);
}

int print_fat_char_special_utf8(FILE *stream, FAT_CHAR code, const char *special) {
  return special_utf8(stream, code, special, nullptr);
}

int print_fat_char_c_esc(FILE *stream, FAT_CHAR code) { return c_esc_iso(stream, code, nullptr); }

int print_fat_char_c_esc_utf8(FILE *stream, FAT_CHAR code) { return c_esc_utf8(stream, code, nullptr); }

int print_fat_string(FILE *stream, const FAT_CHAR *fat) {
  return print_string(fat, [stream](FAT_CHAR code, EscapeRun *run) { return char_iso(stream, code, run); });
}

int print_fat_string_utf8(FILE *stream, const FAT_CHAR *fat) {
  return print_string(fat, [stream](FAT_CHAR code, EscapeRun *run) { return char_utf8(stream, code, run); });
}

int print_fat_string_special(FILE *stream, const FAT_CHAR *fat, const char *special) {
  return print_string(fat, [stream, special](FAT_CHAR code, EscapeRun *run) {
    return special_iso(stream, code, special, run);
  });
}

int print_fat_string_special_utf8(FILE *stream, const FAT_CHAR *fat, const char *special) {
  return print_string(fat, [stream, special](FAT_CHAR code, EscapeRun *run) {
    return special_utf8(stream, code, special, run);
  });
}

int print_fat_string_c_esc(FILE *stream, const FAT_CHAR *fat) {
  if (lone_zero_or_any(fat)) {
    fsm_fprintf(stream_or_stdout(stream), "%%%c", static_cast<int>(fat[0]));
    return 2;
  }
  return print_string(fat, [stream](FAT_CHAR code, EscapeRun *run) { return c_esc_iso(stream, code, run); });
}

int print_fat_string_c_esc_utf8(FILE *stream, const FAT_CHAR *fat) {
  if (lone_zero_or_any(fat)) {
    fsm_fprintf(stream_or_stdout(stream), "%%%c", static_cast<int>(fat[0]));
    return 2;
  }
  return print_string(fat, [stream](FAT_CHAR code, EscapeRun *run) { return c_esc_utf8(stream, code, run); });
}

// Appending to thin buffers ---------------------------------------------------

namespace {

// ISO-8859-1 form: up to 255 the byte itself, or \x and two hex digits
// where it runs on from an escape; above that \u and two hex digits per
// significant byte (at least the two low bytes).
void char_to_buffer(STRING_BUFFER *buffer, FAT_CHAR code, EscapeRun *run) {
  if (code <= 255 && !runs_on(run, code)) {
    append_char_to_buffer(buffer, static_cast<int>(code));
    return;
  }
  mark_numeric(run);
  char text[11] = {'\\', code <= 255 ? 'x' : 'u'};
  char *out = text + 2;
  if (code > 0xFFFFFF) {
    byte_to_hex(out, static_cast<int>(code >> 24));
    out += 2;
  }
  if (code > 0xFFFF) {
    byte_to_hex(out, static_cast<int>((code >> 16) & 0xFF));
    out += 2;
  }
  if (code > 0xFF) {
    byte_to_hex(out, static_cast<int>((code >> 8) & 0xFF));
    out += 2;
  }
  byte_to_hex(out, static_cast<int>(code & 0xFF));
  out[2] = '\0';
  append_string_to_buffer(buffer, text);
}

}  // namespace

void fat_char_to_buffer(STRING_BUFFER *buffer, FAT_CHAR code) { char_to_buffer(buffer, code, nullptr); }

void fat_string_to_buffer(const FAT_CHAR *fat, STRING_BUFFER *buffer) {
  EscapeRun run;
  if (fat != nullptr)
    for (; *fat != 0; fat++) {
      run.next();
      char_to_buffer(buffer, *fat, &run);
    }
}

void fat_char_to_buffer_utf8(STRING_BUFFER *buffer, FAT_CHAR code) {
  if (code <= 127) {
    append_char_to_buffer(buffer, static_cast<int>(code));
    return;
  }
  unsigned char bytes[8];
  utf8_encode_char(code, bytes, bytes + sizeof bytes);
  append_string_to_buffer(buffer, reinterpret_cast<const char *>(bytes));
}

// UTF-8 text without escapes: nothing runs on.
void fat_string_to_buffer_utf8(const FAT_CHAR *fat, STRING_BUFFER *buffer) {
  if (fat != nullptr)
    for (; *fat != 0; fat++) fat_char_to_buffer_utf8(buffer, *fat);
}

void hex_to_buffer(STRING_BUFFER *buffer, uint64_t number) {
  char text[24];
  snprintf(text, sizeof text, "%02" PRIX64, number);
  append_string_to_buffer(buffer, text);
}

// Escaped conversions ----------------------------------------------------------

char *fat_to_thin_esc(char *buffer, const FAT_CHAR *fat) {
  return escape_into<thin_esc_form>(buffer, fat, "FAT_TO_THIN_ESC");
}

size_t fat_to_thin_esc_size(const FAT_CHAR *fat) { return escaped_size<thin_esc_form>(fat); }

char *fat_to_utf8_esc(const FAT_CHAR *fat, char *buffer) {
  return escape_into<utf8_esc_form>(buffer, fat, "FAT_TO_THIN");
}

size_t fat_to_utf8_esc_size(const FAT_CHAR *fat) { return escaped_size<utf8_esc_form>(fat); }

size_t fat_esc_length(const FAT_CHAR *fat) {
  if (fat == nullptr) return 0;
  const bool utf8 = utf8_in_force();
  const bool only_undefined_escaped = utf8 || fsm_settings.recode_cp1252;
  const bool single = fat[0] != 0 && fat[1] == 0;
  size_t width = 0;
  for (; *fat != 0; fat++) {
    const FAT_CHAR code = *fat;
    if (c1_control_p(code) && (!only_undefined_escaped || cp1252_undefined_p(code)))
      width += 6;
    else if (code <= 7 || (code >= 14 && code <= 31))
      width += 4;
    else if (code >= 8 && code <= 13)
      width += 2;
    else if (single && (code == ' ' || code == 160))
      width += 3;
    else if (single && (code == '"' || code == '%' || code == '0' || code == '?'))
      width += 2;
    else if (!utf8)
      width += 1;
    else if (code >= 0x300 && code <= 0x362)
      width += 0;  // combining marks take no column of their own
    else
      width += static_cast<size_t>(utf8_char_length(code));
  }
  return width;
}

void byte_to_hex(char *output, int byte) {
  output[0] = kHexDigits[(byte >> 4) & 0xF];
  output[1] = kHexDigits[byte & 0xF];
}

// Quoted literals ------------------------------------------------------------

int hex_digit_value(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  report_error("Bad character in atomnum: %c.", character);
  return 0;
}

FAT_CHAR parse_hex_escape(const char **cursor) {
  const char *start = *cursor;
  *cursor = start + 2;  // the backslash and the letter
  return accumulate_digits(cursor, start, 16, hex_digit_p, hex_digit_p);
}

FAT_CHAR parse_octal_escape(const char **cursor) {
  const char *start = *cursor;
  *cursor = start + 1;  // the backslash
  return accumulate_digits(cursor, start, 8, octal_digit_p, decimal_digit_p);
}

FAT_CHAR parse_escape(const char **cursor) {
  const char *p = *cursor;
  const unsigned char letter = static_cast<unsigned char>(p[1]);
  if ((letter == 'u' || letter == 'x') && isxdigit(static_cast<unsigned char>(p[2]))) {
    const FAT_CHAR value = parse_hex_escape(cursor);
    if (letter == 'u' && value > 0x10FFFF) report_warning("\\u%X is too large for a Unicode symbol.", value);
    return value;
  }
  if (letter >= '0' && letter <= '7') return parse_octal_escape(cursor);
  switch (letter) {
    case '\0':
      // A backslash that ends the text stands for itself; the terminator is
      // not stepped over.
      *cursor = p + 1;
      return '\\';
    case 'a': *cursor = p + 2; return 7;
    case 'b': *cursor = p + 2; return 8;
    case 'f': *cursor = p + 2; return 12;
    case 'n': *cursor = p + 2; return 10;
    case 'r': *cursor = p + 2; return 13;
    case 't': *cursor = p + 2; return 9;
    case 'v': *cursor = p + 2; return 11;
    default: break;
  }
  if (letter >= 0x80 && fsm_context.in_encoding == CHAR_ENC_UTF_8) {
    // An escaped multi-byte character stands for itself as a whole.
    const auto *q = reinterpret_cast<const unsigned char *>(p + 1);
    FAT_CHAR code;
    if (utf8_decode_char(&q, nullptr, &code, 1) == UTF8_OK) {
      *cursor = reinterpret_cast<const char *>(q);
      return code;
    }
  }
  *cursor = p + 2;
  return letter;
}

FAT_STRING quoted_to_fstring(const char *text) {
  quoted_buffer[0] = 0;
  if (text == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "quoted_to_fstring");
    return quoted_buffer;
  }
  const bool utf8 = fsm_context.in_encoding == CHAR_ENC_UTF_8;
  const size_t length = strlen(text);
  if (length > kQuotedSize - 1) {
    report_error("String length %zu, exceeds the size %zu of a buffer", length, kQuotedSize - 1);
    return quoted_buffer;
  }
  const char *p = text;
  if (*p != '"') report_warning("Expecting an initial \" in %s.", text);
  if (*p != '\0') p++;  // the opening quote, or whatever stands in its place
  const auto *const end = reinterpret_cast<const unsigned char *>(text + length);
  size_t n = 0;
  bool closed = false;
  // Every character consumes at least one byte of a text of at most 1023,
  // one of which is the opening quote: the result always fits.
  while (*p != '\0' && n < kQuotedSize - 1) {
    if (*p == '"') {
      closed = true;
      break;
    }
    FAT_CHAR code;
    const bool escaped = *p == '\\';
    if (escaped) {
      code = parse_escape(&p);
    } else if (utf8) {
      const auto *q = reinterpret_cast<const unsigned char *>(p);
      if (utf8_decode_char(&q, end, &code, 1) == UTF8_OK) {
        p = reinterpret_cast<const char *>(q);
      } else {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte >= 0xA0) report_error("'%c' (0x%X) is an illegal character in UTF-8 mode.", byte, byte);
        p++;
        code = REPLACEMENT_CHARACTER;
      }
    } else {
      code = static_cast<unsigned char>(*p++);
    }
    if (code == 0) {
      report_error("'%s' contains an illegal NULL character.", text);
      break;  // the zero ends the result
    }
    // A C1 control is a byte of Windows-1252 text, recoded when the setting
    // asks; in UTF-8 text it is illegal, except for an escaped byte that
    // Windows-1252 leaves undefined: the UTF-8 printers write those so.
    if (c1_control_p(code) && !(utf8 && escaped && cp1252_undefined_p(code))) {
      const FAT_CHAR as_read = code;
      if (fsm_settings.recode_cp1252) code = cp1252_to_unicode(code);
      if (utf8) {
        report_error("'%c' (0x%X) is an illegal character in UTF-8 mode.", static_cast<int>(as_read), as_read);
        code = REPLACEMENT_CHARACTER;
      }
    }
    quoted_buffer[n++] = code;
  }
  quoted_buffer[n] = 0;
  if (!closed && *p == '\0') report_warning("Expecting a final \" in \"%s.", text);
  return quoted_buffer;
}
