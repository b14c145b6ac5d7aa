// Lookup: words looked up the way the lookup program does.
//
//   lookup_bench acceptor WORDLIST NETFILE [QUERIES [ALGORITHM]]
//   lookup_bench analyser WORDLIST [QUERIES [ALGORITHM]]
//
// ALGORITHM is lookup's -a value: 1 depth-first (the default), 2
// breadth-first, 3 word-to-number, 4 compose-apply. Under 3 and 4 the
// networks are not vectorized, as lookup does not vectorize them.
//
// acceptor: NETFILE holds the minimal network of WORDLIST
// (wordlist_min_bench WORDLIST --write NETFILE); analyser: the analyser of
// bench/analyser_net.h is built from WORDLIST. The network is prepared as
// lookup prepares it under the flags "Kv29" (vectorized states of 29 arcs
// or more, range maps recoded for the depth-first search, the id table or
// parse table). The queries (1,000,000 by default; the draws of
// bench/apply_queries.h, one in ten reversed) are read into memory first;
// only their conversion to ids and the depth-first driver, with a result
// callback that counts, are timed. Prints, as its last line,
//   mode=M queries=Q words_per_s=W found=F results=R prepare_s=S peak_mib=P rss_1e5_mib=A rss_end_mib=B
//   rss_1e4_mib=C
// The line before names the network's size and the input bytes read.
// found: queries with a result; results: results written; prepare_s: the
// preparation; peak_mib: the process's peak (VmHWM); rss_1e5_mib and
// rss_end_mib: resident memory after 10^5 queries and at the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/analyser_net.h"
#include "bench/apply_queries.h"
#include "bench/bench_util.h"
#include "bench/harness.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/word_numbers.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_prepare.h"
#include "lib/lookup/lookup_program.h"

namespace {

long results = 0;

void count_result(LOOKUP_ID *) {
  results++;
  lookup_note_result();
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("lookup_bench", argc, argv, {"acceptor", "analyser"});
  bench::QuerySetUp set_up;
  if (!set_up.start(harness, argc, argv)) return set_up.status;
  const long count = set_up.args.queries;
  const int algorithm_arg = set_up.args.acceptor ? 5 : 4;  // after QUERIES
  const long algorithm = argc > algorithm_arg ? strtol(argv[algorithm_arg], nullptr, 10) : 1;
  if (algorithm < 1 || algorithm > 4) {
    fprintf(stderr, "%s: no such algorithm: %ld\n", argv[0], algorithm);
    return 2;
  }
  if (set_up.args.acceptor) {
    LEXNETS = set_up.loaded;
    LEXNETS->len = 1;  // one network, one strategy
  } else {
    LEXNETS = net_to_nv(set_up.net);
  }
  NETWORK *net = LEXNETS->nets[0];
  const int32_t states = net->num_states, arcs = net->num_arcs;
  STRATEGIES = make_nvv();
  STRATEGIES->len = 1;
  STRATEGIES->nvs[0] = net_to_nv(net);
  const bench::Queries &queries = set_up.queries;

  // Preparation as lookup does it under "Kv29".
  const double p0 = bench::now_seconds();
  const char *flags_argv[] = {"lookup", "-flags", "Kv29"};
  set_lookup_flags(3, const_cast<char **>(flags_argv));
  const int algorithms[] = {LOOKUP_DEPTH_FIRST, LOOKUP_BREADTH_FIRST, LOOKUP_WORD_TO_NUMBER, LOOKUP_COMPOSE_APPLY};
  LOOKUP_ALGORITHM = algorithms[algorithm - 1];
  if (algorithm <= 2) vectorize_all_networks();
  make_range_map_for_every_net();
  LOOKUP_print_result_fn = count_result;
  make_id_vector_or_parse_table();
  alloc_success_count();
  alloc_lookup_buffers();
  if (algorithm == 4) init_compose_apply_for_lookup();
  if (algorithm == 2) {
    make_lower_sigmas_all_networks();
    init_alt_alg_memory();
    init_strats_contr();
    LOOKUP_alt_alg_result_fn = count_result;
  }
  const double prepare = bench::now_seconds() - p0;
  LOOKUP_OUTPUT_FILE = fopen("/dev/null", "w");

  long rss_1e4 = 0, rss_1e5 = 0, input_bytes = 0;
  const int32_t room = LOOKUP_FLAGS.input_buffer_size;
  const double t0 = bench::now_seconds();
  for (long q = 0; q < count; q++) {
    const char *word = queries.bytes.data() + queries.offsets[q];
    const size_t length = strlen(word);
    input_bytes += static_cast<long>(length);
    if (length > static_cast<size_t>(room)) continue;
    memcpy(LOOKUP_INPUT_WORD, word, length + 1);
    if (convert_string_to_id_seq(LOOKUP_INPUT_WORD, LOOKUP_ID_SEQUENCE) != 0) continue;
    if (algorithm == 3) {
      // The numbers are the results (the driver writes them itself).
      const int64_t *numbers = word_to_numbers(LOOKUP_INPUT_WORD, net, 1);
      NUM_WORDS_TOTAL += 1;
      if (numbers == nullptr || path_index_count() == 0) NUM_WORDS_NOT_FOUND += 1;
      if (numbers != nullptr) results += static_cast<long>(path_index_count());
    } else if (algorithm == 4) {
      lookup_input_and_write_result_compose_apply();
    } else if (algorithm == 2) {
      lookup_input_and_write_result_oskrin();
    } else {
      lookup_input_and_write_result_quarrin();
    }
    if (q + 1 == 10000) rss_1e4 = bench::resident_kib();
    if (q + 1 == 100000) rss_1e5 = bench::resident_kib();
  }
  const double seconds = bench::now_seconds() - t0;
  const long rss_end = bench::resident_kib();
  const long found = static_cast<long>(NUM_WORDS_TOTAL - NUM_WORDS_NOT_FOUND);
  printf("%s: %d states, %d arcs before preparation; %d states, %d arcs after; %ld input bytes\n", argv[1], states,
         arcs, net->num_states, net->num_arcs, input_bytes);
  std::string mode = argv[1];
  if (algorithm != 1) mode += "-a" + std::to_string(algorithm);
  bench::line(mode.c_str(), "queries=%ld words_per_s=%.0f found=%ld results=%ld prepare_s=%.3f peak_mib=%.1f "
         "rss_1e5_mib=%.2f rss_end_mib=%.2f rss_1e4_mib=%.2f",
         count, seconds > 0 ? count / seconds : 0.0, found, results, prepare, bench::peak_kib() / 1024.0,
         rss_1e5 / 1024.0, rss_end / 1024.0, rss_1e4 / 1024.0);
  fclose(LOOKUP_OUTPUT_FILE);
  LOOKUP_OUTPUT_FILE = nullptr;
  if (algorithm == 4) free_compose_apply_for_lookup();
  free_path_index_vector();
  free_lookup_engine();
  free_nvv_and_nvs_only(STRATEGIES);
  free_nv_and_nets(LEXNETS);
  return 0;
}
