// The language memo keeps no answer for a network that is freed, even when
// a network of other content then takes its place (same address, same
// start state, same counts) and other listeners are installed beside it;
// nor for a network that an operation changes in place under copy 0
// keeping its address, start state and counts.
#include <gtest/gtest.h>

#include "calculus/complement.h"
#include "calculus/iterate.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/union_concat.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/twolevel/language_memo.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using LanguageMemoTest = twolevel_test::GrammarTest;

// A listener that counts what it is told.
int freed_heard = 0;
int changed_heard = 0;
NETWORK_LISTENER counting = {[](NETWORK *) { freed_heard++; }, [](NETWORK *) { changed_heard++; }, nullptr};

TEST_F(LanguageMemoTest, FreedNetworkIsForgottenWhenAnotherTakesItsPlace) {
  reset_language_memo();
  freed_heard = 0;
  NETWORK *a_star = zero_plus_fsm(label_fsm(Label("a")), 0, 1);
  NETWORK *b_star = zero_plus_fsm(label_fsm(Label("b")), 0, 1);
  ASSERT_EQ(a_star->num_states, 1);
  ASSERT_EQ(b_star->num_states, 1);
  int reused = 0;
  for (int round = 0; round < 5; round++) {
    NETWORK *compared = copy_fsm(a_star);
    EXPECT_EQ(memo_sublanguage_p(compared, a_star), 1) << "round " << round;
    // Installed after the memo's own listener: both are told.
    add_network_listener(&counting);
    const NETWORK *address = compared;
    const STATE *start = compared->start;
    free_network(compared);
    // The cells just freed are the ones handed out next.
    NETWORK *successor = copy_fsm(b_star);
    reused += successor == address && successor->start == start;
    EXPECT_EQ(sublanguage_p(successor, a_star), 0) << "round " << round;
    EXPECT_EQ(memo_sublanguage_p(successor, a_star), 0) << "round " << round;
    free_network(successor);
  }
  remove_network_listener(&counting);
  // Otherwise the case above was not the one meant.
  EXPECT_EQ(reused, 5);
  EXPECT_EQ(freed_heard, 10);
  free_network(a_star);
  free_network(b_star);
  reset_language_memo();
}

// x y as a new network.
NETWORK *Concat(NETWORK *x, NETWORK *y) {
  NV *pair = make_nv(2);
  pair->nets[0] = x;
  pair->nets[1] = y;
  NETWORK *both = concat_fsm(pair, 0, 1);
  free_nv_only(pair);
  return both;
}

TEST_F(LanguageMemoTest, NetworkComplementedInPlaceIsReadAgain) {
  add_network_listener(&counting);
  const struct {
    const char *text;
    NETWORK *(*make)(uint32_t a, uint32_t b);
  } cases[] = {
      {"[? ?]*", [](uint32_t, uint32_t) { return zero_plus_fsm(Concat(label_fsm(OTHER), label_fsm(OTHER)), 0, 1); }},
      {"~[a b]", [](uint32_t a, uint32_t b) { return complement_fsm(Concat(label_fsm(a), label_fsm(b)), 0, 1); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    reset_language_memo();
    changed_heard = 0;
    NETWORK *net = c.make(Label("a"), Label("b"));
    NETWORK *same = copy_fsm(net);
    ASSERT_EQ(memo_sublanguage_p(net, same), 1);
    const STATE *start = net->start;
    const int64_t states = net->num_states, arcs = net->num_arcs;
    NETWORK *changed = complement_fsm(net, 0, 0);
    // Otherwise the case above was not the one meant.
    ASSERT_EQ(changed, net);
    ASSERT_TRUE(changed->start == start && changed->num_states == states && changed->num_arcs == arcs);
    EXPECT_GT(changed_heard, 0);
    EXPECT_EQ(sublanguage_p(changed, same), 0);
    EXPECT_EQ(memo_sublanguage_p(changed, same), 0);
    free_network(changed);
    free_network(same);
  }
  remove_network_listener(&counting);
  reset_language_memo();
}

}  // namespace
