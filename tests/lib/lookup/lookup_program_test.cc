// The lookup program's parts that its transcripts cannot reach: counters
// past 32 bits, the speculative choice under a test clock, the token
// splitter, the script symbol table and the result network's path writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "compilers/regex_input.h"
#include "formats/net_file_writer.h"
#include "formats/text_input.h"
#include "formats/text_net.h"
#include "tests/core/shape_net_util.h"
#include "tests/core/text_test_util.h"
#include "tests/lib/lookup/lookup_engine_steps.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "tools/lookup/lookup_main.h"

namespace {

struct ProgramExit {
  int status;
};
[[noreturn]] void ThrowExit(int status) { throw ProgramExit{status}; }

class LookupProgramTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    set_lookup_exit_hook(ThrowExit);
    unsetenv("LOOKUP_FLAGS");
    out_ = tmpfile();
    LOOKUP_OUTPUT_FILE = out_;
  }
  void TearDown() override {
    free_output_tables();
    free_lookup_engine();
    free_nvv_and_nvs_only(STRATEGIES);
    STRATEGIES = nullptr;
    free_symbol_table();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
    LOOKUP_SECONDS = 0;
    LOOKUP_OUTPUT_FILE = nullptr;
    fclose(out_);
    set_lookup_clock(nullptr);
    set_lookup_exit_hook(nullptr);
    TextTest::TearDown();
  }
  static void Flags(const char *text) {
    const char *argv[] = {"lookup", "-flags", text};
    set_lookup_flags(3, const_cast<char **>(argv));
  }
  // n strategies (empty net vectors) and their counters.
  static void Strategies(int n) {
    STRATEGIES = static_cast<NVV *>(vantle_calloc(1, sizeof(NVV), "TEST"));
    STRATEGIES->len = n;
    STRATEGIES->nvs = static_cast<NV **>(vantle_calloc(static_cast<size_t>(n), sizeof(NV *), "TEST"));
    for (int i = 0; i < n; i++) STRATEGIES->nvs[i] = make_nv(0);
    alloc_success_count();
  }
  std::string Output() {
    fflush(out_);
    std::string text;
    rewind(out_);
    for (int c; (c = fgetc(out_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }
  // The depth-first output for the queries of the lexicon file at path,
  // read straight into a narrow copy or the standard way; *stateless says
  // whether the network was left without states.
  std::string LookUpFile(const char *path, bool straight, std::string queries, bool *stateless) {
    std::vector<bool> each;
    const std::string output = LookUp(path, false, straight, std::move(queries), &each);
    *stateless = !each.empty() && each[0];
    return output;
  }
  // The same for a lexicon file or a lookup script (-f) at path; *stateless
  // says it of every network read.
  std::string LookUp(const char *path, bool script, bool straight, std::string queries, std::vector<bool> *stateless) {
    Flags("Kv29");
    LOOKUP_READ_NARROW = straight;
    if (script)
      read_lookup_script("-f", path);
    else
      read_lexicon_file(path);
    LOOKUP_READ_NARROW = false;
    if (LEXNETS == nullptr) {
      ADD_FAILURE() << "no networks read from " << path;
      return "";
    }
    stateless->clear();
    for (int32_t i = 0; i < LEXNETS->len; i++) stateless->push_back(network_stateless_p(LEXNETS->nets[i]));
    LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
    lookup_prepare_networks();
    LOOKUP_INPUT_FILE = fmemopen(queries.data(), queries.size(), "rb");
    const long start = ftell(out_);
    lookup_input_lines();
    fclose(LOOKUP_INPUT_FILE);
    LOOKUP_INPUT_FILE = nullptr;
    const std::string output = Output().substr(static_cast<size_t>(start));
    lookup_release_all();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
    return output;
  }
  FILE *out_ = nullptr;
};

TEST_F(LookupProgramTest, StatisticsCountPastThirtyTwoBits) {
  struct Case {
    int64_t found, not_found, seconds;
    const char *text;
  };
  const Case cases[] = {
      // 25 million x 100 does not fit in 32 bits.
      {25000000, 5000000, 3,
       "\nLOOKUP STATISTICS (success with different strategies):\nstrategy 0:\t25000000 times \t(83.33 %)\n"
       "not found:\t5000000 times \t(16.67 %)\n\ncorpus size:\t30000000 words\nexecution time:\t3 sec\n"
       "speed:\t\t10000000 words/sec\n"},
      {3000000000, 0, 0,
       "\nLOOKUP STATISTICS (success with different strategies):\nstrategy 0:\t3000000000 times \t(100.00 %)\n"
       "not found:\t0 times \t(0.00 %)\n\ncorpus size:\t3000000000 words\nexecution time:\t0 sec\n"
       "speed:\t\t3000000000 words/sec\n"},
      {0, 1, 0,
       "\nLOOKUP STATISTICS (success with different strategies):\nstrategy 0:\t0 times \t(0.00 %)\n"
       "not found:\t1 times \t(100.00 %)\n\ncorpus size:\t1 word\nexecution time:\t0 sec\nspeed:\t\t1 word/sec\n"},
      // An empty corpus: percentages of 0.
      {0, 0, 0,
       "\nLOOKUP STATISTICS (success with different strategies):\nstrategy 0:\t0 times \t(0.00 %)\n"
       "not found:\t0 times \t(0.00 %)\n\ncorpus size:\t0 words\nexecution time:\t0 sec\nspeed:\t\t0 words/sec\n"},
  };
  Strategies(1);
  for (const Case &c : cases) {
    SUCCESS_COUNT[0] = c.found;
    NUM_WORDS_NOT_FOUND = c.not_found;
    NUM_WORDS_TOTAL = c.found + c.not_found;
    LOOKUP_SECONDS = c.seconds;
    testing::internal::CaptureStderr();
    print_success_count();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
  }
}

std::vector<int64_t> ticks;
size_t tick_at = 0;
int64_t TestClock() { return tick_at < ticks.size() ? ticks[tick_at++] : ticks.back(); }

TEST_F(LookupProgramTest, SpeculativeChoiceTimesTwoMethodsThenKeepsTheFaster) {
  struct Case {
    std::vector<int64_t> ticks;  // start A, end A, start B, end B
    bool checks_chosen;
    const char *report;
  };
  const Case cases[] = {
      {{0, 10, 10, 15}, true,
       "Two methods of lookup on a net vector have been evaluated,\non 2 words each:\n(A) simple lookup\n(B) lookup "
       "with checking intermediate results immediately\n     on the input side of the following net\nMethod (B) "
       "was 2.000 (i.e. 10/5) times faster\nand therefore selected.\n\n"},
      // Equal times choose A.
      {{0, 4, 4, 8}, false,
       "Two methods of lookup on a net vector have been evaluated,\non 2 words each:\n(A) simple lookup\n(B) lookup "
       "with checking intermediate results immediately\n     on the input side of the following net\nMethod (A) "
       "was 1.000 (i.e. 4/4) times faster\nand therefore selected.\n\n"},
  };
  set_lookup_clock(TestClock);
  for (const Case &c : cases) {
    Flags("ce2");
    reset_lookup_evaluation();
    ticks = c.ticks;
    tick_at = 0;
    // Words 1 and 2 without check nets, 3 and 4 with, then the choice.
    const bool expected[] = {false, false, true, true};
    testing::internal::CaptureStderr();
    for (bool with_checks : expected) {
      evaluate_lookup_methods();
      EXPECT_EQ((LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_CHECK_NETS) != 0, with_checks);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    evaluate_lookup_methods();
    EXPECT_EQ((LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_CHECK_NETS) != 0, c.checks_chosen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    // Decided: later words change nothing.
    for (int i = 0; i < 5; i++) evaluate_lookup_methods();
    EXPECT_EQ((LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_CHECK_NETS) != 0, c.checks_chosen);
    EXPECT_EQ(tick_at, 4u);
  }
}

TEST_F(LookupProgramTest, TokensAtSeparatorsWithoutEmptyOnesAndWithoutLimit) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  std::string many;
  std::vector<std::string> many_tokens;
  for (int i = 0; i < 1500; i++) {
    const std::string number = std::to_string(i);
    many.push_back('\t');
    many.append(number);
    many_tokens.push_back(number);
  }
  const Case cases[] = {
      {"w\tl1\tt1", {"w", "l1", "t1"}},
      {"\t\tw\t\t\tl\n\nt\t", {"w", "l", "t"}},
      {"", {}},
      {"\t\n\t", {}},
      {many, many_tokens},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    char **tokens = nullptr;
    const int64_t count = tokenize_line(text.data(), "\t\n", &tokens);
    std::vector<std::string> got(tokens, tokens + count);
    EXPECT_EQ(got, c.tokens) << c.text.substr(0, 40);
  }
}

TEST_F(LookupProgramTest, ScriptSymbolTableHashesAndFindsTheLaterOfTwo) {
  EXPECT_EQ(script_symbol_hash(""), 1u);
  EXPECT_EQ(script_symbol_hash("ab"), 97u * 98u + 17u * (97u + 98u));
  // The product wraps in 32 bits: the signed remainder's absolute value.
  EXPECT_EQ(script_symbol_hash("\xff\xff\xff\xff"), 255u * 255u * 255u * 255u + 17u * 1020u);
  // No symbol: no bucket, and no remainder by 0.
  alloc_symbol_table(0, 0);
  hash_script_symbols();
  EXPECT_EQ(SYMBOL.bucket_count, 0);
  EXPECT_EQ(find_script_symbol("l"), -1);
  const std::vector<std::string> symbols = {"l", "\xff\xff\xff\xff", "n", "l", "gg"};
  int64_t chars = 0;
  for (const std::string &s : symbols) chars += static_cast<int64_t>(s.size()) + 1;
  alloc_symbol_table(static_cast<int32_t>(symbols.size()), chars);
  EXPECT_EQ(SYMBOL.bucket_count, 7);
  char *at = SYMBOL.buffer;
  for (size_t i = 0; i < symbols.size(); i++) {
    memcpy(at, symbols[i].c_str(), symbols[i].size() + 1);
    SYMBOL.symbols[i] = at;
    at += symbols[i].size() + 1;
  }
  hash_script_symbols();
  EXPECT_EQ(find_script_symbol("l"), 3);
  EXPECT_EQ(find_script_symbol("n"), 2);
  EXPECT_EQ(find_script_symbol("\xff\xff\xff\xff"), 1);
  EXPECT_EQ(find_script_symbol("gg"), 4);
  EXPECT_EQ(find_script_symbol("g"), -1);
  EXPECT_EQ(find_script_symbol(""), -1);
}

TEST_F(LookupProgramTest, ResultNetworkPathsEndingInAFinalStateComeBeforeTheirContinuations) {
  Flags("");
  alloc_in_out_buffers();
  strcpy(LOOKUP_INPUT_WORD, "w");
  NETWORK *net = compile_regex_string("a | a b | a b c | d ;");
  ASSERT_NE(net, nullptr);
  write_result_net(net);
  const std::string text = Output();
  // The order of the arc lists decides between a... and d.
  const std::string abc = "w\ta\nw\tab\nw\tabc\n";
  EXPECT_TRUE(text == abc + "w\td\n" || text == "w\td\n" + abc) << text;
  free_network(net);
  // A path longer than the output buffer grows it.
  Flags("I3");
  alloc_in_out_buffers();
  strcpy(LOOKUP_INPUT_WORD, "w");
  net = compile_regex_string("a b c d ;");
  write_result_net(net);
  EXPECT_EQ(Output(), text + "w\tabcd\n");
  free_network(net);
}

}  // namespace

namespace {

// Every line of the text through a reader, with its status, until the end
// of the text or a status that stops lookup.
template <typename Reader>
std::vector<std::pair<int, std::string>> ReadAll(const std::string &text, int size, Reader read) {
  std::vector<std::pair<int, std::string>> lines;
  std::string copy = text;
  FILE *stream = fmemopen(copy.data(), copy.size(), "rb");
  std::vector<char> line(static_cast<size_t>(size) + 1);
  while (true) {
    const int status = read(line.data(), size, stream);
    lines.emplace_back(status, std::string(line.data()));
    if (status != TEXT_OK) break;
  }
  fclose(stream);
  return lines;
}

TEST_F(LookupProgramTest, InputLinesAsTheLibraryReaderReadsThem) {
  const std::string texts[] = {
      "cat\ndog\n",
      "cat\r\ndog\rbird",
      "a\r\r\nb\n\n\nc  \t \n",
      "  lead\t\n\ttab\tline\n",
      std::string("c\0a\0t\nd\0\0\0g\nx\n", 14),
      std::string("\0\0\n\0", 4),
      "abcdefgh\nabcdefghi\nab\n",
      "1234567\n12345678\n",
      "last",
      "\xc3\xa9t\xc3\xa9\n\xff\xfe\n",
  };
  for (const std::string &text : texts)
    for (int size : {1, 2, 3, 8, 9, 2000}) {
      const auto ours = ReadAll(text, size, [](char *line, int n, FILE *stream) {
        int kept = -1;
        const int status = get_text_line_length(line, n, stream, &kept);
        // The kept bytes end the line (NULs among them count) and no
        // trailing white space is left.
        EXPECT_TRUE(kept >= 0 && kept < n);
        EXPECT_EQ(line[kept], '\0');
        EXPECT_LE(strlen(line), static_cast<size_t>(kept));
        if (kept > 0) {
          EXPECT_FALSE(isspace(static_cast<unsigned char>(line[kept - 1])));
        }
        return status;
      });
      const auto library = ReadAll(text, size, [](char *line, int n, FILE *stream) {
        return get_text_line(line, n, stream);
      });
      EXPECT_EQ(ours, library) << "size " << size << " text " << text;
    }
}

}  // namespace

namespace {

// S: *ALTCHAIN* -> C, a; C: a (on to d), b, c, to a final state. The reader
// does not take the network for optimized (C's "a" is also on S's own
// arcs), so lookup shares no arc lists and says nothing; the words of the
// continuation are found through *ALTCHAIN* read as EPSILON.
TEST_F(LookupProgramTest, NetworksNotInOptimizedShapeAreReadWithoutSharing) {
  char path[] = "/tmp/lookup_program_test_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<STATE *> states;
  NETWORK *net = shape_net::BuildShape(
      {{false, {{ALTCHAIN_SYMBOL, 2}, {'a', 1}}}, {true, {}}, {false, {{'a', 3}, {'b', 1}, {'c', 1}}}, {false, {{'d', 1}}}},
      &states);
  NV *nets = net_to_nv(net);
  ASSERT_EQ(save_networks_to_file(path, 0, nets, nullptr, 0), 0);
  free_nv_and_nets(nets);
  for (const char *flags : {"x", "xv1"}) {
    Flags(flags);
    read_lexicon_file(path);
    ASSERT_NE(LEXNETS, nullptr);
    EXPECT_FALSE(LEXNETS->nets[0]->flags & NET_SHARED_ARC_LISTS);
    EXPECT_TRUE(text_test::errors_seen.empty()) << text_test::errors_seen.front();
    LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
    lookup_prepare_networks();
    char words[] = "a\nb\nc\nd\n";
    LOOKUP_INPUT_FILE = fmemopen(words, strlen(words), "rb");
    const long start = ftell(out_);
    lookup_input_lines();
    fclose(LOOKUP_INPUT_FILE);
    LOOKUP_INPUT_FILE = nullptr;
    EXPECT_EQ(Output().substr(static_cast<size_t>(start)), "\ta\n\n\tb\n\n\tc\n\nd\td\t+?\n\n") << flags;
    lookup_release_all();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  }
  unlink(path);
}

// A lexicon file read for a depth-first run: a network whose labels each
// read a symbol or nothing is read straight into its packed form and
// keeps no states, also where its search branches (a symbol read on two
// arcs of a state, arcs that read nothing); the results are those of the
// standard reading in their order, also when the record's byte count is
// wrong (the reader then puts the empty network in its place). Among them: a state
// with more arcs than its header byte counts (65 first symbols, too many
// labels for hop bytes), two such states, 130 labels (too many for chain bytes), states
// with two arcs to the state that follows them, final states with one
// arc, a state of 26 arcs whose every symbol another label reads too
// (every letter alone and after q among the words), a state of 50 arcs
// to as many states, and a file that
// claims no cycles for a network with one (and for one without, whose arcs back to states off the walk's path are none);
// each with destinations of three bytes and of four (the latter read from
// the file 32 bytes at a time, its arcs straddling the blocks).
TEST_F(LookupProgramTest, FilesReadStraightIntoThePackedFormGiveTheSameResults) {
  struct Case {
    const char *regex;
    bool straight;  // read straight into the packed form
    bool bad_count;
    bool loop_free = false;  // saved claiming no cycles: a cycle is the standard reader's to withdraw
  };
  std::string wide = "[";
  for (const char *range : {"az", "AZ", "19"})
    for (char c = range[0]; c <= range[1]; c++) wide += std::string(1, c) + "|";
  wide += "%.|%,|%;] {at} | {dog}";
  std::string many = "[";
  for (int i = 0; i < 130; i++) {
    many += 's';
    many += std::to_string(i);
    many += '|';
  }
  many += "c] {at} | {dog} | {do}";
  // Two states with more arcs than their header byte counts: the layout
  // asks their counts again in its second pass.
  std::string letters = "[";
  for (const char *range : {"az", "AZ"})
    for (char c = range[0]; c <= range[1]; c++) letters += std::string(1, c) + "|";
  letters.back() = ']';
  const std::string two_wide = letters + " " + letters + " t";
  const std::string dense = letters + " (\"+L\":0) | c:x a t | c:y a \"+Q\":0 | \"+E\":0 c a | \"+F\":0 [c:z | c] a";
  // Every small letter read by two labels, L and x:L: a state with the
  // first of them only, in the order of the file's arcs.
  std::string paired = "[";
  for (char c = 'a'; c <= 'z'; c++) paired += std::string(1, c) + "|";
  paired.back() = ']';
  paired += " | q [";
  for (char c = 'a'; c <= 'z'; c++) paired += std::string("x:") + c + "|";
  paired.back() = ']';
  // A state of 50 arcs to as many states.
  std::string apart = "{cat}|{car}|{ca}|{do}|{dog}";
  for (const char *range : {"az", "AZ"})
    for (char c = range[0]; c <= range[1]; c++)
      if (c != 'c' && c != 'd') apart += std::string("|") + c + " " + c;
  // A path of 100 states, each but the last with an arc off it (b), past
  // the frames a walk starts with: the frames it goes back to move as
  // they grow.
  std::string deep = "{cat}|{" + std::string(100, 'a') + "}";
  for (int i = 0; i < 100; i++) deep += "|{" + std::string(static_cast<size_t>(i), 'a') + "b}";
  std::string queries = "cat\ncar\nca\ncaca\ncacat\ndo\ndog\nc\nx\n";
  queries += std::string(100, 'a') + "\n" + std::string(70, 'a') + "b\n";
  for (char c = 'a'; c <= 'z'; c++) queries += std::string(1, c) + "\nq" + c + "\n";
  const Case cases[] = {
      {many.c_str(), true, false},
      {two_wide.c_str(), true, false},
      {"{ca} | {cat} | {cacat} | {do} | {dog}", true, false},
      {"{cat}|{car}|{do}|{dog}|{ca}", true, false},
      {"{dog}:{cat}|{pes}:{bar}|a:{do}", true, false},
      {"(c a)* t", true, false},
      {"(c a)* t", false, false, true},
      {"{cat}|{at}|{ct}|{dog}|{og}", true, false, true},  // arcs back to states off the walk's path
      {wide.c_str(), true, false},
      {"[c|x] [a|o] [t|r|g] | {do} [g|t]", true, false},
      {"x:c a | y:c t", true, false},
      {"{cat} s:0 | {do}", true, false},
      // Analysers: tags and deleted letters read nothing, several results
      // a word in the order of the arcs, cycles that read nothing; a
      // dense state (vectorized) whose arcs read nothing or one symbol.
      {"{cat} [\"+N\":0 [\"+Sg\":0 | \"+Pl\":s] | \"+V\":0] | {car} \"+N\":0 | {ca} t:0 \"+Ab\":0 | c \"+P\":0", true,
       false},
      {"{do} [0:g 0:o]* | c a (0:t)* | [c:x | c:y | c] a", true, false},
      // Tags after a word that the input goes on from (cacat past ca), or
      // that end it with several results (ca, cat); a tag into a state
      // that reads the next letter (do +N then g, beside dog).
      {"{ca} [\"+A\":0 | \"+B\":0 | t [\"+N\":0 | \"+V\":0]] | {cacat} \"+C\":0 | {do} \"+N\":0 [g | s] | {dog} \"+X\":0",
       true, false},
      {dense.c_str(), true, false},
      {paired.c_str(), true, false},
      {apart.c_str(), true, false},
      {deep.c_str(), true, false},
      {"{cat}|{car}|{do}|{dog}|{ca}", false, true},
  };
  char path[] = "/tmp/lookup_program_test_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.regex);
    NV *nets = net_to_nv(compile_regex_string(c.regex));
    if (c.loop_free) nets->nets[0]->flags |= NET_LOOP_FREE;
    ASSERT_EQ(save_networks_to_file(path, 0, nets, nullptr, 0), 0);
    free_nv_and_nets(nets);
    if (c.bad_count) {  // the record's byte count is the file's last byte
      FILE *file = fopen(path, "r+b");
      ASSERT_NE(file, nullptr);
      fseek(file, -1, SEEK_END);
      const int last = fgetc(file);
      fseek(file, -1, SEEK_END);
      fputc(last + 1, file);
      fclose(file);
    }
    std::string outputs[3];
    for (int straight = 0; straight < 3; straight++) {
      bool stateless = false;
      lookup_set_narrow_wide_from(straight == 2 ? 0 : 1u << 24);
      lookup_set_narrow_block(straight == 2 ? 32 : 1u << 16);
      outputs[straight] = LookUpFile(path, straight != 0, queries, &stateless);
      lookup_set_narrow_wide_from(1u << 24);
      lookup_set_narrow_block(1u << 16);
      EXPECT_EQ(stateless, straight && c.straight);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
    // Some words found (none in the empty network).
    size_t misses = 0;
    for (size_t at = 0; (at = outputs[0].find("\t+?\n", at)) != std::string::npos; at++) misses++;
    EXPECT_EQ(misses < 11 + 2 * 26, !c.bad_count) << outputs[0];
  }
  text_test::errors_seen.clear();
  unlink(path);
}

// A network of some 10^5 states (random words share few suffixes) read
// straight from its file: its destinations need all three bytes; a
// threshold below its size gives it destinations of four, as a copy of
// more than 16 MiB takes (read from the file 40 bytes at a time, its
// layout passing the per-state counts in chunks of 4096 states, the last
// one short, made from the first reading's block); another keeps the offsets of
// the states that arcs lead back to in the table of numbers and offsets
// that a copy of three bytes and more than 4 million states takes, unpacked
// (many of those states share their slot in it); another maps the copy
// on its own, as copies of half a huge page or more are.
// The results are those of the standard reading.
TEST_F(LookupProgramTest, LargeFilesReadStraightGiveTheSameResults) {
  std::string words, queries;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int w = 0; w < 32000; w++) {
    std::string word;
    for (uint32_t i = 0, length = 6 + next(6); i < length; i++) word += static_cast<char>('a' + next(26));
    words += word + "\n";
    if (w % 16 == 0) queries += word + "\n" + word.substr(1) + "\n";
  }
  FILE *list = fmemopen(words.data(), words.size(), "rb");
  ASSERT_NE(list, nullptr);
  NETWORK *net = nullptr;
  {
    vantle::SettingsScope quiet;
    quiet.set(&FSM_SETTINGS::verbose, 0);
    net = word_file_to_fsm(list, nullptr);
  }
  fclose(list);
  ASSERT_GT(net->num_states, 70000);
  const std::string path = lookup_cases::SavedToTempFile(net, "lookup_program_test");
  ASSERT_FALSE(path.empty());
  std::string outputs[5];
  for (int straight = 0; straight < 5; straight++) {
    bool stateless = false;
    lookup_set_narrow_wide_from(straight == 2 ? 1u << 16 : 1u << 24);
    lookup_set_narrow_block(straight == 2 ? 40 : 1u << 16);
    lookup_set_narrow_info_chunk(straight == 2 ? 4096 : 1u << 17);
    lookup_set_narrow_packed_below(straight == 3 ? 0 : UINT32_MAX);
    lookup_set_narrow_mapped_from(straight == 4 ? 0 : size_t{1} << 20);
    outputs[straight] = LookUpFile(path.c_str(), straight != 0, queries, &stateless);
    lookup_set_narrow_wide_from(1u << 24);
    lookup_set_narrow_block(1u << 16);
    lookup_set_narrow_info_chunk(1u << 17);
    lookup_set_narrow_packed_below(UINT32_MAX);
    lookup_set_narrow_mapped_from(size_t{1} << 20);
    EXPECT_EQ(stateless, straight != 0);
  }
  for (int straight = 1; straight < 5; straight++) EXPECT_EQ(outputs[straight], outputs[0]) << straight;
  size_t misses = 0;
  for (size_t at = 0; (at = outputs[0].find("\t+?\n", at)) != std::string::npos; at++) misses++;
  EXPECT_GE(misses, 1500u);  // 4000 queries: every word found, nearly every word less its first letter not
  EXPECT_LE(misses, 2000u);
  unlink(path.c_str());
}

// A file that claims no cycles is read straight where its arcs lead back
// only to states off the first reading's path: among them states without
// arcs, final or not (a dead end, as a network not pruned keeps), each
// reached by two arcs; with an arc from the last state of a path to the
// start or to itself, it is read the standard way. The results are those
// of the standard reading.
TEST_F(LookupProgramTest, ArcsBackToStatesWithoutArcsAreNoCycle) {
  struct Arc {
    int from;
    char label;
    int to;
  };
  // State 0 the start, 4 final without arcs, 5 neither final nor with arcs.
  const std::vector<Arc> arcs = {{0, 'c', 1}, {1, 'a', 2}, {2, 't', 4}, {2, 'x', 5}, {0, 'd', 3},
                                 {3, 'o', 4}, {3, 'x', 5}, {1, 'o', 3}};
  const std::string queries = "cat\ndo\ncax\ncoo\ncxt\nd\n";
  for (const Arc back : {Arc{0, 0, 0}, Arc{2, 'y', 0}, Arc{3, 'y', 3}}) {
    SCOPED_TRACE(back.label != 0 ? std::string(1, '0' + back.from) + " back to " + std::to_string(back.to) : "none");
    NETWORK *net = null_fsm();
    STATE *states[6] = {net->start};
    for (int i = 1; i < 6; i++) states[i] = add_state_to_net(net);
    states[4]->flags |= STATE_FINAL;
    for (const Arc &a : arcs) add_arc_to_state(net, states[a.from], static_cast<uint32_t>(a.label), states[a.to]);
    if (back.label != 0) add_arc_to_state(net, states[back.from], static_cast<uint32_t>(back.label), states[back.to]);
    net->flags |= NET_LOOP_FREE;
    const std::string path = lookup_cases::SavedToTempFile(net, "lookup_program_test");
    ASSERT_FALSE(path.empty());
    std::string outputs[2];
    for (int straight = 0; straight < 2; straight++) {
      bool stateless = false;
      outputs[straight] = LookUpFile(path.c_str(), straight != 0, queries, &stateless);
      EXPECT_EQ(stateless, straight != 0 && back.label == 0);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_NE(outputs[0].find("cat\tcat"), std::string::npos) << outputs[0];
    unlink(path.c_str());
  }
}

// A network with a state that has one label on two of its arcs is read
// the standard way (the straight reading finds it as it places the
// state's arcs and gives the file back): a state of two arcs, one of
// three whose twice-read label is not on adjacent arcs, one of ten, and
// one reached past others; against the same networks with the second label changed,
// read straight. The results are those of the standard reading.
TEST_F(LookupProgramTest, StatesWithALabelTwiceAreReadTheStandardWay) {
  struct Arc {
    int from;
    char label;
    int to;
  };
  struct Case {
    const char *name;
    std::vector<Arc> arcs;  // state 0 the start, state 9 the final state
    const char *word;       // a word through the arc with the capital letter, its lower case
    const char *changed;    // that word with the letter made 'x'
  };
  const Case cases[] = {
      {"two arcs", {{0, 'c', 1}, {1, 'a', 2}, {2, 't', 9}, {0, 'C', 3}, {3, 'o', 4}, {4, 'w', 9}}, "cow", "xow"},
      {"three arcs",
       {{0, 'c', 1}, {0, 'd', 5}, {0, 'C', 3}, {1, 'a', 2}, {2, 't', 9}, {3, 'o', 4}, {4, 'w', 9}, {5, 'o', 6},
        {6, 'g', 9}},
       "cow", "xow"},
      {"ten arcs",
       {{0, 'b', 9}, {0, 'c', 1}, {0, 'e', 9}, {0, 'f', 9}, {0, 'g', 9}, {0, 'h', 9}, {0, 'i', 9}, {0, 'j', 9},
        {0, 'k', 9}, {0, 'C', 3}, {1, 'a', 2}, {2, 't', 9}, {3, 'o', 4}, {4, 'w', 9}},
       "cow", "xow"},
      {"past others",
       {{0, 'c', 1}, {1, 'a', 2}, {2, 't', 9}, {0, 'd', 5}, {5, 'o', 6}, {6, 'g', 9}, {5, 'O', 7}, {7, 't', 9}},
       "dot", "dxt"},
  };
  const std::string queries = "cat\ncow\ndog\ndot\nxow\ndxt\nc\n";
  for (const Case &c : cases) {
    for (const char twice : {'x', '\0'}) {  // the capital letter made 'x' (read straight), or its lower case
      SCOPED_TRACE(std::string(c.name) + (twice != 0 ? " changed" : ""));
      NETWORK *net = null_fsm();
      STATE *states[10] = {net->start};
      for (int i = 1; i < 10; i++) states[i] = add_state_to_net(net);
      states[9]->flags |= STATE_FINAL;
      for (const Arc &a : c.arcs) {
        const char label = a.label >= 'A' && a.label <= 'Z' ? (twice != 0 ? twice : a.label - 'A' + 'a') : a.label;
        add_arc_to_state(net, states[a.from], static_cast<uint32_t>(label), states[a.to]);
      }
      const std::string path = lookup_cases::SavedToTempFile(net, "lookup_program_test");
      ASSERT_FALSE(path.empty());
      std::string outputs[3];
      for (int straight = 0; straight < 3; straight++) {
        bool stateless = false;
        lookup_set_narrow_wide_from(straight == 2 ? 0 : 1u << 24);
        lookup_set_narrow_block(straight == 2 ? 32 : 1u << 16);
        outputs[straight] = LookUpFile(path.c_str(), straight != 0, queries, &stateless);
        lookup_set_narrow_wide_from(1u << 24);
        lookup_set_narrow_block(1u << 16);
        EXPECT_EQ(stateless, straight != 0 && twice != 0);
      }
      EXPECT_EQ(outputs[1], outputs[0]);
      EXPECT_EQ(outputs[2], outputs[0]);
      const std::string word = twice != 0 ? c.changed : c.word;
      EXPECT_NE(outputs[0].find(word + "\t" + word), std::string::npos) << outputs[0];
      unlink(path.c_str());
    }
  }
}

// A network of 130 labels, one letter each, whose state W reads every one
// of them (a header of a wide count) or some 64 label indices apart (of
// fewer arcs): its labels are told apart, and the network is read
// straight, also where W's arc to the state numbered after it comes last
// (its slot 0 waits while the others are placed). With a label twice on
// W (the arcs lead to different states), on the arc to that state or on
// others, near or far apart, it is read the standard way. Each network is
// written with the arcs of the start state and of W in the order given
// and in the reverse order. The results are those of the standard reading.
TEST_F(LookupProgramTest, LabelsSixtyFourApartAreTwoLabelsAndOneTwiceIsFound) {
  struct Arc {
    int label;  // of the 130 letters, -1 for 'a', -2 for 'b', -3 for 'c'
    int to;     // 1 state W, 2 the final state F, 3 state G (whose arc b leads to F), 4 the final state H
  };
  struct Case {
    const char *name;
    std::vector<int> labels;  // W's arcs to F, in order
    int to_g;                 // the arc that leads to G instead (-1: none)
    int to_h;                 // the arc that leads to H instead (-1: none)
    bool twice;
  };
  std::vector<int> every, every_twice, apart, apart_twice;
  for (int i = 0; i < 130; i++) every.push_back(i);
  every_twice = every;
  every_twice.push_back(70);
  for (int i = 0; i < 6; i++) apart.insert(apart.end(), {i, i + 64});
  apart_twice = apart;
  apart_twice.push_back(64);
  const Case cases[] = {
      {"every letter", every, -1, -1, false},
      {"every letter, the last to G", every, 129, -1, false},
      {"every letter, one twice, far apart", every_twice, -1, 130, true},
      {"every letter, one twice, the last to G", every_twice, 130, -1, true},
      {"every letter, one twice, the first to G", every_twice, 70, -1, true},
      {"letters 64 apart", apart, -1, -1, false},
      {"letters 64 apart, the last to G", apart, 11, -1, false},
      {"letters 64 apart, one twice", apart_twice, -1, 12, true},
      {"letters 64 apart, one twice, the last to G", apart_twice, 12, -1, true},
  };
  uint32_t letters[130];
  std::string text[130];
  for (int i = 0; i < 130; i++) {
    FAT_CHAR name[] = {static_cast<FAT_CHAR>(0x100 + i), 0};
    letters[i] = NO_LABEL;
    intern_symbol(&letters[i], name);
    const uint32_t c = 0x100u + static_cast<uint32_t>(i);  // UTF-8 of two bytes
    text[i] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  for (const Case &c : cases) {
    for (const int reversed : {0, 1, 2, 3}) {  // bit 0: the start state's arcs reversed, bit 1: W's
      SCOPED_TRACE(std::string(c.name) + ", order " + std::to_string(reversed));
      // The start state's arc c leads to F and its arc a to W, so that W
      // may lead back to F before it leads to G.
      std::vector<std::vector<Arc>> arcs(5);
      arcs[0] = {{-3, 2}, {-1, 1}};
      for (int i = 0; i < static_cast<int>(c.labels.size()); i++)
        arcs[1].push_back({c.labels[i], i == c.to_g ? 3 : i == c.to_h ? 4 : 2});
      arcs[3] = {{-2, 2}};
      NETWORK *net = null_fsm();
      STATE *states[5] = {net->start};
      for (int i = 1; i < 5; i++) states[i] = add_state_to_net(net);
      states[2]->flags |= STATE_FINAL;
      states[4]->flags |= STATE_FINAL;
      for (int from = 0; from < 5; from++) {
        if ((from == 0 && (reversed & 1) != 0) || (from == 1 && (reversed & 2) != 0))
          std::reverse(arcs[from].begin(), arcs[from].end());
        for (const Arc &a : arcs[from]) {
          const uint32_t label = a.label >= 0 ? letters[a.label] : a.label == -1 ? 'a' : a.label == -2 ? 'b' : 'c';
          add_arc_to_state(net, states[from], label, states[a.to]);
        }
      }
      const std::string path = lookup_cases::SavedToTempFile(net, "lookup_program_test");
      ASSERT_FALSE(path.empty());
      const std::string word = c.to_g >= 0 ? "a" + text[c.labels[c.to_g]] + "b" : "a" + text[c.labels[0]];
      const std::string queries = "c\na" + text[c.labels[1]] + "\n" + word + "\na" + text[129] + "x\n";
      std::string outputs[2];
      for (int straight = 0; straight < 2; straight++) {
        bool stateless = false;
        outputs[straight] = LookUpFile(path.c_str(), straight != 0, queries, &stateless);
        EXPECT_EQ(stateless, straight != 0 && !c.twice);
      }
      EXPECT_EQ(outputs[1], outputs[0]);
      EXPECT_NE(outputs[0].find(word + "\t" + word), std::string::npos) << outputs[0];
      unlink(path.c_str());
    }
  }
}

// An arc whose label index is past the network's labels (the second arc
// of the chain c a t, made to name index 5 of 3): the straight reading
// gives the file back, and the standard reader says what is wrong as it
// does without it.
TEST_F(LookupProgramTest, ALabelPastTheLabelsIsTheStandardReadersToReport) {
  const std::string path = lookup_cases::SavedToTempFile(compile_regex_string("{cat}"), "lookup_program_test");
  ASSERT_FALSE(path.empty());
  FILE *file = fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::string bytes;
  for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(static_cast<char>(c));
  // The arcs: three last arcs, the third into a final state without arcs
  // (numbered 3), with label indices 0 to 2.
  size_t at = 0;
  auto in = [&bytes](size_t i, int low) { return (bytes[i] & 0xfc) == low && (bytes[i] & 3) < 3; };
  while (at + 4 <= bytes.size() && !(in(at, 0x60) && in(at + 1, 0x60) && in(at + 2, 0x70) && bytes[at + 3] == 3))
    at++;
  ASSERT_LE(at + 4, bytes.size());
  fseek(file, static_cast<long>(at + 1), SEEK_SET);
  fputc(0x65, file);
  fclose(file);
  std::string errors[2];
  for (int straight = 0; straight < 2; straight++) {
    text_test::errors_seen.clear();
    Flags("Kv29");
    LOOKUP_READ_NARROW = straight != 0;
    try {
      read_lexicon_file(path.c_str());
    } catch (const ProgramExit &) {
    }
    LOOKUP_READ_NARROW = false;
    for (const std::string &e : text_test::errors_seen) errors[straight] += e + "\n";
    lookup_release_all();
  }
  EXPECT_NE(errors[0].find("label index outside"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[1], errors[0]);
  text_test::errors_seen.clear();
  unlink(path.c_str());
}

// A stream written by lines, as standard output is on a terminal, gets
// every result line whole and nothing past its buffer, however long the
// lines are against the buffer.
TEST_F(LookupProgramTest, AStreamWrittenByLinesGetsWholeLinesWithinItsBuffer) {
  static char area[64];
  constexpr size_t kBuffer = 16;
  memset(area, '#', sizeof area);
  ASSERT_EQ(setvbuf(out_, area, _IOLBF, kBuffer), 0);
  const std::string path =
      lookup_cases::SavedToTempFile(compile_regex_string("{abcdefghijklmnopqrstuvwxyz} | {cat}"), "lookup_program_test");
  ASSERT_FALSE(path.empty());
  bool stateless = false;
  EXPECT_EQ(LookUpFile(path.c_str(), true, "abcdefghijklmnopqrstuvwxyz\ncat\ndog\n", &stateless),
            "abcdefghijklmnopqrstuvwxyz\tabcdefghijklmnopqrstuvwxyz\n\ncat\tcat\n\ndog\tdog\t+?\n\n");
  EXPECT_EQ(std::string(area + kBuffer, sizeof area - kBuffer), std::string(sizeof area - kBuffer, '#'));
  unlink(path.c_str());
}

// A network that a lookup script names is read straight into the packed
// form as it is from the command line, where every strategy that names it
// names it alone and its file holds no check net; a network of a cascade
// keeps its states. Either way the results are those of the standard
// reading.
TEST_F(LookupProgramTest, ScriptNetworksSearchedAloneAreReadStraight) {
  struct File {
    const char *symbol;
    std::vector<const char *> regexes;  // a second one: the check net of the first (flag K)
    bool straight;
  };
  const File files[] = {
      {"a", {"{cat}|{car}|{do}|{dog}|{ca}"}, true},
      {"b", {"{dog}:{cat}|{pes}:{bar}|c:{do}"}, false},  // alone, and first of a cascade
      {"c", {"[c|d] [a|o] [t|r|g]"}, false},           // a cascade's networks
      {"d", {"{cat}:{caca}|{dor}:{dog}"}, false},
      {"e", {"{caca}|{dog}", "?*"}, false},  // a check net in the file
  };
  std::vector<std::string> paths;
  std::string script;
  for (const File &f : files) {
    char path[] = "/tmp/lookup_program_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    paths.push_back(path);
    NV *nets = make_nv(0);
    for (const char *regex : f.regexes) nv_push_back(nets, compile_regex_string(regex));
    ASSERT_EQ(save_networks_to_file(path, 0, nets, nullptr, 0), 0);
    free_nv_and_nets(nets);
    script += std::string(f.symbol) + " " + path + "\n";
  }
  script += "\na\nb\nc d\ne\nb c\n";
  char path[] = "/tmp/lookup_program_test_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  std::string outputs[2];
  for (int straight = 0; straight < 2; straight++) {
    std::vector<bool> stateless;
    outputs[straight] = LookUp(path, true, straight != 0, "cat\ncar\nca\ncaca\ndog\npes\nc\nx\n", &stateless);
    ASSERT_EQ(stateless.size(), std::size(files));
    for (size_t i = 0; i < stateless.size(); i++)
      EXPECT_EQ(stateless[i], straight != 0 && files[i].straight) << files[i].symbol;
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  size_t misses = 0;
  for (size_t at = 0; (at = outputs[0].find("\t+?\n", at)) != std::string::npos; at++) misses++;
  EXPECT_LT(misses, 4u) << outputs[0];
  unlink(path);
  for (const std::string &p : paths) unlink(p.c_str());
}

}  // namespace
