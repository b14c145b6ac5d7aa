// The right context constraint of the contextual replacement compiler,
// read forward (each bracket's context after it), held against the one
// built on the strings turned round and turned back, over one table of
// rule sets: contexts at the string edge, of any symbol, empty, of several
// symbols, sharing a bracket, reading the rules' own symbols, under every
// context direction, for plain, optional and directed arrows, and with
// uppers and lowers that use the epsilon markers. Each constraint is made
// for every rule, for those whose contexts hold everywhere and for the
// others; the whole rule set is compiled both ways as well. Rules with
// equivalent contexts share a bracket however the contexts are written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/predicates.h"
#include "calculus/replace.h"
#include "calculus/replace_compiler_internal.h"
#include "calculus/repl_struct.h"
#include "compilers/regex_input.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_rule_sets.h"
#include "tests/core/test_support.h"

namespace {

using vantle::replace::contextual::Compiler;
namespace contextual = vantle::replace::contextual;

class RightContextConstraintTest : public CoreTest {};

using rule_sets::Describe;
using rule_sets::RecordOf;
using rule_sets::Rule;

struct Set {
  std::vector<Rule> rules;
  int arrow;      // the arrow code (see repl_struct.h): 0 ->, 10 (->), 3 @->, 4 ->@
  int direction;  // 0 "||", 1 "//", 2 "\\", 3 "\/"
};

std::string Describe(const Set &set) { return Describe(set.rules, set.arrow, set.direction); }

// The compiler's state up to the context constraints, the right one read
// forward or turned round.
bool Prepare(Compiler *c, const Set &set, bool forward) {
  c->right_forward = forward;
  if (!rule_sets::Prepare(c, RecordOf(set.rules, set.arrow, set.direction), 0)) return false;
  c->lower_contexts = c->direction != 0;
  return true;
}

NETWORK *Compiled(const Set &set, bool forward) {
  Compiler c;
  if (!Prepare(&c, set, forward)) return null_fsm();
  NETWORK *lc = c.context_constraint(true);
  NETWORK *rc = c.context_constraint(false);
  if (c.directed) c.define_valid(lc, rc);
  c.define_bracketed_uppers();
  return c.finish(c.compose_stages(lc, rc, 0), 0);
}

TEST_F(RightContextConstraintTest, ForwardEqualsTurnedRound) {
  const std::vector<Rule> edges = {{"a", "x", "", ".#."}, {"a", "y", "b", "a .#."}, {"b", "x", "", "[.#. | b]"}};
  const std::vector<Rule> any = {{"a", "x", "", "?"}, {"a", "y", "", "? b"}, {"b", "a", "a", "\\a"}};
  const std::vector<Rule> empty = {{"a", "x", "", ""}, {"a", "y", "", "(b)"}, {"b", "x", "a", "b*"}};
  const std::vector<Rule> longer = {{"a", "x", "", "a b"}, {"a", "y", "", "[b a]+"}, {"b", "x", "", "a ?* b"}};
  const std::vector<Rule> shared = {{"a", "x", "b", "b a"}, {"b", "y", "a", "b a"}, {"a", "y", "", "b"}};
  const std::vector<Rule> markers = {{"a|0", "x", "", "b"}, {"[a b]+", "0", "", "a"}, {"b", "x y", "a", "a"}};
  const std::vector<Set> sets = {
      {edges, 0, 0}, {edges, 0, 1},  {edges, 3, 2},  {any, 0, 0},     {any, 10, 3},   {any, 4, 1},
      {empty, 0, 0}, {empty, 0, 2},  {empty, 3, 3},  {longer, 0, 0},  {longer, 0, 1}, {longer, 4, 0},
      {shared, 0, 0}, {shared, 3, 1}, {markers, 0, 0}, {markers, 10, 2}, {markers, 3, 0},
  };
  for (const Set &set : sets) {
    for (int select : {contextual::kAllContexts, contextual::kEverywhere, contextual::kSomewhere}) {
      Compiler forward, turned;
      ASSERT_TRUE(Prepare(&forward, set, true)) << Describe(set);
      ASSERT_TRUE(Prepare(&turned, set, false)) << Describe(set);
      NETWORK *a = forward.context_constraint(false, select);
      NETWORK *b = turned.context_constraint(false, select);
      EXPECT_TRUE(equiv_fsm_p(a, b)) << Describe(set) << " select " << select << "\n"
                                     << oracle::SameLanguage(a, b, 6).message();
      free_network(a);
      free_network(b);
    }
    NETWORK *a = Compiled(set, true), *b = Compiled(set, false);
    EXPECT_TRUE(equiv_fsm_p(a, b)) << Describe(set) << "\n" << oracle::SameLanguage(a, b, 6).message();
    free_network(a);
    free_network(b);
  }
}

// Two rules whose right (and left) contexts are the ones given: whether
// they share the bracket of each side.
TEST_F(RightContextConstraintTest, EquivalentContextsShareABracket) {
  struct Pair {
    const char *first, *second;
    bool shared;
  };
  const Pair pairs[] = {
      {"a", "a", true},          {"[a|b]", "[b|a|b]", true}, {"?", "[? | a]", true},  {"\\a", "[? - a]", true},
      {"a b*", "a | a b+", true}, {"a", "b", false},          {"a", "[a|b]", false},   {"?", "\\a", false},
      {"a*", "a+", false},        {"a b", "a a", false},       {".#.", ".#.", true},    {"(a)", "a*", false},
  };
  for (const Pair &pair : pairs) {
    const Set set = {{{"x", "y", pair.first, pair.first}, {"x", "z", pair.second, pair.second}}, 0, 0};
    REPL_STRUCT *record = RecordOf(set.rules, set.arrow, set.direction);
    Compiler c;
    c.v = RE2N_create_var_stack();
    c.vectors = repl_struct_to_nvv(record, 0, &c.left_ids, &c.right_ids);
    c.n = c.vectors->nvs[contextual::kUpper]->len;
    free_repl_struct(record);
    c.share_brackets();
    EXPECT_EQ(c.right_ids[0] == c.right_ids[1], pair.shared) << pair.first << " , " << pair.second;
    EXPECT_EQ(c.left_ids[0] == c.left_ids[1], pair.shared) << pair.first << " , " << pair.second;
  }
}

}  // namespace
