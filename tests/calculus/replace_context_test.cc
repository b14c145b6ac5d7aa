// Replacement rules with contexts: directions, string edges, insert
// clauses, shared brackets, directed arrows and refusals.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "calculus/crossproduct.h"
#include "calculus/iterate.h"
#include "calculus/replace.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "core/label_map.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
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
using replace_test::WithContexts;
using Set = std::set<std::string>;

class ReplaceContextTest : public CoreTest {};

// The string edge, written .#. in the case names.
NETWORK *Edge() { return label_fsm(BOUNDARY_SYMBOL); }

// Any one symbol but the one named.
NETWORK *AnyBut(const std::string &name) { return minus_fsm(label_fsm(OTHER), Str(name), 0, 0, 1); }

// The record of the rules upper_i arrow lower_i in the contexts (left_i,
// right_i; null for none) with the direction.
REPL_STRUCT *Rule(const std::vector<std::pair<NETWORK *, NETWORK *>> &pairs, int32_t arrow,
                  const std::vector<std::pair<NETWORK *, NETWORK *>> &contexts, int32_t direction = 0) {
  // The pairs are joined into one record first, and the contexts are then attached to the whole
  // record, so each context applies to each pair.
  return WithContexts(Rules(pairs, arrow), contexts, direction);
}

struct Case {
  std::string name;
  // A function rather than a finished record, so that the networks are built inside the loop,
  // after the live cells have been counted.
  std::function<REPL_STRUCT *()> rule;
  // The outputs are the complete set for that input: an extra output fails the test just as a
  // missing one does.
  std::vector<std::pair<std::string, Set>> down;  // input, outputs
};

// Leftward rules are also tested from upper to lower. For b <- a after c, a lower a in context
// must come from b, but a lower b may still come from b, so cb gives both ca and cb.
TEST_F(ReplaceContextTest, RulesWithContexts) {
  // The direction decides which side a context is read on. For a -> b after b, input baa gives bba
  // with direction 0, since the second a follows an a on the upper side, but bbb with direction 1,
  // which reads the left context on the lower side. Direction 2 does the same for the right
  // context, turning aab into bbb. Direction 3 reads both on the lower side, so in baab the two
  // a's depend on each other: changing both or neither is consistent, changing one is not, which
  // leaves baab and bbbb.
  const std::vector<Case> cases = {
      {"a -> b || c _ d", [] { return Rule({{Str("a"), Str("b")}}, 0, {{Str("c"), Str("d")}}); },
       {{"cad", {"cbd"}}, {"cab", {"cab"}}, {"ad", {"ad"}}, {"zig", {"zig"}}, {"cadcad", {"cbdcbd"}}}},
      {"a -> b || .#. _", [] { return Rule({{Str("a"), Str("b")}}, 0, {{Edge(), nullptr}}); },
       {{"ab", {"bb"}}, {"ba", {"ba"}}, {"aa", {"ba"}}}},
      {"a -> b || _ .#.", [] { return Rule({{Str("a"), Str("b")}}, 0, {{nullptr, Edge()}}); },
       {{"aa", {"ab"}}, {"ab", {"ab"}}}},
      {"a -> b || .#. c _", [] { return Rule({{Str("a"), Str("b")}}, 0, {{replace_test::Str("c"), nullptr}}); },
       {{"ca", {"cb"}}}},
      {"a -> b, c -> d || e _ f",
       [] { return Rule({{Str("a"), Str("b")}, {Str("c"), Str("d")}}, 0, {{Str("e"), Str("f")}}); },
       {{"eaf", {"ebf"}}, {"ecf", {"edf"}}, {"eacf", {"eacf"}}, {"af", {"af"}}}},
      {"a -> b, c -> d || e _ f, x _ y",
       [] {
         // Two pairs with two contexts make four rules, so a and c are each rewritten in either
         // context. The sides of different contexts must not mix: in eay the left side comes from
         // the first and the right side from the second, and the a stays.
         return Rule({{Str("a"), Str("b")}, {Str("c"), Str("d")}}, 0, {{Str("e"), Str("f")}, {Str("x"), Str("y")}});
       },
       {{"eafxcy", {"ebfxdy"}}, {"eay", {"eay"}}}},
      {"a -> b ... c || x _ y",
       [] { return Rule({{Str("a"), make_insert_clause(Str("b"), Str("c"))}}, 0, {{Str("x"), Str("y")}}); },
       {{"xay", {"xbacy"}}, {"ay", {"ay"}}}},
      {"a (->) b || c _", [] { return Rule({{Str("a"), Str("b")}}, 10, {{Str("c"), nullptr}}); },
       {{"cac", {"cac", "cbc"}}, {"aa", {"aa"}}}},
      {"a -> b || b _", [] { return Rule({{Str("a"), Str("b")}}, 0, {{Str("b"), nullptr}}, 0); },
       {{"baa", {"bba"}}}},
      {"a -> b // b _", [] { return Rule({{Str("a"), Str("b")}}, 0, {{Str("b"), nullptr}}, 1); },
       {{"baa", {"bbb"}}}},
      {"a -> b || _ b", [] { return Rule({{Str("a"), Str("b")}}, 0, {{nullptr, Str("b")}}, 0); },
       {{"aab", {"abb"}}}},
      {"a -> b \\\\ _ b", [] { return Rule({{Str("a"), Str("b")}}, 0, {{nullptr, Str("b")}}, 2); },
       {{"aab", {"bbb"}}}},
      {"a -> b \\/ b _ b", [] { return Rule({{Str("a"), Str("b")}}, 0, {{Str("b"), Str("b")}}, 3); },
       {{"bab", {"bbb"}}, {"baab", {"baab", "bbbb"}}}},
      {"a+ @-> x || c _ d", [] { return Rule({{Plus(Str("a")), Str("x")}}, 3, {{Str("c"), Str("d")}}); },
       {{"caad", {"cxd"}}, {"caa", {"caa"}}}},
      {"a @> cb || _ c, _ bb",
       [] { return Rule({{Str("a"), Str("cb")}}, 5, {{nullptr, Str("c")}, {nullptr, Str("bb")}}); },
       {{"abb", {"cbbb"}}, {"ac", {"cbc"}}, {"ab", {"ab"}}}},
      {"a+ @> x || c _", [] { return Rule({{Plus(Str("a")), Str("x")}}, 5, {{Str("c"), nullptr}}); },
       {{"caa", {"cxa"}}}},
      {"a+ ->@ x || _ d", [] { return Rule({{Plus(Str("a")), Str("x")}}, 4, {{nullptr, Str("d")}}); },
       {{"aad", {"xd"}}}},
      // Several pairs, one matched string a prefix (suffix) of another: the
      // shortest match in context wins.
      {"a @> x, a a @> y || _ a",
       [] { return Rule({{Str("a"), Str("x")}, {Str("aa"), Str("y")}}, 5, {{nullptr, Str("a")}}); },
       {{"aaa", {"xxa"}}, {"aa", {"xa"}}}},
      {"a >@ x, a a >@ y || _ a",
       [] { return Rule({{Str("a"), Str("x")}, {Str("aa"), Str("y")}}, 6, {{nullptr, Str("a")}}); },
       {{"aaa", {"xxa"}}, {"aab", {"xab"}}}},
      {"a a @> y, a @> x || b _",
       [] { return Rule({{Str("aa"), Str("y")}, {Str("a"), Str("x")}}, 5, {{Str("b"), nullptr}}); },
       {{"baa", {"bxa"}}}},
      {"b <- a || c _", [] { return Rule({{Str("b"), Str("a")}}, 1, {{Str("c"), nullptr}}); },
       {{"cb", {"ca", "cb"}}, {"b", {"b"}}}},
      {"a <-> b || c _ d", [] { return Rule({{Str("a"), Str("b")}}, 2, {{Str("c"), Str("d")}}); },
       {{"cad", {"cbd"}}, {"ad", {"ad"}}}},
      // Contexts that others make redundant, or that join: the rule holds
      // where any of them does, no more.
      {"a -> x || \\c _ , ? _",
       [] { return Rule({{Str("a"), Str("x")}}, 0, {{AnyBut("c"), nullptr}, {label_fsm(OTHER), nullptr}}); },
       {{"ca", {"cx"}}, {"ba", {"bx"}}, {"a", {"a"}}}},
      {"a -> x || ? _ , \\c _",
       [] { return Rule({{Str("a"), Str("x")}}, 0, {{label_fsm(OTHER), nullptr}, {AnyBut("c"), nullptr}}); },
       {{"ca", {"cx"}}, {"a", {"a"}}}},
      {"a -> x || .#. _ , ? _",
       [] { return Rule({{Str("a"), Str("x")}}, 0, {{Edge(), nullptr}, {label_fsm(OTHER), nullptr}}); },
       {{"a", {"x"}}, {"ba", {"bx"}}, {"aa", {"xx"}}}},
      {"a -> x || b _ c , b _ d , c _",
       [] {
         // The first two contexts share the left side b and can be joined over c and d, but the
         // third must stay apart. Thus cab changes because c needs nothing on its right, while bab
         // has neither c nor d after the a, and dac has neither b nor c before it.
         return Rule({{Str("a"), Str("x")}}, 0, {{Str("b"), Str("c")}, {Str("b"), Str("d")}, {Str("c"), nullptr}});
       },
       {{"bac", {"bxc"}}, {"bad", {"bxd"}}, {"bab", {"bab"}}, {"cab", {"cxb"}}, {"dac", {"dac"}}}},
      {"a+ @-> x \\/ _ , c _ d",
       [] { return Rule({{Plus(Str("a")), Str("x")}}, 3, {{nullptr, nullptr}, {Str("c"), Str("d")}}, 3); },
       {{"caad", {"cxd"}}, {"aab", {"xb"}}}},
  };
  for (const Case &c : cases) {
    const int64_t live = LiveNetworkCells();
    MessageLog log;
    // The compilation consumes the record, so only the resulting network is freed here, and the
    // cell count must then be back at its starting value.
    NETWORK *net = parallel_replace(c.rule());
    for (const auto &[input, outputs] : c.down) EXPECT_EQ(Outputs(net, input), outputs) << c.name << " on " << input;
    // An empty result means that no auxiliary symbol of the compiler is left in the network's
    // alphabet.
    EXPECT_EQ(AuxInSigma(net), "") << c.name;
    EXPECT_TRUE(log.all().empty()) << c.name << log.Joined();
    free_network(net);
    EXPECT_EQ(LiveNetworkCells(), live) << c.name;
  }
}

// The rules a record is reduced to: those another makes redundant left
// out, those with one side's contexts alike joined; none for a two-way
// rule with an empty side (whose relation the rules it is written as
// shape) or a rule holding the insert marker.
TEST_F(ReplaceContextTest, RedundantRulesAreLeftOutOrJoined) {
  struct Reduction {
    std::string name;
    std::function<REPL_STRUCT *()> rule;
    // The number of upper, lower, left and right quadruples still in the record after the
    // reduction.
    int32_t rules_left;
  };
  // The context c _ covers dc _ e, because whatever ends in dc ends in c and no right side is
  // asked for, so one rule remains. With c _ d and c _ e the left sides agree and the right ones
  // are joined. With c _ d and e _ f both sides differ, and joining them would also admit c _ f,
  // so two remain. Equal contexts aren't enough either: a -> b and a -> c have different lowers
  // and both stay.
  const std::vector<Reduction> cases = {
      {"a -> b || c _ , d c _ e",
       [] { return Rule({{Str("a"), Str("b")}}, 0, {{Str("c"), nullptr}, {Str("dc"), Str("e")}}); }, 1},
      {"a -> b || c _ d , c _ e",
       [] { return Rule({{Str("a"), Str("b")}}, 0, {{Str("c"), Str("d")}, {Str("c"), Str("e")}}); }, 1},
      {"a -> b || c _ d , e _ f",
       [] { return Rule({{Str("a"), Str("b")}}, 0, {{Str("c"), Str("d")}, {Str("e"), Str("f")}}); }, 2},
      // "?" stands for no edge.
      {"a -> b || ? _ c , .#. _ c d",
       [] { return Rule({{Str("a"), Str("b")}}, 0, {{label_fsm(OTHER), Str("c")}, {Edge(), Str("cd")}}); }, 2},
      {"a -> b || ? _ c , .#. _ c",
       [] { return Rule({{Str("a"), Str("b")}}, 0, {{label_fsm(OTHER), Str("c")}, {Edge(), Str("c")}}); }, 1},
      {"a -> b , a -> c || _",
       [] { return Rule({{Str("a"), Str("b")}, {Str("a"), Str("c")}}, 0, {{nullptr, nullptr}}); }, 2},
      {"a a <-> 0 || a a _ , x _",
       [] { return Rule({{Str("aa"), label_fsm(EPSILON)}}, 2, {{Str("aa"), nullptr}, {Str("x"), nullptr}}); }, 2},
      {"a a <-> b || a a _ , x _",
       [] { return Rule({{Str("aa"), Str("b")}}, 2, {{Str("aa"), nullptr}, {Str("x"), nullptr}}); }, 1},
      {"a -> b ... || c _ , c _ d",
       [] { return Rule({{Str("a"), make_insert_clause(Str("b"), nullptr)}},
                    0, {{Str("c"), nullptr}, {Str("c"), Str("d")}}); }, 2},
  };
  for (const Reduction &c : cases) {
    const int64_t live = LiveNetworkCells();
    REPL_STRUCT *record = c.rule();
    // The reduction changes the record in place and leaves it with the caller. It must itself free
    // the networks of the rules it removes or joins, since free_repl_struct below reaches only
    // those still in the record.
    vantle::replace::drop_subsumed_rules(record);
    EXPECT_EQ(record->nets->len / 4, c.rules_left) << c.name;
    free_repl_struct(record);
    EXPECT_EQ(LiveNetworkCells(), live) << c.name;
  }
}

}  // namespace
