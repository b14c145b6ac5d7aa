// Loading binary network files: hand-assembled records and damaged files
// of every kind (round trips through the writer are in the writer's tests).
#include "formats/net_file_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/alph.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/copy.h"
#include "core/props.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/formats/net_file_test_util.h"

namespace {

using namespace net_file_test;
using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::ClaimsHold;
using oracle::NetPtr;
using oracle::SameLanguage;

// Label ids of a label-form alphabet, in order.
std::vector<uint32_t> Listed(const ALPH *alph) {
  std::vector<uint32_t> ids;
  for (int32_t i = 0; alph != nullptr && i < alph->len; i++) ids.push_back(alph->items[i]);
  return ids;
}

// Live cells of the network heaps: what a load that fails must give back.
int64_t LiveCells() {
  int64_t live = 0;
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next) {
    const std::string name = heap->name;
    if (name == "Networks" || name == "States" || name == "Arcs" || name == "Alphabets") live += heap->live;
  }
  return live;
}

// A writer of a string object, a character object or a list of lists of
// strings, for properties of hand-made records.
auto StringValue(const std::u32string &text) {
  return [text](BINARY_OUTPUT *out, int mode) {
    put_number(OBJECT_STRING, out);
    PutString(out, text, mode);
  };
}
auto CharValue(int code) {
  return [code](BINARY_OUTPUT *out, int) {
    put_number(OBJECT_CHARACTER, out);
    put_byte((code >> 8) & 0xff, out);
    put_byte(code & 0xff, out);
  };
}
auto ListsValue(const std::vector<std::vector<std::u32string>> &lists) {
  return [lists](BINARY_OUTPUT *out, int mode) {
    put_number(OBJECT_LIST, out);
    put_number(static_cast<int64_t>(lists.size()), out);
    put_number(OBJECT_LIST, out);
    for (const auto &list : lists) {
      put_number(static_cast<int64_t>(list.size()), out);
      put_number(OBJECT_STRING, out);
      for (const auto &text : list) PutString(out, text, mode);
    }
  };
}

// A record whose start state has one arc per label to state 1 (final,
// without arcs).
RecordSpec Star(const std::vector<std::u32string> &atoms, int arity, const std::vector<std::vector<int32_t>> &labels) {
  RecordSpec spec;
  spec.atoms = atoms;
  spec.arity = arity;
  spec.labels = labels;
  spec.states = 2;
  spec.arcs = static_cast<int32_t>(labels.size());
  for (size_t i = 0; i < labels.size(); i++)
    spec.arc_section.push_back({static_cast<uint32_t>(i), i + 1 == labels.size(), true, 1});
  return spec;
}

// A chain of count arcs labelled with atom 2 ("a").
RecordSpec Chain(int count) {
  RecordSpec spec;
  spec.atoms = {U"a"};
  spec.labels = {{2}};
  spec.states = count + 1;
  spec.arcs = count;
  for (int i = 0; i < count; i++) spec.arc_section.push_back({0, true, i + 1 == count, i + 1 == count ? i + 1 : kDescend});
  return spec;
}

class NetFileReaderTest : public NetFileTest {
 protected:
  // The arcs of a loaded network as (from, label, to, to final), states
  // numbered in list order.
  static std::vector<std::tuple<int, uint32_t, int, bool>> Arcs(const NETWORK *net) {
    std::vector<const STATE *> states;
    for (const STATE *s = net->states; s != nullptr; s = s->next) states.push_back(s);
    auto number = [&](const STATE *s) {
      for (size_t i = 0; i < states.size(); i++)
        if (states[i] == s) return static_cast<int>(i);
      return -1;
    };
    std::vector<std::tuple<int, uint32_t, int, bool>> arcs;
    for (size_t i = 0; i < states.size(); i++)
      for (const ARC *a = states[i]->arcs; a != nullptr; a = a->next)
        arcs.emplace_back(static_cast<int>(i), arc_label(a), number(a->destination), final_state_p(a->destination));
    return arcs;
  }
};

TEST_F(NetFileReaderTest, LabelComponentsOfBothArities) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NvPtr two = Load(OneRecordFile(Star({U"a", U"b"}, 2, {{2, -1}, {-1, -1}, {2, 2}, {2, 3}, {-1, 3}, {1, 2}})));
  ASSERT_NE(two, nullptr);
  const NETWORK *net = two->nets[0];
  EXPECT_EQ(net->arity, 2);
  uint32_t aa, other_other, a_b, other_b;
  ASSERT_EQ(intern_pair_record(a, a, &aa), 0);
  ASSERT_EQ(intern_pair_record(OTHER, OTHER, &other_other), 0);
  ASSERT_EQ(intern_pair_record(a, b, &a_b), 0);
  ASSERT_EQ(intern_pair_record(OTHER, b, &other_b), 0);
  // [x,-1] is the pair x:x, [-1,-1] OTHER:OTHER, [x,x] the symbol x; atom
  // 1 is OTHER too.
  const uint32_t other_a = label_pair_id(OTHER, a);
  EXPECT_EQ(Listed(net->labels), (std::vector<uint32_t>{aa, other_other, a, a_b, other_b, other_a}));
  EXPECT_EQ(Arcs(net), (std::vector<std::tuple<int, uint32_t, int, bool>>{{0, aa, 1, true},
                                                                          {0, other_other, 1, true},
                                                                          {0, a, 1, true},
                                                                          {0, a_b, 1, true},
                                                                          {0, other_b, 1, true},
                                                                          {0, other_a, 1, true}}));
  EXPECT_EQ(oracle::AlphabetMembers(net->sigma), (std::set<uint32_t>{OTHER, a, b}));
  EXPECT_TRUE(ClaimsHold(net));

  NvPtr one = Load(OneRecordFile(Star({U"a", U"b"}, 1, {{3}, {1}, {0}})));
  ASSERT_NE(one, nullptr);
  net = one->nets[0];
  EXPECT_EQ(net->arity, 1);
  // EPSILON leaves the labels but not the arcs.
  EXPECT_EQ(Listed(net->labels), (std::vector<uint32_t>{b, OTHER}));
  EXPECT_EQ(std::get<1>(Arcs(net)[2]), EPSILON);
  EXPECT_FALSE(net->flags & NET_EPSILON_FREE);
  EXPECT_EQ(oracle::AlphabetMembers(net->sigma), (std::set<uint32_t>{OTHER, a, b}));
  EXPECT_TRUE(ClaimsHold(net));
  EXPECT_TRUE(text_test::errors_seen.empty());
}

TEST_F(NetFileReaderTest, NetworkWithoutArcsTakesTheStartFinalFlag) {
  for (bool final : {false, true}) {
    RecordSpec spec;
    spec.stored_flags = final ? 1u << 8 : 0;
    NvPtr nv = Load(OneRecordFile(spec));
    ASSERT_NE(nv, nullptr);
    const NETWORK *net = nv->nets[0];
    EXPECT_EQ(net->num_states, 1);
    EXPECT_EQ(net->start->arcs, nullptr);
    EXPECT_EQ(final_state_p(net->start) != 0, final);
    EXPECT_FALSE(net->flags & NET_START_FINAL);
    EXPECT_TRUE(ClaimsHold(net));
  }
}

TEST_F(NetFileReaderTest, LocationZeroSkipsAnUnwrittenNetwork) {
  FileSpec file;
  file.records = {EncodeRecord(Chain(1)), EncodeRecord(Chain(3))};
  file.unwritten = {false, true, false};
  NvPtr nv = Load(EncodeFile(file));
  ASSERT_NE(nv, nullptr);
  ASSERT_EQ(nv->len, 2);
  EXPECT_EQ(nv->nets[0]->num_arcs, 1);
  EXPECT_EQ(nv->nets[1]->num_arcs, 3);
  EXPECT_TRUE(text_test::errors_seen.empty() && text_test::warnings_seen.empty());
}

TEST_F(NetFileReaderTest, ByteCountOffByOneGivesTheEmptyNetwork) {
  for (int error : {-1, 1}) {
    for (int type : {21, 101}) {
      text_test::errors_seen.clear();
      RecordSpec bad = Chain(2);
      bad.byte_count_error = error;
      FileSpec file;
      file.file_type = type;
      file.records = {EncodeRecord(bad, type), EncodeRecord(Chain(3), type)};
      NvPtr nv = Load(EncodeFile(file));
      ASSERT_NE(nv, nullptr);
      ASSERT_EQ(nv->len, 2);
      EXPECT_EQ(nv->nets[0]->num_arcs, 0);
      EXPECT_EQ(nv->nets[0]->num_states, 1);
      EXPECT_EQ(nv->nets[1]->num_arcs, 3);
      ASSERT_EQ(text_test::errors_seen.size(), 1u);
      EXPECT_NE(text_test::errors_seen[0].find("network_from_stream: Byte count mismatch. Expected"), std::string::npos);
    }
  }
}

TEST_F(NetFileReaderTest, VeryOldFilesKeepTheirOwnLabelRules) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // Atoms as symbol objects, each after a string that is skipped; [x,-1]
  // is an error there and reads as x:OTHER. The sigma comes from the
  // labels, or from SAVED-SIGMA when the network has it.
  RecordSpec spec = Star({}, 2, {});
  spec.states = 2;
  spec.arcs = 3;
  spec.label_section = [](BINARY_OUTPUT *out, int mode) {
    put_number(2, out);
    put_number(OBJECT_SYMBOL, out);
    for (const char32_t *name : {U"a", U"b"}) {
      PutString(out, U"package", mode);
      PutString(out, name, mode);
    }
    put_number(3, out);
    put_number(2, out);
    for (int c : {2, 2, -1, -1, 2, -1}) put_number(c, out);
  };
  for (int i = 0; i < 3; i++) spec.arc_section.push_back({static_cast<uint32_t>(i), i == 2, true, 1});
  NvPtr plain = Load(OneRecordFile(spec, 8));
  ASSERT_NE(plain, nullptr);
  const NETWORK *net = plain->nets[0];
  EXPECT_EQ(Listed(net->labels), (std::vector<uint32_t>{a, label_pair_id(OTHER, OTHER), label_pair_id(a, OTHER)}));
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"get_alphabet: Illegal negative label -1"});
  EXPECT_EQ(oracle::AlphabetMembers(net->sigma), (std::set<uint32_t>{OTHER, a}));

  spec.props.push_back({U"SAVED-SIGMA", [](BINARY_OUTPUT *out, int mode) {
                          put_number(OBJECT_LIST, out);
                          put_number(2, out);
                          put_number(SYMBOL_PACKAGE_TYPE, out);
                          PutString(out, U"package", mode);
                          PutString(out, U"a", mode);
                          PutString(out, U"b", mode);
                        }});
  NvPtr saved = Load(OneRecordFile(spec, 8));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(oracle::AlphabetMembers(saved->nets[0]->sigma), (std::set<uint32_t>{a, b}));
  EXPECT_EQ(get_prop_value(saved->nets[0], SAVED_SIGMA), nullptr);
}

TEST_F(NetFileReaderTest, SavedDefinitionsAreDefinedAndLeftOut) {
  RecordSpec saved = Chain(2);
  saved.stored_flags = 1u << 19;  // saved only because another network needs it
  saved.props = {{U"NETWORKNAME", StringValue(U"Kept")}, {U"TYPE", CharValue('D')}};
  RecordSpec named = Chain(1);
  named.props = {{U"NETWORKNAME", StringValue(U"Named")}, {U"TYPE", CharValue('D')}};
  FileSpec file;
  file.records = {EncodeRecord(saved), EncodeRecord(named), EncodeRecord(Chain(3))};
  char path[] = "/tmp/net_file_definitions_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string bytes = EncodeFile(file);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  NvPtr nv(networks_from_file(nullptr, path));
  remove(path);
  ASSERT_NE(nv, nullptr);
  // The saved definition leaves the vector; the named one stays as a copy
  // without its name.
  ASSERT_EQ(nv->len, 2);
  EXPECT_EQ(nv->nets[0]->num_arcs, 1);
  EXPECT_EQ(get_prop_value(nv->nets[0], NETWORKNAME), nullptr);
  EXPECT_EQ(nv->nets[1]->num_arcs, 3);
  const uint32_t kept = Sym("Kept"), named_id = Sym("Named");
  ASSERT_NE(get_net_definition(kept), nullptr);
  EXPECT_EQ(get_net_definition(kept)->num_arcs, 2);
  EXPECT_FALSE(get_net_definition(kept)->flags & NET_DOT_BRACKETED);
  ASSERT_NE(get_net_definition(named_id), nullptr);
  EXPECT_EQ(undefine_symbol(kept), 0);
  EXPECT_EQ(undefine_symbol(named_id), 0);
  EXPECT_STREQ(fsm_context.current_header.file_name, path);
}

TEST_F(NetFileReaderTest, DefinedListsAreDefinedAsTheyAreRead) {
  RecordSpec spec = Chain(1);
  spec.props = {{U"DEFINED_LISTS", ListsValue({{U"vowels", U"a", U"e"}, {U"none"}})}};
  NvPtr nv = Load(OneRecordFile(spec));
  ASSERT_NE(nv, nullptr);
  const uint32_t vowels = Sym("vowels"), none = Sym("none");
  ASSERT_EQ(Label(vowels)->type, LABEL_LIST);
  EXPECT_EQ(oracle::AlphabetMembers(Label(vowels)->list), (std::set<uint32_t>{Sym("a"), Sym("e")}));
  EXPECT_EQ(Label(none)->type, LABEL_LIST);
  EXPECT_NE(get_prop_value(nv->nets[0], DEFINED_LISTS), nullptr);
  EXPECT_EQ(undefine_symbol(vowels), 0);
  EXPECT_EQ(undefine_symbol(none), 0);
  // Values of the wrong shape are reported; the network loads all the same.
  const struct {
    std::function<void(BINARY_OUTPUT *, int)> value;
    const char *message;
  } wrong[] = {
      {StringValue(U"x"), "The value of 'DEFINED_LISTS' should be a list of lists."},
      {[](BINARY_OUTPUT *out, int mode) {
         put_number(OBJECT_LIST, out);
         put_number(1, out);
         put_number(OBJECT_STRING, out);
         PutString(out, U"x", mode);
       },
       "Expecting a list of lists."},
      {[](BINARY_OUTPUT *out, int) {
         put_number(OBJECT_LIST, out);
         put_number(1, out);
         put_number(OBJECT_LIST, out);
         put_number(1, out);
         put_number(OBJECT_INTEGER, out);
         put_number(5, out);
       },
       "Expecting a list of strings."},
  };
  for (const auto &w : wrong) {
    text_test::errors_seen.clear();
    spec.props = {{U"DEFINED_LISTS", w.value}};
    NvPtr loaded = Load(OneRecordFile(spec));
    EXPECT_NE(loaded, nullptr);
    EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{w.message});
  }
}

TEST_F(NetFileReaderTest, FileCutAnywhereIsAnErrorAndFreesEverything) {
  std::mt19937 random(3);
  const std::vector<uint32_t> labels = oracle::MakeLabels(3, 2, true);
  std::vector<NETWORK *> nets;
  for (int i = 0; i < 3; i++) nets.push_back(oracle::RandomNetwork(random, labels, {5, 9, 0.1, 0.4}));
  add_string_prop(nets[1], thin_to_prop_name("NOTE"), copy_fat_string(text_test::Fat(U"three nets").data()));
  const std::string bytes = SaveToBytes(nets);
  for (NETWORK *net : nets) free_network(net);
  const int64_t live = LiveCells();
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    text_test::errors_seen.clear();
    NvPtr nv = Load(bytes.substr(0, cut));
    EXPECT_EQ(nv, nullptr) << "cut at " << cut;
    EXPECT_TRUE(SawError("Unexpected end-of-file.")) << "cut at " << cut;
    EXPECT_EQ(LiveCells(), live) << "cut at " << cut;
  }
  NvPtr full = Load(bytes);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->len, 3);
}

TEST_F(NetFileReaderTest, DroppedRecordsLeaveTheReaderAtTheNextLocation) {
  const struct {
    const char *name;
    RecordSpec spec;
    const char *message;
  } bad[] = {
      {"unknown destination", [] { auto s = Chain(1); s.arc_section[0].destination = 5; return s; }(),
       "get_arc: no state at loc 5"},
      {"arc count", [] { auto s = Chain(2); s.arcs = 3; return s; }(),
       "get_arcs_and_states: Arc count mismatch. Difference is 1."},
      {"state count", [] { auto s = Chain(2); s.states = 5; return s; }(),
       "get_arcs_and_states: State count mismatch. Difference is 2."},
      {"more states than counted", [] { auto s = Chain(2); s.states = 2; return s; }(),
       "more states than the state count"},
      {"label index", [] { auto s = Chain(1); s.arc_section[0].label_index = 1; return s; }(),
       "a label index outside the label section"},
      {"atom index", [] { auto s = Chain(1); s.labels = {{3}}; return s; }(),
       "a label component outside the atom table"},
      {"component -2", [] { auto s = Star({U"a"}, 2, {{2, -2}}); return s; }(),
       "a negative label component other than -1"},
      {"component -1 at arity 1", [] { auto s = Star({U"a"}, 1, {{-1}}); return s; }(),
       "a label component -1 in a network of arity 1"},
      {"arity 3", [] { auto s = Chain(1); s.arity = 3; return s; }(), "an arity other than 1 and 2"},
      {"missing arc header", [] { auto s = Chain(1); s.arc_section.clear(); return s; }(),
       "an arc header expected"},
      {"character 0 in an atom", [] { auto s = Chain(1); s.atoms = {std::u32string(1, U'\0')}; return s; }(),
       "a character 0 in a string"},
      {"compacted", [] { auto s = Chain(2); s.stored_flags = 1u << 9; return s; }(),
       "Unsupported file format; cannot load this network."},
  };
  for (const auto &b : bad) {
    for (int type : {21, 101}) {
      text_test::errors_seen.clear();
      FileSpec file;
      file.file_type = type;
      file.records = {EncodeRecord(Chain(1), type), EncodeRecord(b.spec, type), EncodeRecord(Chain(3), type)};
      const std::string bytes = EncodeFile(file);
      NvPtr nv = Load(bytes);
      ASSERT_NE(nv, nullptr) << b.name;
      EXPECT_TRUE(SawError(b.message)) << b.name << " " << (text_test::errors_seen.empty() ? "" : text_test::errors_seen[0]);
      EXPECT_EQ(nv->nets[0]->num_arcs, 1) << b.name;
      if (type == 21) {
        // Found through the location table.
        ASSERT_EQ(nv->len, 2) << b.name;
        EXPECT_EQ(nv->nets[1]->num_arcs, 3) << b.name;
      } else {
        // Without a table the rest of the file cannot be found.
        EXPECT_EQ(nv->len, 1) << b.name;
        EXPECT_TRUE(SawError("Network 3 of the file cannot be found; the rest of the file is not read.")) << b.name;
      }
      if (type == 21 && (std::string(b.name) == "unknown destination" || std::string(b.name) == "compacted")) {
        // A stream that cannot seek stops where it would have to.
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        ASSERT_EQ(write(pipe_ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(pipe_ends[1]);
        FILE *stream = fdopen(pipe_ends[0], "rb");
        NvPtr piped(networks_from_stream(stream, nullptr));
        fclose(stream);
        ASSERT_NE(piped, nullptr) << b.name;
        EXPECT_EQ(piped->len, 1) << b.name;
      }
    }
  }
}

TEST_F(NetFileReaderTest, CountsBeyondTheFileAreRefusedBeforeAnythingIsMade) {
  const struct {
    const char *name;
    RecordSpec spec;
    const char *message;
  } cases[] = {
      {"states and arcs", [] { auto s = Chain(1); s.states = s.arcs = INT32_MAX; return s; }(),
       "Arc count mismatch"},
      {"labels", [] {
         auto s = Chain(1);
         s.label_section = [](BINARY_OUTPUT *out, int) {
           put_number(0, out);
           put_number(OBJECT_STRING, out);
           put_number(INT32_MAX, out);
           put_number(1, out);
         };
         return s;
       }(),
       "Unexpected end-of-file."},
      {"atoms", [] {
         auto s = Chain(1);
         s.label_section = [](BINARY_OUTPUT *out, int) {
           put_number(INT32_MAX, out);
           put_number(OBJECT_STRING, out);
         };
         return s;
       }(),
       "Unexpected end-of-file."},
      {"properties", [] {
         auto s = Chain(1);
         s.props.push_back({U"N", [](BINARY_OUTPUT *out, int) {
                              put_number(OBJECT_LIST, out);
                              put_number(INT32_MAX, out);
                              put_number(OBJECT_BYTE_BLOCK, out);
                            }});
         return s;
       }(),
       "Unexpected end-of-file."},
  };
  for (const auto &c : cases) {
    text_test::errors_seen.clear();
    NvPtr nv = Load(OneRecordFile(c.spec));
    EXPECT_EQ(nv, nullptr) << c.name;
    EXPECT_TRUE(SawError(c.message)) << c.name;
  }
}

TEST_F(NetFileReaderTest, StoredClaimsAreKeptOnlyWhenTheyHold) {
  // Every claim of the stored word: deterministic, loop_free, virtual,
  // arcs_sorted and both bounded sides with their checked marks.
  const uint32_t claims = (1u << 0) | (1u << 5) | (1u << 10) | (1u << 17) | (1u << 20) | (1u << 21) | (1u << 22) |
                          (1u << 23);
  // 0 -a-> 1 -0-> 2 -0-> 1: EPSILON arcs and an EPSILON loop.
  RecordSpec lying;
  lying.states = 3;
  lying.arcs = 3;
  lying.stored_flags = claims;
  lying.atoms = {U"a"};
  lying.labels = {{2}, {0}};
  lying.arc_section = {{0, true, false, kDescend}, {1, true, false, kDescend}, {1, true, false, 1}};
  NvPtr nv = Load(OneRecordFile(lying));
  ASSERT_NE(nv, nullptr);
  const NETWORK *net = nv->nets[0];
  EXPECT_FALSE(net->flags & (NET_DETERMINISTIC | NET_LOOP_FREE | NET_VIRTUAL | NET_ARCS_SORTED));
  EXPECT_FALSE(net->flags & (NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED));
  EXPECT_TRUE(ClaimsHold(net));
  EXPECT_TRUE(SawWarning("not deterministic"));
  EXPECT_TRUE(SawWarning("loop_free"));
  NetPtr copy(copy_fsm(nv->nets[0]));
  EXPECT_TRUE(SameLanguage(copy.get(), net, 4));

  // The same claims of a chain hold, virtual and arcs_sorted aside.
  text_test::warnings_seen.clear();
  RecordSpec honest = Chain(3);
  honest.stored_flags = claims;
  nv = Load(OneRecordFile(honest));
  ASSERT_NE(nv, nullptr);
  net = nv->nets[0];
  EXPECT_TRUE(net->flags & NET_DETERMINISTIC);
  EXPECT_TRUE(net->flags & NET_LOOP_FREE);
  EXPECT_TRUE(net->flags & NET_UPPER_SIDE_BOUNDED);
  EXPECT_TRUE(net->flags & NET_LOWER_SIDE_BOUNDED);
  EXPECT_FALSE(net->flags & (NET_VIRTUAL | NET_ARCS_SORTED));
  EXPECT_TRUE(ClaimsHold(net));
  EXPECT_TRUE(text_test::warnings_seen.empty());

  // An EPSILON arc to its own state is read and dropped, as every builder
  // drops it.
  RecordSpec self_loop;
  self_loop.stored_flags = claims;
  self_loop.arcs = 2;
  self_loop.atoms = {U"a"};
  self_loop.labels = {{2}, {0}};
  self_loop.arc_section = {{0, false, false, 0}, {1, true, false, 0}};
  nv = Load(OneRecordFile(self_loop));
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(nv->nets[0]->num_arcs, 1);
  EXPECT_TRUE(ClaimsHold(nv->nets[0]));
  EXPECT_TRUE(text_test::errors_seen.empty());
}

TEST_F(NetFileReaderTest, RepeatedLabelsAreFoundAcrossTheWalk) {
  // State 0 uses label L, its child 1 uses L too, then 0 uses another
  // label and L again: only state 0 is nondeterministic. With few labels,
  // with more than 64 (the second word of the reader's bit set) and with
  // more than 128 (which the reader tracks differently).
  for (int labels : {3, 70, 200}) {
    RecordSpec spec;
    for (int k = 0; k < labels; k++) {
      std::u32string name(2, U's');
      name[1] = static_cast<char32_t>(U'A' + k);
      spec.atoms.push_back(name);
      spec.labels.push_back({k + 2});
    }
    const uint32_t l = static_cast<uint32_t>(labels - 1);
    spec.states = 3;
    spec.arcs = 4;
    spec.stored_flags = 1u << 0;  // claimed deterministic
    spec.arc_section = {{l, false, false, kDescend}, {l, true, true, 2}, {0, false, true, 2}, {l, true, true, 2}};
    NvPtr nv = Load(OneRecordFile(spec));
    ASSERT_NE(nv, nullptr) << labels;
    const NETWORK *net = nv->nets[0];
    const STATE *s0 = net->states, *s1 = s0->next, *s2 = s1->next;
    EXPECT_FALSE(s0->flags & STATE_DETERMINISTIC) << labels;
    EXPECT_TRUE(s1->flags & STATE_DETERMINISTIC) << labels;
    EXPECT_TRUE(s2->flags & STATE_DETERMINISTIC) << labels;
    EXPECT_FALSE(net->flags & NET_DETERMINISTIC) << labels;
    EXPECT_TRUE(ClaimsHold(net)) << labels;
  }
}

TEST_F(NetFileReaderTest, ProgressBarAndVerboseLines) {
  // 2500 arcs or more show the bar and one mark per 33rd of them.
  fsm_settings.verbose = 1;
  testing::internal::CaptureStderr();
  NvPtr nv = Load(OneRecordFile(Chain(2508)));
  const std::string bar = testing::internal::GetCapturedStderr();
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(bar, std::string(35, ' ') + "100%\r0%" + std::string(33, '>') + "\n");
  testing::internal::CaptureStderr();
  nv = Load(OneRecordFile(Chain(2499)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The whole load names the file and its date on standard output.
  char path[] = "/tmp/net_file_verbose_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string bytes = OneRecordFile(Chain(1));
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  testing::internal::CaptureStdout();
  nv.reset(networks_from_file(nullptr, path));
  const std::string out = testing::internal::GetCapturedStdout();
  remove(path);
  EXPECT_NE(nv, nullptr);
  EXPECT_EQ(out, std::string("Opening input file '") + path + "'\nJanuary 01, 2024 00:00:00 GMT\nClosing input file '" +
                     path + "'\n");
}

TEST_F(NetFileReaderTest, WholeLoadChecksDatesStrictlyAndRefusesUnsupportedForms) {
  char path[] = "/tmp/net_file_whole_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  auto write_file = [&](const std::string &bytes) {
    FILE *file = fopen(path, "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  };
  // From the future: refused by the whole load, read by the stream reader.
  FileSpec future;
  future.date = kNow + 7200;
  future.records = {EncodeRecord(Chain(1))};
  write_file(EncodeFile(future));
  EXPECT_EQ(NvPtr(networks_from_file(nullptr, path)), nullptr);
  EXPECT_TRUE(SawError(std::string("Bad file header. '") + path + "' cannot be loaded."));
  EXPECT_NE(Load(EncodeFile(future)), nullptr);
  // A compressed index goes to its loader slot, which refuses.
  std::string index = EncodeFile(future);
  index[4] = 1;
  write_file(index);
  text_test::errors_seen.clear();
  EXPECT_EQ(NvPtr(networks_from_file(nullptr, path)), nullptr);
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"Unsupported file format; cannot load this network."});
  remove(path);
  // A record of a type no reader knows is the empty network.
  std::string unknown = OneRecordFile(Chain(1));
  unknown[4] = 23;
  NvPtr nv = Load(unknown);
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(nv->nets[0]->num_arcs, 0);
  EXPECT_TRUE(SawWarning("Unrecognized file type: 23."));
}

TEST_F(NetFileReaderTest, AltchainArcsOfTheRightShapeMakeAnOptimizedNetwork) {
  // 0 -a-> F and 0 -ALTCHAIN-> C; C -x-> F, x given per case.
  auto record = [](int continuation_label, bool altchain_last) {
    RecordSpec spec;
    spec.atoms = {U"a", U"*ALTCHAIN*", U"b"};
    spec.labels = {{2}, {3}, {4}};
    spec.states = 3;
    spec.arcs = 3;
    if (altchain_last)
      spec.arc_section = {{0, false, true, 1}, {1, true, false, kDescend},
                          {static_cast<uint32_t>(continuation_label), true, true, 1}};
    else
      spec.arc_section = {{1, false, false, kDescend}, {static_cast<uint32_t>(continuation_label), true, true, 2},
                          {0, true, true, 2}};
    return spec;
  };
  const struct {
    int label;
    bool last;
    bool optimized;
  } cases[] = {{2, true, true}, {0, true, false}, {2, false, false}};
  for (const auto &c : cases) {
    NvPtr nv = Load(OneRecordFile(record(c.label, c.last)));
    ASSERT_NE(nv, nullptr);
    EXPECT_EQ((nv->nets[0]->flags & NET_OPTIMIZED) != 0, c.optimized) << c.label << " " << c.last;
  }
}

TEST_F(NetFileReaderTest, EpsilonLeavesTheLabelsOnce) {
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 3);
  labels->items[0] = Sym("a");
  labels->items[1] = EPSILON;
  labels->items[2] = Sym("b");
  remove_epsilon(labels);
  EXPECT_EQ(Listed(labels), (std::vector<uint32_t>{Sym("a"), Sym("b")}));
  remove_epsilon(labels);
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"remove_epsilon: No epsilons?"});
  labels = adjust_alph_size(labels, 4);
  labels->items[2] = EPSILON;
  labels->items[3] = EPSILON;
  remove_epsilon(labels);
  EXPECT_EQ(Listed(labels), (std::vector<uint32_t>{Sym("a"), Sym("b")}));
  EXPECT_EQ(text_test::errors_seen.back(), "remove_epsilon: Two epsilons?");
  free_alph(labels);
}

TEST_F(NetFileReaderTest, AStreamOfUnknownLengthReadsAllItsStates) {
  // More states than the reader makes in a row for a stream that cannot
  // tell its length: the rest are made one by one.
  const std::string bytes = OneRecordFile(Chain(70000));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(ends[1]);
  });
  FILE *stream = fdopen(ends[0], "rb");
  NvPtr piped(networks_from_stream(stream, nullptr));
  fclose(stream);
  writer.join();
  NvPtr loaded = Load(bytes);
  ASSERT_NE(piped, nullptr);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(piped->len, 1);
  EXPECT_EQ(piped->nets[0]->num_states, 70001);
  EXPECT_EQ(piped->nets[0]->num_arcs, 70000);
  EXPECT_EQ(Arcs(piped->nets[0]), Arcs(loaded->nets[0]));
  EXPECT_TRUE(text_test::errors_seen.empty());
}

TEST_F(NetFileReaderTest, ArcReaderCalledOnItsOwnLeavesTheByteAfterTheSection) {
  ByteSink sink;
  for (const ArcItem &arc : Chain(3).arc_section) {
    put_arc_header_fields(arc.label_index, arc.last, arc.final, sink.out());
    if (arc.destination != kDescend) put_number(arc.destination, sink.out());
  }
  put_number(50, sink.out());
  MemoryFile file(sink.Take());
  NETWORK *net = make_network();
  net->labels = make_alph(ALPH_LABEL_FORM, 1);
  net->labels->items[0] = Sym("a");
  long count = 10;
  NETWORK *result = get_arcs_and_states(net, file.get(), nullptr, "Standard", 0, 4, 3, &count, 21, 2);
  ASSERT_EQ(result, net);
  EXPECT_EQ(net->num_states, 4);
  EXPECT_EQ(net->num_arcs, 3);
  EXPECT_EQ(count, 10 + 3 + 1);  // three headers and the last destination
  EXPECT_EQ(fgetc(file.get()), 50);
  free_network(net);
}

}  // namespace

namespace {

// How the bytes of a file reach the reader: an in-memory stream, a file
// whose stream buffer holds only a few bytes (so that arc headers and
// state numbers are split across refills everywhere), the same file read
// through a byte slot of io_hooks other than fgetc (byte by byte), or a
// pipe (a stream of unknown length).
enum class Way { kMemory, kSmallBuffer, kByteSlot, kPipe };

int ByteSlot(FILE *file) { return fgetc(file); }

NvPtr LoadInMemory(const std::string &bytes) {
  MemoryFile file(bytes);
  return NvPtr(networks_from_stream(file.get(), nullptr));
}

NvPtr LoadThrough(const std::string &bytes, Way way, size_t buffer_size = 0) {
  if (way == Way::kMemory) return LoadInMemory(bytes);
  if (way == Way::kByteSlot) {
    int (*const before)(FILE *) = io_hooks.fgetc_hook;
    io_hooks.fgetc_hook = ByteSlot;
    NvPtr nv = LoadInMemory(bytes);
    io_hooks.fgetc_hook = before;
    return nv;
  }
  int ends[2] = {-1, -1};
  std::thread writer;
  if (way == Way::kPipe) {
    if (pipe(ends) != 0) return nullptr;
    writer = std::thread([&] {
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(ends[1]);
    });
  } else {
    FILE *scratch = tmpfile();
    if (scratch == nullptr) return nullptr;
    if (write(fileno(scratch), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return nullptr;
    ends[0] = dup(fileno(scratch));
    fclose(scratch);
    lseek(ends[0], 0, SEEK_SET);
  }
  FILE *stream = fdopen(ends[0], "rb");
  std::vector<char> buffer(buffer_size + 1);
  if (buffer_size > 0) setvbuf(stream, buffer.data(), _IOFBF, buffer_size);
  NvPtr nv(networks_from_stream(stream, nullptr));
  fclose(stream);
  if (writer.joinable()) writer.join();
  return nv;
}

// What a load gave: every network's counts, flags and arcs (states
// numbered in list order), then the errors and warnings in order.
std::string LoadOutcome(const NvPtr &nv) {
  std::ostringstream text;
  for (int32_t i = 0; nv != nullptr && i < nv->len; i++) {
    const NETWORK *net = nv->nets[i];
    text << "net " << net->num_states << " " << net->num_arcs << " " << net->flags << ":";
    std::unordered_map<const STATE *, int> number;
    for (const STATE *s = net->states; s != nullptr; s = s->next) number.emplace(s, static_cast<int>(number.size()));
    for (const STATE *s = net->states; s != nullptr; s = s->next) {
      text << ((s->flags & STATE_FINAL) ? " F" : " S") << ((s->flags & STATE_DETERMINISTIC) ? "d" : "");
      for (const ARC *a = s->arcs; a != nullptr; a = a->next) text << " " << arc_label(a) << ">" << number[a->destination];
    }
    text << "\n";
  }
  for (const std::string &e : text_test::errors_seen) text << "error: " << e << "\n";
  for (const std::string &w : text_test::warnings_seen) text << "warning: " << w << "\n";
  text_test::errors_seen.clear();
  text_test::warnings_seen.clear();
  return text.str();
}

// Five networks in one file, with more than 128 labels (headers of two
// bytes, the label log), with fewer (one loop-free), and more than 64
// states (state numbers of two bytes), read whole, cut and with damaged
// bytes: the reader that takes
// the bytes in place in the stream's buffer gives what the byte-by-byte
// reader gives, networks and messages (with their byte positions) alike,
// whatever the buffer's size; a pipe gives the whole file's networks too.
TEST_F(NetFileReaderTest, BytesReadInPlaceGiveWhatBytesReadOneByOneGive) {
  std::mt19937 random(71);
  const std::vector<uint32_t> labels = oracle::MakeLabels(160, 6, true);
  std::vector<NETWORK *> nets;
  nets.push_back(oracle::RandomNetwork(random, labels, {400, 1200, 0.05, 0.3}));
  nets.push_back(oracle::RandomNetwork(random, oracle::MakeLabels(3), {9, 20, 0.1, 0.4}));
  nets.push_back(oracle::RandomNetwork(random, labels, {90, 200, 0.0, 0.5}));
  const std::vector<uint32_t> fewer = oracle::MakeLabels(40, 6, true);
  nets.push_back(oracle::RandomNetwork(random, fewer, {300, 700, 0.05, 0.3}));
  nets.push_back(oracle::RandomForwardNetwork(random, fewer, 250, 500, 100));
  nets[3]->flags |= NET_LOOP_FREE | NET_DETERMINISTIC;  // claims the reader withdraws
  add_string_prop(nets[1], thin_to_prop_name("NOTE"), copy_fat_string(text_test::Fat(U"between").data()));
  const std::string bytes = SaveToBytes(nets);
  for (NETWORK *net : nets) free_network(net);

  std::vector<std::string> variants{bytes};
  for (size_t cut = 1; cut < bytes.size(); cut += 41) variants.push_back(bytes.substr(0, cut));
  for (size_t at = 40; at < bytes.size(); at += 29)
    for (const unsigned char change : {0x40, 0x80, 0xFF}) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ change);
      variants.push_back(damaged);
    }
  text_test::errors_seen.clear();
  text_test::warnings_seen.clear();
  const std::string whole = LoadOutcome(LoadThrough(bytes, Way::kByteSlot));
  ASSERT_EQ(whole.find("error"), std::string::npos) << whole;
  const std::string nets_read = whole.substr(0, whole.find("warning: "));
  ASSERT_EQ(std::count(nets_read.begin(), nets_read.end(), '\n'), 5);
  ASSERT_NE(whole.find("has loops"), std::string::npos) << whole.substr(nets_read.size());
  ASSERT_GT(std::stoi(whole.substr(4)), 128) << whole.substr(0, 20);
  ASSERT_GT(std::count(whole.begin(), whole.begin() + static_cast<long>(whole.find('\n')), '>'), 600);
  EXPECT_EQ(LoadOutcome(LoadThrough(bytes, Way::kPipe)), whole);
  for (const size_t size : {size_t{1}, size_t{2}, size_t{64}})
    EXPECT_EQ(LoadOutcome(LoadThrough(bytes, Way::kPipe, size)), whole) << "buffer of " << size;
  int failures = 0;
  for (size_t v = 0; v < variants.size() && failures < 5; v++) {
    const std::string expected = LoadOutcome(LoadThrough(variants[v], Way::kByteSlot));
    const std::string in_memory = LoadOutcome(LoadThrough(variants[v], Way::kMemory));
    EXPECT_EQ(in_memory, expected) << "variant " << v;
    failures += in_memory != expected;
    for (const size_t size : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}}) {
      const std::string small = LoadOutcome(LoadThrough(variants[v], Way::kSmallBuffer, size));
      EXPECT_EQ(small, expected) << "variant " << v << ", buffer of " << size;
      failures += small != expected;
    }
  }
}

// A walk of the arc section written at random: states with one to three
// arcs, each leading down to a new state with arcs (with the given
// chance), to a new state without arcs, or back to a state made before,
// which with cycles on may be one on the walk's path; the walk first goes
// down to the given depth.
struct RandomWalk {
  RecordSpec spec;
  bool has_cycle = false;
};

RandomWalk MakeRandomWalk(std::mt19937 &random, int max_states, int chain_depth, bool cycles, double descend_chance) {
  RandomWalk walk;
  walk.spec.atoms = {U"a", U"b"};
  walk.spec.labels = {{2}, {3}};
  walk.spec.stored_flags = 1u << 5;  // loop_free
  int made = 1;
  std::vector<int> path;
  std::vector<bool> on_path(static_cast<size_t>(max_states) * 4, false);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // The states whose arcs are being written, with their arc counts and
  // the next arc of each.
  struct Open {
    int state, arcs, next;
  };
  std::vector<Open> open;
  auto descend = [&](int state) {
    open.push_back({state, 1 + static_cast<int>(random() % 3), 0});
    on_path[static_cast<size_t>(state)] = true;
    path.push_back(state);
  };
  descend(0);
  while (!open.empty()) {
    if (open.back().next == open.back().arcs) {
      on_path[static_cast<size_t>(open.back().state)] = false;
      path.pop_back();
      open.pop_back();
      continue;
    }
    const int j = open.back().next++;
    const auto depth = static_cast<int>(path.size());
    ArcItem item{static_cast<uint32_t>(random() % 2), j + 1 == open.back().arcs, unit(random) < 0.3, 0};
    const double choice = unit(random);
    if (made < max_states && (depth < chain_depth ? j == 0 : choice < descend_chance)) {
      item.destination = kDescend;
      walk.spec.arc_section.push_back(item);
      descend(made++);
      continue;
    }
    if (made < max_states && choice < descend_chance + 0.15) {
      item.destination = made++;
    } else if (cycles && choice < descend_chance + 0.25) {
      item.destination = path[random() % path.size()];
      walk.has_cycle = true;
    } else {
      // A state off the path, or a new one when the picks find none.
      int target = static_cast<int>(random() % static_cast<unsigned>(made));
      for (int pick = 0; pick < 8 && on_path[static_cast<size_t>(target)]; pick++)
        target = static_cast<int>(random() % static_cast<unsigned>(made));
      item.destination = on_path[static_cast<size_t>(target)] ? made++ : target;
    }
    walk.spec.arc_section.push_back(item);
  }
  walk.spec.states = made;
  walk.spec.arcs = static_cast<int32_t>(walk.spec.arc_section.size());
  return walk;
}

// A start state with arcs to more than 2^20 new states, then arcs back to
// some of them: state numbers of one to four bytes, each arc's destination
// the state of its number, whichever way the bytes come.
TEST_F(NetFileReaderTest, NumbersOfEveryLengthLeadToTheirStates) {
  const int32_t made = (1 << 20) + 100;
  const std::vector<int32_t> back = {made, made - 1, 1 << 20, (1 << 20) - 1, 8192, 8191, 64, 63, 1};
  RecordSpec spec;
  spec.atoms = {U"a", U"b"};
  spec.labels = {{2}, {3}};
  spec.states = made + 1;
  for (int32_t n = 1; n <= made; n++) spec.arc_section.push_back({static_cast<uint32_t>(n % 2), false, n % 3 == 0, n});
  for (size_t i = 0; i < back.size(); i++) spec.arc_section.push_back({0, i + 1 == back.size(), false, back[i]});
  spec.arcs = static_cast<int32_t>(spec.arc_section.size());
  const std::string bytes = OneRecordFile(spec);
  for (const Way way : {Way::kMemory, Way::kSmallBuffer}) {
    NvPtr nv = LoadThrough(bytes, way, 7);
    ASSERT_NE(nv, nullptr);
    const NETWORK *net = nv->nets[0];
    ASSERT_EQ(net->num_states, made + 1);
    std::unordered_map<const STATE *, int32_t> number;
    int32_t n = 0;
    for (const STATE *state = net->states; state != nullptr; state = state->next) number.emplace(state, n++);
    std::vector<int32_t> destinations;
    for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next) destinations.push_back(number[arc->destination]);
    ASSERT_EQ(destinations.size(), spec.arc_section.size());
    for (size_t i = 0; i < destinations.size(); i++)
      if (destinations[i] != spec.arc_section[i].destination) {
        ADD_FAILURE() << "arc " << i << " leads to " << destinations[i] << ", way " << static_cast<int>(way);
        break;
      }
  }
}

// The progress bar's marks come after the same arcs whether the bytes are
// read in place or one by one, whole or cut short.
TEST_F(NetFileReaderTest, ProgressMarksComeAfterTheSameArcsEitherWay) {
  fsm_settings.verbose = 1;
  std::mt19937 random(33);
  RandomWalk walk;
  while (walk.spec.arcs < 5000) walk = MakeRandomWalk(random, 6000, 0, true, 0.75);
  const std::string whole = OneRecordFile(walk.spec);
  for (const size_t cut : {whole.size(), whole.size() / 2, whole.size() / 3 + 7}) {
    std::string shown[2];
    for (const Way way : {Way::kMemory, Way::kByteSlot}) {
      testing::internal::CaptureStderr();
      NvPtr nv = LoadThrough(whole.substr(0, cut), way);
      shown[way == Way::kByteSlot] = testing::internal::GetCapturedStderr();
      EXPECT_EQ(nv != nullptr, cut == whole.size());
    }
    EXPECT_EQ(shown[0], shown[1]) << "cut at " << cut;
    EXPECT_GT(std::count(shown[0].begin(), shown[0].end(), '>'), cut == whole.size() ? 32 : 5);
  }
}

// Two chains of the given length below the start state; the second
// chain's last state has an arc to the state at the given depth of the
// second chain (a cycle) or of the first, which has left the path (none).
RandomWalk TwoChains(int length, int depth, bool cycle) {
  RandomWalk walk;
  walk.spec.atoms = {U"a"};
  walk.spec.labels = {{2}};
  walk.spec.stored_flags = 1u << 5;  // loop_free
  walk.has_cycle = cycle;
  int made = 1;
  for (int chain = 0; chain < 2; chain++) {
    const int top = made;  // the chain's state at depth 1
    walk.spec.arc_section.push_back({0, chain == 1, false, kDescend});
    for (int d = 1; d < length; d++) walk.spec.arc_section.push_back({0, true, false, kDescend});
    made += length;
    const int first_top = 1;
    if (chain == 1)
      walk.spec.arc_section.push_back({0, false, false, (cycle ? top : first_top) + depth - 1});
    walk.spec.arc_section.push_back({0, true, true, made++});
  }
  walk.spec.states = made;
  walk.spec.arcs = static_cast<int32_t>(walk.spec.arc_section.size());
  return walk;
}

// Arcs back to a state on the walk's path close cycles, arcs to states
// that left it do not, at any depth (past 255 too) and however the walk
// leaves finished states: a stored loop_free claim is kept exactly when
// the network has no cycle, and the network read is the same, whichever
// way the bytes come.
TEST_F(NetFileReaderTest, LoopsAreFoundAtEveryDepthOfTheWalk) {
  std::mt19937 random(2026);
  int cyclic = 0;
  std::vector<RandomWalk> walks;
  for (const int depth : {1, 2, 254, 255, 256, 257, 399, 400})
    for (const bool cycle : {false, true}) walks.push_back(TwoChains(400, depth, cycle));
  for (int round = 0; round < 24; round++) {
    const bool cycles = round % 2 == 1;
    const int chain_depth = round % 4 < 2 ? 0 : 300 + round * 20;
    // Past 8,191 states numbers take three bytes.
    const bool large = round >= 4 && round < 8;
    walks.push_back(MakeRandomWalk(random, large ? 12000 : chain_depth > 0 ? 1500 : 120, chain_depth, cycles,
                                   large ? 0.75 : 0.35));
  }
  for (size_t round = 0; round < walks.size(); round++) {
    const RandomWalk &walk = walks[round];
    cyclic += walk.has_cycle;
    const std::string bytes = OneRecordFile(walk.spec);
    std::string one_by_one;
    for (const Way way : {Way::kByteSlot, Way::kMemory, Way::kSmallBuffer}) {
      NvPtr nv = LoadThrough(bytes, way, 7);
      ASSERT_NE(nv, nullptr) << "round " << round << ", way " << static_cast<int>(way);
      const NETWORK *net = nv->nets[0];
      EXPECT_EQ(net->num_states, walk.spec.states);
      EXPECT_EQ((net->flags & NET_LOOP_FREE) == 0, walk.has_cycle)
          << "round " << round << ", way " << static_cast<int>(way);
      EXPECT_TRUE(ClaimsHold(net));
      const std::string outcome = LoadOutcome(nv);
      if (way == Way::kByteSlot)
        one_by_one = outcome;
      else
        EXPECT_EQ(outcome, one_by_one) << "round " << round << ", way " << static_cast<int>(way);
    }
  }
  EXPECT_GE(cyclic, 15);
  EXPECT_TRUE(std::any_of(walks.begin(), walks.end(), [](const RandomWalk &walk) { return walk.spec.states > 8192; }));
}

// What a caller's arc reader was offered: the counts, and the reader in
// slot 2 while it ran.
struct Offer {
  long states;
  long arcs;
  FILE_FORMAT_READER slot;
  bool operator==(const Offer &) const = default;
};
std::vector<Offer> offers;

// Takes the sections of three arcs (reading them as a caller of the
// standard reader on its own would, the record's input kept in step) and
// leaves the others to the record reader.
bool TakeSectionsOfThreeArcs(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long states, long arcs) {
  offers.push_back({states, arcs, file_format_hooks.readers[2]});
  if (arcs != 3) return false;
  long count = 0;
  if (get_arcs_and_states(net, in->file, context, "Own", -1, states, arcs, &count, in->file_type, in->char_size) !=
      net)
    return false;
  in->count += count;
  in->position += static_cast<uint64_t>(count);
  return true;
}

// A caller's arc reader is offered every record's section in turn, with
// the hooks as they stand; the records it takes and those it leaves load
// as the standard reader alone loads them, stream by stream and record by
// record.
TEST_F(NetFileReaderTest, ACallersArcReaderIsOfferedEverySectionAndLeavesTheRestToTheStandardReader) {
  FileSpec spec;
  spec.records = {EncodeRecord(Chain(1)), EncodeRecord(Chain(3)), EncodeRecord(Chain(2))};
  const std::string bytes = EncodeFile(spec);
  const FILE_FORMAT_READER standard = file_format_hooks.readers[2];
  const std::vector<Offer> expected = {{2, 1, standard}, {4, 3, standard}, {3, 2, standard}};
  const std::string plain = LoadOutcome(LoadInMemory(bytes));

  offers.clear();
  MemoryFile file(bytes);
  NvPtr own(networks_from_stream_with(file.get(), nullptr, TakeSectionsOfThreeArcs));
  EXPECT_EQ(offers, expected);
  EXPECT_EQ(LoadOutcome(own), plain);

  offers.clear();
  MemoryFile again(bytes);
  BINARY_INPUT in;
  init_binary_input(&in, again.get());
  ASSERT_NE(get_header(&in, &fsm_context, 0), nullptr);
  NvPtr one_by_one(make_nv(0));
  for (int i = 0; i < 3; i++) {
    NETWORK *net = network_from_stream_with(nullptr, &in, TakeSectionsOfThreeArcs);
    ASSERT_NE(net, nullptr);
    nv_push_back(one_by_one.get(), net);
  }
  EXPECT_EQ(offers, expected);
  EXPECT_EQ(LoadOutcome(one_by_one), plain);
}

}  // namespace
