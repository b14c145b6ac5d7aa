// Iteration, optionality and containment: laws on random networks (start
// states that loops lead back into or that are final included) against the
// evaluator, and the shapes of the containment networks.
#include "calculus/iterate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "calculus/prune.h"
#include "calculus/primitives.h"
#include "calculus/union_concat.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::Language;
using oracle::NetPtr;

class IterateTest : public label_test::LabelTest {};

constexpr int kLength = 4;

// Random networks whose start state often has a loop into it or is final.
NETWORK *RandomOperand(std::mt19937 &random, const std::vector<uint32_t> &pool, bool transducer) {
  oracle::OtherShape how;
  how.shape.states = 1 + static_cast<int>(random() % 4);
  how.shape.arcs = static_cast<int>(random() % 7);
  how.sigma_size = 1 + static_cast<int>(random() % 2);
  how.transducer = transducer;
  NETWORK *net = oracle::RandomOtherNetwork(random, pool, how);
  if (random() % 3 == 0) {
    // An arc from some state back into the start state.
    STATE *from = net->states;
    for (unsigned skip = static_cast<unsigned>(random() % 3); skip > 0 && from->next != nullptr; skip--)
      from = from->next;
    const uint32_t label = pool[random() % pool.size()];
    bool present = false;
    for (const ARC *arc = from->arcs; arc != nullptr; arc = arc->next)
      present |= arc_label(arc) == label && arc->destination == net->start;
    if (!present) add_arc_to_state(net, from, label, net->start);
  }
  return net;
}

// Each unary operation and the relation it must give, over the universe of
// its operand.
TEST_F(IterateTest, IterationLaws) {
  struct Law {
    const char *name;
    NETWORK *(*apply)(NETWORK *net);
    Language (*expect)(const Language &a, int n);
  };
  const Law laws[] = {
      {"optional", [](NETWORK *net) { return optional_fsm(net, 0); },
       [](const Language &a, int) { return oracle::Union(oracle::EmptyString(), a); }},
      {"one_plus", [](NETWORK *net) { return one_plus_fsm(net, 0, 0); },
       [](const Language &a, int n) { return oracle::Concat(a, oracle::Star(a, n), n); }},
      {"one_plus minimized", [](NETWORK *net) { return one_plus_fsm(net, 0, 1); },
       [](const Language &a, int n) { return oracle::Concat(a, oracle::Star(a, n), n); }},
      {"zero_plus", [](NETWORK *net) { return zero_plus_fsm(net, 0, 0); },
       [](const Language &a, int n) { return oracle::Star(a, n); }},
      {"repeat 0 0", [](NETWORK *net) { return repeat_fsm(net, 0, 0); },
       [](const Language &, int) { return oracle::EmptyString(); }},
      {"repeat 0 1", [](NETWORK *net) { return repeat_fsm(net, 0, 1); },
       [](const Language &a, int) { return oracle::Union(oracle::EmptyString(), a); }},
      {"repeat 0 2", [](NETWORK *net) { return repeat_fsm(net, 0, 2); },
       [](const Language &a, int n) {
         return oracle::Union(oracle::Union(oracle::EmptyString(), a), oracle::Power(a, 2, n));
       }},
      {"repeat 1 3", [](NETWORK *net) { return repeat_fsm(net, 1, 3); },
       [](const Language &a, int n) {
         return oracle::Union(oracle::Union(a, oracle::Power(a, 2, n)), oracle::Power(a, 3, n));
       }},
      {"repeat 2 2", [](NETWORK *net) { return repeat_fsm(net, 2, 2); },
       [](const Language &a, int n) { return oracle::Power(a, 2, n); }},
      {"repeat 3 1 (taken as 1 1)", [](NETWORK *net) { return repeat_fsm(net, 3, 1); },
       [](const Language &a, int) { return a; }},
      {"repeat 0 -1", [](NETWORK *net) { return repeat_fsm(net, 0, -1); },
       [](const Language &a, int n) { return oracle::Star(a, n); }},
      {"repeat 1 -1", [](NETWORK *net) { return repeat_fsm(net, 1, -1); },
       [](const Language &a, int n) { return oracle::Concat(a, oracle::Star(a, n), n); }},
      {"repeat 2 -1", [](NETWORK *net) { return repeat_fsm(net, 2, -1); },
       [](const Language &a, int n) { return oracle::Concat(oracle::Power(a, 2, n), oracle::Star(a, n), n); }},
  };
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(23);
  for (const Law &law : laws) {
    for (int trial = 0; trial < 80; trial++) {
      const bool transducer = trial % 4 == 3;
      NETWORK *net = RandomOperand(random, pool, transducer);
      const std::vector<uint32_t> universe = oracle::Universe({net}, 2);
      // Relations grow fast with the length: transducers are read to 3.
      const int length = transducer ? 3 : kLength;
      const Language expected = law.expect(oracle::EnumerateOver(net, universe, length), length);
      const std::string before = oracle::Dump(net);
      text_test::warnings_seen.clear();
      NetPtr result(law.apply(net));
      SCOPED_TRACE(testing::Message() << law.name << " trial " << trial << " of " << before);
      EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, length));
      EXPECT_TRUE(oracle::ClaimsHold(result.get()));
      if (std::string(law.name).find("taken as") != std::string::npos) {
        EXPECT_EQ(text_test::warnings_seen, std::vector<std::string>{"repeat_fsm: MAX less than MIN"});
      }
    }
  }
}

// A start state that a loop leads back into is copied, never made final in
// place: [a [b a]*] optional accepts the empty string and a, aba, ... only, and
// [a* b]^<2 and [a* b]^{0,2} do not accept "a".
TEST_F(IterateTest, LoopingStartStatesAreCopiedNotMadeFinal) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NETWORK *a_ba = oracle::BuildNetwork(2, {1}, {{0, a, 1}, {1, b, 0}});
  NetPtr optional(optional_fsm(a_ba, 0));
  const std::vector<uint32_t> universe = oracle::Universe({optional.get()}, 1);
  const Language as = oracle::Star(Language{{{a}, {a}}}, kLength);
  const Language ba = oracle::Star(Language{{{b, a}, {b, a}}}, kLength);
  EXPECT_TRUE(oracle::RelationIs(
      optional.get(), oracle::Union(oracle::EmptyString(), oracle::Concat(Language{{{a}, {a}}}, ba, kLength)), universe,
      kLength));
  EXPECT_TRUE(oracle::ClaimsHold(optional.get()));

  // a* b: the start state loops.
  auto a_star_b = [&] { return oracle::BuildNetwork(2, {1}, {{0, a, 0}, {0, b, 1}}); };
  const Language piece = oracle::Concat(as, Language{{{b}, {b}}}, kLength);
  for (int max : {1, 2}) {
    NetPtr result(repeat_fsm(a_star_b(), 0, max));
    Language expected = oracle::Union(oracle::EmptyString(), piece);
    if (max == 2) expected = oracle::Union(expected, oracle::Concat(piece, piece, kLength));
    EXPECT_TRUE(oracle::RelationIs(result.get(), expected, oracle::Universe({result.get()}, 1), kLength)) << max;
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  }
}

TEST_F(IterateTest, ContainsIsSigmaStarAroundTheNetwork) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(29);
  for (int trial = 0; trial < 100; trial++) {
    NETWORK *net = RandomOperand(random, pool, trial % 3 == 2);
    const std::vector<uint32_t> universe = oracle::Universe({net}, 2);
    const int n = 3;
    const Language all = oracle::AllStrings(universe, n);
    const Language expected = oracle::Concat(oracle::Concat(all, oracle::EnumerateOver(net, universe, n), n), all, n);
    const int copy = trial % 2;
    NetPtr result(contains_fsm(net, copy, trial % 4 < 2));
    EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, n)) << trial;
    EXPECT_TRUE(oracle::ClaimsHold(result.get())) << trial;
    if (copy == 1) free_network(net);
  }
}

// A containment of a containment is the same network: the ?* on each side
// is absorbed already, so nested containments do not grow.
TEST_F(IterateTest, ContainmentOfAContainmentAddsNothing) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(37);
  for (int trial = 0; trial < 90; trial++) {
    const bool transducer = trial % 3 == 2;
    NETWORK *net = trial % 10 == 9 ? label_fsm(pool[trial % pool.size()]) : RandomOperand(random, pool, transducer);
    const std::vector<uint32_t> universe = oracle::Universe({net}, 2);
    NetPtr once(contains_fsm(net, 0, 0));
    const int32_t states = once->num_states, arcs = once->num_arcs;
    const Language expected = oracle::EnumerateOver(once.get(), universe, 3);
    NetPtr twice(contains_fsm(copy_fsm(once.get()), 0, 0));
    EXPECT_TRUE(oracle::RelationIs(twice.get(), expected, universe, 3)) << trial;
    EXPECT_TRUE(oracle::ClaimsHold(twice.get())) << trial;
    EXPECT_EQ(twice->num_states, states) << trial;
    EXPECT_EQ(twice->num_arcs, arcs) << trial;
  }
  const uint32_t pair = oracle::MakeLabels(2, 1).back();
  NetPtr once(contains_fsm(label_fsm(pair), 0, 0));
  NetPtr twice(contains_fsm(copy_fsm(once.get()), 0, 0));
  EXPECT_EQ(twice->num_states, once->num_states);
  EXPECT_EQ(twice->num_arcs, once->num_arcs);
}

// Substrings of acyclic networks, pruned or not (unpruned ones have states
// that reach no final state, which must add nothing), read to their full
// length.
TEST_F(IterateTest, SubstringsOfAcyclicNetworks) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(31);
  oracle::OtherShape how;
  how.acyclic = true;
  how.shape.epsilon_share = 0.1;
  for (int trial = 0; trial < 150; trial++) {
    how.shape.states = 2 + static_cast<int>(random() % 5);
    how.shape.arcs = static_cast<int>(random() % 9);
    NETWORK *net = oracle::RandomOtherNetwork(random, pool, how);
    if (trial % 2 == 0) prune_fsm(net, 0);
    const int n = net->num_states;  // no path is longer
    const std::vector<uint32_t> universe = oracle::Universe({net}, 2);
    const Language expected = oracle::Substrings(oracle::EnumerateOver(net, universe, n));
    const std::string before = oracle::Dump(net);
    NetPtr result(substring_fsm(net, 0, trial % 3 == 0));
    EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, n)) << trial << " " << before;
    EXPECT_TRUE(oracle::ClaimsHold(result.get())) << trial;
  }
  // The empty-string network comes back as it was.
  NETWORK *empty_string = null_fsm();
  empty_string->start->flags |= STATE_FINAL;
  NetPtr same(substring_fsm(empty_string, 0, 0));
  EXPECT_EQ(same.get(), empty_string);
  EXPECT_EQ(same->num_states, 1);
}

// A compacted network is refused with the operation's word and comes back
// untouched (itself under copy 0, a copy under copy 1).
TEST_F(IterateTest, CompactedNetworksAreRefused) {
  struct Case {
    const char *word;
    NETWORK *(*apply)(NETWORK *net, int copy);
    bool copies;  // takes a copy argument
  };
  const Case cases[] = {
      {"contains", [](NETWORK *net, int copy) { return contains_fsm(net, copy, 0); }, true},
      {"substring", [](NETWORK *net, int copy) { return substring_fsm(net, copy, 0); }, true},
      {"repeat", [](NETWORK *net, int) { return repeat_fsm(net, 1, 2); }, false},
      {"concatenation", [](NETWORK *net, int) { return concat_label(net, OTHER, 0); }, false},
  };
  NetPtr source(utf8_string_to_fsm("ab", 0, 0));
  for (const Case &each : cases) {
    for (int copy : {0, 1}) {
      if (copy == 1 && !each.copies) continue;
      NETWORK *compacted = compact_test::Encode(source.get(), 0, false).net;
      text_test::errors_seen.clear();
      NETWORK *result = each.apply(compacted, copy);
      EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{std::string("Cannot apply '") + each.word +
                                                                 "' to a compacted net. Please uncompact first."});
      EXPECT_EQ(result == compacted, copy == 0) << each.word;
      EXPECT_NE(result->flags & NET_COMPACTED, 0u);
      if (result != compacted) free_network(result);
      free_network(compacted);
    }
  }
}

TEST_F(IterateTest, LabelContainmentNetworks) {
  const uint32_t a = Sym("a"), b = Sym("b");
  const uint32_t ab = Pair(a, b);
  auto language = [&](NETWORK *net, const std::vector<uint32_t> &universe) {
    NetPtr owned(net);
    EXPECT_TRUE(oracle::ClaimsHold(net));
    return oracle::EnumerateOver(net, universe, 3);
  };
  const std::vector<uint32_t> universe{a, b, Sym("c")};
  const Language all = oracle::AllStrings(universe, 3);
  Language with_a, without_a, non_empty;
  for (const oracle::StringPair &pair : all) {
    const bool has_a = std::find(pair.upper.begin(), pair.upper.end(), a) != pair.upper.end();
    (has_a ? with_a : without_a).insert(pair);
    if (!pair.upper.empty()) non_empty.insert(pair);
  }
  EXPECT_EQ(language(contains_label_fsm(a), universe), with_a);
  EXPECT_EQ(language(contains_label_fsm(OTHER), universe), non_empty);
  EXPECT_EQ(language(contains_label_fsm(EPSILON), universe), all);
  EXPECT_EQ(language(contains_no_label(a), universe), without_a);
  EXPECT_EQ(language(contains_no_label(OTHER), universe), oracle::EmptyString());
  EXPECT_EQ(language(contains_no_label(EPSILON), universe), Language{});
  // A pair: ?* a:b ?*.
  const Language pair_piece{{{a}, {b}}};
  EXPECT_EQ(language(contains_label_fsm(ab), universe),
            oracle::Concat(oracle::Concat(all, pair_piece, 3), all, 3));
  // The shape of contains_label_fsm (a): an OTHER loop at the start, a to
  // the final state, a and OTHER loops there.
  NetPtr shape(contains_label_fsm(a));
  EXPECT_EQ(shape->num_states, 2);
  EXPECT_EQ(shape->num_arcs, 4);
  // contains_no_label of a pair, where the sigma holds no pairs: the error,
  // and its sides left out all the same.
  text_test::errors_seen.clear();
  NetPtr no_pair(contains_no_label(ab));
  EXPECT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_TRUE(sigma_member(no_pair->sigma, a) && sigma_member(no_pair->sigma, b));
}

}  // namespace
