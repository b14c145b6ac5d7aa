/*
 * Tests the two ways to get rid of ALTCHAIN arcs, the last arcs of a list that say "go on with the
 * arcs of that state". Un-optimizing gives each state the arcs its continuation offers, while
 * sharing makes the list run on into the continuation's own arc cells. Networks are built from
 * small shape tables, run through one of the two, and then checked for arcs, counts, flags,
 * alphabets and messages. Sharing clears the optimized flag and rules out un-optimizing
 * afterwards, so a network goes one way or the other. The last test compares both ways with a flat
 * reference network on random input.
 */
#include "calculus/optimize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calculus/prune.h"
#include "core/alph.h"
#include "core/heap.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/order.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"

namespace {

using text_test::errors_seen;

using shape_net::StateShape;

// The network of the shape, flagged optimized when asked.
NETWORK *Build(const std::vector<StateShape> &shape, std::vector<STATE *> *states, bool optimized = true) {
  NETWORK *net = shape_net::BuildShape(shape, states);
  // Only the flag is set here. ALTCHAIN arcs come from the shape itself, so a test can have the
  // arcs without the flag.
  if (optimized) net->flags |= NET_OPTIMIZED;
  return net;
}

// Returns the cells themselves and not their labels, so comparing two results shows whether lists
// share memory or were left untouched.
std::vector<ARC *> Cells(const STATE *state) {
  std::vector<ARC *> out;
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) out.push_back(arc);
  return out;
}

// A multiset ignores the order of the arcs but still counts duplicates, so an arc that was copied
// twice shows up.
std::multiset<uint32_t> LabelSet(const STATE *state) {
  std::multiset<uint32_t> out;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) out.insert(arc_label(arc));
  return out;
}

// Walks the state list and not the paths from the start, so arcs of unreachable states count as
// well.
bool ArcLabelled(const NETWORK *net, uint32_t label) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == label) return true;
  return false;
}

// Finds the arc heap by its name. Before such a heap exists the answer is 0, which is a valid
// baseline for the leak checks.
int64_t LiveArcs() {
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, "Arcs") == 0) return heap->live;
  return 0;
}

class OptimizeTest : public label_test::LetterTest {};

TEST_F(OptimizeTest, UnoptimizingAPlainNetworkOnlyTalks) {
  std::vector<STATE *> s;
  NETWORK *net = Build({{false, {{a, 1}}}, {true, {}}}, &s, false);
  EXPECT_EQ(altchain_arcs_p(net), 0);
  for (int verbose : {0, 1}) {
    // The language and the return are the same at both settings; verbosity decides only whether
    // the message reaches stderr.
    fsm_settings.verbose = verbose;
    ::testing::internal::CaptureStderr();
    unoptimize_fsm(net);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              verbose ? "Nothing to do: the network has not been optimized.\n" : "");
  }
  EXPECT_EQ(net->num_states, 2);
  EXPECT_EQ(Cells(s[0]).size(), 1u);
  EXPECT_TRUE(errors_seen.empty());
  free_network(net);
}

// S: a, ALTCHAIN -> C; C: b, c. Un-optimized, S has a, b and c and C goes.
TEST_F(OptimizeTest, UnoptimizeGivesTheArcsOfTheContinuation) {
  std::vector<STATE *> s;
  const std::vector<StateShape> shape = {{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}, {c, 1}}}};
  NETWORK *net = Build(shape, &s);
  EXPECT_EQ(altchain_arcs_p(net), 1);
  unoptimize_fsm(net);
  EXPECT_TRUE(errors_seen.empty());
  // Three states become two: the ALTCHAIN arc was the one way into C, so C goes once its arcs have
  // been given to S.
  EXPECT_EQ(net->num_states, 2);
  EXPECT_EQ(LabelSet(net->start), (std::multiset<uint32_t>{a, b, c}));
  EXPECT_FALSE(ArcLabelled(net, ALTCHAIN_SYMBOL));
  EXPECT_FALSE(ArcLabelled(net, EPSILON));
  EXPECT_FALSE(sigma_member(net->labels, ALTCHAIN_SYMBOL));
  EXPECT_FALSE(sigma_member(net->sigma, ALTCHAIN_SYMBOL));
  // The mask looks at two flags together: the optimized flag must be cleared and the epsilon-free
  // flag set.
  EXPECT_EQ(net->flags & (NET_OPTIMIZED | NET_EPSILON_FREE), NET_EPSILON_FREE);
  EXPECT_TRUE(oracle::ClaimsHold(net));

  // The ALTCHAIN arc alone, without the flag, makes a network optimized.
  std::vector<STATE *> t;
  NETWORK *unflagged = Build(shape, &t, false);
  unoptimize_fsm(unflagged);
  EXPECT_TRUE(oracle::SameLanguage(net, unflagged, 3));
  EXPECT_FALSE(ArcLabelled(unflagged, ALTCHAIN_SYMBOL));
  free_network(unflagged);
  free_network(net);
}

TEST_F(OptimizeTest, SharedListsRunIntoTheContinuation) {
  const int64_t live_before = LiveArcs();
  // Without and with a symbol arc (d from state 1) that keeps C alive.
  for (bool reached : {false, true}) {
    std::vector<STATE *> s;
    std::vector<StateShape> shape = {{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}, {c, 1}}}};
    // With this arc C is also a target in its own right, so it has to survive. Without it only the
    // cells of C live on, as the tail of the start state's list.
    if (reached) shape[1].arcs.emplace_back(d, 2);
    NETWORK *net = Build(shape, &s);
    // Sorting sets the flag whose removal is checked below: a list that runs into another state's
    // cells need not be in order as a whole.
    reorder_arcs(net, upper_arc_cmp);  // (the order they have; ALTCHAIN arcs sort last)
    ASSERT_TRUE(net->flags & NET_ARCS_SORTED);
    // Taken before sharing, because without the extra arc the state s[2] no longer exists
    // afterwards and must not be read.
    const std::vector<ARC *> own = Cells(s[2]);
    const ARC *first = s[0]->arcs;
    const int arcs = net->num_arcs;
    ASSERT_EQ(SHARE_make_shared_arclists(net), net);
    EXPECT_TRUE(errors_seen.empty());
    // Pointer equality proves that the continuation's cells were linked in and not copied: one own
    // cell, then the two of C.
    EXPECT_EQ(Cells(s[0]), (std::vector<ARC *>{const_cast<ARC *>(first), own[0], own[1]}));
    // Shared cells count once. Without the extra arc the 4 arcs become 3, the ALTCHAIN arc being
    // gone, although with C alive its two cells can be read from two lists.
    EXPECT_EQ(net->num_arcs, arcs - 1);
    EXPECT_EQ(net->num_states, reached ? 3 : 2);
    if (reached) {
      EXPECT_EQ(Cells(s[2]), own);
    }
    // The marks used while linking must be cleared on each remaining state, or a later walk would
    // take states for visited.
    for (STATE *state = net->states; state != nullptr; state = state->next)
      EXPECT_EQ(state->flags & (STATE_MARK_A | STATE_MARK_B | STATE_VISIT_MASK), 0u);
    EXPECT_EQ(net->flags & (NET_SHARED_ARC_LISTS | NET_OPTIMIZED | NET_ARCS_SORTED | NET_VISIT_MARKS_DIRTY),
              NET_SHARED_ARC_LISTS);
    EXPECT_FALSE(sigma_member(net->labels, ALTCHAIN_SYMBOL));
    EXPECT_FALSE(sigma_member(net->sigma, ALTCHAIN_SYMBOL));
    // Sharing again changes nothing; a shared net is not un-optimized.
    EXPECT_EQ(SHARE_make_shared_arclists(net), net);
    EXPECT_EQ(net->num_arcs, arcs - 1);
    free_network(net);  // the shared tail once
    EXPECT_TRUE(errors_seen.empty());
    EXPECT_EQ(LiveArcs(), live_before);
  }
}

TEST_F(OptimizeTest, CorruptListsAreRefusedUnchanged) {
  struct Case {
    const char *what;
    std::vector<StateShape> shape;
    const char *error;
  };
  const char *not_last =
      "ALTCHAIN arc is not the last one in the arc list.\nInitial (now probably corrupted) net will be returned.";
  const char *cycle = "ALTCHAIN arcs lead back to a state whose arcs they continue.\nThe net is left unchanged.";
  // The second case has a sound first state and a faulty later one. It shows that the lists are
  // checked before the first one is changed. The last case has its cycle between states 2 and 3,
  // away from the start.
  const std::vector<Case> cases = {
      {"middle", {{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}, {b, 1}}}, {true, {}}, {false, {{c, 1}}}}, not_last},
      {"later state", {{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{ALTCHAIN_SYMBOL, 1}, {c, 1}}}},
       not_last},
      {"self", {{false, {{a, 1}, {ALTCHAIN_SYMBOL, 0}}}, {true, {}}}, cycle},
      {"cycle",
       {{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}, {ALTCHAIN_SYMBOL, 3}}},
        {false, {{ALTCHAIN_SYMBOL, 2}}}},
       cycle},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    errors_seen.clear();
    std::vector<STATE *> s;
    NETWORK *net = Build(k.shape, &s);
    // Cells are kept by address, so the comparison below also notices a list that was rebuilt with
    // equal arcs.
    std::vector<std::vector<ARC *>> before;
    for (STATE *state : s) before.push_back(Cells(state));
    const int arcs = net->num_arcs;
    // Null here means refused, not freed: the network still belongs to the caller, who goes on
    // using it and frees it below.
    EXPECT_EQ(SHARE_make_shared_arclists(net), nullptr);
    ASSERT_EQ(errors_seen.size(), 1u);
    EXPECT_EQ(errors_seen[0], k.error);
    for (size_t i = 0; i < s.size(); i++) EXPECT_EQ(Cells(s[i]), before[i]);
    EXPECT_EQ(net->num_arcs, arcs);
    EXPECT_EQ(net->flags & (NET_SHARED_ARC_LISTS | NET_OPTIMIZED), NET_OPTIMIZED);
    for (STATE *state : s) EXPECT_EQ(state->flags & (STATE_MARK_A | STATE_MARK_B), 0u);
    errors_seen.clear();
    // This entry point reports failure as 1 and success as 0, unlike the function above, which
    // returns the network or null.
    EXPECT_EQ(share_arcs_for_operation(net), 1);
    free_network(net);
  }
}

TEST_F(OptimizeTest, ACycleOfContinuationsUnoptimizesToTheirUnion) {
  std::vector<STATE *> s;
  // State 0 continues with state 2 and state 2 with state 0. Sharing refuses such a cycle because
  // the list would have no end, but un-optimizing can gather a union from it.
  NETWORK *net = Build({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}, {ALTCHAIN_SYMBOL, 0}}}}, &s);
  unoptimize_fsm(net);
  EXPECT_TRUE(errors_seen.empty());
  // The multiset shows that a and b each arrive once, although the cycle leads back to arcs
  // already gathered.
  EXPECT_EQ(LabelSet(net->start), (std::multiset<uint32_t>{a, b}));
  EXPECT_FALSE(ArcLabelled(net, EPSILON));
  free_network(net);
}

TEST_F(OptimizeTest, IllegalPairsAreReportedAndKeepAltchainInSigma) {
  std::vector<STATE *> s;
  // A pair with ALTCHAIN on one side is a label of its own and not a continuation. It is reported
  // and stays on its arc, and as it still uses the symbol, ALTCHAIN has to stay in the sigma.
  const uint32_t pair = Pair(ALTCHAIN_SYMBOL, a);
  NETWORK *net = Build({{false, {{pair, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}}}}, &s);
  unoptimize_fsm(net);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "'*ALTCHAIN*:a' is an illegal symbol.\n");
  EXPECT_TRUE(sigma_member(net->sigma, ALTCHAIN_SYMBOL));
  EXPECT_EQ(LabelSet(net->start), (std::multiset<uint32_t>{pair, b}));
  free_network(net);
}

TEST_F(OptimizeTest, SharingEntryPoints) {
  std::vector<STATE *> s, t;
  NETWORK *plain = Build({{false, {{a, 1}}}, {true, {}}}, &s, false);
  NETWORK *optimized = Build({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}}}}, &t);
  // A network that was not optimized is returned as it is, not as null, but with an error; the
  // other entry point returns 1 for it.
  EXPECT_EQ(SHARE_make_shared_arclists(plain), plain);
  EXPECT_EQ(share_arcs_for_operation(plain), 1);
  ASSERT_EQ(errors_seen.size(), 2u);
  EXPECT_EQ(errors_seen[0], "The network is not optimized. Cannot share arcs.");
  EXPECT_EQ(errors_seen[1], "Arcs cannot be shared because the network has not been optimized.");
  errors_seen.clear();

  // Slot 1 gets no network, so the walk over the vector has to cope with a gap.
  NV *nv = make_nv(3);
  nv->nets[0] = plain;
  nv->nets[2] = optimized;
  share_arcs_of_nv(nv);
  share_arcs_of_nv(nullptr);
  // Going through a vector is lenient: the plain network is passed over without the error it drew
  // when asked for directly.
  EXPECT_TRUE(errors_seen.empty());
  EXPECT_FALSE(plain->flags & NET_SHARED_ARC_LISTS);
  EXPECT_TRUE(optimized->flags & NET_SHARED_ARC_LISTS);
  EXPECT_EQ(Cells(t[0]).size(), 2u);
  // Frees plain and optimized along with the vector, so they have no free of their own here.
  free_nv_and_nets(nv);

  std::vector<STATE *> u;
  NETWORK *again = Build({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}}}}, &u);
  EXPECT_EQ(share_arcs_for_operation(again), 0);
  EXPECT_TRUE(again->flags & NET_SHARED_ARC_LISTS);
  // Sharing removed both the flag and the ALTCHAIN arc. The flag is put back so that un-optimizing
  // finds something to do and reaches its check for shared lists.
  again->flags |= NET_OPTIMIZED;
  unoptimize_fsm(again);  // shared lists cannot be un-optimized
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "Cannot unoptimize a net with shared arcs.\nPlease do 'unshare arcs' first.\n");
  EXPECT_TRUE(again->flags & NET_SHARED_ARC_LISTS);
  free_network(again);
}

// Random optimized networks: every state has up to three arcs of its own
// and may continue (through an ALTCHAIN arc) with a later state, so chains
// of continuations, lists that are only an ALTCHAIN arc, and continuations
// shared by several states all occur. Reading a state's list means its own
// arcs followed by those its continuation reads.
TEST_F(OptimizeTest, RandomOptimizedNetworksKeepTheirLanguage) {
  // The fixed seed makes a failing round come back on the next run, and the round number is in the
  // trace.
  std::mt19937 random(11);
  const uint32_t symbols[] = {a, b, c};
  const int64_t live_before = LiveArcs();
  for (int round = 0; round < 300; round++) {
    SCOPED_TRACE(round);
    const int n = 2 + static_cast<int>(random() % 7);
    std::vector<StateShape> shape(n);
    std::vector<int> continuation(n, -1);
    for (int i = 0; i < n; i++) {
      shape[i].final = random() % 3 == 0;
      const int own = static_cast<int>(random() % 4);
      for (int k = 0; k < own; k++) shape[i].arcs.emplace_back(symbols[random() % 3], static_cast<int>(random() % n));
      // Continuations point forward, so they cannot form a cycle. With n = 5 and i = 1 the target
      // is 2 plus 0 to 2, thus 2 to 4. The test i + 1 < n comes first and keeps the modulus from
      // being zero at the last state.
      if (i + 1 < n && random() % 2 == 0) continuation[i] = i + 1 + static_cast<int>(random() % (n - i - 1));
    }
    // An ALTCHAIN arc is also walked like EPSILON, finality included: the
    // two readings agree when every state that continues with a final
    // state is final itself.
    for (int i = n - 1; i >= 0; i--)
      if (continuation[i] >= 0) shape[i].final |= shape[continuation[i]].final;
    std::vector<std::vector<std::pair<uint32_t, int>>> reads(n);
    std::vector<bool> reached(n, false);
    reached[0] = true;
    // Goes from the last state back, so the list of a continuation is complete before an earlier
    // state appends it. Targets of symbol arcs are marked on the way; being a continuation does
    // not count as reached.
    for (int i = n - 1; i >= 0; i--) {
      reads[i] = shape[i].arcs;
      for (auto [label, to] : shape[i].arcs) reached[to] = true;
      if (continuation[i] >= 0) reads[i].insert(reads[i].end(), reads[continuation[i]].begin(), reads[continuation[i]].end());
    }
    std::vector<StateShape> flat(n);
    // Copied before the ALTCHAIN arcs are appended to the shape below, so the reference spells out
    // each list in full and has no such arcs.
    for (int i = 0; i < n; i++) flat[i] = {shape[i].final, reads[i]};
    for (int i = 0; i < n; i++)
      if (continuation[i] >= 0) shape[i].arcs.emplace_back(ALTCHAIN_SYMBOL, continuation[i]);

    std::vector<STATE *> fs, us, ss;
    NETWORK *reference = Build(flat, &fs, false);
    NETWORK *unoptimized = Build(shape, &us);
    unoptimize_fsm(unoptimized);
    EXPECT_TRUE(oracle::ClaimsHold(unoptimized));
    EXPECT_TRUE(oracle::SameLanguage(reference, unoptimized, 4));
    // A state marked deterministic may not hold EPSILON even before pruning, while unmarked states
    // may.
    for (const STATE *state = unoptimized->states; state != nullptr; state = state->next) {
      if (!(state->flags & STATE_DETERMINISTIC)) continue;
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) EXPECT_NE(arc_label(arc), EPSILON);
    }
    prune_fsm(unoptimized, 0);  // states no path reaches may keep their EPSILON arcs
    EXPECT_FALSE(ArcLabelled(unoptimized, ALTCHAIN_SYMBOL));
    EXPECT_FALSE(ArcLabelled(unoptimized, EPSILON));
    EXPECT_FALSE(unoptimized->flags & NET_OPTIMIZED);
    EXPECT_TRUE(oracle::ClaimsHold(unoptimized));

    NETWORK *shared = Build(shape, &ss);
    int own_arcs = 0;
    // Counts symbol arcs alone: a state with three arcs of its own and a continuation has 4
    // entries and adds 3.
    for (int i = 0; i < n; i++) own_arcs += static_cast<int>(shape[i].arcs.size()) - (continuation[i] >= 0);
    ASSERT_EQ(SHARE_make_shared_arclists(shared), shared);
    // The addresses serve as keys only, so entries of states that sharing removed do no harm.
    std::unordered_map<const STATE *, int> index;
    for (int i = 0; i < n; i++) index[ss[i]] = i;
    std::vector<int> kept;
    for (const STATE *state = shared->states; state != nullptr; state = state->next) {
      const int i = index.at(state);
      kept.push_back(i);
      std::vector<std::pair<uint32_t, int>> read;
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        read.emplace_back(arc_label(arc), index.at(arc->destination));
      // Order counts here: a state's own arcs come first, then those read through its
      // continuation.
      EXPECT_EQ(read, reads[i]) << "state " << i;
    }
    std::vector<int> expected_kept;
    // A state disappears only if it is somebody's continuation and no symbol arc enters it. A
    // state that nothing leads to stays, and so does the start, which was marked as reached.
    for (int i = 0; i < n; i++) {
      bool is_continuation = false;
      for (int j = 0; j < n; j++) is_continuation |= continuation[j] == i;
      if (reached[i] || !is_continuation) expected_kept.push_back(i);
    }
    // Both lists are in build order, so this also checks that the remaining states keep their
    // sequence.
    EXPECT_EQ(kept, expected_kept);
    EXPECT_EQ(shared->num_states, static_cast<int>(kept.size()));
    EXPECT_EQ(shared->num_arcs, own_arcs);
    EXPECT_TRUE(oracle::SameLanguage(reference, shared, 4));
    EXPECT_TRUE(errors_seen.empty());
    free_network(shared);
    free_network(unoptimized);
    free_network(reference);
    EXPECT_EQ(LiveArcs(), live_before);
  }
}

}  // namespace
