/*
 * Checks the regular-expression parser by compiling short texts and comparing the resulting
 * networks, statuses and messages with expected ones. Single expressions go through Compile. Texts
 * with several statements are opened with OpenString, read by one regex_parse call per statement
 * and closed with CloseString. The parser leaves each network in the global regex_result, and its
 * messages are read from warnings_seen and errors_seen. Tables of rows drive the precedence,
 * syntax-error and construct tests. The later tests also change fsm_settings, definitions and
 * parser globals, so the order of setting, parsing and resetting matters there.
 */
#include "compilers/internal/regex_parser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/context_records.h"
#include "core/memory.h"
#include "core/props.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "compilers/user_functions.h"
#include "formats/definitions.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"
#include "tests/compilers/regex_test_util.h"
#include "tests/formats/symbol_nets.h"
#include "tests/formats/temp_dir.h"

namespace {

using regex_test::RegexTest;
using symbol_nets::NetPtr;
using symbol_nets::Strings;
using text_test::warnings_seen;

using Set = std::set<std::string>;

// Precedence: each expression means the first bracketing and not the
// second.
struct Grouping {
  const char *text;
  // Both bracketed columns are read by the same parser as the text, so their brackets must leave
  // no choice on the point the row is about.
  const char *same;
  const char *different;
};

// GoogleTest finds this by argument-dependent lookup and prints the expression when a row fails;
// without it the parameter would be shown as the raw bytes of its pointers.
void PrintTo(const Grouping &c, std::ostream *out) { *out << c.text; }

class PrecedenceTest : public RegexTest, public ::testing::WithParamInterface<Grouping> {};

// Compares string sets rather than networks, so two groupings count as equal when they accept the
// same strings, whatever their states. For "a | b c" the first bracketing gives {a, bc} and the
// second {ac, bc}.
TEST_P(PrecedenceTest, GroupsAsBracketed) {
  const Grouping &c = GetParam();
  NetPtr net = Compile(c.text), same = Compile(c.same), different = Compile(c.different);
  ASSERT_TRUE(net && same && different) << c.text;
  // The same limit of 6 is used for every network, which keeps starred expressions such as "a:b*"
  // down to finite sets that can be compared.
  EXPECT_EQ(Strings(net.get(), 6), Strings(same.get(), 6)) << c.text;
  // Guards the table itself: a row whose two bracketings gave the same strings would pass the
  // check above without testing any precedence.
  EXPECT_NE(Strings(net.get(), 6), Strings(different.get(), 6)) << c.text;
  // GoogleTest evaluates the streamed text only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(warnings_seen.empty()) << warnings_seen.front();
}

// In "a & b | b" the first grouping gives {b} and the second nothing, so equal binding from left
// to right is visible. "a^2^3" is [a^2]^3, six a's, not a^5. For rules joined by "," or ",," the
// third column is a rule with a part left out, not another bracketing. Their second column can be
// a composition because the rules share no replaced or written symbols: the second rule never
// meets anything the first one wrote.
INSTANTIATE_TEST_SUITE_P(
    Table, PrecedenceTest,
    ::testing::Values(Grouping{"a | b c", "a | [b c]", "[a | b] c"},
                      Grouping{"a b | c d", "[a b] | [c d]", "a [b | c] d"},
                      Grouping{"a - b | c", "[a - b] | c", "a - [b | c]"},
                      Grouping{"a | b - a", "[a | b] - a", "a | [b - a]"},
                      Grouping{"a & b | b", "[a & b] | b", "a & [b | b]"},
                      Grouping{"a | b | c - a", "[a | b | c] - a", "a | b | [c - a]"},
                      Grouping{"a - b | c | b", "[[a - b] | c] | b", "a - [b | c | b]"},
                      Grouping{"a | b & b | c", "[[a | b] & b] | c", "a | [b & b] | c"},
                      Grouping{"a | b c* | d", "a | [b [c*]] | d", "[a | b c]* | d"},
                      Grouping{"a <> b | c", "a <> [b | c]", "[a <> b] | c"},
                      Grouping{"a:x .P. a:y | a:z", "[a:x .P. a:y] | a:z", "a:x .P. [a:y | a:z]"},
                      Grouping{"a .<m. b | c", "[a .<m. b] | c", "a .<m. [b | c]"},
                      Grouping{"a:b*", "[a:b]*", "a:[b*]"},
                      Grouping{"a:b c:d", "[a:b] [c:d]", "a:[b c:d]"},
                      Grouping{"\\a*", "[\\a]*", "\\[a*]"},
                      Grouping{"~a*", "~[a*]", "[~a]*"},
                      Grouping{"a*.r b", "[[a*].r] b", "[a* b].r"},
                      Grouping{"a / b c", "[a / b] c", "a / [b c]"},
                      Grouping{"a b ./. x", "a [b ./. x]", "[a b] ./. x"},
                      Grouping{"a / b*", "a / [b*]", "[a / b]*"},
                      Grouping{"~a / b", "[~a] / b", "~[a / b]"},
                      Grouping{"a / b / c", "[a / b] / c", "a / [b / c]"},
                      Grouping{"a .x. b .o. b:c", "[a .x. b] .o. b:c", "a .x. [b .o. b:c]"},
                      Grouping{"a^2^3", "[a^2]^3", "a^5"},
                      Grouping{"a => b _ c | d", "a => b _ [c | d]", "[a => b _ c] | d"},
                      Grouping{"a | b => c _ d", "[a | b] => c _ d", "a | [b => c _ d]"},
                      Grouping{"a -> b | c", "a -> [b | c]", "[a -> b] | c"},
                      Grouping{"a -> b || c _ d | e", "a -> b || c _ [d | e]", "[a -> b || c _ d] | e"},
                      Grouping{"a -> b .o. b -> c", "[a -> b] .o. [b -> c]", "a -> c"},
                      Grouping{"a -> b , c -> d", "[a -> b] .o. [c -> d]", "a -> b"},
                      Grouping{"a -> b , c -> d || e _", "[a -> b || e _] .o. [c -> d || e _]", "a -> b || e _"},
                      Grouping{"a -> b || e _ ,, c -> d || _ e", "[a -> b || e _] .o. [c -> d || _ e]",
                               "a -> b || e _"}));

// Each of these is a syntax error: the statement yields nothing, and the
// statement after it on the same line still compiles.
class SyntaxErrorTest : public RegexTest, public ::testing::WithParamInterface<const char *> {};

// Puts the bad statement and a good one on one line, so recovery has to stop at the bad
// statement's semicolon and not at the end of the line.
TEST_P(SyntaxErrorTest, ReportsAndRecovers) {
  const std::string text = std::string(GetParam()) + " x;\n";
  OpenString(text);
  // The status is 1 for a failed statement too; a caller tells it from a good one by the null
  // regex_result.
  EXPECT_EQ(regex_parse(), 1);
  EXPECT_EQ(regex_result, nullptr);
  // One error must give one message: skipping the rest of the statement may not report again. It
  // is an ASSERT because the next check indexes the list.
  ASSERT_EQ(warnings_seen.size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
  // position that follows in the message is left open.
  EXPECT_EQ(warnings_seen[0].rfind("Regex error (syntax error) at ", 0), 0u) << warnings_seen[0];
  EXPECT_EQ(regex_parse(), 1);
  ASSERT_NE(regex_result, nullptr) << GetParam();
  EXPECT_EQ(Strings(regex_result), (Set{"x"}));
  EXPECT_EQ(regex_parse(), 0);
  CloseString();
}

// The rows cover operators that do not chain (".x.", "<", ":", "./.", "->"), operands or counts
// that are missing, and unbalanced brackets. Every row carries its own semicolon, which a new row
// needs as well, or the appended "x" would become part of the bad statement.
INSTANTIATE_TEST_SUITE_P(Table, SyntaxErrorTest,
                         ::testing::Values("a .x. b .x. c;", "a < b < c;", "a -> b .x. c;", "a:b:c;",
                                           "a ./. b ./. c;", "a -> b ,, c -> d;", "a -> b -> c;", "a | ;",
                                           "a | b | c | ;", "[a;", "a ];", ");", "a^;"));

// What single constructs build, as their strings (pairs as upper:lower).
struct Construct {
  const char *text;
  // An empty set means a network that accepts no string, while {""} means one that accepts just
  // the empty string: a^<0 gives the first, a^<1 the second.
  Set strings;
  const char *message;  // an error or warning that must be reported, or null
};

void PrintTo(const Construct &c, std::ostream *out) { *out << c.text; }

class ConstructTest : public RegexTest, public ::testing::WithParamInterface<Construct> {};

TEST_P(ConstructTest, Builds) {
  const Construct &c = GetParam();
  NetPtr net = Compile(c.text);
  // A network is required even in the rows that expect an error, such as the complement of a
  // relation, where it accepts nothing.
  ASSERT_NE(net, nullptr) << c.text;
  EXPECT_EQ(Strings(net.get(), 5), c.strings) << c.text;
  // Without an expected message the row must be silent in both lists. The failure text picks its
  // entry from whichever list has one.
  if (c.message != nullptr) EXPECT_TRUE(Reported(c.message)) << c.text;
  else EXPECT_TRUE(text_test::errors_seen.empty() && warnings_seen.empty())
      << c.text << ": " << (text_test::errors_seen.empty() ? warnings_seen.front() : text_test::errors_seen.front());
}

const char *const kComplementError =
    "The complement operator ~ is defined only for regular languages:\n~A denotes the language [?* - A]. You must "
    "use the expression\n[[?:?]* - A] instead of ~A if A represents a relation.";
const char *const kProductError =
    "Cannot compile the product because one of the component networks\n    is a transducer";

// 4294967297 is 2^32 + 1, so a count cut down to 32 bits would read as 1 and yield "a"; the row
// demands the error and the empty string. In "[a:b | c:d] .O. b:x" the pair a:b composes to a:x,
// while c:d finds no partner and stays. "./." lets x in between a and b but not at either end, so
// axb remains and xab and abx go. "$?a" admits no a or one, "$.a" exactly one. Substituting b in
// "a b" by c and d gives ac and ad.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstructTest,
    ::testing::Values(Construct{";", {""}, nullptr}, Construct{"[];", {""}, nullptr},
                      Construct{"a^0", {""}, nullptr},
                      Construct{"a^x", {""}, "regex_parse: Positive integer expeted, got 0."},
                      Construct{"a^99999999999", {""}, "regex_parse: Positive integer expeted, got 0."},
                      Construct{"a^4294967297", {""}, "regex_parse: Positive integer expeted, got 0."},
                      Construct{"a^<0", {}, nullptr}, Construct{"a^<1", {""}, nullptr},
                      Construct{"a^<3", {"", "a", "aa"}, nullptr},
                      Construct{"a^{1,2}", {"a", "aa"}, nullptr},
                      Construct{"{0?}", {"0?"}, nullptr}, Construct{"%0 %?", {"0?"}, nullptr},
                      Construct{"0 ?", {"[**OTHER**]"}, nullptr}, Construct{"\"\" a", {"a"}, nullptr},
                      Construct{"(a) b", {"b", "ab"}, nullptr},
                      Construct{"a .x. b c", {"a:bc"}, nullptr},
                      Construct{"[a:b] .x. c", {}, kProductError}, Construct{"~[a:b]", {}, kComplementError},
                      Construct{"$?[a:b]", {}, "Negation is not defined for transducers."},
                      Construct{"a:b .1", {"a"}, nullptr}, Construct{"a:b .l", {"b"}, nullptr},
                      Construct{"a:b .i", {"b:a"}, nullptr}, Construct{"[a b].r", {"ba"}, nullptr},
                      Construct{"a:b .o. b:c", {"a:c"}, nullptr},
                      Construct{"a:b .O. c:d", {"a:b"}, nullptr},
                      Construct{"[a:b | c:d] .O. b:x", {"a:x", "c:d"}, nullptr},
                      Construct{"a .-u. a:b", {}, nullptr}, Construct{"a:x .-l. x", {}, nullptr},
                      Construct{"Sigma(a b:c)", {"a", "b", "c"}, nullptr},
                      Construct{"Labels(a b:c)", {"a", "b:c"}, nullptr},
                      Construct{"Lit(a) b", {"ab"}, nullptr},
                      Construct{"DownCase(A B)", {"ab"}, nullptr},
                      Construct{"$.a & [a | a a | b a]", {"a", "ba"}, nullptr},
                      Construct{"$?a & [a | a a | b]", {"a", "b"}, nullptr},
                      Construct{"[[a b] ./. x] & [a b | a x b | x a b | a b x]", {"ab", "axb"}, nullptr},
                      Construct{"a^>1 & a^<5", {"aa", "aaa", "aaaa"}, nullptr},
                      Construct{"\"a-c\"", {"a", "b", "c"}, nullptr},
                      Construct{"`[a b, b, c d]", {"ac", "ad"}, nullptr},
                      Construct{"\\a & [a | b]", {"b"}, nullptr}));

class RegexParserTest : public RegexTest {};

TEST_F(RegexParserTest, DefinitionsAndLiterals) {
  const uint32_t x = Sym("X");
  // release() gives up the NetPtr's ownership, so the network stays alive under the name X after
  // this line.
  ASSERT_EQ(define_net(x, Compile("a b").release(), 0), 0);
  EXPECT_EQ(Strings(Compile("X").get()), (Set{"ab"}));
  // Lit( ) keeps the name from being looked up: the result is the symbol X itself, not the string
  // ab it is defined as.
  EXPECT_EQ(Strings(Compile("Lit(X)").get()), (Set{"X"}));
  EXPECT_EQ(Strings(Compile("X:c").get()), (Set{"ab:c"}));
  // Removes the definition again, so that X is a plain symbol for whatever is compiled afterwards.
  EXPECT_EQ(undefine_symbol(x), 0);
}

TEST_F(RegexParserTest, MarkerFunctionsHandBackTheSemicolon) {
  // A function's symbol includes the opening parenthesis, as the name in the undefined-function
  // message below does too.
  const uint32_t f = Sym("Twice(");
  LAB_VECTOR *parameters = make_lab_vector(1);
  append_to_lab_vector(parameters, Sym("x"));
  ASSERT_EQ(define_function(vantle_strdup("x x", "test"), f, parameters), 0);
  struct Case {
    const char *text;
    Set strings;
  };
  // The last row has no function call and serves as the control: it must leave no extra semicolon
  // behind.
  for (const Case &c : {Case{"a -> UpCase(...)", {"a:A"}}, Case{"a -> Twice(...)", {"a:aa"}},
                        Case{"a -> Nope(...)", {}}, Case{"a -> b", {"a:b"}}}) {
    text_test::errors_seen.clear();
    OpenString(std::string(c.text) + "; b;\n");
    ASSERT_EQ(regex_parse(), 1) << c.text;
    // Takes the network out of the parser's global and clears it, so that it has one owner while
    // the later statements are parsed.
    NetPtr rule(regex_result);
    regex_result = nullptr;
    ASSERT_NE(rule, nullptr) << c.text;
    const Set got = Strings(rule.get(), 2);
    // A rule also passes on strings it does not change, so the expected pairs need only be among
    // the results. std::includes needs sorted ranges, which std::set provides. The Nope row
    // expects no pairs and so passes here trivially; its real check is the message below.
    EXPECT_TRUE(std::includes(got.begin(), got.end(), c.strings.begin(), c.strings.end()))
        << c.text;
    const bool marker = strchr(c.text, '(') != nullptr;
    EXPECT_EQ(Reported("'Nope(' is an undefined function symbol."), strstr(c.text, "Nope") != nullptr);
    if (marker) {
      // The ";" put back reads as an empty statement.
      ASSERT_EQ(regex_parse(), 1) << c.text;
      EXPECT_EQ(Strings(regex_result), (Set{""})) << c.text;
    }
    // Whether or not an empty statement came in between, the next real statement must be intact.
    ASSERT_EQ(regex_parse(), 1) << c.text;
    EXPECT_EQ(Strings(regex_result), (Set{"b"})) << c.text;
    // Both globals have to be back at zero, or the pending function could leak into the next rule
    // that is read.
    EXPECT_EQ(marker_function, 0u);
    EXPECT_EQ(marker_function_pending, 0);
    CloseString();
  }
  free_function_def(get_function_def(f));
}

TEST_F(RegexParserTest, CompactedOperandsAreRefusedWithTheOperatorsWord) {
  fsm_settings.minimal = 0;
  NetPtr source = Compile("c d");
  const uint32_t c = Sym("C");
  // C now names a compacted copy, while source stays with the test. Each expression below thus
  // hands a compacted operand to the operator under test.
  ASSERT_EQ(define_net(c, compact_test::Encode(source.get(), 0, false).net, 0), 0);
  struct Case {
    const char *text, *word;
  };
  for (const Case &k : {Case{"C*", "zero-plus"}, Case{"C+", "one-plus"}, Case{"$C", "contains"},
                        Case{"~C", "complementation"}, Case{"C.1", "upper-side net"}, Case{"C.2", "lower-side net"},
                        Case{"C | a", "union"}, Case{"C - a", "minus"}, Case{"a .P. C", "priority union"},
                        Case{"C & a", "intersection"}, Case{"a / C", "ignore"}, Case{"a C", "concatenation"},
                        Case{"C .O. a", "lenient composition"}}) {
    text_test::errors_seen.clear();
    // The result is not looked at here, since a refused operation may or may not leave a network;
    // the message alone is checked.
    NetPtr net = Compile(k.text);
    EXPECT_TRUE(Reported(std::string("Cannot apply '") + k.word + "' to a compacted net. Please uncompact first."))
        << k.text << ": " << (text_test::errors_seen.empty() ? "" : text_test::errors_seen[0]);
  }
  // A union goes on from the empty language past a refused alternative.
  for (const char *text : {"a | C | c", "C | a | c"}) {
    text_test::errors_seen.clear();
    NetPtr rest = Compile(text);
    EXPECT_EQ(text_test::errors_seen.size(), 1u) << text;
    ASSERT_NE(rest, nullptr) << text;
    // The a is lost as well: "a | C" is refused and leaves the empty language, and the union with
    // c then gives {c}. In the second text "C | a" is refused in the same way.
    EXPECT_EQ(Strings(rest.get()), (Set{"c"})) << text;
  }
  EXPECT_EQ(undefine_symbol(c), 0);
}

TEST_F(RegexParserTest, TwoStatementsOnALineTakeTwoCalls) {
  OpenString("a; b;\n");
  EXPECT_EQ(regex_parse(), 1);
  EXPECT_EQ(Strings(regex_result), (Set{"a"}));
  EXPECT_EQ(regex_parse(), 1);
  EXPECT_EQ(Strings(regex_result), (Set{"b"}));
  EXPECT_EQ(regex_parse(), 0);
  // The end of input also empties the slot, so the last network cannot be taken for a new one.
  EXPECT_EQ(regex_result, nullptr);
  CloseString();
}

TEST_F(RegexParserTest, DeepBracketsCompileUntilTheStackLimit) {
  // Builds depth opening brackets, one a and as many closing ones; nested(2) is "[[a]];".
  const auto nested = [](int depth) { return std::string(depth, '[') + "a" + std::string(depth, ']') + ";"; };
  NetPtr deep = Compile(nested(9900));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(Strings(deep.get()), (Set{"a"}));

  OpenString(nested(10001));
  // Running out of parser stack has a status of its own, 2, unlike the 1 of an ordinary syntax
  // error.
  EXPECT_EQ(regex_parse(), 2);
  EXPECT_EQ(regex_result, nullptr);
  ASSERT_FALSE(warnings_seen.empty());
  // "Regex error (" has 13 characters, so the reason must start at index 13, right after the
  // parenthesis.
  EXPECT_EQ(warnings_seen[0].find("memory exhausted"), std::string("Regex error (").size()) << warnings_seen[0];
  CloseString();
}

// The i-th symbol of a long expression: the letters round and round, or
// a symbol new to the label map.
std::string LongSymbol(bool letters, int i) {
  // The longest symbol asked for is "t19999", which fits with room for the terminator.
  char symbol[16];
  // The letters repeat after 26: i = 0 and i = 26 both give "a".
  if (letters) snprintf(symbol, sizeof symbol, "%c", 'a' + i % 26);
  else snprintf(symbol, sizeof symbol, "t%d", i);
  return symbol;
}

// Long concatenations (of letters, and of symbols new to the label map)
// are the one string in order, and deeply nested containments the one
// containment.
TEST_F(RegexParserTest, LongConcatenationsAndNestedContainmentsAreRight) {
  for (bool letters : {false, true}) {
    std::string text;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 20000; i++) {
      const std::string symbol = LongSymbol(letters, i);
      text.append(symbol).append(" ");
      ids.push_back(Sym(symbol.c_str()));
    }
    NetPtr net = Compile(text + ";");
    ASSERT_NE(net, nullptr);
    // A single string of n symbols is a chain of n arcs and n + 1 states, here 20000 and 20001.
    EXPECT_EQ(net->num_states, 20001);
    EXPECT_EQ(net->num_arcs, 20000);
    const STATE *state = net->start;
    // The walk follows the first arc of each state only; the counts above are there to catch extra
    // branches.
    for (size_t i = 0; i < ids.size() && state != nullptr; i++) {
      ASSERT_NE(state->arcs, nullptr) << i;
      ASSERT_EQ(arc_label(state->arcs), ids[i]) << i;
      state = state->arcs->destination;
    }
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(final_state_p(state));
  }
  // Containing a string that itself contains an a is the same as containing an a, so 2000 nested
  // operators must shrink to the network of one.
  NetPtr once = Compile("$a;"), nested = Compile(std::string(2000, '$') + "a;");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->num_states, once->num_states);
  EXPECT_EQ(nested->num_arcs, once->num_arcs);
  EXPECT_EQ(Strings(nested.get(), 3), Strings(once.get(), 3));
}

// A long union (of letters, again and again, and of symbols new to the
// label map) is one arc a symbol from the start state to the final one.
TEST_F(RegexParserTest, LongUnionsAreOneArcASymbol) {
  for (bool letters : {false, true}) {
    std::string text;
    // A set merges repeats: the 5000 letter terms leave 26 ids, the numbered symbols 5000, and the
    // arc count is compared with this size.
    std::set<uint32_t> ids;
    for (int i = 0; i < 5000; i++) {
      const std::string symbol = LongSymbol(letters, i);
      text.append(i > 0 ? " | " : "").append(symbol);
      ids.insert(Sym(symbol.c_str()));
    }
    NetPtr net = Compile(text + ";");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->num_states, 2);
    EXPECT_EQ(net->num_arcs, static_cast<int32_t>(ids.size()));
    std::set<uint32_t> labels, sigma;
    // Looking at the start state alone is enough, because the total number of arcs was just
    // compared with the number of symbols expected here.
    for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next) labels.insert(arc_label(arc));
    ALPH_ITERATOR it;
    start_alph_iterator(&it, net->sigma);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) sigma.insert(id);
    EXPECT_EQ(labels, ids);
    // The sigma has to match exactly, so a symbol left over from building the union would show up
    // here.
    EXPECT_EQ(sigma, ids);
  }
}

// A union that opens with words is minimized to the network that the same
// union read without minimizing, then minimized, gives: the same states,
// arcs, strings and sigma, whatever follows the words.
TEST_F(RegexParserTest, WordUnionsMinimizeAsTheUnionDoes) {
  // Copies an alphabet into a set, so that two sigmas compare equal whatever order they list their
  // symbols in.
  const auto members = [](const ALPH *alph) {
    std::set<uint32_t> ids;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alph);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.insert(id);
    return ids;
  };
  // The texts mix repeated words, words that are prefixes of others, the empty string, a pair,
  // "?", a starred group and a two-byte UTF-8 letter. In the last one ".o." binds more loosely
  // than "|", so the word union is its left operand.
  for (const char *text : {"{cat} | {car} | {ca} | {dog} | {cat};", "0 | {ab} | {a} | a:b | {abc} | ?;",
                           "{b} | {\xC3\xA9} | [{ab} | {b}]* | {bc};", "{ab} | {ab} .o. {ab}:{ba} | {b};"}) {
    vantle::SettingsScope scope;
    // Set anew in each pass, because the second compilation below turns minimizing off.
    scope.set(&FSM_SETTINGS::minimal, 1);
    NetPtr words = Compile(text);
    fsm_settings.minimal = 0;
    NetPtr plain = Compile(text);
    ASSERT_NE(words, nullptr) << text;
    ASSERT_NE(plain, nullptr) << text;
    // The plain network is released before the call and the returned one gets a new owner, so it
    // is freed once even if both are the same object.
    NETWORK *minimized = min_fsm(plain.release(), 0);
    NetPtr expected(minimized);
    EXPECT_EQ(words->num_states, expected->num_states) << text;
    EXPECT_EQ(words->num_arcs, expected->num_arcs) << text;
    EXPECT_EQ(Strings(words.get(), 5), Strings(expected.get(), 5)) << text;
    EXPECT_EQ(members(words->sigma), members(expected->sigma)) << text;
  }
}

TEST_F(RegexParserTest, TooManyErrorsStopTheScanner) {
  // With a limit of 2 the first two bad statements still return 1. The third error exceeds the
  // limit, so that call returns 0 as at the end of input, and "j" is not delivered.
  fsm_settings.max_regex_errors = 2;
  OpenString("a:b:c; d:e:f; g:h:i; j;\n");
  EXPECT_EQ(regex_parse(), 1);
  EXPECT_EQ(regex_parse(), 1);
  EXPECT_EQ(regex_parse(), 0);
  EXPECT_TRUE(Reported("too many errors (3): trying to terminate processing"));
  // Asking again must not revive the scanner: "j" is still unread in the text, yet the status
  // stays 0.
  EXPECT_EQ(regex_parse(), 0);
  EXPECT_EQ(regex_result, nullptr);
  CloseString();
}

TEST_F(RegexParserTest, StoppedParseDropsTheBlockOnlyInCommandLineMode) {
  // A limit of 0 makes the very first error stop the parse.
  fsm_settings.max_regex_errors = 0;
  for (int command_line : {0, 1}) {
    regex_command_line_mode = command_line;
    // The error count is global and would otherwise carry over from the first pass into the
    // second.
    fsm_settings.regex_error_count = 0;
    OpenString("a:b:c; x;\ny;\n");
    EXPECT_EQ(regex_parse(), 0);
    // The flag follows the mode: 0 in the first pass, 1 in the second, where the rest of the block
    // is dropped.
    EXPECT_EQ(regex_input_ended, command_line) << command_line;
    CloseString();
  }
  // The mode is a plain global, so it is put back for the tests that run later in this process.
  regex_command_line_mode = 0;
}

// The public entry hands each statement's network over, clears the
// parser's slot, and sets command-line mode for its own parse only.
TEST_F(RegexParserTest, NextNetworkHandsOverEachStatement) {
  OpenString("a; b:c;\n");
  // Starts at a value the calls below are not expected to give, so a status that was never written
  // would be noticed.
  int status = -1;
  NetPtr first(regex_next_network(0, &status));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(regex_result, nullptr);
  EXPECT_EQ(Strings(first.get()), (Set{"a"}));
  NetPtr second(regex_next_network(0, &status));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Strings(second.get()), (Set{"b:c"}));
  EXPECT_EQ(regex_next_network(0, &status), nullptr);
  EXPECT_EQ(status, 0);
  CloseString();

  fsm_settings.max_regex_errors = 0;
  OpenString("a:b:c; x;\ny;\n");
  // The status pointer may be null when the caller does not want the status.
  EXPECT_EQ(regex_next_network(1, nullptr), nullptr);
  // Shows that command-line mode was in force during the parse, although the global reads 0 again
  // afterwards.
  EXPECT_EQ(regex_input_ended, 1);
  EXPECT_EQ(regex_command_line_mode, 0);
  CloseString();
}

TEST_F(RegexParserTest, FileErrorsNameTokenLineAndPath) {
  TempDir dir("regex_parser");
  const std::string path = dir.Write("f", "a b\n  c\n d ] e;\nx;\n");
  FILE *file = fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  NV *nets = parse_regex_file(file, path.c_str());
  fclose(file);
  // One bad statement makes the whole file yield null, even though the "x;" after it is well
  // formed.
  EXPECT_EQ(nets, nullptr);
  EXPECT_TRUE(Reported("Regex error at ] on line 3 in '" + path + "'"));
}

TEST_F(RegexParserTest, NamedNetsGetTheirSource) {
  fsm_settings.name_nets = 1;
  TempDir dir("regex_parser");
  // A path well past a thousand bytes is kept whole.
  std::string folder = dir.path();
  // Five folders of 240 letters and a slash each add 1205 bytes to the path, while each single
  // name stays within the usual limit of 255.
  for (int i = 0; i < 5; i++) {
    folder += "/" + std::string(240, static_cast<char>('p' + i));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  const std::string path = folder + "/f";
  FILE *file = fopen(path.c_str(), "w+");
  ASSERT_NE(file, nullptr);
  fputs("a b;\n\nc\n;\n", file);
  // The stream was opened for both writing and reading; C requires repositioning between the two,
  // and the parser has to start at the beginning.
  rewind(file);
  NV *nets = parse_regex_file(file, path.c_str());
  fclose(file);
  ASSERT_NE(nets, nullptr);
  ASSERT_GE(nets->len, 2);
  // The number is the count of newlines read before the closing semicolon: none for "a b;" and
  // three for the second statement. Its c has just two before it, so the start of the statement is
  // not what counts.
  const std::vector<std::string> expected = {path + ":0", path + ":3"};
  for (int i = 0; i < 2; i++) {
    const OBJECT *source = get_prop_value(nets->nets[i], SOURCE);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->type, OBJECT_STRING);
    EXPECT_EQ(text_test::U32(source->value.string), symbol_nets::Decode(expected[static_cast<size_t>(i)]));
  }
  // Frees the list together with its networks, so the source strings read above must not be used
  // after this.
  free_nv_and_nets(nets);
  // A string has no path: no property.
  EXPECT_EQ(get_prop_value(Compile("a").get(), SOURCE), nullptr);
}

}  // namespace
