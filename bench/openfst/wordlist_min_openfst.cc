// OpenFst counterpart of wordlist_min_bench: reads a word list (one word a
// line, UTF-8, empty lines skipped), builds the letter trie as a
// StdVectorFst (one arc per character, labels = code points), determinises
// and minimises it, and prints as its last line
//   states=N arcs=M build_s=S min_s=S peak_mib=P
// With a second argument OUT, writes the minimal automaton there (OpenFst's
// binary vector format).
// Built by bench/compare_openfst.sh only:
//   g++ -O2 -std=c++17 wordlist_min_openfst.cc -lfst -o wordlist_min_openfst
#include <fst/fstlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "bench/openfst_trie.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE [OUT]\n", argv[0]);
    return 2;
  }
  using fst::StdArc;
  const double t0 = now_seconds();
  FILE *file = fopen(argv[1], "rb");
  if (file == nullptr) {
    perror(argv[1]);
    return 1;
  }
  fst::StdVectorFst trie;
  const int start = trie.AddState();
  trie.SetStart(start);
  char *line = nullptr;
  size_t capacity = 0;
  long words = 0;
  for (ssize_t got; (got = getline(&line, &capacity, file)) > 0;) {
    while (got > 0 && (line[got - 1] == '\n' || line[got - 1] == '\r')) line[--got] = 0;
    if (got == 0) continue;
    words++;
    const auto *text = reinterpret_cast<const unsigned char *>(line);
    bench::add_to_trie(trie, start, text, text + got);
  }
  free(line);
  fclose(file);
  const double t1 = now_seconds();
  const long trie_states = trie.NumStates();
  fst::StdVectorFst result;
  fst::Determinize(trie, &result);
  trie.DeleteStates();
  fst::Minimize(&result);
  const double t2 = now_seconds();
  long arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> states(result); !states.Done(); states.Next())
    arcs += result.NumArcs(states.Value());
  if (argc > 2 && !result.Write(argv[2])) {
    fprintf(stderr, "%s: not written\n", argv[2]);
    return 1;
  }
  printf("%ld words; trie of %ld states\n", words, trie_states);
  printf("states=%d arcs=%ld build_s=%.3f min_s=%.3f peak_mib=%.1f\n", result.NumStates(), arcs, t1 - t0, t2 - t1,
         peak_kib() / 1024.0);
  return 0;
}
