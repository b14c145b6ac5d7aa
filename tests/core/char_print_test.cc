/*
 * Checks how FAT_CHAR characters and strings are written as text and read back from quoted
 * literals. Tables of exact forms and widths cover the stream printers, the string-buffer
 * appenders and the escaping conversions. The round-trip tests then send each writer's output
 * through ReadBack, which rebuilds quoted literals for quoted_to_fstring, and expect the starting
 * text again. Writers and reader both depend on the context encoding and on
 * fsm_settings.recode_cp1252, so these are set before each case that varies them. The messages
 * collected in errors_seen and warnings_seen are cleared before a step whose messages are checked.
 */
#include "core/char_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/string_buffer.h"
#include "tests/core/text_test_util.h"

namespace {

using namespace text_test;
using CharPrintTest = TextTest;

// The special set handed to the printers that take one. The '0' is the digit character, and the
// literal's terminating NUL is not a member, as the expected form of code 0 confirms.
const char kRegexSpecial[] = " \"0\n?%\t\a\t\r\v\b\f";

// Failure traces show these as numbers counted from 0, so C_ESC appears as 4.
enum Printer { PLAIN, PLAIN_UTF8, SPECIAL, SPECIAL_UTF8, C_ESC, C_ESC_UTF8 };

// Gives the six printers one signature so that a single table can drive them. Only the two SPECIAL
// printers use the special argument; the others ignore it.
int PrintWith(Printer printer, FILE *stream, FAT_CHAR code, const char *special) {
  switch (printer) {
    case PLAIN: return print_fat_char(stream, code);
    case PLAIN_UTF8: return print_fat_char_utf8(stream, code);
    case SPECIAL: return print_fat_char_special(stream, code, special);
    case SPECIAL_UTF8: return print_fat_char_special_utf8(stream, code, special);
    case C_ESC: return print_fat_char_c_esc(stream, code);
    case C_ESC_UTF8: return print_fat_char_c_esc_utf8(stream, code);
  }
  // Reached only by a value outside the enum; no case expects a width of -1, so the test would
  // fail.
  return -1;
}

// One call and its result. The width is the printer's return value, which need not equal the bytes
// written: code 0 in the UTF-8 family writes the three characters \x0 but reports 4. The defaults
// let most rows name just the first four fields.
struct PrintCase {
  Printer printer;
  FAT_CHAR code;
  std::string expected;
  int width;
  const char *special = kRegexSpecial;
  int32_t encoding = CHAR_ENC_UTF_8;  // both encodings of the context
};

TEST_F(CharPrintTest, PrintRulesOfBothFamilies) {
  const PrintCase cases[] = {
      // Plain, ISO-8859-1.
      {PLAIN, 'a', "a", 1},
      {PLAIN, '\n', "\n", 1},
      {PLAIN, 0x1F, "\\x1F", 4},
      {PLAIN, 0x00, "\\x00", 4},
      {PLAIN, 0x7F, "\\x7F", 4},
      {PLAIN, 0xA0, "\\xA0", 4},
      {PLAIN, 0xE9, "\xE9", 1},
      {PLAIN, 0x80, "\\x80", 4},                              // UTF-8 context: not printable
      {PLAIN, 0x80, "\x80", 1, kRegexSpecial, CHAR_ENC_ISO_8859_1},  // Windows-1252 euro
      {PLAIN, 0x81, "\\x81", 4, kRegexSpecial, CHAR_ENC_ISO_8859_1},
      {PLAIN, 0x9D, "\\x9D", 4, kRegexSpecial, CHAR_ENC_ISO_8859_1},
      {PLAIN, 0x20AC, "\\u20AC", 6},
      {PLAIN, 0x1F600, "\\u01F600", 8},
      {PLAIN, 0x1000000, "\\u01000000", 10},
      // Plain, UTF-8.
      {PLAIN_UTF8, 'a', "a", 1},
      {PLAIN_UTF8, '\t', "\t", 1},
      {PLAIN_UTF8, 0x00, "\\x0", 4},
      {PLAIN_UTF8, 0x1F, "\\x1f", 4},
      {PLAIN_UTF8, 0x7F, "\\x7f", 4},
      {PLAIN_UTF8, 0x81, "\\x81", 4},
      {PLAIN_UTF8, 0x80, "\xC2\x80", 2},  // Windows-1252 defines it
      {PLAIN_UTF8, 0x9D, "\\x9d", 4},
      {PLAIN_UTF8, 0xA0, "\xC2\xA0", 2},
      {PLAIN_UTF8, 0x20AC, "\xE2\x82\xAC", 3},
      {PLAIN_UTF8, 0x10FFFF, "\xF4\x8F\xBF\xBF", 4},
      {PLAIN_UTF8, 0x110000, "\\u110000", 8},  // no UTF-8 form reads back
      {PLAIN_UTF8, 0x1000000, "\\u01000000", 10},
      // Special, ISO-8859-1: the set's characters and '%' quoted.
      {SPECIAL, '0', "%0", 2},
      {SPECIAL, '?', "%?", 2},
      {SPECIAL, '%', "%%", 2},
      {SPECIAL, '%', "%%", 2, "x"},
      {SPECIAL, '"', "%\"", 2},
      {SPECIAL, '\a', "%\a", 2},
      {SPECIAL, ' ', "\" \"", 3},
      {SPECIAL, 0xA0, "\"\xA0\"", 3, "\xA0"},
      {SPECIAL, '\n', "\"\\n\"", 4},
      {SPECIAL, '\t', "\"\\t\"", 4},
      {SPECIAL, '\r', "\"\\r\"", 4},
      {SPECIAL, 'a', "a", 1},
      {SPECIAL, 0x00, "\\x00", 4},  // the set's terminator is no member
      {SPECIAL, 0x1F, "\\x1F", 4},
      {SPECIAL, 0x20AC, "\\u20AC", 6},
      // Special, UTF-8: the set's characters between double quotes.
      {SPECIAL_UTF8, '0', "\"0\"", 3},
      {SPECIAL_UTF8, '%', "\"%\"", 3},
      {SPECIAL_UTF8, '%', "%", 1, "x"},
      {SPECIAL_UTF8, '"', "%\"", 2},
      {SPECIAL_UTF8, ' ', "\" \"", 3},
      {SPECIAL_UTF8, '\a', "\"\\a\"", 4},
      {SPECIAL_UTF8, '\n', "\"\\n\"", 4},
      {SPECIAL_UTF8, '\f', "\"\f\"", 3},
      {SPECIAL_UTF8, 'a', "a", 1},
      {SPECIAL_UTF8, 0x00, "\\x0", 4},
      {SPECIAL_UTF8, 0xE9, "\xC3\xA9", 2},
      // Backslash style, ISO-8859-1.
      {C_ESC, '\n', "\\n", 2},
      {C_ESC, '\b', "\\b", 2},
      {C_ESC, '"', "\\\"", 2},
      {C_ESC, '\\', "\\\\", 2},
      {C_ESC, '\a', "\a", 1},
      {C_ESC, 0xE9, "\xE9", 1},
      {C_ESC, 0x20AC, "\\u20AC", 6},
      {C_ESC, 0x00, "\\x00", 4},  // a raw NUL would end the text
      // Backslash style, UTF-8.
      {C_ESC_UTF8, '\a', "\\a", 2},
      {C_ESC_UTF8, '\r', "\\r", 2},
      {C_ESC_UTF8, '\v', "\\v", 2},
      {C_ESC_UTF8, '"', "\\\"", 2},
      {C_ESC_UTF8, 0x1F, "\x1F", 1},
      {C_ESC_UTF8, 0xE9, "\xC3\xA9", 2},
      {C_ESC_UTF8, 0x81, "\\x81", 4},
      {C_ESC_UTF8, 0x00, "\\x0", 4},
  };
  for (const PrintCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "printer " << c.printer << ", code 0x" << std::hex << c.code);
    // Rows differ in encoding, so it is set for each one instead of being inherited from the row
    // before.
    SetEncoding(c.encoding);
    // Starts at a value no row expects, so a printer that was never called cannot pass.
    int width = -1;
    EXPECT_EQ(Capture([&](FILE *f) { width = PrintWith(c.printer, f, c.code, c.special); }), c.expected);
    EXPECT_EQ(width, c.width);
  }
}

TEST_F(CharPrintTest, PrintableCharacters) {
  // Backspace and form feed count as printable, while bell, carriage return and the no-break space
  // (160) do not. Nothing above 255 does either.
  for (FAT_CHAR code : {8u, 12u, 32u, 33u, 126u, 161u, 255u}) EXPECT_TRUE(printable_char_p(code)) << code;
  for (FAT_CHAR code : {0u, 7u, 13u, 31u, 127u, 0x80u, 160u, 256u, 0x20ACu}) EXPECT_FALSE(printable_char_p(code)) << code;
  SetEncoding(CHAR_ENC_ISO_8859_1);
  // In ISO-8859-1 a C1 code is printable only if recoding is on and Windows-1252 defines the byte:
  // 0x80 is defined, 0x81 and 0x9D are not. Turning recoding off makes 0x80 unprintable too.
  EXPECT_TRUE(printable_char_p(0x80));
  EXPECT_FALSE(printable_char_p(0x81));
  EXPECT_FALSE(printable_char_p(0x9D));
  fsm_settings.recode_cp1252 = 0;
  EXPECT_FALSE(printable_char_p(0x80));
}

TEST_F(CharPrintTest, StringPrinters) {
  // Both printers share one width column. A string that is just "?" or "0" gets a '%' in front,
  // but "00" does not, so the rule looks at the whole string and not at each character.
  struct Case {
    std::u32string text;
    std::string c_esc;
    std::string c_esc_utf8;
    int width;
  };
  const Case cases[] = {
      {U"?", "%?", "%?", 2},
      {U"0", "%0", "%0", 2},
      {U"00", "00", "00", 2},
      {U"a\"b", "a\\\"b", "a\\\"b", 4},
      {U"a\nb", "a\\nb", "a\\nb", 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Hex(c.text));
    const auto fat = Fat(c.text);
    int width = 0;
    EXPECT_EQ(Capture([&](FILE *f) { width = print_fat_string_c_esc(f, fat.data()); }), c.c_esc);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(Capture([&](FILE *f) { width = print_fat_string_c_esc_utf8(f, fat.data()); }), c.c_esc_utf8);
    EXPECT_EQ(width, c.width);
  }
  // One string through four printers. Plain gives 1 + 1 + 6 = 8 and plain UTF-8 gives 1 + 1 + 3 =
  // 5. With the special set, %0, the quoted space and the escape give 2 + 3 + 6 = 11, and the
  // UTF-8 printer's quoted 0, quoted space and raw euro sign give 3 + 3 + 3 = 9.
  const auto fat = Fat(U"0 \u20AC");
  int width = 0;
  EXPECT_EQ(Capture([&](FILE *f) { width = print_fat_string(f, fat.data()); }), "0 \\u20AC");
  EXPECT_EQ(width, 8);
  EXPECT_EQ(Capture([&](FILE *f) { width = print_fat_string_utf8(f, fat.data()); }), "0 \xE2\x82\xAC");
  EXPECT_EQ(width, 5);
  EXPECT_EQ(Capture([&](FILE *f) { width = print_fat_string_special(f, fat.data(), kRegexSpecial); }),
            "%0\" \"\\u20AC");
  EXPECT_EQ(width, 11);
  EXPECT_EQ(Capture([&](FILE *f) { width = print_fat_string_special_utf8(f, fat.data(), kRegexSpecial); }),
            "\"0\"\" \"\xE2\x82\xAC");
  EXPECT_EQ(width, 9);
  testing::internal::CaptureStdout();
  // A null stream means standard output, so the capture has to start before this call.
  print_fat_string(nullptr, fat.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 \\u20AC");
}

// Global because putc_hook is a plain function pointer, so RecordPutc has no other place to keep
// what it sees.
std::string hex_digits_seen;
// Returns the byte as putc does, which signals success, and ignores the stream, so the digits
// never reach the captured text.
int RecordPutc(int byte, FILE *) {
  hex_digits_seen.push_back(static_cast<char>(byte));
  return byte;
}

// Hex digit pairs go through the byte hook, everything else through the
// formatted-print hook.
TEST_F(CharPrintTest, HexDigitsGoThroughTheByteHook) {
  // io_hooks is global, so the copy is put back at the end; otherwise later tests would print
  // through the recorder or a null hook.
  const IO_HOOKS saved = io_hooks;
  hex_digits_seen.clear();
  io_hooks.putc_hook = RecordPutc;
  EXPECT_EQ(Capture([](FILE *f) { print_fat_char(f, 0x1F600); }), "\\u");
  EXPECT_EQ(hex_digits_seen, "01F600");
  // Without a byte hook the digits are dropped, and the prefix is still written.
  io_hooks.putc_hook = nullptr;
  EXPECT_EQ(Capture([](FILE *f) { print_fat_char(f, 0x1F); }), "\\x");
  io_hooks = saved;
}

// Lets unique_ptr release a buffer through free_string_buffer, also when a test returns early.
struct BufferDeleter {
  void operator()(STRING_BUFFER *buffer) const { free_string_buffer(buffer); }
};

TEST_F(CharPrintTest, AppendsToThinBuffers) {
  struct Case {
    FAT_CHAR code;
    std::string escaped;
    std::string utf8;
  };
  // The escaping appender keeps every code readable. The UTF-8 appender has no form for 0x1000000
  // and writes the three bytes of U+FFFD in its place.
  const Case cases[] = {
      {'a', "a", "a"},
      {0xE9, "\xE9", "\xC3\xA9"},
      {0x20AC, "\\u20AC", "\xE2\x82\xAC"},
      {0xFFFF, "\\uFFFF", "\xEF\xBF\xBF"},
      {0x10000, "\\u010000", "\xF0\x90\x80\x80"},
      {0x1000000, "\\u01000000", "\xEF\xBF\xBD"},
  };
  std::unique_ptr<STRING_BUFFER, BufferDeleter> escaped(make_string_buffer(1)), utf8(make_string_buffer(1));
  std::string all_escaped, all_utf8;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // Both buffers serve all cases, so each round resets them and compares just its own text.
    initialize_string_buffer(escaped.get());
    initialize_string_buffer(utf8.get());
    fat_char_to_buffer(escaped.get(), c.code);
    fat_char_to_buffer_utf8(utf8.get(), c.code);
    EXPECT_EQ(std::string(escaped->thin), c.escaped);
    EXPECT_EQ(std::string(utf8->thin), c.utf8);
    all_escaped += c.escaped;
    all_utf8 += c.utf8;
  }
  // The joined forms match the single ones because 'a', the only hex digit among the codes, comes
  // first. After a numeric escape it would be written as an escape as well.
  std::u32string codes;
  for (const Case &c : cases) codes.push_back(static_cast<char32_t>(c.code));
  const auto fat = Fat(codes);
  initialize_string_buffer(escaped.get());
  initialize_string_buffer(utf8.get());
  fat_string_to_buffer(fat.data(), escaped.get());
  fat_string_to_buffer_utf8(fat.data(), utf8.get());
  EXPECT_EQ(std::string(escaped->thin), all_escaped);
  EXPECT_EQ(std::string(utf8->thin), all_utf8);

  // At least two digits are written, but longer numbers are not padded to pairs: 0xABC gives
  // three. The last case needs more than 32 bits.
  const std::pair<uint64_t, const char *> hex_cases[] = {{0, "00"}, {5, "05"}, {0xABC, "ABC"}, {0x1234567890, "1234567890"}};
  for (auto [number, text] : hex_cases) {
    initialize_string_buffer(escaped.get());
    hex_to_buffer(escaped.get(), number);
    EXPECT_STREQ(escaped->thin, text);
  }
  char out[3] = {'x', 'x', 'x'};
  byte_to_hex(out, 0xAF);
  EXPECT_EQ(std::string(out, 3), "AFx");  // two digits, no terminator
}

// The escaped conversions, one character at a time and all together; an
// allocation holds exactly the result.
TEST_F(CharPrintTest, EscapedConversions) {
  struct Case {
    FAT_CHAR code;
    std::string thin;  // fat_to_thin_esc
    std::string utf8;  // fat_to_utf8_esc
  };
  // The two conversions differ mostly on control characters: the thin one wraps \x01 in double
  // quotes, the UTF-8 one leaves it bare. As in the buffer test, no hex digit follows a numeric
  // escape in this order, so the combined result is the plain concatenation.
  const Case cases[] = {
      {'a', "a", "a"},
      {' ', "\" \"", "\" \""},
      {'0', "\"0\"", "\"0\""},
      {'?', "\"?\"", "\"?\""},
      {'"', "%\"", "%\""},
      {'\n', "\"\\n\"", "\"\\n\""},
      {'\r', "\"\\r\"", "\"\\r\""},
      {'\a', "\"\\x07\"", "\"\\a\""},
      {'\f', "\f", "\f"},
      {0x01, "\"\\x01\"", "\\x01"},
      {0x1F, "\"\\x1F\"", "\\x1f"},
      {0x7F, "\"\\x7F\"", "\\x7f"},
      {0x81, "\"\\x81\"", "\\x81"},
      {0x9D, "\"\\x9D\"", "\\x9d"},
      {0x80, "\"\\x80\"", "\xC2\x80"},
      {0xE9, "\xE9", "\xC3\xA9"},
      {0x20AC, "\\u20AC", "\xE2\x82\xAC"},
      {0x1F600, "\\u01F600", "\xF0\x9F\x98\x80"},
      {0x10000, "\\u010000", "\xF0\x90\x80\x80"},
      {0x1000000, "\\u01000000", "\\u01000000"},
  };
  std::u32string codes;
  std::string all_thin, all_utf8;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const auto fat = Fat(std::u32string(1, static_cast<char32_t>(c.code)));
    // A null destination makes the conversion allocate the result, which the caller releases with
    // vantle_free. The size functions count the terminator, hence the + 1 below.
    char *thin = fat_to_thin_esc(nullptr, fat.data());
    EXPECT_EQ(std::string(thin), c.thin);
    EXPECT_EQ(fat_to_thin_esc_size(fat.data()), c.thin.size() + 1);
    vantle_free(thin);
    // The argument order is the reverse of fat_to_thin_esc: the source comes first, then the
    // destination.
    char *utf8 = fat_to_utf8_esc(fat.data(), nullptr);
    EXPECT_EQ(std::string(utf8), c.utf8);
    EXPECT_EQ(fat_to_utf8_esc_size(fat.data()), c.utf8.size() + 1);
    vantle_free(utf8);
    codes.push_back(static_cast<char32_t>(c.code));
    all_thin += c.thin;
    all_utf8 += c.utf8;
  }
  const auto fat = Fat(codes);
  // A buffer of exactly the computed size is enough, and the conversion returns the caller's own
  // pointer.
  std::vector<char> own(fat_to_thin_esc_size(fat.data()));
  EXPECT_EQ(fat_to_thin_esc(own.data(), fat.data()), own.data());
  EXPECT_EQ(std::string(own.data()), all_thin);
  // Filling with 'x' instead of zeros means that the terminator must come from the conversion
  // itself.
  own.assign(fat_to_utf8_esc_size(fat.data()), 'x');
  EXPECT_EQ(fat_to_utf8_esc(fat.data(), own.data()), own.data());
  EXPECT_EQ(std::string(own.data()), all_utf8);
}

// Control characters escape to more bytes than their display width; the
// allocation follows what is written, not the width.
TEST_F(CharPrintTest, EscapedConversionOfControlCharactersFitsItsAllocation) {
  const auto fat = Fat(std::u32string(200, U'\x01'));
  // Each U+0001 is 4 columns wide, giving 200 * 4 = 800. With its double quotes it takes 6 bytes,
  // giving 200 * 6 = 1200, so a buffer sized by the width would be 400 bytes short, before the
  // terminator.
  EXPECT_EQ(fat_esc_length(fat.data()), 800u);
  char *thin = fat_to_thin_esc(nullptr, fat.data());
  EXPECT_EQ(strlen(thin), 1200u);
  vantle_free(thin);
}

TEST_F(CharPrintTest, DisplayWidthOfSymbolNames) {
  struct Case {
    int32_t encoding;
    int32_t recode;
    std::u32string name;
    size_t width;
  };
  // A name of one character is measured in its quoted form: one space counts 3 and a lone 0 or %
  // counts 2. In a longer name these characters count 1 each, so two spaces also give 2. Under
  // UTF-8, U+00E9 and U+20AC count their bytes, 2 + 3 = 5, and the combining accent adds nothing.
  const Case cases[] = {
      {CHAR_ENC_UTF_8, 1, U"abc", 3},
      {CHAR_ENC_UTF_8, 1, U"\u00E9\u20AC", 5},
      {CHAR_ENC_UTF_8, 1, U"e\u0301", 1},  // combining acute accent
      {CHAR_ENC_UTF_8, 1, U"\x01\x1F", 8},
      {CHAR_ENC_UTF_8, 1, U"\t\r", 4},
      {CHAR_ENC_UTF_8, 1, U" ", 3},
      {CHAR_ENC_UTF_8, 1, U"\u00A0", 3},
      {CHAR_ENC_UTF_8, 1, U"  ", 2},
      {CHAR_ENC_UTF_8, 1, U"0", 2},
      {CHAR_ENC_UTF_8, 1, U"%", 2},
      {CHAR_ENC_UTF_8, 1, U"0%", 2},
      {CHAR_ENC_UTF_8, 1, U"\u0081", 6},
      {CHAR_ENC_UTF_8, 1, U"\u009D", 6},
      {CHAR_ENC_UTF_8, 0, U"\u0080", 2},
      {CHAR_ENC_ISO_8859_1, 1, U"\u0080\u00E9", 2},
      {CHAR_ENC_ISO_8859_1, 1, U"\u0081", 6},
      {CHAR_ENC_ISO_8859_1, 0, U"\u0080", 6},
      {CHAR_ENC_ISO_8859_1, 1, U"e\u0301", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Hex(c.name));
    SetEncoding(c.encoding);
    // The same name can change width with this setting: under ISO-8859-1, U+0081 counts 6 even
    // with recoding on, but U+0080 counts 6 only with it off.
    fsm_settings.recode_cp1252 = c.recode;
    EXPECT_EQ(fat_esc_length(Fat(c.name).data()), c.width);
  }
}

// Round trips: every printer writes each character in a form that the
// quoted-literal reader, in the printer's own encoding, reads back as that
// same character.

template <int (*print)(FILE *, FAT_CHAR)>
std::string Printed(FAT_CHAR code) {
  // The printer is a template argument, so each instantiation is an ordinary function from a code
  // to a string and fits the function pointer in the round-trip table. The returned width is not
  // needed here.
  return Capture([&](FILE *f) { print(f, code); });
}
std::string PrintedSpecial(FAT_CHAR code) {
  // Fixes the special set, which leaves the one-argument signature that the table needs.
  return Capture([&](FILE *f) { print_fat_char_special(f, code, kRegexSpecial); });
}
std::string PrintedSpecialUtf8(FAT_CHAR code) {
  return Capture([&](FILE *f) { print_fat_char_special_utf8(f, code, kRegexSpecial); });
}
template <void (*append)(STRING_BUFFER *, FAT_CHAR)>
std::string Appended(FAT_CHAR code) {
  std::unique_ptr<STRING_BUFFER, BufferDeleter> buffer(make_string_buffer(1));
  append(buffer.get(), code);
  // Builds the string from the stored length instead of stopping at the first NUL, so a stray NUL
  // byte would show up in the comparison.
  return std::string(buffer->thin, buffer->length);
}
std::string ThinEscaped(FAT_CHAR code) {
  // The conversions take whole strings, so the code is followed by a 0. Code 0 itself would make
  // an empty string, which is why this writer is listed as STRINGS.
  const FAT_CHAR fat[2] = {code, 0};
  // The deleter frees the allocation on return, after the returned std::string has copied the
  // characters.
  std::unique_ptr<char, void (*)(void *)> text(fat_to_thin_esc(nullptr, fat), vantle_free);
  return text.get();
}
std::string Utf8Escaped(FAT_CHAR code) {
  const FAT_CHAR fat[2] = {code, 0};
  std::unique_ptr<char, void (*)(void *)> text(fat_to_utf8_esc(fat, nullptr), vantle_free);
  return text.get();
}
template <void (*append)(FAT_CHAR)>
std::string Buffered(FAT_CHAR code) {
  // output_buffer is global. It is emptied before the call so that only this character is read,
  // and again afterwards so that nothing is left for other users.
  output_buffer.length = 0;
  append(code);
  std::string text(output_buffer.text, static_cast<size_t>(output_buffer.length));
  output_buffer.length = 0;
  return text;
}
std::string BufferedSpecial(FAT_CHAR code) {
  output_buffer.length = 0;
  // This function has one version for both encodings, so the table lists it twice, once under
  // each.
  fat_char_special_out(kRegexSpecial, code);
  std::string text(output_buffer.text, static_cast<size_t>(output_buffer.length));
  output_buffer.length = 0;
  return text;
}

// Reads a printed form piece by piece, as the regular-expression language
// joins them: a double-quoted piece through the quoted-literal reader as it
// is, '%' and the character after it as that character, and every other
// run of text between double quotes.
std::u32string ReadBack(const std::string &form) {
  std::u32string text;
  size_t i = 0;
  // Every branch moves i forward by at least one byte, so the loop ends for any input.
  while (i < form.size()) {
    std::string literal;
    if (form[i] == '"') {
      // A backslash skips two bytes in the scan, so an escaped double quote does not end the
      // piece.
      size_t end = i + 1;
      while (end < form.size() && form[end] != '"') end += form[end] == '\\' ? 2 : 1;
      // The count takes in the closing quote. If there is none, assign stops at the end of the
      // form.
      literal.assign(form, i, end + 1 - i);
      i = end + 1;
    } else {
      size_t start = i, end = i;
      if (form[i] == '%' && i + 1 < form.size()) {
        start = i + 1;
        end = i + 2;  // the character's continuation bytes too
        while (end < form.size() && (static_cast<unsigned char>(form[end]) & 0xC0) == 0x80) end++;
      } else {
        if (form[i] == '%') end++;  // a '%' that ends the form stands for itself
        while (end < form.size() && form[end] != '"' && form[end] != '%') end += form[end] == '\\' ? 2 : 1;
        // A backslash in last place makes the scan step one past the end, so the position is
        // pulled back before it is used as a length.
        end = std::min(end, form.size());
      }
      literal.push_back('"');
      // Between double quotes a bare quote would close the literal and a bare backslash would
      // start an escape. After a '%' both mean themselves, so they get a backslash: %" is read as
      // the literal "\"".
      if (form[i] == '%' && (form[start] == '"' || form[start] == '\\')) literal.push_back('\\');
      literal.append(form, start, end - start);
      literal.push_back('"');
      i = end;
    }
    text += U32(quoted_to_fstring(literal.c_str()));
  }
  return text;
}

// U+0000 ends every fat string, so a literal never holds it; its form must
// still be one escape that the escape reader reads whole.
bool ReadsBackAsNul(const std::string &form) {
  // The size check keeps a lone double quote, which is both first and last character, from
  // counting as a quoted form.
  const bool quoted = form.size() >= 2 && form.front() == '"' && form.back() == '"';
  const std::string inner = quoted ? form.substr(1, form.size() - 2) : form;
  const char *cursor = inner.c_str();
  // The tests run from left to right: parse_escape moves the cursor, and the last test then
  // requires that nothing follows the escape. A raw NUL fails at once because it is not a
  // backslash.
  return *cursor == '\\' && parse_escape(&cursor) == 0 && *cursor == '\0';
}

// The round-trip test leaves out code 0 for STRINGS and RAW, and ReadsBackAtAll is stricter for
// RAW, which has no escape to fall back on in UTF-8.
enum Kind {
  ESCAPING,  // one character, any code
  STRINGS,   // converts fat strings, which never hold U+0000
  RAW,       // writes characters up to 255 (ISO-8859-1) or all (UTF-8) as they are
};

// Whether a printer of the kind, in the encoding, writes the character in
// a form that can read back as it.
bool ReadsBackAtAll(int32_t encoding, Kind kind, int recode, FAT_CHAR code) {
  // Bytes 0x80-0x9F of ISO-8859-1 text are Windows-1252 characters when
  // recoding is ON: there the code points of the bytes it defines are not
  // characters of the text.
  if (encoding == CHAR_ENC_ISO_8859_1 && recode && c1_control_p(code) && !cp1252_undefined_p(code)) return false;
  // C1 controls are illegal in UTF-8 text, where only the five bytes that
  // Windows-1252 leaves undefined are escaped (and read back); UTF-8 ends
  // at U+10FFFF.
  if (encoding == CHAR_ENC_UTF_8 && c1_control_p(code) && (kind == RAW || !cp1252_undefined_p(code))) return false;
  return !(encoding == CHAR_ENC_UTF_8 && kind == RAW && code > 0x10FFFF);
}

TEST_F(CharPrintTest, EveryPrintedFormReadsBack) {
  // Inside this test the name hides the enum Printer declared earlier.
  struct Printer {
    const char *name;
    int32_t encoding;
    Kind kind;
    std::string (*print)(FAT_CHAR);
  };
  const int32_t L = CHAR_ENC_ISO_8859_1, U = CHAR_ENC_UTF_8;
  const Printer printers[] = {
      {"print_fat_char", L, ESCAPING, Printed<print_fat_char>},
      {"print_fat_char_special", L, ESCAPING, PrintedSpecial},
      {"print_fat_char_c_esc", L, ESCAPING, Printed<print_fat_char_c_esc>},
      {"fat_to_thin_esc", L, STRINGS, ThinEscaped},
      {"fat_char_to_buffer", L, RAW, Appended<fat_char_to_buffer>},
      {"fat_char_out", L, RAW, Buffered<fat_char_out>},
      {"fat_char_esc_out", L, ESCAPING, Buffered<fat_char_esc_out>},
      {"fat_char_special_out", L, ESCAPING, BufferedSpecial},
      {"print_fat_char_utf8", U, ESCAPING, Printed<print_fat_char_utf8>},
      {"print_fat_char_special_utf8", U, ESCAPING, PrintedSpecialUtf8},
      {"print_fat_char_c_esc_utf8", U, ESCAPING, Printed<print_fat_char_c_esc_utf8>},
      {"fat_to_utf8_esc", U, STRINGS, Utf8Escaped},
      {"fat_char_to_buffer_utf8", U, RAW, Appended<fat_char_to_buffer_utf8>},
      {"fat_char_out_utf8", U, RAW, Buffered<fat_char_out_utf8>},
      {"fat_char_esc_out_utf8", U, ESCAPING, Buffered<fat_char_esc_out_utf8>},
      {"fat_char_special_out, UTF-8", U, ESCAPING, BufferedSpecial},
  };
  // Picked around the limits where the written form changes: the ends of the control ranges, bytes
  // in 0x80 to 0x9F that Windows-1252 does and does not define, the step from one byte to two at
  // 0x100, and the codes on both sides of U+FFFF and U+10FFFF.
  const FAT_CHAR codes[] = {0,      1,      0x1F,   0x7F,    0x80,    0x81,     0x8D,     0x8F,
                            0x90,   0x9D,   0x9F,   0xA0,    0xFF,    0x100,    0xFFFD,   0xFFFF,
                            0x10000, 0x1F600, 0x10FFFF, 0x110000, 0x1000000};
  for (const Printer &printer : printers) {
    for (int recode : {0, 1}) {
      // The form is written and read back under the same two settings; a change in between could
      // alter what the reader makes of a C1 code.
      SetEncoding(printer.encoding);
      fsm_settings.recode_cp1252 = recode;
      for (FAT_CHAR code : codes) {
        if (code == 0 && printer.kind != ESCAPING) continue;
        if (!ReadsBackAtAll(printer.encoding, printer.kind, recode, code)) continue;
        const std::string form = printer.print(code);
        SCOPED_TRACE(testing::Message() << printer.name << ", recode " << recode << ", U+" << std::hex << code
                                        << " as '" << form << "'");
        // Cleared after printing, so an error seen below comes from reading the form back.
        errors_seen.clear();
        if (code == 0)
          EXPECT_TRUE(ReadsBackAsNul(form));
        else
          EXPECT_EQ(Hex(ReadBack(form)), Hex(std::u32string(1, static_cast<char32_t>(code))));
        EXPECT_TRUE(errors_seen.empty());
      }
    }
  }
}

// The string printers, each writing a whole fat string.
template <int (*print)(FILE *, const FAT_CHAR *)>
std::string PrintedString(const FAT_CHAR *fat) {
  // The whole string goes through one call, so the printer can let one character affect the form
  // of the next.
  return Capture([&](FILE *f) { print(f, fat); });
}
template <int (*print)(FILE *, const FAT_CHAR *, const char *)>
std::string PrintedSpecialString(const FAT_CHAR *fat) {
  // Binds the special set, as PrintedSpecial does for single characters.
  return Capture([&](FILE *f) { print(f, fat, kRegexSpecial); });
}
template <void (*append)(const FAT_CHAR *, STRING_BUFFER *)>
std::string AppendedString(const FAT_CHAR *fat) {
  std::unique_ptr<STRING_BUFFER, BufferDeleter> buffer(make_string_buffer(1));
  append(fat, buffer.get());
  return std::string(buffer->thin, buffer->length);
}
// The conversions; their allocation must hold exactly what they write.
std::string ThinEscapedString(const FAT_CHAR *fat) {
  std::unique_ptr<char, void (*)(void *)> text(fat_to_thin_esc(nullptr, fat), vantle_free);
  // Compares the announced size with the bytes really written plus the terminator, so every round
  // trip checks the allocation as well.
  EXPECT_EQ(fat_to_thin_esc_size(fat), strlen(text.get()) + 1);
  return text.get();
}
std::string Utf8EscapedString(const FAT_CHAR *fat) {
  std::unique_ptr<char, void (*)(void *)> text(fat_to_utf8_esc(fat, nullptr), vantle_free);
  EXPECT_EQ(fat_to_utf8_esc_size(fat), strlen(text.get()) + 1);
  return text.get();
}
template <void (*append)(const FAT_CHAR *)>
std::string BufferedString(const FAT_CHAR *fat) {
  // Same handling of the shared output_buffer as in Buffered: empty it, append, copy by length,
  // empty it again.
  output_buffer.length = 0;
  append(fat);
  std::string text(output_buffer.text, static_cast<size_t>(output_buffer.length));
  output_buffer.length = 0;
  return text;
}

// A numeric escape has no end mark: the reader takes every hex digit after
// it. A string printer writes a hex digit that follows such an escape as an
// escape too, in every family.
TEST_F(CharPrintTest, HexDigitAfterANumericEscapeReadsBack) {
  struct Printer {
    const char *name;
    int32_t encoding;
    Kind kind;
    std::string (*print)(const FAT_CHAR *);
  };
  const int32_t L = CHAR_ENC_ISO_8859_1, U = CHAR_ENC_UTF_8;
  const Printer printers[] = {
      {"print_fat_string", L, ESCAPING, PrintedString<print_fat_string>},
      {"print_fat_string_special", L, ESCAPING, PrintedSpecialString<print_fat_string_special>},
      {"print_fat_string_c_esc", L, ESCAPING, PrintedString<print_fat_string_c_esc>},
      {"fat_to_thin_esc", L, STRINGS, ThinEscapedString},
      {"fat_string_to_buffer", L, RAW, AppendedString<fat_string_to_buffer>},
      {"fat_string_out", L, RAW, BufferedString<fat_string_out>},
      {"fat_string_quoted_out", L, ESCAPING, BufferedString<fat_string_quoted_out>},
      {"print_fat_string_utf8", U, ESCAPING, PrintedString<print_fat_string_utf8>},
      {"print_fat_string_special_utf8", U, ESCAPING, PrintedSpecialString<print_fat_string_special_utf8>},
      {"print_fat_string_c_esc_utf8", U, ESCAPING, PrintedString<print_fat_string_c_esc_utf8>},
      {"fat_to_utf8_esc", U, STRINGS, Utf8EscapedString},
      {"fat_string_to_buffer_utf8", U, RAW, AppendedString<fat_string_to_buffer_utf8>},
      {"fat_string_out_utf8", U, RAW, BufferedString<fat_string_out_utf8>},
      {"fat_string_quoted_out, UTF-8", U, ESCAPING, BufferedString<fat_string_quoted_out>},
  };
  // Written plainly, 0x1F and 'A' would give \x1FA, which reads as the single code 0x1FA.
  // Three-character texts test that the rule carries on: once 'A' is an escape, the 'B' after it
  // needs one too. In the longest text 'g' ends such a run and 0x01 starts another.
  const std::u32string texts[] = {
      {0x1F, U'A'},   {0x01, U'a'},     {0x9D, U'0'},      {0x81, U'f'},       {0x7F, U'e'},
      {0x100, U'a'},  {0x20AC, U'0'},   {0x1F600, U'F'},   {0x10000, U'9'},    {0x110000, U'D'},
      {0x1000000, U'1'}, {0x1F, U'A', U'B'}, {U'x', 0x100, U'a', U'b', U'c', U'g', 0x01, U'd'},
  };
  for (const Printer &printer : printers) {
    for (int recode : {0, 1}) {
      SetEncoding(printer.encoding);
      fsm_settings.recode_cp1252 = recode;
      for (const std::u32string &text : texts) {
        // One character that this writer cannot write readably rules out the whole text for the
        // current encoding and recoding.
        if (!std::all_of(text.begin(), text.end(), [&](char32_t c) {
              return ReadsBackAtAll(printer.encoding, printer.kind, recode, static_cast<FAT_CHAR>(c));
            }))
          continue;
        // The temporary that Fat returns lives until the end of this statement, and the printed
        // form is a copy, so nothing points into it afterwards.
        const std::string form = printer.print(Fat(text).data());
        SCOPED_TRACE(testing::Message() << printer.name << ", recode " << recode << ", " << Hex(text) << " as '"
                                        << form << "'");
        errors_seen.clear();
        EXPECT_EQ(Hex(ReadBack(form)), Hex(text));
        EXPECT_TRUE(errors_seen.empty());
      }
    }
  }
}

// The exact forms, and the widths and sizes that count them.
TEST_F(CharPrintTest, HexDigitAfterANumericEscapeIsEscapedInTheFamilyStyle) {
  struct Case {
    int32_t encoding;
    std::string (*print)(const FAT_CHAR *);
    std::u32string text;
    std::string expected;
  };
  const int32_t L = CHAR_ENC_ISO_8859_1, U = CHAR_ENC_UTF_8;
  // Rows show where the run of escapes stops. In \x1F\x41\x42g the 'g' is no hex digit and stays
  // plain. Where the family writes quotes or '%', as in \x1F%01, that mark already ends the number
  // and the following digit needs no escape.
  const Case cases[] = {
      {L, PrintedString<print_fat_string>, {0x1F, U'A', U'B', U'g'}, "\\x1F\\x41\\x42g"},
      {L, PrintedString<print_fat_string>, {0x1F, U'G'}, "\\x1FG"},  // no hex digit: as before
      {L, PrintedSpecialString<print_fat_string_special>, {0x1F, U'0', U'1'}, "\\x1F%01"},  // quoted: as before
      {L, PrintedString<print_fat_string_c_esc>, {0x100, U'a'}, "\\u0100\\x61"},
      {L, ThinEscapedString, {0x100, U'a', U'b'}, "\\u0100\"\\x61\"b"},  // the quote ends the escape
      {L, AppendedString<fat_string_to_buffer>, {0x1F600, U'F'}, "\\u01F600\\x46"},
      {L, BufferedString<fat_string_out>, {0x100, U'a'}, "\\u100\\x61"},
      {L, BufferedString<fat_string_quoted_out>, {0x1F, U'A', U'0'}, "\\x1F\\x41%0"},
      {U, PrintedString<print_fat_string_utf8>, {0x9D, U'0', U'a'}, "\\x9d\\x30\\x61"},
      {U, PrintedString<print_fat_string_c_esc_utf8>, {0x81, U'f'}, "\\x81\\x66"},
      {U, Utf8EscapedString, {0x1F, U'A'}, "\\x1f\\x41"},
      {U, BufferedString<fat_string_quoted_out>, {0x110000, U'D'}, "\\u110000\\x44"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    SetEncoding(c.encoding);
    EXPECT_EQ(c.print(Fat(c.text).data()), c.expected);
  }
  // An escaped digit counts as wide as it is written.
  SetEncoding(U);
  // U+009D and the 0 after it take four columns each and the 'z' one, so all three printers report
  // 4 + 4 + 1 = 9. They differ in the case of the hex digits.
  const auto fat = Fat(std::u32string{0x9D, U'0', U'z'});
  EXPECT_EQ(Capture([&](FILE *f) { EXPECT_EQ(print_fat_string(f, fat.data()), 9); }), "\\x9D\\x30z");
  EXPECT_EQ(Capture([&](FILE *f) { EXPECT_EQ(print_fat_string_utf8(f, fat.data()), 9); }), "\\x9d\\x30z");
  EXPECT_EQ(Capture([&](FILE *f) { EXPECT_EQ(print_fat_string_c_esc_utf8(f, fat.data()), 9); }), "\\x9d\\x30z");
}

// One literal with everything reading it should produce. The messages are compared as whole lists,
// so the empty defaults demand that no error or warning is raised.
struct QuotedCase {
  const char *name;
  std::string text;
  std::u32string expected;
  std::vector<std::string> errors = {};
  std::vector<std::string> warnings = {};
  int32_t encoding = CHAR_ENC_UTF_8;
  int32_t recode = 1;
};

TEST_F(CharPrintTest, ReadsQuotedLiterals) {
  // In the hex overflow row the value stops at 0x12345678, because a further 9 would exceed 32
  // bits; the 9 is dropped and reading goes on at 'z'. In the octal row 4 and nine zeros make
  // 0x20000000, the tenth zero would reach 2^32, and it is skipped together with 8 and 9. Missing
  // quotes only warn, while illegal characters are errors and read as U+FFFD.
  const QuotedCase cases[] = {
      {"plain", "\"abc\"", U"abc"},
      {"stops at the closing quote", "\"ab\"cd", U"ab"},
      {"two-character escapes", "\"\\a\\b\\f\\n\\r\\t\\v\\\"\\\\\\q\"", U"\a\b\f\n\r\t\v\"\\q"},
      {"tab escape", "\"a\\tb\"", U"a\tb"},
      {"unicode escape", "\"\\u41\"", U"A"},
      {"leading zeros", "\"\\x0041B\"", U"\u041B"},
      {"x without digits", "\"\\xg\"", U"xg"},
      {"octal", "\"\\101\\7\"", U"A\a"},
      {"beyond U+10FFFF kept", "\"\\u110000\"", std::u32string(1, char32_t(0x110000)), {},
       {"\\u110000 is too large for a Unicode symbol."}},
      {"hex overflow stops before the digit that overflows", "\"\\x123456789z\"",
       std::u32string{char32_t(0x12345678), U'z'}, {"\\x123456789z\": Max unsigned integer is 4294967295."}},
      {"octal overflow skips the decimal digits", "\"\\4000000000089x\"", std::u32string{char32_t(0x20000000), U'x'},
       {"\\4000000000089x\": Max unsigned integer is 4294967295."}},
      {"missing closing quote", "\"abc", U"abc", {}, {"Expecting a final \" in \"\"abc."}},
      {"missing opening quote", "xabc\"", U"abc", {}, {"Expecting an initial \" in xabc\"."}},
      {"empty text", "", U"", {}, {"Expecting an initial \" in .", "Expecting a final \" in \"."}},
      {"backslash at the end", "\"ab\\", U"ab\\", {}, {"Expecting a final \" in \"\"ab\\."}},
      {"escaped NUL ends the result", "\"a\\0b\"", U"a", {"'\"a\\0b\"' contains an illegal NULL character."}},
      {"UTF-8 text", "\"\xC3\xA9\xE2\x82\xAC\"", U"\u00E9\u20AC"},
      {"UTF-8 escaped character", "\"\\\xC3\xA9\"", U"\u00E9"},
      {"surrogates allowed", "\"\xED\xA0\x80\"", std::u32string(1, char32_t(0xD800))},
      {"illegal lead byte", "\"\xE9z\"", U"\uFFFDz", {"'\xE9' (0xE9) is an illegal character in UTF-8 mode."}},
      {"stray continuation byte", "\"\x85\"", U"\uFFFD"},
      {"C1 escape in UTF-8 mode", "\"\\x80\"", U"\uFFFD", {"'\x80' (0x80) is an illegal character in UTF-8 mode."}},
      {"undefined Windows-1252 byte escaped in UTF-8 mode", "\"\\x9d\\u0081\"", U"\u009D\u0081"},  // as the UTF-8 printers write them
      {"raw C1 in UTF-8 mode", "\"\xC2\x80\"", U"\uFFFD", {"'\x80' (0x80) is an illegal character in UTF-8 mode."}},
      {"C1 escape, ISO-8859-1, recoded", "\"\\x80\"", U"\u20AC", {}, {}, CHAR_ENC_ISO_8859_1, 1},
      {"C1 escape, ISO-8859-1, not recoded", "\"\\x80\"", U"\u0080", {}, {}, CHAR_ENC_ISO_8859_1, 0},
      {"ISO-8859-1 bytes", "\"\xE9\x80\"", U"\u00E9\u20AC", {}, {}, CHAR_ENC_ISO_8859_1, 1},
  };
  for (const QuotedCase &c : cases) {
    SCOPED_TRACE(c.name);
    SetEncoding(c.encoding);
    fsm_settings.recode_cp1252 = c.recode;
    // Both lists collect messages across rows, so they are emptied before each literal is read.
    errors_seen.clear();
    warnings_seen.clear();
    EXPECT_EQ(Hex(U32(quoted_to_fstring(c.text.c_str()))), Hex(c.expected));
    EXPECT_EQ(errors_seen, c.errors);
    EXPECT_EQ(warnings_seen, c.warnings);
  }
}

TEST_F(CharPrintTest, QuotedLiteralLengthLimit) {
  // The limit counts input bytes with the quotes: 1021 + 2 = 1023 still fits. One more 'a' makes
  // 1024, which reports an error and yields an empty string instead of a shortened one.
  const std::string longest = "\"" + std::string(1021, 'a') + "\"";
  ASSERT_EQ(longest.size(), 1023u);
  EXPECT_EQ(U32(quoted_to_fstring(longest.c_str())), std::u32string(1021, U'a'));
  const std::string unquoted(1023, 'b');  // no quotes: every byte but the first is read
  EXPECT_EQ(U32(quoted_to_fstring(unquoted.c_str())), std::u32string(1022, U'b'));
  // The unquoted input raises warnings about its missing quotes but no error, so this check holds
  // for both inputs so far.
  EXPECT_TRUE(errors_seen.empty());
  const std::string too_long = "\"" + std::string(1022, 'a') + "\"";
  EXPECT_EQ(U32(quoted_to_fstring(too_long.c_str())), U"");
  EXPECT_EQ(errors_seen, std::vector<std::string>{"String length 1024, exceeds the size 1023 of a buffer"});
}

TEST_F(CharPrintTest, EscapeParsersMoveTheCursor) {
  // Each parser receives the address of a cursor that stands on the backslash; advance is the
  // number of bytes it must consume.
  struct Case {
    const char *text;
    FAT_CHAR (*parse)(const char **);
    FAT_CHAR value;
    int advance;
  };
  // Octal \12 is 1 * 8 + 2 = 10 and uses three bytes. A lone backslash stands for itself and moves
  // the cursor by one, so it never passes the terminator. Eight F digits are the largest value
  // that fits and raise no error.
  const Case cases[] = {
      {"\\u20ACz", parse_escape, 0x20AC, 6},
      {"\\x41z", parse_hex_escape, 0x41, 4},
      {"\\x000z", parse_hex_escape, 0, 5},
      {"\\12z", parse_octal_escape, 10, 3},
      {"\\nz", parse_escape, '\n', 2},
      {"\\", parse_escape, '\\', 1},
      {"\\xFFFFFFFFz", parse_escape, 0xFFFFFFFF, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const char *cursor = c.text;
    EXPECT_EQ(c.parse(&cursor), c.value);
    EXPECT_EQ(cursor, c.text + c.advance);
  }
  // Checked before the calls below, because the one with 'g' adds an error on purpose.
  EXPECT_TRUE(errors_seen.empty());
  EXPECT_EQ(hex_digit_value('f'), 15);
  EXPECT_EQ(hex_digit_value('B'), 11);
  // A character that is no hex digit gives 0, the same value as '0', so only the reported error
  // tells the two apart.
  EXPECT_EQ(hex_digit_value('g'), 0);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"Bad character in atomnum: g."});
}

}  // namespace
