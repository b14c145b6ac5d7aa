// Dot output: exact texts of small networks, depths on dense and cyclic
// networks, and the display road with a stand-in viewer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/dot_output.h"
#include "platform/spawn.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/ordered_net.h"
#include "tests/formats/temp_dir.h"

namespace {

using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

// The text between the charset line and the first state. It opens with a newline because the
// charset line before it ends at the semicolon, and closes with a blank line.
constexpr const char *kLayout =
    "\nrankdir = LR ;\nrotate=90 ;\nranksep =\".15\" ;\n/* default shape for nodes */\n"
    "node[shape=circle,fixedsize=true,fontsize=\"10\",height=\".35\"] ;\n"
    "/* default size for arc labels */\nedge[fontsize=\"12\"];\n\n";

// Start of the expected text for a network without a name: the name slot in the comment stays
// empty, which leaves two blanks, and the graph is called no_name. NamedNetwork spells out its own
// start, since a name changes both places.
std::string Header(const std::string &charset) {
  return "/* Net:  */\ndigraph no_name {\ncharset=\"" + charset + "\";" + kLayout;
}

// A final state carries its number twice, as node and as label, and this line replaces the plain
// "n;" of a non-final state.
std::string Final(int n) {
  return std::to_string(n) + " [shape=doublecircle,height=\".27\",label=\"" + std::to_string(n) + "\"];\n";
}

// A file that can't be opened gives the empty string, so Runs() finds no runs when the viewer
// never wrote its record.
std::string FileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class DotTest : public label_test::LabelTest {
 protected:
  // The encoding is set again for each test because some tests leave it at ISO-8859-1.
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    fsm_settings.verbose = 0;
  }
  static std::string Dot(NETWORK *net) {
    return text_test::Capture([net](FILE *stream) { network_to_dot(stream, net); });
  }
};

TEST_F(DotTest, GoldenTexts) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  struct Case {
    const char *name;
    NETWORK *net;
    int encoding;
    std::string expected;
  };
  // Arcs a and b both lead from 0 to 1, so they share one edge with the labels in arc order,
  // separated by a blank.
  const std::string body_abc = "0;\n0 -> 1 [label=\"a b\",fontsize=\"12\"];\n1;\n1 -> 2 [label=\"c\",fontsize=\"12\"];\n" +
                               Final(2) + "}\n";
  // Printed numbers are breadth-first numbers in arc order, not the numbers given to Build. In the
  // longest-path case source state 3 is met first and prints as 1, source 1 as 2 and source 2 as
  // 3; sorted by depth 0, 1, 2, 3 the states appear as 0, 2, 3, 1. A state that is left out takes
  // no number: the arc to it comes first in its case, yet the final state is still 1. In Latin-1,
  // U+00E9 is the byte E9, while U+4E00 doesn't fit and becomes its decimal reference, 19968.
  Case cases[] = {
      {"labels of one state pair share an edge",
       ordered_net::Build(3, {2}, {{0, a, 1}, {0, b, 1}, {1, c, 2}}), CHAR_ENC_UTF_8,
       Header("utf-8") + body_abc},
      {"quote, backslash, pair and EPSILON",
       ordered_net::Build(2, {1}, {{0, Sym("\"q\""), 1}, {0, Sym("x\\y"), 1}, {0, Pair(a, b), 1}, {0, EPSILON, 1}}),
       CHAR_ENC_UTF_8,
       Header("utf-8") + "0;\n0 -> 1 [label=\"\\\"q\\\" x\\\\y a:b 0\",fontsize=\"12\"];\n" + Final(1) + "}\n"},
      {"non-ASCII in UTF-8", ordered_net::Build(2, {1}, {{0, Sym("\xc3\xa9\xe4\xb8\x80"), 1}}), CHAR_ENC_UTF_8,
       Header("utf-8") + "0;\n0 -> 1 [label=\"\xc3\xa9\xe4\xb8\x80\",fontsize=\"12\"];\n" + Final(1) + "}\n"},
      {"non-ASCII in Latin-1", ordered_net::Build(2, {1}, {{0, Sym("\xc3\xa9\xe4\xb8\x80"), 1}}),
       CHAR_ENC_ISO_8859_1,
       Header("Latin-1") + "0;\n0 -> 1 [label=\"\xe9&#19968;\",fontsize=\"12\"];\n" + Final(1) + "}\n"},
      {"a state that reaches no final state is left out",
       ordered_net::Build(3, {1}, {{0, b, 2}, {0, a, 1}, {2, c, 2}}), CHAR_ENC_UTF_8,
       Header("utf-8") + "0;\n0 -> 1 [label=\"a\",fontsize=\"12\"];\n" + Final(1) + "}\n"},
      // 0 -> 1 -> 2 -> 3 and 0 -> 3: state 3 has depth 3, after state 2;
      // edges follow the destination's depth.
      {"longest path decides the depth", ordered_net::Build(4, {3}, {{0, a, 3}, {0, b, 1}, {1, c, 2}, {2, a, 3}}),
       CHAR_ENC_UTF_8,
       Header("utf-8") +
           "0;\n0 -> 2 [label=\"b\",fontsize=\"12\"];\n0 -> 1 [label=\"a\",fontsize=\"12\"];\n"
           "2;\n2 -> 3 [label=\"c\",fontsize=\"12\"];\n3;\n3 -> 1 [label=\"a\",fontsize=\"12\"];\n" +
           Final(1) + "}\n"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The table holds raw pointers to networks built when it was initialised; ownership passes to
    // NetPtr here, one per round.
    NetPtr net(c.net);
    // The encoding changes only after the table is built, so the symbols of the Latin-1 case were
    // still interned from UTF-8 text.
    SetEncoding(c.encoding);
    EXPECT_EQ(Dot(net.get()), c.expected);
  }
}

TEST_F(DotTest, NamedNetwork) {
  NetPtr net(ordered_net::Build(1, {0}, {}));
  add_networkname_prop("say \"hi\" a\\b */", net.get());
  int calls = 0;
  // Every piece goes through the output hook.
  static int *counter;
  // The hook's lambda captures nothing, so that it converts to a plain function pointer; it
  // reaches the local count through this static pointer, which is valid only while the test runs.
  counter = &calls;
  const IO_HOOKS saved = io_hooks;
  io_hooks.vfprintf_hook = [](FILE *stream, const char *format, va_list args) {
    ++*counter;
    return vfprintf(stream, format, args);
  };
  const std::string text = Dot(net.get());
  io_hooks = saved;
  EXPECT_EQ(text, "/* Net: say \\\"hi\\\" a\\\\b * / */\ndigraph named {\ncharset=\"utf-8\";" + std::string(kLayout) +
                      "netname [shape=polygon, sides=4, height=\".45\", fixedsize=false, label=\"say \\\"hi\\\" "
                      "a\\\\b */\"];\n" +
                      Final(0) + "}\n");
  // With no hook the text must be empty. A piece written straight to the stream would show up
  // here, which the count of calls alone could not reveal.
  io_hooks.vfprintf_hook = nullptr;
  EXPECT_EQ(Dot(net.get()), "");
  io_hooks = saved;
  EXPECT_GT(calls, 0);
}

TEST_F(DotTest, DepthsOfDenseAndCyclicNetworks) {
  const uint32_t a = Sym("a");
  // Every state to every later one: 60 states, 1770 edges, state i at
  // depth i (a walk over all simple paths would never end). Each arc list
  // runs from the farthest state down, so breadth-first numbers are 59 for
  // state 1 ... 1 for state 59.
  std::vector<oracle::ArcDef> arcs;
  // State i gets 59 - i arcs, and 59 + 58 + ... + 0 = 1770.
  for (int i = 0; i < 60; i++)
    for (int j = 59; j > i; j--) arcs.push_back({i, a, j});
  NetPtr complete(ordered_net::Build(60, {59}, arcs));
  std::istringstream lines(Dot(complete.get()));
  std::vector<int> states;
  int edges = 0;
  for (std::string line; std::getline(lines, line);) {
    // Edge lines begin with a digit too, so the arrow has to be tested before the digit.
    if (line.find(" -> ") != std::string::npos) {
      edges++;
    } else if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) {
      // stoi stops at the first character that is not a digit, so it reads both "59;" and the
      // longer line of the final state.
      states.push_back(std::stoi(line));
    }
  }
  EXPECT_EQ(edges, 60 * 59 / 2);
  // Fatal on a mismatch, because the loop below indexes 60 entries.
  ASSERT_EQ(states.size(), 60u);
  // By longest-path depth: 0, 59, 58, ..., 1 (breadth-first levels would
  // put every state but the start at level 1, in number order).
  for (int i = 0; i < 60; i++) EXPECT_EQ(states[i], i == 0 ? 0 : 60 - i);

  // Cycles: every state written once, loops and back arcs as edges.
  NetPtr cyclic(ordered_net::Build(3, {2}, {{0, a, 1}, {1, a, 0}, {1, a, 2}, {2, a, 2}, {2, a, 1}}));
  // Edges leaving a state are sorted by the depth of their destination: state 2 lists its loop
  // first in the arcs, but the edge back to state 1, one level higher, is written before it. A
  // final state's own line still precedes its edges.
  EXPECT_EQ(Dot(cyclic.get()), Header("utf-8") +
                                   "0;\n0 -> 1 [label=\"a\",fontsize=\"12\"];\n"
                                   "1;\n1 -> 0 [label=\"a\",fontsize=\"12\"];\n1 -> 2 [label=\"a\",fontsize=\"12\"];\n" +
                                   Final(2) +
                                   "2 -> 1 [label=\"a\",fontsize=\"12\"];\n2 -> 2 [label=\"a\",fontsize=\"12\"];\n}\n");
}

// Graphviz, when installed, renders what we write without a message.
TEST_F(DotTest, GraphvizRendersWithoutMessages) {
  if (system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz's dot is not installed";
  TempDir dir("dot_render");
  const uint32_t a = Sym("a");
  // Apart from the awkward labels, the net has an arc from its final state back to the start, so a
  // cycle is laid out as well.
  NetPtr named(ordered_net::Build(3, {2}, {{0, Sym("\"q\""), 1}, {0, Sym("x\\"), 1}, {1, Sym("\xc3\xa9\xe4\xb8\x80"), 2},
                                         {1, Pair(a, EPSILON), 2}, {2, a, 0}}));
  add_networkname_prop("n \"1\" \\ \xc3\xa9 */", named.get());
  for (int encoding : {CHAR_ENC_UTF_8, CHAR_ENC_ISO_8859_1}) {
    SCOPED_TRACE(encoding);
    SetEncoding(encoding);
    const std::string path = dir.Write("net.dot", Dot(named.get()));
    // The picture goes to /dev/null and standard error into the pipe, so whatever is read from the
    // pipe is a message.
    FILE *pipe = popen(("dot -Tsvg '" + path + "' -o /dev/null 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string messages;
    char buffer[512];
    // The pipe is read to its end before pclose, so dot can't block on a full pipe or fail writing
    // to a closed one. pclose then returns the wait status, 0 for a normal exit with code 0.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) messages.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(messages, "");
  }
}

// The display road: a stand-in "dotty" records its arguments.
class DotDisplayTest : public DotTest {
 protected:
  void SetUp() override {
    DotTest::SetUp();
    saved_path_ = getenv("PATH") != nullptr ? getenv("PATH") : "";
    saved_tmpdir_ = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "";
    // The blank and the semicolon would split the file name if it went through a shell unquoted;
    // the viewer must still get it as one argument.
    temp_ = dir_.path() + "/tmp a;b";
    ASSERT_EQ(mkdir(temp_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_.path() + "/bin").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_.path() + "/empty").c_str(), 0700), 0);
    setenv("TMPDIR", temp_.c_str(), 1);
    record_ = dir_.path() + "/record";
  }
  void TearDown() override {
    // The display code remembers its last file between calls, so this comes first, while TMPDIR
    // and the test's directory are still in place.
    forget_dot_temp_file(nullptr);
    setenv("PATH", saved_path_.c_str(), 1);
    setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    DotTest::TearDown();
  }
  void InstallViewer() {
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" >> '" + record_ + "'\nprintf '%s\\n' \"$1\" >> '" +
                               record_ + "'\n";
    const std::string path = dir_.Write("bin/dotty", script);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    setenv("PATH", (dir_.path() + "/bin:" + saved_path_).c_str(), 1);
  }
  // The viewer's records: argument count and first argument, by run.
  std::vector<std::string> Runs() {
    // The viewer is a child process that may still be writing, so the record is read only after
    // this call.
    platform_reap_children(1);
    std::vector<std::string> runs;
    std::istringstream in(FileText(record_));
    // Lines are taken in pairs and joined, such as "1 /path/x.dot"; a count without its argument
    // is dropped.
    for (std::string count, argument; std::getline(in, count) && std::getline(in, argument);)
      runs.push_back(count + " " + argument);
    return runs;
  }
  // Display with standard input taken from /dev/null.
  static void Display(NETWORK *net, int ask) {
    // Descriptor 0 itself is swapped, not the stdin stream, and the duplicate kept here brings the
    // old input back. /dev/null is not a terminal, which is what decides about the question for
    // big networks.
    const int saved = dup(0);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);
    write_dot(stdout, net, ask, 0);
    dup2(saved, 0);
    close(saved);
  }

  TempDir dir_{"dot_display"};
  std::string temp_, record_, saved_path_, saved_tmpdir_;
};

TEST_F(DotDisplayTest, ViewerMissingThenFound) {
  NetPtr net(ordered_net::Build(2, {1}, {{0, Sym("a"), 1}}));
  // PATH is replaced, not extended, so an installed dotty can't be found either.
  setenv("PATH", (dir_.path() + "/empty").c_str(), 1);
  Display(net.get(), 0);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0],
            "The command 'dotty' is not available for one or the other of\nthe following two reasons:\n"
            "  (1) The 'graphviz' package is not installed on your system.\n"
            "  (2) Your environment is not correctly set. The directory containing\n"
            "      'dotty' is not on your PATH.\nPlease fix the problem and try again.");
  EXPECT_FALSE(Exists(record_));
  // Fixed PATH: the next display finds the viewer.
  InstallViewer();
  // The failed search must not be remembered: the same call now succeeds, and the warning count
  // stays at 1.
  Display(net.get(), 0);
  EXPECT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(Runs().size(), 1u);
}

TEST_F(DotDisplayTest, ViewerGetsTheTemporaryFileAsOneArgument) {
  InstallViewer();
  NetPtr net(ordered_net::Build(2, {1}, {{0, Sym("a"), 1}}));
  Display(net.get(), 0);
  std::vector<std::string> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  // Skips the count and the blank, which is two characters as long as the count has one digit.
  const std::string first = runs[0].substr(2);
  EXPECT_EQ(runs[0].substr(0, 2), "1 ");
  EXPECT_EQ(first.rfind(temp_ + "/kelvo_", 0), 0u) << first;
  EXPECT_EQ(first.substr(first.size() - 4), ".dot");
  // The viewer doesn't delete the file, so its content can still be compared with the direct
  // output.
  EXPECT_EQ(FileText(first), Dot(net.get()));
  // The next display removes the previous file.
  Display(net.get(), 0);
  runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  const std::string second = runs[1].substr(2);
  EXPECT_NE(second, first);
  EXPECT_FALSE(Exists(first));
  EXPECT_TRUE(Exists(second));
  // And the last one goes at exit.
  EXPECT_EXIT(
      {
        Display(net.get(), 0);
        platform_reap_children(1);
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The third display ran in the child process of the exit check, but its viewer appended to the
  // record on disk, so the run is visible here.
  runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(Exists(runs[2].substr(2)));
}

TEST_F(DotDisplayTest, BigNetworkIsNotShownWithoutATerminal) {
  InstallViewer();
  static bool read_a_key;
  read_a_key = false;
  const IO_HOOKS saved = io_hooks;
  // The answer is yes on purpose: if the question were asked after all, the big network would be
  // shown and the run count would be off too.
  io_hooks.getchar_hook = [] {
    read_a_key = true;
    return static_cast<int>('y');
  };
  const uint32_t a = Sym("a");
  // The limit lies between these two: 500 states are shown without a question, 501 count as big.
  // The run count therefore stays at 1 after the second display.
  for (int states : {500, 501}) {
    std::vector<oracle::ArcDef> arcs;
    for (int i = 0; i + 1 < states; i++) arcs.push_back({i, a, i + 1});
    NetPtr net(ordered_net::Build(states, {states - 1}, arcs));
    Display(net.get(), 1);
    EXPECT_EQ(Runs().size(), 1u) << states;
    if (states == 501) {
      // Without ask the big one is shown too.
      Display(net.get(), 0);
      EXPECT_EQ(Runs().size(), 2u);
    }
  }
  io_hooks = saved;
  EXPECT_FALSE(read_a_key);
}

TEST_F(DotDisplayTest, BigNetworkAsksOnATerminal) {
  InstallViewer();
  int master = -1, terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  static std::string prompts;
  prompts.clear();
  const IO_HOOKS saved = io_hooks;
  io_hooks.vprintf_hook = [](const char *format, va_list args) {
    char text[256];
    const int n = vsnprintf(text, sizeof text, format, args);
    prompts += text;
    return n;
  };
  io_hooks.getchar_hook = [] { return static_cast<int>('\n'); };
  const int saved_input = dup(0);
  // The terminal end of the pair becomes standard input, so the question can be asked. write_dot
  // is called directly below because Display would put /dev/null there.
  dup2(terminal, 0);
  const uint32_t a = Sym("a");
  std::vector<size_t> runs;
  for (int states : {500, 501}) {
    std::vector<oracle::ArcDef> arcs;
    for (int i = 0; i + 1 < states; i++) arcs.push_back({i, a, i + 1});
    NetPtr net(oracle::BuildNetwork(states, {states - 1}, arcs));
    write_dot(stdout, net.get(), 1, 0);
    // Counts are cumulative, so {1, 1} means that the 501-state network added no run.
    runs.push_back(Runs().size());
    if (states == 500) {
      EXPECT_EQ(prompts, "");
    }
  }
  // Input and hooks are put back before the final checks, so later tests get the real ones.
  dup2(saved_input, 0);
  close(saved_input);
  close(terminal);
  close(master);
  io_hooks = saved;
  // The big one asked and took the default answer, no.
  EXPECT_EQ(prompts, "** Shall DOT display this big net? (y/n) [n]: ");
  EXPECT_EQ(runs, (std::vector<size_t>{1, 1}));
}

}  // namespace
