// OpenFst counterpart of net_file_load_bench: reads a StdVectorFst binary
// file (as wordlist_min_openfst FILE OUT writes it), or with --const a
// StdConstFst one (fstconvert --fst_type=const), and prints, as its last
// line,
//   states=N arcs=M file_bytes=B bytes_per_arc=X load_s=S peak_mib=P
// Built by bench/compare_net_file.sh only:
//   g++ -O2 -std=c++17 net_file_load_openfst.cc -lfst -o net_file_load_openfst
#include <fst/fstlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/bench_util.h"

template <class F>
int load(const char *path, const struct stat &info) {
  const double t0 = bench::now_seconds();
  const double c0 = bench::cpu_seconds();
  std::unique_ptr<F> fst(F::Read(path));
  const double c1 = bench::cpu_seconds();
  const double t1 = bench::now_seconds();
  if (fst == nullptr) {
    fprintf(stderr, "%s: not loaded\n", path);
    return 1;
  }
  long arcs = 0;
  for (fst::StateIterator<F> states(*fst); !states.Done(); states.Next()) arcs += fst->NumArcs(states.Value());
  const long bytes = static_cast<long>(info.st_size);
  printf("states=%d arcs=%ld file_bytes=%ld bytes_per_arc=%.2f load_s=%.4f load_cpu_s=%.4f peak_mib=%.1f\n",
         static_cast<int>(fst->NumStates()), arcs, bytes, arcs > 0 ? static_cast<double>(bytes) / arcs : 0.0, t1 - t0,
         c1 - c0, bench::peak_kib() / 1024.0);
  return 0;
}

int main(int argc, char **argv) {
  const bool constant = argc > 1 && strcmp(argv[1], "--const") == 0;
  if (constant) argv++, argc--;
  if (argc < 2) {
    fprintf(stderr, "usage: %s [--const] FILE\n", argv[0]);
    return 2;
  }
  struct stat info;
  if (stat(argv[1], &info) != 0) {
    perror(argv[1]);
    return 1;
  }
  return constant ? load<fst::StdConstFst>(argv[1], info) : load<fst::StdVectorFst>(argv[1], info);
}
