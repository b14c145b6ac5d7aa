// Pruning and epsilon removal: both keep the relation (checked against the
// oracle on random networks), leave only useful states / no EPSILON arc,
// keep their stored claims true, and handle chains of a million states.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "calculus/optimize.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;

constexpr int kBound = 5;
constexpr int kMillion = 1000000;

class PruneTest : public label_test::LabelTest {
 protected:
  // Every state reachable from the start state and able to reach a final
  // state (a lone start state excepted).
  static bool AllUseful(const NETWORK *net) {
    oracle::StateIndex index(net);
    const size_t n = index.states.size();
    std::vector<std::vector<int>> forward(n), backward(n);
    for (size_t i = 0; i < n; i++)
      for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next) {
        const int to = index.number.at(arc->destination);
        forward[i].push_back(to);
        backward[static_cast<size_t>(to)].push_back(static_cast<int>(i));
      }
    auto reach = [&](std::vector<int> from, const std::vector<std::vector<int>> &edges) {
      std::vector<bool> seen(n, false);
      for (int s : from) seen[static_cast<size_t>(s)] = true;
      while (!from.empty()) {
        const int s = from.back();
        from.pop_back();
        for (int t : edges[static_cast<size_t>(s)])
          if (!seen[static_cast<size_t>(t)]) seen[static_cast<size_t>(t)] = true, from.push_back(t);
      }
      return seen;
    };
    std::vector<int> finals;
    for (size_t i = 0; i < n; i++)
      if (final_state_p(index.states[i])) finals.push_back(static_cast<int>(i));
    const std::vector<bool> reached = reach({index.number.at(net->start)}, forward);
    const std::vector<bool> useful = reach(finals, backward);
    for (size_t i = 0; i < n; i++)
      if (!reached[i] || (!useful[i] && index.states[i] != net->start)) return false;
    return true;
  }
  static bool HasEpsilon(const NETWORK *net) {
    for (const STATE *state = net->states; state != nullptr; state = state->next)
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == EPSILON) return true;
    return false;
  }
  static bool NoClientWords(const NETWORK *net) {
    for (const STATE *state = net->states; state != nullptr; state = state->next)
      if (state->client != nullptr) return false;
    return true;
  }
};

TEST_F(PruneTest, RandomNetworksKeepTheirRelation) {
  struct Mix {
    const char *what;
    int symbols, pairs;
    oracle::RandomShape shape;
  } mixes[] = {
      {"automata", 2, 0, {7, 14, 0.3, 0.25}},
      {"EPSILON-heavy", 2, 0, {8, 18, 0.6, 0.2}},
      {"transducers", 2, 2, {6, 14, 0.3, 0.3}},
  };
  std::mt19937 random(99);
  for (const Mix &mix : mixes) {
    const std::vector<uint32_t> labels = oracle::MakeLabels(mix.symbols, mix.pairs);
    for (int i = 0; i < 150; i++) {
      SCOPED_TRACE(testing::Message() << mix.what << " #" << i);
      NetPtr net(oracle::RandomSizedNetwork(random, labels, mix.shape));
      ASSERT_TRUE(oracle::ClaimsHold(net.get()));
      const oracle::Language relation = oracle::Enumerate(net.get(), kBound);

      NetPtr pruned(prune_fsm(net.get(), 1));
      EXPECT_EQ(oracle::Enumerate(pruned.get(), kBound), relation);
      EXPECT_TRUE(oracle::ClaimsHold(pruned.get()));
      EXPECT_TRUE(AllUseful(pruned.get()));
      EXPECT_TRUE(pruned->flags & NET_PRUNED);
      EXPECT_FALSE(pruned->flags & NET_VISIT_MARKS_DIRTY);
      EXPECT_TRUE(NoClientWords(pruned.get()));

      NetPtr free_of_epsilon(epsilon_remove_fsm(net.get(), 1));
      EXPECT_EQ(oracle::Enumerate(free_of_epsilon.get(), kBound), relation);
      EXPECT_TRUE(oracle::ClaimsHold(free_of_epsilon.get()));
      EXPECT_FALSE(HasEpsilon(free_of_epsilon.get()));
      EXPECT_TRUE(free_of_epsilon->flags & NET_EPSILON_FREE);
      EXPECT_TRUE(NoClientWords(free_of_epsilon.get()));

      // Both, in place, in either order.
      epsilon_remove_fsm(pruned.get(), 0);
      EXPECT_EQ(oracle::Enumerate(pruned.get(), kBound), relation);
      EXPECT_TRUE(oracle::ClaimsHold(pruned.get()));
      EXPECT_TRUE(pruned->flags & NET_PRUNED);
      prune_fsm(free_of_epsilon.get(), 0);
      EXPECT_EQ(oracle::Enumerate(free_of_epsilon.get(), kBound), relation);
      EXPECT_TRUE(AllUseful(free_of_epsilon.get()));
      EXPECT_TRUE(oracle::ClaimsHold(free_of_epsilon.get()));
    }
  }
}

TEST_F(PruneTest, PruningEdgeCases) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // The only final state is unreachable.
  NetPtr lost(BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 1}}));
  ASSERT_FALSE(lost->flags & NET_LOOP_FREE);
  prune_fsm(lost.get(), 0);
  EXPECT_EQ(lost->num_states, 1);
  EXPECT_EQ(lost->num_arcs, 0);
  EXPECT_EQ(lost->start->arcs, nullptr);
  EXPECT_FALSE(final_state_p(lost->start));
  EXPECT_EQ(lost->labels->len, 0);
  EXPECT_TRUE(lost->flags & NET_LOOP_FREE);
  EXPECT_TRUE(oracle::ClaimsHold(lost.get()));

  // A dead branch goes, and its label leaves the labels alphabet.
  NetPtr branch(BuildNetwork(3, {1}, {{0, a, 1}, {0, b, 2}}));
  EXPECT_FALSE(branch->flags & NET_PRUNED);
  prune_fsm(branch.get(), 0);
  EXPECT_EQ(branch->num_states, 2);
  EXPECT_EQ(branch->labels->len, 1);
  EXPECT_TRUE(sigma_member(branch->labels, a));
  EXPECT_TRUE(oracle::ClaimsHold(branch.get()));
  // Flagged pruned now: pruning again returns at once.
  const ARC *first = branch->start->arcs;
  EXPECT_EQ(prune_fsm(branch.get(), 0), branch.get());
  EXPECT_EQ(branch->start->arcs, first);
}

TEST_F(PruneTest, ArcsEndOrderedByPlaceAndClientWordsStay) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // 0 -> 1, 2, 3 and a loop; 3 and 4 form a cycle that reaches no final
  // state; 5 is final but not reached.
  NetPtr net(BuildNetwork(6, {1, 2, 5}, {{0, a, 1}, {0, c, 0}, {0, b, 3}, {0, b, 2}, {0, a, 2}, {0, b, 0},
                                          {1, a, 2}, {3, a, 4}, {4, a, 3}, {5, a, 1}}));
  STATE *s0 = net->start, *s1 = nullptr;
  for (const ARC *arc = s0->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == a && final_state_p(arc->destination) && arc->destination->arcs != nullptr)
      s1 = arc->destination;
  ASSERT_NE(s1, nullptr);
  STATE *s2 = s1->arcs->destination;
  std::vector<std::pair<STATE *, uint32_t>> listed;  // s0's arcs as built
  for (const ARC *arc = s0->arcs; arc != nullptr; arc = arc->next) listed.push_back({arc->destination, arc_label(arc)});
  int word0 = 0, word2 = 0;
  s0->client = &word0;
  s2->client = &word2;
  prune_fsm(net.get(), 0);
  EXPECT_EQ(net->num_states, 3);
  EXPECT_EQ(net->num_arcs, 6);
  EXPECT_EQ(s0->client, &word0);
  EXPECT_EQ(s2->client, &word2);
  EXPECT_EQ(s1->client, nullptr);
  // The arcs to other states by their destination's place in the list, the
  // last first (arcs to one state in their order), then the loops.
  oracle::StateIndex after(net.get());
  std::vector<std::pair<int, uint32_t>> arcs;
  for (const ARC *arc = s0->arcs; arc != nullptr; arc = arc->next)
    arcs.push_back({arc->destination == s0 ? -1 : after.number.at(arc->destination), arc_label(arc)});
  std::vector<std::pair<int, uint32_t>> expected, loops;
  for (const auto &[to, label] : listed) {
    if (to == s0)
      loops.push_back({-1, label});
    else if (to == s1 || to == s2)
      expected.push_back({after.number.at(to), label});
  }
  std::stable_sort(expected.begin(), expected.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
  expected.insert(expected.end(), loops.begin(), loops.end());
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(arcs, expected);
  EXPECT_TRUE(AllUseful(net.get()));
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

TEST_F(PruneTest, EpsilonRemovalEdgeCases) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // The start state's closure holds a final state.
  NetPtr closure(BuildNetwork(3, {2}, {{0, EPSILON, 1}, {1, EPSILON, 2}, {2, a, 2}}));
  epsilon_remove_fsm(closure.get(), 0);
  EXPECT_TRUE(final_state_p(closure->start));

  // Two EPSILON paths ending in the same arc give one arc; the same label
  // to two destinations gives two.
  NetPtr same(BuildNetwork(4, {3}, {{0, EPSILON, 1}, {0, EPSILON, 2}, {1, a, 3}, {2, a, 3}}));
  epsilon_remove_fsm(same.get(), 0);
  int arcs = 0;
  for (ARC *arc = same->start->arcs; arc != nullptr; arc = arc->next) arcs++;
  EXPECT_EQ(arcs, 1);
  NetPtr split(BuildNetwork(5, {3, 4}, {{0, EPSILON, 1}, {0, EPSILON, 2}, {1, a, 3}, {2, a, 4}}));
  epsilon_remove_fsm(split.get(), 0);
  arcs = 0;
  for (ARC *arc = split->start->arcs; arc != nullptr; arc = arc->next) arcs++;
  EXPECT_EQ(arcs, 2);
  EXPECT_TRUE(oracle::ClaimsHold(split.get()));

  // Equal label and destination, different user words: both stay.
  NetPtr big(BuildNetwork(4, {3}, {{0, EPSILON, 1}, {0, EPSILON, 2}}));
  STATE *one = big->start->arcs->destination, *two = big->start->arcs->next->destination;
  STATE *last = big->states;
  ASSERT_TRUE(final_state_p(last));
  add_arc_unless_present(a, one, big.get(), last, reinterpret_cast<void *>(1), 1);
  add_arc_unless_present(a, two, big.get(), last, reinterpret_cast<void *>(2), 1);
  sigma_add_to(a, big->labels);
  sigma_add_label(a, big->sigma);
  epsilon_remove_fsm(big.get(), 0);
  std::set<uintptr_t> users;
  for (ARC *arc = big->start->arcs; arc != nullptr; arc = arc->next)
    if (big_arc_p(arc)) users.insert(reinterpret_cast<uintptr_t>(arc_user_pointer(arc)));
  EXPECT_EQ(users, (std::set<uintptr_t>{1, 2}));
  EXPECT_TRUE(oracle::ClaimsHold(big.get()));

  // Without EPSILON arcs the flags stay; only epsilon_free is added (the
  // network's only EPSILON arc went with its state's arcs).
  NetPtr plain(BuildNetwork(3, {1}, {{0, a, 1}, {2, EPSILON, 1}, {1, b, 1}}));
  free_state_arcs(plain->states, plain.get());  // state 2, made last, at the front
  ASSERT_FALSE(HasEpsilon(plain.get()));
  ASSERT_FALSE(plain->flags & NET_EPSILON_FREE);
  const NET_FLAGS before = plain->flags;
  epsilon_remove_fsm(plain.get(), 0);
  EXPECT_EQ(plain->flags & ~NET_VISIT_MARKS_DIRTY, before | NET_EPSILON_FREE);
  EXPECT_TRUE(oracle::ClaimsHold(plain.get()));

  // An unreachable state with an EPSILON arc does not survive a network
  // that is then flagged epsilon_free, even when the start state has none.
  NetPtr stray(BuildNetwork(3, {0}, {{1, EPSILON, 2}, {2, a, 0}}));
  epsilon_remove_fsm(stray.get(), 0);
  EXPECT_FALSE(HasEpsilon(stray.get()));
  EXPECT_TRUE(oracle::ClaimsHold(stray.get()));

  // EPSILON cycles end and leave no EPSILON arc.
  NetPtr cycle(BuildNetwork(4, {3}, {{0, EPSILON, 1}, {1, EPSILON, 2}, {2, EPSILON, 0}, {2, b, 3}, {1, a, 1}}));
  const oracle::Language relation = oracle::Enumerate(cycle.get(), kBound);
  epsilon_remove_fsm(cycle.get(), 0);
  EXPECT_FALSE(HasEpsilon(cycle.get()));
  EXPECT_EQ(oracle::Enumerate(cycle.get(), kBound), relation);
}

// Networks whose arc lists are not their own cannot be rearranged.
TEST_F(PruneTest, SharedArcListsAreRefused) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // State 3 continues the start state's list; a dead branch to 2.
  std::vector<STATE *> made;
  NetPtr net(shape_net::BuildShape(
      {{false, {{a, 1}, {EPSILON, 2}, {ALTCHAIN_SYMBOL, 3}}}, {true, {}}, {false, {}}, {false, {{b, 1}}}}, &made));
  ASSERT_EQ(SHARE_make_shared_arclists(net.get()), net.get());
  ASSERT_TRUE(net->flags & NET_SHARED_ARC_LISTS);
  const int states = net->num_states;
  prune_fsm(net.get(), 0);
  epsilon_remove_fsm(net.get(), 0);
  EXPECT_EQ(net->num_states, states);
  ASSERT_EQ(text_test::errors_seen.size(), 2u);
  EXPECT_EQ(text_test::errors_seen[0], "Cannot do this operation on a network with shared arc_lists.");
}

TEST_F(PruneTest, MillionStateChains) {
  const uint32_t a = Sym("a");
  auto chain = [](uint32_t label) { return oracle::Chain(kMillion, label); };
  NetPtr symbols(chain(a));
  // A dead branch off the start state.
  STATE *dead = make_state(nullptr, symbols.get());
  append_arc_to_state(make_arc(a, dead, symbols.get()), symbols->start, symbols.get());
  prune_fsm(symbols.get(), 0);
  EXPECT_EQ(symbols->num_states, kMillion + 1);
  EXPECT_EQ(symbols->num_arcs, kMillion);

  NetPtr epsilons(chain(EPSILON));
  epsilon_remove_fsm(epsilons.get(), 0);
  EXPECT_EQ(epsilons->num_states, 1);
  EXPECT_EQ(epsilons->num_arcs, 0);
  EXPECT_TRUE(final_state_p(epsilons->start));
}

}  // namespace
