// Compile-replace: segments ^[ ... ^] compiled in place on either side,
// the texts with and without retokenizing, failed segments (bad text,
// transducers, loops) counted and reported, open segments at final
// states, pieces merged into shared prefixes, and the extracting variant
// against the direct one.
#include "compilers/compile_replace.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/minimize.h"
#include "core/context.h"
#include "core/network.h"
#include "tests/calculus/label_paths.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
#include "tests/compilers/regex_test_util.h"
#include "tests/formats/symbol_nets.h"

namespace {

using label_paths::Arc;
using label_paths::Graph;
using label_paths::Paths;

class CompileReplaceTest : public regex_test::RegexTest {
 protected:
  // The two relations agree over the symbols of both sigmas and one more,
  // up to 4 symbols a side. The markers are left out: a network keeps them
  // in its sigma only where they survive on arcs, so OTHER may or may not
  // stand for them.
  static testing::AssertionResult SameRelation(const NETWORK *a, const NETWORK *b) {
    // The universe takes in the members of both sigmas: a symbol that one network names on an arc
    // may be covered by OTHER in the other, and leaving it out would hide a difference there.
    std::set<uint32_t> symbols = oracle::AlphabetMembers(a->sigma);
    for (uint32_t id : oracle::AlphabetMembers(b->sigma)) symbols.insert(id);
    for (uint32_t id : {OTHER, label_paths::Side("^["), label_paths::Side("^]")}) symbols.erase(id);
    // OTHER is a class, not a symbol, so this name, which no test network here uses, takes its
    // place: a path can carry it through an OTHER arc alone.
    symbols.insert(label_paths::Side("fresh"));
    const std::vector<uint32_t> universe(symbols.begin(), symbols.end());
    // The relation of a is listed over the universe and b is checked against that list, so both
    // need the same universe and the same bound; strings of more than 4 symbols are not compared.
    return oracle::RelationIs(b, oracle::EnumerateOver(a, universe, 4), universe, 4);
  }
};

// One input and what a single direct call gives for it. In paths a token such as "a:x" is an arc
// with upper a and lower x, 0 is an empty side, and a bare "p" stands on both sides.
struct SegmentCase {
  const char *what;
  int side;
  // With 0 the symbol names are joined by blanks before compiling, with 1 they are run together:
  // ab and c give the text "ab c" or "abc".
  int retokenize;
  std::vector<std::vector<std::string>> paths;
  std::set<std::string> expected;  // symbol_nets::Strings of the result, up to 4 symbols a side
  std::vector<std::string> errors = {};
  std::vector<std::string> warnings = {};
};

TEST_F(CompileReplaceTest, SegmentsCompileInPlace) {
  // In the first case the upper side reads a * between the markers and the lower side holds x. The
  // language of a* is crossed with x, giving :x, a:x and so on up to aaaa:x, where the bound of 4
  // symbols cuts the listing. In the last case the three pieces share the lower l of their opening
  // arcs.
  const SegmentCase cases[] = {
      {"a star over one surface symbol", 0, 1,
       {{"^[:0", "a:x", "*:0", "^]:0"}},
       {":x", "a:x", "aa:x", "aaa:x", "aaaa:x"}},
      {"the lower side, paired with the upper string", 1, 1,
       {{"0:^[", "x:a", "0:*", "0:^]"}},
       {"x:", "x:a", "x:aa", "x:aaa", "x:aaaa"}},
      {"retokenize off: the names separated by blanks", 0, 0,
       {{"^[:0", "ab:0", "c:0", "^]:0"}},
       {"[ab]c:"}},
      {"retokenize on: the names run together", 0, 1,
       {{"^[:0", "ab:0", "c:0", "^]:0"}},
       {"[abc]:"}},
      {"text outside the segment is copied", 0, 0,
       {{"p", "^[:0", "a:0", "|:0", "b:0", "^]:0", "q"}},
       {"paq:pq", "pbq:pq"}},
      {"markers keep their other sides", 0, 0,
       {{"^[:l", "a:0", "^]:r"}},
       {"a:lr"}},
      {"an empty segment is the empty string", 0, 0,
       {{"x", "^[:0", "^]:0"}},
       {"x"}},
      {"flags of the chosen side follow the piece", 0, 0,
       {{"^[:0", "a:0", "@U.f.v@:0", "^]:0"}},
       {"a[@U.f.v@]:"}},
      {"? also stands for the symbols that only the rest of the result knows", 0, 0,
       {{"x"}, {"^[:0", "?:0", "^]:0"}},
       {"x", "x:", "[**OTHER**]:"}},
      {"a text that does not compile loses its path", 0, 0,
       {{"^[:0", "(:0", "^]:0"}, {"b"}},
       {"b"},
       {"Cannot compile: (\n"}},
      {"a transducer cannot be crossed", 0, 0,
       {{"^[:0", "a:0", ".x.:0", "b:0", "^]:0"}, {"^[:0", "c:0", "^]:0"}},
       {"c:"},
       {"The regular expression compiles into a transducer.\nIt cannot be used in a crossproduct operation.\n"}},
      {"a second opening marker is part of the text", 0, 0,
       {{"^[:0", "a:0", "^[:0", "b:0", "^]:0"}},
       {},
       {"Cannot compile: a ^[ b\n"},
       {"Nested ^[ ignored.\n"}},
      {"a final state inside a segment gets the open segment", 0, 0,
       {{"^[:0", "a:0"}, {"^[:0", "a:0", "b:0", "^]:0"}},
       {"ab:", "[^[]a:", "[^[]ab[^]]:"}},
      {"pieces sharing a start merge along equal labels", 0, 0,
       {{"^[:l", "a:0", "^]:0", "x"}, {"^[:l", "a:0", "b:0", "^]:0", "y"}, {"^[:l", "c:0", "*:0", "^]:0"}},
       {"ax:lx", "aby:ly", ":l", "c:l", "cc:l", "ccc:l", "cccc:l"}},
  };
  for (const SegmentCase &c : cases) {
    SCOPED_TRACE(c.what);
    text_test::errors_seen.clear();
    text_test::warnings_seen.clear();
    // Counted before the first input is built. The test does not free its inputs, so the equal
    // count at the end also shows that the calls consume them; that is why Paths is called anew
    // for each call.
    const int64_t live = LiveNetworkCells();
    testing::internal::CaptureStdout();
    NETWORK *result = compile_and_replace_self(Paths(c.paths), c.side, 0, c.retokenize);
    const std::string out = testing::internal::GetCapturedStdout();
    // A nested marker shows the path so far and its length.
    EXPECT_EQ(out.find("\nDepth: 2\n") != std::string::npos, !c.warnings.empty()) << out;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(symbol_nets::Strings(result, 4), c.expected);
    EXPECT_TRUE(oracle::ClaimsHold(result));
    testing::internal::CaptureStdout();
    NETWORK *minimal = compile_and_replace_self(Paths(c.paths), c.side, 1, c.retokenize);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(oracle::SameLanguage(result, minimal, 4));
    EXPECT_TRUE(oracle::ClaimsHold(minimal));
    free_network(minimal);
    // Each of the two calls reports once.
    std::vector<std::string> errors, warnings;
    // The calls run one after the other, so a message comes twice in a row. This doubling gives
    // the right order for at most one error and one warning a case; two different messages would
    // arrive interleaved.
    for (const std::string &e : c.errors) errors.insert(errors.end(), 2, e);
    for (const std::string &w : c.warnings) warnings.insert(warnings.end(), 2, w);
    // Compared before the extracting variant runs, because its messages would go into the same
    // vectors.
    EXPECT_EQ(text_test::errors_seen, errors);
    std::vector<std::string> own_warnings;  // the parser's own warnings left out
    for (const std::string &w : text_test::warnings_seen)
      if (w.rfind("Nested", 0) == 0) own_warnings.push_back(w);
    EXPECT_EQ(own_warnings, warnings);
    // The extracting variant agrees, OTHER read over both sigmas.
    testing::internal::CaptureStdout();
    NETWORK *extracted = extract_compile_replace(c.side, Paths(c.paths), 1, c.retokenize);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(SameRelation(result, extracted));
    free_network(extracted);
    free_network(result);
    EXPECT_EQ(LiveNetworkCells(), live);
  }
}

// The loop on a at state 1 gives the segment endlessly many texts. The pass through the loop is
// reported and dropped, while the straight pass b ^] x still compiles, which leaves bx:x beside
// the copied path y.
TEST_F(CompileReplaceTest, LoopInsideASegmentEndsAsAnError) {
  // ^[ a* b ^] x with the loop inside the segment, and a good path beside it.
  const int64_t live = LiveNetworkCells();
  // Builds the network anew at each call, as the direct and the extracting variant each use one
  // up. An arc is given as source, label, target, and states 4 and 5 are final.
  auto looping = [] {
    return Graph(6, {{0, "^[:0", 1}, {1, "a:0", 1}, {1, "b:0", 2}, {2, "^]:0", 3}, {3, "x", 4}, {0, "y", 5}},
                 {4, 5});
  };
  NETWORK *net = looping();
  fsm_settings.verbose = 1;
  testing::internal::CaptureStdout();
  NETWORK *result = compile_and_replace_self(net, 0, 1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(symbol_nets::Strings(result, 3), (std::set<std::string>{"bx:x", "y"}));
  // Two texts were tried: a, cut off where the loop comes back to state 1, and b. The failed one
  // counts in both numbers.
  EXPECT_NE(out.find("\n2 regular expressions compiled. 1 error\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    No result.\n"), std::string::npos) << out;
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"Cannot compile a looping path: a\n"});
  // Turned off before the extracting call, whose stdout is not captured.
  fsm_settings.verbose = 0;
  NETWORK *extracted = extract_compile_replace(0, looping(), 1, 0);
  EXPECT_TRUE(SameRelation(result, extracted));
  free_network(extracted);
  free_network(result);
  EXPECT_EQ(LiveNetworkCells(), live);
}

// Inputs are numbered in the order in which their segments are compiled, not in the order of the
// list: the text of the path starting with c is input 2 and that of the path starting with b is
// input 3.
TEST_F(CompileReplaceTest, VerboseSummaries) {
  struct Summary {
    std::vector<std::vector<std::string>> paths;
    int minimize;
    const char *out;
  } cases[] = {
      {{{"^[:0", "a:0", "^]:0"}}, 1, "Minimizing ...\n1 regular expression compiled successfully. No errors.\n"},
      {{{"^[:0", "a:0", "^]:0"}, {"b", "^[:0", "(:0", "^]:0"}, {"c", "^[:0", "a:0", ".x.:0", "b:0", "^]:0"}},
       0,
       "*** Input # 2: a .x. b    No result.\n*** Input # 3: (    No result.\n"
       "\n3 regular expressions compiled. 2 errors\n"},
  };
  fsm_settings.verbose = 1;
  for (const Summary &c : cases) {
    testing::internal::CaptureStdout();
    free_network(compile_and_replace_self(Paths(c.paths), 0, c.minimize, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  }
}

TEST_F(CompileReplaceTest, WithoutMarkersTheInputComesBack) {
  for (int minimize : {0, 1}) {
    text_test::errors_seen.clear();
    NETWORK *net = Paths({{"a", "b"}, {"a", "c"}});
    NETWORK *result = compile_and_replace_self(net, 0, minimize, 1);
    // The input network itself comes back, not a copy, so freeing the result frees the input and a
    // second free would be an error. The missing markers are still reported.
    EXPECT_EQ(result, net);
    EXPECT_EQ(symbol_nets::Strings(result), (std::set<std::string>{"ab", "ac"}));
    EXPECT_EQ((result->flags & NET_MINIMIZED) != 0, minimize == 1);
    EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"No occurrences of '^[' and '^]'."});
    free_network(result);
  }
}

TEST_F(CompileReplaceTest, RetokenizedMarkersAreFound) {
  // The characters ^ [ and ^ ] stand for the markers.
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    const char *x = side == 0 ? "0:x" : "x:0";
    auto mark = [&](const char *c) { return std::string(side == 0 ? "" : "0:") + c + (side == 0 ? ":0" : ""); };
    // Run together, the chosen side reads ^[a*^], although x stands between a and * on the other
    // side. The text is a*, its language is crossed with x, and the bound of 2 leaves the empty
    // string, a and aa.
    NETWORK *net = Paths({{mark("^"), mark("["), mark("a"), x, mark("*"), mark("^"), mark("]")}});
    NETWORK *result = compile_and_replace_self(net, side, 1, 1);
    const std::set<std::string> expected = side == 0 ? std::set<std::string>{":x", "a:x", "aa:x"}
                                                     : std::set<std::string>{"x:", "x:a", "x:aa"};
    EXPECT_EQ(symbol_nets::Strings(result, 2), expected);
    EXPECT_TRUE(text_test::errors_seen.empty());
    free_network(result);
  }
}

// Random word sets with up to two segments a word, minimized so that paths
// share states inside and outside the segments: the result holds, word by
// word, the text outside the segments with each segment's piece between.
TEST_F(CompileReplaceTest, PiecesStandBetweenTheCopiedText) {
  constexpr int kBound = 5;
  std::mt19937 random(11);
  const std::vector<std::string> texts[] = {{"a"}, {"a", "*"}, {"a", "|", "b"}, {"b", "+"}, {"(", "a", ")"}, {}};
  const char *outside[] = {"x", "y", "x:y", "0:x", "y:0"};
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    const int side = round % 2;
    // Puts a symbol on the compiled side when chosen is true, else on the opposite one. On side 0
    // a becomes a:0 when chosen and 0:a when not; on side 1 it is the reverse.
    auto one_sided = [&](const std::string &symbol, bool chosen) {
      return (side == 0) == chosen ? symbol + ":0" : "0:" + symbol;
    };
    std::vector<std::vector<std::string>> paths;
    oracle::Language expected;
    for (int i = 1 + static_cast<int>(random() % 5); i > 0; i--) {
      std::vector<std::string> path;
      // Holds the relation expected for the word built so far. What is pushed onto path must be
      // matched by appends in the same order, or the oracle describes another word.
      oracle::Language so_far = oracle::EmptyString();
      auto append = [&](const oracle::Language &piece) { so_far = oracle::Concat(so_far, piece, kBound); };
      auto pair_of = [](const std::string &token) {
        const uint32_t label = label_paths::Token(token);
        oracle::StringPair pair;
        if (upper_id(label) != EPSILON) pair.upper.push_back(upper_id(label));
        if (lower_id(label) != EPSILON) pair.lower.push_back(lower_id(label));
        return oracle::Language{pair};
      };
      // Even parts are optional copied text and odd parts optional segments, so a full word is
      // text, segment, text, segment, text.
      for (int part = 0; part < 5; part++) {
        if (part % 2 == 0) {
          if (random() % 2) {
            path.push_back(outside[random() % 5]);
            append(pair_of(path.back()));
          }
          continue;
        }
        if (random() % 3 == 0) continue;
        const std::string open_other = random() % 2 ? "m" : "0", close_other = random() % 2 ? "n" : "0";
        path.push_back(side == 0 ? "^[:" + open_other : open_other + ":^[");
        std::string text;
        for (const std::string &symbol : texts[random() % 6]) {
          path.push_back(one_sided(symbol, true));
          text += (text.empty() ? "" : " ") + symbol;
        }
        // The z stands on the other side between the markers. It is not part of the text but is
        // paired with the entire piece.
        oracle::Word other;
        if (random() % 2) {
          path.push_back(one_sided("z", false));
          other.push_back(label_paths::Side("z"));
        }
        path.push_back(side == 0 ? "^]:" + close_other : close_other + ":^]");
        // An empty text bypasses the expression compiler: an empty segment is expected to stand
        // for the empty string, which is what the EPSILON network holds.
        NETWORK *compiled = text.empty() ? label_fsm(EPSILON) : compile_regex_string(text.c_str());
        ASSERT_NE(compiled, nullptr) << text;
        const oracle::Language language = oracle::Enumerate(compiled, kBound);
        free_network(compiled);
        const oracle::Language string{oracle::StringPair{other, other}};
        // The other sides of the markers go around the product, m before it and n after. On side 0
        // the text a | b with m, z and n gives a or b on the upper side and m z n on the lower.
        if (open_other != "0") append(pair_of(one_sided(open_other, false)));
        append(side == 0 ? oracle::CrossProduct(language, string) : oracle::CrossProduct(string, language));
        if (close_other != "0") append(pair_of(one_sided(close_other, false)));
      }
      paths.push_back(path);
      expected = oracle::Union(expected, so_far);
    }
    for (int minimize : {0, 1}) {
      // Minimizing first makes the words share states, so that one state can lie inside several
      // segments. The input is rebuilt for each pass because the call consumes it.
      NETWORK *result = compile_and_replace_self(min_fsm(Paths(paths), 0), side, minimize, 0);
      EXPECT_EQ(oracle::Enumerate(result, kBound), expected);
      EXPECT_TRUE(oracle::ClaimsHold(result));
      free_network(result);
    }
  }
}

// Random networks whose paths hold at most one segment each: the
// extracting variant gives the relation of the direct one.
TEST_F(CompileReplaceTest, ExtractingAgreesWithTheDirectWalk) {
  std::mt19937 random(7);
  const std::vector<std::string> texts[] = {{"a"}, {"a", "*"}, {"a", "|", "b"}, {"b", "+"}, {"(", "a", ")"}, {}};
  const char *outside[] = {"x", "y", "x:y", "0:x"};
  // Counts the rounds with a non-empty relation. Two empty relations agree trivially, so the check
  // at the end asks that more than 20 of the 30 rounds had something to compare.
  int compiled = 0;
  for (int round = 0; round < 30; round++) {
    SCOPED_TRACE(round);
    const int side = round % 2;
    std::vector<std::vector<std::string>> paths;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; i++) {
      std::vector<std::string> path;
      auto plain = [&]() { path.push_back(outside[random() % 4]); };
      auto text = [&](const std::string &symbol) { path.push_back(side == 0 ? symbol + ":0" : "0:" + symbol); };
      if (random() % 2) plain();
      if (random() % 4 != 0) {
        text("^[");
        for (const std::string &symbol : texts[random() % 6]) text(symbol);
        if (random() % 2) path.push_back(side == 0 ? "0:z" : "z:0");
        text("^]");
      }
      if (random() % 2) plain();
      paths.push_back(path);
    }
    NETWORK *direct = compile_and_replace_self(Paths(paths), side, 1, 0);
    NETWORK *extracted = extract_compile_replace(side, Paths(paths), 1, 0);
    EXPECT_TRUE(SameRelation(direct, extracted));
    compiled += !oracle::Enumerate(direct, 4).empty();
    free_network(direct);
    free_network(extracted);
  }
  EXPECT_GT(compiled, 20);
}

}  // namespace
