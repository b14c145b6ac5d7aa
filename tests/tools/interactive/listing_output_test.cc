// kelvo's long listings on standard output: written a page at a time as
// they are made (the process holds a page of text, not the listing), and
// byte for byte what the same command writes to a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/formats/temp_dir.h"

namespace {

// Runs kelvo -q on the script in dir, its standard output to the file out
// there; gives the exit status and the peak resident size in kilobytes.
struct KelvoRun {
  int status = -1;
  long peak_kb = 0;
};

KelvoRun RunKelvo(const TempDir &dir, const std::string &script, const std::string &out) {
  const std::string script_path = dir.Write("script", script);
  const std::string out_path = dir.path() + "/" + out;
  KelvoRun run;
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int in = open(script_path.c_str(), O_RDONLY);
    const int to = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.path().c_str()) != 0 || in < 0 || to < 0 || dup2(in, 0) < 0 || dup2(to, 1) < 0) _exit(127);
    execl(KELVO, KELVO, "-q", static_cast<char *>(nullptr));
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  rusage usage = {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peak_kb = usage.ru_maxrss;
  return run;
}

std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A listing of some 46 MB (2^21 words of 21 letters) costs the process
// no more than a listing of four words, give or take far less than the
// listing itself.
TEST(KelvoListings, AListingOnStandardOutputHoldsAPageNotTheListing) {
  const char *commands[] = {"print words", "write text"};
  for (const char *command : commands) {
    SCOPED_TRACE(command);
    TempDir dir("kelvo_listing");
    const KelvoRun small = RunKelvo(dir, std::string("regex [a|b]^2;\n") + command + "\n", "small");
    const KelvoRun large = RunKelvo(dir, std::string("regex [a|b]^21;\n") + command + "\n", "large");
    ASSERT_EQ(small.status, 0);
    ASSERT_EQ(large.status, 0);
    EXPECT_GE(Slurp(dir.path() + "/large").size(), size_t{22} << 21);
    EXPECT_LT(large.peak_kb - small.peak_kb, 8 * 1024) << small.peak_kb << " KB, then " << large.peak_kb << " KB";
  }
}

// Each listing on standard output (a page that spills) equals the same
// command's output to a file (written word by word, or line by line),
// over many pages, with and without print-space.
TEST(KelvoListings, AListingOnStandardOutputEqualsItsFile) {
  const char *commands[] = {"print words", "print upper-words", "print lower-words", "write text",
                            "write spaced-text", "print net"};
  const char *nets[] = {"[a|b|{cd}|e:f|\"+X\"]^6 (g:0)", "[a|b|c]^9 [d|e]"};
  for (const char *net : nets) {
    for (const char *space : {"OFF", "ON"}) {
      std::string to_screen = std::string("set print-space ") + space + "\nregex " + net + ";\n";
      std::string to_files = to_screen;
      int n = 0;
      for (const char *command : commands) {
        to_screen += std::string(command) + "\necho ===\n";
        to_files += std::string(command) + " > f" + std::to_string(n++) + "\necho ===\n";
      }
      SCOPED_TRACE(std::string(net) + " print-space " + space);
      TempDir dir("kelvo_listing");
      // Commands that refuse the transducer fail alike both ways.
      to_screen = "set quit-on-fail OFF\n" + to_screen;
      to_files = "set quit-on-fail OFF\n" + to_files;
      ASSERT_EQ(RunKelvo(dir, to_screen, "screen").status, 0);
      ASSERT_EQ(RunKelvo(dir, to_files, "separators").status, 0);
      std::string joined;
      for (int i = 0; i < n; i++) joined += Slurp(dir.path() + "/f" + std::to_string(i)) + "===\n";
      const std::string screen = Slurp(dir.path() + "/screen");
      EXPECT_GT(screen.size(), size_t{1} << 20);
      EXPECT_TRUE(screen == joined) << "standard output differs from the files";
    }
  }
}

}  // namespace
