// OpenFst counterpart of net_file_save_bench: reads a StdVectorFst binary
// file (as wordlist_min_openfst FILE OUT writes it), writes it again in
// vector format to OUT and prints, as its last line,
//   states=N arcs=M file_bytes=B bytes_per_arc=X bytes_per_state=Y save_s=S peak_mib=P
// with the time of the write alone. Built by bench/compare_net_file.sh only:
//   g++ -O2 -std=c++17 net_file_save_openfst.cc -lfst -o net_file_save_openfst
#include <fst/fstlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "bench/bench_util.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 2;
  }
  std::unique_ptr<fst::StdVectorFst> fst(fst::StdVectorFst::Read(argv[1]));
  if (fst == nullptr) {
    fprintf(stderr, "%s: not loaded\n", argv[1]);
    return 1;
  }
  const double t0 = bench::now_seconds();
  const bool written = fst->Write(argv[2]);
  const double t1 = bench::now_seconds();
  struct stat info;
  if (!written || stat(argv[2], &info) != 0) {
    fprintf(stderr, "%s: not written\n", argv[2]);
    return 1;
  }
  long arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> states(*fst); !states.Done(); states.Next())
    arcs += fst->NumArcs(states.Value());
  const long bytes = static_cast<long>(info.st_size);
  const long states = fst->NumStates();
  printf("states=%ld arcs=%ld file_bytes=%ld bytes_per_arc=%.2f bytes_per_state=%.2f save_s=%.4f peak_mib=%.1f\n",
         states, arcs, bytes, arcs > 0 ? static_cast<double>(bytes) / arcs : 0.0,
         states > 0 ? static_cast<double>(bytes) / states : 0.0, t1 - t0, bench::peak_kib() / 1024.0);
  return 0;
}
