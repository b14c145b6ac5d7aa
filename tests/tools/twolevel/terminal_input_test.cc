// A rule file typed at a terminal: every line is read through the line
// editor with the prompt "pellar>" and kept in its history.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
