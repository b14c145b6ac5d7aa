// Compound operators: each one checked on the strings it must accept and
// reject, the exact warnings and errors of its refusals, and the network
// cells it leaves behind.
#include "calculus/compound_operators.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/iterate.h"
#include "calculus/primitives.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/network.h"
#include "formats/definitions.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/symbol_nets.h"

namespace {

using symbol_nets::Chars;
using symbol_nets::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

class CompoundOperatorsTest : public label_test::LabelTest {};

// The caller owns the new network. In these tests it is mostly handed straight to an operator,
// which uses its operands up, so it is not freed separately.
NETWORK *Text(const char *text) { return utf8_string_to_fsm(text, 1, 0); }

// The NV is a stack object over the vector's own storage, so there is no table to free. The
// networks in it are used up by the union, which the live cell counts of the tests below rely on.
NETWORK *Union(std::vector<NETWORK *> nets) {
  NV nv{static_cast<int32_t>(nets.size()), nets.data()};
  return union_fsm(&nv, 0, 0);
}

// Whether the network accepts the text (one symbol per character), OTHER
// read over the network's own symbols, the text's and a few fresh ones.
bool Accepts(const NETWORK *net, const std::string &text) {
  // The text's symbols join the universe so that OTHER can stand for a character the network has
  // never seen: \[a | b] must accept "c", though c is in no label of it. The enumeration stops at
  // the text's length, since longer strings cannot match, and the text counts as accepted only
  // when it maps to itself. The empty text is looked up as a pair of empty words.
  const oracle::Word word = Chars(text);
  std::vector<uint32_t> universe = oracle::Universe({net});
  universe.insert(universe.end(), word.begin(), word.end());
  const oracle::Language language = oracle::EnumerateOver(net, universe, static_cast<int>(word.size()));
  return language.count(oracle::StringPair{word, word}) == 1;
}

struct Expectation {
  std::vector<std::string> accepted;
  std::vector<std::string> rejected;
};

// A null network ends only this function, not the test that called it, because ASSERT_NE returns
// from the function it stands in.
void ExpectLanguage(const NETWORK *net, const Expectation &expected, const std::string &what) {
  ASSERT_NE(net, nullptr) << what;
  for (const std::string &text : expected.accepted) EXPECT_TRUE(Accepts(net, text)) << what << " rejects " << text;
  for (const std::string &text : expected.rejected) EXPECT_FALSE(Accepts(net, text)) << what << " accepts " << text;
}

// Judged on strings of up to six symbols, which is ample for the small operands used here.
bool AcceptsNothing(const NETWORK *net) { return oracle::Enumerate(net, 6).empty(); }

// Compared as a whole with the recorded warning, so the line breaks and the backslashes count too.
const char *const kTermComplementWarning =
    "The term complement operator \\ is defined only for regular languages:\n"
    "\\A denotes the language [? - A]. You must use the expression\n"
    "[?:? - A] instead of \\A if A represents a relation.";

TEST_F(CompoundOperatorsTest, OperatorsAcceptExactlyTheirStrings) {
  struct Case {
    const char *what;
    // A function rather than a finished network, so that the operands are created after the live
    // count is taken and a leaked operand shows up in it.
    std::function<NETWORK *()> build;
    Expectation expected;
  };
  // Occurrences count even when they overlap or nest. With $.[a a] the string "aaa" is rejected
  // because "aa" starts at both its first and second symbol. With $.[a b | b] the string "ab" is
  // rejected because it holds both "ab" and "b", while "ba" holds just the one "b".
  const std::vector<Case> cases{
      {"$.a", [] { return contains_exactly_one(Text("a")); }, {{"a", "bab", "b a"}, {"aa", "b", "", "aba"}}},
      {"$.[a b | b]", [] { return contains_exactly_one(Union({Text("ab"), Text("b")})); },
       {{"b", "ba", "cbc", "aa b"}, {"ab", "cab", "bb", "a", "bab"}}},
      {"$.[a a]", [] { return contains_exactly_one(Text("aa")); }, {{"aa", "baab", "aab"}, {"aaa", "a", "aabaa"}}},
      {"abc ./. x", [] { return internal_ignore(Text("abc"), Text("x")); },
       {{"abc", "axbc", "abxxc", "axbxc"}, {"xabc", "abcx", "ab", "axyc"}}},
      {"abc ./. [x y]", [] { return internal_ignore(Text("abc"), Text("xy")); }, {{"axybc", "abxyxyc"}, {"axbc", "xyabc", "axyxyc"}}},
      {"a ./. x", [] { return internal_ignore(Text("a"), Text("x")); }, {{"a"}, {"xa", "ax", "x"}}},
      // A looping A: insertion only between two of its symbols, never after
      // the last one even where a longer string of A goes on.
      {"a+ ./. b*", [] { return internal_ignore(one_plus_fsm(Text("a"), 0, 0), zero_plus_fsm(Text("b"), 0, 0)); },
       {{"a", "aa", "aaa", "aba", "abba", "ababa"}, {"ab", "aab", "ba", "abab", "b", ""}}},
      {"[a | a b]+ ./. x", [] { return internal_ignore(one_plus_fsm(Union({Text("a"), Text("ab")}), 0, 0), Text("x")); },
       {{"axb", "abxa", "axa", "abxab"}, {"abx", "xa", "ax", "abax"}}},
      {"a^>0", [] { return repeat_more_than(Text("a"), 0); }, {{"a", "aa", "aaaa"}, {"", "b"}}},
      {"[a b]^>2", [] { return repeat_more_than(Text("ab"), 2); }, {{"ababab", "abababab"}, {"abab", "ab", "ababa"}}},
      {"\\[a | b]", [] { return term_complement(Union({Text("a"), Text("b")})); }, {{"c", "z"}, {"a", "b", "", "cc"}}},
      {"\\a", [] { return term_complement_symbol(Sym("a")); }, {{"b", "z"}, {"a", "", "bb"}}},
  };
  for (const Case &c : cases) {
    const int64_t live = LiveNetworkCells();
    {
      // The inner block frees the result before the cells are counted again. Equal counts then
      // mean that the operator released its operands and whatever it built on the way.
      NetPtr net(c.build());
      ExpectLanguage(net.get(), c.expected, c.what);
    }
    EXPECT_EQ(LiveNetworkCells(), live) << c.what;
  }
  EXPECT_TRUE(warnings_seen.empty());
  EXPECT_TRUE(errors_seen.empty());
}

// A ./. B on random (often cyclic) A: exactly the strings of A with any
// number of strings of B at each position that has a symbol of the
// A-string on both sides.
TEST_F(CompoundOperatorsTest, InternalIgnoreInsertsOnlyBetweenSymbols) {
  // The expected strings and the result are both cut at this length, since a cyclic A or a starred
  // B has no longest string.
  constexpr int kBound = 6;
  const uint32_t a = Sym("a"), b = Sym("b");
  const std::vector<std::function<NETWORK *()>> inserts{
      [] { return Text("x"); },
      [] { return Union({Text("x"), Text("xy")}); },
      [] { return zero_plus_fsm(Text("x"), 0, 0); },
  };
  std::mt19937 random(7);
  for (int round = 0; round < 120; round++) {
    NetPtr a_net(oracle::RandomNetwork(random, {a, b}, oracle::RandomShape{4, 7, 0.1, 0.4}));
    const size_t which = static_cast<size_t>(round) % inserts.size();
    NetPtr b_net(inserts[which]());
    // The pieces are taken now because the operator later uses up B's network.
    const std::set<oracle::Word> pieces = oracle::UpperStrings(oracle::Enumerate(b_net.get(), kBound));
    std::set<oracle::Word> expected;
    for (const oracle::Word &word : oracle::UpperStrings(oracle::Enumerate(a_net.get(), kBound))) {
      // (symbols of the word used, string so far)
      std::vector<std::pair<size_t, oracle::Word>> agenda{{0, {}}};
      // Each entry is a partly copied word of A. One step copies the next symbol, then queues the
      // string as it is and once more for each way of filling the gap behind that symbol. For the
      // word "ab" and B = x this gives "ab", "axb", "axxb" and so on up to the bound.
      while (!agenda.empty()) {
        // This must be a copy, not a reference: the entry is popped on the next line and the
        // string is extended afterwards.
        auto [used, built] = agenda.back();
        agenda.pop_back();
        // An empty word of A is finished at once, so nothing is ever inserted into it.
        if (used == word.size()) {
          expected.insert(built);
          continue;
        }
        built.push_back(word[used]);
        agenda.push_back({used + 1, built});
        // Nothing may follow the last symbol. The string without an insertion is already queued,
        // so leaving here loses no result.
        if (used + 1 == word.size()) continue;
        // Strings of B after this symbol, before the next one.
        std::vector<oracle::Word> gaps{built};
        while (!gaps.empty()) {
          oracle::Word gap = gaps.back();
          gaps.pop_back();
          for (const oracle::Word &piece : pieces) {
            // An empty piece would put the same gap back forever. The length test also reserves
            // room for the symbols of the word still to come: for "ab", "axxx" plus "x" plus the
            // remaining b makes 6 and is kept, while "axxxx" would make 7 and is dropped. The
            // subtraction cannot wrap, since at least one symbol remains here.
            if (piece.empty() || gap.size() + piece.size() + word.size() - used - 1 > kBound) continue;
            oracle::Word longer = gap;
            longer.insert(longer.end(), piece.begin(), piece.end());
            // The longer string goes both ways: on to the next symbol of the word, and back into
            // the gaps to take a further piece. Strings reached by several routes merge in the
            // expected set.
            agenda.push_back({used + 1, longer});
            gaps.push_back(longer);
          }
        }
      }
    }
    // A is copied because the failure message still dumps it. B is given away, its strings having
    // been collected already.
    NetPtr result(internal_ignore(copy_fsm(a_net.get()), b_net.release()));
    EXPECT_EQ(oracle::UpperStrings(oracle::Enumerate(result.get(), kBound)), expected)
        << "round " << round << " insert " << which << " A " << oracle::Dump(a_net.get());
  }
}

TEST_F(CompoundOperatorsTest, EmptyResultsAndTheirWarnings) {
  const uint32_t a = Sym("a"), b = Sym("b");
  struct Case {
    const char *what;
    std::function<NETWORK *()> build;
    std::vector<std::string> warnings;
  };
  // An empty result is not always a refusal. The complement of OTHER is empty by its meaning, as
  // no symbol is left over, and gives no warning. A relation, whether a network or a single pair
  // symbol, is refused with the warning.
  const std::vector<Case> cases{
      {"$. of a language with the empty string", [] { return contains_exactly_one(optional_fsm(Text("a"), 0)); }, {}},
      {"term complement of OTHER", [] { return term_complement_symbol(OTHER); }, {}},
      {"term complement of a relation", [&] { return term_complement(label_fsm(Pair(a, b))); },
       {kTermComplementWarning}},
      {"term complement of a pair symbol", [&] { return term_complement_symbol(Pair(a, b)); },
       {kTermComplementWarning}},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so that the comparison below sees the warnings of this build alone.
    warnings_seen.clear();
    const int64_t live = LiveNetworkCells();
    {
      NetPtr net(c.build());
      // A refusal still returns a network, one that accepts nothing, so callers need not handle
      // null.
      ASSERT_NE(net, nullptr) << c.what;
      EXPECT_TRUE(AcceptsNothing(net.get())) << c.what;
    }
    EXPECT_EQ(LiveNetworkCells(), live) << c.what;
    EXPECT_EQ(warnings_seen, c.warnings) << c.what;
  }
}

TEST_F(CompoundOperatorsTest, CompactedOperandsAreRefusedWithTheirWord) {
  const uint32_t x = Sym("x");
  auto compacted = [] {
    NETWORK *plain = Text("ab");
    NETWORK *out = compact_test::Encode(plain, 0, false).net;
    // Encoding leaves its source with the caller, so the source is freed here and just the
    // compacted network counts as the operand.
    free_network(plain);
    return out;
  };
  struct Case {
    const char *word;
    std::function<NETWORK *(NETWORK *)> apply;
    // Tells the two kinds of refusal apart: the operand itself comes back unchanged, or it is
    // freed and an empty network is returned.
    bool gives_operand_back;
  };
  const std::vector<Case> cases{
      {"repeat", [](NETWORK *c) { return repeat_more_than(c, 2); }, true},
      {"substitute", [x](NETWORK *c) { return substitute_symbol_operator(nullptr, x, c); }, true},
      {"contains", [](NETWORK *c) { return contains_exactly_one(c); }, false},
      {"ignore", [](NETWORK *c) { return internal_ignore(c, Text("x")); }, false},
      {"ignore", [](NETWORK *c) { return internal_ignore(Text("x"), c); }, false},
      {"minus", [](NETWORK *c) { return term_complement(c); }, false},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    const int64_t live = LiveNetworkCells();
    NETWORK *operand = compacted();
    // From here on the operand may already be freed, so the checks go through the result alone.
    NETWORK *result = c.apply(operand);
    // A freed operand's cell may come back as the result: compare flags.
    EXPECT_EQ((result->flags & NET_COMPACTED) != 0, c.gives_operand_back) << c.word;
    if (!c.gives_operand_back) {
      EXPECT_TRUE(AcceptsNothing(result)) << c.word;
    }
    // Freeing the result must restore the count for both kinds of refusal. Where the operator
    // takes a second operand, as both ignore cases do, that one has to be released too.
    free_network(result);
    EXPECT_EQ(LiveNetworkCells(), live) << c.word;
    EXPECT_EQ(errors_seen, (std::vector<std::string>{std::string("Cannot apply '") + c.word +
                                                     "' to a compacted net. Please uncompact first."}))
        << c.word;
  }
}

TEST_F(CompoundOperatorsTest, TermComplementOfASymbolKeepsItInTheSigma) {
  const uint32_t a = Sym("a");
  NetPtr net(term_complement_symbol(a));
  // If a were missing from the sigma, OTHER would cover it as well and the complement of a would
  // accept a.
  EXPECT_EQ(oracle::AlphabetMembers(net->sigma), (std::set<uint32_t>{OTHER, a}));
  EXPECT_EQ(oracle::Enumerate(net.get(), 3), (oracle::Language{{{OTHER}, {OTHER}}}));
}

TEST_F(CompoundOperatorsTest, RepeatingTooOftenToCountGivesTheEmptyString) {
  // More than n copies means at least n + 1, which does not fit an int when n is INT_MAX. Negative
  // counts give the same result: -1 yields the empty string alone, not zero or more copies of
  // "ab".
  for (int n : {INT_MAX, -1, -7}) {
    const int64_t live = LiveNetworkCells();
    {
      NetPtr net(repeat_more_than(Text("ab"), n));
      EXPECT_EQ(oracle::Enumerate(net.get(), 6), oracle::EmptyString()) << n;
    }
    EXPECT_EQ(LiveNetworkCells(), live) << n;
  }
}

TEST_F(CompoundOperatorsTest, SubstitutionReplacesOrRemovesASymbolUnlessItIsDefined) {
  const uint32_t c = Sym("c"), d = Sym("d"), x = Sym("x");
  auto list = [](std::vector<uint32_t> ids) {
    ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
    for (uint32_t id : ids) alph = sigma_add_to(id, alph);
    return alph;
  };
  {
    // Each listed symbol takes the place of x in turn, and x leaves the sigma along with its arcs.
    NetPtr net(substitute_symbol_operator(list({c, d}), x, Text("axb")));
    EXPECT_EQ(symbol_nets::Strings(net.get()), (std::set<std::string>{"acb", "adb"}));
    EXPECT_FALSE(sigma_member(net->sigma, x));
  }
  {
    // With an empty list the paths through x disappear instead of closing up: "axb" is lost and
    // does not turn into "ab", which is there from the union.
    NetPtr net(substitute_symbol_operator(list({}), x, Union({Text("axb"), Text("ab")})));
    EXPECT_EQ(symbol_nets::Strings(net.get()), (std::set<std::string>{"ab"}));
  }
  EXPECT_TRUE(warnings_seen.empty());

  fsm_settings.verbose = 0;
  // Once x names a network it is no longer an ordinary label, so the substitution below leaves its
  // operand as it was.
  ASSERT_EQ(define_net(x, Text("yy"), 0), 0);
  EXPECT_EQ(ordinary_label_check(x), 0);
  EXPECT_EQ(ordinary_label_check(c), 1);
  {
    NetPtr net(substitute_symbol_operator(list({c}), x, Text("axb")));
    EXPECT_EQ(symbol_nets::Strings(net.get()), (std::set<std::string>{"axb"}));
  }
  // The direct check of x and the refused substitution leave the same warning twice between them.
  // The check of c adds none.
  EXPECT_EQ(warnings_seen, (std::vector<std::string>(2, "***Illegal use of 'x' as an ordinary label.")));
  // The definition outlives the networks of this test, so it is removed before another test uses
  // x.
  EXPECT_EQ(undefine_symbol(x), 0);
}

TEST_F(CompoundOperatorsTest, CharacterRangesAddTheirSymbolsOrStopWithTheString) {
  struct Case {
    std::u32string range;
    std::string members;  // the alphabet's one-character symbols, in order
    std::string error;
  };
  const std::string empty = "Character range is empty.\n    The string containing the error is: \"";
  const std::string separator = "Expecting a '-' separator in a character range.\n"
                                "    The string containing the error is: \"";
  // Ranges are read one after another, and those before an error keep their symbols: "a-bc-a" adds
  // a and b, then stops at "c-a", which runs backwards. In "a-bc" the c opens a second range that
  // has no separator. A range such as "a-a" holds one symbol, and an empty string is no error. The
  // message quotes the whole string, with a newline written as an escape.
  const std::vector<Case> cases{
      {U"a-c", "abc", ""},
      {U"a-ax-z", "axyz", ""},
      {U"c-a", "", empty + "c-a\""},
      {U"a-bc-a", "ab", empty + "a-bc-a\""},
      {U"a+c", "", separator + "a+c\""},
      {U"a-bc", "ab", separator + "a-bc\""},
      {U"z-\n", "", empty + "z-\\n\""},
      {U"", "", ""},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    const std::vector<FAT_CHAR> range = text_test::Fat(c.range);
    ALPH *alph = character_range_alph(nullptr, range.data());
    ASSERT_NE(alph, nullptr);
    std::string members;
    for (uint32_t id : oracle::AlphabetMembers(alph)) members += symbol_nets::Name(id);
    EXPECT_EQ(members, c.members) << c.members;
    EXPECT_EQ(errors_seen, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
        << c.members;
    free_alph(alph);
  }
  ALPH *kept = make_alph(ALPH_BINARY_FORM, 0);
  kept = sigma_add_to(Sym("q"), kept);
  const std::vector<FAT_CHAR> range = text_test::Fat(U"0-1");
  // Given an alphabet instead of null, the function adds to it and keeps what it held.
  kept = character_range_alph(kept, range.data());
  std::string members;
  for (uint32_t id : oracle::AlphabetMembers(kept)) members += symbol_nets::Name(id);
  // The members come out by ascending label id, not in the order added, so q stands last although
  // it went in first.
  EXPECT_EQ(members, "01q");
  free_alph(kept);
}

}  // namespace
