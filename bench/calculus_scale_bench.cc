// Intersection and subtraction of random deterministic acceptors whose
// results grow past 100,000 states, each run as a whole process: make the
// operands, run the operation, save the result.
//
//   calculus_scale_bench OP STATES OUT [LABELS]
//
// OP is intersect (intersect_pair) or subtract (minus_fsm, A - B), both
// without minimization. The operands are bench/random_nets.h's
// make_deterministic networks of STATES states and LABELS labels (default
// 8), seeds 1 and 2; the result is saved to OUT with save_networks_to_file.
// Last line:
//   states=N arcs=M op_s=S save_s=S cpu_s=S file_bytes=B peak_mib=P
// with the states and arcs of the saved result, the wall time of the
// operation and of the save, and the process's processor time at the end.
// bench/compare_openfst.sh runs it against bench/openfst/calculus_scale_openfst.cc.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/harness.h"
#include "bench/random_net_build.h"
#include "bench/random_nets.h"
#include "calculus/intersect.h"
#include "calculus/subtract.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_writer.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  bench::Harness harness("calculus_scale_bench", argc, argv, {"intersect", "subtract"});
  if (harness.stop(3, "OP STATES OUT [LABELS]")) return harness.status();
  const bool intersect = strcmp(argv[1], "intersect") == 0;
  if (!intersect && strcmp(argv[1], "subtract") != 0) {
    fprintf(stderr, "calculus_scale_bench: OP is intersect or subtract\n");
    return 2;
  }
  random_nets::Shape shape{atoi(argv[2]), argc > 4 ? atoi(argv[4]) : 8, 0, 200};
  FSM_CONTEXT *context = initialize_vantle();
  fsm_settings.verbose = 0;
  context->show_progress = 0;
  std::vector<uint32_t> ids(static_cast<size_t>(shape.labels) + 1, NO_LABEL);
  for (int l = 1; l <= shape.labels; l++) {
    char name[32];
    snprintf(name, sizeof name, "L%d", l);
    intern_utf8_symbol(&ids[l], name);
  }
  NETWORK *a = random_nets::to_network(random_nets::make_deterministic(shape, 700, 1), ids);
  NETWORK *b = random_nets::to_network(random_nets::make_deterministic(shape, 700, 2), ids);
  const double t0 = bench::now_seconds();
  NETWORK *result = intersect ? intersect_pair(a, b, 0) : minus_fsm(a, b, 0, 0, 0);
  const double t1 = bench::now_seconds();
  if (intersect) {
    free_network(a);
    free_network(b);
  }
  NV *nv = net_to_nv(result);
  const int failed = save_networks_to_file(argv[3], 0, nv, context, NET_FILE_MODE_OFFSET);
  const double t2 = bench::now_seconds();
  struct stat info;
  if (failed || stat(argv[3], &info) != 0) {
    fprintf(stderr, "%s: not saved\n", argv[3]);
    return 1;
  }
  bench::line(argv[1], "states=%d arcs=%d op_s=%.4f save_s=%.4f cpu_s=%.4f file_bytes=%ld peak_mib=%.1f",
              result->num_states, result->num_arcs, t1 - t0, t2 - t1, bench::cpu_seconds(),
              static_cast<long>(info.st_size), bench::peak_kib() / 1024.0);
  free_nv_and_nets(nv);
  return 0;
}
