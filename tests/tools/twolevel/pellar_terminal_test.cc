// pellar at a terminal: a failure is reported and the next command read;
// the history file; a history file that cannot be written at quit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/formats/temp_dir.h"
#include "tests/tools/pty_terminal.h"

namespace {

using vantle_test::Terminal;

TEST(PellarAtATerminal, AFailureDoesNotEndTheSessionAndTheHistoryIsKept) {
  TempDir home("pellar_terminal");
  Terminal terminal;
  terminal.Start({PELLAR, "-q"}, home.path());
  ASSERT_TRUE(terminal.Expect("pellar> "));
  terminal.Send("compile\r");
  ASSERT_TRUE(terminal.Expect("No grammar. Please read it in first"));
  ASSERT_TRUE(terminal.Expect("pellar> "));
  terminal.Send("redo\r");
  ASSERT_TRUE(terminal.Expect("No rule file. Please do 'read-grammar' first."));
  ASSERT_TRUE(terminal.Expect("pellar> "));
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("Bye!"));
  EXPECT_EQ(terminal.Finish(), 0);
  const std::string history = home.path() + "/.pellar_history";
  std::ifstream in(history, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "compile\nredo\nquit\n");
  struct stat info;
  ASSERT_EQ(stat(history.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// ~/.pellar_history a symbolic link to a file elsewhere: at quit the link
// is replaced by a file of its own (mode 0600), the file elsewhere left as
// it was.
TEST(PellarAtATerminal, AHistoryLinkIsReplacedNeverWrittenThrough) {
  TempDir home("pellar_terminal");
  ASSERT_EQ(mkdir((home.path() + "/elsewhere").c_str(), 0700), 0);
  const std::string target = home.Write("elsewhere/history", "compile\nredo\n");
  const std::string history = home.path() + "/.pellar_history";
  ASSERT_EQ(symlink(target.c_str(), history.c_str()), 0);
  Terminal terminal;
  terminal.Start({PELLAR, "-q"}, home.path());
  ASSERT_TRUE(terminal.Expect("pellar> "));
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("Bye!"));
  EXPECT_EQ(terminal.Finish(), 0);
  auto text = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  EXPECT_EQ(text(target), "compile\nredo\n");
  struct stat info;
  ASSERT_EQ(lstat(history.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(text(history), "compile\nredo\nquit\n");
}

TEST(PellarAtATerminal, AHistoryThatCannotBeSavedIsReported) {
  TempDir home("pellar_terminal");
  Terminal terminal;
  terminal.Start({PELLAR, "-q"}, home.path());
  ASSERT_TRUE(terminal.Expect("pellar> "));
  // The history file made at start gives way to a directory, which
  // cannot be written over.
  const std::string history = home.path() + "/.pellar_history";
  ASSERT_EQ(unlink(history.c_str()), 0);
  ASSERT_EQ(mkdir(history.c_str(), 0700), 0);
  terminal.Send("quit\r");
  ASSERT_TRUE(terminal.Expect("Can't save history to " + home.path() + "/.pellar_history: Is a directory\r\n"));
  ASSERT_TRUE(terminal.Expect("Bye!"));
  EXPECT_EQ(terminal.Finish(), 0);
}

// A history file that could not be read (here a directory) is reported at
// start and left as it is at quit: no attempt to save over it.
TEST(PellarAtATerminal, AHistoryThatCouldNotBeReadIsLeftAsItIs) {
  TempDir home("pellar_terminal");
  const std::string history = home.path() + "/.pellar_history";
  ASSERT_EQ(mkdir(history.c_str(), 0700), 0);
  Terminal terminal;
  terminal.Start({PELLAR, "-q"}, home.path());
  ASSERT_TRUE(terminal.Expect("Can't read history from " + history + ": Is a directory"));
  // The report is a line of its own: the prompt starts the next.
  std::string between;
  ASSERT_TRUE(terminal.Expect("pellar> ", &between));
  EXPECT_EQ(between, "\r\n");
  terminal.Send("quit\r");
  std::string before;
  ASSERT_TRUE(terminal.Expect("Bye!", &before));
  EXPECT_EQ(before.find("Can't save history"), std::string::npos) << before;
  EXPECT_EQ(terminal.Finish(), 0);
  struct stat info;
  ASSERT_EQ(lstat(history.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

}  // namespace
