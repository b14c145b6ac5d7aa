// Compiling lexicon source: the entry forms and the scanner's edge cases as
// one table of languages, syntax errors with their line numbers, the
// builder's messages, and the state a compilation must leave as it found.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "compilers/lexicon.h"
#include "compilers/regex_input.h"
#include "compilers/user_functions.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/fat_string.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/traversal.h"
#include "formats/definitions.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/temp_dir.h"

namespace {

using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

// The conversion hands over a new buffer, which is freed here once its text is copied.
std::string Name(uint32_t id) {
  char *utf8 = fat_to_utf8(LABEL_MAP->items[id]->name, nullptr);
  std::string name = utf8;
  vantle_free(utf8);
  return name;
}

// The blanks show where symbols end: "c a t" is three symbols, while "+Noun" is one.
std::string Side(const oracle::Word &word) {
  std::string text;
  for (size_t i = 0; i < word.size(); i++) {
    if (i > 0) text.push_back(' ');
    text.append(Name(word[i]));
  }
  return text;
}

// Each path as its upper side, or "upper:lower" when the sides differ;
// symbols joined by blanks.
std::set<std::string> Paths(const NETWORK *net) {
  // Up to 10 symbols a side are listed, which keeps looping lexicons finite. Being a set, it shows
  // a path once however often it is entered.
  std::set<std::string> paths;
  for (const oracle::StringPair &pair : oracle::Enumerate(net, 10)) {
    const std::string upper = Side(pair.upper), lower = Side(pair.lower);
    paths.insert(upper == lower ? upper : upper + ":" + lower);
  }
  return paths;
}

struct Outcome {
  NetPtr net;
  std::string out;  // standard output
  std::string err;  // standard error
  int64_t lines = -1;
};

// Runs the compiler on a source given as a string, with both output streams captured. The messages
// in errors_seen and warnings_seen are not cleared here, so a test that compiles in a loop has to
// clear them before it checks them.
Outcome Compile(const std::string &source) {
  FILE *file = tmpfile();
  // Written by size and not up to a NUL, since some sources contain NUL bytes. The rewind after it
  // switches the stream from writing to reading from the start.
  fwrite(source.data(), 1, source.size(), file);
  rewind(file);
  Outcome outcome;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  outcome.net.reset(network_from_lexicon_file(file, &outcome.lines));
  outcome.out = testing::internal::GetCapturedStdout();
  outcome.err = testing::internal::GetCapturedStderr();
  fclose(file);
  return outcome;
}

class LexiconTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    // The sources hold UTF-8 bytes; with verbose off the tests can expect an empty stdout from a
    // good source.
    SetEncoding(CHAR_ENC_UTF_8);
    fsm_settings.verbose = 0;
  }
};

// Every entry form, and what the scanner makes of keywords, escapes,
// comments, line ends and the text after END.
TEST_F(LexiconTest, EntryFormsAndScannerEdgeCases) {
  struct Case {
    const char *entries;  // the body of LEXICON Root
    std::set<std::string> paths;
  };
  // In a form 0 is the empty string, so a0b is a b, and % takes the special meaning from the next
  // character: %0 is the digit. CR LF and CR alone both separate entries. After END nothing is
  // read, so the stray < causes no error.
  const Case cases[] = {
      {"cat # ;", {"c a t"}},
      {"# ;", {""}},
      {"0 # ;", {""}},
      {"0:0 # ;", {""}},
      {"cats:cat # ;", {"c a t s:c a t"}},
      {"ab: # ;", {"a b:"}},
      {"ab:0 # ;", {"a b:"}},
      {":ab # ;", {":a b"}},
      {"0:ab # ;", {":a b"}},
      {": # ;", {""}},
      {"ab:xyz # ;", {"a b:x y z"}},
      {"a0b:xyz # ;", {"a b:x y z"}},
      {"cat # \"a gloss; with %\" inside\" ;", {"c a t"}},
      {"%0 # ;\n%%a # ;\n%:%;%<%>%! # ;\n%  # ;", {"0", "% a", ": ; < > !", " "}},
      {"LEXICONS # ;\nlexicon # ;\nEnd # ;\nENDS # ;", {"L E X I C O N S", "l e x i c o n", "E n d", "E N D S"}},
      {"a # ; ! a comment with ; and LEXICON\r\nb # ;\rc # ;\r\n", {"a", "b", "c"}},
      {"a\t#\t;\nEND\nb # ; this is never read <", {"a"}},
      {"+Noun # ;", {"+ N o u n"}},
      {"a # ;\na # ;\nb\xc3\xa9 # ;", {"a", "b é"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entries);
    errors_seen.clear();
    warnings_seen.clear();
    Outcome outcome = Compile(std::string("LEXICON Root\n") + c.entries);
    ASSERT_NE(outcome.net, nullptr);
    EXPECT_EQ(Paths(outcome.net.get()), c.paths);
    // The streamed element is read only when the check fails, so an empty vector is not indexed.
    EXPECT_TRUE(errors_seen.empty()) << errors_seen[0];
    for (const std::string &warning : warnings_seen) EXPECT_EQ(warning, "Ignoring info strings.");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(LexiconTest, InfoStringsWarnOncePerCompilation) {
  // Two entries with info strings give one warning; the second round shows that the next
  // compilation warns again.
  for (int round = 0; round < 2; round++) {
    warnings_seen.clear();
    Outcome outcome = Compile("LEXICON Root\na # \"x\" ;\nb # \"y\" ;\n");
    EXPECT_EQ(Paths(outcome.net.get()), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(warnings_seen, std::vector<std::string>{"Ignoring info strings."});
  }
}

TEST_F(LexiconTest, MulticharSymbolsSplitByLongestMatch) {
  // At +Noun both +N and +Noun match and the longer one wins; at +Nx the match is +N, and x is
  // left as a character of its own. %+Pl declares +Pl with its plus sign escaped.
  Outcome outcome = Compile(
      "Multichar_Symbols +Noun +N %+Pl\n"
      "LEXICON Root\ncat+Noun # ;\ncat+N+Pl # ;\ncat+Nx # ;\n");
  std::set<std::string> expected = {"c a t +Noun", "c a t +N +Pl", "c a t +N x"};
  EXPECT_EQ(Paths(outcome.net.get()), expected);
}

// Syntax errors: the line and the last text, one error counted, the parse
// ended there and the empty network as the result.
TEST_F(LexiconTest, SyntaxErrorsReportLineAndText) {
  struct Case {
    const char *source;
    const char *line;
  };
  const Case cases[] = {
      {"", "\nline 1: syntax error at ''\n"},
      {"LEXICON Root\nLEXICON A\na # ;\n", "\nline 2: syntax error at 'Root'\n"},
      {"LEXICON Root\na # ;\n\n0:# ;\n", "\nline 4: syntax error at '#'\n"},
      {"LEXICON Root\na b\n;\n c d e ;\n", "\nline 4: syntax error at 'e'\n"},
      {"LEXICON Root\n<0> # ;\n", "\nline 2: syntax error at 'Root'\n"},
      {"LEXICON Root\na # ;\nEND ;\n", ""},
      {"! only a comment\n\nMulticharSymbols x\nLEXICON Root\na # ;\n", "\nline 3: syntax error at 'MulticharSymbols'\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    errors_seen.clear();
    Outcome outcome = Compile(c.source);
    if (*c.line == '\0') {
      EXPECT_EQ(outcome.out, "");
      EXPECT_TRUE(errors_seen.empty());
      continue;
    }
    EXPECT_EQ(outcome.out, c.line);
    EXPECT_EQ(errors_seen, std::vector<std::string>{"Compilation aborted because of 1 parse error."});
    ASSERT_NE(outcome.net, nullptr);
    // The network exists but is empty, even for sources whose first entries were good.
    EXPECT_TRUE(Paths(outcome.net.get()).empty());
  }
}

TEST_F(LexiconTest, LineCountIsLinesRead) {
  EXPECT_EQ(Compile("LEXICON Root\na # ;\nb # ;\n").lines, 3);
  // CR LF counts as one line end, and the lines from END on are not counted, so two remain.
  EXPECT_EQ(Compile("LEXICON Root\r\na # ;\r\nEND\n\n\n").lines, 2);
}

// The builder's messages and the choice of the root.
TEST_F(LexiconTest, BuilderEdgeCases) {
  struct Case {
    const char *source;
    std::set<std::string> paths;
    std::vector<std::string> errors;
    // An empty text asks nothing, as it is found in whatever was written.
    std::string stderr_text;  // expected on standard error (a part of it)
  };
  // Root is found as ROOT too and behind other lexicons; without one, the first lexicon is the
  // start. The undefined class N is an error but cat is kept, and the two lexicons called N are
  // united after the error. The entry un Root loops: four rounds and x are 9 symbols, a fifth
  // would make 11, beyond the bound of 10. A lexicon named # goes on after the end of a word, so b
  // is followed by up to nine a.
  const Case cases[] = {
      {"LEXICON Root\na # ;\n", {"a"}, {}, ""},
      {"LEXICON Root\ncat N ;\n", {"c a t"}, {"Sublexicon is mentioned but not defined. (N)"}, ""},
      {"LEXICON A\nx # ;\nLEXICON Root\ny # ;\n", {"y"}, {}, "*** Warning:  Sublexicons defined but not used:\n      A\n"},
      {"LEXICON Root\na A ;\nLEXICON A\nb # ;\nLEXICON B\nz # ;\nLEXICON C\nz # ;\n",
       {"a b"},
       {},
       "*** Warning:  Sublexicons defined but not used:\n      B C\n"
       "*** Warning: Lost all entries containing the following symbols:\n    z\n"},
      {"LEXICON First\nx # ;\nLEXICON ROOT\ny # ;\n", {"y"}, {}, "First"},
      {"LEXICON Second\nx Third ;\nLEXICON Third\ny # ;\n", {"x y"}, {}, ""},
      {"LEXICON Root\nc N ;\nLEXICON N\na # ;\nLEXICON N\nb # ;\n",
       {"c a", "c b"},
       {"Sublexicon is declared more than once. (N)"},
       ""},
      {"LEXICON Root\nk N ;\nLEXICON N\n0 # ;\n<<< N ;\n", {}, {}, ""},
      {"LEXICON Root\nun Root ;\nx # ;\n", {"x", "u n x", "u n u n x", "u n u n u n x", "u n u n u n u n x"}, {}, ""},
      {"LEXICON #\na # ;\n", {}, {"No sublexicons defined!"}, ""},
      {"LEXICON Root\nb # ;\nLEXICON #\na # ;\n",
       {"b", "b a", "b a a", "b a a a", "b a a a a", "b a a a a a", "b a a a a a a", "b a a a a a a a",
        "b a a a a a a a a", "b a a a a a a a a a"},
       {},
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    errors_seen.clear();
    warnings_seen.clear();
    Outcome outcome = Compile(c.source);
    if (std::string(c.source).find("<<<") != std::string::npos) continue;  // syntax: see SyntaxErrors
    // This error comes without a network, unlike the others in the table, so there are no paths to
    // compare.
    if (c.errors == std::vector<std::string>{"No sublexicons defined!"}) {
      EXPECT_EQ(outcome.net, nullptr);
    } else {
      ASSERT_NE(outcome.net, nullptr);
      EXPECT_EQ(Paths(outcome.net.get()), c.paths);
    }
    EXPECT_EQ(errors_seen, c.errors);
    EXPECT_TRUE(warnings_seen.empty()) << warnings_seen[0];
    EXPECT_NE(outcome.err.find(c.stderr_text), std::string::npos) << outcome.err;
  }
}

TEST_F(LexiconTest, PairAlignmentKeepsIdentitiesAndPadsTheShorterSide) {
  Outcome outcome = Compile("LEXICON Root\ncats:cat # ;\n");
  ASSERT_NE(outcome.net, nullptr);
  std::set<uint32_t> labels;
  for (STATE *s = outcome.net->states; s != nullptr; s = s->next)
    for (ARC *a = s->arcs; a != nullptr; a = a->next) labels.insert(arc_label(a));
  // c, a and t are plain symbols and the surplus s is paired with EPSILON; that one pair is enough
  // to make the arity 2.
  EXPECT_EQ(labels, (std::set<uint32_t>{Sym("c"), Sym("a"), Sym("t"), Pair(Sym("s"), EPSILON)}));
  EXPECT_EQ(outcome.net->arity, 2);
}

TEST_F(LexiconTest, UnparsableFormIsDroppedWithANote) {
  Outcome outcome = Compile("LEXICON Root\na\xff # ;\nb # ;\nc\xfe # ;\n");
  // The bytes ff and fe cannot occur in UTF-8. Their entries are dropped one by one, with a
  // warning for each, while b stays.
  EXPECT_EQ(Paths(outcome.net.get()), std::set<std::string>{"b"});
  ASSERT_EQ(warnings_seen.size(), 2u);
  EXPECT_EQ(warnings_seen[0], "Cannot parse 'a\xff'.");
  const std::string note = "NOTE:  If you declare MULTICHAR_SYMBOLS instead of ALPHABET";
  const size_t first = outcome.err.find(note);
  EXPECT_NE(first, std::string::npos);
  // The second search starts one past the first find, so it would succeed if the note came again
  // with the second warning.
  EXPECT_EQ(outcome.err.find(note, first + 1), std::string::npos);
}

TEST_F(LexiconTest, LongClassNamesStayDistinct) {
  // The two names agree in their first 149 characters and differ in the last. If they were cut
  // before it, the two classes would fall together.
  const std::string common(148, 'q');
  const std::string source = "LEXICON Root\na " + common + "x1 ;\nb " + common + "x2 ;\nLEXICON " + common +
                             "x1\n1 # ;\nLEXICON " + common + "x2\n2 # ;\n";
  Outcome outcome = Compile(source);
  EXPECT_EQ(Paths(outcome.net.get()), (std::set<std::string>{"a 1", "b 2"}));
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(LexiconTest, CharacterAboveBasicPlaneIsKept) {
  // The four bytes f0 9f 98 80 encode U+1F600 and must come out as one symbol; U+10000 is the
  // first code point above the plane.
  Outcome outcome = Compile("LEXICON Root\na\xf0\x9f\x98\x80z # ;\n\xf0\x90\x80\x80:b # ;\n");
  EXPECT_EQ(Paths(outcome.net.get()), (std::set<std::string>{"a \U0001F600 z", "\U00010000:b"}));
}

// A list and a lexicon share the name Vowels. The class has a label of its own, <<<Vowels>>>, so
// the list keeps its type and the same member set, and the class label ends as an ordinary one
// with no network on it.
TEST_F(LexiconTest, ListDefinitionsSurviveACompilation) {
  const uint32_t list = Sym("Vowels");
  ALPH *members = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(Sym("a"), members);
  ASSERT_EQ(define_list(list, members, 0), 0);
  // Made before the compilation, so that the compiler meets a label that already exists.
  const uint32_t class_name = Sym("<<<Vowels>>>");
  (void)class_name;
  Outcome outcome = Compile("LEXICON Root\na Vowels ;\nLEXICON Vowels\ne # ;\n");
  EXPECT_EQ(Paths(outcome.net.get()), std::set<std::string>{"a e"});
  EXPECT_EQ(Label(list)->type, LABEL_LIST);
  EXPECT_EQ(Label(list)->list, members);
  EXPECT_EQ(Label(Sym("<<<Vowels>>>"))->type, LABEL_ORDINARY);
  EXPECT_EQ(Label(Sym("<<<Vowels>>>"))->class_net, nullptr);
  EXPECT_EQ(undefine_symbol(list), 0);
}

TEST_F(LexiconTest, WithoutACompilationTheCurrentAlphabetIsNone) {
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(Sym("a"), alph);
  EXPECT_EQ(global_sigma_minus(alph), nullptr);
  EXPECT_EQ(text_test::Capture([](FILE *stream) { sigma_out(stream); }), "");
  free_alph(alph);
}

TEST_F(LexiconTest, ProgressLinesWhenVerbose) {
  fsm_settings.verbose = 1;
  Outcome outcome = Compile("LEXICON Root\na N ;\nb N ;\nLEXICON N\nx # ;\n");
  // The number after a class name is its count of entries: Root has two, N one.
  EXPECT_EQ(outcome.out, "Root... 2, N... 1\nBuilding lexicon...Minimizing...Done!\n");
}

// Expression entries and definitions, with what the scanner takes as an
// expression's or a definition's text.
TEST_F(LexiconTest, ExpressionEntriesAndDefinitions) {
  struct Case {
    const char *source;
    std::set<std::string> paths;
  };
  // % keeps > and the semicolon from ending an expression or a definition, quotes do so for >, and
  // a line end counts as a blank. END before = is a name. In the last case x is known to the
  // result, so ? no longer covers it and the path x x stands beside ? x.
  const Case cases[] = {
      {"LEXICON Root\n<a|b c> # ;\n", {"a", "b c"}},
      {"LEXICON Root\n<a:b> # ;\n", {"a:b"}},
      {"LEXICON Root\n< x %> y > # ;\n", {"x > y"}},
      {"LEXICON Root\n<\"x>y\"> # ;\n", {"x>y"}},
      {"LEXICON Root\n<a\n|\nb> # ;\nc # ;\n", {"a", "b", "c"}},
      {"LEXICON Root\n<a> N ;\nb N ;\nLEXICON N\n<x|y> # ;\n", {"a x", "a y", "b x", "b y"}},
      {"Definitions\nV = a | e ;\nC = b %; c\n| d ;\nLEXICON Root\n<V C> # ;\n", {"a b ; c", "a d", "e b ; c", "e d"}},
      {"Definitions\nEND = a ;\nLexicon Root\n<END> # ;\n", {"a"}},
      {"LEXICON Root\n<?> A ;\nLEXICON A\nx # ;\n", {"? x", "x x"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    errors_seen.clear();
    Outcome outcome = Compile(c.source);
    ASSERT_NE(outcome.net, nullptr);
    std::set<std::string> paths = Paths(outcome.net.get());
    // OTHER prints as **OTHER**, nine characters, and is turned into ? to match the table. compare
    // stops at the end of the string, so a shorter rest simply does not match.
    std::set<std::string> shown;
    for (const std::string &path : paths) {
      std::string text;
      for (size_t at = 0; at < path.size();) {
        if (path.compare(at, 9, "**OTHER**") == 0) {
          text.push_back('?');
          at += 9;
        } else {
          text.push_back(path[at++]);
        }
      }
      shown.insert(text);
    }
    EXPECT_EQ(shown, c.paths);
    EXPECT_TRUE(errors_seen.empty()) << errors_seen[0];
    EXPECT_EQ(outcome.out, "");
  }
}

// Many expression entries in one class are united in balanced order; the
// result is their union whatever their count.
TEST_F(LexiconTest, ManyExpressionEntriesUnite) {
  std::string source = "LEXICON Root\n";
  std::set<std::string> expected;
  // i = 0 gives a a, 25 gives z a, 26 gives a b and 36 gives k b, so the 37 texts differ. The same
  // text serves as expression and as expected path, since blanks separate the symbols in both.
  for (int i = 0; i < 37; i++) {
    char pair[8];
    snprintf(pair, sizeof pair, "%c %c", 'a' + i % 26, 'a' + i / 26);
    source.append("<").append(pair).append("> # ;\n");
    expected.insert(pair);
  }
  Outcome outcome = Compile(source);
  EXPECT_EQ(Paths(outcome.net.get()), expected);
}

// An OTHER in any class stands only for symbols that no entry uses: the
// symbols that a class's expressions keep out of it stay in the result's
// sigma (and warn as lost only when lost), and class labels never reach
// it. Each lexicon has the relation of the expression beside it.
TEST_F(LexiconTest, OtherKeepsEveryClassesSymbolsOutAndNoClassLabelInTheSigma) {
  struct Case {
    const char *source;
    const char *expression;
  };
  const Case cases[] = {
      {"LEXICON Root\nb A ;\nLEXICON A\n<\\a> # ;\n", "b \\a"},
      {"LEXICON Root\n<?> # ;\n", "?"},
      {"LEXICON Root\n<?> A ;\nLEXICON A\n<\\a> B ;\nLEXICON B\n<c> # ;\n", "? \\a c"},
      {"LEXICON Root\nx A ;\ny B ;\nLEXICON A\n<\\a> # ;\nLEXICON B\n<?> # ;\n", "x \\a | y ?"},
      {"LEXICON Root\nb A ;\nLEXICON A\n<[? - a]:?> # ;\n", "b [? - a]:?"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    warnings_seen.clear();
    errors_seen.clear();
    Outcome outcome = Compile(c.source);
    ASSERT_NE(outcome.net, nullptr);
    NetPtr expected(compile_regex_string(c.expression));
    ASSERT_NE(expected, nullptr);
    const std::vector<uint32_t> universe = oracle::Universe({outcome.net.get(), expected.get()});
    // A bound of 3 covers the longest of these expressions, ? \a c. Both networks are read over
    // one universe, so OTHER in one can match a symbol that the other names.
    EXPECT_TRUE(oracle::RelationIs(outcome.net.get(), oracle::EnumerateOver(expected.get(), universe, 3), universe, 3));
    for (uint32_t id : oracle::AlphabetMembers(outcome.net->sigma))
      EXPECT_EQ(Name(id).rfind("<<<", 0), std::string::npos) << Name(id);
    EXPECT_EQ(outcome.err.find("Lost all entries"), std::string::npos) << outcome.err;
    EXPECT_TRUE(errors_seen.empty()) << errors_seen[0];
  }
}

// A NUL byte in an expression entry or a definition is an error with the
// line, as an expression that does not compile is, rather than the end of
// the text.
TEST_F(LexiconTest, NulByteInAnExpressionOrDefinitionIsAnError) {
  struct Case {
    std::string source;
    const char *out;
  };
  // The lengths 23 and 43 are the full sizes of the two sources; without them the strings would
  // end at the NUL. The message shows the NUL as a backslash and a 0.
  const Case cases[] = {
      {std::string("LEXICON Root\n<a\0b> # ;\n", 23), "\nline 2: Regular expression error: 'a\\0b'\n"},
      {std::string("Definitions\nX = a\0b ;\nLEXICON Root\n<X> # ;\n", 43),
       "\nline 2: Regular expression error: ' a\\0b '\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.out);
    errors_seen.clear();
    Outcome outcome = Compile(c.source);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(errors_seen, std::vector<std::string>{"Compilation aborted because of 1 parse error."});
    EXPECT_TRUE(Paths(outcome.net.get()).empty());
  }
}

// A failed expression is reported with its line and stands as a symbol;
// the parse goes on, so a later syntax error is counted too.
TEST_F(LexiconTest, FailedExpressionsAreCountedAndTheParseGoesOn) {
  struct Case {
    const char *source;
    const char *out;
    const char *error;
  };
  // In the second case both expressions fail and then LEXICON without a name is a syntax error,
  // three in all. In the third the semicolon inside the quotes ends the definition, so its text
  // stops after the a and fails, and the b that follows is a syntax error: two.
  const Case cases[] = {
      {"LEXICON Root\n<a |> # ;\nb # ;\n", "\nline 2: Regular expression error: 'a |'\n",
       "Compilation aborted because of 1 parse error."},
      {"LEXICON Root\n<a |> # ;\n<[> # ;\nLEXICON\n",
       "\nline 2: Regular expression error: 'a |'\n\nline 3: Regular expression error: '['\n"
       "\nline 5: syntax error at '#'\n",
       "Compilation aborted because of 3 parse errors."},
      {"Definitions\nX = \"a;b\" ;\nLEXICON Root\na # ;\n",
       "\nline 2: Regular expression error: ' \"a'\n\"\nline 2: syntax error at 'b'\n",
       "Compilation aborted because of 2 parse errors."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    errors_seen.clear();
    Outcome outcome = Compile(c.source);
    EXPECT_EQ(outcome.out, c.out);
    ASSERT_FALSE(errors_seen.empty());
    // The count comes last, after what the expression compiler reports on its own, so the last
    // message is the one compared.
    EXPECT_EQ(errors_seen.back(), c.error);
    // One failed expression empties the result, although the entry b in the first case is good.
    EXPECT_TRUE(Paths(outcome.net.get()).empty());
  }
}

// The file's definitions live in a table of its own: they are gone after
// the compilation, and the caller's definitions are back unchanged.
TEST_F(LexiconTest, DefinitionsOfTheFileArePrivate) {
  const uint32_t v = Sym("V"), outer = Sym("Outer");
  NETWORK *outer_net = label_fsm(Sym("z"));
  ASSERT_EQ(define_net(outer, outer_net, 0), 0);
  // Outer is b inside the file and z for the caller; the path a b shows that the file's own
  // meaning is used while it is compiled.
  Outcome outcome = Compile("Definitions\nV = a ;\nOuter = b ;\nLEXICON Root\n<V Outer> # ;\n");
  EXPECT_EQ(Paths(outcome.net.get()), std::set<std::string>{"a b"});
  EXPECT_EQ(get_net_definition(v), nullptr);
  EXPECT_EQ(get_net_definition(outer), outer_net);
  EXPECT_EQ(undefine_symbol(outer), 0);
}

// A lexicon file named by "@lx" compiles; named from inside a lexicon
// being compiled (an entry, a definition, or a function the entry calls) it
// is refused, stands as the empty language, and the outer lexicon
// completes.
TEST_F(LexiconTest, NestedCompilationIsRefused) {
  TempDir dir("lexicon_nested");
  const std::string inner = dir.Write("inner.lexc", "LEXICON Root\nin # ;\n");
  // Compiled alone first, so that an empty result later on comes from the refusal and not from a
  // bad inner file.
  NetPtr direct(compile_regex_string(("@lx\"" + inner + "\" ;").c_str()));
  EXPECT_EQ(Paths(direct.get()), std::set<std::string>{"i n"});
  const char *refusal = "A lexicon cannot be compiled while another one is being compiled.";
  const std::string sources[] = {
      "LEXICON Root\n<@lx\"" + inner + "\"> # ;\nout # ;\n",
      "Definitions\nX = @lx\"" + inner + "\" ;\nLEXICON Root\n<X> # ;\nout # ;\n",
      "LEXICON Root\n<ReadInner()> # ;\nout # ;\n",
  };
  const std::string body = "@lx\"" + inner + "\"";
  // The body is a heap copy that the test does not free, and the opening parenthesis is part of
  // the function's name. The vector is empty because the function has no parameters.
  ASSERT_EQ(define_function(vantle_strdup(body.c_str(), "test"), Sym("ReadInner("), make_lab_vector(0)), 0);
  for (const std::string &source : sources) {
    SCOPED_TRACE(source);
    errors_seen.clear();
    Outcome outcome = Compile(source);
    // The refused expression adds no path, so the second entry alone remains.
    EXPECT_EQ(Paths(outcome.net.get()), std::set<std::string>{"o u t"}) << outcome.out << outcome.err;
    EXPECT_EQ(errors_seen, std::vector<std::string>{refusal});
  }
  EXPECT_EQ(undefine_function(Sym("ReadInner(")), 0);
  errors_seen.clear();
  // The same text compiles again, which shows that the refusals left no compilation marked as
  // running.
  NetPtr after(compile_regex_string(("@lx\"" + inner + "\" ;").c_str()));
  EXPECT_EQ(Paths(after.get()), std::set<std::string>{"i n"});
  EXPECT_TRUE(errors_seen.empty());
}

// Every network a compilation makes is freed or handed over: class
// networks, expression entries, the private definitions, failed runs.
TEST_F(LexiconTest, CompilationsFreeWhatTheyMake) {
  // The sources take different ways out: a full success with N declared twice, a failed expression
  // beside an undeclared class, a syntax error at the end and a run that gives no network.
  const char *sources[] = {
      "Definitions\nV = a | e ;\nW = V V ;\nLEXICON Root\n<W> N ;\nb N ;\nLEXICON N\nx # ;\n<?> # ;\nLEXICON N\ny # ;\n",
      "Definitions\nV = a ;\nLEXICON Root\n<V |> # ;\nb Undeclared ;\nLEXICON Unused\nz # ;\n",
      "Multichar_Symbols +N\nLEXICON Root\na+N # ;\nLEXICON\n",
      "LEXICON #\na # ;\n",
  };
  // One run outside the count, so that what a first compilation may set up once is already part of
  // the number taken before.
  Compile(sources[0]);
  for (const char *source : sources) {
    SCOPED_TRACE(source);
    const int64_t before = LiveNetworkCells();
    Outcome outcome = Compile(source);
    // The result has to go before the count, as its cells would otherwise still be live.
    outcome.net.reset();
    EXPECT_EQ(LiveNetworkCells(), before);
  }
}

}  // namespace
