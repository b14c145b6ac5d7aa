// dovric at a terminal: the history file, command words and completion of
// command names, through a pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/formats/temp_dir.h"
#include "tests/tools/pty_terminal.h"

namespace {

using vantle_test::Terminal;

std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DovricAtATerminal, TheHistoryFileHoldsTheTypedLinesAndOnlyItsOwnerMayReadIt) {
  TempDir home("dovric_terminal");
  Terminal terminal;
  terminal.Start({DOVRIC, "-q"}, home.path());
  ASSERT_TRUE(terminal.Expect("dovric> "));
  terminal.Send("status\r");
  ASSERT_TRUE(terminal.Expect("completion=ON"));
  ASSERT_TRUE(terminal.Expect("dovric> "));
  // An empty line is dropped and not kept.
  terminal.Send("   \r");
  ASSERT_TRUE(terminal.Expect("dovric> "));
  // Command words are matched exactly: Quit is no command.
  terminal.Send("Quit\r");
  ASSERT_TRUE(terminal.Expect("'Quit' is not an operation.  Type '?' for list."));
  ASSERT_TRUE(terminal.Expect("dovric> "));
  terminal.Send("quit\r");
  EXPECT_EQ(terminal.Finish(), 0);
  const std::string history = home.path() + "/.dovric_history";
  EXPECT_EQ(file_text(history), "status\nQuit\nquit\n");
  struct stat info;
  ASSERT_EQ(stat(history.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The next session starts with those lines: Up recalls the last.
  Terminal again;
  again.Start({DOVRIC, "-q"}, home.path());
  ASSERT_TRUE(again.Expect("dovric> "));
  again.Send("history\r");
  ASSERT_TRUE(again.Expect("0: status\r\n1: Quit\r\n2: quit\r\n3: history\r\n"));
  again.Send("quit\r");
  EXPECT_EQ(again.Finish(), 0);
}

// ~/.dovric_history a symbolic link to a long file elsewhere: the session
// reads the first 50 lines through it, and at quit the link is replaced by
// a file of its own (mode 0600), the file elsewhere left whole.
TEST(DovricAtATerminal, AHistoryLinkIsReplacedNeverWrittenThrough) {
  TempDir home("dovric_terminal");
  std::string long_history, first_lines;
  for (int i = 0; i < 5000; i++) {
    const std::string line = "status " + std::to_string(i) + "\n";
    long_history += line;
    if (i < 50) first_lines += line;
  }
  ASSERT_EQ(mkdir((home.path() + "/elsewhere").c_str(), 0700), 0);
  const std::string target = home.Write("elsewhere/history", long_history);
  const std::string history = home.path() + "/.dovric_history";
  ASSERT_EQ(symlink(target.c_str(), history.c_str()), 0);
  Terminal terminal;
  terminal.Start({DOVRIC, "-q"}, home.path());
  ASSERT_TRUE(terminal.Expect("dovric> "));
  terminal.Send("quit\r");
  EXPECT_EQ(terminal.Finish(), 0);
  EXPECT_EQ(file_text(target), long_history);
  struct stat info;
  ASSERT_EQ(lstat(history.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(file_text(history), first_lines);
  // Nothing else is left beside it.
  int entries = 0;
  for (const auto &entry : std::filesystem::directory_iterator(home.path())) {
    (void)entry;
    entries++;
  }
  EXPECT_EQ(entries, 2);
}

// A history file that is there but could not be read is reported once, on
// a line of its own, and left as it is at quit: a directory, a file with a NUL byte, a file its
// owner may not read (not for root, who reads it anyway).
TEST(DovricAtATerminal, AHistoryFileThatCouldNotBeReadIsLeftAsItIs) {
  struct Case {
    const char *name;
    const char *cause;
  };
  const Case cases[] = {{"directory", "Is a directory"}, {"nul", "not a text file"}, {"mode 000", "Permission denied"}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const std::string kind = test.name;
    if (kind == "mode 000" && geteuid() == 0) continue;
    TempDir home("dovric_terminal");
    const std::string history = home.path() + "/.dovric_history";
    const std::string bytes = kind == "nul" ? std::string("status\n\0\x80\nlabels\n", 17) : "status\n";
    if (kind == "directory") {
      ASSERT_EQ(mkdir(history.c_str(), 0700), 0);
    } else {
      home.Write(".dovric_history", bytes);
    }
    if (kind == "mode 000") {
      ASSERT_EQ(chmod(history.c_str(), 0), 0);
    }
    Terminal terminal;
    terminal.Start({DOVRIC, "-q"}, home.path());
    ASSERT_TRUE(terminal.Expect("Can't read history from " + history + ": " + test.cause));
    // The report is a line of its own: the prompt starts the next.
    std::string between;
    ASSERT_TRUE(terminal.Expect("dovric> ", &between));
    EXPECT_EQ(between, "\r\n");
    // The session starts with nothing of the file.
    terminal.Send("history\r");
    ASSERT_TRUE(terminal.Expect("0: history\r\n"));
    ASSERT_TRUE(terminal.Expect("dovric> "));
    terminal.Send("quit\r");
    EXPECT_EQ(terminal.Finish(), 0);
    struct stat info;
    ASSERT_EQ(lstat(history.c_str(), &info), 0);
    if (kind == "directory") {
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      continue;
    }
    if (kind == "mode 000") chmod(history.c_str(), 0600);
    EXPECT_EQ(file_text(history), bytes);
    int entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(home.path())) {
      (void)entry;
      entries++;
    }
    EXPECT_EQ(entries, 1);
  }
}

TEST(DovricAtATerminal, TabCompletesCommandNamesAtTheStartOfTheLineOnly) {
  TempDir home("dovric_terminal");
  Terminal terminal;
  terminal.Start({DOVRIC, "-q"}, home.path());
  ASSERT_TRUE(terminal.Expect("dovric> "));
  terminal.Send("re\t");
  ASSERT_TRUE(terminal.Expect("re\r\n"));
  std::string listed;
  ASSERT_TRUE(terminal.Expect("\r\n\rdovric>", &listed));
  std::istringstream words(listed);
  std::vector<std::string> names;
  for (std::string word; words >> word;) names.push_back(word);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"read-result", "read-rules", "read-source", "recode-cp1252",
                                             "reset-props", "result-to-source"}));
  ASSERT_TRUE(terminal.Expect("\rdovric> re"));
  // After the first word Tab offers nothing: the line runs as typed.
  terminal.Send("\x7f\x7fstatus \t\r");
  ASSERT_TRUE(terminal.Expect("completion=ON"));
  ASSERT_TRUE(terminal.Expect("dovric> "));
  terminal.Send("quit\r");
  EXPECT_EQ(terminal.Finish(), 0);
}

}  // namespace
