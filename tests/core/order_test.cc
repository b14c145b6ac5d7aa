/*
 * Checks how a network's states are numbered breadth-first and depth-first, and how its state list
 * and arc lists are put in order by a comparison function. All but the long chain come from a
 * shape table, where an arc names its target by row index, and the vector s keeps the states by
 * that index so results can be read after the lists are relinked. Numbering writes client_number,
 * and reorder_states with state_number_cmp then reads it, so numbering has to come first unless a
 * test sets the numbers by hand. Count problems show up as text in the shared warnings_seen list.
 */
#include "core/order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "calculus/optimize.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/network.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"

namespace {

using text_test::warnings_seen;

using shape_net::BuildShape;
using shape_net::StateShape;

// Results follow the given vector, so position i is the number held by state i of the shape,
// whatever the order of the network's own list.
std::vector<intptr_t> Numbers(const std::vector<STATE *> &states) {
  std::vector<intptr_t> out;
  for (const STATE *state : states) out.push_back(state->client_number);
  return out;
}

std::vector<uint32_t> Labels(const STATE *state) {
  std::vector<uint32_t> out;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) out.push_back(arc_label(arc));
  return out;
}

// Adds nothing to its base; it gives these tests their own suite name.
class OrderTest : public label_test::LabelTest {};

// start -> A, start -> B, A -> C, B -> D, C -> start.
TEST_F(OrderTest, BreadthAndDepthFirstNumbering) {
  const uint32_t a = Sym("a"), b = Sym("b");
  std::vector<STATE *> s;
  NETWORK *net = BuildShape({{false, {{a, 1}, {b, 2}}}, {false, {{a, 3}}}, {false, {{a, 4}}}, {true, {{b, 0}}}, {true, {}}},
                       &s);
  // 99 appears in no expected result, so a state the numbering failed to reach would show up.
  for (STATE *state : s) state->client_number = 99;
  top_sort_net(net);
  // Breadth-first goes level by level: start 0, A and B 1 and 2, then C and D 3 and 4. The arc
  // from C back to the start must not renumber it.
  EXPECT_EQ(Numbers(s), (std::vector<intptr_t>{0, 1, 2, 3, 4}));
  number_states_depth_first(net);
  // Depth-first follows A down to C before it turns to B, so C (state 3) gets 2 and B (state 2)
  // gets 3.
  EXPECT_EQ(Numbers(s), (std::vector<intptr_t>{0, 1, 3, 2, 4}));
  // Numbering must leave no visit marks behind, and the flag that reports leftover marks must be
  // clear too.
  for (STATE *state : s) EXPECT_EQ(state_visit_mark(state), 0);
  EXPECT_FALSE(net->flags & NET_VISIT_MARKS_DIRTY);
  EXPECT_TRUE(warnings_seen.empty());

  // Sorting by number after either numbering puts the start state first.
  reorder_states(net, state_number_cmp);
  std::vector<STATE *> order;
  for (STATE *state = net->states; state != nullptr; state = state->next) order.push_back(state);
  EXPECT_EQ(order, (std::vector<STATE *>{s[0], s[1], s[3], s[2], s[4]}));
  // The list is now in depth-first order, but numbering follows arcs from the start state, so
  // sorting again brings back the order of s.
  top_sort_net(net);
  reorder_states(net, state_number_cmp);
  order.clear();
  for (STATE *state = net->states; state != nullptr; state = state->next) order.push_back(state);
  EXPECT_EQ(order, s);
  EXPECT_EQ(net->num_states, 5);

  // Any other comparison is a stable sort too: final states first.
  reorder_states(net, [](const void *x, const void *y) {
    // The comparison receives pointers to list elements, as with qsort, hence the double pointer.
    // It is negative when only x is final. States 3 and 4 tie, as do 0, 1 and 2, and ties keep
    // their current order.
    return final_state_p(*static_cast<STATE *const *>(y)) - final_state_p(*static_cast<STATE *const *>(x));
  });
  order.clear();
  for (STATE *state = net->states; state != nullptr; state = state->next) order.push_back(state);
  EXPECT_EQ(order, (std::vector<STATE *>{s[3], s[4], s[0], s[1], s[2]}));
  free_network(net);
}

TEST_F(OrderTest, UnreachableStatesKeepZeroAndPrunedCountsMustMatch) {
  const uint32_t a = Sym("a");
  std::vector<STATE *> s;
  NETWORK *net = BuildShape({{false, {{a, 1}}}, {false, {{a, 2}}}, {true, {}}, {false, {{a, 1}}}}, &s);
  // State 3 has an arc out but none in. The leftover 7 must become 0, so a number of 0 alone does
  // not identify the start state.
  s[3]->client_number = 7;
  top_sort_net(net);
  EXPECT_EQ(Numbers(s), (std::vector<intptr_t>{0, 1, 2, 0}));
  EXPECT_TRUE(warnings_seen.empty());  // not pruned: fewer numbered than counted is fine
  number_states_depth_first(net);
  EXPECT_EQ(Numbers(s), (std::vector<intptr_t>{0, 1, 2, 0}));
  EXPECT_EQ(state_visit_mark(s[3]), 0);

  // Pruned (state 3 goes), then a count one too high: for a pruned network
  // the numbered states must match the count exactly.
  prune_fsm(net, 0);
  ASSERT_TRUE(net->flags & NET_PRUNED);
  ASSERT_EQ(net->num_states, 3);
  top_sort_net(net);
  EXPECT_TRUE(warnings_seen.empty());
  // Three states get numbered against a stored count of 4. The reported difference is numbered
  // minus stored, 3 - 4 = -1.
  net->num_states += 1;
  top_sort_net(net);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0], "top_sort_net: Incorrect state count. Difference is -1.");
  net->num_states -= 1;
  free_network(net);
}

TEST_F(OrderTest, ReorderStatesCorrectsAWrongCount) {
  const uint32_t a = Sym("a");
  struct Case {
    int stored;
    const char *warning;
  };
  // Here the difference is stored minus actual, with three states on the list: 1 - 3 = -2 and 5 -
  // 3 = 2. This is the opposite sign from the top_sort_net message.
  for (const Case &c : {Case{1, "reorder_states: State count too low. Difference is -2."},
                        Case{5, "reorder_states: State count too high. Difference is 2."}}) {
    // Both cases run in one test, so the first warning has to go before the size is checked again.
    warnings_seen.clear();
    std::vector<STATE *> s;
    NETWORK *net = BuildShape({{false, {{a, 1}}}, {false, {{a, 2}}}, {true, {}}}, &s);
    s[0]->client_number = 2;
    s[1]->client_number = 0;
    s[2]->client_number = 1;
    net->num_states = c.stored;
    reorder_states(net, state_number_cmp);
    ASSERT_EQ(warnings_seen.size(), 1u);
    EXPECT_EQ(warnings_seen[0], c.warning);
    // The stored count is corrected to what the list holds, and the sort covers all three states
    // even when the count said 1.
    EXPECT_EQ(net->num_states, 3);
    EXPECT_EQ(net->states, s[1]);
    EXPECT_EQ(s[1]->next, s[2]);
    EXPECT_EQ(s[2]->next, s[0]);
    EXPECT_EQ(s[0]->next, nullptr);
    free_network(net);
  }
}

TEST_F(OrderTest, ArcLabelOrderGrowsTheBufferAndIsStable) {
  const uint32_t a = Sym("a"), b = Sym("b"), B = Sym("B"), percent = Sym("%");
  const uint32_t ab = Pair(a, b), ba = Pair(b, a);
  std::vector<STATE *> s;
  // Ten arcs; two arcs labelled a keep their order (to state 1, then 2).
  NETWORK *net = BuildShape({{false,
                         {{ALTCHAIN_SYMBOL, 1},
                          {ba, 1},
                          {a, 1},
                          {percent, 1},
                          {ab, 1},
                          {OTHER, 1},
                          {b, 1},
                          {EPSILON, 1},
                          {a, 2},
                          {B, 1}}},
                        {true, {}},
                        {true, {}}},
                       &s);
  free_alph(net->labels);  // the buffer starts with room for two arcs
  net->labels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(a, net->labels);
  sigma_add_to(b, net->labels);
  reorder_arcs(net, arc_label_cmp);
  // Single symbols come before pairs, with EPSILON and OTHER in front and ALTCHAIN_SYMBOL behind
  // everything. This is not plain character order: '%' follows the letters although its ASCII code
  // is lower.
  EXPECT_EQ(Labels(s[0]), (std::vector<uint32_t>{EPSILON, OTHER, B, a, a, b, percent, ab, ba, ALTCHAIN_SYMBOL}));
  // The two arcs labelled a look the same in the label list, so only their destinations can show
  // that they were not swapped.
  std::vector<STATE *> a_destinations;
  for (ARC *arc = s[0]->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == a) a_destinations.push_back(arc->destination);
  EXPECT_EQ(a_destinations, (std::vector<STATE *>{s[1], s[2]}));
  EXPECT_TRUE(net->flags & NET_ARCS_SORTED);
  EXPECT_EQ(net->num_arcs, 10);
  free_network(net);
}

TEST_F(OrderTest, SymbolAndIdOrders) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // The expected rows below place a before b, which holds in id order only if the ids themselves
  // ascend.
  ASSERT_LT(a, b);
  // Each row ascending under symbol_order_cmp.
  const std::vector<uint32_t> symbol_order = {EPSILON, OTHER, a, b, ALTCHAIN_SYMBOL};
  // Compares each entry with each other in both directions, and with itself, and expects exactly
  // -1, 0 or 1 rather than just a sign.
  for (size_t i = 0; i < symbol_order.size(); i++)
    for (size_t j = 0; j < symbol_order.size(); j++) {
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(symbol_order_cmp(symbol_order[i], symbol_order[j]), expected) << i << " " << j;
    }
  EXPECT_LT(symbol_order_cmp(DET_EPSILON, OTHER), 0);
  EXPECT_EQ(symbol_order_cmp(EPSILON, DET_EPSILON), 0);
  EXPECT_EQ(symbol_order_cmp(DET_EPSILON, EPSILON), 0);
  // Id order puts OTHER at its id, ALTCHAIN last, and projects a side.
  EXPECT_GT(upper_id_cmp(OTHER, EPSILON), 0);
  EXPECT_LT(upper_id_cmp(OTHER, DET_EPSILON), 0);
  EXPECT_GT(upper_id_cmp(ALTCHAIN_SYMBOL, b), 0);
  EXPECT_LT(upper_id_cmp(Pair(a, b), Pair(b, a)), 0);
  EXPECT_GT(lower_id_cmp(Pair(a, b), Pair(b, a)), 0);
  // A plain symbol counts as the same symbol on both sides, so the lower side of a:b equals b.
  EXPECT_EQ(lower_id_cmp(Pair(a, b), b), 0);

  // The four arc forms over one state. Only DET_EPSILON, which symbol order
  // puts with EPSILON and id order after OTHER, tells the two kinds apart.
  const uint32_t ab = Pair(a, b), ba = Pair(b, a), oa = Pair(OTHER, a), eb = Pair(EPSILON, b);
  const uint32_t ad = Pair(a, DET_EPSILON), bo = Pair(b, OTHER), da = Pair(DET_EPSILON, a);
  struct Case {
    ARC_COMPARISON comparison;
    std::vector<uint32_t> expected;
  };
  // Only one side is compared, and ties keep the order of the shape. With upper_arc_cmp, ab and ad
  // tie on a and stay as listed; eb and da tie because EPSILON equals DET_EPSILON there. By id, da
  // moves behind oa.
  for (const Case &c : {Case{upper_arc_cmp, {eb, da, oa, ab, ad, ba, bo}},
                        Case{upper_arc_id_cmp, {eb, oa, da, ab, ad, ba, bo}},
                        Case{lower_arc_cmp, {ad, bo, ba, oa, da, ab, eb}},
                        Case{lower_arc_id_cmp, {bo, ad, ba, oa, da, ab, eb}}}) {
    std::vector<STATE *> s;
    NETWORK *net = BuildShape({{false, {{ab, 1}, {ba, 1}, {oa, 1}, {eb, 1}, {ad, 1}, {bo, 1}, {da, 1}}}, {true, {}}}, &s);
    reorder_arcs(net, c.comparison);
    EXPECT_EQ(Labels(s[0]), c.expected);
    free_network(net);
  }
}

TEST_F(OrderTest, ArcsSortedFollowsTheBimachineFlags) {
  struct Case {
    NET_FLAGS flags;
    ARC_COMPARISON comparison;
    bool sorted;
  };
  // With the left flag, only the plain comparison of the sequentialized side counts as sorted, and
  // adding the right flag does not make the id form acceptable. With the right flag alone, the id
  // comparison of that side is needed. Without a bimachine flag, the orders tried here all count,
  // even one for the other side.
  const Case cases[] = {
      {NET_LEFT_BIMACHINE | NET_UPPER_SEQUENTIALIZED, arc_label_cmp, false},
      {NET_LEFT_BIMACHINE | NET_UPPER_SEQUENTIALIZED, upper_arc_cmp, true},
      {NET_LEFT_BIMACHINE | NET_UPPER_SEQUENTIALIZED, lower_arc_cmp, false},
      {NET_LEFT_BIMACHINE | NET_LOWER_SEQUENTIALIZED, lower_arc_cmp, true},
      {NET_LEFT_BIMACHINE | NET_LOWER_SEQUENTIALIZED, lower_arc_id_cmp, false},
      {NET_LEFT_BIMACHINE | NET_RIGHT_BIMACHINE | NET_UPPER_SEQUENTIALIZED, upper_arc_id_cmp, false},
      {NET_RIGHT_BIMACHINE | NET_UPPER_SEQUENTIALIZED, upper_arc_id_cmp, true},
      {NET_RIGHT_BIMACHINE | NET_LOWER_SEQUENTIALIZED, lower_arc_id_cmp, true},
      {NET_RIGHT_BIMACHINE | NET_LOWER_SEQUENTIALIZED, upper_arc_id_cmp, false},
      {NET_RIGHT_BIMACHINE, arc_label_cmp, false},
      {0, arc_label_cmp, true},
      {NET_UPPER_SEQUENTIALIZED, lower_arc_id_cmp, true},
  };
  for (const Case &c : cases) {
    std::vector<STATE *> s;
    // One state without arcs is enough, because the outcome depends on the flags and the
    // comparison, not on the arcs.
    NETWORK *net = BuildShape({{true, {}}}, &s);
    // Rows that expect false start with the flag set, so reorder_arcs has to clear it actively.
    net->flags |= c.flags | (c.sorted ? 0 : NET_ARCS_SORTED);
    reorder_arcs(net, c.comparison);
    EXPECT_EQ((net->flags & NET_ARCS_SORTED) != 0, c.sorted) << std::hex << c.flags;
    free_network(net);
  }
}

TEST_F(OrderTest, LongListsSortLikeAStableSort) {
  // The fixed seed gives the same labels on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint32_t> pool = {EPSILON, OTHER, ALTCHAIN_SYMBOL};
  for (const char *name : {"a", "b", "c", "Z", "%", "x1", "&"}) pool.push_back(Sym(name));
  pool.push_back(Pair(pool[3], pool[4]));
  // The pool has 11 entries, so lists of 13 or more must contain equal labels and therefore test
  // stability.
  for (int n : {2, 13, 25, 100, 1000}) {
    std::vector<StateShape> shape(n + 1, StateShape{true, {}});
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    for (int i = 0; i < n; i++) shape[0].arcs.emplace_back(pool[pick(random)], i + 1);
    std::vector<STATE *> s;
    NETWORK *net = BuildShape(shape, &s);
    std::vector<ARC *> expected;
    for (ARC *arc = s[0]->arcs; arc != nullptr; arc = arc->next) expected.push_back(arc);
    // The reference order is taken before reorder_arcs relinks the list. Comparing arc pointers
    // instead of labels also catches equal arcs that changed places.
    std::stable_sort(expected.begin(), expected.end(), [](ARC *x, ARC *y) { return arc_label_cmp(&x, &y) < 0; });
    reorder_arcs(net, arc_label_cmp);
    std::vector<ARC *> got;
    for (ARC *arc = s[0]->arcs; arc != nullptr; arc = arc->next) got.push_back(arc);
    EXPECT_EQ(got, expected) << n;
    free_network(net);
  }
}

TEST_F(OrderTest, MillionStateChainIsNumberedWithoutRecursion) {
  const uint32_t a = Sym("a");
  // Recursion would need one nested call per state, a million deep on this chain.
  constexpr int kStates = 1000000;
  NETWORK *net = make_bare_network();
  net->start = make_state(nullptr, net);
  STATE *last = net->start;
  for (int i = 1; i < kStates; i++) {
    STATE *state = make_state(nullptr, net);
    push_arc(make_arc(a, state, net), last);
    last = state;
  }
  // Pruning keeps states that can reach a final state, so without this mark at the end of the
  // chain none would qualify.
  last->flags |= STATE_FINAL;
  prune_fsm(net, 0);  // nothing goes; the network is flagged pruned
  ASSERT_EQ(net->num_states, kStates);
  number_states_depth_first(net);
  // A chain has no branches, so both numberings agree: the start gets 0 and the last state 999999.
  // The network is flagged pruned, so a count mismatch in top_sort_net would also leave a warning.
  EXPECT_EQ(last->client_number, kStates - 1);
  top_sort_net(net);
  EXPECT_EQ(last->client_number, kStates - 1);
  EXPECT_TRUE(warnings_seen.empty());
  // The list runs from the final state back to the start: sorting reverses it.
  reorder_states(net, state_number_cmp);
  EXPECT_EQ(net->states, net->start);
  intptr_t expected = 0;
  bool in_order = true;
  // The result is gathered in one bool, so a wrong order gives a single failure instead of up to a
  // million.
  for (STATE *state = net->states; state != nullptr; state = state->next) in_order &= state->client_number == expected++;
  EXPECT_TRUE(in_order);
  free_network(net);
}

TEST_F(OrderTest, SharedArcListsCannotBeReordered) {
  const uint32_t a = Sym("a"), b = Sym("b");
  std::vector<STATE *> s;
  // The start state's list continues with that of state 2.
  NETWORK *net = BuildShape({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}}}}, &s);
  ASSERT_EQ(SHARE_make_shared_arclists(net), net);
  ASSERT_TRUE(net->flags & NET_SHARED_ARC_LISTS);
  // The call ends the process with status 1 and prints the message to stderr. EXPECT_EXIT runs it
  // in a child process, so the network here is unchanged and still has to be freed.
  EXPECT_EXIT(reorder_arcs(net, arc_label_cmp), ::testing::ExitedWithCode(1),
              "Cannot reorder arcs when arcs are shared!");
  free_network(net);
}

}  // namespace
