// A rule file typed at a terminal: every line is read through the line
// editor with the prompt "pellar>" and kept in its history, and reaches
// the scanner whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/formats/temp_dir.h"
#include "tests/tools/pty_terminal.h"

namespace {

using vantle_test::Terminal;

TEST(RuleFileAtATerminal, EveryLineIsPromptedAndKept) {
  TempDir home("twol_terminal");
  Terminal terminal;
  terminal.Start({TWOL_PROBE, "--history"}, home.path());
  for (const char *line : {"Alphabet a b ;", "Rules", "\"r\" a <= _ b ;"}) {
    ASSERT_TRUE(terminal.Expect("pellar>"));
    terminal.Send(std::string(line) + "\r");
  }
  ASSERT_TRUE(terminal.Expect("pellar>"));
  terminal.Send("\x03");  // abandons the line: the end of the input
  ASSERT_TRUE(terminal.Expect("result 0, parse failed 0, status 1"));
  ASSERT_TRUE(terminal.Expect("history: Alphabet a b ;"));
  ASSERT_TRUE(terminal.Expect("history: Rules"));
  ASSERT_TRUE(terminal.Expect("history: \"r\" a <= _ b ;"));
  EXPECT_EQ(terminal.Finish(), 0);
}

// A run of blank lines is one token: the lines typed while it grows come
// when the scanner's buffer has less room than a line, and each is still
// taken whole.
TEST(RuleFileAtATerminal, ALineLongerThanTheRoomLeftInTheScannerBufferIsReadWhole) {
  TempDir home("twol_terminal");
  Terminal terminal;
  terminal.Start({TWOL_PROBE}, home.path());
  std::vector<std::string> lines = {"Alphabet a b ;", "Rules", "\"r\" a <= _"};
  // The sixteenth line of blanks leaves the 16 KB buffer less room than
  // the seventeenth line, which ends the rule.
  for (int i = 0; i < 17; i++) lines.push_back(std::string(1000, ' ') + (i == 16 ? "b ;" : ""));
  for (const std::string &line : lines) {
    ASSERT_TRUE(terminal.Expect("pellar>"));
    ASSERT_TRUE(terminal.AwaitKeyRead());
    terminal.Send(line + "\r");
  }
  ASSERT_TRUE(terminal.Expect("pellar>"));
  terminal.Send("\x03");
  ASSERT_TRUE(terminal.Expect("result 0, parse failed 0, status 1"));
  EXPECT_EQ(terminal.Finish(), 0);
}

}  // namespace
