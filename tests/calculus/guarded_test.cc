// The guarded entry points: the operation and fixed arguments each one
// performs, and the refusal of compacted operands (the word named, what is
// freed, what is returned).
#include "calculus/guarded.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/heap.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"
#include "tests/calculus/live_cells.h"

namespace {

using oracle::NetPtr;

// The operation test turns on a process-wide setting and never restores it itself, so the reset in
// TearDown is what keeps later tests independent of the order in which they run.
class GuardedTest : public label_test::LabelTest {
 protected:
  void TearDown() override {
    reset_fsm_settings();
    LabelTest::TearDown();
  }
};

NETWORK *Text(const char *text) { return utf8_string_to_fsm(text, 0, 0); }

// The operation each entry point performs, compared with a network built
// from the same strings by hand.
TEST_F(GuardedTest, EachEntryPointPerformsItsOperation) {
  fsm_settings.minimal = 1;
  NETWORK *t = Text("t");
  // The first concatenation must leave t as it was and the second one consumes it, so only a
  // separate copy can serve as the reference. Both calls put the second argument in front: t with
  // h gives "ht", not "th".
  NETWORK *t_before = copy_fsm(t);
  NetPtr ht(guarded_concat_copy(t, Text("h"), 1));
  EXPECT_TRUE(oracle::SameLanguage(ht.get(), NetPtr(Text("ht")).get(), 4));
  EXPECT_TRUE(oracle::SameLanguage(t, t_before, 4));
  EXPECT_TRUE(oracle::ClaimsHold(t));
  // With a last argument of 0 the call takes t over, so t must not be read or freed after this
  // line. Only t_before is left to free by hand.
  NetPtr ht2(guarded_concat_copy(t, Text("h"), 0));  // t consumed
  EXPECT_TRUE(oracle::SameLanguage(ht2.get(), NetPtr(Text("ht")).get(), 4));
  free_network(t_before);

  NetPtr ab(guarded_concat(Text("a"), Text("b")));
  EXPECT_TRUE(oracle::SameLanguage(ab.get(), NetPtr(Text("ab")).get(), 4));
  NetPtr a_or_b(guarded_union(Text("a"), Text("b")));
  EXPECT_TRUE(oracle::Enumerate(a_or_b.get(), 3).size() == 2);
  // The union built inside the call is handed straight on and consumed by the intersection, so
  // nothing needs freeing but the result: {a, b} with {a} leaves {a}.
  NetPtr both(guarded_intersect(guarded_union(Text("a"), Text("b")), Text("a")));
  EXPECT_TRUE(oracle::SameLanguage(both.get(), NetPtr(Text("a")).get(), 4));
  NetPtr minus(guarded_minus(guarded_union(Text("a"), Text("b")), Text("a")));
  EXPECT_TRUE(oracle::SameLanguage(minus.get(), NetPtr(Text("b")).get(), 4));
  NetPtr star(guarded_zero_plus(Text("a")));
  // Up to length 3 the star of a holds the empty string, a, aa and aaa, hence four strings.
  EXPECT_EQ(oracle::Enumerate(star.get(), 3).size(), 4u);
  NetPtr composed(guarded_compose(Text("a"), Text("a")));
  EXPECT_TRUE(oracle::SameLanguage(composed.get(), NetPtr(Text("a")).get(), 4));
  NetPtr contains(guarded_contains(Text("a")));
  EXPECT_TRUE(oracle::ClaimsHold(contains.get()));

  NETWORK *kept = guarded_union(Text("a"), Text("b"));
  // This variant consumes only its second operand. The result must be a different network from
  // kept, because both are freed separately, and kept must still hold its two strings after the
  // call.
  NetPtr only_a(guarded_intersect_keep(kept, Text("a")));
  EXPECT_NE(only_a.get(), kept);
  EXPECT_TRUE(oracle::SameLanguage(only_a.get(), NetPtr(Text("a")).get(), 4));
  EXPECT_EQ(oracle::Enumerate(kept, 3).size(), 2u);
  free_network(kept);
}

TEST_F(GuardedTest, ComplementOfARelationIsRefusedUnlessPairSigma) {
  const uint32_t pair = Pair(Sym("a"), Sym("b"));
  // Each call builds a fresh network with the single arc a:b, since the network given to the first
  // complement cannot be used again for the second.
  auto relation = [&] {
    NETWORK *net = null_fsm();
    STATE *end = add_state_to_net(net);
    end->flags |= STATE_FINAL;
    add_arc_to_state(net, net->start, pair, end);
    return net;
  };
  text_test::errors_seen.clear();
  NetPtr refused(guarded_complement(relation()));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_NE(text_test::errors_seen[0].find("[[?:?]* - A] instead of ~A"), std::string::npos);
  EXPECT_TRUE(null_fsm_p(refused.get()));
  // The setting is saved here and put back right after the second call, before the results are
  // checked, so that the change covers that one complement and nothing else.
  const int32_t saved = PAIR_SIGMA;
  PAIR_SIGMA = 1;
  text_test::errors_seen.clear();
  NetPtr complemented(guarded_complement(relation()));
  PAIR_SIGMA = saved;
  EXPECT_TRUE(text_test::errors_seen.empty());
  EXPECT_FALSE(null_fsm_p(complemented.get()));
}

// Every entry point with each operand compacted in turn: the word, what is
// freed (nothing else leaks, nothing kept is freed) and what comes back.
TEST_F(GuardedTest, RefusalTable) {
  using Binary = std::function<NETWORK *(NETWORK *, NETWORK *)>;
  // The two flags drive the clean-up in the loop below: an operand marked as kept is freed by the
  // test, any other must already have been freed by the refused call. A wrong flag therefore shows
  // as a changed cell count or a double free.
  struct Case {
    const char *word;
    Binary call;
    bool first_kept;   // the caller still owns the first operand afterwards
    bool second_kept;  // the caller still owns the second operand afterwards
  };
  const Case cases[] = {
      {"composition", guarded_compose, false, false},
      {"concatenation", guarded_concat, false, false},
      {"concatenation", [](NETWORK *x, NETWORK *y) { return guarded_concat_copy(x, y, 1); }, true, false},
      {"concatenation", [](NETWORK *x, NETWORK *y) { return guarded_concat_copy(x, y, 0); }, false, false},
      {"intersection", guarded_intersect, false, false},
      {"intersection", guarded_intersect_keep, true, false},
      {"minus", guarded_minus, false, false},
      {"union", guarded_union, false, false},
  };
  // Every compacted operand is encoded from this one network. It stays alive through both loops,
  // so it adds the same amount to the live count before and after each case.
  NetPtr source(Text("cd"));
  for (const Case &c : cases) {
    for (int which = 0; which < 2; which++) {
      // The count is taken before either operand exists. Once the result and the kept operands are
      // freed it must be back at this value: a higher count means a leak, a lower one that
      // something else was freed.
      const int64_t live_before = LiveNetworkCells();
      NETWORK *plain = Text("ab");
      NETWORK *compacted = compact_test::Encode(source.get(), 0, false).net;
      NETWORK *first = which == 0 ? compacted : plain;
      NETWORK *second = which == 0 ? plain : compacted;
      text_test::errors_seen.clear();
      NETWORK *result = c.call(first, second);
      // A fatal check is needed here, because the next line reads the first error and would index
      // an empty vector if none had been reported.
      ASSERT_EQ(text_test::errors_seen.size(), 1u) << c.word;
      EXPECT_EQ(text_test::errors_seen[0],
                std::string("Cannot apply '") + c.word + "' to a compacted net. Please uncompact first.");
      EXPECT_TRUE(null_fsm_p(result)) << c.word;
      free_network(result);
      // Ownership does not depend on which operand was compacted. For guarded_intersect_keep, for
      // example, the first operand is freed here and the plain or compacted second one has gone
      // with the call.
      if (c.first_kept) free_network(first);
      if (c.second_kept) free_network(second);
      EXPECT_EQ(LiveNetworkCells(), live_before) << c.word << " operand " << which;
    }
  }
  using Unary = NETWORK *(*)(NETWORK *);
  const std::pair<const char *, Unary> unary[] = {
      {"contains", guarded_contains}, {"zero-plus", guarded_zero_plus}, {"complementation", guarded_complement}};
  for (const auto &[word, call] : unary) {
    NETWORK *compacted = compact_test::Encode(source.get(), 0, false).net;
    text_test::errors_seen.clear();
    NETWORK *result = call(compacted);
    ASSERT_EQ(text_test::errors_seen.size(), 1u) << word;
    EXPECT_EQ(text_test::errors_seen[0],
              std::string("Cannot apply '") + word + "' to a compacted net. Please uncompact first.");
    // Unlike the binary entry points, which answer with a null network, the unary ones hand back
    // the operand itself, still compacted. Result and operand are one network, so it is freed
    // once, through result.
    EXPECT_EQ(result, compacted) << word;
    EXPECT_NE(result->flags & NET_COMPACTED, 0u);
    free_network(result);
  }
}

}  // namespace
