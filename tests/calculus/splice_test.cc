// Splicing networks into arcs: substitution of a network for a symbol
// against a path evaluator on small random acyclic networks, and the
// small cases that show each way a splice can go wrong.
#include "calculus/splice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "calculus/iterate.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::Language;
using oracle::NetPtr;
using oracle::StringPair;
using oracle::Word;

class SpliceTest : public label_test::LabelTest {};

constexpr int kBound = 8;

NETWORK *Text(const char *text) { return utf8_string_to_fsm(text, 0, 0); }

NETWORK *Union(NETWORK *a, NETWORK *b) {
  NETWORK *slots[2] = {a, b};
  NV nv{2, slots};
  return union_fsm(&nv, 0, 0);
}

// The single step of a label: its upper and lower symbol, EPSILON dropped.
Language Step(uint32_t id) {
  StringPair pair;
  if (upper_id(id) != EPSILON) pair.upper.push_back(upper_id(id));
  if (lower_id(id) != EPSILON) pair.lower.push_back(lower_id(id));
  return Language{pair};
}

// What T must become: every path of T (acyclic) read with each arc's label
// replaced by its relation (`replace` of the label).
Language PathRelation(const NETWORK *net, const std::function<Language(uint32_t)> &replace) {
  Language result;
  std::vector<std::pair<const STATE *, Language>> stack{{net->start, oracle::EmptyString()}};
  while (!stack.empty()) {
    auto [state, so_far] = std::move(stack.back());
    stack.pop_back();
    if (final_state_p(state)) result = oracle::Union(result, so_far);
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      stack.push_back({arc->destination, oracle::Concat(so_far, replace(arc_label(arc)), kBound)});
  }
  return result;
}

NETWORK *RandomAcyclic(std::mt19937 &random, const std::vector<uint32_t> &labels) {
  return oracle::RandomForwardNetwork(random, labels, 4, 1, 8);
}

TEST_F(SpliceTest, SubstitutionReplacesEveryOccurrenceOfTheSymbol) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  const std::vector<uint32_t> labels{a, a, b, c, Pair(a, b), Pair(c, a), Pair(a, EPSILON), Pair(b, c)};
  const std::vector<std::function<NETWORK *()>> inserts{
      [] { return null_fsm(); },
      [] { return label_fsm(EPSILON); },
      [] { return Text("x"); },
      [] { return Text("xy"); },
      [] { return Union(Text("x"), Text("xy")); },
      [] { return Union(label_fsm(EPSILON), Text("y")); },
      [] { return zero_plus_fsm(Text("xy"), 0, 0); },
      [] { return concat_label(zero_plus_fsm(Text("x"), 0, 0), Sym("y"), 0); },
      [] { return Union(Text("aa"), Text("x")); },  // B holds the symbol itself
      [] { return one_plus_fsm(Text("x"), 0, 0); },  // a final state of B with arcs
  };
  std::mt19937 random(20);
  for (int round = 0; round < 300; round++) {
    NetPtr t(RandomAcyclic(random, labels));
    const size_t which = random() % inserts.size();
    NetPtr inserted(inserts[which]());
    const Language b_strings = oracle::Enumerate(inserted.get(), kBound);
    const Language expected = PathRelation(t.get(), [&](uint32_t id) {
      if (id == a) return b_strings;
      if (upper_id(id) == a && lower_id(id) != a) return oracle::CrossProduct(b_strings, Step(lower_id(id)));
      if (lower_id(id) == a && upper_id(id) != a) return oracle::CrossProduct(Step(upper_id(id)), b_strings);
      return Step(id);
    });
    const int copy = round % 2, minimize = (round / 2) % 2;
    NETWORK *given = copy == 1 ? inserted.get() : inserted.release();
    NetPtr result(substitute_net_for_symbol(a, given, t.release(), copy, minimize, 0));
    ASSERT_TRUE(oracle::ClaimsHold(result.get())) << "round " << round;
    Language found = oracle::Enumerate(result.get(), kBound);
    EXPECT_EQ(found, expected) << "round " << round << " insert " << which;
  }
}

// The small cases: each result compared with a network built by hand.
TEST_F(SpliceTest, SubstitutionCases) {
  const uint32_t a = Sym("a"), b = Sym("b"), x = Sym("x");
  auto arc_net = [](uint32_t label) { return label_fsm(label); };
  struct Case {
    const char *what;
    std::function<NETWORK *()> t;
    uint32_t symbol;
    std::function<NETWORK *()> inserted;
    std::function<NETWORK *()> expected;
  };
  const Case cases[] = {
      {"[x y] for a in [a b]", [] { return Text("ab"); }, a, [] { return Text("xy"); }, [] { return Text("xyb"); }},
      {"[x] for a in a:b", [&] { return arc_net(Pair(a, b)); }, a, [] { return Text("x"); },
       [&] { return arc_net(Pair(x, b)); }},
      {"[x] for b in a:b", [&] { return arc_net(Pair(a, b)); }, b, [] { return Text("x"); },
       [&] { return arc_net(Pair(a, x)); }},
      {"0 for a in [c a]", [] { return Text("ca"); }, a, [] { return label_fsm(EPSILON); }, [] { return Text("c"); }},
      {"0 for a in [a]", [] { return Text("a"); }, a, [] { return label_fsm(EPSILON); },
       [] { return label_fsm(EPSILON); }},
      {"empty for a in [a | b]", [] { return Union(Text("a"), Text("b")); }, a, [] { return null_fsm(); },
       [] { return Text("b"); }},
      {"symbol not there", [] { return Text("bc"); }, a, [] { return Text("x"); }, [] { return Text("bc"); }},
      // The empty string for a in [a a]: the copy of the second arc must not
      // slip past the scan and keep an a.
      {"0 for a in [a a]", [] { return Text("aa"); }, a, [] { return label_fsm(EPSILON); },
       [] { return label_fsm(EPSILON); }},
      {"[a a] for a in [a]", [] { return Text("a"); }, a, [] { return Text("aa"); }, [] { return Text("aa"); }},
      // B's final state has arcs and the destination has an arc of the
      // symbol (its source listed first, so scanned first): that state
      // reaches the destination but does not end a path.
      {"x+ for a in [c a a]",
       [&] {
         NETWORK *t = null_fsm();
         STATE *last = add_state_to_net(t), *middle = add_state_to_net(t), *first = add_state_to_net(t);
         last->flags |= STATE_FINAL;
         add_arc_to_state(t, t->start, Sym("c"), first);
         add_arc_to_state(t, first, a, middle);
         add_arc_to_state(t, middle, a, last);
         return t;
       },
       a, [] { return one_plus_fsm(Text("x"), 0, 0); },
       [] {
         NETWORK *slots[2] = {Text("cx"), one_plus_fsm(Text("x"), 0, 0)};
         NV nv{2, slots};
         return concat_fsm(&nv, 0, 0);
       }},
  };
  for (const Case &c : cases) {
    for (int minimize = 0; minimize < 2; minimize++) {
      NetPtr result(substitute_net_for_symbol(c.symbol, c.inserted(), c.t(), 0, minimize, 0));
      EXPECT_TRUE(oracle::ClaimsHold(result.get())) << c.what;
      EXPECT_TRUE(oracle::SameLanguage(result.get(), NetPtr(c.expected()).get(), 5)) << c.what;
    }
  }
}

// A nondeterministic automaton with two arcs of the symbol at one state:
// both are replaced and the symbol leaves the sigma.
TEST_F(SpliceTest, EveryArcOfTheSymbolInAnAutomatonIsReplaced) {
  const uint32_t a = Sym("a");
  NETWORK *t = null_fsm();
  STATE *one = add_state_to_net(t), *two = add_state_to_net(t);
  one->flags |= STATE_FINAL;
  two->flags |= STATE_FINAL;
  add_arc_to_state(t, t->start, a, one);
  add_arc_to_state(t, t->start, a, two);
  add_arc_to_state(t, two, Sym("b"), one);
  NetPtr result(substitute_net_for_symbol(a, Text("x"), t, 0, 0, 0));
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  EXPECT_TRUE(oracle::SameLanguage(result.get(), NetPtr(Union(Text("x"), Text("xb"))).get(), 4));
  EXPECT_FALSE(sigma_member(result->sigma, a));
}

// The empty string for a in [c a a], the states listed so that the arc
// that follows is scanned after its source: a copy of the second a arc
// must not land ahead of the scan and keep an a.
TEST_F(SpliceTest, CopiedArcsDoNotSlipPastTheScan) {
  const uint32_t a = Sym("a");
  for (int minimize = 0; minimize < 2; minimize++) {
    NETWORK *t = null_fsm();
    STATE *z = add_state_to_net(t), *y = add_state_to_net(t), *x = add_state_to_net(t);
    z->flags |= STATE_FINAL;
    add_arc_to_state(t, t->start, Sym("c"), x);
    add_arc_to_state(t, x, a, y);
    add_arc_to_state(t, y, a, z);
    NetPtr result(substitute_net_for_symbol(a, label_fsm(EPSILON), t, 0, minimize, 0));
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
    EXPECT_TRUE(oracle::SameLanguage(result.get(), NetPtr(Text("c")).get(), 4));
    // The same with B = [x | 0]: a final start with arcs.
    NETWORK *u = null_fsm();
    STATE *w = add_state_to_net(u), *v = add_state_to_net(u);
    w->flags |= STATE_FINAL;
    add_arc_to_state(u, u->start, a, v);
    add_arc_to_state(u, v, a, w);
    // u: start -a-> v -a-> w, v listed before the start.
    NetPtr other(substitute_net_for_symbol(a, Union(label_fsm(EPSILON), Text("x")), u, 0, minimize, 0));
    EXPECT_TRUE(oracle::ClaimsHold(other.get()));
    NetPtr expected(Union(Union(label_fsm(EPSILON), Text("x")), Text("xx")));
    EXPECT_TRUE(oracle::SameLanguage(other.get(), expected.get(), 4));
  }
}

TEST_F(SpliceTest, SpliceAsALoopRepeatsTheNetwork) {
  // x spliced as a loop at every state of [a]: a with any number of x
  // anywhere.
  NETWORK *t = Text("a");
  std::vector<STATE *> states;
  for (STATE *state = t->states; state != nullptr; state = state->next) states.push_back(state);
  for (STATE *state : states) t = splice_net(t, state, state, Text("x"), SPLICE_NO_LABEL);
  EXPECT_TRUE(oracle::ClaimsHold(t));
  const uint32_t x = Sym("x");
  const Language expected = oracle::Insertion(oracle::Enumerate(NetPtr(Text("a")).get(), 1),
                                              Language{StringPair{Word{x}, Word{x}}}, 5);
  EXPECT_EQ(oracle::Enumerate(t, 5), expected);
  free_network(t);
}

TEST_F(SpliceTest, AddArcsToStateKeepsTheMarksRight) {
  const uint32_t a = Sym("a");
  NetPtr t(Text("a"));
  NetPtr other(Text("a"));
  STATE *start = t->start;
  const int32_t arcs_before = t->num_arcs;
  add_arcs_to_state(t.get(), start->arcs, start, 1);
  EXPECT_EQ(t->num_arcs, arcs_before + 1);
  EXPECT_EQ(start->flags & STATE_DETERMINISTIC, 0u);
  EXPECT_EQ(arc_label(start->arcs), a);
  EXPECT_TRUE(oracle::ClaimsHold(t.get()));
}

}  // namespace
