/*
 * Exercises conversion between UTF-8 or single-byte text and zero-terminated strings of FAT_CHAR
 * code points, along with the Windows-1252 mapping, lengths and comparisons. Most tests walk a
 * table of inputs and compare results as hex, so that a failure shows the code points. Allocating
 * converters hand back a string the test frees, while the shared ones return the context's scratch
 * buffer, which the next shared call overwrites. Warnings collect in `warnings_seen`, which must
 * be emptied before a count is taken, and the encoding settings must be in place before the
 * conversions that depend on them.
 */
#include "core/fat_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/string_buffer.h"
#include "library/startup.h"
#include "tests/core/text_test_util.h"

namespace {

using namespace text_test;
using FatStringTest = TextTest;

// The pointer borrows the string's storage, so the string must outlive it. The data ends in a zero
// byte, which the decoders without an end pointer rely on.
const unsigned char *Bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// UTF-8 into fat strings, by both the allocating and the shared decoder.
struct DecodeCase {
  const char *name;
  std::string input;
  std::u32string expected;
  size_t warnings;  // one per byte that starts no decodable sequence
};

TEST_F(FatStringTest, DecodesUtf8AndReplacesEachBadByte) {
  // After a bad lead byte decoding resumes at the very next byte, which is why the counts differ
  // from the sequence lengths. For F4 41 80 80, F4 gives one replacement, 41 decodes as 'A', and
  // the two stray continuation bytes give one each: four code points, three warnings.
  const DecodeCase cases[] = {
      {"ascii and two-byte", "a\xC3\xA9", U"a\u00E9", 0},
      {"three and four bytes", "\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600", 0},
      {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", 0},
      {"replacement character itself", "\xEF\xBF\xBD", U"\uFFFD", 0},
      {"lone Latin-1 byte, decoding goes on", "\xE9z", U"\uFFFDz", 1},
      {"stray continuation byte", "\x80", U"\uFFFD", 1},
      {"surrogate refused", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", 3},
      {"overlong two-byte slash", "\xC0\xAF", U"\uFFFD\uFFFD", 2},
      {"overlong three-byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", 3},
      {"overlong four-byte", "\xF0\x82\x82\xAC", U"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {"F4 with an ASCII second byte", "\xF4\x41\x80\x80", U"\uFFFDA\uFFFD\uFFFD", 3},
      {"five-byte form", "\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 5},
      {"truncated at the end", "ab\xE2\x82", U"ab\uFFFD\uFFFD", 2},
      {"truncated by ASCII", "\xE2\x82z", U"\uFFFD\uFFFDz", 2},
      {"many stray continuation bytes", std::string(300, '\x80'), std::u32string(300, U'\uFFFD'), 300},
  };
  for (const DecodeCase &c : cases) {
    SCOPED_TRACE(c.name);
    warnings_seen.clear();
    FAT_STRING fat = utf8_thin_to_fat(c.input.c_str());
    EXPECT_EQ(Hex(U32(fat)), Hex(c.expected));
    vantle_free(fat);
    // Counted before the shared decoder runs, since that pass over the same input is not part of
    // the expected number.
    EXPECT_EQ(warnings_seen.size(), c.warnings);
    EXPECT_EQ(Hex(U32(utf8_to_fat_shared(c.input.c_str()))), Hex(c.expected));
    // The scratch length counts code points, not bytes: "a" followed by the two-byte é is 3 bytes
    // but length 2.
    EXPECT_EQ(fsm_context.fat_scratch->length, c.expected.size());
  }
}

TEST_F(FatStringTest, IllegalByteWarningNamesTheByteAndTheInput) {
  FAT_STRING fat = utf8_thin_to_fat("x\xE9y");
  vantle_free(fat);
  ASSERT_EQ(warnings_seen.size(), 1u);
  // The offending byte is quoted raw as well as in hex, so the warning text is itself not valid
  // UTF-8.
  EXPECT_EQ(warnings_seen[0], "'\xE9' (0xE9) in 'x\xE9y' is an illegal UTF-8 character.\n");
}

TEST_F(FatStringTest, DecodeStringStopsAtItsEndAndReportsTheLastError) {
  const std::string input = "a\xE9\xC3\xA9zzz";
  const unsigned char *cursor = Bytes(input);
  FAT_CHAR out[8];
  FAT_CHAR *o = out;
  // The end falls just after A9, so the three z's are not read. The é after the bad E9 decodes
  // well, yet the status stays UTF8_ILLEGAL: a later success does not clear an earlier error.
  EXPECT_EQ(utf8_decode_string(&cursor, Bytes(input) + 4, &o), UTF8_ILLEGAL);
  EXPECT_EQ(cursor, Bytes(input) + 4);
  EXPECT_EQ(o, out + 3);
  EXPECT_EQ(U32(out), U"a\uFFFD\u00E9");
  // The sequence cut by the end is too short, then skipped byte by byte.
  cursor = Bytes(input);
  o = out;
  // Now the end separates C3 from A9. E9 is illegal first, then C3 is too short, and the later of
  // the two errors is the one returned.
  EXPECT_EQ(utf8_decode_string(&cursor, Bytes(input) + 3, &o), UTF8_TOO_SHORT);
  EXPECT_EQ(U32(out), U"a\uFFFD\uFFFD");
}

TEST_F(FatStringTest, DecodeCharLeavesTheCursorOnFailure) {
  struct Case {
    std::string bytes;
    int limit;  // bytes before the end; -1: no end
    int allow_surrogates;
    int status;
    FAT_CHAR value;
    int advance;
  };
  // Allowing surrogates lifts that one refusal only: ED A0 80 then decodes to 0xD800, but the
  // overlong C1 BF remains illegal. With an end pointer a cut sequence is too short; without one
  // the same cut is illegal.
  const Case cases[] = {
      {"\xC3\xA9", -1, 0, UTF8_OK, 0xE9, 2},
      {"\xC3\xA9", 2, 0, UTF8_OK, 0xE9, 2},
      {"\xC3\xA9", 1, 0, UTF8_TOO_SHORT, 0, 0},
      {"\xC3\xA9", 0, 0, UTF8_TOO_SHORT, 0, 0},
      {"\xED\xA0\x80", -1, 0, UTF8_ILLEGAL, 0, 0},
      {"\xED\xA0\x80", -1, 1, UTF8_OK, 0xD800, 3},
      {"\xC1\xBF", -1, 1, UTF8_ILLEGAL, 0, 0},
      {"\xC3", -1, 0, UTF8_ILLEGAL, 0, 0},  // the terminator is no continuation byte
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    const unsigned char *cursor = Bytes(c.bytes);
    FAT_CHAR value = 0;
    const unsigned char *end = c.limit < 0 ? nullptr : Bytes(c.bytes) + c.limit;
    EXPECT_EQ(utf8_decode_char(&cursor, end, &value, c.allow_surrogates), c.status);
    // Failing rows have an advance of 0, so a caller can tell where the bad sequence starts and
    // must step on by itself.
    EXPECT_EQ(cursor, Bytes(c.bytes) + c.advance);
    if (c.status == UTF8_OK) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST_F(FatStringTest, LegalSequences) {
  struct Case {
    std::string bytes;
    int length;
    int legal;
  };
  // The length given must be exactly what the lead byte calls for, so C3 A9 with length 1 and "A"
  // with length 2 both fail. The rows also pair the smallest legal forms with their overlong
  // neighbours: E0 A0 80 is U+0800, while E0 9F BF would be U+07FF in three bytes. Surrogates pass
  // here, although utf8_decode_char refuses them unless told otherwise.
  const Case cases[] = {
      {"A", 1, 1},          {"\x80", 1, 0},           {"\xC2\x80", 2, 1},       {"\xC1\xBF", 2, 0},
      {"\xC3", 1, 0},       {"\xC3\xA9", 1, 0},       {"A\x80", 2, 0},          {"\xE0\xA0\x80", 3, 1},
      {"\xE0\x9F\xBF", 3, 0}, {"\xED\xA0\x80", 3, 1}, {"\xF0\x90\x80\x80", 4, 1}, {"\xF0\x8F\xBF\xBF", 4, 0},
      {"\xF4\x8F\xBF\xBF", 4, 1}, {"\xF4\x90\x80\x80", 4, 0}, {"\xF5\x80\x80\x80", 4, 0},
      {"\xE2\x82\xC0", 3, 0}, {"\xF8\x88\x80\x80\x80", 5, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(utf8_legal_p(Bytes(c.bytes), c.length), c.legal) << "case " << &c - cases;
}

TEST_F(FatStringTest, EncodesByLengthThresholds) {
  struct Case {
    FAT_CHAR code;
    std::string bytes;
  };
  // Codes lie on both sides of each length change: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
  // 0x10000. The encoder does not stop at U+10FFFF; four bytes serve up to 0x1FFFFF, and larger
  // codes become the replacement character, EF BF BD.
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
      {0x200000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    unsigned char out[8];
    // The filler is neither zero nor an expected first byte, so a missing terminator or an
    // unwanted write shows up.
    memset(out, 0xAA, sizeof out);
    EXPECT_EQ(utf8_char_length(c.code), static_cast<int>(c.bytes.size()));
    // The end pointer must leave room for the terminator: 'A' needs 2 bytes, U+20AC needs 4.
    EXPECT_EQ(utf8_encode_char(c.code, out, out + c.bytes.size() + 1), UTF8_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out)), c.bytes);
    // One byte short of the terminator: nothing is written.
    memset(out, 0xAA, sizeof out);
    EXPECT_EQ(utf8_encode_char(c.code, out, out + c.bytes.size()), UTF8_NO_ROOM);
    EXPECT_EQ(out[0], 0xAA);
    const auto fat = Fat(std::u32string(1, static_cast<char32_t>(c.code)));
    // Unlike utf8_char_length, this length includes the terminator, so it can be used directly as
    // an allocation size.
    EXPECT_EQ(utf8_fat_length(fat.data()), c.bytes.size() + 1);
  }
}

TEST_F(FatStringTest, EncodeStringStopsBeforeACharacterThatDoesNotFit) {
  const auto fat = Fat(U"a\u00E9\u20AC");
  unsigned char out[16];
  EXPECT_EQ(utf8_encode_string(out, out + 7, fat.data()), UTF8_OK);  // 1 + 2 + 3 + terminator
  EXPECT_STREQ(reinterpret_cast<char *>(out), "a\xC3\xA9\xE2\x82\xAC");
  // Six bytes would hold all three characters but no terminator, so the euro sign is dropped whole
  // and the text ends after 3 bytes. With a single byte of room only the terminator is written.
  EXPECT_EQ(utf8_encode_string(out, out + 6, fat.data()), UTF8_NO_ROOM);
  EXPECT_STREQ(reinterpret_cast<char *>(out), "a\xC3\xA9");
  EXPECT_EQ(utf8_encode_string(out, out + 1, fat.data()), UTF8_NO_ROOM);
  EXPECT_STREQ(reinterpret_cast<char *>(out), "");
}

TEST_F(FatStringTest, CharValueDecoders) {
  struct Case {
    std::string bytes;
    int status;
    uint16_t value;
    int advance;
  };
  // The value has 16 bits, so U+1F600 cannot be held: it comes back as 0xFFFD with status UTF8_OK
  // and the cursor past all four bytes. Real failures leave the cursor where it was.
  const Case value_cases[] = {
      {"\xC3\xA9", UTF8_OK, 0xE9, 2},
      {"\xF0\x9F\x98\x80", UTF8_OK, 0xFFFD, 4},
      {"\xE2\x82", UTF8_TOO_SHORT, 0, 0},
      {"\xC0\x80", UTF8_ILLEGAL, 0, 0},
  };
  for (const Case &c : value_cases) {
    SCOPED_TRACE(c.bytes);
    const unsigned char *cursor = Bytes(c.bytes);
    uint16_t value = 0;
    EXPECT_EQ(utf8_char_value(&cursor, Bytes(c.bytes) + c.bytes.size(), &value), c.status);
    EXPECT_EQ(cursor, Bytes(c.bytes) + c.advance);
    if (c.status == UTF8_OK) {
      EXPECT_EQ(value, c.value);
    }
  }
  // This decoder has no end pointer and stops at the zero byte. It always supplies a value and
  // moves past bad input, so a loop over a string makes progress. The literal "\xC3" "A" is split
  // because a hex escape would otherwise take the A as another digit.
  const Case replacement_cases[] = {
      {"\xC3\xA9", UTF8_OK, 0xE9, 2},
      {"\xC3", UTF8_TOO_SHORT, 0xFFFD, 1},    // left on the zero byte
      {"\xE2\x82", UTF8_TOO_SHORT, 0xFFFD, 2},
      {"\xC3" "A", UTF8_ILLEGAL, 0xFFFD, 1},  // one byte skipped
      {"\x80", UTF8_ILLEGAL, 0xFFFD, 1},
      {"", UTF8_OK, 0, 0},                    // the terminator is not stepped over
  };
  for (const Case &c : replacement_cases) {
    SCOPED_TRACE(c.bytes);
    const unsigned char *cursor = Bytes(c.bytes);
    // Starts nonzero so that the empty string's row proves a zero was really stored.
    FAT_CHAR value = 1;
    EXPECT_EQ(utf8_char_value_or_replacement(&cursor, &value), c.status);
    EXPECT_EQ(cursor, Bytes(c.bytes) + c.advance);
    EXPECT_EQ(value, c.value);
  }
}

// Single-byte input: one code point per byte, Windows-1252 only for
// ISO-8859-1 input with recode-cp1252 ON.
TEST_F(FatStringTest, ThinToFatRecodesOnlyLatin1InputWithTheSwitchOn) {
  struct Case {
    int32_t encoding;
    int32_t recode;
    std::u32string expected;
  };
  // Bytes 80 and 9F have Windows-1252 meanings, 81 and 9D have none and stay as they are. The
  // final C3 A9 must come out as two code points, since this path never reads its input as UTF-8.
  const std::string input = "a\x80\x81\x9D\x9F\xC3\xA9";
  const Case cases[] = {
      {CHAR_ENC_ISO_8859_1, 1, U"a\u20AC\u0081\u009D\u0178\u00C3\u00A9"},
      {CHAR_ENC_ISO_8859_1, 0, U"a\u0080\u0081\u009D\u009F\u00C3\u00A9"},
      {CHAR_ENC_UTF_8, 1, U"a\u0080\u0081\u009D\u009F\u00C3\u00A9"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.encoding << "/" << c.recode);
    SetEncoding(c.encoding);
    fsm_settings.recode_cp1252 = c.recode;
    FAT_STRING fat = thin_to_fat(input.c_str());
    EXPECT_EQ(Hex(U32(fat)), Hex(c.expected));
    vantle_free(fat);
    EXPECT_EQ(Hex(U32(thin_to_fat_shared(input.c_str()))), Hex(c.expected));
    FAT_CHAR own[16];
    // The caller's buffer is returned, and must hold one FAT_CHAR per input byte plus the
    // terminator, 8 here.
    EXPECT_EQ(thin_to_fat_buf(own, input.c_str()), own);
    EXPECT_EQ(Hex(U32(own)), Hex(c.expected));
  }
  EXPECT_TRUE(warnings_seen.empty());
}

TEST_F(FatStringTest, SharedConversionsReuseTheFatScratchBuffer) {
  const std::string long_text(500, 'x');
  // A shared result is the scratch buffer itself, so `first` no longer holds the 500 x's once the
  // second conversion has run. Code that needs both must copy the first.
  FAT_STRING first = thin_to_fat_shared(long_text.c_str());
  EXPECT_EQ(first, fsm_context.fat_scratch->fat);
  EXPECT_EQ(fat_length(first), 500u);
  FAT_STRING second = utf8_to_fat_shared("ab");
  EXPECT_EQ(second, fsm_context.fat_scratch->fat);
  EXPECT_EQ(U32(second), U"ab");
  init_fsm_context();  // keeps the scratch buffers it has
  EXPECT_EQ(utf8_to_fat_shared("c"), second);
}

// Fat to single bytes: Windows-1252 for its 27 code points, '?' with a
// warning for anything else above 255, never a zero byte.
TEST_F(FatStringTest, FatToThinNeverCutsTheString) {
  struct Case {
    std::u32string fat;
    std::string thin;
    size_t warnings;
  };
  const Case cases[] = {
      {U"a\u00E9\u00FF", "a\xE9\xFF", 0},
      {U"\u20AC\u0178\u2122", "\x80\x9F\x99", 0},
      {U"\u0081\u009D", "\x81\x9D", 0},
      {U"a\u0100b", "a?b", 1},
      {U"\u0141", "?", 1},
      {U"\U0001F600\u0200", "??", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Hex(c.fat));
    warnings_seen.clear();
    const auto fat = Fat(c.fat);
    // A null target makes the converter allocate, and the caller then frees the result; otherwise
    // it writes into the target and returns it.
    char *thin = fat_to_thin(fat.data(), nullptr);
    EXPECT_EQ(std::string(thin), c.thin);
    vantle_free(thin);
    char own[16];
    EXPECT_EQ(fat_to_thin(fat.data(), own), own);
    EXPECT_EQ(std::string(own), c.thin);
    // Twice the row's number, because the string was converted once into each kind of target.
    EXPECT_EQ(warnings_seen.size(), 2 * c.warnings);
  }
  warnings_seen.clear();
  EXPECT_EQ(unicode_to_cp1252(0x100), '?');
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0],
            "\\u100 is not a Latin-1 character.\n If you are in KELVO, enter command 'set char-encoding "
            "utf-8' to switch to Unicode.");
}

TEST_F(FatStringTest, Windows1252MapsBothWays) {
  int defined = 0;
  for (FAT_CHAR byte = 0x80; byte <= 0x9F; byte++) {
    const FAT_CHAR code = cp1252_to_unicode(byte);
    // A byte without a Windows-1252 meaning maps to itself. Of the 32 bytes in the range 5 do so,
    // leaving the 27 counted below.
    if (code == byte) continue;
    defined++;
    EXPECT_GT(code, 0xFFu);
    EXPECT_EQ(unicode_to_cp1252(code), byte);
  }
  EXPECT_EQ(defined, 27);
  EXPECT_TRUE(warnings_seen.empty());
  EXPECT_EQ(cp1252_to_unicode(0x41), 0x41u);
  // Exactly the five bytes that Windows-1252 leaves undefined.
  for (FAT_CHAR code = 0; code <= 0x200; code++) {
    const bool undefined = code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
    EXPECT_EQ(cp1252_undefined_p(code) != 0, undefined) << code;
  }
  EXPECT_TRUE(c1_control_p(0x80) && c1_control_p(0x9F));
  EXPECT_FALSE(c1_control_p(0x7F) || c1_control_p(0xA0));
}

TEST_F(FatStringTest, RecodeInPlaceFlagsUndefinedBytes) {
  auto fat = Fat(U"\u0080a\u0099");
  EXPECT_EQ(recode_cp1252_fat(fat.data()), 0);
  EXPECT_EQ(U32(fat.data()), U"\u20ACa\u2122");
  fat = Fat(U"\u0081\u0080\u009D");
  // A nonzero result reports undefined codes, but the pass still runs to the end: the 0x80 between
  // the two is recoded, and they are left unchanged.
  EXPECT_EQ(recode_cp1252_fat(fat.data()), 3);
  EXPECT_EQ(U32(fat.data()), U"\u0081\u20AC\u009D");
}

TEST_F(FatStringTest, FatToUtf8AllocatesExactly) {
  const auto fat = Fat(U"a\u00E9\u20AC\U0001F600");
  // Ten bytes of text, 1 + 2 + 3 + 4, one character for each UTF-8 length.
  char *thin = fat_to_utf8(fat.data(), nullptr);
  EXPECT_STREQ(thin, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  vantle_free(thin);
}

TEST_F(FatStringTest, LengthsFollowTheEncodings) {
  // In UTF-8 these three characters take 1 + 2 + 3 = 6 bytes. fat_length gives 3 whatever the
  // encoding, while fat_strlen gives 6 as long as input or output is UTF-8.
  const auto fat = Fat(U"a\u00E9\u20AC");
  EXPECT_EQ(fat_length(fat.data()), 3u);
  EXPECT_EQ(fat_strlen(fat.data()), 6u);  // UTF-8 output
  set_encodings({.out = CHAR_ENC_ISO_8859_1}, &fsm_context);
  EXPECT_EQ(fat_strlen(fat.data()), 6u);  // UTF-8 input still counts
  SetEncoding(CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(fat_strlen(fat.data()), 3u);
}

TEST_F(FatStringTest, Comparisons) {
  struct Case {
    std::u32string a, b;
    int strcmp_sign, symbol_sign;
  };
  // The two orders part where a letter meets a non-letter: 'a' is 0x61 and '+' is 0x2B, so code
  // point order puts '+' first and symbol order puts 'a' first. A prefix sorts before the longer
  // string in both.
  const Case cases[] = {
      {U"a", U"a", 0, 0},
      {U"a", U"+", 1, -1},          // letters before non-letters
      {U"+", U"a", -1, 1},
      {U"ab", U"a", 1, 1},
      {U"a", U"ab", -1, -1},
      {U"b", U"a", 1, 1},
      {U"B", U"a", -1, -1},         // two letters by their difference
      {U"+", U"-", -1, -1},
      {U"\u00E9", U"z", 1, 1},      // by code point from 0x80 up
      {U"\U0001F600", U"\uFFFF", 1, 1},
      {U"", U"a", -1, -1},
  };
  // Reduces a difference to -1, 0 or 1, as only the sign of compare_symbol_names counts here;
  // fat_strcmp must return those exact values.
  auto sign = [](int x) { return (x > 0) - (x < 0); };
  for (const Case &c : cases) {
    SCOPED_TRACE(Hex(c.a) + " vs " + Hex(c.b));
    const auto a = Fat(c.a), b = Fat(c.b);
    EXPECT_EQ(fat_strcmp(a.data(), b.data()), c.strcmp_sign);
    EXPECT_EQ(sign(compare_symbol_names(a.data(), b.data())), c.symbol_sign);
  }
}

TEST_F(FatStringTest, CopiesAreIndependent) {
  auto fat = Fat(U"x\u20AC");
  FAT_STRING copy = copy_fat_string(fat.data());
  // Changing the source after the copy would show through if the two shared storage.
  fat[0] = 'y';
  EXPECT_EQ(U32(copy), U"x\u20AC");
  vantle_free(copy);
  FAT_STRING one = charcode_to_fstring(0x20AC);
  EXPECT_EQ(U32(one), U"\u20AC");
  vantle_free(one);
}

}  // namespace
