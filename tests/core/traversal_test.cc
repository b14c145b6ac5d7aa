// Traversal utilities and predicates: label sizes, extreme strings, loop
// tests, the language predicates (checked against the oracle on random
// networks) and the upkeep of labels; every walk on a chain of a million
// states.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "calculus/minimize.h"
#include "calculus/prune.h"
#include "core/copy.h"
#include "core/network.h"
#include "core/traversal.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::Chain;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

constexpr int kMillion = 1000000;

class TraversalTest : public label_test::LabelTest {
 protected:
  // ?* : one final state with an OTHER loop.
  static NETWORK *SigmaStar() { return BuildNetwork(1, {0}, {{0, OTHER, 0}}); }
  // The strings of the given labels, one arc each (a union of symbols).
  static NETWORK *OneOf(const std::vector<uint32_t> &labels) {
    std::vector<ArcDef> arcs;
    for (uint32_t label : labels) arcs.push_back({0, label, 1});
    return BuildNetwork(2, {1}, arcs);
  }
};

TEST_F(TraversalTest, LabSizeCountsCharactersPerSide) {
  const uint32_t a = Sym("a"), b = Sym("b"), abc = Sym("abc"), flag = Sym("@U.x.yz@");
  uint32_t ab = 0, aa = 0, a_abc = 0;
  ASSERT_EQ(intern_pair_record(a, b, &ab), 0);
  ASSERT_EQ(intern_pair_record(a, a, &aa), 0);
  ASSERT_EQ(intern_pair_record(a, abc, &a_abc), 0);
  struct Case {
    uint32_t id;
    int count_special, side, size;
  } cases[] = {
      {ab, 1, BOTH_SIDES, 3},    {aa, 1, BOTH_SIDES, 1},     {EPSILON, 1, BOTH_SIDES, 1},
      {EPSILON, 0, BOTH_SIDES, 0}, {ALTCHAIN_SYMBOL, 0, UPPER, 0}, {OTHER, 0, BOTH_SIDES, 1},
      {abc, 0, UPPER, 3},        {flag, 0, BOTH_SIDES, 0},   {flag, 1, BOTH_SIDES, 8},
      {a_abc, 0, UPPER, 1},      {a_abc, 0, LOWER, 3},       {a_abc, 0, BOTH_SIDES, 5},
  };
  for (const Case &c : cases)
    EXPECT_EQ(lab_size(c.id, c.count_special, c.side), c.size) << c.id << " side " << c.side;
  EXPECT_EQ(lab_size(a, 1, 3), -1);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "lab_size: Side should be UPPER, LOWER, or BOTH_SIDES, but got 3");
}

TEST_F(TraversalTest, ShortestStringIsMarkedThroughTheLoop) {
  // start -a-> A, A -b-> B, B -c-> A, A -d-> F; only F final.
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), d = Sym("d");
  NetPtr net(BuildNetwork(4, {3}, {{0, a, 1}, {1, b, 2}, {2, c, 1}, {1, d, 3}}));
  clear_all_marks(net.get());
  EXPECT_EQ(extreme_string_size(net->start, UPPER, 0, 0, 0), 2);
  clear_all_marks(net.get());
  EXPECT_EQ(mark_extreme_string(net->start, UPPER, 0, 0, 0), 2);
  std::vector<uint32_t> marked;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_mark(arc) == 1) marked.push_back(arc_label(arc));
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<uint32_t>{a, d}));
  // The longest string does not go round the loop.
  clear_all_marks(net.get());
  EXPECT_EQ(extreme_string_size(net->start, UPPER, 0, 0, 1), 2);
  // No final state reachable: no shortest string.
  NetPtr dead(BuildNetwork(2, {}, {{0, a, 1}}));
  EXPECT_EQ(extreme_string_size(dead->start, UPPER, 0, 0, 0), 0x7fffffff);
}

TEST_F(TraversalTest, LinearBoundedSeesOnlyInputFreeLoops) {
  // x, then a loop a:0, then y: the lower side can loop without input.
  const uint32_t x = Sym("x"), y = Sym("y"), a = Sym("a");
  const uint32_t a_eps = Pair(a, EPSILON);
  NetPtr net(BuildNetwork(3, {2}, {{0, x, 1}, {1, a_eps, 1}, {1, y, 2}}));
  EXPECT_EQ(linearbounded_p(UPPER, net.get()), 1);
  EXPECT_EQ(linearbounded_p(LOWER, net.get()), 0);
  EXPECT_TRUE(net->flags & NET_UPPER_SIDE_BOUNDED);
  EXPECT_FALSE(net->flags & NET_LOWER_SIDE_BOUNDED);
  EXPECT_TRUE(net->flags & NET_LOWER_SIDE_UNBOUNDED);  // lower side checked
  EXPECT_TRUE(net->flags2 & NET2_UPPER_SIDE_UNBOUNDED);  // upper side checked
  EXPECT_FALSE(net->flags & NET_VISIT_MARKS_DIRTY);
  for (STATE *state = net->states; state != nullptr; state = state->next) EXPECT_EQ(state_visit_mark(state), 0);
  // A network flagged loop_free is bounded on both sides without a walk.
  NetPtr line(OneOf({x}));
  ASSERT_TRUE(line->flags & NET_LOOP_FREE);
  EXPECT_EQ(linearbounded_p(LOWER, line.get()), 1);
  EXPECT_EQ(line->flags & (NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED),
            NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED);
}

// push_arc leaves the network's claims to its caller: an arc pushed back
// to the start state of a loop-free network leaves a wrong claim, which
// start_loops_p corrects.
TEST_F(TraversalTest, StartLoopsCorrectAWrongLoopFreeFlag) {
  const uint32_t a = Sym("a");
  NetPtr net(label_fsm(a));
  ASSERT_TRUE(net->flags & NET_LOOP_FREE);
  push_arc(make_arc(a, net->start, net.get()), net->start->arcs->destination);
  EXPECT_EQ(start_loops_p(net.get()), 1);
  EXPECT_FALSE(net->flags & NET_LOOP_FREE);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0], "start_loops_p: Net incorrectly marked as loopfree.");
  NetPtr line(OneOf({a}));
  EXPECT_EQ(start_loops_p(line.get()), 0);
}

TEST_F(TraversalTest, EmptinessAndEmptyString) {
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

TEST_F(TraversalTest, UniversalLanguage) {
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

TEST_F(TraversalTest, SublanguageAndEquivalenceOfSmallCases) {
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
TEST_F(TraversalTest, EquivalenceOfMinimalNetworksWithOther) {
  const uint32_t x = Sym("x");
  NetPtr any(min_fsm(OneOf({OTHER}), 0));
  NetPtr any_or_x(min_fsm(OneOf({OTHER, x}), 0));
  ASSERT_TRUE((any->flags & NET_MINIMIZED) && (any_or_x->flags & NET_MINIMIZED));
  ASSERT_NE(any->num_arcs, any_or_x->num_arcs);
  EXPECT_EQ(equiv_fsm_p(any.get(), any_or_x.get()), 1);
}

// Against the oracle on random automata: a network with redundant states
// is equivalent to and a sublanguage of the original; two networks whose
// bounded languages differ are not equivalent, and a string of one that
// the other lacks refutes containment.
TEST_F(TraversalTest, PredicatesAgreeWithTheOracle) {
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

TEST_F(TraversalTest, InvertTupleIsCachedBothWays) {
  const uint32_t a = Sym("a"), b = Sym("b");
  const uint32_t ab = Pair(a, b);
  uint32_t ba = NO_LABEL;
  ASSERT_EQ(invert_tuple(ab, &ba), 0);
  EXPECT_EQ(upper_id(ba), b);
  EXPECT_EQ(lower_id(ba), a);
  const uint32_t count = LABEL_MAP->count;
  uint32_t back = NO_LABEL;
  ASSERT_EQ(invert_tuple(ba, &back), 0);
  EXPECT_EQ(back, ab);
  EXPECT_EQ(LABEL_MAP->count, count);
  EXPECT_EQ(Label(ab)->tuple->inverse, ba);
  EXPECT_EQ(Label(ba)->tuple->inverse, ab);
  // A triple is reported, and still reversed.
  const uint32_t c = Sym("c");
  const uint32_t ids[3] = {a, b, c};
  uint32_t abc = NO_LABEL, cba = NO_LABEL;
  ASSERT_EQ(intern_tuple(3, &abc, ids), 0);
  ASSERT_EQ(invert_tuple(abc, &cba), 0);
  EXPECT_EQ(Label(cba)->tuple->ids[0], c);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "invert_tuple: Arity higher than 2 is not supported");
}

TEST_F(TraversalTest, AlphabetUpkeep) {
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 12);
  alph->items[0] = 1;
  alph->items[7] = 1;
  trim_alph(alph);
  EXPECT_EQ(alph->len, 8);
  alph->items[7] = 0;
  trim_alph(alph);
  EXPECT_EQ(alph->len, 0);  // a member at 0 alone
  free_alph(alph);

  const uint32_t left_ids[] = {5, 9, 12}, right_ids[] = {6, 12}, far_ids[] = {7};
  ALPH *left = labels_to_alph(left_ids, 3);
  ALPH *right = binary_to_label(labels_to_alph(right_ids, 2));
  ALPH *far = labels_to_alph(far_ids, 1);
  EXPECT_EQ(alphs_disjoint_p(left, right), 0);
  EXPECT_EQ(alphs_disjoint_p(left, far), 1);
  EXPECT_EQ(right->type, ALPH_LABEL_FORM);
  EXPECT_EQ(alph_has_label_p(right, 12), 1);
  free_alph(left);
  free_alph(right);
  free_alph(far);
}

TEST_F(TraversalTest, LabelCheckRebuildsTheLabels) {
  const uint32_t a = Sym("a"), b = Sym("b"), z = Sym("z");
  const uint32_t ab = Pair(a, b);
  NetPtr net(BuildNetwork(3, {2}, {{0, b, 1}, {1, ab, 2}, {0, EPSILON, 2}}));
  // Stale labels: z is on no arc, and the pair is missing.
  free_alph(net->labels);
  net->labels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(z, net->labels);
  sigma_add_to(a, net->labels);
  net->arity = 1;
  label_check(net.get());
  std::vector<uint32_t> listed(net->labels->items, net->labels->items + net->labels->len);
  std::vector<uint32_t> expected{b, ab};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(net->arity, 2);
  ASSERT_EQ(warnings_seen.size(), 1u);  // the pair's id is above z's
  EXPECT_EQ(warnings_seen[0].rfind("label_check: Unaccounted label (", 0), 0u) << warnings_seen[0];
  EXPECT_TRUE(sigma_member(net->labels, ab));
}

TEST_F(TraversalTest, DistinctArcLabels) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 1}, {1, a, 1}, {1, a, 2}}));
  STATE *first = net->start;
  STATE *second = first->arcs->destination;
  EXPECT_EQ(distinct_arc_labels_p(net.get(), first->arcs), 1);
  EXPECT_EQ(distinct_arc_labels_p(net.get(), second->arcs), 0);
  EXPECT_EQ(label_in_arcs_p(first, b), 1);
  EXPECT_EQ(label_in_arcs_p(second, b), 0);
}

// Every walk of this module on a path of a million states.
TEST_F(TraversalTest, MillionStateChains) {
  const uint32_t a = Sym("a");
  NetPtr chain(Chain(kMillion, a));
  EXPECT_EQ(extreme_string_size(chain->start, UPPER, 0, 0, 0), kMillion);
  clear_all_marks(chain.get());
  EXPECT_EQ(mark_extreme_string(chain->start, UPPER, 0, 0, 1), kMillion);
  EXPECT_EQ(arc_mark(chain->start->arcs), 1);
  clear_all_marks(chain.get());
  EXPECT_EQ(linearbounded_p(UPPER, chain.get()), 1);
  EXPECT_EQ(start_loops_p(chain.get()), 0);
  EXPECT_EQ(non_null_fsm_p(chain.get()), 1);
  EXPECT_EQ(chain->num_states, kMillion + 1);

  NetPtr epsilons(Chain(kMillion, EPSILON));
  EXPECT_EQ(linearbounded_p(UPPER, epsilons.get()), 1);
  NetPtr epsilons2(copy_fsm(epsilons.get()));
  EXPECT_EQ(empty_string_fsm_p(epsilons.get()), 1);
  // Close the chain into an EPSILON loop: found from the start.
  STATE *last = epsilons2->states;
  while (!final_state_p(last)) last = last->next;
  append_arc_to_state(make_arc(EPSILON, epsilons2->start, epsilons2.get()), last, epsilons2.get());
  EXPECT_EQ(linearbounded_p(LOWER, epsilons2.get()), 0);
}

}  // namespace
