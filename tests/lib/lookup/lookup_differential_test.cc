// The lookup program's algorithms against the library's apply up: random
// transducers (lookup_random_cases.h: compiled expressions, and networks
// built arc by arc with cycles of arcs that read nothing) looked up through the program's own
// preparation, input loop and result text, depth-first (arc lists,
// vectorized states and result networks), breadth-first (with and without vectorized states)
// and compose-apply; every word's results compared as sets. Depth-first
// also from the network's file, read straight into the packed form where
// the network allows it (analysers too: arcs that read nothing, a symbol
// read on several arcs of a state), with destinations of three bytes and
// of four (the form of a copy past 16 MiB). Word-to-number
// gives as many numbers as apply finds paths. No word may
// end the run. VANTLE_RANDOM_CASES=N draws N transducers instead of the
// default. A search started by a result function, while the one that gave
// the result is under way, leaves that one whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/copy.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "compilers/regex_input.h"
#include "formats/net_file_writer.h"
#include "tests/lib/lookup/lookup_engine_steps.h"
#include "tests/lib/lookup/lookup_random_cases.h"
#include "tests/lib/lookup/lookup_run_fixture.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/breadth/lookup_breadth_first_internal.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_end.h"
#include "lib/lookup/narrow/internal/lookup_narrow_tags.h"
#include "lib/lookup/narrow/internal/lookup_narrow_text.h"
#include "lib/lookup/lookup_program.h"
#include "tools/lookup/lookup_main.h"

namespace {

using lookup_cases::Results;

using lookup_cases::RunEnded;

struct Variant {
  const char *name;
  int algorithm;
  const char *flags;
  bool in_place = false;          // depth-first: the search in place, never the packed copies
  bool from_file = false;         // the network saved, then read as the lookup program reads a lexicon file
  uint32_t wide_from = 1u << 24;  // copies read from the file above this many bytes take 4-byte destinations
  uint32_t offsets = 1u << 15;    // the most state offsets kept while a copy is read from the file
  uint32_t block = 1u << 16;      // the bytes of the file's arc section read at a time
  uint32_t table_bytes = 2;       // breadth-first tables: the fewest bytes a destination takes
};

class LookupDifferentialTest : public lookup_cases::LookupRunTest {
 protected:

  // The program's run over the words with a strategy of the networks (a
  // cascade, first network first; one network when it is read from a
  // file); the output text, or the stop of the run in *ended.
  static std::string Run(const std::vector<NETWORK *> &nets, const Variant &variant, const std::string &input,
                         bool *ended) {
    lookup_force_search_in_place(variant.in_place);
    const char *argv[] = {"lookup", "-flags", variant.flags};
    set_lookup_flags(3, const_cast<char **>(argv));
    if (variant.from_file) {
      ReadFromFile(nets[0], variant.wide_from, variant.offsets, variant.block);
    } else {
      const int32_t count = static_cast<int32_t>(nets.size());
      LEXNETS = make_nv(count);
      STRATEGIES = make_nvv();
      STRATEGIES->len = 1;
      STRATEGIES->nvs[0] = make_nv(count);
      for (int32_t i = 0; i < count; i++) LEXNETS->nets[i] = STRATEGIES->nvs[0]->nets[i] = nets[static_cast<size_t>(i)];
    }
    LOOKUP_ALGORITHM = variant.algorithm;
    LK_OUT_CHAIN_DEPTH = 8;
    lookup_set_breadth_destination_bytes(variant.table_bytes);
    char *output = nullptr;
    size_t size = 0;
    LOOKUP_OUTPUT_FILE = open_memstream(&output, &size);
    LOOKUP_INPUT_FILE = fmemopen(const_cast<char *>(input.data()), input.size(), "r");
    *ended = false;
    try {
      lookup_prepare_networks();
      init_strats_contr();
      lookup_input_lines();
    } catch (const RunEnded &) {
      *ended = true;
    }
    lookup_set_breadth_destination_bytes(2);
    fclose(LOOKUP_INPUT_FILE);
    LOOKUP_INPUT_FILE = nullptr;
    fclose(LOOKUP_OUTPUT_FILE);
    LOOKUP_OUTPUT_FILE = nullptr;
    std::string text(output, size);
    free(output);
    lookup_release_all();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
    CUR_LINE_NUM = 0;
    lookup_force_search_in_place(false);
    return text;
  }

  // The words of a case looked up in the network of EXPRESSION by -a 1 as
  // text, from the file, with COUNTED called just before that run and
  // just after it, and by the search in place: the lines must agree.
  static void ExpectTextWalkAsInPlace(const std::string &expression, const std::vector<std::string> &words,
                                      const std::function<void(bool after)> &counted) {
    NETWORK *net = compile_regex_string((expression + " ;").c_str());
    ASSERT_NE(net, nullptr) << expression;
    std::string input;
    for (const std::string &word : words) input += word + "\n";
    SCOPED_TRACE(expression);
    bool ended = false;
    counted(false);
    const std::string walked = Run({copy_fsm(net)}, {"-a 1 (file)", LOOKUP_DEPTH_FIRST, "", false, true}, input, &ended);
    EXPECT_FALSE(ended);
    counted(true);
    const std::string in_place = Run({copy_fsm(net)}, {"-a 1 (in place)", LOOKUP_DEPTH_FIRST, "", true}, input, &ended);
    EXPECT_EQ(walked, in_place);
    free_network(net);
  }

  // The network (taken) saved to a file and read back as the lookup
  // program reads a lexicon file for a depth-first or breadth-first run.
  // (straight: false reads it the standard way.)
  static void ReadFromFile(NETWORK *net, uint32_t wide_from, uint32_t offsets, uint32_t block, bool straight = true) {
    const std::string path = lookup_cases::SavedToTempFile(net, "lookup_differential");
    ASSERT_FALSE(path.empty());
    lookup_set_narrow_wide_from(wide_from);
    lookup_set_narrow_offsets(offsets);
    lookup_set_narrow_block(block);
    LOOKUP_READ_NARROW = straight;
    read_lexicon_file(path.c_str());
    LOOKUP_READ_NARROW = false;
    lookup_set_narrow_block(1u << 16);
    lookup_set_narrow_wide_from(1u << 24);
    lookup_set_narrow_offsets(1u << 15);
    unlink(path.c_str());
    if (LEXNETS == nullptr || LEXNETS->len == 0 || !network_stateless_p(LEXNETS->nets[0])) return;
    read_straight++;
    for (size_t i = 0; i < lookup_narrow::narrow_count(); i++)
      if (lookup_narrow::narrow_at(i)->net == LEXNETS->nets[0] && lookup_narrow::narrow_at(i)->branching)
        read_branching++;
  }
  static int read_straight;   // networks read straight into the packed form
  static int read_branching;  // of which searched with branches (arcs that read nothing, a symbol on two arcs)

  // Runs every one-network variant over the words of the case and reports
  // each whose results differ from apply up's: the number reported.
  static int EveryVariantGivesApplyUp(const lookup_cases::DrawnCase &drawn, const char *kind);
};

int LookupDifferentialTest::read_straight = 0;
int LookupDifferentialTest::read_branching = 0;

// Every algorithm on one network: arc lists, vectorized states (v, a speed
// flag that never changes results), result networks, the network read
// from its file (the breadth-first tables then made from its packed
// form), and compose-apply.
const Variant kOneNetworkVariants[] = {
    {"-a 1", LOOKUP_DEPTH_FIRST, ""},
    {"-a 1 (v1)", LOOKUP_DEPTH_FIRST, "v1"},
    {"-a 1 (n)", LOOKUP_DEPTH_FIRST, "n"},
    {"-a 1 (file)", LOOKUP_DEPTH_FIRST, "", false, true},
    {"-a 1 (file, wide)", LOOKUP_DEPTH_FIRST, "", false, true, 0},
    {"-a 1 (file, an offset per 64 states)", LOOKUP_DEPTH_FIRST, "", false, true, 1u << 24, 1},
    {"-a 1 (file, read 32 bytes at a time)", LOOKUP_DEPTH_FIRST, "", false, true, 1u << 24, 1u << 15, 32},
    {"-a 2", LOOKUP_BREADTH_FIRST, ""},
    {"-a 2 (v1)", LOOKUP_BREADTH_FIRST, "v1"},
    {"-a 2 (file)", LOOKUP_BREADTH_FIRST, "", false, true},
    {"-a 2 (file, wide)", LOOKUP_BREADTH_FIRST, "", false, true, 0},
    {"-a 2 (tables of 3-byte destinations)", LOOKUP_BREADTH_FIRST, "", false, false, 1u << 24, 1u << 15, 1u << 16, 3},
    {"-a 2 (file, tables of 4-byte destinations)", LOOKUP_BREADTH_FIRST, "", false, true, 1u << 24, 1u << 15, 1u << 16, 4},
    {"-a 4", LOOKUP_COMPOSE_APPLY, ""}};

int LookupDifferentialTest::EveryVariantGivesApplyUp(const lookup_cases::DrawnCase &drawn, const char *kind) {
  const std::string input = lookup_cases::Input(drawn);
  int failures = 0;
  for (const Variant &variant : kOneNetworkVariants) {
    bool ended = false;
    const std::string output = Run({copy_fsm(drawn.net)}, variant, input, &ended);
    SCOPED_TRACE(kind + drawn.expression + " ; " + variant.name);
    std::string difference = ended ? "the run ended" : lookup_cases::FirstDifference(drawn, output, "lookup");
    if (difference.empty() && variant.from_file && variant.algorithm == LOOKUP_DEPTH_FIRST) {
      // The words walked as text give the very lines of their conversion.
      lookup_walk_text(false);
      const std::string converted = Run({copy_fsm(drawn.net)}, variant, input, &ended);
      lookup_walk_text(true);
      if (converted != output) difference = "walked as text:\n" + output + "converted:\n" + converted;
    }
    if (difference.empty()) continue;
    ADD_FAILURE() << difference;
    failures++;
  }
  return failures;
}

TEST_F(LookupDifferentialTest, EveryAlgorithmGivesTheResultsOfApplyUp) {
  const uint64_t walked = lookup_narrow::branching_walk_steps(), given = lookup_narrow::branching_ends_given();
  const LookupTextWalks before = lookup_text_walks();
  const uint64_t branching_walks = lookup_narrow::branching_text_walks();
  std::mt19937 random(5701);
  const int cases = lookup_cases::CaseCount(300);
  int failures = 0;
  for (int c = 0; c < cases && failures < 20; c++) {
    lookup_cases::DrawnCase drawn;
    if (!lookup_cases::DrawCase(random, c, compile_regex_string, &drawn)) {
      ADD_FAILURE() << "does not compile: " << drawn.expression;
      continue;
    }
    const std::string input = lookup_cases::Input(drawn);
    failures += EveryVariantGivesApplyUp(drawn, "regex ");
    // Word-to-number numbers the paths of an acyclic network: as many
    // numbers as apply finds paths, where symbols are matched as they are
    // (no OTHER, no flags, no 0 read as EPSILON).
    if (drawn.expression.find_first_of("?*@") == std::string::npos) {
      bool ended = false;
      const std::string output = Run({copy_fsm(drawn.net)}, {"-a 3", LOOKUP_WORD_TO_NUMBER, ""}, input, &ended);
      SCOPED_TRACE("regex " + drawn.expression + " ; -a 3");
      EXPECT_FALSE(ended);
      std::map<std::string, Results> got = lookup_cases::ParseOutput(output);
      for (const std::string &word : drawn.words) {
        if (word.find('0') != std::string::npos) continue;
        EXPECT_EQ(got[word].size(), static_cast<size_t>(drawn.paths.at(word))) << "word '" << word << "'";
      }
    }
    free_network(drawn.net);
  }
  const LookupTextWalks after = lookup_text_walks();
  printf("read straight: %d of %d drawn, %d of them branching; %llu words walked as text, %llu results their own "
         "text\n",
         read_straight, cases, read_branching, static_cast<unsigned long long>(after.words - before.words),
         static_cast<unsigned long long>(after.own_text - before.own_text));
  EXPECT_GT(read_straight, cases / 10);
  EXPECT_GT(read_branching, cases / 20);
  // The branching searches pass states in walks, not only branch by
  // branch, and give results at the end of the input without a branch point.
  EXPECT_GT(lookup_narrow::branching_walk_steps(), walked + static_cast<uint64_t>(read_branching));
  EXPECT_GT(lookup_narrow::branching_ends_given(), given);
  EXPECT_GT(after.words - before.words, static_cast<uint64_t>(cases));
  // Words walked over copies whose search branches, as their conversion.
  EXPECT_GT(lookup_narrow::branching_text_walks() - branching_walks, static_cast<uint64_t>(read_branching));
  EXPECT_GT(after.own_text - before.own_text, static_cast<uint64_t>(cases / 10));
}

// Words walked as text over a network read from its file: letters of two
// bytes in UTF-8, symbols of several characters, labels that write other
// symbols or nothing (analysers, whose search branches: tags at the end,
// a deleted letter inside a word, several tags or alternatives at the
// end, a loop of arcs that read nothing, a word that begins another, a
// letter that several arcs read, first, second or later, of one byte or
// two),
// words with characters the network does not know or bytes that are no
// character (a zero byte among them, last or not); every line as the
// words' conversion gives it, with every flag that changes the lines, and
// the words that only hold bytes and letters read one at a time all
// walked (those of analysers counted apart).
TEST_F(LookupDifferentialTest, WordsWalkedAsTextGiveTheLinesOfTheirConversion) {
  struct Case {
    const char *expression;
    std::vector<std::string> words;
    uint64_t walked;     // of the words
    uint64_t own_text;   // of the results
    uint64_t branching;  // of the words walked, over a copy whose search branches
  };
  const std::vector<Case> cases = {
      {"{cat} | {cats} | {dog}", {"cat", "cats", "ca", "dogs", "tac", "cat\xc3\xa9", "c\xc5", "\xe2\x82\xac"}, 5, 2, 0},
      {"{\xc5\xbc\xc3\xb3\xc5\x82w} | {z\xc3\xa1} | {ab}", {"\xc5\xbc\xc3\xb3\xc5\x82w", "z\xc3\xa1", "z\xc3", "\xc5\xbc\xc3\xb3", "ab", "\xc5\xbc" "ab"}, 5, 3, 0},
      {"[a:b c] | [\xc4\x85:a \xc5\x82:l] | [d:0 e]", {"bc", "al", "e", "ac"}, 4, 0, 4},
      {"[{cat} | {dog} | {\xc5\xbc\xc3\xb3\xc5\x82w}] \"+N\":0", {"cat", "dog", "\xc5\xbc\xc3\xb3\xc5\x82w", "ca", "cats", "tac", "c\xe2\x82\xact", "do\xc5", std::string("cat\0", 4),
        std::string("cat\0s", 5)},
       5, 0, 5},
      {"b a k [e | e:0 {ing}] | {bank}", {"bake", "baking", "bakeing", "bank", "bak", "bakin"}, 6, 2, 6},
      {"{run} [\"+V\":0 [\"+Inf\":0 | \"+Pres\":0] | \"+N\":0 \"+Sg\":0] | {runs} [\"+N\":0 \"+Pl\":0 | \"+V\":0 \"+3sg\":0]",
       {"run", "runs", "ru", "runss", "nur"}, 5, 0, 5},
      {"a [\"+X\":0]* b | {ab} | a x:0 c", {"ab", "ac", "a", "abb", "b"}, 5, 0, 5},
      {"[{cat} | {cats} | {cat} s:0 {s}] \"+Tag\":0 | c a:0 t", {"cat", "cats", "catss", "ct", "ca", "catsss"}, 6, 0, 6},
      {"[x:a b | y:a c | z:a b | q [x:a b | y:a c | z:a b]] \"+T\":0", {"ab", "ac", "qab", "qac", "a", "qa", "b", "qb"}, 8, 0, 8},
      {"[y:a c | q x:a b | r y:a b] \"+T\":0", {"ac", "qab", "rab", "ab", "qac"}, 5, 0, 5},
      {"[{ab\xc5\xbc\xc3\xb3w} | {ab} \xc5\xbc:0 \xc3\xb3 {w} | {abc\xc3\xb3}] \"+T\":0",
       {"ab\xc5\xbc\xc3\xb3w", "abc\xc3\xb3", "ab\xc5\xbc\xc3\xb3", "ab\xc5\xbc\xc3\xb3ww", "a\xc5\xbc", "abc\xc3\xb3\xc3\xb3"}, 6, 0, 6},
      {"[a:b c] | [\xc4\x85:a \xc5\x82:l] | [\xc3\xb3:\xc3\xa1 x]", {"bc", "al", "\xc3\xa1x", "b", "cb", "\xc4\x85\xc5\x82"}, 5, 0, 0},
      {"{ab} | %+Noun | [x \"+Verb\"]", {"ab", "+Noun", "x+Verb", "xa"}, 2, 1, 0},
      {"%0 | [a %%]", {"0", "a%", "%"}, 3, 2, 0},
  };
  for (const Case &c : cases) {
    NETWORK *net = compile_regex_string((std::string(c.expression) + " ;").c_str());
    ASSERT_NE(net, nullptr) << c.expression;
    std::string input;
    for (const std::string &word : c.words) input += word + "\n";
    for (const char *flags : {"", "x", "mb", "LxxL", "c"}) {
      SCOPED_TRACE(std::string(c.expression) + " ; flags " + flags);
      const Variant file = {"-a 1 (file)", LOOKUP_DEPTH_FIRST, flags, false, true};
      const LookupTextWalks before = lookup_text_walks();
      const uint64_t branching = lookup_narrow::branching_text_walks();
      bool ended = false;
      const std::string walked = Run({copy_fsm(net)}, file, input, &ended);
      ASSERT_FALSE(ended);
      const LookupTextWalks after = lookup_text_walks();
      lookup_walk_text(false);
      const std::string converted = Run({copy_fsm(net)}, file, input, &ended);
      lookup_walk_text(true);
      EXPECT_EQ(walked, converted);
      // The counts as given without flags (multicharacter symbols read
      // some bytes otherwise); analysers walked with every flag.
      if (flags[0] == 0) {
        EXPECT_EQ(after.words - before.words, c.walked);
        EXPECT_EQ(lookup_narrow::branching_text_walks() - branching, c.branching);
        EXPECT_EQ(after.own_text - before.own_text, c.own_text);
      }
      EXPECT_EQ(lookup_narrow::branching_text_walks() > branching, c.branching > 0);
      EXPECT_EQ(lookup_text_walks().words, after.words);  // none walked while off
    }
    free_network(net);
  }
}

// Words with a byte that no symbol begins and that is no character (0xff)
// leave the text entries as they are, over a list and an analyser, with
// symbols of one byte or of several: the entries made once for the copy,
// and once more where the conversion enters a new symbol into the parse
// table of symbols of several bytes (a stray byte 0x80, read as a Latin-1
// character), not into the table kept aside for characters of several
// bytes (a euro sign), however often each comes again; every line as the
// conversion gives it.
TEST_F(LookupDifferentialTest, BytesThatBeginNoSymbolLeaveTheTextEntriesAsTheyAre) {
  struct Case {
    const char *expression;
    std::vector<std::string> words;
    uint64_t makes;  // of the text entries, over 20 rounds of the words
  };
  const std::vector<Case> cases = {
      {"{cat} | {dog}", {"cat\xff", "cat", "\xff", "do\xffg", "dog", "ca"}, 1},
      {"[{cat} | {dog}] \"+N\":0", {"cat\xff", "cat", "\xff\xff", "dog"}, 1},
      {"{cat} | %+Noun", {"+Noun\xff", "cat", "c\xff" "at", "+Noun"}, 1},
      {"{cat} | {dog}", {"cat\xff", "c\xe2\x82\xact", "cat", "do\xffg", "\xe2\x82\xac"}, 1},
      {"{cat} | %+Noun", {"cat\xff", "c\x80", "cat", "\x80\xff", "+Noun"}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    NETWORK *net = compile_regex_string((std::string(c.expression) + " ;").c_str());
    ASSERT_NE(net, nullptr);
    std::string input;
    for (int round = 0; round < 20; round++)
      for (const std::string &word : c.words) input += word + "\n";
    const Variant file = {"-a 1 (file)", LOOKUP_DEPTH_FIRST, "", false, true};
    const uint64_t makes = lookup_narrow::text_entry_makes();
    bool ended = false;
    const std::string walked = Run({copy_fsm(net)}, file, input, &ended);
    ASSERT_FALSE(ended);
    EXPECT_EQ(lookup_narrow::text_entry_makes() - makes, c.makes);
    lookup_walk_text(false);
    const std::string converted = Run({copy_fsm(net)}, file, input, &ended);
    lookup_walk_text(true);
    EXPECT_EQ(walked, converted);
    free_network(net);
  }
}

// An analyser whose labels that read write what they read, its tags read
// nothing: the results of a word walked as text written as the word's
// text and the tags' (one tag or two, a word that goes on past a tag, a
// word that is a result of its own, letters of two bytes), the very lines
// of the word's conversion, with the flags that change them (no input
// copy, the tag separator, separators of several bytes, which the general
// writer writes) and with the general writer alone.
TEST_F(LookupDifferentialTest, TaggedWordsAreWrittenAsTheirTextAndTheirTags) {
  NETWORK *net = compile_regex_string(
      "[{cat} | {cats} | {do} | {dog} | {\xc5\xbc\xc3\xb3\xc5\x82w}] \"+Tag\":0 | {dog} \"+N\":0 \"+Pl\":0 | {cat} ;");
  ASSERT_NE(net, nullptr);
  const std::string input = "cat\ncats\nca\ndog\ndo\n\xc5\xbc\xc3\xb3\xc5\x82w\n\xc5\xbc\xc3\xb3\ncatz\ntac\n";
  struct Case {
    const char *flags;
    bool direct;     // lines written straight into the stream's buffer
    uint64_t tails;  // results written as the word's text and its tags
  };
  const Case cases[] = {{"", true, 4}, {"x", true, 4}, {"T|T", true, 4}, {"xT|T", true, 4},
                        {"L::L", true, 0}, {"T<>T", true, 0}, {"", false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("flags ") + c.flags + (c.direct ? "" : ", the general writer"));
    const Variant file = {"-a 1 (file)", LOOKUP_DEPTH_FIRST, c.flags, false, true};
    lookup_write_direct(c.direct);
    const uint64_t tails = lookup_narrow::branching_word_tails();
    bool ended = false;
    const std::string walked = Run({copy_fsm(net)}, file, input, &ended);
    ASSERT_FALSE(ended);
    EXPECT_EQ(lookup_narrow::branching_word_tails() - tails, c.tails);
    lookup_walk_text(false);
    const std::string converted = Run({copy_fsm(net)}, file, input, &ended);
    lookup_walk_text(true);
    lookup_write_direct(true);
    EXPECT_EQ(walked, converted);
  }
  free_network(net);
}

// Analysers read from their file and walked as text, against the search
// in place: the very lines in the very order. Tags after a word that read
// nothing, one or several deep, into classes whose arcs read nothing or
// read letters (a word that ends inside a class, or goes on past one), a
// final state among them, a loop of such arcs and a state that two runs
// of them enter, a letter read both by the word and by a tag. Results
// given at the end of the input without a branch point are counted.
TEST_F(LookupDifferentialTest, AnalysersWalkedAsTextGiveTheLinesOfTheSearchInPlace) {
  struct Case {
    const char *expression;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"[{cat} | {dog} | {cats}] \"+N\":0 [\"+Sg\":0 | \"+Pl\":s]", {"cat", "cats", "catss", "dog", "dogs", "do", "catz"}},
      {"[{cat} | {dog}] [\"+N\":0 \"+Sg\":0 | \"+N\":s \"+Pl\":0] | {cat} \"+V\":0 \"+Inf\":0", {"cat", "cats", "dog", "dogs", "ca"}},
      {"{ab} [\"+X\":0 \"+P\":0 | \"+Y\":0 \"+Q\":0 \"+R\":0 | \"+Z\":0 | \"+W\":0 \"+A\":0 \"+B\":0 \"+C\":0 \"+D\":0 | c]",
       {"ab", "abc"}},
      {"{walk} \"+V\":0 [\"+Inf\":0 \"+Act\":0 | \"+Past\":0 {ed}:0 | \"+Prog\":i \"+X\":n \"+Y\":g | \"+3sg\":s]",
       {"walk", "walks", "walked", "walki", "walking", "walkin", "walkings"}},
      {"[{bake}:{bak} | {bak}] \"+V\":0 [\"+Inf\":e | \"+Past\":{ed} | \"+Prog\":{ing} | \"+N\":0 \"+Sg\":0]",
       {"bak", "bake", "baked", "baking", "bakin", "bakes"}},
      {"{ab} (\"+X\":0 (\"+Y\":0 (\"+Z\":0))) | {ab} \"+W\":0 \"+V\":0", {"ab", "a", "abc"}},
      {"{ab} [\"+X\":0 | \"+Y\":0]* (\"+Z\":0 c)", {"ab", "abc", "abcc"}},
      {"{ab} [\"+X\":0 \"+P\":0 | \"+Y\":0 \"+P\":0 | \"+Q\":0] [\"+S\":0 | \"+T\":0]", {"ab", "abs"}},
      {"[{gaz} | {gazi} {ers}] [\"+V\":{ing} | \"+N\":0 | \"+P\":{ies}]", {"gaz", "gazing", "gaziers", "gazies", "gazi", "gazier"}},
      // A letter read by a longer word and by a tag (at once, or after a
      // tag that reads nothing), the symbol after it telling which goes on.
      {"[{walk} | {walker} | {walkie} | {walkers}] \"+V\":0 [\"+Inf\":0 | \"+Past\":e \"+Y\":d | \"+Prog\":i \"+X\":n \"+Z\":g]",
       {"walker", "walked", "walkie", "walking", "walkers", "walke", "walki", "walkerd", "walkinx", "walkerx"}},
      {"[{cat} | {catsup} | {cats}] [\"+N\":s \"+Pl\":0 | \"+N\":0 \"+Sg\":0] | {ab} [\"+N\":c d | 0] | {abcd}",
       {"catsup", "cats", "catsu", "catsx", "cat", "abcd", "abc", "ab", "abcdd"}},
      // A letter that a tag reads too, passed at a state of a few arcs
      // that may not branch: the word's letter, or the tag.
      {"{pq} [[{ab} | {ac} | {ad}] {e} | [x \"+T\":b | x c | x \"+U\":d] {e}] | z \"+Q\":0",
       {"pqabe", "pqace", "pqxbe", "pqxce", "pqxde", "pqxe", "pqabd"}},
      // A word that ends at a final state whose arcs that read nothing
      // lead to final states without arcs (a chain, one arc, a plain
      // state), or on into states with arcs; a tag that reads a letter.
      {"{ab} (\"+X\":0) | {abd} | {ef} (\"+W\":0) | {gh} \"+Q\":0 | {gh} \"+N\":0 [\"+Sg\":0 | \"+Pl\":0] | {ij} [0 | \"+V\":0 \"+I\":0] | "
       "{kl} [\"+X\":0 | \"+Y\":0] | {k} \"+T\":s",
       {"ab", "abd", "ef", "gh", "ij", "kl", "ks", "a", "e"}},
      // States whose arcs that read nothing lead to final states without
      // arcs through up to eight states of one such arc, beside an arc
      // that reads: plain, the results given at the end at once, in the
      // order of the arcs, for a word walked as text or converted (<q>);
      // nine such states, or a final one among them, are not so passed.
      {"[{ab} | \"<q>\"] [\"+A\":0 | \"+B\":0 \"+C\":0 | \"+D\":0 \"+E\":0 \"+F\":0 \"+G\":0 \"+H\":0 \"+I\":0 "
       "\"+J\":0 \"+K\":0 \"+L\":0 | z] | {cd} [\"+D\":0 \"+E\":0 \"+F\":0 \"+G\":0 \"+H\":0 \"+I\":0 \"+J\":0 \"+K\":0 "
       "\"+L\":0 \"+M\":0 | z] | {ef} [\"+H\":0 (\"+I\":0) | \"+J\":0 \"+K\":0 | z]",
       {"ab", "abz", "aby", "<q>", "<q>z", "<q>y", "cd", "cdz", "ef", "efz", "e"}},
      // Words converted to their ids (a symbol of several characters),
      // their first steps as the words walked as text take them: a letter
      // read by two labels, the one of them the state has; a letter read
      // on two arcs of the start state.
      {"[k:c b:a \"<q>\" t | e d:a \"<q>\" t | x g:c | m:d o \"<q>\" | y n:d | s:f \"<q>\" | r:f \"<q>\" u] \"+N\":0",
       {"ca<q>t", "ea<q>t", "do<q>", "ca<q>", "xc", "yd", "c<q>t", "d<q>", "f<q>", "f<q>u", "e<q>"}},
      // A run of arcs that read nothing longer than a walk takes in a row
      // (sixteen) before a letter, for a word converted or walked as text.
      {"[{ab} | \"<q>\"] \"+A\":0 \"+B\":0 \"+C\":0 \"+D\":0 \"+E\":0 \"+F\":0 \"+G\":0 \"+H\":0 \"+I\":0 \"+J\":0 "
       "\"+K\":0 \"+L\":0 \"+M\":0 \"+N\":0 \"+O\":0 \"+P\":0 \"+Q\":0 d | \"+Z\":z",
       {"<q>d", "abd", "<q>", "<q>dd", "z"}},
  };
  const uint64_t given = lookup_narrow::branching_ends_given();
  for (const Case &c : cases) {
    NETWORK *net = compile_regex_string((std::string(c.expression) + " ;").c_str());
    ASSERT_NE(net, nullptr) << c.expression;
    std::string input;
    for (const std::string &word : c.words) input += word + "\n";
    for (const char *flags : {"", "x"}) {
      SCOPED_TRACE(std::string(c.expression) + " ; flags " + flags);
      bool ended = false;
      const std::string walked = Run({copy_fsm(net)}, {"-a 1 (file)", LOOKUP_DEPTH_FIRST, flags, false, true}, input, &ended);
      ASSERT_FALSE(ended);
      const std::string in_place = Run({copy_fsm(net)}, {"-a 1 (in place)", LOOKUP_DEPTH_FIRST, flags, true}, input, &ended);
      EXPECT_EQ(walked, in_place);
    }
    free_network(net);
  }
  EXPECT_GT(lookup_narrow::branching_ends_given(), given);
}

// Analysers walked as text where a state that may branch leaves one way
// on: a letter read by a word and by a tag at a state of more arcs than
// one compare holds (the letter's arcs sixteen or more apart), the symbol
// after it telling which goes on; and a word that goes on past a state
// whose one arc reads nothing into a state without arcs (a chain, a hop,
// a final state's arc, in the first two steps or later). The lines are
// those of the search in place; the words handed over to the search
// before the end of the input are counted.
TEST_F(LookupDifferentialTest, AnalysersWalkOnWhereTheNextSymbolLeavesOneWay) {
  auto tags = [](int count) {  // a run of tags that read nothing
    std::string run;
    for (int k = 0; k < count; k++) run += " \"+T" + std::to_string(k) + "\":0";
    return run;
  };
  std::string letters;  // words of "cat" and a letter, but s
  for (char c = 'a'; c <= 'y'; c++)
    if (c != 's') letters += std::string(" | {cat") + c + "}";
  struct Case {
    std::string expression;
    std::vector<std::string> words;
    uint64_t mid_word;  // words handed over to the search before the end of the input
  };
  const std::vector<Case> cases = {
      {"[{cat}" + letters + " | {catsup}] [\"+N\":s \"+Pl\":0 | \"+N\":0 \"+Sg\":0]",
       {"catsup", "catsx", "catsupx", "cats", "cat", "catb", "catbs", "catss"}, 0},
      {"[{cat}" + letters + " | {catsup} | {catsu} \"+X\":0] [\"+N\":s \"+Pl\":0 | \"+N\":0 \"+Sg\":0]",
       {"catsup", "catsu", "catsx", "cats"}, 0},
      {"{abc} \"+X\":0 | {abd}", {"abc", "abcd", "abce", "abd", "abdc"}, 0},
      {"{ab} | {ab} \"+X\":0 | {abd}", {"ab", "abc", "abd", "abcd"}, 0},
      {"a \"+X\":0 | {bc}", {"a", "ab", "abc", "bc"}, 0},
      {"[{abc} | {xyz} | {abcdefgh}] \"+N\":0 \"+Sg\":0", {"abcd", "abcx", "xyzz", "abcdefgh"}, 0},
      // A letter read by a word and by a tag that neither goes on with
      // (the word not there, no search set up), or a tag that reads
      // nothing before it does.
      {"{ab} [c d | \"+T\":c e | \"+U\":0 c f]", {"abcd", "abce", "abcf", "abcc", "abcdc", "abc"}, 0},
      // Suffix letters after tags: the one arc that reads nothing and may
      // go on is taken (stems that are prefixes of others, tags that read
      // a suffix's first letter), the search set up only where two ways
      // may go on (lauft: +Ind and +Sbjv; laufe: a stem and a suffix).
      {"[{haus} | {laufe}] \"+N\":0 [\"+Sg\":0 | \"+Pl\":e 0:n] [\"+Nom\":0 | \"+Gen\":s] | "
       "{lauf} \"+V\":0 [\"+Ind\":0 | \"+Sbjv\":0] \"+Pres\":0 [\"+1\":e | \"+3\":t]",
       {"haus", "hauss", "hausen", "hausens", "hause", "hausx", "laufes", "laufens", "lauft", "laufe", "laufx"}, 2},
      // Not into arcs that read nothing in a loop.
      {"{ab} \"+X\":0* c | {ab} \"+Y\":0 \"+X\":0* d", {"abc", "abd", "ab", "abx"}, 2},
      // Runs of arcs that read nothing before a letter, where a tag reads
      // a letter: taken one by one (one writing nothing), in a chain of
      // one-arc states and through a state of several arcs; a run longer
      // than a walk takes in a row (sixteen) is handed over to the search.
      {"{ab} \"+A\":0 0:0 \"+B\":0 \"+C\":0 c | {ab} x | \"+Z\":z", {"abc", "abx", "ab", "abcc", "abcx", "z"}, 0},
      {"{ab} [\"+A\":0 | \"+B\":0 d] [\"+C\":0 c | e] | \"+Z\":z", {"abc", "abe", "abd", "abdc", "ab"}, 0},
      {"[{ab} " + tags(16) + " c | {ab} " + tags(17) + " d | \"+Z\":z] \"+Y\":0", {"abc", "abd", "ab", "abcd"}, 1},
      // A letter read by a word and by a tag that both go on, where the
      // arcs that read nothing go nowhere: each way walked on in the
      // order of the arcs, handed over to the search only where it
      // branches again.
      {"[{cat} | {cats} | {catsup}] [\"+N\":s \"+Pl\":0 | \"+N\":0 \"+Sg\":0]", {"cats", "catsup", "catss", "cat"}, 0},
      {"[{xab} | {xa} \"+X\":b] [{cd} | c \"+Y\":d] | q \"+Q\":0", {"xabcd", "xabc", "xab", "xabce", "q"}, 2},
      // Ways along arcs that read nothing too: the symbol read again.
      {"{xab} [c d | \"+X\":0 c d | \"+Y\":0 c] | \"+Z\":z", {"xabcd", "xabc", "xabcc", "xab", "z"}, 0},
  };
  // The counts are those of the search's way alone: the ways of tags
  // settle most of these states otherwise.
  lookup_set_tag_ways(false);
  for (const Case &c : cases) {
    uint64_t walks = 0, mid_word = 0;
    ExpectTextWalkAsInPlace(c.expression, c.words, [&](bool after) {
      if (after) {
        EXPECT_EQ(lookup_narrow::branching_text_walks() - walks, c.words.size());
        EXPECT_EQ(lookup_narrow::branching_mid_word_searches() - mid_word, c.mid_word);
      }
      walks = lookup_narrow::branching_text_walks();
      mid_word = lookup_narrow::branching_mid_word_searches();
    });
  }
  lookup_set_tag_ways(true);
  for (const Case &c : cases) ExpectTextWalkAsInPlace(c.expression, c.words, [](bool) {});
}

// Analysers walked as text whose words enter the same state of tags, or
// hand the same state over to the search, with the same symbols left,
// again and again: the results from there given again without a walk or
// a search, after the walk's output of each word (stems of their own
// before a suffix's tags, the tags read through a state that may branch,
// a word not found after its tags), never for other symbols left (a
// longer suffix, one of the same length, none) nor from another state;
// the lines are those of the search in place, and the results given
// again are counted.
TEST_F(LookupDifferentialTest, AnalysersGiveAgainTheResultsFromAStateOfTagsThatAWordReached) {
  const char *const suffixes =
      "\"+V\":0 [\"+Ind\":0 | \"+Sbjv\":0] \"+Pres\":0 [\"+1\":e | \"+3\":t | \"+2\":{st}] | "
      "\"+A\":0 [\"+Pos\":0 | \"+Cmp\":{er}] [\"+St\":0 | \"+Wk\":0] [\"+Masc\":e | \"+Fem\":{en}]";
  struct Case {
    std::string expression;
    std::vector<std::string> words;
    uint64_t given_again;  // results given without a search
  };
  const std::vector<Case> cases = {
      {std::string("[{lauf} | {hol} | {kauf} | {kaufe}] [") + suffixes + "]",
       {"lauft", "holt", "kauft", "laufe", "hole", "laufst", "holst", "lauft", "kaufe", "kaufet", "laufen", "holeren",
        "laufen", "laufx", "hol", "laufere", "holere", "laufe"},
       26},
      // A stem that ends where another goes on: each way walked on from
      // the stem's state, the other's letters left to read.
      {std::string("[{ab} | {abe}] [") + suffixes + "]", {"abe", "abe", "abet", "abet", "abee", "abeee"}, 10},
      // Stems of one class each: the first arc that reads nothing taken
      // by the walk, into the class's first state of tags.
      {"[{lauf} | {hol}] \"+V\":0 [\"+Ind\":0 | \"+Sbjv\":0] \"+Pres\":0 [\"+1\":e | \"+3\":t] | "
       "[{kalt} | {warm}] \"+A\":0 [\"+Pos\":0 | \"+Cmp\":{er}] [\"+Masc\":e | \"+Fem\":{en}]",
       {"lauft", "holt", "laufe", "hole", "holt", "kaltere", "warmere", "kalterem", "warmerem", "kalteren", "warme",
        "kalt", "warmen", "kalte"},
       8},
      // A letter read by a word and by a tag, both ways walked on: the
      // results of the state of tags that the first enters are not kept
      // (the second's would be kept with them), those of a word that
      // enters it alone are.
      {"[{abc} \"+A\":0 | {ab} \"+B\":c | {xc} \"+A\":0] {de}", {"abcde", "xcde", "abcde", "xcde"}, 1},
  };
  lookup_set_tag_ways(false);  // the tags' ways give these results otherwise
  for (const Case &c : cases) {
    uint64_t given = 0;
    ExpectTextWalkAsInPlace(c.expression, c.words, [&](bool after) {
      if (after) {
        EXPECT_EQ(lookup_narrow::kept_results_given() - given, c.given_again);
      }
      given = lookup_narrow::kept_results_given();
    });
  }
  lookup_set_tag_ways(true);
}

// Analysers walked as text whose stems reach states where tag arcs and a
// letter's arc leave, the tags' ways listed once per state they lead to:
// where no way reads the rest of the word, the letter's arc is taken;
// where one does, the rest is given from there by the letters' arcs and
// the ways looked up, in the order of the search (tags before and after
// a letter's arc, tags that read a letter or read one letter as another,
// stems that are prefixes of others, a final state of tags with tags
// after it, a character of two bytes), and the search is set up where a
// tag leads to a state whose ways are not listed (a loop, too many ways,
// too long a way). A word met again whose stem's letters read on is
// given the results kept from its state.
// The lines are those of the search in place; the words whose rest was
// given so are counted.
TEST_F(LookupDifferentialTest, AnalysersGiveTheRestOfAWordByTheWaysOfItsTags) {
  const std::string suffixes =
      "\"+V\":0 [\"+Ind\":0 | \"+Sbjv\":0] \"+Pres\":0 [\"+1\":e | \"+3\":t | \"+2\":{st}] | \"+V\":e \"+Inf\":n | "
      "\"+A\":0 [\"+Pos\":0 | \"+Cmp\":{er}] [\"+St\":0 | \"+Wk\":0] [\"+Masc\":e | \"+Fem\":{en}]";
  std::string many;  // eight tags of two ways each: 256 ways
  for (int k = 0; k < 8; k++) many += " [\"+P" + std::to_string(k) + "\":0 | \"+Q" + std::to_string(k) + "\":0]";
  struct Case {
    std::string expression;
    std::vector<std::string> words;
    uint64_t given;  // words whose rest the tags' ways gave
  };
  const std::vector<Case> cases = {
      {"[{lauf} | {laufe} | {laufen} | {kauf} | {kaufer}] [" + suffixes + "]",
       {"laufe", "laufen", "laufene", "laufenen", "lauft", "laufest", "kaufere", "kauferen", "kaufer", "kaufx",
        "laufexyz", "kauferst", "kauferer", "laufene", "laufest"},
       9},  // the last two given again from the results kept
      // Tags on either side of a letter's arc in the copy's order (the
      // first two steps are the tables', so stems are longer; a tag that
      // reads z keeps the labels that read from all writing what they
      // read, whose walk is another).
      {"{xab} [\"+A\":0 c | \"+Z\":c] | {xabc} [\"+B\":0 | \"+Y\":0 d]", {"xabc", "xabcd", "xab", "xabcc"}, 2},
      {"{xab} \"+A\":0 [c | {cd}] | {xabc} \"+B\":0 d | {xabcd} | \"+Z\":z", {"xabc", "xabcd", "xabcde"}, 2},
      // A final state of tags with tags after it: its result first.
      {"{xab} [\"+N\":0 s (\"+Gen\":0 (\"+X\":0)) | c] | \"+Z\":z", {"xabs", "xabc", "xabsc"}, 1},
      // Characters of two bytes in the stem and in the rest.
      {"[{xé} | {xéa}] [\"+N\":0 [\"+Sg\":0 | \"+Pl\":{né}]] | {xaé} \"+A\":é", {"xéné", "xéané", "xéa", "xaéé", "xaé"}, 2},
      // A state whose ways are not listed: the search from there.
      {"{xab} \"+A\":0 c | {xabc} \"+B\":0* d | \"+Z\":z", {"xabc", "xabcd", "xabcdd"}, 1},
      {"{xab} \"+X\":0* c | {xabc} \"+A\":0 d", {"xabc", "xabcd", "xabd"}, 0},
      {"{xab} [" + many + " c | \"+A\":0 d]", {"xabc", "xabd", "xabcd"}, 0},
      {"{xab} [\"+L\":0 {cdefghijklmnop} | \"+A\":0 c]", {"xabc", "xabcdefghijklmnop", "xabcd"}, 0},
      // A letter read as another: a tag's arc.
      {"{xab} [\"+A\":0 c | c:C d]", {"xabc", "xabCd", "xabC", "xabcd"}, 2},
  };
  for (const Case &c : cases) {
    uint64_t given = 0;
    ExpectTextWalkAsInPlace(c.expression, c.words, [&](bool after) {
      if (after) {
        EXPECT_EQ(lookup_narrow::tag_rests_given() - given, c.given);
      }
      given = lookup_narrow::tag_rests_given();
    });
  }
}

// An analyser one of whose symbols has an id past 2^16, so that its copy
// read from the file finds a symbol's label indices by a search of its
// keys, not in a table: words converted to their ids (a symbol of several
// characters), all of whose symbols labels read or not (a letter the
// network does not know, or one it knows but not there), give the lines
// of the search in place.
// Random analysers walked as text, with the tags' ways and without them:
// stems of a few letters (one read as another now and then) in classes,
// each class followed by runs of tags that write nothing, a letter or
// two, or a letter's loop, some of them optional, with letters after them
// or not. The words are the lower strings of stems and suffixes of a
// class, of two classes, or with a letter more or less, each looked up
// twice (the second time from the results kept). The lines are those of
// the search in place.
TEST_F(LookupDifferentialTest, RandomAnalysersWalkedAsTextGiveTheLinesOfTheSearchInPlace) {
  std::mt19937 random(9103);
  auto pick = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  const std::string letters = "abcd";
  auto letters_of = [&](uint32_t most) {
    std::string out;
    for (uint32_t k = 0, n = 1 + pick(most); k < n; k++) out += letters[pick(4)];
    return out;
  };
  // A part of the expression and one of the lower strings it reads.
  struct Part {
    std::string text, lower;
  };
  auto stem = [&]() {
    Part part;
    for (char c : letters_of(4)) {
      const bool other = pick(8) == 0;
      part.text += (part.text.empty() ? "" : " ") + std::string(1, c) + (other ? ":B" : "");
      part.lower += other ? 'B' : c;
    }
    return Part{"[" + part.text + "]", part.lower};
  };
  auto written = [&]() -> Part {
    const char letter = letters[pick(4)];
    switch (pick(5)) {
      case 0: case 1: return {"0", ""};
      case 2: return {std::string(1, letter), std::string(1, letter)};
      case 3: { const std::string two = letters_of(2); return {"{" + two + "}", two}; }
      default: return {std::string(1, letter) + "*", std::string(pick(3), letter)};
    }
  };
  auto tags = [&]() {
    Part part;
    for (uint32_t k = 0, n = 1 + pick(3); k < n; k++) {
      const Part w = written();
      const std::string tag = "\"+T" + std::to_string(pick(6)) + "\":" + w.text;
      const bool optional = pick(6) == 0;
      part.text += (part.text.empty() ? "" : " ") + (optional ? "(" + tag + ")" : tag);
      if (!optional || pick(2) == 0) part.lower += w.lower;
    }
    if (pick(4) == 0) {
      const std::string after = letters_of(2);
      part.text += " {" + after + "}";
      part.lower += after;
    }
    return Part{"[" + part.text + "]", part.lower};
  };
  for (int c = 0; c < 300; c++) {
    std::string expression;
    std::vector<std::vector<std::string>> stems, suffixes;  // the lower strings of each class
    for (uint32_t k = 0, classes = 1 + pick(3); k < classes; k++) {
      std::string words, ends;
      stems.emplace_back();
      suffixes.emplace_back();
      for (uint32_t i = 0, n = 1 + pick(4); i < n; i++) {
        const Part p = stem();
        words += (i == 0 ? "" : " | ") + p.text;
        stems.back().push_back(p.lower);
      }
      for (uint32_t i = 0, n = 1 + pick(4); i < n; i++) {
        const Part p = tags();
        ends += (i == 0 ? "" : " | ") + p.text;
        suffixes.back().push_back(p.lower);
      }
      expression += (k == 0 ? "" : " | ") + ("[" + words + "] [" + ends + "]");
    }
    std::vector<std::string> queries;
    auto any = [&](const std::vector<std::string> &strings) { return strings[pick(static_cast<uint32_t>(strings.size()))]; };
    for (int q = 0; q < 16; q++) {
      const uint32_t k = pick(static_cast<uint32_t>(stems.size()));
      std::string word = any(stems[k]) + any(suffixes[pick(4) == 0 ? pick(static_cast<uint32_t>(stems.size())) : k]);
      if (pick(4) == 0) word += letters[pick(4)];
      if (pick(6) == 0 && word.size() > 1) word.pop_back();
      queries.push_back(word);
    }
    queries.insert(queries.end(), queries.begin(), queries.end());
    for (bool ways : {true, false}) {
      lookup_set_tag_ways(ways);
      ExpectTextWalkAsInPlace(expression, queries, [](bool) {});
    }
    lookup_set_tag_ways(true);
    if (HasFailure()) break;
  }
}

TEST_F(LookupDifferentialTest, AnalysersOfSymbolsPast2To16GiveTheLinesOfTheSearchInPlace) {
  uint32_t id = 0;
  for (int i = 0; LABEL_MAP->count <= (1u << 16); i++)
    ASSERT_EQ(intern_thin_symbol(&id, ("<s" + std::to_string(i) + ">").c_str()), 0);
  NETWORK *net = compile_regex_string("[{ab} | \"<hi>\" | a \"<hi>\"] [\"+A\":0 | \"+B\":0 \"+C\":0 | z] ;");
  ASSERT_NE(net, nullptr);
  ASSERT_EQ(intern_thin_symbol(&id, "<hi>"), 0);
  ASSERT_GT(id, 1u << 16);
  const std::string input = "<hi>\n<hi>z\na<hi>\na<hi>z\nab<hi>\n<hi>\xc3\xa9\n\xc3\xa9<hi>\nz<hi>\nab\n";
  bool ended = false;
  const std::string walked = Run({copy_fsm(net)}, {"-a 1 (file)", LOOKUP_DEPTH_FIRST, "", false, true}, input, &ended);
  ASSERT_FALSE(ended);
  const std::string in_place = Run({copy_fsm(net)}, {"-a 1 (in place)", LOOKUP_DEPTH_FIRST, "", true}, input, &ended);
  EXPECT_EQ(walked, in_place);
  EXPECT_NE(walked.find("<hi>+B+C"), std::string::npos) << walked;  // the words converted are found
  free_network(net);
}

// Networks built arc by arc, with EPSILON arcs and cycles of arcs that
// read nothing on the input side, which the compilers never leave:
// vectorizing (v) must not change what the search finds, however the
// states of such a cycle lie.
TEST_F(LookupDifferentialTest, NetworksWithCyclesThatReadNothingGiveTheResultsOfApplyUp) {
  std::mt19937 random(7707);
  const int cases = lookup_cases::CaseCount(300);
  int failures = 0;
  for (int c = 0; c < cases && failures < 20; c++) {
    lookup_cases::DrawnCase drawn;
    lookup_cases::DrawArcCase(random, c, &drawn);
    failures += EveryVariantGivesApplyUp(drawn, "arcs ");
    free_network(drawn.net);
  }
  printf("read straight with branches: %d of %d drawn\n", read_branching, cases);
  EXPECT_GT(read_branching, cases / 20);
}

// Cascades of two networks with OTHER on either side of their pairs (and
// flag diacritics in the first in every other case) against apply up of
// their composition: OTHER that the first writes reaches the second as
// OTHER, in every algorithm and both depth-first searches. Where the first
// network has flags or a cycle that reads nothing (which lookup goes round
// once, the composition as often as the second network allows), the
// library's cascade apply engine (-a 4) is the reference instead.
TEST_F(LookupDifferentialTest, CascadesWithOtherGiveTheResultsOfTheComposition) {
  const Variant variants[] = {{"-a 1", LOOKUP_DEPTH_FIRST, ""},
                              {"-a 1 (in place)", LOOKUP_DEPTH_FIRST, "", true},
                              {"-a 1 (v1)", LOOKUP_DEPTH_FIRST, "v1"},
                              {"-a 2", LOOKUP_BREADTH_FIRST, ""},
                              {"-a 2 (v1)", LOOKUP_BREADTH_FIRST, "v1"},
                              {"-a 4", LOOKUP_COMPOSE_APPLY, ""}};
  std::mt19937 random(6901);
  const int cases = lookup_cases::CaseCount(400);
  // Every case runs; the first 20 disagreements are reported in full.
  int failures = 0, with_other = 0, composed = 0, losing = 0;
  std::map<std::string, int> disagreements;
  for (int c = 0; c < cases; c++) {
    lookup_cases::DrawnCase drawn;
    NETWORK *second = nullptr;
    std::set<std::string> second_knows;
    bool by_composition = false;
    if (!lookup_cases::DrawCascade(random, c, compile_regex_string, &drawn, &second, &second_knows, &by_composition)) {
      ADD_FAILURE() << "does not compile: " << drawn.expression;
      free_network(drawn.net);
      free_network(second);
      continue;
    }
    with_other += drawn.expression.find('?') != std::string::npos;
    composed += by_composition;
    const std::string input = lookup_cases::Input(drawn);
    if (!by_composition) {
      bool ended = false;
      const std::string output = Run({copy_fsm(drawn.net), copy_fsm(second)}, variants[5], input, &ended);
      ASSERT_FALSE(ended) << drawn.expression;
      std::map<std::string, Results> reference = lookup_cases::ParseOutput(output);
      for (const std::string &word : drawn.words) drawn.expected[word] = reference[word];
    }
    bool lost = false;
    for (const Variant &variant : variants) {
      if (!by_composition && variant.algorithm == LOOKUP_COMPOSE_APPLY) continue;
      bool ended = false;
      const std::string output = Run({copy_fsm(drawn.net), copy_fsm(second)}, variant, input, &ended);
      SCOPED_TRACE("regex " + drawn.expression + " ; " + variant.name);
      std::string difference;
      if (ended)
        difference = "the run ended";
      else if (by_composition)
        difference = lookup_cases::FirstCascadeDifference(drawn, output, "lookup", second_knows);
      else
        difference = lookup_cases::FirstDifference(drawn, output, "lookup");
      if (difference.empty()) continue;
      if (failures++ < 20) ADD_FAILURE() << difference;
      disagreements[variant.name]++;
      lost = true;
    }
    losing += lost;
    free_network(drawn.net);
    free_network(second);
  }
  printf("lookup cascades: %d drawn (%d with OTHER, %d against the composition, the others against -a 4), %d with "
         "a disagreement",
         cases, with_other, composed, losing);
  for (const auto &[name, count] : disagreements) printf(", %s: %d", name.c_str(), count);
  printf("\n");
  EXPECT_EQ(losing, 0);
}

// A result function that looks a word up while the search that gave the
// result is under way (the engine's result hook may start a search): the
// results kept in the order given, and after each result of the word
// looked up first, the inner word looked up, walked as text or converted.
struct Nesting {
  std::string inner;  // empty: nothing looked up from a result
  bool inner_as_text = false;
  bool under_way = false;  // the inner word's lookup
  std::vector<lookup_cases::ResultIds> results;
};
Nesting nesting;

// The word looked up by the depth-first driver, walked as text (over a
// copy read straight from its file) or converted first.
void LookUpWord(const std::string &word, bool as_text) {
  if (as_text) {
    EXPECT_TRUE(lookup_text_and_write_result_quarrin(word.c_str(), word.size())) << word;
    return;
  }
  ASSERT_EQ(convert_string_to_id_seq(word.c_str(), LOOKUP_ID_SEQUENCE), 0) << word;
  lookup_input_and_write_result_quarrin();
}

void CollectAndLookUpAgain(LOOKUP_ID *ids) {
  lookup_cases::ResultIds result;
  for (; *ids != LOOKUP_ID_END; ids++) result.push_back(*ids);
  nesting.results.push_back(result);
  lookup_note_result();
  if (nesting.under_way || nesting.inner.empty()) return;
  // The outer search's input and output, which the inner word's ids
  // overwrite, and its finding, which that lookup starts again.
  const std::vector<LOOKUP_ID> kept(LOOKUP_ID_SEQUENCE, LOOKUP_ID_SEQUENCE + LOOKUP_ID_SEQUENCE_SIZE);
  NETWORK *const found = LOOKUP_RESULT;
  nesting.under_way = true;
  LookUpWord(nesting.inner, nesting.inner_as_text);
  nesting.under_way = false;
  std::copy(kept.begin(), kept.end(), LOOKUP_ID_SEQUENCE);
  LOOKUP_RESULT = found;
}

// An analyser read straight from its file (or the standard way), whose
// result function looks a word up from each result: every result of the
// outer word in the order of the network read the standard way, each
// followed by all the inner word's, whether either word is walked as text
// or converted (a search going on from a walk, or from the start, while
// another is under way: each on a path of its own). The outer and inner
// searches branch past their first result (tags deeper than the ends given
// without a branch point, a loop of tags, labels that write other than
// they read).
TEST_F(LookupDifferentialTest, ASearchStartedByAResultFunctionLeavesTheOneUnderWayWhole) {
  struct Case {
    const char *expression;
    const char *outer;
    const char *inner;
  };
  const Case cases[] = {
      {"{ab} [\"+X\":0 \"+P\":0 | \"+Y\":0 \"+Q\":0 \"+R\":0 | \"+Z\":0 | \"+W\":0 \"+A\":0 \"+B\":0 \"+C\":0 \"+D\":0 | c]",
       "ab", "ab"},
      {"{ab} [\"+X\":0 \"+P\":0 | \"+Y\":0 \"+Q\":0 \"+R\":0 | \"+W\":0 \"+A\":0 \"+B\":0 \"+C\":0 \"+D\":0 | c] | {abc} \"+V\":0",
       "ab", "abc"},
      {"{ab} [\"+X\":0 | \"+Y\":0]* [\"+Z\":0 c | \"+V\":0 \"+W\":0 c]", "abc", "abc"},
      {"[{bake}:{bak} | {bak}] \"+V\":0 [\"+Inf\":e | \"+Past\":{ed} | \"+N\":0 \"+Sg\":0 \"+X\":0 \"+Y\":0]", "bak",
       "bake"},
  };
  auto with_network = [this](NETWORK *net, bool straight, const std::function<void()> &run) {
    const char *argv[] = {"lookup", "-flags", ""};
    set_lookup_flags(3, const_cast<char **>(argv));
    ReadFromFile(net, 1u << 24, 1u << 15, 1u << 16, straight);
    ASSERT_TRUE(LEXNETS != nullptr && LEXNETS->len == 1);
    EXPECT_EQ(network_stateless_p(LEXNETS->nets[0]), straight);
    LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
    LOOKUP_OUTPUT_FILE = tmpfile();
    lookup_prepare_networks();
    LOOKUP_print_result_fn = CollectAndLookUpAgain;
    run();
    fclose(LOOKUP_OUTPUT_FILE);
    LOOKUP_OUTPUT_FILE = nullptr;
    lookup_release_all();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    NETWORK *net = compile_regex_string((std::string(c.expression) + " ;").c_str());
    ASSERT_NE(net, nullptr);
    // Each word alone, read the standard way: the expected results.
    std::vector<lookup_cases::ResultIds> outer, inner;
    nesting = {};
    with_network(copy_fsm(net), false, [&] {
      LookUpWord(c.outer, false);
      outer.swap(nesting.results);
      LookUpWord(c.inner, false);
      inner.swap(nesting.results);
    });
    ASSERT_GE(outer.size(), 2u);
    ASSERT_GE(inner.size(), 2u);
    std::vector<lookup_cases::ResultIds> expected;
    for (const lookup_cases::ResultIds &result : outer) {
      expected.push_back(result);
      expected.insert(expected.end(), inner.begin(), inner.end());
    }
    with_network(copy_fsm(net), true, [&] {
      for (const bool outer_as_text : {true, false}) {
        for (const bool inner_as_text : {true, false}) {
          SCOPED_TRACE(std::string(outer_as_text ? "outer walked" : "outer converted") +
                       (inner_as_text ? ", inner walked" : ", inner converted"));
          nesting = {c.inner, inner_as_text, false, {}};
          LookUpWord(c.outer, outer_as_text);
          EXPECT_EQ(nesting.results, expected);
        }
      }
    });
    nesting = {};
    free_network(net);
  }
}

}  // namespace
