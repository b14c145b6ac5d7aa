// Replacement rules without contexts: parallel, optional, two-way,
// directed and insert clauses, checked by applying them to strings.
#include "calculus/replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "calculus/complement.h"
#include "calculus/crossproduct.h"
#include "calculus/iterate.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/copy.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

using replace_test::AnyOf;
using replace_test::AuxInSigma;
using replace_test::MessageLog;
using replace_test::Outputs;
using replace_test::Plus;
using replace_test::Rules;
using replace_test::Str;
using replace_test::Sym;
using replace_test::WithContexts;
using Set = std::set<std::string>;

class ReplaceTest : public CoreTest {};

// A transducer that maps a to b, used by the refusal test as an upper that is not a simple
// network. Throughout these tests the first flag 0 hands the operands over to the call and 1
// leaves them with the caller; the second asks for a minimal result.
NETWORK *cross_pair() { return crossproduct_fsm(Str("a"), Str("b"), 0, 1); }

// [n1 n2 ...], minimized; the networks are taken.
NETWORK *Cat(std::initializer_list<NETWORK *> nets) {
  NV *nv = make_nv(0);
  for (NETWORK *net : nets) nv_push_back(nv, net);
  NETWORK *result = concat_fsm(nv, 0, 1);
  // The concatenation has already taken the networks themselves, so only the vector is released
  // here; freeing its networks as well would free them twice.
  free_nv_only(nv);
  return result;
}

// The symbols of the network's sigma, spelled and joined.
std::string SigmaOf(const NETWORK *net) {
  // The symbols are written in the order the iterator yields them, so comparing two of these
  // strings compares that order too, not just which symbols are present.
  std::string out;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->sigma);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it))
    out.append(replace_test::Name(id)).append(" ");
  return out;
}

// The same relation in the same minimal network, over the same sigma.
void ExpectSameNetwork(NETWORK *got, NETWORK *expected, const std::string &what) {
  // Equal relations may still be held in networks of different size, so the state and arc counts
  // are compared as well. The sigma matters because OTHER stands for the symbols outside it: two
  // networks with the same arcs but different sigmas can mean different things.
  EXPECT_TRUE(equiv_fsm_p(got, expected)) << what;
  EXPECT_EQ(got->num_states, expected->num_states) << what;
  EXPECT_EQ(got->num_arcs, expected->num_arcs) << what;
  EXPECT_EQ(SigmaOf(got), SigmaOf(expected)) << what;
}

using PairList = std::vector<std::pair<NETWORK *, NETWORK *>>;
struct PairsRow {
  std::string name;
  // A function rather than ready networks, because each run uses up the networks it gets and the
  // same row is built once for the obligatory and once for the optional reading.
  std::function<PairList()> pairs;
};

// Rules whose uppers hold the empty string or not, OTHER on either side,
// deletions, insert clauses and a larger upper language.
std::vector<PairsRow> PairsRows() {
  // The seed is fixed and the unsigned arithmetic wraps modulo 2^32, so each call yields the same
  // 200 words of six letters from a to d. The list is not checked for duplicates.
  auto words = [] {
    std::vector<std::string> list;
    uint32_t state = 7;
    for (int i = 0; i < 200; i++) {
      std::string word;
      for (int k = 0; k < 6; k++) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the letter is taken from
        // bit 16 upward. From seed 7 the first state is 3429651764, shifted right by 16 it is
        // 52332, and 52332 % 4 = 0 gives 'a'.
        word.push_back(static_cast<char>('a' + (state >> 16) % 4));
      }
      list.push_back(word);
    }
    return list;
  };
  return {
      {"a -> b", [] { return PairList{{Str("a"), Str("b")}}; }},
      {"ab | b -> x", [] { return PairList{{AnyOf({"ab", "b"}), Str("x")}}; }},
      {"a+ -> x", [] { return PairList{{Plus(Str("a")), Str("x")}}; }},
      {"a -> 0", [] { return PairList{{Str("a"), Str("")}}; }},
      {"a -> b, b -> a", [] { return PairList{{Str("a"), Str("b")}, {Str("b"), Str("a")}}; }},
      {"? -> x", [] { return PairList{{label_fsm(OTHER), Str("x")}}; }},
      {"a ? -> x", [] { return PairList{{Cat({Str("a"), label_fsm(OTHER)}), Str("x")}}; }},
      {"a -> ?", [] { return PairList{{Str("a"), label_fsm(OTHER)}}; }},
      {"a -> x ... y", [] { return PairList{{Str("a"), make_insert_clause(Str("x"), Str("y"))}}; }},
      {"(a) -> b", [] { return PairList{{AnyOf({"a", ""}), Str("b")}}; }},
      {"a* -> x, b -> y", [] { return PairList{{zero_plus_fsm(Str("a"), 0, 1), Str("x")}, {Str("b"), Str("y")}}; }},
      {"0 -> x", [] { return PairList{{Str(""), Str("x")}}; }},
      {"(ab) -> (x)", [] { return PairList{{AnyOf({"ab", ""}), AnyOf({"x", ""})}}; }},
      {"200 words -> x", [=] { return PairList{{AnyOf(words()), Str("x")}}; }},
  };
}

struct Case {
  std::string name;
  // Called inside the loop, after the live cells are counted, so that the rule's own networks are
  // part of the leak check.
  std::function<REPL_STRUCT *()> rule;
  // The outputs are the complete set for the input, so a surplus output fails as much as a lacking
  // one. An empty set means that the network does not accept the input, which differs from {""},
  // the empty string as output.
  std::vector<std::pair<std::string, Set>> down;  // input, outputs
};

TEST_F(ReplaceTest, RulesWithoutContexts) {
  // The directed rows differ in where matching starts and how long a match is. On "aba", ab | ba
  // gives "xa" from the left, where ab is taken first, and "ax" from the right, where ba is. On
  // "aaa", a+ gives one x with the longest match (arrow 3) and three with the shortest (arrow 5).
  // For a <- b the rewriting is read from the lower side, where b must become a: the upper "a"
  // pairs with both "a" and "b", and the upper "b" with nothing.
  const std::vector<Case> cases = {
      {"a -> b", [] { return Rules({{Str("a"), Str("b")}}, 0); },
       {{"cac", {"cbc"}}, {"aza", {"bzb"}}, {"", {""}}}},
      {"a (->) b", [] { return Rules({{Str("a"), Str("b")}}, 10); }, {{"cac", {"cac", "cbc"}}}},
      {"a -> b, b -> a", [] { return Rules({{Str("a"), Str("b")}, {Str("b"), Str("a")}}, 0); },
       {{"ab", {"ba"}}, {"abba", {"baab"}}}},
      {"ab -> x", [] { return Rules({{Str("ab"), Str("x")}}, 0); }, {{"aab", {"ax"}}, {"abab", {"xx"}}}},
      {"a -> x ... y", [] { return Rules({{Str("a"), make_insert_clause(Str("x"), Str("y"))}}, 0); },
       {{"a", {"xay"}}, {"bab", {"bxayb"}}}},
      {"a <- b", [] { return Rules({{Str("a"), Str("b")}}, 1); }, {{"a", {"a", "b"}}, {"b", {}}}},
      {"a @-> b", [] { return Rules({{Str("a"), Str("b")}}, 3); }, {{"aaa", {"bbb"}}}},
      {"a+ @-> x", [] { return Rules({{Plus(Str("a")), Str("x")}}, 3); },
       {{"aaa", {"x"}}, {"baab", {"bxb"}}}},
      {"a+ @> x", [] { return Rules({{Plus(Str("a")), Str("x")}}, 5); }, {{"aaa", {"xxx"}}}},
      {"a+ ->@ x", [] { return Rules({{Plus(Str("a")), Str("x")}}, 4); }, {{"aaa", {"x"}}}},
      {"ab | b @-> x", [] { return Rules({{AnyOf({"ab", "b"}), Str("x")}}, 3); }, {{"abb", {"xx"}}}},
      {"ab | ba ->@ x", [] { return Rules({{AnyOf({"ab", "ba"}), Str("x")}}, 4); }, {{"aba", {"ax"}}}},
      {"ab | ba @-> x", [] { return Rules({{AnyOf({"ab", "ba"}), Str("x")}}, 3); }, {{"aba", {"xa"}}}},
      {"a (@->) b", [] { return Rules({{Str("a"), Str("b")}}, 13); }, {{"aa", {"aa", "ab", "ba", "bb"}}}},
      {"a @-> x ... y", [] { return Rules({{Plus(Str("a")), make_insert_clause(Str("x"), Str("y"))}}, 3); },
       {{"baab", {"bxaayb"}}}},
  };
  for (const Case &c : cases) {
    // Taken before the rule is built and compared after the result is freed: the compiler takes
    // the record over, so operands or intermediate networks it left behind would show as a
    // difference.
    const int64_t live = LiveNetworkCells();
    MessageLog log;
    NETWORK *net = parallel_replace_no_context(c.rule());
    for (const auto &[input, outputs] : c.down) EXPECT_EQ(Outputs(net, input), outputs) << c.name << " on " << input;
    EXPECT_EQ(AuxInSigma(net), "") << c.name;
    EXPECT_TRUE(log.all().empty()) << c.name << log.Joined();
    free_network(net);
    EXPECT_EQ(LiveNetworkCells(), live) << c.name;
  }
}

// A rule without contexts is [C [U .x. L]]* C, C = ~$[U - 0] (?* when
// optional): the network made at once equals the one made step by step.
TEST_F(ReplaceTest, GapsAndMatchesEqualTheirStepByStepReading) {
  for (const PairsRow &row : PairsRows()) {
    for (int optional : {0, 1}) {
      const std::string what = row.name + (optional ? " optional" : "");
      const int64_t live = LiveNetworkCells();
      NV *all = make_nv(0);
      // Uppers and lowers go alternately into one vector so that OTHER is harmonized across all of
      // them at once. Harmonizing the two sides separately could leave OTHER covering different
      // symbols in an upper and its lower.
      for (const auto &[upper, lower] : row.pairs()) {
        nv_push_back(all, upper);
        nv_push_back(all, lower);
      }
      harmonize_other_in_nv(all);
      NV *uppers = make_nv(0), *lowers = make_nv(0);
      // Even positions are uppers and odd ones lowers: two pairs stand as u0 l0 u1 l1, so 0 and 2
      // go to one vector, 1 and 3 to the other, and index i again names a pair in both.
      for (int32_t i = 0; i < all->len; i++) nv_push_back(i % 2 == 0 ? uppers : lowers, all->nets[i]);
      free_nv_only(all);
      // The last argument 0 leaves the operands with the test, which needs them again below to
      // build the expected network from the same harmonized networks.
      NETWORK *got = simple_replace(uppers, lowers, optional, 0);
      NV *pairs = make_nv(0);
      for (int32_t i = 0; i < uppers->len; i++) {
        NETWORK *upper = uppers->nets[i], *lower = lowers->nets[i];
        // A lower made by make_insert_clause is known by the insert marker in its sigma. It needs
        // its own pairing, as it keeps the matched upper between prefix and suffix, where a plain
        // cross product would replace it.
        nv_push_back(pairs, sigma_member(sigma(lower), insert_marker_id())
                                ? insert_clause_pair(upper, lower, EPSILON, EPSILON, 0)
                                : crossproduct_fsm(upper, lower, 1, 0));
      }
      NETWORK *matches = union_fsm(pairs, 0, 1);
      free_nv_only(pairs);
      // The empty string is taken out of the uppers first, since every string contains it and the
      // complement would otherwise be empty. For a* -> x the gaps are then the strings without an
      // a. An optional rule may leave any match as it is, so any string can be a gap.
      NETWORK *gaps = optional ? sigma_star_fsm()
                               : complement_fsm(contains_fsm(minus_fsm(union_fsm(uppers, 1, 1), label_fsm(EPSILON), 0, 0, 1),
                                                             0, 1),
                                                0, 1);
      // The gaps are used twice and Cat consumes its operands, so the loop gets a copy and the
      // original ends the expression. That last gap also covers input without a match, where the
      // loop runs zero times.
      NETWORK *expected = Cat({zero_plus_fsm(Cat({copy_fsm(gaps), matches}), 0, 1), gaps});
      ExpectSameNetwork(got, expected, what);
      free_network(got);
      free_network(expected);
      free_nv_and_nets(uppers);
      free_nv_and_nets(lowers);
      EXPECT_EQ(LiveNetworkCells(), live) << what;
    }
  }
}

// Contexts that hold everywhere (none written, or one with the empty
// string) leave a rule as it is without them: the rule compiled with them
// is the one the contextual compiler makes, for every arrow that has a
// reading without contexts and every context direction, also in a ,, set.
TEST_F(ReplaceTest, ContextsThatHoldEverywhereChangeNothing) {
  // The context (c) includes the empty string, which is found at every position, so it restricts
  // nothing although it is written as a context.
  auto everywhere = [] { return AnyOf({"c", ""}); };
  struct Row {
    std::string name;
    std::function<REPL_STRUCT *(int32_t arrow, int32_t direction)> rule;
  };
  const std::vector<Row> rows = {
      {"a | ab -> x || _ (c) , (c) _",
       [&](int32_t arrow, int32_t direction) {
         return WithContexts(Rules({{AnyOf({"a", "ab"}), Str("x")}}, arrow),
                             {{nullptr, everywhere()}, {everywhere(), nullptr}}, direction);
       }},
      {"a -> b || _ ,, b -> a || (c) _",
       [&](int32_t arrow, int32_t direction) {
         // Each rule gets its contexts before the merge, so the record holds two rules with
         // separate contexts rather than two pairs sharing one.
         return merge_repl_structs(
             WithContexts(Rules({{Str("a"), Str("b")}}, arrow), {{nullptr, nullptr}}, direction),
             WithContexts(Rules({{Str("b"), Str("a")}}, arrow), {{everywhere(), nullptr}}, direction));
       }},
      {"a* -> x , ? -> y || _",
       [](int32_t arrow, int32_t direction) {
         return WithContexts(Rules({{zero_plus_fsm(Str("a"), 0, 1), Str("x")}, {label_fsm(OTHER), Str("y")}}, arrow),
                             {{nullptr, nullptr}}, direction);
       }},
      {"a ? -> x ... y || _",
       [](int32_t arrow, int32_t direction) {
         return WithContexts(Rules({{Cat({Str("a"), label_fsm(OTHER)}), make_insert_clause(Str("x"), Str("y"))}}, arrow),
                             {{nullptr, nullptr}}, direction);
       }},
  };
  for (const Row &row : rows) {
    // The last digit is the reading (0 down, 1 up, 2 both ways) and 10 more makes it optional, so
    // 12 is the optional two-way arrow.
    for (int32_t arrow : {0, 10, 1, 11, 2, 12}) {
      for (int32_t direction = 0; direction < 4; direction++) {
        const std::string what = row.name + " arrow " + std::to_string(arrow) + " direction " + std::to_string(direction);
        MessageLog log;
        NETWORK *got = parallel_replace(row.rule(arrow, direction));
        // The rule is built a second time because parallel_replace has consumed the first record.
        // The contextual compilers called directly leave theirs to the caller, hence the
        // free_repl_struct after them.
        REPL_STRUCT *record = row.rule(arrow, direction);
        // Two-way arrows have a compiler of their own; for the others the second argument tells
        // whether the rule is read upward. Arrow 11 gives 11 % 10 = 1 and so the upward reading,
        // arrow 10 gives 0 and the downward one.
        NETWORK *expected = arrow % 10 == 2 ? two_way_contextual_replace(record)
                                            : contextual_replace(record, arrow % 10 == 1 ? 1 : 0);
        free_repl_struct(record);
        ExpectSameNetwork(got, expected, what);
        free_network(got);
        free_network(expected);
      }
    }
  }
}

TEST_F(ReplaceTest, TwoWayGoesThroughOneAuxiliarySymbol) {
  NETWORK *net = parallel_replace_no_context(Rules({{Str("a"), Str("b")}}, 2));
  EXPECT_EQ(Outputs(net, "cac"), Set{"cbc"});
  // No upper string holds a b: read upward, each b of the lower side is turned into a, so "b" has
  // no output at all.
  EXPECT_EQ(Outputs(net, "b"), Set{});
  EXPECT_EQ(AuxInSigma(net), "");
  // With 0 the inversion takes net over, so only up is freed at the end. Applying the inverted
  // network checks the upward direction of the same rule.
  NETWORK *up = invert_fsm(net, 0);
  EXPECT_EQ(Outputs(up, "cbc"), Set{"cac"});
  free_network(up);
}

TEST_F(ReplaceTest, Refusals) {
  struct Refusal {
    std::string name;
    std::function<REPL_STRUCT *()> rule;
    std::string message;
    // The two outcomes are told apart by applying the network to "xyz": ?* returns it unchanged,
    // the empty network returns nothing.
    bool universal;  // ?* rather than the empty network
  };
  const std::vector<Refusal> cases = {
      {"transducer", [] { return Rules({{cross_pair(), Str("b")}}, 0); },
       "W:Error in parallel replacement: All UPPER, LOWER, LEFT and RIGHT must be simple fsm, and no "
       "transducers.\n.",
       true},
      {"bad arrow", [] { return Rules({{Str("a"), Str("b")}}, -2); },
       "W:Error in parallel replacement: Invalid arrow type.", true},
      {"no arrow", [] { return Rules({{Str("a"), Str("b")}}, REPL_NO_ARROW); },
       "W:Error in parallel replacement: Invalid arrow type.", true},
      {"reserved", [] { return Rules({{Str("a *<<*"), Str("b")}}, 3); },
       "E:The symbol '*<<*' is reserved for the library's own brackets and markers.", false},
  };
  for (const Refusal &c : cases) {
    const int64_t live = LiveNetworkCells();
    MessageLog log;
    NETWORK *net = parallel_replace_no_context(c.rule());
    // An assertion that stops the test, because the next line reads the first message and there
    // must be one.
    ASSERT_EQ(log.all().size(), 1u) << c.name << log.Joined();
    EXPECT_EQ(log.all()[0], c.message) << c.name;
    EXPECT_EQ(Outputs(net, "xyz"), c.universal ? Set{"xyz"} : Set{}) << c.name;
    free_network(net);
    EXPECT_EQ(LiveNetworkCells(), live) << c.name;
  }
  // The directed compiler called on its own still turns an upper holding
  // one of its symbols away with its warning.
  MessageLog log;
  // directed_replace does not take its operands over, so the test frees both vectors with their
  // networks afterwards. Its refusal yields ?*, while the same upper passed through
  // parallel_replace_no_context above yields the empty network.
  NV *upper = make_nv(0), *lower = make_nv(0);
  nv_push_back(upper, Str("a *<<*"));
  nv_push_back(lower, Str("b"));
  NETWORK *net = directed_replace(upper, lower, 0, 1, 0, 0);
  EXPECT_EQ(log.all(),
            std::vector<std::string>{"W:*** Sorry. Cannot apply to a net containing: *^^*, or *<<*, or *>>*."});
  EXPECT_EQ(Outputs(net, "xyz"), Set{"xyz"});
  free_network(net);
  free_nv_and_nets(upper);
  free_nv_and_nets(lower);
}

// A symbol of a name the compilers reserve for their own brackets and
// markers, wherever it stands in the record (upper, lower, either side of
// a pair, a context, only a sigma), is refused before any other check by
// the compiler without contexts and by the one with them (a record
// without contexts given one empty context): one error naming each such
// symbol once, the empty network, nothing left behind.
TEST_F(ReplaceTest, ReservedNamesInOperandsAreRefused) {
  using Pairs = std::vector<std::pair<NETWORK *, NETWORK *>>;
  auto reserved = [](const char *name) { return label_fsm(Sym(name)); };
  auto in_sigma_only = [] {
    NETWORK *net = Str("b");
    // The symbol is added to the sigma alone and no arc carries it, so the language is still just
    // "b". The row thus shows that sigmas are searched and not only arcs. The returned sigma has
    // to be stored back into the network.
    net->sigma = sigma_add_to(Sym("*<0-1*"), net->sigma);
    return net;
  };
  struct Row {
    std::string name;
    int32_t arrow;
    std::function<Pairs()> pairs;
    std::function<Pairs()> contexts;  // null: none
    // The names expected in the errors, each listed once even where the symbol stands in two
    // operands, as *<<* does in the last row.
    std::vector<std::string> names;
  };
  const std::vector<Row> rows = {
      {"upper", 3, [&] { return Pairs{{reserved("*<0-1*"), Str("b")}}; }, nullptr, {"*<0-1*"}},
      {"lower", 0, [&] { return Pairs{{Str("a"), reserved("*>0-2*")}}; }, nullptr, {"*>0-2*"}},
      {"only in a sigma", 2, [&] { return Pairs{{Str("a"), in_sigma_only()}}; }, nullptr, {"*<0-1*"}},
      {"lower side of a pair", 0,
       [&] { return Pairs{{crossproduct_fsm(Str("a"), reserved("*^^*"), 0, 1), Str("b")}}; }, nullptr, {"*^^*"}},
      {"context", 0, [&] { return Pairs{{Str("a"), Str("b")}}; },
       [&] { return Pairs{{reserved("*RST-OK*"), nullptr}}; }, {"*RST-OK*"}},
      {"two names, one twice", 4, [&] { return Pairs{{reserved("*<<*"), Str("b")}}; },
       [&] { return Pairs{{reserved("**EPS-SINGLE**0*"), reserved("*<<*")}}; }, {"*<<*", "**EPS-SINGLE**0*"}},
  };
  for (const Row &row : rows) {
    std::vector<std::string> expected;
    for (const std::string &name : row.names)
      expected.push_back("E:The symbol '" + name + "' is reserved for the library's own brackets and markers.");
    // Expected and logged messages are both sorted, so the order in which the compiler reports the
    // names is left open. Whole vectors are compared, so a name reported twice would fail.
    std::sort(expected.begin(), expected.end());
    for (bool with_contexts : {false, true}) {
      // A row with contexts of its own has no counterpart without them, since dropping the
      // contexts would drop reserved symbols it is meant to test.
      if (!with_contexts && row.contexts) continue;
      const int64_t live = LiveNetworkCells();
      MessageLog log;
      REPL_STRUCT *rule = Rules(row.pairs(), row.arrow);
      // Three cases: no contexts at all for the plain compiler, the row's own contexts where it
      // has some, and otherwise one pair of null sides, which sends a rule without contexts
      // through parallel_replace.
      const Pairs contexts = !with_contexts ? Pairs{} : row.contexts ? row.contexts() : Pairs{{nullptr, nullptr}};
      NETWORK *net =
          with_contexts ? parallel_replace(WithContexts(rule, contexts, 0)) : parallel_replace_no_context(rule);
      std::vector<std::string> got = log.all();
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << row.name;
      EXPECT_EQ(Outputs(net, "ab"), Set{}) << row.name;
      // The empty string is tried too, because a network accepting only "" would also give nothing
      // for "ab"; the two checks together tell it from the empty network.
      EXPECT_EQ(Outputs(net, ""), Set{}) << row.name;
      free_network(net);
      EXPECT_EQ(LiveNetworkCells(), live) << row.name;
    }
  }
}

}  // namespace
