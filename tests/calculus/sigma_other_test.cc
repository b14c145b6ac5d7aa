// Widening OTHER to symbols another network knows.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "calculus/sigma_other.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;

class SigmaOtherTest : public label_test::LabelTest {
 protected:
  static std::set<uint32_t> ArcLabels(const NETWORK *net) {
    std::set<uint32_t> labels;
    for (const STATE *state = net->states; state != nullptr; state = state->next)
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) labels.insert(arc_label(arc));
    return labels;
  }
  static std::set<uint32_t> Listed(const ALPH *alph) {
    const std::vector<uint32_t> ids = AlphMembers(alph);
    return {ids.begin(), ids.end()};
  }
};

TEST_F(SigmaOtherTest, ExpandOtherKeepsUnknownsDistinct) {
  const uint32_t x = Sym("x"), y = Sym("y"), a = Sym("a");
  const uint32_t any_pair = Pair(OTHER, OTHER);
  const uint32_t new_symbols[] = {x, y, a, BOUNDARY_SYMBOL};
  ALPH *alphabet = labels_to_alph(new_symbols, 4);
  NetPtr net(BuildNetwork(2, {1}, {{0, any_pair, 1}, {0, OTHER, 1}, {0, a, 1}}));
  expand_other(net.get(), alphabet, 0);
  // The alphabet still belongs to the test after the call.
  free_alph(alphabet);
  // a is known already, the boundary symbol is not plain.
  const std::set<uint32_t> expected{any_pair, Pair(OTHER, x), Pair(x, OTHER), Pair(OTHER, y), Pair(y, OTHER),
                                    Pair(x, y),  Pair(y, x),     OTHER,          x,
                                    y,           a};
  EXPECT_EQ(ArcLabels(net.get()), expected);
  EXPECT_EQ(Listed(net->labels), expected);
  EXPECT_EQ(net->labels->type, ALPH_LABEL_FORM);
  EXPECT_TRUE(sigma_member(net->sigma, x) && sigma_member(net->sigma, y) && sigma_member(net->sigma, OTHER));
  EXPECT_FALSE(sigma_member(net->sigma, BOUNDARY_SYMBOL));
  // Comparing sets hides repeats; the arc count of eleven shows that no label was put on two arcs.
  EXPECT_EQ(net->num_arcs, static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

TEST_F(SigmaOtherTest, HarmonizeSigmas) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NetPtr any(BuildNetwork(2, {1}, {{0, OTHER, 1}}));
  NetPtr just_a(BuildNetwork(2, {1}, {{0, a, 1}}));
  // Only a network with OTHER has anything to widen: the first gains an arc for a, while the
  // second, which has no arc for unknown symbols, keeps its arcs.
  harmonize_sigmas(any.get(), just_a.get());
  EXPECT_EQ(ArcLabels(any.get()), (std::set<uint32_t>{OTHER, a}));
  EXPECT_EQ(ArcLabels(just_a.get()), (std::set<uint32_t>{a}));

  NetPtr just_b(BuildNetwork(2, {1}, {{0, b, 1}}));
  NetPtr also_a(BuildNetwork(2, {1}, {{0, a, 1}}));
  harmonize_sigmas(also_a.get(), just_b.get());
  EXPECT_EQ(ArcLabels(also_a.get()), (std::set<uint32_t>{a}));
  EXPECT_EQ(ArcLabels(just_b.get()), (std::set<uint32_t>{b}));
  // Without OTHER not even the sigma takes up the other network's symbol.
  EXPECT_FALSE(sigma_member(also_a->sigma, b));

  // Both with OTHER: each learns what only the other knows.
  NetPtr any_a(BuildNetwork(2, {1}, {{0, OTHER, 1}, {0, a, 1}}));
  NetPtr any_b(BuildNetwork(2, {1}, {{0, OTHER, 1}, {0, b, 1}}));
  harmonize_sigmas(any_a.get(), any_b.get());
  EXPECT_EQ(ArcLabels(any_a.get()), (std::set<uint32_t>{OTHER, a, b}));
  EXPECT_EQ(ArcLabels(any_b.get()), (std::set<uint32_t>{OTHER, a, b}));
  for (const NETWORK *n : {any.get(), just_a.get(), just_b.get(), also_a.get(), any_a.get(), any_b.get()})
    EXPECT_TRUE(oracle::ClaimsHold(n));
}

TEST_F(SigmaOtherTest, PairLabelsAreSymbolsUnderPairSigma) {
  // With pair labels counted as symbols, a pair the network does not know
  // travels beside OTHER like any unknown symbol; without, it is left out.
  const uint32_t a = Sym("a"), b = Sym("b"), a_b = Pair(a, b);
  // PAIR_SIGMA is global, so it is put back at the end for the tests that follow. The checks in
  // between are EXPECT, which go on after a failure; an ASSERT would leave the function before the
  // restore.
  const int saved = PAIR_SIGMA;
  for (int pair_sigma : {0, 1}) {
    PAIR_SIGMA = pair_sigma;
    NetPtr any(BuildNetwork(2, {1}, {{0, OTHER, 1}}));
    NetPtr just_pair(label_fsm(a_b));
    harmonize_sigmas(any.get(), just_pair.get());
    // With 1 the pair a:b is itself one symbol and joins OTHER as a single arc; with 0 its two
    // sides a and b are learned instead, each as an arc of its own.
    const std::set<uint32_t> expected =
        pair_sigma ? std::set<uint32_t>{OTHER, a_b} : std::set<uint32_t>{OTHER, a, b};
    EXPECT_EQ(ArcLabels(any.get()), expected) << "PAIR_SIGMA " << pair_sigma;
    EXPECT_TRUE(oracle::ClaimsHold(any.get()));
  }
  PAIR_SIGMA = saved;
}

}  // namespace
