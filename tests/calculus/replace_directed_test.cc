// The directed constraints of the contextual replacement compiler, built
// without anchors, held against the anchored construction they replace
// (tests/calculus/directed_reference.h) on random directed rules: uppers
// whose matches overlap and nest, in mixes of two-sided and one-sided
// contexts over symbols that the uppers also read, with every directed
// arrow and every context direction. Both constraints are built over the
// same compiler state, so that any difference is the constraints' own.
// Rules whose contexts are read on the lower side are also compiled whole
// with their applications chosen among all the valid bracketings, the
// slow way, and held against the compiler's choice within the bracketings
// that the later stages read.
//
// VANTLE_RANDOM_CASES=N in the environment draws N rules instead of the
// default, for longer runs:
//   VANTLE_RANDOM_CASES=3000 build/tests/core_tests --gtest_filter='*DirectedConstraints*'
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "calculus/predicates.h"
#include "calculus/replace.h"
#include "calculus/replace_compiler_internal.h"
#include "calculus/repl_struct.h"
#include "core/network.h"
#include "compilers/regex_input.h"
#include "tests/calculus/directed_reference.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_rule_sets.h"
#include "tests/core/test_support.h"

namespace {

using vantle::replace::contextual::Compiler;

class DirectedConstraintsTest : public CoreTest {};

// One context side: a missing one, or one or two of a, b and x.
struct Side {
  std::string text;  // empty: missing
};

struct Rule {
  std::string upper, lower;
  int arrow = 3;      // the arrow code (see repl_struct.h)
  int direction = 0;  // 0 "||", 1 "//", 2 "\\", 3 "\/"
  std::vector<std::pair<Side, Side>> contexts;
};

std::string Describe(const Rule &rule) {
  static const char *const kDirections[] = {"||", "//", "\\\\", "\\/"};
  std::string out = rule.upper + " " + arrow_name(rule.arrow) + " " + rule.lower + " " + kDirections[rule.direction];
  for (size_t i = 0; i < rule.contexts.size(); i++)
    out += (i ? " , " : " ") + rule.contexts[i].first.text + " _ " + rule.contexts[i].second.text;
  return out;
}

NETWORK *Regex(const std::string &text) {
  NETWORK *net = compile_regex_string(text.c_str());
  EXPECT_NE(net, nullptr) << text;
  return net;
}

// The record of the rule; matched and written operands are the upper and
// lower of a rightward arrow, the other way round of a leftward one.
REPL_STRUCT *RecordOf(const Rule &rule, bool leftward) {
  NETWORK *matched = Regex(rule.upper), *written = Regex(rule.lower);
  REPL_STRUCT *record = leftward ? make_repl_item(written, matched, rule.arrow)
                                 : make_repl_item(matched, written, rule.arrow);
  NV *sides = make_nv(0);
  for (const auto &[left, right] : rule.contexts) {
    nv_push_back(sides, left.text.empty() ? nullptr : Regex(left.text));
    nv_push_back(sides, right.text.empty() ? nullptr : Regex(right.text));
  }
  return add_repl_contexts(record, sides, rule.direction, 0);
}

// The compiler's state as contextual_replace makes it up to the directed
// constraints; false when a rule is refused. The context constraints are
// given in *contexts when asked, else freed.
bool Prepare(Compiler *c, REPL_STRUCT *record, int upward, NETWORK **contexts = nullptr) {
  rule_sets::Start(c, record, upward);
  if (!c->prepare_sides() || !c->prepare_contexts()) return false;
  c->direction = record->direction;
  c->lower_contexts = c->direction != 0;
  NETWORK *lc = c->context_constraint(true);
  NETWORK *rc = c->context_constraint(false);
  c->define_valid(lc, rc);
  c->define_bracketed_uppers();
  if (contexts != nullptr) {
    contexts[0] = lc;
    contexts[1] = rc;
  } else {
    free_network(lc);
    free_network(rc);
  }
  return true;
}

class RuleMaker {
 public:
  RuleMaker(uint32_t seed, int max_contexts) : random_(seed), max_contexts_(max_contexts) {}
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Word() {
    static const char *const kSymbols[] = {"a", "b", "x"};
    std::string out = kSymbols[Pick(3)];
    if (Pick(2)) out += std::string(" ") + kSymbols[Pick(3)];
    return out;
  }
  Rule Make() {
    static const char *const kUppers[] = {"[a a]+", "a+", "[a|b]+ b", "a a", "a (b)", "[a b]+", "a | a a"};
    static const char *const kLowers[] = {"x", "a", "b a", "0"};
    // The directed arrows: rightward, leftward, and their optional forms.
    static const int kArrows[] = {3, 4, 5, 6, 7, 8, 9, -1, 13, 14, 15, 16};
    Rule rule;
    rule.upper = kUppers[Pick(7)];
    rule.lower = kLowers[Pick(4)];
    rule.arrow = kArrows[Pick(12)];
    rule.direction = Pick(4);
    const int count = 1 + Pick(max_contexts_);
    for (int i = 0; i < count; i++) {
      const int shape = Pick(3);  // two-sided, left only, right only
      rule.contexts.push_back({Side{shape == 2 ? "" : Word()}, Side{shape == 1 ? "" : Word()}});
    }
    return rule;
  }

 private:
  std::mt19937 random_;
  int max_contexts_;
};

// The default numbers of random rules are smaller under the sanitizers.
#if defined(VANTLE_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

int CaseCount(int fallback) {
  const char *text = getenv("VANTLE_RANDOM_CASES");
  return text != nullptr && atoi(text) > 0 ? atoi(text) : fallback;
}

// Whether the rule's arrow points left (its record is read upward).
bool Leftward(const Rule &rule) {
  const int plain = rule.arrow == -1 ? -1 : rule.arrow % 10;
  return plain >= 7 || plain == -1;
}

// The whole rule as contextual_replace compiles it, its applications
// chosen among the bracketings that the later stages read or (the slow
// way) among all the valid ones.
NETWORK *CompiledRule(const Rule &rule, bool choice_within_rest) {
  const bool leftward = Leftward(rule);
  REPL_STRUCT *record = RecordOf(rule, leftward);
  Compiler c;
  c.choice_within_rest = choice_within_rest;
  NETWORK *contexts[2] = {nullptr, nullptr};
  const bool prepared = Prepare(&c, record, leftward ? 1 : 0, contexts);
  const uint32_t marker_function = record->marker_function;
  free_repl_struct(record);
  EXPECT_TRUE(prepared) << Describe(rule);
  if (!prepared) return null_fsm();
  return c.finish(c.compose_stages(contexts[0], contexts[1], marker_function), leftward ? 1 : 0);
}

// The rule's directed constraints, made and anchored, over one compiler
// state: the same relation.
void ExpectAgreement(const Rule &rule) {
  const bool leftward = Leftward(rule);
  REPL_STRUCT *record = RecordOf(rule, leftward);
  Compiler c;
  const bool prepared = Prepare(&c, record, leftward ? 1 : 0);
  free_repl_struct(record);
  ASSERT_TRUE(prepared) << Describe(rule);
  NETWORK *made = directed_constraints(c.v, c.left_to_right, c.longest);
  NETWORK *anchored = directed_reference::AnchoredDirectedConstraints(c.v, c.domain, c.left_to_right, c.longest);
  EXPECT_TRUE(equiv_fsm_p(made, anchored)) << Describe(rule) << "\n"
                                           << oracle::SameLanguage(made, anchored, 6).message();
  free_network(made);
  free_network(anchored);
}

TEST_F(DirectedConstraintsTest, RandomRulesAgreeWithTheAnchoredConstruction) {
  RuleMaker maker(20261216, 3);
  const int cases = CaseCount(kSanitized ? 16 : 60);
  for (int k = 0; k < cases; k++) ExpectAgreement(maker.Make());
}

// The shapes that made the anchored construction blow up (those it still
// compiles in a second): two-sided and one-sided contexts that read a.
TEST_F(DirectedConstraintsTest, MixedContextsOverTheUpperAgreeWithTheAnchoredConstruction) {
  const Rule rules[] = {
      {"[a a]+", "x", 5, 0, {{{"a"}, {"a"}}, {{""}, {"b"}}, {{"x a"}, {""}}}},
      {"[a a]+", "a", 5, 0, {{{"a"}, {"a"}}, {{""}, {"b"}}, {{"x a"}, {""}}}},
      {"[a a]+", "x", 5, 0, {{{"a a"}, {"a"}}, {{"b"}, {"b a"}}, {{"a"}, {"c"}}, {{"d"}, {"a"}}}},
  };
  for (const Rule &rule : rules) ExpectAgreement(rule);
}

// Deleting (and writing) directed rules whose contexts, read on the lower
// side, hold the rule's own symbols and the string edges: compiled with
// the applications chosen among the bracketings that the later stages
// read, and the slow way, among all the valid ones. The same relation.
TEST_F(DirectedConstraintsTest, LowerSideContextsAgreeWithTheChoiceAmongAllBracketings) {
  static const char *const kUppers[] = {"[a a]+", "? a", "a+", "a (b)", "[a|b] a"};
  static const char *const kLowers[] = {"0", "0", "x", "[x y]"};
  static const char *const kSides[] = {"", "a", "b", "x", "?", ".#.", "[.#. a]", "[a|b]", "a b", "a a"};
  static const int kArrows[] = {3, 4, 5, 6, 7, 8, 9, -1, 13, 15};
  RuleMaker maker(20261218, 1);
  const int cases = CaseCount(kSanitized ? 12 : 40);
  for (int k = 0; k < cases; k++) {
    Rule rule;
    rule.upper = kUppers[maker.Pick(5)];
    rule.lower = kLowers[maker.Pick(4)];
    rule.arrow = kArrows[maker.Pick(10)];
    rule.direction = 1 + maker.Pick(3);
    const int count = 1 + maker.Pick(4);
    for (int i = 0; i < count; i++) {
      const char *left = kSides[maker.Pick(10)];
      rule.contexts.push_back({Side{left}, Side{kSides[maker.Pick(10)]}});
    }
    NETWORK *made = CompiledRule(rule, true);
    NETWORK *slow = CompiledRule(rule, false);
    EXPECT_TRUE(equiv_fsm_p(made, slow)) << Describe(rule) << "\n" << oracle::SameLanguage(made, slow, 6).message();
    free_network(made);
    free_network(slow);
  }
}

struct SizedRule {
  std::string rule;
  int states, arcs;
};

// Compiles each rule in a child whose address space is capped at cap bytes
// (above what it has mapped already when above_mapped); the child exits 0
// when the network has the expected size.
[[maybe_unused]] void ExpectEachCompilesUnderCap(const std::vector<SizedRule> &cases, rlim_t cap, bool above_mapped) {
  for (const SizedRule &c : cases) {
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      long pages = 0;
      if (FILE *statm = above_mapped ? fopen("/proc/self/statm", "r") : nullptr) {
        if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
        fclose(statm);
      }
      const rlim_t mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
      const rlimit limit = {mapped + cap, mapped + cap};
      setrlimit(RLIMIT_AS, &limit);
      NETWORK *net = compile_regex_string(c.rule.c_str());
      _exit(net != nullptr && net->num_states == c.states && net->num_arcs == c.arcs ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.rule << " status " << status;
  }
}

// Rules whose contexts mix two-sided and one-sided ones and read symbols
// of the upper side: uppers may begin inside one another, and the anchored
// construction tracked a set of places for every anchor not yet matched
// (6.7 GB for the first rule). Each rule is compiled with its address
// space capped at 1 GiB.
TEST_F(DirectedConstraintsTest, MixedContextsOverTheUpperCompileInBoundedMemory) {
#if defined(VANTLE_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#else
  ExpectEachCompilesUnderCap({{"[a a]+ @> a \\/ a _ a , _ b , x a _", 14, 42},
                              {"[a a]+ @> x || a _ a , _ b , x a _", 11, 33},
                              {"[a a]+ @> x || a a _ a , b _ b a , a _ c , d _ a", 27, 106}},
                             1UL << 30, false);
#endif
}

// Many such contexts read on the lower side: the search for uppers begun
// between applications, the filter of longer matches and the check that
// no upper is left unreplaced each looked for every rule's bracketed
// uppers at once, and tracked sets of all their places (366 MB, and 7 GB
// for "->" in sixteen contexts). With 128 MiB each compiles.
TEST_F(DirectedConstraintsTest, ManyLowerSideContextsCompileInBoundedMemory) {
#if defined(VANTLE_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#else
  const char *const contexts[] = {"a _ a",   "_ b",   "x a _", "a a _ b", "b _ b a", "_ a x",   "a x _",  "b a _ b",
                                  "b a _ a c", "_ a a", "a _",   "c _ b a", "x _ a b", "_ c a b", "a c _ a", "c a _ x"};
  auto rule = [&](const std::string &arrow, const std::string &op, int count) {
    std::string out = "[a a]+ " + arrow + " x " + op;
    for (int i = 0; i < count; i++) out += (i > 0 ? " , " : " ") + std::string(contexts[i]);
    return out;
  };
  ExpectEachCompilesUnderCap({{rule("@->", "\\/", 13), 16, 52},
                              {rule("->", "//", 16), 23, 92},
                              {rule("->", "\\/", 16), 23, 90}},
                             128UL << 20, true);
#endif
}

}  // namespace
