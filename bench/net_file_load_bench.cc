// Loading a binary network file.
//
//   net_file_load_bench FILE
//
// Loads FILE with networks_from_file (header checks, records, two-level
// conversion and definitions: the whole load every program does) and
// prints, as its last line,
//   states=N arcs=M file_bytes=B bytes_per_arc=X load_s=S peak_mib=P
// with the states and arcs of all networks loaded, the file's size, the
// wall time of the load and the process's peak resident memory (VmHWM).
// bench/compare_net_file.sh writes the file (wordlist_min_bench --write)
// and compares the figures with OpenFst's loading of its own file.
#include <sys/stat.h>

#include <cstdio>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_reader.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  bench::Harness harness("net_file_load_bench", argc, argv, {"load"});
  if (harness.stop(1, "FILE")) return harness.status();
  struct stat info;
  if (stat(argv[1], &info) != 0) {
    perror(argv[1]);
    return 1;
  }
  FSM_CONTEXT *context = initialize_vantle();
  fsm_settings.verbose = 0;
  const double t0 = bench::now_seconds();
  NV *nv = networks_from_file(context, argv[1]);
  const double t1 = bench::now_seconds();
  if (nv == nullptr) {
    fprintf(stderr, "%s: not loaded\n", argv[1]);
    return 1;
  }
  long states = 0, arcs = 0;
  bench::count_nets(nv, &states, &arcs);
  const long bytes = static_cast<long>(info.st_size);
  bench::line("load", "states=%ld arcs=%ld file_bytes=%ld bytes_per_arc=%.2f load_s=%.4f peak_mib=%.1f", states, arcs,
              bytes, arcs > 0 ? static_cast<double>(bytes) / arcs : 0.0, t1 - t0, bench::peak_kib() / 1024.0);
  free_nv_and_nets(nv);
  return 0;
}
