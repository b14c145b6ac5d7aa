// Networks built by hand through the public builders (null_fsm,
// add_state_to_net, add_arc_to_state, finality set on the states) claim
// only what is true of them, so the operations that trust the claims
// answer right.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/network.h"
#include "core/traversal.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;

class BuilderClaimsTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    a = Sym("a");
    b = Sym("b");
  }
  // {a, b}: a start state and two final states, one arc to each.
  NETWORK *AOrB() {
    NETWORK *net = null_fsm();
    STATE *one = add_state_to_net(net), *two = add_state_to_net(net);
    one->flags |= STATE_FINAL;
    two->flags |= STATE_FINAL;
    EXPECT_NE(add_arc_to_state(net, net->start, a, one), nullptr);
    EXPECT_NE(add_arc_to_state(net, net->start, b, two), nullptr);
    return net;
  }
  uint32_t a = 0, b = 0;
};

TEST_F(BuilderClaimsTest, HandBuiltAOrBMinimizesToTwoStates) {
  NetPtr net(AOrB());
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  EXPECT_FALSE(net->flags & (NET_MINIMIZED | NET_PRUNED));
  min_fsm(net.get(), 0);
  EXPECT_EQ(net->num_states, 2);
  EXPECT_EQ(net->num_arcs, 2);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

// Against its minimal form, and against the two-state {a, b} that
// alph_to_fsm makes (flagged minimized by that operation).
TEST_F(BuilderClaimsTest, HandBuiltAOrBIsEquivalentToItsMinimalForm) {
  NetPtr net(AOrB());
  NetPtr minimal(min_fsm(net.get(), 1));
  EXPECT_EQ(minimal->num_states, 2);
  EXPECT_EQ(equiv_fsm_p(net.get(), minimal.get()), 1);
  ALPH *ab = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(a, ab);
  sigma_add_to(b, ab);
  NetPtr made(alph_to_fsm(ab));
  free_alph(ab);
  ASSERT_EQ(made->num_states, 2);
  ASSERT_TRUE(made->flags & NET_MINIMIZED);
  NetPtr again(AOrB());
  EXPECT_EQ(equiv_fsm_p(again.get(), made.get()), 1);
  for (const NETWORK *n : {net.get(), minimal.get(), made.get(), again.get()}) EXPECT_TRUE(oracle::ClaimsHold(n));
}

// An EPSILON two-cycle consumes no input on either side: not bounded, also
// when the sides were found bounded before the cycle closed.
TEST_F(BuilderClaimsTest, EpsilonTwoCycleIsNotLinearBounded) {
  for (const bool checked_before : {false, true}) {
    SCOPED_TRACE(checked_before);
    NetPtr net(null_fsm());
    STATE *other = add_state_to_net(net.get());
    other->flags |= STATE_FINAL;
    ASSERT_NE(add_arc_to_state(net.get(), net->start, EPSILON, other), nullptr);
    if (checked_before) {
      EXPECT_EQ(linearbounded_p(UPPER, net.get()), 1);
      EXPECT_EQ(linearbounded_p(LOWER, net.get()), 1);
    }
    ASSERT_NE(add_arc_to_state(net.get(), other, EPSILON, net->start), nullptr);
    EXPECT_FALSE(net->flags & (NET_LOOP_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED));
    EXPECT_TRUE(oracle::ClaimsHold(net.get()));
    EXPECT_EQ(linearbounded_p(UPPER, net.get()), 0);
    EXPECT_EQ(linearbounded_p(LOWER, net.get()), 0);
    EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  }
}

TEST_F(BuilderClaimsTest, PruneDropsAStateAddedAfterNullFsm) {
  NetPtr net(null_fsm());
  add_state_to_net(net.get());
  EXPECT_FALSE(net->flags & NET_PRUNED);
  prune_fsm(net.get(), 0);
  EXPECT_EQ(net->num_states, 1);
  EXPECT_EQ(net->states, net->start);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  // The same with an arc into the useless state, and a copy of a state.
  NetPtr more(label_fsm(a));
  STATE *useless = add_state_to_net(more.get());
  ASSERT_NE(add_arc_to_state(more.get(), more->start, b, useless), nullptr);
  copy_state(more.get(), more->start);
  EXPECT_TRUE(oracle::ClaimsHold(more.get()));
  prune_fsm(more.get(), 0);
  EXPECT_EQ(more->num_states, 2);
  EXPECT_EQ(more->num_arcs, 1);
  EXPECT_TRUE(oracle::ClaimsHold(more.get()));
}

// The builders' records of long arc lists stay right across the operations
// that rework lists in place: after each, adding arcs finds exactly the
// arcs that are there, and the claims hold.
TEST_F(BuilderClaimsTest, BuildersAgreeWithTheListsAfterOperations) {
  const std::vector<uint32_t> labels = oracle::MakeLabels(12, 4);
  using Operation = NETWORK *(*)(NETWORK *);
  const std::pair<const char *, Operation> operations[] = {
      {"prune_fsm", [](NETWORK *n) { return prune_fsm(n, 0); }},
      {"epsilon_remove_fsm", [](NETWORK *n) { return epsilon_remove_fsm(n, 0); }},
      {"determinize_fsm", [](NETWORK *n) { return determinize_fsm(n, 0); }},
      {"min_fsm", [](NETWORK *n) { return min_fsm(n, 0); }},
  };
  std::mt19937 random(5);
  for (const auto &[name, operation] : operations) {
    for (int round = 0; round < 20; round++) {
      SCOPED_TRACE(testing::Message() << name << " #" << round);
      oracle::RandomShape shape;
      shape.states = 4;
      shape.arcs = 80;
      shape.epsilon_share = 0.05;
      shape.final_share = 0.5;
      NetPtr net(oracle::RandomNetwork(random, labels, shape));
      operation(net.get());
      ASSERT_TRUE(oracle::ClaimsHold(net.get()));
      oracle::StateIndex index(net.get());
      std::uniform_int_distribution<size_t> pick_state(0, index.states.size() - 1), pick_label(0, labels.size() - 1);
      for (int step = 0; step < 200; step++) {
        STATE *from = const_cast<STATE *>(index.states[pick_state(random)]);
        STATE *to = const_cast<STATE *>(index.states[pick_state(random)]);
        const uint32_t label = labels[pick_label(random)];
        bool there = false;
        for (const ARC *arc = from->arcs; arc != nullptr; arc = arc->next)
          there |= arc_label(arc) == label && arc->destination == to;
        if (step % 2 == 0) {
          EXPECT_EQ(add_arc_to_state(net.get(), from, label, to) == nullptr, there);
        } else {
          append_arc_to_state(make_arc(label, to, net.get()), from, net.get());
          sigma_add_to(label, net->labels);
          sigma_add_label(label, net->sigma);
        }
      }
      EXPECT_TRUE(oracle::ClaimsHold(net.get()));
    }
  }
}

}  // namespace
