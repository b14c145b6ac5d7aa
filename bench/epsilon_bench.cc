// Epsilon removal where every state of an EPSILON chain or cycle is also
// entered by a symbol, so that every one of them needs its own closure:
// a hub state (the start) has an arc "a" into each chain state, each chain
// state has an EPSILON arc to the next (the last one back to the first, for
// the cycle) and an arc "b" back to the hub; the last chain state is final.
// The chain states are listed head first, the order in which a closure
// walk from each state would read the whole rest of the chain.
//
// Prints, for each size (10k .. 1M states, or the sizes given as
// arguments), the time of epsilon_remove_fsm, the arcs before and after,
// the peak memory, and the ratio of the time to the time at a quarter of
// the size (near 4 when the cost is linear). Each run is a child process
// of its own; the time is the best of three runs.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/harness.h"
#include "calculus/prune.h"
#include "core/network.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

// Label ids past the built-in ones; they need not be interned.
constexpr uint32_t kA = 1000, kB = 1001;

NETWORK *build(long count, bool cycle) {
  NETWORK *net = make_bare_network();
  std::vector<STATE *> chain(static_cast<size_t>(count));
  // make_state puts each new state first: made last to first, the chain is
  // listed head first, after the hub.
  for (long i = count - 1; i >= 0; i--) chain[static_cast<size_t>(i)] = make_state(nullptr, net);
  STATE *hub = make_state(nullptr, net);
  net->start = hub;
  chain.back()->flags |= STATE_FINAL;
  // The hub's appends go through an index (its list grows to count arcs).
  ARC_INDEX index = {};
  for (long i = 0; i < count; i++) append_arc_indexed(&index, make_arc(kA, chain[static_cast<size_t>(i)], net), hub, net);
  release_arc_index(&index);
  for (long i = 0; i < count; i++) {
    STATE *state = chain[static_cast<size_t>(i)];
    if (i + 1 < count)
      append_arc_to_state(make_arc(EPSILON, chain[static_cast<size_t>(i + 1)], net), state, net);
    else if (cycle)
      append_arc_to_state(make_arc(EPSILON, chain[0], net), state, net);
    append_arc_to_state(make_arc(kB, hub, net), state, net);
  }
  update_label_alphabet(net);
  return net;
}

// One removal, run in a child process so that each run starts from a
// fresh heap (the cells of earlier networks would scatter the new ones)
// and VmHWM is its own; the figures come back through a pipe.
struct Figures {
  double seconds = -1;
  long arcs_before = 0, arcs_after = 0, peak_kib = 0;
};

Figures measure(long count, bool cycle) {
  Figures figures;
  int channel[2];
  if (pipe(channel) != 0) return figures;
  const pid_t child = fork();
  if (child == 0) {
    NETWORK *net = build(count, cycle);
    figures.arcs_before = net->num_arcs;
    const double start = now_seconds();
    epsilon_remove_fsm(net, 0);
    figures.seconds = now_seconds() - start;
    figures.arcs_after = net->num_arcs;
    figures.peak_kib = peak_kib();
    free_network(net);
    _exit(write(channel[1], &figures, sizeof figures) == sizeof figures ? 0 : 1);
  }
  if (child < 0 || read(channel[0], &figures, sizeof figures) != sizeof figures) figures.seconds = -1;
  close(channel[0]);
  close(channel[1]);
  if (child > 0) waitpid(child, nullptr, 0);
  return figures;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("epsilon_bench", argc, argv, {"chain", "cycle"}, 3);
  if (harness.listed()) return 0;
  std::vector<long> sizes;
  for (int i = 1; i < argc; i++) sizes.push_back(strtol(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {10000, 20000, 40000, 100000, 400000, 1000000};
  for (long &size : sizes) size = harness.scaled(size);
  for (bool cycle : {false, true}) {
    std::map<long, double> times;
    for (long count : sizes) {
      Figures best;
      for (int run = 0; run < harness.repeats(); run++) {
        const Figures figures = measure(count, cycle);
        if (best.seconds < 0 || (figures.seconds >= 0 && figures.seconds < best.seconds)) best = figures;
      }
      times[count] = best.seconds;
      const double growth = times.count(count / 4) && times[count / 4] > 0 ? best.seconds / times[count / 4] : 0.0;
      bench::line(cycle ? "cycle" : "chain",
                  "states=%ld seconds=%.4f arcs_in=%ld arcs=%ld peak_mib=%.1f growth_x4=%.2f", count, best.seconds,
                  best.arcs_before, best.arcs_after, best.peak_kib / 1024.0, growth);
    }
  }
  return 0;
}
