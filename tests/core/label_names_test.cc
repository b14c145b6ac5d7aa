/*
 * Checks how labels become text: printed to a stream, copied into a fixed buffer, appended to a
 * growing one, or just measured. Most tests run a table of labels against the expected text and
 * its length or width, switching the encoding where the bytes depend on it. Labels are interned
 * while a table is being built, before any switch of encoding. For the copying functions the
 * buffer size includes the terminator, and a result of -1 means that the text did not fit or the
 * request was invalid.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/string_buffer.h"
#include "tests/core/label_test_util.h"

namespace {

using label_test::LabelTest;
using text_test::Capture;
using text_test::errors_seen;

TEST_F(LabelTest, PrintLabel) {
  const uint32_t blank = ' ', zero = '0', e_acute = Sym("é");
  struct Case {
    uint32_t id;
    int escape;
    int32_t encoding;
    std::string text;
    int width;
  };
  // Escaping keeps the character 0 apart from EPSILON, which also prints as 0: it is quoted under
  // UTF-8 and written %0 under Latin-1. The illegal id comes last because braced lists are
  // evaluated in order, so the count already includes the pairs made above it. It prints nothing
  // and has width 0.
  const std::vector<Case> cases = {
      {OTHER, 1, CHAR_ENC_UTF_8, "?", 1},
      {EPSILON, 0, CHAR_ENC_UTF_8, "0", 1},
      {BOUNDARY_SYMBOL, 1, CHAR_ENC_UTF_8, ".#.", 3},
      {ALTCHAIN_SYMBOL, 0, CHAR_ENC_UTF_8, "*ALTCHAIN*", 10},
      {Pair('a', 'b'), 0, CHAR_ENC_UTF_8, "a:b", 3},
      {Pair('a', EPSILON), 0, CHAR_ENC_UTF_8, "a:0", 3},
      {blank, 1, CHAR_ENC_UTF_8, "\" \"", 3},
      {blank, 0, CHAR_ENC_UTF_8, " ", 1},
      {zero, 1, CHAR_ENC_UTF_8, "\"0\"", 3},
      {zero, 1, CHAR_ENC_ISO_8859_1, "%0", 2},
      {Pair(zero, blank), 1, CHAR_ENC_UTF_8, "\"0\":\" \"", 7},
      {e_acute, 0, CHAR_ENC_UTF_8, "\xC3\xA9", 2},
      {e_acute, 0, CHAR_ENC_ISO_8859_1, "\xE9", 1},
      {LABEL_MAP->count + 10, 0, CHAR_ENC_UTF_8, "", 0},
  };
  for (const Case &c : cases) {
    SetEncoding(c.encoding);
    // Starts at a value no print returns here, so a callback that never ran would be noticed.
    int width = -1;
    EXPECT_EQ(Capture([&](FILE *stream) { width = print_label(c.id, stream, c.escape); }), c.text) << c.id;
    EXPECT_EQ(width, c.width) << c.id;
  }
  // Prints straight from an id array; no tuple needs to be interned.
  const uint32_t ids[3] = {'x', OTHER, 'y'};
  int width = -1;
  EXPECT_EQ(Capture([&](FILE *stream) { width = print_tuple_label(ids, 3, stream, 0); }), "x:?:y");
  EXPECT_EQ(width, 5);
}

// Tuples nested inside tuples (reported when made) print their members in
// order, however deep, from a work stack that grows through the library's
// allocator: running out of memory ends the process with its message.
TEST_F(LabelTest, DeeplyNestedTuplesPrintFlat) {
  // Each round wraps the previous tuple as the upper side of a new one, so the text is a followed
  // by forty ":x", 81 characters in all.
  uint32_t id = 'a';
  std::string expected = "a";
  for (int depth = 0; depth < 40; depth++) {
    ASSERT_EQ(intern_pair_record(id, 'x', &id), 0);
    expected += ":x";
  }
  int width = -1;
  EXPECT_EQ(Capture([&](FILE *stream) { width = print_label(id, stream, 0); }), expected);
  EXPECT_EQ(width, static_cast<int>(expected.size()));
  // The statement runs in a child process, so the cleared hooks and the forced allocation failure
  // do not reach later tests. The hooks must go because the expected message is matched against
  // the child's standard error.
  EXPECT_EXIT(
      {
        error_hooks = {};  // the report goes to standard error
        vantle_fail_allocation_after(1);
        print_label(id, stdout, 0);
      },
      testing::ExitedWithCode(1), "Out of memory: TUPLE_MEMBERS");
}

TEST_F(LabelTest, CopyLabelName) {
  const uint32_t a_eps = Pair('a', EPSILON), ab = Pair('a', 'b');
  struct Case {
    uint32_t id;
    int side, epsilon_flag, brackets;
    size_t size;
    int result;
    std::string text;
  };
  // "<a:0>" has 5 characters and needs 6 bytes: size 6 succeeds and size 5 gives -1. With
  // epsilon_flag 0 a lone epsilon side copies as empty text with result 0, which is success and
  // not the same as -1; with the flag set it becomes "0".
  const std::vector<Case> cases = {
      {a_eps, BOTH_SIDES, 0, 1, 16, 5, "<a:0>"},
      {a_eps, BOTH_SIDES, 0, 1, 6, 5, "<a:0>"},
      {a_eps, BOTH_SIDES, 0, 1, 5, -1, ""},
      {a_eps, LOWER, 0, 0, 16, 0, ""},
      {a_eps, LOWER, 1, 0, 16, 1, "0"},
      {a_eps, UPPER, 0, 0, 16, 1, "a"},
      {ab, BOTH_SIDES, 0, 0, 4, 3, "a:b"},
      {ab, BOTH_SIDES, 0, 0, 3, -1, ""},
      {'a', LOWER, 0, 1, 16, 1, "a"},  // a symbol ignores side and brackets
      {BOUNDARY_SYMBOL, BOTH_SIDES, 0, 0, 4, 3, ".#."},
      {BOUNDARY_SYMBOL, BOTH_SIDES, 0, 0, 3, -1, ""},
      {Pair(BOUNDARY_SYMBOL, 'a'), BOTH_SIDES, 0, 0, 16, 5, ".#.:a"},
      {ALTCHAIN_SYMBOL, BOTH_SIDES, 0, 0, 16, 0, ""},
      {ALTCHAIN_SYMBOL, BOTH_SIDES, 1, 0, 16, 1, "0"},
  };
  for (const Case &c : cases) {
    char buffer[16];
    memset(buffer, 0, sizeof buffer);
    int n = copy_label_name(c.id, c.side, buffer, c.size, c.epsilon_flag, 0, c.brackets);
    EXPECT_EQ(n, c.result) << c.id << " side " << c.side << " size " << c.size;
    // After a failure the buffer contents are not promised, so the text is compared on success
    // alone.
    if (n >= 0) {
      EXPECT_EQ(std::string(buffer), c.text) << c.id;
    }
  }
  // A buffer of one byte has room for no text at all.
  for (uint32_t id : {uint32_t{'a'}, OTHER, EPSILON, BOUNDARY_SYMBOL, ab}) {
    char buffer[1];
    EXPECT_EQ(copy_label_name(id, BOTH_SIDES, buffer, 1, 1, 0, 0), -1) << id;
  }
  // Lack of room is signalled by -1 alone, without a report. A bad side argument, tested next,
  // gives -1 and a message as well.
  EXPECT_TRUE(errors_seen.empty());
  char buffer[16];
  EXPECT_EQ(copy_label_name(ab, 3, buffer, sizeof buffer, 0, 0, 0), -1);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "copy_label_name: Expected UPPER, LOWER, or BOTH_SIDES, but got 3");
}

// Escaped names need the room of the whole escaped text, which is more than
// their display width; nothing is written past the given size.
TEST_F(LabelTest, EscapedCopiesNeverOverrun) {
  const uint32_t spaced = Sym("a b"), tab = '\t';
  struct Case {
    uint32_t id;
    int32_t encoding;
    std::string text;
  };
  const std::vector<Case> cases = {
      {spaced, CHAR_ENC_UTF_8, "a\" \"b"},
      {spaced, CHAR_ENC_ISO_8859_1, "a\" \"b"},
      {tab, CHAR_ENC_UTF_8, "\"\\t\""},
      {Sym("\x01x"), CHAR_ENC_ISO_8859_1, "\"\\x01\"x"},
  };
  for (const Case &c : cases) {
    SetEncoding(c.encoding);
    // One byte more than the text, for the terminator: a" "b has 5 characters, so 6 bytes succeed
    // and 5 must fail.
    const size_t exact = c.text.size() + 1;
    char buffer[32];
    memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(copy_symbol_name(buffer, c.id, exact, 1, 0), static_cast<int>(c.text.size())) << c.text;
    EXPECT_EQ(std::string(buffer), c.text);
    memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(copy_symbol_name(buffer, c.id, exact - 1, 1, 0), -1) << c.text;
    // Even a failed copy may write within the size it was given, so the check starts at the first
    // byte beyond it.
    for (size_t i = exact - 1; i < sizeof buffer; i++) ASSERT_EQ(buffer[i], 'Z') << c.text << " at " << i;
  }
}

TEST_F(LabelTest, ThinNamesInEachEncoding) {
  const auto name = text_test::Fat(U"été");
  char buffer[8];
  // The name takes 5 bytes in UTF-8 and 3 in Latin-1, so with the terminator the smallest sizes
  // are 6 and 4.
  EXPECT_EQ(fat_to_thin_name_utf8(buffer, name.data(), 6, 0), 5);
  EXPECT_EQ(std::string(buffer), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(fat_to_thin_name_utf8(buffer, name.data(), 5, 0), -1);
  SetEncoding(CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(fat_to_thin_name(buffer, name.data(), 4, 0), 3);
  EXPECT_EQ(std::string(buffer), "\xE9t\xE9");
  EXPECT_EQ(fat_to_thin_name(buffer, name.data(), 3, 0), -1);
  // The UTF-8 form needs its UTF-8 length whatever the encodings.
  EXPECT_EQ(fat_to_thin_name_utf8(buffer, name.data(), 5, 0), -1);
}

TEST_F(LabelTest, DisplayWidths) {
  struct Case {
    std::u32string name;
    int quote_mode, detailed, width;
  };
  // With detailed set, these wide characters count 4 for a complete pair and 1 for one left over,
  // so three of them give 4 + 1 = 5. With it clear the width is the UTF-8 byte count: 5 for "été"
  // and 3 for U+4E00. A tab adds 4 at the front of a name but 1 after x.
  const std::vector<Case> cases = {
      {U"\tx", 1, 1, 5},      {U"x\t", 1, 1, 2},        {U"\x01", 1, 1, 6},  {U"\x01", 0, 1, 1},
      {U"\"", 1, 1, 2},       {U" ", 1, 1, 3},          {U"a%", 1, 1, 4},    {U"a\u0300", 1, 1, 1},
      {U"a\u0300", 0, 1, 1},  {U"\u4E00\u4E01", 0, 1, 4}, {U"\u4E00", 0, 1, 1}, {U"\u4E00\u4E01\u4E02", 0, 1, 5},
      {U"été", 0, 0, 5},      {U"\u4E00", 0, 0, 3},
  };
  for (const Case &c : cases) {
    auto fat = text_test::Fat(c.name);
    uint32_t symbol;
    ASSERT_EQ(intern_symbol(&symbol, fat.data()), 0);
    EXPECT_EQ(label_name_width(symbol, c.quote_mode, c.detailed), c.width) << text_test::Hex(c.name);
  }
  for (uint32_t id : {EPSILON, OTHER}) EXPECT_EQ(label_name_width(id, 1, 1), 1);
  EXPECT_EQ(label_name_width(BOUNDARY_SYMBOL, 1, 1), 3);
  const uint32_t pair = Pair('a', Sym("été"));
  // One for a, one for the colon and five bytes for "été" make 7.
  EXPECT_EQ(label_width(LABEL_MAP->items[pair], 0, 0), 7);
  EXPECT_EQ(label_name_width(pair, 0, 0), 7);
}

// A measurement never depends on what was measured before it.
TEST_F(LabelTest, WidthsStartAfreshOnEveryMeasurement) {
  const uint32_t one = Sym("\u4E00"), three = Sym("\u4E00\u4E01\u4E02");
  const int alone = label_name_width(one, 0, 1);
  EXPECT_EQ(label_name_width(three, 0, 1), 5);  // ends with the odd character pending
  EXPECT_EQ(label_name_width(one, 0, 1), alone);
  EXPECT_EQ(label_name_width(one, 0, 1), alone);
  const uint32_t pair = Pair(one, Sym("\u4E01"));
  // Both sides are measured separately, 1 + 1 + 1 = 3. Pairing up the wide characters across the
  // colon would give a larger figure.
  EXPECT_EQ(label_width(LABEL_MAP->items[pair], 0, 1), 2 * alone + 1);
}

TEST_F(LabelTest, SmallTexts) {
  EXPECT_STREQ(encoding_name(1), "ISO-8859-1");
  EXPECT_STREQ(encoding_name(2), "UTF-8");
  EXPECT_STREQ(encoding_name(0), "Unknown character encoding");
  const FAT_CHAR *empty = attribute_name(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0u);
  EXPECT_EQ(attribute_name(ATTRIBUTE_MAP->count), nullptr);

  char buffer[8] = "abc";
  EXPECT_EQ(safe_strcat(buffer, sizeof buffer, "de"), buffer);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_TRUE(errors_seen.empty());
  // Eight bytes hold seven characters and the terminator, so the ten-character result is cut to
  // seven and reported.
  safe_strcat(buffer, sizeof buffer, "fghij");
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(errors_seen.size(), 1u);
}

TEST_F(LabelTest, AppendLabelToBuffer) {
  // Starting with room for one character makes the buffer grow during the loop.
  STRING_BUFFER *buffer = make_string_buffer(1);
  struct Case {
    uint32_t id;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Pair('a', 'b'), "a:b"},  {EPSILON, "0"},          {OTHER, "?"},
      {ALTCHAIN_SYMBOL, "0"},   {BOUNDARY_SYMBOL, ".#."}, {Sym("été"), "\xC3\xA9t\xC3\xA9"},
      {Pair(EPSILON, 'z'), "0:z"},
  };
  std::string expected;
  for (const Case &c : cases) {
    expected += c.text;
    // The return value is the total length so far, not the length of the piece just added.
    EXPECT_EQ(append_label_to_buffer(c.id, buffer), expected.size()) << c.text;
  }
  EXPECT_EQ(std::string(buffer->thin), expected);
  // The length stays below the capacity, which leaves room for the terminator that the string
  // conversion above depends on.
  EXPECT_LT(buffer->length, buffer->capacity);
  EXPECT_EQ(buffer->line_count, 0u);
  append_label_to_buffer(Sym("x\ny"), buffer);
  EXPECT_EQ(buffer->line_count, 1u);

  SetEncoding(CHAR_ENC_ISO_8859_1);
  // Resets the length but keeps the buffer, so the next append returns 1 rather than adding to the
  // earlier text.
  initialize_string_buffer(buffer);
  EXPECT_EQ(append_label_to_buffer(Sym("é"), buffer), 1u);
  EXPECT_EQ(std::string(buffer->thin), "\xE9");
  EXPECT_TRUE(errors_seen.empty());
  free_string_buffer(buffer);

  STRING_BUFFER *fat = make_fat_string_buffer(4);
  // Appending here needs a thin buffer; a fat one is refused with a report and a result of 0.
  EXPECT_EQ(append_label_to_buffer('a', fat), 0u);
  EXPECT_EQ(errors_seen.size(), 1u);
  free_string_buffer(fat);
}

}  // namespace
