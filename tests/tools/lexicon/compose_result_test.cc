// The intersecting composition of a lexicon with rule transducers: the
// relation of RESULT against a direct reading of the rules on small random
// lexicons and rule sets, and the rule sets it must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tools/lexicon/dovric_compose.h"

namespace {

using oracle::Language;
using oracle::StringPair;
using oracle::Word;

class ComposeResultTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    a = Sym("a");
    b = Sym("b");
    c = Sym("c");
    x = Sym("x");
    hash = Sym("#");
    boundary = Pair(hash, EPSILON);
    // The pair set every rule carries.
    pairs = {a, b, Pair(a, b), Pair(b, EPSILON), Pair(EPSILON, a), boundary};
  }
  void TearDown() override {
    free_nv_and_nets(rules);
    free_network(source);
    free_network(result);
    LabelTest::TearDown();
  }

  // Rules as read-rules leaves them: label form, one position map, every
  // busy state with its destinations table.
  void Install(const std::vector<NETWORK *> &nets) {
    specs.clear();
    for (NETWORK *net : nets) {
      oracle::StateIndex index(net);
      RuleSpec spec;
      for (size_t i = 0; i < index.states.size(); i++) {
        if (final_state_p(index.states[i])) spec.finals.insert(static_cast<int>(i));
        for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next)
          spec.arcs[{static_cast<int>(i), arc_label(arc)}] = index.number.at(arc->destination);
      }
      spec.start = index.number.at(net->start);
      specs.push_back(spec);
    }
    rules = make_nv(static_cast<int32_t>(nets.size()));
    for (size_t i = 0; i < nets.size(); i++) nets[i]->labels = label_alph_union(pair_alph(), nets[i]->labels);
    for (size_t i = 0; i < nets.size(); i++) rules->nets[i] = nets[i];
    const int32_t saved = vectorize_n_setting();
    set_vectorize_n_setting(1);
    vectorize_rule_nets(rules);
    set_vectorize_n_setting(saved);
  }

  ALPH *pair_alph() const {
    ALPH *alph = make_alph(ALPH_LABEL_FORM, 0);
    return label_alph_union(labels_to_alph(pairs.data(), static_cast<int32_t>(pairs.size())), alph);
  }

  // Epenthesis never twice in a row, so every word has finitely many
  // surface forms.
  NETWORK *BoundEpenthesis() const {
    std::vector<oracle::ArcDef> arcs;
    for (uint32_t p : pairs) {
      const bool insertion = upper_id(p) == EPSILON;
      arcs.push_back({0, p, insertion ? 1 : 0});
      if (!insertion) arcs.push_back({1, p, 0});
    }
    return oracle::BuildNetwork(2, {0, 1}, arcs);
  }

  NETWORK *RandomRule(std::mt19937 &random) const {
    std::vector<oracle::ArcDef> arcs;
    std::vector<int> finals{0};
    for (int s = 0; s < 3; s++) {
      if (s > 0 && random() % 3 != 0) finals.push_back(s);
      for (uint32_t p : pairs)
        if (random() % 8 != 0) arcs.push_back({s, p, static_cast<int>(random() % 3)});
    }
    return oracle::BuildNetwork(3, finals, arcs);
  }

  NETWORK *RandomSource(std::mt19937 &random, bool transducer) {
    std::vector<uint32_t> labels{a, b, c};
    if (transducer) {
      labels.push_back(Pair(x, a));
      labels.push_back(Pair(x, b));
      labels.push_back(Pair(a, b));
      labels.push_back(Pair(x, EPSILON));
    }
    std::vector<oracle::ArcDef> arcs;
    std::vector<int> finals;
    const int states = 5;
    for (int s = 0; s < states; s++) {
      if (random() % 2 == 0) finals.push_back(s);
      for (int t = s + 1; t < states; t++)
        if (random() % 2 == 0) arcs.push_back({s, labels[random() % labels.size()], t});
    }
    if (finals.empty()) finals.push_back(states - 1);
    return oracle::BuildNetwork(states, finals, arcs);
  }

  // The surface forms the rules give the lexical string l: every pair
  // string (boundaries around it when the rules take the first one) that
  // all rules accept and whose upper side is l.
  std::set<Word> Surfaces(const Word &l) const {
    const size_t n = specs.size();
    using Tuple = std::vector<int>;
    auto step = [&](const Tuple &t, uint32_t p, Tuple &out) {
      out.assign(n, 0);
      for (size_t k = 0; k < n; k++) {
        const auto found = specs[k].arcs.find({t[k], p});
        if (found == specs[k].arcs.end()) return false;
        out[k] = found->second;
      }
      return true;
    };
    auto all_final = [&](const Tuple &t) {
      for (size_t k = 0; k < n; k++)
        if (!specs[k].finals.count(t[k])) return false;
      return true;
    };
    Tuple start(n);
    for (size_t k = 0; k < n; k++) start[k] = specs[k].start;
    Tuple first;
    const bool boundaries = step(start, boundary, first);
    if (boundaries) start = first;
    std::set<Word> surfaces;
    std::set<std::tuple<size_t, Tuple, Word>> seen;
    std::vector<std::tuple<size_t, Tuple, Word>> agenda{{0, start, Word{}}};
    while (!agenda.empty()) {
      auto [at, tuple, surface] = agenda.back();
      agenda.pop_back();
      if (!seen.insert({at, tuple, surface}).second) continue;
      Tuple next;
      if (at == l.size()) {
        if (boundaries ? step(tuple, boundary, next) && all_final(next) : all_final(tuple)) surfaces.insert(surface);
      }
      for (uint32_t p : pairs) {
        if (p == boundary) continue;
        const uint32_t upper = upper_id(p);
        if (upper != EPSILON && (at == l.size() || l[at] != upper)) continue;
        if (!step(tuple, p, next)) continue;
        Word longer = surface;
        if (lower_id(p) != EPSILON) longer.push_back(lower_id(p));
        agenda.push_back({upper == EPSILON ? at : at + 1, next, longer});
      }
    }
    return surfaces;
  }

  Language Expected() const {
    Language expected;
    for (const StringPair &pair : oracle::Enumerate(source, 12))
      for (const Word &surface : Surfaces(pair.lower)) expected.insert({pair.upper, surface});
    return expected;
  }

  uint32_t a = 0, b = 0, c = 0, x = 0, hash = 0, boundary = 0;
  std::vector<uint32_t> pairs;
  // The rules as built, read without the composition's tables.
  struct RuleSpec {
    std::map<std::pair<int, uint32_t>, int> arcs;
    std::set<int> finals;
    int start = 0;
  };
  std::vector<RuleSpec> specs;
  NV *rules = nullptr;
  NETWORK *source = nullptr;
  NETWORK *result = nullptr;
};

TEST_F(ComposeResultTest, ResultIsTheLexiconComposedWithTheRulesTogether) {
  std::mt19937 random(40);
  size_t pairs_seen = 0;
  for (int round = 0; round < 150; round++) {
    SCOPED_TRACE(round);
    source = RandomSource(random, round % 3 != 0);
    std::vector<NETWORK *> nets{BoundEpenthesis()};
    const int count = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < count; k++) nets.push_back(RandomRule(random));
    Install(nets);
    const Language expected = Expected();
    result = full_compose_lexicon_fst(source, rules, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(oracle::ClaimsHold(result));
    EXPECT_EQ(oracle::Enumerate(result, 24), expected);
    pairs_seen += expected.size();
    free_network(result);
    free_network(source);
    free_nv_and_nets(rules);
    result = source = nullptr;
    rules = nullptr;
  }
  // The rounds are not all trivial.
  EXPECT_GT(pairs_seen, 300u);
}

}  // namespace
