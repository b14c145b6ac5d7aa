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
#include "tests/core/test_support.h"

namespace {

using vantle::replace::contextual::Compiler;
namespace contextual = vantle::replace::contextual;

class DeletedAuxTest : public CoreTest {};

// One rule: upper, lower, left and right context (empty: none).
struct Rule {
  const char *upper, *lower, *left, *right;
};

struct Set {
  std::vector<Rule> rules;
  int arrow;  // 0 ->, 1 <-
};

NETWORK *Regex(const char *text) {
  NETWORK *net = compile_regex_string(text);
  EXPECT_NE(net, nullptr) << text;
  return net;
}

// A lower side; "P ... S" is the insert clause of P and S (either may be
// missing).
NETWORK *Lower(const std::string &text) {
  const size_t dots = text.find("...");
  if (dots == std::string::npos) return Regex(text.c_str());
  const std::string prefix = text.substr(0, dots), suffix = text.substr(dots + 3);
  auto side = [](const std::string &part) {
    return part.find_first_not_of(' ') == std::string::npos ? nullptr : Regex(part.c_str());
  };
  return make_insert_clause(side(prefix), side(suffix));
}

// The rules joined by ",,", each in its own context, read in "||".
REPL_STRUCT *RecordOf(const Set &set) {
  REPL_STRUCT *record = nullptr;
  for (const Rule &rule : set.rules) {
    NV *sides = make_nv(0);
    nv_push_back(sides, *rule.left ? Regex(rule.left) : nullptr);
    nv_push_back(sides, *rule.right ? Regex(rule.right) : nullptr);
    REPL_STRUCT *item =
        add_repl_contexts(make_repl_item(Regex(rule.upper), Lower(rule.lower), set.arrow), sides, 0, 0);
    record = record == nullptr ? item : merge_repl_structs(record, item);
  }
  return record;
}

std::string Describe(const Set &set) {
  std::string out = "arrow " + std::to_string(set.arrow) + ":";
  for (const Rule &rule : set.rules)
    out += std::string(" ") + rule.upper + " -> " + rule.lower + " || " + rule.left + " _ " + rule.right + " ,,";
  return out;
}

enum Way { kWalked, kComposedThenDeleted, kDeleters };

// The rule set as contextual_replace compiles it, the last steps taken
// the way given.
NETWORK *Compiled(const Set &set, Way way) {
  REPL_STRUCT *record = RecordOf(set);
  const int upward = set.arrow == 1 ? 1 : 0;
  Compiler c;
  c.deletes_in_place = way != kDeleters;
  c.paths_walked = way == kWalked;
  c.v = RE2N_create_var_stack();
  c.vectors = repl_struct_to_nvv(record, upward, &c.left_ids, &c.right_ids);
  c.n = c.vectors->nvs[contextual::kUpper]->len;
  c.read_arrow(record->arrow);
  c.share_brackets();
  c.define_brackets();
  c.direction = record->direction;
  free_repl_struct(record);
  const bool prepared = c.prepare_sides() && c.prepare_contexts();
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
