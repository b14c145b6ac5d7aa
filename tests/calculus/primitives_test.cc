// Primitive networks, string paths, and the calculus conventions.
#include "calculus/primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "calculus/internal/conventions.h"
#include "calculus/optimize.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;
using text_test::errors_seen;
using text_test::U32;

// The labels along the single path from the start state (each step's set
// of labels), and the user words of its arcs.
struct Path {
  // One set per state passed. Parallel arcs merge into a single set, so their order and any
  // duplicates are not seen.
  std::vector<std::set<uint32_t>> steps;
  // One entry per arc that carries a user word, in walking order; a step with two such arcs adds
  // two entries.
  std::vector<intptr_t> positions;
  bool ends_final = false;
};

// Follows only the first arc of each state, so all arcs of a state must lead to the same
// destination. The walk ends at a state without arcs; on a network with a loop, such as ?*, it
// would never return.
Path Walk(const NETWORK *net) {
  Path path;
  const STATE *state = net->start;
  while (state->arcs != nullptr) {
    std::set<uint32_t> step;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      step.insert(arc_label(arc));
      // The user word holds an integer position stored as a pointer, hence the cast back. Arcs
      // that are not big have no such word and add nothing.
      if (big_arc_p(arc)) path.positions.push_back(reinterpret_cast<intptr_t>(arc_user_pointer(arc)));
    }
    path.steps.push_back(step);
    state = state->arcs->destination;
  }
  path.ends_final = final_state_p(state);
  return path;
}

class PrimitivesTest : public label_test::LabelTest {};

TEST_F(PrimitivesTest, UniversalNetworks) {
  struct Case {
    const char *what;
    NETWORK *net;
    int states, arcs, arity;
  };
  const Case cases[] = {
      {"?*", sigma_star_fsm(), 1, 1, 1},
      {"?+", sigma_plus_fsm(), 2, 2, 1},
      {"[?:?]*", universal_relation_fsm(), 1, 2, 2},
  };
  for (const Case &c : cases) {
    NetPtr net(c.net);
    EXPECT_EQ(net->num_states, c.states) << c.what;
    EXPECT_EQ(net->num_arcs, c.arcs) << c.what;
    EXPECT_EQ(net->arity, c.arity) << c.what;
    EXPECT_FALSE(net->flags & NET_LOOP_FREE) << c.what;
    EXPECT_TRUE(sigma_member(net->sigma, OTHER)) << c.what;
    EXPECT_TRUE(oracle::ClaimsHold(net.get())) << c.what;
    // Compared with the whole mask, because a plain test of the masked flags would pass with just
    // one of the three set.
    const NET_FLAGS claims = NET_DETERMINISTIC | NET_MINIMIZED | NET_PRUNED;
    EXPECT_EQ(net->flags & claims, claims) << c.what;
  }
  // The start state must not be final, or ?+ would accept the empty string and equal ?*.
  NetPtr plus(sigma_plus_fsm());
  EXPECT_FALSE(final_state_p(plus->start));
  // The two loops of the relation carry different labels, plain OTHER and the interned pair of
  // OTHER with itself. Collecting them in a set leaves their order open.
  uint32_t any_pair;
  intern_pair_record(OTHER, OTHER, &any_pair);
  NetPtr relation(universal_relation_fsm());
  std::set<uint32_t> loops;
  for (const ARC *arc = relation->start->arcs; arc != nullptr; arc = arc->next) loops.insert(arc_label(arc));
  EXPECT_EQ(loops, (std::set<uint32_t>{OTHER, any_pair}));
}

TEST_F(PrimitivesTest, StringNotations) {
  const uint32_t a = Sym("a"), b = Sym("b"), zero = Sym("0"), percent = Sym("%");
  struct Case {
    const char *text;
    int literal;
    // The labels expected at each step. OTHER covers only symbols the network does not know, so in
    // "a?" the second step needs an arc for a beside the OTHER arc. Unless literal is set, a bare
    // 0 is EPSILON and %0 the digit; a % with nothing after it stands for itself.
    std::vector<std::set<uint32_t>> steps;
  };
  const std::vector<Case> cases = {
      {"a%0b", 0, {{a}, {zero}, {b}}},
      {"a0b", 0, {{a}, {EPSILON}, {b}}},
      {"a?", 0, {{a}, {OTHER, a}}},
      {"a%", 0, {{a}, {percent}}},
      {"a%0?", 1, {{a}, {percent}, {zero}, {Sym("?")}}},
      {"\\x61\\0", 0, {{a}, {EPSILON}}},
      {"", 0, {}},
      {"\xC3\xA9" "a", 1, {{Sym(U'\u00E9')}, {a}}},
  };
  for (const Case &c : cases) {
    NetPtr net(utf8_string_to_fsm(c.text, c.literal, 0));
    const Path path = Walk(net.get());
    EXPECT_EQ(path.steps, c.steps) << c.text;
    EXPECT_TRUE(path.ends_final) << c.text;
    EXPECT_EQ(net->labels->type, ALPH_LABEL_FORM) << c.text;
    std::set<uint32_t> symbols;
    for (const auto &step : c.steps) symbols.insert(step.begin(), step.end());
    // EPSILON labels arcs but is a member of neither alphabet, while OTHER stays in both.
    symbols.erase(EPSILON);
    EXPECT_EQ(oracle::AlphabetMembers(net->labels), symbols) << c.text;
    EXPECT_EQ(oracle::AlphabetMembers(net->sigma), symbols) << c.text;
    EXPECT_TRUE(oracle::ClaimsHold(net.get())) << c.text;
    EXPECT_TRUE(net->flags & NET_LOOP_FREE) << c.text;
    EXPECT_TRUE(net->flags & NET_PRUNED) << c.text;
    // Looks at the second step only, which is where the cases above have their EPSILON; a case
    // with one elsewhere would need a wider test. A path with an EPSILON arc must not claim to be
    // minimized.
    const bool epsilon = path.steps.size() > 1 && path.steps[1] == std::set<uint32_t>{EPSILON};
    EXPECT_EQ((net->flags & NET_MINIMIZED) != 0, !epsilon) << c.text;
  }
  NetPtr a_other(utf8_string_to_fsm("a?", 0, 0));
  EXPECT_TRUE(a_other->flags & NET_DETERMINISTIC);
  EXPECT_TRUE(sigma_member(a_other->sigma, OTHER) && sigma_member(a_other->sigma, a));
  // A null text gives the empty language, with a start state that is not final, unlike the text ""
  // above, which gives the empty string.
  NetPtr none(utf8_string_to_fsm(nullptr, 0, 0));
  EXPECT_FALSE(final_state_p(none->start));
  EXPECT_EQ(none->num_arcs, 0);
}

// Characters 1 to 4, as bytes or escapes, are ordinary one-character
// symbols: never OTHER, *ALTCHAIN*, **VECTOR_EPSILON** or _DET_EPSILON_.
TEST_F(PrimitivesTest, LowControlCharactersAreOrdinarySymbols) {
  for (const char *text : {"\x01\x02\x03\x04", "\\x01\\x02\\x03\\x04"}) {
    for (int latin1 : {0, 1}) {
      NetPtr net(latin1 ? latin1_string_to_fsm(text, 0, 0) : utf8_string_to_fsm(text, 0, 0));
      const Path path = Walk(net.get());
      // Fatal on failure, since the loop below indexes four steps.
      ASSERT_EQ(path.steps.size(), 4u) << text;
      for (int i = 0; i < 4; i++) {
        const uint32_t id = *path.steps[i].begin();
        EXPECT_GT(id, DET_EPSILON) << text << " " << i;
        // Step 0 holds character 1, hence i + 1.
        EXPECT_EQ(U32(Label(id)->name), std::u32string(1, static_cast<char32_t>(i + 1))) << text << " " << i;
      }
      EXPECT_EQ(altchain_arcs_p(net.get()), 0);
      EXPECT_FALSE(sigma_member(net->sigma, ALTCHAIN_SYMBOL));
    }
  }
}

TEST_F(PrimitivesTest, PositionsAndReaders) {
  NetPtr ab(utf8_string_to_fsm("ab", 0, 1));
  EXPECT_EQ(Walk(ab.get()).positions, (std::vector<intptr_t>{1, 2}));
  EXPECT_TRUE(ab->flags & NET_HAS_ARC_USER_POINTER);
  // Positions count bytes from 1 and name the first byte of each symbol: the two-byte é is at 1, x
  // at 3, the escape %0 at 4 and y at 6.
  NetPtr wide(utf8_string_to_fsm("\xC3\xA9x%0y", 0, 1));
  EXPECT_EQ(Walk(wide.get()).positions, (std::vector<intptr_t>{1, 3, 4, 6}));
  EXPECT_EQ(*Walk(wide.get()).steps[0].begin(), Sym(U'\u00E9'));
  // The Latin-1 reader takes each byte; 0x80 is the euro sign with
  // recode-cp1252 ON. A byte that is not UTF-8 is read the same way.
  NetPtr latin1(latin1_string_to_fsm("\xE9\x80", 0, 0));
  EXPECT_EQ(Walk(latin1.get()).steps,
            (std::vector<std::set<uint32_t>>{{Sym(U'\u00E9')}, {Sym(U'\u20AC')}}));
  NetPtr stray(utf8_string_to_fsm("\x80z", 0, 0));
  EXPECT_EQ(Walk(stray.get()).steps, (std::vector<std::set<uint32_t>>{{Sym(U'\u20AC')}, {Sym("z")}}));
  EXPECT_TRUE(errors_seen.empty());
}

// The shared conventions: a compacted operand is refused with the
// operation's word; under copy 1 nothing of the caller's is freed or
// returned, under copy 0 a binary refusal frees both operands. The label
// map scope restores the current map.
TEST_F(PrimitivesTest, Conventions) {
  NetPtr a(utf8_string_to_fsm("a", 0, 0));
  NetPtr b(utf8_string_to_fsm("b", 0, 0));
  NetPtr empty(vantle::refuse_compacted(a.get(), b.get(), 1, "union"));
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"Cannot apply 'union' to a compacted net. Please uncompact first."}));
  EXPECT_EQ(empty->num_arcs, 0);
  EXPECT_EQ(a->num_arcs, 1);
  // With copy 1 the unary form returns a separate network, which needs its own owner; with copy 0
  // it returns the operand itself, which a already owns.
  NetPtr same(vantle::refuse_compacted(a.get(), 1, "contains"));
  EXPECT_NE(same.get(), a.get());
  EXPECT_EQ(same->num_arcs, 1);
  EXPECT_EQ(vantle::refuse_compacted(a.get(), 0, "contains"), a.get());
  // Held as raw pointers because the refusal under copy 0 frees both; owners here would free them
  // a second time.
  NETWORK *first = utf8_string_to_fsm("x", 0, 0), *second = utf8_string_to_fsm("y", 0, 0);
  NetPtr consumed(vantle::refuse_compacted(first, second, 0, "minus"));
  EXPECT_FALSE(first->flags & NET_IN_USE);

  SYMBOL_MAP *current = LABEL_MAP;
  NETWORK *elsewhere = make_network();
  elsewhere->label_map = make_symbol_map("Elsewhere", 8);
  {
    // The inner block ends the scope object's life, and its destructor puts the former map back,
    // so the second check has to follow the block.
    vantle::LabelMapScope scope(elsewhere);
    EXPECT_EQ(LABEL_MAP, elsewhere->label_map);
  }
  EXPECT_EQ(LABEL_MAP, current);
  // Freed only once the scope has ended, so that LABEL_MAP no longer refers to this network's map.
  free_network(elsewhere);
}

}  // namespace
