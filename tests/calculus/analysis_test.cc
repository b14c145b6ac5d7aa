/*
 * Checks what compacted_nv_error returns and frees, the label tallies, the arc histogram and the
 * collection of side loops, on networks built inside the tests so that the right answer follows
 * from their arcs. The analysis tests share a fixture with four ready symbols and follow one path:
 * build a network, run one analysis, and compare the fields of its result. Results are held in
 * smart pointers that call the matching free function. Reports are read back from errors_seen and
 * warnings_seen, so a test that expects an exact number of messages needs the list to be empty
 * before the call.
 */
#include "calculus/analysis.h"

#include <gtest/gtest.h>

#include "calculus/predicates.h"
#include "calculus/prune.h"

#include <algorithm>
#include <memory>
#include "core/net_vector.h"
#include "core/network.h"

namespace {

// The refusal frees what it is given, each network once, and nothing else.
TEST(CompactedNvError, FreesEachGivenNetworkOnceAndEmptiesTheSlots) {
  NETWORK *owned = null_fsm();
  // Never put into the vector, so that its survival shows the refusal frees only the networks it
  // was given.
  NETWORK *kept = null_fsm();
  NV *nets = make_nv(3);
  nets->nets[0] = owned;
  nets->nets[2] = owned;  // the same network twice: freed once
  NETWORK *result = compacted_nv_error(nets, "union");
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(null_fsm_p(result));
  for (int32_t i = 0; i < nets->len; ++i) EXPECT_EQ(nets->nets[i], nullptr);
  // The refusal empties the slots but leaves the vector to the caller, which is why nets->len
  // could still be read above.
  free_nv_only(nets);
  free_network(result);
  result = compacted_nv_error(nullptr, "concatenation");  // copy 1: nothing owned
  EXPECT_TRUE(null_fsm_p(result));
  EXPECT_TRUE(null_fsm_p(kept));  // untouched, still usable
  free_network(result);
  free_network(kept);
}

}  // namespace

// Tallies, the arc histogram and side loops.
#include <cstdio>
#include <string>
#include <vector>

#include "calculus/analysis.h"
#include "core/lab_vector.h"
#include "core/memory.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

// A failed ASSERT returns from the test at once; with these deleters the result is still released
// on that path.
struct FreeStats {
  void operator()(LABEL_STATS *stats) const { free_label_stats(stats); }
};
using StatsPtr = std::unique_ptr<LABEL_STATS, FreeStats>;
struct FreeHistogram {
  void operator()(ARC_HISTOGRAM *histogram) const { free_arc_histogram(histogram); }
};
using HistogramPtr = std::unique_ptr<ARC_HISTOGRAM, FreeHistogram>;
struct FreeTable {
  void operator()(LAB_VECTOR_TABLE *table) const { free_lab_vectors(table); }
};
using TablePtr = std::unique_ptr<LAB_VECTOR_TABLE, FreeTable>;

// A table of `count` label vectors of `length` slots, as the interactive
// tool makes it.
LAB_VECTOR_TABLE *MakeTable(int32_t count, int32_t length) {
  // Zeroed memory starts `used` at 0, as only the count, the length and the vectors are set here.
  // The tests read `used` as the number of members found.
  auto *table = static_cast<LAB_VECTOR_TABLE *>(vantle_calloc(1, sizeof(LAB_VECTOR_TABLE), "test"));
  table->vector_count = count;
  table->vector_length = length;
  table->vectors = static_cast<LAB_VECTOR **>(vantle_calloc(static_cast<size_t>(count), sizeof(LAB_VECTOR *), "test"));
  for (int32_t i = 0; i < count; i++) table->vectors[i] = make_lab_vector(length);
  return table;
}

// Copies the filled part of member i, which is `length` items and may be fewer than the slots it
// was made with, so that it can be compared as a value.
std::vector<uint32_t> Member(const LAB_VECTOR_TABLE *table, int32_t i) {
  const LAB_VECTOR *vector = table->vectors[i];
  return std::vector<uint32_t>(vector->items, vector->items + vector->length);
}

class AnalysisTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    // Interned after the base set-up and in this order: ArcLabelTally expects b to be the highest
    // label in use, which relies on b getting a higher id than a.
    a = Sym("a");
    b = Sym("b");
    x = Sym("x");
    y = Sym("y");
  }
  uint32_t a = 0, b = 0, x = 0, y = 0;
};

TEST_F(AnalysisTest, ArcLabelTally) {
  // Label a is on two arcs and b on one, so the entries must be (a, 2) and then (b, 1).
  NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {1, a, 2}, {0, b, 2}}));
  StatsPtr stats(make_label_stats(net.get(), 0));
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->highest_index, static_cast<int32_t>(b));
  EXPECT_EQ(stats->used, 2);
  EXPECT_EQ(stats->entries[0].id, static_cast<int32_t>(a));
  EXPECT_EQ(stats->entries[0].count, 2);
  EXPECT_EQ(stats->entries[1].id, static_cast<int32_t>(b));
  EXPECT_EQ(stats->entries[1].count, 1);
  // Entries can be read up to and including highest_index; those behind the used ones must hold a
  // zero count.
  for (int32_t i = 2; i <= stats->highest_index; i++) EXPECT_EQ(stats->entries[i].count, 0);
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(AnalysisTest, SymbolTallySplitsPairs) {
  // With 1 as the second argument the two sides of a pair are counted apart: a:EPSILON adds one to
  // a, and a:b adds one to a and one to b, giving a 2 and b 1.
  NetPtr net(BuildNetwork(3, {2}, {{0, Pair(a, EPSILON), 1}, {1, Pair(a, b), 2}}));
  StatsPtr stats(make_label_stats(net.get(), 1));
  EXPECT_EQ(stats->used, 2);
  EXPECT_EQ(stats->entries[0].id, static_cast<int32_t>(a));
  EXPECT_EQ(stats->entries[0].count, 2);
  EXPECT_EQ(stats->entries[1].id, static_cast<int32_t>(b));
  EXPECT_EQ(stats->entries[1].count, 1);
  EXPECT_EQ(stats->entries[2].count, 0);  // EPSILON is never counted
}

TEST_F(AnalysisTest, TallyTooSmallIsReportedOnce) {
  NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 2}, {0, b, 2}}));
  // Two arcs still carry b, yet only one error may be reported, and the tally goes on with a
  // alone.
  label_remove_from(net->labels, b);  // the labels alphabet misses b
  StatsPtr stats(make_label_stats(net.get(), 0));
  EXPECT_EQ(errors_seen.size(), 1u);
  EXPECT_NE(errors_seen[0].find("Incorrect size of alphabet tally in MAKE_LABEL_STATS."), std::string::npos);
  EXPECT_EQ(stats->used, 1);
}

TEST_F(AnalysisTest, ArcHistogram) {
  // States with 2, 2 and 0 arcs.
  NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {0, b, 2}, {1, a, 2}, {1, b, 2}}));
  HistogramPtr histogram(new_arc_histogram(net.get()));
  // States with equally many arcs share a group, and groups run from the most arcs to the fewest:
  // two states with 2 arcs, then one with 0.
  ASSERT_EQ(histogram->groups, 2);
  EXPECT_EQ(histogram->state_counts[0], 2);
  EXPECT_EQ(histogram->arc_counts[0], 2);
  EXPECT_EQ(histogram->state_counts[1], 1);
  EXPECT_EQ(histogram->arc_counts[1], 0);
  EXPECT_TRUE(warnings_seen.empty());
}

// A recorded state count that is too low or too high is corrected with a
// warning, and the histogram is the same.
TEST_F(AnalysisTest, WrongStateCountIsCorrected) {
  for (int32_t recorded : {1, 0, 7}) {
    SCOPED_TRACE(recorded);
    // Reports of the previous round would otherwise break the check for exactly one warning.
    warnings_seen.clear();
    NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {0, b, 2}, {1, a, 2}, {1, b, 2}}));
    prune_fsm(net.get(), 0);
    // Written after pruning, so that nothing pruning does to the count can undo the wrong value
    // before the histogram sees it.
    net->num_states = recorded;
    HistogramPtr histogram(new_arc_histogram(net.get()));
    ASSERT_EQ(warnings_seen.size(), 1u);
    char expected[128];
    snprintf(expected, sizeof expected,
             "State count is set incorrectly.\n    Should be 3 but set to %d. Error corrected.", recorded);
    EXPECT_NE(warnings_seen[0].find(expected), std::string::npos) << warnings_seen[0];
    EXPECT_EQ(net->num_states, 3);
    ASSERT_EQ(histogram->groups, 2);
    EXPECT_EQ(histogram->state_counts[0], 2);
  }
}

// More groups than the first 500 slots: the arrays double.
TEST_F(AnalysisTest, HistogramOfManyGroups) {
  constexpr int kStates = 520;
  std::vector<oracle::ArcDef> arcs;
  // State s gets s arcs to s different targets, since (k + s) % 520 does not repeat for k below s.
  // The arc counts 1 to 519 therefore all occur.
  for (int s = 1; s < kStates; s++)
    for (int k = 0; k < s; k++) arcs.push_back({s, k % 2 ? a : b, (k + s) % kStates});
  // State 0 reaches every other state directly. Its 519 arcs put it in the same group as state
  // 519, so 520 states make 519 groups.
  for (int s = 1; s < kStates; s++) arcs.push_back({0, x, s});
  std::vector<int> finals(kStates);
  for (int s = 0; s < kStates; s++) finals[s] = s;
  NetPtr net(BuildNetwork(kStates, finals, arcs));
  HistogramPtr histogram(new_arc_histogram(net.get()));
  int64_t states = 0;
  // Strictly falling arc counts show that no group is split or out of order, and the sum of the
  // state counts shows that no state was lost when the arrays grew.
  for (int32_t g = 0; g < histogram->groups; g++) {
    states += histogram->state_counts[g];
    if (g > 0) {
      EXPECT_LT(histogram->arc_counts[g], histogram->arc_counts[g - 1]);
    }
  }
  EXPECT_EQ(states, kStates);
  EXPECT_GT(histogram->groups, 500);
  EXPECT_GE(histogram->capacity, histogram->groups);
}

TEST_F(AnalysisTest, SideLoopOnTheStartState) {
  // The upper side of EPSILON:x is empty, so the loop can be repeated without reading anything
  // there. On the lower side each round reads x, so the same arc is no side loop for LOWER.
  const uint32_t loop = Pair(EPSILON, x);
  NetPtr net(BuildNetwork(2, {1}, {{0, loop, 0}, {0, a, 1}}));
  TablePtr table(MakeTable(10, 10));
  EXPECT_EQ(collect_side_loops(net.get(), UPPER, table.get()), 1);
  ASSERT_EQ(table->used, 1);
  EXPECT_EQ(Member(table.get(), 0), (std::vector<uint32_t>{loop}));
  TablePtr lower(MakeTable(10, 10));
  EXPECT_EQ(collect_side_loops(net.get(), LOWER, lower.get()), 0);
  EXPECT_EQ(lower->used, 0);

  // The same network compacted: walked through the arc iterator.
  NetPtr compacted(compact_test::Encode(net.get(), 0, false).net);
  ASSERT_NE(compacted, nullptr);
  TablePtr again(MakeTable(10, 10));
  EXPECT_EQ(collect_side_loops(compacted.get(), UPPER, again.get()), 1);
  ASSERT_EQ(again->used, 1);
  EXPECT_EQ(Member(again.get(), 0), (std::vector<uint32_t>{loop}));
}

TEST_F(AnalysisTest, SideLoopsOfOneStateAndOfACycle) {
  // Two loops through one state are one sequence; a cycle of two states is
  // reported once, from the state taken first.
  const uint32_t ex = Pair(x, EPSILON), why = Pair(y, EPSILON), ay = Pair(a, EPSILON);
  // x:EPSILON, y:EPSILON and a:EPSILON are all empty on the lower side. State 0 gives the member
  // {x:EPSILON, y:EPSILON}, states 1 and 2 give the cycle, and the plain a arc between them reads
  // a symbol and so joins neither.
  NetPtr net(BuildNetwork(3, {2}, {{0, ex, 0}, {0, why, 0}, {0, a, 1}, {1, ex, 2}, {2, ay, 1}}));
  TablePtr table(MakeTable(10, 10));
  EXPECT_EQ(collect_side_loops(net.get(), LOWER, table.get()), 1);
  ASSERT_EQ(table->used, 2);
  std::vector<std::vector<uint32_t>> members{Member(table.get(), 0), Member(table.get(), 1)};
  // Both members should have two labels, so the checks do not depend on which one the table holds
  // first; that they differ rules out one loop recorded twice.
  std::sort(members.begin(), members.end(), [](const auto &l, const auto &r) { return l.size() < r.size(); });
  EXPECT_EQ(members[0].size(), 2u);
  EXPECT_EQ(members[1].size(), 2u);
  EXPECT_NE(members[0], members[1]);

  // The same loop on two states is one member.
  NetPtr twins(BuildNetwork(2, {1}, {{0, ex, 0}, {0, a, 1}, {1, ex, 1}}));
  TablePtr once(MakeTable(10, 10));
  EXPECT_EQ(collect_side_loops(twins.get(), LOWER, once.get()), 1);
  ASSERT_EQ(once->used, 1);
  EXPECT_EQ(Member(once.get(), 0), (std::vector<uint32_t>{ex}));
  // The slot after the last member must read as empty, so the repeated loop may leave nothing
  // behind.
  EXPECT_EQ(once->vectors[1]->length, 0);
}

TEST_F(AnalysisTest, TableOfTenStopsAfterTenLoops) {
  std::vector<oracle::ArcDef> arcs;
  constexpr int kLoops = 14;
  for (int s = 0; s < kLoops; s++) {
    char name[16];
    snprintf(name, sizeof name, "t%d", s);
    const uint32_t symbol = Sym(name);
    // A different symbol on each state keeps the loops from being merged as duplicates; the a arcs
    // only link the states and read a symbol on both sides.
    arcs.push_back({s, Pair(EPSILON, symbol), s});
    arcs.push_back({s, a, s + 1});
  }
  NetPtr net(BuildNetwork(kLoops + 1, {kLoops}, arcs));
  TablePtr table(MakeTable(10, 4));
  EXPECT_EQ(collect_side_loops(net.get(), UPPER, table.get()), 1);
  // Fourteen loops meet ten slots: the search still returns 1, and the table is filled but not
  // enlarged.
  EXPECT_EQ(table->used, 10);
  EXPECT_EQ(table->vector_count, 10);
}

// A cycle of a million EPSILON:x arcs: no deep call stack, and once its
// first state is done the other candidates cost nothing.
TEST_F(AnalysisTest, MillionStateCycle) {
  constexpr int kStates = 1000000;
  const uint32_t step = Pair(EPSILON, x);
  NetPtr net(oracle::Chain(kStates - 1, step));
  STATE *last = nullptr;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) last = state;
  ASSERT_NE(last, nullptr);
  // The chain has 999,999 arcs; this one from its final state back to the start closes the cycle
  // and makes a million.
  append_arc_to_state(make_arc(step, net->start, net.get()), last, net.get());
  TablePtr table(MakeTable(10, 10));
  EXPECT_EQ(collect_side_loops(net.get(), UPPER, table.get()), 1);
  ASSERT_EQ(table->used, 1);
  // The vector was made with 10 slots, so it has to grow to hold the whole cycle as one member.
  EXPECT_EQ(table->vectors[0]->length, kStates);
  // The table still holds the member found before, so only the return value is checked here.
  EXPECT_EQ(collect_side_loops(net.get(), LOWER, table.get()), 0);
}

// Sixty stages of two parallel EPSILON:tag arcs after a state with a side
// loop: 2^60 paths, none of which leads back; the search stays in the
// loop's own part.
TEST_F(AnalysisTest, ParallelChoicesWithoutLoopsAreCheap) {
  constexpr int kStages = 60;
  const uint32_t loop = Pair(EPSILON, y);
  std::vector<oracle::ArcDef> arcs{{0, loop, 0}};
  for (int s = 0; s < kStages; s++) {
    // Both arcs are empty on the upper side, just like the loop, so their labels cannot rule them
    // out; only the missing way back does.
    arcs.push_back({s, Pair(EPSILON, a), s + 1});
    arcs.push_back({s, Pair(EPSILON, b), s + 1});
  }
  NetPtr net(BuildNetwork(kStages + 1, {kStages}, arcs));
  TablePtr table(MakeTable(10, 10));
  EXPECT_EQ(collect_side_loops(net.get(), UPPER, table.get()), 1);
  ASSERT_EQ(table->used, 1);
  EXPECT_EQ(Member(table.get(), 0), (std::vector<uint32_t>{loop}));
}

}  // namespace
