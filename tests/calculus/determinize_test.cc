#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "calculus/determinize.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/heap.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using text_test::errors_seen;
using text_test::warnings_seen;

int64_t LiveCells(const char *name) {
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, name) == 0) return heap->live;
  return 0;
}

// A network spelled out: states 0 ... n-1 in list order (0 is the start),
// final states, and arcs (from, label, to, user word; a user word makes a
// big arc).
struct Arc {
  int from;
  uint32_t label;
  int to;
  uintptr_t user = 0;
};
struct Shape {
  int states;
  std::vector<int> finals;
  std::vector<Arc> arcs;
};

// Builds the network with the states' cells taken in the given creation
// order (default: list order), so that two builds of one Shape can differ
// in memory order only. Arcs are appended in the Shape's order.
NETWORK *Build(const Shape &shape, bool reverse_cells = false) {
  NETWORK *net = make_bare_network();
  std::vector<STATE *> states(shape.states);
  for (int i = 0; i < shape.states; i++) {
    const int k = reverse_cells ? shape.states - 1 - i : i;
    states[k] = alloc_state();
  }
  for (int i = shape.states - 1; i >= 0; i--) {
    states[i]->next = net->states;
    net->states = states[i];
  }
  net->num_states = shape.states;
  net->start = states[0];
  for (int f : shape.finals) states[f]->flags |= STATE_FINAL;
  for (const Arc &a : shape.arcs) {
    ARC *arc;
    if (a.user != 0) {
      STATE scratch{};
      scratch.flags = STATE_MADE | STATE_IN_USE;
      arc = add_arc_unless_present(a.label, &scratch, net, states[a.to], reinterpret_cast<void *>(a.user), 1);
      arc->next = nullptr;
    } else {
      arc = make_arc(a.label, states[a.to], net);
    }
    append_arc_to_state(arc, states[a.from], net);
  }
  update_label_alphabet(net);
  free_alph(net->sigma);
  net->sigma = sigma_from_arcs(net);
  return net;
}

// The network as text: states in list order, each with its finality and
// its arcs in order (label, destination position, user word).
std::string Signature(const NETWORK *net) {
  std::unordered_map<const STATE *, int> number;
  int n = 0;
  for (const STATE *s = net->states; s != nullptr; s = s->next) number[s] = n++;
  std::ostringstream out;
  out << "start " << number[net->start] << "\n";
  for (const STATE *s = net->states; s != nullptr; s = s->next) {
    out << number[s] << (final_state_p(s) ? " F:" : ":");
    for (const ARC *a = s->arcs; a != nullptr; a = a->next) {
      out << " " << arc_label(a) << ">" << number[a->destination];
      if (big_arc_p(a)) out << "@" << reinterpret_cast<uintptr_t>(arc_user_pointer(a));
    }
    out << "\n";
  }
  return out.str();
}

std::vector<const ARC *> ArcsOf(const STATE *state) {
  std::vector<const ARC *> out;
  for (const ARC *a = state->arcs; a != nullptr; a = a->next) out.push_back(a);
  return out;
}

class DeterminizeTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.verbose = 0;  // the random networks try duplicate arcs
    init_network_heaps();
    a_ = Sym("a");
    b_ = Sym("b");
    c_ = Sym("c");
    states_ = LiveCells("States");
    arcs_ = LiveCells("Arcs");
    big_arcs_ = LiveCells("Big Arcs");
    alphabets_ = LiveCells("Alphabets");
  }
  void TearDown() override {
    EXPECT_EQ(LiveCells("States"), states_);
    EXPECT_EQ(LiveCells("Arcs"), arcs_);
    EXPECT_EQ(LiveCells("Big Arcs"), big_arcs_);
    EXPECT_EQ(LiveCells("Alphabets"), alphabets_);
    LabelTest::TearDown();
  }

  // Every state of the determinised network is clean and the stored
  // claims hold.
  static void CheckResult(const NETWORK *net) {
    EXPECT_TRUE(oracle::ClaimsHold(net));
    EXPECT_FALSE(oracle::HasNondeterminism(net));
    EXPECT_TRUE(net->flags & NET_DETERMINISTIC);
    EXPECT_TRUE(net->flags & NET_EPSILON_FREE);
    EXPECT_FALSE(net->flags & (NET_VISIT_MARKS_DIRTY | NET_ARCS_SORTED | NET_SORTED_STATES));
    for (const STATE *s = net->states; s != nullptr; s = s->next) {
      EXPECT_EQ(s->client, nullptr);
      EXPECT_EQ(state_visit_mark(s), 0);
      EXPECT_TRUE(s->flags & STATE_DETERMINISTIC);
    }
  }

  uint32_t a_ = 0, b_ = 0, c_ = 0;
  int64_t states_ = 0, arcs_ = 0, big_arcs_ = 0, alphabets_ = 0;
};

// ---------------------------------------------------------------------
// Shapes

TEST_F(DeterminizeTest, FewerThanTwoArcsOnlyMarksTheNetwork) {
  const Shape cases[] = {
      {2, {0}, {}},
      {3, {1}, {{0, a_, 1}}},  // state 2 is unreachable and stays
  };
  for (const Shape &shape : cases) {
    NETWORK *net = Build(shape);
    net->start->flags &= ~STATE_DETERMINISTIC;
    const std::string before = Signature(net);
    EXPECT_EQ(determinize_fsm(net, 0), net);
    EXPECT_EQ(Signature(net), before);
    EXPECT_TRUE(net->flags & NET_DETERMINISTIC);
    EXPECT_TRUE(net->start->flags & STATE_DETERMINISTIC);
    free_network(net);
  }
}

TEST_F(DeterminizeTest, SubsetConstructionInPlace) {
  // 0 -a-> 1, 0 -a-> 2, 1 -b-> 3, 2 -c-> 3, 3 -a-> 4 (deterministic, kept),
  // 4 -b-> 3. States 1 and 2 occur only in the set {1, 2}; state 5 is
  // unreachable.
  Shape shape{6, {3}, {{0, a_, 1}, {0, a_, 2}, {1, b_, 3}, {2, c_, 3}, {3, a_, 4}, {3, b_, 4}, {4, b_, 3}, {5, a_, 5}}};
  NETWORK *net = Build(shape);
  std::vector<STATE *> cells;
  for (STATE *s = net->states; s != nullptr; s = s->next) cells.push_back(s);
  const std::vector<const ARC *> kept = ArcsOf(cells[3]);
  NETWORK *original = copy_fsm(net);

  EXPECT_EQ(determinize_fsm(net, 0), net);
  CheckResult(net);
  EXPECT_TRUE(oracle::SameLanguage(original, net, 8));
  // The set state comes first; the start state and the states 3 and 4,
  // reached as themselves, keep their cells; 3 keeps its very arcs.
  EXPECT_EQ(net->num_states, 4);
  EXPECT_EQ(net->states->next, cells[0]);
  EXPECT_EQ(cells[0]->next, cells[3]);
  EXPECT_EQ(cells[3]->next, cells[4]);
  EXPECT_EQ(ArcsOf(cells[3]), kept);
  std::ostringstream expected;
  expected << "start 1\n0: " << b_ << ">2 " << c_ << ">2\n1: " << a_ << ">0\n2 F: " << a_ << ">3 " << b_
           << ">3\n3: " << b_ << ">2\n";
  EXPECT_EQ(Signature(net), expected.str());
  free_network(net);
  free_network(original);
}

TEST_F(DeterminizeTest, UserWordsKeepArcsApart) {
  // Same label, different user words: two arcs to different states; equal
  // user words (and the plain arcs) merge. The set {1, 2} gets copies of
  // the arcs of its members, user words and all.
  const uintptr_t x = 0x1000, y = 0x2000;
  Shape shape{7, {5, 6}, {{0, a_, 1, x}, {0, a_, 2, x}, {0, a_, 3, y}, {0, b_, 4}, {0, b_, 5}, {1, b_, 5, y},
                        {2, b_, 6, x}, {2, c_, 6}, {3, c_, 6}, {4, c_, 6}, {5, c_, 6}}};
  NETWORK *net = Build(shape);
  NETWORK *original = copy_fsm(net);
  EXPECT_EQ(determinize_fsm(net, 0), net);
  EXPECT_TRUE(net->flags & NET_DETERMINISTIC);
  EXPECT_EQ(net->num_states, 6);  // {1, 2}, {4, 5}, 0, 3, 5, 6
  EXPECT_TRUE(oracle::SameLanguage(original, net, 6));
  const std::vector<const ARC *> start = ArcsOf(net->start);
  ASSERT_EQ(start.size(), 3u);
  EXPECT_EQ(arc_label(start[0]), a_);
  EXPECT_EQ(arc_user_pointer(start[0]), reinterpret_cast<void *>(x));
  EXPECT_EQ(arc_label(start[1]), a_);
  EXPECT_EQ(arc_user_pointer(start[1]), reinterpret_cast<void *>(y));
  EXPECT_NE(start[0]->destination, start[1]->destination);
  EXPECT_EQ(arc_label(start[2]), b_);
  EXPECT_FALSE(big_arc_p(start[2]));
  const std::vector<const ARC *> set = ArcsOf(start[0]->destination);  // {1, 2}
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(arc_user_pointer(set[0]), reinterpret_cast<void *>(y));
  EXPECT_EQ(arc_user_pointer(set[1]), reinterpret_cast<void *>(x));
  EXPECT_EQ(arc_label(set[2]), c_);
  EXPECT_TRUE(net->flags & NET_HAS_ARC_USER_POINTER);
  free_network(net);
  free_network(original);
}

TEST_F(DeterminizeTest, RepeatedAndCheckArcsStay) {
  // State 0 has three *AND_CHECK* arcs, state 4 two, to different states.
  Shape shape{6, {5}, {{0, AND_CHECK_SYMBOL, 1}, {0, AND_CHECK_SYMBOL, 2}, {0, a_, 1}, {0, AND_CHECK_SYMBOL, 3},
                     {0, a_, 4}, {1, b_, 5}, {2, b_, 5}, {3, b_, 5}, {4, AND_CHECK_SYMBOL, 5}, {4, AND_CHECK_SYMBOL, 1}}};
  NETWORK *net = Build(shape);
  NETWORK *original = copy_fsm(net);
  EXPECT_EQ(determinize_fsm(net, 0), net);
  EXPECT_EQ(net->num_states, 6);  // {1, 4}, 0, 1, 2, 3, 5
  EXPECT_TRUE(oracle::SameLanguage(original, net, 6));
  std::vector<uint32_t> start_labels;
  for (const ARC *a : ArcsOf(net->start)) start_labels.push_back(arc_label(a));
  EXPECT_EQ(start_labels, (std::vector<uint32_t>{AND_CHECK_SYMBOL, AND_CHECK_SYMBOL, a_, AND_CHECK_SYMBOL}));
  // The set {1, 4} keeps the two *AND_CHECK* arcs of 4.
  int and_checks = 0;
  for (const STATE *s = net->states; s != nullptr; s = s->next)
    for (const ARC *a : ArcsOf(s)) and_checks += arc_label(a) == AND_CHECK_SYMBOL;
  EXPECT_EQ(and_checks, 5);
  // The labels alphabet still lists *AND_CHECK* once.
  int listed = 0;
  for (int32_t i = 0; i < net->labels->len; i++) listed += net->labels->items[i] == AND_CHECK_SYMBOL;
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(net->labels->len, 3);
  free_network(net);
  free_network(original);
}

TEST_F(DeterminizeTest, EpsilonLoopsLeaveNoEpsilonArc) {
  // 0 -0-> 1 -0-> 0, 1 -a-> 2, 0 -a-> 3, 2 -0-> 0, 3 final.
  Shape shape{4, {3}, {{0, EPSILON, 1}, {1, EPSILON, 0}, {1, a_, 2}, {0, a_, 3}, {2, EPSILON, 0}, {3, b_, 1}}};
  NETWORK *net = Build(shape);
  NETWORK *original = copy_fsm(net);
  const std::string before = Signature(net);
  NETWORK *result = determinize_fsm(net, 1);
  EXPECT_NE(result, net);
  EXPECT_EQ(Signature(net), before);  // copy = 1 leaves the operand alone
  CheckResult(result);
  EXPECT_TRUE(oracle::SameLanguage(original, result, 8));
  free_network(result);
  free_network(net);
  free_network(original);
}

TEST_F(DeterminizeTest, AlreadyDeterministicNetworks) {
  Shape shape{3, {2}, {{0, a_, 1}, {0, b_, 2}, {1, a_, 2}}};
  NETWORK *net = Build(shape);
  EXPECT_FALSE(net->flags & (NET_DETERMINISTIC | NET_EPSILON_FREE));
  const std::string before = Signature(net);
  // Not flagged: the walk finds nothing to change, the arcs keep their cells.
  const std::vector<const ARC *> start = ArcsOf(net->start);
  determinize_fsm(net, 0);
  EXPECT_EQ(Signature(net), before);
  EXPECT_EQ(ArcsOf(net->start), start);
  CheckResult(net);
  // Flagged now: untouched.
  EXPECT_EQ(determinize_fsm(net, 0), net);
  EXPECT_EQ(ArcsOf(net->start), start);
  NETWORK *copy = determinize_fsm(net, 2);  // a copy is asked for: a copy comes back
  EXPECT_NE(copy, net);
  EXPECT_EQ(copy->num_states, 3);
  EXPECT_TRUE(oracle::SameLanguage(net, copy, 4));
  free_network(copy);
  free_network(net);
}

TEST_F(DeterminizeTest, OptimizedNetworksAreUnoptimizedFirst) {
  // 0 -a-> 1, and the continuation 2 of 0: 2 -a-> 3, 2 -b-> 3.
  Shape shape{4, {1, 3}, {{0, a_, 1}, {0, ALTCHAIN_SYMBOL, 2}, {2, a_, 3}, {2, b_, 3}}};
  NETWORK *net = Build(shape);
  net->flags |= NET_OPTIMIZED;
  EXPECT_EQ(determinize(net, 3), 1);  // the construction refuses it
  EXPECT_FALSE(net->flags & NET_DETERMINISTIC);
  EXPECT_EQ(determinize_fsm(net, 0), net);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0], "determinize_fsm: Can't determinize an optimized network. Un-optimizing and determinizing.");
  EXPECT_FALSE(net->flags & NET_OPTIMIZED);
  CheckResult(net);
  const oracle::Language expected = {{{a_}, {a_}}, {{b_}, {b_}}};
  EXPECT_EQ(oracle::Enumerate(net, 4), expected);
  EXPECT_EQ(net->num_states, 3);  // {1, 3}, 0 and 3; 1 and 2 are gone
  free_network(net);
}

// push_arc leaves the state's deterministic mark to its caller: a state
// whose mark is wrong that way is determinised all the same.
TEST_F(DeterminizeTest, StateMarkedDeterministicWronglyIsStillDeterminized) {
  NETWORK *net = null_fsm();
  STATE *one = add_state_to_net(net), *two = add_state_to_net(net);
  one->flags |= STATE_FINAL;
  two->flags |= STATE_FINAL;
  ASSERT_NE(add_arc_to_state(net, net->start, a_, one), nullptr);
  ASSERT_NE(add_arc_to_state(net, net->start, b_, two), nullptr);
  push_arc(make_arc(a_, two, net), net->start);
  ASSERT_TRUE(net->start->flags & STATE_DETERMINISTIC);
  // Another state made nondeterministic through the builders: the network
  // no longer claims to be deterministic.
  ASSERT_NE(add_arc_to_state(net, one, c_, two), nullptr);
  ASSERT_NE(add_arc_to_state(net, one, c_, one), nullptr);
  ASSERT_FALSE(net->flags & NET_DETERMINISTIC);
  NETWORK *original = copy_fsm(net);
  determinize_fsm(net, 0);
  CheckResult(net);
  EXPECT_TRUE(oracle::SameLanguage(original, net, 4));
  free_network(net);
  free_network(original);
}

TEST_F(DeterminizeTest, LongChainsDoNotRecurse) {
  // Two parallel a-chains of half a million states each: the result is one
  // chain of set states as deep as the input.
  constexpr int kDepth = 500000;
  Shape shape{2 * kDepth + 1, {2 * kDepth - 1, 2 * kDepth}, {}};
  shape.arcs.reserve(2 * kDepth);
  shape.arcs.push_back({0, a_, 1});
  shape.arcs.push_back({0, a_, 2});
  for (int i = 1; i + 2 <= 2 * kDepth; i++) shape.arcs.push_back({i, a_, i + 2});
  NETWORK *net = Build(shape);
  determinize_fsm(net, 0);
  EXPECT_EQ(net->num_states, kDepth + 1);
  EXPECT_EQ(net->num_arcs, kDepth);
  EXPECT_TRUE(oracle::ClaimsHold(net));
  int depth = 0;
  const STATE *s = net->start;
  for (; s->arcs != nullptr; s = s->arcs->destination) depth++;
  EXPECT_EQ(depth, kDepth);
  EXPECT_TRUE(final_state_p(s));
  free_network(net);
}

// ---------------------------------------------------------------------
// Language and run-to-run identity on random networks

TEST_F(DeterminizeTest, RandomNetworksKeepTheirLanguageAndRunsAgree) {
  const std::vector<uint32_t> labels = oracle::MakeLabels(3, 2);
  for (unsigned seed = 1; seed <= 100; seed++) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    oracle::RandomShape shape;
    shape.states = 3 + static_cast<int>(seed % 7);
    shape.arcs = shape.states * 3;
    shape.epsilon_share = seed % 3 == 0 ? 0.25 : 0.08;
    NETWORK *net = oracle::RandomNetwork(random, labels, shape);
    if (seed % 5 == 0) oracle::AddTwins(net, random, 2);
    EXPECT_TRUE(oracle::ClaimsHold(net));
    NETWORK *first = determinize_fsm(net, 1);
    NETWORK *second = determinize_fsm(net, 1);
    NETWORK *on_copy = copy_fsm(net);
    EXPECT_TRUE(oracle::ClaimsHold(on_copy));
    ASSERT_EQ(determinize_fsm(on_copy, 0), on_copy);
    CheckResult(first);
    CheckResult(on_copy);
    EXPECT_TRUE(oracle::SameLanguage(net, first, 6));
    EXPECT_EQ(Signature(first), Signature(second));
    EXPECT_EQ(Signature(first), Signature(on_copy));
    for (NETWORK *n : {net, first, second, on_copy}) free_network(n);
  }
}

TEST_F(DeterminizeTest, ResultDoesNotDependOnMemoryOrder) {
  // One network built twice, its states' cells taken in opposite orders.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> state(0, 11), label(0, 2);
  const uint32_t ids[] = {a_, b_, c_};
  for (int round = 0; round < 20; round++) {
    Shape shape{12, {3, 7, 11}, {}};
    for (int i = 0; i < 40; i++) shape.arcs.push_back({state(random), ids[label(random)], state(random)});
    NETWORK *forward = Build(shape);
    NETWORK *backward = Build(shape, true);
    determinize_fsm(forward, 0);
    determinize_fsm(backward, 0);
    EXPECT_EQ(Signature(forward), Signature(backward));
    free_network(forward);
    free_network(backward);
  }
}

// ---------------------------------------------------------------------
// Dense labels

TEST_F(DeterminizeTest, DensifyRenumbersAndRenumberUndoes) {
  Shape shape{3, {2}, {{0, c_, 1}, {0, a_, 2}, {1, b_, 2}, {1, a_, 2}}};
  NETWORK *net = Build(shape);
  const std::string before = Signature(net);
  ALPH *map = densify_arc_labels(net);
  EXPECT_EQ(map, net->labels);  // no temporary label needed
  ASSERT_EQ(map->len, 3);
  for (const STATE *s = net->states; s != nullptr; s = s->next)
    for (const ARC *a : ArcsOf(s)) EXPECT_LT(arc_label(a), 3u);
  renumber_arc_labels(net, map);
  EXPECT_EQ(Signature(net), before);

  // A labels alphabet that lacks an arc label gets it; an EPSILON arc and
  // a second *AND_CHECK* arc get temporary labels in a new map.
  STATE *one = net->start->arcs->destination;
  add_arc_to_state(net, net->start, EPSILON, one);
  add_arc_to_state(net, net->start, AND_CHECK_SYMBOL, net->start);
  add_arc_to_state(net, net->start, AND_CHECK_SYMBOL, one);
  update_label_alphabet(net);
  label_remove_from(net->labels, b_);
  const std::string with_extras = Signature(net);
  map = densify_arc_labels(net);
  ASSERT_NE(map, net->labels);
  EXPECT_EQ(net->labels->len, 4);  // *AND_CHECK* c a, and b added
  EXPECT_EQ(map->len, 6);          // and EPSILON, *AND_CHECK* again
  EXPECT_EQ(map->items[4], EPSILON);
  EXPECT_EQ(map->items[5], AND_CHECK_SYMBOL);
  renumber_arc_labels(net, map);
  free_alph(map);
  EXPECT_EQ(Signature(net), with_extras);
  EXPECT_TRUE(errors_seen.empty());
  free_network(net);
}

}  // namespace
