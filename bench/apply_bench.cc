// Apply: words looked up through a network, the way an analyser runs.
//
//   apply_bench acceptor WORDLIST NETFILE [QUERIES]
//   apply_bench analyser WORDLIST [QUERIES]
//
// acceptor: NETFILE holds the minimal network of the whole WORDLIST
// (wordlist_min_bench WORDLIST --write NETFILE); the queries (1,000,000 by
// default) are words of the list, one in ten reversed (mostly misses),
// applied up.
// analyser: a seeded sample of 100,000 distinct words of WORDLIST, each
// word's identity path followed by two tags on the upper side only
// (tag:EPSILON, picked from the word's last letter), is built and
// minimized; the queries are words of the sample, one in ten reversed,
// applied up, writing each solution's text.
// The draws and the tag rule are those of bench/apply_queries.h, shared
// with bench/openfst/apply_openfst.cc. One context serves every query:
// bound to the network once, reset for each input. Prints, as its last line,
//   mode=M queries=Q words_per_s=W solutions=S rss_1e5_mib=A rss_1e6_mib=B peak_mib=P
// where words_per_s covers the queries only (load and build excluded),
// solutions counts every solution found, rss_1e5_mib and rss_1e6_mib are
// the resident memory after 10^5 and 10^6 queries (0 when fewer run), and
// peak_mib the process's peak (VmHWM).
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/analyser_net.h"
#include "bench/apply_queries.h"
#include "bench/harness.h"
#include "calculus/apply.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/string_buffer.h"

namespace {

long output_bytes = 0;  // bytes of solution text written

void count_output(APPLY_CONTEXT *context) { output_bytes += static_cast<long>(context->output_text->length); }

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("apply_bench", argc, argv, {"acceptor", "analyser"});
  bench::QuerySetUp set_up;
  if (!set_up.start(harness, argc, argv)) return set_up.status;
  const long count = set_up.args.queries;
  FSM_CONTEXT *library = set_up.library;
  NETWORK *net = set_up.net;
  const bench::Queries &queries = set_up.queries;

  APPLY_CONTEXT *context = init_apply_context(nullptr, library);
  context->network = net;
  context->output_fn = count_output;
  long solutions = 0, rss_1e5 = 0, rss_1e6 = 0;
  const double t0 = bench::now_seconds();
  init_apply_net(context);  // bound once; each query resets the context
  for (long q = 0; q < count; q++) {
    init_apply_context(context, library);
    set_apply_input_string(context, queries.bytes.data() + queries.offsets[q]);
    apply_to_net(context);
    solutions += context->solutions;
    if (q + 1 == 100000) rss_1e5 = bench::resident_kib();
    if (q + 1 == 1000000) rss_1e6 = bench::resident_kib();
  }
  const double seconds = bench::now_seconds() - t0;
  printf("%s: %d states, %d arcs; %ld bytes of output\n", argv[1], net->num_states, net->num_arcs, output_bytes);
  bench::line(argv[1],
              "mode=%s queries=%ld words_per_s=%.0f solutions=%ld rss_1e5_mib=%.2f rss_1e6_mib=%.2f peak_mib=%.1f",
              argv[1], count, seconds > 0 ? count / seconds : 0.0, solutions, rss_1e5 / 1024.0, rss_1e6 / 1024.0,
              bench::peak_kib() / 1024.0);
  free_apply_context(context);
  if (set_up.loaded != nullptr)
    free_nv_and_nets(set_up.loaded);
  else
    free_network(net);
  return 0;
}
