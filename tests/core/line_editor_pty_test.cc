// The console line editor driven through a pseudo-terminal (and a pipe) by
// the probe program tests/tools/line_editor_probe.cc. Reads block with
// generous deadlines that only guard against a hung probe; nothing is timed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

// Runs the editor in a child process and judges it from outside: by the line it reports, what it
// echoes, its exit status and the modes it leaves on the terminal. A test starts a Probe on a
// terminal or on pipes, waits for the prompt "> ", sends keys, and takes the result printed
// between "<<" and ">>". Output gathers in one buffer that is consumed from front to back, so
// expectations must follow the order in which the probe writes. Waiting for the child comes last,
// and the terminal modes can still be compared after that.
extern char **environ;

namespace {

// A stem followed by a number (appended: GCC 12 warns falsely on
// literal + std::string).
std::string Numbered(const char *stem, long n) {
  std::string text(stem);
  text += std::to_string(n);
  return text;
}

// Expect applies this to each wait for output, so a probe that keeps writing starts it afresh;
// Wait counts it down in sleeps of 10 ms.
constexpr int kDeadlineMs = 60000;

const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kRight = "\x1b[C";
const std::string kLeft = "\x1b[D";

// What one line's reading showed: the output from its prompt to the result
// marker, and the line the probe got ("none" for a null line).
struct Reading {
  // Stays empty when the "<<" marker never arrives, as does the line.
  std::string echo;
  std::string line;
};

// Owns one child and its descriptors, where -1 stands for none. Start it once per object: a second
// start would overwrite the process id and descriptors still in use, so tests with several probes
// give each its own object.
class Probe {
 public:
  ~Probe() {
    // Wait leaves -1 here once the child is reaped. The test matters, because kill with -1 would
    // signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (input_ >= 0) close(input_);
  }

  // Starts the probe on a new pseudo-terminal (its standard input, output
  // and error, and its controlling terminal).
  void StartPty(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
    winsize size = {24, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    // Taken before the fork, so these are the modes from before the probe could touch the
    // terminal.
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    Spawn(args, env, true);
    // Only a second name for the master, which is closed through master_.
    output_ = master_;
  }

  // Starts the probe with its standard input and output on pipes.
  void StartPipe(const std::vector<std::string> &args) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    child_in_ = in[0];
    child_out_ = out[1];
    input_ = in[1];
    output_ = out[0];
    Spawn(args, {}, false);
    // The child has its own copies by now. If the parent kept the write end of the output pipe,
    // reading would never come to an end of file.
    close(child_in_);
    close(child_out_);
  }

  // Reads until needle appears after what was consumed; consumes through it
  // and returns the text before it. False at end of output or past the
  // deadline.
  bool Expect(const std::string &needle, std::string *before = nullptr) {
    for (;;) {
      // Searching comes before reading because one read may already have brought several results.
      // Starting at consumed_ keeps an earlier prompt or marker from matching twice.
      size_t at = out_.find(needle, consumed_);
      if (at != std::string::npos) {
        if (before != nullptr) *before = out_.substr(consumed_, at - consumed_);
        consumed_ = at + needle.size();
        return true;
      }
      pollfd p = {output_, POLLIN, 0};
      int ready = poll(&p, 1, kDeadlineMs);
      if (ready <= 0) {
        ADD_FAILURE() << "no \"" << Printable(needle) << "\" after: " << Printable(out_.substr(consumed_));
        return false;
      }
      char buffer[4096];
      ssize_t n = read(output_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // This is how a pipe ends. On a terminal the parent's own open slave_ keeps the output from
      // ending, so there a dead probe is noticed only at the deadline.
      if (n <= 0) {
        ADD_FAILURE() << "output ended before \"" << Printable(needle) << "\": " << Printable(out_.substr(consumed_));
        return false;
      }
      out_.append(buffer, static_cast<size_t>(n));
    }
  }

  void Send(const std::string &bytes) {
    // input_ stays -1 on a terminal; bytes written to the master then arrive as typed keys.
    int fd = input_ >= 0 ? input_ : master_;
    size_t done = 0;
    // A write may accept only part of the bytes, so the rest is sent in further rounds.
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ASSERT_GT(n, 0) << strerror(errno);
      done += static_cast<size_t>(n);
    }
  }

  // For pipes only. The probe then sees the end of its input, and the -1 keeps the destructor from
  // closing the descriptor again.
  void CloseInput() {
    close(input_);
    input_ = -1;
  }

  // The result of the reading in progress.
  Reading Result() {
    Reading r;
    // Without the first marker there is no point in waiting for the second, which could cost
    // another full deadline.
    if (!Expect("<<", &r.echo)) return r;
    Expect(">>", &r.line);
    return r;
  }

  // Waits for the prompt (raw mode is then in force), types keys, and
  // returns the reading.
  Reading Line(const std::string &keys) {
    // Keys sent before raw mode would be handled by the terminal itself: Ctrl-C would become a
    // signal and Ctrl-D an end of input instead of reaching the editor.
    if (!Expect("> ")) return {};
    Send(keys);
    return Result();
  }

  // Waits for the probe to end (killing it past the deadline) and returns
  // its wait status.
  int Wait() {
    int status = -1;
    for (int waited = 0; waited < kDeadlineMs; waited += 10) {
      // Polls, since a blocking waitpid could not keep a deadline. No output is read meanwhile, so
      // tests take the results they want first.
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        // The process id may be reused once the child is reaped, so the destructor must not signal
        // it.
        pid_ = -1;
        return status;
      }
      usleep(10000);
    }
    ADD_FAILURE() << "the probe did not end";
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }

  // The modes of the terminal now, as the probe's terminal sees them.
  termios Modes() const {
    termios modes = {};
    // Asks through the slave that the parent keeps open, which works even after the probe has
    // ended.
    EXPECT_EQ(tcgetattr(slave_, &modes), 0);
    return modes;
  }
  // True when the terminal has the modes it had before the probe started.
  ::testing::AssertionResult ModesRestored() const {
    termios now = Modes();
    // Equality alone is not enough: canonical input and echo must also be on, so a terminal that
    // was raw from the start cannot pass as restored.
    if (now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_lflag == before_.c_lflag &&
        now.c_cc[VMIN] == before_.c_cc[VMIN] && now.c_cc[VTIME] == before_.c_cc[VTIME] &&
        (now.c_lflag & ICANON) && (now.c_lflag & ECHO))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "lflag " << std::hex << now.c_lflag << " was " << before_.c_lflag
                                         << ", iflag " << now.c_iflag << " was " << before_.c_iflag;
  }
  bool Raw() const { return (Modes().c_lflag & (ICANON | ECHO)) == 0; }
  void SetModes(const termios &modes) { ASSERT_EQ(tcsetattr(slave_, TCSANOW, &modes), 0); }
  const termios &ModesBefore() const { return before_; }

  pid_t pid() const { return pid_; }
  // Drops the terminal's master side as a closed terminal window would. output_ keeps the old
  // number, so nothing may be read after this.
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }
  const std::string &output() const { return out_; }

  static std::string Printable(const std::string &text) {
    std::string shown;
    // The unsigned type keeps bytes above 127 from turning negative, so each takes four
    // characters, as in \x1b for escape, and fits the buffer.
    for (unsigned char c : text.substr(0, 400)) {
      if (c >= 32 && c < 127) {
        shown += static_cast<char>(c);
      } else {
        char code[8];
        snprintf(code, sizeof code, "\\x%02x", c);
        shown += code;
      }
    }
    return text.size() > 400 ? shown + "..." : shown;
  }

 private:
  // Builds the arguments and environment before the fork, leaving the child little more than
  // system calls. The pointer arrays point into the string vectors, which must not change once the
  // pointers are taken.
  void Spawn(const std::vector<std::string> &args, const std::vector<std::string> &env, bool pty) {
    std::vector<std::string> argv_text = {LINE_EDITOR_PROBE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char **e = environ; *e != nullptr; e++) {
      std::string entry = *e;
      bool replaced = false;
      // Compares names including the "=", so an override of HOME= does not drop a variable whose
      // name merely begins with HOME. Each override must contain "=": without one the compared
      // length is 0 and every inherited entry would count as replaced.
      for (const std::string &over : env)
        if (entry.compare(0, over.find('=') + 1, over, 0, over.find('=') + 1) == 0) replaced = true;
      if (!replaced) env_text.push_back(entry);
    }
    env_text.insert(env_text.end(), env.begin(), env.end());
    std::vector<char *> envp;
    for (std::string &e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    fflush(nullptr);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (pty) {
        // A process can take a controlling terminal only as the leader of a session that has none
        // yet, so this must come before TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        // A master left open in the child would keep the terminal alive, and CloseMaster in the
        // parent would cause no hang-up.
        close(master_);
        close(slave_);
      } else {
        dup2(child_in_, 0);
        dup2(child_out_, 1);
        close(child_in_);
        close(child_out_);
        // The child inherits the write end of its own input. Left open, it would keep the probe
        // from seeing the end of input after CloseInput.
        close(input_);
        close(output_);
      }
      execve(argv[0], argv.data(), envp.data());
      // Reached only when execve fails. _exit skips the exit handlers and buffers copied from the
      // test process, and the test sees "exit 127".
      _exit(127);
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int input_ = -1;
  int output_ = -1;
  int child_in_ = -1;
  int child_out_ = -1;
  termios before_ = {};
  std::string out_;
  // Offset in out_ of the first byte not yet matched; out_ itself only grows, so failure messages
  // can show what is left.
  size_t consumed_ = 0;
};

bool Rang(const Reading &r) { return r.echo.find('\a') != std::string::npos; }

// Turns a wait status into text, so that a mismatch reads plainly and exit 4 cannot be confused
// with signal 4.
std::string ExitOf(int status) {
  if (WIFEXITED(status)) return Numbered("exit ", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return Numbered("signal ", WTERMSIG(status));
  return Numbered("status ", status);
}

// A temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = std::string(platform_temp_dir()) + "/editorXXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkdtemp writes the final name over the X's, hence the writable, null-terminated copy. On
    // failure path_ stays empty and the destructor removes nothing.
    if (mkdtemp(path.data()) != nullptr) path_ = path.data();
  }
  ~TempDir() {
    if (!path_.empty()) {
      std::string command = "rm -rf '" + path_ + "'";
      if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path_;
    }
  }
  const std::string &path() const { return path_; }
  // The name may lead into a subdirectory, as "many/f100" does, but MakeDir must have made that
  // first. File name completion needs only names, so the text may be empty.
  std::string Write(const std::string &name, const std::string &text = "") const {
    std::string file = path_ + "/" + name;
    FILE *f = fopen(file.c_str(), "wb");
    if (f == nullptr) {
      ADD_FAILURE() << "cannot write " << file;
      return file;
    }
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return file;
  }
  void MakeDir(const std::string &name) const {
    if (mkdir((path_ + "/" + name).c_str(), 0700) != 0) ADD_FAILURE() << "cannot make " << name;
  }

 private:
  std::string path_;
};

// Writes one word per line, in the given order, and returns the probe argument that names the
// file.
std::string WordsFile(const TempDir &dir, const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &w : words) text += w + "\n";
  return "words=" + dir.Write("words", text);
}

// A literal such as "\x04" "ab" is split because a and b would otherwise be read as further hex
// digits of the escape.
TEST(LineEditorPtyTest, EditingKeys) {
  struct Case {
    const char *what;
    std::string keys;
    std::string line;
  } cases[] = {
      {"plain text, carriage return", "abc\r", "abc"},
      {"line feed finishes too", "abc\n", "abc"},
      {"Ctrl-A", "abc\x01X\r", "Xabc"},
      {"Ctrl-E", "abc\x01\x05X\r", "abcX"},
      {"Ctrl-K", "abcdef" + kLeft + kLeft + kLeft + "\x0b\r", "abc"},
      {"Ctrl-T exchanges the neighbours of the cursor", "abcd\x01" + kRight + "\x14\r", "cbad"},
      {"Ctrl-T at the start", "abcd\x01\x14\r", "abcd"},
      {"Ctrl-T on the last character", "abcd" + kLeft + "\x14\r", "abcd"},
      {"Ctrl-D", "abc\x01\x04\r", "bc"},
      {"Ctrl-D at the end and on an empty line", "\x04" "ab\x04\r", "ab"},
      {"Delete", "abc" + kLeft + kLeft + "\x1b[3~\r", "ac"},
      {"DEL at the end", "abc\x7f\r", "ab"},
      {"DEL inside", "abc" + kLeft + "\x7f\r", "ac"},
      {"Backspace at the start", "ab\x01\x08\r", "ab"},
      {"arrows insert inside", "ac" + kLeft + "b" + kRight + "d\r", "abcd"},
      {"arrows stop at the ends", "ab" + kRight + kLeft + kLeft + kLeft + "X\r", "Xab"},
      {"application-mode arrows", "ac\x1bOD" "b\r", "abc"},
      {"Home, End and unknown sequences insert nothing",
       "a\x1b[H\x1b[1~\x1b[F\x1b[4~\x1bOH\x1b[15~\x1b[1;5P\x1bxb\r", "ab"},
  };
  Probe probe;
  // The count equals the number of cases, so the probe ends with status 0 right after the last
  // one.
  probe.StartPty({Numbered("count=", std::size(cases))});
  // All cases share one probe, so each also shows that the line before it left nothing behind. In
  // the Ctrl-T case the cursor goes to the start of "abcd" and one step right, onto b; its
  // neighbours a and c change places, giving "cbad".
  for (const Case &c : cases) EXPECT_EQ(probe.Line(c.keys).line, c.line) << c.what;
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  EXPECT_TRUE(probe.ModesRestored());
}

TEST(LineEditorPtyTest, LineLengthCtrlCAndTheKeysmith) {
  Probe probe;
  probe.StartPty({"count=4"});
  // A line at the terminal holds 1023 characters; the 77 typed beyond that are dropped, and the
  // carriage return still finishes it.
  EXPECT_EQ(probe.Line(std::string(1100, 'x') + "\r").line, std::string(1023, 'x'));
  EXPECT_EQ(probe.Line("abc\x03").line, "none");
  ASSERT_TRUE(probe.Expect("> "));
  // This line is answered with the marker and a new prompt and does not use up one of the four
  // counted readings.
  probe.Send("ok_ibn\r");
  ASSERT_TRUE(probe.Expect("Q-KEYSMITH\r\n"));
  EXPECT_EQ(probe.Line("again\r").line, "again");
  EXPECT_EQ(probe.Line("\r").line, "");
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  EXPECT_TRUE(probe.ModesRestored());
}

TEST(LineEditorPtyTest, HistoryKeys) {
  {  // Two lines: Up shows the later, then the earlier, then rings and empties.
    Probe probe;
    probe.StartPty({"history", "count=3"});
    EXPECT_EQ(probe.Line("first\r").line, "first");
    EXPECT_EQ(probe.Line("second\r").line, "second");
    Reading r = probe.Line(kUp + kUp + kUp + "\r");
    EXPECT_EQ(r.line, "");
    size_t later = r.echo.find("second"), earlier = r.echo.find("first"), bell = r.echo.find('\a');
    ASSERT_NE(later, std::string::npos);
    ASSERT_NE(earlier, std::string::npos);
    ASSERT_NE(bell, std::string::npos);
    // The echo keeps the order of events: the first Up shows "second", the next "first", and the
    // third rings and leaves the line empty.
    EXPECT_LT(later, earlier);
    EXPECT_LT(earlier, bell);
    EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  }
  {  // Down after the first Up shows the later line once more.
    Probe probe;
    probe.StartPty({"history", "count=3"});
    probe.Line("first\r");
    probe.Line("second\r");
    Reading r = probe.Line(kUp + kDown + "\r");
    EXPECT_EQ(r.line, "second");
    EXPECT_FALSE(Rang(r));
    EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  }
  {  // One line comes back on every Up; Down before any Up empties quietly.
    Probe probe;
    probe.StartPty({"history", "count=3"});
    probe.Line("only\r");
    Reading r = probe.Line(kUp + kUp + kUp + "\r");
    EXPECT_EQ(r.line, "only");
    EXPECT_FALSE(Rang(r));
    r = probe.Line("typed" + kDown + "\r");
    EXPECT_EQ(r.line, "");
    EXPECT_FALSE(Rang(r));
    EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  }
  {  // The 51st line is not stored.
    Probe probe;
    // 51 stored or refused lines and one recall make 52 readings.
    probe.StartPty({"history", "count=52"});
    for (int i = 1; i <= 51; i++) probe.Line(Numbered("line", i) + "\r");
    EXPECT_EQ(probe.Line(kUp + "\r").line, "line50");
    EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  }
}

TEST(LineEditorPtyTest, HookCompletion) {
  TempDir dir;
  Probe probe;
  // Setting COLUMNS makes the layout of the listing independent of the environment the tests run
  // in.
  probe.StartPty({WordsFile(dir, {"help", "hello", "quit", "Zebra", "zeta", "read"}), "count=6"},
                 {"COLUMNS=80"});
  EXPECT_EQ(probe.Line("qu\t\r").line, "quit") << "one candidate";
  Reading r = probe.Line("he\t\r");
  EXPECT_EQ(r.line, "hel") << "several: the common prefix";
  // The listing is sorted, though the file has help before hello, and two spaces follow each name.
  EXPECT_NE(r.echo.find("\r\nhello  help  \r\n"), std::string::npos) << Probe::Printable(r.echo);
  // Zebra and zeta share two letters when case is ignored, and the typed "ZE" is replaced by the
  // spelling of zeta.
  EXPECT_EQ(probe.Line("ZE\t\r").line, "ze") << "spelled as the candidate that shortened the prefix";
  EXPECT_EQ(probe.Line("rea\tx\r").line, "readx") << "the cursor goes to the end";
  r = probe.Line("nothing\t\r");
  EXPECT_EQ(r.line, "nothing") << "no candidate and no file name";
  EXPECT_TRUE(Rang(r));
  EXPECT_EQ(probe.Line("set q\t\r").line, "set quit") << "the text before the word stays";
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
}

TEST(LineEditorPtyTest, HookCompletionAfterARedirection) {
  TempDir dir;
  Probe probe;
  probe.StartPty({WordsFile(dir, {"x.txt"}), "count=1"});
  // The word after "<" is empty, so x.txt is offered for it, and the completion puts a space
  // between the two.
  EXPECT_EQ(probe.Line("read <\t\r").line, "read < x.txt");
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
}

TEST(LineEditorPtyTest, OverlongCandidatesChangeNothing) {
  TempDir dir;
  // 5000 characters, far beyond the 1023 that a line can hold.
  std::string stem = "lo" + std::string(4998, 'n');
  {
    Probe probe;
    probe.StartPty({WordsFile(dir, {stem}), "count=1"});
    Reading r = probe.Line("lo\t\r");
    EXPECT_EQ(r.line, "lo") << "the one candidate does not fit";
    EXPECT_TRUE(Rang(r));
    EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  }
  {
    Probe probe;
    probe.StartPty({WordsFile(dir, {stem + "1", stem + "2"}), "count=1"});
    Reading r = probe.Line("lo\t\r");
    EXPECT_EQ(r.line, "lo") << "the common prefix does not fit";
    EXPECT_TRUE(Rang(r));
    EXPECT_NE(r.echo.find(stem + "1"), std::string::npos) << "listed all the same";
    EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  }
}

TEST(LineEditorPtyTest, ManyHookCandidates) {
  TempDir dir;
  std::vector<std::string> hundred, ninety_nine;
  // The names w100 to w199 are equally long and share the prefix "w1", which is what completion
  // can add to "w".
  for (int i = 0; i < 100; i++) hundred.push_back(Numbered("w", 100 + i));
  // Dropping w199 leaves 99 names, one fewer than the number at which the question appears.
  ninety_nine.assign(hundred.begin(), hundred.end() - 1);
  {
    Probe probe;
    probe.StartPty({WordsFile(dir, ninety_nine), "count=1"}, {"COLUMNS=80"});
    Reading r = probe.Line("w\t\r");
    EXPECT_EQ(r.line, "w1");
    EXPECT_EQ(r.echo.find("Display all"), std::string::npos);
    EXPECT_NE(r.echo.find("\r\nw100  w101  w102  w103  w104  w105  w106  \r\n"), std::string::npos);
    EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  }
  Probe probe;
  probe.StartPty({WordsFile(dir, hundred), "count=2"}, {"COLUMNS=80"});
  ASSERT_TRUE(probe.Expect("> "));
  probe.Send("w\t");
  ASSERT_TRUE(probe.Expect("\r\nDisplay all 100 possibilities? (y or n)"));
  // The "n" answers the question and the carriage return finishes the line. Line cannot be used
  // here, since the question must be awaited between the keys.
  probe.Send("n\r");
  Reading r = probe.Result();
  EXPECT_EQ(r.line, "w") << "declining keeps the line";
  EXPECT_EQ(r.echo.find("w100"), std::string::npos) << "nothing listed";
  ASSERT_TRUE(probe.Expect("> "));
  probe.Send("w\t");
  ASSERT_TRUE(probe.Expect("Display all 100 possibilities? (y or n)"));
  probe.Send("Y\r");
  r = probe.Result();
  EXPECT_EQ(r.line, "w1");
  EXPECT_NE(r.echo.find("w199"), std::string::npos);
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
}

TEST(LineEditorPtyTest, FileNameCompletion) {
  TempDir dir;
  const std::string d = dir.path();
  dir.Write("alpha");
  dir.Write("alpine");
  dir.MakeDir("alto");
  dir.MakeDir("many");
  for (int i = 0; i < 100; i++) dir.Write(Numbered("many/f", 100 + i));
  // Makes the filler, a space, the directory and "/alph" exactly 1023 characters. With a directory
  // name of 20 characters that is 997 + 1 + 20 + 5, so the one letter missing from "alpha" has no
  // room.
  std::string filler(1023 - 1 - (d.size() + 5), 'y');
  Probe probe;
  probe.StartPty({"count=10"}, {"COLUMNS=80", "HOME=" + d});
  EXPECT_EQ(probe.Line("cat " + d + "/alph\t\r").line, "cat " + d + "/alpha");
  EXPECT_EQ(probe.Line("cat ~/alph\t\r").line, "cat " + d + "/alpha") << "the home directory expanded";
  Reading r = probe.Line("cat " + d + "/alp\t\r");
  // alpha and alpine share no more than "alp", so the line stays as it is and the names are
  // listed.
  EXPECT_EQ(r.line, "cat " + d + "/alp");
  EXPECT_NE(r.echo.find("\r\nalpha  alpine  \r\n"), std::string::npos) << Probe::Printable(r.echo);
  EXPECT_EQ(probe.Line("cd " + d + "/alt\t\r").line, "cd " + d + "/alto/");
  // Three steps left put the cursor on the h, inside the word. The whole word is completed all the
  // same: "alp" alone would have matched alpine too, and no stray h remains.
  EXPECT_EQ(probe.Line("x " + d + "/alph y" + kLeft + kLeft + kLeft + "\t\r").line, "x " + d + "/alpha y")
      << "the text after the word follows the completed name";
  r = probe.Line("alph\t\r");
  EXPECT_EQ(r.line, "alph") << "a name without a slash is not completed";
  EXPECT_TRUE(Rang(r));
  r = probe.Line(filler + " " + d + "/alph\t\r");
  EXPECT_EQ(r.line, filler + " " + d + "/alph") << "the completion would not fit";
  EXPECT_TRUE(Rang(r));

  ASSERT_TRUE(probe.Expect("> "));
  probe.Send("cat " + d + "/many/f\t");
  ASSERT_TRUE(probe.Expect("\r\nDisplay all 100 possibilities? (y or n)"));
  probe.Send("n\r");
  // Unlike the list of hook candidates, where declining keeps the typed word.
  EXPECT_EQ(probe.Result().line, "cat ") << "declining removes the word";
  ASSERT_TRUE(probe.Expect("> "));
  probe.Send("cat " + d + "/many/f\t");
  ASSERT_TRUE(probe.Expect("Display all 100 possibilities? (y or n)"));
  probe.Send("y\r");
  r = probe.Result();
  EXPECT_EQ(r.line, "cat " + d + "/many/f1");
  EXPECT_NE(r.echo.find("f199"), std::string::npos);
  r = probe.Line("cat " + d + "/nothing\t\r");
  EXPECT_TRUE(Rang(r));
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
}

TEST(LineEditorPtyTest, ModesComeBackAfterATerminatingSignal) {
  Probe probe;
  probe.StartPty({});
  ASSERT_TRUE(probe.Expect("> "));
  EXPECT_TRUE(probe.Raw());
  probe.Send("half a line");
  // The echo proves that the probe has read the keys and is in the middle of a line when the
  // signal comes.
  ASSERT_TRUE(probe.Expect("half a line"));
  kill(probe.pid(), SIGTERM);
  // The probe must still die of the signal itself, not exit normally after giving the modes back.
  EXPECT_EQ(ExitOf(probe.Wait()), Numbered("signal ", SIGTERM));
  EXPECT_TRUE(probe.ModesRestored());
}

TEST(LineEditorPtyTest, ModesComeBackWhenTheProcessExitsInRawMode) {
  Probe probe;
  probe.StartPty({"exit-on-tab"});
  ASSERT_TRUE(probe.Expect("> "));
  EXPECT_TRUE(probe.Raw());
  probe.Send("word\t");
  // The tab alone ends the process, with no carriage return, so there is no result to read.
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 4");
  EXPECT_TRUE(probe.ModesRestored());
}

TEST(LineEditorPtyTest, RawModeIsTakenAgainAfterAStop) {
  Probe probe;
  probe.StartPty({"count=2"});
  ASSERT_TRUE(probe.Expect("> "));
  ASSERT_TRUE(probe.Raw());
  // SIGSTOP cannot be caught, so the probe has no chance to give the modes back and the test
  // resets them in its place.
  kill(probe.pid(), SIGSTOP);
  int status = 0;
  // WUNTRACED makes waitpid report the stop; without it the call would block until the probe
  // ended.
  ASSERT_EQ(waitpid(probe.pid(), &status, WUNTRACED), probe.pid());
  ASSERT_TRUE(WIFSTOPPED(status));
  probe.SetModes(probe.ModesBefore());  // a shell resets the modes while the job is stopped
  kill(probe.pid(), SIGCONT);
  // The probe takes raw mode again some time after SIGCONT, so the test polls for it before
  // typing.
  for (int waited = 0; waited < kDeadlineMs && !probe.Raw(); waited += 10) usleep(10000);
  EXPECT_TRUE(probe.Raw());
  probe.Send("typed after continuing\r");
  EXPECT_EQ(probe.Result().line, "typed after continuing");
  // A stop request from outside the terminal: the modes are given back while
  // stopped (here the orphaned probe is not stopped at all) and taken again.
  ASSERT_TRUE(probe.Expect("> "));
  kill(probe.pid(), SIGTSTP);
  usleep(100000);  // time for the handler to give the modes back
  // Without the pause before it, this loop could end at once on the raw mode still in force from
  // before the signal.
  for (int waited = 0; waited < kDeadlineMs && !probe.Raw(); waited += 10) usleep(10000);
  EXPECT_TRUE(probe.Raw());
  probe.Send("and after a stop request\r");
  EXPECT_EQ(probe.Result().line, "and after a stop request");
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 0");
  EXPECT_TRUE(probe.ModesRestored());
}

TEST(LineEditorPtyTest, HangUpEndsTheReading) {
  Probe probe;
  // Closing the master sends SIGHUP to the session leader, which would normally kill it. Ignoring
  // the signal lets the test see how the reading itself ends.
  probe.StartPty({"ignore-hup"});
  ASSERT_TRUE(probe.Expect("> "));
  probe.Send("partial");
  ASSERT_TRUE(probe.Expect("partial"));
  probe.CloseMaster();
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 3") << "the reader got none";
}

TEST(LineEditorPipeTest, PlainLinesWithoutWaiting) {
  Probe probe;
  probe.StartPipe({});
  probe.Send("first\n");
  // The first line comes back while the input is still open.
  Reading r = probe.Result();
  EXPECT_EQ(r.line, "first");
  // Input from a pipe is not echoed: only the prompt and a line feed come before the marker.
  EXPECT_EQ(r.echo, "> \n");
  // One write brings several lines at once, the last without a line end. The 1100 characters come
  // back whole, as the limit of 1023 met at the terminal does not apply here.
  probe.Send("crlf\r\n" + std::string(1100, 'x') + "\n\nno line end");
  probe.CloseInput();
  EXPECT_EQ(probe.Result().line, "crlf");
  EXPECT_EQ(probe.Result().line, std::string(1100, 'x'));
  EXPECT_EQ(probe.Result().line, "");
  EXPECT_EQ(probe.Result().line, "no line end");
  // Once the unfinished last line has been delivered, the next reading finds the end of input and
  // gives a null line.
  EXPECT_EQ(probe.Result().line, "none");
  EXPECT_EQ(ExitOf(probe.Wait()), "exit 3");
}

}  // namespace
