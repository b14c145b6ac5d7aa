// Reversal, inversion and projection: laws on small random networks
// against the oracle, the edge cases of each operation and its refusals.
#include "calculus/reverse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "calculus/labelset.h"
#include "calculus/minimize.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;
using text_test::errors_seen;

constexpr int kBound = 5;

oracle::Language Reversed(const oracle::Language &relation) {
  oracle::Language out;
  for (oracle::StringPair pair : relation) {
    std::reverse(pair.upper.begin(), pair.upper.end());
    std::reverse(pair.lower.begin(), pair.lower.end());
    out.insert(pair);
  }
  return out;
}

oracle::Language Inverted(const oracle::Language &relation) {
  oracle::Language out;
  for (const oracle::StringPair &pair : relation) out.insert({pair.lower, pair.upper});
  return out;
}

// The projection on a side, as a language (both strings the side's).
oracle::Language Projected(const oracle::Language &relation, int side) {
  oracle::Language out;
  for (const oracle::StringPair &pair : relation) {
    const oracle::Word &kept = side == UPPER ? pair.upper : pair.lower;
    out.insert({kept, kept});
  }
  return out;
}

// Arc labels by state, in list order.
std::vector<std::vector<uint32_t>> LabelsByState(const NETWORK *net) {
  std::vector<std::vector<uint32_t>> out;
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    out.emplace_back();
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) out.back().push_back(arc_label(arc));
  }
  return out;
}

bool HasEpsilonArc(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON) return true;
  return false;
}

class ReverseTest : public label_test::LetterTest {
 protected:
  ReverseTest() : LetterTest(3) {}
  // The one-path network of the labels.
  static NETWORK *Path(const std::vector<uint32_t> &labels) {
    std::vector<oracle::ArcDef> arcs;
    for (size_t i = 0; i < labels.size(); i++) arcs.push_back({static_cast<int>(i), labels[i], static_cast<int>(i + 1)});
    return BuildNetwork(static_cast<int>(labels.size()) + 1, {static_cast<int>(labels.size())}, arcs);
  }
};

struct Mix {
  const char *what;
  int symbols, pairs;
  oracle::RandomShape shape;
  int count;
};

const Mix kMixes[] = {
    {"automata", 3, 0, {6, 12, 0.15, 0.3}, 120},
    {"transducers", 3, 3, {6, 14, 0.1, 0.35}, 120},
    {"many finals", 2, 2, {7, 14, 0.1, 0.7}, 80},
};

TEST_F(ReverseTest, LawsOnRandomNetworks) {
  std::mt19937 random(20261214);
  for (const Mix &mix : kMixes) {
    const std::vector<uint32_t> labels = oracle::MakeLabels(mix.symbols, mix.pairs);
    for (int i = 0; i < mix.count; i++) {
      SCOPED_TRACE(testing::Message() << mix.what << " #" << i);
      NetPtr net(oracle::RandomSizedNetwork(random, labels, mix.shape));
      const oracle::Language relation = oracle::Enumerate(net.get(), kBound);

      // Reversal: the reversed pairs; twice: the same relation.
      NetPtr reversed(reverse_fsm(net.get(), 1, 0));
      ASSERT_NE(reversed.get(), net.get());
      EXPECT_EQ(oracle::Enumerate(net.get(), kBound), relation);  // copy 1 leaves it
      EXPECT_TRUE(oracle::ClaimsHold(reversed.get()));
      EXPECT_EQ(oracle::Enumerate(reversed.get(), kBound), Reversed(relation));
      NetPtr twice(reverse_fsm(reversed.get(), 1, 0));
      EXPECT_EQ(oracle::Enumerate(twice.get(), kBound), relation);

      // With minimize 1 the result is minimal: minimising again changes nothing.
      NetPtr minimal(reverse_fsm(net.get(), 1, 1));
      EXPECT_TRUE(oracle::ClaimsHold(minimal.get()));
      EXPECT_TRUE(minimal->flags & NET_MINIMIZED);
      EXPECT_EQ(oracle::Enumerate(minimal.get(), kBound), Reversed(relation));
      NetPtr fresh(oracle::Rebuild(minimal.get()));
      min_fsm(fresh.get(), 0);
      EXPECT_EQ(fresh->num_states, minimal->num_states);
      EXPECT_EQ(fresh->num_arcs, minimal->num_arcs);

      // Inversion swaps the sides; twice gives the same labels.
      NetPtr inverted(invert_fsm(net.get(), 1));
      EXPECT_TRUE(oracle::ClaimsHold(inverted.get()));
      EXPECT_EQ(oracle::Enumerate(inverted.get(), kBound), Inverted(relation));
      NetPtr back(copy_fsm(net.get()));
      const std::vector<std::vector<uint32_t>> before = LabelsByState(back.get());
      invert_fsm(back.get(), 0);
      invert_fsm(back.get(), 0);
      EXPECT_EQ(LabelsByState(back.get()), before);

      // The projections of a relation: one side each, no EPSILON arc,
      // minimal on request. (A language is returned as it is.)
      if (net->arity != 2) continue;
      for (int side : {UPPER, LOWER}) {
        for (int minimize : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "side " << side << " minimize " << minimize);
          NetPtr projection(side == UPPER ? upper_fsm(net.get(), 1, minimize) : lower_fsm(net.get(), 1, minimize));
          EXPECT_EQ(projection->arity, 1);
          EXPECT_FALSE(HasEpsilonArc(projection.get()));
          EXPECT_TRUE(oracle::ClaimsHold(projection.get()));
          EXPECT_EQ(oracle::Enumerate(projection.get(), kBound), Projected(relation, side));
          if (minimize == 1) {
            NetPtr again(oracle::Rebuild(projection.get()));
            min_fsm(again.get(), 0);
            EXPECT_EQ(again->num_states, projection->num_states);
          }
        }
      }
    }
  }
}

TEST_F(ReverseTest, ReversingAbcGivesCbaWithTheOldStartFinal) {
  NetPtr net(Path({a, b, c}));
  STATE *old_start = net->start;
  ASSERT_EQ(reverse_fsm(net.get(), 0, 0), net.get());
  EXPECT_TRUE(final_state_p(old_start));
  EXPECT_FALSE(final_state_p(net->start));
  EXPECT_EQ(oracle::Enumerate(net.get(), kBound), (oracle::Language{{{c, b, a}, {c, b, a}}}));
  EXPECT_TRUE(net->flags & NET_PRUNED);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

TEST_F(ReverseTest, EmptyStringAndTwoFinalStatesWithArcs) {
  // a* b? : the start state (final) and the state after b; both final,
  // the start has arcs: the new start is made and is final.
  NetPtr optional(BuildNetwork(2, {0, 1}, {{0, a, 0}, {0, b, 1}}));
  reverse_fsm(optional.get(), 0, 0);
  EXPECT_TRUE(final_state_p(optional->start));
  EXPECT_EQ(optional->num_states, 2);  // the state after b has no arcs: it is the new start
  EXPECT_TRUE(oracle::ClaimsHold(optional.get()));

  // a (b c)? with states 1 and 3 final and 1 having an arc, plus c a loop at
  // 3: no final state without arcs, so a new start gathers the arcs of both.
  NetPtr two(BuildNetwork(4, {1, 3}, {{0, a, 1}, {1, b, 2}, {2, c, 3}, {3, c, 3}}));
  const oracle::Language relation = oracle::Enumerate(two.get(), kBound);
  reverse_fsm(two.get(), 0, 0);
  EXPECT_EQ(two->num_states, 5);
  EXPECT_FALSE(final_state_p(two->start));
  std::multiset<uint32_t> start_labels;
  for (const ARC *arc = two->start->arcs; arc != nullptr; arc = arc->next) start_labels.insert(arc_label(arc));
  EXPECT_EQ(start_labels, (std::multiset<uint32_t>{a, c, c}));
  EXPECT_EQ(oracle::Enumerate(two.get(), kBound), Reversed(relation));
  EXPECT_TRUE(oracle::ClaimsHold(two.get()));
}

// Arcs merged into the new start state are added once; big arcs count as
// the same only with the same user word.
TEST_F(ReverseTest, MergedArcsAreAddedOnce) {
  NetPtr plain(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, a, 2}}));
  reverse_fsm(plain.get(), 0, 0);
  ASSERT_NE(plain->start->arcs, nullptr);
  EXPECT_EQ(plain->start->arcs->next, nullptr);
  EXPECT_TRUE(oracle::ClaimsHold(plain.get()));

  NETWORK *net = null_fsm();
  NetPtr owned(net);
  STATE *one = add_state_to_net(net), *two = add_state_to_net(net), *three = add_state_to_net(net);
  one->flags |= STATE_FINAL;
  two->flags |= STATE_FINAL;
  three->flags |= STATE_FINAL;
  int word = 0;
  void *first = &word, *second = &word + 1;
  for (STATE *to : {one, two}) add_arc_unless_present(a, net->start, net, to, first, 1);
  add_arc_unless_present(a, net->start, net, three, second, 1);
  sigma_add_to(a, net->labels);
  sigma_add_label(a, net->sigma);
  reverse_fsm(net, 0, 0);
  std::multiset<void *> users;
  for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next) {
    ASSERT_TRUE(big_arc_p(arc));
    users.insert(arc_user_pointer(arc));
  }
  EXPECT_EQ(users, (std::multiset<void *>{first, second}));
  EXPECT_TRUE(oracle::ClaimsHold(net));
}

TEST_F(ReverseTest, StartWithoutArcsIsItsOwnReverse) {
  NetPtr net(BuildNetwork(1, {0}, {}));
  STATE *start = net->start;
  EXPECT_EQ(reverse_fsm(net.get(), 0, 0), net.get());
  EXPECT_EQ(net->start, start);
  EXPECT_EQ(net->num_states, 1);
  EXPECT_TRUE(final_state_p(start));
}

// The trie of many words: one final state per word, all merged into the
// new start, each arc once.
TEST_F(ReverseTest, WordTrieMergesEveryLeaf) {
  const uint32_t letters[] = {a, b, c};
  std::vector<oracle::ArcDef> arcs;
  std::vector<int> finals;
  int states = 1;
  for (int i = 0; i < 27; i++) {  // the 27 words of three letters over a, b, c
    int from = 0;
    for (int k = 0, n = i; k < 3; k++, n /= 3) {
      arcs.push_back({from, letters[n % 3], states});
      from = states++;
    }
    finals.push_back(from);
  }
  NetPtr net(BuildNetwork(states, finals, arcs));
  reverse_fsm(net.get(), 0, 1);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  EXPECT_EQ(oracle::Enumerate(net.get(), 3).size(), 27u);
  EXPECT_EQ(net->num_states, 4);  // {a,b,c}^3 is a chain of four states
}

TEST_F(ReverseTest, InvertingPairsAndSymbols) {
  NetPtr net(BuildNetwork(3, {2}, {{0, Pair(a, b), 1}, {1, c, 2}}));
  invert_fsm(net.get(), 0);
  EXPECT_EQ(arc_label(net->start->arcs), Pair(b, a));
  EXPECT_EQ(oracle::Enumerate(net.get(), kBound), (oracle::Language{{{b, c}, {a, c}}}));
  EXPECT_EQ(oracle::AlphabetMembers(net->labels), (std::set<uint32_t>{Pair(b, a), c}));
  EXPECT_EQ(net->labels->type, ALPH_LABEL_FORM);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

TEST_F(ReverseTest, SidesOfAEpsilonB) {
  NetPtr net(BuildNetwork(3, {2}, {{0, Pair(a, EPSILON), 1}, {1, b, 2}}));
  NetPtr upper(upper_fsm(net.get(), 1, 0));
  NetPtr lower(lower_fsm(net.get(), 1, 0));
  EXPECT_EQ(oracle::Enumerate(upper.get(), kBound), (oracle::Language{{{a, b}, {a, b}}}));
  EXPECT_EQ(oracle::Enumerate(lower.get(), kBound), (oracle::Language{{{b}, {b}}}));
  EXPECT_FALSE(HasEpsilonArc(lower.get()));
  EXPECT_EQ(net->arity, 2);  // the operand is left as it was

  NetPtr language(Path({a, b}));
  EXPECT_EQ(upper_fsm(language.get(), 0, 0), language.get());
  EXPECT_EQ(oracle::Enumerate(language.get(), kBound), (oracle::Language{{{a, b}, {a, b}}}));
}

TEST_F(ReverseTest, Refusals) {
  NetPtr plain(BuildNetwork(2, {1}, {{0, Pair(a, b), 1}}));
  NETWORK *compacted = compact_test::Encode(plain.get(), 0, false).net;
  ASSERT_NE(compacted, nullptr);
  NetPtr owned(compacted);
  struct Case {
    const char *message;
    NETWORK *(*run)(NETWORK *);
  };
  const Case cases[] = {
      {"Cannot apply 'lower-side net' to a compacted net. Please uncompact first.",
       [](NETWORK *n) { return lower_fsm(n, 0, 0); }},
      {"Cannot apply 'upper-side net' to a compacted net. Please uncompact first.",
       [](NETWORK *n) { return upper_fsm(n, 0, 1); }},
      {"Cannot apply 'reverse' to a compacted net. Please uncompact first.",
       [](NETWORK *n) { return reverse_fsm(n, 0, 0); }},
      {"Cannot apply 'invert' to a compacted net. Please uncompact first.",
       [](NETWORK *n) { return invert_fsm(n, 0); }},
  };
  for (const Case &test : cases) {
    errors_seen.clear();
    EXPECT_EQ(test.run(compacted), compacted);
    ASSERT_EQ(errors_seen.size(), 1u);
    EXPECT_NE(errors_seen[0].find(test.message), std::string::npos) << errors_seen[0];
  }
  // A relation with a reduced label set.
  NetPtr relation(BuildNetwork(2, {1}, {{0, Pair(a, b), 1}, {0, Pair(a, c), 1}}));
  reduce_label_set(relation.get());
  ASSERT_TRUE(relation->flags & NET_REDUCED_LABELSET);
  errors_seen.clear();
  EXPECT_EQ(upper_fsm(relation.get(), 0, 0), relation.get());
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_NE(errors_seen[0].find("'upper-side net' cannot be applied to a net with a reduced labelset."),
            std::string::npos);
  EXPECT_EQ(relation->arity, 2);
}

}  // namespace
