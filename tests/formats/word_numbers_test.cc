// Path numbers of words: the edge cases, a network of more than 2^31
// paths, and random acyclic networks whose every path, looked up by its
// input word, gives each number exactly once.
#include "formats/word_numbers.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/labelset.h"
#include "calculus/range_map.h"
#include "core/apply_tables.h"
#include "core/context.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::ArcDef;
using oracle::BuildNetwork;
using text_test::errors_seen;

class WordNumbersTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.verbose = 0;
  }
  void TearDown() override {
    free_path_index_vector();
    LabelTest::TearDown();
  }
};

std::vector<int64_t> Numbers(NETWORK *net, const std::string &word) {
  int64_t *numbers = word_to_numbers(word.c_str(), net, 1);
  std::vector<int64_t> out;
  if (numbers == nullptr) return {-2};  // refused
  for (int64_t i = 0; i < path_index_count(); i++) out.push_back(numbers[i]);
  EXPECT_EQ(numbers[path_index_count()], -1);
  return out;
}

TEST_F(WordNumbersTest, EdgeCases) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // {a, ab}: the state after a is final.
  NETWORK *a_ab = BuildNetwork(3, {1, 2}, {{0, a, 1}, {1, b, 2}});
  // a:b and b read b; c:0 then a reads a: two paths for the word b.
  // BuildNetwork puts each arc in front of its state's list, so the path
  // order is c:0 a, b, a:b.
  NETWORK *pairs = BuildNetwork(4, {1, 3}, {{0, Pair(a, b), 1}, {0, b, 1}, {0, Pair(c, EPSILON), 2}, {2, a, 3}});
  NETWORK *cyclic = BuildNetwork(1, {0}, {{0, a, 0}});
  struct Case {
    NETWORK *net;
    const char *word;
    std::vector<int64_t> numbers;
    const char *error;  // reported, or null
  };
  const std::vector<Case> cases = {
      {a_ab, "a", {0}, nullptr},
      {a_ab, "ab", {1}, nullptr},
      {a_ab, "b", {}, nullptr},
      {a_ab, "abb", {}, nullptr},
      {a_ab, "", {}, nullptr},
      {pairs, "b", {1, 2}, nullptr},
      {pairs, "a", {0}, nullptr},
      {cyclic, "a", {-2}, "Cannot print paths of a cyclic net."},
  };
  for (const Case &test : cases) {
    errors_seen.clear();
    EXPECT_EQ(Numbers(test.net, test.word), test.numbers) << test.word;
    if (test.error != nullptr) {
      ASSERT_EQ(errors_seen.size(), 1u);
      EXPECT_NE(errors_seen[0].find(test.error), std::string::npos) << errors_seen[0];
    } else {
      EXPECT_TRUE(errors_seen.empty()) << test.word;
    }
  }
  for (NETWORK *net : {a_ab, pairs, cyclic}) free_network(net);
  (void)c;
}

// Every state final, 31 choices of a or b: 2^32 - 1 paths; the last word
// is number 2^32 - 2, and no number above 2^31 wraps (each state's b arc
// comes first).
TEST_F(WordNumbersTest, MoreThan2To31Paths) {
  const uint32_t a = Sym("a"), b = Sym("b");
  std::vector<ArcDef> arcs;
  std::vector<int> finals;
  for (int i = 0; i < 31; i++) arcs.push_back({i, a, i + 1}), arcs.push_back({i, b, i + 1});
  for (int i = 0; i < 32; i++) finals.push_back(i);
  NETWORK *net = BuildNetwork(32, finals, arcs);
  EXPECT_EQ(Numbers(net, std::string(31, 'a')), std::vector<int64_t>{(int64_t{1} << 32) - 2});
  EXPECT_EQ(Numbers(net, std::string(30, 'a').append("b")), std::vector<int64_t>{(int64_t{1} << 32) - 3});
  EXPECT_EQ(Numbers(net, "a"), std::vector<int64_t>{int64_t{1} << 31});
  free_network(net);
}

// Every path's input word, found by a walk of the test's own in path
// order; looked up again, the words give each number 0 to N-1 once.
TEST_F(WordNumbersTest, RandomNetworksNumberEveryPathOnce) {
  const std::vector<uint32_t> labels = {Sym("a"), Sym("b"), Sym("c"), Pair(Sym("a"), Sym("b")),
                                        Pair(Sym("c"), EPSILON), EPSILON};
  const std::map<uint32_t, std::string> names = {{Sym("a"), "a"}, {Sym("b"), "b"}, {Sym("c"), "c"}, {EPSILON, ""}};
  std::mt19937 random(48);
  for (int round = 0; round < 60; round++) {
    const int states = 2 + static_cast<int>(random() % 7);
    std::vector<ArcDef> arcs;
    std::vector<int> finals;
    for (int s = 0; s < states; s++) {
      if (random() % 3 == 0 || s == states - 1) finals.push_back(s);
      for (int to = s + 1; to < states; to++)
        if (random() % 2 == 0) arcs.push_back({s, labels[random() % labels.size()], to});
    }
    NETWORK *net = BuildNetwork(states, finals, arcs);
    if (round % 3 == 2) net = reduce_label_set(net);
    ASSERT_NE(net, nullptr);
    const bool reduce = (net->flags & NET_REDUCED_LABELSET) != 0;
    // The input words of all paths (a set: a word of two paths gives both).
    std::set<std::string> words;
    struct Item {
      STATE *state;
      std::string word;
    };
    std::vector<Item> stack = {{net->start, ""}};
    int64_t paths = 0;
    while (!stack.empty()) {
      Item item = stack.back();
      stack.pop_back();
      if (final_state_p(item.state)) words.insert(item.word), paths++;
      for (ARC *arc = item.state->arcs; arc != nullptr; arc = arc->next) {
        std::vector<uint32_t> members = {arc_label(arc)};
        int32_t count = 0;
        const uint32_t *full = reduce ? match_table_members(net_match_table(net, 1), arc_label(arc), &count) : nullptr;
        if (count > 0) members.assign(full, full + count);
        for (uint32_t label : members) {
          const uint32_t lower = lower_id(label);
          stack.push_back({arc->destination, item.word + names.at(lower)});
        }
      }
    }
    std::map<int64_t, int> seen;
    for (const std::string &word : words)
      for (int64_t n : Numbers(net, word)) seen[n]++;
    ASSERT_EQ(static_cast<int64_t>(seen.size()), paths) << round;
    for (const auto &[n, times] : seen) {
      EXPECT_EQ(times, 1) << round;
      EXPECT_TRUE(n >= 0 && n < paths) << round;
    }
    free_network(net);
  }
}

}  // namespace
