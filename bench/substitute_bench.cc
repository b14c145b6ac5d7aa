// Substitution of a network for a symbol on the minimal networks of a word
// list.
//
//   substitute_bench WORD_LIST N...
//     For each N, builds the minimal network of the first N words (byte
//     order) and substitutes [x y] for the letter a in it without
//     minimization (substitute_net_for_symbol (a, [x y], net, 0, 0, 0)),
//     one line each:
//       words=N arcs=A substitute_s=S peak_mib=P
//     with the arcs of the network before the substitution, the
//     substitution's wall time and the process's peak resident memory
//     during it (above what was resident before it), and the time of the
//     pruning that ends it, measured alone on a copy of the result.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/harness.h"
#include "bench/word_list.h"
#include "bench/word_trie.h"
#include "calculus/minimize.h"
#include "calculus/primitives.h"
#include "calculus/prune.h"
#include "calculus/splice.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/network.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  bench::Harness harness("substitute_bench", argc, argv, {"substitute"});
  if (harness.stop(2, "WORD_LIST N...")) return harness.status();
  initialize_vantle();
  fsm_settings.verbose = 0;
  bench::WordList list;
  if (!list.read(argv[1])) return 1;
  for (int i = 2; i < argc; i++) {
    const size_t count = static_cast<size_t>(harness.scaled(strtol(argv[i], nullptr, 10)));
    NETWORK *net = min_fsm(bench::word_trie(list, count), 0);
    const int arcs = net->num_arcs;
    NETWORK *inserted = utf8_string_to_fsm("xy", 0, 0);
    uint32_t a = 0;
    FAT_CHAR name[2] = {'a', 0};
    intern_symbol(&a, name);
    const bool reset = bench::reset_peak();
    const long before = bench::resident_kib();
    const double t0 = bench::now_seconds();
    net = substitute_net_for_symbol(a, inserted, net, 0, 0, 0);
    const double seconds = bench::now_seconds() - t0;
    const long peak = reset ? bench::peak_kib() - before : bench::peak_kib();
    // The pruning that ends the substitution, alone, on a network of the
    // result's size.
    NETWORK *again = copy_fsm(net);
    again->flags &= ~NET_PRUNED;
    const double t1 = bench::now_seconds();
    again = prune_fsm(again, 0);
    const double prune_seconds = bench::now_seconds() - t1;
    free_network(again);
    bench::line("substitute", "words=%zu arcs=%d substitute_s=%.4f peak_mib=%.1f prune_s=%.4f", count, arcs, seconds,
                peak / 1024.0, prune_seconds);
    free_network(net);
  }
  return 0;
}
