// The rule-file scanner: token codes and values, through a token dump.
#include <string>
#include <vector>

#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// Checks the rule-file scanner by turning short texts into token lists. Dump feeds a text to
// grammar_lex through an in-memory file and returns the codes and values it reads, which the tests
// compare with lists written out by hand. The scanner's state is global: grammar_restart begins a
// text, and grammar_token_value describes the latest token, so it must be read before the next
// call. Standard output is captured meanwhile, since bytes that fit no token are written there.
struct Token {
  int code;
  std::string value;
  bool operator==(const Token &other) const { return code == other.code && value == other.value; }
};

std::ostream &operator<<(std::ostream &out, const Token &token) { return out << token.code << "(" << token.value << ")"; }

// Every token of text with its value: the text, or a character literal's
// byte, or "" for none. Echoed bytes go to *echoed.
std::vector<Token> Dump(const std::string &text, std::string *echoed = nullptr) {
  // The stream reads the string's own bytes, so text must outlive it. Mode r never writes to them,
  // which makes the cast sound.
  FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  grammar_restart(file);
  testing::internal::CaptureStdout();
  std::vector<Token> tokens;
  // Code 0 ends the text. GRAMMAR_error ends the loop too and is not recorded, so a text with an
  // error yields just the tokens before it.
  for (int code = grammar_lex(); code != 0 && code != GRAMMAR_error; code = grammar_lex()) {
    std::string value;
    // INFO_CHAR has its value in character, so it must be told apart before text is looked at.
    if (code == INFO_CHAR)
      value = std::string(1, static_cast<char>(grammar_token_value.character));
    else if (grammar_token_value.text != nullptr)
      value = grammar_token_value.text;
    tokens.push_back({code, value});
  }
  // Called even when echoed is null, because it ends the capture; the next Dump could not start
  // one otherwise.
  const std::string out = testing::internal::GetCapturedStdout();
  if (echoed != nullptr) *echoed = out;
  fclose(file);
  return tokens;
}

class ScannerTest : public GrammarTest {};

TEST_F(ScannerTest, TokensAndValues) {
  struct Case {
    const char *text;
    std::vector<Token> tokens;
  };
  // The colon's place decides the code. In a:b it joins the upper side, giving PAIR_UPPER and then
  // a plain SYMBOL_TEXT; with a blank after it, a: b starts with UPPER_ONLY, and a::b gives
  // UPPER_ONLY and LOWER_ONLY. A percent sign makes a special character ordinary, so a%;b is one
  // symbol, while a bare ! drops the rest of a!b. Info and End yield no token but switch the
  // state: Alphabet is INFO_WORD between them and ALPHABET_KW after.
  const Case cases[] = {
      {"a:b", {{PAIR_UPPER, "a"}, {SYMBOL_TEXT, "b"}}},
      {"a: b", {{UPPER_ONLY, "a"}, {SYMBOL_TEXT, "b"}}},
      {"a::b", {{UPPER_ONLY, "a"}, {LOWER_ONLY, "b"}}},
      {"a:b:c", {{PAIR_UPPER, "a"}, {PAIR_UPPER, "b"}, {SYMBOL_TEXT, "c"}}},
      {"::", {{COLON, ""}, {COLON, ""}}},
      {".#.:a", {{PAIR_UPPER, ".#."}, {SYMBOL_TEXT, "a"}}},
      {"0:b", {{ZERO_COLON, ""}, {SYMBOL_TEXT, "b"}}},
      {"?:b", {{QMARK_COLON, ""}, {SYMBOL_TEXT, "b"}}},
      {"=:b", {{EQ_COLON, ""}, {SYMBOL_TEXT, "b"}}},
      {"0: =: ?: :0 := :?", {{ZERO_COLON_ONLY, ""}, {EQ_COLON_ONLY, ""}, {QMARK_COLON_ONLY, ""},
                             {COLON_ZERO, ""}, {COLON_EQ, ""}, {COLON_QMARK, ""}}},
      {"a:0 a:? a:=", {{PAIR_UPPER, "a"}, {ZERO, ""}, {PAIR_UPPER, "a"}, {QMARK, ""}, {PAIR_UPPER, "a"}, {EQ, ""}}},
      {"a:\"q r\"", {{PAIR_UPPER, "a"}, {QUOTED, "q r"}}},
      {"\"x\":b", {{PAIR_UPPER, "x"}, {SYMBOL_TEXT, "b"}}},
      {"a%;b", {{SYMBOL_TEXT, "a;b"}}},
      {"%%a%!", {{SYMBOL_TEXT, "%a!"}}},
      {"a!b", {{SYMBOL_TEXT, "a"}}},
      {"00 0a ?a a? =a a=b .. .# #. .#.a", {{SYMBOL_TEXT, "00"}, {SYMBOL_TEXT, "0a"}, {SYMBOL_TEXT, "?a"},
                                           {SYMBOL_TEXT, "a?"}, {SYMBOL_TEXT, "=a"}, {SYMBOL_TEXT, "a=b"},
                                           {SYMBOL_TEXT, ".."}, {SYMBOL_TEXT, ".#"}, {SYMBOL_TEXT, "#."},
                                           {SYMBOL_TEXT, ".#.a"}}},
      {"0 ? = .#.", {{ZERO, ""}, {QMARK, ""}, {EQ, ""}, {BOUNDARY, ""}}},
      {"Alphabet ALPHABET alphabet aLPHABET Alphabets",
       {{ALPHABET_KW, ""}, {ALPHABET_KW, ""}, {SYMBOL_TEXT, "alphabet"}, {SYMBOL_TEXT, "aLPHABET"},
        {SYMBOL_TEXT, "Alphabets"}}},
      {"where Where WHERE wHere", {{WHERE_KW, ""}, {WHERE_KW, ""}, {WHERE_KW, ""}, {SYMBOL_TEXT, "wHere"}}},
      {"<= => <=> /<= < >", {{LEFT_ARROW, ""}, {RIGHT_ARROW, ""}, {BOTH_ARROW, ""}, {EXCLUDE_ARROW, ""},
                             {LANGLE, ""}, {RANGLE, ""}}},
      {"$ $. $? ^ ^< ^> / \\ ~", {{DOLLAR, ""}, {DOLLAR_DOT, ""}, {DOLLAR_QMARK, ""}, {CARET, ""},
                                  {CARET_LESS, ""}, {CARET_MORE, ""}, {SLASH, ""}, {BACKSLASH, ""},
                                  {TILDE, ""}}},
      {"\"a%\"b\\n\"", {{QUOTED, "a\"b\\n"}}},
      // INFO state: literals, strings, words and comments.
      {"Info '+' '%'' '%a' '' 'ab' End", {{INFO_CHAR, "+"}, {INFO_CHAR, "'"}, {INFO_BAD_CHAR, "'%a'"},
                                          {INFO_BAD_CHAR, "''"}, {INFO_BAD_CHAR, "'ab'"}}},
      {"Info \"a%\"b\" \"open\nEnd", {{INFO_STRING, "a\"b"}, {INFO_BAD_STRING, "\"open"}}},
      {"Info Alphabet ( ) End Alphabet", {{INFO_WORD, "Alphabet"}, {INFO_LPAREN, ""}, {INFO_RPAREN, ""},
                                          {ALPHABET_KW, ""}}},
      {"Info Version VERSION CompoundChar Diacritics End",
       {{VERSION_KW, "Version"}, {VERSION_KW, "VERSION"}, {COMPOUNDCHAR_KW, "CompoundChar"},
        {DIACRITICS_KW, "Diacritics"}}},
      {"Info\n!x\nEnd", {{INFO_WORD, "!x"}}},
      {"Info\n! x\n!x y\nEnd", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(Dump(c.text), c.tokens) << "text: " << c.text;
}

TEST_F(ScannerTest, BytesThatFitNoTokenAreEchoed) {
  std::string echoed;
  // The blanks after \x01 and \x02 also end the hex escapes, which would otherwise take in b and c
  // as digits. The first percent sign does not quote the control byte and the last has nothing to
  // quote, so both are echoed.
  EXPECT_EQ(Dump("a%\x01 b \x02 c%", &echoed), (std::vector<Token>{{SYMBOL_TEXT, "a"}, {SYMBOL_TEXT, "b"},
                                                                      {SYMBOL_TEXT, "c"}}));
  EXPECT_EQ(echoed, "%\x01\x02%");
}

// A file that ends inside an INFO section leaves the next file in the main
// state.
TEST_F(ScannerTest, NextFileStartsInTheMainState) {
  EXPECT_EQ(Dump("Info Version"), (std::vector<Token>{{VERSION_KW, "Version"}}));
  // Had the INFO state stayed on, this would be INFO_WORD with the value Alphabet.
  EXPECT_EQ(Dump("Alphabet"), (std::vector<Token>{{ALPHABET_KW, ""}}));
}

// A token longer than the scanner's first buffer is kept whole.
TEST_F(ScannerTest, LongTokenIsKeptWhole) {
  const std::string symbol(100000, 'x');
  const std::vector<Token> tokens = Dump("a " + symbol + ":" + symbol + " b");
  // Asserted, since the lines below index up to 3. The pair makes two tokens of 100000 bytes, the
  // upper side without its colon.
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[1], (Token{PAIR_UPPER, symbol}));
  EXPECT_EQ(tokens[2], (Token{SYMBOL_TEXT, symbol}));
  EXPECT_EQ(tokens[3], (Token{SYMBOL_TEXT, "b"}));
}

// A comment line of some megabytes is skipped whole; the token after it
// is on line 2.
TEST_F(ScannerTest, LongCommentLineIsSkippedWhole) {
  const std::string comment = "!" + std::string(2 * 1024 * 1024, 'x') + "\n";
  EXPECT_EQ(Dump(comment + "Alphabet"), (std::vector<Token>{{ALPHABET_KW, ""}}));
  // The comment's newline is the one line break in the text, so counting from 1 gives 2.
  EXPECT_EQ(grammar_token_line(), 2);
}

}  // namespace
