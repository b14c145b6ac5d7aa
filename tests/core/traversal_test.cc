// Traversal utilities: label sizes, extreme strings (checked against brute
// force on random networks, loops included), loop tests, arc-list tests and
// the upkeep of labels; every walk on a chain of a million states.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/copy.h"
#include "core/network.h"
#include "core/traversal.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"

namespace {

using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::Chain;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

constexpr int kMillion = 1000000;

class TraversalTest : public label_test::LabelTest {
 protected:
  // The strings of the given labels, one arc each (a union of symbols).
  static NETWORK *OneOf(const std::vector<uint32_t> &labels) {
    std::vector<ArcDef> arcs;
    for (uint32_t label : labels) arcs.push_back({0, label, 1});
    return BuildNetwork(2, {1}, arcs);
  }
};

TEST_F(TraversalTest, LabSizeCountsCharactersPerSide) {
  const uint32_t a = Sym("a"), b = Sym("b"), abc = Sym("abc"), flag = Sym("@U.x.yz@");
  uint32_t ab = 0, aa = 0, a_abc = 0;
  ASSERT_EQ(intern_pair_record(a, b, &ab), 0);
  ASSERT_EQ(intern_pair_record(a, a, &aa), 0);
  ASSERT_EQ(intern_pair_record(a, abc, &a_abc), 0);
  struct Case {
    uint32_t id;
    int count_special, side, size;
  } cases[] = {
      {ab, 1, BOTH_SIDES, 3},    {aa, 1, BOTH_SIDES, 1},     {EPSILON, 1, BOTH_SIDES, 1},
      {EPSILON, 0, BOTH_SIDES, 0}, {ALTCHAIN_SYMBOL, 0, UPPER, 0}, {OTHER, 0, BOTH_SIDES, 1},
      {abc, 0, UPPER, 3},        {flag, 0, BOTH_SIDES, 0},   {flag, 1, BOTH_SIDES, 8},
      {a_abc, 0, UPPER, 1},      {a_abc, 0, LOWER, 3},       {a_abc, 0, BOTH_SIDES, 5},
  };
  for (const Case &c : cases)
    EXPECT_EQ(lab_size(c.id, c.count_special, c.side), c.size) << c.id << " side " << c.side;
  EXPECT_EQ(lab_size(a, 1, 3), -1);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "lab_size: Side should be UPPER, LOWER, or BOTH_SIDES, but got 3");
}

TEST_F(TraversalTest, ShortestStringIsMarkedThroughTheLoop) {
  // start -a-> A, A -b-> B, B -c-> A, A -d-> F; only F final.
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), d = Sym("d");
  NetPtr net(BuildNetwork(4, {3}, {{0, a, 1}, {1, b, 2}, {2, c, 1}, {1, d, 3}}));
  clear_all_marks(net.get());
  EXPECT_EQ(extreme_string_size(net->start, UPPER, 0, 0, 0), 2);
  clear_all_marks(net.get());
  EXPECT_EQ(mark_extreme_string(net->start, UPPER, 0, 0, 0), 2);
  std::vector<uint32_t> marked;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_mark(arc) == 1) marked.push_back(arc_label(arc));
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<uint32_t>{a, d}));
  // The longest string does not go round the loop.
  clear_all_marks(net.get());
  EXPECT_EQ(extreme_string_size(net->start, UPPER, 0, 0, 1), 2);
  // No final state reachable: no shortest string.
  NetPtr dead(BuildNetwork(2, {}, {{0, a, 1}}));
  EXPECT_EQ(extreme_string_size(dead->start, UPPER, 0, 0, 0), 0x7fffffff);
}

// The arcs marked 1 from the state on: at each state its one marked arc
// (two marked arcs on a state fail the test), until a state without one or
// a state met before. *stray counts marked arcs of the network off that
// walk.
std::vector<ARC *> MarkedWalk(NETWORK *net, STATE *from, int *stray) {
  std::vector<ARC *> walk;
  std::set<STATE *> seen{from};
  for (STATE *state = from;;) {
    ARC *marked = nullptr;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_mark(arc) == 1) {
        EXPECT_EQ(marked, nullptr) << "two marked arcs on one state";
        if (marked == nullptr) marked = arc;
      }
    if (marked == nullptr) break;
    walk.push_back(marked);
    state = marked->destination;
    if (!seen.insert(state).second) break;
  }
  int total = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) total += arc_mark(arc) == 1;
  *stray = total - static_cast<int>(walk.size());
  return walk;
}

// Shortest and longest strings from a state by enumerating its paths on
// which no state occurs twice (enough for the shortest, since no arc has a
// negative size). longest is the greatest over those paths, and over those
// closed by one more arc back into a final state of the path (the most the
// longest search can report on a network with loops).
struct Extremes {
  int64_t shortest = 0x7fffffff;
  int64_t longest = 0;
};
Extremes BruteForce(STATE *from, int side, int count_special) {
  struct Frame {
    STATE *state;
    ARC *next;
    int64_t size;
  };
  Extremes out;
  std::vector<Frame> stack{{from, from->arcs, 0}};
  std::set<STATE *> on_path{from};
  if (final_state_p(from)) out.shortest = 0;
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next == nullptr) {
      on_path.erase(top.state);
      stack.pop_back();
      continue;
    }
    ARC *arc = top.next;
    top.next = arc->next;
    const int64_t size = top.size + lab_size(arc_label(arc), count_special, side);
    STATE *to = arc->destination;
    if (on_path.count(to) != 0) {
      if (final_state_p(to)) out.longest = std::max(out.longest, size);
      continue;
    }
    out.longest = std::max(out.longest, size);
    if (final_state_p(to)) out.shortest = std::min(out.shortest, size);
    on_path.insert(to);
    stack.push_back({to, to->arcs, size});
  }
  return out;
}

// A random network of 2 to 9 states, the start state not final, over
// symbols of sizes 1 and 2, EPSILON, a flag diacritic and a pair;
// loop_free: arcs go forward only.
NETWORK *RandomSizedNet(std::mt19937 &random, const std::vector<uint32_t> &labels, bool loop_free) {
  const int states = 2 + static_cast<int>(random() % 8);
  std::vector<shape_net::StateShape> shape(static_cast<size_t>(states));
  for (size_t i = 1; i < shape.size(); i++) shape[i].final = random() % 10 < 2;
  const int arcs = 2 + static_cast<int>(random() % static_cast<unsigned>(3 * states));
  for (int i = 0; i < arcs; i++) {
    const int from = static_cast<int>(random() % static_cast<unsigned>(states));
    int to = static_cast<int>(random() % static_cast<unsigned>(states));
    if (loop_free) {
      if (from == states - 1) continue;
      to = from + 1 + static_cast<int>(random() % static_cast<unsigned>(states - from - 1));
    }
    shape[static_cast<size_t>(from)].arcs.push_back({labels[random() % labels.size()], to});
  }
  std::vector<STATE *> made;
  return shape_net::BuildShape(shape, &made);
}

// Against brute force on random networks, loops included: the lengths, a
// marked string that spells the length found (simple, ending in a final
// state for the shortest), no stray marks, and on loop-free networks the
// arcs a search trying them in list order chooses (the first arc that
// gives the best length at each state). Client words are never cleared
// between searches: what earlier ones left there must not matter.
TEST_F(TraversalTest, ExtremeStringsAgreeWithBruteForce) {
  const uint32_t a = Sym("a"), bc = Sym("bc");
  const std::vector<uint32_t> labels{a, bc, EPSILON, Sym("@U.f.v@"), Pair(a, bc)};
  std::mt19937 random(20261214);
  for (int i = 0; i < 600; i++) {
    const bool loop_free = i % 2 == 1;
    NetPtr net(RandomSizedNet(random, labels, loop_free));
    for (int side : {UPPER, LOWER})
      for (int skip : {0, 1})
        for (int longest : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "#" << i << " side " << side << " skip " << skip << " longest "
                                          << longest);
          auto size_of = [&](const ARC *arc) { return lab_size(arc_label(arc), 1 - skip, side); };
          const Extremes truth = BruteForce(net->start, side, 1 - skip);
          const int found = extreme_string_size(net->start, side, 0, skip, longest);
          clear_all_marks(net.get());
          ASSERT_EQ(mark_extreme_string(net->start, side, 0, skip, longest), found);
          int stray = 0;
          const std::vector<ARC *> walk = MarkedWalk(net.get(), net->start, &stray);
          EXPECT_EQ(stray, 0);
          int64_t spelled = 0;
          for (const ARC *arc : walk) spelled += size_of(arc);
          if (!longest) {
            EXPECT_EQ(found, truth.shortest);
            if (found == 0x7fffffff) {
              EXPECT_TRUE(walk.empty());
              continue;
            }
            EXPECT_EQ(spelled, found);
            STATE *end = walk.empty() ? net->start : walk.back()->destination;
            EXPECT_TRUE(final_state_p(end));
            std::set<STATE *> visited{net->start};
            for (const ARC *arc : walk) EXPECT_TRUE(visited.insert(arc->destination).second) << "a loop is marked";
          } else {
            if (loop_free)
              EXPECT_EQ(found, truth.longest);
            else
              EXPECT_LE(found, truth.longest);
            EXPECT_EQ(spelled, found);
          }
          if (!loop_free) continue;
          // The choices of an in-order search, state by state.
          std::vector<ARC *> expected;
          for (STATE *state = net->start;;) {
            const Extremes here = BruteForce(state, side, 1 - skip);
            const int64_t best = longest ? here.longest : here.shortest;
            if (longest ? best == 0 : final_state_p(state)) break;
            ARC *chosen = nullptr;
            for (ARC *arc = state->arcs; arc != nullptr && chosen == nullptr; arc = arc->next) {
              const Extremes there = BruteForce(arc->destination, side, 1 - skip);
              if (size_of(arc) + (longest ? there.longest : there.shortest) == best) chosen = arc;
            }
            ASSERT_NE(chosen, nullptr);
            expected.push_back(chosen);
            state = chosen->destination;
          }
          EXPECT_EQ(walk, expected);
        }
  }
}

// A shortest string found only through a state that was still open when a
// neighbour of it was first valued: R -5-> A, R -1-> B, A -1-> B, A -1-> F,
// B -1-> A, B -10-> G (an arc of size k is a chain of k symbols), F and G
// final. The shortest string is R B A F, of size 3.
TEST_F(TraversalTest, ShortestStringThroughAStateStillOpen) {
  const uint32_t p = Sym("p"), q = Sym("q"), r = Sym("r"), s = Sym("s"), t = Sym("t"), u = Sym("u");
  enum { R, A, B, F, G };
  std::vector<shape_net::StateShape> shape(5);
  shape[F].final = shape[G].final = true;
  auto chain = [&](int from, uint32_t label, int length, int to) {
    int at = from;
    for (int k = 1; k < length; k++) {
      shape[static_cast<size_t>(at)].arcs.push_back({label, static_cast<int>(shape.size())});
      at = static_cast<int>(shape.size());
      shape.push_back({});
    }
    shape[static_cast<size_t>(at)].arcs.push_back({label, to});
  };
  chain(R, p, 5, A);
  chain(R, r, 1, B);
  chain(A, s, 1, B);
  chain(A, t, 1, F);
  chain(B, u, 1, A);
  chain(B, q, 10, G);
  std::vector<STATE *> states;
  NetPtr net(shape_net::BuildShape(shape, &states));
  EXPECT_EQ(extreme_string_size(net->start, UPPER, 0, 1, 0), 3);
  clear_all_marks(net.get());
  EXPECT_EQ(mark_extreme_string(net->start, UPPER, 0, 1, 0), 3);
  int stray = 0;
  std::vector<uint32_t> spelled;
  for (const ARC *arc : MarkedWalk(net.get(), net->start, &stray)) spelled.push_back(arc_label(arc));
  EXPECT_EQ(spelled, (std::vector<uint32_t>{r, u, t}));
  EXPECT_EQ(stray, 0);
}

// 200 diamonds in a row, each an EPSILON path and a flag path of two arcs:
// 601 states and 2^200 paths. Each search visits every state once.
TEST_F(TraversalTest, ExtremeStringsThroughRunsOfSizeZeroArcs) {
  const uint32_t flag = Sym("@U.f.v@");  // 7 characters when counted
  constexpr int kDiamonds = 200;
  std::vector<shape_net::StateShape> shape;
  for (int i = 0; i < kDiamonds; i++) {
    const int at = 3 * i;
    shape.push_back({false, {{EPSILON, at + 1}, {flag, at + 2}}});
    shape.push_back({false, {{EPSILON, at + 3}}});
    shape.push_back({false, {{flag, at + 3}}});
  }
  shape.push_back({true, {}});
  std::vector<STATE *> states;
  NetPtr net(shape_net::BuildShape(shape, &states));
  struct Case {
    int skip, longest, size;
    uint32_t marked_label;  // the label of every marked arc (none marked: NO_LABEL)
  } cases[] = {
      {1, 0, 0, EPSILON},
      {1, 1, 0, NO_LABEL},
      {0, 0, 2 * kDiamonds, EPSILON},
      {0, 1, 2 * 7 * kDiamonds, flag},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "skip " << c.skip << " longest " << c.longest);
    EXPECT_EQ(extreme_string_size(net->start, UPPER, 0, c.skip, c.longest), c.size);
    clear_all_marks(net.get());
    EXPECT_EQ(mark_extreme_string(net->start, UPPER, 0, c.skip, c.longest), c.size);
    int stray = 0;
    const std::vector<ARC *> walk = MarkedWalk(net.get(), net->start, &stray);
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(walk.size(), c.marked_label == NO_LABEL ? 0u : 2u * kDiamonds);
    for (const ARC *arc : walk) EXPECT_EQ(arc_label(arc), c.marked_label);
  }
}

TEST_F(TraversalTest, LinearBoundedSeesOnlyInputFreeLoops) {
  // x, then a loop a:0, then y: the lower side can loop without input.
  const uint32_t x = Sym("x"), y = Sym("y"), a = Sym("a");
  const uint32_t a_eps = Pair(a, EPSILON);
  NetPtr net(BuildNetwork(3, {2}, {{0, x, 1}, {1, a_eps, 1}, {1, y, 2}}));
  EXPECT_EQ(linearbounded_p(UPPER, net.get()), 1);
  EXPECT_EQ(linearbounded_p(LOWER, net.get()), 0);
  EXPECT_TRUE(net->flags & NET_UPPER_SIDE_BOUNDED);
  EXPECT_FALSE(net->flags & NET_LOWER_SIDE_BOUNDED);
  EXPECT_TRUE(net->flags & NET_LOWER_SIDE_UNBOUNDED);  // lower side checked
  EXPECT_TRUE(net->flags2 & NET2_UPPER_SIDE_UNBOUNDED);  // upper side checked
  EXPECT_FALSE(net->flags & NET_VISIT_MARKS_DIRTY);
  for (STATE *state = net->states; state != nullptr; state = state->next) EXPECT_EQ(state_visit_mark(state), 0);
  // A network flagged loop_free is bounded on both sides without a walk.
  NetPtr line(OneOf({x}));
  ASSERT_TRUE(line->flags & NET_LOOP_FREE);
  EXPECT_EQ(linearbounded_p(LOWER, line.get()), 1);
  EXPECT_EQ(line->flags & (NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED),
            NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED);
}

// push_arc leaves the network's claims to its caller: an arc pushed back
// to the start state of a loop-free network leaves a wrong claim, which
// start_loops_p corrects.
TEST_F(TraversalTest, StartLoopsCorrectAWrongLoopFreeFlag) {
  const uint32_t a = Sym("a");
  NetPtr net(label_fsm(a));
  ASSERT_TRUE(net->flags & NET_LOOP_FREE);
  push_arc(make_arc(a, net->start, net.get()), net->start->arcs->destination);
  EXPECT_EQ(start_loops_p(net.get()), 1);
  EXPECT_FALSE(net->flags & NET_LOOP_FREE);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0], "start_loops_p: Net incorrectly marked as loopfree.");
  NetPtr line(OneOf({a}));
  EXPECT_EQ(start_loops_p(line.get()), 0);
}

TEST_F(TraversalTest, InvertTupleIsCachedBothWays) {
  const uint32_t a = Sym("a"), b = Sym("b");
  const uint32_t ab = Pair(a, b);
  uint32_t ba = NO_LABEL;
  ASSERT_EQ(invert_tuple(ab, &ba), 0);
  EXPECT_EQ(upper_id(ba), b);
  EXPECT_EQ(lower_id(ba), a);
  const uint32_t count = LABEL_MAP->count;
  uint32_t back = NO_LABEL;
  ASSERT_EQ(invert_tuple(ba, &back), 0);
  EXPECT_EQ(back, ab);
  EXPECT_EQ(LABEL_MAP->count, count);
  EXPECT_EQ(Label(ab)->tuple->inverse, ba);
  EXPECT_EQ(Label(ba)->tuple->inverse, ab);
  // A triple is reported, and still reversed.
  const uint32_t c = Sym("c");
  const uint32_t ids[3] = {a, b, c};
  uint32_t abc = NO_LABEL, cba = NO_LABEL;
  ASSERT_EQ(intern_tuple(3, &abc, ids), 0);
  ASSERT_EQ(invert_tuple(abc, &cba), 0);
  EXPECT_EQ(Label(cba)->tuple->ids[0], c);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "invert_tuple: Arity higher than 2 is not supported");
}

TEST_F(TraversalTest, AlphabetUpkeep) {
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 12);
  alph->items[0] = 1;
  alph->items[7] = 1;
  trim_alph(alph);
  EXPECT_EQ(alph->len, 8);
  alph->items[7] = 0;
  trim_alph(alph);
  EXPECT_EQ(alph->len, 0);  // a member at 0 alone
  free_alph(alph);

  const uint32_t left_ids[] = {5, 9, 12}, right_ids[] = {6, 12}, far_ids[] = {7};
  ALPH *left = labels_to_alph(left_ids, 3);
  ALPH *right = binary_to_label(labels_to_alph(right_ids, 2));
  ALPH *far = labels_to_alph(far_ids, 1);
  EXPECT_EQ(alphs_disjoint_p(left, right), 0);
  EXPECT_EQ(alphs_disjoint_p(left, far), 1);
  EXPECT_EQ(right->type, ALPH_LABEL_FORM);
  EXPECT_EQ(alph_has_label_p(right, 12), 1);
  free_alph(left);
  free_alph(right);
  free_alph(far);
}

TEST_F(TraversalTest, LabelCheckRebuildsTheLabels) {
  const uint32_t a = Sym("a"), b = Sym("b"), z = Sym("z");
  const uint32_t ab = Pair(a, b);
  NetPtr net(BuildNetwork(3, {2}, {{0, b, 1}, {1, ab, 2}, {0, EPSILON, 2}}));
  // Stale labels: z is on no arc, and the pair is missing.
  free_alph(net->labels);
  net->labels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(z, net->labels);
  sigma_add_to(a, net->labels);
  net->arity = 1;
  label_check(net.get());
  std::vector<uint32_t> listed(net->labels->items, net->labels->items + net->labels->len);
  std::vector<uint32_t> expected{b, ab};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(net->arity, 2);
  ASSERT_EQ(warnings_seen.size(), 1u);  // the pair's id is above z's
  EXPECT_EQ(warnings_seen[0].rfind("label_check: Unaccounted label (", 0), 0u) << warnings_seen[0];
  EXPECT_TRUE(sigma_member(net->labels, ab));
}

TEST_F(TraversalTest, DistinctArcLabels) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NetPtr net(BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, b, 1}, {1, a, 1}, {1, a, 2}}));
  STATE *first = net->start;
  STATE *second = first->arcs->destination;
  EXPECT_EQ(distinct_arc_labels_p(net.get(), first->arcs), 1);
  EXPECT_EQ(distinct_arc_labels_p(net.get(), second->arcs), 0);
  EXPECT_EQ(label_in_arcs_p(first, b), 1);
  EXPECT_EQ(label_in_arcs_p(second, b), 0);
}

// Every walk of this module on a path of a million states.
TEST_F(TraversalTest, MillionStateChains) {
  const uint32_t a = Sym("a");
  NetPtr chain(Chain(kMillion, a));
  EXPECT_EQ(extreme_string_size(chain->start, UPPER, 0, 0, 0), kMillion);
  clear_all_marks(chain.get());
  EXPECT_EQ(mark_extreme_string(chain->start, UPPER, 0, 0, 1), kMillion);
  EXPECT_EQ(arc_mark(chain->start->arcs), 1);
  clear_all_marks(chain.get());
  EXPECT_EQ(linearbounded_p(UPPER, chain.get()), 1);
  EXPECT_EQ(start_loops_p(chain.get()), 0);

  NetPtr epsilons(Chain(kMillion, EPSILON));
  EXPECT_EQ(linearbounded_p(UPPER, epsilons.get()), 1);
  NetPtr epsilons2(copy_fsm(epsilons.get()));
  // Close the chain into an EPSILON loop: found from the start.
  STATE *last = epsilons2->states;
  while (!final_state_p(last)) last = last->next;
  append_arc_to_state(make_arc(EPSILON, epsilons2->start, epsilons2.get()), last, epsilons2.get());
  EXPECT_EQ(linearbounded_p(LOWER, epsilons2.get()), 0);
}

}  // namespace
