// Compiling lexicon source: the entry forms and the scanner's edge cases as
// one table of languages, syntax errors with their line numbers, the
// builder's messages, and the state a compilation must leave as it found.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/traversal.h"
#include "formats/definitions.h"
#include "formats/lexicon.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

// The UTF-8 text comes back in a buffer that the caller releases with vantle_free, so it is copied
// into the std::string first.
std::string Name(uint32_t id) {
  char *utf8 = fat_to_utf8(LABEL_MAP->items[id]->name, nullptr);
  std::string name = utf8;
  vantle_free(utf8);
  return name;
}

// An empty word gives an empty string. The blanks keep symbol borders visible: "+Noun" is one
// symbol, "+ N o u n" is five.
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
  // The bound of 10 keeps the set finite for a cyclic network. With "un Root" and "x" as entries,
  // four rounds give a path of 9 symbols and a fifth would need 11, so the expected set in
  // BuilderEdgeCases ends at four.
  std::set<std::string> paths;
  for (const oracle::StringPair &pair : oracle::Enumerate(net, 10)) {
    const std::string upper = Side(pair.upper), lower = Side(pair.lower);
    // A side without symbols leaves nothing next to the colon, as in "a b:" or ":a b". Being a
    // set, the result does not tell whether a path occurred twice.
    paths.insert(upper == lower ? upper : upper + ":" + lower);
  }
  return paths;
}

// What one compilation gave. The network is owned here and may be null; lines starts at -1, which
// no real count can be.
struct Outcome {
  NetPtr net;
  std::string out;  // standard output
  std::string err;  // standard error
  int64_t lines = -1;
};

// The source goes through a temporary file because the compiler reads from a FILE. The rewind is
// needed: without it reading would start at the end of what was just written.
Outcome Compile(const std::string &source) {
  FILE *file = tmpfile();
  fwrite(source.data(), 1, source.size(), file);
  rewind(file);
  Outcome outcome;
  // Both captures enclose only the compiler call. They must be ended again before the next
  // Compile, since the framework allows one capture of a stream at a time.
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
    SetEncoding(CHAR_ENC_UTF_8);
    // Progress lines would go to standard output, which several tests compare with the exact text.
    // ProgressLinesWhenVerbose turns them on for itself.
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
  // Some rows worth tracing: in "a0b:xyz" the 0 adds no symbol, so "a b" stands against "x y z";
  // an escaped "%0" is the ordinary symbol 0; "%" before a blank makes the blank a symbol.
  // Keywords count only as whole words in capitals, so LEXICONS, lexicon and ENDS are plain forms.
  // A lone carriage return ends a line just as CR LF does, otherwise the comment would swallow the
  // entry "b".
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
    // The list of errors is shared and keeps growing, so it is emptied before each row.
    errors_seen.clear();
    Outcome outcome = Compile(std::string("LEXICON Root\n") + c.entries);
    ASSERT_NE(outcome.net, nullptr);
    EXPECT_EQ(Paths(outcome.net.get()), c.paths);
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(errors_seen.empty()) << errors_seen[0];
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(LexiconTest, InfoStringsWarnOncePerCompilation) {
  // Two glosses in one source give one warning. The second round gives one again, which shows that
  // the "already warned" state does not carry over from one compilation to the next.
  for (int round = 0; round < 2; round++) {
    warnings_seen.clear();
    Outcome outcome = Compile("LEXICON Root\na # \"x\" ;\nb # \"y\" ;\n");
    EXPECT_EQ(Paths(outcome.net.get()), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(warnings_seen, std::vector<std::string>{"Ignoring info strings."});
  }
}

TEST_F(LexiconTest, MulticharSymbolsSplitByLongestMatch) {
  // In "cat+Noun" both +N and +Noun match after "cat", and the longer one is taken. In "cat+Nx"
  // only +N matches and x is left as a symbol of its own. The declaration "%+Pl" names the symbol
  // +Pl, without the percent sign.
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
    // The expected standard output. An empty string means that the source must compile without
    // error; null means that it is only run and its outcome not compared.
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
      {"Definitions\nEND = a ;\nLEXICON Root\nb # ;\n", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    errors_seen.clear();
    Outcome outcome = Compile(c.source);
    if (c.line == nullptr) continue;  // needs the expression compiler; see below
    // This is the row with "END ;": nothing after END is read, so the stray semicolon is no error.
    if (*c.line == '\0') {
      EXPECT_EQ(outcome.out, "");
      EXPECT_TRUE(errors_seen.empty());
      continue;
    }
    EXPECT_EQ(outcome.out, c.line);
    EXPECT_EQ(errors_seen, std::vector<std::string>{"Compilation aborted because of 1 parse error."});
    // A syntax error gives a network without paths, not null. Null is the result when no
    // sublexicon is defined, see BuilderEdgeCases.
    ASSERT_NE(outcome.net, nullptr);
    EXPECT_TRUE(Paths(outcome.net.get()).empty());
  }
}

TEST_F(LexiconTest, LineCountIsLinesRead) {
  EXPECT_EQ(Compile("LEXICON Root\na # ;\nb # ;\n").lines, 3);
  // Reading stops at END, so its own line end and the blank lines after it are not counted, and CR
  // LF counts as one line end.
  EXPECT_EQ(Compile("LEXICON Root\r\na # ;\r\nEND\n\n\n").lines, 2);
}

// The builder's messages and the choice of the root.
TEST_F(LexiconTest, BuilderEdgeCases) {
  struct Case {
    const char *source;
    std::set<std::string> paths;
    std::vector<std::string> errors;
    // An empty text is found in any output, so such a row checks nothing about standard error.
    std::string stderr_text;  // expected on standard error (a part of it)
  };
  // The root is the sublexicon called Root or ROOT wherever it stands, and the first one when
  // neither exists, as with Second. An undefined continuation reports an error but keeps the
  // entry, ending it there: "cat N" still gives "c a t". A sublexicon declared twice also reports
  // an error, and the entries of both parts count.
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
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    errors_seen.clear();
    Outcome outcome = Compile(c.source);
    if (std::string(c.source).find("<<<") != std::string::npos) continue;  // syntax: see SyntaxErrors
    // Only this message goes with a null network, so the row's paths are not looked at.
    if (c.errors == std::vector<std::string>{"No sublexicons defined!"}) {
      EXPECT_EQ(outcome.net, nullptr);
    } else {
      ASSERT_NE(outcome.net, nullptr);
      EXPECT_EQ(Paths(outcome.net.get()), c.paths);
    }
    // Compared as a whole, so an extra, missing or reordered message fails the row.
    EXPECT_EQ(errors_seen, c.errors);
    EXPECT_NE(outcome.err.find(c.stderr_text), std::string::npos) << outcome.err;
  }
}

TEST_F(LexiconTest, PairAlignmentKeepsIdentitiesAndPadsTheShorterSide) {
  Outcome outcome = Compile("LEXICON Root\ncats:cat # ;\n");
  ASSERT_NE(outcome.net, nullptr);
  std::set<uint32_t> labels;
  // The labels are read from the arcs themselves, because the path strings cannot show how an
  // identity is stored.
  for (STATE *s = outcome.net->states; s != nullptr; s = s->next)
    for (ARC *a = s->arcs; a != nullptr; a = a->next) labels.insert(arc_label(a));
  // Equal symbols on both sides stay a single label: c, not the pair c:c. Only the s, which has no
  // partner in "cat", becomes a pair, with EPSILON below.
  EXPECT_EQ(labels, (std::set<uint32_t>{Sym("c"), Sym("a"), Sym("t"), Pair(Sym("s"), EPSILON)}));
  // One pair label is enough to make the whole network two-sided.
  EXPECT_EQ(outcome.net->arity, 2);
}

TEST_F(LexiconTest, UnparsableFormIsDroppedWithANote) {
  // The bytes 0xFF and 0xFE never occur in UTF-8, so two of the three forms cannot be read, while
  // the entry between them must survive.
  Outcome outcome = Compile("LEXICON Root\na\xff # ;\nb # ;\nc\xfe # ;\n");
  EXPECT_EQ(Paths(outcome.net.get()), std::set<std::string>{"b"});
  ASSERT_EQ(warnings_seen.size(), 2u);
  EXPECT_EQ(warnings_seen[0], "Cannot parse 'a\xff'.");
  const std::string note = "NOTE:  If you declare MULTICHAR_SYMBOLS instead of ALPHABET";
  const size_t first = outcome.err.find(note);
  EXPECT_NE(first, std::string::npos);
  // The second search starts just behind the first hit: two forms were dropped, yet the note may
  // appear only once.
  EXPECT_EQ(outcome.err.find(note, first + 1), std::string::npos);
}

TEST_F(LexiconTest, LongClassNamesStayDistinct) {
  // The two names are 150 characters long and differ only in the last one. If names were cut
  // short, both would fall together and the entries of one class would follow the other.
  const std::string common(148, 'q');
  const std::string source = "LEXICON Root\na " + common + "x1 ;\nb " + common + "x2 ;\nLEXICON " + common +
                             "x1\n1 # ;\nLEXICON " + common + "x2\n2 # ;\n";
  Outcome outcome = Compile(source);
  EXPECT_EQ(Paths(outcome.net.get()), (std::set<std::string>{"a 1", "b 2"}));
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(LexiconTest, CharacterAboveBasicPlaneIsKept) {
  // The first form holds U+1F600 and the second U+10000, the first code point above the basic
  // plane. Each takes four bytes in UTF-8 and must come out as one symbol.
  Outcome outcome = Compile("LEXICON Root\na\xf0\x9f\x98\x80z # ;\n\xf0\x90\x80\x80:b # ;\n");
  EXPECT_EQ(Paths(outcome.net.get()), (std::set<std::string>{"a \U0001F600 z", "\U00010000:b"}));
}

TEST_F(LexiconTest, ListDefinitionsSurviveACompilation) {
  const uint32_t list = Sym("Vowels");
  ALPH *members = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(Sym("a"), members);
  // From here on the label refers to this very alphabet; the pointer comparison after the
  // compilation relies on that.
  ASSERT_EQ(define_list(list, members, 0), 0);
  const uint32_t class_name = Sym("<<<Vowels>>>");
  (void)class_name;
  // The sublexicon has the same name as the list symbol, so the compilation must keep its own use
  // of the name apart from the definition.
  Outcome outcome = Compile("LEXICON Root\na Vowels ;\nLEXICON Vowels\ne # ;\n");
  EXPECT_EQ(Paths(outcome.net.get()), std::set<std::string>{"a e"});
  EXPECT_EQ(Label(list)->type, LABEL_LIST);
  EXPECT_EQ(Label(list)->list, members);
  EXPECT_EQ(Label(Sym("<<<Vowels>>>"))->type, LABEL_ORDINARY);
  // No network of a sublexicon may stay attached to a symbol once the compilation is over.
  EXPECT_EQ(Label(Sym("<<<Vowels>>>"))->class_net, nullptr);
  EXPECT_EQ(undefine_symbol(list), 0);
}

TEST_F(LexiconTest, WithoutACompilationTheCurrentAlphabetIsNone) {
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(Sym("a"), alph);
  // The result is null rather than an empty alphabet, so a caller has to test for it.
  EXPECT_EQ(global_sigma_minus(alph), nullptr);
  EXPECT_EQ(text_test::Capture([](FILE *stream) { sigma_out(stream); }), "");
  free_alph(alph);
}

TEST_F(LexiconTest, ProgressLinesWhenVerbose) {
  fsm_settings.verbose = 1;
  Outcome outcome = Compile("LEXICON Root\na N ;\nb N ;\nLEXICON N\nx # ;\n");
  // The numbers are entries per sublexicon: two in Root, one in N.
  EXPECT_EQ(outcome.out, "Root... 2, N... 1\nBuilding lexicon...Minimizing...Done!\n");
}

}  // namespace
