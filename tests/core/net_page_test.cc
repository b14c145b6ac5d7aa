// Whole networks, tallies and strings on pages, as golden pages exact to
// the blank.
#include "core/net_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/analysis.h"
#include "core/context.h"
#include "core/network.h"
#include "core/page.h"
#include "core/props.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;

// Lets a unique_ptr release a page through free_page, so a page is given back even when a failed
// ASSERT returns from a test early.
struct FreePage {
  void operator()(PAGE *page) const { free_page(page); }
};
using PagePtr = std::unique_ptr<PAGE, FreePage>;

// Copies by the page's length, not up to a terminator. The copy is independent of the page, which
// States relies on: its page is freed on return.
std::string Text(const PAGE *page) { return std::string(page->text, page->length); }

class NetPageTest : public label_test::LetterTest {
 protected:
  NetPageTest() : LetterTest(3) {}
  void SetUp() override {
    LetterTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
  }
  // Each call lists onto a fresh page without indent, so the result holds this one listing and
  // nothing from an earlier call.
  static std::string States(NETWORK *net, int margin = 72) {
    PagePtr page(make_page(margin, 0));
    states_to_page(net, page.get());
    return Text(page.get());
  }
};

TEST_F(NetPageTest, StateListings) {
  struct Case {
    const char *name;
    NETWORK *net;
    const char *page;
  };
  std::vector<oracle::ArcDef> chain;
  // Nine arcs s -> s + 1 chain the states 0 to 9, so the last name, fs9, is one character longer
  // than the others.
  for (int s = 0; s < 9; s++) chain.push_back({s, a, s + 1});
  std::vector<oracle::ArcDef> to_twelve;
  for (int s = 0; s < 12; s++) to_twelve.push_back({s, b, s + 1});
  const Case cases[] = {
      {"one final start state without arcs", BuildNetwork(1, {0}, {}), "fs0: (no arcs)\n"},
      {"a non-deterministic state", BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, a, 2}}),
       "s0 [non-det]: a -> fs1, a -> fs2.\nfs1: (no arcs)\nfs2: (no arcs)\n"},
      // Ten states: width 5, so the arcs of s0 and s9 start in one column.
      {"ten states", BuildNetwork(10, {9}, chain),
       "s0:  a -> s1.\ns1:  a -> s2.\ns2:  a -> s3.\ns3:  a -> s4.\ns4:  a -> s5.\ns5:  a -> s6.\n"
       "s6:  a -> s7.\ns7:  a -> s8.\ns8:  a -> fs9.\nfs9: (no arcs)\n"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // Takes over the network built in the table, so each one is freed at the end of its own round.
    NetPtr net(test.net);
    EXPECT_EQ(States(net.get()), test.page);
  }
  // An arc to the final state 12, last of its state, ends with ".".
  NetPtr twelve(BuildNetwork(13, {12}, to_twelve));
  const std::string listing = States(twelve.get());
  // The leading newline pins s11 to the start of a line. "s11: " fills 5 columns and "fs12: "
  // takes 6, so the column is not widened for the longer final name.
  EXPECT_NE(listing.find("\ns11: b -> fs12.\nfs12: (no arcs)\n"), std::string::npos) << listing;
}

TEST_F(NetPageTest, ArcsWrapAtTheMarginUnderTheFirstArc) {
  std::vector<oracle::ArcDef> arcs;
  // The labels run from d (s = 1) to i (s = 6). The builder pushes arcs at the front, so i is
  // listed first, and its target, built as state 6, is printed as fs1: the listing numbers states
  // by its own order, not the builder's.
  for (int s = 1; s <= 6; s++) arcs.push_back({0, Sym(std::string(1, static_cast<char>('c' + s)).c_str()), s});
  NetPtr net(BuildNetwork(7, {1, 2, 3, 4, 5, 6}, arcs));
  const std::string listing = States(net.get(), 40);
  // Three arcs after "s0: " end at column 33; a fourth, " f -> fs4,", would reach 43 and pass the
  // margin of 40. The cut looks for "fs1:" with its colon, which the arc text "fs1," does not
  // match.
  EXPECT_EQ(listing.substr(0, listing.find("fs1:")),
            "s0: i -> fs1, h -> fs2, g -> fs3,\n    f -> fs4, e -> fs5, d -> fs6.\n")
      << listing;
}

TEST_F(NetPageTest, IndentedListing) {
  NetPtr net(BuildNetwork(2, {1}, {{0, a, 1}}));
  PagePtr page(make_page(72, 2));
  states_to_page(net.get(), page.get());
  // The indent is written right after each newline, even the last one, so the page ends in two
  // blanks with no text behind them.
  EXPECT_EQ(Text(page.get()), "  s0: a -> fs1.\n  fs1: (no arcs)\n  ");
}

TEST_F(NetPageTest, NetworkAndSizeLines) {
  NetPtr net(BuildNetwork(2, {1}, {{0, a, 1}}));
  add_networkname_prop("small", net.get());
  // With no page given, the function makes one and the caller has to free it.
  PagePtr page(network_to_page(net.get(), nullptr));
  const std::string text = Text(page.get());
  // The 43 characters end just after "Flags: ". The flags themselves are not pinned here; the next
  // check takes up again at the arity.
  EXPECT_EQ(text.substr(0, 43), "Sigma: a\nSize: 1.\nNet: Name: small\n\nFlags: ") << text;
  EXPECT_NE(text.find("Arity: 1\ns0: a -> fs1.\nfs1: (no arcs)\n"), std::string::npos) << text;

  struct Case {
    const char *name;
    NETWORK *net;
    const char *line;
  };
  // At 16 bytes a state and 12 an arc, the circular network is one state smaller than the single
  // path: 604 - 16 = 588. The empty one is 16 for its state and 16 for each of two alphabets, 48.
  // The line has no newline at its end.
  const Case cases[] = {
      {"one path", BuildNetwork(2, {1}, {{0, a, 1}}), "604 bytes. 2 states, 1 arc, 1 path."},
      {"circular", BuildNetwork(1, {0}, {{0, a, 0}}), "588 bytes. 1 state, 1 arc, Circular."},
      {"empty", BuildNetwork(1, {}, {}), "48 bytes. 1 state, 0 arcs, 0 paths."},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    NetPtr owned(test.net);
    PagePtr line(net_size_to_page(owned.get(), nullptr));
    EXPECT_EQ(Text(line.get()), test.line);
  }
  // A null network still yields a page, an empty one, since Text reads through the pointer. The
  // temporary PagePtr lives until the whole expression is done, after the text has been copied.
  EXPECT_EQ(Text(PagePtr(network_to_page(nullptr, nullptr)).get()), "");
  // Comparing the whole list also shows that the calls before this one reported no error.
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"NULL argument in network to page."});
}

TEST_F(NetPageTest, LabelTallies) {
  // a a a b c on the arcs.
  NetPtr net(BuildNetwork(4, {3}, {{0, a, 1}, {1, a, 2}, {2, a, 3}, {0, b, 3}, {1, c, 3}}));
  PagePtr one_line(make_page(NO_RIGHT_MARGIN, 0));
  arc_label_tally_to_page(net.get(), one_line.get());
  EXPECT_EQ(Text(one_line.get()), "1. a 3    2. b 1    3. c 1\n");

  // Entry width 1 + 1 + 1 + 3 = 6: a margin of 20 takes two a line.
  PagePtr two(make_page(20, 0));
  // With four blanks between entries, two take 6 + 4 + 6 = 16 columns and a third would end at 26,
  // past the margin of 20.
  arc_label_tally_to_page(net.get(), two.get());
  EXPECT_EQ(Text(two.get()), "1. a 3    2. b 1\n3. c 1\n");

  // Pairs split into their symbols; symbols over the words of a side.
  NetPtr pairs(BuildNetwork(3, {2}, {{0, Pair(a, b), 1}, {1, a, 2}, {0, c, 2}}));
  PagePtr symbols(make_page(NO_RIGHT_MARGIN, 0));
  // The pair a:b counts once for a and once for b, and the plain arc a brings a to 2.
  arc_symbol_tally_to_page(pairs.get(), symbols.get());
  EXPECT_EQ(Text(symbols.get()), "1. a 2    2. b 1    3. c 1\n");
  PagePtr lower(make_page(NO_RIGHT_MARGIN, 0));
  // On the lower side a:b counts only as b, so a is left with its one plain arc.
  word_label_tally_to_page(LOWER, pairs.get(), lower.get());
  EXPECT_EQ(Text(lower.get()), "1. a 1    2. b 1    3. c 1\n");

  // A margin far below the entry width: one entry a line and the warning.
  const uint32_t wide = Sym("+Verb+Past+Participle");
  NetPtr wide_net(BuildNetwork(2, {1}, {{0, wide, 1}, {0, a, 1}}));
  PagePtr narrow(make_page(2, 0));
  arc_label_tally_to_page(wide_net.get(), narrow.get());
  // The label column is as wide as the longest label, 21, and a shorter label is centred in it: a
  // gets ten blanks on either side. With "2. " before it and " 1" after it the line is 3 + 21 + 2
  // = 26, the size named in the warning.
  EXPECT_EQ(Text(narrow.get()),
            "1.           a           1\n"
            "2. +Verb+Past+Participle 1\n");
  // One warning for the page, not one for each entry; the check also guards the read of element 0
  // below.
  ASSERT_EQ(text_test::warnings_seen.size(), 1u);
  EXPECT_EQ(text_test::warnings_seen[0], "Page right margin will be exceeded.\n    Line size = 26, Right margin = 2.");
}

TEST_F(NetPageTest, ArcHistogram) {
  // s0 has 2 arcs, s1 1, s2 none.
  NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {0, b, 2}, {1, c, 2}}));
  PagePtr page(make_page(40, 0));
  arc_tally_to_page(net.get(), page.get());
  // Each entry gives a number of states and the arc count they share. Two entries take 14 + 3 + 14
  // = 31 columns and a third would need 48, so at margin 40 it wraps, and the heading is repeated
  // for each of the two columns.
  EXPECT_EQ(Text(page.get()),
            "#states  #arcs   #states  #arcs\n"
            "     1      2         1      1\n"
            "     1      0\n");
}

TEST_F(NetPageTest, RandomWordsAndSides) {
  NetPtr net(BuildNetwork(2, {1}, {{0, a, 1}}));
  // A count of 0 yields 20 words here. The network has a single path, so the random choice can
  // only give "a".
  PagePtr page(random_words_to_page(nullptr, UPPER, net.get(), 0));
  EXPECT_EQ(Text(page.get()), std::string(20 * 2, ' ').replace(0, 40, [] {
    std::string s;
    for (int i = 0; i < 20; i++) s += "a\n";
    return s;
  }()));
  // 3 is not a valid side. The page passed in still holds the twenty words and must come back
  // empty, not with its old text.
  random_words_to_page(page.get(), 3, net.get(), 5);
  EXPECT_EQ(Text(page.get()), "");
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"Side must be UPPER, LOWER or BOTH_SIDES."});
}

TEST_F(NetPageTest, ExtremeStrings) {
  // a b c | a, and a path of EPSILON:x labels only.
  NetPtr net(BuildNetwork(4, {1, 3}, {{0, a, 1}, {1, b, 2}, {2, c, 3}}));
  fsm_settings.print_space = 1;
  PagePtr page(make_page(72, 0));
  // The result counts symbols, 3, not the 5 characters that "a b c" takes with print_space on.
  EXPECT_EQ(longest_string_to_page(page.get(), UPPER, net.get()), 3);
  EXPECT_EQ(Text(page.get()), "a b c");
  reset_page(page.get());
  // State 1 is final, so the shortest string stops after one arc.
  EXPECT_EQ(shortest_string_to_page(page.get(), UPPER, net.get()), 1);
  EXPECT_EQ(Text(page.get()), "a");
  // A mark left on an arc by either search would show here.
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) EXPECT_EQ(arc_mark(arc), 0);

  const uint32_t x = Sym("x"), ex = Pair(EPSILON, x);
  NetPtr silent(BuildNetwork(3, {2}, {{0, ex, 1}, {1, ex, 2}}));
  fsm_settings.obey_flags = 0;
  reset_page(page.get());
  // The upper side of both labels is EPSILON, so nothing is printed, yet the length returned is 2:
  // the arcs on the path are counted even when they are silent.
  EXPECT_EQ(longest_string_to_page(page.get(), UPPER, silent.get()), 2);
  EXPECT_EQ(Text(page.get()), "");
  EXPECT_EQ(longest_string_to_page(nullptr, UPPER, silent.get()), -1);
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"Unexpected NULL pointer in longest_string_to_page()."});
}

// A page that spills to a stream writes, with what it keeps, exactly the
// text it would have held, and holds about a page of it however long the
// listing: a long state listing, wrapped and indented, with either line
// separator, printed both ways.
TEST_F(NetPageTest, ASpilledPageWritesTheTextItWouldHaveHeld) {
  std::vector<oracle::ArcDef> arcs;
  const int states = 600;
  const uint32_t letters[] = {a, b, c};
  // The steps k * k (1, 4, 9 up to 49) differ, so a state's seven arcs go to seven different
  // states although their three letters repeat. That gives 4200 arcs in all.
  for (int s = 0; s < states; s++)
    for (int k = 1; k <= 7; k++) arcs.push_back({s, letters[(s + k) % 3], (s + k * k) % states});
  NetPtr net(BuildNetwork(states, {0, 7, states - 1}, arcs));
  struct Case {
    int32_t margin, indent;
    const char *separator;
  };
  const Case cases[] = {{72, 0, "\n"}, {40, 3, "\n"}, {NO_RIGHT_MARGIN, 0, "\n"}, {50, 2, "\r\n"}};
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.margin) + "/" + std::to_string(test.indent));
    PagePtr whole(make_page(test.margin, test.indent));
    whole->line_sep = test.separator;
    states_to_page(net.get(), whole.get());
    // Makes sure the text is far longer than the capacity allowed below; with a short listing that
    // bound would prove nothing.
    ASSERT_GT(whole->length, 20u * PAGE_SIZE_LIMIT);

    PagePtr spilled(make_page(test.margin, test.indent));
    spilled->line_sep = test.separator;
    // tmpfile opens in binary update mode, so "\r\n" is read back byte for byte, and the file goes
    // away when it is closed.
    FILE *stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    spill_page(spilled.get(), stream);
    states_to_page(net.get(), spilled.get());
    // Comes after the listing and before print_page, which then writes the text still held behind
    // what was spilled to the same stream.
    spill_page(nullptr, nullptr);
    EXPECT_LE(spilled->capacity, 2u * PAGE_SIZE_LIMIT);
    // The line count and column must run on as if no text had left the page; the column is what
    // wrapping and indenting depend on.
    EXPECT_EQ(spilled->line_count, whole->line_count);
    EXPECT_EQ(spilled->column, whole->column);
    print_page(stream, spilled.get());
    // The stream started empty, so its position now is the number of bytes written. It has to be
    // read before rewind, which C also requires between writing and reading on one stream.
    std::string written(static_cast<size_t>(ftell(stream)), '\0');
    rewind(stream);
    ASSERT_EQ(fread(written.data(), 1, written.size(), stream), written.size());
    fclose(stream);
    EXPECT_TRUE(written == Text(whole.get())) << "the spilled listing differs";
  }
}

}  // namespace
