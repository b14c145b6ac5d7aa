// The tool-shell library: trimming, the command table, the word cursor of
// the asks, file asks and the history file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/context.h"
#include "core/errors.h"
#include "core/line_editor.h"
#include "tests/formats/temp_dir.h"
#include "lib/shell/tool_shell.h"
#include "library/startup.h"

namespace {

// Drives the tool shell through its global state: the command table, the current line with its
// word cursor, the history and the settings. The fixture starts a shell with four commands before
// each of its tests and releases it afterwards, so a test may add commands or move the cursor
// freely. Tests that use words set a line first, then take the command word, and after that the
// asks read what is left. The menu test needs another layout, so it starts and releases a shell of
// its own.
class ToolShell : public testing::Test {
 protected:
  void SetUp() override {
    initialize_vantle();
    static const TOOL_SHELL_CONFIG config = {"t> ", ".t_history", 4, 17, 1, 0};
    tool_shell_start(&config);
    install_cmd("read-source", 0, 0, 0);
    install_cmd("ab", 1, 1, 0);
    install_cmd("ba", 2, 1, 0);  // the same byte sum: one chain
    install_cmd("quit", 3, 3, 0);
  }
  void TearDown() override { tool_shell_release(); }
};

TEST_F(ToolShell, TrimLineRemovesWhiteSpaceAtBothEnds) {
  const struct {
    const char *in, *out;
  } cases[] = {{"", ""}, {"   ", ""}, {" \t status \r\n", "status"}, {"a  b", "a  b"}, {"\vx\f", "x"}};
  for (const auto &c : cases) {
    std::string line = c.in;
    // The trim works inside the string's own buffer, so line.size() may be out of date afterwards;
    // the check reads c_str() up to the terminator instead.
    trim_line(line.data());
    EXPECT_STREQ(line.c_str(), c.out) << c.in;
  }
}

TEST_F(ToolShell, CommandWordsMatchExactly) {
  EXPECT_EQ(find_cmd("ab")->id, 1);
  // Both names sum to 97 + 98 = 195, so only a comparison of the names within the chain tells id 2
  // from id 1.
  EXPECT_EQ(find_cmd("ba")->id, 2);
  EXPECT_EQ(find_cmd("Quit"), nullptr);
  EXPECT_EQ(find_cmd("read"), nullptr);
  EXPECT_EQ(find_cmd(nullptr), nullptr);
  EXPECT_EQ(find_cmd("\xC3\xA9"), nullptr);  // bytes above 127 lower the sum
  // An equal name takes the new command.
  install_cmd("ab", 2, 1, 1);
  EXPECT_EQ(find_cmd("ab")->subgroup, 1);
  // "ba" was installed with id 2 as well; the lookup by id has to give the command installed
  // later.
  EXPECT_EQ(cmd_by_id(2), find_cmd("ab"));
}

TEST_F(ToolShell, AsksTakeTheWordsOfTheCurrentLine) {
  shell_set_line("read-source  a.fst\tb.fst  ");
  EXPECT_STREQ(shell_next_word(), "read-source");
  EXPECT_STREQ(current_word, "read-source");
  EXPECT_STREQ(shell_next_word(), "a.fst");
  // The blanks before the rest are skipped but those at its end are kept, and the rest counts as
  // taken: the next word is null.
  EXPECT_STREQ(shell_ask_rest(stdin, "Word:"), "b.fst  ");
  EXPECT_EQ(shell_next_word(), nullptr);
  shell_set_line("lookup   two words ");
  shell_next_word();
  EXPECT_STREQ(shell_ask_rest(stdin, "Word:"), "two words ");
  skip_line_words();
  EXPECT_EQ(shell_next_word(), nullptr);
}

TEST_F(ToolShell, FileAsksByMode) {
  // Answers from the line; a file that does not open is no file.
  shell_set_line("x -");
  shell_next_word();
  int standard = -1;
  // "-" stands for a standard stream in the text modes, with standard set to 1 for reading and 2
  // for writing; in "wb" it stays a plain name and standard is 0.
  EXPECT_STREQ(query_file_name("rt", stdin, &standard), "stdin");
  EXPECT_EQ(standard, 1);
  shell_set_line("x -");
  shell_next_word();
  EXPECT_STREQ(query_file_name("w", stdin, &standard), "stdout");
  EXPECT_EQ(standard, 2);
  shell_set_line("x -");
  shell_next_word();
  EXPECT_STREQ(query_file_name("wb", stdin, &standard), "-");
  EXPECT_EQ(standard, 0);
  EXPECT_EQ(query_cancelled, 0);
  testing::internal::CaptureStderr();
  shell_set_line("x");
  shell_next_word();
  EXPECT_EQ(query_fopen("xb", stdin), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("query_fopen: improper mode: x"), std::string::npos);
  EXPECT_EQ(query_cancelled, 1);
  // The settings are global, so the flag is cleared here lest the refused mode carry over into
  // later tests.
  fsm_settings.error_flag = 0;
}

TEST_F(ToolShell, HistoryFileLoadsLongLinesInPiecesAndHoldsFiftyLines) {
  TempDir home("tool_shell");
  std::string text = std::string(1500, 'x') + "\n\n";
  for (int i = 0; i < 55; i++) text += "line" + std::to_string(i) + "\n";
  const std::string path = home.Write(".t_history", text);
  set_history_file_name(path.c_str());
  init_history();
  EXPECT_EQ(read_history_file(), 50);
  EXPECT_EQ(std::string(line_history.lines[0]), std::string(1023, 'x'));
  EXPECT_EQ(std::string(line_history.lines[1]), std::string(477, 'x'));
  // The 1500 x's fill two entries, 1023 + 477, and the empty line takes none. Entries 2 to 49 are
  // then line0 to line47, which makes 50; line48 to line54 find no room.
  EXPECT_STREQ(line_history.lines[49], "line47");
  add_history_line("more");
  EXPECT_EQ(line_history.count, 50);
}

// The other program's layout: the title padded to column 17 and one blank
// more; a line breaks before a name that would pass column 79.
TEST(ToolShellMenu, TitlePaddedLayoutBreaksOnTheRealColumn) {
  initialize_vantle();
  static const TOOL_SHELL_CONFIG config = {"p> ", ".p_history", 9, 17, 0, 0};
  tool_shell_start(&config);
  const char *names[] = {"closed-sigma", "quit-on-fail", "resolve", "time", "trace", "utf8-mode",
                         "intersect", "a-rather-long-command-name", "another-rather-long-command"};
  for (int id = 0; id < 9; id++) install_cmd(names[id], id, 1, id < 6 ? 3 : 1);
  testing::internal::CaptureStdout();
  print_menu_header("Operations");
  print_menu_names("Switches:", 1, 3);
  print_menu_names("Intersection:", 1, 1);
  // The header is 11 + 68 = 79 columns wide. Names start after 18 characters, so the six switches
  // end at column 78 and stay on one line, while the last long name would reach column 85 and
  // moves down, indented by 18.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Operations " + std::string(68, '-') +
                "\n"
                "    Switches:     closed-sigma, quit-on-fail, resolve, time, trace, utf8-mode.\n"
                "    Intersection: intersect, a-rather-long-command-name,\n"
                "                  another-rather-long-command.\n");
  tool_shell_release();
}

}  // namespace
