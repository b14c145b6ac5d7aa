// The evaluator's operations on finite relations, on cases small enough to
// check by hand: the later laws trust them.
#include "tests/calculus/oracle.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <vector>

#include "tests/core/label_test_util.h"

namespace {

using oracle::Language;
using oracle::Word;

class OracleTest : public label_test::LabelTest {};

Language Strings(std::initializer_list<Word> words) {
  Language out;
  for (const Word &word : words) out.insert({word, word});
  return out;
}

TEST_F(OracleTest, OperationsOnFiniteRelations) {
  const uint32_t a = 1001, b = 1002, c = 1003, x = 1004;
  const Language ab = Strings({{a, b}}), just_c = Strings({{c}});
  EXPECT_EQ(oracle::Concat(ab, just_c, 3), Strings({{a, b, c}}));
  EXPECT_EQ(oracle::Concat(ab, just_c, 2), Language{});
  EXPECT_EQ(oracle::Power(just_c, 0, 3), oracle::EmptyString());
  EXPECT_EQ(oracle::Star(just_c, 2), Strings({{}, {c}, {c, c}}));
  EXPECT_EQ(oracle::Compose(Language{{{a}, {b}}}, Language{{{b}, {c}}, {{a}, {x}}}), (Language{{{a}, {c}}}));
  EXPECT_EQ(oracle::CrossProduct(ab, just_c), (Language{{{a, b}, {c}}}));
  EXPECT_EQ(oracle::Shuffle(ab, just_c, 3), Strings({{c, a, b}, {a, c, b}, {a, b, c}}));
  EXPECT_EQ(oracle::Insertion(ab, just_c, 4),
            Strings({{a, b}, {c, a, b}, {a, c, b}, {a, b, c}, {c, c, a, b}, {c, a, c, b}, {c, a, b, c}, {a, c, c, b},
                     {a, c, b, c}, {a, b, c, c}}));
  EXPECT_EQ(oracle::SubstituteSymbol(Strings({{a, b, a}}), a, {x, EPSILON}),
            Strings({{x, b, x}, {x, b}, {b, x}, {b}}));
  EXPECT_EQ(oracle::Substrings(ab), Strings({{}, {a}, {b}, {a, b}}));
  EXPECT_EQ(oracle::Complement(Strings({{}, {a}}), {a, b}, 1), Strings({{b}}));
  EXPECT_EQ(oracle::Intersection(Strings({{a}, {b}}), Strings({{b}, {c}})), Strings({{b}}));
  EXPECT_EQ(oracle::Difference(Strings({{a}, {b}}), Strings({{b}, {c}})), Strings({{a}}));
}

// The image of a finite set of upper strings through a cyclic network is
// cut at the lower bound only; upper strings outside the set give nothing.
TEST_F(OracleTest, EnumerateFromIsTheImageOfTheUpperStrings) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  oracle::NetPtr net(oracle::BuildNetwork(2, {1}, {{0, Pair(a, b), 1}, {1, Pair(EPSILON, c), 1}, {1, a, 0}}));
  struct Case {
    std::set<Word> uppers;
    int max_lower;
    Language expected;
  };
  const Case cases[] = {
      {{{a}}, 3, Language{{{a}, {b}}, {{a}, {b, c}}, {{a}, {b, c, c}}}},
      {{{a}, {a, a, a}}, 4, Language{{{a}, {b}}, {{a}, {b, c}}, {{a}, {b, c, c}}, {{a}, {b, c, c, c}},
                                      {{a, a, a}, {b, a, b}}, {{a, a, a}, {b, c, a, b}}, {{a, a, a}, {b, a, b, c}}}},
      {{{a, a}, {b}, {}}, 5, Language{}},
  };
  for (const Case &test : cases)
    EXPECT_EQ(oracle::EnumerateFrom(net.get(), test.uppers, test.max_lower), test.expected);
}

// OTHER over a universe: ? is each symbol outside the sigma, ?:? each pair
// of two different ones, ?:x and x:? likewise on their OTHER side.
TEST_F(OracleTest, OtherIsReadOverTheUniverse) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  const std::vector<uint32_t> universe{a, b, c};
  struct Case {
    uint32_t label;
    Language expected;
  };
  const Case cases[] = {
      {OTHER, Language{{{b}, {b}}, {{c}, {c}}}},
      {Pair(OTHER, OTHER), Language{{{b}, {c}}, {{c}, {b}}}},
      {Pair(OTHER, a), Language{{{b}, {a}}, {{c}, {a}}}},
      {Pair(a, OTHER), Language{{{a}, {b}}, {{a}, {c}}}},
      {Pair(EPSILON, OTHER), Language{{{}, {b}}, {{}, {c}}}},
  };
  for (const Case &each : cases) {
    oracle::NetPtr net(oracle::BuildNetwork(2, {1}, {{0, each.label, 1}}));
    sigma_add_to(a, net->sigma);
    EXPECT_EQ(oracle::EnumerateOver(net.get(), universe, 2), each.expected) << each.label;
  }
}

}  // namespace
