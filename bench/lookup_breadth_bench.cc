// Breadth-first lookup against the number of results of one word.
//
//   lookup_breadth_bench [--scale=X] [--repeats=N]
//
// The network [[a|b]:a]* reads a^n and writes every string of a and b of
// length n: 2^n results for one word. For n from 12 to 17 (the top raised
// by log2 of the scale) the word a^n is looked up breadth-first (-a 2)
// and, for n = 15, depth-first (-a 1) as a reference, the way the lookup
// program prepares them under its default flags; then breadth-first
// through the cascade of that network and [a|b]* (one strategy of both),
// which hands each of the 2^k outputs so far to the second network at
// every symbol. Results are counted, not written. One line a case:
//   bench=lookup_breadth_bench case=[cascade-]a<n>-a<alg> seconds=S results=R growth=G
// growth: the time over that of n - 1 (each step doubles the results), 0
// for the first; linear work gives about 2.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_util.h"
#include "bench/harness.h"
#include "compilers/regex_input.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_prepare.h"
#include "lib/lookup/lookup_program.h"
#include "library/startup.h"

namespace {

long results = 0;

void count_result(LOOKUP_ID *) {
  results++;
  lookup_note_result();
}

// Best of the repeats: seconds to look the word up once.
double time_word(const std::string &word, int algorithm, int repeats) {
  double best = 1e30;
  for (int r = 0; r < repeats; r++) {
    memcpy(LOOKUP_INPUT_WORD, word.c_str(), word.size() + 1);
    if (convert_string_to_id_seq(LOOKUP_INPUT_WORD, LOOKUP_ID_SEQUENCE) != 0) return -1;
    results = 0;
    const double t0 = bench::now_seconds();
    if (algorithm == LOOKUP_BREADTH_FIRST)
      lookup_input_and_write_result_oskrin();
    else
      lookup_input_and_write_result_quarrin();
    const double seconds = bench::now_seconds() - t0;
    if (seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("lookup_breadth_bench", argc, argv,
                         {"a12-a2", "a13-a2", "a14-a2", "a15-a2", "a16-a2", "a17-a2", "a15-a1", "cascade-a12-a2",
                          "cascade-a13-a2", "cascade-a14-a2", "cascade-a15-a2", "cascade-a16-a2", "cascade-a17-a2"},
                         3);
  if (harness.stop()) return harness.status();
  const int repeats = harness.repeats();
  const double scale = harness.scale();
  const int top = 17 + (scale > 1 ? static_cast<int>(std::log2(scale)) : 0);

  initialize_vantle();
  NETWORK *net = compile_regex_string("[[a|b]:a]* ;");
  NETWORK *second = compile_regex_string("[a|b]* ;");
  if (net == nullptr || second == nullptr) {
    fprintf(stderr, "lookup_breadth_bench: the networks cannot be made\n");
    return 1;
  }
  LEXNETS = net_to_nv(net);
  nv_push_back(LEXNETS, second);
  NV *single = net_to_nv(net);
  NV *cascade = net_to_nv(net);
  nv_push_back(cascade, second);
  STRATEGIES = make_nvv();
  STRATEGIES->len = 1;
  STRATEGIES->nvs[0] = single;
  const char *flags_argv[] = {"lookup", "-flags", "Kv29"};
  set_lookup_flags(3, const_cast<char **>(flags_argv));
  LOOKUP_ALGORITHM = LOOKUP_BREADTH_FIRST;
  vectorize_all_networks();
  make_range_map_for_every_net();
  LOOKUP_print_result_fn = count_result;
  make_id_vector_or_parse_table();
  alloc_success_count();
  alloc_lookup_buffers();
  make_lower_sigmas_all_networks();
  init_alt_alg_memory();
  init_strats_contr();
  LOOKUP_alt_alg_result_fn = count_result;
  LOOKUP_OUTPUT_FILE = fopen("/dev/null", "w");

  auto breadth_first_cases = [&](const char *prefix) {
    double previous = 0;
    for (int n = 12; n <= top; n++) {
      const double seconds = time_word(std::string(static_cast<size_t>(n), 'a'), LOOKUP_BREADTH_FIRST, repeats);
      char name[48];
      snprintf(name, sizeof name, "%sa%d-a2", prefix, n);
      bench::line(name, "seconds=%.4f results=%ld growth=%.2f", seconds, results,
                  previous > 0 ? seconds / previous : 0.0);
      previous = seconds;
    }
  };
  breadth_first_cases("");
  const double depth_first = time_word(std::string(15, 'a'), LOOKUP_DEPTH_FIRST, repeats);
  bench::line("a15-a1", "seconds=%.4f results=%ld growth=0.00", depth_first, results);
  STRATEGIES->nvs[0] = cascade;
  init_strats_contr();
  breadth_first_cases("cascade-");
  STRATEGIES->nvs[0] = single;
  free_nv_only(cascade);

  fclose(LOOKUP_OUTPUT_FILE);
  LOOKUP_OUTPUT_FILE = nullptr;
  free_lookup_engine();
  free_nvv_and_nvs_only(STRATEGIES);
  free_nv_and_nets(LEXNETS);
  return 0;
}
