// Sigma compaction and transducer cleanup: the cases of the interface and
// laws on small random networks against the oracle.
#include "calculus/compact.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/labelset.h"
#include "calculus/minimize.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

using LabelSet = std::set<uint32_t>;

LabelSet Members(const ALPH *alph) {
  LabelSet ids;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.insert(id);
  return ids;
}

LabelSet ArcLabels(const NETWORK *net) {
  LabelSet labels;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) labels.insert(arc_label(arc));
  return labels;
}

// The relation with every symbol of `gone` read as OTHER.
oracle::Language ReadAsOther(const oracle::Language &language, const LabelSet &gone) {
  oracle::Language out;
  for (oracle::StringPair pair : language) {
    for (uint32_t &id : pair.upper)
      if (gone.count(id)) id = OTHER;
    for (uint32_t &id : pair.lower)
      if (gone.count(id)) id = OTHER;
    out.insert(pair);
  }
  return out;
}

// The symbols in OTHER's class of the pruned network: those that go where
// OTHER goes at every state.
LabelSet OtherTwins(const NETWORK *net) {
  NETWORK *pruned = prune_fsm(copy_fsm(const_cast<NETWORK *>(net)), 0);
  NV single = {1, &pruned};
  EQV_CLASS_TABLE *table = eqv_classes(&single);
  LabelSet twins;
  for (int32_t k = 0; k < table->count; k++)
    if (table->entries[k] != nullptr && sigma_member(table->entries[k], OTHER))
      for (uint32_t id : Members(table->entries[k]))
        if (id != OTHER && id != EPSILON) twins.insert(id);
  free_eqv_class_table(&table);
  free_network(pruned);
  return twins;
}

class CompactTest : public label_test::LetterTest {};

TEST_F(CompactTest, CompactSigmaCases) {
  // No OTHER: the sigma shrinks to the symbols on arcs.
  NetPtr plain(BuildNetwork(2, {1}, {{0, a, 1}}));
  sigma_add_to(b, plain->sigma);
  compact_sigma(plain.get());
  EXPECT_EQ(Members(plain->sigma), (LabelSet{a}));

  // [a | ?]: a goes.
  NetPtr any(BuildNetwork(2, {1}, {{0, a, 1}, {0, OTHER, 1}}));
  compact_sigma(any.get());
  EXPECT_EQ(Members(any->sigma), (LabelSet{OTHER}));
  EXPECT_EQ(ArcLabels(any.get()), (LabelSet{OTHER}));
  EXPECT_EQ(Members(any->labels), (LabelSet{OTHER}));
  EXPECT_EQ(any->num_arcs, 1);
  EXPECT_TRUE(oracle::ClaimsHold(any.get()));

  // [a:b | ?]: a and b stay, being sides of a pair.
  NetPtr pair(BuildNetwork(2, {1}, {{0, Pair(a, b), 1}, {0, OTHER, 1}, {0, a, 1}, {0, c, 1}}));
  compact_sigma(pair.get());
  EXPECT_EQ(Members(pair->sigma), (LabelSet{OTHER, a, b}));
  EXPECT_EQ(ArcLabels(pair.get()), (LabelSet{OTHER, a, Pair(a, b)}));

  // ?:a blocks compaction.
  NetPtr blocked(BuildNetwork(2, {1}, {{0, Pair(OTHER, a), 1}, {0, OTHER, 1}, {0, b, 1}, {0, a, 1}}));
  compact_sigma(blocked.get());
  EXPECT_EQ(Members(blocked->sigma), (LabelSet{OTHER, a, b}));
  EXPECT_EQ(blocked->num_arcs, 4);
  EXPECT_TRUE(warnings_seen.empty());
}

// EPSILON arcs put EPSILON's class first; OTHER's class is found all the
// same. A symbol that goes where OTHER goes only in part is kept.
TEST_F(CompactTest, OtherClassIsFoundByMembership) {
  NetPtr net(BuildNetwork(3, {1, 2}, {{0, EPSILON, 2}, {0, OTHER, 1}, {0, a, 1}, {2, b, 1}}));
  compact_sigma(net.get());
  EXPECT_TRUE(warnings_seen.empty());
  EXPECT_EQ(Members(net->sigma), (LabelSet{OTHER, b}));
  EXPECT_EQ(ArcLabels(net.get()), (LabelSet{EPSILON, OTHER, b}));

  NetPtr split(BuildNetwork(3, {1, 2}, {{0, OTHER, 1}, {0, OTHER, 2}, {0, a, 2}, {2, c, 1}}));
  const oracle::Language before = oracle::Enumerate(split.get(), 3);
  compact_sigma(split.get());
  EXPECT_TRUE(sigma_member(split->sigma, a));
  EXPECT_EQ(oracle::Enumerate(split.get(), 3), before);
}

TEST_F(CompactTest, CleanupCases) {
  // a:0 0:b is a:b.
  NetPtr chain(BuildNetwork(3, {2}, {{0, Pair(a, EPSILON), 1}, {1, Pair(EPSILON, b), 2}}));
  cleanup_fst(chain.get(), 0, 1);
  EXPECT_EQ(chain->num_arcs, 1);
  EXPECT_EQ(chain->num_states, 2);
  EXPECT_EQ(ArcLabels(chain.get()), (LabelSet{Pair(a, b)}));

  // Into a final state that goes on with 0:y arcs: the path ending there
  // goes to the final sink, and x:y arcs are added.
  NetPtr sink(BuildNetwork(4, {1, 2}, {{0, Pair(c, EPSILON), 1}, {1, Pair(EPSILON, a), 2}, {1, Pair(EPSILON, b), 3},
                                       {3, d, 2}}));
  const oracle::Language relation = oracle::Enumerate(sink.get(), 4);
  NetPtr cleaned(cleanup_fst(sink.get(), 1, 0));
  EXPECT_EQ(oracle::Enumerate(sink.get(), 4), relation);
  EXPECT_EQ(oracle::Enumerate(cleaned.get(), 4), relation);
  LabelSet from_start;
  for (const ARC *arc = cleaned->start->arcs; arc != nullptr; arc = arc->next) {
    from_start.insert(arc_label(arc));
    if (arc_label(arc) == Pair(c, EPSILON)) {
      EXPECT_TRUE(final_state_p(arc->destination));
      EXPECT_EQ(arc->destination->arcs, nullptr);
    }
  }
  EXPECT_EQ(from_start, (LabelSet{Pair(c, EPSILON), Pair(c, a), Pair(c, b)}));
  EXPECT_TRUE(oracle::ClaimsHold(cleaned.get()));

  // A destination with an arc that is not 0:y is left alone.
  NetPtr kept(BuildNetwork(3, {2}, {{0, Pair(a, EPSILON), 1}, {1, Pair(EPSILON, b), 2}, {1, c, 2}}));
  cleanup_fst(kept.get(), 0, 0);
  EXPECT_EQ(arc_label(kept->start->arcs), Pair(a, EPSILON));
  EXPECT_EQ(kept->num_arcs, 3);

  // A language with minimize 0 comes back as it was.
  NetPtr language(BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 2}, {0, a, 2}}));
  EXPECT_EQ(cleanup_fst(language.get(), 0, 0), language.get());
  EXPECT_EQ(language->num_arcs, 3);
  EXPECT_EQ(cleanup_fst(nullptr, 0, 0), nullptr);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"Unexpected NULL pointer in cleanup_fst."}));
}

// Laws: compact_sigma keeps the relation once each dropped symbol is read
// as OTHER; cleanup_fst keeps it outright.
TEST_F(CompactTest, LawsOnRandomNetworks) {
  std::mt19937 random(77);
  const std::vector<uint32_t> symbols = {OTHER, a, b, c, d};
  std::vector<uint32_t> transducer_labels = oracle::MakeLabels(3, 2);
  for (uint32_t s : {a, b, c}) {
    transducer_labels.push_back(Pair(s, EPSILON));
    transducer_labels.push_back(Pair(EPSILON, s));
  }
  int compacted = 0, folded = 0;
  for (int round = 0; round < 300; round++) {
    oracle::RandomShape shape;
    shape.states = 2 + static_cast<int>(random() % 4);
    shape.arcs = static_cast<int>(random() % 12);
    shape.epsilon_share = round % 4 == 0 ? 0.2 : 0.0;
    NetPtr net(oracle::RandomNetwork(random, symbols, shape));
    // Twins of OTHER make compaction happen.
    if (round % 2 == 0) {
      const uint32_t twin = symbols[1 + random() % 4];
      bool used = false;
      for (STATE *state = net->states; state != nullptr; state = state->next)
        for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) used |= arc_label(arc) == twin;
      if (!used)
        for (STATE *state = net->states; state != nullptr; state = state->next)
          for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
            if (arc_label(arc) == OTHER) add_arc_to_state(net.get(), state, twin, arc->destination);
    }
    // Some networks come minimized, with the claims that go with it.
    if (round % 4 == 1) min_fsm(net.get(), 0);
    const LabelSet sigma_before = Members(sigma(net.get()));
    const oracle::Language before = oracle::Enumerate(net.get(), 4);
    const LabelSet twins = OtherTwins(net.get());
    compact_sigma(net.get());
    LabelSet gone;
    for (uint32_t id : sigma_before)
      if (!sigma_member(net->sigma, id)) gone.insert(id);
    if (sigma_member(net->sigma, OTHER) && !gone.empty()) compacted++;
    // Exactly the twins of OTHER go.
    if (sigma_member(net->sigma, OTHER)) {
      ASSERT_EQ(gone, twins) << "round " << round;
    }
    const LabelSet kept_other = sigma_member(net->sigma, OTHER) ? gone : LabelSet{};
    ASSERT_EQ(ReadAsOther(before, kept_other), ReadAsOther(oracle::Enumerate(net.get(), 4), kept_other))
        << "round " << round;
    ASSERT_TRUE(oracle::ClaimsHold(net.get())) << "round " << round;

    shape.epsilon_share = 0.1;
    NetPtr transducer(oracle::RandomNetwork(random, transducer_labels, shape));
    const oracle::Language relation = oracle::Enumerate(transducer.get(), 4);
    const int arcs = transducer->num_arcs;
    NetPtr cleaned(cleanup_fst(transducer.get(), 1, round % 3 == 0));
    if (round % 3 != 0 && (cleaned->num_arcs != arcs || ArcLabels(cleaned.get()) != ArcLabels(transducer.get())))
      folded++;
    ASSERT_EQ(oracle::Enumerate(cleaned.get(), 4), relation) << "round " << round;
    ASSERT_EQ(oracle::Enumerate(transducer.get(), 4), relation) << "round " << round;
    ASSERT_TRUE(oracle::ClaimsHold(cleaned.get())) << "round " << round;
  }
  EXPECT_GT(compacted, 20);
  EXPECT_GT(folded, 10);
}

TEST_F(CompactTest, BinaryLabelsAddTo) {
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 4);
  binary_labels_add_to(2, alph, 100);
  binary_labels_add_to(40, alph, 100);
  EXPECT_EQ(alph->len, 41);
  EXPECT_TRUE(errors_seen.empty());
  binary_labels_add_to(200, alph, 100);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"binary_labels_add_to: Unexpected label: 200"}));
  EXPECT_EQ(Members(alph), (LabelSet{2, 40, 200}));
  free_alph(alph);
}

}  // namespace
