// Epsilon removal gives exactly the network of the plain algorithm (every
// state entered by a symbol walks its own EPSILON closure, one state after
// the other in list order): same states in the same order, same arcs in
// the same order, same finality, marks and flags. Checked arc for arc
// against a copy of that algorithm kept here, on random networks full of
// EPSILON chains and cycles; and chains and cycles of a million states,
// each also entered by a symbol, finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "calculus/prune.h"
#include "core/containers.h"
#include "core/copy.h"
#include "core/network.h"
#include "core/traversal.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;

constexpr int kMillion = 1000000;

// The plain algorithm, in place, for networks of plain arc lists. Each
// state entered by a symbol (or the start state) that has an EPSILON arc,
// in list order: walk its EPSILON closure depth first in arc order (as the
// network is then, states rebuilt before included), copy each distinct
// (destination, label, user word) once onto its destination's list, gather
// the lists of the destinations in the order they are first met, make the
// state final if its closure holds a final state, and give it the gathered
// arcs. Then drop the states the start state cannot reach. Returns the
// flag word the network should then have (the network's own word is left
// as it is).
NET_FLAGS reference_epsilon_remove(NETWORK *net) {
  NET_FLAGS flags = net->flags;
  if (flags & NET_EPSILON_FREE) return flags;
  if (flags & NET_VISIT_MARKS_DIRTY)
    for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
  flags |= NET_VISIT_MARKS_DIRTY;
  bool has_epsilon = false;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) == EPSILON)
        has_epsilon = true;
      else
        set_state_visit_mark(arc->destination, 2);
    }
  if (!has_epsilon) return flags | NET_EPSILON_FREE;
  flags &= ~NET_PATH_INDEXED;
  set_state_visit_mark(net->start, 2);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state_visit_mark(state) != 2) continue;
    bool own_epsilon = false;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) own_epsilon |= arc_label(arc) == EPSILON;
    if (!own_epsilon) continue;
    // The closure walk: the non-EPSILON arcs met, in order.
    std::vector<ARC *> met;
    std::set<STATE *> closure{state};
    std::vector<ARC *> resume;
    bool final = false;
    for (ARC *arc = state->arcs;;) {
      if (arc == nullptr) {
        if (resume.empty()) break;
        arc = resume.back();
        resume.pop_back();
      } else if (arc_label(arc) != EPSILON) {
        met.push_back(arc);
        arc = arc->next;
      } else if (closure.insert(arc->destination).second) {
        resume.push_back(arc->next);
        arc = arc->destination->arcs;
      } else {
        arc = arc->next;
      }
    }
    for (STATE *member : closure) final |= final_state_p(member) != 0;
    std::set<std::tuple<STATE *, uint32_t, void *>> copied;
    std::unordered_map<STATE *, std::vector<ARC *>> into;
    for (ARC *arc : met) {
      void *user = big_arc_p(arc) ? arc_user_pointer(arc) : nullptr;
      if (copied.emplace(arc->destination, arc_label(arc), user).second)
        into[arc->destination].push_back(copy_arc(arc, net));
    }
    std::vector<ARC *> gathered;
    for (ARC *arc : met) {
      auto found = into.find(arc->destination);
      if (found == into.end()) continue;
      gathered.insert(gathered.end(), found->second.begin(), found->second.end());
      into.erase(found);
    }
    for (size_t i = 0; i < gathered.size(); i++)
      gathered[i]->next = i + 1 < gathered.size() ? gathered[i + 1] : nullptr;
    free_state_arcs(state, net);
    state->flags &= ~STATE_DETERMINISTIC;
    if (final) state->flags |= STATE_FINAL;
    state->arcs = gathered.empty() ? nullptr : gathered[0];
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 1);
  STACK *stack = create_stack("States to connect");
  mark_reachable_states(stack, net->start, 0);
  free_stack(stack);
  delete_states_failing(net, unmarked_state_p);
  // Freeing the old arcs withdrew what it may break; the rest is as above.
  const NET_FLAGS withdrawn = NET_PRUNED | NET_MINIMIZED | NET_COMPLETED | NET_PATH_INDEXED;
  return (((flags & ~withdrawn) | (net->flags & withdrawn)) & ~(NET_VISIT_MARKS_DIRTY | NET_DETERMINISTIC | NET_MINIMIZED)) |
         NET_EPSILON_FREE;
}

// Success when the two networks are the same arc for arc: counts, flags,
// start state, and state by state in list order the flag word (finality,
// deterministic mark, visit mark), the client word and the arcs in order
// (label word, destination by list position, user word of a big arc).
testing::AssertionResult SameStructure(const NETWORK *got, const NETWORK *want, NET_FLAGS want_flags) {
  if (got->num_states != want->num_states || got->num_arcs != want->num_arcs)
    return testing::AssertionFailure() << got->num_states << "/" << got->num_arcs << " states/arcs, want "
                                       << want->num_states << "/" << want->num_arcs;
  if (got->flags != want_flags)
    return testing::AssertionFailure() << "net flags " << got->flags << " want " << want_flags;
  const oracle::StateIndex a(got), b(want);
  if (a.states.size() != b.states.size()) return testing::AssertionFailure() << "listed states differ";
  if (a.number.at(got->start) != b.number.at(want->start)) return testing::AssertionFailure() << "start state";
  for (size_t i = 0; i < a.states.size(); i++) {
    const STATE *x = a.states[i], *y = b.states[i];
    if (x->flags != y->flags)
      return testing::AssertionFailure() << "state " << i << " flags " << x->flags << " want " << y->flags;
    if (x->client != nullptr) return testing::AssertionFailure() << "state " << i << " keeps a client word";
    const ARC *p = x->arcs, *q = y->arcs;
    for (int k = 0; p != nullptr && q != nullptr; p = p->next, q = q->next, k++) {
      if (p->label_word != q->label_word || a.number.at(p->destination) != b.number.at(q->destination) ||
          (big_arc_p(p) && arc_user_pointer(p) != arc_user_pointer(q)))
        return testing::AssertionFailure() << "state " << i << " arc " << k << ": label " << arc_label(p) << " to "
                                           << a.number.at(p->destination) << ", want label " << arc_label(q)
                                           << " to " << b.number.at(q->destination);
    }
    if (p != nullptr || q != nullptr) return testing::AssertionFailure() << "state " << i << " arc count";
  }
  return testing::AssertionSuccess();
}

class EpsilonRemoveTest : public label_test::LabelTest {
 protected:
  // Removes the EPSILON arcs of one network that make() builds with the
  // library and of another that it builds with the reference; the two
  // must agree arc for arc (and keep the relation, when asked).
  template <typename Make>
  static void ExpectSameAsReference(Make make, bool check_relation) {
    NetPtr got(make()), want(make());
    ASSERT_TRUE(SameStructure(got.get(), want.get(), want->flags));
    epsilon_remove_fsm(got.get(), 0);
    const NET_FLAGS want_flags = reference_epsilon_remove(want.get());
    EXPECT_TRUE(SameStructure(got.get(), want.get(), want_flags));
    EXPECT_TRUE(oracle::ClaimsHold(got.get()));
    if (check_relation) {
      NetPtr original(make());
      EXPECT_TRUE(oracle::SameLanguage(got.get(), original.get(), 4));
    }
  }
};

// Random EPSILON structure: a few chains over shuffled states, some closed
// into cycles, some run both ways, stray EPSILON arcs; symbol arcs into
// most states (so that most need their own closure), often with equal
// labels and destinations (so that copies are deduplicated), some of them
// big arcs with user words.
NETWORK *EpsilonTangle(std::mt19937 &random, const std::vector<uint32_t> &labels, uint32_t big_label, int states) {
  std::vector<oracle::ArcDef> arcs;
  std::vector<int> order(static_cast<size_t>(states));
  for (int i = 0; i < states; i++) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  auto any = [&]() { return static_cast<int>(random() % static_cast<unsigned>(states)); };
  int from = 0;
  while (from < states) {
    const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(states - from));
    const bool cycle = chance(50), both_ways = chance(20);
    for (int i = from; i + 1 < from + length; i++) {
      arcs.push_back({order[static_cast<size_t>(i)], EPSILON, order[static_cast<size_t>(i + 1)]});
      if (both_ways) arcs.push_back({order[static_cast<size_t>(i + 1)], EPSILON, order[static_cast<size_t>(i)]});
    }
    if (cycle && length > 1)
      arcs.push_back({order[static_cast<size_t>(from + length - 1)], EPSILON, order[static_cast<size_t>(from)]});
    from += length;
  }
  const int stray = static_cast<int>(random() % static_cast<unsigned>(states + 1));
  for (int i = 0; i < stray; i++) arcs.push_back({any(), EPSILON, any()});
  const int pool = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(states, 3)));  // few destinations
  for (int to = 0; to < states; to++) {
    if (chance(75)) arcs.push_back({any(), labels[random() % labels.size()], to});
    if (chance(60)) arcs.push_back({to, labels[random() % labels.size()], static_cast<int>(random() % pool)});
  }
  // Arcs are shuffled, so that EPSILON and symbol arcs interleave.
  std::shuffle(arcs.begin(), arcs.end(), random);
  std::vector<int> finals;
  for (int i = 0; i < states; i++)
    if (chance(15)) finals.push_back(i);
  std::vector<oracle::ArcDef> distinct;  // no EPSILON loop, no arc twice
  std::set<std::tuple<int, uint32_t, int>> present;
  for (const oracle::ArcDef &arc : arcs)
    if ((arc.from != arc.to || arc.label != EPSILON) && present.emplace(arc.from, arc.label, arc.to).second)
      distinct.push_back(arc);
  NETWORK *net = oracle::BuildNetwork(states, finals, distinct);
  // A few big arcs with the label big_label, at most one per state (so no
  // state claims determinism falsely), some differing only in the user
  // word from others into the same destination.
  oracle::StateIndex index(net);
  std::set<const STATE *> has_big;
  const int big = static_cast<int>(random() % 5);
  for (int i = 0; i < big; i++) {
    auto *state = const_cast<STATE *>(index.states[random() % index.states.size()]);
    auto *to = const_cast<STATE *>(index.states[random() % static_cast<unsigned>(pool)]);
    if (has_big.insert(state).second)
      add_arc_unless_present(big_label, state, net, to, reinterpret_cast<void *>(uintptr_t{1} + random() % 2), 1);
  }
  oracle::FillAlphabets(net);  // add_arc_unless_present leaves them to its caller
  return net;
}

TEST_F(EpsilonRemoveTest, RandomNetworksMatchTheReferenceArcForArc) {
  const std::vector<uint32_t> symbols = oracle::MakeLabels(3);
  const std::vector<uint32_t> with_pairs = oracle::MakeLabels(2, 2);
  // Many labels into few destinations: closures with a dozen distinct
  // arcs into one state.
  const std::vector<uint32_t> many = oracle::MakeLabels(14);
  const std::vector<uint32_t> *label_sets[] = {&symbols, &with_pairs, &many};
  const uint32_t big_label = Sym("u");
  std::mt19937 random(20250117);
  for (int i = 0; i < 300; i++) {
    SCOPED_TRACE(testing::Message() << "tangle #" << i);
    const uint32_t seed = random();
    const int states = 2 + static_cast<int>(random() % 40);
    const std::vector<uint32_t> &labels = *label_sets[i % 3];
    ExpectSameAsReference(
        [&] {
          std::mt19937 again(seed);
          return EpsilonTangle(again, labels, big_label, states);
        },
        i % 10 == 0 && i % 3 != 2);  // the relation over few labels
  }
  const oracle::RandomShape shapes[] = {{12, 30, 0.5, 0.2}, {30, 80, 0.7, 0.1}, {40, 60, 0.9, 0.1}};
  for (const oracle::RandomShape &shape : shapes)
    for (int i = 0; i < 100; i++) {
      SCOPED_TRACE(testing::Message() << "random " << shape.states << "/" << shape.arcs << " #" << i);
      const uint32_t seed = random();
      ExpectSameAsReference(
          [&] {
            std::mt19937 again(seed);
            return oracle::RandomSizedNetwork(again, symbols, shape);
          },
          i % 10 == 0);
    }
}

// A hub with an arc "a" into each of n chain states; each chain state has an
// EPSILON arc to the next (the last to the first when cycle is set) and an
// arc "b" back to the hub; the chain's last state is final. Listed hub
// first, then the chain head first (or tail first). Built with
// append_arc_to_state, which keeps the network's claims honest.
NETWORK *EnteredChain(int count, bool cycle, bool head_first, uint32_t a, uint32_t b) {
  NETWORK *net = make_bare_network();
  std::vector<STATE *> chain(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) chain[static_cast<size_t>(head_first ? count - 1 - i : i)] = make_state(nullptr, net);
  STATE *hub = make_state(nullptr, net);
  net->start = hub;
  chain.back()->flags |= STATE_FINAL;
  ARC_INDEX index = {};  // the hub's list grows to a million arcs
  for (STATE *state : chain) append_arc_indexed(&index, make_arc(a, state, net), hub, net);
  release_arc_index(&index);
  for (int i = 0; i < count; i++) {
    STATE *state = chain[static_cast<size_t>(i)];
    if (i + 1 < count || cycle)
      append_arc_to_state(make_arc(EPSILON, chain[static_cast<size_t>((i + 1) % count)], net), state, net);
    append_arc_to_state(make_arc(b, hub, net), state, net);
  }
  oracle::FillAlphabets(net);
  return net;
}

TEST_F(EpsilonRemoveTest, EnteredChainsAndCyclesMatchTheReference) {
  const uint32_t a = Sym("a"), b = Sym("b");
  for (bool cycle : {false, true})
    for (bool head_first : {false, true}) {
      SCOPED_TRACE(testing::Message() << (cycle ? "cycle" : "chain") << (head_first ? " head first" : " tail first"));
      ExpectSameAsReference([&] { return EnteredChain(2000, cycle, head_first, a, b); }, false);
    }
}

// Which arcs a state gets, and in which order, follows from rebuilding the
// states in list order: a state rebuilt before another is walked through
// with its new arcs. Here A and B form an EPSILON cycle, each entered by a
// symbol; A has an arc x, B an arc y (to different states); the start
// state reaches the cycle through A. Walked afresh, A meets y before x (A,
// B, back in A) and B meets x before y. The one listed first walks afresh;
// the other walks into it rebuilt and takes its order, and so does the
// start state.
TEST_F(EpsilonRemoveTest, ArcOrderFollowsTheListOrder) {
  const uint32_t a = Sym("a"), x = Sym("x"), y = Sym("y");
  // BuildNetwork lists the states last made first: 4, 3, 2, 1, 0.
  struct Case {
    int state_a, state_b;
    std::vector<uint32_t> order;  // of every rebuilt state
  } cases[] = {{1, 2, {x, y}}, {2, 1, {y, x}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "A is state " << c.state_a);
    // add_arc_to_state puts each arc first: the EPSILON arcs lead the lists.
    const std::vector<oracle::ArcDef> arcs = {{0, EPSILON, c.state_a}, {c.state_a, x, 3},
                                              {c.state_a, EPSILON, c.state_b}, {c.state_b, y, 4},
                                              {c.state_b, EPSILON, c.state_a}, {3, a, c.state_a},
                                              {4, a, c.state_b}};
    NetPtr net(oracle::BuildNetwork(5, {3, 4}, arcs));
    epsilon_remove_fsm(net.get(), 0);
    const oracle::StateIndex index(net.get());
    ASSERT_EQ(index.states.size(), 5u);
    for (size_t position : {2, 3, 4}) {  // states 2, 1 and 0
      std::vector<uint32_t> labels;
      for (const ARC *arc = index.states[position]->arcs; arc != nullptr; arc = arc->next)
        labels.push_back(arc_label(arc));
      EXPECT_EQ(labels, c.order) << "state " << 4 - position;
    }
  }
}

TEST_F(EpsilonRemoveTest, MillionStateChainsAndCyclesEnteredBySymbols) {
  const uint32_t a = Sym("a"), b = Sym("b");
  for (bool cycle : {false, true}) {
    SCOPED_TRACE(cycle ? "cycle" : "chain");
    NetPtr net(EnteredChain(kMillion, cycle, true, a, b));
    epsilon_remove_fsm(net.get(), 0);
    // Every chain state keeps one arc b to the hub and is final (its
    // closure reaches the final last state); the hub keeps its arcs.
    EXPECT_EQ(net->num_states, kMillion + 1);
    EXPECT_EQ(net->num_arcs, 2 * kMillion);
    EXPECT_TRUE(net->flags & NET_EPSILON_FREE);
    for (const STATE *state = net->states; state != nullptr; state = state->next) {
      if (state == net->start) continue;
      ASSERT_TRUE(final_state_p(state));
      ASSERT_NE(state->arcs, nullptr);
      ASSERT_EQ(state->arcs->next, nullptr);
      ASSERT_EQ(arc_label(state->arcs), b);
      ASSERT_EQ(state->arcs->destination, net->start);
    }
  }
}

}  // namespace
