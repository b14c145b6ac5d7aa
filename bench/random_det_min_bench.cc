// Determinises and minimises random non-deterministic acceptors.
//
//   random_det_min_bench [COUNT [STATES [LABELS [ARCS_PER_STATE]]]]
//
// The networks come from bench/random_nets.h (seeds 1 ... COUNT), the same
// ones that the OpenFst counterpart reads. Each is built through the public
// network functions, determinised with determinize_fsm and minimised with
// min_fsm, in place. Prints a line per network and, as the last line, the
// totals: nets=N states=S arcs=A det_states=D det_arcs=E min_states=M
// min_arcs=R det_s=T min_s=U peak_mib=P.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/random_net_build.h"
#include "bench/random_nets.h"
#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("random_det_min_bench", argc, argv, {"net_1", "net_2", "...", "total"});
  if (harness.listed()) return 0;
  random_nets::Shape shape;
  int count = 0;
  random_nets::read_args(argc, argv, count, shape);
  count = static_cast<int>(harness.scaled(count));
  initialize_vantle();
  std::vector<uint32_t> ids(static_cast<size_t>(shape.labels) + 1, NO_LABEL);
  for (int l = 1; l <= shape.labels; l++) {
    char name[32];
    snprintf(name, sizeof name, "L%d", l);
    intern_utf8_symbol(&ids[l], name);
  }

  long states = 0, arcs = 0, det_states = 0, det_arcs = 0, min_states = 0, min_arcs = 0;
  double det_s = 0, min_s = 0;
  for (int k = 1; k <= count; k++) {
    const random_nets::Net made = random_nets::make(shape, static_cast<uint64_t>(k));
    NETWORK *net = random_nets::to_network(made, ids);
    states += net->num_states;
    arcs += net->num_arcs;
    const double t0 = now_seconds();
    determinize_fsm(net, 0);
    const double t1 = now_seconds();
    const int ds = net->num_states, da = net->num_arcs;
    min_fsm(net, 0);
    const double t2 = now_seconds();
    const std::string name = "net_" + std::to_string(k);
    bench::line(name.c_str(),
                "states=%d arcs=%zu det_states=%d det_arcs=%d det_s=%.3f min_states=%d min_arcs=%d min_s=%.3f",
                made.states, made.arcs.size(), ds, da, t1 - t0, net->num_states, net->num_arcs, t2 - t1);
    det_states += ds;
    det_arcs += da;
    min_states += net->num_states;
    min_arcs += net->num_arcs;
    det_s += t1 - t0;
    min_s += t2 - t1;
    free_network(net);
  }
  bench::line("total",
              "nets=%d states=%ld arcs=%ld det_states=%ld det_arcs=%ld min_states=%ld min_arcs=%ld det_s=%.3f "
              "min_s=%.3f peak_mib=%.1f",
              count, states, arcs, det_states, det_arcs, min_states, min_arcs, det_s, min_s, peak_kib() / 1024.0);
  return 0;
}
