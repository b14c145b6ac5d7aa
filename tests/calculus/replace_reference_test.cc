// The replacement and restriction reference on hand-worked examples: each
// arrow, the context directions, edges, several pairs and contexts.
#include "tests/calculus/replace_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace replace_reference;

// Checks the reference by giving it rules and short strings whose results were worked out by hand.
// In the two rewriting tables a row holds a rule, an input and the whole set of outputs; the input
// goes through Chars and Rewrite, and Spelled turns the result into plain text, so an extra output
// fails a row just as a missing one does. Further tests query Relation, Restricts and Surrounds,
// which give pairs or a verdict instead. Operands such as a+ and a* are cut to 6 or 4 symbols,
// which stays exact only while the inputs using them are no longer than that.
StringSet APlus() { return Repeat(Set({"a"}), 1, 6); }

Context Ctx(std::optional<StringSet> left, std::optional<StringSet> right) { return Context{left, right}; }

// A missing side holds at any position. This differs from a set with no strings in it, which holds
// nowhere, since LeftHolds and RightHolds then find nothing to match and return false.
const std::optional<StringSet> kAny;

// Spell puts longer symbols in square brackets, so an insert marker left in an output would show
// up as "[...]" and not pass for three dots.
std::set<std::string> Spelled(const StringSet &strings) {
  std::set<std::string> out;
  for (const String &s : strings) out.insert(Spell(s));
  return out;
}

TEST(ReplaceReference, RewritesAsTheArrowsMean) {
  const StringSet a = Set({"a"}), b = Set({"b"}), x = Set({"x"});
  struct Case {
    const char *what;
    // Rows fill this by position: pairs, arrow code, direction code, contexts. The last two fields
    // keep their defaults, so these rules have no joined parts and refuse an empty matched string.
    Rule rule;
    std::string input;
    std::set<std::string> outputs;
  };
  // Obligatory rules can still have several outputs, because the cuts differ: with "a b -> x, b ->
  // y", ab is one match (x) or a gap and a match (ay), but never ab itself. Output-side contexts
  // can make matches depend on one another: for "\\/ b _ b" on baab, replacing one a alone leaves
  // it beside the other a, so only none or both is valid. In the row for "longest in context",
  // caaa allows a and aa after c, but not aaa, which has no a after it; aa is taken and the last a
  // no longer follows c.
  const std::vector<Case> cases{
      {"a -> b", {{{a, b}}, 0, 0, {}}, "cac", {"cbc"}},
      {"a (->) b", {{{a, b}}, 10, 0, {}}, "cac", {"cac", "cbc"}},
      {"a -> b, b -> a", {{{a, b}, {b, a}}, 0, 0, {}}, "ab", {"ba"}},
      {"a -> x, a -> y", {{{a, x}, {a, Set({"y"})}}, 0, 0, {}}, "a", {"x", "y"}},
      {"a b -> x, b -> y", {{{Set({"ab"}), x}, {b, Set({"y"})}}, 0, 0, {}}, "ab", {"x", "ay"}},
      {"a -> b c | []", {{{a, Set({"bc", ""})}}, 0, 0, {}}, "dad", {"dbcd", "dd"}},
      {"a @-> b", {{{a, b}}, 3, 0, {}}, "aaa", {"bbb"}},
      {"a+ @-> x", {{{APlus(), x}}, 3, 0, {}}, "aaa", {"x"}},
      {"a+ @> x", {{{APlus(), x}}, 5, 0, {}}, "aaa", {"xxx"}},
      {"a+ ->@ x", {{{APlus(), x}}, 4, 0, {}}, "baaab", {"bxb"}},
      {"a+ >@ x", {{{APlus(), x}}, 6, 0, {}}, "baab", {"bxxb"}},
      {"a b | b a @-> x", {{{Set({"ab", "ba"}), x}}, 3, 0, {}}, "aba", {"xa"}},
      {"a b | b a ->@ x", {{{Set({"ab", "ba"}), x}}, 4, 0, {}}, "aba", {"ax"}},
      {"a | a b @> x", {{{Set({"a", "ab"}), x}}, 5, 0, {}}, "ab", {"xb"}},
      {"a | a b @-> x", {{{Set({"a", "ab"}), x}}, 3, 0, {}}, "ab", {"x"}},
      {"(@->) a+ x", {{{APlus(), x}}, 13, 0, {}}, "aa", {"aa", "x"}},
      {"a @-> x, a @-> y: the last pair owns a", {{{a, x}, {a, Set({"y"})}}, 3, 0, {}}, "a", {"y"}},
      {"a+ @-> x || c _ d", {{{APlus(), x}}, 3, 0, {Ctx(Set({"c"}), Set({"d"}))}}, "caad", {"cxd"}},
      {"a+ @-> x || c _ d, longest in context", {{{APlus(), x}}, 3, 0, {Ctx(Set({"c"}), Set({"a"}))}},
       "caaa", {"cxa"}},
      {"a -> b || c _ d", {{{a, b}}, 0, 0, {Ctx(Set({"c"}), Set({"d"}))}}, "cad", {"cbd"}},
      {"a -> b || c _ d, no context", {{{a, b}}, 0, 0, {Ctx(Set({"c"}), Set({"d"}))}}, "cab", {"cab"}},
      {"a -> b || c _ d, at the start", {{{a, b}}, 0, 0, {Ctx(Set({"c"}), Set({"d"}))}}, "ad", {"ad"}},
      {"a -> b || .#. _", {{{a, b}}, 0, 0, {Ctx(StringSet{Words(".#.")}, kAny)}}, "ab", {"bb"}},
      {"a -> b || .#. _, inside", {{{a, b}}, 0, 0, {Ctx(StringSet{Words(".#.")}, kAny)}}, "ba", {"ba"}},
      {"a -> b || _ a .#.", {{{a, b}}, 0, 0, {Ctx(kAny, StringSet{Words("a .#.")})}}, "aaa", {"aba"}},
      {"a -> b, c -> d || e _ f", {{{a, b}, {Set({"c"}), Set({"d"})}}, 0, 0, {Ctx(Set({"e"}), Set({"f"}))}},
       "eafecfef", {"ebfedfef"}},
      {"a -> b || c _, _ d", {{{a, b}}, 0, 0, {Ctx(Set({"c"}), kAny), Ctx(kAny, Set({"d"}))}}, "cabadaa",
       {"cbbbdaa"}},
      {"a -> b || a _ a", {{{a, b}}, 0, 0, {Ctx(a, a)}}, "aaaa", {"abba"}},
      {"a -> b || b _", {{{a, b}}, 0, 0, {Ctx(b, kAny)}}, "baa", {"bba"}},
      {"a -> b // b _", {{{a, b}}, 0, 1, {Ctx(b, kAny)}}, "baa", {"bbb"}},
      {"a -> b || _ b", {{{a, b}}, 0, 0, {Ctx(kAny, b)}}, "aab", {"abb"}},
      {"a -> b \\\\ _ b", {{{a, b}}, 0, 2, {Ctx(kAny, b)}}, "aab", {"bbb"}},
      {"a -> b \\\\ b _ reads the left context in the input", {{{a, b}}, 0, 2, {Ctx(b, kAny)}}, "baa", {"bba"}},
      {"a -> b \\/ b _ b", {{{a, b}}, 0, 3, {Ctx(b, b)}}, "baab", {"baab", "bbbb"}},
      {"a @-> b // b _", {{{a, b}}, 3, 1, {Ctx(b, kAny)}}, "baa", {"bbb"}},
      {"a (->) b // b _", {{{a, b}}, 10, 1, {Ctx(b, kAny)}}, "baa", {"baa", "bba", "bbb"}},
      {"a -> b b // b _: the context inside bb asks nothing", {{{a, Set({"bb"})}}, 0, 1, {Ctx(b, kAny)}}, "bab",
       {"bbbb"}},
      {"a <- b matches b", {{{a, b}}, 1, 0, {}}, "bab", {"aaa"}},
      {"x @<- a+", {{{x, APlus()}}, 7, 0, {}}, "aab", {"xb"}},
      {"x <@ a+", {{{x, APlus()}}, -1, 0, {}}, "aab", {"xxb"}},
  };
  // EXPECT_EQ lets the loop go on after a failed row, and the streamed text tells which row it
  // was.
  for (const Case &c : cases) EXPECT_EQ(Spelled(Rewrite(c.rule, Chars(c.input))), c.outputs) << c.what;
}

// Insert clauses, dotted matched operands and rules joined by ",,".
TEST(ReplaceReference, RewritesInsertClausesDottedSidesAndRuleSets) {
  const StringSet a = Set({"a"}), b = Set({"b"}), c = Set({"c"}), x = Set({"x"});
  // Words is needed here: Chars would split "..." into three one-dot symbols, which Fill would
  // copy as they are instead of putting in the match.
  const StringSet insert_x{Words("... x")}, x_insert{Words("x ...")}, x_insert_y{Words("x ... y")};
  const StringSet a_insert{Words("a ...")};
  // Sets the flag on a copy of the rule. Without it the Rewriter constructor throws for a matched
  // operand that holds the empty string.
  auto dotted = [](Rule rule) {
    rule.dotted = true;
    return rule;
  };
  // The added parts bring only pairs and contexts; the arrow and direction come from the first
  // rule.
  auto joined = [](Rule rule, std::vector<Part> more) {
    rule.more = std::move(more);
    return rule;
  };
  struct Case {
    const char *what;
    Rule rule;
    std::string input;
    std::set<std::string> outputs;
  };
  // Empty matches stand between symbols. For "[. a* .] @-> x" on bab the scan takes the empty
  // match at 0, copies b, takes a, then takes the empty match at 2, copies b and takes the one at
  // 3: xbxxbx. For the optional "(->)" on a there are eight choices but seven outputs, since two
  // of them spell xx. With "// b _" on bab, the x written at position 1 comes between b and a in
  // the output, so a is out of context and stays: bxabx.
  const std::vector<Case> cases{
      {"[a c b | c] -> ... x || _", {{{Set({"acb", "c"}), insert_x}}, 0, 0, {Ctx(kAny, kAny)}}, "acb",
       {"acbx", "acxb"}},
      {"[a c b | c] -> x ... y", {{{Set({"acb", "c"}), x_insert_y}}, 0, 0, {}}, "acb", {"xacby", "axcyb"}},
      {"[a c b | c] -> ... x // a _", {{{Set({"acb", "c"}), insert_x}}, 0, 1, {Ctx(a, kAny)}}, "acb", {"acxb"}},
      {"[a c b | c] -> ... x // c _: the output before the second c is acb",
       {{{Set({"acb", "c"}), insert_x}}, 0, 1, {Ctx(c, kAny)}}, "acbc", {"acbc"}},
      {"a+ -> ... x", {{{APlus(), insert_x}}, 0, 0, {}}, "aa", {"aax", "axax"}},
      {"a @-> x ... || b _", {{{APlus(), x_insert}}, 3, 0, {Ctx(b, kAny)}}, "baab", {"bxaab"}},
      {"[. b* .] -> a ...", dotted({{{Repeat(b, 0, 4), a_insert}}, 0, 0, {}}), "bb", {"aabaaba", "aabba"}},
      {"[. (a b) .] -> ... x", dotted({{{Set({"", "ab"}), insert_x}}, 0, 0, {}}), "ab", {"xaxbx", "xabxx"}},
      {"[. a* .] -> x", dotted({{{Repeat(a, 0, 4), x}}, 0, 0, {}}), "ba", {"xbxxx"}},
      {"[. a* .] -> x || b _", dotted({{{Repeat(a, 0, 4), x}}, 0, 0, {Ctx(b, kAny)}}), "bab", {"bxxbx"}},
      {"[. a* .] -> x // b _", dotted({{{Repeat(a, 0, 4), x}}, 0, 1, {Ctx(b, kAny)}}), "bab", {"bxabx"}},
      {"[. a* .] (->) x", dotted({{{Repeat(a, 0, 4), x}}, 10, 0, {}}), "a", {"a", "ax", "xa", "xax", "x", "xx", "xxx"}},
      {"[. a* .] @-> x", dotted({{{Repeat(a, 0, 4), x}}, 3, 0, {}}), "bab", {"xbxxbx"}},
      {"[. a* .] ->@ x", dotted({{{Repeat(a, 0, 4), x}}, 4, 0, {}}), "bab", {"xbxxbx"}},
      {"[. a* .] @-> x", dotted({{{Repeat(a, 0, 4), x}}, 3, 0, {}}), "aa", {"xx"}},
      {"[. a* .] ->@ x", dotted({{{Repeat(a, 0, 4), x}}, 4, 0, {}}), "aa", {"xx"}},
      // Shortest match: the empty match wherever it stands in context.
      {"[. a* .] @> x", dotted({{{Repeat(a, 0, 4), x}}, 5, 0, {}}), "aa", {"xaxax"}},
      {"[. a* .] >@ x", dotted({{{Repeat(a, 0, 4), x}}, 6, 0, {}}), "aa", {"xaxax"}},
      {"[. a* .] @> x || _ b: a nonempty match where the empty one is out of context",
       dotted({{{Repeat(a, 0, 4), x}}, 5, 0, {Ctx(kAny, b)}}), "ab", {"xxb"}},
      {"[. a* .] >@ x || b _", dotted({{{Repeat(a, 0, 4), x}}, 6, 0, {Ctx(b, kAny)}}), "bab", {"bxxbx"}},
      {"[. a* .] (@>) x", dotted({{{Repeat(a, 0, 4), x}}, 15, 0, {}}), "a", {"a", "ax", "xa", "xax"}},
      // One empty match at a position, whatever else matches there.
      {"[. .] -> x , a -> 0", dotted({{{Set({""}), x}, {a, Set({""})}}, 0, 0, {}}), "a", {"xx"}},
      {"[. (a) .] -> a , a -> 0 || _", dotted({{{Set({"", "a"}), a}, {a, Set({""})}}, 0, 0, {Ctx(kAny, kAny)}}),
       "a", {"aa", "aaa"}},
      {"c -> 0 , [. c* .] -> a", dotted({{{c, Set({""})}, {Repeat(c, 0, 4), a}}, 0, 0, {}}), "a", {"aaa"}},
      {"a @> 0 || b _ ,, [a a] @> x || _",
       joined({{{a, Set({""})}}, 5, 0, {Ctx(b, kAny)}}, {Part{{{Set({"aa"}), x}}, {Ctx(kAny, kAny)}}}), "baaa",
       {"bx"}},
      {"[c b c] >@ 0 || _ ,, [b c] >@ 0 || c _",
       joined({{{Set({"cbc"}), Set({""})}}, 6, 0, {Ctx(kAny, kAny)}}, {Part{{{Set({"bc"}), Set({""})}}, {Ctx(c, kAny)}}}),
       "cbcbc", {"c"}},
      {"a -> x || b _ ,, a -> y || _ c",
       joined({{{a, x}}, 0, 0, {Ctx(b, kAny)}}, {Part{{{a, Set({"y"})}}, {Ctx(kAny, c)}}}), "baaac",
       {"bxayc"}},
      {"a -> x || b _ ,, a -> y || _ c, both contexts",
       joined({{{a, x}}, 0, 0, {Ctx(b, kAny)}}, {Part{{{a, Set({"y"})}}, {Ctx(kAny, c)}}}), "bac", {"bxc", "byc"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Spelled(Rewrite(c.rule, Chars(c.input))), c.outputs) << c.what;
}

// x <-> y relates two strings that both rewrite to the same string of
// auxiliary symbols.
TEST(ReplaceReference, TwoWayRulesMeetInTheMiddle) {
  // The 13 strings of up to two symbols. A two-way Relation can only pair members of this list, so
  // both sides of an expected pair must be in it.
  const std::vector<String> inputs = AllStrings({"a", "b", "c"}, 2);
  // Both a on the upper side and b on the lower side become the same auxiliary symbol, so they
  // meet there.
  const Relation_t r = Relation(Rule{{{Set({"a"}), Set({"b"})}}, ArrowCode("<->"), 0, {}}, inputs);
  EXPECT_TRUE(r.count({Chars("a"), Chars("b")}));
  EXPECT_TRUE(r.count({Chars("ca"), Chars("cb")}));
  // Upper a must become the auxiliary symbol, while lower a is not matched and stays a, so the two
  // never meet. For b the sides change places.
  EXPECT_FALSE(r.count({Chars("a"), Chars("a")}));
  EXPECT_FALSE(r.count({Chars("b"), Chars("b")}));
  EXPECT_TRUE(r.count({Chars("c"), Chars("c")}));
  // Now upper a may also stay a, which meets the unchanged lower a.
  const Relation_t optional = Relation(Rule{{{Set({"a"}), Set({"b"})}}, ArrowCode("(<->)"), 0, {}}, inputs);
  EXPECT_TRUE(optional.count({Chars("a"), Chars("a")}));
  EXPECT_TRUE(optional.count({Chars("b"), Chars("b")}));
  EXPECT_TRUE(optional.count({Chars("a"), Chars("b")}));
  const Relation_t in_context =
      Relation(Rule{{{Set({"a"}), Set({"b"})}}, ArrowCode("<->"), 0, {Ctx(Set({"c"}), kAny)}}, inputs);
  EXPECT_TRUE(in_context.count({Chars("ca"), Chars("cb")}));
  // Neither a nor b follows c here, so both stages leave ab unchanged and it pairs with itself.
  EXPECT_TRUE(in_context.count({Chars("ab"), Chars("ab")}));
  EXPECT_FALSE(in_context.count({Chars("ca"), Chars("ca")}));
}

TEST(ReplaceReference, RelationsPutTheMatchedSideOnTop) {
  const StringSet a = Set({"a"}), b = Set({"b"});
  const std::vector<String> inputs = AllStrings({"a", "b"}, 1);
  const Relation_t down = Relation(Rule{{{a, b}}, ArrowCode("->"), DirectionCode("||"), {}}, inputs);
  EXPECT_EQ(down, (Relation_t{{{}, {}}, {Chars("a"), Chars("b")}, {Chars("b"), Chars("b")}}));
  // The input b is matched on the lower side and written as a. Relation swaps the pair, giving (a,
  // b), so b never appears as an upper string.
  const Relation_t up = Relation(Rule{{{a, b}}, ArrowCode("<-"), DirectionCode("||"), {}}, inputs);
  EXPECT_EQ(up, (Relation_t{{{}, {}}, {Chars("a"), Chars("a")}, {Chars("a"), Chars("b")}}));
}

TEST(ReplaceReference, RefusesWhatItDoesNotDefine) {
  const StringSet x = Set({"x"});
  // The rule is refused in the Rewriter constructor, before the input is read, so the choice of
  // input does not matter.
  EXPECT_THROW(Rewrite(Rule{{{Set({"", "a"}), x}}, 0, 0, {}}, Chars("a")), std::invalid_argument);
  // It takes a directed arrow, an output-side direction, a context and a matched string of two
  // symbols together to be refused; with no context the same rule would be accepted.
  EXPECT_THROW(Rewrite(Rule{{{Set({"ab"}), x}}, 3, 1, {Ctx(x, kAny)}}, Chars("a")), std::invalid_argument);
  EXPECT_THROW(ArrowCode("=>"), std::invalid_argument);
}

TEST(ReplaceReference, RestrictionPlacesEveryOccurrence) {
  struct Case {
    const char *what;
    Restriction restriction;
    std::vector<std::string> accepted, rejected;
  };
  const StringSet a = Set({"a"});
  // One context must supply both sides: bae has the left side of the first and the right side of
  // the second, and is rejected. One bad occurrence is enough: in baca the first a is placed, the
  // second is not. The a* row accepts nothing, because the empty string at position 0 has no b
  // before it.
  const std::vector<Case> cases{
      {"a => b _ c", {a, {Ctx(Set({"b"}), Set({"c"}))}}, {"back", "bac", "xyz", ""}, {"bat", "sack", "baca"}},
      {"a => b _ c, d _ e",
       {a, {Ctx(Set({"b"}), Set({"c"})), Ctx(Set({"d"}), Set({"e"}))}},
       {"bac", "dae", "bacdae"},
       {"bae", "dac", "baca"}},
      {"a => .#. _", {a, {Ctx(StringSet{Words(".#.")}, kAny)}}, {"ab", "b", "a"}, {"ba", "aa"}},
      {"a => _ .#.", {a, {Ctx(kAny, StringSet{Words(".#.")})}}, {"ba", "a"}, {"ab"}},
      {"a b => c _", {Set({"ab"}), {Ctx(Set({"c"}), kAny)}}, {"cab", "cabcab", "ba"}, {"ab", "cabab"}},
      {"a* => b _: the empty string stands everywhere", {Repeat(a, 0, 4), {Ctx(Set({"b"}), kAny)}}, {}, {"", "b"}},
      {"a => [b | .#. c] _", {a, {Ctx(StringSet{Chars("b"), Words(".#. c")}, kAny)}}, {"ca", "cba"}, {"cca"}},
  };
  for (const Case &c : cases) {
    for (const std::string &s : c.accepted) EXPECT_TRUE(Restricts(c.restriction, Chars(s))) << c.what << ": " << s;
    for (const std::string &s : c.rejected) EXPECT_FALSE(Restricts(c.restriction, Chars(s))) << c.what << ": " << s;
  }
}

TEST(ReplaceReference, SurroundedStringsMustBeCenterStrings) {
  const Restriction a_in_bc{Set({"a"}), {Ctx(Set({"b"}), Set({"c"}))}};
  struct Case {
    std::string input;
    bool accepted;
  };
  // The outcome depends on every b and later c, not just the nearest: in bacc the string between b
  // and the last c is ac, which is no center string. In bc it is the empty string, which is not in
  // the center either.
  const std::vector<Case> cases{{"bac", true}, {"xyz", true}, {"bat", true}, {"bxc", false},
                                {"bc", false}, {"bacc", false}, {"cab", true}};
  for (const Case &c : cases) EXPECT_EQ(Surrounds(a_in_bc, Chars(c.input)), c.accepted) << c.input;
  // With no right side, every prefix of the input is surrounded. The empty input has only the
  // empty prefix, which is in the center; ab fails on its prefix ab.
  const Restriction at_start{Set({"a", ""}), {Ctx(StringSet{Words(".#.")}, kAny)}};
  EXPECT_TRUE(Surrounds(at_start, Chars("")));
  EXPECT_FALSE(Surrounds(at_start, Chars("ab")));
}

TEST(ReplaceReference, LanguageHelpersCountTheirStrings) {
  // 1 + 2 + 4 + 8 strings of lengths 0 to 3.
  EXPECT_EQ(AllStrings({"a", "b"}, 3).size(), 15u);
  // The minimum counts pieces, not symbols: bb is a single piece and so is missing, while abb is
  // made of two.
  EXPECT_EQ(Spelled(Repeat(Set({"a", "bb"}), 2, 4)),
            (std::set<std::string>{"aa", "aaa", "aaaa", "abb", "bba", "bbbb", "aabb", "abba", "bbaa"}));
  // Leading, trailing and doubled blanks must not produce empty symbols.
  EXPECT_EQ(Words(" a  .#. bc "), (String{"a", ".#.", "bc"}));
}

}  // namespace
