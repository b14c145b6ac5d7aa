// Listing the words of a network: loops and their mark, the loop limit
// (also past what an 8-bit count holds), the maximum number of words, flag
// diacritics obeyed or not, the empty word, and the label walker's tally.
#include "calculus/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/analysis.h"
#include "core/context.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;

void Collect(const char *word, void *target) { static_cast<std::vector<std::string> *>(target)->emplace_back(word); }

struct Listing {
  std::vector<std::string> words;
  int64_t count = -1;
  int cut = -1;
};

class WordsTest : public label_test::LetterTest {
 protected:
  WordsTest() : LetterTest(3) {}
  void SetUp() override {
    LetterTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
  }
  static Listing List(NETWORK *net, int loop_limit, int64_t max_words = 0, int side = UPPER, int obey = 0,
                      int show = 0) {
    Listing listing;
    listing.cut = print_fsm_words(net, loop_limit, max_words, side, " ", &listing.count, &listing.words, 0, obey,
                                  show, Collect);
    EXPECT_EQ(listing.count, static_cast<int64_t>(listing.words.size()));
    // Every count is taken back and the marks are left clean.
    EXPECT_FALSE(net->flags & NET_VISIT_MARKS_DIRTY);
    for (const STATE *state = net->states; state != nullptr; state = state->next)
      EXPECT_EQ(state_visit_mark(state), 0);
    EXPECT_EQ(output_buffer.length, 0);
    return listing;
  }
  // a (b)*
  NETWORK *ALoopB() const { return BuildNetwork(2, {1}, {{0, a, 1}, {1, b, 1}}); }
};

TEST_F(WordsTest, LoopIsListedOnceAndMarked) {
  NetPtr net(ALoopB());
  const Listing listing = List(net.get(), 1);
  EXPECT_EQ(listing.words, (std::vector<std::string>{"a", "a b ..."}));
  EXPECT_EQ(listing.cut, 1);

  const Listing two = List(net.get(), 2);
  EXPECT_EQ(two.words, (std::vector<std::string>{"a", "a b", "a b ... b ..."}));
}

// Visit counts must not wrap: limits of 255 and more end on cyclic
// networks (the limit is taken as MAX_WORD_LOOP_LIMIT).
TEST_F(WordsTest, LargeLoopLimitsTerminate) {
  NetPtr net(ALoopB());
  NetPtr cycle(BuildNetwork(2, {0}, {{0, a, 1}, {1, b, 0}}));
  for (int limit : {254, 255, 300, 100000}) {
    SCOPED_TRACE(limit);
    const Listing listing = List(net.get(), limit);
    ASSERT_EQ(listing.count, MAX_WORD_LOOP_LIMIT + 1);
    EXPECT_EQ(listing.words.back().substr(listing.words.back().size() - 3), "...");
    EXPECT_EQ(List(cycle.get(), limit).count, MAX_WORD_LOOP_LIMIT + 1);
  }
}

TEST_F(WordsTest, MaximumNumberOfWords) {
  // a | b | c | a b | a c
  NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 2}, {0, c, 2}, {1, b, 2}, {1, c, 2}}));
  struct Case {
    int64_t max;
    int64_t expected;
  };
  for (const Case test : {Case{3, 3}, Case{-1, 5}, Case{0, 5}, Case{1, 1}, Case{99, 5}}) {
    SCOPED_TRACE(test.max);
    const Listing listing = List(net.get(), 1, test.max);
    EXPECT_EQ(listing.count, test.expected);
    EXPECT_EQ(listing.cut, 0);
  }
  // The walk stops after the first three words of the full listing.
  const std::vector<std::string> all = List(net.get(), 1, -1).words;
  EXPECT_EQ(List(net.get(), 1, 3).words, std::vector<std::string>(all.begin(), all.begin() + 3));
}

TEST_F(WordsTest, FlagDiacritics) {
  const uint32_t set = Sym("@P.x.1@"), require2 = Sym("@R.x.2@"), require1 = Sym("@R.x.1@");
  ASSERT_NE(Label(set)->flag, nullptr);
  NetPtr failing(BuildNetwork(5, {4}, {{0, a, 1}, {1, set, 2}, {2, require2, 3}, {3, b, 4}}));
  NetPtr passing(BuildNetwork(5, {4}, {{0, a, 1}, {1, set, 2}, {2, require1, 3}, {3, b, 4}}));
  struct Case {
    NETWORK *net;
    int obey, show;
    std::vector<std::string> words;
    int cut;
  };
  const Case cases[] = {
      {failing.get(), 1, 0, {}, 1},
      {failing.get(), 0, 0, {"a b"}, 0},
      {failing.get(), 0, 1, {"a @P.x.1@ @R.x.2@ b"}, 0},
      {passing.get(), 1, 0, {"a b"}, 0},
      {passing.get(), 1, 1, {"a @P.x.1@ @R.x.1@ b"}, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(testing::Message() << "obey " << test.obey << " show " << test.show);
    const Listing listing = List(test.net, 1, 0, UPPER, test.obey, test.show);
    EXPECT_EQ(listing.words, test.words);
    EXPECT_EQ(listing.cut, test.cut);
  }
  // The register is restored when the walk backs up: a branch that sets x
  // does not spoil the next branch, which requires x unset.
  const uint32_t disallow = Sym("@D.x@");
  // (The builder puts each new arc first: the set branch is tried first.)
  NetPtr branches(BuildNetwork(5, {2, 4}, {{0, disallow, 3}, {3, b, 4}, {0, set, 1}, {1, a, 2}}));
  ASSERT_EQ(arc_label(branches->start->arcs), set);
  EXPECT_EQ(List(branches.get(), 1, 0, UPPER, 1, 0).words, (std::vector<std::string>{"a", "b"}));
}

TEST_F(WordsTest, SidesAndTheEmptyWord) {
  NetPtr net(BuildNetwork(2, {0, 1}, {{0, Pair(a, b), 1}}));
  EXPECT_EQ(List(net.get(), 1, 0, UPPER).words, (std::vector<std::string>{"", "a"}));
  EXPECT_EQ(List(net.get(), 1, 0, LOWER).words, (std::vector<std::string>{"", "b"}));
  EXPECT_EQ(List(net.get(), 1, 0, BOTH_SIDES).words, (std::vector<std::string>{"", "a:b"}));
}

// A path of a million steps needs no deep call stack.
TEST_F(WordsTest, MillionStepPath) {
  NetPtr net(oracle::Chain(1000000, EPSILON));
  const Listing listing = List(net.get(), 1);
  EXPECT_EQ(listing.words, (std::vector<std::string>{""}));
}

TEST_F(WordsTest, LabelWalkerTalliesWords) {
  NetPtr net(ALoopB());
  LABEL_STATS *stats = make_word_label_stats(UPPER, net.get());
  ASSERT_NE(stats, nullptr);
  // Words a and a b *: a twice, b and * once each.
  ASSERT_GE(stats->highest_index, 2);
  EXPECT_EQ(stats->used, 3);
  EXPECT_EQ(stats->entries[0].id, static_cast<int32_t>(a));
  EXPECT_EQ(stats->entries[0].count, 2);
  EXPECT_EQ(stats->entries[1].id, static_cast<int32_t>(STAR_SYMBOL));
  EXPECT_EQ(stats->entries[1].count, 1);
  EXPECT_EQ(stats->entries[2].id, static_cast<int32_t>(b));
  EXPECT_EQ(stats->entries[3].count, 0);
  free_label_stats(stats);
}

}  // namespace
