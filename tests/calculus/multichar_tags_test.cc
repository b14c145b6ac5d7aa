// Tag-set rewrite: paths of a lexical transducer that differ only in their
// word-final tags become one path with the tags chained in label order;
// tags move behind the surface symbols they follow or are paired with; the
// two format checks refuse what the rewrite cannot handle.
#include "calculus/multichar_tags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/label_map.h"
#include "core/network.h"
#include "tests/calculus/label_paths.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/symbol_nets.h"

namespace {

class MulticharTagsTest : public label_test::LabelTest {
 protected:
  static uint32_t Token(const std::string &token) { return label_paths::Token(token); }
  static NETWORK *Paths(const std::vector<std::vector<std::string>> &paths) { return label_paths::Paths(paths); }
};

// Each inner vector is one path, spelled token by token, and a token such as "+Verb:0" is a tag on
// the upper side with nothing below it. The paths of one case form one network.
struct RewriteCase {
  const char *what;
  std::vector<std::vector<std::string>> paths;
  std::set<std::string> expected;  // symbol_nets::Strings of the result
};

TEST_F(MulticharTagsTest, GathersMovesAndProjectsTags) {
  const RewriteCase cases[] = {
      {"two tags of one word chain in label order",
       {{"c", "a", "t", "+Verb:0"}, {"c", "a", "t", "+Noun:0"}},
       {"cat[+Noun][+Verb]:cat"}},
      {"a tag paired with a surface symbol follows it",
       {{"c", "a", "t", "+Pl:s"}},
       {"cats[+Pl]"}},
      {"a tag moves behind the surface symbols after it",
       {{"c", "+Noun:0", "0:s"}},
       {"cs[+Noun]:cs"}},
      {"a flag behind the tag ends up before it",
       {{"a", "+N:0", "@U.f.v@"}},
       {"a[@U.f.v@][+N]:a[@U.f.v@]"}},
      {"a flag paired with a surface symbol follows it",
       {{"a", "@U.f.v@:x", "+N:0"}},
       {"ax[@U.f.v@][+N]:ax[@U.f.v@]"}},
      {"words with equal tag sets share one chain",
       {{"a", "+N:0"}, {"a", "+V:0"}, {"b", "+V:0"}, {"b", "+N:0"}, {"c", "+V:0"}},
       {"a[+N][+V]:a", "b[+N][+V]:b", "c[+V]:c"}},
      {"without surface pairs only the gathering runs",
       {{"x", "y", "+A:0"}, {"x", "+B:0"}, {"x", "y", "+C:0"}},
       {"xy[+A][+C]:xy", "x[+B]:x"}},
  };
  for (const RewriteCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The count is taken before the input is built and compared after only the result is freed. It
    // balances only if the rewrite consumes its argument, so the test must not free the input
    // itself.
    const int64_t live = LiveNetworkCells();
    NETWORK *result = rewrite_multichar_arcs(Paths(c.paths));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(symbol_nets::Strings(result), c.expected);
    // ClaimsHold recomputes the properties behind the result's flags, so the minimized flag
    // expected below is also measured against a reference state count.
    EXPECT_TRUE(oracle::ClaimsHold(result));
    // The dummy symbol must be gone from both alphabets; a leftover would count as a known symbol
    // of the result.
    EXPECT_FALSE(sigma_member(result->sigma, DUMMY_SYMBOL));
    EXPECT_FALSE(sigma_member(result->labels, DUMMY_SYMBOL));
    EXPECT_EQ(result->flags & NET_MINIMIZED, NET_MINIMIZED);
    free_network(result);
    EXPECT_EQ(LiveNetworkCells(), live);
    // The message lists are not cleared between cases, so a message from one case also fails the
    // cases after it.
    EXPECT_TRUE(text_test::errors_seen.empty());
    EXPECT_TRUE(text_test::warnings_seen.empty());
  }
}

TEST_F(MulticharTagsTest, LoopsBeforeTheTagsAreKept) {
  // (a)* +N:0 | (a)* +V:0 with the loop on the start state.
  NETWORK *net = label_paths::Graph(2, {{0, "a", 0}, {0, "+N:0", 1}, {0, "+V:0", 1}}, {1});
  // The bound of 4 counts tags as symbols: "aa" with its two tags has upper length 4 and is
  // listed, while "aaa" with them has length 5 and is cut off.
  NETWORK *result = rewrite_multichar_arcs(net);
  EXPECT_EQ(symbol_nets::Strings(result, 4), (std::set<std::string>{"[+N][+V]:", "a[+N][+V]:a",
                                                                     "aa[+N][+V]:aa"}));
  free_network(result);
}

struct RefusalCase {
  const char *what;
  std::vector<std::vector<std::string>> paths;
  const char *warning;  // or null
  const char *error;    // or null
};

TEST_F(MulticharTagsTest, NetworksOutOfFormatGiveTheEmptyLanguage) {
  const RefusalCase cases[] = {
      {"an upper symbol after the tag", {{"+Noun:0", "c"}}, "Network not in correct format. Cannot proceed.",
       nullptr},
      {"a second tag after the tag", {{"a", "+N:0", "+Sg:0"}}, "Network not in correct format. Cannot proceed.",
       nullptr},
      {"a word that ends before its tag", {{"c", "a", "t"}, {"c", "a", "t", "+N:0"}}, nullptr,
       "Network not in correct format (t +N:0)\n"},
  };
  for (const RefusalCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists are compared as a whole below, so messages from the previous case have to go
    // first.
    text_test::errors_seen.clear();
    text_test::warnings_seen.clear();
    const int64_t live = LiveNetworkCells();
    NETWORK *result = rewrite_multichar_arcs(Paths(c.paths));
    ASSERT_NE(result, nullptr);
    // A refusal is not a null pointer: the caller gets a network of one state that accepts nothing
    // and must still free it. The input is consumed here too, as the live cell count shows.
    EXPECT_TRUE(symbol_nets::Strings(result).empty());
    EXPECT_EQ(result->num_states, 1);
    free_network(result);
    EXPECT_EQ(LiveNetworkCells(), live);
    // A null in the case means that this channel stays silent, so each refusal is reported as
    // either a warning or an error and not as both.
    EXPECT_EQ(text_test::warnings_seen, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    EXPECT_EQ(text_test::errors_seen, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
  }
}

TEST_F(MulticharTagsTest, TagsAreMultiCharacterSymbolsOnly) {
  EXPECT_TRUE(multichar_symbol_p(Sym("+Noun")));
  EXPECT_TRUE(multichar_symbol_p(Sym("ab")));
  // Special symbols, single characters, flags and pairs are turned down. "+N:0" fails although its
  // upper side alone is a tag, because the test is on the whole label.
  for (uint32_t id : {EPSILON, OTHER, ALTCHAIN_SYMBOL, Sym("a"), Sym("@U.f.v@"), Token("+N:0")})
    EXPECT_FALSE(multichar_symbol_p(id)) << id;
}

}  // namespace
