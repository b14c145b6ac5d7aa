// The lookup library's entries against the library's apply up: random
// transducers (lookup_random_cases.h) looked up through the C entries in
// the order an application calls them, depth-first, breadth-first and
// compose-apply, with the library's text results; every word's results
// compared as sets. No word may end the run. VANTLE_RANDOM_CASES=N draws
// N transducers instead of the default.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/regex_input.h"
#include "lib/lookup/probinw.h"
#include "tests/tools/lookup_random_cases.h"
#include "tests/tools/lookup_run_fixture.h"


namespace {

using lookup_cases::Results;

using lookup_cases::RunEnded;

enum class Entry { kDepthFirst, kBreadthFirst, kComposeApply };

struct Variant {
  const char *name;
  Entry entry;
  const char *flags;
};

class ProbinwDifferentialTest : public lookup_cases::LookupRunTest {
 protected:

  // The words through the library with one network, as an application
  // calls it; the output text, or the stop of the run in *ended.
  static std::string Run(NETWORK *net, const Variant &variant, const std::vector<std::string> &words, bool *ended) {
    const char *argv[] = {"probinw", "-flags", variant.flags};
    set_lookup_flags(3, const_cast<char **>(argv));
    LEXNETS = make_nv(1);
    LEXNETS->nets[0] = net;
    STRATEGIES = make_nvv();
    STRATEGIES->len = 1;
    STRATEGIES->nvs[0] = make_nv(1);
    STRATEGIES->nvs[0]->nets[0] = net;
    char *output = nullptr;
    size_t size = 0;
    LOOKUP_OUTPUT_FILE = open_memstream(&output, &size);
    const bool breadth_first = variant.entry == Entry::kBreadthFirst;
    *ended = false;
    try {
      if (LOOKUP_FLAGS.flag_bits & PROBINW_FLAG_VECTORIZE) vectorize_all_networks();
      make_range_map_for_every_net(1, breadth_first ? 1 : 0);
      select_result_function();
      select_match_tables(1);
      make_id_vector_or_parse_table(1);
      alloc_success_count();
      alloc_in_out_buffers();
      make_lower_sigmas_all_networks();
      if (variant.entry == Entry::kComposeApply) STRATEGIES_APPLY_CONTEXT = init_compose_apply_for_lookup();
      if (breadth_first) {
        allocate_alt_alg_memory(0, nullptr, nullptr);
        init_strats_contr();
      }
      for (const std::string &word : words) {
        snprintf(LOOKUP_INPUT_WORD, static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size) + 1, "%s", word.c_str());
        if (convert_string_to_id_seq(LOOKUP_INPUT_WORD, LOOKUP_ID_SEQUENCE) != 0) continue;
        switch (variant.entry) {
          case Entry::kDepthFirst:
            lookup_input_and_write_result_quarrin();
            break;
          case Entry::kBreadthFirst:
            lookup_input_and_write_result_oskrin();
            break;
          case Entry::kComposeApply:
            lookup_input_and_write_result_compose_apply();
            break;
        }
        fputc('\n', LOOKUP_OUTPUT_FILE);
      }
    } catch (const RunEnded &) {
      *ended = true;
    }
    reclaim_alt_alg_memory();
    free_in_out_buffers();
    free_success_count();
    free_lower_sigmas_all_networks();
    CHK_free_all_check_nets(LEXNETS);
    free_all_networks();
    fclose(LOOKUP_OUTPUT_FILE);
    LOOKUP_OUTPUT_FILE = nullptr;
    std::string text(output, size);
    free(output);
    NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
    return text;
  }
};

TEST_F(ProbinwDifferentialTest, EveryEntryGivesTheResultsOfApplyUp) {
  // m with i: a parse table for multi-character symbols (the library makes
  // one only under m).
  const Variant variants[] = {{"depth-first", Entry::kDepthFirst, "mi"},
                              {"depth-first (v1)", Entry::kDepthFirst, "miv1"},
                              {"breadth-first", Entry::kBreadthFirst, "mi"},
                              {"compose-apply", Entry::kComposeApply, "mi"}};
  std::mt19937 random(5702);
  const int cases = lookup_cases::CaseCount(200);
  int failures = 0;
  for (int c = 0; c < cases && failures < 20; c++) {
    lookup_cases::DrawnCase drawn;
    if (!lookup_cases::DrawCase(random, c, compile_regex_string, &drawn)) {
      ADD_FAILURE() << "does not compile: " << drawn.expression;
      continue;
    }
    for (const Variant &variant : variants) {
      bool ended = false;
      const std::string output = Run(copy_fsm(drawn.net), variant, drawn.words, &ended);
      SCOPED_TRACE("regex " + drawn.expression + " ; " + variant.name);
      const std::string difference = ended ? "the run ended" : lookup_cases::FirstDifference(drawn, output, "probinw");
      if (difference.empty()) continue;
      ADD_FAILURE() << difference;
      failures++;
    }
    free_network(drawn.net);
  }
}

}  // namespace
