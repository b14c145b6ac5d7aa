#include "core/page.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "core/context.h"
#include "library/startup.h"
#include "tests/core/text_test_util.h"

namespace {

using namespace text_test;
using PageTest = TextTest;

struct PageDeleter {
  void operator()(PAGE *page) const { free_page(page); }
};
using PagePtr = std::unique_ptr<PAGE, PageDeleter>;

PagePtr Page(int32_t margin, int32_t indent) { return PagePtr(make_page(margin, indent)); }

std::string Text(const PAGE *page) { return std::string(page->text, page->length); }

// A page whose current line holds `prefix` and whose column is `column`.
PagePtr PageAt(int32_t margin, int32_t indent, const char *prefix, int32_t column) {
  PagePtr page = Page(margin, indent);
  string_to_page(page.get(), prefix, 0);
  page->column = column;
  return page;
}

TEST_F(PageTest, StringToPageWrapsByTheRule) {
  struct Case {
    const char *name;
    int32_t margin, indent;
    const char *prefix;  // text already on the page
    int32_t column;
    const char *text;
    int mode;
    const char *expected;
    int32_t expected_column;
    size_t expected_lines;
  };
  const Case cases[] = {
      // The word would reach the margin: a new line with the indentation;
      // the column is then the indentation alone.
      {"wraps", 10, 2, "abcdefgh", 8, "word", 1, "abcdefgh\n  word", 2, 1},
      // It fits: the column advances.
      {"fits", 10, 2, "abc", 3, "word", 1, "abcword", 7, 0},
      // An empty first line keeps even a word wider than the margin.
      {"empty first line", 10, 2, "", 0, "longer-than-margin", 1, "longer-than-margin", 18, 0},
      // A line holding only its indentation counts as empty.
      {"indented empty line", 4, 2, "x\n  ", 9, "word", 1, "x\n  word", 13, 0},
      // No margin: nothing wraps, the column still advances.
      {"no margin", -1, 0, "abcdefgh", 8, "word", 1, "abcdefghword", 12, 0},
      // Split after the blanks, before the word that would reach the margin.
      {"split", 10, 0, "", 0, "aaa bbb ccc", 1, "aaa bbb \nccc", 0, 1},
      {"split indented", 12, 3, "", 0, "aa bb cc dd ee", 1, "aa bb cc \n   dd ee", 5, 1},
      // Mode 0 appends as it is and leaves the column alone.
      {"mode 0", 10, 2, "abcdefgh", 8, "word", 0, "abcdefghword", 8, 0},
      // A trailing blank leaves no empty piece to wrap.
      {"trailing blank", 3, 0, "", 0, "abcdef ", 1, "abcdef ", 7, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PagePtr page = PageAt(c.margin, c.indent, c.prefix, c.column);
    string_to_page(page.get(), c.text, c.mode);
    EXPECT_EQ(Text(page.get()), c.expected);
    EXPECT_EQ(page->column, c.expected_column);
    EXPECT_EQ(page->line_count, c.expected_lines);
    EXPECT_EQ(page->text[page->length], '\0');
  }
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(PageTest, NumbersAndPadding) {
  struct Case {
    int64_t number;
    const char *text;
  };
  const Case cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {1234567890, "1234567890"},
                        {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"},
                        {INT64_MIN, "-9223372036854775808"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    PagePtr page = Page(72, 0);
    int_to_page(page.get(), c.number, 1);
    EXPECT_EQ(Text(page.get()), c.text);
    EXPECT_EQ(page->column, static_cast<int32_t>(strlen(c.text)));
  }
  // The width of a number counts its sign when it decides the wrap.
  PagePtr page = PageAt(10, 1, "abcdef", 6);
  int_to_page(page.get(), -123, 1);
  EXPECT_EQ(Text(page.get()), "abcdef\n -123");
  EXPECT_EQ(page->column, 1);

  const std::pair<uint64_t, const char *> hex[] = {{0, "00"}, {0xA, "0A"}, {0x1A3, "1A3"}, {0xFF, "FF"},
                                                   {0xDEADBEEF, "DEADBEEF"}};
  for (const auto &[number, text] : hex) {
    PagePtr h = PageAt(4, 0, "abc", 3);
    hex_to_page(h.get(), number);
    EXPECT_EQ(Text(h.get()), std::string("abc") + text);  // never wraps
    EXPECT_EQ(h->column, 3);
  }

  PagePtr d = Page(72, 0);
  digits_to_page(d.get(), 0);
  digits_to_page(d.get(), 4294967295u);
  EXPECT_EQ(Text(d.get()), "04294967295");
  EXPECT_EQ(d->column, 0);

  PagePtr pad = PageAt(10, 2, "abcdefgh", 8);
  pad_page(pad.get(), 0, 1);
  pad_page(pad.get(), -3, 1);
  EXPECT_EQ(Text(pad.get()), "abcdefgh");
  pad_page(pad.get(), 3, 1);
  EXPECT_EQ(Text(pad.get()), "abcdefgh\n     ");
  EXPECT_EQ(pad->column, 2);
  pad_page(pad.get(), 2, 0);
  EXPECT_EQ(pad->column, 2);
  EXPECT_EQ(pad->length, 16u);
}

TEST_F(PageTest, LinesIndentationAndReset) {
  PagePtr page = Page(20, 3);
  string_to_page(page.get(), "a", 1);
  new_page_line(page.get());
  EXPECT_EQ(page->column, 3);
  indent_page(page.get());
  put_page_char(page.get(), 'z');
  EXPECT_EQ(Text(page.get()), "a\n      z");
  EXPECT_EQ(page->column, 3);
  EXPECT_EQ(page->line_count, 1u);
  reset_page(page.get());
  EXPECT_EQ(page->length, 0u);
  EXPECT_EQ(page->column, 0);
  EXPECT_EQ(page->line_count, 0u);
  EXPECT_STREQ(page->text, "");
  EXPECT_EQ(page->indent, 3);  // the page's settings stay
}

TEST_F(PageTest, GrowsGeometricallyAndPrintsWholeText) {
  PagePtr page = Page(-1, 0);
  EXPECT_EQ(page->capacity, 1920u);
  std::string expected;
  size_t reallocations = 0, capacity = page->capacity;
  for (int i = 0; i < 100000; i++) {
    string_to_page(page.get(), "word ", 1);
    expected += "word ";
    if (page->capacity != capacity) {
      EXPECT_GE(page->capacity, 2 * capacity);
      capacity = page->capacity;
      reallocations++;
    }
  }
  EXPECT_LE(reallocations, 10u);
  EXPECT_EQ(Text(page.get()), expected);
  EXPECT_EQ(page->column, 500000);
  EXPECT_EQ(Capture([&](FILE *stream) { print_page(stream, page.get()); }), expected);

  // A zero byte inside the text does not cut the printed text short.
  PagePtr zero = Page(72, 0);
  string_to_page(zero.get(), "a", 0);
  put_page_char(zero.get(), 0);
  string_to_page(zero.get(), "b", 0);
  EXPECT_EQ(Capture([&](FILE *stream) { print_page(stream, zero.get()); }), std::string("a\0b", 3));
}

TEST_F(PageTest, ReportsBadArguments) {
  PagePtr wide = Page(2000, 0);
  PagePtr deep = Page(10, 10);
  PagePtr none = Page(-1, 5000);  // no margin: nothing to check
  ASSERT_EQ(errors_seen.size(), 2u);
  EXPECT_EQ(errors_seen[0], "make_page: right margin (2000) exceeds size of page (1920).");
  EXPECT_EQ(errors_seen[1], "make_page: page indentation (10) exceeds right margin (10).");
  // Such pages still work, and an item always lands somewhere.
  string_to_page(deep.get(), "abc def", 1);
  new_page_line(deep.get());
  string_to_page(deep.get(), "ghi", 1);
  EXPECT_EQ(Text(deep.get()), "abc def\n          ghi");

  errors_seen.clear();
  print_page(nullptr, nullptr);
  reset_page(nullptr);
  new_page_line(nullptr);
  string_to_page(nullptr, "x", 1);
  int_to_page(nullptr, 1, 1);
  hex_to_page(nullptr, 1);
  const std::vector<std::string> expected = {
      "Unexpected NULL pointer in print_page().",  "Unexpected NULL pointer in reset_page().",
      "Unexpected NULL pointer in new_page_line().", "Unexpected NULL pointer in string_to_page().",
      "Unexpected NULL pointer in int_to_page().",  "Unexpected NULL pointer in hex_to_page().",
  };
  EXPECT_EQ(errors_seen, expected);
}

TEST_F(PageTest, ScratchPageIsMadeOnceAndSurvivesContextResets) {
  PAGE *page = scratch_page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->right_margin, 72);
  EXPECT_EQ(page->indent, 0);
  EXPECT_EQ(page->capacity, 1920u);
  EXPECT_STREQ(page->line_sep, "\n");
  EXPECT_EQ(page->fill_char, ' ');
  init_fsm_context();
  EXPECT_EQ(scratch_page(), page);
}

}  // namespace
