// OpenFst counterpart of net_file_load_bench: reads a StdVectorFst binary
// file (as wordlist_min_openfst FILE OUT writes it), or with `const` a
// StdConstFst file (as fstconvert --fst_type=const writes it), and prints,
// as its last line,
//   states=N arcs=M file_bytes=B bytes_per_arc=X load_s=S peak_mib=P
// Built by bench/compare_net_file.sh only:
//   g++ -O2 -std=c++17 net_file_load_openfst.cc -lfst -o net_file_load_openfst
#include <fst/fstlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/bench_util.h"

namespace {

template <class Fst>
int load(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0) {
    perror(path);
    return 1;
  }
  const double t0 = bench::now_seconds();
  std::unique_ptr<Fst> fst(Fst::Read(path));
  const double t1 = bench::now_seconds();
  if (fst == nullptr) {
    fprintf(stderr, "%s: not loaded\n", path);
    return 1;
  }
  long arcs = 0;
  for (fst::StateIterator<Fst> states(*fst); !states.Done(); states.Next()) arcs += fst->NumArcs(states.Value());
  const long bytes = static_cast<long>(info.st_size);
  printf("states=%d arcs=%ld file_bytes=%ld bytes_per_arc=%.2f load_s=%.4f peak_mib=%.1f\n", fst->NumStates(), arcs,
         bytes, arcs > 0 ? static_cast<double>(bytes) / arcs : 0.0, t1 - t0, bench::peak_kib() / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE [const]\n", argv[0]);
    return 2;
  }
  if (argc > 2 && strcmp(argv[2], "const") == 0) return load<fst::StdConstFst>(argv[1]);
  return load<fst::StdVectorFst>(argv[1]);
}
