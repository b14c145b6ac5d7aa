// Flag-diacritic elimination against an evaluator that runs each path's
// flags on a register with the core's own flag actions, the examples of
// each action, insert flags that cannot be replaced, and two-sided flags.
#include "calculus/flag_elimination.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "calculus/compose.h"
#include "calculus/iterate.h"
#include "calculus/subtract.h"
#include "calculus/primitives.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/definition_hooks.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::Language;
using oracle::NetPtr;
using oracle::StringPair;
using oracle::Word;

const FLAG_DIACR *FlagOf(uint32_t id) {
  const LABEL *label = LABEL_MAP->items[id];
  return label->arity == 1 ? label->flag : nullptr;
}

// The definitions the insert flags see, for the test's duration.
std::map<uint32_t, NETWORK *> *definitions = nullptr;
NETWORK *Defined(uint32_t symbol) {
  auto found = definitions->find(symbol);
  return found == definitions->end() ? nullptr : found->second;
}

class FlagEliminationTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    saved_ = definition_hooks;
    definitions = &defined_;
    definition_hooks.net_definition = Defined;
    definition_hooks.undefine_symbol = nullptr;
  }
  void TearDown() override {
    for (auto &[symbol, net] : defined_) free_network(net);
    definition_hooks = saved_;
    definitions = nullptr;
    LabelTest::TearDown();
  }
  std::map<uint32_t, NETWORK *> defined_;
  DEFINITION_HOOKS saved_{};
};

// The words of an acyclic network's paths whose flags of the attribute
// (every attribute when attribute is 0) succeed on one register, those
// flags removed and the others kept.
Language Surviving(const NETWORK *net, int32_t attribute) {
  Language out;
  struct Frame {
    const STATE *state;
    Word word;   // upper side
    Word lower;  // lower side
    std::vector<const FLAG_DIACR *> flags;
  };
  std::vector<Frame> stack{{net->start, {}, {}, {}}};
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    if (final_state_p(frame.state)) {
      FLAG_REGISTER *reg = make_flag_register();
      bool ok = true;
      for (const FLAG_DIACR *flag : frame.flags) ok = ok && flag_action(reg, flag, nullptr) == 1;
      free_alph(reg);
      if (ok) out.insert({frame.word, frame.lower});
    }
    for (const ARC *arc = frame.state->arcs; arc != nullptr; arc = arc->next) {
      Frame next = frame;
      next.state = arc->destination;
      const uint32_t id = arc_label(arc);
      // A flag on either side of a pair counts as a flag of the path.
      for (int side = 0; side < 2; side++) {
        const uint32_t symbol = side == 0 ? upper_id(id) : lower_id(id);
        if (side == 1 && symbol == upper_id(id) && upper_id(id) == lower_id(id)) {
          if (next.word.size() > frame.word.size()) next.lower.push_back(symbol);
          continue;
        }
        const FLAG_DIACR *flag = symbol == EPSILON ? nullptr : FlagOf(symbol);
        if (flag != nullptr && (attribute == 0 || flag->attribute == attribute)) next.flags.push_back(flag);
        else if (symbol != EPSILON) (side == 0 ? next.word : next.lower).push_back(symbol);
      }
      stack.push_back(std::move(next));
    }
  }
  return out;
}

NETWORK *RandomAcyclic(std::mt19937 &random, const std::vector<uint32_t> &labels) {
  return oracle::RandomForwardNetwork(random, labels, 5, 2, 9);
}

TEST_F(FlagEliminationTest, ResultHoldsExactlyThePathsWhoseFlagsSucceed) {
  std::vector<uint32_t> labels{Sym("x"), Sym("y")};
  for (const char *name : {"@U.CAP.A@", "@U.CAP.B@", "@P.CAP.A@", "@P.CAP.B@", "@N.CAP.A@", "@R.CAP.A@", "@R.CAP@",
                           "@D.CAP@", "@D.CAP.A@", "@C.CAP@", "@P.G.A@", "@R.G.A@", "@D.G@", "@U.G.B@"})
    labels.push_back(Sym(name));
  const int32_t cap = FlagOf(Sym("@C.CAP@"))->attribute;
  std::mt19937 random(143);
  for (int round = 0; round < 300; round++) {
    NetPtr net(RandomAcyclic(random, labels));
    const bool all = round % 2 == 0;
    const Language expected = Surviving(net.get(), all ? 0 : cap);
    NETWORK *result = all ? eliminate_flags(net.release(), 0, round % 4 == 0, 0)
                          : eliminate_flag_attribute(net.release(), cap, round % 4 == 1);
    NetPtr owned(result);
    ASSERT_TRUE(oracle::ClaimsHold(result)) << "round " << round;
    EXPECT_EQ(oracle::Enumerate(result, 10), expected) << "round " << round;
  }
}

// Flags on one side of pairs, the upper or the lower: the checks run on
// that side, and the flags leave it.
TEST_F(FlagEliminationTest, FlagsOnOneSideOfPairs) {
  const uint32_t x = Sym("x"), y = Sym("y");
  const std::vector<const char *> names{"@U.CAP.A@", "@U.CAP.B@", "@R.CAP@", "@C.CAP@", "@P.CAP.A@"};
  std::mt19937 random(2143);
  for (int round = 0; round < 200; round++) {
    const bool upper = round % 2 == 0;
    std::vector<uint32_t> labels{x, y, Pair(x, y)};
    for (const char *name : names) labels.push_back(upper ? Pair(Sym(name), x) : Pair(y, Sym(name)));
    NetPtr net(RandomAcyclic(random, labels));
    update_has_flags(net.get());
    const Language expected = Surviving(net.get(), 0);
    NetPtr result(eliminate_flags(net.release(), 0, round % 4 < 2, 0));
    ASSERT_TRUE(oracle::ClaimsHold(result.get())) << "round " << round;
    EXPECT_EQ(oracle::Enumerate(result.get(), 10), expected) << "round " << round;
  }
}

TEST_F(FlagEliminationTest, Examples) {
  auto words = [&](std::vector<std::vector<const char *>> paths) {
    NETWORK *net = null_fsm();
    for (const auto &path : paths) {
      STATE *at = net->start;
      for (const char *name : path) {
        STATE *next = add_state_to_net(net);
        add_arc_to_state(net, at, Sym(name), next);
        at = next;
      }
      at->flags |= STATE_FINAL;
    }
    return net;
  };
  auto has = [&](const NETWORK *net, std::vector<const char *> names) {
    Word word;
    for (const char *name : names) word.push_back(Sym(name));
    return oracle::Enumerate(net, 6).count({word, word}) == 1;
  };
  // [@U.CAP.A@ x | @U.CAP.B@ y]*
  NETWORK *one = words({{"@U.CAP.A@", "x"}, {"@U.CAP.B@", "y"}});
  NetPtr cap(eliminate_flags(zero_plus_fsm(one, 0, 0), 0, 1, 0));
  EXPECT_TRUE(has(cap.get(), {"x", "x"}));
  EXPECT_TRUE(has(cap.get(), {"y", "y"}));
  EXPECT_FALSE(has(cap.get(), {"x", "y"}));
  EXPECT_FALSE(sigma_has_flags_p(cap.get()));
  // R at the start fails; D after C passes, after P without C fails.
  NetPtr r(eliminate_flags(words({{"@R.CAP.A@", "x"}, {"@P.CAP.A@", "@R.CAP.A@", "y"}}), 0, 1, 0));
  EXPECT_FALSE(has(r.get(), {"x"}));
  EXPECT_TRUE(has(r.get(), {"y"}));
  NetPtr d(eliminate_flags(
      words({{"@P.CAP.X@", "@C.CAP@", "@D.CAP@", "x"}, {"@P.CAP.X@", "@D.CAP@", "y"}}), 0, 1, 0));
  EXPECT_TRUE(has(d.get(), {"x"}));
  EXPECT_FALSE(has(d.get(), {"y"}));
  // P and C only: every path kept.
  NetPtr pc(eliminate_flags(words({{"@P.CAP.A@", "x"}, {"@C.CAP@", "y"}}), 0, 1, 0));
  EXPECT_TRUE(has(pc.get(), {"x"}) && has(pc.get(), {"y"}));
  // An E flag: the error, and the attribute is left as it is.
  text_test::errors_seen.clear();
  NetPtr e(eliminate_flags(words({{"@E.CAP.G@", "x"}}), 0, 0, 0));
  ASSERT_FALSE(text_test::errors_seen.empty());
  EXPECT_EQ(text_test::errors_seen[0], "Eliminate command has not been defined for E flags yet.");
  EXPECT_TRUE(has(e.get(), {"@E.CAP.G@", "x"}));
}

TEST_F(FlagEliminationTest, InsertFlags) {
  // @I.sub@ replaced by its network; an undefined and a recursive insert
  // flag end the loop and stay.
  defined_[Sym("sub")] = utf8_string_to_fsm("ab", 0, 0);
  NETWORK *recursive = null_fsm();
  STATE *end = add_state_to_net(recursive);
  end->flags |= STATE_FINAL;
  add_arc_to_state(recursive, recursive->start, Sym("c"), end);
  add_arc_to_state(recursive, recursive->start, Sym("@I.rec@"), end);
  defined_[Sym("rec")] = recursive;
  NETWORK *net = null_fsm();
  STATE *middle = add_state_to_net(net), *last = add_state_to_net(net);
  last->flags |= STATE_FINAL;
  add_arc_to_state(net, net->start, Sym("x"), middle);
  add_arc_to_state(net, middle, Sym("@I.sub@"), last);
  add_arc_to_state(net, middle, Sym("@I.rec@"), last);
  add_arc_to_state(net, middle, Sym("@I.none@"), last);
  text_test::errors_seen.clear();
  NetPtr result(eliminate_flags(net, 0, 1, 0));
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  const Language found = oracle::Enumerate(result.get(), 4);
  auto word = [&](std::vector<const char *> names) {
    Word w;
    for (const char *name : names) w.push_back(Sym(name));
    return StringPair{w, w};
  };
  EXPECT_EQ(found.count(word({"x", "a", "b"})), 1u);
  EXPECT_EQ(found.count(word({"x", "@I.rec@"})), 1u);
  EXPECT_EQ(found.count(word({"x", "@I.none@"})), 1u);
  EXPECT_FALSE(text_test::errors_seen.empty());
}

TEST_F(FlagEliminationTest, TwoSidedFlagsGetArcsOfTheirOwn) {
  const uint32_t a = Sym("a"), flag = Sym("@P.F.V@");
  NETWORK *net = null_fsm();
  STATE *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  add_arc_to_state(net, net->start, Pair(a, flag), end);
  add_arc_to_state(net, net->start, Pair(flag, Sym("b")), end);
  net = flag_diacritics_two_sided(net);
  NetPtr owned(net);
  EXPECT_TRUE(oracle::ClaimsHold(net));
  const Language found = oracle::Enumerate(net, 4);
  const Language expected{{Word{a, flag}, Word{flag}}, {Word{flag}, Word{Sym("b"), flag}}};
  // 0:b then @P.F.V@ spells b before the flag on the lower side.
  EXPECT_EQ(found, expected);
}

// Composition expands insert flags first (flag modes 0 and 1, on copies:
// the operands stay the caller's); subtraction eliminates insert and list
// flags of its operands, and frees the copies it makes of kept ones.
TEST_F(FlagEliminationTest, CompositionAndSubtractionEliminateInsertFlags) {
  defined_[Sym("sub")] = utf8_string_to_fsm("ab", 0, 0);
  auto with_insert = [&] {
    NETWORK *net = null_fsm();
    STATE *middle = add_state_to_net(net), *last = add_state_to_net(net);
    last->flags |= STATE_FINAL;
    add_arc_to_state(net, net->start, Sym("x"), middle);
    add_arc_to_state(net, middle, Sym("@I.sub@"), last);
    update_has_flags(net);
    return net;
  };
  NetPtr xab(utf8_string_to_fsm("xab", 0, 0));
  for (int mode = 0; mode < 3; mode++) {
    NetPtr upper(with_insert());
    NetPtr lower(copy_fsm(xab.get()));
    NetPtr composed(compose_fst(lower.get(), upper.get(), 1, mode));
    EXPECT_TRUE(oracle::ClaimsHold(composed.get()));
    // Mode 2 matches @I.sub@ as a symbol, which xab does not have.
    EXPECT_EQ(oracle::Enumerate(composed.get(), 4).size(), mode == 2 ? 0u : 1u) << mode;
    EXPECT_EQ(oracle::Enumerate(upper.get(), 4).size(), 1u);
  }
  for (int copy = 0; copy < 4; copy++) {
    const int copy_a = copy & 1, copy_b = copy >> 1;
    NETWORK *a = utf8_string_to_fsm("xab", 0, 0);
    NETWORK *b = with_insert();
    NetPtr result(minus_fsm(a, b, copy_a, copy_b, 1));
    EXPECT_TRUE(oracle::Enumerate(result.get(), 4).empty()) << copy;
    if (copy_a) free_network(a);
    if (copy_b) {
      EXPECT_TRUE(flag_attribute_occurs_in_p(b, FlagOf(Sym("@I.sub@"))->attribute));
      free_network(b);
    }
  }
}

// L and X flags: replaced by the symbols their list holds, or does not
// (OTHER then never stands for a member of the list).
TEST_F(FlagEliminationTest, ListFlagsBecomeTheirSymbols) {
  const uint32_t a = Sym("a"), e = Sym("e"), x = Sym("x"), vowel = Sym("vowel");
  ALPH *members = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(a, members);
  sigma_add_to(e, members);
  ASSERT_EQ(define_list(vowel, members, 1), 0);
  for (const char *flag : {"@L.vowel@", "@X.vowel@"}) {
    NETWORK *net = null_fsm();
    STATE *end = add_state_to_net(net);
    end->flags |= STATE_FINAL;
    add_arc_to_state(net, net->start, Sym(flag), end);
    add_arc_to_state(net, net->start, x, end);
    update_has_flags(net);
    NetPtr result(eliminate_flags(net, 0, 1, 1));
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
    const Language found = oracle::EnumerateOver(result.get(), {a, e, x, Sym("z")}, 1);
    const bool list = flag[1] == 'L';
    auto one = [](uint32_t id) { return StringPair{Word{id}, Word{id}}; };
    EXPECT_EQ(found.count(one(a)), list ? 1u : 0u) << flag;
    EXPECT_EQ(found.count(one(e)), list ? 1u : 0u) << flag;
    EXPECT_EQ(found.count(one(x)), 1u) << flag;
    EXPECT_EQ(found.count(one(Sym("z"))), list ? 0u : 1u) << flag;
  }
}

}  // namespace
