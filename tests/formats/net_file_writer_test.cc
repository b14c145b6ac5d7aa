// Writing binary network files: a fixture written out by hand from the
// layout, round trips through the reader, definitions and lists, the edge
// cases of the header and the progress bar, and saves that fail at every
// write and every allocation.
#include "formats/net_file_writer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/alph.h"
#include "core/config.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "core/startup.h"
#include "core/traversal.h"
#include "calculus/labelset.h"
#include "calculus/prune.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/shape_net_util.h"
#include "tests/formats/net_file_test_util.h"

extern char **environ;

namespace {

using namespace net_file_test;
using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::NetPtr;
using oracle::SameLanguage;

// ---------------------------------------------------------------------------
// Helpers.

// The arcs in the order of the arc section: (state, label, destination,
// destination final), states numbered depth first from the start state.
using WalkArcs = std::vector<std::tuple<int, uint32_t, int, bool>>;

WalkArcs DepthFirstArcs(const NETWORK *net) {
  WalkArcs arcs;
  std::map<const STATE *, int> number{{net->start, 0}};
  std::vector<std::pair<const STATE *, const ARC *>> stack;
  if (net->start->arcs != nullptr) stack.push_back({net->start, net->start->arcs});
  while (!stack.empty()) {
    auto &[state, arc] = stack.back();
    const STATE *from = state;
    const ARC *current = arc;
    if (current->next == nullptr)
      stack.pop_back();
    else
      arc = current->next;
    const STATE *to = current->destination;
    const bool fresh = number.find(to) == number.end();
    if (fresh) number.emplace(to, static_cast<int>(number.size()));
    arcs.emplace_back(number.at(from), arc_label(current), number.at(to), final_state_p(to) != 0);
    if (fresh && to->arcs != nullptr) stack.push_back({to, to->arcs});
  }
  return arcs;
}

std::vector<std::pair<std::u32string, std::string>> PropsOf(NETWORK *net) {
  std::vector<std::pair<std::u32string, std::string>> props;
  for (PROP *prop = net->props; prop != nullptr; prop = prop->next) {
    // The value as the writer puts it: equal values, equal bytes.
    std::vector<NETWORK *> none;
    ByteSink sink;
    write_object(prop->value, sink.out(), 0);
    props.emplace_back(text_test::U32(prop->key), sink.Take());
  }
  return props;
}

// Network bits a file keeps (everything but the unstored ones).
constexpr NET_FLAGS kUnstored = NET_SORTED_STATES | NET_VISIT_MARKS_DIRTY | NET_PATH_INDEXED | NET_SHARED_ARC_LISTS |
                                NET_HAS_ARC_USER_POINTER | NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS |
                                NET_PEMBLOR_COMPRESSED | NET_IN_USE | NET_HAS_ARC_VECTORS | NET_START_FINAL |
                                NET_DOT_BRACKETED;

// Compares a network read back with the one written.
::testing::AssertionResult SameAsWritten(NETWORK *written, NETWORK *read) {
  if (written->num_states != read->num_states || written->num_arcs != read->num_arcs)
    return ::testing::AssertionFailure() << "counts " << written->num_states << "/" << written->num_arcs << " vs "
                                         << read->num_states << "/" << read->num_arcs;
  if (DepthFirstArcs(written) != DepthFirstArcs(read)) return ::testing::AssertionFailure() << "arcs differ";
  if (final_state_p(written->start) != final_state_p(read->start))
    return ::testing::AssertionFailure() << "start finality differs";
  if (oracle::AlphabetMembers(written->labels) != oracle::AlphabetMembers(read->labels))
    return ::testing::AssertionFailure() << "labels differ";
  // OTHER is in a read sigma exactly when a label uses it: the file has no
  // atom for it.
  std::set<uint32_t> sigma = oracle::AlphabetMembers(written->sigma);
  bool other_used = false;
  for (uint32_t id : oracle::AlphabetMembers(written->labels)) {
    const LABEL *label = LABEL_MAP->items[id];
    if (id == OTHER || (label->arity == 2 && (label->tuple->ids[0] == OTHER || label->tuple->ids[1] == OTHER)))
      other_used = true;
  }
  if (!other_used) sigma.erase(OTHER);
  if (sigma != oracle::AlphabetMembers(read->sigma)) return ::testing::AssertionFailure() << "sigma differs";
  if (written->arity != read->arity) return ::testing::AssertionFailure() << "arity differs";
  if ((written->flags & ~kUnstored) != (read->flags & ~kUnstored))
    return ::testing::AssertionFailure() << std::hex << "flags " << written->flags << " vs " << read->flags;
  if (PropsOf(written) != PropsOf(read)) return ::testing::AssertionFailure() << "properties differ";
  return ::testing::AssertionSuccess();
}

// The stored flag word of the record at the location.
uint32_t StoredFlagsOfRecord(const std::string &bytes, uint32_t location) {
  MemoryFile file(bytes.substr(location));
  BINARY_INPUT in;
  init_binary_input(&in, file.get());
  get_number(&in);
  get_number(&in);
  return static_cast<uint32_t>(get_number(&in));
}

std::vector<NETWORK *> NetsOf(const NV *nv) {
  std::vector<NETWORK *> nets;
  for (int32_t i = 0; nv != nullptr && i < nv->len; i++) nets.push_back(nv->nets[i]);
  return nets;
}

OBJECT *Object(int32_t type) { return make_object(type); }

void AddProp(NETWORK *net, const char *key, OBJECT *value) { add_prop(thin_to_prop_name(key), net, value); }

FAT_STRING FatCopy(std::u32string_view text) { return copy_fat_string(text_test::Fat(text).data()); }

// A temporary directory, removed with what it holds.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/net_file_writer_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    for (const std::string &name : Names()) unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
  }
  const std::string &path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR *dir = opendir(path_.c_str());
    for (dirent *entry = dir != nullptr ? readdir(dir) : nullptr; entry != nullptr; entry = readdir(dir))
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    if (dir != nullptr) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class NetFileWriterTest : public NetFileTest {
 protected:
  void SetUp() override {
    NetFileTest::SetUp();
    fsm_read_rcfile();
    set_copyright_owner("Fixture Owner");
    saved_hooks_ = io_hooks;
  }
  void TearDown() override {
    io_hooks = saved_hooks_;
    set_copyright_owner("Quorvane");
    NetFileTest::TearDown();
  }

  // The fixture's two networks: an automaton, and a transducer with x:x,
  // OTHER:OTHER, a character above U+FFFF and a property of every object
  // type.
  struct Fixture {
    NetPtr automaton, transducer;
    uint32_t a, b, x, wide, xx, other_other, wide_a;
  };
  Fixture MakeFixture() {
    Fixture f;
    f.a = Sym("a");
    f.b = Sym("b");
    f.x = Sym("x");
    f.wide = Sym(U'\U0001F600');
    const uint32_t xx_ids[2] = {f.x, f.x}, oo_ids[2] = {OTHER, OTHER};
    EXPECT_EQ(intern_tuple(2, &f.xx, xx_ids), 0);
    EXPECT_EQ(intern_tuple(2, &f.other_other, oo_ids), 0);
    f.wide_a = Pair(f.wide, f.a);
    f.automaton.reset(BuildNetwork(3, {2}, {{0, f.a, 1}, {0, f.b, 2}, {1, f.a, 2}}));
    f.transducer.reset(
        BuildNetwork(2, {1}, {{0, f.xx, 1}, {1, f.xx, 1}, {0, f.other_other, 1}, {0, f.wide_a, 1}}));
    NETWORK *t = f.transducer.get();
    OBJECT *integer = Object(OBJECT_INTEGER);
    integer->value.integer = 300;
    OBJECT *character = Object(OBJECT_CHARACTER);
    character->value.character = 'Q';
    OBJECT *string = Object(OBJECT_STRING);
    string->value.string = FatCopy(U"n\u00F6te \U0001F600");
    OBJECT *symbol = Object(OBJECT_SYMBOL);
    symbol->value.symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "TEST"));
    symbol->value.symbol->name = FatCopy(U"sym");
    OBJECT *array = Object(OBJECT_ARRAY);
    array->value.sequence = make_sequence(2, OBJECT_INTEGER);
    array->value.sequence->items.numbers[0] = 1;
    array->value.sequence->items.numbers[1] = -2;
    OBJECT *list = Object(OBJECT_LIST);
    list->value.sequence = make_sequence(2, OBJECT_STRING);
    list->value.sequence->items.strings[0] = FatCopy(U"p");
    list->value.sequence->items.strings[1] = FatCopy(U"q");
    OBJECT *block = Object(OBJECT_BYTE_BLOCK);
    const unsigned char bytes[2] = {0x00, 0xFF};
    block->value.block = make_byte_block(2, bytes);
    AddProp(t, "INT", integer);
    AddProp(t, "CHAR", character);
    AddProp(t, "STR", string);
    AddProp(t, "SYM", symbol);
    AddProp(t, "ARR", array);
    AddProp(t, "LST", list);
    AddProp(t, "BLK", block);
    // Pruning (which the writer would do) may reorder arcs: the bytes below
    // follow the pruned networks.
    prune_fsm(f.automaton.get(), 0);
    prune_fsm(t, 0);
    return f;
  }

  // The fixture file written out from the layout.
  static std::string FixtureByHand(const Fixture &f, uint32_t automaton_flags, uint32_t transducer_flags) {
    RecordSpec automaton;
    automaton.states = 3;
    automaton.arcs = 3;
    automaton.stored_flags = automaton_flags;
    automaton.atoms = {U"a", U"b"};  // the sigma in id order
    automaton.arity = 1;
    automaton.labels = {{2}, {3}};  // a (used twice), b
    automaton.arc_section = {
        {0, false, false, kDescend},  // 0 -a-> 1, whose arcs follow
        {0, true, true, 2},           // 1 -a-> 2 (new, no arcs)
        {1, true, true, 2},           // 0 -b-> 2
    };
    RecordSpec transducer;
    transducer.states = 2;
    transducer.arcs = 4;
    transducer.stored_flags = transducer_flags;
    auto string_value = [](std::u32string text) {
      return [text](BINARY_OUTPUT *out, int mode) {
        put_number(OBJECT_STRING, out);
        PutString(out, text, mode);
      };
    };
    transducer.props = {
        {U"INT", [](BINARY_OUTPUT *out, int) { put_number(0, out), put_number(300, out); }},
        {U"CHAR", [](BINARY_OUTPUT *out, int) { put_number(1, out), put_byte(0, out), put_byte('Q', out); }},
        {U"STR", string_value(U"n\u00F6te \U0001F600")},
        {U"SYM", [](BINARY_OUTPUT *out, int mode) { put_number(3, out), PutString(out, U"sym", mode); }},
        {U"ARR",
         [](BINARY_OUTPUT *out, int) { put_number(4, out), put_number(2, out), put_number(0, out), put_number(1, out),
                                       put_number(-2, out); }},
        {U"LST",
         [](BINARY_OUTPUT *out, int mode) {
           put_number(5, out), put_number(2, out), put_number(2, out);
           PutString(out, U"p", mode);
           PutString(out, U"q", mode);
         }},
        {U"BLK", [](BINARY_OUTPUT *out, int) { put_number(6, out), put_number(2, out), put_byte(0, out), put_byte(0xFF, out); }},
    };
    transducer.atoms = {U"a", U"x", U"\U0001F600"};  // ids 97, 120, then the new symbol
    transducer.arity = 2;
    transducer.labels = {{3, -1}, {-1, -1}, {4, 2}};  // x:x (twice), ?:? and 😀:a (equal use, smaller id first)
    transducer.arc_section = {
        {2, false, true, kDescend},  // 0 -😀:a-> 1, whose arcs follow
        {0, true, true, 1},          // 1 -x:x-> 1
        {1, false, true, 1},         // 0 -?:?-> 1
        {0, true, true, 1},          // 0 -x:x-> 1
    };
    (void)f;
    FileSpec file;
    file.date = kNow;
    file.char_size_byte = 4;
    file.copyright = "Copyright (c) 2024 by Fixture Owner";
    file.records = {EncodeRecord(automaton), EncodeRecord(transducer)};
    return EncodeFile(file);
  }

  IO_HOOKS saved_hooks_;
};

// ---------------------------------------------------------------------------
// The fixture.

TEST_F(NetFileWriterTest, FixtureEqualsTheBytesWrittenByHand) {
  Fixture f = MakeFixture();
  const std::string written = SaveToBytes({f.automaton.get(), f.transducer.get()});
  const std::string expected = FixtureByHand(f, net_flags_to_stored(f.automaton.get()),
                                             net_flags_to_stored(f.transducer.get()));
  EXPECT_EQ(written, expected);
  // The writer pruned both (nothing to remove) and claims it.
  EXPECT_TRUE(f.automaton->flags & NET_PRUNED);
  EXPECT_TRUE(f.transducer->flags & NET_PRUNED);
  const HEADER &header = fsm_context.current_header;
  EXPECT_EQ(header.file_type, 21);
  EXPECT_EQ(header.char_size, 4);
  EXPECT_EQ(header.net_count, 2u);
  EXPECT_EQ(header.file_length, written.size());
  EXPECT_STREQ(header.copyright_text, "Copyright (c) 2024 by Fixture Owner");
  EXPECT_STREQ(header.date_text, "January 01, 2024 00:00:00 GMT");
  EXPECT_TRUE(text_test::errors_seen.empty());
}

// The child of SavedTheSameInTwoProcesses: writes the fixture to the file
// that the environment names.
TEST_F(NetFileWriterTest, WriteFixtureForAnotherProcess) {
  const char *out = getenv("VANTLE_FIXTURE_OUT");
  if (out == nullptr) GTEST_SKIP() << "run by SavedTheSameInTwoProcesses";
  Fixture f = MakeFixture();
  WriteFile(out, SaveToBytes({f.automaton.get(), f.transducer.get()}));
}

TEST_F(NetFileWriterTest, SavedTheSameInTwoProcesses) {
  Fixture f = MakeFixture();
  const std::string here = SaveToBytes({f.automaton.get(), f.transducer.get()});
  TempDir dir;
  const std::string out = dir.File("child.bin");
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = 0;
  std::string filter = "--gtest_filter=NetFileWriterTest.WriteFixtureForAnotherProcess";
  std::string env_out = "VANTLE_FIXTURE_OUT=" + out;
  std::vector<char *> env;
  for (char **e = environ; *e != nullptr; e++) env.push_back(*e);
  env.push_back(env_out.data());
  env.push_back(nullptr);
  char *argv[] = {self, filter.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(out), here);
}

// ---------------------------------------------------------------------------
// Round trips.

TEST_F(NetFileWriterTest, FixtureRoundTripsInBothStringForms) {
  Fixture f = MakeFixture();
  std::vector<NETWORK *> nets = {f.automaton.get(), f.transducer.get()};
  for (int mode : {NET_FILE_MODE_OFFSET, NET_FILE_MODE_PLAIN}) {
    const std::string bytes = SaveToBytes(nets, mode);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), mode == NET_FILE_MODE_PLAIN ? 19 : 21);
    NvPtr nv = Load(bytes);
    ASSERT_NE(nv, nullptr);
    ASSERT_EQ(nv->len, 2);
    EXPECT_TRUE(SameAsWritten(f.automaton.get(), nv->nets[0])) << mode;
    if (mode == NET_FILE_MODE_OFFSET) {
      EXPECT_TRUE(SameAsWritten(f.transducer.get(), nv->nets[1]));
    } else {
      // Plain strings keep 16 bits of a character: U+1F600 comes back as U+F600.
      const uint32_t cut = Sym(U'\uF600');
      EXPECT_TRUE(sigma_member(nv->nets[1]->sigma, cut));
      EXPECT_FALSE(sigma_member(nv->nets[1]->sigma, f.wide));
      const OBJECT *string = get_prop_value(nv->nets[1], text_test::Fat(U"STR").data());
      ASSERT_NE(string, nullptr);
      EXPECT_EQ(text_test::U32(string->value.string), U"n\u00F6te \uF600");
    }
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(SaveToBytes(NetsOf(nv.get()), mode), bytes) << mode;
  }
  EXPECT_TRUE(text_test::errors_seen.empty());
}

TEST_F(NetFileWriterTest, RandomNetworksRoundTrip) {
  std::mt19937 random(7);
  const std::vector<uint32_t> labels = oracle::MakeLabels(4, 3, true);
  for (int round = 0; round < 60; round++) {
    NetPtr net(oracle::RandomSizedNetwork(random, labels, {8, 16, 0.1, 0.3}));
    NetPtr original(copy_fsm(net.get()));
    for (int mode : {NET_FILE_MODE_OFFSET, NET_FILE_MODE_PLAIN}) {
      const std::string bytes = SaveToBytes({net.get()}, mode);
      // Unpruned states are gone from the network written, which keeps its
      // language.
      EXPECT_TRUE(net->flags & NET_PRUNED);
      NvPtr nv = Load(bytes);
      ASSERT_NE(nv, nullptr) << "round " << round;
      ASSERT_EQ(nv->len, 1);
      EXPECT_TRUE(SameAsWritten(net.get(), nv->nets[0])) << "round " << round << " mode " << mode;
      EXPECT_TRUE(SameLanguage(original.get(), nv->nets[0], 5)) << "round " << round;
      EXPECT_TRUE(oracle::ClaimsHold(nv->nets[0])) << "round " << round;
      EXPECT_EQ(SaveToBytes(NetsOf(nv.get()), mode), bytes) << "round " << round << " mode " << mode;
    }
  }
  EXPECT_TRUE(text_test::errors_seen.empty());
}

TEST_F(NetFileWriterTest, OldAndNewStringFormsLoadTheSameNetworks) {
  std::mt19937 random(11);
  const std::vector<uint32_t> labels = {Sym("a"), Sym(U'\u00E9'), Sym("long name"), Pair(Sym("x"), Sym("y")), OTHER};
  std::vector<NETWORK *> nets;
  for (int i = 0; i < 5; i++) nets.push_back(oracle::RandomSizedNetwork(random, labels, {7, 14, 0.1, 0.3}));
  add_string_prop(nets[0], thin_to_prop_name("NOTE"), FatCopy(U"n\u00F6te"));
  NvPtr old_form = Load(SaveToBytes(nets, NET_FILE_MODE_PLAIN));
  NvPtr new_form = Load(SaveToBytes(nets, NET_FILE_MODE_OFFSET));
  ASSERT_NE(old_form, nullptr);
  ASSERT_NE(new_form, nullptr);
  ASSERT_EQ(old_form->len, 5);
  ASSERT_EQ(new_form->len, 5);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(DepthFirstArcs(old_form->nets[i]), DepthFirstArcs(new_form->nets[i])) << i;
    EXPECT_EQ(old_form->nets[i]->flags, new_form->nets[i]->flags) << i;
    EXPECT_TRUE(SameLanguage(nets[i], new_form->nets[i], 5)) << i;
  }
  const OBJECT *note = get_prop_value(old_form->nets[0], text_test::Fat(U"NOTE").data());
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(text_test::U32(note->value.string), U"n\u00F6te");
  for (NETWORK *net : nets) free_network(net);
}

// A character above U+FFFF anywhere in any network of the file, in its
// sigma or its property strings, makes the character size 4.
TEST_F(NetFileWriterTest, WideCharactersInLaterNetworksKeepAllTheirBits) {
  const uint32_t a = Sym("a"), wide = Sym(U'\U00010400');
  struct Case {
    const char *name;
    std::function<void(NETWORK *)> widen;
  };
  const Case cases[] = {
      {"sigma", [&](NETWORK *net) { sigma_add_to(wide, net->sigma); }},
      {"property key", [](NETWORK *net) { add_int_prop(net, intern_prop_name(FatCopy(U"K\U00010400")), 1); }},
      {"nested string",
       [](NETWORK *net) {
         OBJECT *list = Object(OBJECT_LIST);
         list->value.sequence = make_sequence(1, OBJECT_LIST);
         list->value.sequence->items.sequences[0] = make_sequence(1, OBJECT_STRING);
         list->value.sequence->items.sequences[0]->items.strings[0] = FatCopy(U"\U00010400");
         AddProp(net, "NESTED", list);
       }},
  };
  for (const Case &c : cases) {
    NetPtr first(BuildNetwork(2, {1}, {{0, a, 1}}));
    NetPtr second(BuildNetwork(2, {1}, {{0, a, 1}}));
    c.widen(second.get());
    const std::string bytes = SaveToBytes({first.get(), second.get()});
    EXPECT_EQ(bytes[17], 4) << c.name;
    NvPtr nv = Load(bytes);
    ASSERT_NE(nv, nullptr) << c.name;
    EXPECT_TRUE(SameAsWritten(second.get(), nv->nets[1])) << c.name;
    NetPtr narrow(BuildNetwork(2, {1}, {{0, a, 1}}));
    EXPECT_EQ(SaveToBytes({narrow.get()})[17], 0) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Definitions and lists.

TEST_F(NetFileWriterTest, InsertedDefinitionsAreWrittenOnceWithTheirMarks) {
  const uint32_t a = Sym("a"), b = Sym("b"), name = Sym("Inner"), insert = Sym("@I.Inner@");
  NETWORK *inner = BuildNetwork(2, {1}, {{0, b, 1}});
  ASSERT_EQ(define_net(name, inner, 0), 0);
  NetPtr outer(BuildNetwork(3, {2}, {{0, a, 1}, {1, insert, 2}}));
  NetPtr other(BuildNetwork(2, {1}, {{0, insert, 1}}));
  const uint32_t kBit19 = 1u << 19;
  {
    // Named by two requested networks, written once after the first.
    const std::string bytes = SaveToBytes({outer.get(), other.get()});
    EXPECT_EQ(fsm_context.current_header.net_count, 3u);
    std::vector<uint32_t> stored;
    for (int i = 0; i < 3; i++) stored.push_back(StoredFlagsOfRecord(bytes, fsm_context.current_header.locations[i]));
    EXPECT_FALSE(stored[0] & kBit19);
    EXPECT_TRUE(stored[1] & kBit19);
    EXPECT_FALSE(stored[2] & kBit19);
    EXPECT_FALSE(inner->flags & NET_DOT_BRACKETED);  // nothing set in memory
    const OBJECT *network_name = get_prop_value(inner, NETWORKNAME);
    ASSERT_NE(network_name, nullptr);
    EXPECT_EQ(text_test::U32(network_name->value.string), U"Inner");
    const OBJECT *type = get_prop_value(inner, TYPE);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->value.character, static_cast<FAT_CHAR>('D'));
    // The definition comes back as a definition and leaves the vector.
    EXPECT_EQ(undefine_symbol(name), 0);
    NvPtr nv = Load(bytes);
    ASSERT_NE(nv, nullptr);
    define_named_nets(nv.get());
    EXPECT_EQ(nv->len, 2);
    ASSERT_NE(get_net_definition(name), nullptr);
    EXPECT_EQ(get_net_definition(name)->num_arcs, 1);
  }
  {
    // Requested as well: once, without bit 19.
    NETWORK *definition = get_net_definition(name);
    const std::string bytes = SaveToBytes({outer.get(), definition});
    EXPECT_EQ(fsm_context.current_header.net_count, 2u);
    NvPtr nv = Load(bytes);
    ASSERT_NE(nv, nullptr);
    ASSERT_EQ(nv->len, 2);
    EXPECT_FALSE(nv->nets[1]->flags & NET_DOT_BRACKETED);
  }
  EXPECT_EQ(undefine_symbol(name), 0);
}

TEST_F(NetFileWriterTest, ListFlagsRecordTheirLists) {
  const uint32_t vowels = Sym("vowels"), flag = Sym("@L.vowels@"), missing = Sym("@X.nolist@");
  ALPH *members = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(Sym("a"), members);
  sigma_add_to(Sym("e"), members);
  ASSERT_EQ(define_list(vowels, members, 0), 0);
  NetPtr net(BuildNetwork(3, {2}, {{0, flag, 1}, {1, missing, 2}}));
  const std::string bytes = SaveToBytes({net.get()});
  EXPECT_TRUE(SawWarning("list 'nolist' referred to by '@X.nolist@' is undefined."));
  const OBJECT *lists = get_prop_value(net.get(), DEFINED_LISTS);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->value.sequence->count, 1);
  const SEQUENCE *entry = lists->value.sequence->items.sequences[0];
  ASSERT_EQ(entry->count, 3);
  EXPECT_EQ(text_test::U32(entry->items.strings[0]), U"vowels");
  EXPECT_EQ(text_test::U32(entry->items.strings[1]), U"a");
  EXPECT_EQ(text_test::U32(entry->items.strings[2]), U"e");
  // Read in a process that does not know the list, it defines it.
  EXPECT_EQ(undefine_symbol(vowels), 0);
  NvPtr nv = Load(bytes);
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(Label(vowels)->type, LABEL_LIST);
  EXPECT_EQ(undefine_symbol(vowels), 0);
}

// ---------------------------------------------------------------------------
// The header and the progress bar.

TEST_F(NetFileWriterTest, HeaderEdgeCases) {
  const uint32_t a = Sym("a");
  NetPtr one(BuildNetwork(2, {1}, {{0, a, 1}}));
  NetPtr two(BuildNetwork(1, {0}, {}));
  // More networks requested than present: a warning and no file.
  TempDir dir;
  NV *nv = make_nv(2);
  nv->nets[0] = one.get();
  nv->nets[1] = two.get();
  EXPECT_EQ(save_networks_to_file(dir.File("three").c_str(), 3, nv, nullptr, 0), 1);
  EXPECT_TRUE(SawWarning("Only 2 nets present. Cannot write 3."));
  EXPECT_TRUE(dir.Names().empty());
  // One of two.
  ASSERT_EQ(save_networks_to_file(dir.File("one").c_str(), 1, nv, nullptr, 0), 0);
  free_nv_only(nv);
  EXPECT_EQ(fsm_context.current_header.net_count, 1u);
  EXPECT_STREQ(fsm_context.current_header.file_name, dir.File("one").c_str());
  struct stat info;
  ASSERT_EQ(stat(dir.File("one").c_str(), &info), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  NvPtr loaded(networks_from_file(nullptr, dir.File("one").c_str()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->len, 1);
  // A network without arcs: its start state's finality travels in the flags.
  NvPtr empty = Load(SaveToBytes({two.get()}));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(final_state_p(empty->nets[0]->start));
  EXPECT_EQ(empty->nets[0]->num_arcs, 0);
  // COPYRIGHT-NOTICE of the first network is the copyright text, no year.
  add_prop(thin_to_prop_name("COPYRIGHT-NOTICE"), one.get(), [] {
    OBJECT *notice = make_object(OBJECT_STRING);
    notice->value.string = FatCopy(U"\u00A9 Them");
    return notice;
  }());
  Load(SaveToBytes({one.get(), two.get()}));
  EXPECT_STREQ(fsm_context.current_header.copyright_text, "\u00A9 Them");
  // The date is stored modulo 2^32 and reads back, after 2036 and 2038.
  for (int64_t when : {int64_t{2114380800} /* 2037 */, int64_t{2240611200} /* 2041 */}) {
    set_file_clock(when);
    const std::string bytes = SaveToBytes({two.get()});
    NvPtr back = Load(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(fsm_context.current_header.write_date, when);
  }
  set_file_clock(kNow);
}

// A save replaces the file a symbolic link names, in that file's own
// directory, and keeps the link; a target that cannot be made is an error.
TEST_F(NetFileWriterTest, SaveByPathFollowsLinksAndFailsWithoutExit) {
  NetPtr net(BuildNetwork(2, {1}, {{0, Sym("a"), 1}}));
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  TempDir real_dir, link_dir;
  WriteFile(real_dir.File("real.bin"), "old");
  ASSERT_EQ(symlink(real_dir.File("real.bin").c_str(), link_dir.File("link.bin").c_str()), 0);
  ASSERT_EQ(save_networks_to_file(link_dir.File("link.bin").c_str(), 0, nv, nullptr, 0), 0);
  struct stat info;
  ASSERT_EQ(lstat(link_dir.File("link.bin").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(real_dir.File("real.bin")), SaveToBytes({net.get()}));
  EXPECT_EQ(real_dir.Names(), std::vector<std::string>{"real.bin"});
  EXPECT_EQ(link_dir.Names(), std::vector<std::string>{"link.bin"});
  text_test::errors_seen.clear();
  EXPECT_EQ(save_networks_to_file(real_dir.File("no/such/dir.bin").c_str(), 0, nv, nullptr, 0), 1);
  EXPECT_TRUE(SawError("Cannot open output file"));
  free_nv_only(nv);
}

// A save by an ordinary user never replaces a target that user could not
// open for writing (the rename alone would let it), and a saved-over file
// keeps its mode. Each save runs in a child process; when the suite runs
// as root the child drops to nobody, who owns the directory and the
// files but the one marked as someone else's.
TEST_F(NetFileWriterTest, SaveRespectsTheTargetsPermissionsAndMode) {
  constexpr uid_t kNobody = 65534;
  const bool root = geteuid() == 0;
  NetPtr net(BuildNetwork(2, {1}, {{0, Sym("a"), 1}}));
  const std::string bytes = SaveToBytes({net.get()});
  struct Case {
    const char *what;
    bool exists;         // the target exists before the save
    mode_t mode;         // its mode
    bool others;         // the target belongs to root, not to the saving user
    bool via_link;       // saved through a symbolic link to the target
    mode_t umask_value;  // the child's umask
    bool saved;
    mode_t mode_after;
  };
  const Case cases[] = {
      {"read-only", true, 0444, false, false, 022, false, 0444},
      {"read-only through a link", true, 0444, false, true, 022, false, 0444},
      {"no permission at all", true, 0000, false, false, 022, false, 0000},
      {"someone else's, readable", true, 0644, true, false, 022, false, 0644},
      {"private", true, 0600, false, false, 022, true, 0600},
      {"group-readable under a tight umask", true, 0640, false, false, 077, true, 0640},
      {"open to all", true, 0666, false, false, 022, true, 0666},
      {"new", false, 0, false, false, 027, true, 0640},
      // Only the permission bits are handed on.
      {"setuid, setgid and sticky, open to all", true, 07777, false, false, 022, true, 0777},
      {"setuid and setgid, private", true, 06700, false, false, 022, true, 0700},
  };
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  for (const Case &c : cases) {
    if (c.others && !root) continue;  // only root can give a file away
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string target = dir.File("target.bin");
    if (c.exists) WriteFile(target, "the old file");
    std::string saved_path = target;
    if (c.via_link) {
      saved_path = dir.File("link.bin");
      ASSERT_EQ(symlink(target.c_str(), saved_path.c_str()), 0);
    }
    if (root) {
      ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
      if (c.exists && !c.others) {
        ASSERT_EQ(chown(target.c_str(), kNobody, kNobody), 0);
      }
      if (c.via_link) {
        ASSERT_EQ(lchown(saved_path.c_str(), kNobody, kNobody), 0);
      }
    }
    // After the owner: a change of owner clears setuid and setgid.
    if (c.exists) {
      ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    }
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(9);
      umask(c.umask_value);
      text_test::errors_seen.clear();
      const int result = save_networks_to_file(saved_path.c_str(), 0, nv, nullptr, 0);
      const bool refused = SawError("Cannot open output file '" + saved_path + "': Permission denied.");
      _exit(result == 0 ? (refused ? 4 : 0) : (refused ? 1 : 5));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.saved ? 0 : 1);
    EXPECT_EQ(ReadFile(target), c.saved ? bytes : "the old file");
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode_after);
    if (c.exists && root) {
      EXPECT_EQ(info.st_uid, c.others ? 0u : kNobody);
    }
    std::vector<std::string> names{"target.bin"};
    if (c.via_link) names.insert(names.begin(), "link.bin");
    EXPECT_EQ(dir.Names(), names);
  }
  free_nv_only(nv);
}

// A save works for a target whose name is as long as the file system
// allows: the temporary beside it, named after it, is cut to fit.
TEST_F(NetFileWriterTest, SaveToTheLongestLegalNames) {
  NetPtr net(BuildNetwork(2, {1}, {{0, Sym("a"), 1}}));
  const std::string bytes = SaveToBytes({net.get()});
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  TempDir dir;
  const long name_max = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GE(name_max, 16);
  const std::string two_byte = "\u00e9";
  const std::string names[] = {
      std::string(name_max - 8, 'n'),
      std::string(name_max - 7, 'n'),
      std::string(name_max, 'n'),
      // A name of two-byte characters, cut between two of them.
      [&] {
        std::string name;
        while (name.size() + two_byte.size() <= static_cast<size_t>(name_max)) name += two_byte;
        return name;
      }(),
  };
  for (const std::string &name : names) {
    SCOPED_TRACE(name.size());
    text_test::errors_seen.clear();
    const std::string target = dir.File(name);
    WriteFile(target, "the old file");
    EXPECT_EQ(save_networks_to_file(target.c_str(), 0, nv, nullptr, 0), 0);
    EXPECT_TRUE(text_test::errors_seen.empty());
    EXPECT_EQ(ReadFile(target), bytes);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
    ASSERT_EQ(unlink(target.c_str()), 0);
  }
  free_nv_only(nv);
}

// A target that cannot be made is refused with the cause before anything
// is written: a name longer than the directory allows, a directory that
// does not exist, a file taken for a directory.
int CountingWriter(FILE *, void *data) {
  ++*static_cast<int *>(data);
  return 0;
}

TEST_F(NetFileWriterTest, SaveRefusesATargetThatCannotBeMadeBeforeWriting) {
  TempDir dir;
  WriteFile(dir.File("plain"), "a file");
  const long name_max = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GE(name_max, 16);
  const struct {
    std::string path;
    const char *cause;
  } cases[] = {
      {dir.File(std::string(name_max + 1, 'n')), "File name too long"},
      {dir.File("missing/target.bin"), "No such file or directory"},
      {dir.File("plain/target.bin"), "Not a directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.substr(dir.path().size()));
    text_test::errors_seen.clear();
    int writes = 0;
    EXPECT_EQ(save_file_by_rename(c.path.c_str(), "wb", CountingWriter, &writes), 1);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(text_test::errors_seen,
              std::vector<std::string>{"Cannot open output file '" + c.path + "': " + c.cause + "."});
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"plain"});
  }
}

// A save to a device writes into it: renaming a file over it would put a
// plain file in the device's place (as root, even over /dev/null). As root
// the device is a node like /dev/null made in a scratch directory; as an
// ordinary user, /dev/null itself. A directory is refused.
TEST_F(NetFileWriterTest, SaveWritesADeviceInPlaceAndRefusesADirectory) {
  NetPtr net(BuildNetwork(2, {1}, {{0, Sym("a"), 1}}));
  NV *nv = make_nv(1);
  nv->nets[0] = net.get();
  TempDir dir;
  std::string device = "/dev/null";
  if (geteuid() == 0) {
    device = dir.File("null");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      free_nv_only(nv);
      GTEST_SKIP() << "cannot make a device node here";
    }
  }
  EXPECT_EQ(save_networks_to_file(device.c_str(), 0, nv, nullptr, 0), 0);
  struct stat info;
  ASSERT_EQ(stat(device.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(info.st_rdev, makedev(1, 3));
  EXPECT_EQ(dir.Names(), geteuid() == 0 ? std::vector<std::string>{"null"} : std::vector<std::string>{});
  text_test::errors_seen.clear();
  EXPECT_EQ(save_networks_to_file(dir.path().c_str(), 0, nv, nullptr, 0), 1);
  EXPECT_TRUE(SawError("Cannot open output file '" + dir.path() + "': Is a directory."));
  free_nv_only(nv);
}

// A clock that cannot be read still gives a header that loads: a fixed
// date text and the earliest date a reader accepts.
TEST_F(NetFileWriterTest, BrokenClockGivesAFixedDate) {
  NetPtr net(BuildNetwork(2, {1}, {{0, Sym("a"), 1}}));
  set_file_clock(FILE_CLOCK_FAILS);
  const std::string bytes = SaveToBytes({net.get()});
  set_file_clock(kNow);
  EXPECT_TRUE(SawWarning("utc_time_ptr: Cannot determine local time."));
  EXPECT_STREQ(fsm_context.current_header.date_text, "Date unknown");
  EXPECT_EQ(fsm_context.current_header.write_date, static_cast<int64_t>(earliest_file_date));
  EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 20 + 12);  // the copyright location
  TempDir dir;
  WriteFile(dir.File("undated.bin"), bytes);
  NvPtr nv(networks_from_file(nullptr, dir.File("undated.bin").c_str()));  // the strict header check
  ASSERT_NE(nv, nullptr);
  EXPECT_TRUE(SameAsWritten(net.get(), nv->nets[0]));
  EXPECT_STREQ(fsm_context.current_header.date_text, "Date unknown");
}

TEST_F(NetFileWriterTest, ProgressBarFromTwoThousandFiveHundredArcs) {
  static std::string seen;
  io_hooks.fputs_hook = [](const char *text, FILE *stream) {
    if (stream == stderr) {
      seen += text;
      return 0;
    }
    return fputs(text, stream);
  };
  io_hooks.putc_hook = [](int byte, FILE *stream) {
    if (stream == stderr) {
      seen.push_back(static_cast<char>(byte));
      return byte;
    }
    return putc(byte, stream);
  };
  const uint32_t a = Sym("a");
  for (int arcs : {2499, 2500}) {
    seen.clear();
    NetPtr chain(oracle::Chain(arcs, a));
    NvPtr back = Load(SaveToBytes({chain.get()}));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nets[0]->num_arcs, arcs);
    if (arcs == 2499) {
      EXPECT_EQ(seen, "");
    } else {
      EXPECT_EQ(seen, std::string(35, ' ') + "100%\r0%" + std::string(33, '>') + "\n");
    }
  }
  fsm_context.show_progress = 0;
  seen.clear();
  NetPtr chain(oracle::Chain(3000, a));
  SaveToBytes({chain.get()});
  EXPECT_EQ(seen, "");
  fsm_context.show_progress = 1;
}

// ---------------------------------------------------------------------------
// Failures.

TEST_F(NetFileWriterTest, CompactedNetworksAreRefusedTheOthersWritten) {
  const uint32_t a = Sym("a");
  NetPtr plain(BuildNetwork(2, {1}, {{0, a, 1}}));
  NetPtr source(BuildNetwork(2, {1}, {{0, a, 1}}));
  NetPtr compacted(compact_test::Encode(source.get(), 0, false).net);
  ASSERT_NE(compacted, nullptr);
  ASSERT_TRUE(compacted->flags & NET_COMPACTED);
  NvPtr nv = Load(SaveToBytes({compacted.get(), plain.get()}));
  EXPECT_TRUE(SawWarning("network_to_stream: Cannot write a compacted network."));
  EXPECT_EQ(fsm_context.current_header.net_count, 2u);
  EXPECT_EQ(fsm_context.current_header.locations[0], 0u);
  ASSERT_NE(nv, nullptr);
  ASSERT_EQ(nv->len, 1);
  EXPECT_TRUE(SameAsWritten(plain.get(), nv->nets[0]));
}

TEST_F(NetFileWriterTest, ReducedTransducerKeepsItsArity) {
  // Every label loops on the one state: one class, whose representative is
  // a single symbol, so that no arc carries a pair of the transducer.
  const uint32_t a = Sym("a"), b = Sym("b"), xy = Pair(Sym("x"), Sym("y"));
  NetPtr net(BuildNetwork(1, {0}, {{0, a, 0}, {0, b, 0}, {0, xy, 0}}));
  ASSERT_EQ(net->arity, 2);
  reduce_label_set(net.get());
  ASSERT_TRUE(net->flags & NET_REDUCED_LABELSET);
  ASSERT_EQ(Label(arc_label(net->start->arcs))->arity, 1);
  testing::internal::CaptureStderr();
  NvPtr nv = Load(SaveToBytes({net.get()}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(net->arity, 2);
  ASSERT_NE(nv, nullptr);
  ASSERT_EQ(nv->len, 1);
  EXPECT_TRUE(nv->nets[0]->flags & NET_REDUCED_LABELSET);
  EXPECT_EQ(nv->nets[0]->arity, 2);
}

// A byte hook fails at the nth byte written to the file: with the
// cause failure_errno, or with none when it is 0.
long bytes_until_failure = 0;
int failure_errno = 0;
int FailingPutc(int byte, FILE *stream) {
  if (stream != stderr && --bytes_until_failure == 0) {
    if (failure_errno != 0) errno = failure_errno;
    return EOF;
  }
  return putc(byte, stream);
}

TEST_F(NetFileWriterTest, FailedWriteAtEveryByteLeavesTheTargetAndTheNetworks) {
  Fixture f = MakeFixture();
  TempDir dir;
  const std::string target = dir.File("target.bin");
  WriteFile(target, "the old file");
  NV *nv = make_nv(2);
  nv->nets[0] = f.automaton.get();
  nv->nets[1] = f.transducer.get();
  const std::string bytes = SaveToBytes({f.automaton.get(), f.transducer.get()});  // prunes both
  const WalkArcs automaton = DepthFirstArcs(f.automaton.get()), transducer = DepthFirstArcs(f.transducer.get());
  NetPtr automaton_copy(copy_fsm(f.automaton.get()));
  long n = 1;
  for (; n < 10000; n++) {
    text_test::errors_seen.clear();
    bytes_until_failure = n;
    // Odd bytes fail with a cause, even ones without: an earlier errno
    // (set here) is never named as theirs.
    failure_errno = n % 2 == 1 ? EDQUOT : 0;
    errno = ENOSPC;
    io_hooks.putc_hook = FailingPutc;
    const int result = save_networks_to_file(target.c_str(), 0, nv, nullptr, 0);
    io_hooks = saved_hooks_;
    if (result == 0) break;
    EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{n % 2 == 1 ? "Write error: Disk quota exceeded. Aborting."
                                                                           : "Write error. Aborting."})
        << n;
    EXPECT_EQ(ReadFile(target), "the old file") << n;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"target.bin"}) << n;
    EXPECT_EQ(DepthFirstArcs(f.automaton.get()), automaton) << n;
    EXPECT_EQ(DepthFirstArcs(f.transducer.get()), transducer) << n;
  }
  // Every byte of the file, and the patches of the header, failed once.
  EXPECT_GT(n, static_cast<long>(bytes.size()));
  EXPECT_EQ(ReadFile(target), bytes);
  EXPECT_TRUE(SameLanguage(automaton_copy.get(), f.automaton.get(), 5));
  free_nv_only(nv);
}

TEST_F(NetFileWriterTest, OutOfMemoryAtEveryAllocationEndsTheSaveCleanly) {
  Fixture f = MakeFixture();
  TempDir dir;
  TempDir logs;
  const std::string target = dir.File("target.bin");
  WriteFile(target, "the old file");
  NV *nv = make_nv(2);
  nv->nets[0] = f.automaton.get();
  nv->nets[1] = f.transducer.get();
  long n = 1;
  for (; n < 5000; n++) {
    const std::string log = logs.File("child.log");
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (freopen(log.c_str(), "w", stderr) == nullptr) _exit(4);
      error_hooks = {};
      vantle_fail_allocation_after(n);
      const int result = save_networks_to_file(target.c_str(), 0, nv, nullptr, 0);
      vantle_fail_allocation_after(0);
      _exit(result == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << n;
    if (WEXITSTATUS(status) == 0) break;
    EXPECT_EQ(WEXITSTATUS(status), 1) << n;
    EXPECT_NE(ReadFile(log).find("Out of memory: "), std::string::npos) << n << ": " << ReadFile(log);
    EXPECT_EQ(ReadFile(target), "the old file") << n;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"target.bin"}) << n;
  }
  EXPECT_GT(n, 1);
  EXPECT_NE(ReadFile(target), "the old file");
  free_nv_only(nv);
}

}  // namespace


namespace {

TEST_F(NetFileWriterTest, ArcListsContinuedThroughAltchainKeepTheirShape) {
  // 0 -a-> 1 (final) and 0 -*ALTCHAIN*-> 2; 2 -b-> 1 and 2 -d-> 2: the
  // chain arc ends the start state's list and the network reads back
  // optimized (the save prunes, which reverses the arcs and back).
  const uint32_t a = Sym("a"), b = Sym("b"), d = Sym("d");
  std::vector<STATE *> made;
  NetPtr net(shape_net::BuildShape(
      {{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}, {d, 2}}}}, &made));
  const WalkArcs before = DepthFirstArcs(net.get());
  NvPtr nv = Load(SaveToBytes({net.get()}));
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(DepthFirstArcs(nv->nets[0]), before);
  EXPECT_TRUE(nv->nets[0]->flags & NET_OPTIMIZED);
  // Reversing the arcs breaks the shape and withdraws the claim.
  NETWORK *loaded = nv->nets[0];
  EXPECT_TRUE(oracle::ClaimsHold(loaded));
  mark_arcs(loaded, 0);
  reverse_unmarked_arcs(loaded, 1);
  EXPECT_TRUE(oracle::ClaimsHold(loaded));
}

}  // namespace
