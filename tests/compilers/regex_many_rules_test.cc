// Many rules with contexts joined by ",,", each with symbols of its own:
// the compilation must stay small (it once grew with every subset of the
// rules), and each rule must still apply only in its own contexts.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/calculus/replace_test_util.h"
#include "tests/compilers/regex_test_util.h"

namespace {

class RegexManyRulesTest : public regex_test::RegexTest {};

std::string Own(char letter, int i) { return std::string(1, letter) + std::to_string(i); }

// The symbols of a space-separated text.
std::vector<uint32_t> Input(const std::string &text) {
  std::vector<uint32_t> ids;
  std::istringstream words(text);
  for (std::string word; words >> word;) ids.push_back(replace_test::Sym(word));
  return ids;
}

struct Expected {
  std::string input;
  std::string output;  // the symbols' names joined
};

TEST_F(RegexManyRulesTest, EachRuleAppliesInItsOwnContexts) {
  const int n = 30;
  std::string contextual, directed;
  for (int i = 1; i <= n; i++) {
    const std::string sep = i > 1 ? " ,, " : "";
    contextual += sep + Own('a', i) + " -> " + Own('b', i) + " || " + Own('l', i) + " _ " + Own('r', i);
    directed += sep + Own('a', i) + " " + Own('b', i) + "+ @-> " + Own('r', i) + " || " + Own('l', i) + " _ " +
                Own('r', i);
  }
  struct Case {
    std::string text;
    int states;  // of the minimal result
    std::vector<Expected> down;
  };
  const std::vector<Case> cases = {
      {contextual + " ;",
       3 * n + 1,
       {{"l7 a7 r7", "l7b7r7"},
        {"l7 a7 r8", "l7a7r8"},
        {"l1 a2 r2", "l1a2r2"},
        {"l3 a3 r3 l30 a30 r30", "l3b3r3l30b30r30"},
        {"l5 a5 r5 a5 r5", "l5b5r5a5r5"},
        {"a9 l9 a9 r9 r9", "a9l9b9r9r9"}}},
      {directed + " ;",
       5 * n + 1,
       {{"l3 a3 b3 b3 r3", "l3r3r3"},
        {"l3 a3 b3 b3 b3", "l3a3b3b3b3"},
        {"l3 a4 b4 r4", "l3a4b4r4"},
        {"l12 a12 b12 r12 l29 a29 b29 b29 r29", "l12r12r12l29r29r29"},
        {"l2 a2 b2 a2 b2 r2", "l2a2b2a2b2r2"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    symbol_nets::NetPtr net = Compile(c.text);
    ASSERT_NE(net.get(), nullptr);
    EXPECT_EQ(net->num_states, c.states);
    for (const Expected &e : c.down)
      EXPECT_EQ(replace_test::Outputs(net.get(), Input(e.input)), std::set<std::string>{e.output}) << e.input;
  }
}

}  // namespace
