// Random words: every path number gives its own word in arc order, draws
// cover counts beyond RAND_MAX, walks end on networks whose walks never
// find a final state, and refusals.
#include "calculus/random_words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/path_index.h"
#include "core/context.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "core/page.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;

// Pages come from make_page, so unique_ptr must give them back through free_page instead of its
// default delete.
struct FreePage {
  void operator()(PAGE *page) const { free_page(page); }
};
using PagePtr = std::unique_ptr<PAGE, FreePage>;

// Splits by the page's length, not by a terminator. Only text ended by a newline becomes a line:
// "a\nb\n" gives two lines, "a\nb" gives one, and an empty word still gives an empty line.
std::vector<std::string> Lines(const PAGE *page) {
  std::vector<std::string> lines;
  std::string text(page->text, page->length), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return lines;
}

class RandomWordsTest : public label_test::LabelTest {
 protected:
  // The base class is set up first because Sym needs a working label map. The fixed seed makes
  // draws taken from rand() repeat from run to run. The symbols have one-character names because
  // the tests spell words by name[0] alone.
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    srand(24);
    for (char c = 'a'; c <= 'e'; c++) sym.push_back(Sym(std::string(1, c).c_str()));
  }
  // An empty result means that make_random_words completed no line on the page, which is how the
  // tests recognize a refusal or a failed search.
  std::vector<std::string> Words(NETWORK *net, int n, int side = UPPER, int obey = 0) {
    PagePtr page(make_page(72, 0));
    make_random_words(net, nullptr, obey, n, side, 0, page.get(), 0);
    return Lines(page.get());
  }
  std::vector<uint32_t> sym;
};

// The words of every path in arc order (a final state's empty path first),
// spelled as make_random_words spells side 0.
void PathWords(const STATE *start, std::vector<std::string> &out) {
  // One level of the depth-first walk: next is the arc to try next, and length is the size the
  // word had on reaching the state, so that a later arc can cut it back.
  struct Frame {
    const STATE *state;
    const ARC *next;
    size_t length;
  };
  std::string word;
  std::vector<Frame> stack{{start, start->arcs, 0}};
  if (final_state_p(start)) out.push_back("");
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next == nullptr) {
      stack.pop_back();
      continue;
    }
    const ARC *arc = top.next;
    // Advanced before the push below, which may reallocate the stack and leave the reference top
    // dangling.
    top.next = arc->next;
    // Drops the letters of the branch just finished: after "ab" from a state reached with "a", the
    // next arc starts from "a" again.
    word.resize(top.length);
    const uint32_t symbol = upper_id(arc_label(arc));
    if (symbol != EPSILON) word += static_cast<char>(LABEL_MAP->items[symbol]->name[0]);
    // A final destination is recorded on arrival, before its own arcs are followed, so "a" is
    // numbered ahead of "ab".
    if (final_state_p(arc->destination)) out.push_back(word);
    stack.push_back({arc->destination, arc->destination->arcs, word.size()});
  }
}

TEST_F(RandomWordsTest, PathNumbersGiveEveryWordOnceInArcOrder) {
  std::mt19937 random(7);
  // EPSILON makes different paths spell the same word, so expected may hold duplicates although
  // every path has its own number.
  const std::vector<uint32_t> labels{EPSILON, sym[0], sym[1], sym[2], Pair(sym[3], sym[4])};
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    // A random loop-free network: arcs only lead to later states.
    const int states = 2 + static_cast<int>(random() % 7);
    std::vector<int> finals;
    std::vector<oracle::ArcDef> arcs;
    for (int s = 0; s < states; s++)
      if (random() % 3 == 0 || s == states - 1) finals.push_back(s);
    for (int i = 0, n = static_cast<int>(random() % 14); i < n; i++) {
      // The source is never the last state, so the modulus on the next line is at least 1. With 4
      // states and from = 2, the target is 3 + random() % 1 = 3.
      const int from = static_cast<int>(random() % (states - 1));
      arcs.push_back({from, labels[random() % labels.size()], from + 1 + static_cast<int>(random() % (states - 1 - from))});
    }
    NetPtr net(BuildNetwork(states, finals, arcs));
    // Must come before word_from_number, which relies on the path counts that indexing leaves in
    // the states.
    ASSERT_EQ(index_net(net.get()), PATHS_COUNTED);
    std::vector<std::string> expected;
    PathWords(net->start, expected);
    const uint64_t paths = static_cast<uint32_t>(net->start->client_number);
    ASSERT_EQ(paths, expected.size());
    std::set<std::string> seen;
    for (uint64_t n = 0; n < paths; n++) {
      EXPECT_EQ(word_from_number(net->start, n, UPPER, 0, nullptr), expected[n]) << n;
      seen.insert(expected[n]);
    }
    // The same words as the evaluator's.
    std::set<std::string> language;
    // At most 8 states give paths of at most 7 arcs, so the limit of 10 cuts nothing off.
    for (const oracle::StringPair &pair : oracle::Enumerate(net.get(), 10)) {
      std::string word;
      for (uint32_t id : pair.upper) word += static_cast<char>(LABEL_MAP->items[id]->name[0]);
      language.insert(word);
    }
    EXPECT_EQ(seen, language);
    EXPECT_TRUE(text_test::errors_seen.empty());
    // The first number past the end gives an empty string, which can also be a real word; only the
    // error tells the two apart.
    EXPECT_STREQ(word_from_number(net->start, paths, UPPER, 0, nullptr), "");
    ASSERT_EQ(text_test::errors_seen.size(), 1u);
    EXPECT_EQ(text_test::errors_seen[0], "word_from_number: Word not found for " + std::to_string(paths) + ".");
    // Cleared so that the next round's check for no errors does not see this expected one.
    text_test::errors_seen.clear();
  }
}

TEST_F(RandomWordsTest, SeparatorAndSides) {
  // a:b c, numbered; the separator goes between symbols only.
  NetPtr net(BuildNetwork(3, {2}, {{0, Pair(sym[0], sym[1]), 1}, {1, sym[2], 2}}));
  ASSERT_EQ(index_net(net.get()), PATHS_COUNTED);
  EXPECT_STREQ(word_from_number(net->start, 0, UPPER, 0, " "), "a c");
  EXPECT_STREQ(word_from_number(net->start, 0, LOWER, 0, " "), "b c");
  EXPECT_STREQ(word_from_number(net->start, 0, BOTH_SIDES, 0, "-"), "a:b-c");
}

// [a|b|c]^20 has 3,486,784,401 paths: the words of the last third have
// numbers above RAND_MAX, and so begin with the last arc's symbol.
TEST_F(RandomWordsTest, DrawsCoverCountsBeyondRandMax) {
  std::vector<oracle::ArcDef> arcs;
  for (int s = 0; s < 20; s++)
    for (int k = 0; k < 3; k++) arcs.push_back({s, sym[k], s + 1});
  NetPtr net(BuildNetwork(21, {20}, arcs));
  ASSERT_EQ(index_net(net.get()), PATHS_COUNTED);
  // The count is below 2^32 but above the largest signed 32-bit value, 2147483647, so it has to be
  // read as unsigned.
  ASSERT_EQ(static_cast<uint32_t>(net->start->client_number), 3486784401u);
  std::set<char> first;
  for (const std::string &word : Words(net.get(), 60)) {
    ASSERT_EQ(word.size(), 20u);
    first.insert(word[0]);
  }
  // Each first letter owns 3^19 = 1,162,261,467 numbers, and those of 'c' start at 2,324,522,934.
  // With even draws, the chance that 60 words miss one of the letters is below one in a billion.
  EXPECT_EQ(first, (std::set<char>{'a', 'b', 'c'}));
  // The draw itself over a bound just below 2^32.
  uint64_t highest = 0;
  for (int i = 0; i < 200; i++) {
    const uint64_t n = vantle::uniform_below(4294967295u);
    ASSERT_LT(n, 4294967295u);
    highest = std::max(highest, n);
  }
  EXPECT_GT(highest, uint64_t{RAND_MAX});
}

TEST_F(RandomWordsTest, WalksThatFindNoFinalStateEndWithTheWarning) {
  const std::string warning = "Having trouble finding valid paths in net. Quitting after 50 failed attempts.";
  const uint32_t set1 = Sym("@P.x.1@"), need2 = Sym("@R.x.2@");
  struct Case {
    const char *name;
    // A raw pointer only until the loop below hands it to a NetPtr, which frees it.
    NETWORK *net;
    int obey;
  };
  const Case cases[] = {
      // The only final state cannot be reached.
      {"unreachable final state", BuildNetwork(3, {2}, {{0, sym[0], 1}, {1, sym[1], 0}}), 0},
      // A loop of non-final states and no way out: no walk would ever end
      // unless walks were bounded.
      {"loop of non-final states", BuildNetwork(4, {3}, {{0, sym[0], 1}, {1, sym[1], 2}, {2, sym[2], 1}, {0, sym[3], 1}}), 0},
      // Conflicting flags on every path.
      {"conflicting flags", BuildNetwork(4, {3}, {{0, set1, 1}, {1, need2, 2}, {2, sym[0], 3}}), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NetPtr net(c.net);
    text_test::warnings_seen.clear();
    EXPECT_TRUE(Words(net.get(), 5, UPPER, c.obey).empty());
    ASSERT_EQ(text_test::warnings_seen.size(), 1u);
    EXPECT_EQ(text_test::warnings_seen[0], warning);
    // The abandoned walks must leave no partial word behind in the shared output buffer.
    EXPECT_EQ(output_buffer.length, 0);
  }
}

TEST_F(RandomWordsTest, WalksOfALoopGiveWordsOfTheLanguage) {
  // a (b)* c, not loop-free: words come by walks.
  NetPtr net(BuildNetwork(3, {2}, {{0, sym[0], 1}, {1, sym[1], 1}, {1, sym[2], 2}}));
  const std::vector<std::string> words = Words(net.get(), 30);
  ASSERT_EQ(words.size(), 30u);
  for (const std::string &word : words) {
    ASSERT_GE(word.size(), 2u);
    EXPECT_EQ(word.front(), 'a');
    EXPECT_EQ(word.back(), 'c');
    // From position 1 the first character other than 'b' must be the last one: index 3 in "abbc",
    // index 1 in "ac". The size check above keeps this search within the word.
    EXPECT_EQ(word.find_first_not_of('b', 1), word.size() - 1) << word;
  }
}

TEST_F(RandomWordsTest, EmptyAndVectorizedNetworksAreRefused) {
  NetPtr empty(null_fsm());
  EXPECT_TRUE(Words(empty.get(), 3).empty());
  EXPECT_EQ(text_test::warnings_seen, std::vector<std::string>{"Network is empty."});
  NetPtr net(BuildNetwork(2, {1}, {{0, sym[0], 1}}));
  // The flag alone triggers the refusal; the arcs stay ordinary. It is cleared again below so that
  // the network is freed as what it is.
  net->flags |= NET_HAS_ARC_VECTORS;
  EXPECT_TRUE(Words(net.get(), 3).empty());
  net->flags &= ~NET_HAS_ARC_VECTORS;
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"Cannot print random words from a vectorized net."});
}

}  // namespace
