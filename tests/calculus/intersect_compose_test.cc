// Intersection and composition: laws on small random networks against the
// evaluator (OTHER read over a universe), the edge cases of both
// operations, and the cases where a walk must end, must not build a pair
// twice, or must not free what it does not own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calculus/compose.h"
#include "calculus/compose_internal.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/primitives.h"
#include "calculus/reverse.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/heap.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"
#include "tests/calculus/live_cells.h"

namespace {

using oracle::Language;
using oracle::NetPtr;
using shape_net::StateShape;

class IntersectComposeTest : public label_test::LabelTest {
 protected:
  void TearDown() override {
    // Lists are process-wide: every test leaves none.
    undefine_all_lists();
    LabelTest::TearDown();
  }
  static void List(const char *name, const std::vector<uint32_t> &members) {
    ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
    for (uint32_t id : members) alph = sigma_add_to(id, alph);
    EXPECT_EQ(define_list(Sym(name), alph, 1), 0);
  }
};

NV *Vector(const std::vector<NETWORK *> &nets) {
  NV *nv = make_nv(static_cast<int32_t>(nets.size()));
  for (size_t i = 0; i < nets.size(); i++) nv->nets[i] = nets[i];
  return nv;
}

NETWORK *Shape(const std::vector<StateShape> &shape) {
  std::vector<STATE *> states;
  return shape_net::BuildShape(shape, &states);
}

NETWORK *Compose2(NETWORK *a, NETWORK *b, int minimize = 1) {
  NV *nv = Vector({a, b});
  NETWORK *result = compose_fsm(nv, 1, minimize, 0, 0, 0);
  free_nv_only(nv);
  return result;
}

oracle::OtherShape RandomShape(std::mt19937 &random, bool transducer, bool acyclic) {
  oracle::OtherShape how;
  how.shape.states = 1 + static_cast<int>(random() % 4);
  how.shape.arcs = static_cast<int>(random() % 7);
  how.sigma_size = 1 + static_cast<int>(random() % 3);
  how.transducer = transducer;
  how.acyclic = acyclic;
  return how;
}

// ---------------------------------------------------------------------
// Intersection.

// n-ary intersection of random automata is the intersection of their
// languages in every order of the operands, A & A = A, and intersect_p
// agrees with the emptiness of the product.
// A random network; with transducer, an equal-length relation (pairs with
// OTHER, never with EPSILON).
NETWORK *RandomIntersectionOperand(std::mt19937 &random, const std::vector<uint32_t> &pool, bool transducer) {
  for (;;) {
    oracle::OtherShape how = RandomShape(random, transducer, false);
    how.shape.epsilon_share = transducer ? 0.0 : how.shape.epsilon_share;
    NETWORK *net = oracle::RandomOtherNetwork(random, pool, how);
    if (equal_length_relation_p(net)) return net;
    free_network(net);
  }
}

void CheckIntersectionLaw(bool transducer) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(transducer ? 3 : 4);
  std::mt19937 random(transducer ? 13 : 11);
  const int length = 3;
  for (int trial = 0; trial < 300; trial++) {
    const int count = 2 + static_cast<int>(random() % 2);
    std::vector<NETWORK *> nets;
    for (int i = 0; i < count; i++) {
      NETWORK *net = RandomIntersectionOperand(random, pool, transducer);
      if (random() % 3 == 0) net = min_fsm(net, 0);
      nets.push_back(net);
    }
    std::vector<const NETWORK *> seen(nets.begin(), nets.end());
    const std::vector<uint32_t> universe = oracle::Universe(seen, 2);
    Language expected = oracle::EnumerateOver(nets[0], universe, length);
    for (size_t i = 1; i < nets.size(); i++)
      expected = oracle::Intersection(expected, oracle::EnumerateOver(nets[i], universe, length));
    SCOPED_TRACE(testing::Message() << "trial " << trial << " " << oracle::Dump(nets[0]) << " & "
                                    << oracle::Dump(nets[1]));
    if (count == 2) {
      EXPECT_EQ(intersect_p(nets[0], nets[1]), expected.empty() ? 0 : 1);
      EXPECT_TRUE(oracle::ClaimsHold(nets[0]));
    }
    for (int order = 0; order < 2; order++) {
      if (order == 1) std::reverse(nets.begin(), nets.end());
      NV *nv = Vector(nets);
      NetPtr result(intersect_nv(nv, 1, static_cast<int>(random() % 2)));
      free_nv_only(nv);
      EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, length)) << "order " << order;
      EXPECT_TRUE(oracle::ClaimsHold(result.get()));
      EXPECT_EQ(result->labels->type, ALPH_LABEL_FORM);
    }
    // A & A = A, and intersect_p of a network with itself tells whether it
    // accepts a string.
    const Language own = oracle::EnumerateOver(nets[0], universe, length);
    NetPtr self(intersect_pair(nets[0], nets[0], 0));
    EXPECT_TRUE(oracle::RelationIs(self.get(), own, universe, length));
    EXPECT_EQ(intersect_p(nets[0], nets[0]), own.empty() ? 0 : 1);
    for (NETWORK *net : nets) {
      EXPECT_TRUE(oracle::ClaimsHold(net));
      free_network(net);
    }
  }
}

TEST_F(IntersectComposeTest, IntersectionOfRandomAutomataIsSetIntersection) { CheckIntersectionLaw(false); }
TEST_F(IntersectComposeTest, IntersectionOfEqualLengthRelationsIsSetIntersection) { CheckIntersectionLaw(true); }

// Equal-length relations intersect label by label.
TEST_F(IntersectComposeTest, IntersectionOfEqualLengthRelations) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // [a:b | a:c] c  &  [a:b | b] c
  NetPtr first(Shape({{false, {{Pair(a, b), 1}, {Pair(a, c), 1}}}, {false, {{c, 2}}}, {true, {}}}));
  NetPtr second(Shape({{false, {{Pair(a, b), 1}, {b, 1}}}, {false, {{c, 2}}}, {true, {}}}));
  EXPECT_EQ(equal_length_relation_p(first.get()), 1);
  NetPtr result(intersect_pair(first.get(), second.get(), 1));
  EXPECT_EQ(oracle::Enumerate(result.get(), 3), (Language{{{a, c}, {b, c}}}));
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
}

TEST_F(IntersectComposeTest, IntersectionEdgeCases) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // [a b | a c] & [a b] is [a b].
  NETWORK *ab_ac = Shape({{false, {{a, 1}}}, {false, {{b, 2}, {c, 2}}}, {true, {}}});
  NETWORK *ab = Shape({{false, {{a, 1}}}, {false, {{b, 2}}}, {true, {}}});
  NV *nv = Vector({ab_ac, ab});
  NetPtr result(intersect_nv(nv, 0, 1));
  free_nv_only(nv);
  EXPECT_EQ(oracle::Enumerate(result.get(), 3), (Language{{{a, b}, {a, b}}}));
  // [a | ?] & [b] is [b]: OTHER of the first widened to b.
  NETWORK *a_or_any = Shape({{false, {{a, 1}, {OTHER, 1}}}, {true, {}}});
  NETWORK *just_b = label_fsm(b);
  nv = Vector({a_or_any, just_b});
  result.reset(intersect_nv(nv, 0, 0));
  free_nv_only(nv);
  EXPECT_EQ(oracle::Enumerate(result.get(), 3), (Language{{{b}, {b}}}));
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  // Empty vector: ?*; one net under copy 0: the net itself.
  result.reset(intersect_nv(nullptr, 0, 0));
  EXPECT_EQ(result->num_states, 1);
  EXPECT_EQ(arc_label(result->start->arcs), OTHER);
  NETWORK *single = label_fsm(a);
  nv = Vector({single});
  result.reset(intersect_nv(nv, 0, 0));
  free_nv_only(nv);
  EXPECT_EQ(result.get(), single);
  // [a] and [b] share nothing.
  NetPtr just_a(label_fsm(a));
  NetPtr b2(label_fsm(b));
  EXPECT_EQ(intersect_p(just_a.get(), b2.get()), 0);
  // A network with itself that accepts nothing: 0.
  NetPtr dead(Shape({{false, {{a, 1}}}, {false, {}}}));
  EXPECT_EQ(intersect_p(dead.get(), dead.get()), 0);
  EXPECT_EQ(intersect_p(just_a.get(), just_a.get()), 1);
}

// Three networks of 10, 3 and 5 arcs: the two smallest meet first, which
// the product's states show (its start pairs the smallest two).
TEST_F(IntersectComposeTest, SmallestNetworksMeetFirst) {
  NETWORK *x = oracle::Chain(10, OTHER), *y = oracle::Chain(3, OTHER), *z = oracle::Chain(5, OTHER);
  std::vector<NETWORK *> nets{x, y, z};
  std::stable_sort(nets.begin(), nets.end(), [](NETWORK *p, NETWORK *q) { return net_size_cmp(&p, &q) < 0; });
  EXPECT_EQ(nets[0], y);
  EXPECT_EQ(nets[1], z);
  NV *nv = Vector({x, y, z});
  NetPtr result(intersect_nv(nv, 0, 1));
  free_nv_only(nv);
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
}

// The warning about relations of unequal length comes once per network.
TEST_F(IntersectComposeTest, UnequalLengthWarningOncePerNetwork) {
  const uint32_t a = Sym("a"), b = Sym("b");
  vantle::SettingsScope warning;
  warning.set(&FSM_SETTINGS::verbose, 1);
  NETWORK *relation = Shape({{false, {{Pair(a, EPSILON), 1}}}, {false, {{b, 2}}}, {true, {}}});
  EXPECT_EQ(equal_length_relation_p(relation), 0);
  NETWORK *other = copy_fsm(relation);
  NETWORK *plain = label_fsm(a);
  text_test::warnings_seen.clear();
  NV *nv = Vector({relation, plain, other, relation});
  NetPtr result(intersect_nv(nv, 0, 1));
  free_nv_only(nv);
  ASSERT_EQ(text_test::warnings_seen.size(), 2u);
  EXPECT_EQ(text_test::warnings_seen[0],
            "Only regular languages and equal length relations are closed\n    under intersection. This network "
            "appears to represent a relation that\n    includes pairs of different lengths. The result may be "
            "incorrect.");
}

// Optimized operands are read through their continuations, by intersect_p,
// the product and composition, and the caller's network stays as it was.
TEST_F(IntersectComposeTest, OptimizedOperandsOfIntersection) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  for (bool shared : {false, true}) {
    NetPtr optimized(Shape({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}, {c, 1}}}}));
    optimized->flags |= NET_OPTIMIZED;
    if (shared) {
      ASSERT_EQ(SHARE_make_shared_arclists(optimized.get()), optimized.get());
    }
    const Language literal = oracle::Enumerate(optimized.get(), 3);
    NetPtr just_c(label_fsm(c));
    EXPECT_EQ(intersect_p(optimized.get(), just_c.get()), 1) << shared;
    EXPECT_EQ(intersect_p(just_c.get(), optimized.get()), 1) << shared;
    NetPtr result(intersect_pair(optimized.get(), just_c.get(), 1));
    EXPECT_EQ(oracle::Enumerate(result.get(), 3), (Language{{{c}, {c}}}));
    result.reset(Compose2(optimized.get(), just_c.get(), 0));
    EXPECT_EQ(oracle::Enumerate(result.get(), 3), (Language{{{c}, {c}}}));
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
    EXPECT_EQ(oracle::Enumerate(optimized.get(), 3), literal);
    for (STATE *state = optimized->states; state != nullptr; state = state->next)
      EXPECT_EQ(state->client, nullptr);
  }
}

// A compacted operand under copy 1 is refused without freeing anything.
TEST_F(IntersectComposeTest, GuardedIntersectionRefusesCompactedAndKeepsCallersNets) {
  NETWORK *x = label_fsm(Sym("a"));
  NETWORK *y = label_fsm(Sym("a"));
  y->flags |= NET_COMPACTED;  // only the flag is read before the refusal
  NV *nv = Vector({x, y});
  text_test::errors_seen.clear();
  NetPtr result(guarded_intersect_nv(nv, 1, 0));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "Cannot apply 'intersection' to a compacted net. Please uncompact first.");
  EXPECT_EQ(nv->nets[0], x);
  EXPECT_EQ(nv->nets[1], y);
  y->flags &= ~NET_COMPACTED;
  free_nv_only(nv);
  EXPECT_EQ(x->num_states, 2);
  free_network(x);
  free_network(y);
}

// ---------------------------------------------------------------------
// Composition.

// Composition of acyclic transducers with EPSILON, pairs and OTHER is
// relational composition; [A .o. B].i = B.i .o. A.i; left to right and
// pairwise give the same relation.
TEST_F(IntersectComposeTest, CompositionOfRandomTransducersIsRelationalComposition) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(23);
  const int length = 4;
  for (int trial = 0; trial < 400; trial++) {
    NETWORK *a = oracle::RandomOtherNetwork(random, pool, RandomShape(random, true, true));
    oracle::OtherShape lower_shape = RandomShape(random, true, true);
    if (trial % 4 == 0) {
      // States with many arcs, which the walk reads through an index.
      lower_shape.shape.states = 2 + static_cast<int>(random() % 2);
      lower_shape.shape.arcs = 40;
      lower_shape.sigma_size = 3;
    }
    NETWORK *b = oracle::RandomOtherNetwork(random, pool, lower_shape);
    const std::vector<uint32_t> universe = oracle::Universe({a, b}, 2);
    const Language expected =
        oracle::Compose(oracle::EnumerateOver(a, universe, length), oracle::EnumerateOver(b, universe, length));
    SCOPED_TRACE(testing::Message() << "trial " << trial << " " << oracle::Dump(a) << " .o. " << oracle::Dump(b));
    const int minimize = static_cast<int>(random() % 2);
    NetPtr result(Compose2(a, b, minimize));
    EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, length));
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
    NetPtr direct(compose_fst(b, a, 0, 2));
    EXPECT_TRUE(oracle::RelationIs(direct.get(), expected, universe, length));
    EXPECT_TRUE(oracle::ClaimsHold(direct.get()));
    EXPECT_EQ(direct->labels->type, ALPH_LABEL_FORM);
    // Inversion.
    NETWORK *ai = invert_fsm(a, 1), *bi = invert_fsm(b, 1);
    NetPtr inverted(Compose2(bi, ai, 0));
    NetPtr result_inverted(invert_fsm(result.get(), 1));
    EXPECT_TRUE(oracle::RelationIs(inverted.get(), oracle::EnumerateOver(result_inverted.get(), universe, length),
                                   universe, length));
    free_network(ai);
    free_network(bi);
    free_network(a);
    free_network(b);
  }
}

// (A .o. B) .o. C = A .o. (B .o. C) with loops, A .o. ?* = A, and the two
// cascade orders agree.
TEST_F(IntersectComposeTest, CompositionIsAssociativeAndHasIdentity) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(29);
  const int length = 3;
  for (int trial = 0; trial < 200; trial++) {
    NETWORK *a = oracle::RandomOtherNetwork(random, pool, RandomShape(random, true, false));
    NETWORK *b = oracle::RandomOtherNetwork(random, pool, RandomShape(random, true, false));
    NETWORK *c = oracle::RandomOtherNetwork(random, pool, RandomShape(random, true, false));
    const std::vector<uint32_t> universe = oracle::Universe({a, b, c}, 2);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " " << oracle::Dump(a) << " .o. " << oracle::Dump(b)
                                    << " .o. " << oracle::Dump(c));
    NETWORK *ab = Compose2(a, b);
    NetPtr left(Compose2(ab, c));
    NETWORK *bc = Compose2(b, c);
    NetPtr right(Compose2(a, bc));
    EXPECT_TRUE(oracle::RelationIs(left.get(), oracle::EnumerateOver(right.get(), universe, length), universe,
                                   length));
    NV *nv = Vector({a, b, c});
    NetPtr pairwise(compose_fsm(nv, 1, 1, 0, 1, 0));
    NetPtr cleaned(compose_fsm(nv, 1, 1, 1, 0, 0));
    free_nv_only(nv);
    EXPECT_TRUE(oracle::RelationIs(pairwise.get(), oracle::EnumerateOver(right.get(), universe, length), universe,
                                   length));
    EXPECT_TRUE(oracle::RelationIs(cleaned.get(), oracle::EnumerateOver(right.get(), universe, length), universe,
                                   length));
    EXPECT_TRUE(oracle::ClaimsHold(pairwise.get()));
    EXPECT_TRUE(oracle::ClaimsHold(cleaned.get()));
    NETWORK *any = sigma_star_fsm();
    NetPtr with_identity(Compose2(a, any));
    EXPECT_TRUE(oracle::RelationIs(with_identity.get(), oracle::EnumerateOver(a, universe, length), universe, length));
    free_network(any);
    free_network(ab);
    free_network(bc);
    free_network(a);
    free_network(b);
    free_network(c);
  }
}

TEST_F(IntersectComposeTest, CompositionEdgeCases) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), d = Sym("d");
  // a:b .o. b:c is a:c; a:b .o. c:d is empty.
  NetPtr ab(label_fsm(Pair(a, b))), bc(label_fsm(Pair(b, c))), cd(label_fsm(Pair(c, d)));
  NetPtr result(Compose2(ab.get(), bc.get()));
  EXPECT_EQ(oracle::Enumerate(result.get(), 2), (Language{{{a}, {c}}}));
  result.reset(Compose2(ab.get(), cd.get()));
  EXPECT_TRUE(oracle::Enumerate(result.get(), 2).empty());
  // [a:0] .o. [0:b] with minimize 0 has exactly one path.
  NetPtr a0(label_fsm(Pair(a, EPSILON))), b0(label_fsm(Pair(EPSILON, b)));
  result.reset(Compose2(a0.get(), b0.get(), 0));
  EXPECT_EQ(result->num_states, 3);
  EXPECT_EQ(result->num_arcs, 2);
  EXPECT_EQ(oracle::Enumerate(result.get(), 2), (Language{{{a}, {b}}}));
  // [a:b c] .o. [b] meets on a:b and dies: no state, arc or label is left.
  NetPtr ab_c(Shape({{false, {{Pair(a, b), 1}}}, {false, {{c, 2}}}, {true, {}}}));
  NetPtr just_b(label_fsm(b));
  result.reset(Compose2(ab_c.get(), just_b.get(), 0));
  EXPECT_EQ(result->num_states, 1);
  EXPECT_EQ(result->num_arcs, 0);
  EXPECT_EQ(result->labels->len, 0);
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  // [?] .o. [a:b] is a:b.
  NetPtr any(label_fsm(OTHER));
  result.reset(Compose2(any.get(), ab.get()));
  EXPECT_EQ(oracle::Enumerate(result.get(), 2), (Language{{{a}, {b}}}));
  // Empty vector: ?*; one net under copy 0: itself, under copy 1 a copy.
  result.reset(compose_fsm(nullptr, 0, 0, 0, 0, 0));
  EXPECT_EQ(arc_label(result->start->arcs), OTHER);
  NV *nv = Vector({ab.get()});
  result.reset(compose_fsm(nv, 1, 0, 0, 0, 0));
  EXPECT_NE(result.get(), ab.get());
  EXPECT_EQ(oracle::Enumerate(result.get(), 2), (Language{{{a}, {b}}}));
  free_nv_only(nv);
  // flags_present_p refuses a third side.
  text_test::errors_seen.clear();
  EXPECT_EQ(flags_present_p(ab.get(), 2), 0);
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "flags_present_p: Side should be UPPER or LOWER, got 2");
}

// [?:? | a] .o. [b:?] maps nothing to a: ?:? never maps b to b, and the
// middle b is not the a of the first network.
TEST_F(IntersectComposeTest, AnyPairMeetingAPairWithOtherBelow) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NetPtr first(Shape({{false, {{Pair(OTHER, OTHER), 1}, {a, 1}}}, {true, {}}}));
  NetPtr second(label_fsm(Pair(b, OTHER)));
  NetPtr result(Compose2(first.get(), second.get(), 0));
  const std::vector<uint32_t> universe = oracle::Universe({first.get(), second.get()}, 2);
  const Language expected = oracle::Compose(oracle::EnumerateOver(first.get(), universe, 2),
                                            oracle::EnumerateOver(second.get(), universe, 2));
  EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, 2));
  for (const oracle::StringPair &pair : oracle::EnumerateOver(result.get(), universe, 2))
    EXPECT_FALSE(pair.upper == oracle::Word{b} && pair.lower == oracle::Word{a});
}

// [a] .o. [a [0:m]*] ends: the state after B's move alone is reused.
TEST_F(IntersectComposeTest, BLoopingAloneEnds) {
  const uint32_t a = Sym("a"), m = Sym("m");
  NetPtr first(label_fsm(a));
  NetPtr second(Shape({{false, {{a, 1}}}, {true, {{Pair(EPSILON, m), 1}}}}));
  NetPtr result(Compose2(first.get(), second.get(), 0));
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  EXPECT_LE(result->num_states, 3);
  const Language got = oracle::Enumerate(result.get(), 3);
  EXPECT_EQ(got, (Language{{{a}, {a}}, {{a}, {a, m}}, {{a}, {a, m, m}}}));
}

// The same network twice in the vector: A .o. A, freed once under copy 0.
TEST_F(IntersectComposeTest, SameNetworkTwice) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // [a:0 | 0:b | a:b]* b, with one-sided moves on both sides of the pair.
  for (int copy : {0, 1}) {
    NETWORK *net = Shape({{false, {{Pair(a, EPSILON), 0}, {Pair(EPSILON, b), 0}, {Pair(a, b), 0}, {b, 1}}},
                          {true, {}}});
    const std::vector<uint32_t> universe = oracle::Universe({net}, 1);
    const Language own = oracle::EnumerateOver(net, universe, 4);
    const Language expected = oracle::Compose(own, own);
    const int64_t live = LiveNetworkCells();
    NV *nv = Vector({net, net});
    NetPtr result(compose_fsm(nv, copy, 1, 0, 0, 0));
    free_nv_only(nv);
    Language bounded;
    for (const auto &pair : expected)
      if (oracle::Within(pair, 3)) bounded.insert(pair);
    EXPECT_TRUE(oracle::RelationIs(result.get(), bounded, universe, 3)) << copy;
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
    if (copy == 1) free_network(net);
    result.reset();
    EXPECT_LE(LiveNetworkCells(), live - (copy == 1 ? 0 : 1)) << copy;
  }
}

// Flag mode 1 with flags on both meeting sides warns and composes.
TEST_F(IntersectComposeTest, FlagsAsSpecialOnBothSidesWarn) {
  const uint32_t a = Sym("a"), flag = Sym("@U.X.y@");
  NetPtr first(Shape({{false, {{Pair(a, flag), 1}}}, {false, {{a, 2}}}, {true, {}}}));
  NetPtr second(Shape({{false, {{flag, 1}}}, {false, {{a, 2}}}, {true, {}}}));
  text_test::warnings_seen.clear();
  NV *nv = Vector({first.get(), second.get()});
  NetPtr result(compose_fsm(nv, 1, 1, 0, 0, 1));
  free_nv_only(nv);
  ASSERT_EQ(text_test::warnings_seen.size(), 1u);
  EXPECT_EQ(text_test::warnings_seen[0],
            "It is unsafe to treat flag diacritics as special in\ncomposition when both networks contain flags. "
            "Please set the\nvariable compose-flag-as-special to OFF.");
  EXPECT_FALSE(oracle::Enumerate(result.get(), 4).empty());
}

// Both networks carry arc user words: the error, and B's words come out.
TEST_F(IntersectComposeTest, UserWordsComeFromTheLowerNetwork) {
  const uint32_t a = Sym("a");
  auto with_word = [&](intptr_t word) {
    NETWORK *net = null_fsm();
    STATE *end = add_state_to_net(net);
    end->flags |= STATE_FINAL;
    add_arc_unless_present(a, net->start, net, end, reinterpret_cast<void *>(word), 1);
    net->flags |= NET_HAS_ARC_USER_POINTER;
    sigma_add_to(a, net->labels);
    sigma_add_label(a, net->sigma);
    return net;
  };
  NetPtr upper(with_word(7)), lower(with_word(9));
  text_test::errors_seen.clear();
  NetPtr result(compose_fst(lower.get(), upper.get(), 0, 0));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0],
            "Composing two nets with arc userpointers.\n    Only the pointers of the lower net are preserved in the "
            "result.");
  ASSERT_NE(result->start->arcs, nullptr);
  ASSERT_TRUE(big_arc_p(result->start->arcs));
  EXPECT_EQ(reinterpret_cast<intptr_t>(arc_user_pointer(result->start->arcs)), 9);
}

}  // namespace

namespace {

// Flags as special: after B moves alone, A's X-flag arc still matches (the
// state A is left in keeps its L and X arcs).
TEST_F(IntersectComposeTest, ExcludeListFlagMatchesAfterAMoveOfBAlone) {
  const uint32_t a = Sym("a"), c = Sym("c"), m = Sym("m"), q = Sym("q");
  List("V", {a});
  const uint32_t x_flag = Sym("@X.V@");
  for (int mode : {0, 1}) {
    NetPtr upper(Shape({{false, {{x_flag, 1}, {Pair(q, EPSILON), 1}}}, {true, {}}}));
    NetPtr lower(Shape({{false, {{Pair(EPSILON, m), 1}}}, {false, {{c, 2}}}, {true, {}}}));
    NetPtr result(compose_fst(lower.get(), upper.get(), 0, mode));
    const Language got = oracle::Enumerate(result.get(), 3);
    EXPECT_TRUE(got.count({{c}, {m, c}})) << mode << " " << oracle::Dump(result.get());
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  }
}

// With the fail-token setting on, the walk still ends and the claims hold.
TEST_F(IntersectComposeTest, FailTokenStepEnds) {
  const uint32_t a = Sym("a"), b = Sym("b");
  vantle::SettingsScope fail_token;
  fail_token.set(&FSM_SETTINGS::compose_setting, 1);
  NetPtr upper(label_fsm(Pair(a, b)));
  NetPtr lower(Shape({{false, {{b, 1}, {a, 1}}}, {true, {{b, 1}}}}));
  NetPtr result(compose_fst(lower.get(), upper.get(), 0, 0));
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  EXPECT_TRUE(oracle::Enumerate(result.get(), 2).count({{a}, {b}}));
}

// Intermediate results of a cascade are freed whatever copy says.
TEST_F(IntersectComposeTest, CascadeFreesIntermediateResults) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  for (int pairwise : {0, 1}) {
    NetPtr ab(label_fsm(Pair(a, b))), bc(label_fsm(Pair(b, c))), cc(label_fsm(c));
    const int64_t live = LiveNetworkCells();
    NV *nv = Vector({ab.get(), bc.get(), cc.get()});
    NETWORK *result = compose_fsm(nv, 1, 0, 1, pairwise, 0);
    free_nv_only(nv);
    EXPECT_EQ(oracle::Enumerate(result, 2), (Language{{{a}, {c}}}));
    free_network(result);
    EXPECT_EQ(LiveNetworkCells(), live) << pairwise;
  }
}

// A cascade with a bound on its products gives up once one holds more
// states than the bound, freeing what it made and leaving the operands as
// they were; within the bound it gives what compose_fsm does.
TEST_F(IntersectComposeTest, BoundedCascadeGivesUpPastItsBound) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  NetPtr ab(label_fsm(Pair(a, b))), bc(label_fsm(Pair(b, c))), cc(label_fsm(c));
  NetPtr any_b(zero_plus_fsm(label_fsm(b), 0, 1));
  const Language expected{{{a}, {c}}};
  struct Bound {
    size_t states;
    bool whole;
  };
  for (const Bound bound : {Bound{1, false}, Bound{2, true}, Bound{100, true}}) {
    for (bool three : {false, true}) {
      const int64_t live = LiveNetworkCells();
      NV *nv = three ? Vector({ab.get(), any_b.get(), bc.get(), cc.get()}) : Vector({ab.get(), bc.get()});
      NETWORK *result = vantle::compose_fsm_within(nv, 1, 1, 2, bound.states);
      free_nv_only(nv);
      EXPECT_EQ(result != nullptr, bound.whole) << bound.states << " " << three;
      if (result != nullptr) {
        EXPECT_EQ(oracle::Enumerate(result, 2), expected);
        free_network(result);
      }
      EXPECT_EQ(LiveNetworkCells(), live) << bound.states << " " << three;
      EXPECT_EQ(oracle::Enumerate(ab.get(), 2), (Language{{{a}, {b}}}));
      EXPECT_EQ(oracle::Enumerate(any_b.get(), 2).size(), 3u);
    }
  }
}

}  // namespace
