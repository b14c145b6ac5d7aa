// OpenFst counterpart of path_index_bench: reads a word list (one word a
// line, UTF-8, empty lines skipped), builds the letter trie (one arc per
// character, labels = code points), counts its paths as the reverse
// shortest distance of the start state in the 64-bit log semiring (paths =
// exp(-distance)), determinises and minimises the trie (tropical semiring,
// all weights One) and counts the paths of the minimal automaton the same
// way. Each count runs three times; the best time is printed, and the
// memory the first run adds at its peak. Last line:
//   trie_states=N trie_paths=P trie_s=S trie_added_mib=A min_states=N
//   min_paths=P min_s=S min_added_mib=A build_s=S
// Built by bench/compare_openfst.sh only:
//   g++ -O2 -std=c++17 path_index_openfst.cc -lfst -o path_index_openfst
#include <fst/fstlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_util.h"
#include "bench/openfst_trie.h"
#include "bench/word_list.h"

namespace {

using bench::now_seconds;

struct Count {
  double paths = 0;
  double seconds = 1e30;
  double added_mib = 0;
};

Count count_paths(const fst::VectorFst<fst::Log64Arc> &automaton) {
  Count count;
  for (int run = 0; run < 3; run++) {
    const bool reset = bench::reset_peak();
    const long before = bench::resident_kib();
    const double t0 = now_seconds();
    std::vector<fst::Log64Weight> distance;
    fst::ShortestDistance(automaton, &distance, true);
    const double seconds = now_seconds() - t0;
    if (run == 0 && reset) {
      const long added = bench::peak_kib() - before;
      count.added_mib = added > 0 ? added / 1024.0 : 0;
    }
    if (seconds < count.seconds) count.seconds = seconds;
    const auto start = static_cast<size_t>(automaton.Start());
    count.paths = start < distance.size() ? std::exp(-distance[start].Value()) : 0;
  }
  return count;
}

fst::VectorFst<fst::Log64Arc> to_log64(const fst::StdVectorFst &automaton) {
  fst::VectorFst<fst::Log64Arc> result;
  fst::ArcMap(automaton, &result, fst::WeightConvertMapper<fst::StdArc, fst::Log64Arc>());
  return result;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  using fst::StdArc;
  const double t0 = now_seconds();
  bench::WordList list;
  if (!list.read(argv[1])) return 1;
  fst::StdVectorFst trie;
  const int start = trie.AddState();
  trie.SetStart(start);
  for (const auto &entry : list.words()) {
    const unsigned char *text = list.text(entry);
    bench::add_to_trie(trie, start, text, text + entry.length);
  }
  const double build_s = now_seconds() - t0;
  const Count trie_count = count_paths(to_log64(trie));
  fst::StdVectorFst minimal;
  fst::Determinize(trie, &minimal);
  const int trie_states = trie.NumStates();
  trie.DeleteStates();
  fst::Minimize(&minimal);
  const Count min_count = count_paths(to_log64(minimal));
  printf("%zu words\n", list.words().size());
  printf("trie_states=%d trie_paths=%.0f trie_s=%.4f trie_added_mib=%.1f min_states=%d min_paths=%.0f min_s=%.4f "
         "min_added_mib=%.1f build_s=%.3f\n",
         trie_states, trie_count.paths, trie_count.seconds, trie_count.added_mib, minimal.NumStates(),
         min_count.paths, min_count.seconds, min_count.added_mib, build_s);
  return 0;
}
