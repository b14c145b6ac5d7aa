// Replacement rules written as expressions, checked on single inputs
// against outputs worked out by hand: insert clauses whose upper side
// spans several positions or holds strings of other matches, and directed
// shortest-match rules joined by ",," whose unchosen candidates overlap
// the next application.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/calculus/replace_test_util.h"
#include "tests/formats/regex_test_util.h"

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

}  // namespace
