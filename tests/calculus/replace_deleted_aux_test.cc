// The last steps of an obligatory rule set without direction read in
// "||": the paths of the cascade whose written strings pass the checks,
// kept by a walk of its lower side or by composing it with the written
// strings kept, and their auxiliary symbols and applied mark written
// nothing in place, held against the composition of the cascade, the
// written strings kept and the deleters, over one table of rule sets: contexts at the string edge, of any symbol, empty, of several
// symbols, sharing a bracket, reading the rules' own symbols; uppers and
// lowers that use the epsilon markers, an insert clause, rules read
// downward and upward. The same network, state for state and arc for arc.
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

class DeletedAuxTest : public CoreTest {};

using rule_sets::Rule;

struct Set {
  std::vector<Rule> rules;
  int arrow;  // 0 ->, 1 <-
};

std::string Describe(const Set &set) { return rule_sets::Describe(set.rules, set.arrow, 0); }

enum Way { kWalked, kComposedThenDeleted, kDeleters };

// The rule set as contextual_replace compiles it, the last steps taken
// the way given.
NETWORK *Compiled(const Set &set, Way way) {
  const int upward = set.arrow == 1 ? 1 : 0;
  Compiler c;
  c.deletes_in_place = way != kDeleters;
  c.paths_walked = way == kWalked;
  const bool prepared = rule_sets::Prepare(&c, rule_sets::RecordOf(set.rules, set.arrow, 0), upward);
  EXPECT_TRUE(prepared) << Describe(set);
  if (!prepared) return null_fsm();
  NETWORK *lc = c.context_constraint(true);
  NETWORK *rc = c.context_constraint(false);
  c.define_bracketed_uppers();
  return c.finish(c.compose_stages(lc, rc, 0), upward);
}

TEST_F(DeletedAuxTest, InPlaceEqualsComposedDeleters) {
  const std::vector<Rule> edges = {{"a", "x", "", ".#."}, {"a", "y", ".#.", "b"}, {"b", "x", ".#. a", ""}};
  const std::vector<Rule> any = {{"a", "x", "?", ""}, {"a", "y", "", "? b"}, {"b", "a", "\\a", "a"}};
  const std::vector<Rule> empty = {{"a", "x", "", ""}, {"a", "y", "(b)", ""}, {"b", "x", "a", "b*"}};
  const std::vector<Rule> longer = {{"a", "x", "a b", "b a"}, {"a b", "y", "", "[b a]+"}, {"b", "x", "a ?* b", ""}};
  const std::vector<Rule> shared = {{"a", "x", "b", "b a"}, {"b", "y", "b", "b a"}, {"a", "y", "", "b"}};
  const std::vector<Rule> markers = {{"a|0", "x", "", "b"}, {"[a b]+", "0", "", "a"}, {"b", "x y", "a", "a"}};
  const std::vector<Rule> inserts = {{"a", "x ... y", "b", ""}, {"b", "[x|y] ...", "", "a"}};
  const std::vector<Rule> own = {{"a", "p1", "l1", "r1"}, {"a", "p2", "l2", "r2"}, {"a", "p3", "l3", "r3"}};
  const std::vector<Set> sets = {
      {edges, 0},   {edges, 1},  {any, 0},     {any, 1},     {empty, 0}, {longer, 0}, {longer, 1},
      {shared, 0},  {markers, 0}, {markers, 1}, {inserts, 0}, {own, 0},   {own, 1},
  };
  for (const Set &set : sets) {
    NETWORK *composed = Compiled(set, kDeleters);
    for (Way way : {kWalked, kComposedThenDeleted}) {
      NETWORK *made = Compiled(set, way);
      EXPECT_TRUE(equiv_fsm_p(made, composed)) << Describe(set) << " way " << way << "\n"
                                               << oracle::SameLanguage(made, composed, 6).message();
      EXPECT_EQ(made->num_states, composed->num_states) << Describe(set) << " way " << way;
      EXPECT_EQ(made->num_arcs, composed->num_arcs) << Describe(set) << " way " << way;
      free_network(made);
    }
    free_network(composed);
  }
}

}  // namespace
