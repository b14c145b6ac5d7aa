/*
 * Checks the text that the appenders build in the global output_buffer and what the flush calls
 * then write to a stream. An appender adds characters to the buffer, a flush moves them to the
 * stream and advances the column, and end_line_out finishes the line and clears the columns.
 * Because the buffer is shared state, the fixture zeroes its counters before and after a test.
 * Built reads the buffer directly, while Flushed and Written go through a captured stream. Values
 * owns the sample property data that the value printers walk.
 */
#include "core/output_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/core/label_test_util.h"
#include "tests/core/text_test_util.h"

namespace {

using namespace text_test;

// Zeroes the counters and leaves the old characters in the text array, which is enough because
// Pending() takes just the first length characters. A leftover lost count would shift the next
// overflow warning, and a leftover column would move the first line break.
void ResetOut() {
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;
  output_buffer.lost = 0;
}

std::string Pending() { return std::string(output_buffer.text, static_cast<size_t>(output_buffer.length)); }

// What the appenders build; the buffer is emptied first and after.
std::string Built(const std::function<void()> &append) {
  // Length is the one counter cleared here and below. The display column goes on from its former
  // value, so a test that reads it after this call has to zero it first.
  output_buffer.length = 0;
  append();
  std::string text = Pending();
  output_buffer.length = 0;
  return text;
}

class OutputBufferTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    ResetOut();
  }
  void TearDown() override {
    ResetOut();
    TextTest::TearDown();
  }
};

// Words flushed one after another with the given indentation and margin,
// then the line ended.
std::string Flushed(const std::vector<std::string> &words, int32_t indent, int32_t margin) {
  return Capture([&](FILE *stream) {
    for (const std::string &word : words) {
      string_out(word.c_str());
      flush_word_out(stream, indent, margin);
    }
    end_line_out(margin, stream);
  });
}

TEST_F(OutputBufferTest, FlushBreaksOnlyAfterTheMarginIsPassed) {
  EXPECT_EQ(Flushed({"ab", "cd"}, 2, 72), "ab cd\n");
  // abcd passes margin 3 and stays; e goes on a new, indented line.
  EXPECT_EQ(Flushed({"abcd", "e"}, 2, 3), "abcd\n  e\n");
  // The column reaching the margin exactly does not break the line; the
  // word that passes it stays, and the next one breaks.
  EXPECT_EQ(Flushed({"abc", "d", "ef", "g"}, 1, 5), "abc d ef\n g\n");
  EXPECT_EQ(output_buffer.column, 0);
  EXPECT_EQ(output_buffer.display_column, 0);

  // A pending word with a margin of 0 is dropped; nothing was written, so
  // no line end either.
  EXPECT_EQ(Capture([](FILE *stream) {
              string_out("lost");
              end_line_out(0, stream);
            }),
            "");
  EXPECT_EQ(output_buffer.length, 0);
}

TEST_F(OutputBufferTest, JoinedFlushBreaksOnTheDisplayColumn) {
  const std::string out = Capture([](FILE *stream) {
    // The pairs go out with no blanks between them. Margin 3 is compared with the display column,
    // which this flush leaves at 0, so six characters stay on one line.
    for (const char *pair : {"0A", "FF", "12"}) {
      string_out(pair);
      flush_joined_out(4, stream, 3);
    }
    EXPECT_EQ(output_buffer.column, 6);  // the column counts, the display column not
    EXPECT_EQ(output_buffer.display_column, 0);
    // Set by hand, as the flushes above did not advance it. Now 4 passes margin 3, so the next
    // flush breaks the line, indents by 4 and writes two digits: column 4 + 2 = 6.
    output_buffer.display_column = 4;
    string_out("34");
    flush_joined_out(4, stream, 3);
    EXPECT_EQ(output_buffer.column, 6);
    EXPECT_EQ(output_buffer.display_column, 5);
  });
  EXPECT_EQ(out, "0AFF12\n    34");
}

TEST_F(OutputBufferTest, OverflowDropsCountsAndWarnsEvery256) {
  string_out(std::string(OUTPUT_BUFFER_SIZE, 'x').c_str());
  EXPECT_TRUE(warnings_seen.empty());
  char_out('y');
  EXPECT_EQ(output_buffer.length, OUTPUT_BUFFER_SIZE);
  EXPECT_EQ(output_buffer.lost, 1);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0], "Output buffer full, please increase output_buffer_size to at least 10256.");
  // Lost characters 2 to 256 are quiet; the 257th warns again. Digits that
  // do not fit are lost the same way.
  spaces_out(250);
  // 1 + 250 characters are lost so far, and these five digits make 256, one short of the next
  // warning.
  digits_out(12345);
  EXPECT_EQ(output_buffer.lost, 256);
  EXPECT_EQ(warnings_seen.size(), 1u);
  // The minus sign is lost character 257 and warns; the digit is number 258 and is quiet.
  int_out(-1);
  EXPECT_EQ(output_buffer.lost, 258);
  ASSERT_EQ(warnings_seen.size(), 2u);
  EXPECT_EQ(warnings_seen[1], "Output buffer full, please increase output_buffer_size to at least 10512.");
  // Long appends warn at every 256th lost character too.
  spaces_out(600);
  EXPECT_EQ(output_buffer.lost, 858);
  ASSERT_EQ(warnings_seen.size(), 4u);
  EXPECT_EQ(warnings_seen[2], "Output buffer full, please increase output_buffer_size to at least 10768.");
  EXPECT_EQ(warnings_seen[3], "Output buffer full, please increase output_buffer_size to at least 11024.");
  // Exactly the kept characters are written.
  const std::string out = Capture([](FILE *stream) { flush_word_out(stream, 0, 72); });
  // The whole buffer is one word and the first on its line, so margin 72 does not break it.
  EXPECT_EQ(out, std::string(OUTPUT_BUFFER_SIZE, 'x'));
  EXPECT_EQ(output_buffer.column, OUTPUT_BUFFER_SIZE);
}

TEST_F(OutputBufferTest, NumbersAndStateNames) {
  struct Case {
    std::function<void()> append;
    std::string expected;
  };
  // The smallest 32-bit and 64-bit integers have no positive counterpart of the same width, so
  // plain negation would overflow; their full digits are expected. Hexadecimal numbers have at
  // least two digits: 0 gives 00, while 0x1A3 gives 1A3.
  const Case cases[] = {
      {[] { digits_out(0); }, "0"},
      {[] { int_out(-42); }, "-42"},
      {[] { int_out(INT32_MIN); }, "-2147483648"},
      {[] { int_out(INT64_MIN); }, "-9223372036854775808"},
      {[] { hex_out(0); }, "00"},
      {[] { hex_out(0x1A3); }, "1A3"},
      {[] { hex_byte_out(10); }, "0A"},
      {[] { state_name_out(3, 1); }, "fs3"},
      {[] { state_name_out(12, 0); }, "s12"},
  };
  for (const Case &c : cases) EXPECT_EQ(Built(c.append), c.expected);
}

TEST_F(OutputBufferTest, CharactersByFamily) {
  struct Case {
    int32_t encoding;
    int recode;
    // A plain function pointer also takes the two lambdas below, because they capture nothing; a
    // capture would stop them from converting.
    void (*append)(FAT_CHAR);
    FAT_CHAR code;
    std::string expected;
  };
  const auto special = [](FAT_CHAR code) { fat_char_special_out(" \"0\n?%\t\a\t\r\v\b\f", code); };
  const auto value_special = [](FAT_CHAR code) { fat_char_special_out(" 0\n?%\t", code); };
  const int32_t L = CHAR_ENC_ISO_8859_1, U = CHAR_ENC_UTF_8;
  const Case cases[] = {
      {U, 1, fat_char_out, 0xE9, "\xE9"},
      {U, 1, fat_char_out, 0x20AC, "\\u20AC"},
      {U, 1, fat_char_out, 0x1F600, "\\u01F600"},
      {U, 1, fat_char_out, 0x10000, "\\u010000"},  // every bit kept
      {U, 1, fat_char_out, 0x100, "\\u100"},
      {U, 1, fat_char_out_utf8, 0x41, "A"},
      {U, 1, fat_char_out_utf8, 0x20AC, "\xE2\x82\xAC"},
      // ISO-8859-1 escapes.
      {L, 1, fat_char_esc_out, 0x1F, "\\x1F"},
      {L, 1, fat_char_esc_out, 0x7F, "\\x7F"},
      {L, 1, fat_char_esc_out, 0xA0, "\\xA0"},
      {L, 1, fat_char_esc_out, 0xE9, "\xE9"},
      {L, 1, fat_char_esc_out, 0x80, "\x80"},        // Windows-1252 defines it
      {L, 0, fat_char_esc_out, 0x80, "\\x80"},
      {L, 1, fat_char_esc_out, 0x20AC, "\x80"},      // its Windows-1252 byte
      {L, 0, fat_char_esc_out, 0x20AC, "\\u20AC"},
      {U, 1, fat_char_esc_out, 0x20AC, "\\u20AC"},   // UTF-8 in force
      {L, 1, fat_char_esc_out, 0x4E00, "\\u4E00"},   // no Windows-1252 byte
      {L, 1, fat_char_esc_out, 0x10FFFF, "\\u10FFFF"},
      {L, 1, fat_char_esc_out, 0x1000000, "\\u01000000"},
      // UTF-8 escapes.
      {U, 1, fat_char_esc_out_utf8, 0x1F, "\\x1F"},
      {U, 1, fat_char_esc_out_utf8, 0x81, "\\x81"},
      {U, 1, fat_char_esc_out_utf8, 0x9D, "\\x9D"},
      {U, 1, fat_char_esc_out_utf8, 0x80, "\xC2\x80"},  // Windows-1252 defines it
      {U, 1, fat_char_esc_out_utf8, 0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {U, 1, fat_char_esc_out_utf8, 0x110000, "\\u110000"},
      {U, 1, fat_char_esc_out_utf8, '\n', "\n"},
      {U, 1, fat_char_esc_out_utf8, 0xE9, "\xC3\xA9"},
      // Quoting of special characters.
      {U, 1, special, '%', "%%"},
      {U, 1, special, ' ', "\" \""},
      {U, 1, special, '\t', "\"\\t\""},
      {U, 1, special, '\a', "\"\\a\""},
      {U, 1, special, '\f', "\"\\f\""},
      {U, 1, special, '"', "%\""},
      {U, 1, special, 0xA0, "\"\xC2\xA0\""},
      {L, 1, special, 0xA0, "\"\xA0\""},
      {U, 1, special, 'a', "a"},
      {U, 1, special, 0x1F, "\\x1F"},
      {U, 1, value_special, '"', "\""},
      {U, 1, value_special, '0', "%0"},
      {U, 1, value_special, 0, "\\x00"},  // never taken for the set's end
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " U+" << std::hex << c.code);
    // Both settings must be in force before the appender runs. With ISO-8859-1, fat_char_esc_out
    // writes 0x80 as its own byte when recode is 1 and as \x80 when it is 0.
    SetEncoding(c.encoding);
    fsm_settings.recode_cp1252 = c.recode;
    EXPECT_EQ(Built([&] { c.append(c.code); }), c.expected);
  }
  EXPECT_TRUE(warnings_seen.empty());
}

TEST_F(OutputBufferTest, FatStrings) {
  const auto text = Fat(U"a \u20AC0");
  // The literal is split before 0 because a hexadecimal escape in C++ runs on as long as hex
  // digits follow, so \xAC0 would be read as one escape.
  EXPECT_EQ(Built([&] { fat_string_out(text.data()); }), "a \xE2\x82\xAC" "0");
  EXPECT_EQ(Built([&] { fat_string_quoted_out(text.data()); }), "a\" \"\xE2\x82\xAC%0");
  SetEncoding(CHAR_ENC_ISO_8859_1);
  // The digit after the escape is escaped too: \u20AC0 would read back as U+20AC0.
  EXPECT_EQ(Built([&] { fat_string_out(text.data()); }), "a \\u20AC\\x30");
  EXPECT_EQ(Built([&] { fat_string_out_utf8(text.data()); }), "a \xE2\x82\xAC" "0");
}

TEST_F(OutputBufferTest, ElapsedTime) {
  ::testing::internal::CaptureStderr();
  // The end time comes before the start time. A difference of 59 gives seconds alone, 60 brings in
  // the minutes and keeps the zero seconds, and 187 is 3 * 60 + 7.
  print_elapsed_time(1059, 1000);
  print_elapsed_time(1060, 1000);
  print_elapsed_time(1000 + 3 * 60 + 7, 1000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "59 sec\n1 min 0 sec\n3 min 7 sec\n");
}

// Property values built in test-owned storage.
class Values {
 public:
  // Assignment binds tighter than the comma, so the value is stored first and then the address of
  // the new object is returned. The builders below may do the same because Name and MakeBlock add
  // to other containers, which leaves the new object last.
  OBJECT *Int(int32_t n) { return Object(OBJECT_INTEGER)->value.integer = n, &objects_.back(); }
  OBJECT *Char(FAT_CHAR c) { return Object(OBJECT_CHARACTER)->value.character = c, &objects_.back(); }
  OBJECT *Str(std::u32string_view text) { return Object(OBJECT_STRING)->value.string = Name(text), &objects_.back(); }
  OBJECT *Symbol(std::u32string_view text) {
    symbols_.push_back(IO_SYMBOL{Name(text)});
    return Object(OBJECT_SYMBOL)->value.symbol = &symbols_.back(), &objects_.back();
  }
  OBJECT *Array(SEQUENCE *sequence) { return Object(OBJECT_ARRAY)->value.sequence = sequence, &objects_.back(); }
  OBJECT *List(SEQUENCE *sequence) { return Object(OBJECT_LIST)->value.sequence = sequence, &objects_.back(); }
  OBJECT *Block(std::vector<unsigned char> bytes) {
    return Object(OBJECT_BYTE_BLOCK)->value.block = MakeBlock(std::move(bytes)), &objects_.back();
  }
  OBJECT *Object(int32_t type) {
    objects_.push_back(OBJECT{type, {}});
    return &objects_.back();
  }
  BYTE_BLOCK *MakeBlock(std::vector<unsigned char> bytes) {
    bytes_.push_back(std::move(bytes));
    blocks_.push_back(BYTE_BLOCK{static_cast<uint32_t>(bytes_.back().size()), bytes_.back().data()});
    return &blocks_.back();
  }
  FAT_STRING Name(std::u32string_view text) {
    names_.push_back(Fat(text));
    return names_.back().data();
  }

  SEQUENCE *Numbers(int32_t type, std::vector<intptr_t> numbers) {
    numbers_.push_back(std::move(numbers));
    SEQUENCE *sequence = Sequence(type, numbers_.back().size());
    sequence->items.numbers = numbers_.back().data();
    return sequence;
  }
  SEQUENCE *Names(int32_t type, std::vector<std::u32string_view> texts) {
    std::vector<FAT_STRING> names;
    for (auto text : texts) names.push_back(Name(text));
    strings_.push_back(std::move(names));
    // The count is taken from texts, because names was moved from in the line above and can no
    // longer be relied on.
    SEQUENCE *sequence = Sequence(type, texts.size());
    // A symbol package puts one more step between the sequence and its strings: the items point to
    // a package, which points to the array.
    if (type == SYMBOL_PACKAGE_TYPE) {
      packages_.push_back(SYMBOL_PACKAGE{strings_.back().data()});
      sequence->items.package = &packages_.back();
    } else {
      sequence->items.strings = strings_.back().data();
    }
    return sequence;
  }
  SEQUENCE *Sequences(int32_t type, std::vector<SEQUENCE *> items) {
    sequence_items_.push_back(std::move(items));
    SEQUENCE *sequence = Sequence(type, sequence_items_.back().size());
    sequence->items.sequences = sequence_items_.back().data();
    return sequence;
  }
  SEQUENCE *Objects(std::vector<OBJECT *> items) {
    object_items_.push_back(std::move(items));
    SEQUENCE *sequence = Sequence(SEQUENCE_OF_OBJECTS, object_items_.back().size());
    sequence->items.objects = object_items_.back().data();
    return sequence;
  }
  SEQUENCE *Blocks(std::vector<BYTE_BLOCK *> items) {
    block_items_.push_back(std::move(items));
    SEQUENCE *sequence = Sequence(OBJECT_BYTE_BLOCK, block_items_.back().size());
    sequence->items.blocks = block_items_.back().data();
    return sequence;
  }
  SEQUENCE *Sequence(int32_t type, size_t count) {
    sequences_.push_back(SEQUENCE{static_cast<int32_t>(count), type, {}});
    return &sequences_.back();
  }

 private:
  // Deques, because adding at the end of a deque does not move the elements already there. The
  // builders hand out addresses of elements and store them in one another; a growing std::vector
  // in their place would leave those addresses dangling.
  std::deque<OBJECT> objects_;
  std::deque<SEQUENCE> sequences_;
  std::deque<IO_SYMBOL> symbols_;
  std::deque<SYMBOL_PACKAGE> packages_;
  std::deque<BYTE_BLOCK> blocks_;
  std::deque<std::vector<unsigned char>> bytes_;
  std::deque<std::vector<FAT_CHAR>> names_;
  std::deque<std::vector<intptr_t>> numbers_;
  std::deque<std::vector<FAT_STRING>> strings_;
  std::deque<std::vector<SEQUENCE *>> sequence_items_;
  std::deque<std::vector<OBJECT *>> object_items_;
  std::deque<std::vector<BYTE_BLOCK *>> block_items_;
};

// What a printer writes, the line ended afterwards.
std::string Written(const std::function<void(FILE *)> &print) {
  return Capture([&](FILE *stream) {
    print(stream);
    // Writes out what the printer left pending. When nothing was written the line end stays out
    // too, so an empty result shows that the printer wrote nothing.
    end_line_out(72, stream);
  });
}

TEST_F(OutputBufferTest, PropertyValues) {
  Values v;
  SEQUENCE *one_two = v.Numbers(OBJECT_INTEGER, {1, 2});
  SEQUENCE *three = v.Numbers(OBJECT_INTEGER, {3});
  SEQUENCE *empty = v.Numbers(OBJECT_INTEGER, {});
  // A string object has quotes, both alone and inside a sequence of objects, while strings in a
  // sequence typed OBJECT_STRING are written bare, so ab and c d give (ab c d). Symbols are quoted
  // in either place, and a package puts :: before each one.
  const std::pair<OBJECT *, std::string> cases[] = {
      {v.Int(-42), "-42"},
      {v.Char(U'x'), "'x'"},
      {v.Char(U'\u20AC'), "'\xE2\x82\xAC'"},
      {v.Str(U"ab c"), "\"ab c\""},
      {v.Symbol(U"0"), "%0"},
      {v.Symbol(U"a b"), "a\" \"b"},
      {v.Array(one_two), "<1 2>"},
      {v.List(v.Names(OBJECT_STRING, {U"ab", U"c d"})), "(ab c d)"},
      {v.Array(v.Names(OBJECT_SYMBOL, {U"?", U"x"})), "<%? x>"},
      {v.List(v.Names(SYMBOL_PACKAGE_TYPE, {U"a", U"0"})), "(::a ::%0)"},
      {v.Array(v.Numbers(OBJECT_CHARACTER, {'a', 0x20AC})), "<a \xE2\x82\xAC>"},
      {v.Array(empty), "<>"},
      {v.List(v.Sequences(OBJECT_ARRAY, {one_two, three, empty})), "(<1 2> <3> <>)"},
      {v.Array(v.Objects({v.Int(1), v.Str(U"s"), v.List(three)})), "<1 \"s\" (3)>"},
      {v.Array(v.Blocks({v.MakeBlock({0x0A}), v.MakeBlock({0xFF, 0})})), "<\\x0A \\xFF00>"},
      {v.Block({0x0A, 0xFF}), "\\x0AFF"},
      {v.Object(9), "<unprintable object of type 9>"},
  };
  for (const auto &[object, expected] : cases) {
    SCOPED_TRACE(expected);
    OBJECT *value = object;  // clang 14 cannot capture a structured binding
    EXPECT_EQ(Written([&](FILE *stream) { object_out(value, 72, 0, stream); }), expected + "\n");
  }
  // The object of type 9 gives a placeholder text, not an error. This is checked before the next
  // call, which does report one.
  EXPECT_TRUE(errors_seen.empty());

  // An unknown element type is reported and writes no items.
  EXPECT_EQ(Written([&](FILE *stream) { object_out(v.Array(v.Sequence(7, 0)), 72, 0, stream); }), "<>\n");
  EXPECT_EQ(errors_seen, std::vector<std::string>{"sequence_out: Illegal sequence type 7"});

  // A bare sequence flushes every item; long ones wrap at the margin.
  EXPECT_EQ(Written([&](FILE *stream) {
              // Margin 5 comes before indentation 2. The text 10 20 is 5 wide and just reaches the
              // margin, 30 takes the line to 8, and 40 starts the next line, where it ends at
              // column 4, so 50 may still follow.
              sequence_out(v.Numbers(OBJECT_INTEGER, {10, 20, 30, 40, 50}), 5, 2, stream);
            }),
            "10 20 30\n  40 50\n");
  // With no margin nothing is written.
  EXPECT_EQ(Written([&](FILE *stream) { object_out(v.Array(one_two), 0, 0, stream); }), "");
}

TEST_F(OutputBufferTest, DeeplyNestedValuesUseNoRecursion) {
  Values v;
  constexpr int kDepth = 4000;
  SEQUENCE *inner = v.Numbers(OBJECT_INTEGER, {7});
  for (int i = 0; i < kDepth; i++) inner = v.Sequences(i % 2 == 0 ? OBJECT_ARRAY : OBJECT_LIST, {inner});
  std::string expected = "7";
  // Repeats the parity of the loop above: round 0 gives <7>, round 1 gives (<7>). With the outer
  // list that makes 2 * 4001 + 1 = 8003 characters without a blank, which margin 72 does not
  // break.
  for (int i = 0; i < kDepth; i++) expected = (i % 2 == 0 ? "<" : "(") + expected + (i % 2 == 0 ? ">" : ")");
  expected = "(" + expected + ")";
  EXPECT_EQ(Written([&](FILE *stream) { object_out(v.List(inner), 72, 0, stream); }), expected + "\n");
}

TEST_F(OutputBufferTest, ByteBlocksAreJoinedPairs) {
  Values v;
  BYTE_BLOCK *block = v.MakeBlock({0x00, 0x1F, 0xAB});
  EXPECT_EQ(Written([&](FILE *stream) { byte_block_out(stream, block, 4, 72); }), "001FAB\n");
  // 80 passes margin 72, so the block begins on a new line, indented by 2.
  output_buffer.display_column = 80;
  EXPECT_EQ(Written([&](FILE *stream) { byte_block_out(stream, block, 2, 72); }), "\n  001FAB\n");
  EXPECT_EQ(Written([&](FILE *stream) { byte_block_out(stream, block, 2, 0); }), "");
}

TEST_F(OutputBufferTest, NetworkFlags) {
  NETWORK net{};
  net.arity = 2;
  // Bits that are never printed, and the side-bound bits, stay out.
  net.flags = NET_DETERMINISTIC | NET_EPSILON_FREE | NET_LOWER_HAS_FLAGS | NET_IN_USE | NET_PAIR_SIGMA |
              NET_ARCS_SORTED | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED;
  EXPECT_EQ(Capture([&](FILE *stream) { print_net_flags(stream, &net); }),
            "deterministic, epsilon_free, has_flags\nArity: 2\n");
  net.flags = NET_IN_USE;
  net.arity = 1;
  ::testing::internal::CaptureStdout();
  print_net_flags(nullptr, &net);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Arity: 1\n");
  // Every printed flag: lines break after the word that passes column 72.
  net.flags = ~0u;
  // The comma counts too. Up to epsilon_free the first line is 58 wide, and sorted_states takes it
  // to 73, past 72, so loop_free goes to the next line.
  EXPECT_EQ(Capture([&](FILE *stream) { print_net_flags(stream, &net); }),
            "deterministic, pruned, completed, minimized, epsilon_free, sorted_states,\n"
            "loop_free, visit_marks_dirty, shared_arc_lists, has_arc_user_pointer, closed_sigma,\n"
            "compacted, upper_sequentialized, lower_sequentialized, left_bimachine, right_bimachine,\n"
            "reduced_labelset, virtual, Pemblor compressed, optimized, has_flags, has_arc_vectors\n"
            "Arity: 1\n");
  print_net_flags(nullptr, nullptr);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"Unexpected NULL pointer in print_net_flags()."});
}

using OutputBufferLabelTest = label_test::LabelTest;

TEST_F(OutputBufferLabelTest, Symbols) {
  // The base here is LabelTest, not OutputBufferTest, so the buffer is reset by hand at the start
  // and the end of the test.
  ResetOut();
  struct Case {
    uint32_t id;
    int mode;
    std::string expected;
    int64_t display_width;
  };
  // The display width is not the length of the text. The percent sign counts 2 in both modes,
  // EPSILON, OTHER and BOUNDARY_SYMBOL count 0, and the word with two accented letters counts its
  // UTF-8 bytes: 2 + 1 + 2 = 5.
  const Case cases[] = {
      {EPSILON, 1, "0", 0},
      {OTHER, 1, "?", 0},
      {BOUNDARY_SYMBOL, 1, ".#.", 0},
      {Sym("%"), 1, "%%", 2},
      {Sym("%"), 0, "%", 2},
      {Sym(" "), 1, "\" \"", 3},
      {Sym("0"), 1, "%0", 2},
      {Sym("\t"), 1, "\"\\t\"", 2},
      {Sym("abc"), 1, "abc", 3},
      {Sym("\xC3\xA9t\xC3\xA9"), 1, "\xC3\xA9t\xC3\xA9", 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    output_buffer.display_column = 0;
    EXPECT_EQ(Built([&] { symbol_out(c.id, c.mode); }), c.expected);
    EXPECT_EQ(output_buffer.display_column, c.display_width);
  }
  // Not a symbol of the current map: nothing.
  EXPECT_EQ(Built([] { symbol_out(LABEL_MAP->count + 5, 1); }), "");
  ResetOut();
}

TEST_F(OutputBufferLabelTest, TuplesAndLabels) {
  ResetOut();
  const uint32_t a = Sym("a"), b = Sym("b"), percent = Sym("%"), blank = Sym(" ");
  struct Case {
    int32_t pair_sigma;
    uint32_t id;
    std::string expected;
    int64_t display_width;
  };
  // The colon counts 3 without a pair alphabet and 1 with one, so a:b is 1 + 3 + 1 = 5 and then 1
  // + 1 + 1 = 3. OTHER counts 0, which makes ?:a 0 + 3 + 1 = 4.
  const Case cases[] = {
      {0, Pair(a, b), "a:b", 5},
      {0, Pair(OTHER, a), "?:a", 4},
      {0, Pair(percent, blank), "%%:\" \"", 8},
      {0, a, "a", 1},
      {0, EPSILON, "0", 0},
      // A pair alphabet leaves OTHER blank.
      {1, Pair(OTHER, a), ":a", 2},
      {1, Pair(a, OTHER), "a:", 2},
      {1, Pair(a, b), "a:b", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    // PAIR_SIGMA is global and changes how OTHER is written, so it is set for each row and put
    // back to 0 after the loop.
    PAIR_SIGMA = c.pair_sigma;
    output_buffer.display_column = 0;
    EXPECT_EQ(Built([&] { label_out(c.id, 1); }), c.expected);
    EXPECT_EQ(output_buffer.display_column, c.display_width);
  }
  PAIR_SIGMA = 0;
  EXPECT_EQ(Built([&] { tuple_out(Pair(a, b), 1); }), "a:b");
  EXPECT_EQ(Built([&] { label_out(LABEL_MAP->count + 1, 1); }), "");
  ResetOut();
}

}  // namespace
