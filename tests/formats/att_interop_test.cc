// The AT&T text we write against OpenFst's command-line tools, when they
// are installed (skipped otherwise): each network compiles with fstcompile
// to the same state and arc counts (fstinfo), and what fstprint prints
// reads back to an equivalent network.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calculus/prune.h"
#include "core/context.h"
#include "core/network.h"
#include "formats/att_text.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/temp_dir.h"

namespace {

using oracle::NetPtr;

// The shell joins the three lookups with &&, so the status is 0 only when every tool is on the
// PATH; one missing tool is enough to skip the test.
bool ToolsInstalled() {
  return system("command -v fstcompile >/dev/null 2>&1 && command -v fstinfo >/dev/null 2>&1 && "
                "command -v fstprint >/dev/null 2>&1") == 0;
}

// For paths put into a shell command: spaces and most special characters lose their meaning, but
// the path must hold no single quote, which would end the quoting.
std::string Quote(const std::string &path) { return "'" + path + "'"; }

// What a shell command prints, and whether it succeeded.
bool Output(const std::string &command, std::string *out) {
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  out->clear();
  char buffer[4096];
  // Reads to end of file before pclose, so the command can finish writing and its exit status is
  // meaningful. Only standard output arrives here, unless the command itself adds 2>&1.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out->append(buffer, n);
  return pclose(pipe) == 0;
}

// The number after the last space on the first line containing field, or -1 if no line does. A
// line "# of arcs   12" gives 12.
long InfoField(const std::string &info, const std::string &field) {
  const size_t at = info.find(field);
  if (at == std::string::npos) return -1;
  const size_t end = info.find('\n', at);
  const std::string line = info.substr(at, end - at);
  return std::stol(line.substr(line.find_last_of(' ') + 1));
}

class AttInteropTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    fsm_settings.verbose = 0;
    if (!ToolsInstalled()) GTEST_SKIP() << "OpenFst's fstcompile, fstinfo and fstprint are not installed";
  }
};

TEST_F(AttInteropTest, ToolsReadWhatWeWriteAndWeReadWhatTheyPrint) {
  TempDir dir("att_interop");
  // A fixed seed, so a failing round number can be reproduced.
  std::mt19937 random(155);
  const std::vector<uint32_t> symbols = {Sym("a"),  Sym("b c"), Sym("\\"), Sym("\xc3\xa9"), Sym("\xf0\x9f\x98\x80"),
                                         Sym("\"q"), OTHER,      EPSILON};
  const std::vector<uint32_t> pairs = {Pair(symbols[0], symbols[1]), Pair(EPSILON, symbols[3]),
                                       Pair(symbols[4], OTHER), symbols[2], Pair(symbols[5], EPSILON)};
  int compiled = 0;
  for (int round = 0; round < 12; round++) {
    SCOPED_TRACE(round);
    const bool transducer = round % 2 == 1;
    // Even rounds build acceptors from symbols, odd rounds transducers from pairs. Pruning can
    // leave no arcs, and such a round is skipped without being counted.
    NetPtr net(prune_fsm(oracle::RandomForwardNetwork(random, transducer ? pairs : symbols, 10, 4, 16), 0));
    if (net->num_arcs == 0) continue;
    const std::string base = dir.path() + "/net" + std::to_string(round);
    const std::string text = base + ".att", upper = base + ".isyms", lower = base + ".osyms";
    {
      FILE *t = fopen(text.c_str(), "w");
      FILE *u = fopen(upper.c_str(), "w");
      FILE *l = transducer ? fopen(lower.c_str(), "w") : nullptr;
      ASSERT_EQ(network_to_ATT_file(net.get(), t, u, l), 0);
      // Closing flushes the text and symbol files, which fstcompile opens by name next.
      fclose(t);
      fclose(u);
      if (l != nullptr) fclose(l);
    }
    const std::string symbol_options = transducer ? "--isymbols=" + Quote(upper) + " --osymbols=" + Quote(lower)
                                                  : "--acceptor --isymbols=" + Quote(upper);
    std::string out;
    // With 2>&1 any warning lands in out, so the check below demands a silent compile as well as a
    // successful one.
    ASSERT_TRUE(Output("fstcompile " + symbol_options + " " + Quote(text) + " " + Quote(base + ".fst") + " 2>&1", &out))
        << out;
    EXPECT_EQ(out, "");
    ASSERT_TRUE(Output("fstinfo " + Quote(base + ".fst"), &out)) << out;
    EXPECT_EQ(InfoField(out, "# of states"), net->num_states);
    EXPECT_EQ(InfoField(out, "# of arcs"), net->num_arcs);
    std::string printed;
    ASSERT_TRUE(Output("fstprint " + symbol_options + " " + Quote(base + ".fst"), &printed)) << printed;
    // The stream reads directly from the buffer of printed, which must stay unchanged until t is
    // closed.
    FILE *t = fmemopen(printed.data(), printed.size(), "r");
    FILE *u = fopen(upper.c_str(), "r");
    FILE *l = transducer ? fopen(lower.c_str(), "r") : nullptr;
    NetPtr back(network_from_ATT_file(t, transducer ? 2 : 1, u, l, nullptr));
    fclose(t);
    fclose(u);
    if (l != nullptr) fclose(l);
    ASSERT_NE(back, nullptr) << printed;
    EXPECT_TRUE(oracle::SameLanguage(net.get(), back.get(), 10));
    EXPECT_EQ(back->num_states, net->num_states);
    EXPECT_EQ(back->num_arcs, net->num_arcs);
    compiled++;
  }
  // Keeps the test from passing when skipped rounds leave little compared: at most 4 of the 12 may
  // be empty.
  EXPECT_GE(compiled, 8);
}

}  // namespace
