// OpenFst counterpart of reverse_bench min: reads a StdVectorFst binary
// file (the minimal automaton of a word list, as wordlist_min_openfst FILE
// OUT writes it), reverses it and makes the result minimal (Reverse,
// RmEpsilon, Determinize, Minimize) and prints, as its last line,
//   states=N arcs=M load_s=S rev_s=S peak_mib=P
// Built by bench/compare_reverse.sh only:
//   g++ -O2 -std=c++17 reverse_openfst.cc -lfst -o reverse_openfst
#include <fst/fstlib.h>

#include <cstdio>
#include <memory>

#include "bench/bench_util.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const double t0 = bench::now_seconds();
  std::unique_ptr<fst::StdVectorFst> automaton(fst::StdVectorFst::Read(argv[1]));
  if (automaton == nullptr) {
    fprintf(stderr, "%s: not loaded\n", argv[1]);
    return 1;
  }
  const double t1 = bench::now_seconds();
  fst::StdVectorFst reversed;
  fst::Reverse(*automaton, &reversed);
  automaton.reset();
  fst::RmEpsilon(&reversed);
  fst::StdVectorFst result;
  fst::Determinize(reversed, &result);
  reversed.DeleteStates();
  fst::Minimize(&result);
  const double t2 = bench::now_seconds();
  long arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> states(result); !states.Done(); states.Next())
    arcs += result.NumArcs(states.Value());
  printf("states=%d arcs=%ld load_s=%.3f rev_s=%.3f peak_mib=%.1f\n", result.NumStates(), arcs, t1 - t0, t2 - t1,
         bench::peak_kib() / 1024.0);
  return 0;
}
