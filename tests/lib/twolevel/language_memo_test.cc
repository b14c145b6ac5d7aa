// The language memo keeps no answer for a network that is freed, even when
// a network of other content then takes its place: same address, same
// start state, same counts.
#include <gtest/gtest.h>

#include "calculus/iterate.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "core/copy.h"
#include "core/network.h"
#include "lib/twolevel/language_memo.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using LanguageMemoTest = twolevel_test::GrammarTest;

TEST_F(LanguageMemoTest, FreedNetworkIsForgottenWhenAnotherTakesItsPlace) {
  reset_language_memo();
  NETWORK *a_star = zero_plus_fsm(label_fsm(Label("a")), 0, 1);
  NETWORK *b_star = zero_plus_fsm(label_fsm(Label("b")), 0, 1);
  ASSERT_EQ(a_star->num_states, 1);
  ASSERT_EQ(b_star->num_states, 1);
  int reused = 0;
  for (int round = 0; round < 5; round++) {
    NETWORK *compared = copy_fsm(a_star);
    EXPECT_EQ(memo_sublanguage_p(compared, a_star), 1) << "round " << round;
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
  // Otherwise the case above was not the one meant.
  EXPECT_EQ(reused, 5);
  free_network(a_star);
  free_network(b_star);
  reset_language_memo();
}

}  // namespace
