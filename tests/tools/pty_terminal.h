// A program run on a pseudo-terminal (forkpty), for the tests of programs
// at a terminal. Reads block with generous deadlines that only guard
// against a hung child; nothing is timed.
#ifndef VANTLE_TESTS_TOOLS_PTY_TERMINAL_H
#define VANTLE_TESTS_TOOLS_PTY_TERMINAL_H

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace vantle_test {

constexpr int kDeadlineMs = 60000;

class Terminal {
 public:
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Starts argv on a new pseudo-terminal, in directory (when given), with
  // HOME there too.
  void Start(const std::vector<std::string> &args, const std::string &directory = "") {
    winsize size = {24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // The program gets the default actions of the signals a failed write
      // raises, whatever the test runner set: a program that dies of them
      // must not pass here.
      signal(SIGPIPE, SIG_DFL);
      signal(SIGXFSZ, SIG_DFL);
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
      if (!directory.empty()) setenv("HOME", directory.c_str(), 1);
      std::vector<char *> argv;
      std::vector<std::string> copies = args;
      for (std::string &a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // Reads until needle appears; consumes through it. The text before the
  // needle goes to *before when given.
  bool Expect(const std::string &needle, std::string *before = nullptr) {
    for (;;) {
      size_t at = out_.find(needle, consumed_);
      if (at != std::string::npos) {
        if (before != nullptr) *before = out_.substr(consumed_, at - consumed_);
        consumed_ = at + needle.size();
        return true;
      }
      if (!ReadMore()) {
        ADD_FAILURE() << "no \"" << needle << "\" in: " << out_.substr(consumed_);
        return false;
      }
    }
  }

  // Waits until the child waits for a key in raw mode (its line editor
  // reads): a signal key sent before would be taken by the terminal
  // driver. The master reports the terminal's modes; /proc tells that the
  // child is blocked reading its standard input, which it is not between
  // two lines even when raw mode is still held.
  bool AwaitKeyRead() {
    const std::string reading = std::to_string(SYS_read) + " 0x0 ";
    const std::string syscall_path = "/proc/" + std::to_string(pid_) + "/syscall";
    for (int waited = 0; waited < kDeadlineMs; waited++) {
      termios modes;
      if (tcgetattr(master_, &modes) != 0) return false;
      if ((modes.c_lflag & (ICANON | ISIG)) == 0) {
        std::ifstream call(syscall_path);
        std::string line;
        if (!call || !std::getline(call, line)) return true;  // no /proc: raw mode must do
        if (line.rfind(reading, 0) == 0) return true;
      }
      usleep(1000);
    }
    ADD_FAILURE() << "the child never waited for a key in raw mode";
    return false;
  }

  void Send(const std::string &bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Everything until the child's terminal closes, and its exit status.
  int Finish() {
    while (ReadMore()) {
    }
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Rest() const { return out_.substr(consumed_); }

 private:
  bool ReadMore() {
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, kDeadlineMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    out_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
  size_t consumed_ = 0;
};

}  // namespace vantle_test

#endif
