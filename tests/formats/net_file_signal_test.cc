// A save that a terminating signal stops: the temporary file it was
// writing goes, the target keeps its old content, and the process still
// ends by the signal where its action was the default. The save runs in a child process that stops in the
// middle of writing a large network (its byte writer tells the parent and
// waits) until the parent sends the signal.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "formats/net_file_writer.h"
#include "tests/calculus/oracle.h"
#include "tests/core/text_test_util.h"
#include "tests/formats/net_file_test_util.h"
#include "tests/formats/temp_dir.h"

namespace {

using oracle::ArcDef;
using oracle::NetPtr;

class NetFileSignalTest : public net_file_test::NetFileTest {
 protected:
  void SetUp() override {
    NetFileTest::SetUp();
    saved_hooks_ = io_hooks;
  }
  void TearDown() override {
    io_hooks = saved_hooks_;
    NetFileTest::TearDown();
  }

  // A ladder of states with two arcs each: a file of several kilobytes.
  NetPtr LargeNetwork() {
    constexpr int kStates = 1000;
    std::vector<ArcDef> arcs;
    const uint32_t a = Sym("a"), b = Sym("b");
    for (int i = 0; i + 1 < kStates; i++) {
      arcs.push_back({i, a, i + 1});
      arcs.push_back({i, b, i + 1});
    }
    return NetPtr(oracle::BuildNetwork(kStates, {kStates - 1}, arcs));
  }

 private:
  IO_HOOKS saved_hooks_{};
};

std::vector<std::string> Names(const TempDir &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The child's byte writer: after the first kilobyte it tells the parent
// through the pipe and waits for the signal.
int ready_pipe = -1;
long bytes_written = 0;
int PausingPutc(int byte, FILE *stream) {
  if (++bytes_written == 1024) {
    const char mark = 'w';
    if (write(ready_pipe, &mark, 1) != 1) _exit(7);
    for (;;) pause();
  }
  return putc(byte, stream);
}

struct Stop {
  const char *what;
  int ignored;  // set to SIG_IGN in the child before the save (0: none)
  std::vector<int> sent;
  int fatal;  // the signal the child ends by
};

TEST_F(NetFileSignalTest, TerminatingSignalRemovesTheTemporaryAndKeepsTheTarget) {
  NetPtr net = LargeNetwork();
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  const Stop stops[] = {
      {"SIGTERM", 0, {SIGTERM}, SIGTERM},
      {"SIGINT", 0, {SIGINT}, SIGINT},
      {"SIGHUP", 0, {SIGHUP}, SIGHUP},
      // The file-size limit, which the save's own writing can reach.
      {"SIGXFSZ", 0, {SIGXFSZ}, SIGXFSZ},
      // An ignored signal stays ignored: the save goes on until SIGTERM.
      {"SIGHUP ignored, then SIGTERM", SIGHUP, {SIGHUP, SIGTERM}, SIGTERM},
  };
  for (const Stop &stop : stops) {
    SCOPED_TRACE(stop.what);
    TempDir dir("net_file_signal");
    const std::string target = dir.Write("target.bin", "the old file");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ends[0]);
      // The dispositions of an ordinary program, whatever the test runner's.
      for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ}) signal(sig, sig == stop.ignored ? SIG_IGN : SIG_DFL);
      const rlimit no_core = {0, 0};  // SIGXFSZ would dump one
      setrlimit(RLIMIT_CORE, &no_core);
      ready_pipe = ends[1];
      bytes_written = 0;
      io_hooks.putc_hook = PausingPutc;
      save_networks_to_file(target.c_str(), 0, nv, nullptr, 0);
      _exit(3);  // not stopped
    }
    close(ends[1]);
    char mark = 0;
    const ssize_t got = read(ends[0], &mark, 1);
    close(ends[0]);
    if (got == 1) {
      const std::vector<std::string> during = Names(dir);
      ASSERT_EQ(during.size(), 2u);
      EXPECT_EQ(during[0].rfind(".target.bin.", 0), 0u) << during[0];
      for (int sig : stop.sent) kill(pid, sig);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(got, 1) << "the save never started writing";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), stop.fatal);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"target.bin"});
    EXPECT_EQ(ReadFile(target), "the old file");
  }
  free_nv_only(nv);
}

// An application that handles the signal itself keeps it: the save's
// temporary is gone before the application's handler runs (plain or with
// the signal's information, as sent), the process goes on, the save fails
// and leaves the target as it was, and the handler is still in place
// afterwards. The child's byte writer queues the signal to the child
// itself in the middle of the save.
struct HandledStop {
  int sig;
  bool with_info;
};
HandledStop handled_stop;
std::string guarded_temporary;  // the temporary's path, as the signal is sent
volatile sig_atomic_t handler_calls = 0;
volatile sig_atomic_t handler_saw_temporary = 0;
volatile sig_atomic_t handler_saw_value = 0;

void CountingHandler(int) {
  handler_calls = handler_calls + 1;
  if (access(guarded_temporary.c_str(), F_OK) == 0) handler_saw_temporary = 1;
}
void InfoHandler(int sig, siginfo_t *info, void *) {
  CountingHandler(sig);
  if (info->si_code == SI_QUEUE && info->si_value.sival_int == 77) handler_saw_value = 1;
}

std::string directory_of_target;
int SignallingPutc(int byte, FILE *stream) {
  if (++bytes_written == 1024) {
    for (const auto &entry : std::filesystem::directory_iterator(directory_of_target)) {
      if (entry.path().filename().string().rfind(".target.bin.", 0) == 0) guarded_temporary = entry.path().string();
    }
    sigval value;
    value.sival_int = 77;
    sigqueue(getpid(), handled_stop.sig, value);
  }
  return putc(byte, stream);
}

TEST_F(NetFileSignalTest, AnApplicationsOwnHandlerRunsAfterTheTemporaryIsRemoved) {
  NetPtr net = LargeNetwork();
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  for (const HandledStop stop : {HandledStop{SIGTERM, false}, HandledStop{SIGINT, false}, HandledStop{SIGHUP, false},
                                 HandledStop{SIGTERM, true}, HandledStop{SIGINT, true}, HandledStop{SIGHUP, true}}) {
    SCOPED_TRACE(std::string(strsignal(stop.sig)) + (stop.with_info ? ", SA_SIGINFO" : ""));
    TempDir dir("net_file_signal");
    const std::string target = dir.Write("target.bin", "the old file");
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct sigaction action = {};
      sigemptyset(&action.sa_mask);
      if (stop.with_info) {
        action.sa_sigaction = InfoHandler;
        action.sa_flags = SA_SIGINFO;
      } else {
        action.sa_handler = CountingHandler;
      }
      sigaction(stop.sig, &action, nullptr);
      handled_stop = stop;
      directory_of_target = dir.path();
      bytes_written = 0;
      io_hooks.putc_hook = SignallingPutc;
      const int result = save_networks_to_file(target.c_str(), 0, nv, nullptr, 0);
      io_hooks = {};
      // The child's findings as its exit status.
      if (guarded_temporary.empty()) _exit(10);
      if (handler_calls != 1) _exit(11);
      if (handler_saw_temporary) _exit(12);
      if (stop.with_info && !handler_saw_value) _exit(13);
      if (result == 0) _exit(14);
      raise(stop.sig);
      if (handler_calls != 2) _exit(15);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the save never started writing; 11: the handler did not run once; "
                                         "12: the temporary was still there; 13: the information was not "
                                         "the signal's; 14: the save succeeded; 15: the handler was not back";
    EXPECT_EQ(Names(dir), std::vector<std::string>{"target.bin"});
    EXPECT_EQ(ReadFile(target), "the old file");
  }
  free_nv_only(nv);
}

// Whatever takes the temporary's name while the save writes is never
// renamed over the target. After a handled signal removed the temporary,
// the byte writer puts a file, or a link to another file, at its name; the
// save stops without a rename, fails with a message naming the signal and
// leaves the planted file alone. Without a signal, a file renamed over the
// temporary is found by the check before the rename.
struct Planting {
  const char *what;
  int sig;       // sent to the child itself (0: none)
  int planted;   // what then takes the temporary's name
  std::string message;
};
constexpr int kNothing = 0, kFile = 1, kLink = 2, kReplacement = 3;
Planting planting;

int PlantingPutc(int byte, FILE *stream) {
  if (++bytes_written == 1024) {
    for (const auto &entry : std::filesystem::directory_iterator(directory_of_target)) {
      if (entry.path().filename().string().rfind(".target.bin.", 0) == 0) guarded_temporary = entry.path().string();
    }
    if (planting.sig != 0) raise(planting.sig);
    const std::string decoy = directory_of_target + "/decoy";
    std::ofstream(decoy) << "planted";
    if (planting.planted == kFile) std::ofstream(guarded_temporary) << "planted";
    if (planting.planted == kLink && symlink(decoy.c_str(), guarded_temporary.c_str()) != 0) _exit(16);
    if (planting.planted == kReplacement && rename(decoy.c_str(), guarded_temporary.c_str()) != 0) _exit(16);
  }
  return putc(byte, stream);
}

TEST_F(NetFileSignalTest, WhatTakesTheTemporarysNameIsNeverRenamedOverTheTarget) {
  NetPtr net = LargeNetwork();
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  const Planting cases[] = {
      {"SIGTERM, then a file", SIGTERM, kFile, "Save of '%' interrupted by SIGTERM: nothing was replaced."},
      {"SIGHUP, then a link", SIGHUP, kLink, "Save of '%' interrupted by SIGHUP: nothing was replaced."},
      {"SIGXFSZ, then a file", SIGXFSZ, kFile, "Save of '%' interrupted by SIGXFSZ: nothing was replaced."},
      {"SIGINT, nothing", SIGINT, kNothing, "Save of '%' interrupted by SIGINT: nothing was replaced."},
      {"no signal, a file renamed over it", 0, kReplacement,
       "Cannot rename '@' to '%': the temporary file was replaced."},
  };
  for (const Planting &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("net_file_signal");
    TempDir logs("net_file_signal_log");
    const std::string target = dir.Write("target.bin", "the old file");
    const std::string log = logs.path() + "/errors";
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.sig != 0) signal(c.sig, CountingHandler);
      planting = c;
      directory_of_target = dir.path();
      bytes_written = 0;
      text_test::errors_seen.clear();
      io_hooks.putc_hook = PlantingPutc;
      const int result = save_networks_to_file(target.c_str(), 0, nv, nullptr, 0);
      io_hooks = {};
      std::ofstream out(log);
      for (const std::string &error : text_test::errors_seen) out << error << "\n";
      out << guarded_temporary;
      out.close();
      if (guarded_temporary.empty()) _exit(10);
      if (handler_calls != (c.sig != 0 ? 1 : 0)) _exit(11);
      _exit(result == 0 ? 14 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the save never started writing; 11: the handler did not run once; "
                                         "14: the save succeeded";
    const std::string errors = ReadFile(log);
    const std::string temporary = errors.substr(errors.rfind('\n') + 1);
    std::string message = c.message;
    message.replace(message.find('%'), 1, target);
    if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, temporary);
    EXPECT_EQ(errors, message + "\n" + temporary);
    struct stat info;
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadFile(target), "the old file");
    // The planted file is not the save's to remove.
    std::vector<std::string> names{"target.bin"};
    if (c.planted != kReplacement) names.push_back("decoy");
    if (c.planted != kNothing) names.push_back(temporary.substr(temporary.rfind('/') + 1));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names(dir), names);
  }
  free_nv_only(nv);
}

// Once a save is over, the actions it found are back: a program's own
// handler, an ignored signal and the default.
void ProgramHandler(int) {}

TEST_F(NetFileSignalTest, ASaveGivesBackTheSignalActionsItFound) {
  NetPtr net = LargeNetwork();
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  struct sigaction before[3];
  const int signals[] = {SIGINT, SIGHUP, SIGTERM};
  for (int i = 0; i < 3; i++) sigaction(signals[i], nullptr, &before[i]);
  signal(SIGINT, ProgramHandler);
  signal(SIGHUP, SIG_IGN);
  signal(SIGTERM, SIG_DFL);
  TempDir dir("net_file_signal");
  EXPECT_EQ(save_networks_to_file((dir.path() + "/saved.bin").c_str(), 0, nv, nullptr, 0), 0);
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, &ProgramHandler);
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  for (int i = 0; i < 3; i++) sigaction(signals[i], &before[i], nullptr);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"saved.bin"});
  free_nv_only(nv);
}

}  // namespace
