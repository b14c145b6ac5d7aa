// Seeded differential test of the rule compiler: random small grammars
// against a brute-force reference that matches the rules' expressions
// directly on every pair string up to a length, each rule on its own and,
// intersected into one, all of them at once. The normal run tries 300
// grammars on strings of up to 4 pairs; TWOL_REFERENCE_GRAMMARS=N opts in
// to N grammars on strings of up to 5 pairs.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/label_map.h"
#include "core/network.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_components.h"
#include "lib/twolevel/rule_install.h"
#include "lib/twolevel/rule_tests.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// A context side: elements (each a pair name; "?" any pair; "\\x" or
// "[? - x]" any pair but x) and whether it is anchored at the string edge
// by .#.
struct Side {
  std::vector<std::string> elements;
  bool anchored = false;
};

struct RefRule {
  std::vector<std::string> center;  // pair names; several only under => and /<=
  int op;                           // ARROW_*
  std::vector<std::pair<Side, Side>> contexts;
};

using Word = std::vector<std::string>;  // pair names

bool upper_is(const std::string &pair, const std::string &symbol) {
  const size_t colon = pair.find(':');
  return (colon == std::string::npos ? pair : pair.substr(0, colon)) == symbol;
}
std::string upper_of(const std::string &pair) {
  const size_t colon = pair.find(':');
  return colon == std::string::npos ? pair : pair.substr(0, colon);
}

bool element_matches(const std::string &element, const std::string &pair) {
  if (element == "?") return true;
  if (element[0] == '\\') return pair != element.substr(1);
  if (element.rfind("[? - ", 0) == 0) return pair != element.substr(5, element.size() - 6);
  return element == pair;
}

// w[..i) ends in a string of the left side.
bool left_holds(const Side &side, const Word &w, size_t i) {
  const size_t n = side.elements.size();
  if (n > i) return false;
  if (side.anchored && i != n) return false;
  for (size_t k = 0; k < n; k++)
    if (!element_matches(side.elements[k], w[i - n + k])) return false;
  return true;
}
// w[j..] begins with a string of the right side.
bool right_holds(const Side &side, const Word &w, size_t j) {
  const size_t n = side.elements.size();
  if (j + n > w.size()) return false;
  if (side.anchored && j + n != w.size()) return false;
  for (size_t k = 0; k < n; k++)
    if (!element_matches(side.elements[k], w[j + k])) return false;
  return true;
}

bool some_context_holds(const RefRule &rule, const Word &w, size_t i, size_t j) {
  for (const auto &[left, right] : rule.contexts)
    if (left_holds(left, w, i) && right_holds(right, w, j)) return true;
  return false;
}

// The center occurs in w at i.
bool center_at(const RefRule &rule, const Word &w, size_t i) {
  if (i + rule.center.size() > w.size()) return false;
  for (size_t k = 0; k < rule.center.size(); k++)
    if (w[i + k] != rule.center[k]) return false;
  return true;
}

bool reference_accepts(const RefRule &rule, const std::vector<std::string> &feasible, const Word &w) {
  const size_t n = w.size();
  const size_t m = rule.center.size();
  if (rule.op == ARROW_RIGHT || rule.op == ARROW_BOTH) {
    // Every occurrence of the center stands in at least one context.
    for (size_t i = 0; i < n; i++)
      if (center_at(rule, w, i) && !some_context_holds(rule, w, i, i + m)) return false;
  }
  if (rule.op == ARROW_EXCLUDE) {
    for (size_t i = 0; i < n; i++)
      if (center_at(rule, w, i) && some_context_holds(rule, w, i, i + m)) return false;
  }
  if (rule.op == ARROW_LEFT || rule.op == ARROW_BOTH) {
    const std::string &center = rule.center[0];
    const std::string lexical = upper_of(center);
    std::vector<std::string> alternatives;
    for (const std::string &p : feasible)
      if (p != center && upper_is(p, lexical)) alternatives.push_back(p);
    if (lexical == "0") {
      // An insertion center: no insertion, or any other insertion pair, is
      // an alternative. Beside an empty context side the pair next to the
      // alternative must not be the center itself, and the other side must
      // not meet the string's edge.
      for (const auto &[left, right] : rule.contexts) {
        const bool left_empty = left.elements.empty() && !left.anchored;
        const bool right_empty = right.elements.empty() && !right.anchored;
        for (size_t i = 0; i <= n; i++) {
          std::vector<size_t> ends = {i};
          for (const std::string &a : alternatives)
            if (i < n && w[i] == a) ends.push_back(i + 1);
          for (size_t j : ends) {
            bool l = left_holds(left, w, i);
            const bool r_raw = right_holds(right, w, j);
            if (left_empty && i == 0 && r_raw) return false;
            if (left_empty) l = i > 0 && w[i - 1] != center;
            if (right_empty && j == n && l) return false;
            const bool r = right_empty ? j < n && w[j] != center : r_raw;
            if (l && r) return false;
          }
        }
      }
    } else {
      for (size_t i = 0; i < n; i++)
        for (const std::string &a : alternatives)
          if (w[i] == a && some_context_holds(rule, w, i, i + 1)) return false;
    }
  }
  return true;
}

std::string side_text(const Side &side, bool left) {
  std::string text;
  if (left && side.anchored) text += ".#. ";
  for (const std::string &e : side.elements) text += e + " ";
  if (!left && side.anchored) text += ".#. ";
  return text;
}

const char *arrow_text(int op) {
  switch (op) {
    case ARROW_LEFT: return "<=";
    case ARROW_RIGHT: return "=>";
    case ARROW_BOTH: return "<=>";
    default: return "/<=";
  }
}

class RuleReferenceTest : public GrammarTest {};

TEST_F(RuleReferenceTest, RandomGrammarsAgreeWithBruteForce) {
  const char *env = getenv("TWOL_REFERENCE_GRAMMARS");
  const int grammars = env != nullptr ? atoi(env) : 300;
  const size_t max_length = env != nullptr ? 5 : 4;
  std::mt19937 random(4417);
  // Which rules take only whole-word contexts (anchored at both ends), from
  // a stream of its own so that the other draws stay as they were.
  std::mt19937 whole_words(5521);
  int whole_word_rules = 0, intersected = 0;
  int open_sigma = 0, closed_with_other = 0, closed_without_other = 0;
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  for (int g = 0; g < grammars; g++) {
    const int closed = static_cast<int>(pick(2));
    std::vector<std::string> declared = {"a", "b", "c", "b:0", "0:c"};
    for (const char *extra : {"a:b", "c:a", "0:a"})
      if (pick(2) == 0) declared.push_back(extra);
    std::vector<std::string> centers;
    for (const std::string &p : declared)
      if (p.find(':') != std::string::npos) centers.push_back(p);
    centers.push_back("a");
    const int rule_count = 1 + static_cast<int>(pick(2));
    std::vector<RefRule> rules;
    std::string text = "Alphabet";
    for (const std::string &p : declared) text += " " + p;
    text += " ;\nRules\n";
    bool other_used = false;  // "?" written: OTHER is feasible even with a closed sigma
    for (int r = 0; r < rule_count; r++) {
      RefRule rule;
      const int ops[] = {ARROW_LEFT, ARROW_RIGHT, ARROW_BOTH, ARROW_EXCLUDE};
      rule.op = ops[pick(4)];
      const bool long_center = (rule.op == ARROW_RIGHT || rule.op == ARROW_EXCLUDE) && pick(3) == 0;
      for (size_t k = 0; k < (long_center ? 2 : 1); k++) rule.center.push_back(centers[pick(centers.size())]);
      const size_t contexts = 1 + pick(3);
      const bool whole_word = whole_words() % 4 == 0;
      whole_word_rules += whole_word ? 1 : 0;
      text += "\"r" + std::to_string(r) + "\"";
      for (const std::string &p : rule.center) text += " " + p;
      text += std::string(" ") + arrow_text(rule.op);
      for (size_t k = 0; k < contexts; k++) {
        Side sides[2];
        for (Side &side : sides) {
          const size_t length = pick(3);
          for (size_t e = 0; e < length; e++) {
            const std::string &name = declared[pick(declared.size())];
            switch (pick(10)) {
              case 0:
              case 1: side.elements.push_back("?"); break;
              case 2: side.elements.push_back("\\" + name); break;
              case 3: side.elements.push_back("[? - " + name + "]"); break;
              default: side.elements.push_back(name); break;
            }
            other_used = other_used || side.elements.back()[0] == '?' || side.elements.back()[0] == '[';
          }
          side.anchored = pick(5) == 0 || whole_word;
        }
        rule.contexts.emplace_back(sides[0], sides[1]);
        text += ' ';
        text += side_text(sides[0], true);
        text += "_ ";
        text += side_text(sides[1], false);
        text += ';';
      }
      text += "\n";
      rules.push_back(rule);
    }
    // A grammar that writes "?" keeps OTHER feasible whatever the switch
    // says.
    std::vector<std::string> feasible = declared;
    if (!closed || other_used) feasible.push_back("?");
    (closed ? (other_used ? closed_with_other : closed_without_other) : open_sigma)++;
    // The pairs tried: the feasible ones; with a closed sigma that leaves
    // OTHER out, also an unknown pair ("?"), which every rule refuses.
    std::vector<std::string> universe = feasible;
    const bool unknown_refused = closed && !other_used;
    if (unknown_refused) universe.push_back("?");
    set_closed_sigma_switch(closed);
    // Several rules are compared each on its own: resolution would change
    // their contexts.
    set_resolve_switch(rule_count > 1 ? 0 : 1);
    const Parsed parsed = Parse(text);
    ASSERT_EQ(parsed.result, 0) << text << parsed.out;
    testing::internal::CaptureStdout();
    compile_grammar();
    const std::string out = testing::internal::GetCapturedStdout();
    // Each rule's representative for every pair of the universe, OTHER when
    // the transducer's sigma lacks it.
    std::vector<std::vector<uint32_t>> representatives;
    std::vector<RULE *> compiled;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
      ASSERT_NE(rule->net, nullptr) << text << out;
      compiled.push_back(rule);
      // Every feasible pair has a class: the saved class vector numbers
      // each one, and the intersection's common classes cover it.
      for (const std::string &p : feasible) {
        bool found = false;
        for (int32_t i = 0; i < rule->partition->len; i++) found = found || sigma_member(rule->partition->alphs[i], Label(p));
        EXPECT_TRUE(found) << "grammar " << g << ":\n" << text << "rule " << rule->name << " has no class for " << p;
      }
      std::vector<uint32_t> reps;
      for (const std::string &p : universe) {
        const uint32_t rep = class_representative(rule->partition, Label(p));
        reps.push_back(sigma_member(rule->net->sigma, rep) ? rep : OTHER);
      }
      representatives.push_back(reps);
    }
    ASSERT_EQ(compiled.size(), rules.size());
    // The pair test runs all rules at once: its verdict is the conjunction.
    FILE *sink = fopen("/dev/null", "w");
    ASSERT_EQ(check_test_status(sink), 1) << text;
    Word w;
    std::vector<size_t> digits;
    struct Verdict {
      std::string lexical, surface;
      bool all;
    };
    std::vector<Verdict> verdicts;  // of the pair test, for the intersection
    int failures = 0;
    for (size_t length = 0; length <= max_length && failures < 3; length++) {
      digits.assign(length, 0);
      for (bool more = true; more && failures < 3;) {
        w.clear();
        bool refused = false;
        for (size_t d : digits) {
          w.push_back(universe[d]);
          refused = refused || (unknown_refused && universe[d] == "?");
        }
        for (size_t r = 0; r < rules.size(); r++) {
          STATE *state = compiled[r]->net->start;
          for (size_t k = 0; k < length && state != nullptr; k++) {
            STATE *next = nullptr;
            for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
              if (arc_label(arc) == representatives[r][digits[k]]) next = arc->destination;
            state = next;
          }
          const bool got = state != nullptr && final_state_p(state);
          const bool expected = !refused && reference_accepts(rules[r], feasible, w);
          if (got != expected) {
            std::string shown;
            for (const std::string &p : w) shown += p + " ";
            ADD_FAILURE() << "grammar " << g << (closed ? " (closed sigma)" : "") << ":\n"
                          << text << "rule r" << r << " on [" << shown << "]: compiled " << got << ", reference "
                          << expected;
            failures++;
          }
        }
        bool all = !refused;
        std::string lexical;
        std::string surface;
        for (const std::string &p : w) {
          const size_t colon = p.find(':');
          lexical += (p == "?" ? "z" : colon == std::string::npos ? p : p.substr(0, colon)) + " ";
          surface += (p == "?" ? "z" : colon == std::string::npos ? p : p.substr(colon + 1)) + " ";
        }
        for (const RefRule &rule : rules) all = all && reference_accepts(rule, feasible, w);
        verdicts.push_back({lexical, surface, all});
        if (pair_test_lines(lexical.c_str(), surface.c_str(), sink, 0) != (all ? 1 : 0)) {
          ADD_FAILURE() << "grammar " << g << (closed ? " (closed sigma)" : "") << ":\n" << text << "pair test of [" << lexical << "/ " << surface
                        << "] differs from the reference's " << all;
          failures++;
        }
        size_t d = 0;
        while (d < length && ++digits[d] == universe.size()) digits[d++] = 0;
        more = d < length;
      }
    }
    // The rules intersected into one give the pair test the same verdicts
    // without an error.
    if (rules.size() > 1 && failures == 0) {
      for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) rule->serial = -rule->serial;
      const long errors = delivered_error_count();
      testing::internal::CaptureStdout();
      intersect_rules("all");
      const std::string intersection = testing::internal::GetCapturedStdout();
      ASSERT_EQ(delivered_error_count(), errors) << "grammar " << g << ":\n" << text << intersection;
      ASSERT_TRUE(rule_list != nullptr && rule_list->next == nullptr) << text << intersection;
      intersected++;
      for (const Verdict &v : verdicts) {
        if (pair_test_lines(v.lexical.c_str(), v.surface.c_str(), sink, 0) == (v.all ? 1 : 0)) continue;
        ADD_FAILURE() << "grammar " << g << (closed ? " (closed sigma)" : "") << ":\n" << text << "pair test of ["
                      << v.lexical << "/ " << v.surface << "] after the intersection differs from the reference's "
                      << v.all;
        if (++failures == 3) break;
      }
    }
    fclose(sink);
    if (failures > 0) break;
  }
  printf("grammars: %d open sigma, %d closed sigma with ?, %d closed sigma without ?; %d rules of whole words; %d intersected\n",
         open_sigma, closed_with_other, closed_without_other, whole_word_rules, intersected);
  EXPECT_GT(whole_word_rules, 0);
  EXPECT_GT(intersected, 0);
  EXPECT_GT(closed_with_other, 0);
  EXPECT_GT(closed_without_other, 0);
  set_closed_sigma_switch(0);
  set_resolve_switch(1);
}

// Conflict resolution narrows only the <= half of the losing subrule: a
// <= half left without contexts forbids nothing, and the => half of a
// <=> loser keeps its contexts. Each rule's transducer against the
// reference of what resolution leaves of it (no reference rule: every
// string).
TEST_F(RuleReferenceTest, ConflictLosersKeepWhatResolutionLeaves) {
  const Side none, a{{"a"}}, c{{"c"}}, edge{{}, true}, after{{"x:y"}}, last{{"a"}, true}, cc{{"c", "c"}}, x{{"x"}};
  // => subrules with the same center and disjoint contexts each receive
  // the others' contexts: every occurrence stands in one of them all.
  const RefRule received{{"x:y"}, ARROW_RIGHT, {{a, none}, {c, cc}, {edge, none}, {after, last}, {x, none}}};
  struct Case {
    const char *rules;
    std::vector<std::vector<RefRule>> effective;  // per rule of the file
  };
  const Case cases[] = {
      {"\"gen\" x:y <= a _ ; \"spec\" x:z <= a _ ;", {{{{"x:y"}, ARROW_LEFT, {{a, none}}}}, {}}},
      {"\"gen\" x:y <= _ c ; \"spec\" x:z <=> _ c ;",
       {{{{"x:y"}, ARROW_LEFT, {{none, c}}}}, {{{"x:z"}, ARROW_RIGHT, {{none, c}}}}}},
      {"\"gen\" x:y <= a _ ; \"spec\" x:z <= a _ ; c _ ;",
       {{{{"x:y"}, ARROW_LEFT, {{a, none}}}}, {{{"x:z"}, ARROW_LEFT, {{c, none}}}}}},
      {"\"gen\" x:y <= a _ ; \"spec\" x:z <=> a _ ; c _ ;",
       {{{{"x:y"}, ARROW_LEFT, {{a, none}}}},
        {{{"x:z"}, ARROW_LEFT, {{c, none}}}, {{"x:z"}, ARROW_RIGHT, {{a, none}, {c, none}}}}}},
      {"\"p\" x:y => a _ ; \"q\" x:y => c _ c c ; \"s\" x:y => .#. _ ; \"t\" x:y => x:y _ a .#. ; x _ ;",
       {{received}, {received}, {received}, {received}}},
  };
  for (const Case &test : cases)
    for (int closed : {0, 1}) {
      const std::string text = std::string("Alphabet a c x x:y x:z ;\nRules\n") + test.rules + "\n";
      SCOPED_TRACE(text + (closed ? "closed sigma" : "open sigma"));
      std::vector<std::string> feasible = {"a", "c", "x", "x:y", "x:z"};
      if (!closed) feasible.push_back("?");
      set_closed_sigma_switch(closed);
      set_resolve_switch(1);
      std::string out;
      ASSERT_EQ(Compile(text, &out), 0) << out;
      std::vector<RULE *> compiled;
      for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
        ASSERT_NE(rule->net, nullptr) << rule->name << out;
        compiled.push_back(rule);
      }
      ASSERT_EQ(compiled.size(), test.effective.size());
      int failures = 0;
      std::vector<size_t> digits;
      for (size_t length = 0; length <= 4 && failures < 3; length++) {
        digits.assign(length, 0);
        for (bool more = true; more && failures < 3;) {
          Word w;
          std::vector<uint32_t> labels;
          for (size_t d : digits) {
            w.push_back(feasible[d]);
            labels.push_back(feasible[d] == "?" ? Label("z") : Label(feasible[d]));
          }
          for (size_t r = 0; r < compiled.size(); r++) {
            bool expected = true;
            for (const RefRule &rule : test.effective[r]) expected = expected && reference_accepts(rule, feasible, w);
            const bool got = rule_accepts_pairs(compiled[r], labels.data(), static_cast<int32_t>(labels.size())) != 0;
            if (got != expected) {
              std::string shown;
              for (const std::string &p : w) shown += p + " ";
              ADD_FAILURE() << compiled[r]->name << " on [" << shown << "]: compiled " << got << ", reference "
                            << expected;
              failures++;
            }
          }
          size_t d = 0;
          while (d < length && ++digits[d] == feasible.size()) digits[d++] = 0;
          more = d < length;
        }
      }
    }
  set_closed_sigma_switch(0);
  set_resolve_switch(1);
}

}  // namespace
