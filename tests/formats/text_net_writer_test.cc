// Writing word lists and spaced text: golden lines, the coding line, the
// encoding switch undone, circular networks and long paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/network.h"
#include "formats/seqs_to_net.h"
#include "formats/text_net.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;

// Where CaptureLine puts its lines. It points to a local vector of Write and is set only while
// that call runs, so CaptureLine must not be used outside Write.
std::vector<std::string> *captured = nullptr;

// Copies by length and does not look for a terminator. The destination argument is ignored, which
// lets Write pass stdout without anything being printed.
void CaptureLine(const char *line, size_t length, void *) { captured->emplace_back(line, length); }

class TextWriterTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    fsm_settings.verbose = 0;
    a = Sym("a");
    b = Sym("b");
    c = Sym("c");
  }
  // Collects the lines that network_to_text hands to its callback. Without a destination, the
  // address of a local int is passed: a non-null pointer that differs from stdout, so the
  // interactive case is not triggered. The value returned by network_to_text goes to paths when
  // asked for.
  std::vector<std::string> Write(NETWORK *net, TEXT_PATH_PRINTER printer, void *destination = nullptr,
                                 long *paths = nullptr) {
    std::vector<std::string> lines;
    captured = &lines;
    int dummy = 0;
    const long written = network_to_text(net, destination != nullptr ? destination : &dummy, printer, CaptureLine);
    if (paths != nullptr) *paths = written;
    captured = nullptr;
    return lines;
  }
  uint32_t a = 0, b = 0, c = 0;
};

using Lines = std::vector<std::string>;

TEST_F(TextWriterTest, WordListsAndSpacedText) {
  const uint32_t zero = Sym("0"), percent = Sym("%"), noun = Sym("+Noun"), blank = Sym("a b"), cat = Sym("cat");
  struct Case {
    const char *name;
    // Built while the table is initialised; the loop below hands each network to a NetPtr, which
    // frees it.
    NETWORK *net;
    TEXT_PATH_PRINTER printer;
    Lines lines;
  };
  // In the first case c is added last yet written before a, so the expected order is not the order
  // of the definitions. In the escapes case "+Noun" is 5 wide and "%%" 2, which leaves 3 blanks:
  // one goes to the left and two to the right, next to the usual separators. Each spaced path ends
  // with an empty line.
  const Case cases[] = {
      {"a final start gives 0 first; paths in arc order, a word before its extensions",
       BuildNetwork(3, {0, 1, 2}, {{0, a, 1}, {1, b, 2}, {0, c, 2}}), print_fsm_path,
       {"# -*- coding: utf-8 -*-", "0", "c", "a", "ab"}},
      {"the empty-language network gives the coding line only", null_fsm(), print_fsm_path,
       {"# -*- coding: utf-8 -*-"}},
      {"spaced: the shorter side padded, pairs centred", BuildNetwork(3, {2}, {{0, Pair(a, c), 1}, {1, Pair(b, EPSILON), 2}}),
       print_spaced_path, {"# -*- coding: utf-8 -*-", "a b", "c 0", ""}},
      {"spaced: escapes and wide symbols", BuildNetwork(5, {4}, {{0, cat, 1}, {1, zero, 2}, {2, Pair(noun, percent), 3}, {3, blank, 4}}),
       print_spaced_path, {"# -*- coding: utf-8 -*-", "cat %0 +Noun a% b", "cat %0  %%   a% b", ""}},
      {"spaced: an automaton is one line", BuildNetwork(2, {1}, {{0, OTHER, 1}}), print_spaced_path,
       {"# -*- coding: utf-8 -*-", "?", ""}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    NetPtr net(test.net);
    EXPECT_EQ(Write(net.get(), test.printer), test.lines);
  }
  EXPECT_TRUE(text_test::warnings_seen.empty());
}

TEST_F(TextWriterTest, PairsInAWordListAreWrittenByTheUpperSideWithAWarning) {
  NetPtr net(BuildNetwork(2, {1}, {{0, Pair(a, b), 1}}));
  EXPECT_EQ(Write(net.get(), print_fsm_path), (Lines{"# -*- coding: utf-8 -*-", "a"}));
  EXPECT_EQ(text_test::warnings_seen, Lines{"print_fsm_path: Not expecting an FSTLABEL."});
}

TEST_F(TextWriterTest, CircularNetworkGivesOnlyTheWarning) {
  // The arcs 0 to 1 and 1 to 0 form a loop through the final state, so there are infinitely many
  // paths.
  NetPtr net(BuildNetwork(2, {1}, {{0, a, 1}, {1, b, 0}}));
  long paths = 0;
  // The result is empty, without even the coding line, so the loop must be found before the first
  // line is written.
  EXPECT_TRUE(Write(net.get(), print_spaced_path, nullptr, &paths).empty());
  EXPECT_EQ(paths, -1);
  EXPECT_EQ(text_test::warnings_seen, Lines{"Aborting. Network is circular."});
}

TEST_F(TextWriterTest, CodingLineAndEncodingSwitch) {
  // U+0101 lies above 0xFF and has no Latin-1 byte, while U+00E9 has one. The first symbol is what
  // forces the switch to UTF-8 below.
  NetPtr net(BuildNetwork(2, {1}, {{0, Sym(U'\u0101'), 1}, {0, Sym(U'\u00e9'), 1}}));
  // Interactive standard output: no coding line.
  fsm_settings.interactive = 1;
  EXPECT_EQ(Write(net.get(), print_fsm_path, stdout), (Lines{"é", "ā"}));
  fsm_settings.interactive = 0;
  // Latin-1 settings: switched to UTF-8 for the write, restored after.
  set_char_encoding(CHAR_ENC_ISO_8859_1, &fsm_context);
  // Input and output encodings are made to differ on purpose: a restore that set both to the same
  // value would fail one of the checks below.
  set_encodings({.in = CHAR_ENC_UTF_8}, &fsm_context);
  EXPECT_EQ(Write(net.get(), print_fsm_path), (Lines{"# -*- coding: utf-8 -*-", "é", "ā"}));
  EXPECT_EQ(fsm_settings.char_encoding, CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(fsm_context.out_encoding, CHAR_ENC_ISO_8859_1);
  // Latin-1 characters alone stay single bytes.
  NetPtr latin(BuildNetwork(2, {1}, {{0, Sym(U'\u00e9'), 1}}));
  EXPECT_EQ(Write(latin.get(), print_fsm_path), (Lines{"# -*- coding: iso-8859-1 -*-", "\xE9"}));
}

TEST_F(TextWriterTest, LongPathsAreWrittenWhole) {
  NetPtr chain(oracle::Chain(20000, a));
  const Lines lines = Write(chain.get(), print_fsm_path);
  ASSERT_EQ(lines.size(), 2u);
  // One byte per symbol gives 20000 bytes, in a single line after the coding line.
  EXPECT_EQ(lines[1], std::string(20000, 'a'));
  const Lines spaced = Write(chain.get(), print_spaced_path);
  ASSERT_EQ(spaced.size(), 3u);
  // 20000 symbols and 19999 blanks between them make 39999 bytes. The third line is the empty one
  // that ends the path.
  EXPECT_EQ(spaced[1].size(), 39999u);
}

}  // namespace
