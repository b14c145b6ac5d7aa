// The lookup engine: LOOKUP_FLAGS, preparation of the networks, the
// conversion of words and the depth-first search, checked against the
// test-only evaluator for random transducers and cascades.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/determinize.h"
#include "core/apply_tables.h"
#include "core/copy.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/id_vect.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/startup.h"
#include "compilers/regex_input.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/text_test_util.h"
#include "tests/lib/lookup/lookup_engine_steps.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_prepare.h"
#include "lib/lookup/lookup_program.h"
#include "lib/lookup/narrow/lookup_narrow.h"

namespace {

using Ids = lookup_cases::ResultIds;
using oracle::NetPtr;

// error_message ends through this hook: a C++ exception carries the status.
struct LookupExit {
  int status;
};
[[noreturn]] void ThrowExit(int status) { throw LookupExit{status}; }

std::vector<Ids> &collected = lookup_cases::CollectedResults();
constexpr LOOKUP_RESULT_FN Collect = lookup_cases::CollectResult;

uint32_t Sym(const char *name) {
  uint32_t id = NO_LABEL;
  std::vector<FAT_CHAR> fat;
  for (const char *c = name; *c; c++) fat.push_back(static_cast<unsigned char>(*c));
  fat.push_back(0);
  intern_symbol(&id, fat.data());
  return id;
}

Ids Text(const std::string &text) { return Ids(text.begin(), text.end()); }

// s0 -0:x-> s1 -0:y-> s0, s1 -a-> end, s0 -a-> end: a cycle of arcs that
// read nothing; *end (final) for a test to add to.
NETWORK *EmptyCycleNet(STATE **end) {
  NETWORK *net = null_fsm();
  STATE *s1 = add_state_to_net(net);
  *end = add_state_to_net(net);
  (*end)->flags |= STATE_FINAL;
  add_arc_to_state(net, net->start, label_pair_id('x', EPSILON), s1);
  add_arc_to_state(net, s1, label_pair_id('y', EPSILON), net->start);
  add_arc_to_state(net, s1, 'a', *end);
  add_arc_to_state(net, net->start, 'a', *end);
  return net;
}

// @P.F.x@ then a state with @U.F.y@ y:a and @U.F.x@ x:a: "a" finds "x"
// only, by the branch whose flag holds.
NETWORK *FlagBranchNet() {
  NETWORK *net = null_fsm();
  STATE *s1 = add_state_to_net(net), *s2 = add_state_to_net(net), *s3 = add_state_to_net(net),
        *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  add_arc_to_state(net, net->start, Sym("@P.F.x@"), s1);
  add_arc_to_state(net, s1, Sym("@U.F.y@"), s2);
  add_arc_to_state(net, s1, Sym("@U.F.x@"), s3);
  add_arc_to_state(net, s2, label_pair_id('y', 'a'), end);
  add_arc_to_state(net, s3, label_pair_id('x', 'a'), end);
  update_has_flags(net);
  return net;
}

class LookupTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    set_lookup_exit_hook(ThrowExit);
    lookup_force_search_in_place(false);
    collected.clear();
    unsetenv("LOOKUP_FLAGS");
    out_file_ = tmpfile();
    LOOKUP_OUTPUT_FILE = out_file_;
  }
  void TearDown() override {
    Release();
    LOOKUP_OUTPUT_FILE = nullptr;
    if (out_file_ != nullptr) fclose(out_file_);
    set_lookup_exit_hook(nullptr);
    lookup_force_search_in_place(false);
    unsetenv("LOOKUP_FLAGS");
    TextTest::TearDown();
  }
  static void Release() {
    lookup_cases::ReleaseNetworks();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  }
  static void Flags(const char *text) {
    const char *argv[] = {"lookup", "-flags", text};
    set_lookup_flags(3, const_cast<char **>(argv));
  }
  // Takes the networks; each strategy lists positions in nets. Prepares as
  // the lookup program does for the depth-first algorithm.
  static void Prepare(const std::vector<NETWORK *> &nets, const char *flags,
                      std::vector<std::vector<int>> strategies = {}) {
    if (strategies.empty()) {
      strategies.emplace_back();
      for (size_t i = 0; i < nets.size(); i++) strategies.back().push_back(static_cast<int>(i));
    }
    LEXNETS = make_nv(static_cast<int32_t>(nets.size()));
    for (size_t i = 0; i < nets.size(); i++) LEXNETS->nets[i] = nets[i];
    STRATEGIES = static_cast<NVV *>(vantle_calloc(1, sizeof(NVV), "TEST"));
    STRATEGIES->len = static_cast<int32_t>(strategies.size());
    STRATEGIES->nvs = static_cast<NV **>(vantle_calloc(strategies.size(), sizeof(NV *), "TEST"));
    for (size_t s = 0; s < strategies.size(); s++) {
      STRATEGIES->nvs[s] = make_nv(static_cast<int32_t>(strategies[s].size()));
      for (size_t j = 0; j < strategies[s].size(); j++) STRATEGIES->nvs[s]->nets[j] = nets[strategies[s][j]];
    }
    Flags(flags);
    LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
    const uint32_t bits = LOOKUP_FLAGS.flag_bits;
    if ((bits & (LOOKUP_FLAG_CHECK_NETS | LOOKUP_FLAG_EVALUATE)) && !(bits & LOOKUP_FLAG_CHECK_NETS_IN_FILE))
      CHK_make_all_check_nets();
    lookup_cases::PrepareNetworks((bits & LOOKUP_FLAG_RESULT_NET) ? write_result_to_net : Collect);
  }
  // The results of the word through the driver, in the order written.
  static std::vector<Ids> Lookup(const std::string &word) {
    lookup_cases::PutWord(word);
    if (LOOKUP_ALGORITHM == LOOKUP_BREADTH_FIRST)
      lookup_input_and_write_result_oskrin();
    else
      lookup_input_and_write_result_quarrin();
    return collected;
  }
  // Prepare, then the breadth-first set-up as the lookup program makes it.
  static void PrepareBreadthFirst(const std::vector<NETWORK *> &nets, const char *flags,
                                  std::vector<std::vector<int>> strategies = {}) {
    Prepare(nets, flags, std::move(strategies));
    LOOKUP_ALGORITHM = LOOKUP_BREADTH_FIRST;
    make_lower_sigmas_all_networks();
    init_alt_alg_memory();
    init_strats_contr();
    LOOKUP_alt_alg_result_fn = Collect;
  }
  FILE *out_file_ = nullptr;
};

NETWORK *Regex(const char *text) {
  NETWORK *net = compile_regex_string(text);
  EXPECT_NE(net, nullptr) << text;
  return net;
}

// ---------------------------------------------------------------------------
// LOOKUP_FLAGS.

TEST_F(LookupTest, FlagTextsAsOneTable) {
  struct Case {
    const char *text;
    uint32_t bits;
    const char *l, *t;
    int32_t k, v, e, size;
    char side;
  };
  const Case cases[] = {
      {"cKv29", 0x1 | 0x4 | 0x8 | 0x10, "\t", "\t", 0, 29, 0, 2000, 0},
      {"L | L", 0, " | ", "\t", 0, 0, 0, 2000, 0},
      {"LL", 0, "", "\t", 0, 0, 0, 2000, 0},
      {"T+TT", 0, "\t", "+", 0, 0, 0, 2000, 0},
      {"Lc;Lv10", 0x10, "c;", "\t", 0, 10, 0, 2000, 0},
      {"Kk5", 0x4 | 0x8, "\t", "\t", 0, 0, 0, 2000, 0},
      {"k5", 0x4, "\t", "\t", 5, 0, 0, 2000, 0},
      {"e", 0x20, "\t", "\t", 0, 0, LOOKUP_DEFAULT_EVALUATION_WORDS, 2000, 0},
      {"I0x7e0", 0x20 | 0x80, "\t", "\t", 0, 0, 0, 0x7e0, 0},
      {"mu", 0x40, "\t", "\t", 0, 0, 0, 2000, 'u'},
      {"mz", 0x40, "\t", "\t", 0, 0, 0, 2000, 'z'},
      {"v", 0x10, "\t", "\t", 0, LOOKUP_DEFAULT_VECTORIZE, 0, 2000, 0},
      {"v0", 0x10, "\t", "\t", 0, 1, 0, 2000, 0},
      {"nx", 0x2 | 0x80, "\t", "\t", 0, 0, 0, 2000, 0},
  };
  for (const Case &c : cases) {
    Flags(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LOOKUP_FLAGS.flag_bits, c.bits);
    EXPECT_STREQ(LOOKUP_FLAGS.l_separator, c.l);
    EXPECT_STREQ(LOOKUP_FLAGS.t_separator, c.t);
    EXPECT_EQ(LOOKUP_FLAGS.check_net_states, c.k);
    EXPECT_EQ(LOOKUP_FLAGS.vectorize_arcs, c.v);
    EXPECT_EQ(LOOKUP_FLAGS.evaluation_words, c.e);
    EXPECT_EQ(LOOKUP_FLAGS.input_buffer_size, c.size);
    EXPECT_EQ(LOOKUP_FLAGS.multichar_side, c.side);
  }
}

TEST_F(LookupTest, FlagsArgumentOverEnvironmentOverDefault) {
  const char *with_flags[] = {"lookup", "-flags", "n", "lex"};
  const char *last_flags[] = {"lookup", "lex", "-flags"};
  setenv("LOOKUP_FLAGS", "x", 1);
  set_lookup_flags(4, const_cast<char **>(with_flags));
  EXPECT_EQ(LOOKUP_FLAGS.flag_bits, LOOKUP_FLAG_RESULT_NET);
  set_lookup_flags(3, const_cast<char **>(last_flags));
  EXPECT_EQ(LOOKUP_FLAGS.flag_bits, LOOKUP_FLAG_NO_INPUT_COPY);
  EXPECT_STREQ(LOOKUP_FLAGS.flags_text, "x");
  unsetenv("LOOKUP_FLAGS");
  set_lookup_flags(3, const_cast<char **>(last_flags));
  EXPECT_STREQ(LOOKUP_FLAGS.flags_text, "cKv29");
  EXPECT_EQ(LOOKUP_FLAGS.vectorize_arcs, 29);
}

// The flags come from the first -flags that the program reads as an
// option: not from the value of another option, nor from a word that only
// begins like it.
TEST_F(LookupTest, FlagsComeFromTheFirstMinusFlagsReadAsAnOption) {
  unsetenv("LOOKUP_FLAGS");
  const struct {
    std::vector<const char *> arguments;
    const char *flags;
  } cases[] = {
      {{"-flags", "n", "lex"}, "n"},
      {{"-q", "-utf8", "-flags", "x", "-flags", "n"}, "x"},
      {{"-f", "-flags", "n"}, "cKv29"},
      {{"-a", "-flags", "-flags", "n"}, "n"},
      {{"-l", "-flags", "-o", "-flags", "lex"}, "cKv29"},
      {{"-flagsX", "n", "-F", "-flags"}, "cKv29"},
      {{"lex", "-flags"}, "cKv29"},
  };
  for (const auto &c : cases) {
    std::vector<const char *> argv = {"lookup"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(testing::PrintToString(argv));
    set_lookup_flags(static_cast<int>(argv.size()), const_cast<char **>(argv.data()));
    EXPECT_STREQ(LOOKUP_FLAGS.flags_text, c.flags);
  }
}

TEST_F(LookupTest, SeparatorErrorsEndWithStatusOne) {
  const std::pair<const char *, const char *> cases[] = {
      {"cL", "ERROR in 'LOOKUP' :\nin LOOKUP_FLAGS: wrong specification of flag 'L'\n"},
      {"T123456789012345678901234567890T", "ERROR in 'LOOKUP' :\nflag 'T' specifies a too long separator\n"},
  };
  for (const auto &[text, message] : cases) {
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      Flags(text);
    } catch (const LookupExit &exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, 1) << text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
  }
  // While reading input the line number is named.
  READING_INPUT = 1;
  CUR_LINE_NUM = 12;
  testing::internal::CaptureStderr();
  EXPECT_THROW(error_message("bad %s", "thing"), LookupExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR in 'LOOKUP' at input line 12 :\nbad thing\n");
  READING_INPUT = 0;
  CUR_LINE_NUM = 0;
}

// ---------------------------------------------------------------------------
// Preparation and word conversion.

TEST_F(LookupTest, IdTableReadsBytesOneToFourAsOrdinarySymbols) {
  SetEncoding(CHAR_ENC_ISO_8859_1);
  ALPH *latin = make_id_vect();
  for (int b = 1; b <= 4; b++) {
    EXPECT_GT(latin->items[b], 4u) << b;
    EXPECT_EQ(LABEL_MAP->items[latin->items[b]]->name[0], static_cast<FAT_CHAR>(b));
  }
  EXPECT_EQ(latin->items[static_cast<unsigned char>('a')], static_cast<uint32_t>('a'));
  EXPECT_NE(latin->items[0xE9], EPSILON);
  free_alph(latin);
  SetEncoding(CHAR_ENC_UTF_8);
  ALPH *utf8 = make_id_vect();
  EXPECT_EQ(utf8->items[0], EPSILON);
  for (int b = 128; b < 256; b++) EXPECT_EQ(utf8->items[b], EPSILON) << b;
  free_alph(utf8);
}

TEST_F(LookupTest, ParseTableOnlyForLongSymbolsAndMChoosesTheSide) {
  Prepare({Regex("a:b c")}, "mu");
  EXPECT_EQ(LOOKUP_PARSE_TABLE, nullptr);
  EXPECT_FALSE(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_MULTICHAR);
  Release();
  // é is two bytes in UTF-8.
  Prepare({Regex("x:é")}, "");
  EXPECT_NE(LOOKUP_PARSE_TABLE, nullptr);
  EXPECT_TRUE(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_MULTICHAR);
  EXPECT_EQ(Lookup("é"), std::vector<Ids>{Text("x")});
  Release();
  EXPECT_THROW(Prepare({Regex("a")}, "mz"), LookupExit);
}

// Words converted through the parse table give the ids and status of
// apply's string reader (longest match, symbol by symbol): multi-byte and
// multi-character symbols, prefixes of them, '0' and '%' (ordinary
// characters), unknown characters, malformed UTF-8 and words too long.
// Networks of single-byte symbols only have no parse table: a word with
// a character of several bytes goes through the fallback table (which
// has it once a word entered it), with the same ids.
TEST_F(LookupTest, RandomWordsThroughTheParseTableGiveTheStringReadersIds) {
  SetEncoding(CHAR_ENC_UTF_8);
  const struct {
    const char *regex;
    bool parse_table;
  } cases[] = {{"ab | a | b | %+Noun | %+ | é | éa", true}, {"a b | %+ | x", false}};
  const char *pieces[] = {"a", "b", "ab", "+Noun", "+", "N", "é", "ü", "ł", "0", "%", "%a", "x", "\xc3", "\xff"};
  std::mt19937 random(3703);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.regex);
    Prepare({Regex(c.regex)}, "I6");
    ASSERT_EQ(LOOKUP_PARSE_TABLE != nullptr, c.parse_table);
    // The reader's table: the parse table, or one made as the fallback is.
    PARSE_TABLE *table = LOOKUP_PARSE_TABLE;
    if (table == nullptr) {
      ALPH *common = make_common_label_alph(LEXNETS);
      table = create_parse_table(nullptr, common, 1);
      free_alph(common);
    }
    for (int round = 0; round < 2000; round++) {
      std::string word;
      const int count = 1 + static_cast<int>(random() % 5);
      for (int i = 0; i < count; i++) {
        word += pieces[random() % (sizeof pieces / sizeof *pieces)];
      }
      SCOPED_TRACE(word);
      std::vector<LOOKUP_ID> fast(static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size) + 1, 7);
      const int status = convert_string_to_id_seq(word.c_str(), fast.data());
      int expected = 0;
      std::vector<LOOKUP_ID> parsed;
      for (const char *at = word.c_str();;) {
        uint32_t id = NO_LABEL;
        const char *end = at;
        const int step = parse_next_symbol(&end, at, table, &id);
        if (step == PARSE_END_OF_STRING) break;
        if (step != 0 || end == at) {
          expected = step != 0 ? step : 1;
          break;
        }
        parsed.push_back(static_cast<LOOKUP_ID>(id));
        at = end;
      }
      if (expected == 0 && parsed.size() > static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size)) expected = 1;
      ASSERT_EQ(status, expected);
      if (word == "ab" && c.parse_table) {
        EXPECT_EQ(fast[1], LOOKUP_ID_END);  // one symbol
      }
      if (status != 0) continue;
      parsed.push_back(LOOKUP_ID_END);
      fast.resize(parsed.size());
      EXPECT_EQ(fast, parsed);
    }
    if (table != LOOKUP_PARSE_TABLE) free_parse_table(table);
    Release();
  }
  text_test::errors_seen.clear();
}

TEST_F(LookupTest, CheckNetsForNetworksWithEnoughStates) {
  // 3 and 7 states.
  testing::internal::CaptureStderr();
  Prepare({Regex("a b"), Regex("a b c d e f")}, "ck5");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "transducer 1: check_net made\n");
  ASSERT_NE(LOOKUP_CHECK_NETS, nullptr);
  EXPECT_EQ(LOOKUP_CHECK_NETS->nets[0], nullptr);
  EXPECT_NE(LOOKUP_CHECK_NETS->nets[1], nullptr);
}

TEST_F(LookupTest, CommonLabelsKeepListAndInsertFlagsOnly) {
  NETWORK *net = null_fsm();
  STATE *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  const uint32_t unify = Sym("@U.F.x@"), list = Sym("@L.F@");
  add_arc_to_state(net, net->start, unify, end);
  add_arc_to_state(net, net->start, list, end);
  NV *nets = net_to_nv(net);
  ALPH *common = make_common_label_alph(nets);
  EXPECT_FALSE(sigma_member(common, unify));
  EXPECT_TRUE(sigma_member(common, list));
  free_alph(common);
  free_nv_and_nets(nets);
}

TEST_F(LookupTest, RecodedEpsilonRangeListsEveryLabelThatReadsNothing) {
  NETWORK *net = Regex("[a:0 | b | c:d | 0:e] f");
  Prepare({net}, "v1");
  ASSERT_TRUE(net->flags & NET_HAS_ARC_VECTORS);
  const RANGE *range = range_of_symbol(net->lower_range_map, EPSILON);
  ASSERT_NE(range, nullptr);
  std::set<uint32_t> got(range->labels, range->labels + range->count);
  EXPECT_EQ(got, (std::set<uint32_t>{label_pair_id('a', EPSILON)}));
  EXPECT_EQ(Lookup("f"), std::vector<Ids>{Text("af")});
  EXPECT_EQ(Lookup("ef"), std::vector<Ids>{Text("f")});
}

// ---------------------------------------------------------------------------
// Laws against the evaluator.

// The outputs of every path of an acyclic network whose lower side is the
// input (a multiset), read from the arc lists.
std::multiset<Ids> PathImage(const NETWORK *net, const Ids &input) {
  struct Item {
    const STATE *state;
    size_t at;
    Ids out;
  };
  std::multiset<Ids> image;
  std::vector<Item> stack{{net->start, 0, {}}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (item.at == input.size() && final_state_p(item.state)) image.insert(item.out);
    for (const ARC *arc = item.state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc), in = lower_id(label), out = upper_id(label);
      Item next{arc->destination, item.at, item.out};
      if (in != EPSILON) {
        if (item.at >= input.size() || input[item.at] != in) continue;
        next.at++;
      }
      if (out != EPSILON) next.out.push_back(out);
      stack.push_back(next);
    }
  }
  return image;
}

std::set<Ids> OracleImage(const NETWORK *net, const std::set<Ids> &inputs) {
  std::set<Ids> image;
  for (const oracle::StringPair &pair : oracle::Enumerate(net, 12))
    if (inputs.count(pair.lower)) image.insert(pair.upper);
  return image;
}

TEST_F(LookupTest, RandomCascadesGiveTheEvaluatorsImage) {
  std::mt19937 random(3701);
  const std::vector<uint32_t> labels = {'a',
                                        'b',
                                        'c',
                                        label_pair_id('a', 'b'),
                                        label_pair_id('b', 'a'),
                                        label_pair_id('c', EPSILON),
                                        label_pair_id(EPSILON, 'b'),
                                        label_pair_id('a', 'c')};
  std::vector<Ids> words{{}};
  for (size_t i = 0; i < words.size() && words[i].size() < 4; i++)
    for (uint32_t c : {'a', 'b', 'c'}) {
      Ids longer = words[i];
      longer.push_back(c);
      words.push_back(longer);
    }
  const char *variants[] = {"", "v1", "k0", "v1k0", "n"};
  for (int round = 0; round < 24; round++) {
    const char *flags = variants[round % 5];
    const int count = 1 + round % 3;
    std::vector<NETWORK *> nets;
    std::vector<NetPtr> expected_nets;  // the networks as the search will read them
    for (int i = 0; i < count; i++) {
      NETWORK *net = oracle::RandomForwardNetwork(random, labels, 4, 3, 6);
      if (strchr(flags, 'v') != nullptr) net = determinize_fsm(net, 0);
      nets.push_back(net);
      expected_nets.emplace_back(copy_fsm(net));
    }
    Prepare(nets, flags);
    for (const Ids &word : words) {
      std::multiset<Ids> expected{word};
      std::set<Ids> oracle_image{word};
      for (const NetPtr &net : expected_nets) {
        std::multiset<Ids> next;
        for (const Ids &middle : expected)
          for (const Ids &out : PathImage(net.get(), middle)) next.insert(out);
        expected = next;
        oracle_image = OracleImage(net.get(), oracle_image);
      }
      ASSERT_EQ(std::set<Ids>(expected.begin(), expected.end()), oracle_image);
      const std::string text(word.begin(), word.end());
      SCOPED_TRACE("flags '" + std::string(flags) + "' round " + std::to_string(round) + " word '" + text + "'");
      if (strchr(flags, 'n') != nullptr) {
        snprintf(LOOKUP_INPUT_WORD, 100, "%s", text.c_str());
        ASSERT_EQ(convert_string_to_id_seq(text.c_str(), LOOKUP_ID_SEQUENCE), 0);
        NetPtr result(lookup_strategy_depth_first(STRATEGIES->nvs[0]));
        std::set<Ids> got;
        if (result != nullptr)
          for (const oracle::StringPair &pair : oracle::Enumerate(result.get(), 12)) got.insert(pair.upper);
        EXPECT_EQ(got, oracle_image);
      } else {
        const std::vector<Ids> results = Lookup(text);
        EXPECT_EQ(std::multiset<Ids>(results.begin(), results.end()), expected);
      }
    }
    Release();
  }
}

// The packed copies: the same results in the same order as the search in
// place over the arc lists and vectors, on random cyclic networks with
// arcs that read nothing, OTHER, flag diacritics and cascades; the copy
// must have been used.
TEST_F(LookupTest, RandomPackedCopiesGiveTheSearchInPlacesResultsInOrder) {
  std::mt19937 random(3702);
  const std::vector<uint32_t> labels = {'a',
                                        'b',
                                        'c',
                                        OTHER,
                                        label_pair_id('a', 'b'),
                                        label_pair_id('b', 'a'),
                                        label_pair_id('c', EPSILON),
                                        label_pair_id(EPSILON, 'b'),
                                        label_pair_id(OTHER, EPSILON),
                                        label_pair_id('a', OTHER),
                                        Sym("@P.F.x@"),
                                        Sym("@R.F.x@"),
                                        Sym("@D.F.x@"),
                                        label_pair_id(Sym("@U.G.y@"), 'c')};
  std::vector<uint32_t> wide_labels;
  for (uint32_t c = 'a'; c <= 'y'; c++) wide_labels.push_back(c);
  wide_labels.push_back(OTHER);
  wide_labels.push_back(label_pair_id('a', 'b'));
  std::vector<std::string> words{""};
  for (size_t i = 0; i < words.size() && words[i].size() < 3; i++)
    for (char c : {'a', 'b', 'c', 'z'}) words.push_back(words[i] + c);
  const char *variants[] = {"", "v1", "v3", "I6", "v1I6"};
  int packed_rounds = 0;
  const int rounds = 60;
  for (int round = 0; round < rounds; round++) {
    const char *flags = variants[round % 5];
    const int count = 1 + round % 2;
    std::vector<NETWORK *> nets;
    for (int i = 0; i < count; i++) {
      oracle::RandomShape shape;
      shape.states = 2 + static_cast<int>(random() % 5);
      shape.arcs = 4 + static_cast<int>(random() % 12);
      shape.epsilon_share = 0.15;
      const bool wide = round % 4 == 1;  // states with many arcs (kept deterministic)
      if (wide) {
        shape.states = 3;
        shape.arcs = 40 + static_cast<int>(random() % 30);
        shape.epsilon_share = 0;
        shape.final_share = 0.7;
      }
      NETWORK *net = oracle::RandomNetwork(random, wide ? wide_labels : labels, shape);
      if (wide || round % 3 == 0) net = determinize_fsm(net, 0);
      update_has_flags(net);
      nets.push_back(net);
    }
    Prepare(nets, flags);
    bool all_packed = true;
    for (NETWORK *net : nets) all_packed &= network_packed_p(net);
    packed_rounds += all_packed ? 1 : 0;
    for (const std::string &word : words) {
      SCOPED_TRACE("flags '" + std::string(flags) + "' round " + std::to_string(round) + " word '" + word + "'");
      const std::vector<Ids> packed_results = Lookup(word);
      const std::vector<std::string> packed_warnings = text_test::warnings_seen;
      lookup_force_search_in_place(true);
      text_test::warnings_seen.clear();
      const std::vector<Ids> in_place = Lookup(word);
      lookup_force_search_in_place(false);
      ASSERT_EQ(packed_results, in_place);
      EXPECT_EQ(packed_warnings, text_test::warnings_seen);
      text_test::warnings_seen.clear();
    }
    Release();
  }
  EXPECT_GT(packed_rounds, rounds * 3 / 4);
}

// Narrow copies (networks whose search never branches): the results of
// the search in place, on random deterministic networks whose states have
// from one arc to a few dozen (direct indexes), whose labels come in no
// particular order and share input symbols (b and y:b), with states the
// start does not reach, in arc lists and vectors.
TEST_F(LookupTest, RandomNarrowCopiesGiveTheSearchInPlacesResults) {
  std::mt19937 random(3709);
  // Every other round, b and c only in pairs: no state reads a symbol on
  // two arcs, so the network has a copy.
  std::vector<uint32_t> all_labels, paired_labels;
  for (uint32_t c = 'a'; c <= 't'; c++) {
    all_labels.push_back(c);
    if (c != 'b' && c != 'c') paired_labels.push_back(c);
  }
  // Input on the lower side: y:b reads b and writes y, 0:c reads c.
  for (uint32_t pair : {label_pair_id('y', 'b'), label_pair_id(EPSILON, 'c')}) {
    all_labels.push_back(pair);
    paired_labels.push_back(pair);
  }
  std::vector<std::string> words{""};
  for (size_t i = 0; i < words.size() && words[i].size() < 3; i++)
    for (char c : {'a', 'b', 'c', 'd', 's', 't', 'y', 'z'}) words.push_back(words[i] + c);
  const char *variants[] = {"", "v1", "v3"};
  int narrow_rounds = 0;
  const int rounds = 30;
  for (int round = 0; round < rounds; round++) {
    const char *flags = variants[round % 3];
    std::vector<uint32_t> &labels = round % 2 == 0 ? paired_labels : all_labels;
    std::shuffle(labels.begin(), labels.end(), random);
    oracle::RandomShape shape;
    shape.states = 2 + static_cast<int>(random() % 6);
    shape.arcs = 10 + static_cast<int>(random() % 110);
    shape.epsilon_share = 0;
    shape.final_share = 0.4;
    NETWORK *net = determinize_fsm(oracle::RandomNetwork(random, labels, shape), 0);
    Prepare({net}, flags);
    narrow_rounds += network_narrow_p(net) ? 1 : 0;
    for (const std::string &word : words) {
      SCOPED_TRACE("flags '" + std::string(flags) + "' round " + std::to_string(round) + " word '" + word + "'");
      const std::vector<Ids> narrow_results = Lookup(word);
      lookup_force_search_in_place(true);
      const std::vector<Ids> in_place = Lookup(word);
      lookup_force_search_in_place(false);
      ASSERT_EQ(narrow_results, in_place);
    }
    Release();
  }
  EXPECT_GT(narrow_rounds, rounds / 2);
}

// An arc that leads to a state of another network: the network gets no
// narrow copy (whose numbers come from the network's own states), and the
// words through that arc are still found.
TEST_F(LookupTest, ArcIntoAnotherNetworkLeavesNoNarrowCopy) {
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "foreign" : "own");
    NETWORK *net = Regex("a b | c d");
    NETWORK *other = Regex("d");
    if (foreign)
      for (ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
        if ((arc->label_word >> 8) == 'c') arc->destination = other->start;
    Prepare({net}, "");
    EXPECT_EQ(network_narrow_p(net), !foreign);
    EXPECT_EQ(Lookup("ab").size(), 1u);
    EXPECT_EQ(Lookup("cd").size(), 1u);
    EXPECT_TRUE(Lookup("cb").empty());
    Release();
    free_network(other);
  }
}

// A compacted network (its block from the test encoder) is read like the
// network it was made from, arc lists and vectors alike.
TEST_F(LookupTest, CompactedNetworksAreUncompactedByPreparation) {
  for (const char *flags : {"", "v1"}) {
    SCOPED_TRACE(flags);
    NETWORK *source = Regex("[x:a | y:a | z:0] [b | 0:c]* (e:d)");
    std::vector<Ids> expected[3];
    const char *inputs[] = {"abd", "abbd", "b"};
    Prepare({copy_fsm(source)}, flags);
    for (int i = 0; i < 3; i++) expected[i] = Lookup(inputs[i]);
    ASSERT_FALSE(expected[0].empty());
    Release();
    compact_test::Encoded encoded = compact_test::Encode(source, 0, false);
    free_network(source);
    ASSERT_NE(encoded.net, nullptr);
    NETWORK *compacted = encoded.net;
    Prepare({compacted}, flags);
    EXPECT_FALSE(compacted->flags & NET_COMPACTED);
    EXPECT_EQ(compacted->compacted_size, 0);
    EXPECT_TRUE(network_packed_p(compacted));
    for (int i = 0; i < 3; i++) EXPECT_EQ(Lookup(inputs[i]), expected[i]) << inputs[i];
    lookup_force_search_in_place(true);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Lookup(inputs[i]), expected[i]) << inputs[i];
    lookup_force_search_in_place(false);
    Release();
  }
}

// ---------------------------------------------------------------------------
// Edge cases and the order of results.

TEST_F(LookupTest, FirstStrategyWithResultsWins) {
  Prepare({Regex("x:a"), Regex("y:b"), Regex("z:b")}, "", {{0}, {1}, {2}});
  EXPECT_EQ(Lookup("b"), std::vector<Ids>{Text("y")});
  EXPECT_EQ(SUCCESS_COUNT[0], 0);
  EXPECT_EQ(SUCCESS_COUNT[1], 1);
  EXPECT_EQ(SUCCESS_COUNT[2], 0);
  EXPECT_TRUE(Lookup("q").empty());
  EXPECT_EQ(NUM_WORDS_TOTAL, 2);
  EXPECT_EQ(NUM_WORDS_NOT_FOUND, 1);
  fflush(out_file_);
  rewind(out_file_);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof line, out_file_), nullptr);
  EXPECT_STREQ(line, "q\tq\t+?\n");
}

TEST_F(LookupTest, OtherCopiesTheInputAndWritesQuestionMarkWithoutInput) {
  NETWORK *net = null_fsm();
  STATE *mid = add_state_to_net(net), *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  add_arc_to_state(net, net->start, OTHER, mid);
  add_arc_to_state(net, mid, label_pair_id(OTHER, EPSILON), end);
  Prepare({net}, "");
  EXPECT_EQ(Lookup("z"), std::vector<Ids>{Text("z?")});
}

TEST_F(LookupTest, FailingFlagCutsItsBranchAndLeavesTheRegister) {
  NETWORK *net = FlagBranchNet();
  ASSERT_TRUE(net->flags & NET_LOWER_HAS_FLAGS);
  Prepare({net}, "");
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("x")});
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("x")});  // the register is cleared per strategy attempt
}

TEST_F(LookupTest, FlagsTakeTheSearchWithoutCheckNets) {
  // @P.F.x@, then a:b or @R.F.y@ (which fails) to the end.
  NETWORK *flagged = null_fsm();
  STATE *mid = add_state_to_net(flagged), *end = add_state_to_net(flagged);
  end->flags |= STATE_FINAL;
  add_arc_to_state(flagged, flagged->start, Sym("@P.F.x@"), mid);
  add_arc_to_state(flagged, mid, label_pair_id('b', 'a'), end);
  add_arc_to_state(flagged, mid, Sym("@R.F.y@"), end);
  update_has_flags(flagged);
  // Under check nets (K), strategies with flags first and second: each is
  // searched without check nets, its flags obeyed.
  Prepare({flagged, Regex("x:b"), Regex("a:c")}, "K", {{0, 1}, {2, 0}});
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("x")});
  EXPECT_EQ(Lookup("c"), std::vector<Ids>{Text("b")});
  EXPECT_EQ(Lookup("q"), std::vector<Ids>{});
}

TEST_F(LookupTest, TwoPathsTwiceWithoutResultNetOnceWithIt) {
  // Two paths a:x to two final states.
  auto build = [] {
    NETWORK *net = null_fsm();
    STATE *one = add_state_to_net(net), *two = add_state_to_net(net);
    one->flags |= STATE_FINAL;
    two->flags |= STATE_FINAL;
    add_arc_to_state(net, net->start, label_pair_id('x', 'a'), one);
    add_arc_to_state(net, net->start, label_pair_id('x', 'a'), two);
    return net;
  };
  Prepare({build()}, "");
  EXPECT_EQ(Lookup("a"), (std::vector<Ids>{Text("x"), Text("x")}));
  Release();
  Prepare({build()}, "n");
  ASSERT_EQ(convert_string_to_id_seq("a", LOOKUP_ID_SEQUENCE), 0);
  NETWORK *result = lookup_strategy_depth_first(STRATEGIES->nvs[0]);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(oracle::Enumerate(result, 4), (oracle::Language{{Text("x"), Text("x")}}));
  free_network(result);
}

TEST_F(LookupTest, ResultOrderOfArcListsAndOfVectorizedStates) {
  // Arc list order: a:1 to end, 0:2 to mid, a:3 to end; mid: a:4 to end.
  auto build = [] {
    NETWORK *net = null_fsm();
    STATE *mid = add_state_to_net(net), *end = add_state_to_net(net);
    end->flags |= STATE_FINAL;
    append_arc_to_state(make_arc(label_pair_id('1', 'a'), end, net), net->start, net);
    append_arc_to_state(make_arc(label_pair_id('2', EPSILON), mid, net), net->start, net);
    append_arc_to_state(make_arc(label_pair_id('3', 'b'), end, net), net->start, net);
    append_arc_to_state(make_arc(label_pair_id('4', 'a'), end, net), mid, net);
    update_label_alphabet(net);
    free_alph(net->sigma);
    net->sigma = nullptr;
    sigma(net);
    return net;
  };
  Prepare({build()}, "");
  EXPECT_EQ(Lookup("a"), (std::vector<Ids>{Text("1"), Text("24")}));
  Release();
  // Vectorized: the EPSILON range first, then the symbol's range.
  Prepare({build()}, "v1");
  ASSERT_TRUE(LEXNETS->nets[0]->flags & NET_HAS_ARC_VECTORS);
  EXPECT_EQ(Lookup("a"), (std::vector<Ids>{Text("24"), Text("1")}));
}

// ---------------------------------------------------------------------------
// Mended faults.

TEST_F(LookupTest, VectorEpsilonNetworksKeepTheirArcLists) {
  // start -a-> s and start -**VECTOR_EPSILON**-> s; s -x:b-> end. The dense
  // form would convert s.
  NETWORK *net = null_fsm();
  STATE *s = add_state_to_net(net), *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  add_arc_to_state(net, net->start, 'a', s);
  add_arc_to_state(net, net->start, VECTOR_EPSILON, s);
  add_arc_to_state(net, s, label_pair_id('x', 'b'), end);
  add_arc_to_state(net, s, 'c', end);
  ASSERT_TRUE(sigma_member(net->sigma, VECTOR_EPSILON));
  Prepare({net}, "v1");
  EXPECT_FALSE(net->flags & NET_HAS_ARC_VECTORS);
  EXPECT_EQ(Lookup("ab"), std::vector<Ids>{Text("ax")});
  EXPECT_EQ(Lookup("ac"), std::vector<Ids>{Text("ac")});
}

// s0 -a-> s1 -0-> s2, s2 -y:0-> s2, s2 final: the search does not go round
// s2's loop, and v (determinizing would put a y:0 arc from {s1,s2} to {s2}
// in front of the loop) does not change that.
TEST_F(LookupTest, VectorizingKeepsTheResultsOfCyclesThatReadNothing) {
  for (const bool breadth_first : {false, true})
    for (const char *flags : {"", "v1"}) {
      NETWORK *net = null_fsm();
      STATE *s1 = add_state_to_net(net), *s2 = add_state_to_net(net);
      s2->flags |= STATE_FINAL;
      add_arc_to_state(net, net->start, 'a', s1);
      add_arc_to_state(net, s1, EPSILON, s2);
      add_arc_to_state(net, s2, label_pair_id('y', EPSILON), s2);
      if (breadth_first)
        PrepareBreadthFirst({net}, flags);
      else
        Prepare({net}, flags);
      EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("a")}) << flags << (breadth_first ? " breadth-first" : "");
      Release();
    }
}

TEST_F(LookupTest, CyclesOfArcsThatReadNothingEnd) {
  // s0 -0:x-> s1 -0:y-> s0, s0 -a-> end: a run never returns to s0.
  for (const char *flags : {"", "v1"}) {
    STATE *end = nullptr;
    NETWORK *net = EmptyCycleNet(&end);
    Prepare({net}, flags);
    const std::vector<Ids> got = Lookup("a");
    EXPECT_EQ(std::set<Ids>(got.begin(), got.end()), (std::set<Ids>{Text("a"), Text("xa")})) << flags;
    EXPECT_EQ(got.size(), 2u);
    Release();
  }
}

TEST_F(LookupTest, AMillionArcsThatReadNothingInARow) {
  NETWORK *net = null_fsm();
  STATE *state = net->start;
  for (int i = 0; i < 1000000; i++) {
    STATE *next = add_state_to_net(net);
    add_arc_to_state(net, state, EPSILON, next);
    state = next;
  }
  STATE *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  add_arc_to_state(net, state, 'a', end);
  Prepare({net}, "");
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("a")});
}

TEST_F(LookupTest, OutputsPastTheIdBufferGrowIt) {
  // I5 and one network: 12 ids, the input takes 2; both searches.
  for (bool in_place : {false, true}) {
    Prepare({Regex("[{xxxxxxxxxxxxxxx} .x. a] | [{xxxxxxxxxxxxxxxxx} .x. a] | b:a")}, "I5");
    lookup_force_search_in_place(in_place);
    const std::vector<Ids> got = Lookup("a");
    lookup_force_search_in_place(false);
    EXPECT_EQ(got, (std::vector<Ids>{Text("b"), Text("xxxxxxxxxxxxxxx"), Text("xxxxxxxxxxxxxxxxx")})) << in_place;
    EXPECT_TRUE(text_test::warnings_seen.empty());
    EXPECT_GE(LOOKUP_ID_SEQUENCE_SIZE, 20);
    Release();
  }
}

TEST_F(LookupTest, HighBytesInUtf8ModeGoThroughAParseTable) {
  SetEncoding(CHAR_ENC_UTF_8);
  Prepare({Regex("?*")}, "");
  ASSERT_EQ(LOOKUP_PARSE_TABLE, nullptr);
  const std::vector<Ids> got = Lookup("café");
  ASSERT_EQ(got.size(), 1u);
  uint32_t e_acute = NO_LABEL;
  FAT_CHAR name[2] = {0xE9, 0};
  intern_symbol(&e_acute, name);
  EXPECT_EQ(got[0], (Ids{'c', 'a', 'f', e_acute}));
}

// Compose-apply: random cascades give the evaluator's image, each result
// once, and the first strategy's networks read the word.
TEST_F(LookupTest, ComposeApplyGivesTheEvaluatorsImageOnce) {
  std::mt19937 random(4804);
  const std::vector<uint32_t> labels = {'a', 'b', 'c', label_pair_id('a', 'b'), label_pair_id('b', 'a'),
                                        label_pair_id('c', EPSILON), label_pair_id(EPSILON, 'b')};
  std::vector<Ids> words{{}};
  for (size_t i = 0; i < words.size() && words[i].size() < 4; i++)
    for (uint32_t c : {'a', 'b', 'c'}) {
      Ids longer = words[i];
      longer.push_back(c);
      words.push_back(longer);
    }
  for (int round = 0; round < 24; round++) {
    const int count = 1 + round % 3;
    std::vector<NETWORK *> nets;
    std::vector<NetPtr> expected_nets;
    for (int i = 0; i < count; i++) {
      nets.push_back(oracle::RandomForwardNetwork(random, labels, 4, 3, 6));
      expected_nets.emplace_back(copy_fsm(nets.back()));
    }
    Prepare(nets, "");
    LOOKUP_ALGORITHM = LOOKUP_COMPOSE_APPLY;
    init_compose_apply_for_lookup();
    for (const Ids &word : words) {
      std::set<Ids> expected{word};
      for (const NetPtr &net : expected_nets) expected = OracleImage(net.get(), expected);
      const std::string text(word.begin(), word.end());
      SCOPED_TRACE("round " + std::to_string(round) + " word '" + text + "'");
      collected.clear();
      snprintf(LOOKUP_INPUT_WORD, 100, "%s", text.c_str());
      ASSERT_EQ(convert_string_to_id_seq(text.c_str(), LOOKUP_ID_SEQUENCE), 0);
      lookup_input_and_write_result_compose_apply();
      EXPECT_EQ(std::set<Ids>(collected.begin(), collected.end()), expected);
      EXPECT_EQ(collected.size(), expected.size());
    }
    free_compose_apply_for_lookup();
    Release();
  }
}

// ---------------------------------------------------------------------------
// Breadth-first lookup.

// Random cascades give the evaluator's image, each result once, with
// arc lists and vectorized states, and with shared output chains or none.
TEST_F(LookupTest, BreadthFirstGivesTheEvaluatorsImageOnce) {
  std::mt19937 random(4807);
  const std::vector<uint32_t> labels = {'a', 'b', 'c', label_pair_id('a', 'b'), label_pair_id('b', 'a'),
                                        label_pair_id('c', EPSILON), label_pair_id(EPSILON, 'b'),
                                        label_pair_id('a', 'c')};
  std::vector<Ids> words{{}};
  for (size_t i = 0; i < words.size() && words[i].size() < 4; i++)
    for (uint32_t c : {'a', 'b', 'c'}) {
      Ids longer = words[i];
      longer.push_back(c);
      words.push_back(longer);
    }
  struct Variant {
    const char *flags;
    uint32_t chain_depth;
  };
  const Variant variants[] = {{"", 8}, {"v1", 8}, {"", 0}, {"v1", 1}};
  for (int round = 0; round < 32; round++) {
    const Variant &variant = variants[round % 4];
    const int count = 1 + round % 3;
    std::vector<NETWORK *> nets;
    std::vector<NetPtr> expected_nets;
    for (int i = 0; i < count; i++) {
      NETWORK *net = oracle::RandomForwardNetwork(random, labels, 4, 3, 6);
      if (strchr(variant.flags, 'v') != nullptr) net = determinize_fsm(net, 0);
      nets.push_back(net);
      expected_nets.emplace_back(copy_fsm(net));
    }
    PrepareBreadthFirst(nets, variant.flags);
    LK_OUT_CHAIN_DEPTH = variant.chain_depth;
    for (const Ids &word : words) {
      if (word.empty()) continue;  // an empty input has no results
      std::set<Ids> expected{word};
      for (const NetPtr &net : expected_nets) expected = OracleImage(net.get(), expected);
      const std::string text(word.begin(), word.end());
      SCOPED_TRACE("round " + std::to_string(round) + " word '" + text + "'");
      const std::vector<Ids> got = Lookup(text);
      EXPECT_EQ(std::set<Ids>(got.begin(), got.end()), expected);
      EXPECT_EQ(got.size(), expected.size());
    }
    LK_OUT_CHAIN_DEPTH = 8;
    Release();
  }
}

// Which configurations of network d+1 belong to which of network d: the
// four rows of ids and links, and network 0 without links.
TEST_F(LookupTest, BreadthFirstIdsAndLinksByRow) {
  struct Case {
    int row;
    int d;
    uint32_t position;
    LK_CONFIG from;    // id_a, id_b, link used
    LK_CONFIG feeder;  // id_a, id_b used
    uint32_t id_b, id_a, link;
  };
  auto config = [](uint32_t id_a, uint32_t id_b, uint32_t link) {
    LK_CONFIG c{};
    c.id_a = id_a;
    c.id_b = id_b;
    c.link = link;
    return c;
  };
  const uint32_t next = 40;
  const Case cases[] = {
      {LK_READ_FIRST, 1, 3, config(5, 6, 7), config(8, 9, 0), next, 6, 9},
      {LK_READ_FIRST, 1, 0, config(5, 6, 7), config(8, 9, 0), next, 0, 9},
      {LK_READ_FIRST, 0, 3, config(5, 6, 0), config(0, 0, 0), next, 6, 0},
      {LK_READ_LATER, 2, 3, config(5, 6, 7), config(8, 9, 0), next, 5, 9},
      {LK_END_EARLIER, 1, 4, config(5, 6, 7), config(8, 9, 0), 6, next, 7},
      {LK_END_LAST, 1, 4, config(5, 6, 7), config(8, 9, 0), 6, next, 8},
  };
  for (const Case &c : cases) {
    LK_POSITION = c.position;
    LK_NEXT_ID = next;
    LK_CONFIG moved{};
    set_config_links(&moved, &c.from, c.d == 0 ? nullptr : &c.feeder, c.row, c.d);
    EXPECT_EQ(moved.id_b, c.id_b) << "row " << c.row << " d " << c.d;
    EXPECT_EQ(moved.id_a, c.id_a) << "row " << c.row << " d " << c.d;
    EXPECT_EQ(moved.link, c.link) << "row " << c.row << " d " << c.d;
    EXPECT_EQ(LK_NEXT_ID, next + 1);
  }
  LK_POSITION = 0;
  LK_NEXT_ID = 1;
}

// OTHER between two networks: the first network reads the word, the
// second writes the results (an unresolved OTHER left in the last network
// is the result OTHER). One case for each way the second network's label
// meets its input; the first network makes an unresolved OTHER with
// [?:a] - a (no marker value) or [?:?] - ? (the symbol read as marker).
TEST_F(LookupTest, BreadthFirstOtherBetweenTwoNetworks) {
  struct Case {
    const char *first;
    const char *second;
    const char *word;
    std::set<Ids> expected;
  };
  const Case cases[] = {
      // Unresolved OTHER in: an OTHER input with another output.
      {"[?:a] - a", "[b:?] - b", "a", {Text("b")}},
      // ... the label OTHER itself keeps it unresolved.
      {"[?:a] - a", "?", "a", {{OTHER}}},
      // ... a pair of OTHER takes it.
      {"[?:a] - a", "[?:?] - ?", "a", {{OTHER}}},
      // ... not as the symbol the first network's pair of OTHER read.
      {"[?:?] - ?", "[c | [x:?] - x]", "c", {Text("x")}},
      // ... not as a symbol the first network knows.
      {"[[?:a] | b] - [a | b:a]", "b | d", "a", {Text("d")}},
      // ... but as any other symbol.
      {"[?:a] - a", "d", "a", {Text("d")}},
      // A known symbol in: an OTHER input does not take a symbol of the sigma.
      {"a", "[[b:?] - [b | b:a]] | c:a", "a", {Text("c")}},
      // ... the label OTHER itself copies it.
      {"a", "?", "a", {Text("a")}},
      // ... a pair of OTHER leaves the output unresolved.
      {"c", "[?:?] - ?", "c", {{OTHER}}},
      // ... an OTHER input with another output takes an unknown symbol.
      {"c", "[b:?] - b", "c", {Text("b")}},
      // ... an OTHER output alone.
      {"c", "[?:c] - c", "c", {{OTHER}}},
  };
  for (const Case &c : cases) {
    PrepareBreadthFirst({Regex(c.first), Regex(c.second)}, "");
    const std::vector<Ids> got = Lookup(c.word);
    EXPECT_EQ(std::set<Ids>(got.begin(), got.end()), c.expected) << c.first << " then " << c.second;
    Release();
  }
  // An input EPSILON matches nothing.
  uint32_t g = 'b', value = 0, origin = 0;
  EXPECT_FALSE(match_other_between_nets(EPSILON, 1, OTHER, OTHER, &g, EPSILON, 0, &value, &origin));
}

// New configurations go in front of the list and those made by
// transitions that read nothing take part in the same pass: the result
// through the transition that reads nothing comes first.
TEST_F(LookupTest, BreadthFirstResultOrderAndMergedChains) {
  NETWORK *net = null_fsm();
  STATE *mid = add_state_to_net(net), *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  append_arc_to_state(make_arc(label_pair_id('1', 'a'), end, net), net->start, net);
  append_arc_to_state(make_arc(label_pair_id('2', EPSILON), mid, net), net->start, net);
  append_arc_to_state(make_arc(label_pair_id('4', 'a'), end, net), mid, net);
  update_label_alphabet(net);
  free_alph(net->sigma);
  net->sigma = nullptr;
  sigma(net);
  PrepareBreadthFirst({net}, "");
  EXPECT_EQ(Lookup("a"), (std::vector<Ids>{Text("24"), Text("1")}));
  Release();

  // Two paths without output give two results; two whose outputs are one
  // EPSILON each give one.
  struct Case {
    uint32_t silent;  // the label before a:0 on each path
    size_t results;
  };
  for (const Case &c : {Case{NO_LABEL, 2}, Case{EPSILON, 1}}) {
    NETWORK *two = null_fsm();
    for (int i = 0; i < 2; i++) {
      STATE *from = two->start;
      if (c.silent != NO_LABEL) {
        STATE *step = add_state_to_net(two);
        add_arc_to_state(two, from, c.silent, step);
        from = step;
      }
      STATE *final_state = add_state_to_net(two);
      final_state->flags |= STATE_FINAL;
      add_arc_to_state(two, from, label_pair_id(EPSILON, 'a'), final_state);
    }
    PrepareBreadthFirst({two}, "");
    const std::vector<Ids> got = Lookup("a");
    EXPECT_EQ(got.size(), c.results);
    for (const Ids &result : got) EXPECT_TRUE(result.empty());
    Release();
  }
}

// A state of 300 arcs, each with a label of its own, their input symbols
// out of order: its table numbers the labels wider than a byte and sorts
// the row, and every symbol gives its arcs' outputs in the order they were
// added.
// With a symbol read past those a table indexes directly, the symbols'
// labels are searched.
TEST_F(LookupTest, BreadthFirstTablesOfManyLabelsAndSymbols) {
  const std::string symbols = "zyxwvutsrqponmlkjihgfedcba9876543210";
  for (const bool far_symbol : {false, true}) {
    NETWORK *net = null_fsm();
    STATE *end = add_state_to_net(net);
    end->flags |= STATE_FINAL;
    std::map<char, std::vector<Ids>> wanted;
    for (size_t i = 0; i < 300; i++) {
      const char in = symbols[(i * 7) % symbols.size()];
      const uint32_t out = Sym(("out" + std::to_string(i)).c_str());
      add_arc_to_state(net, net->start, label_pair_id(out, static_cast<uint32_t>(in)), end);
      wanted[in].push_back(Ids{out});
    }
    if (far_symbol) {
      uint32_t far = NO_LABEL;
      for (int i = 0; i < (1 << 14); i++) far = Sym(("far" + std::to_string(i)).c_str());
      ASSERT_GE(far, 1u << 14);
      add_arc_to_state(net, net->start, label_pair_id(Sym("out-far"), far), end);
    }
    PrepareBreadthFirst({net}, "");
    for (const auto &[in, results] : wanted)
      EXPECT_EQ(Lookup(std::string(1, in)), results) << in << (far_symbol ? " with a far symbol" : "");
    EXPECT_TRUE(Lookup("zz").empty());
    Release();
  }
}

// Cycles of transitions that read nothing end, with the results of the
// depth-first search, in both searches; a long run of them too.
TEST_F(LookupTest, BreadthFirstCyclesAndRunsThatReadNothing) {
  for (const char *flags : {"", "v1"}) {
    STATE *end = nullptr;
    NETWORK *net = EmptyCycleNet(&end);
    // At the end of the input: end -0:z-> end returns to end.
    add_arc_to_state(net, end, label_pair_id('z', EPSILON), end);
    PrepareBreadthFirst({net}, flags);
    const std::vector<Ids> got = Lookup("a");
    EXPECT_EQ(std::set<Ids>(got.begin(), got.end()), (std::set<Ids>{Text("a"), Text("xa")})) << flags;
    Release();
  }
  NETWORK *net = null_fsm();
  STATE *state = net->start;
  for (int i = 0; i < 100000; i++) {
    STATE *next = add_state_to_net(net);
    add_arc_to_state(net, state, label_pair_id(EPSILON, EPSILON), next);
    state = next;
  }
  STATE *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  add_arc_to_state(net, state, 'a', end);
  PrepareBreadthFirst({net}, "");
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("a")});
}

TEST_F(LookupTest, BreadthFirstStrategiesAndFlags) {
  PrepareBreadthFirst({Regex("x:a"), Regex("y:b"), Regex("z:b")}, "", {{0}, {1}, {2}});
  EXPECT_EQ(Lookup("b"), std::vector<Ids>{Text("y")});
  EXPECT_EQ(SUCCESS_COUNT[1], 1);
  EXPECT_EQ(SUCCESS_COUNT[2], 0);
  EXPECT_TRUE(Lookup("q").empty());
  EXPECT_EQ(NUM_WORDS_NOT_FOUND, 1);
  Release();
  // A failing flag cuts its branch; the register starts cleared for every
  // word.
  NETWORK *net = FlagBranchNet();
  PrepareBreadthFirst({net}, "");
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("x")});
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("x")});
}

// At the end of the input a final configuration that wrote nothing still
// carries the next network's configurations over, beside one that wrote.
TEST_F(LookupTest, BreadthFirstWhatOneNetworkHandsTheNext) {
  PrepareBreadthFirst({Regex("x:a | 0:a"), Regex("y:x | z:0")}, "");
  const std::vector<Ids> got = Lookup("a");
  EXPECT_EQ(std::set<Ids>(got.begin(), got.end()), (std::set<Ids>{Text("y"), Text("z")}));
  Release();
  // The EPSILON a transition that reads nothing writes is not handed on.
  NETWORK *first = null_fsm();
  STATE *mid = add_state_to_net(first), *end = add_state_to_net(first);
  end->flags |= STATE_FINAL;
  add_arc_to_state(first, first->start, EPSILON, mid);
  add_arc_to_state(first, mid, label_pair_id('x', 'a'), end);
  PrepareBreadthFirst({first, Regex("y:x")}, "");
  EXPECT_EQ(Lookup("a"), std::vector<Ids>{Text("y")});
}

TEST_F(LookupTest, BreadthFirstWithoutStrategies) {
  struct Case {
    const char *flags;
    bool exits;
    const char *message;
  };
  const Case cases[] = {{"", true, "*** No STRATEGIES given. Exit Lookup in panic!\n"},
                        {"c", false, "** No STRATEGIES given. Quit Lookup\n"}};
  for (const Case &c : cases) {
    PrepareBreadthFirst({Regex("a")}, c.flags);
    free_nvv_and_nvs_only(STRATEGIES);
    STRATEGIES = nullptr;
    snprintf(LOOKUP_INPUT_WORD, 8, "a");
    testing::internal::CaptureStderr();
    if (c.exits) {
      EXPECT_THROW(lookup_input_and_write_result_oskrin(), LookupExit);
    } else {
      lookup_input_and_write_result_oskrin();
      EXPECT_EQ(NUM_WORDS_NOT_FOUND, 1);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos) << c.flags;
    Release();
  }
}

}  // namespace
