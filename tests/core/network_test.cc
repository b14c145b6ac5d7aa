#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/copy.h"
#include "core/heap.h"
#include "core/internal/arc_index.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "core/vector_state.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"

namespace {

using text_test::errors_seen;

HEAP *HeapNamed(const char *name) {
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, name) == 0) return heap;
  return nullptr;
}

// Cells in use in the record heaps: freeing a network gives back exactly
// what making it took.
struct LiveCells {
  int64_t networks, states, arcs, big_arcs, alphabets, arc_vectors;
  static LiveCells Now() {
    auto live = [](const char *name) {
      HEAP *heap = HeapNamed(name);
      return heap != nullptr ? heap->live : 0;
    };
    return {live("Networks"), live("States"), live("Arcs"), live("Big Arcs"), live("Alphabets"), live("Arc vectors")};
  }
  bool operator==(const LiveCells &) const = default;
};

std::ostream &operator<<(std::ostream &out, const LiveCells &c) {
  return out << "{networks " << c.networks << ", states " << c.states << ", arcs " << c.arcs << ", big arcs "
             << c.big_arcs << ", alphabets " << c.alphabets << ", arc vectors " << c.arc_vectors << "}";
}

std::vector<uint32_t> ArcLabels(const STATE *state) {
  std::vector<uint32_t> out;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) out.push_back(arc_label(arc));
  return out;
}

int ListLength(const STATE *state) {
  int n = 0;
  for (; state != nullptr; state = state->next) n++;
  return n;
}

// Recomputes what the stored counts and flags claim of a network with
// standard storage and checks that no claim is false.
void CheckClaims(const NETWORK *net) {
  int states = 0, arcs = 0;
  bool has_epsilon = false, has_self_loop = false;
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    states++;
    bool deterministic = true;
    std::vector<uint32_t> seen;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      const uint32_t label = arc_label(arc);
      has_epsilon |= label == EPSILON;
      has_self_loop |= arc->destination == state;
      deterministic &= label != EPSILON && std::find(seen.begin(), seen.end(), label) == seen.end();
      seen.push_back(label);
      EXPECT_LE(id_to_label(label)->arity, net->arity);
    }
    EXPECT_TRUE(deterministic || !(state->flags & STATE_DETERMINISTIC)) << "state marked deterministic is not";
    EXPECT_TRUE(deterministic || !(net->flags & NET_DETERMINISTIC)) << "network marked deterministic is not";
  }
  EXPECT_EQ(states, net->num_states);
  EXPECT_EQ(arcs, net->num_arcs);
  EXPECT_FALSE(has_epsilon && (net->flags & NET_EPSILON_FREE));
  EXPECT_FALSE(has_self_loop && (net->flags & NET_LOOP_FREE));
}

class NetworkTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    init_network_heaps();
    baseline_ = LiveCells::Now();
    a_ = Sym("a");
    b_ = Sym("b");
    c_ = Sym("c");
  }
  void TearDown() override {
    EXPECT_EQ(LiveCells::Now(), baseline_) << "cells left in use";
    fsm_settings.verbose = 0;
    LabelTest::TearDown();
  }
  LiveCells baseline_;
  uint32_t a_ = 0, b_ = 0, c_ = 0;
};

// ---------------------------------------------------------------------
// Constructors

TEST_F(NetworkTest, ConstructorShapes) {
  const uint32_t ab = Pair(a_, b_), other_a = Pair(OTHER, a_), other_eps = Pair(OTHER, EPSILON);
  // A symbol far up the id range (its sigma is kept in label form).
  uint32_t far = NO_LABEL;
  for (int i = 0; i < 1100; i++) far = Sym(("far" + std::to_string(i)).c_str());
  ASSERT_GE(far, 1024u);
  const uint32_t other_far = Pair(OTHER, far);
  struct Case {
    const char *name;
    NETWORK *net;
    int states, arcs, arity;
    bool start_final;
    std::vector<uint32_t> labels, sigma, start_arcs;
  } cases[] = {
      {"null", null_fsm(), 1, 0, 1, false, {}, {}, {}},
      {"epsilon", label_fsm(EPSILON), 1, 0, 1, true, {}, {}, {}},
      {"a:b", label_fsm(ab), 2, 1, 2, false, {ab}, {a_, b_}, {ab}},
      {"?:a", label_fsm(other_a), 2, 2, 2, false, {other_a, a_}, {OTHER, a_}, {a_, other_a}},
      {"?:0", label_fsm(other_eps), 2, 1, 2, false, {other_eps}, {OTHER}, {other_eps}},
      {"far", label_fsm(far), 2, 1, 1, false, {far}, {far}, {far}},
      {"?:far", label_fsm(other_far), 2, 2, 2, false, {other_far, far}, {OTHER, far}, {far, other_far}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NETWORK *net = c.net;
    CheckClaims(net);
    EXPECT_EQ(net->num_states, c.states);
    EXPECT_EQ(net->num_arcs, c.arcs);
    EXPECT_EQ(net->arity, c.arity);
    EXPECT_EQ(final_state_p(net->start), c.start_final);
    EXPECT_EQ(AlphMembers(net->labels), c.labels);
    EXPECT_EQ(AlphMembers(net->sigma), c.sigma);
    EXPECT_EQ(ArcLabels(net->start), c.start_arcs);
    const NET_FLAGS expected = NET_IN_USE | NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_EPSILON_FREE |
                               NET_LOOP_FREE;
    EXPECT_EQ(net->flags, expected);
    EXPECT_EQ(net->defined_symbol, NO_LABEL);
    EXPECT_EQ(net->label_map, LABEL_MAP);
    for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
      EXPECT_TRUE(final_state_p(arc->destination));
    free_network(net);
  }
}

TEST_F(NetworkTest, AlphToFsm) {
  ALPH *alph = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(a_, alph);
  alph->len = 2;  // EPSILON listed too
  alph->items[1] = EPSILON;
  NETWORK *net = alph_to_fsm(alph);
  CheckClaims(net);
  EXPECT_TRUE(final_state_p(net->start));
  EXPECT_EQ(net->num_arcs, 1);
  EXPECT_EQ(ArcLabels(net->start), (std::vector<uint32_t>{a_}));
  EXPECT_EQ(AlphMembers(net->labels), (std::vector<uint32_t>{a_}));
  EXPECT_EQ(AlphMembers(net->sigma), (std::vector<uint32_t>{a_}));
  free_network(net);

  ALPH *abc = make_alph(ALPH_BINARY_FORM, 0);
  for (uint32_t id : {c_, a_, b_}) sigma_add_to(id, abc);
  net = alph_to_fsm(abc);
  EXPECT_FALSE(final_state_p(net->start));
  EXPECT_EQ(ArcLabels(net->start), (std::vector<uint32_t>{c_, b_, a_}));  // descending list positions
  free_network(net);

  ALPH *empty = make_alph(ALPH_BINARY_FORM, 0);
  net = alph_to_fsm(empty);  // the empty string
  EXPECT_EQ(net->num_states, 1);
  EXPECT_TRUE(final_state_p(net->start));
  free_network(net);
  net = alph_to_fsm(nullptr);
  EXPECT_EQ(ArcLabels(net->start), (std::vector<uint32_t>{OTHER}));
  free_network(net);
  for (ALPH *x : {alph, abc, empty}) free_alph(x);
}

// ---------------------------------------------------------------------
// Adding states and arcs

TEST_F(NetworkTest, AddArcToStateReportsStatesOutsideTheNetwork) {
  NETWORK *net = null_fsm();
  STATE *inside = add_state_to_net(net);
  NETWORK *other = null_fsm();
  STATE *outside = other->start;
  NETWORK *stateless = make_network();
  struct Case {
    NETWORK *net;
    STATE *from, *to;
    const char *error;
  } cases[] = {
      {net, inside, outside, "The dest state is not in the network."},
      {net, outside, inside, "The start state is not in the network."},
      {net, outside, outside, "The start and dest arguments are not in the network."},
      {stateless, inside, inside, "The start and dest arguments are not in the network."},
      {net, nullptr, inside, "Unexpected NULL argument in add_arc_to_state()."},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    EXPECT_EQ(add_arc_to_state(c.net, c.from, a_, c.to), nullptr);
    ASSERT_EQ(errors_seen.size(), 1u);
    EXPECT_EQ(errors_seen[0], c.error);
  }
  errors_seen.clear();
  EXPECT_EQ(add_arc_to_state(net, inside, 0xffffff, inside), nullptr);
  EXPECT_EQ(errors_seen.at(0), "16777215 is not a valid arc label.");
  EXPECT_EQ(add_state_to_net(nullptr), nullptr);
  EXPECT_EQ(errors_seen.at(1), "Unexpected NULL argument in add_state_to_net.");
  net->flags |= NET_HAS_ARC_VECTORS;
  EXPECT_EQ(add_arc_to_state(net, inside, a_, inside), nullptr);
  EXPECT_EQ(errors_seen.at(2), "Cannot do this operation on a vectorized network.");
  net->flags &= ~NET_HAS_ARC_VECTORS;
  EXPECT_EQ(net->num_arcs, 0);
  for (NETWORK *n : {net, other, stateless}) free_network(n);
}

TEST_F(NetworkTest, AddArcToStateAddsLabelsAndRefusesDuplicates) {
  fsm_settings.verbose = 0;  // (the refusals would be told on standard error)
  NETWORK *net = make_network();
  STATE *s0 = add_state_to_net(net), *s1 = add_state_to_net(net);
  const uint32_t ab = Pair(a_, b_);
  ARC *arc = add_arc_to_state(net, s0, ab, s1);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(s0->arcs, arc);
  EXPECT_EQ(add_arc_to_state(net, s0, ab, s1), nullptr);  // the same arc again
  EXPECT_EQ(add_arc_to_state(net, s1, EPSILON, s1), nullptr);  // an EPSILON loop
  ASSERT_NE(add_arc_to_state(net, s0, c_, s0), nullptr);
  EXPECT_TRUE(errors_seen.empty());
  EXPECT_EQ(AlphMembers(net->labels), (std::vector<uint32_t>{ab, c_}));
  EXPECT_EQ(AlphMembers(net->sigma), (std::vector<uint32_t>{a_, b_, c_}));
  EXPECT_EQ(net->arity, 2);
  EXPECT_EQ(net->num_arcs, 2);
  CheckClaims(net);
  free_network(net);
}

// States put into the list by other code are found; states taken out are not.
TEST_F(NetworkTest, MembershipFollowsTheStateList) {
  NETWORK *net = null_fsm();
  STATE *start = net->start;
  STATE *front = alloc_state();  // linked by hand at the front
  front->next = net->states;
  net->states = front;
  net->num_states++;
  EXPECT_NE(add_arc_to_state(net, start, a_, front), nullptr);
  STATE *back = alloc_state();  // and at the end
  STATE *tail = net->states;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = back;
  net->num_states++;
  EXPECT_NE(add_arc_to_state(net, back, b_, start), nullptr);
  NETWORK *donor = null_fsm();  // a whole list spliced in
  STATE *spliced = donor->start;
  back->next = donor->states;
  net->num_states += donor->num_states;
  donor->states = donor->start = nullptr;
  donor->num_states = 0;
  EXPECT_NE(add_arc_to_state(net, spliced, c_, start), nullptr);
  // Unlinked by hand but still alive.
  back->next = nullptr;
  net->num_states--;
  EXPECT_EQ(add_arc_to_state(net, spliced, a_, start), nullptr);
  EXPECT_EQ(errors_seen.at(0), "The start state is not in the network.");
  free_state_arcs(spliced, net);
  free_state(spliced);
  // Deleted through the module.
  static STATE *doomed;
  doomed = add_state_to_net(net);
  EXPECT_NE(add_arc_to_state(net, doomed, a_, doomed), nullptr);
  delete_states_failing(net, [](STATE *state) { return state != doomed ? 1 : 0; });
  EXPECT_EQ(net->num_states, ListLength(net->states));
  EXPECT_EQ(add_arc_to_state(net, doomed, a_, start), nullptr);  // a freed cell
  EXPECT_EQ(errors_seen.at(1), "The start state is not in the network.");
  STATE *fresh = add_state_to_net(net);  // may reuse the doomed cell
  EXPECT_NE(add_arc_to_state(net, fresh, b_, start), nullptr);
  CheckClaims(net);
  free_network(net);
  free_network(donor);
}

// The flags after appending or adding one arc to the start state of
// null_fsm with states added: deterministic, epsilon-free and loop-free,
// no longer pruned or minimized (the new states are useless).
TEST_F(NetworkTest, FlagUpkeepOfAppendAndAdd) {
  enum Dest { kOther, kSame, kSelf, kBusy };
  struct Case {
    const char *name;
    uint32_t existing;  // label of an arc already there, to the target state; NO_LABEL for none
    uint32_t label;
    Dest dest;          // kBusy: a new state that has an arc of its own
    bool append_only;   // add_arc_unless_present refuses this one as a duplicate
    bool kept;          // the arc is in the list afterwards
    bool state_det, net_det, epsilon_free, loop_free;
  };
  const uint32_t ab = Pair(a_, b_);
  const Case cases[] = {
      {"new label", b_, a_, kOther, false, true, true, true, true, true},
      {"repeated label", a_, a_, kOther, false, true, false, false, true, true},
      {"repeated label and destination", a_, a_, kSame, true, true, false, false, true, true},
      {"epsilon", b_, EPSILON, kOther, false, true, false, false, false, true},
      {"epsilon loop", b_, EPSILON, kSelf, false, false, true, true, true, true},
      {"self loop", b_, a_, kSelf, false, true, true, true, true, false},
      {"into a state with arcs", b_, a_, kBusy, false, true, true, true, true, false},
      {"pair", NO_LABEL, ab, kOther, false, true, true, true, true, true},
  };
  for (int add = 0; add < 2; add++) {
    for (const Case &c : cases) {
      if (add && c.append_only) continue;
      SCOPED_TRACE(std::string(add ? "add_arc_unless_present: " : "append_arc_to_state: ") + c.name);
      NETWORK *net = null_fsm();
      STATE *target = add_state_to_net(net), *state = net->start;
      EXPECT_EQ(net->flags & (NET_PRUNED | NET_MINIMIZED), 0u);
      if (c.existing != NO_LABEL) append_arc_to_state(make_arc(c.existing, target, net), state, net);
      STATE *dest = c.dest == kSelf ? state : c.dest == kSame ? target : add_state_to_net(net);
      if (c.dest == kBusy) append_arc_to_state(make_arc(c_, target, net), dest, net);
      ASSERT_TRUE(net->flags & NET_LOOP_FREE);
      const int arcs_before = net->num_arcs;
      if (add)
        EXPECT_EQ(add_arc_unless_present(c.label, state, net, dest, nullptr, 0) != nullptr, c.kept);
      else
        append_arc_to_state(make_arc(c.label, dest, net), state, net);
      EXPECT_EQ(net->num_arcs, arcs_before + (c.kept ? 1 : 0));
      EXPECT_EQ(ArcLabels(state).size(), (c.existing != NO_LABEL ? 1u : 0u) + (c.kept ? 1u : 0u));
      EXPECT_EQ((state->flags & STATE_DETERMINISTIC) != 0, c.state_det);
      EXPECT_EQ((net->flags & NET_DETERMINISTIC) != 0, c.net_det);
      EXPECT_EQ(net->flags & (NET_PRUNED | NET_MINIMIZED), 0u);
      EXPECT_EQ((net->flags & NET_EPSILON_FREE) != 0, c.epsilon_free);
      EXPECT_EQ((net->flags & NET_LOOP_FREE) != 0, c.loop_free);
      EXPECT_EQ(net->arity, c.label == ab ? 2 : 1);
      CheckClaims(net);
      free_network(net);
    }
  }
}

// What each builder withdraws, and what it provably keeps.
TEST_F(NetworkTest, BuildersWithdrawTheClaimsTheyMayBreak) {
  const NET_FLAGS kNull = NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_EPSILON_FREE | NET_LOOP_FREE;
  const NET_FLAGS kClaims = kNull | NET_COMPLETED | NET_SORTED_STATES | NET_ARCS_SORTED | NET_PATH_INDEXED |
                            NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_UPPER_SEQUENTIALIZED |
                            NET_LOWER_SEQUENTIALIZED;
  // A lone non-final start state is pruned without arcs, not with a loop.
  NETWORK *net = null_fsm();
  EXPECT_EQ(net->flags & kClaims, kNull);
  ASSERT_NE(add_arc_to_state(net, net->start, a_, net->start), nullptr);
  EXPECT_EQ(net->flags & kClaims, NET_DETERMINISTIC | NET_EPSILON_FREE);
  free_network(net);
  // A lone final start state stays pruned with a loop.
  net = null_fsm();
  net->start->flags |= STATE_FINAL;
  ASSERT_NE(add_arc_to_state(net, net->start, a_, net->start), nullptr);
  EXPECT_EQ(net->flags & kClaims, NET_DETERMINISTIC | NET_PRUNED | NET_EPSILON_FREE);
  free_network(net);

  // A two-state cycle closes through a state with arcs.
  net = null_fsm();
  STATE *s1 = add_state_to_net(net);
  EXPECT_EQ(net->flags & kClaims, NET_DETERMINISTIC | NET_EPSILON_FREE | NET_LOOP_FREE);
  ASSERT_NE(add_arc_to_state(net, s1, a_, net->start), nullptr);  // the start has no arcs yet
  EXPECT_TRUE(net->flags & NET_LOOP_FREE);
  ASSERT_NE(add_arc_to_state(net, net->start, b_, s1), nullptr);
  EXPECT_FALSE(net->flags & NET_LOOP_FREE);
  CheckClaims(net);
  free_network(net);

  // make_state with a list: a list of two arcs (or an EPSILON arc) is not
  // known to be deterministic; the new state closes no cycle.
  net = null_fsm();
  STATE *to = add_state_to_net(net);
  ARC *list = make_arc(a_, to, net);
  list->next = make_arc(b_, to, net);
  STATE *two = make_state(list, net);
  EXPECT_FALSE(two->flags & STATE_DETERMINISTIC);
  EXPECT_EQ(net->flags & kClaims, NET_EPSILON_FREE | NET_LOOP_FREE);
  STATE *eps = make_state(make_arc(EPSILON, to, net), net);
  EXPECT_FALSE(eps->flags & STATE_DETERMINISTIC);
  EXPECT_EQ(net->flags & kClaims, NET_LOOP_FREE);
  CheckClaims(net);
  free_network(net);

  // Removing arcs or states: the network may no longer be pruned or minimal.
  net = label_fsm(a_);
  EXPECT_EQ(net->flags & kClaims, kNull);
  free_state_arcs(net->start, net);
  EXPECT_EQ(net->flags & kClaims, NET_DETERMINISTIC | NET_EPSILON_FREE | NET_LOOP_FREE);
  free_network(net);
  // copy_state: a second start-like state, not reached by anything.
  net = label_fsm(a_);
  STATE *copy = copy_state(net, net->start);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(net->flags & kClaims, NET_DETERMINISTIC | NET_EPSILON_FREE | NET_LOOP_FREE);
  CheckClaims(net);
  free_network(net);
}

// A reference of the operations as they are defined, walking the lists.
// The claims the reference network would keep go into *claims.
void WalkingAppend(ARC *arc, STATE *state, NETWORK *net, NET_FLAGS *claims) {
  const uint32_t label = arc_label(arc);
  if (label == EPSILON) {
    if (arc->destination == state) {
      net->num_arcs--;
      free_arc(arc);
      return;
    }
    state->flags &= ~STATE_DETERMINISTIC;
    *claims &= ~(NET_DETERMINISTIC | NET_EPSILON_FREE);
  }
  if (id_to_label(label)->arity > net->arity) net->arity = id_to_label(label)->arity;
  if (state->arcs == nullptr) {
    state->arcs = arc;
    return;
  }
  ARC *last = state->arcs;
  for (;;) {
    if (arc_label(last) == label) {
      state->flags &= ~STATE_DETERMINISTIC;
      *claims &= ~NET_DETERMINISTIC;
    }
    if (last->next == nullptr) break;
    last = last->next;
  }
  last->next = arc;
}

void WalkingAdd(uint32_t label, STATE *state, NETWORK *net, STATE *destination, NET_FLAGS *claims) {
  if (label == EPSILON && destination == state) return;
  bool label_there = false;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
    if (arc_label(arc) == label && arc->destination == destination) return;
    label_there |= arc_label(arc) == label;
  }
  if (label == EPSILON) *claims &= ~NET_EPSILON_FREE;
  if (label == EPSILON || label_there) {
    state->flags &= ~STATE_DETERMINISTIC;
    *claims &= ~NET_DETERMINISTIC;
  }
  if (id_to_label(label)->arity > net->arity) net->arity = id_to_label(label)->arity;
  ARC *arc = make_arc(label, destination, net);
  arc->next = state->arcs;
  state->arcs = arc;
}

// Appending and adding through an arc-list index give exactly what the
// walks give, over random mixes of appends, adds, frees and lists edited
// by hand (which the holder tells the index of), on a few states with long
// lists and on more states than there are records.
TEST_F(NetworkTest, AppendAndAddMatchTheWalkOnRandomSequences) {
  // A few labels (lists soon repeat one), or many (long lists stay
  // deterministic for a while).
  const std::vector<uint32_t> few = {EPSILON, a_, b_, c_, Pair(a_, b_), Sym("d"), Sym("longer")};
  std::vector<uint32_t> many = {EPSILON, Pair(a_, b_)};
  for (int i = 0; i < 60; i++) {
    char name[16];
    snprintf(name, sizeof name, "m%d", i);
    many.push_back(Sym(name));
  }
  const NET_FLAGS kCompared = NET_DETERMINISTIC | NET_EPSILON_FREE;
  struct Run {
    int states, steps;
    unsigned seeds;
    const std::vector<uint32_t> *labels;
  };
  for (const Run run : {Run{5, 3000, 20, &few}, Run{4, 120, 200, &many}, Run{300, 20000, 3, &few}}) {
    const std::vector<uint32_t> &labels = *run.labels;
    const int n = run.states;
    for (unsigned seed = 1; seed <= run.seeds; seed++) {
      std::mt19937 random(seed);
      NETWORK *fast = null_fsm(), *slow = null_fsm();
      vantle::ArcIndex index;
      NET_FLAGS claims = slow->flags;
      std::vector<STATE *> fs{fast->start}, ss{slow->start};
      for (int i = 1; i < n; i++) {
        fs.push_back(add_state_to_net(fast));
        ss.push_back(add_state_to_net(slow));
      }
      auto index_of = [n](const std::vector<STATE *> &states, const STATE *state) {
        for (int i = 0; i < n; i++)
          if (states[i] == state) return i;
        return -1;
      };
      for (int step = 0; step < run.steps; step++) {
        // Runs of operations on one state are common.
        const int from = static_cast<int>(random() % 3 == 0 ? random() % n : step / 7 % n);
        const int to = static_cast<int>(random() % n);
        const uint32_t label = labels[random() % labels.size()];
        const unsigned op = random() % 40;
        if (op == 0 || op == 8 || op == 9 || op == 10) index.forget(fs[from]);
        if (op == 0) {
          free_state_arcs(fs[from], fast);
          free_state_arcs(ss[from], slow);
        } else if (op < 8) {
          index.add(label, fs[from], fast, fs[to]);
          WalkingAdd(label, ss[from], slow, ss[to], &claims);
        } else if (op == 8 && fs[from]->arcs != nullptr && fs[from]->arcs->next != nullptr) {
          // The last arc unlinked by hand and freed.
          for (STATE *state : {fs[from], ss[from]}) {
            NETWORK *net = state == fs[from] ? fast : slow;
            ARC *before = state->arcs;
            while (before->next->next != nullptr) before = before->next;
            free_arc(before->next);
            before->next = nullptr;
            net->num_arcs--;
          }
        } else if (op == 9 && fs[from]->arcs != nullptr) {
          // The first arc unlinked by hand and freed.
          for (STATE *state : {fs[from], ss[from]}) {
            NETWORK *net = state == fs[from] ? fast : slow;
            ARC *first = state->arcs;
            state->arcs = first->next;
            free_arc(first);
            net->num_arcs--;
          }
        } else if (op == 10 && fs[from]->arcs != nullptr && fs[from]->arcs->next != nullptr &&
                   fs[from]->arcs->next->next != nullptr) {
          // The second arc moved to the end by hand: the same arcs, a new tail.
          for (STATE *state : {fs[from], ss[from]}) {
            ARC *second = state->arcs->next, *last = second;
            while (last->next != nullptr) last = last->next;
            state->arcs->next = second->next;
            last->next = second;
            second->next = nullptr;
          }
        } else {
          index.append(make_arc(label, fs[to], fast), fs[from], fast);
          WalkingAppend(make_arc(label, ss[to], slow), ss[from], slow, &claims);
        }
        ASSERT_EQ(fast->flags & kCompared, claims & kCompared) << "seed " << seed << " step " << step;
        ASSERT_EQ(fast->arity, slow->arity);
        ASSERT_EQ(fast->num_arcs, slow->num_arcs);
        for (int i : {from, to}) {
          ASSERT_EQ(fs[i]->flags, ss[i]->flags) << "seed " << seed << " step " << step << " state " << i;
          ASSERT_EQ(ArcLabels(fs[i]), ArcLabels(ss[i])) << "seed " << seed << " step " << step << " state " << i;
          for (const ARC *x = fs[i]->arcs, *y = ss[i]->arcs; x != nullptr; x = x->next, y = y->next)
            ASSERT_EQ(index_of(fs, x->destination), index_of(ss, y->destination));
        }
      }
      for (int i = 0; i < n; i++) ASSERT_EQ(ArcLabels(fs[i]), ArcLabels(ss[i])) << "state " << i;
      CheckClaims(fast);
      free_network(fast);
      free_network(slow);
    }
  }
}

// A tail unlinked by hand and freed is forgotten, even when its cell comes
// back at once as the same arc of another state.
TEST_F(NetworkTest, AFreedTailIsForgotten) {
  NETWORK *net = null_fsm();
  STATE *x = add_state_to_net(net), *y = add_state_to_net(net), *to = add_state_to_net(net);
  for (int i = 0; i < 10; i++) append_arc_to_state(make_arc(a_, to, net), x, net);
  ARC *before = x->arcs;
  while (before->next->next != nullptr) before = before->next;
  ARC *tail = before->next;
  before->next = nullptr;
  free_arc(tail);
  net->num_arcs--;
  ARC *reused = make_arc(a_, to, net);
  append_arc_to_state(reused, y, net);
  append_arc_to_state(make_arc(b_, to, net), x, net);
  EXPECT_EQ(ArcLabels(x).size(), 10u);
  EXPECT_EQ(ArcLabels(x).back(), b_);
  EXPECT_EQ(ArcLabels(y), (std::vector<uint32_t>{a_}));
  CheckClaims(net);
  free_network(net);
}

// The in-place edits withdraw what the change can break and keep the
// rest: a relabel the claims about labels, a redirect those about the graph.
TEST_F(NetworkTest, InPlaceEditsWithdrawTheirClaims) {
  NETWORK *net = label_fsm(a_);
  const NET_FLAGS kept = NET_DETERMINISTIC | NET_EPSILON_FREE | NET_LOOP_FREE | NET_PRUNED;
  ASSERT_EQ(net->flags & kept, kept);
  relabel_arc(net, net->start, net->start->arcs, EPSILON);
  EXPECT_FALSE(net->flags & (NET_DETERMINISTIC | NET_EPSILON_FREE | NET_MINIMIZED));
  EXPECT_FALSE(net->start->flags & STATE_DETERMINISTIC);
  EXPECT_EQ(net->flags & (NET_LOOP_FREE | NET_PRUNED), NET_LOOP_FREE | NET_PRUNED);
  CheckClaims(net);
  free_network(net);

  net = label_fsm(a_);
  STATE *final = net->start->arcs->destination;
  append_arc_to_state(make_arc(b_, net->start, net), final, net);  // a cycle: no longer loop-free
  const NET_FLAGS before = net->flags;
  redirect_arc(net, net->start, net->start->arcs, net->start);
  EXPECT_FALSE(net->flags & (NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE));
  EXPECT_EQ(net->flags & (NET_DETERMINISTIC | NET_EPSILON_FREE), before & (NET_DETERMINISTIC | NET_EPSILON_FREE));
  CheckClaims(net);
  free_network(net);
}

// A list edited in the middle by hand: the plain builders see the edit,
// and an index that the holder told of it describes the list afresh.
TEST_F(NetworkTest, EditsInTheMiddleOfALongList) {
  for (const bool indexed : {false, true}) {
    NETWORK *net = null_fsm();
    vantle::ArcIndex index;
    STATE *to = add_state_to_net(net);
    const uint32_t labels[] = {a_, b_, c_, Sym("d"), Sym("e"), Sym("f"), Sym("g"), Sym("h"), Sym("i")};
    for (uint32_t label : labels) {
      if (indexed)
        index.append(make_arc(label, to, net), net->start, net);
      else
        append_arc_to_state(make_arc(label, to, net), net->start, net);
    }
    ASSERT_EQ(index.add(c_, net->start, net, to), nullptr);
    ASSERT_TRUE(net->start->flags & STATE_DETERMINISTIC);
    // An arc labelled j linked in after the first arc.
    const uint32_t j = Sym("j");
    ARC *middle = make_arc(j, to, net);
    middle->next = net->start->arcs->next;
    net->start->arcs->next = middle;
    index.forget(net->start);
    if (indexed) {
      EXPECT_EQ(index.add(j, net->start, net, to), nullptr);
      index.append(make_arc(j, to, net), net->start, net);
    } else {
      EXPECT_EQ(add_arc_unless_present(j, net->start, net, to, nullptr, 0), nullptr);
      append_arc_to_state(make_arc(j, to, net), net->start, net);
    }
    EXPECT_FALSE(net->start->flags & STATE_DETERMINISTIC);
    EXPECT_FALSE(net->flags & NET_DETERMINISTIC);
    CheckClaims(net);
    free_network(net);
  }
}

// One index over many long lists at once, filled in turns, so that its
// records grow and the oldest make room: every list keeps its arcs in
// order, finds its arcs, and loses determinism exactly where a label comes
// twice.
TEST_F(NetworkTest, AnIndexServesManyLongListsInTurn) {
  NETWORK *net = null_fsm();
  vantle::ArcIndex index;
  STATE *to = add_state_to_net(net);
  std::vector<STATE *> states;
  for (int i = 0; i < 400; i++) states.push_back(add_state_to_net(net));
  std::vector<uint32_t> labels;
  for (int j = 0; j < 12; j++) labels.push_back(Sym(std::string(1, static_cast<char>('a' + j)).c_str()));
  for (size_t j = 0; j < labels.size(); j++)
    for (size_t i = 0; i < states.size(); i++) {
      // States 7k take their first label again at the end.
      const uint32_t label = j + 1 == labels.size() && i % 7 == 0 ? labels[0] : labels[j];
      index.append(make_arc(label, to, net), states[i], net);
      if (j == 9) {
        ASSERT_EQ(index.add(labels[3], states[i], net, to), nullptr) << i;  // already there
      }
    }
  for (size_t i = 0; i < states.size(); i++) {
    size_t n = 0;
    for (ARC *arc = states[i]->arcs; arc != nullptr; arc = arc->next, n++) {
      ASSERT_LT(n, labels.size()) << i;
      EXPECT_EQ(arc_label(arc), n + 1 == labels.size() && i % 7 == 0 ? labels[0] : labels[n]) << i;
    }
    EXPECT_EQ(n, labels.size()) << i;
    EXPECT_EQ((states[i]->flags & STATE_DETERMINISTIC) == 0, i % 7 == 0) << i;
  }
  EXPECT_FALSE(net->flags & NET_DETERMINISTIC);
  CheckClaims(net);
  free_network(net);
}

// ---------------------------------------------------------------------
// Release

TEST_F(NetworkTest, FreeingTwiceFreesOnce) {
  NETWORK *net = label_fsm(a_);
  ASSERT_NE(add_networkname_prop("a", net), nullptr);  // freed with the network
  free_network(net);
  const LiveCells after_first = LiveCells::Now();
  EXPECT_EQ(after_first, baseline_);
  free_network(net);
  EXPECT_EQ(LiveCells::Now(), after_first);
  STATE *state = alloc_state();
  ARC *arc = make_arc(a_, state, nullptr);
  free_arc(arc);
  free_arc(arc);
  free_state(state);
  free_state(state);
  EXPECT_EQ(LiveCells::Now(), baseline_);
  NETWORK *kept = make_network();
  kept->flags |= NET_PEMBLOR_COMPRESSED;
  free_network(kept);
  EXPECT_EQ(text_test::warnings_seen.at(0), "free_network: Wrong file format. Cannot free network.");
  kept->flags &= ~NET_PEMBLOR_COMPRESSED;  // (release it after all, through its parts)
  free_network_parts(kept);
}

// A listener may remove itself while it is told: those installed after it
// are told all the same, of a release as of a change in place.
int told[3];
NETWORK_LISTENER hearers[3];
void TellFirst(NETWORK *) {
  told[0]++;
  remove_network_listener(&hearers[0]);
}
void TellSecond(NETWORK *) { told[1]++; }
void TellThird(NETWORK *) { told[2]++; }

TEST_F(NetworkTest, AListenerThatRemovesItselfSilencesNoOther) {
  const struct {
    const char *event;
    void (*NETWORK_LISTENER::*entry)(NETWORK *);
    void (*cause)(NETWORK *net);
  } cases[] = {
      {"freed", &NETWORK_LISTENER::network_freed, [](NETWORK *net) { free_network(net); }},
      {"changed", &NETWORK_LISTENER::network_changed,
       [](NETWORK *net) {
         network_about_to_change(net);
         free_network(net);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.event);
    std::fill(std::begin(told), std::end(told), 0);
    void (*const tell[3])(NETWORK *) = {TellFirst, TellSecond, TellThird};
    for (int i = 0; i < 3; i++) {
      hearers[i] = NETWORK_LISTENER{};
      hearers[i].*c.entry = tell[i];
      add_network_listener(&hearers[i]);
    }
    c.cause(label_fsm(a_));
    EXPECT_EQ(told[0], 1);
    EXPECT_EQ(told[1], 1);
    EXPECT_EQ(told[2], 1);
    for (NETWORK_LISTENER &hearer : hearers) remove_network_listener(&hearer);
  }
}

// Networks flagged shared_arc_lists are made by SHARE_make_shared_arclists
// and freed in optimize_test. Without the flag as well, a tail already
// freed ends a list.
TEST_F(NetworkTest, SharedArcListsAreFreedOnce) {
  NETWORK *net = null_fsm();
  STATE *s1 = add_state_to_net(net), *s2 = add_state_to_net(net);
  ARC *t1 = make_arc(c_, s1, net);
  s1->arcs = make_arc(a_, s2, net);
  s1->arcs->next = t1;
  s2->arcs = t1;
  free_network(net);
}

TEST_F(NetworkTest, VectorizedStatesIterateAndFree) {
  NETWORK *net = null_fsm();
  STATE *s1 = add_state_to_net(net), *s2 = add_state_to_net(net), *s3 = add_state_to_net(net);
  s2->flags |= STATE_FINAL;
  for (auto [label, dest] : {std::pair{a_, s1}, std::pair{c_, s3}, std::pair{b_, s2}})
    ASSERT_NE(add_arc_to_state(net, net->start, label, dest), nullptr);
  ASSERT_NE(add_arc_to_state(net, s1, b_, s3), nullptr);
  // Vectorize: positions a, c, b (the label list order).
  net->vectorized_labels = copy_alphabet(net->labels);
  net->vectorized_label_count = net->labels->len;
  net->compacted_labels = alph_inverse_map(net->labels);
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  for (STATE *state : {net->start, s1})
    make_vector_state(state, net, net->compacted_labels, net->vectorized_label_count);
  for (STATE *state : {net->start, s1}) {
    free_state_arcs(state, net);
    state->vector = static_cast<ARC_VECTOR *>(state->client);
    state->client = nullptr;
    state->flags |= STATE_VECTORIZED;
  }
  net->flags |= NET_HAS_ARC_VECTORS;
  EXPECT_EQ(net->num_arcs, 0);
  ARC_ITERATOR *it = init_arc_iterator(nullptr, net);
  uintptr_t position;
  int last;
  std::vector<std::pair<uint32_t, STATE *>> seen;
  std::vector<int> finals;
  start_arc_walk(it, net->start, &position, &last);
  for (ARC *arc; (arc = next_arc(it, &position, &last)) != nullptr;) {
    seen.emplace_back(arc_label(arc), arc->destination);
    finals.push_back(it->destination_final);
  }
  EXPECT_EQ(last, 1);
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, STATE *>>{{a_, s1}, {c_, s3}, {b_, s2}}));
  EXPECT_EQ(finals, (std::vector<int>{0, 0, 1}));
  start_arc_walk(it, s2, &position, &last);  // a standard state between
  EXPECT_EQ(next_arc(it, &position, &last), nullptr);
  start_arc_walk(it, s1, &position, &last);
  ARC *only = next_arc(it, &position, &last);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(arc_label(only), b_);
  EXPECT_EQ(last, 1);
  free_arc_iterator(it);
  EXPECT_TRUE(errors_seen.empty());
  free_network(net);  // tables, records and their label lists go back
}

// An iterator reads a standard network and leaves its flags alone: the
// start state's final mark is the state's, not a network flag that a later
// change could leave stale for the writer.
TEST_F(NetworkTest, ArcIteratorLeavesAStandardNetworksFlagsAlone) {
  for (const uint32_t id : {a_, EPSILON}) {  // start non-final, start final
    NETWORK *net = label_fsm(id);
    const NET_FLAGS before = net->flags;
    ARC_ITERATOR *it = init_arc_iterator(nullptr, net);
    EXPECT_EQ(net->flags, before) << id;
    EXPECT_FALSE(net->flags & NET_START_FINAL) << id;
    free_arc_iterator(it);
    free_network(net);
  }
}

TEST_F(NetworkTest, DenseVectorsAreFreedAsPlainBlocks) {
  NETWORK *net = null_fsm();
  sigma_add_to(VECTOR_EPSILON, net->sigma);
  STATE *dense = add_state_to_net(net);
  dense->dense_vector = static_cast<uint32_t *>(vantle_calloc(5, sizeof(uint32_t), "TEST"));
  dense->dense_vector[0] = 5;
  dense->flags |= STATE_VECTORIZED;
  net->flags |= NET_HAS_ARC_VECTORS;
  ARC_ITERATOR it = {};
  init_arc_iterator(&it, net);
  uintptr_t position;
  int last;
  start_arc_walk(&it, dense, &position, &last);
  EXPECT_EQ(next_arc(&it, &position, &last), nullptr);  // no labels to show
  free_arc_iterator(&it);
  EXPECT_EQ(it.scratch_arc, nullptr);
  free_network(net);  // the block is released (the leak check would see it)
}

// ---------------------------------------------------------------------
// Virtual states

struct VirtualCalls {
  STATE *state;       // the state these answers are for
  int finality;       // answer of the finality operation
  STATE *destination;  // the arc maker makes one arc to it, unless null
};
VirtualCalls virtual_calls[3];

const VirtualCalls &CallsOf(const STATE *state) {
  for (const VirtualCalls &calls : virtual_calls)
    if (calls.state == state) return calls;
  ADD_FAILURE() << "unexpected state";
  return virtual_calls[0];
}

ARC *MakeArcs(STATE *state, VIRTUAL_NET_DATA *, void *) {
  const VirtualCalls &calls = CallsOf(state);
  if (calls.destination == nullptr) return nullptr;
  // The arcs live in a block hung on the client word (storage kind 1).
  auto *block = static_cast<ARC *>(vantle_calloc(1, sizeof(ARC), "TEST"));
  block->destination = calls.destination;
  block->label_word = ('x' << 8) | ARC_IN_USE;
  state->client = block;
  return block;
}

int Finality(STATE *state, VIRTUAL_NET_DATA *) { return CallsOf(state).finality; }

TEST_F(NetworkTest, VirtualStatesGetTheirArcsOnFirstVisit) {
  NETWORK *net = null_fsm();
  auto *descriptor =
      static_cast<VIRTUAL_NET_DESCRIPTOR *>(vantle_calloc(1, sizeof(VIRTUAL_NET_DESCRIPTOR), "TEST"));
  *descriptor = {1, Finality, MakeArcs, 1};
  auto *data = static_cast<VIRTUAL_NET_DATA *>(vantle_calloc(1, sizeof(VIRTUAL_NET_DATA), "TEST"));
  data->descriptor = descriptor;
  data->first = label_fsm(a_);
  data->owns_first = 1;
  data->state_heap = init_heap(16, 8, "virtual test");
  net->virtual_data = data;
  net->flags |= NET_VIRTUAL;
  STATE *states[3];
  for (STATE *&state : states) {
    state = add_state_to_net(net);
    state->flags |= STATE_VIRTUAL | STATE_FINAL;
    state->virtual_data = data;
  }
  virtual_calls[0] = {states[0], 0, nullptr};      // a dead end
  virtual_calls[1] = {states[1], 3, nullptr};      // final (bit 0 of the answer)
  virtual_calls[2] = {states[2], 0, net->start};  // one arc
  EXPECT_EQ(make_virtual_arcs(states[0], nullptr), nullptr);
  EXPECT_EQ(states[0]->flags & (STATE_VIRTUAL | STATE_FINAL), 0u);
  EXPECT_EQ(data->dead_end_count, 1);
  EXPECT_EQ(make_virtual_arcs(states[1], nullptr), nullptr);
  EXPECT_EQ(states[1]->flags & (STATE_VIRTUAL | STATE_FINAL), STATE_FINAL);
  EXPECT_EQ(data->dead_end_count, 1);
  ARC_ITERATOR *it = init_arc_iterator(nullptr, net);
  uintptr_t position;
  int last;
  start_arc_walk(it, states[2], &position, &last);  // made on the way
  ARC *arc = next_arc(it, &position, &last);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc_label(arc), static_cast<uint32_t>('x'));
  EXPECT_EQ(arc->destination, net->start);
  EXPECT_FALSE(final_state_p(states[2]));
  EXPECT_EQ(data->dead_end_count, 1);
  free_arc_iterator(it);
  free_network(net);  // the arc block, the operand, the heap, the descriptor and the record
}

}  // namespace
