// OpenFst counterpart of random_det_min_bench: the same random acceptors
// (bench/random_nets.h, seeds 1 ... COUNT), each determinised (Determinize),
// trimmed (Connect) and minimised (Minimize). Prints a line per network and
// the same last line as random_det_min_bench.
// Built by bench/compare_openfst.sh only:
//   g++ -O2 -std=c++17 -I<source root> random_det_min_openfst.cc -lfst
#include <fst/fstlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_util.h"
#include "bench/random_nets.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

// The library gives arc counts per state only, so the total is summed over the states, and an FST
// without states gives 0.
long count_arcs(const fst::StdVectorFst &net) {
  long arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> states(net); !states.Done(); states.Next())
    arcs += net.NumArcs(states.Value());
  return arcs;
}

}  // namespace

int main(int argc, char **argv) {
  using fst::StdArc;
  random_nets::Shape shape;
  int count = 0;
  random_nets::read_args(argc, argv, count, shape);
  long states = 0, arcs = 0, det_states = 0, det_arcs = 0, min_states = 0, min_arcs = 0;
  double det_s = 0, min_s = 0;
  // The loop number is also the seed, so network k is the same whatever the count.
  for (int k = 1; k <= count; k++) {
    const random_nets::Net made = random_nets::make(shape, static_cast<uint64_t>(k));
    fst::StdVectorFst net;
    // AddState hands out ids from 0 upwards, so the generator's state numbers serve directly as
    // FST ids; the states must exist before SetStart, SetFinal and AddArc name them.
    for (int s = 0; s < made.states; s++) net.AddState();
    net.SetStart(0);
    for (int s = 0; s < made.states; s++)
      if (made.final[s]) net.SetFinal(s, StdArc::Weight::One());
    // Equal input and output labels make the net an acceptor, and weight One throughout leaves
    // only the label paths to determinise.
    for (const random_nets::Arc &arc : made.arcs)
      net.AddArc(arc.from, StdArc(arc.label, arc.label, StdArc::Weight::One(), arc.to));
    states += made.states;
    arcs += static_cast<long>(made.arcs.size());
    // The clock starts after the network is built, so generation and copying are not timed.
    const double t0 = now_seconds();
    fst::StdVectorFst det;
    fst::Determinize(net, &det);
    const double t1 = now_seconds();
    // The determinised size is taken here because Connect and Minimize change det in place. The
    // count falls between t1 and t2, so min_s includes it along with trimming.
    const int ds = det.NumStates();
    const long da = count_arcs(det);
    fst::Connect(&det);
    fst::Minimize(&det);
    const double t2 = now_seconds();
    const long ma = count_arcs(det);
    printf("net %2d: %d states %zu arcs -> det %d states %ld arcs (%.3f s) -> min %d states %ld arcs (%.3f s)\n", k,
           made.states, made.arcs.size(), ds, da, t1 - t0, det.NumStates(), ma, t2 - t1);
    det_states += ds;
    det_arcs += da;
    min_states += det.NumStates();
    min_arcs += ma;
    det_s += t1 - t0;
    min_s += t2 - t1;
  }
  printf("nets=%d states=%ld arcs=%ld det_states=%ld det_arcs=%ld min_states=%ld min_arcs=%ld det_s=%.3f min_s=%.3f "
         "peak_mib=%.1f\n",
         count, states, arcs, det_states, det_arcs, min_states, min_arcs, det_s, min_s, peak_kib() / 1024.0);
  return 0;
}
