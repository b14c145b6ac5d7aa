// Path indexing: counts, loops, overflow, reduced label sets, forms that
// cannot be indexed, and random acyclic networks against a path-by-path
// count.
#include "calculus/path_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "calculus/intersect.h"
#include "calculus/labelset.h"
#include "calculus/predicates.h"
#include "core/context.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

class PathIndexTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    // The base fixture's setup runs first, so nothing it does to the settings can undo the zero
    // set after it.
    LabelTest::SetUp();
    fsm_settings.verbose = 0;
  }
};

// The count sits in the state's client word. Reading it as 32 unsigned bits makes 2^32 - 1 compare
// equal to 0xffffffff, whatever the sign of the field.
uint32_t Count(const STATE *state) { return static_cast<uint32_t>(state->client_number); }

// This follows the network's state list and not its arcs, so states that the start cannot reach
// are checked too.
bool AllCountsAndMarksZero(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    if (state->client_number != 0 || state_visit_mark(state) != 0) return false;
  return true;
}

TEST_F(PathIndexTest, EdgeCases) {
  const uint32_t a = Sym("a"), b = Sym("b");
  std::vector<ArcDef> choices;
  // States 0 to 31 each have two arcs to the next, 64 in all. With only state 32 final, each step
  // back doubles the count, so the start would hold 2^32, one more than 32 bits can.
  for (int i = 0; i < 32; i++) choices.push_back({i, a, i + 1}), choices.push_back({i, b, i + 1});
  // Every state final, 31 choices of two: 2 * (2^31 - 1) + 1 = 2^32 - 1.
  std::vector<int> all;
  for (int i = 0; i < 32; i++) all.push_back(i);
  // Dropping the last two arcs, those from 31 to 32, leaves states 0 to 31 and 62 arcs. With all
  // of them final, a state has twice its successor's count plus one: 1, 3, 7 and so on back to the
  // start.
  const std::vector<ArcDef> fewer(choices.begin(), choices.end() - 2);
  struct Case {
    const char *what;
    NETWORK *net;
    int result;
    uint32_t paths;  // the start's count when the result is 0
  };
  // In the third case state 2 counts 1, and state 1 counts 2, since it is final and also leads on.
  // The start has two arcs to state 1, which gives 2 * 2 = 4.
  const std::vector<Case> cases = {
      {"final start alone", BuildNetwork(1, {0}, {}), PATHS_COUNTED, 1},
      {"empty language", BuildNetwork(1, {}, {}), PATHS_COUNTED, 0},
      {"two ways to the end and one on", BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 1}, {1, a, 2}}), PATHS_COUNTED, 4},
      {"self-loop on the start", BuildNetwork(2, {1}, {{0, a, 0}, {0, b, 1}}), PATHS_LOOP, 0},
      {"loop further on", BuildNetwork(3, {2}, {{0, a, 1}, {1, a, 2}, {2, b, 1}}), PATHS_LOOP, 0},
      {"32 choices of two", BuildNetwork(33, {32}, choices), PATHS_OVERFLOW, 0},
      {"2^32 - 1 paths", BuildNetwork(32, all, fewer), PATHS_COUNTED, 0xffffffffu},
  };
  for (const Case &c : cases) {
    // The table holds bare pointers. Ownership passes here, and the network is freed at the end of
    // its round, so a case can be used only once.
    NetPtr net(c.net);
    EXPECT_EQ(index_net(net.get()), c.result) << c.what;
    const NET_FLAGS flags = net->flags;
    EXPECT_FALSE(flags & NET_VISIT_MARKS_DIRTY) << c.what;
    switch (c.result) {
      case PATHS_COUNTED:
        EXPECT_EQ(Count(net->start), c.paths) << c.what;
        EXPECT_TRUE((flags & NET_PATH_INDEXED) && (flags & NET_LOOP_FREE)) << c.what;
        break;
      // A network with too many paths is still acyclic, so the loop-free claim stays although
      // there is no valid index.
      case PATHS_OVERFLOW:
        EXPECT_TRUE(!(flags & NET_PATH_INDEXED) && (flags & NET_LOOP_FREE)) << c.what;
        break;
      // A loop may be found after some states were already counted, so no partial count or mark
      // may remain.
      case PATHS_LOOP:
        EXPECT_FALSE(flags & (NET_PATH_INDEXED | NET_LOOP_FREE)) << c.what;
        EXPECT_TRUE(AllCountsAndMarksZero(net.get())) << c.what;
        break;
    }
    for (const STATE *state = net->states; state != nullptr; state = state->next)
      EXPECT_EQ(state_visit_mark(state), 0) << c.what;
    EXPECT_TRUE(oracle::ClaimsHold(net.get())) << c.what;
  }
  // Loops and overflow are told by the result alone. The warning belongs to a stale loop-free
  // claim, as in the next test.
  EXPECT_TRUE(warnings_seen.empty());
}

TEST_F(PathIndexTest, ALoopInANetworkClaimedLoopFreeClearsEveryClaim) {
  const uint32_t a = Sym("a");
  NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {1, a, 2}}));
  ASSERT_EQ(index_net(net.get()), PATHS_COUNTED);
  ASSERT_TRUE((net->flags & NET_PATH_INDEXED) && (net->flags & NET_LOOP_FREE));
  // An edit behind the builders' back: the middle arc leads back to the
  // start, and the claims are stale.
  net->start->arcs->destination->arcs->destination = net->start;
  EXPECT_EQ(index_net(net.get()), PATHS_LOOP);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"index_net: Net incorrectly marked as loop-free."});
  EXPECT_FALSE(net->flags & (NET_PATH_INDEXED | NET_LOOP_FREE));
  // After the edit state 2 is cut off from the start but still in the state list. Its count of 1
  // from the first indexing must be cleared as well.
  EXPECT_TRUE(AllCountsAndMarksZero(net.get()));
}

// Comparisons that number a network's states in their client words, where
// it keeps its path counts, withdraw the index.
TEST_F(PathIndexTest, ComparisonsThatNumberTheStatesWithdrawTheIndex) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NetPtr other(BuildNetwork(2, {1}, {{0, a, 1}}));
  for (auto compare : {intersect_p, sublanguage_p}) {
    NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 1}, {1, a, 2}}));
    ASSERT_EQ(index_net(net.get()), PATHS_COUNTED);
    // The indexed network is passed on both sides, since a comparison may number either argument.
    // The answers themselves do not matter here.
    compare(other.get(), net.get());
    compare(net.get(), other.get());
    // Either the index claim is gone or the count is still right: two arcs to state 1, which has
    // two paths, make 4.
    EXPECT_TRUE(!(net->flags & NET_PATH_INDEXED) || Count(net->start) == 4);
    EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  }
}

TEST_F(PathIndexTest, ReducedLabelSetsCountEveryMemberOfAClass) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), x = Sym("x"), y = Sym("y");
  NetPtr three(BuildNetwork(2, {1}, {{0, a, 1}, {0, b, 1}, {0, c, 1}}));
  reduce_label_set(three.get());
  ASSERT_TRUE(three->flags & NET_REDUCED_LABELSET);
  // The three parallel arcs have become one that stands for the class, so counting arcs would give
  // 1 path where there are 3.
  ASSERT_EQ(three->num_arcs, 1);
  EXPECT_EQ(index_net(three.get()), PATHS_COUNTED);
  EXPECT_EQ(Count(three->start), 3u);

  // [a|b|c] [x|y]^31: 3 * 2^31 paths, more than 32 bits hold; a product
  // taken in 32 bits would wrap to 2147483648 and look valid.
  std::vector<ArcDef> arcs = {{0, a, 1}, {0, b, 1}, {0, c, 1}};
  for (int i = 1; i <= 31; i++) arcs.push_back({i, x, i + 1}), arcs.push_back({i, y, i + 1});
  NetPtr net(BuildNetwork(33, {32}, arcs));
  // The same paths with one arc a label, so the overflow must also be caught when no class size is
  // involved.
  NetPtr plain(BuildNetwork(33, {32}, arcs));
  reduce_label_set(net.get());
  // One arc for the class of a, b and c, and one for each of the 31 steps on x or y.
  ASSERT_EQ(net->num_arcs, 32);
  EXPECT_EQ(index_net(net.get()), PATHS_OVERFLOW);
  EXPECT_FALSE(net->flags & NET_PATH_INDEXED);
  EXPECT_EQ(index_net(plain.get()), PATHS_OVERFLOW);
  // One x|y fewer fits: 3 * 2^30.
  arcs.resize(arcs.size() - 2);
  NetPtr fits(BuildNetwork(32, {31}, arcs));
  reduce_label_set(fits.get());
  EXPECT_EQ(index_net(fits.get()), PATHS_COUNTED);
  // This is 3221225472, which fits in 32 bits only when unsigned; hence the unsigned constant in
  // the shift.
  EXPECT_EQ(Count(fits->start), 3u << 30);
}

TEST_F(PathIndexTest, FormsWithoutStatesToCountInAreLeftAlone) {
  const uint32_t a = Sym("a");
  NetPtr source(BuildNetwork(2, {1}, {{0, a, 1}}));
  NetPtr compacted(compact_test::Encode(source.get(), 0, false).net);
  const NET_FLAGS before = compacted->flags;
  EXPECT_EQ(index_net(compacted.get()), PATHS_UNINDEXED);
  EXPECT_EQ(compacted->flags, before);
  EXPECT_EQ(index_net(nullptr), PATHS_UNINDEXED);
  // The single message comes from the null call, so the compacted network was turned down without
  // an error.
  EXPECT_EQ(errors_seen, std::vector<std::string>{"Unexpected NULL pointer in index_net."});
}

// A traversal that recursed once a state could exhaust the stack at this depth. However long the
// chain, it has one path.
TEST_F(PathIndexTest, MillionStateChainsIndex) {
  NetPtr chain(oracle::Chain(1000000, Sym("a")));
  EXPECT_EQ(index_net(chain.get()), PATHS_COUNTED);
  EXPECT_EQ(Count(chain->start), 1u);
}

// Paths from each state, one by one (small acyclic networks only).
uint64_t PathsByWalking(const STATE *start) {
  uint64_t paths = 0;
  // No visited set is kept: a state reached in two ways is walked twice, which is what counts
  // paths and not states. On a cycle the walk would never end.
  std::vector<const STATE *> agenda{start};
  while (!agenda.empty()) {
    const STATE *state = agenda.back();
    agenda.pop_back();
    if (final_state_p(state)) paths++;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) agenda.push_back(arc->destination);
  }
  return paths;
}

TEST_F(PathIndexTest, RandomAcyclicNetworksAndTheirReductions) {
  std::mt19937 random(99);
  std::vector<uint32_t> labels;
  for (const char *name : {"a", "b", "c", "d"}) labels.push_back(Sym(name));
  int reduced = 0;
  for (int round = 0; round < 300; round++) {
    // Arcs lead only to later states: acyclic.
    const int states = 1 + static_cast<int>(random() % 9);
    std::vector<int> finals;
    for (int i = 0; i < states; i++)
      if (random() % 3 == 0) finals.push_back(i);
    std::vector<ArcDef> arcs;
    std::set<std::tuple<int, uint32_t, int>> made;
    // The last state gets no arcs, which keeps the modulus below at 1 or more. With 5 states, arcs
    // from state 2 go to 3 or 4.
    for (int i = 0; i + 1 < states; i++)
      for (int k = static_cast<int>(random() % 4); k > 0; k--) {
        const ArcDef arc = {i, labels[random() % labels.size()], i + 1 + static_cast<int>(random() % (states - i - 1))};
        if (made.insert({arc.from, arc.label, arc.to}).second) arcs.push_back(arc);
      }
    NetPtr net(BuildNetwork(states, finals, arcs));
    // Taken before the reduction, because the walk would count a class arc as a single path.
    const uint64_t expected = PathsByWalking(net->start);
    ASSERT_EQ(index_net(net.get()), PATHS_COUNTED);
    // Every state the start reaches holds its own count.
    std::vector<const STATE *> agenda{net->start};
    // Unlike the walk above, this one visits each state once, as it checks states and not paths.
    std::set<const STATE *> reached{net->start};
    while (!agenda.empty()) {
      const STATE *state = agenda.back();
      agenda.pop_back();
      ASSERT_EQ(Count(state), PathsByWalking(state)) << round;
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (reached.insert(arc->destination).second) agenda.push_back(arc->destination);
    }
    reduce_label_set(net.get());
    reduced += (net->flags & NET_REDUCED_LABELSET) != 0;
    ASSERT_EQ(index_net(net.get()), PATHS_COUNTED) << round;
    EXPECT_EQ(Count(net->start), expected) << round;
  }
  // Guards against an empty test: enough rounds must really have had their labels reduced for the
  // second count to mean something.
  EXPECT_GT(reduced, 30);
}

}  // namespace
