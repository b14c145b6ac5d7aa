/*
 * Checks the printers that append text to a PAGE: characters, symbols, label blocks, lists,
 * network flags, sizes and times. OnPage makes a fresh page with a given margin, lets a printer
 * fill it and returns a copy of the text, so the checks compare whole pages, line breaks included.
 * Networks come from NetWithLabels, and the owning pointers free pages and networks even when a
 * check leaves a test early. The encoding, PAIR_SIGMA, the label map and the verbose setting are
 * shared state that steers the printers, so tests set them before printing.
 */
#include "core/page_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/core/label_test_util.h"

namespace {

using label_test::LabelTest;
using text_test::errors_seen;
using text_test::warnings_seen;

struct PageFree {
  void operator()(PAGE *page) const { free_page(page); }
};
using PagePtr = std::unique_ptr<PAGE, PageFree>;

struct NetFree {
  void operator()(NETWORK *net) const { free_network(net); }
};
using NetPtr = std::unique_ptr<NETWORK, NetFree>;

// Copies length characters, so the string outlives the page it came from.
std::string Text(const PAGE *page) { return std::string(page->text, page->length); }

// What the printer writes on a fresh page of the margin.
std::string OnPage(int32_t margin, const std::function<void(PAGE *)> &print) {
  PagePtr page(make_page(margin, 0));
  print(page.get());
  return Text(page.get());
}

class PagePrintTest : public LabelTest {
 protected:
  // A network whose label alphabet holds the labels in the order given.
  static NetPtr NetWithLabels(const std::vector<uint32_t> &labels) {
    NETWORK *net = make_bare_network();
    for (uint32_t id : labels) {
      // Each label goes into both alphabets, so the same network can serve labels_to_page and
      // sigma_to_page.
      sigma_add_to(id, net->labels);
      sigma_add_label(id, net->sigma);
    }
    return NetPtr(net);
  }
};

TEST_F(PagePrintTest, CharactersAboveLatin1KeepEveryDigit) {
  struct Case {
    std::u32string text;
    const char *expected;
  };
  const Case cases[] = {
      {U"A\u00e9", "A\xe9"},
      // Leading zeros stay: U+10041 is not U+0141, and U+0100 followed by
      // "a" is not U+100A.
      {U"\U00010041", "\\u010041"},
      {U"\u0100a", "\\u0100a"},
      {U"\U0001F600", "\\u01F600"},
      {std::u32string(1, char32_t{0x1000000}), "\\u01000000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(OnPage(72, [&](PAGE *page) {
                for (char32_t code : c.text) fat_char_to_page(page, code);
              }),
              c.expected);
  }
  // The families by encoding: UTF-8 bytes when UTF-8 is in force.
  SetEncoding(CHAR_ENC_UTF_8);
  auto fat = text_test::Fat(U"\u00e9\U0001F600");
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { fat_string_to_page(page, fat.data()); }), "\xc3\xa9\xf0\x9f\x98\x80");
  SetEncoding(CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { fat_string_to_page(page, fat.data()); }), "\xe9\\u01F600");
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { fat_char_to_page_any(page, 0x20AC); }), "\\u20AC");
  // In a string a hex digit after an escape is escaped too, so that the
  // escape ends where it should; other characters stay as they are.
  struct StringCase {
    std::u32string text;
    const char *plain, *quoted;
  };
  // An escaped digit is itself an escape, so the rule runs on: after U+0100 both B and c are
  // escaped, while in ag the g ends the run. In the quoted form the closing quote already ends
  // \x01, so the 1 after it stays, but \x7F has no quotes and its 1 becomes \x31.
  const StringCase strings[] = {
      {U"\u0100a", "\\u0100\\x61", "\\u0100\\x61"},
      {U"\u0100ag", "\\u0100\\x61g", "\\u0100\\x61g"},
      {U"\u0100Bc", "\\u0100\\x42\\x63", "\\u0100\\x42\\x63"},
      {U"\u0100 1", "\\u0100 1", "\\u0100\" \"1"},
      {U"\x01" U"1", "\x01" "1", "\"\\x01\"1"},
      {U"\x7f" U"1", "\x7f" "1", "\\x7F\\x31"},
  };
  for (const StringCase &c : strings) {
    SCOPED_TRACE(c.plain);
    auto string = text_test::Fat(c.text);
    EXPECT_EQ(OnPage(72, [&](PAGE *page) { fat_string_to_page(page, string.data()); }), c.plain);
    EXPECT_EQ(OnPage(72, [&](PAGE *page) { fat_string_to_page_esc(page, string.data()); }), c.quoted);
  }
}

TEST_F(PagePrintTest, SymbolsAreQuotedAsInRegularExpressions) {
  struct Case {
    uint32_t id;
    const char *mode1;
    const char *mode0;
  };
  // Mode 1 keeps an ordinary 0 or ? apart from EPSILON and OTHER by quoting it; in mode 0 the two
  // look the same. Double quotes serve even for the percent sign, and the double quote itself
  // takes a percent sign instead.
  const Case cases[] = {
      {Sym(" "), "\" \"", " "},
      {Sym("%"), "\"%\"", "%"},
      {Sym("\""), "%\"", "\""},
      {Sym("0"), "\"0\"", "0"},
      {Sym("?"), "\"?\"", "?"},
      {Sym("\t"), "\"\\t\"", "\t"},
      {Sym(char32_t{1}), "\"\\x01\"", "\x01"},
      {Sym(char32_t{0xA0}), "\"\xc2\xa0\"", "\xc2\xa0"},
      {Sym("+Noun"), "+Noun", "+Noun"},
      {EPSILON, "0", "0"},
      {OTHER, "?", "?"},
      {BOUNDARY_SYMBOL, ".#.", ".#."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode1);
    EXPECT_EQ(OnPage(72, [&](PAGE *page) { symbol_to_page(page, c.id, 1); }), c.mode1);
    EXPECT_EQ(OnPage(72, [&](PAGE *page) { symbol_to_page(page, c.id, 0); }), c.mode0);
  }
  const uint32_t a = Sym("a"), b = Sym("b");
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { label_to_page(page, 1, Pair(a, b), 0); }), "a:b");
  // With a pair alphabet the OTHER side becomes one blank, not a question mark.
  PAIR_SIGMA = 1;
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { tuple_to_page(page, OTHER, b, 1); }), " :b");
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { tuple_to_page(page, a, OTHER, 1); }), "a: ");
  PAIR_SIGMA = 0;
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { tuple_to_page(page, OTHER, b, 1); }), "?:b");
  EXPECT_EQ(OnPage(72, [&](PAGE *page) {
              state_name_to_page(page, 3, 1, 1);
              state_name_to_page(page, 12, 0, 1);
            }),
            "fs3s12");
}

TEST_F(PagePrintTest, LabelBlocksSortAndWrapUnderTheirTitle) {
  // Four labels in the Default map end with a full stop.
  NetPtr four = NetWithLabels({Sym("d"), Sym("a"), Sym("c"), Sym("b")});
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { labels_to_page(four.get(), page); }), "Labels: a b c d\nSize: 4.\n");
  // At margin 20 continuation lines begin under the first label.
  NetPtr words = NetWithLabels({Sym("gamma"), Sym("alpha"), Sym("epsilon"), Sym("beta"), Sym("delta")});
  // The first line is 19 wide with its last blank, so delta would end at 24, past 20. On the
  // second, 14 + 7 for epsilon gives 21, which breaks again.
  EXPECT_EQ(OnPage(20, [&](PAGE *page) { labels_to_page(words.get(), page); }),
            "Labels: alpha beta \n"
            "        delta \n"
            "        epsilon \n"
            "        gamma\n"
            "Size: 5.\n");
  // The shorter title indents by 7. After delta the line is 13 wide, and epsilon would end at
  // exactly 20; it still moves, so a label may not reach the margin here.
  EXPECT_EQ(OnPage(20, [&](PAGE *page) { sigma_to_page(words.get(), page); }),
            "Sigma: alpha beta \n"
            "       delta \n"
            "       epsilon \n"
            "       gamma\n"
            "Size: 5.\n");
  // A printer given no page makes one of the context's defaults.
  PagePtr made(labels_to_page(four.get(), nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->right_margin, 72);
  EXPECT_EQ(Text(made.get()), "Labels: a b c d\nSize: 4.\n");
  // Under another map the size line names it; the map in force comes back.
  SYMBOL_MAP *other = make_symbol_map("Other", 16);
  ASSERT_EQ(set_label_map(other), 0);
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { alph_size_to_page(page, 3); }), "Size: 3, Label Map: Other\n");
  ASSERT_EQ(set_label_map(DEFAULT_MAP), 0);
  // The network now names its own map. The printer has to look its labels up there although
  // another map is in force, which is why the size line names no map and LABEL_MAP must be
  // unchanged afterwards.
  four->label_map = DEFAULT_MAP;
  ASSERT_EQ(set_label_map(other), 0);
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { labels_to_page(four.get(), page); }), "Labels: a b c d\nSize: 4.\n");
  EXPECT_EQ(LABEL_MAP, other);
  set_label_map(DEFAULT_MAP);
  EXPECT_TRUE(warnings_seen.empty());
}

TEST_F(PagePrintTest, ListsAlignAtTheTabStop) {
  const uint32_t vowels = Sym("vowels");
  ALPH *members = make_alph(ALPH_BINARY_FORM, 0);
  for (const char *name : {"u", "e", "a", "o", "i"}) sigma_add_to(Sym(name), members);
  Label(vowels)->list = members;
  Label(vowels)->type = LABEL_LIST;
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { EXPECT_EQ(list_to_page("vowels", page), 0); }), "vowels:\ta e i o u\n");
  // Wrapped members continue at the tab stop; the indentation comes back.
  PagePtr page(make_page(14, 0));
  EXPECT_EQ(list_to_page("vowels", page.get()), 0);
  EXPECT_EQ(page->indent, 0);
  // The members start at column 8. The i ends at 13, and o after a blank would end at 15, past
  // margin 14.
  EXPECT_EQ(Text(page.get()), "vowels:\ta e i\n        o u\n");
  EXPECT_EQ(OnPage(72, [&](PAGE *p) { EXPECT_EQ(list_to_page("nolist", p), 1); }), "");
  EXPECT_EQ(errors_seen, std::vector<std::string>{"The symbol 'nolist' is not defined as a list."});
}

TEST_F(PagePrintTest, FlagsWrapAndNameTheBoundedSides) {
  NETWORK net = {};
  net.arity = 1;
  // The title stays even when no flag is set, unlike in print_net_flags.
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { net_flags_to_page(page, &net); }), "Flags: \nArity: 1\n");
  net.flags = NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED;
  // The title and the first name with its comma take 7 + 14 = 21 columns, past 20, so the name
  // moves down. After it, 15 + 7 for pruned gives 22 and breaks again.
  EXPECT_EQ(OnPage(20, [&](PAGE *page) { net_flags_to_page(page, &net); }),
            "Flags: \ndeterministic, \npruned, minimized\nArity: 1\n");
  // The bounded names follow the flag line's names; an unbounded side is
  // named only when it is not bounded.
  net.flags = NET_EPSILON_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED;
  net.flags2 = NET2_UPPER_SIDE_UNBOUNDED;
  net.arity = 2;
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { net_flags_to_page(page, &net); }),
            "Flags: epsilon_free, upper_side_bounded, lower_side_unbounded\nArity: 2\n");
  // Just flags is replaced; the upper unbounded bit in flags2 is still set. It was hidden above by
  // the upper bounded bit and is named now that this bit is gone.
  net.flags = NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED;
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { net_flags_to_page(page, &net); }),
            "Flags: lower_side_bounded, upper_side_unbounded\nArity: 2\n");
}

TEST_F(PagePrintTest, SizesTimesAndNames) {
  struct Case {
    int64_t size;
    const char *expected;
  };
  // Units step by 1000, and a size equal to a limit stays in the smaller unit: 1000000 is 1000.0
  // Kb, one byte more is 1.0 Mb. One decimal is kept, rounded, so 123.457 becomes 123.5.
  const Case cases[] = {
      {0, "0 bytes"},          {1000, "1000 bytes"},       {1001, "1.0 Kb"},
      {1000000, "1000.0 Kb"},  {1000001, "1.0 Mb"},        {1500000, "1.5 Mb"},
      {1000000000, "1000.0 Mb"}, {1000000001, "1.0 Gb"},   {123456789012, "123.5 Gb"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(OnPage(72, [&](PAGE *page) { byte_size_to_page(page, c.size); }), c.expected) << c.size;
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { time_to_page(page, 130, 0); }), "2 min 10 sec\n");
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { time_to_page(page, 1059, 1000); }), "59 sec\n");
  NetPtr net(make_bare_network());
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { net_name_to_page(net.get(), page); }), "");
  add_networkname_prop("Dutch", net.get());
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { net_name_to_page(net.get(), page); }), "Name: Dutch\n");
}

TEST_F(PagePrintTest, VerboseSigmaDescribesItsFlagDiacritics) {
  NetPtr net = NetWithLabels({Sym("a"), Sym("@U.CASE.nom@"), Sym("@P.NUM.sg@")});
  fsm_settings.verbose = 1;
  // The label line is sorted, with P before U, while the descriptions keep the order in which the
  // labels were added.
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { sigma_to_page(net.get(), page); }),
            "Sigma: a @P.NUM.sg@ @U.CASE.nom@\n"
            "Size: 3.\n"
            "@U.CASE.nom@: UNIFY feature 'CASE' with value 'nom'\n"
            "@P.NUM.sg@: SET feature 'NUM' to value 'sg'\n"
            "2 flag diacritics\n");
  fsm_settings.verbose = 0;
  EXPECT_EQ(OnPage(72, [&](PAGE *page) { sigma_to_page(net.get(), page); }),
            "Sigma: a @P.NUM.sg@ @U.CASE.nom@\nSize: 3.\n");
}

TEST_F(PagePrintTest, NullArgumentsAreReported) {
  fat_string_to_page(nullptr, nullptr);
  fat_string_to_page_esc(nullptr, nullptr);
  alph_to_page(nullptr, nullptr);
  EXPECT_EQ(alphabet_to_page(nullptr, nullptr), 0);
  EXPECT_EQ(list_to_page("x", nullptr), 1);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"Unexpected NULL pointer in fat_string_to_page().",
                                                   "Unexpected NULL pointer in fat_string_to_page_esc().",
                                                   "Unexpected NULL pointer in alph_to_page().",
                                                   "Unexpected NULL pointer in alphabet_to_page().",
                                                   "Unexpected NULL pointer in list_to_page()."}));
}

}  // namespace
