// Saving a binary network file.
//
//   net_file_save_bench IN OUT
//
// Loads IN with networks_from_file, then saves the networks to OUT with
// save_networks_to_file (temporary file, fsync, rename: the whole save the
// programs do) and prints, as its last line,
//   states=N arcs=M file_bytes=B bytes_per_arc=X bytes_per_state=Y save_s=S peak_mib=P
// with the states and arcs of the networks saved, the size of OUT, the
// wall time of the save alone and the process's peak resident memory
// (VmHWM, the load included). bench/compare_net_file.sh runs it against
// OpenFst's writing of its own file of the same network.
#include <sys/stat.h>

#include <cstdio>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  bench::Harness harness("net_file_save_bench", argc, argv, {"save"});
  if (harness.stop(2, "IN OUT")) return harness.status();
  FSM_CONTEXT *context = initialize_vantle();
  fsm_settings.verbose = 0;
  context->show_progress = 0;
  NV *nv = networks_from_file(context, argv[1]);
  if (nv == nullptr) {
    fprintf(stderr, "%s: not loaded\n", argv[1]);
    return 1;
  }
  const double t0 = bench::now_seconds();
  const int failed = save_networks_to_file(argv[2], 0, nv, context, NET_FILE_MODE_OFFSET);
  const double t1 = bench::now_seconds();
  struct stat info;
  if (failed || stat(argv[2], &info) != 0) {
    fprintf(stderr, "%s: not saved\n", argv[2]);
    return 1;
  }
  long states = 0, arcs = 0;
  bench::count_nets(nv, &states, &arcs);
  const long bytes = static_cast<long>(info.st_size);
  bench::line("save",
              "states=%ld arcs=%ld file_bytes=%ld bytes_per_arc=%.2f bytes_per_state=%.2f save_s=%.4f peak_mib=%.1f",
              states, arcs, bytes, arcs > 0 ? static_cast<double>(bytes) / arcs : 0.0,
              states > 0 ? static_cast<double>(bytes) / states : 0.0, t1 - t0, bench::peak_kib() / 1024.0);
  free_nv_and_nets(nv);
  return 0;
}
