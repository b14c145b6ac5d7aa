#include "calculus/minimize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "calculus/prune.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"

namespace {

using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

class MinimizeTest : public label_test::LetterTest {
 protected:
  MinimizeTest() : LetterTest(3) {}
};

void ExpectMinimalClaims(const NETWORK *net) {
  EXPECT_TRUE(oracle::ClaimsHold(net));
  const NET_FLAGS wanted = NET_MINIMIZED | NET_DETERMINISTIC | NET_PRUNED | NET_EPSILON_FREE;
  EXPECT_EQ(net->flags & wanted, wanted);
  for (const STATE *state = net->states; state != nullptr; state = state->next) EXPECT_EQ(state->client, nullptr);
}

TEST_F(MinimizeTest, NullArgument) {
  NetPtr empty(min_fsm(nullptr, 0));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->num_states, 1);
  EXPECT_EQ(empty->num_arcs, 0);
  EXPECT_FALSE(final_state_p(empty->start));
  EXPECT_EQ(min_fsm_if_possible(nullptr), 1);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"min_fsm: argument is NULL.", "A NULL pointer cannot be minimized."}));
}

// The refusals in their order of tests; the network is left untouched.
TEST_F(MinimizeTest, RefusalsOfMinFsmIfPossible) {
  struct Case {
    NET_FLAGS flags;
    bool without_start;
    const char *message;
  };
  const Case cases[] = {
      {0, true, "A network without a start state cannot be minimized."},
      {NET_HAS_ARC_VECTORS | NET_COMPACTED, false, "A vectorized network cannot be minimized."},
      {NET_COMPACTED | NET_OPTIMIZED, false, "A compacted network cannot be minimized."},
      {NET_OPTIMIZED | NET_SHARED_ARC_LISTS, false, "An arc-optimized network cannot be minimized."},
      {NET_SHARED_ARC_LISTS, false, "A network with shared arcs cannot be minimized."},
  };
  for (const Case &test : cases) {
    errors_seen.clear();
    // Two equivalent final states that minimisation would merge.
    NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 2}}));
    STATE *start = net->start;
    if (test.without_start) net->start = nullptr;
    const NET_FLAGS before = net->flags | test.flags;
    net->flags = before;
    EXPECT_EQ(min_fsm_if_possible(net.get()), 1) << test.message;
    EXPECT_EQ(errors_seen, std::vector<std::string>{test.message});
    EXPECT_EQ(net->num_states, 3);
    EXPECT_EQ(net->num_arcs, 2);
    EXPECT_EQ(net->flags, before);
    net->flags &= ~test.flags;
    net->start = start;
  }
  NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 2}}));
  errors_seen.clear();
  EXPECT_EQ(min_fsm_if_possible(net.get()), 0);
  EXPECT_TRUE(errors_seen.empty());
  EXPECT_EQ(net->num_states, 2);
  ExpectMinimalClaims(net.get());
}

// ?* made with redundant states and an EPSILON arc: one final state with an
// OTHER loop.
TEST_F(MinimizeTest, SigmaStarIsOneStateWithOtherLoop) {
  NetPtr net(BuildNetwork(3, {0, 1, 2}, {{0, EPSILON, 1}, {1, OTHER, 1}, {0, OTHER, 2}, {2, OTHER, 1}}));
  NETWORK *result = min_fsm(net.get(), 0);
  ASSERT_EQ(result, net.get());
  ExpectMinimalClaims(result);
  ASSERT_EQ(result->num_states, 1);
  ASSERT_EQ(result->num_arcs, 1);
  EXPECT_TRUE(final_state_p(result->start));
  EXPECT_EQ(arc_label(result->start->arcs), OTHER);
  EXPECT_EQ(result->start->arcs->destination, result->start);
  EXPECT_TRUE(sigma_member(result->sigma, OTHER));
}

// Nothing accepted: one non-final state without arcs or labels. Only the
// empty string: one final state without arcs.
TEST_F(MinimizeTest, EmptyLanguageAndEmptyString) {
  for (const bool start_final : {false, true}) {
    NetPtr net(BuildNetwork(4, {}, {{0, a, 1}, {1, b, 2}, {2, c, 1}, {0, b, 3}, {3, a, 3}}));
    if (start_final) net->start->flags |= STATE_FINAL;
    min_fsm(net.get(), 0);
    ExpectMinimalClaims(net.get());
    EXPECT_EQ(net->num_states, 1);
    EXPECT_EQ(net->num_arcs, 0);
    EXPECT_EQ(final_state_p(net->start), start_final);
    ASSERT_NE(net->labels, nullptr);
    EXPECT_EQ(net->labels->len, 0);
  }
}

// Small networks with a known minimal size, among them all-final and
// one-arc networks (one of the two initial classes empty).
TEST_F(MinimizeTest, KnownMinimalSizes) {
  struct Case {
    const char *what;
    int states;
    std::vector<int> finals;
    std::vector<ArcDef> arcs;
    int min_states, min_arcs;
  };
  const std::vector<Case> cases = {
      {"one arc", 2, {1}, {{0, a, 1}}, 2, 1},
      {"no arc, final", 1, {0}, {}, 1, 0},
      {"ring, all final", 3, {0, 1, 2}, {{0, a, 1}, {1, a, 2}, {2, a, 0}}, 1, 1},
      {"ring of three, one final", 3, {0}, {{0, a, 1}, {1, a, 2}, {2, a, 0}}, 3, 3},
      {"ring of four as a ring of two", 4, {0, 2}, {{0, a, 1}, {1, a, 2}, {2, a, 3}, {3, a, 0}}, 2, 2},
      {"a|b", 3, {1, 2}, {{0, a, 1}, {0, b, 2}}, 2, 2},
      {"(a|b)c with two tails", 5, {3, 4}, {{0, a, 1}, {0, b, 2}, {1, c, 3}, {2, c, 4}}, 3, 3},
      {"a*b as a+b|b: the start state absorbs its twin", 4, {2, 3}, {{0, a, 1}, {1, a, 1}, {1, b, 2}, {0, b, 3}}, 2, 2},
      {"words ab, cb, abc", 6, {2, 4, 5}, {{0, a, 1}, {1, b, 2}, {0, c, 3}, {3, b, 4}, {2, c, 5}}, 5, 5},
  };
  for (const Case &test : cases) {
    NetPtr net(BuildNetwork(test.states, test.finals, test.arcs));
    NetPtr original(BuildNetwork(test.states, test.finals, test.arcs));
    min_fsm(net.get(), 0);
    ExpectMinimalClaims(net.get());
    EXPECT_EQ(net->num_states, test.min_states) << test.what;
    EXPECT_EQ(net->num_arcs, test.min_arcs) << test.what;
    EXPECT_TRUE(oracle::SameLanguage(net.get(), original.get(), 7)) << test.what;
  }
}

// Random networks with cycles on both sides of the size where the classes
// are found by rounds of signatures instead of the refinement: the result
// is the minimal network of the same language.
TEST_F(MinimizeTest, RandomCyclicNetworksAreMinimal) {
  std::mt19937 random(2026);
  const std::vector<uint32_t> labels = {a, b, c, OTHER};
  int merged = 0;
  for (int round = 0; round < 400; round++) {
    oracle::RandomShape shape;
    shape.states = 2 + static_cast<int>(random() % 14);
    shape.arcs = shape.states * (1 + static_cast<int>(random() % 3));
    shape.epsilon_share = round % 5 == 0 ? 0.1 : 0.0;
    shape.final_share = 0.2 + 0.2 * static_cast<double>(random() % 3);
    NetPtr original(oracle::RandomNetwork(random, labels, shape));
    NetPtr net(copy_fsm(original.get()));
    min_fsm(net.get(), 0);
    ExpectMinimalClaims(net.get());
    ASSERT_TRUE(oracle::SameLanguage(net.get(), original.get(), 6)) << "round " << round;
    if (net->num_states < original->num_states) merged++;
  }
  EXPECT_GT(merged, 100);
}

// copy = 1 leaves the operand as it was.
TEST_F(MinimizeTest, CopyLeavesOperand) {
  NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 2}}));
  NetPtr result(min_fsm(net.get(), 1));
  ASSERT_NE(result.get(), net.get());
  EXPECT_EQ(result->num_states, 2);
  EXPECT_EQ(net->num_states, 3);
  EXPECT_EQ(net->num_arcs, 2);
  EXPECT_FALSE(net->flags & NET_MINIMIZED);
}

TEST_F(MinimizeTest, UnusedOtherAndSymbolsLeaveTheSigma) {
  const uint32_t x = oracle::MakeLabels(24).back();
  uint32_t other_pair = NO_LABEL;
  ASSERT_EQ(intern_label_pair(OTHER, a, &other_pair), 0);
  struct Case {
    uint32_t label;                 // the only arc label
    std::vector<uint32_t> expected;  // sigma afterwards
  };
  const Case cases[] = {{a, {a}}, {OTHER, {OTHER, a, x}}, {other_pair, {OTHER, a, x}}};
  for (const Case &test : cases) {
    NetPtr net(BuildNetwork(2, {1}, {{0, test.label, 1}}));
    sigma_add_to(OTHER, net->sigma);
    sigma_add_to(a, net->sigma);
    sigma_add_to(x, net->sigma);
    min_fsm(net.get(), 0);
    std::vector<uint32_t> expected = test.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(AlphMembers(net->sigma), expected) << test.label;
  }
}

// A network flagged minimized is not refined again: only its sigma is
// cleaned.
TEST_F(MinimizeTest, FlaggedMinimizedIsOnlyCleaned) {
  NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 2}}));
  min_fsm(net.get(), 0);
  ASSERT_TRUE(net->flags & NET_MINIMIZED);
  std::vector<const ARC *> arcs;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs.push_back(arc);
  sigma_add_to(OTHER, net->sigma);
  min_fsm(net.get(), 0);
  EXPECT_EQ(net->num_states, 2);
  EXPECT_FALSE(sigma_member(net->sigma, OTHER));
  std::vector<const ARC *> after;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) after.push_back(arc);
  EXPECT_EQ(after, arcs);
  ExpectMinimalClaims(net.get());
}

// Arcs with different user words are not merged; equal ones are.
TEST_F(MinimizeTest, UserWordsKeepStatesApart) {
  int first = 1, second = 2;
  for (const bool same : {false, true}) {
    NetPtr net(BuildNetwork(4, {3}, {{0, a, 1}, {0, b, 2}}));
    STATE *one = net->start->arcs->destination;
    STATE *two = net->start->arcs->next->destination;
    STATE *final = net->states;  // the last state made is at the front
    ASSERT_TRUE(final_state_p(final));
    ASSERT_NE(add_arc_unless_present(c, one, net.get(), final, &first, 1), nullptr);
    ASSERT_NE(add_arc_unless_present(c, two, net.get(), final, same ? &first : &second, 1), nullptr);
    sigma_add_to(c, net->labels);
    sigma_add_label(c, net->sigma);
    min_fsm(net.get(), 0);
    EXPECT_TRUE(oracle::ClaimsHold(net.get()));
    EXPECT_EQ(net->num_states, same ? 3 : 4);
  }
}

// Mended fault: when the refinement cannot run (the state count is lower
// than the states listed) the network must not be flagged minimized.
TEST_F(MinimizeTest, FailedRefinementIsNotFlaggedMinimized) {
  NetPtr net(BuildNetwork(4, {3}, {{0, a, 1}, {0, b, 2}, {1, c, 3}, {2, c, 3}}));
  NetPtr original(BuildNetwork(4, {3}, {{0, a, 1}, {0, b, 2}, {1, c, 3}, {2, c, 3}}));
  prune_fsm(net.get(), 0);  // nothing to prune; the flag set, only the refinement counts states
  ASSERT_EQ(net->num_states, 4);
  net->num_states -= 1;
  min_fsm(net.get(), 0);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"DBLALLOCATE could ot allocate a DBL_LINK."});
  EXPECT_FALSE(net->flags & NET_MINIMIZED);
  for (const STATE *state = net->states; state != nullptr; state = state->next) EXPECT_EQ(state->client, nullptr);
  errors_seen.clear();
  EXPECT_EQ(min_fsm_if_possible(net.get()), 1);  // the same failure, reported as such
  EXPECT_EQ(errors_seen.size(), 1u);
  net->num_states += 1;
  EXPECT_TRUE(oracle::SameLanguage(net.get(), original.get(), 4));
  errors_seen.clear();
  EXPECT_EQ(min_fsm_if_possible(net.get()), 0);
  EXPECT_EQ(net->num_states, 3);
}

// Long paths and cycles go through without recursion: a chain of a million
// arcs stays as it is, two equal chains merge, and a million-state ring of
// final states becomes one state.
TEST_F(MinimizeTest, MillionStatePathsAndCycles) {
  constexpr int kLength = 1000000;
  auto chain = [&](NETWORK *net, STATE *from, uint32_t first, int length, bool ring) {
    STATE *state = from;
    for (int i = 0; i < length; i++) {
      STATE *next = (ring && i == length - 1) ? from : make_state(nullptr, net);
      append_arc_to_state(make_arc(i == 0 ? first : a, next, net), state, net);
      state = next;
    }
    return state;
  };
  auto fresh = [&]() {
    NETWORK *net = null_fsm();
    for (uint32_t label : {a, b}) {
      sigma_add_to(label, net->labels);
      sigma_add_label(label, net->sigma);
    }
    return net;
  };
  {
    NetPtr net(fresh());
    chain(net.get(), net->start, a, kLength, false)->flags |= STATE_FINAL;
    min_fsm(net.get(), 0);
    EXPECT_EQ(net->num_states, kLength + 1);
    EXPECT_EQ(net->num_arcs, kLength);
  }
  {
    NetPtr net(fresh());
    chain(net.get(), net->start, a, kLength / 2, false)->flags |= STATE_FINAL;
    chain(net.get(), net->start, b, kLength / 2, false)->flags |= STATE_FINAL;
    min_fsm(net.get(), 0);
    ExpectMinimalClaims(net.get());
    EXPECT_EQ(net->num_states, kLength / 2 + 1);
    EXPECT_EQ(net->num_arcs, kLength / 2 + 1);
  }
  {
    NetPtr net(fresh());
    net->start->flags |= STATE_FINAL;
    chain(net.get(), net->start, a, kLength, true);
    for (STATE *state = net->states; state != nullptr; state = state->next) state->flags |= STATE_FINAL;
    min_fsm(net.get(), 0);
    ExpectMinimalClaims(net.get());
    EXPECT_EQ(net->num_states, 1);
    EXPECT_EQ(net->num_arcs, 1);
  }
}

}  // namespace
