// Reading word lists and spaced text: the edge cases of both readers as one
// table, stops on binary data and long lines, and write-then-read round
// trips of random loop-free networks.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/network.h"
#include "formats/text_net.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using text_test::FileOf;
using oracle::NetPtr;

// The upper words of a network as UTF-8 text, symbols joined by '|'.
std::set<std::string> Words(const NETWORK *net) {
  std::set<std::string> words;
  // The result is a set, so paths that give the same text count once. Two different pairs with the
  // same upper side also merge, since the lower side is only flagged and never spelled out.
  for (const oracle::StringPair &pair : oracle::Enumerate(net, 12)) {
    std::string word;
    for (size_t i = 0; i < pair.upper.size(); i++) {
      if (i > 0) word += '|';
      for (const FAT_CHAR *c = LABEL_MAP->items[pair.upper[i]]->name; *c != 0; c++) {
        const uint32_t code = *c;
        // Codes up to 0xFFFF are written in one, two or three bytes. U+00E9 gives 0xC0 | 3 = 0xC3,
        // then 0x80 | 0x29 = 0xA9. U+20AC gives 0xE2, 0x82, 0xAC.
        if (code < 0x80) {
          word += static_cast<char>(code);
        } else if (code < 0x800) {
          word += static_cast<char>(0xC0 | (code >> 6));
          word += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          word += static_cast<char>(0xE0 | (code >> 12));
          word += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          word += static_cast<char>(0x80 | (code & 0x3F));
        }
      }
    }
    // Input "a\nc d\n" therefore appears as "a / pair". A path whose two sides are the same has no
    // suffix, so a table entry without one also states that the network did not pair different
    // symbols.
    if (pair.upper != pair.lower) word += " / pair";
    words.insert(word);
  }
  return words;
}

class TextReaderTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    set_encodings({.setting = CHAR_ENC_UTF_8}, nullptr);
    fsm_settings.verbose = 0;
  }
  // Runs one of the two readers on text held in a temporary stream and closes the stream itself.
  // The caller owns the returned network and puts it in a NetPtr. The line count starts at -1, so
  // a reader that leaves it unset can't pass for one that counted lines.
  static NETWORK *Read(const std::string &text, bool spaced, int64_t *lines = nullptr) {
    FILE *file = FileOf(text);
    TEXT_FILE_INFO info{-1};
    NETWORK *net = spaced ? network_from_text_file(file, &info) : word_file_to_fsm(file, &info);
    fclose(file);
    if (lines != nullptr) *lines = info.lines;
    return net;
  }
};

using Set = std::set<std::string>;

TEST_F(TextReaderTest, EdgeCases) {
  struct Case {
    const char *name;
    // Input encoding set before the read and expected again after it, also in the cases where a
    // coding line in the text switches to another one.
    int encoding;
    bool spaced;
    std::string text;
    Set words;
  };
  // A hex escape in a literal ends at the first character that is not a hex digit, so "\x04x" is
  // Control-D followed by the letter x. In the case "a 0 %0 %% %", five tokens give four symbols:
  // the bare 0 is EPSILON and leaves no trace in the word, the 0 that remains comes from %0, and a
  // lone % at the end of the line stands for itself.
  const Case cases[] = {
      {"empty list", CHAR_ENC_UTF_8, false, "", {}},
      {"header only", CHAR_ENC_UTF_8, false, "# -*- coding: utf-8 -*-\n", {}},
      {"empty first line is the empty word", CHAR_ENC_UTF_8, false, "\nab\n\nc\n", {"", "a|b", "c"}},
      {"empty line after a header is skipped", CHAR_ENC_UTF_8, false, "# x\n\nab\n", {"a|b"}},
      {"END; ends UTF-8 input", CHAR_ENC_UTF_8, false, "ab\nEND;\ncd\n", {"a|b"}},
      {"END; ends Latin-1 input", CHAR_ENC_ISO_8859_1, false, "ab\nEND;\ncd\n", {"a|b"}},
      {"Control-D ends Latin-1 input", CHAR_ENC_ISO_8859_1, false, "ab\n\x04x\ncd\n", {"a|b"}},
      {"Control-D is a symbol in UTF-8", CHAR_ENC_UTF_8, false, "\x04x\n", {"\x04|x"}},
      {"characters 1 to 3 are symbols", CHAR_ENC_UTF_8, false, "\x01\x02\x03\n", {"\x01|\x02|\x03"}},
      {"UTF-8 characters are one symbol each", CHAR_ENC_UTF_8, false, "\xC3\xA9t\xC3\xA9\n", {"\xC3\xA9|t|\xC3\xA9"}},
      {"stray bytes: 0x80 by Windows-1252, 0xE9 as Latin-1", CHAR_ENC_UTF_8, false, "\x80\xE9\n",
       {"\xE2\x82\xAC|\xC3\xA9"}},
      {"Latin-1 bytes are one symbol each", CHAR_ENC_ISO_8859_1, false, "\xE9t\n", {"\xC3\xA9|t"}},
      {"a coding line switches to Latin-1", CHAR_ENC_UTF_8, false, "# -*- coding: latin1 -*-\n\xE9\n", {"\xC3\xA9"}},
      {"a coding line switches to UTF-8", CHAR_ENC_ISO_8859_1, false, "! -*- coding: utf-8 -*-\n\xC3\xA9\n",
       {"\xC3\xA9"}},
      {"spaced: upper longer", CHAR_ENC_UTF_8, true, "a b\nc\n", {"a|b / pair"}},
      {"spaced: lower longer", CHAR_ENC_UTF_8, true, "a\nc d\n", {"a / pair"}},
      {"spaced: one-line paths, comments, blank lines", CHAR_ENC_UTF_8, true,
       "# comment\ncat +Noun\n\n! more\n\n  dog\t+Verb  # rest\n", {"cat|+Noun", "dog|+Verb"}},
      {"spaced: 0 is EPSILON, %0 the symbol 0, %% the symbol %", CHAR_ENC_UTF_8, true, "a 0 %0 %% %\n",
       {"a|0|%|%"}},
      {"spaced: ? is OTHER, %? the symbol ?", CHAR_ENC_UTF_8, true, "%? x\n", {"?|x"}},
      {"spaced: escaped blank, ! and #", CHAR_ENC_UTF_8, true, "a% b %!x %#\n", {"a b|!x|#"}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // Set again for each case, because the cases mix UTF-8 and Latin-1 input and the check below
    // compares with this value.
    set_encodings({.in = test.encoding}, &fsm_context);
    NetPtr net(Read(test.text, test.spaced));
    EXPECT_EQ(Words(net.get()), test.words);
    EXPECT_TRUE(net->flags & NET_MINIMIZED);
    EXPECT_EQ(fsm_context.in_encoding, test.encoding) << "the input encoding is restored";
    EXPECT_TRUE(text_test::warnings_seen.empty());
  }
  // OTHER and the pairs with EPSILON are the labels themselves.
  NetPtr other(Read("?\n", true));
  // Words goes by symbol names, so the label itself is compared here to tell OTHER from an
  // ordinary symbol written "?". A start state without arcs gives NO_LABEL and fails the check
  // instead of dereferencing null.
  EXPECT_EQ(other->start->arcs != nullptr ? arc_label(other->start->arcs) : NO_LABEL, OTHER);
  NetPtr padded(Read("a\nc d\n", true));
  // The upper side "a" is one symbol shorter than the lower side "c d", so the path must be a:c
  // followed by EPSILON:d. The count is asserted first because the checks below follow both arcs.
  ASSERT_EQ(padded->num_arcs, 2);
  const uint32_t c = padded->start->arcs != nullptr ? lower_id(arc_label(padded->start->arcs)) : NO_LABEL;
  EXPECT_EQ(upper_id(arc_label(padded->start->arcs->destination->arcs)), EPSILON);
  EXPECT_EQ(LABEL_MAP->items[c]->name[0], static_cast<FAT_CHAR>('c'));
}

TEST_F(TextReaderTest, BinaryDataAndLongLinesStopWithAWarning) {
  struct Case {
    const char *name;
    std::string line;
    const char *why;
  };
  const Case cases[] = {
      {"binary data", std::string("x\0\0\0y", 5), "binary data."},
      {"long line", std::string(12000, 'z'), "the line is longer than 9999 bytes."},
  };
  for (bool spaced : {false, true}) {
    for (const Case &test : cases) {
      SCOPED_TRACE(std::string(test.name) + (spaced ? ", spaced" : ""));
      // Warnings pile up across reads, and the comparison below expects exactly one.
      text_test::warnings_seen.clear();
      // The words before the bad line stay; none after it is read.
      const std::string before = spaced ? "a b\n\n" : "ab\n";
      NetPtr net(Read(before + test.line + "\n" + (spaced ? "e f\n" : "ef\n"), spaced));
      EXPECT_EQ(text_test::warnings_seen,
                std::vector<std::string>{"Reading stopped at line " + std::to_string(spaced ? 3 : 2) + ": " + test.why});
      EXPECT_EQ(Words(net.get()), Set{"a|b"});
    }
  }
  int64_t lines = 0;
  NetPtr net(Read("# x\na\nb\n", false, &lines));
  // The header counts as a line although it adds no word: "# x", "a" and "b" make 3.
  EXPECT_EQ(lines, 3);
}

// Write then read: random loop-free automata of single characters as word
// lists, and transducers with multi-character symbols, pairs, EPSILON,
// OTHER and symbols that need escapes as spaced text.
TEST_F(TextReaderTest, WriteThenReadGivesTheSameLanguage) {
  std::vector<uint32_t> chars, symbols;
  // Single characters only, because a word list has no mark between symbols: "cat" written as one
  // symbol would come back as three.
  for (const char *name : {"a", "b", "\xC3\xA9", "\xE2\x82\xAC", "0", "%"}) chars.push_back(Sym(name));
  for (const char *name : {"cat", "+Noun", "a b", "!x", "#", "?", "0", "%", "\xC3\xA9t\xC3\xA9"}) symbols.push_back(Sym(name));
  std::vector<uint32_t> labels = symbols;
  labels.push_back(OTHER);
  labels.push_back(EPSILON);
  labels.push_back(Pair(symbols[0], symbols[1]));
  labels.push_back(Pair(symbols[2], EPSILON));
  labels.push_back(Pair(EPSILON, symbols[5]));
  labels.push_back(Pair(OTHER, symbols[6]));
  // The fixed seed gives the same sequence of networks on each run, so a failing round can be
  // repeated by its number.
  std::mt19937 random(140);
  for (int round = 0; round < 60; round++) {
    SCOPED_TRACE(round);
    // Even rounds test word lists and odd rounds spaced text, 30 of each.
    const bool spaced = round % 2 == 1;
    const std::vector<uint32_t> &pool = spaced ? labels : chars;
    const int states = 2 + static_cast<int>(random() % 6);
    std::vector<int> finals;
    std::vector<oracle::ArcDef> arcs;
    for (int s = 1; s < states; s++)
      if (random() % 2 == 0 || s == states - 1) finals.push_back(s);
    for (int i = 0, n = 1 + static_cast<int>(random() % 10); i < n; i++) {
      const int from = static_cast<int>(random() % (states - 1));
      // Arcs lead only to higher states, which keeps the network loop-free; the writer refuses
      // circular ones. With 4 states and from = 1 the target is 2 + (0 or 1). Since from is at
      // most states - 2, the divisor is at least 1.
      arcs.push_back({from, pool[random() % pool.size()], from + 1 + static_cast<int>(random() % (states - 1 - from))});
    }
    NetPtr net(oracle::BuildNetwork(states, finals, arcs));
    FILE *file = tmpfile();
    ASSERT_GE(network_to_text(net.get(), file, spaced ? print_spaced_path : print_fsm_path, text_line_to_file), 0);
    // The stream was just written, so it must be repositioned before the same handle can be read
    // from the start.
    rewind(file);
    NetPtr back(spaced ? network_from_text_file(file, nullptr) : word_file_to_fsm(file, nullptr));
    fclose(file);
    // With at most 7 states and no loops, a path has at most 6 arcs, which is below the limit of
    // 10 given here.
    EXPECT_EQ(oracle::Enumerate(back.get(), 10), oracle::Enumerate(net.get(), 10));
  }
  EXPECT_TRUE(text_test::warnings_seen.empty());
}

}  // namespace
