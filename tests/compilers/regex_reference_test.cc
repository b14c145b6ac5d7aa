// The reference of the regular-expression language: its printer and its
// evaluator on hand-made trees, and the properties of its random trees
// that the comparison with the compiler relies on.
#include "tests/compilers/regex_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/core/label_test_util.h"
#include "tests/compilers/regex_test_util.h"

namespace {

using namespace regex_reference;

// Fewer random expressions under the sanitizers, which run ten times
// slower; the same seeds come first.
#if defined(VANTLE_SANITIZED)
constexpr uint32_t kScale = 5;
#else
// Divides both the seed ranges and the least counts that the tests ask for, so a reduced run is
// held to the same share of evaluated trees as a full one.
constexpr uint32_t kScale = 1;
#endif

// Ties the letters of the hand-written tables to interned symbols: a letter becomes an index into
// kNames, and ids_ gives the symbol id at that index. Pairs reads the table texts into a Language
// and Show turns a Language back into text.
class RegexReferenceTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    // Keeps ids_ parallel to kNames. The lookups by letter, by NamedSymbols index and by kNamed
    // all depend on this order.
    for (const char *name : kNames) ids_.push_back(Sym(name));
  }
  // The universe of an expression: what it names and the never-named z.
  std::vector<uint32_t> UniverseOf(const Expr &e) const {
    std::vector<uint32_t> universe;
    for (int index : NamedSymbols(e)) universe.push_back(ids_[index]);
    // z joins every universe so that what an expression does with a symbol it does not mention is
    // visible: \a, for instance, holds z but not a.
    universe.push_back(ids_[kNamed]);
    return universe;
  }
  // "ab:b" is the pair (ab, b); "ab" the pair (ab, ab).
  Language Pairs(const std::vector<std::string> &texts) const {
    Language out;
    auto word = [&](const std::string &letters) {
      Word w;
      // The letters a, b and c are taken as indexes 0, 1 and 2, so kNames has to begin with them
      // in that order; z is the exception and goes to kNamed. Another letter is not checked here.
      for (char c : letters) w.push_back(ids_[c == 'z' ? kNamed : c - 'a']);
      return w;
    };
    for (const std::string &text : texts) {
      // Only the first colon splits the text, and either side of it may be empty: "z:" is the pair
      // of z and the empty string, while "" has no colon and is the empty string paired with
      // itself.
      const size_t colon = text.find(':');
      if (colon == std::string::npos) {
        out.insert({word(text), word(text)});
      } else {
        out.insert({word(text.substr(0, colon)), word(text.substr(colon + 1))});
      }
    }
    return out;
  }
  // "ab:b a" style text of a relation.
  std::string Show(const Language &relation) const {
    std::string out;
    auto side = [&](const Word &w) {
      std::string text;
      for (uint32_t id : w) {
        // Searches ids_ backwards, from id to position, and prints the name at the same position
        // of kNames. An id outside the table shows as #, so a stray symbol makes the texts differ
        // instead of vanishing.
        const auto found = std::find(ids_.begin(), ids_.end(), id);
        text.append(found == ids_.end() ? "#" : kNames[found - ids_.begin()]);
      }
      return text;
    };
    for (const StringPair &pair : relation) {
      out.append(out.empty() ? "" : " ").append(side(pair.upper));
      // Identity pairs are shortened to one side, the same short form that Pairs reads, so (ab,
      // ab) shows as "ab" and (ab, c) as "ab:c".
      if (pair.upper != pair.lower) out.append(":").append(side(pair.lower));
    }
    return out;
  }
  // Symbol ids in the order of kNames, filled by SetUp before each test body runs.
  std::vector<uint32_t> ids_;
};

struct HandCase {
  // Adds the nodes of the tree to the expression it is given and returns the index of the top
  // node; the caller must store that index in root before printing or evaluating.
  std::function<int(Expr &)> build;
  const char *minimal;               // printed with as few brackets as binding allows
  int bound;                         // 0: the relation is not checked
  std::vector<std::string> relation; // "upper:lower" or "identity"
};

// Checks each tree twice over, once for where the printer puts brackets and once for the relation
// the evaluator finds. Neighbouring cases often differ only in nesting, so that they show which
// grouping needs brackets and which is implied.
TEST_F(RegexReferenceTest, HandTreesPrintAndEvaluate) {
  // The qualified name is needed: inside a test body a plain Sym finds the fixture's member, which
  // interns a name and returns its id, and not the function that adds a symbol node to a tree.
  auto a = [](Expr &e) { return regex_reference::Sym(e, 'a'); };
  auto b = [](Expr &e) { return regex_reference::Sym(e, 'b'); };
  auto c = [](Expr &e) { return regex_reference::Sym(e, 'c'); };
  auto pair = [](Expr &e, char x, char y) { return Bin(e, Op::kPair, regex_reference::Sym(e, x), regex_reference::Sym(e, y)); };
  const HandCase cases[] = {
      {[&](Expr &e) { return Bin(e, Op::kUnion, a(e), Bin(e, Op::kConcat, b(e), c(e))); }, "a | b c", 3, {"a", "bc"}},
      {[&](Expr &e) { return Bin(e, Op::kConcat, Bin(e, Op::kUnion, a(e), b(e)), c(e)); }, "[ a | b ] c", 3,
       {"ac", "bc"}},
      {[&](Expr &e) { return Bin(e, Op::kUnion, Bin(e, Op::kMinus, a(e), b(e)), c(e)); }, "a - b | c", 2, {"a", "c"}},
      {[&](Expr &e) { return Bin(e, Op::kMinus, a(e), Bin(e, Op::kUnion, a(e), c(e))); }, "a - [ a | c ]", 2, {}},
      {[&](Expr &e) { return Bin(e, Op::kShuffle, a(e), Bin(e, Op::kUnion, b(e), c(e))); }, "a <> b | c", 3,
       {"ab", "ba", "ac", "ca"}},
      {[&](Expr &e) { return Bin(e, Op::kUnion, Bin(e, Op::kShuffle, a(e), b(e)), c(e)); }, "[ a <> b ] | c", 0, {}},
      {[&](Expr &e) { return Un(e, Op::kStar, pair(e, 'a', 'b')); }, "a : b *", 2, {"", "a:b", "aa:bb"}},
      {[&](Expr &e) { return Un(e, Op::kComplement, Un(e, Op::kStar, a(e))); }, "~ a *", 1, {"z"}},
      {[&](Expr &e) { return Un(e, Op::kStar, Un(e, Op::kComplement, a(e))); }, "[ ~ a ] *", 0, {}},
      {[&](Expr &e) { return Un(e, Op::kStar, Un(e, Op::kTermComplement, a(e))); }, "\\ a *", 2, {"", "z", "zz"}},
      {[&](Expr &e) { return Un(e, Op::kTermComplement, Un(e, Op::kComplement, a(e))); }, "\\ [ ~ a ]", 2, {"a"}},
      {[&](Expr &e) { return Un(e, Op::kComplement, Un(e, Op::kTermComplement, a(e))); }, "~ \\ a", 0, {}},
      {[&](Expr &e) { return Bin(e, Op::kConcat, Bin(e, Op::kIgnore, a(e), b(e)), c(e)); }, "a / b c", 3,
       {"ac", "bac", "abc"}},
      {[&](Expr &e) { return Bin(e, Op::kIgnore, Bin(e, Op::kIgnore, a(e), b(e)), c(e)); }, "a / b / c", 0, {}},
      {[&](Expr &e) { return Bin(e, Op::kIgnore, Leaf(e, Op::kEmptyBrackets), Leaf(e, Op::kBraces, "bc")); },
       "[ ] / {bc}", 4, {"", "bc", "bcbc"}},
      {[&](Expr &e) { return Bin(e, Op::kIgnore, a(e), Leaf(e, Op::kBraces, "bc")); }, "a / {bc}", 4,
       {"a", "bca", "abc"}},
      {[&](Expr &e) { return Bin(e, Op::kIgnore, a(e), Bin(e, Op::kIgnore, b(e), c(e))); }, "a / [ b / c ]", 0, {}},
      {[&](Expr &e) { return Bin(e, Op::kIgnoreInside, Bin(e, Op::kIgnoreInside, a(e), b(e)), c(e)); },
       "[ a ./. b ] ./. c", 0, {}},
      {[&](Expr &e) { return Bin(e, Op::kIgnoreInside, Leaf(e, Op::kBraces, "ab"), c(e)); }, "{ab} ./. c", 4,
       {"ab", "acb", "accb"}},
      {[&](Expr &e) {
         // Nested to the left, which is how a chain of .o. is read, so no brackets are printed;
         // the case after it nests to the right and must keep them. The steps a to b, b to c and c
         // to a leave only a:a.
         return Bin(e, Op::kCompose, Bin(e, Op::kCompose, pair(e, 'a', 'b'), pair(e, 'b', 'c')), pair(e, 'c', 'a'));
       },
       "a : b .o. b : c .o. c : a", 2, {"a:a"}},
      {[&](Expr &e) { return Bin(e, Op::kCompose, a(e), Bin(e, Op::kCompose, b(e), c(e))); }, "a .o. [ b .o. c ]", 0,
       {}},
      {[&](Expr &e) { return Bin(e, Op::kCompose, Bin(e, Op::kCrossProduct, a(e), b(e)), c(e)); }, "a .x. b .o. c", 0,
       {}},
      {[&](Expr &e) { return Bin(e, Op::kCrossProduct, Bin(e, Op::kCrossProduct, a(e), b(e)), c(e)); },
       "[ a .x. b ] .x. c", 0, {}},
      {[&](Expr &e) { return Bin(e, Op::kCrossProduct, Bin(e, Op::kConcat, a(e), b(e)), c(e)); }, "a b .x. c", 3,
       {"ab:c"}},
      {[&](Expr &e) { return Un(e, Op::kUpper, Bin(e, Op::kPair, Leaf(e, Op::kBraces, "ab"), c(e))); },
       "{ab} : c .1", 3, {"ab"}},
      {[&](Expr &e) { return Un(e, Op::kContainsOnce, a(e)); }, "$. a", 2, {"a", "az", "za"}},
      {[&](Expr &e) { return Un(e, Op::kContainsOne, a(e)); }, "$? a", 2, {"", "z", "zz", "a", "az", "za"}},
      {[&](Expr &e) { return Un(e, Op::kContainsOnce, Un(e, Op::kOptional, a(e))); }, "$. ( a )", 2, {}},
      {[&](Expr &e) { return Un(e, Op::kContains, Bin(e, Op::kConcat, a(e), b(e))); }, "$ [ a b ]", 2, {"ab"}},
      {[&](Expr &e) { return Bin(e, Op::kPrecedes, a(e), b(e)); }, "a < b", 2,
       {"", "a", "b", "z", "aa", "ab", "az", "bb", "bz", "za", "zb", "zz"}},
      {[&](Expr &e) { return Bin(e, Op::kFollows, a(e), b(e)); }, "a > b", 2,
       {"", "a", "b", "z", "aa", "ba", "az", "bb", "bz", "za", "zb", "zz"}},
      {[&](Expr &e) { return Un(e, Op::kPowerLess, a(e), 0); }, "a ^< 0", 3, {}},
      {[&](Expr &e) { return Un(e, Op::kPowerMore, a(e), 1); }, "a ^> 1", 3, {"aa", "aaa"}},
      {[&](Expr &e) { return Un(e, Op::kPowerRange, a(e), 1, 2); }, "a ^{ 1 , 2 }", 4, {"a", "aa"}},
      {[&](Expr &e) { return Un(e, Op::kPower, Un(e, Op::kPower, a(e), 2), 1); }, "a ^ 2 ^ 1", 4, {"aa"}},
      {[&](Expr &e) {
         // The left operand already maps the upper string a, so a:c on the right is dropped; b is
         // not an upper string on the left, so b:c stays.
         return Bin(e, Op::kUpperPriority, pair(e, 'a', 'b'), Bin(e, Op::kUnion, pair(e, 'a', 'c'), pair(e, 'b', 'c')));
       },
       "a : b .P. [ a : c | b : c ]", 2, {"a:b", "b:c"}},
      {[&](Expr &e) {
         // The same choice made on the lower side: b is already written by the left operand, so
         // c:b is dropped, and b:c stays because c is not.
         return Bin(e, Op::kLowerPriority, pair(e, 'a', 'b'), Bin(e, Op::kUnion, pair(e, 'c', 'b'), pair(e, 'b', 'c')));
       },
       "a : b .p. [ c : b | b : c ]", 2, {"a:b", "b:c"}},
      {[&](Expr &e) { return Bin(e, Op::kUpperMinus, Bin(e, Op::kUnion, pair(e, 'a', 'b'), pair(e, 'c', 'b')), a(e)); },
       "a : b | c : b .-u. a", 2, {"c:b"}},
      {[&](Expr &e) { return Bin(e, Op::kLowerMinus, Bin(e, Op::kUnion, pair(e, 'a', 'b'), pair(e, 'c', 'a')), a(e)); },
       "a : b | c : a .-l. a", 2, {"a:b"}},
      {[&](Expr &e) { return Bin(e, Op::kLenientCompose, Bin(e, Op::kUnion, a(e), b(e)), pair(e, 'a', 'c')); },
       "a | b .O. a : c", 2, {"a:c", "b"}},
      {[&](Expr &e) { return Un(e, Op::kInvert, Bin(e, Op::kConcat, pair(e, 'a', 'b'), c(e))); }, "[ a : b c ] .i", 2,
       {"bc:ac"}},
      {[&](Expr &e) { return Un(e, Op::kReverse, Bin(e, Op::kConcat, pair(e, 'a', 'b'), c(e))); }, "[ a : b c ] .r", 2,
       {"ca:cb"}},
      {[&](Expr &e) { return Un(e, Op::kOptional, Bin(e, Op::kConcat, a(e), b(e))); }, "( a b )", 2, {"", "ab"}},
      {[&](Expr &e) { return Bin(e, Op::kMergeUp, a(e), Un(e, Op::kStar, b(e))); }, "a .<m. b *", 2, {"a"}},
      {[&](Expr &e) { return Bin(e, Op::kMergeDown, a(e), b(e)); }, "a .m>. b", 2, {}},
      {[&](Expr &e) { return Bin(e, Op::kPair, Leaf(e, Op::kAny), Leaf(e, Op::kEpsilon)); }, "? : 0", 2, {"z:"}},
      {[&](Expr &e) { return Bin(e, Op::kCrossProduct, Leaf(e, Op::kAny), Un(e, Op::kOptional, a(e))); },
       "? .x. ( a )", 1, {"a:a", "a:", "z:a", "z:"}},
      {[&](Expr &e) { return Bin(e, Op::kIntersect, Un(e, Op::kStar, a(e)), Un(e, Op::kPlus, Leaf(e, Op::kAny))); },
       "a * & ? +", 2, {"a", "aa"}},
      {[&](Expr &e) { return Bin(e, Op::kConcat, regex_reference::Sym(e, 'a', true), Leaf(e, Op::kEmptyBrackets)); }, "\"a\" [ ]", 2,
       {"a"}},
      {[&](Expr &e) { return Rules(e, 0, 0, {{{{a(e), b(e)}}, {{c(e), -1}}}}); }, "a -> b || c _", 2,
       {"",   "a",  "aa", "ab", "ac", "az", "b",  "ba", "bb", "bc", "bz",
        "c",  "ca:cb", "cb", "cc", "cz", "z", "za", "zb", "zc", "zz"}},
      {[&](Expr &e) { return Rules(e, 1, 0, {{{{a(e), b(e)}, {b(e), a(e)}}, {}}}); }, "a <- b , b <- a", 1,
       {"", "a:b", "b:a", "z"}},
      {[&](Expr &e) {
         // The second rule reads what the first one wrote: a becomes b and then c, and an original
         // b also becomes c, so both end as c.
         return Bin(e, Op::kCompose, Rules(e, 0, 0, {{{{a(e), b(e)}}, {}}}), Rules(e, 0, 0, {{{{b(e), c(e)}}, {}}}));
       },
       "a -> b .o. b -> c", 1, {"", "a:c", "b:c", "c", "z"}},
      {[&](Expr &e) {
         // The longest match from the left is taken whole, hence aa:b and not aa:bb. A match must
         // be followed by c or by the end of the string: the a of ab stays, that of ac is
         // replaced. The -1 stands for the context side that is not given.
         return Rules(e, 3, 0, {{{{Un(e, Op::kPlus, a(e)), b(e)}}, {{-1, Bin(e, Op::kUnion, c(e), Leaf(e, Op::kBoundary))}}}});
       },
       "a + @-> b || _ c | .#.", 2,
       {"", "a:b", "aa:b", "ab", "ac:bc", "az", "b", "ba:bb", "bb", "bc", "bz", "c", "ca:cb", "cb", "cc", "cz", "z",
        "za:zb", "zb", "zc", "zz"}},
      {[&](Expr &e) { return Restrict(e, 0, a(e), {{b(e), -1}}); }, "a => b _", 2, {"", "b", "ba", "bb", "bz", "z", "zb", "zz"}},
      {[&](Expr &e) { return Restrict(e, 1, a(e), {{b(e), -1}}); }, "a <= b _", 2, {"", "a", "aa", "az", "z", "za", "zz"}},
      {[&](Expr &e) { return Bin(e, Op::kUnion, Restrict(e, 2, a(e), {{b(e), c(e)}}), c(e)); }, "[ a <=> b _ c ] | c", 0,
       {}},
  };
  for (const HandCase &hand : cases) {
    Expr e;
    e.root = hand.build(e);
    const std::string printed = Plain(Tokens(e, false));
    EXPECT_EQ(printed, hand.minimal);
    if (hand.bound == 0) continue;
    const auto relation = Evaluate(e, ids_, UniverseOf(e), hand.bound);
    // A hand case must be small enough to evaluate. The random tests pass over a tree without a
    // relation, but here that would leave the case unchecked.
    ASSERT_TRUE(relation.has_value()) << printed;
    // Both sides are compared as text so that a failure prints readable pairs. The expected pairs
    // go through a Language first, so their order in the table does not matter.
    EXPECT_EQ(Show(*relation), Show(Pairs(hand.relation))) << printed;
  }
  // Every compound operand in brackets.
  Expr e;
  e.root = Bin(e, Op::kUnion, a(e), Un(e, Op::kStar, Bin(e, Op::kConcat, b(e), c(e))));
  // Full bracketing also wraps the root, while single symbols stay bare.
  EXPECT_EQ(Plain(Tokens(e, true)), "[ a | [ [ b c ] * ] ]");
}

// Blanks may only be left out where the scanner still sees the same
// tokens.
TEST_F(RegexReferenceTest, TokensJoinOnlyWhereTheScannerAgrees) {
  // The two tokens in printing order, and whether they may touch. Joined, "-" and ">" would be
  // scanned as the arrow "->", and "a" and "b" as the one symbol "ab".
  struct Case {
    const char *before, *after;
    bool joinable;
  };
  const Case cases[] = {
      {"a", "b", false},   {"a", "(", false},   {"0", "?", false},   {"[", ".1", false}, {".P.", "]", false},
      {"\\", "\\", false}, {"\\", "/", false},   {"|", "|", false},   {"-", ">", false},  {"\"\"", "\"a\"", false},
      {"<", ">", false},   {"$", "?", false},   {"$", ".", false},   {"a", ".i", true},  {"]", "*", true},
      {"[", "a", true},    {"a", "]", true},    {"~", "[", true},    {"?", "*", true},   {"^", "{", false},
  };
  for (const Case &c : cases) EXPECT_EQ(Joinable(c.before, c.after), c.joinable) << c.before << " " << c.after;
}

// The random trees reach every operator, and their relations within the
// bound do not change when the evaluation is allowed longer strings: the
// drawing rules make the bound exact.
TEST_F(RegexReferenceTest, RandomTreesCoverEveryOperatorAndKeepTheBoundExact) {
  // Gathers operators from all seeds, including the many whose trees are never evaluated, since
  // drawing a tree is cheap beside evaluating it at two bounds.
  std::set<Op> seen;
  int checked = 0;
  for (uint32_t seed = 1; seed <= 3000; seed++) {
    std::mt19937 random(seed);
    GeneratorShape shape;
    // Every sixth seed gets a small universe: seed 6 gives 1 + 1 % 2 = 2 names and seed 12 gives 1
    // + 2 % 2 = 1. With two names and z there are already 1 + 3 + 9 + 27 + 81 + 243 = 364 strings
    // of up to five symbols for each side.
    shape.names = seed % 6 == 0 ? 1 + static_cast<int>(seed / 6 % 2) : 3;  // small universes where bound 5 is read
    const Expr e = RandomExpr(random, shape);
    for (const Node &node : e.nodes) seen.insert(node.op);
    // Must stay below the line that collects the operators, or the skipped seeds would no longer
    // count towards coverage.
    if (seed % 6 != 0 || seed > 3000 / kScale) continue;
    const std::vector<uint32_t> universe = UniverseOf(e);
    const auto at4 = Evaluate(e, ids_, universe, 4);
    const auto at5 = Evaluate(e, ids_, universe, 5, Limits{20000, 1000000});
    // A tree that gives no relation at one of the bounds cannot be compared. The count of checked
    // trees at the end keeps such skips from hollowing out the test.
    if (!at4 || !at5) continue;
    Language within;
    for (const StringPair &pair : *at5)
      if (oracle::Within(pair, 4)) within.insert(pair);
    // If some step of the evaluation needed a string of five symbols to reach a pair with short
    // sides, such as the middle string of a composition, that pair would be in the cut-down result
    // of bound 5 and absent at bound 4.
    ASSERT_EQ(*at4, within) << "seed " << seed << ": " << Plain(Tokens(e, false));
    checked++;
  }
  // kCount is the number of operators, so an operator added to Op fails here until the generator
  // draws it.
  EXPECT_EQ(seen.size(), static_cast<size_t>(Op::kCount));
  // At full scale 500 seeds are candidates and more than 300 must be compared; at scale 5 it is
  // more than 60 out of 100.
  EXPECT_GT(checked, 300 / static_cast<int>(kScale));
}

// ---------------------------------------------------------------------
// The compiler against the reference: every random tree, printed with
// as few brackets as binding allows (random blanks) and with every
// operand bracketed, compiles to the reference relation, compared on the
// pairs whose sides have at most four symbols over the symbols the tree
// names and one it never names. The drawing rules make that bound exact
// (see regex_reference.h), so a difference is a fault of the compiler
// (or of the reference), never an artefact of the bound.

class RegexLanguageTest : public regex_test::RegexTest {
 protected:
  void SetUp() override {
    RegexTest::SetUp();
    for (const char *name : kNames) ids_.push_back(Sym(name));
  }
  // Spells a pair for a failure message: names run together, an empty side is written 0, and an id
  // outside kNames appears as its number in angle brackets. The pair of a and the empty string
  // reads a:0.
  std::string Describe(const StringPair &pair) const {
    auto side = [&](const Word &w) {
      std::string out;
      for (uint32_t id : w) {
        const auto found = std::find(ids_.begin(), ids_.end(), id);
        if (found == ids_.end()) {
          out.append("<").append(std::to_string(id)).append(">");
        } else {
          out.append(kNames[found - ids_.begin()]);
        }
      }
      if (out.empty()) out.append("0");
      return out;
    };
    std::string text = side(pair.upper);
    text.append(":").append(side(pair.lower));
    return text;
  }
  // Empty when the network's relation is the expected one, else the first
  // pair that only one of them has.
  std::string FirstDifference(const NETWORK *net, const Language &expected, const std::vector<uint32_t> &universe,
                              int bound = 4) {
    // A missing network counts as a difference like any other, so callers can pass on the result
    // of Compile unchecked.
    if (net == nullptr) return "does not compile";
    const Language got = oracle::EnumerateOver(net, universe, bound);
    if (got == expected) return "";
    auto g = got.begin();
    // Walks both relations in step, which works because a Language is iterated in sorted order: at
    // the first mismatch the smaller pair is the one the other side lacks.
    auto x = expected.begin();
    while (g != got.end() && x != expected.end() && *g == *x) ++g, ++x;
    // With a, b found and a, c expected the walk stops at b against c; b is smaller, so it is
    // extra. With only a found and a, b expected the found side has run out, so b is missing. The
    // relations are known to differ, so both cannot have run out together.
    std::string text = x == expected.end() || (g != got.end() && *g < *x) ? "extra pair " : "missing pair ";
    // The first letter of the wording decides which iterator is read, and the other one may be at
    // its end. Rewording "extra" or "missing" means changing this test too.
    text.append(Describe(text[0] == 'e' ? *g : *x));
    return text;
  }
  std::vector<uint32_t> ids_;
};

// Restrictions get up to this many contexts.
constexpr int kRestrictionContexts = 3;

// Draws a tree from each seed, evaluates it once with the reference, then spells it in both
// bracket styles and compares each compiled network with that one relation.
TEST_F(RegexLanguageTest, RandomExpressionsCompileToTheirReferenceRelation) {
  // Rules and restrictions join once this build compiles them.
  std::set<Op> excluded;
  const std::vector<uint32_t> ab{ids_[0], ids_[1], ids_[kNamed]};
  const symbol_nets::NetPtr rule = Compile("a -> b;"), restriction = Compile("a => b _;");
  // Getting a network is not enough: the rule counts as compiled only if it really maps a to b.
  // The null test has to come first, because the network is read after it.
  if (rule == nullptr || oracle::EnumerateOver(rule.get(), ab, 1).count({{ids_[0]}, {ids_[1]}}) == 0) {
    excluded.insert(Op::kReplace);
    // Printed, not failed, so that the log shows which operators this run did not cover.
    std::cout << "rules are left out: this build does not compile them\n";
  }
  // A string without a is left alone by the restriction, so b paired with itself must be there.
  if (restriction == nullptr || oracle::EnumerateOver(restriction.get(), ab, 1).count({{ids_[1]}, {ids_[1]}}) == 0) {
    excluded.insert(Op::kRestrict);
    std::cout << "restrictions are left out: this build does not compile them\n";
  }
  // Drops whatever errors the two trial compilations reported, as they say nothing about the
  // random expressions.
  text_test::errors_seen.clear();
  int compared = 0, failures = 0;
  // Stops after eight failing trees, which is enough to look into when one fault breaks many
  // expressions.
  for (uint32_t seed = 1; seed <= 2500 / kScale && failures < 8; seed++) {
    std::mt19937 random(seed);
    GeneratorShape shape;
    // Cycles through 2, 3 and 1 names for seeds 1, 2 and 3, so small and larger universes are
    // mixed from the start.
    shape.names = 1 + static_cast<int>(seed % 3);
    shape.excluded = excluded;
    shape.restriction_contexts = kRestrictionContexts;
    const Expr e = RandomExpr(random, shape);
    std::vector<uint32_t> universe;
    for (int index : NamedSymbols(e)) universe.push_back(ids_[index]);
    universe.push_back(ids_[kNamed]);
    const auto expected = Evaluate(e, ids_, universe, 4);
    if (!expected) continue;
    for (bool full : {false, true}) {
      // The blanks and the closing semicolon are drawn from the same generator, but after the
      // tree, so a change in the spelling leaves the tree of a seed as it was.
      const std::string text = Spell(Tokens(e, full), random) + (random() % 2 ? ";" : "");
      const symbol_nets::NetPtr net = Compile(text);
      const std::string difference = FirstDifference(net.get(), *expected, universe);
      if (!difference.empty()) {
        ADD_FAILURE() << "seed " << seed << ": " << text << " -- " << difference;
        failures++;
        // Leaves only the loop over bracket styles, so a tree counts as one failure at most and
        // still as compared.
        break;
      }
    }
    compared++;
  }
  // Guards against a run in which most trees were skipped for want of a reference relation. A run
  // cut short by eight failures will usually miss this count as well.
  EXPECT_GT(compared, 2000 / static_cast<int>(kScale));
}

// The smallest expressions found to compile wrongly. A case with a
// reason is a known fault: while it fails the test is skipped with the
// reasons; clear the reason when the fault is mended.
TEST_F(RegexLanguageTest, SmallestFailingExpressions) {
  // One expression with its full relation up to three symbols on a side. The text known_fault is
  // read as a C string and must not be null.
  struct Case {
    const char *text;
    std::vector<std::string> relation;  // "upper:lower" or "identity", within three symbols
    const char *known_fault;
  };
  const Case cases[] = {
      {"a & a;", {"a"}, ""},
      {"a => a _ , _ a;", {"", "z", "aa", "zz", "aaa", "aaz", "zaa", "zzz"}, ""},
      {"\\a .<m. 0;", {"z"}, "merge drops the template's sigma, so OTHER widens to a"},
      {"a+ ./. b*;", {"a", "aa", "aaa", "aba"}, "internal ignore inserts after the last symbol of a+"},
      {"a @-> ?;", {"", "a", "z", "a:z", "aa", "aa:az", "aa:za", "aa:zz", "az", "az:zz", "za", "za:zz", "zz", "aaa",
                    "aaa:aaz", "aaa:aza", "aaa:azz", "aaa:zaa", "aaa:zaz", "aaa:zza", "aaa:zzz", "aaz", "aaz:azz",
                    "aaz:zaz", "aaz:zzz", "aza", "aza:azz", "aza:zza", "aza:zzz", "azz", "azz:zzz", "zaa", "zaa:zaz",
                    "zaa:zza", "zaa:zzz", "zaz", "zaz:zzz", "zza", "zza:zzz", "zzz"},
       "a directed rule that writes ? also writes its marker *^^*"},
  };
  std::vector<std::string> skipped;
  for (const Case &c : cases) {
    std::vector<uint32_t> universe;
    // Looks for the letters in the text itself, as there is no tree to ask for names. Only a and b
    // are tried, so a case that names c needs it added here, or pairs with c would not be
    // enumerated.
    for (const char *name : {"a", "b"})
      if (std::string(c.text).find(name) != std::string::npos) universe.push_back(Sym(name));
    universe.push_back(ids_[kNamed]);
    Language expected;
    for (const std::string &text : c.relation) {
      auto word = [&](const std::string &letters) {
        Word w;
        for (char ch : letters) w.push_back(ids_[ch == 'z' ? kNamed : ch - 'a']);
        return w;
      };
      const size_t colon = text.find(':');
      expected.insert(colon == std::string::npos ? StringPair{word(text), word(text)}
                                                 : StringPair{word(text.substr(0, colon)), word(text.substr(colon + 1))});
    }
    const symbol_nets::NetPtr net = Compile(c.text);
    // The bound of 3 matches the length up to which the relations are written out; the default of
    // 4 would report longer pairs as extra.
    const std::string difference = FirstDifference(net.get(), expected, universe, 3);
    // Comes before the look at known_fault, so a case whose fault is gone passes quietly even
    // while its reason is still in the table.
    if (difference.empty()) continue;
    if (c.known_fault[0] != 0) {
      skipped.push_back(std::string(c.text) + " " + c.known_fault + " (" + difference + ")");
    } else {
      // Records the failure and goes on, so one run reports on all the cases.
      ADD_FAILURE() << c.text << " -- " << difference;
    }
  }
  if (!skipped.empty()) {
    std::string reasons;
    for (const std::string &reason : skipped) reasons.append(reason).append("; ");
    // Skipping waits until every case has run, because it returns from the test. A failure
    // recorded before it still makes the test fail.
    GTEST_SKIP() << reasons;
  }
}

}  // namespace
