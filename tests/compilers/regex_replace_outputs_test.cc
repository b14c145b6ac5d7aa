// Replacement rules written as expressions, checked on single inputs
// against outputs worked out by hand: insert clauses whose upper side
// spans several positions or holds strings of other matches, and directed
// shortest-match rules joined by ",," whose unchosen candidates overlap
// the next application. The names of the compilers' own brackets and
// markers are refused in an expression.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "calculus/replace.h"
#include "core/label_names.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/compilers/regex_test_util.h"

namespace {

class RegexReplaceOutputsTest : public regex_test::RegexTest {};

struct Case {
  std::string rule;  // without the closing " ;"
  std::string input;
  std::set<std::string> outputs;
};

void ExpectOutputs(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    symbol_nets::NetPtr net(compile_regex_string((c.rule + " ;").c_str()));
    ASSERT_NE(net.get(), nullptr) << c.rule;
    EXPECT_EQ(replace_test::Outputs(net.get(), c.input), c.outputs) << c.rule << " on " << c.input;
  }
}

// A match of an insert clause may hold strings of an upper side inside
// it, with the brackets that mark them: only what stands outside every
// match must be free of unreplaced matches.
TEST_F(RegexReplaceOutputsTest, InsertClauseMatchHoldingAnotherMatch) {
  ExpectOutputs({
      {"[a c b | c] -> ... x || _", "acb", {"acbx", "acxb"}},
      {"[a c b | c] -> ... x // _", "acb", {"acbx", "acxb"}},
      {"[a c b | c] -> ... x \\\\ _", "acb", {"acbx", "acxb"}},
      {"[a c b | c] -> ... x \\/ _", "acb", {"acbx", "acxb"}},
      {"[a c b | c] -> x ... || _", "acb", {"axcb", "xacb"}},
      {"[a c b | c] -> x ... y || _", "acb", {"axcyb", "xacby"}},
      {"[a c b | c] -> ... x || _ b", "acb", {"acxb"}},
      {"[a c b] -> ... x , c -> ... y || _", "acb", {"acbx", "acyb"}},
      {"[a c b] -> ... x || _ ,, c -> ... y || _", "acb", {"acbx", "acyb"}},
      {"[a c b] -> ... x || _ ,, c -> ... y || a _", "acb", {"acbx", "acyb"}},
  });
}

// An upper side of several positions followed (or preceded) by inserted
// material, with plain and dotted upper sides.
TEST_F(RegexReplaceOutputsTest, InsertClauseAfterSeveralPositions) {
  ExpectOutputs({
      {"a+ -> ... x || _", "aaa", {"aaax", "aaxax", "axaax", "axaxax"}},
      {"a+ -> ... x // _", "aaa", {"aaax", "aaxax", "axaax", "axaxax"}},
      {"a+ -> ... x \\\\ _", "aaa", {"aaax", "aaxax", "axaax", "axaxax"}},
      {"a+ -> ... x \\/ _", "aaa", {"aaax", "aaxax", "axaax", "axaxax"}},
      {"a+ -> x ... || _", "aaa", {"xaaa", "xaaxa", "xaxaa", "xaxaxa"}},
      {"a+ -> x ... y || _", "aaa", {"xaaay", "xaayxay", "xayxaay", "xayxayxay"}},
      {"[. (a b) .] -> ... x", "ab", {"xabxx", "xaxbx"}},
      {"[. (a b) .] -> ... x || _", "ab", {"xabxx", "xaxbx"}},
      {"[. (a b) .] -> ... x // _", "ab", {"xabxx", "xaxbx"}},
      {"[. (a b) .] -> x ...", "ab", {"xaxbx", "xxabx"}},
      {"[. (a b) .] -> x ... y", "ab", {"xyaxybxy", "xyxabyxy"}},
      {"[. b* .] -> a ...", "bb", {"aabaaba", "aabba"}},
      {"[. b* .] -> a ... || _", "bb", {"aabaaba", "aabba"}},
      {"[. b* .] -> a ... // _", "bb", {"aabaaba", "aabba"}},
      {"[. b* .] -> a ... \\\\ _", "bb", {"aabaaba", "aabba"}},
      {"[. b* .] -> a ... \\/ _", "bb", {"aabaaba", "aabba"}},
      {"[. b* .] -> ... a", "bb", {"abaabaa", "abbaa"}},
      {"[. b* .] -> a ... c", "bb", {"acabbcac", "acabcacabcac"}},
      {"[. a* .] -> x ...", "aa", {"xxaax", "xxaxxax"}},
      {"[. a* .] -> ... x", "aa", {"xaaxx", "xaxxaxx"}},
  });
}

// Shortest match with rules joined by ",,": the candidate that the
// shortest choice passes over may overlap the next application. Every
// input has exactly one chosen sequence of matches.
TEST_F(RegexReplaceOutputsTest, DirectedShortestAcrossRules) {
  ExpectOutputs({
      {"a @> 0 || b _ ,, [a a] @> x || _", "baaa", {"bx"}},
      {"a @> 0 || b _ ,, [a a] @> x || _", "baaaa", {"bxa"}},
      {"a @> 0 || b _ ,, [a a] @> x || _", "baaab", {"bxb"}},
      {"[a a] @> x || _ ,, a @> 0 || b _", "baaa", {"bx"}},
      {"a @> 0 || b _ ,, [a a] @> x || _ .#.", "baaa", {"bx"}},
      {"a @> 0 || b _ ,, [a a] @> x || _ ,, c @> y || _", "baaa", {"bx"}},
      {"a @> 0 || _ c ,, [a a] @> x || _", "acaa", {"cx"}},
      {"[c b c] >@ 0 || _ ,, [b c] >@ 0 || c _", "cbcbc", {"c"}},
      {"a >@ 0 || _ b ,, [a a] >@ x || _", "aaab", {"xb"}},
  });
}

// Rules of a ",," set that match the same string at one position each
// give their own output, in either direction and with either match
// length: neither match is longer for ending in a later bracket of the
// same position.
TEST_F(RegexReplaceOutputsTest, DirectedRulesWithEqualMatches) {
  ExpectOutputs({
      {"b b @-> z || _ b ,, b b @-> x || a _", "abbb", {"axb", "azb"}},
      {"b b ->@ z || _ b ,, b b ->@ x || a _", "abbb", {"axb", "azb"}},
      {"b b @> z || _ b ,, b b @> x || a _", "abbb", {"axb", "azb"}},
      {"b b @-> z || b _ ,, b b @-> x || _ a", "bbba", {"bxa", "bza"}},
  });
}

// Shortest match with a dotted upper side that holds the empty string:
// wherever the empty match stands in context it is the one taken, and the
// scan goes on after the next symbol; a nonempty match stands only where
// the empty one is out of context.
TEST_F(RegexReplaceOutputsTest, DirectedShortestWithEmptyMatches) {
  ExpectOutputs({
      {"[. a* .] @> x", "aa", {"xaxax"}},
      {"[. a* .] @> x", "bab", {"xbxaxbx"}},
      {"[. a* .] >@ x", "aa", {"xaxax"}},
      {"[. (a a) .] @> x", "aa", {"xaxax"}},
      {"[. a* .] @> x ... y", "a", {"xyaxy"}},
      {"[. c* .] @> b | 0", "c", {"bc", "bcb", "c", "cb"}},
      {"[. a* .] (@>) x", "a", {"a", "ax", "xa", "xax"}},
      {"[. a* .] @> x || b _", "bab", {"bxabx"}},
      {"[. a* .] @> x || _ b", "bab", {"xbxxb"}},
      {"[. a* .] >@ x || _ b", "bab", {"xbaxb"}},
      {"[. a* .] >@ x || b _", "bab", {"bxxbx"}},
  });
}

// Directed rules whose contexts are read on the lower side: the shortest
// match is taken where it stands in context, and several contexts of a
// looping upper side compile without tracking every subset of their
// brackets.
TEST_F(RegexReplaceOutputsTest, DirectedWithLowerSideContexts) {
  ExpectOutputs({
      {"a+ @> x \\/ b _", "baa", {"bxa"}},
      {"a+ @> x \\/ b _", "baab", {"bxab"}},
      {"a+ @> x \\\\ b _", "baa", {"bxa"}},
      {"[a a]+ @> x \\/ b _", "baaaa", {"bxaa"}},
      {"[a a]+ @-> x \\/ b _ , _ c", "baaac", {"bxac"}},
      {"[a a]+ ->@ x // b _ , _ c", "baaac", {"baxc"}},
      {"[a a]+ >@ x // _ b , _ c", "aaaab", {"aaxb"}},
      {"[a a]+ @> x \\/ b _ , c _ , d _", "caaaa", {"cxaa"}},
      {"[a a]+ @> x \\/ b _ , c _ , d _", "baabaa", {"bxbx"}},
      {"[a a]+ @> x \\/ b _ , c _ , d _", "aaaab", {"aaaab"}},
      {"[a a]+ @> x \\/ _ b , _ c , _ d", "aaaaac", {"axc"}},
      {"[a a]+ @> x \\/ _ b , _ c , _ d", "caab", {"cxb"}},
      {"[a a]+ @> x \\/ b _ ,, [a a]+ @> y \\/ c _ , d _", "baabaa", {"bxbx"}},
      {"[a a]+ @> x \\/ b _ ,, [a a]+ @> y \\/ c _ , d _", "caaaa", {"cyaa"}},
      {"[a a]+ @> x \\/ b _ ,, [a a]+ @> y \\/ c _ , d _", "daab", {"dyb"}},
      {"[a a]+ ->@ x \\/ b _ e , c _ e , d _ e", "caaaae", {"cxe"}},
      {"[a a]+ ->@ x \\/ b _ e , c _ e , d _ e", "daaae", {"daaae"}},
      {"[a a]+ >@ x \\\\ b _ e , c _ e , d _ e", "caaaae", {"cxe"}},
  });
}

// Directed rules whose contexts are read on the lower side, where a
// context holds in what the rule writes: after an earlier application,
// after any symbol, at the edge, or inside the copy of an insert clause
// (where the clause copies the upper side with its brackets, so that a
// context that holds only on the written side still places one there).
TEST_F(RegexReplaceOutputsTest, DirectedLowerSideContextsReadTheWrittenString) {
  ExpectOutputs({
      {"[a a]+ @> x \\/ x _ , b _", "baaaa", {"bxx"}},
      {"[a a]+ @> x \\/ x _ , b _", "aaaa", {"aaaa"}},
      {"[a a]+ >@ x \\\\ _ x , _ b", "aaaab", {"xxb"}},
      {"[a a]+ @> x // ? _ , .#. _", "aaaa", {"xx"}},
      {"[a a]+ @> x // ? _ , b _", "caaaa", {"cxx"}},
      {"[a a] @> x ... y // x a _ , .#. _", "aa", {"xaay"}},
      {"[a a] @> x ... y // x a _ , .#. _", "aaaa", {"xaayaa"}},
      {"[a a] >@ x ... y \\\\ _ a y , _ .#.", "aaaa", {"aaxaay"}},
      {"[a a]+ @-> x y \\/ y _ , b _ , c _", "baaaa", {"bxy"}},
      {"[a a]+ ->@ y x \\/ _ y , _ b , _ c", "aaaab", {"yxb"}},
  });
}

// A dotted empty upper side stands once at each position, whatever other
// pairs of the set match there; a set that mixes the arrow <@ (or its
// optional form) with another arrow is refused.
TEST_F(RegexReplaceOutputsTest, OneEmptyMatchPerPositionAndMixedArrows) {
  ExpectOutputs({
      {"[. .] -> x , a -> 0", "a", {"xx"}},
      {"[. (a) .] -> a , a -> 0 || _", "a", {"aa", "aaa"}},
      {"c -> 0 , [. c* .] -> a", "a", {"aaa"}},
  });
  struct Refused {
    std::string rule, message;
  };
  const Refused refused[] = {
      {"x (<@) a || _ ,, a (@<-) a || _", "Mismatched replacement arrows: (<@) and (@<-)"},
      {"x (<-) a || _ ,, x <@ a || _", "Mismatched replacement arrows: (<-) and <@"},
      {"x <@ a , x <- a", "Mismatched replacement arrows: <@ and <-"},
  };
  for (const Refused &r : refused) {
    text_test::errors_seen.clear();
    symbol_nets::NetPtr net(compile_regex_string((r.rule + " ;").c_str()));
    EXPECT_TRUE(Reported(r.message)) << r.rule << ": " << ::testing::PrintToString(text_test::errors_seen);
  }
}

// A symbol named like one of the compilers' brackets or markers would be
// taken for theirs (a context naming a rule bracket made the rule the
// identity): written quoted, escaped or imploded, it is refused with an
// error naming it and the expression gives no network. Names that only
// look alike stay ordinary symbols.
TEST_F(RegexReplaceOutputsTest, ReservedBracketNamesAreRefused) {
  struct Refused {
    std::string text, name;
  };
  const Refused refused[] = {
      {"a -> b || \"*<0-1*\" _ ;", "*<0-1*"},
      {"a -> b || _ \"*>0-12*\" ;", "*>0-12*"},
      {"%*%<%<%* ;", "*<<*"},
      {"\"*^^*\" | a ;", "*^^*"},
      {"a:\"*UPR-AUX1*\" ;", "*UPR-AUX1*"},
      {"\"**EPS-SINGLE**0*\" -> a ;", "**EPS-SINGLE**0*"},
      {"\"**BRACKETS-FROM-3**\" ;", "**BRACKETS-FROM-3**"},
      {"\"++++ANCRE++++\" ;", "++++ANCRE++++"},
      {"a => \"*RST-OK*\" _ ;", "*RST-OK*"},
      {"Implode({*CPR-AUX07*}) ;", "*CPR-AUX07*"},
  };
  for (const Refused &r : refused) {
    text_test::errors_seen.clear();
    symbol_nets::NetPtr net = Compile(r.text);
    EXPECT_EQ(net.get(), nullptr) << r.text;
    EXPECT_TRUE(Reported("The symbol '" + r.name + "' is reserved for the library's own brackets and markers."))
        << r.text << ": " << ::testing::PrintToString(text_test::errors_seen);
  }
  for (const char *text : {"\"*<0-*\" ;", "\"*<0-1\" ;", "\"*<0-1x*\" ;", "\"*<<\" ;", "\"**STR-END**1*\" ;",
                           "\"*<0-12345678901*\" ;", "\"...\" ;"}) {
    text_test::errors_seen.clear();
    EXPECT_NE(Compile(text).get(), nullptr) << text;
    EXPECT_TRUE(text_test::errors_seen.empty()) << text << ": " << ::testing::PrintToString(text_test::errors_seen);
  }
  // Read as a file is, the refused statement gives nothing and the next
  // one is read as usual.
  OpenString("\"*<0-1*\" ; a b ;");
  regex_parse();
  EXPECT_EQ(regex_result, nullptr);
  regex_parse();
  symbol_nets::NetPtr next(regex_result);
  regex_result = nullptr;
  CloseString();
  EXPECT_NE(next.get(), nullptr);
}

// Every symbol that the compilers intern for themselves while compiling
// rules of each kind has a name the expressions refuse, and building them
// programmatically is not refused.
TEST_F(RegexReplaceOutputsTest, CompilersInternOnlyReservedNames) {
  const uint32_t before = LABEL_MAP->count;
  text_test::errors_seen.clear();
  for (const char *rule : {"a -> b || c _ d , e _ ;", "a @-> b || c _ ;", "a <-> b || _ c ;", "a <-> b ;",
                           "a -> b , c -> d ;", "a ->@ b // c _ ;", "[. .] -> x || a _ ;", "a -> ... x || _ b ;",
                           "a => b _ c , d _ ;", "a <= b _ ;", "a @> b ;", "a (->) b || .#. _ ;"}) {
    EXPECT_NE(Compile(rule).get(), nullptr) << rule;
  }
  EXPECT_TRUE(text_test::errors_seen.empty()) << ::testing::PrintToString(text_test::errors_seen);
  int seen = 0;
  for (uint32_t id = before; id < LABEL_MAP->count; id++) {
    char name[64];
    if (find_label(id)->arity != 1 || copy_symbol_name(name, id, sizeof name, 0, 0) <= 1) continue;
    if (std::string(name) == "...") continue;  // the insert marker, the text of the clause itself
    seen++;
    EXPECT_TRUE(reserved_symbol_name_p(name)) << name;
  }
  EXPECT_GE(seen, 10);
}

}  // namespace
