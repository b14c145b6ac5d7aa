// kelvo's scanner and kelvo itself at a terminal: the probe
// tests/tools/command_scanner_probe.cc and the program run on a
// pseudo-terminal (forkpty). Reads block with generous deadlines that only
// guard against a hung child; nothing is timed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/formats/temp_dir.h"
#include "tests/tools/pty_terminal.h"

namespace {

using vantle_test::Terminal;

TEST(CommandScannerAtATerminal, TheRestOfATypedLineAfterAnExpressionIsDropped) {
  TempDir home("kelvo_terminal");
  Terminal terminal;
  terminal.Start({COMMAND_SCANNER_PROBE}, home.path());
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("regex a b;print net\r");
  ASSERT_TRUE(terminal.Expect("token: read regex"));
  ASSERT_TRUE(terminal.Expect("net: 2 arcs"));
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("print size\r");
  ASSERT_TRUE(terminal.Expect("token: "));
  ASSERT_TRUE(terminal.Expect("print size"));
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("end"));
  EXPECT_EQ(terminal.Finish(), 0);
  // "print net" was never seen.
  EXPECT_EQ(terminal.Rest().find("print net"), std::string::npos);
}

TEST(CommandScannerAtATerminal, ThroughAPipeTheRestOfTheLineIsRead) {
  std::string command = std::string("printf 'regex a b;print net\\nquit\\n' | ") + COMMAND_SCANNER_PROBE;
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out, "token: read regex\nnet: 2 arcs\ntoken: print net\nend\n");
}

// A -f script that cannot be run fails the program also when standard
// input is a terminal (there the error does not end the process itself).
TEST(KelvoAtATerminal, AnUnusableScriptEndsWithStatusOne) {
  TempDir dir("kelvo_terminal");
  dir.Write("bin.script", std::string("ab\0\0\0\0", 6));
  dir.Write("ctl.script", "\x01print net\n");
  struct Case {
    const char *script;
    const char *message;
  };
  for (Case c : {Case{"missing.script", "'missing.script' cannot be opened."},
                 Case{"bin.script", "'bin.script' appears to be a binary file."},
                 Case{"ctl.script", "The file ctl.script is probably in a binary format."}}) {
    SCOPED_TRACE(c.script);
    Terminal terminal;
    terminal.Start({KELVO, "-f", c.script}, dir.path());
    ASSERT_TRUE(terminal.Expect(c.message));
    EXPECT_EQ(terminal.Finish(), 1);
  }
  // A script that runs ends with status 0, and no banner is shown.
  dir.Write("ok.script", "\xEF\xBB\xBF" "echo x\n");
  Terminal terminal;
  terminal.Start({KELVO, "-f", "ok.script"}, dir.path());
  ASSERT_TRUE(terminal.Expect("bye."));
  EXPECT_EQ(terminal.Finish(), 0);
}

TEST(KelvoAtATerminal, TheBannerAndThePromptWhenInteractive) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO}, dir.path());
  ASSERT_TRUE(terminal.Expect("kelvo 2.15.7 (core 2.25.11)\r\nCopyright \xC2\xA9 "));
  ASSERT_TRUE(terminal.Expect(" by Quorvane.\r\n"));
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("bye."));
  EXPECT_EQ(terminal.Finish(), 0);
}

TEST(KelvoAtATerminal, TheBannerSignIsOneByteAfterLatin1) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO, "-latin1"}, dir.path());
  ASSERT_TRUE(terminal.Expect("Copyright \xA9 "));
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("bye."));
  EXPECT_EQ(terminal.Finish(), 0);
}

// A bad command is reported and the prompt comes back; the rest of a ';'
// line runs without a prompt; after an expression the rest of the typed
// line is dropped.
TEST(KelvoAtATerminal, FailedCommandsAndContinuedLines) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO}, dir.path());
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("foo\r");
  ASSERT_TRUE(terminal.Expect("command 'foo' not found"));
  ASSERT_TRUE(terminal.Expect("Error - command not executed"));
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("show verbose;show minimal\r");
  ASSERT_TRUE(terminal.Expect("variable verbose = ON\r\nvariable minimal = ON\r\nkelvo[0]: "));
  terminal.Send("regex a b;echo dropped\r");
  ASSERT_TRUE(terminal.Expect("3 states, 2 arcs, 1 path."));
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("echo seen\r");
  ASSERT_TRUE(terminal.Expect("seen"));
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("bye."));
  EXPECT_EQ(terminal.Finish(), 0);
  EXPECT_EQ(terminal.Rest().find("dropped"), std::string::npos);
}

// A command that fails on a syntax error drops only what is left of its
// own line: the next line typed gets its prompt and runs. Lines pasted at
// once (the second arrives while the editor still holds the terminal) are
// read as typed.
TEST(KelvoAtATerminal, ASyntaxErrorLeavesTheNextLineAlone) {
  struct Case {
    std::vector<std::string> lines;
    const char *warning;
    bool pasted = false;
  };
  const Case cases[] = {
      {{"regex a ] b;"}, "Input contains 1 or more errors"},
      {{"regex a | ;"}, "Input contains 1 or more errors"},
      {{"regex a |", "b ] ;"}, "Input contains 1 or more errors"},
      {{"regex a |", "b ] ;"}, "Input contains 1 or more errors", true},
      {{"define X a | ;"}, "Cannot define X."},
      {{"set verbose"}, "variable verbose == ON|OFF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines[0]);
    TempDir dir("kelvo_terminal");
    Terminal terminal;
    terminal.Start({KELVO, "-q"}, dir.path());
    ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
    std::string typed;
    for (const std::string &line : c.lines) typed += line + "\r";
    if (c.pasted) terminal.Send(typed);
    for (const std::string &line : c.lines) {
      if (!c.pasted) terminal.Send(line + "\r");
      ASSERT_TRUE(terminal.Expect(line + "\r\n"));
    }
    ASSERT_TRUE(terminal.Expect(c.warning));
    ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
    terminal.Send("echo one\r");
    ASSERT_TRUE(terminal.Expect("echo one\r\none\r\nkelvo[0]: "));
    terminal.Send("echo two\r");
    ASSERT_TRUE(terminal.Expect("echo two\r\ntwo\r\nkelvo[0]: "));
    terminal.Send("quit\r");
    EXPECT_EQ(terminal.Finish(), 0);
  }
}

// End of input typed on a continuation line abandons the expression with
// its warnings; nothing more is read for it, so the next line typed runs.
TEST(KelvoAtATerminal, EndOfInputOnAContinuationLineAbandonsTheExpression) {
  struct Case {
    std::vector<std::string> lines;
    const char *last_warning;
  };
  const Case cases[] = {
      {{"regex a |"}, "Input contains 1 or more errors"},
      {{"define X a |"}, "Cannot define X."},
      {{"regex", "a |"}, "Input contains 1 or more errors"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines.back());
    TempDir dir("kelvo_terminal");
    Terminal terminal;
    terminal.Start({KELVO, "-q"}, dir.path());
    ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
    for (const std::string &line : c.lines) {
      ASSERT_TRUE(terminal.AwaitKeyRead());
      terminal.Send(line + "\r");
      ASSERT_TRUE(terminal.Expect(line + "\r\n"));
    }
    ASSERT_TRUE(terminal.AwaitKeyRead());
    terminal.Send("\x03");
    ASSERT_TRUE(terminal.Expect("missing semicolon"));
    ASSERT_TRUE(terminal.Expect(c.last_warning));
    ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
    terminal.Send("echo one\r");
    ASSERT_TRUE(terminal.Expect("echo one\r\none\r\nkelvo[0]: "));
    terminal.Send("quit\r");
    EXPECT_EQ(terminal.Finish(), 0);
  }
}

// A pipe whose reader stops early ends that output; the session goes on
// with its stack.
TEST(KelvoAtATerminal, APipeClosedEarlyLeavesTheSessionAlive) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO, "-q"}, dir.path());
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("regex [a|b]^18;\r");
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("print words | head -2\r");
  ASSERT_TRUE(terminal.Expect("bbbbbbbbbbbbbbbbbb\r\nbbbbbbbbbbbbbbbbba\r\n"));
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("echo after\r");
  ASSERT_TRUE(terminal.Expect("after\r\nkelvo[1]: "));
  terminal.Send("quit\r");
  EXPECT_EQ(terminal.Finish(), 0);
}

// "read text" at the console prints its instructions, reads the typed
// words up to the end of input, and the console goes on.
TEST(KelvoAtATerminal, ReadTextFromTheConsole) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO, "-q"}, dir.path());
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("read text\r");
  ASSERT_TRUE(terminal.Expect("\tOne word per line. Use ^D to terminate input.\r\n"));
  terminal.Send("cat\rdog\r\x04");
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("print words\r");
  ASSERT_TRUE(terminal.Expect("dog\r\ncat\r\nkelvo[1]: "));
  terminal.Send("quit\r");
  EXPECT_EQ(terminal.Finish(), 0);
}

// End of input (Ctrl-C in the line editor) asks before leaving: three
// empty answers go on, "yes" ends.
TEST(KelvoAtATerminal, EndOfInputAsksBeforeLeaving) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO}, dir.path());
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("\x03");
  ASSERT_TRUE(terminal.Expect("Do you really want to exit? (yes/no) : "));
  terminal.Send("\r");
  terminal.Send("\r");
  terminal.Send("\r");
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("\x03");
  ASSERT_TRUE(terminal.Expect("Do you really want to exit? (yes/no) : "));
  terminal.Send("yes\r");
  ASSERT_TRUE(terminal.Expect("bye."));
  EXPECT_EQ(terminal.Finish(), 0);
}

// At the console an alias body is typed after "alias> " prompts, and
// property lines after "Use ^D to terminate input." up to the end of
// input, after which the prompt comes back.
TEST(KelvoAtATerminal, AliasBodiesAndPropertyLinesAreTyped) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO}, dir.path());
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("alias two\r");
  ASSERT_TRUE(terminal.Expect("alias> "));
  terminal.Send("echo one\r");
  ASSERT_TRUE(terminal.Expect("alias> "));
  terminal.Send("echo two\r");
  ASSERT_TRUE(terminal.Expect("alias> "));
  terminal.Send("END;\r");
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("two\r");
  ASSERT_TRUE(terminal.Expect("one\r\ntwo \r\n"));
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  terminal.Send("regex a;\r");
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("add properties\r");
  ASSERT_TRUE(terminal.Expect("Use ^D to terminate input.\r\n"));
  terminal.Send("K: 1\r");
  terminal.Send("\x04");
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("write properties\r");
  ASSERT_TRUE(terminal.Expect("K: 1\r\n"));
  ASSERT_TRUE(terminal.Expect("kelvo[1]: "));
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("bye."));
  EXPECT_EQ(terminal.Finish(), 0);
}

// The inspector and the property editor take typed lines at a terminal,
// blanks inside an answer included, and give the prompt back.
TEST(KelvoAtATerminal, TheInspectorAndThePropertyEditorReadTypedLines) {
  TempDir dir("kelvo_terminal");
  Terminal terminal;
  terminal.Start({KELVO, "-q"}, dir.path());
  ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
  struct Step {
    const char *typed;
    const char *shown;
  };
  const Step steps[] = {
      {"regex a b;\r", "kelvo[1]: "},
      {"inspect net\r", "Inspect: "},
      {"1\r", "a --> Level 2\r\nArcs: 1. b"},
      {"0\r", "kelvo[1]: "},
      {"edit properties\r", "Prop-edit (0-4) [exit]: "},
      {"1\r", "Type name of new property [cancel]: "},
      {"N\r", "[string]: "},
      {"\r", "Type string value: "},
      {"x y\r", "Done!"},
      {"4\r", "Number of property to print [cancel]: "},
      {"2\r", "N: \"x y\""},
      {"\r", "kelvo[1]: "},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.typed);
    terminal.Send(step.typed);
    ASSERT_TRUE(terminal.Expect(step.shown));
  }
  terminal.Send("quit\r");
  EXPECT_EQ(terminal.Finish(), 0);
}

}  // namespace
