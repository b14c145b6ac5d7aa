// The command scanner: tokens of every mode from string and file sources,
// the end of input in each mode, sources, and the hand-over of a command
// line to the regular-expression scanner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "compilers/internal/regex_parser.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "tests/formats/temp_dir.h"
#include "tests/tools/interactive/scanner_test_util.h"
#include "tools/interactive/kelvo_state.h"

namespace {

// Drives the command scanner with small texts and compares the tokens, written as strings such as
// "NUMBER:42", with expected lists. Opening a source makes it current and returns the one before
// it, and closing needs both, so nested sources close in reverse order. The mode decides how the
// next characters are read, and some tokens change it: after "set" the scanner expects a variable,
// then its value. Later tests lend the rest of a command line to the regular-expression parser and
// take it back, checking that text, mode and line count survive the trip.
struct ScanCase {
  int mode;
  const char *text;
  Strings tokens;
};

TEST_F(CommandScannerTest, TokensOfEveryMode) {
  // The same character gives different tokens by position. A ';' where a command may start is
  // SEMICOLON, but after "pop stack" it is SEMI. A '#' opens a comment at the start of a line, yet
  // in ";#x;quit" it is UNEXPECTED. In "iffy" the keyword "if" is still split off and the rest
  // refused. A '%' takes the next character literally, so a%;b%%c becomes the word a;b%c, and a
  // quoted "a-zA-Z" is a RANGE while "a-" stays QUOTED. A row may list fewer tokens than its text
  // holds.
  const ScanCase cases[] = {
      // Command words, comments, keywords, separators, line ends.
      {MODE_COMMAND, "# note\n", {"EOL"}},
      {MODE_COMMAND, "! note\n", {"EOL"}},
      {MODE_COMMAND, "# note; print net | x\n", {"EOL"}},
      {MODE_COMMAND, ";#x;quit\n", {"SEMICOLON", "UNEXPECTED"}},
      {MODE_COMMAND, "pop stack;#x;quit\n", {"pop stack", "SEMI"}},
      {MODE_COMMAND, " \t# note\nquit\n", {"EOL", "quit"}},
      {MODE_COMMAND, "print net\r\n", {"print net", "EOL2"}},
      {MODE_COMMAND, "\r\n\r\n", {"EOL", "EOL"}},
      {MODE_COMMAND, "print net;print size\n", {"print net", "SEMI"}},
      {MODE_COMMAND, ";|quit", {"SEMICOLON", "PIPE", "quit"}},
      {MODE_COMMAND, "iffy\n", {"IF:if", "UNEXPECTED"}},
      {MODE_COMMAND, "else\n", {"ELSE:else", "EOL"}},
      {MODE_COMMAND, "endif x\n", {"ENDIF:endif", "UNEXPECTED"}},
      {MODE_COMMAND, "foo bar\n", {"UNEXPECTED", "UNEXPECTED"}},
      {MODE_COMMAND, "PRINT NET\n", {"UNEXPECTED"}},
      {MODE_COMMAND, "print  \tnet x\n", {"print net", "WORD:x", "EOL2"}},
      {MODE_COMMAND, "quit", {"quit"}},
      // Numbers and redirections.
      {MODE_ANY_PARAMETER, "  42 ;", {"NUMBER:42", "SEMI"}},
      {MODE_ANY_PARAMETER, "42x", {"UNEXPECTED"}},
      {MODE_ANY_PARAMETER, "< in.txt\n", {"IN_NAME:in.txt", "EOL2"}},
      {MODE_ANY_PARAMETER, ">out\n", {"OUT_NAME:out", "EOL2"}},
      {MODE_ANY_PARAMETER, "<< ls -l | wc\n", {"COMMAND_TEXT:ls -l | wc", "EOL2"}},
      {MODE_ANY_PARAMETER, "| less\n", {"PIPE", "PIPE"}},
      {MODE_ANY_PARAMETER, "x", {"UNEXPECTED", "UNEXPECTED"}},
      // Words, escapes, quoted texts and ranges.
      {MODE_ATOMI, "ALL all3 12 a%;b%%c \"x y\" \"a-zA-Z\" \"a-\" \"\"\n",
       {"ALL:ALL", "WORD:all3", "NUMBER:12", "WORD:a;b%c", "QUOTED:x y", "RANGE:a-zA-Z", "QUOTED:a-", "QUOTED:",
        "EOL2"}},
      {MODE_ATOMI, "f(x)", {"FUNCTION_NAME:f", "UNEXPECTED"}},
      {MODE_ATOMI, "X >file\n", {"WORD:X", "OUT_NAME:file", "EOL2"}},
      {MODE_ATOMI, "a:b", {"WORD:a", "UNEXPECTED"}},
      {MODE_LIST_ITEMS, "a b:c, NOTHING For ? 7 ) \"a-z\" ;\nquit\n",
       {"WORD:a", "WORD:b", "COLON", "WORD:c", "COMMA", "NOTHING", "FOR", "QUESTION", "DIGIT:7", "RPAREN",
        "RANGE:a-z", "LIST_END", "WORD:quit"}},
      {MODE_LIST_ITEMS, "<a> 77 %# ! comment\n", {"WORD:<a>", "WORD:77", "WORD:#", "EOL2"}},
      {MODE_LIST_ITEMS, "g(", {"FUNCTION_NAME:g", "UNEXPECTED"}},
      {MODE_FUNCTION_BODY, "a %; b;c\nd ;  \nquit\n", {"FUNCTION_BODY:a ; b;c\nd ", "EOL", "quit"}},
      // File names: quoted with a trailing ';', redirections.
      {MODE_IN_FILE, "\"my file\";\n", {"IN_NAME:\"my file\";", "EOL2"}},
      {MODE_IN_FILE, "< a > b\n", {"IN_NAME:a", "OUT_NAME:b", "EOL2"}},
      {MODE_IN_FILE, "<< cat x\n", {"COMMAND_TEXT:cat x", "EOL2"}},
      {MODE_IN_FILE, ";", {"SEMI"}},
      {MODE_OUT_FILE, "> out;\n", {"OUT_NAME:out;", "EOL2"}},
      {MODE_COMMAND_TEXT, "  ls -l ; pwd\n", {"COMMAND_TEXT:ls -l ; pwd", "EOL2"}},
      {MODE_COMMAND_TEXT, "| more\n", {"COMMAND_TEXT:more", "EOL2"}},
      {MODE_IN_LINE_OR_FILE, "cat dog\n", {"LINE:cat dog\n"}},
      {MODE_IN_LINE_OR_FILE, "cat dog ; pop\n", {"LINE:cat dog ", "SEMI"}},
      {MODE_IN_LINE_OR_FILE, " < words\n", {"IN_NAME:words", "EOL2"}},
      {MODE_IN_LINE_OR_FILE, "| x", {"PIPE"}},
      {MODE_READ_LINE, "  some text \r\n", {"LINE:  some text \r\n"}},
      {MODE_READ_LINE, "last", {"LINE:last", "END_MARK"}},
      // Values of variables.
      {MODE_FILENAME, "\"a b\" rest", {"VALUE:\"a b\"", "UNEXPECTED"}},
      {MODE_NRO, "17\n", {"NUMBER:17", "EOL2"}},
      {MODE_NRO, "17x", {"UNEXPECTED"}},
      {MODE_ON_OR_OFF, "ON\n", {"ON", "EOL"}},
      {MODE_ON_OR_OFF, " oN;", {"ON", "EOL"}},
      {MODE_ON_OR_OFF, "OfF\n", {"OFF", "EOL"}},
      {MODE_ON_OR_OFF, "yes\n", {"UNEXPECTED", "UNEXPECTED"}},
      {MODE_ON_OR_OFF, "\nquit", {"UNEXPECTED", "UNEXPECTED"}},
      {MODE_CHAR_ENCODING, "Latin-1 latin1 ISO-8859-1 iso88591 UTF-8 utf8 ascii utf-8x\n",
       {"LATIN1", "LATIN1", "LATIN1", "LATIN1", "UTF8", "UTF8", "WORD:ascii", "WORD:utf-8x", "EOL2"}},
      {MODE_AFTER_VALUE, " \n", {"EOL"}},
      {MODE_VARIABLE, "var verbose ON\n", {"VARIABLE:variable verbose", "ON", "EOL"}},
      {MODE_VARIABLE, "char-enc latin1\n", {"VARIABLE:variable char-encoding", "LATIN1", "EOL2"}},
      {MODE_VARIABLE, "dir /tmp\n", {"VARIABLE:variable directory", "VALUE:/tmp", "EOL2"}},
      {MODE_VARIABLE, "v verbose\n", {"UNEXPECTED"}},
      {MODE_HELP_TOPIC, "regex: union\n", {"HELP_TOPIC:regex: union", "EOL2"}},
      // Lines of a body and their end mark.
      {MODE_BODY_LINE, "abc\r\nEND;  \nquit\n", {"LINE:abc\r\n", "END_MARK", "LINE:quit\n"}},
      {MODE_BODY_LINE, "END;x\n", {"LINE:END;x\n"}},
      // Answers.
      {MODE_YES_NO, "yes\n", {"YES"}},
      {MODE_YES_NO, "N\n", {"NO"}},
      {MODE_YES_NO, "xyz y\n", {"YES"}},
      {MODE_YES_NO, "no thanks", {"NO"}},
      // End of input in each mode (a string source).
      {MODE_COMMAND, "", {"quit", "quit"}},
      {MODE_ANY_PARAMETER, "", {"EOL"}},
      {MODE_ATOMI, "", {"EOL"}},
      {MODE_LIST_ITEMS, "", {"EOL"}},
      {MODE_FUNCTION_BODY, "a b", {"EOL"}},
      {MODE_IN_FILE, "", {"EOL"}},
      {MODE_COMMAND_TEXT, "", {"EOL"}},
      {MODE_IN_LINE_OR_FILE, "", {"EOL"}},
      {MODE_VARIABLE, "", {"EOL"}},
      {MODE_READ_LINE, "", {"END_MARK"}},
      {MODE_BODY_LINE, "", {"END_MARK"}},
      {MODE_ON_OR_OFF, "", {"OFF"}},
      {MODE_AFTER_VALUE, "", {"EOL"}},
      {MODE_YES_NO, "", {"YES"}},
  };
  for (const ScanCase &c : cases) {
    SCOPED_TRACE(std::string(iy_mode_name(c.mode)) + " \"" + c.text + "\"");
    IY_SOURCE *previous = OpenString(c.text);
    ASSERT_NE(previous, nullptr);
    // Set after the source is open and before the first token, so that token is read in the mode
    // under test.
    iy_set_mode(c.mode);
    // Reads exactly as many tokens as the row lists; what follows them in the text is not checked.
    EXPECT_EQ(Tokens(c.tokens.size()), c.tokens);
    // Makes the former source current again, so the next row starts from the same state.
    iy_close_source(previous, &string_source_);
  }
}

TEST_F(CommandScannerTest, LinesContinuedLinesAndUnansweredQuestions) {
  // Each consumed line end counts once, CR LF too.
  IY_SOURCE *previous = OpenString("print net\r\n\r\n# c\nset verbose on; quit\n");
  EXPECT_EQ(Tokens(2), (Strings{"print net", "EOL2"}));
  // The EOL2 token alone does not advance the count. Reading the rest of the line does, which is
  // why the count reaches 1 after the next call.
  EXPECT_EQ(iy_line_number(), 0);
  vantle_free(iy_read_rest_of_line());
  EXPECT_EQ(iy_line_number(), 1);
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(Tokens(2), (Strings{"EOL", "EOL"}));
  // The empty CR LF line and the comment line add one apiece, from 1 to 3.
  EXPECT_EQ(iy_line_number(), 3);
  EXPECT_EQ(Tokens(3), (Strings{"set", "VARIABLE:variable verbose", "ON"}));
  // A ';' with more on its line continues the line (no prompt next).
  EXPECT_EQ(Tokens(1), Strings{"EOL"});
  EXPECT_EQ(iy_state.continued_line, 1);
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(Tokens(1), Strings{"quit"});
  iy_close_source(previous, &string_source_);

  // A ';' at the end of its line does not.
  iy_state.continued_line = 0;
  previous = OpenString(";  \n");
  iy_set_mode(MODE_AFTER_VALUE);
  EXPECT_EQ(Tokens(1), Strings{"EOL"});
  EXPECT_EQ(iy_state.continued_line, 0);
  iy_close_source(previous, &string_source_);

  // Empty answers are asked again twice, then taken as no.
  testing::internal::CaptureStdout();
  // The first two empty lines bring the question back, the third is taken as no, and "yes" stays
  // unread for the second question below.
  previous = OpenString("\n\n\nyes\n");
  iy_set_mode(MODE_YES_NO);
  EXPECT_EQ(Tokens(1), Strings{"NO"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please answer yes or no> Please answer yes or no> ");
  iy_set_mode(MODE_YES_NO);
  EXPECT_EQ(Tokens(1), Strings{"YES"});
  iy_close_source(previous, &string_source_);
}

TEST_F(CommandScannerTest, ConsoleEndOfInputAndItsEcho) {
  // The base source reading standard input (here a file standing in for
  // it): the end of input in COMMAND mode is TK_EOF_COMMAND, with a line
  // end echoed while prompting.
  TempDir temp("command_scanner");
  std::string path = temp.Write("console", "print net\n");
  FILE *file = fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(iy_restart_base_source(file, nullptr), TK_TEXT_FILE);
  EXPECT_EQ(Tokens(1), Strings{"print net"});
  // Takes the line end after "print net", so the next token is met at the end of the input.
  vantle_free(iy_read_rest_of_line());
  // Raises console_input_level to 1. The line end checked below is echoed in this state, and the
  // matching call with 0 brings the level back down.
  iy_set_console_prompting(1);
  EXPECT_EQ(console_input_level, 1);
  testing::internal::CaptureStdout();
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(Tokens(1), Strings{"EOF_COMMAND"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  EXPECT_EQ(iy_state.end_of_input, 1);
  iy_set_console_prompting(0);
  EXPECT_EQ(console_input_level, 0);
  // The scanner is released before the FILE it reads from is closed.
  iy_release_scanner();
  fclose(file);
}

TEST_F(CommandScannerTest, FileNamesAreKeptWholeInTwoBuffers) {
  // Together with the short name before it, a name of 3000 characters shows that neither is cut
  // and that reading the second leaves the first intact.
  std::string long_name(3000, 'n');
  std::string text("\"my file\"; ");
  text += long_name;
  text += ";\n";
  IY_SOURCE *previous = OpenString(text);
  iy_set_mode(MODE_IN_FILE);
  EXPECT_EQ(Tokens(1), Strings{"IN_NAME:\"my file\";"});
  const char *first = iy_file_name();
  // The token still holds the quotes and the ';', and iy_file_name returns the name without them.
  EXPECT_STREQ(first, "my file");
  iy_set_mode(MODE_OUT_NAME);
  EXPECT_EQ(interface_lex(), TK_OUT_NAME);
  const char *second = iy_file_name();
  EXPECT_EQ(std::string(second), long_name);
  // Two names can be held at once, such as an input and an output. The pointers are not freed
  // here, and nothing in this test promises that the first survives a third call.
  EXPECT_STREQ(first, "my file");  // the other buffer
  iy_close_source(previous, &string_source_);
}

TEST_F(CommandScannerTest, RestOfLineBodyLinesAndAliasArguments) {
  IY_SOURCE *previous = OpenString("echo  \t hello world \t\r\nline one\nEND;\nfoo \"a b\" c; rest\nx\n");
  EXPECT_EQ(Tokens(1), Strings{"echo"});
  char *rest = iy_read_rest_of_line();
  // The blanks before the text and the blank, tab and CR after it are gone. The caller frees the
  // result.
  EXPECT_STREQ(rest, "hello world");
  vantle_free(rest);
  char *line = iy_read_body_line();
  EXPECT_STREQ(line, "line one");
  vantle_free(line);
  // Null stands for the END; line, so a body is read until null comes back.
  EXPECT_EQ(iy_read_body_line(), nullptr);
  char *args[10];
  iy_set_mode(MODE_COMMAND);
  // "foo" is not a command word, so the scanner refuses it, yet it is still there to become
  // args[1] below.
  EXPECT_EQ(interface_lex(), TK_UNEXPECTED);  // an alias name and its arguments
  // At most two words are kept. The 6 equals the lengths of foo and a b added together, without
  // the quotes, just as the 4 further down is the length of rest.
  EXPECT_EQ(iy_read_alias_arguments(args, 2), 6);
  EXPECT_STREQ(args[1], "foo");
  EXPECT_STREQ(args[2], "a b");
  // Slot 0 holds what is left after the words, up to but not including the ';', with its leading
  // blank.
  EXPECT_STREQ(args[0], " c");
  // Frees all ten slots, so the call has to set the ones that received no word as well.
  for (char *arg : args) vantle_free(arg);
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(Tokens(1), Strings{"SEMICOLON"});
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(interface_lex(), TK_UNEXPECTED);
  EXPECT_EQ(iy_read_alias_arguments(args, 3), 4);  // "rest" and no more words
  EXPECT_STREQ(args[1], "rest");
  EXPECT_EQ(args[2], nullptr);
  // With no ';' on this line, the remainder in slot 0 is the line end itself.
  EXPECT_STREQ(args[0], "\n");
  for (char *arg : args) vantle_free(arg);
  iy_close_source(previous, &string_source_);
}

TEST_F(CommandScannerTest, AStringSourceHasRoomForPushBack) {
  IY_SOURCE *previous = OpenString("net\n");
  // Pushed back one character at a time, the last one is read first, so the reversed " tnirp" puts
  // "print " in front of "net". That takes six places before the first byte of the string.
  for (char c : std::string(" tnirp")) iy_unput(c);
  EXPECT_EQ(Tokens(1), Strings{"print net"});
  iy_close_source(previous, &string_source_);
}

// Adds a temporary directory and a file source to the scanner fixture. The source is a member, so
// it outlives OpenFile and can stay current until the test closes it.
class CommandFileTest : public CommandScannerTest {
 protected:
  TempDir temp_{"command_scanner"};
  IY_SOURCE file_source_;

  // Returns the source that was current before, which iy_close_source needs later, or null when
  // the file is refused.
  IY_SOURCE *OpenFile(const std::string &name, const std::string &bytes) {
    std::string path = temp_.Write(name, bytes);
    IY_REQUEST request = {path.c_str(), nullptr, IY_SOURCE_FILE};
    return iy_open_source(&file_source_, &request);
  }
};

TEST_F(CommandFileTest, AByteOrderMarkIsConsumedAndAControlByteRefused) {
  IY_SOURCE *base = iy_state.current_source;
  // The empty mark is the plain case. After the other three the text is still single bytes, so
  // just the mark itself is skipped.
  for (std::string mark : {"\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE", ""}) {
    IY_SOURCE *previous = OpenFile("bom.script", mark + "print net\n");
    ASSERT_EQ(previous, base);
    EXPECT_EQ(iy_state.current_source, &file_source_);
    EXPECT_EQ(Tokens(1), Strings{"print net"});
    iy_close_source(previous, &file_source_);
  }
  for (std::string first : {"\x01", "\x1F", "\x7F", "\x02"}) {
    // Emptied for each file, so the comparison below sees the warnings of this one opening.
    warnings_seen.clear();
    EXPECT_EQ(OpenFile("bin.script", first + "print net\n"), nullptr);
    // A refused file leaves the current source as it was, so there is nothing to close.
    EXPECT_EQ(iy_state.current_source, base);
    std::string expected("The file ");
    expected += temp_.path();
    expected += "/bin.script is probably in a binary format.";
    EXPECT_EQ(warnings_seen, Strings{expected});
  }
  // Tab, line ends and 03 are text.
  IY_SOURCE *previous = OpenFile("text.script", "\tquit\n");
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(Tokens(1), Strings{"quit"});
  iy_close_source(previous, &file_source_);
  // At the end of a file, COMMAND mode gives the quit token.
  previous = OpenFile("empty.script", "");
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(Tokens(2), (Strings{"quit", "quit"}));
  iy_close_source(previous, &file_source_);
  // A file that cannot be opened.
  testing::internal::CaptureStderr();
  IY_REQUEST missing = {"/nonexistent/x.script", nullptr, IY_SOURCE_FILE};
  EXPECT_EQ(iy_open_source(&file_source_, &missing), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "*** Error: '/nonexistent/x.script' cannot be opened.\n");
}

TEST_F(CommandFileTest, ClosingTellsTheFileWhenVerboseAndSourcesNest) {
  IY_SOURCE *base = iy_state.current_source;
  IY_SOURCE *previous = OpenFile("outer.script", "print net\n");
  IY_SOURCE inner;
  IY_REQUEST request = {"quit\n", nullptr, IY_SOURCE_STRING};
  // The returned source is the outer file, not the base, because the file was current when the
  // string was opened.
  EXPECT_EQ(iy_open_source(&inner, &request), &file_source_);
  EXPECT_EQ(Tokens(1), Strings{"quit"});
  // The inner source closes first and names the file as the one to return to. The outer text was
  // not touched meanwhile, so "print net" is still its first token.
  iy_close_source(&file_source_, &inner);
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(Tokens(1), Strings{"print net"});
  // Raised after the inner source is closed, so the captured output holds the closing line of the
  // outer file alone.
  fsm_settings.verbose = 1;
  testing::internal::CaptureStdout();
  iy_close_source(previous, &file_source_);
  std::string closing("Closing file ");
  closing += temp_.path();
  closing += "/outer.script...\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), closing);
  EXPECT_EQ(iy_state.current_source, base);
  // A pipe source reads a command's output.
  IY_SOURCE pipe_source;
  IY_REQUEST pipe_request = {"echo print size", nullptr, IY_SOURCE_PIPE};
  previous = iy_open_source(&pipe_source, &pipe_request);
  ASSERT_EQ(previous, base);
  EXPECT_EQ(Tokens(1), Strings{"print size"});
  // Lowered before the pipe is closed, so that closing runs with verbose off.
  fsm_settings.verbose = 0;
  iy_close_source(previous, &pipe_source);
}

// The hand-over as a command with an expression does it: lend, parse one
// expression, take back.
NETWORK *CompileLentExpression() {
  regex_single_expression = 1;
  iy_lend_line_to_regex();
  int parsed = regex_parse();
  regex_single_expression = 0;
  NETWORK *net = regex_result;
  // Cleared once the pointer is copied, so the network has one owner, the caller.
  regex_result = nullptr;
  iy_take_back_line();
  EXPECT_EQ(parsed, 1);
  return net;
}

TEST_F(CommandFileTest, HandOverFromAFileLeavesTheRestWithTheRightLine) {
  // The first expression ends within its line and is followed by a command there; the second runs
  // over a line end before its ';'.
  IY_SOURCE *previous = OpenFile("h.script", "regex a b;print net\nregex c\nd;print size\nquit\n");
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(Tokens(1), Strings{"read regex"});
  NETWORK *net = CompileLentExpression();
  ASSERT_NE(net, nullptr);
  free_network(net);
  // Taking the line back also restores COMMAND mode, so the next word can be read without setting
  // it.
  EXPECT_EQ(iy_mode(), MODE_COMMAND);
  EXPECT_EQ(Tokens(2), (Strings{"print net", "EOL2"}));
  vantle_free(iy_read_rest_of_line());
  EXPECT_EQ(iy_line_number(), 1);
  // An expression over two lines: the line count follows it.
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(Tokens(1), Strings{"read regex"});
  net = CompileLentExpression();
  ASSERT_NE(net, nullptr);
  free_network(net);
  // The line end between c and d adds one to the count of 1. The rest of the "print size" line
  // then brings it to 3.
  EXPECT_EQ(iy_line_number(), 2);
  EXPECT_EQ(Tokens(1), Strings{"print size"});
  vantle_free(iy_read_rest_of_line());
  EXPECT_EQ(iy_line_number(), 3);
  iy_set_mode(MODE_COMMAND);
  EXPECT_EQ(Tokens(1), Strings{"quit"});
  iy_close_source(previous, &file_source_);
}

TEST_F(CommandFileTest, ALongRestOfLineComesBackWhole) {
  // 102400 characters after the ';' must all pass from the parser back to the scanner, for a file
  // and for a string source alike.
  const std::string tail(100 * 1024, 'x');
  for (int kind : {IY_SOURCE_FILE, IY_SOURCE_STRING}) {
    SCOPED_TRACE(kind);
    std::string text("regex a;echo ");
    text += tail;
    text += "\nquit\n";
    IY_SOURCE *previous = kind == IY_SOURCE_FILE ? OpenFile("long.script", text) : OpenString(text);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(Tokens(1), Strings{"read regex"});
    NETWORK *net = CompileLentExpression();
    ASSERT_NE(net, nullptr);
    free_network(net);
    EXPECT_EQ(Tokens(1), Strings{"echo"});
    char *rest = iy_read_rest_of_line();
    ASSERT_NE(rest, nullptr);
    // Compared by length first, so a cut text shows up as a number before the full comparison.
    EXPECT_EQ(strlen(rest), tail.size());
    EXPECT_EQ(std::string(rest), tail);
    vantle_free(rest);
    iy_set_mode(MODE_COMMAND);
    EXPECT_EQ(Tokens(1), Strings{"quit"});
    iy_close_source(previous, kind == IY_SOURCE_FILE ? &file_source_ : &string_source_);
  }
}

// A comment line of some megabytes is skipped whole, as one line end, and
// the command on the next line is read.
TEST_F(CommandFileTest, ALongCommentLineIsSkippedWhole) {
  for (char mark : {'#', '!'}) {
    SCOPED_TRACE(mark);
    std::string text(1, mark);
    // Two mebibytes in one line, which must come out as a single EOL and count as one line.
    text.append(2 * 1024 * 1024, 'x');
    text += "\nprint net\n";
    IY_SOURCE *previous = OpenFile("comment.script", text);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(Tokens(2), (Strings{"EOL", "print net"}));
    EXPECT_EQ(iy_line_number(), 1);
    iy_close_source(previous, &file_source_);
  }
}

TEST_F(CommandScannerTest, HandOverOfAnOptionEString) {
  // Set before the string is opened and cleared after it is closed, so the whole hand-over runs in
  // this state.
  iy_state.running_e = 1;
  IY_SOURCE *previous = OpenString("regex a b;print net\n");
  EXPECT_EQ(Tokens(1), Strings{"read regex"});
  NETWORK *net = CompileLentExpression();
  ASSERT_NE(net, nullptr);
  // Two arcs, one for a and one for b: the expression ended at its ';' and took in nothing of
  // "print net".
  EXPECT_EQ(net->num_arcs, 2);
  free_network(net);
  EXPECT_EQ(Tokens(1), Strings{"print net"});
  iy_close_source(previous, &string_source_);
  iy_state.running_e = 0;
  // With the string closed, the regex scanner must be back on its console source. A null source
  // gives -1, so it fails the comparison and is not dereferenced.
  EXPECT_EQ(regex_current_source != nullptr ? regex_current_source->kind : -1, RE_SOURCE_CONSOLE);
}

TEST_F(CommandScannerTest, NewMultiCharacterSymbolsRaiseTheFlagThatTheTakeBackClears) {
  clear_new_symbols_flag();
  // The '%' makes the plus signs literal, so the second expression holds one symbol of several
  // characters, +Tag+, besides the single b.
  IY_SOURCE *previous = OpenString("regex a;regex %+Tag%+ b;quit\n");
  EXPECT_EQ(Tokens(1), Strings{"read regex"});
  NETWORK *net = CompileLentExpression();
  free_network(net);
  EXPECT_EQ(new_symbols_flag_p(), 0);  // single characters only
  EXPECT_EQ(Tokens(1), Strings{"read regex"});
  // The steps of CompileLentExpression are written out here because the flag has to be read
  // between the parse and the take-back that clears it.
  regex_single_expression = 1;
  iy_lend_line_to_regex();
  EXPECT_EQ(regex_parse(), 1);
  EXPECT_EQ(new_symbols_flag_p(), 1);
  free_network(regex_result);
  regex_result = nullptr;
  iy_take_back_line();
  regex_single_expression = 0;
  EXPECT_EQ(new_symbols_flag_p(), 0);
  EXPECT_EQ(Tokens(1), Strings{"quit"});
  iy_close_source(previous, &string_source_);
}

}  // namespace
