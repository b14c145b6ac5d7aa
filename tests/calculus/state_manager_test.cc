// The state-pair manager and merge.
#include "calculus/state_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/primitives.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/network.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::Language;
using oracle::NetPtr;

class StateManagerTest : public label_test::LabelTest {};

// The same pair twice is one result state, queued once on its agenda; the
// operands' client words are not touched; a walk without a result sees a
// pair once.
TEST_F(StateManagerTest, PairStateFindsOrMakesOneStatePerPair) {
  NetPtr a(utf8_string_to_fsm("ab", 0, 0)), b(utf8_string_to_fsm("abc", 0, 0));
  NetPtr result(make_network());
  for (STATE *state = a->states; state != nullptr; state = state->next) state->client_number = 7;
  STATE_MANAGER *manager = make_state_manager(a.get(), b.get(), result.get());
  EXPECT_EQ(manager->key_side, 1);
  STATE *first = pair_state(a->start, b->start, manager, 0);
  STATE *again = pair_state(a->start, b->start, manager, 0);
  STATE *other = pair_state(a->start, b->start->arcs->destination, manager, 1);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(manager->agenda1->count, 1);
  EXPECT_EQ(manager->agenda2->count, 1);
  EXPECT_EQ(result->num_states, 2);
  EXPECT_TRUE(final_state_p(first));
  auto *pair = static_cast<STATE_PAIR *>(first->client);
  EXPECT_EQ(pair->first, a->start);
  EXPECT_EQ(pair->second, b->start);
  for (STATE *state = a->states; state != nullptr; state = state->next) EXPECT_EQ(state->client_number, 7);
  free_state_manager(manager);

  STATE_MANAGER *walk = make_state_manager(a.get(), b.get(), nullptr);
  mark_pair_visited(b->start, a->start, walk);
  mark_pair_visited(b->start, a->start, walk);
  EXPECT_EQ(walk->cons_stack->depth, 1);
  auto *seen = static_cast<STATE_PAIR *>(stack_top(walk->cons_stack));
  EXPECT_EQ(seen->first, a->start);
  EXPECT_EQ(seen->second, b->start);
  free_state_manager(walk);
}

// One state meeting many: lookups stay exact when every pair shares its
// first state.
TEST_F(StateManagerTest, ManyPairsOfOneState) {
  NetPtr a(null_fsm()), b(oracle::Chain(2000, Sym("x")));
  NetPtr result(make_network());
  STATE_MANAGER *manager = make_state_manager(a.get(), b.get(), result.get());
  std::vector<STATE *> made;
  for (STATE *state = b->states; state != nullptr; state = state->next)
    made.push_back(pair_state(a->start, state, manager, 1));
  size_t i = 0;
  for (STATE *state = b->states; state != nullptr; state = state->next, i++)
    EXPECT_EQ(pair_state(a->start, state, manager, 1), made[i]);
  EXPECT_EQ(manager->agenda2->count, 2001);
  EXPECT_EQ(result->num_states, 2001);
  free_state_manager(manager);
}

class MergeTest : public StateManagerTest {
 protected:
  void SetUp() override {
    StateManagerTest::SetUp();
    fsm_settings.verbose = 0;
  }
  void TearDown() override {
    undefine_all_lists();
    StateManagerTest::TearDown();
  }
};

// The template [C V C], C and V lists, filled by [k a t]; a template symbol
// that is not a list is copied without consuming the filler.
TEST_F(MergeTest, ListSymbolsTakeTheFillersSymbols) {
  const uint32_t c = Sym("C"), v = Sym("V"), k = Sym("k"), a = Sym("a"), t = Sym("t"), x = Sym("x");
  ALPH *consonants = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(k, consonants);
  sigma_add_to(t, consonants);
  ALPH *vowels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(a, vowels);
  ASSERT_EQ(define_list(c, consonants, 0), 0);
  ASSERT_EQ(define_list(v, vowels, 0), 0);
  struct Case {
    std::vector<uint32_t> templ;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {{{c, v, c}, {k, a, t}}, {{c, x, v, c}, {k, x, a, t}}};
  for (const Case &each : cases) {
    NETWORK *templ = null_fsm();
    STATE *state = templ->start;
    for (uint32_t symbol : each.templ) {
      STATE *next = add_state_to_net(templ);
      add_arc_to_state(templ, state, symbol, next);
      state = next;
    }
    state->flags |= STATE_FINAL;
    NetPtr merged(merge_fsm(templ, utf8_string_to_fsm("kat", 0, 0)));
    EXPECT_TRUE(oracle::ClaimsHold(merged.get()));
    EXPECT_EQ(oracle::Enumerate(merged.get(), 6), (Language{{each.expected, each.expected}}));
  }
}

// A template symbol that names a defined language of two states becomes a
// list of that language's labels.
TEST_F(MergeTest, DefinedTwoStateLanguagesBecomeLists) {
  const uint32_t v = Sym("V"), a = Sym("a"), e = Sym("e"), k = Sym("k");
  NETWORK *vowels = null_fsm();
  STATE *final = add_state_to_net(vowels);
  final->flags |= STATE_FINAL;
  add_arc_to_state(vowels, vowels->start, a, final);
  add_arc_to_state(vowels, vowels->start, e, final);
  ASSERT_EQ(define_net(v, vowels, 0), 0);
  NETWORK *templ = null_fsm();
  STATE *middle = add_state_to_net(templ), *last = add_state_to_net(templ);
  last->flags |= STATE_FINAL;
  add_arc_to_state(templ, templ->start, k, middle);
  add_arc_to_state(templ, middle, v, last);
  NetPtr merged(merge_fsm(templ, utf8_string_to_fsm("e", 0, 0)));
  EXPECT_EQ(oracle::Enumerate(merged.get(), 4), (Language{{{k, e}, {k, e}}}));
  free_network(remove_net_definition(v));
}

// The result keeps the template's sigma: a symbol the template only knows
// of stays outside its OTHER even when no arc of the result carries it.
TEST_F(MergeTest, ResultKeepsTheTemplateSigma) {
  const uint32_t a = Sym("a"), z = Sym("z");
  NETWORK *not_a = label_fsm(OTHER);
  not_a->sigma = sigma_add_to(a, sigma(not_a));
  NetPtr merged(merge_fsm(not_a, utf8_string_to_fsm("", 0, 0)));
  EXPECT_TRUE(oracle::RelationIs(merged.get(), Language{{{z}, {z}}}, {a, z}, 2));
}

TEST_F(MergeTest, TransducersAreRefused) {
  NETWORK *pair = label_fsm(Pair(Sym("a"), Sym("b")));
  text_test::errors_seen.clear();
  NetPtr result(merge_fsm(pair, utf8_string_to_fsm("a", 0, 0)));
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"merge_fsm: Cannot merge a transducer."});
  EXPECT_EQ(result->num_states, 1);
  EXPECT_FALSE(final_state_p(result->start));
  EXPECT_EQ(result->start->arcs, nullptr);
}

}  // namespace
