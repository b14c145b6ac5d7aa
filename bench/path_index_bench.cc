// Path counts of the networks of a word list.
//
//   path_index_bench FILE
//
// Reads FILE (one word a line, UTF-8; empty lines skipped), builds the
// letter trie of its distinct words through the public network functions,
// counts its paths with index_net, minimizes it (min_fsm) and counts the
// paths of the minimal network. Each count runs three times; the best time
// is printed. The memory a count adds is its peak resident size over the
// resident size before it (the peak is reset first; 0 where the system
// does not allow that). Prints, as its last line,
//   trie_states=N trie_paths=P trie_s=S trie_added_mib=A min_states=N
//   min_paths=P min_s=S min_added_mib=A build_s=S
// bench/compare_openfst.sh runs it against bench/openfst/path_index_openfst.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/harness.h"
#include "bench/word_list.h"
#include "bench/word_trie.h"
#include "calculus/minimize.h"
#include "calculus/path_index.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;

int g_repeats = 3;  // --repeats

struct Count {
  int result = -1;
  uint32_t paths = 0;
  double seconds = 1e30;  // best of the runs
  double added_mib = 0;   // of the first run
};

Count count_paths(NETWORK *net) {
  Count count;
  for (int run = 0; run < g_repeats; run++) {
    const bool reset = bench::reset_peak();
    const long before = bench::resident_kib();
    const double t0 = now_seconds();
    count.result = index_net(net);
    const double seconds = now_seconds() - t0;
    if (run == 0 && reset) {
      const long added = bench::peak_kib() - before;
      count.added_mib = added > 0 ? added / 1024.0 : 0;
    }
    if (seconds < count.seconds) count.seconds = seconds;
  }
  count.paths = static_cast<uint32_t>(net->start->client_number);
  return count;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("path_index_bench", argc, argv, {"path_counts"}, 3);
  if (harness.listed()) return 0;
  g_repeats = harness.repeats();
  if (harness.stop(1, "FILE")) return harness.status();
  initialize_vantle();
  const double t0 = now_seconds();
  bench::WordList list;
  if (!list.read(argv[1])) return 1;

  NETWORK *net = bench::word_trie(list, list.words().size());
  const double build_s = now_seconds() - t0;
  const int trie_states = net->num_states;
  const Count trie = count_paths(net);
  min_fsm(net, 0);
  const Count minimal = count_paths(net);
  printf("%zu words; results %d and %d\n", list.words().size(), trie.result, minimal.result);
  bench::line("path_counts",
              "trie_states=%d trie_paths=%u trie_s=%.4f trie_added_mib=%.1f min_states=%d min_paths=%u min_s=%.4f "
              "min_added_mib=%.1f build_s=%.3f",
              trie_states, trie.paths, trie.seconds, trie.added_mib, net->num_states, minimal.paths, minimal.seconds,
              minimal.added_mib, build_s);
  free_network(net);
  return 0;
}
