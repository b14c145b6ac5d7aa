// Symbol and label substitution: the cases of the interface, the refusals
// under both copy conventions, and laws on small random networks against
// the substitution done on the enumerated paths.
#include "calculus/substitute.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calculus/labelset.h"
#include "calculus/sigma_other.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

using LabelSet = std::set<uint32_t>;

LabelSet ArcLabels(const NETWORK *net) {
  LabelSet labels;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) labels.insert(arc_label(arc));
  return labels;
}

LabelSet Members(const ALPH *alph) {
  LabelSet ids;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.insert(id);
  return ids;
}

struct AlphFree {
  void operator()(ALPH *alph) const { free_alph(alph); }
};
using AlphPtr = std::unique_ptr<ALPH, AlphFree>;

AlphPtr Alph(const std::vector<uint32_t> &ids) {
  ALPH *alph = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(ids.size()));
  for (size_t i = 0; i < ids.size(); i++) alph->items[i] = ids[i];
  return AlphPtr(alph);
}

// Label sequences of the paths to final states with at most n labels.
std::set<std::vector<uint32_t>> Paths(const NETWORK *net, size_t n) {
  std::set<std::vector<uint32_t>> paths;
  std::vector<std::pair<const STATE *, std::vector<uint32_t>>> agenda{{net->start, {}}};
  while (!agenda.empty()) {
    auto [state, path] = agenda.back();
    agenda.pop_back();
    if (final_state_p(state)) paths.insert(path);
    if (path.size() == n) continue;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      std::vector<uint32_t> longer = path;
      longer.push_back(arc_label(arc));
      agenda.emplace_back(arc->destination, std::move(longer));
    }
  }
  return paths;
}

// The sides of the labels a label stands for after substitution, worked
// out on its sides alone: each position holding the symbol takes each
// substitute; under the distinct rule a substitute other than the symbol
// is not placed where another position holds it.
using Sides = std::pair<uint32_t, uint32_t>;
std::set<Sides> Replaced(uint32_t label, uint32_t symbol, const std::vector<uint32_t> &substitutes, bool label_mode,
                         bool distinct) {
  const uint32_t up = upper_id(label), down = lower_id(label);
  if (label == symbol) {
    std::set<Sides> out;
    for (uint32_t s : substitutes) out.insert({upper_id(s), lower_id(s)});
    return out;
  }
  const bool tuple = LABEL_MAP->items[label]->arity > 1;
  if (label_mode || (up != symbol && down != symbol) || !tuple) return {{up, down}};
  std::vector<uint32_t> ups = up == symbol ? substitutes : std::vector<uint32_t>{up};
  std::vector<uint32_t> downs = down == symbol ? substitutes : std::vector<uint32_t>{down};
  std::set<Sides> out;
  for (uint32_t u : ups)
    for (uint32_t d : downs) {
      const bool placed_up = up == symbol && u != symbol, placed_down = down == symbol && d != symbol;
      if (distinct && (placed_up || placed_down) && u == d) continue;
      out.insert({u, d});
    }
  return out;
}

// The relation the substituted network must have, up to n symbols a side,
// for a network whose labels each spell one symbol a side.
oracle::Language SubstitutedPaths(const NETWORK *net, size_t n, uint32_t symbol,
                                  const std::vector<uint32_t> &substitutes, bool label_mode, bool distinct) {
  oracle::Language language;
  for (const std::vector<uint32_t> &path : Paths(net, n)) {
    std::vector<oracle::StringPair> partial{{}};
    for (uint32_t label : path) {
      std::vector<oracle::StringPair> longer;
      for (const Sides &sides : Replaced(label, symbol, substitutes, label_mode, distinct))
        for (const oracle::StringPair &pair : partial) {
          oracle::StringPair next = pair;
          next.upper.push_back(sides.first);
          next.lower.push_back(sides.second);
          longer.push_back(std::move(next));
        }
      partial = std::move(longer);
    }
    language.insert(partial.begin(), partial.end());
  }
  return language;
}

class SubstituteTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    init_prop_names();
    const std::vector<uint32_t> labels = oracle::MakeLabels(5);
    a = labels[0];
    b = labels[1];
    c = labels[2];
    d = labels[3];
    e = labels[4];
  }
  uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
};

TEST_F(SubstituteTest, SymbolCases) {
  // Nothing for b in [a b | c]: [c], pruned.
  NetPtr abc(BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 2}, {0, c, 2}}));
  substitute_symbol(abc.get(), nullptr, b, 0, 0, 0);
  EXPECT_EQ(ArcLabels(abc.get()), (LabelSet{c}));
  EXPECT_EQ(abc->num_states, 2);
  EXPECT_TRUE(abc->flags & NET_PRUNED);
  EXPECT_FALSE(sigma_member(abc->sigma, b));
  EXPECT_TRUE(oracle::ClaimsHold(abc.get()));

  // c for b in a:b is a:c; a for b in a:b is the symbol a.
  NetPtr ab(BuildNetwork(2, {1}, {{0, Pair(a, b), 1}}));
  NetPtr ac(substitute_symbol(ab.get(), Alph({c}).get(), b, 1, 0, 0));
  EXPECT_NE(ac.get(), ab.get());
  EXPECT_EQ(ArcLabels(ac.get()), (LabelSet{Pair(a, c)}));
  EXPECT_EQ(ArcLabels(ab.get()), (LabelSet{Pair(a, b)}));
  substitute_symbol(ab.get(), Alph({a}).get(), b, 0, 0, 0);
  EXPECT_EQ(ArcLabels(ab.get()), (LabelSet{a}));
  EXPECT_EQ(Members(ab->labels), (LabelSet{a}));
  EXPECT_EQ(ab->arity, 1);

  // A symbol the network lacks changes nothing.
  NetPtr plain(BuildNetwork(2, {1}, {{0, a, 1}}));
  substitute_symbol(plain.get(), Alph({c}).get(), d, 0, 0, 0);
  EXPECT_EQ(ArcLabels(plain.get()), (LabelSet{a}));

  // b for a, where b is there already: the arcs merge.
  NetPtr both(BuildNetwork(2, {1}, {{0, a, 1}, {0, b, 1}}));
  substitute_symbol(both.get(), Alph({b}).get(), a, 0, 0, 0);
  EXPECT_EQ(both->num_arcs, 1);
  EXPECT_EQ(ArcLabels(both.get()), (LabelSet{b}));
  EXPECT_TRUE(oracle::ClaimsHold(both.get()));
  EXPECT_TRUE(errors_seen.empty());
  EXPECT_TRUE(warnings_seen.empty());
}

TEST_F(SubstituteTest, OtherExpansion) {
  const uint32_t x = Sym("x");
  NetPtr any_pair(BuildNetwork(2, {1}, {{0, Pair(OTHER, OTHER), 1}}));
  expand_other(any_pair.get(), Alph({x}).get(), 0);
  EXPECT_EQ(ArcLabels(any_pair.get()), (LabelSet{Pair(OTHER, OTHER), Pair(OTHER, x), Pair(x, OTHER)}));
  NetPtr any(BuildNetwork(2, {1}, {{0, OTHER, 1}}));
  NetPtr widened(expand_other(any.get(), Alph({x, a}).get(), 1));
  EXPECT_EQ(ArcLabels(widened.get()), (LabelSet{OTHER, x, a}));
  EXPECT_EQ(ArcLabels(any.get()), (LabelSet{OTHER}));
  EXPECT_TRUE(oracle::ClaimsHold(widened.get()));
  EXPECT_TRUE(widened->flags & NET_DETERMINISTIC);
}

// Refusals give the operand under copy 0 and an unchanged copy under copy
// 1; nothing of the caller's is freed or changed.
TEST_F(SubstituteTest, RefusalsFollowTheCopyConvention) {
  const uint32_t ab = Pair(a, b);
  NetPtr net(BuildNetwork(2, {1}, {{0, a, 1}, {0, ab, 1}}));
  struct Case {
    const char *what;
    std::vector<uint32_t> substitutes;
    uint32_t symbol;
    const char *warning;
  };
  const Case cases[] = {
      {"pair substitute", {c, Pair(c, d)}, a, "Cannot substitute an fstpair."},
      {"pair symbol", {c}, ab, "Cannot substitute for an fstpair."},
  };
  for (const Case &kase : cases) {
    for (int copy : {0, 1}) {
      warnings_seen.clear();
      NETWORK *result = substitute_symbol(net.get(), Alph(kase.substitutes).get(), kase.symbol, copy, 0, 0);
      EXPECT_EQ(warnings_seen, (std::vector<std::string>{kase.warning})) << kase.what;
      EXPECT_EQ(result == net.get(), copy == 0) << kase.what;
      EXPECT_EQ(ArcLabels(result), (LabelSet{a, ab})) << kase.what;
      if (result != net.get()) free_network(result);
    }
  }
  // A network under another label map that cannot be moved to the current
  // one.
  SYMBOL_MAP *current = LABEL_MAP;
  const uint32_t there = Sym("there");
  NetPtr foreign(BuildNetwork(2, {1}, {{0, there, 1}}));
  foreign->label_map = make_symbol_map("Other", 64);
  NETWORK *copy = substitute_symbol(foreign.get(), Alph({a}).get(), there, 1, 0, 0);
  EXPECT_EQ(errors_seen.size(), 1u);
  EXPECT_NE(copy, foreign.get());
  EXPECT_EQ(copy->num_arcs, 1);
  free_network(copy);
  EXPECT_EQ(LABEL_MAP, current);
  // Without substitutes a pair symbol's arcs still go.
  warnings_seen.clear();
  substitute_symbol(net.get(), nullptr, ab, 0, 0, 0);
  EXPECT_EQ(warnings_seen, (std::vector<std::string>{"Cannot substitute for an fstpair."}));
  EXPECT_EQ(ArcLabels(net.get()), (LabelSet{a}));
}

// A reduced label set is restored, substituted and reduced again.
TEST_F(SubstituteTest, ReducedNetworks) {
  NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {0, b, 1}, {0, c, 1}, {1, d, 2}}));
  reduce_label_set(net.get());
  ASSERT_TRUE(net->flags & NET_REDUCED_LABELSET);
  substitute_symbol(net.get(), Alph({e}).get(), b, 0, 0, 0);
  EXPECT_TRUE(net->flags & NET_REDUCED_LABELSET);
  restore_label_set(net.get(), nullptr);
  EXPECT_EQ(ArcLabels(net.get()), (LabelSet{a, e, c, d}));
  EXPECT_EQ(net->num_arcs, 4);
}

TEST_F(SubstituteTest, LabelSubstitution) {
  fsm_settings.minimal = 0;
  const uint32_t ab = Pair(a, b), de = Pair(d, e);
  NetPtr net(BuildNetwork(3, {2}, {{0, ab, 1}, {1, a, 2}, {0, c, 2}}));
  substitute_label(Alph({c, de}).get(), net.get(), ab);
  EXPECT_EQ(ArcLabels(net.get()), (LabelSet{c, de, a}));
  EXPECT_EQ(Members(net->labels), (LabelSet{c, de, a}));
  EXPECT_EQ(Members(net->sigma), (LabelSet{a, c, d, e}));
  EXPECT_EQ(net->arity, 2);
  EXPECT_FALSE(net->flags & NET_DETERMINISTIC);  // c overlaps
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  substitute_label(Alph({b}).get(), net.get(), de);
  EXPECT_EQ(net->arity, 1);
  EXPECT_EQ(Members(net->sigma), (LabelSet{a, b, c}));
  substitute_label(nullptr, net.get(), c);
  EXPECT_EQ(ArcLabels(net.get()), (LabelSet{b, a}));
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));

  EXPECT_EQ(symbol_in_pair_labels_p(a, Alph({ab, c}).get()), 1);
  EXPECT_EQ(symbol_in_pair_labels_p(c, Alph({ab, c}).get()), 0);
  EXPECT_EQ(symbol_in_pair_labels_p(ab, Alph({ab}).get()), 0);
}

// Laws: on random networks (deterministic or not), symbol substitution,
// label substitution and OTHER expansion give the relation of the
// substitution done on the enumerated paths, and keep their claims true.
TEST_F(SubstituteTest, LawsOnRandomNetworks) {
  std::mt19937 random(4242);
  const uint32_t x = Sym("x"), y = Sym("y");
  std::vector<uint32_t> labels = oracle::MakeLabels(4, 3);
  for (uint32_t label : {OTHER, Pair(OTHER, a), Pair(b, OTHER), Pair(OTHER, OTHER)}) labels.push_back(label);
  const std::vector<uint32_t> symbols = {a, b, c, d, OTHER};
  const size_t n = 3;
  for (int round = 0; round < 240; round++) {
    oracle::RandomShape shape;
    shape.states = 2 + static_cast<int>(random() % 4);
    shape.arcs = static_cast<int>(random() % 10);
    shape.epsilon_share = 0;
    NetPtr net(oracle::RandomNetwork(random, labels, shape));
    // Some networks come minimized, with the claims that go with it.
    if (round % 4 == 1) min_fsm(net.get(), 0);
    const int kind = round % 3;
    uint32_t symbol = 0;
    std::vector<uint32_t> substitutes;
    bool label_mode = false, distinct = false;
    if (kind == 0) {  // symbol substitution
      symbol = symbols[random() % symbols.size()];
      for (uint32_t s : {a, b, x, y, symbol})
        if (random() % 3 == 0) substitutes.push_back(s);
      distinct = random() % 2;
    } else if (kind == 1) {  // label substitution
      label_mode = true;
      symbol = labels[random() % labels.size()];
      for (uint32_t s : {a, x, Pair(x, y), Pair(a, c)})
        if (random() % 3 == 0) substitutes.push_back(s);
    } else {  // OTHER expansion: the symbols the network lacks, and OTHER
      symbol = OTHER;
      distinct = true;
      for (uint32_t s : {x, y, a})
        if (!sigma_member(label_to_binary(sigma(net.get())), s)) substitutes.push_back(s);
      substitutes.push_back(OTHER);
    }
    // A symbol absent from the network changes nothing, as the law says.
    const bool present = sigma_member(label_to_binary(sigma(net.get())), symbol) ||
                         sigma_member(net->labels, symbol);
    // The distinct-unknowns rule holds for OTHER only.
    oracle::Language expected =
        present ? SubstitutedPaths(net.get(), n, symbol, substitutes, label_mode, distinct && symbol == OTHER)
                : oracle::Enumerate(net.get(), static_cast<int>(n));
    NETWORK *result;
    if (kind == 2) {
      result = expand_other(net.get(), Alph({x, y, a}).get(), 1);
    } else if (label_mode) {
      fsm_settings.minimal = round % 2;
      result = substitute_label(Alph(substitutes).get(), copy_fsm(net.get()), symbol);
    } else {
      result = substitute_symbol(net.get(), Alph(substitutes).get(), symbol, 1, 0, distinct);
    }
    NetPtr owned(result);
    ASSERT_NE(result, net.get());
    ASSERT_EQ(oracle::Enumerate(result, static_cast<int>(n)), expected)
        << "round " << round << " kind " << kind << " symbol " << symbol << " substitutes " << substitutes.size()
        << " distinct " << distinct << " states " << net->num_states << " arcs " << net->num_arcs;
    ASSERT_TRUE(oracle::ClaimsHold(result)) << "round " << round;
    ASSERT_EQ(Members(result->labels), ArcLabels(result)) << "round " << round;
  }
  EXPECT_TRUE(errors_seen.empty());
}

}  // namespace
