// Predicates on languages: emptiness, the empty string, the universal
// language, containment and equivalence, on small cases, against the oracle
// on random networks, on optimized networks and on networks with shared arc
// lists, and on chains of a million states.
#include "calculus/predicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "calculus/intersect.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"

namespace {

using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::Chain;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

class PredicatesTest : public label_test::LabelTest {
 protected:
  // ?* : one final state with an OTHER loop.
  static NETWORK *SigmaStar() { return BuildNetwork(1, {0}, {{0, OTHER, 0}}); }
  // The strings of the given labels, one arc each (a union of symbols).
  static NETWORK *OneOf(const std::vector<uint32_t> &labels) {
    std::vector<ArcDef> arcs;
    for (uint32_t label : labels) arcs.push_back({0, label, 1});
    return BuildNetwork(2, {1}, arcs);
  }
  // The network of the shape (arcs in list order); a state whose list ends
  // in an *ALTCHAIN* arc continues with its destination's arcs, which makes
  // the network optimized.
  static NETWORK *Shape(const std::vector<shape_net::StateShape> &shape) {
    std::vector<STATE *> states;
    return shape_net::BuildShape(shape, &states);
  }
  // The same with its arc lists shared by the sharing operation.
  static NETWORK *Shared(const std::vector<shape_net::StateShape> &shape) {
    NETWORK *net = SHARE_make_shared_arclists(Shape(shape));
    EXPECT_TRUE(net->flags & NET_SHARED_ARC_LISTS);
    return net;
  }
};

TEST_F(PredicatesTest, EmptinessAndEmptyString) {
  const uint32_t a = Sym("a");
  struct Case {
    const char *what;
    NETWORK *net;
    int null, empty_string;
  } cases[] = {
      {"null_fsm", null_fsm(), 1, 0},
      {"empty string", label_fsm(EPSILON), 0, 1},
      {"a", label_fsm(a), 0, 0},
      {"final state unreachable", BuildNetwork(2, {1}, {}), 1, 0},
      {"EPSILON cycle to a final state", BuildNetwork(3, {2}, {{0, EPSILON, 1}, {1, EPSILON, 0}, {1, EPSILON, 2}}), 0,
       1},
      {"EPSILON or a", BuildNetwork(2, {1}, {{0, EPSILON, 1}, {0, a, 1}}), 0, 0},
  };
  for (const Case &c : cases) {
    NetPtr owned(c.net);
    NetPtr copy(copy_fsm(c.net));
    EXPECT_EQ(null_fsm_p(c.net), c.null) << c.what;
    EXPECT_EQ(non_null_fsm_p(c.net), 1 - c.null) << c.what;
    EXPECT_EQ(empty_string_fsm_p(copy.get()), c.empty_string) << c.what;
  }
  // Pruning away an unreachable final state leaves the empty network.
  NetPtr unreachable(BuildNetwork(2, {1}, {}));
  null_fsm_p(unreachable.get());
  EXPECT_EQ(unreachable->num_states, 1);
}

TEST_F(PredicatesTest, UniversalLanguage) {
  const uint32_t a = Sym("a");
  struct Case {
    const char *what;
    NETWORK *net;
    int universal;
  } cases[] = {
      {"?*", SigmaStar(), 1},
      {"a*", BuildNetwork(1, {0}, {{0, a, 0}}), 0},
      {"[?|a]*", BuildNetwork(1, {0}, {{0, OTHER, 0}, {0, a, 0}}), 1},
      {"?* over sigma {?, a}", [] {
         NETWORK *net = BuildNetwork(1, {0}, {{0, OTHER, 0}});
         sigma_add_to(Sym("a"), net->sigma);
         return net;
       }(),
       0},
      {"?+", BuildNetwork(2, {1}, {{0, OTHER, 1}, {1, OTHER, 1}}), 0},
      // Universal, but with a useless non-final state.
      {"?* and a dead end", BuildNetwork(2, {0}, {{0, OTHER, 0}, {0, a, 1}, {0, a, 0}}), 1},
      // Universal, with a useful non-final state on a cycle of a's.
      {"[?|a]* through a non-final state",
       BuildNetwork(2, {0}, {{0, OTHER, 0}, {0, a, 0}, {0, a, 1}, {1, a, 0}}), 1},
  };
  for (const Case &c : cases) {
    NetPtr owned(c.net);
    EXPECT_EQ(universal_fsm_p(c.net), c.universal) << c.what;
  }
}

TEST_F(PredicatesTest, SublanguageAndEquivalenceOfSmallCases) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), x = Sym("x");
  auto a_then_dead_c = [&] { return BuildNetwork(3, {1}, {{0, a, 1}, {0, c, 2}}); };
  struct Case {
    const char *what;
    NETWORK *first, *second;
    int sub, super, equiv;  // first <= second, second <= first, equal
  } cases[] = {
      {"a, [a|b]", OneOf({a}), OneOf({a, b}), 1, 0, 0},
      {"empty language, empty string", null_fsm(), label_fsm(EPSILON), 1, 0, 0},
      {"a with a useless c arc, [a|b]", a_then_dead_c(), OneOf({a, b}), 1, 0, 0},
      {"a with a useless c arc, a", a_then_dead_c(), OneOf({a}), 1, 1, 1},
      // Equal languages, different shapes: a b | a c against a [b|c].
      {"a b | a c, a [b|c]", BuildNetwork(4, {3}, {{0, a, 1}, {0, a, 2}, {1, b, 3}, {2, c, 3}}),
       BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 2}, {1, c, 2}}), 1, 1, 1},
      {"(a a)* with twins, (a a)*", BuildNetwork(4, {0, 2}, {{0, a, 1}, {1, a, 2}, {2, a, 3}, {3, a, 0}}),
       BuildNetwork(2, {0}, {{0, a, 1}, {1, a, 0}}), 1, 1, 1},
      // OTHER means every symbol the network does not know.
      {"?, [?|x]", OneOf({OTHER}), OneOf({OTHER, x}), 1, 1, 1},
      {"x, ?", OneOf({x}), OneOf({OTHER}), 1, 0, 0},
  };
  for (const Case &t : cases) {
    NetPtr first(t.first), second(t.second);
    NetPtr first2(copy_fsm(t.first)), second2(copy_fsm(t.second));
    NetPtr first3(copy_fsm(t.first)), second3(copy_fsm(t.second));
    NetPtr first4(copy_fsm(t.first)), second4(copy_fsm(t.second));
    EXPECT_EQ(sublanguage_p(first.get(), second.get()), t.sub) << t.what;
    EXPECT_EQ(sublanguage_p(second2.get(), first2.get()), t.super) << t.what;
    EXPECT_EQ(equiv_fsm_p(first3.get(), second3.get()), t.equiv) << t.what;
    EXPECT_EQ(equiv_fsm_p(second4.get(), first4.get()), t.equiv) << t.what;
  }
  NetPtr one(OneOf({a, b}));
  NetPtr same(copy_fsm(one.get()));
  EXPECT_EQ(equiv_fsm_p(one.get(), same.get()), 1);
  EXPECT_EQ(equiv_fsm_p(one.get(), one.get()), 1);
}

// Two minimal networks over OTHER need not have the same counts to be
// equivalent: [?] and [?|x] mean the same once both know x.
TEST_F(PredicatesTest, EquivalenceOfMinimalNetworksWithOther) {
  const uint32_t x = Sym("x");
  NetPtr any(min_fsm(OneOf({OTHER}), 0));
  NetPtr any_or_x(min_fsm(OneOf({OTHER, x}), 0));
  ASSERT_TRUE((any->flags & NET_MINIMIZED) && (any_or_x->flags & NET_MINIMIZED));
  ASSERT_NE(any->num_arcs, any_or_x->num_arcs);
  EXPECT_EQ(equiv_fsm_p(any.get(), any_or_x.get()), 1);
}

// Overlap and containment of cycles of a, whose products are walked pair
// by pair: small ones, and ones of more than two million pairs of states
// (of which a walk meets a few thousand).
TEST_F(PredicatesTest, OverlapAndContainmentOfLongCycles) {
  const uint32_t a = Sym("a");
  // (a^period)* shifted by offset: the strings a^(offset + k period).
  auto cycle = [&](int period, int offset) {
    std::vector<ArcDef> arcs;
    for (int i = 0; i < period; i++) arcs.push_back({i, a, (i + 1) % period});
    return BuildNetwork(period, {offset % period}, arcs);
  };
  struct Case {
    int period1, offset1, period2, offset2;
    int overlap, within;  // intersect_p, sublanguage_p of the first in the second
  } cases[] = {
      {12, 0, 13, 1, 1, 0},         {12, 0, 14, 1, 0, 0},       {24, 0, 12, 0, 1, 1},
      {2048, 0, 1024, 1, 0, 0},     {2048, 0, 1024, 0, 1, 1},   {1024, 0, 2048, 0, 1, 0},
      {2048, 2047, 1024, 1023, 1, 1}, {1024, 1023, 2048, 2047, 1, 0},
  };
  for (const Case &c : cases) {
    NetPtr first(cycle(c.period1, c.offset1)), second(cycle(c.period2, c.offset2));
    EXPECT_EQ(intersect_p(first.get(), second.get()), c.overlap) << c.period1 << " " << c.period2;
    EXPECT_EQ(intersect_p(second.get(), first.get()), c.overlap) << c.period1 << " " << c.period2;
    EXPECT_EQ(sublanguage_p(first.get(), second.get()), c.within) << c.period1 << " " << c.period2;
  }
}

// Against the oracle on random automata: a network with redundant states
// is equivalent to and a sublanguage of the original; two networks whose
// bounded languages differ are not equivalent, and a string of one that
// the other lacks refutes containment.
TEST_F(PredicatesTest, PredicatesAgreeWithTheOracle) {
  constexpr int kBound = 6;
  std::mt19937 random(424242);
  const std::vector<uint32_t> labels = oracle::MakeLabels(2);
  for (int i = 0; i < 150; i++) {
    SCOPED_TRACE(testing::Message() << "#" << i);
    oracle::RandomShape shape{1 + static_cast<int>(random() % 6), static_cast<int>(random() % 14), 0.15, 0.3};
    NetPtr net(oracle::RandomNetwork(random, labels, shape));
    NetPtr twin(copy_fsm(net.get()));
    oracle::AddTwins(twin.get(), random, 3);
    NetPtr net_copy(copy_fsm(net.get()));
    EXPECT_EQ(equiv_fsm_p(net.get(), twin.get()), 1);
    EXPECT_EQ(sublanguage_p(twin.get(), net_copy.get()), 1);

    NetPtr other(oracle::RandomNetwork(random, labels, shape));
    const oracle::Language left = oracle::Enumerate(net.get(), kBound);
    const oracle::Language right = oracle::Enumerate(other.get(), kBound);
    if (left != right) {
      EXPECT_EQ(equiv_fsm_p(net.get(), other.get()), 0);
    }
    if (!std::includes(right.begin(), right.end(), left.begin(), left.end())) {
      EXPECT_EQ(sublanguage_p(net.get(), other.get()), 0);
    }
  }
}

// An optimized network is compared by its language: its *ALTCHAIN* arcs
// are no symbols that the other network would have to know. The caller's
// network stays optimized.
TEST_F(PredicatesTest, SublanguageOfAnOptimizedNetwork) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // 0 -a-> 1 (final), and 0 continues with the arcs of 2: 2 -b-> 1.
  NetPtr optimized(Shape({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}}}}));
  ASSERT_EQ(altchain_arcs_p(optimized.get()), 1);
  NetPtr a_or_b(OneOf({a, b})), only_a(OneOf({a}));
  EXPECT_EQ(sublanguage_p(optimized.get(), a_or_b.get()), 1);
  EXPECT_EQ(sublanguage_p(optimized.get(), only_a.get()), 0);
  EXPECT_TRUE(errors_seen.empty());
  EXPECT_TRUE(warnings_seen.empty());
  EXPECT_EQ(altchain_arcs_p(optimized.get()), 1);
}

// Networks whose arc lists are shared cannot be pruned or determinised in
// place: the predicates read them through plain copies, without a refusal,
// and leave them shared.
TEST_F(PredicatesTest, PredicatesOnSharedArcLists) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // The empty language: 0 -a-> 1 and 0 continues with 2 -b-> 1, 1 a dead
  // end; the final state 3 cannot be reached.
  NetPtr empty(Shared({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {false, {}}, {false, {{b, 1}}}, {true, {}}}));
  // The empty string: the final start state continues with 1 -a-> 2, a
  // dead end.
  NetPtr epsilon(Shared({{true, {{ALTCHAIN_SYMBOL, 1}}}, {false, {{a, 2}}}, {false, {}}}));
  // a b | a c, nondeterministic: 0 -a-> 1 -b-> 4, and 0 continues with
  // 2 -a-> 3 -c-> 4.
  const std::vector<shape_net::StateShape> ab_ac{
      {false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {false, {{b, 4}}}, {false, {{a, 3}}}, {false, {{c, 4}}}, {true, {}}};
  NetPtr shared(Shared(ab_ac)), shared2(Shared(ab_ac));
  const int64_t empty_states = empty->num_states;

  EXPECT_EQ(null_fsm_p(empty.get()), 1);
  EXPECT_EQ(non_null_fsm_p(empty.get()), 0);
  EXPECT_EQ(empty_string_fsm_p(empty.get()), 0);
  EXPECT_EQ(null_fsm_p(epsilon.get()), 0);
  EXPECT_EQ(non_null_fsm_p(epsilon.get()), 1);
  EXPECT_EQ(empty_string_fsm_p(epsilon.get()), 1);
  NetPtr a_b(BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 2}}));
  NetPtr a_b_or_c(BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 2}, {1, c, 2}}));
  EXPECT_EQ(sublanguage_p(a_b.get(), shared.get()), 1);
  EXPECT_EQ(sublanguage_p(shared.get(), a_b.get()), 0);
  EXPECT_EQ(equiv_fsm_p(shared2.get(), a_b_or_c.get()), 1);

  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
  for (NETWORK *net : {empty.get(), epsilon.get(), shared.get(), shared2.get()})
    EXPECT_TRUE(net->flags & NET_SHARED_ARC_LISTS);
  EXPECT_EQ(empty->num_states, empty_states);
}

// The predicates that walk a network on a path of a million states.
TEST_F(PredicatesTest, MillionStateChains) {
  constexpr int kMillion = 1000000;
  NetPtr chain(Chain(kMillion, Sym("a")));
  EXPECT_EQ(non_null_fsm_p(chain.get()), 1);
  EXPECT_EQ(chain->num_states, kMillion + 1);
  NetPtr epsilons(Chain(kMillion, EPSILON));
  EXPECT_EQ(empty_string_fsm_p(epsilons.get()), 1);
}

// The comparisons leave both operands as they were, also where they must
// widen OTHER, remove EPSILON arcs or determinise to decide: what they say
// of two networks does not depend on what was compared before.
TEST_F(PredicatesTest, ComparisonsLeaveTheirOperandsAsTheyWere) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  struct Snapshot {
    int32_t states, arcs;
    NET_FLAGS flags;
    std::vector<uint32_t> sigma, labels;
    bool operator==(const Snapshot &) const = default;
  };
  auto members = [](const ALPH *alph) {
    std::vector<uint32_t> ids;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alph);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.push_back(id);
    return ids;
  };
  auto snapshot = [&](NETWORK *net) {
    return Snapshot{net->num_states, net->num_arcs, net->flags, members(sigma(net)), members(net->labels)};
  };
  struct Case {
    const char *what;
    NETWORK *first, *second;
    int overlap, first_within, second_within;
  };
  const Case cases[] = {
      {"?* against a | b", SigmaStar(), OneOf({a, b}), 1, 0, 1},
      {"? c against a", BuildNetwork(3, {2}, {{0, OTHER, 1}, {1, c, 2}}), OneOf({a}), 0, 0, 0},
      {"0 a (EPSILON arc) against a | b", BuildNetwork(3, {2}, {{0, EPSILON, 1}, {1, a, 2}}), OneOf({a, b}), 1, 1, 0},
      {"a b | a c, nondeterministic, against ?*",
       BuildNetwork(4, {3}, {{0, a, 1}, {0, a, 2}, {1, b, 3}, {2, c, 3}}), SigmaStar(), 1, 1, 0},
  };
  for (const Case &t : cases) {
    NetPtr first(t.first), second(t.second);
    const Snapshot first_before = snapshot(first.get()), second_before = snapshot(second.get());
    for (int round = 0; round < 2; round++) {
      EXPECT_EQ(intersect_p(first.get(), second.get()), t.overlap) << t.what;
      EXPECT_EQ(intersect_p(second.get(), first.get()), t.overlap) << t.what;
      EXPECT_EQ(sublanguage_p(first.get(), second.get()), t.first_within) << t.what;
      EXPECT_EQ(sublanguage_p(second.get(), first.get()), t.second_within) << t.what;
      EXPECT_TRUE(snapshot(first.get()) == first_before) << t.what;
      EXPECT_TRUE(snapshot(second.get()) == second_before) << t.what;
    }
  }
  EXPECT_TRUE(errors_seen.empty());
}

}  // namespace
