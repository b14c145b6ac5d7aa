// OpenFst counterpart of calculus_scale_bench: the same random
// deterministic acceptors (bench/random_nets.h), Intersect or Difference
// (each trims its result), and the result written in the vector format.
//
//   calculus_scale_openfst OP STATES OUT [LABELS]
//
// Prints the same last line as calculus_scale_bench.
// Built by bench/compare_openfst.sh only:
//   g++ -O2 -std=c++17 -I<source root> calculus_scale_openfst.cc -lfst
#include <fst/fstlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_util.h"
#include "bench/random_nets.h"

namespace {

fst::StdVectorFst build(const random_nets::Net &made) {
  using fst::StdArc;
  fst::StdVectorFst net;
  for (int s = 0; s < made.states; s++) net.AddState();
  net.SetStart(0);
  for (int s = 0; s < made.states; s++)
    if (made.final[s]) net.SetFinal(s, StdArc::Weight::One());
  for (const random_nets::Arc &arc : made.arcs)
    net.AddArc(arc.from, StdArc(arc.label, arc.label, StdArc::Weight::One(), arc.to));
  return net;
}

long count_arcs(const fst::StdVectorFst &net) {
  long arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> states(net); !states.Done(); states.Next())
    arcs += net.NumArcs(states.Value());
  return arcs;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4 || (strcmp(argv[1], "intersect") != 0 && strcmp(argv[1], "subtract") != 0)) {
    fprintf(stderr, "usage: %s intersect|subtract STATES OUT [LABELS]\n", argv[0]);
    return 2;
  }
  const bool intersect = strcmp(argv[1], "intersect") == 0;
  random_nets::Shape shape{atoi(argv[2]), argc > 4 ? atoi(argv[4]) : 8, 0, 200};
  fst::StdVectorFst a = build(random_nets::make_deterministic(shape, 700, 1));
  fst::StdVectorFst b = build(random_nets::make_deterministic(shape, 700, 2));
  const double t0 = bench::now_seconds();
  // Arcs are made in label order; the sort only sets the property the
  // operations ask for.
  fst::ArcSort(&a, fst::ILabelCompare<fst::StdArc>());
  fst::ArcSort(&b, fst::ILabelCompare<fst::StdArc>());
  fst::StdVectorFst result;
  if (intersect)
    fst::Intersect(a, b, &result);
  else
    fst::Difference(a, b, &result);
  const double t1 = bench::now_seconds();
  if (!result.Write(argv[3])) return 1;
  const double t2 = bench::now_seconds();
  struct stat info;
  if (stat(argv[3], &info) != 0) return 1;
  printf("bench=calculus_scale_openfst case=%s states=%d arcs=%ld op_s=%.4f save_s=%.4f cpu_s=%.4f file_bytes=%ld "
         "peak_mib=%.1f\n",
         argv[1], result.NumStates(), count_arcs(result), t1 - t0, t2 - t1, bench::cpu_seconds(),
         static_cast<long>(info.st_size), bench::peak_kib() / 1024.0);
  return 0;
}
