// Random small replacement rules compiled and compared with the reference
// of replacement semantics on every input of up to five symbols over a, b,
// c and z (a symbol no rule names).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calculus/replace.h"
#include "calculus/reverse.h"
#include "calculus/union_concat.h"
#include "core/label_map.h"
#include "tests/calculus/replace_reference.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

namespace ref = replace_reference;
using replace_test::Outputs;
using replace_test::Sym;

class ReplaceRandomTest : public CoreTest, public ::testing::WithParamInterface<int> {};

// The network of a finite language of reference strings (".#." is the
// boundary symbol).
NETWORK *NetOf(const ref::StringSet &language) {
  NV *alternatives = make_nv(0);
  for (const ref::String &s : language) {
    NV *symbols = make_nv(static_cast<int32_t>(s.size()));
    for (size_t i = 0; i < s.size(); i++)
      symbols->nets[i] = label_fsm(s[i] == ref::kBoundary ? BOUNDARY_SYMBOL : Sym(s[i]));
    nv_push_back(alternatives, concat_fsm(symbols, 0, 1));
    free_nv_only(symbols);
  }
  NETWORK *net = union_fsm(alternatives, 0, 1);
  free_nv_only(alternatives);
  return net;
}

NETWORK *Compile(const ref::Rule &rule) {
  REPL_STRUCT *record = nullptr;
  for (const auto &[upper, lower] : rule.pairs) {
    REPL_STRUCT *item = make_repl_item(NetOf(upper), NetOf(lower), rule.arrow);
    record = record == nullptr ? item : merge_repl_structs(record, item);
  }
  if (rule.contexts.empty()) return parallel_replace_no_context(record);
  NV *sides = make_nv(0);
  for (const ref::Context &context : rule.contexts) {
    nv_push_back(sides, context.left ? NetOf(*context.left) : nullptr);
    nv_push_back(sides, context.right ? NetOf(*context.right) : nullptr);
  }
  return parallel_replace(add_repl_contexts(record, sides, rule.direction, 0));
}

std::string Describe(const ref::StringSet &language) {
  std::string out;
  for (const ref::String &s : language) {
    if (!out.empty()) out.append("|");
    out.append(ref::Spell(s));
  }
  return out;
}

std::string Describe(const ref::Rule &rule) {
  std::ostringstream out;
  for (size_t i = 0; i < rule.pairs.size(); i++)
    out << (i ? ", " : "") << Describe(rule.pairs[i].first) << " " << arrow_name(rule.arrow) << " "
        << Describe(rule.pairs[i].second);
  if (!rule.contexts.empty()) out << " " << context_direction_name(rule.direction) << " ";
  for (size_t i = 0; i < rule.contexts.size(); i++) {
    const ref::Context &c = rule.contexts[i];
    out << (i ? ", " : "") << (c.left ? Describe(*c.left) : "") << " _ " << (c.right ? Describe(*c.right) : "");
  }
  return out.str();
}

// Draws rules of one family.
class RuleMaker {
 public:
  explicit RuleMaker(uint32_t seed) : random_(seed) {}
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  ref::String Word(int max_length) {
    ref::String s;
    const int length = 1 + Pick(max_length);
    for (int i = 0; i < length; i++) s.push_back(std::string(1, "abc"[Pick(3)]));
    return s;
  }
  // Uppers of one or two symbols of which no two matches can overlap: no
  // proper suffix of one is a prefix of another.
  ref::StringSet Uppers(int count, int max_length, std::set<ref::String> *taken) {
    ref::StringSet out;
    for (int tries = 0; static_cast<int>(out.size()) < count && tries < 50; tries++) {
      ref::String w = Word(max_length);
      if (taken->count(w)) continue;
      std::set<ref::String> all(*taken);
      all.insert(w);
      bool overlap = false;
      for (const ref::String &x : all)
        for (const ref::String &y : all)
          for (size_t k = 1; k < x.size() && !overlap; k++)
            if (k <= y.size() && std::equal(x.end() - static_cast<long>(k), x.end(), y.begin())) overlap = true;
      for (const ref::String &x : all)
        for (const ref::String &y : all)
          if (x != y && x.size() < y.size() && std::search(y.begin(), y.end(), x.begin(), x.end()) != y.end())
            overlap = true;
      if (overlap) continue;
      taken->insert(w);
      out.insert(w);
    }
    return out;
  }
  std::optional<ref::StringSet> Side(bool left, bool edges) {
    if (Pick(4) == 0) return std::nullopt;
    ref::String s = Word(2);
    if (edges && Pick(3) == 0) {
      if (left) s.insert(s.begin(), ref::kBoundary);
      else s.push_back(ref::kBoundary);
    }
    return ref::StringSet{s};
  }
  ref::Rule Make(int family) {
    ref::Rule rule;
    std::set<ref::String> taken;
    switch (family) {
      case 0: {  // parallel, several pairs, no contexts
        rule.arrow = Pick(2) ? 0 : 10;
        const int pairs = 1 + Pick(2);
        for (int i = 0; i < pairs; i++) {
          ref::StringSet upper = Uppers(1 + Pick(2), 2, &taken);
          if (upper.empty()) break;
          rule.pairs.push_back({upper, ref::StringSet{Word(2)}});
        }
        break;
      }
      case 1: {  // directed without contexts
        static const int arrows[] = {3, 4, 5, 6, 13, 14, 15, 16};
        rule.arrow = arrows[Pick(8)];
        ref::StringSet upper;
        const int count = 1 + Pick(2);
        for (int i = 0; i < count; i++) upper.insert(Word(2));
        rule.pairs.push_back({upper, ref::StringSet{Word(2)}});
        break;
      }
      case 2: {  // parallel with "||" contexts, string edges included
        rule.arrow = Pick(2) ? 0 : 10;
        const int pairs = 1 + Pick(2);
        for (int i = 0; i < pairs; i++) {
          ref::StringSet upper = Uppers(1, 2, &taken);
          if (upper.empty()) break;
          rule.pairs.push_back({upper, ref::StringSet{Word(2)}});
        }
        const int contexts = 1 + Pick(2);
        for (int i = 0; i < contexts; i++) rule.contexts.push_back({Side(true, true), Side(false, true)});
        break;
      }
      case 3: {  // the four directions, single-symbol uppers
        rule.arrow = Pick(2) ? 0 : 10;
        rule.direction = Pick(4);
        rule.pairs.push_back({ref::StringSet{Word(1)}, ref::StringSet{Word(2)}});
        rule.contexts.push_back({Side(true, false), Side(false, false)});
        break;
      }
      default: {  // directed with "||" contexts
        static const int arrows[] = {3, 4, 5, 6};
        rule.arrow = arrows[Pick(4)];
        rule.pairs.push_back({Uppers(1, 2, &taken), ref::StringSet{Word(2)}});
        rule.contexts.push_back({Side(true, false), Side(false, false)});
        break;
      }
    }
    return rule;
  }

 private:
  std::mt19937 random_;
};

std::string Spelled(const ref::String &s) {
  std::string out;
  for (const ref::Symbol &symbol : s) out += symbol;
  return out;
}

// Families: 0 parallel without contexts (several pairs, optional too), 1
// directed without contexts, 2 parallel with "||" contexts and string
// edges, 3 the four context directions, 4 directed with "||" contexts.
TEST_P(ReplaceRandomTest, CompiledRulesMatchTheReference) {
  const std::vector<ref::String> inputs = ref::AllStrings({"a", "b", "c", "z"}, 5);
  const int family = GetParam();
  const int kRulesPerFamily = 400;
  int compared = 0;
  {
    for (int n = 0; n < kRulesPerFamily; n++) {
      const uint32_t seed = 1000u * static_cast<uint32_t>(family) + static_cast<uint32_t>(n);
      RuleMaker maker(seed);
      const ref::Rule rule = maker.Make(family);
      if (rule.pairs.empty()) continue;
      NETWORK *net = Compile(rule);
      bool same = true;
      for (const ref::String &input : inputs) {
        std::set<std::string> expected;
        for (const ref::String &output : ref::Rewrite(rule, input)) expected.insert(Spelled(output));
          std::vector<uint32_t> symbols;
        for (const ref::Symbol &symbol : input) symbols.push_back(Sym(symbol));
        const std::set<std::string> got = Outputs(net, symbols);
          if (got != expected) {
          std::string g, e;
          for (const std::string &s : got) g.append("{").append(s).append("}");
          for (const std::string &s : expected) e.append("{").append(s).append("}");
          ADD_FAILURE() << "seed " << seed << ": " << Describe(rule) << " on " << Spelled(input) << " gives " << g
                        << ", expected " << e;
          same = false;
          break;
        }
      }
      free_network(net);
      compared += same;
    }
  }
  EXPECT_GT(compared, kRulesPerFamily * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Families, ReplaceRandomTest, ::testing::Range(0, 5));

}  // namespace
