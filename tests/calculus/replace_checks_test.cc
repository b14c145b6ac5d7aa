// The bracketed uppers that an obligatory rule set without direction
// refuses unreplaced: each rule's bracket and its run of brackets built as
// one two-state network, held against the concatenation of the bracket and
// the closure of the run's union, alone and within each bracket pair's
// check, over a table of rule sets and random ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calculus/predicates.h"
#include "calculus/replace.h"
#include "calculus/replace_compiler_internal.h"
#include "calculus/repl_struct.h"
#include "compilers/regex_input.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_rule_sets.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

namespace replace = vantle::replace;
namespace contextual = vantle::replace::contextual;
using contextual::Compiler;
using contextual::Ids;

class BracketedUpperTest : public CoreTest {};

// Equal language, alphabet and size; a difference is shown among the
// strings up to length.
void ExpectSame(NETWORK *got, NETWORK *want, const std::string &what, int length) {
  EXPECT_TRUE(equiv_fsm_p(got, want)) << what << "\n" << oracle::SameLanguage(got, want, length).message();
  EXPECT_TRUE(sigma_equal_p(got->sigma, want->sigma)) << what;
  EXPECT_EQ(got->num_states, want->num_states) << what;
  EXPECT_EQ(got->num_arcs, want->num_arcs) << what;
}

// [first run*] or [run* first] through the closure of the run's union.
NETWORK *Concatenated(uint32_t first, const std::vector<uint32_t> &run, bool run_first) {
  NETWORK *closure = replace::star(replace::syms(run.data(), static_cast<int32_t>(run.size())));
  return run_first ? replace::cat({closure, replace::sym(first)}) : replace::cat({replace::sym(first), closure});
}

TEST_F(BracketedUpperTest, DirectRunEqualsClosureOfTheUnion) {
  using replace_test::Sym;
  std::vector<uint32_t> pool;
  for (int i = 0; i < 40; i++) pool.push_back(Sym("*<0-" + std::to_string(i) + "*"));
  std::vector<std::vector<uint32_t>> runs = {{}, {pool[1]}, {pool[1], pool[2]}, {pool[39], pool[3], pool[20]}};
  std::mt19937 random(7);
  for (int c = 0; c < 20; c++) {
    std::vector<uint32_t> run;
    for (size_t k = 1; k < pool.size(); k++)
      if (random() % 3 == 0) run.push_back(pool[k]);
    runs.push_back(run);
  }
  for (const std::vector<uint32_t> &run : runs)
    for (bool run_first : {false, true}) {
      NETWORK *got = replace::with_run(pool[0], run.data(), run.size(), run_first);
      NETWORK *want = Concatenated(pool[0], run, run_first);
      ExpectSame(got, want, "run of " + std::to_string(run.size()) + (run_first ? " first" : " after"), 2);
      free_network(got);
      free_network(want);
    }
}

// One rule: upper, left and right context (empty: none).
struct Rule {
  std::string upper, left, right;
};

// The rule set "upper -> x || left _ right ,, ..." read in direction.
REPL_STRUCT *RecordOf(const std::vector<Rule> &rules, int direction) {
  std::vector<rule_sets::Rule> set;
  for (const Rule &rule : rules) set.push_back({rule.upper, "x", rule.left, rule.right});
  return rule_sets::RecordOf(set, 0, direction);
}

std::string Describe(const std::vector<Rule> &rules, int direction) {
  std::string out = "direction " + std::to_string(direction) + ":";
  for (const Rule &rule : rules) out += " " + rule.upper + " -> x | " + rule.left + " _ " + rule.right + " ,,";
  return out;
}

// Each bracket pair's check as the concatenation of the rule's brackets,
// the closures of its runs (each with the inner symbols) and its body.
std::vector<NETWORK *> ConcatenatedChecks(Compiler *c) {
  Ids inner(contextual::kTag), lefts(contextual::kTag), rights(contextual::kTag);
  for (const char *name : {"<all|>all", "epsilons"}) contextual::var_ids(c->v, name, &inner);
  c->distinct(c->left_ids, &lefts);
  c->distinct(c->right_ids, &rights);
  std::vector<NV *> parts(lefts.size());
  for (NV *&part : parts) part = make_nv(0);
  auto closure = [&](const uint32_t *ids, size_t count) {
    NETWORK *net = replace::star(replace::syms(ids, static_cast<int32_t>(count)));
    for (uint32_t id : inner) replace::sigma_add(net, id);
    return net;
  };
  for (int32_t i = 0; i < c->n; i++) {
    size_t l = 0, r = 0;
    while (lefts[l] != c->left_ids[i]) l++;
    while (rights[r] != c->right_ids[i]) r++;
    NETWORK *body = replace::ignore_list(copy_fsm(c->slot(contextual::kUpper, i)), inner, 1, 2);
    NETWORK *rule = replace::cat({copy_fsm(c->slot(contextual::kLbr, i)),
                                  closure(lefts.data() + l + 1, lefts.size() - l - 1), body,
                                  closure(rights.data(), r), copy_fsm(c->slot(contextual::kRbr, i))});
    replace::sigma_add(rule, c->applied);
    nv_push_back(parts[l], rule);
  }
  std::vector<NETWORK *> checks;
  for (NV *part : parts) {
    checks.push_back(min_fsm(union_fsm(part, 0, 0), 0));
    free_nv_only(part);
  }
  return checks;
}

void ExpectChecksAsConcatenated(const std::vector<Rule> &rules, int direction) {
  Compiler c;
  ASSERT_TRUE(rule_sets::Prepare(&c, RecordOf(rules, direction), 0)) << Describe(rules, direction);
  c.define_bracketed_uppers();
  std::vector<NETWORK *> want = ConcatenatedChecks(&c);
  ASSERT_EQ(c.checks.size(), want.size()) << Describe(rules, direction);
  for (size_t g = 0; g < want.size(); g++) {
    ExpectSame(c.checks[g], want[g], Describe(rules, direction) + " pair " + std::to_string(g), 5);
    free_network(want[g]);
  }
}

TEST_F(BracketedUpperTest, ChecksEqualTheConcatenatedRuns) {
  const std::vector<std::vector<Rule>> sets = {
      {{"a", "l", "r"}},
      {{"a", "l1", "r1"}, {"a", "l2", "r2"}, {"a", "l3", "r3"}},
      {{"a", "l", "r"}, {"b", "l", "r"}, {"a", "l", "s"}},  // shared brackets
      {{"?", "", "r"}, {"a b", "l", ""}, {"[a|0]", ".#.", "?"}},
      {{"[a b]+", "l", "l"}, {"0", "", ""}, {"a", "r", "l"}},
  };
  for (const std::vector<Rule> &rules : sets)
    for (int direction = 0; direction < 4; direction++) ExpectChecksAsConcatenated(rules, direction);
  const char *const uppers[] = {"a", "b", "a b", "?", "[a|b]+", "(a)"};
  const char *const contexts[] = {"", "l", "r", "a", ".#.", "l r", "?"};
  std::mt19937 random(11);
  for (int c = 0; c < 12; c++) {
    std::vector<Rule> rules;
    const int n = 2 + static_cast<int>(random() % 6);
    for (int i = 0; i < n; i++) rules.push_back({uppers[random() % 6], contexts[random() % 7], contexts[random() % 7]});
    ExpectChecksAsConcatenated(rules, static_cast<int>(random() % 4));
  }
}

}  // namespace
