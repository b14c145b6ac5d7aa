// Replacement rules without contexts: parallel, optional, two-way,
// directed and insert clauses, checked by applying them to strings.
#include "calculus/replace.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "calculus/crossproduct.h"
#include "calculus/iterate.h"
#include "calculus/reverse.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

using replace_test::AnyOf;
using replace_test::AuxInSigma;
using replace_test::MessageLog;
using replace_test::Outputs;
using replace_test::Plus;
using replace_test::Rules;
using replace_test::Str;
using Set = std::set<std::string>;

class ReplaceTest : public CoreTest {};

NETWORK *cross_pair() { return crossproduct_fsm(Str("a"), Str("b"), 0, 1); }

struct Case {
  std::string name;
  std::function<REPL_STRUCT *()> rule;
  std::vector<std::pair<std::string, Set>> down;  // input, outputs
};

TEST_F(ReplaceTest, RulesWithoutContexts) {
  const std::vector<Case> cases = {
      {"a -> b", [] { return Rules({{Str("a"), Str("b")}}, 0); },
       {{"cac", {"cbc"}}, {"aza", {"bzb"}}, {"", {""}}}},
      {"a (->) b", [] { return Rules({{Str("a"), Str("b")}}, 10); }, {{"cac", {"cac", "cbc"}}}},
      {"a -> b, b -> a", [] { return Rules({{Str("a"), Str("b")}, {Str("b"), Str("a")}}, 0); },
       {{"ab", {"ba"}}, {"abba", {"baab"}}}},
      {"ab -> x", [] { return Rules({{Str("ab"), Str("x")}}, 0); }, {{"aab", {"ax"}}, {"abab", {"xx"}}}},
      {"a -> x ... y", [] { return Rules({{Str("a"), make_insert_clause(Str("x"), Str("y"))}}, 0); },
       {{"a", {"xay"}}, {"bab", {"bxayb"}}}},
      {"a <- b", [] { return Rules({{Str("a"), Str("b")}}, 1); }, {{"a", {"a", "b"}}, {"b", {}}}},
      {"a @-> b", [] { return Rules({{Str("a"), Str("b")}}, 3); }, {{"aaa", {"bbb"}}}},
      {"a+ @-> x", [] { return Rules({{Plus(Str("a")), Str("x")}}, 3); },
       {{"aaa", {"x"}}, {"baab", {"bxb"}}}},
      {"a+ @> x", [] { return Rules({{Plus(Str("a")), Str("x")}}, 5); }, {{"aaa", {"xxx"}}}},
      {"a+ ->@ x", [] { return Rules({{Plus(Str("a")), Str("x")}}, 4); }, {{"aaa", {"x"}}}},
      {"ab | b @-> x", [] { return Rules({{AnyOf({"ab", "b"}), Str("x")}}, 3); }, {{"abb", {"xx"}}}},
      {"ab | ba ->@ x", [] { return Rules({{AnyOf({"ab", "ba"}), Str("x")}}, 4); }, {{"aba", {"ax"}}}},
      {"ab | ba @-> x", [] { return Rules({{AnyOf({"ab", "ba"}), Str("x")}}, 3); }, {{"aba", {"xa"}}}},
      {"a (@->) b", [] { return Rules({{Str("a"), Str("b")}}, 13); }, {{"aa", {"aa", "ab", "ba", "bb"}}}},
      {"a @-> x ... y", [] { return Rules({{Plus(Str("a")), make_insert_clause(Str("x"), Str("y"))}}, 3); },
       {{"baab", {"bxaayb"}}}},
  };
  for (const Case &c : cases) {
    const int64_t live = LiveNetworkCells();
    MessageLog log;
    NETWORK *net = parallel_replace_no_context(c.rule());
    for (const auto &[input, outputs] : c.down) EXPECT_EQ(Outputs(net, input), outputs) << c.name << " on " << input;
    EXPECT_EQ(AuxInSigma(net), "") << c.name;
    EXPECT_TRUE(log.all().empty()) << c.name << log.Joined();
    free_network(net);
    EXPECT_EQ(LiveNetworkCells(), live) << c.name;
  }
}

TEST_F(ReplaceTest, TwoWayGoesThroughOneAuxiliarySymbol) {
  NETWORK *net = parallel_replace_no_context(Rules({{Str("a"), Str("b")}}, 2));
  EXPECT_EQ(Outputs(net, "cac"), Set{"cbc"});
  EXPECT_EQ(Outputs(net, "b"), Set{});
  EXPECT_EQ(AuxInSigma(net), "");
  NETWORK *up = invert_fsm(net, 0);
  EXPECT_EQ(Outputs(up, "cbc"), Set{"cac"});
  free_network(up);
}

TEST_F(ReplaceTest, Refusals) {
  struct Refusal {
    std::string name;
    std::function<REPL_STRUCT *()> rule;
    std::string message;
    bool universal;  // ?* rather than the empty network
  };
  const std::vector<Refusal> cases = {
      {"transducer", [] { return Rules({{cross_pair(), Str("b")}}, 0); },
       "W:Error in parallel replacement: All UPPER, LOWER, LEFT and RIGHT must be simple fsm, and no "
       "transducers.\n.",
       true},
      {"bad arrow", [] { return Rules({{Str("a"), Str("b")}}, -2); },
       "W:Error in parallel replacement: Invalid arrow type.", true},
      {"no arrow", [] { return Rules({{Str("a"), Str("b")}}, REPL_NO_ARROW); },
       "W:Error in parallel replacement: Invalid arrow type.", true},
      {"sorry", [] { return Rules({{Str("a *<<*"), Str("b")}}, 3); },
       "W:*** Sorry. Cannot apply to a net containing: *^^*, or *<<*, or *>>*.", true},
  };
  for (const Refusal &c : cases) {
    const int64_t live = LiveNetworkCells();
    MessageLog log;
    NETWORK *net = parallel_replace_no_context(c.rule());
    ASSERT_EQ(log.all().size(), 1u) << c.name << log.Joined();
    EXPECT_EQ(log.all()[0], c.message) << c.name;
    EXPECT_EQ(Outputs(net, "xyz"), c.universal ? Set{"xyz"} : Set{}) << c.name;
    free_network(net);
    EXPECT_EQ(LiveNetworkCells(), live) << c.name;
  }
}

}  // namespace
