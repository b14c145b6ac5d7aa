// The lookup program's algorithms against the library's apply up: random
// transducers (lookup_random_cases.h) looked up through the program's own
// preparation, input loop and result text, depth-first (arc lists,
// vectorized states and result networks), breadth-first (with and without vectorized states)
// and compose-apply; every word's results compared as sets. Depth-first
// also from the network's file, read straight into the packed form where
// the network allows it, with destinations of three bytes and of four
// (the form of a copy past 16 MiB). Word-to-number
// gives as many numbers as apply finds paths. No word may
// end the run. VANTLE_RANDOM_CASES=N draws N transducers instead of the
// default.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_writer.h"
#include "formats/regex_input.h"
#include "tests/tools/lookup_random_cases.h"
#include "tests/tools/lookup_run_fixture.h"
#include "lib/lookup/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"
#include "tools/lookup/lookup_main.h"

namespace {

using lookup_cases::Results;

using lookup_cases::RunEnded;

struct Variant {
  const char *name;
  int algorithm;
  const char *flags;
  bool from_file = false;         // the network saved, then read as the lookup program reads a lexicon file
  uint32_t wide_from = 1u << 24;  // copies read from the file above this many bytes take 4-byte destinations
};

class LookupDifferentialTest : public lookup_cases::LookupRunTest {
 protected:

  // The program's run over the words with one network; the output text,
  // or the stop of the run in *ended.
  static std::string Run(NETWORK *net, const Variant &variant, const std::string &input, bool *ended) {
    const char *argv[] = {"lookup", "-flags", variant.flags};
    set_lookup_flags(3, const_cast<char **>(argv));
    if (variant.from_file) {
      ReadFromFile(net, variant.wide_from);
    } else {
      LEXNETS = make_nv(1);
      LEXNETS->nets[0] = net;
      STRATEGIES = make_nvv();
      STRATEGIES->len = 1;
      STRATEGIES->nvs[0] = make_nv(1);
      STRATEGIES->nvs[0]->nets[0] = net;
    }
    LOOKUP_ALGORITHM = variant.algorithm;
    LK_OUT_CHAIN_DEPTH = 8;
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
    fclose(LOOKUP_INPUT_FILE);
    LOOKUP_INPUT_FILE = nullptr;
    fclose(LOOKUP_OUTPUT_FILE);
    LOOKUP_OUTPUT_FILE = nullptr;
    std::string text(output, size);
    free(output);
    lookup_release_all();
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
    CUR_LINE_NUM = 0;
    return text;
  }

  // The network (taken) saved to a file and read back as the lookup
  // program reads a lexicon file for a depth-first run.
  static void ReadFromFile(NETWORK *net, uint32_t wide_from) {
    char path[] = "/tmp/lookup_differential_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    NV *nets = net_to_nv(net);
    ASSERT_EQ(save_networks_to_file(path, 0, nets, nullptr, 0), 0);
    free_nv_and_nets(nets);
    lookup_set_narrow_wide_from(wide_from);
    LOOKUP_READ_NARROW = true;
    read_lexicon_file(path);
    LOOKUP_READ_NARROW = false;
    lookup_set_narrow_wide_from(1u << 24);
    unlink(path);
    if (LEXNETS != nullptr && LEXNETS->len > 0 && network_stateless_p(LEXNETS->nets[0])) read_straight++;
  }
  static int read_straight;  // networks read straight into the packed form
};

int LookupDifferentialTest::read_straight = 0;

TEST_F(LookupDifferentialTest, EveryAlgorithmGivesTheResultsOfApplyUp) {
  const Variant variants[] = {{"-a 1", LOOKUP_DEPTH_FIRST, ""},
                              {"-a 1 (v1)", LOOKUP_DEPTH_FIRST, "v1"},
                              {"-a 1 (n)", LOOKUP_DEPTH_FIRST, "n"},
                              {"-a 1 (file)", LOOKUP_DEPTH_FIRST, "", true},
                              {"-a 1 (file, wide)", LOOKUP_DEPTH_FIRST, "", true, 0},
                              {"-a 2", LOOKUP_BREADTH_FIRST, ""},
                              {"-a 2 (v1)", LOOKUP_BREADTH_FIRST, "v1"},
                              {"-a 4", LOOKUP_COMPOSE_APPLY, ""}};
  std::mt19937 random(5701);
  const int cases = lookup_cases::CaseCount(300);
  int failures = 0;
  for (int c = 0; c < cases && failures < 20; c++) {
    lookup_cases::DrawnCase drawn;
    if (!lookup_cases::DrawCase(random, c, compile_regex_string, &drawn)) {
      ADD_FAILURE() << "does not compile: " << drawn.expression;
      continue;
    }
    std::string input;
    for (const std::string &word : drawn.words) input += word + "\n";
    for (const Variant &variant : variants) {
      bool ended = false;
      const std::string output = Run(copy_fsm(drawn.net), variant, input, &ended);
      SCOPED_TRACE("regex " + drawn.expression + " ; " + variant.name);
      const std::string difference = ended ? "the run ended" : lookup_cases::FirstDifference(drawn, output, "lookup");
      if (difference.empty()) continue;
      ADD_FAILURE() << difference;
      failures++;
    }
    // Word-to-number numbers the paths of an acyclic network: as many
    // numbers as apply finds paths, where symbols are matched as they are
    // (no OTHER, no flags, no 0 read as EPSILON).
    if (drawn.expression.find_first_of("?*@") == std::string::npos) {
      bool ended = false;
      const std::string output = Run(copy_fsm(drawn.net), {"-a 3", LOOKUP_WORD_TO_NUMBER, ""}, input, &ended);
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
  EXPECT_GT(read_straight, cases / 10);
}

}  // namespace
