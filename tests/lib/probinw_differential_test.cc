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
#include <set>
#include <string>
#include <vector>

#include "compilers/regex_input.h"
#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/lookup/probinw.h"
#include "tests/lib/lookup/lookup_random_cases.h"
#include "tests/lib/lookup/lookup_run_fixture.h"


namespace {

using lookup_cases::Results;

using lookup_cases::RunEnded;

// kSimple: the lower depth-first entry, apply_id_seq_to_nv_simple, from the
// start of the strategy's first network.
enum class Entry { kDepthFirst, kBreadthFirst, kComposeApply, kSimple };

struct Variant {
  const char *name;
  Entry entry;
  const char *flags;
};

class ProbinwDifferentialTest : public lookup_cases::LookupRunTest {
 protected:

  // The words through the library with a strategy of the networks (a
  // cascade, first network first), as an application calls it; the output
  // text, or the stop of the run in *ended.
  static std::string Run(const std::vector<NETWORK *> &nets, const Variant &variant,
                         const std::vector<std::string> &words, bool *ended) {
    const char *argv[] = {"probinw", "-flags", variant.flags};
    set_lookup_flags(3, const_cast<char **>(argv));
    const int32_t count = static_cast<int32_t>(nets.size());
    LEXNETS = make_nv(count);
    STRATEGIES = make_nvv();
    STRATEGIES->len = 1;
    STRATEGIES->nvs[0] = make_nv(count);
    for (int32_t i = 0; i < count; i++) LEXNETS->nets[i] = STRATEGIES->nvs[0]->nets[i] = nets[static_cast<size_t>(i)];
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
          case Entry::kSimple: {
            size_t end = 0;
            while (LOOKUP_ID_SEQUENCE[end] != 0xffff) end++;
            if (apply_id_seq_to_nv_simple(LOOKUP_ID_SEQUENCE, LOOKUP_ID_SEQUENCE + end + 1, STRATEGIES->nvs[0], 0,
                                          nullptr) == 0)
              fprintf(LOOKUP_OUTPUT_FILE, "%s\t%s\t+?\n", word.c_str(), word.c_str());
            break;
          }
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
      const std::string output = Run({copy_fsm(drawn.net)}, variant, drawn.words, &ended);
      SCOPED_TRACE("regex " + drawn.expression + " ; " + variant.name);
      const std::string difference = ended ? "the run ended" : lookup_cases::FirstDifference(drawn, output, "probinw");
      if (difference.empty()) continue;
      ADD_FAILURE() << difference;
      failures++;
    }
    free_network(drawn.net);
  }
}

// Cascades of two networks with OTHER on either side of their pairs
// through the entries: OTHER that the first network writes reaches the
// second as OTHER. The reference is apply up of the composition, or where
// the first network has flags or a cycle that reads nothing, the
// compose-apply entry (see lookup_random_cases.h).
TEST_F(ProbinwDifferentialTest, CascadesWithOtherGiveTheResultsOfTheComposition) {
  const Variant variants[] = {{"depth-first", Entry::kDepthFirst, "mi"},
                              {"depth-first (v1)", Entry::kDepthFirst, "miv1"},
                              {"breadth-first", Entry::kBreadthFirst, "mi"},
                              {"compose-apply", Entry::kComposeApply, "mi"},
                              {"apply_id_seq_to_nv_simple", Entry::kSimple, "mi"}};
  std::mt19937 random(6902);
  const int cases = lookup_cases::CaseCount(200);
  int failures = 0, losing = 0;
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
    if (!by_composition) {
      bool ended = false;
      const std::string output = Run({copy_fsm(drawn.net), copy_fsm(second)}, variants[3], drawn.words, &ended);
      ASSERT_FALSE(ended) << drawn.expression;
      std::map<std::string, Results> reference = lookup_cases::ParseOutput(output);
      for (const std::string &word : drawn.words) drawn.expected[word] = reference[word];
    }
    bool lost = false;
    for (const Variant &variant : variants) {
      if (!by_composition && variant.entry == Entry::kComposeApply) continue;
      bool ended = false;
      const std::string output = Run({copy_fsm(drawn.net), copy_fsm(second)}, variant, drawn.words, &ended);
      SCOPED_TRACE("regex " + drawn.expression + " ; " + variant.name);
      std::string difference;
      if (ended)
        difference = "the run ended";
      else if (by_composition)
        difference = lookup_cases::FirstCascadeDifference(drawn, output, "probinw", second_knows);
      else
        difference = lookup_cases::FirstDifference(drawn, output, "probinw");
      if (difference.empty()) continue;
      if (failures++ < 20) ADD_FAILURE() << difference;
      lost = true;
    }
    losing += lost;
    free_network(drawn.net);
    free_network(second);
  }
  printf("probinw cascades: %d drawn, %d with a disagreement\n", cases, losing);
  EXPECT_EQ(losing, 0);
}

}  // namespace
