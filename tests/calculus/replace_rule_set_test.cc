// Sets of replacement rules joined by ",,", each rule in its own context:
// every context shape and direction gives the rewrite the rules mean and
// the networks of known size, also where the rules are many.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "calculus/replace.h"
#include "core/label_map.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/replace_reference.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

using replace_test::AnyOf;
using replace_test::AuxInSigma;
using replace_test::MessageLog;
using replace_test::Outputs;
using replace_test::Rules;
using replace_test::Sym;
using replace_test::WithContexts;

class ReplaceRuleSetTest : public CoreTest {};

enum Shape { kLeft, kRight, kBoth, kNone };
const char *const kShapeNames[] = {"left", "right", "both", "none"};
const char *const kDirectionNames[] = {"||", "//", "\\\\", "\\/"};

// Rule i of a set in a shape: upper (a, or its own symbol without
// contexts) -> its own output, in its own left and right contexts.
struct RuleSymbols {
  std::string upper, lower, left, right;
};

RuleSymbols SymbolsOf(Shape shape, int i, bool wide) {
  const std::string n = std::to_string(i);
  if (wide) return {shape == kNone ? "a" + n : "a", "p" + n, "l" + n, "r" + n};
  return {shape == kNone ? std::string(1, "ajkm"[i]) : "a", std::string(1, "pqst"[i]), std::string(1, "bcde"[i]),
          std::string(1, "fghi"[i])};
}

// u_1 -> w_1 DIR l_1 _ r_1 ,, u_2 -> w_2 DIR l_2 _ r_2 ,, ... with the
// contexts of the shape.
NETWORK *CompileSet(Shape shape, int direction, int count, bool wide, int32_t arrow = 0) {
  REPL_STRUCT *record = nullptr;
  for (int i = 0; i < count; i++) {
    const RuleSymbols s = SymbolsOf(shape, i, wide);
    NETWORK *left = shape == kLeft || shape == kBoth ? label_fsm(Sym(s.left)) : nullptr;
    NETWORK *right = shape == kRight || shape == kBoth ? label_fsm(Sym(s.right)) : nullptr;
    REPL_STRUCT *rule =
        WithContexts(Rules({{label_fsm(Sym(s.upper)), label_fsm(Sym(s.lower))}}, arrow), {{left, right}}, direction);
    record = record == nullptr ? rule : merge_repl_structs(record, rule);
  }
  return parallel_replace(record);
}

// What the set writes for the input: uppers, contexts and outputs are
// distinct symbols, so each upper in a rule's contexts (read on either
// side) becomes that rule's output, and an upper in none stays.
std::set<std::string> Expected(Shape shape, int count, const std::vector<std::string> &input) {
  std::set<std::string> outputs{""};
  for (size_t k = 0; k < input.size(); k++) {
    std::set<std::string> choices;
    for (int i = 0; i < count; i++) {
      const RuleSymbols s = SymbolsOf(shape, i, false);
      const bool left = (shape != kLeft && shape != kBoth) || (k > 0 && input[k - 1] == s.left);
      const bool right = (shape != kRight && shape != kBoth) || (k + 1 < input.size() && input[k + 1] == s.right);
      if (input[k] == s.upper && left && right) choices.insert(s.lower);
    }
    if (choices.empty()) choices.insert(input[k]);
    std::set<std::string> next;
    for (const std::string &done : outputs)
      for (const std::string &choice : choices) next.insert(done + choice);
    outputs.swap(next);
  }
  return outputs;
}

TEST_F(ReplaceRuleSetTest, EveryShapeAndDirectionRewritesAsMeant) {
  constexpr int kRules = 4;
  // Sizes of the sets of four rules (states, arcs), the same in every
  // direction.
  const int sizes[][2] = {{5, 50}, {6, 28}, {13, 130}, {1, 9}};
  const std::vector<std::string> alphabet{"a", "j", "b", "c", "e", "f", "g", "i", "p", "x"};
  std::vector<std::vector<std::string>> inputs{{}};
  for (size_t begin = 0, length = 0; length < 3; length++) {
    const size_t end = inputs.size();
    for (size_t i = begin; i < end; i++)
      for (const std::string &symbol : alphabet) {
        std::vector<std::string> longer = inputs[i];
        longer.push_back(symbol);
        inputs.push_back(longer);
      }
    begin = end;
  }
  for (int direction = 0; direction < 4; direction++) {
    for (Shape shape : {kLeft, kRight, kBoth, kNone}) {
      const std::string what = std::string(kShapeNames[shape]) + " " + kDirectionNames[direction];
      const int64_t live = LiveNetworkCells();
      MessageLog log;
      NETWORK *net = CompileSet(shape, direction, kRules, false);
      ASSERT_NE(net, nullptr) << what;
      EXPECT_EQ(net->num_states, sizes[shape][0]) << what;
      EXPECT_EQ(net->num_arcs, sizes[shape][1]) << what;
      EXPECT_EQ(AuxInSigma(net), "") << what;
      EXPECT_TRUE(log.all().empty()) << what << log.Joined();
      int wrong = 0;
      for (const std::vector<std::string> &input : inputs) {
        std::vector<uint32_t> ids;
        std::string spelled;
        for (const std::string &symbol : input) {
          ids.push_back(Sym(symbol));
          spelled += symbol;
        }
        const std::set<std::string> expected = Expected(shape, kRules, input);
        if (Outputs(net, ids) != expected && wrong++ < 3)
          ADD_FAILURE() << what << " on " << spelled << ": " << ::testing::PrintToString(Outputs(net, ids))
                        << " where " << ::testing::PrintToString(expected) << " is meant";
      }
      EXPECT_EQ(wrong, 0) << what;
      free_network(net);
      EXPECT_EQ(LiveNetworkCells(), live) << what;
    }
  }
}

// Many rules: n rules with left contexts only give n + 1 states and
// 2 (n + 1)^2 arcs in every direction; the cost of compiling them once grew
// exponentially with n.
TEST_F(ReplaceRuleSetTest, ManyRulesKeepTheirSize) {
  struct Case {
    Shape shape;
    int direction, rules, states, arcs;
  };
  const Case cases[] = {
      {kLeft, 0, 12, 13, 338}, {kLeft, 0, 30, 31, 1922}, {kLeft, 1, 30, 31, 1922}, {kLeft, 2, 30, 31, 1922},
      {kRight, 0, 20, 22, 124}, {kRight, 1, 20, 22, 124}, {kRight, 2, 20, 22, 124}, {kBoth, 0, 20, 61, 2562},
  };
  for (const Case &c : cases) {
    const std::string what =
        std::to_string(c.rules) + " " + kShapeNames[c.shape] + " " + kDirectionNames[c.direction];
    NETWORK *net = CompileSet(c.shape, c.direction, c.rules, true);
    ASSERT_NE(net, nullptr) << what;
    EXPECT_EQ(net->num_states, c.states) << what;
    EXPECT_EQ(net->num_arcs, c.arcs) << what;
    free_network(net);
  }
}

// Directed rules in one-sided contexts share the bracket of the side
// without a context, so sixteen of them compile at once (each rule's own
// bracket pair took time and memory exponential in the rules) and still
// rewrite in their own contexts, read on either side.
TEST_F(ReplaceRuleSetTest, DirectedSetsInOneSidedContexts) {
  struct Case {
    int32_t arrow;
    Shape shape;
    std::string input;
    std::set<std::string> outputs;
  };
  const Case cases[] = {
      {3, kLeft, "l3 a", {"l3p3"}},          {3, kLeft, "l1 a l15 a a", {"l1p1l15p15a"}},
      {5, kLeft, "a l3 a", {"al3p3"}},       {13, kLeft, "l3 a", {"l3a", "l3p3"}},
      {15, kLeft, "l3 a", {"l3a", "l3p3"}},  {4, kLeft, "l1 a l15 a a", {"l1p1l15p15a"}},
      {3, kRight, "a r3", {"p3r3"}},         {3, kRight, "a a r1 a r15", {"ap1r1p15r15"}},
      {4, kRight, "a a r1 a r15", {"ap1r1p15r15"}}, {6, kRight, "a r3 a", {"p3r3a"}},
      {14, kRight, "a r3", {"ar3", "p3r3"}},
  };
  for (const Case &c : cases) {
    for (int direction : {0, c.shape == kLeft ? 2 : 1}) {
      const std::string what = std::to_string(c.arrow) + " " + kDirectionNames[direction] + " on " + c.input;
      NETWORK *net = CompileSet(c.shape, direction, 16, true, c.arrow);
      ASSERT_NE(net, nullptr) << what;
      EXPECT_EQ(Outputs(net, c.input), c.outputs) << what;
      EXPECT_EQ(AuxInSigma(net), "") << what;
      free_network(net);
    }
  }
}

// Directed rules in contexts on both sides, whichever side each is read
// on: the brackets that no context puts side by side are kept apart, so
// sixteen rules compile at once and rewrite in their own contexts.
TEST_F(ReplaceRuleSetTest, DirectedSetsInBothContexts) {
  for (int32_t arrow : {3, 6}) {
    for (int direction = 0; direction < 4; direction++) {
      const std::string what = std::to_string(arrow) + " " + kDirectionNames[direction];
      NETWORK *net = CompileSet(kBoth, direction, 16, true, arrow);
      ASSERT_NE(net, nullptr) << what;
      EXPECT_EQ(net->num_states, 49) << what;
      EXPECT_EQ(Outputs(net, "l3 a r3 l5 a r5 a r5"), std::set<std::string>{"l3p3r3l5p5r5ar5"}) << what;
      free_network(net);
    }
  }
}

// An upper language of many strings, whose bracketed strings overlap
// wherever a bracket may stand: the unreplaced ones are refused within the
// written strings the cascade makes, which gives the rewrite the rule
// means in every direction and with and without contexts.
TEST_F(ReplaceRuleSetTest, ManyUpperStringsRewriteAsMeant) {
  std::vector<std::string> words;
  uint32_t state = 12345;
  while (words.size() < 24) {
    std::string word;
    for (int k = 0; k < 3 + static_cast<int>(words.size() % 2); k++) {
      state = state * 1103515245u + 12345u;
      word.push_back(static_cast<char>('a' + (state >> 16) % 3));
    }
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  replace_reference::StringSet uppers;
  for (const std::string &word : words) uppers.insert(replace_reference::Chars(word));
  const std::vector<replace_reference::String> inputs = replace_reference::AllStrings({"a", "b", "c"}, 7);
  for (int direction = 0; direction < 4; direction++) {
    for (bool contexts : {true, false}) {
      const std::string what = std::string(kDirectionNames[direction]) + (contexts ? " a _ b" : " _");
      NETWORK *left = contexts ? label_fsm(Sym("a")) : nullptr;
      NETWORK *right = contexts ? label_fsm(Sym("b")) : nullptr;
      NETWORK *net = parallel_replace(WithContexts(Rules({{AnyOf(words), label_fsm(Sym("x"))}}, 0),
                                                   {{left, right}}, direction));
      replace_reference::Rule rule{{{uppers, replace_reference::Set({"x"})}}, 0, direction, {}};
      rule.contexts.push_back(contexts ? replace_reference::Context{replace_reference::Set({"a"}),
                                                                    replace_reference::Set({"b"})}
                                       : replace_reference::Context{});
      int wrong = 0;
      for (const replace_reference::String &input : inputs) {
        std::set<std::string> expected;
        for (const replace_reference::String &output : replace_reference::Rewrite(rule, input))
          expected.insert(replace_reference::Spell(output));
        const std::set<std::string> got = Outputs(net, replace_reference::Spell(input));
        if (got != expected && wrong++ < 3)
          ADD_FAILURE() << what << " on " << replace_reference::Spell(input) << ": "
                        << ::testing::PrintToString(got) << " where " << ::testing::PrintToString(expected)
                        << " is meant";
      }
      EXPECT_EQ(wrong, 0) << what;
      free_network(net);
    }
  }
}

}  // namespace
