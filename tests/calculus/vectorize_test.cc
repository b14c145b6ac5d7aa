// Arc vectorisation: the arc-vector form keeps every arc (as the arc
// iterator shows it), busy states only, the threshold and its property;
// the dense form converts only the targets of **VECTOR_EPSILON** arcs.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "calculus/determinize.h"
#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/props.h"
#include "core/traversal.h"
#include "core/vector_state.h"
#include "tests/calculus/oracle.h"
#include "tests/core/text_test_util.h"

namespace {

using oracle::NetPtr;
using Arcs = std::multiset<std::tuple<const STATE *, uint32_t, const STATE *>>;

// Every (state, label, destination) the arc iterator gives.
Arcs IteratedArcs(NETWORK *net) {
  Arcs arcs;
  ARC_ITERATOR *iterator = init_arc_iterator(nullptr, net);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    // `position` and `last` hold the progress of one walk, so they start fresh for each state,
    // while the one iterator serves the whole net and is freed once at the end.
    uintptr_t position = 0;
    int last = 0;
    start_arc_walk(iterator, state, &position, &last);
    while (ARC *arc = next_arc(iterator, &position, &last)) arcs.emplace(state, arc_label(arc), arc->destination);
  }
  free_arc_iterator(iterator);
  return arcs;
}

// Counts the linked arcs of a state as they stand, with an *ALTCHAIN* arc as one arc and its
// target not followed. Take it before vectorizing: the tests use the result plus one as a
// threshold that no state of the net reaches.
int MaxDegree(const NETWORK *net) {
  int most = 0;
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    int n = 0;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) n++;
    most = std::max(most, n);
  }
  return most;
}

int Vectorized(const NETWORK *net) {
  int n = 0;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    n += (state->flags & STATE_VECTORIZED) ? 1 : 0;
  return n;
}

class VectorizeTest : public text_test::TextTest {};

// Runs the arc-vector form on random deterministic nets and compares what the arc iterator yields
// before and after. The states are compared by address, so the conversion has to work in place on
// the same STATE objects.
TEST_F(VectorizeTest, KeepsEveryArcAtAnyThreshold) {
  std::mt19937 random(37);
  const std::vector<uint32_t> labels = {'a', 'b', 'c', 'd', label_pair_id('a', 'b'), label_pair_id('c', EPSILON),
                                        label_pair_id(EPSILON, 'd')};
  for (int round = 0; round < 60; round++) {
    NETWORK *made = oracle::RandomNetwork(random, labels, {6, 18, 0.0, 0.3});
    NetPtr net(determinize_fsm(made, 0));
    ASSERT_TRUE(net->flags & NET_DETERMINISTIC);
    // The rounds take these in turn. At 1, any state with an arc must be converted, because the
    // check below allows a list state fewer than one arc; at the last value nothing may be
    // converted and the arc count must stay as it was.
    const int thresholds[] = {1, 29, MaxDegree(net.get()) + 1};
    const int threshold = thresholds[round % 3];
    const Arcs before = IteratedArcs(net.get());
    const int32_t arcs_before = net->num_arcs;
    const int converted = vectorize_dense_states_of_net(net.get(), threshold);
    EXPECT_EQ(IteratedArcs(net.get()), before) << "round " << round;
    EXPECT_EQ(converted, Vectorized(net.get()));
    int busy = 0;
    for (const STATE *state = net->states; state != nullptr; state = state->next)
      if (!(state->flags & STATE_VECTORIZED)) {
        int n = 0;
        for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) n++;
        EXPECT_LT(n, threshold);
        busy += n;
      }
    // Once a state is converted its arcs leave the count, so num_arcs equals the arcs still held
    // in lists. With states of 5, 2 and 0 arcs and a threshold of 1, that is 0.
    EXPECT_EQ(net->num_arcs, converted > 0 ? busy : arcs_before);
  }
}

// Marks and client words left set by earlier walks: cleared when states
// are vectorized (a stale mark must not stop the collection of a busy
// state's arcs), left alone when no state reaches the threshold.
TEST_F(VectorizeTest, LeftoverMarksAreClearedOnlyWhenStatesAreVectorized) {
  std::mt19937 random(41);
  const std::vector<uint32_t> labels = {'a', 'b', 'c', 'd', 'e', 'f'};
  // Its value is never read; the address merely serves as a client word that is not null.
  static int word;
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    NetPtr net(determinize_fsm(oracle::RandomNetwork(random, labels, {8, 30, 0.0, 0.3}), 0));
    // Rounds 0 to 3 go through the four kinds with threshold 2, rounds 4 to 7 with a threshold out
    // of reach, so each kind meets both. Round 5, for example, leaves arc marks and converts
    // nothing.
    const int leftover = round % 4;  // 0: none, 1: arc marks, 2: visit marks, 3: client words
    // Starts from a clean net, so that the counts below can be put down to the marks planted here
    // and not to earlier work on the net.
    clear_all_marks(net.get());
    int n = 0;
    for (STATE *state = net->states; state != nullptr; state = state->next, n++) {
      // The planted values are never zero: arc marks run from 1 to 3 and visit marks from 1 to 7.
      // The first state has n = 0, so it gets a mark or a client word whenever its kind is chosen.
      if (leftover == 1)
        for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) set_arc_mark(arc, 1 + (n % 3));
      if (leftover == 2 && n % 2 == 0) set_state_visit_mark(state, 1 + n % 7);
      if (leftover == 3 && n % 3 == 0) state->client = &word;
    }
    if (leftover >= 2) net->flags |= NET_VISIT_MARKS_DIRTY | NET_PATH_INDEXED;
    const int threshold = round % 8 < 4 ? 2 : MaxDegree(net.get()) + 1;
    const Arcs before = IteratedArcs(net.get());
    const int converted = vectorize_net(net.get(), threshold);
    EXPECT_EQ(IteratedArcs(net.get()), before);
    int kept = 0, marked = 0, visited = 0, clients = 0;
    for (const STATE *state = net->states; state != nullptr; state = state->next) {
      // Visit marks and client words are counted ahead of the `continue`, because they must be
      // gone from vectorized states too. Arc marks can be looked for only where a list is left.
      visited += state_visit_mark(state) != 0 ? 1 : 0;
      clients += state->client != nullptr ? 1 : 0;
      if (state->flags & STATE_VECTORIZED) continue;
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next, kept++) marked += arc_mark(arc) != 0 ? 1 : 0;
    }
    // Branches on the result and not on the threshold, since a small random net may have no state
    // with two arcs even when the threshold is 2.
    if (converted == 0) {
      EXPECT_EQ(net->num_arcs, static_cast<int32_t>(before.size()));
      EXPECT_EQ(marked > 0, leftover == 1);
      EXPECT_EQ(visited > 0, leftover == 2);
      EXPECT_EQ(clients > 0, leftover == 3);
      EXPECT_EQ((net->flags & NET_PATH_INDEXED) != 0, leftover >= 2);
      continue;
    }
    EXPECT_EQ(net->num_arcs, kept);  // every arc of a vectorized state given up
    EXPECT_EQ(marked + visited + clients, 0);
    EXPECT_FALSE(net->flags & (NET_VISIT_MARKS_DIRTY | NET_PATH_INDEXED));
  }
}

TEST_F(VectorizeTest, ThresholdPropertySecondCallAndNothingToDo) {
  // A start state with arcs a, b, c to one final state.
  NetPtr chain(null_fsm());
  STATE *end = add_state_to_net(chain.get());
  end->flags |= STATE_FINAL;
  for (uint32_t label : {'a', 'b', 'c'}) add_arc_to_state(chain.get(), chain->start, label, end);
  // Set by hand, as vectorize_net turns away a net without this flag. It holds here because the
  // three arcs leaving the start have different labels.
  chain->flags |= NET_DETERMINISTIC;
  // Nothing reaches 4 arcs: unchanged, labels not converted.
  const uint8_t form = chain->labels->type;
  EXPECT_EQ(vectorize_net(chain.get(), 4), 0);
  EXPECT_EQ(chain->labels->type, form);
  EXPECT_FALSE(chain->flags & NET_HAS_ARC_VECTORS);
  // VECTORIZE-N wins over the threshold.
  add_int_prop(chain.get(), VECTORIZE_N, 3);
  // The start has 3 arcs, which meets the property's 3 but not the 50 passed in, so a result of 1
  // shows which of the two was used.
  EXPECT_EQ(vectorize_net(chain.get(), 50), 1);
  EXPECT_TRUE(chain->start->flags & STATE_VECTORIZED);
  EXPECT_FALSE(end->flags & STATE_VECTORIZED);  // no arcs: keeps its empty list
  EXPECT_EQ(chain->num_arcs, 0);
  EXPECT_EQ(vectorize_net(chain.get(), 1), 0);  // a second call changes nothing
}

TEST_F(VectorizeTest, NonDeterministicNetworkIsRefusedUnlessDeterminizedFirst) {
  NetPtr net(null_fsm());
  STATE *end = add_state_to_net(net.get());
  end->flags |= STATE_FINAL;
  STATE *other = add_state_to_net(net.get());
  add_arc_to_state(net.get(), net->start, 'a', end);
  // A second arc on 'a' to another state is what makes the net non-deterministic.
  add_arc_to_state(net.get(), net->start, 'a', other);
  ASSERT_FALSE(net->flags & NET_DETERMINISTIC);
  EXPECT_EQ(vectorize_net(net.get(), 1), 0);
  EXPECT_EQ(text_test::warnings_seen, std::vector<std::string>{"Can't vectorize a non-deterministic network."});
  // The other entry point accepts the same net. `end` and `other` are not used after this call,
  // and only a lower bound on the count is checked.
  EXPECT_GE(vectorize_dense_states_of_net(net.get(), 1), 1);
  EXPECT_TRUE(net->flags & NET_HAS_ARC_VECTORS);
}

TEST_F(VectorizeTest, OptimizedChainGetsOneTableAndChainStatesGo) {
  // start: a -> x, *ALTCHAIN* -> tail; tail: b -> y, c -> z.
  NetPtr net(null_fsm());
  STATE *x = add_state_to_net(net.get()), *y = add_state_to_net(net.get()), *z = add_state_to_net(net.get());
  STATE *tail = add_state_to_net(net.get());
  for (STATE *s : {x, y, z}) s->flags |= STATE_FINAL;
  add_arc_to_state(net.get(), tail, 'b', y);
  append_arc_to_state(make_arc('c', z, net.get()), tail, net.get());
  add_arc_to_state(net.get(), net->start, 'a', x);
  append_arc_to_state(make_arc(ALTCHAIN_SYMBOL, tail, net.get()), net->start, net.get());
  // The chain arcs were made and appended by hand, so the label alphabet is brought up to date
  // before the net is vectorized.
  update_label_alphabet(net.get());
  net->flags |= NET_DETERMINISTIC | NET_OPTIMIZED;
  const int32_t states = net->num_states;
  // The 4 are a, *ALTCHAIN*, b and c: the chain arc itself counts, and so do the arcs of the state
  // it leads to. `tail` must not be used after this call.
  EXPECT_EQ(vectorize_net(net.get(), 3), 1);  // the start counts 4 arcs, tail 2
  EXPECT_EQ(net->num_states, states - 1);     // tail is gone
  std::map<uint32_t, const STATE *> got;
  for (const auto &[from, label, to] : IteratedArcs(net.get()))
    if (from == net->start) got[label] = to;
  // Equality also shows that no *ALTCHAIN* arc is left at the start, since it would appear as a
  // fourth key.
  EXPECT_EQ(got, (std::map<uint32_t, const STATE *>{{'a', x}, {'b', y}, {'c', z}}));
}

TEST_F(VectorizeTest, ChainsCountPastTheNumberOfLabels) {
  // start: a -> x, *ALTCHAIN* -> t1; t1: b -> y, *ALTCHAIN* -> t2; t2 has
  // no arcs. The start counts 4 arcs over 3 labels.
  NetPtr net(null_fsm());
  STATE *x = add_state_to_net(net.get()), *y = add_state_to_net(net.get());
  STATE *t1 = add_state_to_net(net.get()), *t2 = add_state_to_net(net.get());
  for (STATE *s : {x, y, t2}) s->flags |= STATE_FINAL;
  add_arc_to_state(net.get(), net->start, 'a', x);
  append_arc_to_state(make_arc(ALTCHAIN_SYMBOL, t1, net.get()), net->start, net.get());
  add_arc_to_state(net.get(), t1, 'b', y);
  append_arc_to_state(make_arc(ALTCHAIN_SYMBOL, t2, net.get()), t1, net.get());
  update_label_alphabet(net.get());
  // Three labels (a, b and *ALTCHAIN*) against a threshold of 4. The chain label counts once per
  // link, so the number of labels is no upper bound on a state's count, and giving up early on
  // that ground would miss the start.
  ASSERT_EQ(net->labels->len, 3);
  net->flags |= NET_DETERMINISTIC | NET_OPTIMIZED;
  EXPECT_EQ(vectorize_net(net.get(), 4), 1);
  EXPECT_TRUE(net->start->flags & STATE_VECTORIZED);
  std::map<uint32_t, const STATE *> got;
  for (const auto &[from, label, to] : IteratedArcs(net.get()))
    if (from == net->start) got[label] = to;
  EXPECT_EQ(got, (std::map<uint32_t, const STATE *>{{'a', x}, {'b', y}}));
}

TEST_F(VectorizeTest, SharedTailStaysWithTheStateThatKeepsItsList) {
  // busy: d, e, then the tail f, g shared with quiet (f, g only).
  NetPtr net(null_fsm());
  STATE *end = add_state_to_net(net.get());
  end->flags |= STATE_FINAL;
  STATE *quiet = add_state_to_net(net.get());
  ARC *g = make_arc('g', end, net.get());
  ARC *f = make_arc('f', end, net.get());
  // The arcs are linked by hand so that both lists run through the same f and g objects: d, e, f,
  // g for the start and f, g for quiet. At threshold 3 only the start, with 4 arcs, is busy.
  f->next = g;
  quiet->arcs = f;
  ARC *e = make_arc('e', end, net.get());
  ARC *d = make_arc('d', end, net.get());
  d->next = e;
  e->next = f;
  net->start->arcs = d;
  add_arc_to_state(net.get(), end, 'h', quiet);
  update_label_alphabet(net.get());
  net->flags |= NET_DETERMINISTIC | NET_SHARED_ARC_LISTS;
  EXPECT_EQ(vectorize_net(net.get(), 3), 1);
  EXPECT_TRUE(net->start->flags & STATE_VECTORIZED);
  ASSERT_FALSE(quiet->flags & STATE_VECTORIZED);
  EXPECT_EQ(quiet->arcs, f);
  EXPECT_TRUE(arc_in_use_p(f) && arc_in_use_p(g) && f->next == g);
  // A shared arc counts once, so five arcs existed before and two were freed. Freeing the start's
  // whole list would have left quiet pointing at released arcs.
  EXPECT_EQ(net->num_arcs, 3);  // f, g and h stay; d and e went
  // Just one list still runs through f and g, so the flag no longer applies when the net is
  // released.
  net->flags &= ~NET_SHARED_ARC_LISTS;
}

TEST_F(VectorizeTest, DenseFormOfVectorEpsilonTargets) {
  // start --**VECTOR_EPSILON**--> s; s: 7 -> t7, 9:9... as a pair 0x41:9 -> t9.
  NetPtr net(null_fsm());
  STATE *s = add_state_to_net(net.get()), *t7 = add_state_to_net(net.get()), *t9 = add_state_to_net(net.get());
  t7->flags |= STATE_FINAL;
  t9->flags |= STATE_FINAL;
  add_arc_to_state(net.get(), net->start, VECTOR_EPSILON, s);
  add_arc_to_state(net.get(), s, 7, t7);
  const uint32_t pair = label_pair_id('A', 9);
  add_arc_to_state(net.get(), s, pair, t9);
  ASSERT_TRUE(sigma_member(net->sigma, VECTOR_EPSILON));
  std::map<const STATE *, uint32_t> number;
  uint32_t n = 0;
  // Numbers the states from 1 in list order, the numbers expected in the dense cells. Starting at
  // 1 leaves 0 free to mean an empty cell.
  for (const STATE *state = net->states; state != nullptr; state = state->next) number[state] = ++n;
  fsm_settings.verbose = 0;
  // The start has an arc as well and would reach threshold 1 in the arc-vector form. A result of
  // 1, with the start left alone, shows that the dense form was chosen.
  EXPECT_EQ(vectorize_dense_states_of_net(net.get(), 1), 1);
  ASSERT_TRUE(s->flags & STATE_VECTORIZED);
  // After the two leading entries come cells for labels 7, 8 and 9. Label 7 leads to t7 and
  // carries the single-symbol bit, 8 has no arc and stays 0, and the pair is filed under its
  // second label, 9, without the bit.
  const uint32_t *dense = s->dense_vector;
  EXPECT_EQ(std::vector<uint32_t>(dense, dense + 5),
            (std::vector<uint32_t>{5, 5, number[t7] | DENSE_SINGLE_SYMBOL, 0, number[t9]}));
  EXPECT_FALSE(net->start->flags & STATE_VECTORIZED);
  EXPECT_EQ(vectorize_dense_net(net.get()), 0);  // already vectorized
}

TEST_F(VectorizeTest, DenseFormRefusesSharedArcListsAndReportsWhenVerbose) {
  NetPtr net(null_fsm());
  STATE *s = add_state_to_net(net.get());
  s->flags |= STATE_FINAL;
  add_arc_to_state(net.get(), net->start, VECTOR_EPSILON, s);
  // No list is really shared here; the flag alone is enough for the refusal.
  net->flags |= NET_SHARED_ARC_LISTS;
  // Capture begins before the refused call because its message goes to stdout too, and the
  // expected text holds both outputs in order.
  testing::internal::CaptureStdout();
  EXPECT_EQ(vectorize_dense_net(net.get()), 0);
  net->flags &= ~NET_SHARED_ARC_LISTS;
  add_arc_to_state(net.get(), s, 'a', s);
  // Turns on the report for the second call. The single arc on 'a' gives one vector with one cell,
  // and that cell is filled, hence 100% occupancy.
  fsm_settings.verbose = 1;
  EXPECT_EQ(vectorize_dense_net(net.get()), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Can't vectorized a shared-arc net. Unshare and reoptimize.\n"
            "    1 vectors with 1 arcs (= 12 bytes), occupancy = 100% unrecoded\n"
            "    1 vector-cells (= 4 bytes), net increase 0 bytes\n\n");
}

}  // namespace
