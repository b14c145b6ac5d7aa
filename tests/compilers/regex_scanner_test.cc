/*
 * Checks a regex scanner by feeding it text and comparing the tokens it returns, with codes
 * written as plain numbers. Text reaches the scanner in two ways: as a source that is opened over
 * the current one and later closed, from a string, a file or a command, or as bytes put straight
 * into the buffer of a shared command stream. The scanner keeps its mode, flags, current source
 * and symbol text in globals, so the fixture resets them around a test, and a test sets the mode
 * after opening and before reading. A token has to be turned into text before the next one is
 * read. The later tests cover nested sources, refused input and the failures that end the process.
 */
#include "compilers/regex_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "formats/scanner_fatal.h"
#include "tests/core/text_test_util.h"
#include "tests/formats/temp_dir.h"

namespace {

using text_test::errors_seen;
using text_test::warnings_seen;

// A token as text: the code, and for symbols, functions and braces the
// text after a colon ("263:a"); quoted strings as "Q" or "R" (a range).
std::string Render(int token) {
  // The text comes from globals that describe the latest token, so call this before the next
  // regex_lex(). The length is passed along, so nothing depends on a terminator. Codes outside
  // these four give the bare number; a quoted string shows as "264" and a range as "322".
  switch (token) {
    case RE_SYMBOL:
    case RE_FUNCTION:
    case RE_CASE_FUNCTION:
    case RE_BRACES:
      return std::to_string(token) + ":" + std::string(regex_symbol_text, regex_symbol_length);
    default:
      return std::to_string(token);
  }
}

// Fixture that puts the scanner's globals into a known state and holds the string source that
// Open() and Scan() work on.
class ScannerTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    fsm_settings.quit_on_fail = 0;
    fsm_settings.verbose = 0;
    // Release comes before init so that a scanner left by an earlier test is dropped first. The
    // flags are set after init, so these values are the ones a test starts from.
    release_regex_scanner();
    init_regex_scanner(stdin);
    console_input_level = 0;
    regex_line_mode = 0;
    regex_single_expression = 0;
    regex_hand_back = 1;
    regex_warn_missing_semicolon = 1;
    regex_copy_buffer = nullptr;
    regex_copy_buffer_size = 0;
  }
  // A test may have released the scanner itself, as the flush test does, so the release here must
  // also work a second time. The copy buffer is cleared because it can point into a test's stack
  // frame.
  void TearDown() override {
    release_regex_scanner();
    regex_line_mode = 0;
    regex_single_expression = 0;
    regex_copy_buffer = nullptr;
    console_input_level = 0;
    TextTest::TearDown();
  }

  // Opens text as a string source and sets the mode.
  REGEX_SOURCE *Open(const std::string &text, int mode = RE_BETWEEN) {
    // The request is a local and the text is often a temporary, so neither lives on while tokens
    // are read; string_source_ is a member and does.
    REGEX_REQUEST request = {text.c_str(), RE_SOURCE_STRING};
    int saved, detected;
    REGEX_SOURCE *previous = regex_open_source(&string_source_, &request, &saved, &detected);
    // Set after the open, so the caller's mode holds whatever mode the open leaves behind.
    regex_set_mode(mode);
    // The source that was current before; the caller hands it to regex_close_source() to return to
    // it.
    return previous;
  }

  // The tokens up to the first RE_END (not included), at most limit.
  static std::vector<std::string> Tokens(int limit = 200) {
    // The limit ends the loop if the scanner never returns RE_END, as in RE_ERROR_SKIP, where
    // RE_BAD_CHAR comes back on repeated calls. It also lets a test read a few tokens and leave
    // the rest: with limit 2, "a; b;" stops before b. When RE_END is met, it has been consumed.
    std::vector<std::string> tokens;
    for (int i = 0; i < limit; i++) {
      int token = regex_lex();
      if (token == RE_END) break;
      tokens.push_back(Render(token));
    }
    return tokens;
  }

  // Opens, reads up to the first RE_END and closes again, so one test can scan many texts in turn
  // with the same source object. The mode is not put back, so a test can still look at
  // regex_mode() afterwards.
  std::vector<std::string> Scan(const std::string &text, int mode = RE_BETWEEN) {
    REGEX_SOURCE *previous = Open(text, mode);
    std::vector<std::string> tokens = Tokens();
    regex_close_source(previous, &string_source_);
    return tokens;
  }

  // While a string is open, regex_current_source points here, so the object has to outlive the
  // scan.
  REGEX_SOURCE string_source_{};
};

using Strings = std::vector<std::string>;

// Only the first token of a form counts here. The codes are literal numbers, not the RE_ names, so
// a renumbering of the tokens shows up as a failure.
TEST_F(ScannerTest, EveryWrittenFormHasItsCode) {
  struct Form {
    const char *text;
    int code;
  };
  // Several forms share a code, such as ".r" and ".i" with 371 and 372 apart but ".2" and ".l"
  // both 373. An opening brace or quote without its partner gives 260, while "{a}" and "\"ab\""
  // are single tokens, 265 and 264.
  const std::vector<Form> forms = {
      {";", 259}, {"{", 260}, {"\"", 260}, {"(", 271}, {")", 272}, {"[", 273}, {"]", 274},
      {"[.", 362}, {".]", 363}, {"*", 291}, {"+", 292}, {"^", 298}, {"^<", 299}, {"^>", 300},
      {"^{", 296}, {"^ \t\n{", 296}, {"}", 297}, {"|", 287}, {"&", 290}, {"-", 306},
      {".P.", 288}, {".|u.", 288}, {".p.", 289}, {".|l.", 289}, {"`", 301}, {"~", 302},
      {"/", 303}, {"\\", 304}, {"./.", 305}, {".-u.", 307}, {".-l.", 308}, {".<m.", 332},
      {".m>.", 333}, {".x.", 309}, {".o.", 310}, {".O.", 311}, {".r", 371}, {".i", 372},
      {".2", 373}, {".l", 373}, {".1", 374}, {".u", 374}, {"0", 313}, {"?", 314}, {"$", 315},
      {"$?", 316}, {"$.", 317}, {".", 318}, {",", 319}, {"_", 320}, {",,", 321}, {":", 293},
      {"<", 294}, {">", 295}, {"<>", 312}, {"...", 341}, {".#.", 361}, {"<-", 323},
      {"->", 324}, {"<->", 325}, {"(<-)", 334}, {"(->)", 335}, {"(<->)", 336}, {"@->", 337},
      {"->@", 338}, {"@>", 339}, {">@", 340}, {"@<-", 342}, {"<-@", 343}, {"@<", 344},
      {"<@", 345}, {"(@->)", 346}, {"(->@)", 347}, {"(@>)", 348}, {"(>@)", 349},
      {"(@<-)", 350}, {"(<-@)", 351}, {"(@<)", 352}, {"(<@)", 353}, {"<=", 354}, {"=>", 355},
      {"<=>", 356}, {"||", 357}, {"//", 358}, {"\\\\", 359}, {"\\/", 360}, {"@", 364},
      {"@bin", 364}, {"@re", 365}, {"@txt", 366}, {"@stxt", 367}, {"@pl", 368}, {"@lx", 369},
      {".RE2N_VAR.", 370}, {"Sigma(", 278}, {"Labels(", 279}, {"Lit(", 280}, {"Implode(", 281},
      {"Explode(", 282}, {"ExplodeMap(", 276}, {"ImplodeMap(", 277}, {"EndTag(", 267},
      {"Lst(", 268}, {"Exc(", 269}, {"Ins(", 270}, {"LC(", 326}, {"RC(", 327}, {"NLC(", 328},
      {"NRC(", 329}, {"AND(", 330}, {"OR(", 331}, {"UpCase(", 275}, {"DownCase(", 275},
      {"OptUpCase(", 275}, {"OptDownCase(", 275}, {"Cap(", 275}, {"OptCap(", 275},
      {"AnyCase(", 275}, {"ab(", 266}, {"abc", 263}, {"\"ab\"", 264}, {"\"a-z\"", 322},
      {"{a}", 265},
  };
  for (const Form &form : forms) {
    // The form at the start of an expression, a blank and a symbol after it.
    Strings tokens = Scan(std::string(form.text) + " x;");
    // An assertion, not an expectation, because the next line reads tokens[0].
    ASSERT_FALSE(tokens.empty()) << form.text;
    // The codes have three digits, so the first three characters drop any text after the colon:
    // "263:abc" becomes "263".
    EXPECT_EQ(tokens[0].substr(0, 3), std::to_string(form.code)) << form.text;
  }
}

// Pins down where one token ends and the next begins, which often hangs on a blank. In "a=>b" the
// symbol takes the "=" and leaves ">", giving "263:a=" and 295; in "a => b" the arrow stands alone
// and is 355. Likewise "0" is 313 by itself but part of the symbol in "0a".
TEST_F(ScannerTest, EdgeCasesGiveTheirTokenSequences) {
  struct Case {
    std::string text;
    Strings tokens;
  };
  // A "%" makes the next character ordinary, so "a%;b" is one symbol "a;b". A "#" inside a symbol
  // belongs to it, but after a blank it starts a comment; "!" starts one even right after a
  // symbol. At the end of the input 259 comes without a written semicolon.
  const std::vector<Case> cases = {
      {"a=>b;", {"263:a=", "295", "263:b", "259"}},
      {"a => b;", {"263:a", "355", "263:b", "259"}},
      {"0a 00 0? ??;", {"263:0a", "263:00", "263:0?", "263:??", "259"}},
      {"0 ?;", {"313", "314", "259"}},
      {"%0 %? % ;", {"263:0", "263:?", "263: ", "259"}},
      {"a%;b;", {"263:a;b", "259"}},
      {"a#b;", {"263:a#b", "259"}},
      {"a!b;\n;", {"263:a", "259"}},
      {"#x\n a;", {"263:a", "259"}},
      {"a #b\nc;", {"263:a", "263:c", "259"}},
      {"[.a.];", {"362", "263:a", "363", "259"}},
      {"[.#.];", {"273", "361", "274", "259"}},
      {"[.\"a\"];", {"273", "318", "264", "274", "259"}},
      {"{};", {"260", "297", "259"}},
      {"{a b};", {"265:a b", "259"}},
      {"{a\nb};", {"265:a\nb", "259"}},
      {"\"a-z\" \"a-zA-Z0-9\";", {"322", "322", "259"}},
      {"\"a-\" \"ab-c\" \"\" \"a-zb\";", {"264", "264", "264", "264", "259"}},
      // A range is counted in characters, not in the bytes of their UTF-8 form.
      {"\"\xC3\xA9-\xC3\xBC\" \"\xC3\xA9\xC3\xA9\";", {"322", "264", "259"}},
      {"ab(;", {"266:ab(", "259"}},
      {"%(a(;", {"266:(a(", "259"}},
      {"UpCase( Sigma(;", {"275:UpCase(", "278", "259"}},
      {"xSigma(;", {"266:xSigma(", "259"}},
      {"0(;", {"313", "271", "259"}},
      {"?(;", {"314", "271", "259"}},
      {"(->);", {"335", "259"}},
      {"( ->);", {"271", "324", "272", "259"}},
      {"a^ \n {2};", {"263:a", "296", "263:2", "297", "259"}},
      {"a.x.b;", {"263:a", "309", "263:b", "259"}},
      {"\"abc", {"260", "263:abc", "259"}},
      {"a b", {"263:a", "263:b", "259"}},
      {"a\\\\b\\c;", {"263:a", "359", "263:b", "304", "263:c", "259"}},
  };
  for (const Case &c : cases) {
    // Texts without a semicolon add warnings; this test does not compare them, so they are dropped
    // for each case.
    warnings_seen.clear();
    EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
  }
}

// A missing semicolon still yields 259, and stray characters yield no token; what tells the user
// is the warning, so its exact text is checked.
TEST_F(ScannerTest, WarningsOfStrayCharactersAndAMissingSemicolon) {
  EXPECT_EQ(Scan("a b"), (Strings{"263:a", "263:b", "259"}));
  EXPECT_EQ(warnings_seen, Strings{"Warning: missing semicolon."});
  warnings_seen.clear();
  // "a %" has no semicolon either. With that warning off, the list holds just the one about the
  // "%", which has nothing after it to escape.
  regex_warn_missing_semicolon = 0;
  EXPECT_EQ(Scan("a %"), (Strings{"263:a", "259"}));
  EXPECT_EQ(warnings_seen, Strings{"Character '%' (0x25) does not belong to any character group.\n"
                                   "It may cause unexpected results."});
  warnings_seen.clear();
  EXPECT_EQ(Scan(std::string("a\x01;")), (Strings{"263:a", "259"}));
  EXPECT_EQ(warnings_seen, Strings{"warning: non-printable character 0x1 encountered."});
}

// In line mode the line end yields 259 as a semicolon would, and the "c;" after it is not read.
// With the mode off, the same text is one expression of three symbols.
TEST_F(ScannerTest, LineModeEndsAnExpressionAtTheLineEnd) {
  regex_line_mode = 1;
  EXPECT_EQ(Scan("a b\nc;"), (Strings{"263:a", "263:b", "259"}));
  // The stop comes from the line end, and the mode is still visible here although Scan() has
  // closed the source.
  EXPECT_EQ(regex_mode(), RE_STOPPED);
  // Between expressions a line end ends the input.
  EXPECT_EQ(Scan("\na;"), Strings{});
  regex_line_mode = 0;
  EXPECT_EQ(Scan("a b\nc;"), (Strings{"263:a", "263:b", "263:c", "259"}));
}

// END ends the block only when its semicolon is followed by a line end, with blanks, tabs or "\r"
// allowed between. In "END;" at the end of the input and in "END;x;" it is an ordinary symbol. A
// text with nothing but a comment gives no tokens.
TEST_F(ScannerTest, EndLinesEndTheBlock) {
  struct Case {
    std::string text;
    Strings tokens;
  };
  const std::vector<Case> cases = {
      {"a;\nEND;\nb;", {"263:a", "259"}},
      {"a; END ; \t\r\nb;", {"263:a", "259"}},
      {"END;", {"263:END", "259"}},
      {"END;x;", {"263:END", "259", "263:x", "259"}},
      {"  # only a comment\n", {}},
  };
  for (const Case &c : cases) {
    warnings_seen.clear();
    EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
  }
  // After END the scanner stays stopped and consumes nothing.
  Open("END;\nb;");
  EXPECT_EQ(regex_lex(), RE_END);
  EXPECT_EQ(regex_mode(), RE_STOPPED);
  EXPECT_EQ(regex_lex(), RE_END);
  // Setting the mode is enough to go on: b is the next token, so the END line was taken whole and
  // nothing after it was lost.
  regex_set_mode(RE_BETWEEN);
  EXPECT_EQ(Render(regex_lex()), "263:b");
}

// These two modes answer without moving through the text, so a caller can ask repeatedly and then
// resume at the same place.
TEST_F(ScannerTest, StoppedAndErrorSkipConsumeNothing) {
  Open("a;", RE_STOPPED);
  EXPECT_EQ(regex_lex(), RE_END);
  EXPECT_EQ(regex_lex(), RE_END);
  regex_set_mode(RE_ERROR_SKIP);
  EXPECT_EQ(regex_lex(), RE_BAD_CHAR);
  EXPECT_EQ(regex_lex(), RE_BAD_CHAR);
  // The symbol is still there after two calls in each of the modes.
  regex_set_mode(RE_TOKENS);
  EXPECT_EQ(Render(regex_lex()), "263:a");
  EXPECT_EQ(regex_lex(), RE_SEMICOLON);
  // At the end of input too.
  regex_set_mode(RE_ERROR_SKIP);
  EXPECT_EQ(regex_lex(), RE_BAD_CHAR);
  regex_set_mode(RE_STOPPED);
  EXPECT_EQ(regex_lex(), RE_END);
}

// The "%" before the first line end carries the skip on through b, so c is the next token. Right
// after the skip the line count is 1, although the text before c holds two line ends.
TEST_F(ScannerTest, LineSkipContinuesOverAnEscapedLineEnd) {
  Open("a %\nb\nc;");
  regex_set_mode(RE_LINE_SKIP);
  regex_lex();
  EXPECT_EQ(regex_current_source->line_count, 1);
  regex_set_mode(RE_TOKENS);
  EXPECT_EQ(Render(regex_lex()), "263:c");
  // The first of these skips takes the ";" that is left; the second finds the end of the input,
  // returns RE_END and sets regex_input_ended.
  regex_set_mode(RE_LINE_SKIP);
  regex_lex();
  regex_set_mode(RE_LINE_SKIP);
  EXPECT_EQ(regex_lex(), RE_END);
  EXPECT_EQ(regex_input_ended, 1);
}

// The skip starts after a, drops b and c together with the semicolon, and reports that semicolon,
// so the next read begins the following expression at d.
TEST_F(ScannerTest, SkipExpressionDropsTokensUpToTheSemicolon) {
  Open("a b c; d;", RE_TOKENS);
  EXPECT_EQ(Render(regex_lex()), "263:a");
  EXPECT_EQ(regex_skip_expression(), RE_SEMICOLON);
  EXPECT_EQ(Render(regex_lex()), "263:d");
}

// The copy drops leading blanks and blanks before the line end, and stops after a semicolon. If
// the first line ends without one, " ..." is added, except in line mode, where the line is the
// whole expression.
TEST_F(ScannerTest, CopyModeKeepsTheFirstLine) {
  struct Case {
    std::string text;
    int line_mode;
    size_t size;
    std::string copy;
  };
  // The size includes the terminator: 4 keeps "abc" of "abcdef;". The added dots are cut in the
  // same way: "abc ..." with size 6 has room for five characters and becomes "abc .".
  const std::vector<Case> cases = {
      {"ab c; d;", 0, 64, "ab c;"},
      {"ab c  \nd;", 0, 64, "ab c ..."},
      {"ab c  \nd;", 1, 64, "ab c"},
      {"abcdef;", 0, 4, "abc"},
      {"abc\nd;", 0, 6, "abc ."},
      {"  x;", 0, 64, "x;"},
      {"ab c", 0, 64, "ab c ..."},
      {"x \r\ny;", 0, 64, "x ..."},
      {"x;\n", 0, 64, "x;"},
  };
  for (const Case &c : cases) {
    char buffer[64];
    // Filled with a visible letter so that a missing terminator is not hidden by zeros that
    // happened to be there.
    memset(buffer, 'Z', sizeof buffer);
    regex_copy_buffer = buffer;
    regex_copy_buffer_size = c.size;
    regex_line_mode = c.line_mode;
    REGEX_SOURCE *previous = Open(c.text);
    // One token is enough, since the copy must be complete by the time the first one is returned.
    int token = regex_lex();
    EXPECT_TRUE(token == RE_SYMBOL) << c.text;
    EXPECT_EQ(std::string(buffer), c.copy) << c.text;
    regex_close_source(previous, &string_source_);
    // The buffer goes out of scope at the end of the round, so the scanner must not keep its
    // address.
    regex_copy_buffer = nullptr;
  }
}

TEST_F(ScannerTest, AStringSourceWithHandBackAtOffsetZeroScans) {
  // The blank handed back before an expression at the very start of a
  // string needs room before the text.
  for (const char *text : {"a;", "(a);", "[a];", "\"q\";"}) {
    regex_hand_back = 1;
    EXPECT_FALSE(Scan(text).empty()) << text;
  }
}

TEST_F(ScannerTest, CharactersPutBackAtTheStartOfAStringAreRead) {
  REGEX_SOURCE *previous = Open("ab;", RE_TOKENS);
  // Put back last means read first, so the digits go in from 8 down to 1 and come out as
  // "12345678" in front of "ab". Nothing has been read yet, so all eight need room before the
  // start of the text.
  for (char c : std::string("87654321")) regex_unput(c);
  EXPECT_EQ(Tokens(), (Strings{"263:12345678ab", "259"}));
  regex_close_source(previous, &string_source_);
}

// Between the two reads the input is started again with the buffer kept. b must then come from the
// string that is already open, not from stdin.
TEST_F(ScannerTest, StartInputKeepsTheCurrentBufferAndEntersBetween) {
  REGEX_SOURCE *previous = Open("a; b;", RE_TOKENS);
  // The limit stops the read right after the semicolon, which leaves b in the buffer.
  EXPECT_EQ(Tokens(2), (Strings{"263:a", "259"}));
  regex_set_mode(RE_STOPPED);
  regex_start_input(stdin, 1);
  EXPECT_EQ(regex_mode(), RE_BETWEEN);
  EXPECT_EQ(Tokens(), (Strings{"263:b", "259"}));
  regex_close_source(previous, &string_source_);
}

// With a single expression wanted, the scanner stops at its semicolon and the caller takes the
// rest of the line from the buffer. In both halves regex_stop_char is the first character of that
// rest.
TEST_F(ScannerTest, HandOverLeavesTheRestOfTheCommandLine) {
  console_input_level = 1;
  regex_single_expression = 1;
  regex_share_command_stream(stdin, 1, 0, 0);
  const std::string line = "a b; print net\n";
  // The return value is the number of bytes put in, here the whole line with its line end.
  EXPECT_EQ(regex_fill_buffer(line.c_str()), static_cast<int>(line.size()));
  EXPECT_EQ(Tokens(), (Strings{"263:a", "263:b", "259"}));
  // At the console the ";" is handed back as a blank.
  EXPECT_EQ(regex_stop_char, ' ');
  EXPECT_STREQ(regex_rest_of_buffer(), "  print net\n");  // the ";" became a blank
  EXPECT_EQ(regex_mode(), RE_STOPPED);

  // Away from the console the ";" is consumed and the rest starts after it.
  console_input_level = 0;
  // The scanner was left in RE_STOPPED above, yet the read below gives tokens without a call to
  // regex_set_mode(): sharing the stream and filling the buffer bring it back to reading.
  regex_share_command_stream(stdin, 1, 0, 0);
  regex_fill_buffer("x;rest of line\n");
  EXPECT_EQ(Tokens(), (Strings{"263:x", "259"}));
  EXPECT_EQ(regex_stop_char, 'r');
  EXPECT_STREQ(regex_rest_of_buffer(), "rest of line\n");
}

// The line end that closes the expression is replaced by a blank, so the rest is " next" and not
// "next".
TEST_F(ScannerTest, AtTheConsoleALineEndInLineModeIsHandedBack) {
  console_input_level = 1;
  regex_line_mode = 1;
  regex_share_command_stream(stdin, 1, 0, 0);
  regex_fill_buffer("a b\nnext");
  EXPECT_EQ(Tokens(), (Strings{"263:a", "263:b", "259"}));
  EXPECT_EQ(regex_stop_char, ' ');
  EXPECT_STREQ(regex_rest_of_buffer(), " next");
  // An END line between expressions is handed back the same way.
  regex_share_command_stream(stdin, 1, 0, 0);
  regex_fill_buffer("END;\nrest");
  EXPECT_EQ(regex_lex(), RE_END);
  EXPECT_STREQ(regex_rest_of_buffer(), " rest");
}

// The skip ends at the line end and returns RE_END, not RE_SEMICOLON, so a caller has to expect
// both. The "%" joins the next line to the dropped one, so c goes too, and the count rises by one
// for the two line ends.
TEST_F(ScannerTest, SkipAtTheConsoleDropsTheRestOfTheLine) {
  console_input_level = 1;
  regex_share_command_stream(stdin, 1, 0, 0);
  regex_fill_buffer("a b %\n c\nd;");
  regex_set_mode(RE_TOKENS);
  EXPECT_EQ(Render(regex_lex()), "263:a");
  int lines = regex_line_count();
  EXPECT_EQ(regex_skip_expression(), RE_END);
  EXPECT_EQ(regex_mode(), RE_BETWEEN);
  EXPECT_EQ(regex_line_count(), lines + 1);
  EXPECT_EQ(Tokens(), (Strings{"263:d", "259"}));
}

TEST_F(ScannerTest, FlushRestoredEmptiesTheBufferOrWarns) {
  regex_share_command_stream(stdin, 1, 0, 0);
  regex_fill_buffer("a b;");
  regex_set_mode(RE_TOKENS);
  EXPECT_EQ(Render(regex_lex()), "263:a");
  regex_tg_flush_buffer_restored();
  EXPECT_TRUE(warnings_seen.empty());
  EXPECT_STREQ(regex_rest_of_buffer(), "");
  // Without a scanner there is no buffer to empty, and the same call answers with a warning.
  release_regex_scanner();
  regex_tg_flush_buffer_restored();
  EXPECT_EQ(warnings_seen, Strings{"Regex flex problem in regex_tg_flush_buffer_restored().\n"});
}

TEST_F(ScannerTest, PrintIfInteractiveOnlyAtTheConsole) {
  testing::internal::CaptureStdout();
  console_input_level = 0;
  print_if_interactive("hidden ");
  console_input_level = 1;
  print_if_interactive("shown");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown");
}

// The bracket just read is overwritten with a blank that stays in the buffer. The next read passes
// over it, so no token comes twice.
TEST_F(ScannerTest, ParenthesesAndBracketsAreHandedBackAsBlanks) {
  regex_share_command_stream(stdin, 1, 0, 0);
  regex_fill_buffer("(a) [b];");
  regex_set_mode(RE_TOKENS);
  EXPECT_EQ(regex_lex(), RE_LPAREN);
  EXPECT_STREQ(regex_rest_of_buffer(), " a) [b];");
  EXPECT_EQ(Tokens(), (Strings{"263:a", "272", "273", "263:b", "274", "259"}));
  // Without handing back, the rest starts directly after the parenthesis: "a);" and not " a);".
  regex_hand_back = 0;
  regex_share_command_stream(stdin, 1, 0, 0);
  regex_fill_buffer("(a);");
  regex_set_mode(RE_TOKENS);
  EXPECT_EQ(regex_lex(), RE_LPAREN);
  EXPECT_STREQ(regex_rest_of_buffer(), "a);");
}

// The text is 46891 bytes: 6000 symbols with "sym", a number and a blank, and the semicolon. The
// buffer has to take it in one call and report the full length.
TEST_F(ScannerTest, FillBufferGrowsForALongText) {
  std::string text;
  for (int i = 0; i < 6000; i++) text += "sym" + std::to_string(i) + " ";
  text += ";";
  ASSERT_GT(text.size(), 40000u);
  regex_share_command_stream(stdin, 1, 0, 0);
  EXPECT_EQ(regex_fill_buffer(text.c_str()), static_cast<int>(text.size()));
  // The default limit of 200 would cut this off; 6000 symbols and the closing 259 make 6001
  // tokens.
  Strings tokens = Tokens(10000);
  ASSERT_EQ(tokens.size(), 6001u);
  EXPECT_EQ(tokens[0], "263:sym0");
  EXPECT_EQ(tokens[5999], "263:sym5999");
}

// Long names must come back unbroken, whichever kind of token holds them. The escaped text is 3000
// characters of "%;" pairs and gives a symbol of 1500 semicolons, so the kept length is that of
// the unescaped text.
TEST_F(ScannerTest, LongSymbolsFunctionNamesAndBracesAreKeptWhole) {
  std::string symbol(3000, 's');
  std::string escaped;
  for (int i = 0; i < 1500; i++) escaped += "%;";
  std::string braces(5000, 'b');
  EXPECT_EQ(Scan(symbol + ";"), (Strings{"263:" + symbol, "259"}));
  EXPECT_EQ(Scan(escaped + ";"), (Strings{"263:" + std::string(1500, ';'), "259"}));
  EXPECT_EQ(Scan(symbol + "(;"), (Strings{"266:" + symbol + "(", "259"}));
  EXPECT_EQ(Scan("{" + braces + "};"), (Strings{"265:" + braces, "259"}));
  // A short symbol after a long one.
  EXPECT_EQ(Scan("ab;"), (Strings{"263:ab", "259"}));
}

// A file in a fresh directory.
class ScannerFileTest : public ScannerTest {
 protected:
  std::string Write(const std::string &name, const std::string &bytes) { return temp_.Write(name, bytes); }
  // Must stay declared before dir_, which is initialized from it; members are initialized in the
  // order of their declaration.
  TempDir temp_{"regex_scanner_test"};
  const std::string &dir_ = temp_.path();
};

// A first line longer than the scanner's buffer, read from a file, is
// copied as a short one is: what follows the part that the copy keeps
// matters only when it is blanks up to the line's end.
TEST_F(ScannerFileTest, CopyModeKeepsTheFirstLineOfALongLine) {
  struct Case {
    std::string text;
    std::string copy;
  };
  std::string pairs;
  for (int i = 0; i < 15000; i++) pairs += "x ";
  // The pairs make 30000 characters, of which the 64-byte buffer keeps 63. In the third case the
  // blanks lead to a b, so they count and 62 of them follow the a. In the fourth they run up to
  // the line end, so they are dropped and the copy is "a ...", which can be known only after all
  // 30000 have been passed.
  const Case cases[] = {
      {pairs + ";", pairs.substr(0, 63)},
      {" " + pairs + "\ny;", pairs.substr(0, 63)},
      {"a" + std::string(30000, ' ') + "b;", "a" + std::string(62, ' ')},
      {"a" + std::string(30000, ' ') + "\nb;", "a ..."},
      {"ab c  \nd;", "ab c ..."},
  };
  for (const Case &c : cases) {
    char buffer[64];
    memset(buffer, 'Z', sizeof buffer);
    regex_copy_buffer = buffer;
    regex_copy_buffer_size = sizeof buffer;
    const std::string path = Write("long.re", c.text);
    REGEX_SOURCE file_source{};
    REGEX_REQUEST request = {path.c_str(), RE_SOURCE_FILE};
    int saved, detected;
    REGEX_SOURCE *outer = regex_open_source(&file_source, &request, &saved, &detected);
    regex_set_mode(RE_BETWEEN);
    // Messages show the first 64 characters, since a full text has some 30000.
    EXPECT_EQ(regex_lex(), RE_SYMBOL) << c.text.substr(0, 64);
    EXPECT_EQ(std::string(buffer), c.copy) << c.text.substr(0, 64);
    regex_close_source(outer, &file_source);
    regex_copy_buffer = nullptr;
  }
}

// Opens a file in the middle of an expression read from a string, reads it to its end and closes
// it. The string must then go on exactly where it stopped, with its own line count and encoding.
TEST_F(ScannerFileTest, PoppingAFileSourceRestoresPositionLinesAndEncoding) {
  SetEncoding(CHAR_ENC_UTF_8);
  REGEX_SOURCE *console = Open("a\nb ; c ;");
  EXPECT_EQ(Render(regex_lex()), "263:a");
  EXPECT_EQ(Render(regex_lex()), "263:b");
  EXPECT_EQ(regex_line_count(), 1);

  std::string path = Write("inner.re", "# -*- coding: latin1 -*-\nx\n\ny;\n");
  REGEX_SOURCE file_source{};
  REGEX_REQUEST request = {path.c_str(), RE_SOURCE_FILE};
  int saved, detected;
  REGEX_SOURCE *outer = regex_open_source(&file_source, &request, &saved, &detected);
  // The open returns the source it covered, which is what the close needs to uncover it again.
  ASSERT_EQ(outer, &string_source_);
  EXPECT_EQ(saved, CHAR_ENC_UTF_8);
  // The coding line at the top of the file decides this, and the encoding in the context switches
  // with it until the close.
  EXPECT_EQ(detected, CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_ISO_8859_1);
  // Two sources are open, and an open lowers the level by one: 0, -1, -2. The two closes bring it
  // back to 0 at the end.
  EXPECT_EQ(console_input_level, -2);
  regex_set_mode(RE_BETWEEN);
  EXPECT_EQ(Tokens(), (Strings{"263:x", "263:y", "259"}));
  // The file has four line ends, counting the coding comment and the empty line; the outer count
  // of 1 is kept apart.
  EXPECT_EQ(regex_line_count(), 4);
  regex_set_mode(RE_BETWEEN);
  EXPECT_EQ(regex_lex(), RE_END);
  EXPECT_EQ(regex_input_ended, 1);

  EXPECT_EQ(regex_close_source(outer, &file_source), 1);
  EXPECT_EQ(regex_input_ended, 0);
  EXPECT_EQ(file_source.path, nullptr);
  EXPECT_EQ(regex_current_source, &string_source_);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(regex_line_count(), 1);
  // The string was left inside "a b ;", so reading resumes in RE_TOKENS, and the first token is
  // the 259 that ends that expression.
  regex_set_mode(RE_TOKENS);
  EXPECT_EQ(Tokens(), (Strings{"259", "263:c", "259"}));
  regex_close_source(console, &string_source_);
  EXPECT_EQ(console_input_level, 0);
}

TEST_F(ScannerFileTest, VerboseSourcesAndTheResetWithoutPrevious) {
  std::string path = Write("v.re", "v;");
  fsm_settings.verbose = 1;
  fsm_settings.interactive = 1;
  REGEX_SOURCE source{};
  REGEX_REQUEST request = {path.c_str(), RE_SOURCE_FILE};
  int saved, detected;
  testing::internal::CaptureStdout();
  ASSERT_NE(regex_open_source(&source, &request, &saved, &detected), nullptr);
  regex_set_mode(RE_BETWEEN);
  EXPECT_EQ(Tokens(), (Strings{"263:v", "259"}));
  // Without a previous source the scanner starts again on standard input.
  EXPECT_EQ(regex_close_source(nullptr, &source), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Opening file " + path + "...\nClosing file " + path + "...\n");
  // The level is 1 here, not the 0 from before the open, as the scanner is now at the console.
  EXPECT_EQ(console_input_level, 1);
  EXPECT_EQ(source.path, nullptr);
  EXPECT_NE(regex_current_source, nullptr);
  EXPECT_EQ(regex_current_source->kind, RE_SOURCE_CONSOLE);
}

// An empty file and a directory both give no first character, but only for the directory is that a
// failed read, so the empty file must still be opened.
TEST_F(ScannerFileTest, ReadableFilesOnly) {
  std::string empty = Write("empty", "");
  FILE *file = fopen_readable(empty.c_str());
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_EQ(fopen_readable(dir_.c_str()), nullptr);  // a directory reads nothing
  EXPECT_EQ(fopen_readable((dir_ + "/missing").c_str()), nullptr);
  std::string text = Write("text", "abc");
  file = fopen_readable(text.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(getc(file), 'a');  // the test read is undone
  fclose(file);
}

// A refused file must leave the scanner as it was: the current source is unchanged in both cases,
// and after the binary file the level is checked too.
TEST_F(ScannerFileTest, BinaryAndMissingFilesAreRefused) {
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  std::string binary = Write("bin.re", std::string("\0ab;\n", 5));
  REGEX_SOURCE source{};
  REGEX_REQUEST request = {binary.c_str(), RE_SOURCE_FILE};
  int saved, detected;
  REGEX_SOURCE *before = regex_current_source;
  EXPECT_EQ(regex_open_source(&source, &request, &saved, &detected), nullptr);
  EXPECT_EQ(errors_seen, Strings{"'" + binary + "' appears to be a binary file."});
  EXPECT_EQ(regex_current_source, before);
  EXPECT_EQ(console_input_level, 0);

  std::string missing = dir_ + "/missing.re";
  request.text = missing.c_str();
  // The message for a missing file is looked for on stderr, whereas the one for a binary file
  // arrives in errors_seen.
  testing::internal::CaptureStderr();
  EXPECT_EQ(regex_open_source(&source, &request, &saved, &detected), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(missing), std::string::npos);
  EXPECT_EQ(regex_current_source, before);
}

// A request of the pipe kind is refused by the general open with one error; a command runs only
// through regex_open_pipe_source(). The marker file shows which of the two really ran it.
TEST_F(ScannerFileTest, OnlyThePipeCommandRunsACommand) {
  std::string marker = dir_ + "/ran";
  std::string command = "touch '" + marker + "'; printf 'p q;'";
  REGEX_SOURCE source{};
  REGEX_REQUEST request = {command.c_str(), RE_SOURCE_PIPE};
  int saved, detected;
  EXPECT_EQ(regex_open_source(&source, &request, &saved, &detected), nullptr);
  EXPECT_EQ(errors_seen.size(), 1u);
  // A nonzero result means that the marker does not exist.
  EXPECT_NE(access(marker.c_str(), F_OK), 0);

  REGEX_SOURCE *previous = regex_open_pipe_source(&source, command.c_str(), &saved, &detected);
  ASSERT_NE(previous, nullptr);
  regex_set_mode(RE_BETWEEN);
  EXPECT_EQ(Tokens(), (Strings{"263:p", "263:q", "259"}));
  EXPECT_EQ(regex_close_source(previous, &source), 1);
  // The command makes the marker before it prints, so it must exist once p and q have been read.
  EXPECT_EQ(access(marker.c_str(), F_OK), 0);
}

// The file position after a token shows how far the scanner has read ahead, which must not be past
// the current line. "a;\r" ends at 3, "b;\r\n" at 7 with both bytes taken as one line end, "c;\n"
// at 10, and "d;" at 12 with the end of the file. Both tokens of a line show the same position, as
// the second needs no further read.
TEST_F(ScannerFileTest, AnInteractiveRefillEndsAtEachLineEnd) {
  std::string path = Write("lines", "a;\rb;\r\nc;\nd;");
  FILE *file = fopen(path.c_str(), "r");
  regex_share_command_stream(file, 1, 1, 1);
  regex_set_mode(RE_TOKENS);
  const std::vector<std::pair<std::string, long>> expected = {
      {"263:a", 3}, {"259", 3}, {"263:b", 7}, {"259", 7}, {"263:c", 10}, {"259", 10}, {"263:d", 12}};
  for (const auto &[token, position] : expected) {
    EXPECT_EQ(Render(regex_lex()), token);
    EXPECT_EQ(ftell(file), position) << token;
  }
  // The scanner is turned back to stdin before the file is closed, so it does not hold a closed
  // stream.
  regex_share_command_stream(stdin, 1, 0, 0);
  fclose(file);
}

TEST_F(ScannerTest, UnknownSourceKindAndConfusedModeEndTheProgram) {
  // The statements stand in a lambda because the commas in the declarations would split the
  // arguments of EXPECT_EXIT. That macro runs them in a child process, so the exit does not end
  // the test run.
  auto open_unknown_kind = [] {
    REGEX_SOURCE source{};
    REGEX_REQUEST request = {"x", 7};
    int saved, detected;
    regex_open_source(&source, &request, &saved, &detected);
  };
  EXPECT_EXIT(open_unknown_kind(),
      testing::ExitedWithCode(254), "Programmer alert in <unknown> :\n  The reader is confused.");
  auto scan_confused = [this] {
    Open("a;", RE_CONFUSED);
    regex_lex();
  };
  EXPECT_EXIT(scan_confused(),
      testing::ExitedWithCode(254), "The reader is confused.");
}

// The pattern is anchored at both ends, so stderr must hold the message and a line end and nothing
// else. The status is 2 here, not the 254 of the confused reader.
TEST_F(ScannerTest, ScannerFailuresEndWithStatusTwo) {
  EXPECT_EXIT(yy_fatal_error("flex scanner push-back overflow"), testing::ExitedWithCode(2),
              "^flex scanner push-back overflow\n$");
}

}  // namespace
