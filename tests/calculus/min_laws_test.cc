// Laws of determinisation and minimisation on small random networks, checked
// against the oracle: both keep the relation; the minimal network is no
// larger than the deterministic one and has exactly the size that an
// independent subset construction and Moore refinement give; minimising
// again changes nothing; networks of one relation minimise to one size.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;

using oracle::ReferenceMinimalSize;

class MinLawsTest : public label_test::LabelTest {};

struct Mix {
  const char *what;
  int symbols, pairs;
  bool other;
  oracle::RandomShape shape;
  int count;
};

constexpr int kBound = 5;

TEST_F(MinLawsTest, DeterminiseAndMinimiseKeepTheRelation) {
  const Mix mixes[] = {
      {"automata", 2, 0, false, {5, 10, 0.15, 0.3}, 120},
      {"automata with OTHER", 3, 0, true, {7, 16, 0.1, 0.3}, 100},
      {"transducers", 2, 2, true, {6, 14, 0.1, 0.35}, 100},
      {"dense, no EPSILON", 2, 0, false, {8, 24, 0.0, 0.4}, 60},
  };
  std::mt19937 random(20240611);
  for (const Mix &mix : mixes) {
    const std::vector<uint32_t> labels = oracle::MakeLabels(mix.symbols, mix.pairs, mix.other);
    for (int i = 0; i < mix.count; i++) {
      SCOPED_TRACE(testing::Message() << mix.what << " #" << i);
      NetPtr net(oracle::RandomSizedNetwork(random, labels, mix.shape));
      ASSERT_TRUE(oracle::ClaimsHold(net.get()));
      const oracle::Language relation = oracle::Enumerate(net.get(), kBound);

      NetPtr det(determinize_fsm(net.get(), 1));
      ASSERT_NE(det, nullptr);
      EXPECT_TRUE(oracle::ClaimsHold(det.get()));
      EXPECT_FALSE(oracle::HasNondeterminism(det.get()));
      EXPECT_EQ(oracle::Enumerate(det.get(), kBound), relation);

      NetPtr min(min_fsm(net.get(), 1));
      ASSERT_NE(min, nullptr);
      EXPECT_TRUE(oracle::ClaimsHold(min.get()));
      EXPECT_TRUE(min->flags & NET_MINIMIZED);
      EXPECT_FALSE(oracle::HasNondeterminism(min.get()));
      EXPECT_EQ(oracle::Enumerate(min.get(), kBound), relation);
      EXPECT_LE(min->num_states, det->num_states);
      EXPECT_LE(min->num_arcs, det->num_arcs);
      const std::pair<int, int> reference = ReferenceMinimalSize(net.get());
      EXPECT_EQ(std::make_pair(min->num_states, min->num_arcs), reference);

      // Minimising the minimal network again, rebuilt so that it claims
      // nothing, changes nothing.
      NetPtr again(oracle::Rebuild(min.get()));
      EXPECT_TRUE(oracle::ClaimsHold(again.get()));
      min_fsm(again.get(), 0);
      EXPECT_TRUE(oracle::ClaimsHold(again.get()));
      EXPECT_EQ(again->num_states, min->num_states);
      EXPECT_EQ(again->num_arcs, min->num_arcs);
      EXPECT_TRUE(oracle::SameLanguage(again.get(), min.get(), kBound));

      // A network of the same relation with redundant states minimises to
      // the same size.
      NetPtr twin(copy_fsm(net.get()));
      EXPECT_TRUE(oracle::ClaimsHold(twin.get()));
      oracle::AddTwins(twin.get(), random, 3);
      EXPECT_TRUE(oracle::ClaimsHold(twin.get()));
      ASSERT_TRUE(oracle::SameLanguage(twin.get(), net.get(), kBound));
      min_fsm(twin.get(), 0);
      EXPECT_TRUE(oracle::ClaimsHold(twin.get()));
      EXPECT_EQ(twin->num_states, min->num_states);
      EXPECT_EQ(twin->num_arcs, min->num_arcs);
    }
  }
}

// Bigger deterministic networks (so that the reference's subset
// construction stays linear), with cycles, against the reference size.
TEST_F(MinLawsTest, LargerNetworksReachTheReferenceSize) {
  std::mt19937 random(7);
  const std::vector<uint32_t> labels = oracle::MakeLabels(3);
  for (int i = 0; i < 20; i++) {
    SCOPED_TRACE(i);
    const int states = 60 + i * 10;
    std::vector<oracle::ArcDef> arcs;
    std::vector<int> finals;
    for (int s = 0; s < states; s++) {
      if (random() % 4 == 0) finals.push_back(s);
      for (uint32_t label : labels)
        if (random() % 3 != 0) arcs.push_back({s, label, static_cast<int>(random() % states)});
    }
    NetPtr net(oracle::BuildNetwork(states, finals, arcs));
    ASSERT_TRUE(oracle::ClaimsHold(net.get()));
    NetPtr min(min_fsm(net.get(), 1));
    EXPECT_TRUE(oracle::ClaimsHold(min.get()));
    EXPECT_EQ(std::make_pair(min->num_states, min->num_arcs), ReferenceMinimalSize(net.get()));
  }
  // Acyclic: a random word list as a trie with redundant states.
  for (int i = 0; i < 20; i++) {
    SCOPED_TRACE(i);
    NETWORK *trie = null_fsm();
    for (int w = 0; w < 40 + i * 10; w++) {
      STATE *state = trie->start;
      const int length = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < length; k++) {
        const uint32_t label = labels[random() % labels.size()];
        STATE *next = nullptr;
        for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
          if (arc_label(arc) == label) next = arc->destination;
        if (next == nullptr) {
          next = add_state_to_net(trie);
          add_arc_to_state(trie, state, label, next);
        }
        state = next;
      }
      state->flags |= STATE_FINAL;
    }
    NetPtr net(trie);
    ASSERT_TRUE(oracle::ClaimsHold(net.get()));
    NetPtr min(min_fsm(net.get(), 1));
    EXPECT_TRUE(oracle::ClaimsHold(min.get()));
    EXPECT_EQ(std::make_pair(min->num_states, min->num_arcs), ReferenceMinimalSize(net.get()));
    EXPECT_TRUE(oracle::SameLanguage(min.get(), net.get(), 6));
  }
}

}  // namespace
