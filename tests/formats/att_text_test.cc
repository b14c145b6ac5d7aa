// The AT&T text format: exact texts written, the reader's refusals and
// edge cases as one table, escapes that survive a round trip, and round
// trips of random automata and transducers.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/prune.h"
#include "core/context.h"
#include "core/flags.h"
#include "core/memory.h"
#include "core/network.h"
#include "formats/att_text.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"
#include "tests/formats/ordered_net.h"

namespace {

using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

struct FileClose {
  void operator()(FILE *file) const {
    if (file != nullptr) fclose(file);
  }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

// Puts the text into a temporary file that the caller owns. Without rewind() a reader would begin
// after the last byte and find nothing.
FilePtr FileOf(const std::string &text) {
  FILE *file = tmpfile();
  fwrite(text.data(), 1, text.size(), file);
  rewind(file);
  return FilePtr(file);
}

// What one call of the writer left behind. A one-sided network has upper as its single symbol
// file, and lower stays empty.
struct Written {
  int status;
  std::string text, upper, lower;
};

class AttTest : public label_test::LabelTest {
 protected:
  // The base class sets up first, so the encoding and verbose level chosen here are what a test
  // starts with. The expected texts spell symbol names as UTF-8 bytes.
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    fsm_settings.verbose = 0;
  }
  static Written Write(NETWORK *net, bool two_files) {
    FilePtr text(tmpfile()), upper(tmpfile()), lower(two_files ? tmpfile() : nullptr);
    const int status = network_to_ATT_file(net, text.get(), upper.get(), lower.get());
    return {status, FileContents(text.get()), FileContents(upper.get()), two_files ? FileContents(lower.get()) : ""};
  }
  // Reads text with the given label maps (lower "": none) and state names
  // ("": none).
  static NETWORK *Read(const std::string &text, int arity, const std::string &upper, const std::string &lower = "",
                       const std::string &names = "") {
    // An empty lower map or name table becomes a null stream, not an empty file. The upper map is
    // opened even when its text is empty, so a test of a null upper map has to call the reader
    // itself.
    FilePtr t = FileOf(text), u = FileOf(upper), l = lower.empty() ? nullptr : FileOf(lower),
            n = names.empty() ? nullptr : FileOf(names);
    return network_from_ATT_file(t.get(), arity, u.get(), l.get(), n.get());
  }
  // One flag sets both the number of symbol files and the arity, since the reader refuses two maps
  // for arity 1 and a single map for arity 2. The status is checked with EXPECT because gtest's
  // ASSERT needs a function returning void.
  static NETWORK *RoundTrip(NETWORK *net, bool two_files) {
    const Written written = Write(net, two_files);
    EXPECT_EQ(written.status, 0);
    return Read(written.text, two_files ? 2 : 1, written.upper, written.lower);
  }
};

// These lines open each symbol file in the expected results, and further symbols are numbered from
// 2. As input, the number 0 tells the reader which name is epsilon.
constexpr const char *kMap = "**EPSILON**\t0\n**OTHER**\t1\n";

TEST_F(AttTest, WritesStatesBreadthFirstWithSymbolFiles) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // List order 0 1 2 3, but 0 reaches 3 first: breadth-first numbers are
  // 0, 3 -> 1, 1 -> 2, 2 -> 3. Arc lines of a state precede its final line.
  NetPtr net(ordered_net::Build(4, {2, 3}, {{0, a, 3}, {0, EPSILON, 1}, {1, b, 2}, {3, a, 3}, {3, OTHER, 2}}));
  const Written one = Write(net.get(), false);
  EXPECT_EQ(one.status, 0);
  // State 3 is written as 1, so its loop on a becomes 1 1 a and its arc to state 2, written as 3,
  // becomes 1 3 **OTHER**. State 1 is written as 2 and is not final, so no line holds 2 alone.
  EXPECT_EQ(one.text,
            "0\t1\ta\n0\t2\t**EPSILON**\n"
            "1\t1\ta\n1\t3\t**OTHER**\n1\n"
            "2\t3\tb\n"
            "3\n");
  EXPECT_EQ(one.upper, std::string(kMap) + "a\t2\nb\t3\n");

  // A transducer needs two symbol files; each lists its own side.
  const uint32_t c = Sym("c");
  // A true pair, the plain symbol c, which maps to itself and therefore fills both columns, and an
  // arc with epsilon on the upper side.
  NetPtr fst(ordered_net::Build(2, {1}, {{0, Pair(a, b), 1}, {0, c, 1}, {1, Pair(EPSILON, c), 1}}));
  EXPECT_EQ(Write(fst.get(), false).status, -1);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0],
            "Network to be written in AT&T-format is a transducer, but only one symbol map file was provided.");
  const Written two = Write(fst.get(), true);
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.text, "0\t1\ta\tb\n0\t1\tc\tc\n1\t1\t**EPSILON**\tc\n1\n");
  // Each file counts for itself: a is 2 in the upper one and b is 2 in the lower. The epsilon arc
  // brings c to the lower side a second time without adding a second line.
  EXPECT_EQ(two.upper, std::string(kMap) + "a\t2\nc\t3\n");
  EXPECT_EQ(two.lower, std::string(kMap) + "b\t2\nc\t3\n");
}

TEST_F(AttTest, WritesOnlyWhatTheStartStateReaches) {
  const uint32_t a = Sym("a");
  // State 2 is not reachable and is left out. A start state with no line of
  // its own gives an empty text: any line written would make its state the
  // start state of the network read back.
  NetPtr net(ordered_net::Build(3, {1, 2}, {{0, a, 1}, {2, a, 1}}));
  EXPECT_EQ(Write(net.get(), false).text, "0\t1\ta\n1\n");
  // The start state has no arcs and is not final. Were the arc from 1 to 2 written, the reader
  // would take 1 as the start and accept a, which this network does not.
  NetPtr stuck(ordered_net::Build(3, {2}, {{1, a, 2}}));
  const Written written = Write(stuck.get(), false);
  EXPECT_EQ(written.text, "");
  NetPtr back(Read(written.text, 1, written.upper));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(oracle::Enumerate(back.get(), 4).empty());
}

TEST_F(AttTest, EscapesRoundTrip) {
  struct Case {
    const char *utf8;     // the symbol's name
    const char *written;  // its escaped form
  };
  const Case cases[] = {
      {"a b", "a\\_b"},          {"\\", "\\\\"},        {"\xc3\xa9", "\\u00e9"},
      {"\xf0\x9f\x98\x80", "\\ud83d\\ude00"},          {"x\ty\nz", "x\\ty\\nz"},
      {"\r\v", "\\r\\v"},        {"\x01~\x7f", "\\u0001~\\u007f"}, {"\\_", "\\\\_"},
      {"u\\u0041", "u\\\\u0041"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written);
    const uint32_t id = Sym(c.utf8);
    NetPtr net(ordered_net::Build(2, {1}, {{0, id, 1}}));
    const Written written = Write(net.get(), false);
    EXPECT_EQ(written.text, std::string("0\t1\t") + c.written + "\n1\n");
    EXPECT_EQ(written.upper, std::string(kMap) + c.written + "\t2\n");
    NetPtr back(Read(written.text, 1, written.upper));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->start->arcs, nullptr);
    // Comparing ids compares names: the unescaped name must lead back to the very label that Sym
    // gave.
    EXPECT_EQ(arc_label(back->start->arcs), id);
  }
}

TEST_F(AttTest, UnescapesWhatOthersWrite) {
  struct Case {
    const char *field;
    std::u32string name;
  };
  const Case cases[] = {
      {"\\u00E9", U"\u00e9"},        {"\\u12", U"\\u12"},          {"\\x", U"\\x"},
      {"a\\", U"a\\"},               {"\\ud83d", std::u32string(1, char32_t{0xd83d})},
      {"\\ud83d\\u0041", std::u32string{char32_t{0xd83d}, U'A'}},
      {"\xc3\xa9\xff", U"\u00e9\u00ff"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    FAT_STRING name = att_unescape_string(c.field);
    EXPECT_EQ(text_test::U32(name), c.name);
    vantle_free(name);
  }
}

TEST_F(AttTest, ReaderEdgeCasesAndRefusals) {
  const uint32_t a = Sym("a"), b = Sym("b");
  using oracle::Language;
  using oracle::StringPair;
  const std::string long_name(700, 'q');
  const uint32_t q = Sym(long_name.c_str());
  struct Case {
    const char *name;
    std::string text;
    int arity;
    std::string upper, lower, names;
    std::string error;   // "" when the read succeeds
    Language language;   // of the result
  };
  // The map names neither a nor b, yet the texts below use them: a symbol missing from the map is
  // read under its own name.
  const std::string map = kMap;
  const Case cases[] = {
      {"first line final is the start", "3\n3\t4\ta\n4\n", 1, map, "", "", "", {{{}, {}}, {{a}, {a}}}},
      {"custom epsilon name", "0\t1\t<eps>\n0\t1\tb\n1\n", 1, "<eps> 0\nb 1\n", "", "", "",
       {{{}, {}}, {{b}, {b}}}},
      {"transducer pairs, a:a collapses", "0 1 a b\n1 2 a a\n2\n", 2, map, map, "", "", {{{a, a}, {b, a}}}},
      {"empty text: empty language", "\n\n", 1, map, "", "", "", {}},
      {"repeated arc and epsilon loop", "0\t1\ta\n0\t1\ta\n0\t0\t**EPSILON**\n1\n", 1, map, "", "", "",
       {{{a}, {a}}}},
      {"line longer than 500 bytes", "0\t1\t" + long_name + "\n1\n", 1, map, "", "", "", {{{q}, {q}}}},
      {"label map line longer than 200 bytes", "0\t1\t" + long_name + "\n1\n", 1, long_name + "\t0\n", "", "", "",
       {{{}, {}}}},
      {"state names", "start\tend\ta\nend\n", 1, map, "", "end 2147483647\nstart 2\n\nstart 3\n", "", {{{a}, {a}}}},
      {"far state number sizes nothing", "0\t2147483647\ta\n2147483647\n", 1, map, "", "", "", {{{a}, {a}}}},
      {"weight on a final line", "0\t1\ta\n1\t0.5\n", 1, map, "", "",
       "State in AT&T-format text file at line 2 seems to have a weight attached; weights are not supported in "
       "VANTLE at this time.",
       {}},
      {"weight on an arc", "0\t1\ta\t0.5\n", 1, map, "", "",
       "Arc at line 1 has a weight attached. Weights are not supported in VANTLE at this time.", {}},
      {"transducer arc with one label", "\n0 1 a\n", 2, map, map, "",
       "File is supposed to be transducer, but found arc with only one label at line 2.", {}},
      {"transducer arc with weight", "0 1 a b 1\n", 2, map, map, "",
       "Arc in AT&T-format text file at line 1 seems to have a weight attached; weights are not supported in "
       "VANTLE at this time.",
       {}},
      {"one-sided arc with two labels", "0 1 a b 1\n", 1, map, "", "",
       "File is supposed to be a one-sided machine, but found arc with two labels at line 1.", {}},
      {"symbol holding U+0000", "0\t1\ta\\u0000b\n", 1, map, "", "", "Parse error in AT&T-format text file, line 1.",
       {}},
      {"six fields", "0 1 a b 1 2\n", 2, map, map, "", "Parse error in AT&T-format text file, line 1.", {}},
      {"state number not a number", "0\tx\ta\n", 1, map, "", "",
       "Invalid state number in AT&T-format text file: \"x\". If you meant this to be interpreted as a state "
       "label, provide a state label file please.",
       {}},
      {"negative state number", "0\t-3\ta\n", 1, map, "", "",
       "Invalid state number in AT&T-format text file: \"-3\". If you meant this to be interpreted as a state "
       "label, provide a state label file please.",
       {}},
      {"state number that overflows", "99999999999999999999\n", 1, map, "", "",
       "Invalid state number in AT&T-format text file: \"99999999999999999999\". If you meant this to be "
       "interpreted as a state label, provide a state label file please.",
       {}},
      {"state number past 32 bits", "2147483648\n", 1, map, "", "",
       "Invalid state number in AT&T-format text file: \"2147483648\". If you meant this to be interpreted as a "
       "state label, provide a state label file please.",
       {}},
      {"state not among the names", "start\tnowhere\ta\n", 1, map, "", "start 0\n",
       "There was no entry for a state named \"nowhere\" in the state name table.", {}},
      {"state name map line of one field", "0\n", 1, map, "", "a 1\nb\n",
       "Parse error in state name map of AT&T-format text file, line 2.", {}},
      {"state name map negative number", "0\n", 1, map, "", "a -1\n",
       "Parse error in state name map of AT&T-format text file: Can't parse \"-1\" as an integer.", {}},
      {"state name map number that overflows", "0\n", 1, map, "", "a 4294967296\n",
       "Parse error in state name map of AT&T-format text file: Can't parse \"4294967296\" as an integer.", {}},
      {"label map of three fields", "0\n", 1, "x 0\ny 1 2\n", "", "",
       "Parse error in AT&T-format label map at line 2", {}},
      {"label map number that is not one", "0\n", 1, "x 0x\n", "", "",
       "Parse error in AT&T-format label map at line 1: Can't parse \"0x\" as integer.", {}},
      {"label map number -1", "0\n", 1, "x -1\n", "", "",
       "Parse error in AT&T-format label map at line 1: Can't parse \"-1\" as integer.", {}},
      {"arity 3", "0\n", 3, map, "", "", "'arity' parameter must be 1 or 2.", {}},
      {"one label map for a transducer", "0\n", 2, map, "", "",
       "Two label maps must be provided to AT&T-format text input functions when operating in transducer mode "
       "so that EPSILON can be correctly identified.",
       {}},
      {"two label maps for an automaton", "0\n", 1, map, map, "",
       "Two label maps were provided to network_from_ATT_file even though arity was only 1.", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one message list. Left over errors would break the exact comparison below,
    // which allows a refusal a single message.
    errors_seen.clear();
    NetPtr net(Read(c.text, c.arity, c.upper, c.lower, c.names));
    if (!c.error.empty()) {
      EXPECT_EQ(net, nullptr);
      EXPECT_EQ(errors_seen, std::vector<std::string>{c.error});
      continue;
    }
    ASSERT_NE(net, nullptr);
    // The streamed errors_seen[0] is evaluated only when the check fails, that is, when there is
    // an element to show.
    EXPECT_TRUE(errors_seen.empty()) << errors_seen[0];
    EXPECT_EQ(oracle::Enumerate(net.get(), 4), c.language);
    EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  }
  // A missing label map, and the start state of a text opening with a
  // final line.
  errors_seen.clear();
  // Calls the reader directly because Read always hands over an upper stream.
  FilePtr text = FileOf("0\n");
  EXPECT_EQ(network_from_ATT_file(text.get(), 1, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"A label map must be provided to AT&T-format text input functions "
                                                  "so that EPSILON can be correctly identified."});
  // The numbers 5 and 6 merely tell states apart: two states come back, and none are made for 0 to
  // 4.
  NetPtr first(Read("5\n5\t6\ta\n", 1, map));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(final_state_p(first->start));
  EXPECT_EQ(first->num_states, 2);
}

TEST_F(AttTest, FlagsAreEliminatedOnACopy) {
  const uint32_t a = Sym("a"), set = Sym("@P.f.x@"), test = Sym("@R.f.y@");
  // a @P.f.x@ @R.f.y@ can never pass its test; a alone remains.
  NetPtr net(ordered_net::Build(4, {1, 3}, {{0, a, 1}, {1, set, 2}, {2, test, 3}}));
  update_has_flags(net.get());
  // Kept for the last check: flags are removed from the copy, so the caller's network must still
  // have its arcs.
  const int arcs = net->num_arcs;
  const Written written = Write(net.get(), false);
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(warnings_seen,
            std::vector<std::string>{"Network contains flags. A copy of network without flags will be written to the file."});
  EXPECT_EQ(written.text.find('@'), std::string::npos) << written.text;
  NetPtr back(Read(written.text, 1, written.upper));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(oracle::Enumerate(back.get(), 4), (oracle::Language{{{a}, {a}}}));
  EXPECT_EQ(net->num_arcs, arcs);
}

// The labels on a network's arcs.
std::set<uint32_t> ArcLabels(NETWORK *net) {
  // Arcs with the same label count once. The walk follows the state list, so it would take in
  // unreachable states too.
  std::set<uint32_t> labels;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) labels.insert(arc_label(arc));
  return labels;
}

TEST_F(AttTest, OtherOnBothSidesIsTheIdentity) {
  // A different label from plain OTHER: the pair relates an unknown symbol to any unknown symbol,
  // the plain label only to itself.
  const uint32_t a = Sym("a"), b = Sym("b"), any_pair = Pair(OTHER, OTHER);
  // [a:b | ?]: the identity ? is written as OTHER on both sides and reads
  // back as the identity, so c still maps to c alone.
  NetPtr fst(ordered_net::Build(2, {1}, {{0, Pair(a, b), 1}, {0, OTHER, 1}}));
  const Written written = Write(fst.get(), true);
  EXPECT_EQ(written.text, "0\t1\ta\tb\n0\t1\t**OTHER**\t**OTHER**\n1\n");
  EXPECT_TRUE(warnings_seen.empty());
  NetPtr back(Read(written.text, 2, written.upper, written.lower));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ArcLabels(back.get()), (std::set<uint32_t>{Pair(a, b), OTHER}));
  EXPECT_EQ(back->arity, 2);

  // The pair ?:? has the same text: the writer warns that it reads back
  // as the identity.
  NetPtr any(ordered_net::Build(2, {1}, {{0, Pair(a, b), 1}, {0, any_pair, 1}}));
  const Written warned = Write(any.get(), true);
  EXPECT_EQ(warned.status, 0);
  // Two networks with different relations give one text, so the difference is lost in writing. The
  // status is still 0, and the warning alone tells of it.
  EXPECT_EQ(warned.text, written.text);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"Network contains the pair ?:? (OTHER on both sides), which is "
                                                    "written as OTHER and reads back as the identity ?."});
  // A text written elsewhere with OTHER on both sides of an arc reads the
  // same way; OTHER against a symbol stays a pair.
  NetPtr other(Read("0\t1\t**OTHER**\t**OTHER**\n0\t1\t**OTHER**\ta\n1\n", 2, kMap, kMap));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(ArcLabels(other.get()), (std::set<uint32_t>{OTHER, Pair(OTHER, a)}));
}

TEST_F(AttTest, RandomNetworksRoundTrip) {
  std::mt19937 random(2612);
  const std::vector<uint32_t> labels = {Sym("a"), Sym("b c"), Sym("\\"), Sym("\xc3\xa9"), Sym("\xf0\x9f\x98\x80"),
                                        OTHER, EPSILON};
  // OTHER:OTHER is not among these labels: it would come back as the identity and the languages
  // would differ.
  const std::vector<uint32_t> pairs = {Pair(labels[0], labels[1]), Pair(EPSILON, labels[3]), Pair(labels[4], OTHER),
                                       labels[2], OTHER};
  for (int round = 0; round < 60; round++) {
    SCOPED_TRACE(round);
    const bool transducer = round % 2 == 1;
    // The writer leaves out states that the start cannot reach, so the network is pruned first;
    // with such states the counts below would not agree.
    NetPtr net(prune_fsm(oracle::RandomForwardNetwork(random, transducer ? pairs : labels, 8, 4, 12), 0));
    NetPtr back(RoundTrip(net.get(), transducer));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(oracle::SameLanguage(net.get(), back.get(), 8));
    // Equal counts ask more than an equal language: the reader must neither split nor merge
    // states, nor add arcs.
    EXPECT_EQ(back->num_states, net->num_states);
    EXPECT_EQ(back->num_arcs, net->num_arcs);
    EXPECT_TRUE(oracle::ClaimsHold(back.get()));
  }
}

}  // namespace
