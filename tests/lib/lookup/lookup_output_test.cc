// The lookup program's result lines written straight into the output
// stream's buffer against the general writer's (text built in the output
// buffer, written in pieces): byte for byte the same lines for analysers
// with tags, long tags and words, symbols of special characters, outputs
// that write nothing, letters of two bytes in UTF-8, transducers and
// OTHER, through every algorithm, the flags that change how a line is
// written and streams whose buffers leave little room or none, or are
// written out in blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "compilers/regex_input.h"
#include "tests/lib/lookup/lookup_engine_steps.h"
#include "tests/lib/lookup/lookup_run_fixture.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"
#include "tools/lookup/lookup_main.h"

namespace {

// How the output stream buffers what is written to it: in memory, in a
// buffer of a few lines, by lines, in blocks of some lines (written out
// before a line that may not fit), not at all.
enum class Stream { kMemory, kSmallBuffer, kLines, kBlocks, kUnbuffered };

struct Route {
  const char *name;
  int algorithm;
  const char *flags;  // added to the flags of the case
  bool from_file;     // the network saved and read as a lexicon file (straight into the packed form)
};

class LookupOutputTest : public lookup_cases::LookupRunTest {
 protected:
  // The program's output for the words of input over a copy of net.
  static std::string Run(NETWORK *net, const Route &route, const std::string &flags, Stream stream,
                         const std::string &input) {
    const std::string text = flags + route.flags;
    const char *argv[] = {"lookup", "-flags", text.c_str()};
    set_lookup_flags(3, const_cast<char **>(argv));
    if (route.from_file) {
      const std::string path = lookup_cases::SavedToTempFile(copy_fsm(net), "lookup_output");
      LOOKUP_READ_NARROW = true;
      read_lexicon_file(path.c_str());
      LOOKUP_READ_NARROW = false;
      unlink(path.c_str());
    } else {
      LEXNETS = make_nv(1);
      STRATEGIES = make_nvv();
      STRATEGIES->len = 1;
      STRATEGIES->nvs[0] = make_nv(1);
      LEXNETS->nets[0] = STRATEGIES->nvs[0]->nets[0] = copy_fsm(net);
    }
    LOOKUP_ALGORITHM = route.algorithm;
    char *memory = nullptr;
    size_t size = 0;
    std::vector<char> buffer(stream == Stream::kBlocks ? 256 : 97);
    LOOKUP_OUTPUT_FILE = stream == Stream::kMemory ? open_memstream(&memory, &size) : tmpfile();
    if (stream == Stream::kSmallBuffer || stream == Stream::kBlocks)
      setvbuf(LOOKUP_OUTPUT_FILE, buffer.data(), _IOFBF, buffer.size());
    if (stream == Stream::kLines) setvbuf(LOOKUP_OUTPUT_FILE, nullptr, _IOLBF, 0);
    if (stream == Stream::kUnbuffered) setvbuf(LOOKUP_OUTPUT_FILE, nullptr, _IONBF, 0);
    LOOKUP_INPUT_FILE = fmemopen(const_cast<char *>(input.data()), input.size(), "r");
    try {
      lookup_prepare_networks();
      init_strats_contr();
      lookup_input_lines();
    } catch (const lookup_cases::RunEnded &) {
      ADD_FAILURE() << "the run ended";
    }
    fclose(LOOKUP_INPUT_FILE);
    LOOKUP_INPUT_FILE = nullptr;
    std::string output;
    if (stream == Stream::kMemory) {
      fclose(LOOKUP_OUTPUT_FILE);
      output.assign(memory, size);
      free(memory);
    } else {
      fflush(LOOKUP_OUTPUT_FILE);
      rewind(LOOKUP_OUTPUT_FILE);
      for (int c; (c = fgetc(LOOKUP_OUTPUT_FILE)) != EOF;) output.push_back(static_cast<char>(c));
      fclose(LOOKUP_OUTPUT_FILE);
    }
    LOOKUP_OUTPUT_FILE = nullptr;
    lookup_release_all();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
    CUR_LINE_NUM = 0;
    return output;
  }
};

struct Case {
  const char *expression;
  std::vector<std::string> words;
};

// Words of 1 to 3, 4 to 7, 8 to 16, 17 to 32 bytes and longer (the direct
// writers copy words of at most 32 bytes), found and not found.
const std::vector<Case> kCases = {
    // An analyser: tags after the word, a tag that writes a letter.
    {"[{cat} | {dog} | {horse} | {a} | {ox} | {hippopotamus} | {rhinocerosrhinoceros}] \"+Noun\":0 "
     "[\"+Sg\":0 | \"+Pl\":s]",
     {"cat", "cats", "a", "as", "ox", "oxs", "horses", "hippopotamus", "hippopotamuss", "rhinocerosrhinoceros",
      "rhinocerosrhinoceross", "zebra", "x", "rhinocerosrhinocerosrhinocerosrhinoceros"}},
    // Tags of more than 15 bytes, and a word of more than 32.
    {"[{supercalifragilisticexpialidocious} \"+AdjectiveOfWonder\":0] | [{ab} \"+ThisTagIsLongerThan15\":0 "
     "\"+X\":0] | [{b} \"+Y\":0 \"+Z\":0]",
     {"supercalifragilisticexpialidocious", "ab", "b", "bb", "supercalifragilisticexpialidociously"}},
    // Symbols of special characters: the zero, the question mark, the
    // percent sign and a space as letters, a symbol of plus signs.
    {"%0 \"+Zero\":0 | [%? %%] | [a % b] | [\"+\" \"++\"]", {"0", "?%", "a b", "+++", "+", "0 "}},
    // Outputs that write nothing: a letter read as nothing, a word whose
    // result is empty.
    {"[0:a b c] | [0:x 0:y] | [d 0:e f]", {"abc", "bc", "xy", "df", "def", "d"}},
    // Letters of two bytes in UTF-8 on either side, tags after them.
    {"[{\xc5\xbc\xc3\xb3\xc5\x82w} \"+N\":0] | [\xc4\x85:a \xc5\x82:l] | [{caf\xc3\xa9} \"+N\":0 \"+Sg\":0]",
     {"\xc5\xbc\xc3\xb3\xc5\x82w", "al", "caf\xc3\xa9", "cafe", "\xc4\x85\xc5\x82"}},
    // A transducer: words written as other words, letters as several.
    {"[{cat}:{dog}] | [a:b c] | [x:{yyyyyyyyyyyyyyyyyyyy}] | [{abcdefghijklmnopqrs}:{stuvwxyzabcdefghijklmno}]",
     {"cat", "ac", "x", "xx", "abcdefghijklmnopqrs", "dog"}},
    // Letters after tags: a run of more than sixteen after the first tag,
    // letters and a letter of two bytes between and after tags, a name of
    // more than fourteen bytes after a short tag, a word of several
    // analyses that differ in their last tag.
    {"[\"+Neg\":0 {abcdefghijklmnopqrstuvwxyz} \"+A\":0] | [{ab} \"+T\":0 {cd} \"+U\":0 \xc3\xa9] | "
     "[{cd} \"+V\":0 \"+ThisTagIsLongerThan15\":0] | [{ef} \"+W\":0 [\"+X\":0 | \"+Y\":0 | \"+Z\":0] {gh}]",
     {"abcdefghijklmnopqrstuvwxyz", "abcd\xc3\xa9", "cd", "efgh", "abcd"}},
    // OTHER: letters outside the alphabet read and written as themselves.
    {"[a ? \"+Any\":0] | [? b]", {"ab", "az", "zb", "a\xc3\xa9", "\xc3\xa9" "b", "zz"}},
};

// The flags that change how a line is written: no copy of the input, L and
// T separators of none, one and two bytes, multi-character symbols of both
// sides read in the input, comments.
const char *const kFlags[] = {"", "x", "LL", "L|L", "LxxL", "TT", "T|T", "T::T", "x T::T LxxL", "mb", "c"};

const Route kRoutes[] = {{"-a 1", LOOKUP_DEPTH_FIRST, "", false},
                         {"-a 1 (file)", LOOKUP_DEPTH_FIRST, "", true},
                         {"-a 1 (in place)", LOOKUP_DEPTH_FIRST, "v1", false},
                         {"-a 2", LOOKUP_BREADTH_FIRST, "", false},
                         {"-a 4", LOOKUP_COMPOSE_APPLY, "", false}};

TEST_F(LookupOutputTest, LinesWrittenStraightIntoTheStreamAreThoseOfTheGeneralWriter) {
  const LookupDirectWrites start = lookup_direct_writes();
  for (const Case &c : kCases) {
    NETWORK *net = compile_regex_string((std::string(c.expression) + " ;").c_str());
    ASSERT_NE(net, nullptr) << c.expression;
    std::string input;
    for (const std::string &word : c.words) input += word + "\n";
    for (const Route &route : kRoutes) {
      for (const char *flags : kFlags) {
        for (Stream stream :
             {Stream::kMemory, Stream::kSmallBuffer, Stream::kLines, Stream::kBlocks, Stream::kUnbuffered}) {
          SCOPED_TRACE(std::string(c.expression) + " ; " + route.name + " ; flags '" + flags + "' ; stream " +
                       std::to_string(static_cast<int>(stream)));
          const LookupDirectWrites before = lookup_direct_writes();
          const std::string direct = Run(net, route, flags, stream, input);
          const LookupDirectWrites after = lookup_direct_writes();
          lookup_write_direct(false);
          const std::string general = Run(net, route, flags, stream, input);
          lookup_write_direct(true);
          EXPECT_EQ(direct, general);
          const LookupDirectWrites off = lookup_direct_writes();
          EXPECT_EQ(off.results, after.results);  // none written straight while off
          EXPECT_EQ(off.unknown, after.unknown);
          if (stream == Stream::kLines || stream == Stream::kUnbuffered) {
            // A stream written by lines or unbuffered leaves no room to
            // bytes put one at a time: every line goes through the general
            // writer.
            EXPECT_EQ(after.results, before.results);
            EXPECT_EQ(after.unknown, before.unknown);
          }
        }
      }
    }
    free_network(net);
  }
  // The lines of found and unknown words were written straight, on every
  // case but those of long words and tags.
  const LookupDirectWrites end = lookup_direct_writes();
  EXPECT_GT(end.results - start.results, 500u);
  EXPECT_GT(end.unknown - start.unknown, 500u);
}

// The tagged analyser's lines, each written straight into the stream by
// the direct writer once the names of its labels are known; the first
// line of each new label, a long word and a long tag go through the
// general writer.
TEST_F(LookupOutputTest, AnalyserResultsAreWrittenStraightOnceTheirLabelsAreKnown) {
  NETWORK *net = compile_regex_string("[{cat} | {dog} | {rhinocerosrhinocerosrhinocerosrhino}] \"+Noun\":0 ;");
  ASSERT_NE(net, nullptr);
  struct Line {
    const char *word;
    const char *line;
    uint64_t results;  // written straight
    uint64_t unknown;
  };
  const std::vector<Line> lines = {
      {"cat", "cat\tcat\t+Noun\n", 0, 0},  // the first: the general writer learns the names
      {"dog", "dog\tdog\t+Noun\n", 1, 0},
      {"cat", "cat\tcat\t+Noun\n", 1, 0},
      {"cow", "cow\tcow\t+?\n", 0, 1},
      {"rhinocerosrhinocerosrhinocerosrhino", "rhinocerosrhinocerosrhinocerosrhino\trhinocerosrhinocerosrhinocerosrhino\t+Noun\n", 0, 0},
      {"rhinocerosrhinocerosrhinocerosrhin", "rhinocerosrhinocerosrhinocerosrhin\trhinocerosrhinocerosrhinocerosrhin\t+?\n", 0, 0},
  };
  std::string input, expected;
  uint64_t results = 0, unknown = 0;
  for (const Line &line : lines) {
    input += std::string(line.word) + "\n";
    expected += std::string(line.line) + "\n";
    results += line.results;
    unknown += line.unknown;
  }
  for (const Route &route : kRoutes) {
    SCOPED_TRACE(route.name);
    const LookupDirectWrites before = lookup_direct_writes();
    EXPECT_EQ(Run(net, route, "", Stream::kMemory, input), expected);
    const LookupDirectWrites after = lookup_direct_writes();
    EXPECT_EQ(after.results - before.results, results);
    EXPECT_EQ(after.unknown - before.unknown, unknown);
  }
  free_network(net);
}

// Separators of several bytes: the lines of the words the loop reads are
// written straight while the L separator has at most 16 bytes and the T
// separator at most 15, as many as with separators of one byte (longer
// ones through the general writer); the general writer's lines either
// way, for words of 32 bytes and 33, with the input copied and not,
// through a stream with room and one with little.
TEST_F(LookupOutputTest, SeparatorsOfSeveralBytesAreWrittenStraightWhileTheyAreShort) {
  NETWORK *net = compile_regex_string(
      "[{cat} | {hippopotamus} | {abcdefghijklmnopqrstuvwxyzabcdef} | {abcdefghijklmnopqrstuvwxyzabcdefg}] "
      "\"+Noun\":0 [\"+Sg\":0 | \"+Pl\":s] ;");
  ASSERT_NE(net, nullptr);
  // The first lines make the names' records; the rest are written straight
  // where the separators allow.
  std::string input = "cat\ncats\nhippopotamus\nabcdefghijklmnopqrstuvwxyzabcdef\nabcdefghijklmnopqrstuvwxyzabcdefg\ndog\n";
  input += input;
  struct Case {
    std::string flags;
    const char *one_byte;  // the flags with separators of one byte
    bool straight;
  };
  const std::string l16 = "L" + std::string(16, '=') + "L", l17 = "L" + std::string(17, '=') + "L";
  const std::string t15 = "T" + std::string(15, '|') + "T", t16 = "T" + std::string(16, '|') + "T";
  const std::vector<Case> cases = {{"L::L", "", true},          {"T<>T", "", true},      {"x L::L T<>T", "x", true},
                                   {l16 + " " + t15, "", true}, {"x " + l16, "x", true}, {l17, "", false},
                                   {t16, "", false},            {"x " + l17, "x", false}};
  const auto straight_lines = [&](const Route &route, const std::string &flags, Stream stream, std::string *output) {
    const LookupDirectWrites before = lookup_direct_writes();
    *output = Run(net, route, flags, stream, input);
    return lookup_direct_writes().results - before.results;
  };
  for (const Route &route : kRoutes) {
    for (const Case &c : cases) {
      for (Stream stream : {Stream::kMemory, Stream::kSmallBuffer, Stream::kBlocks}) {
        SCOPED_TRACE(std::string(route.name) + " ; flags '" + c.flags + "' ; stream " +
                     std::to_string(static_cast<int>(stream)));
        std::string direct, one_byte, general;
        const uint64_t straight = straight_lines(route, c.flags, stream, &direct);
        if (stream == Stream::kMemory) {
          const uint64_t expected = straight_lines(route, c.one_byte, stream, &one_byte);
          EXPECT_GT(expected, 0u);
          EXPECT_EQ(straight, c.straight ? expected : 0u);
        }
        lookup_write_direct(false);
        EXPECT_EQ(direct, Run(net, route, c.flags, stream, input));
        lookup_write_direct(true);
      }
    }
  }
  free_network(net);
}

}  // namespace
