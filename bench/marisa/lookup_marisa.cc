// MARISA trie lookups on the queries of lookup_bench's acceptor mode.
//
//   lookup_marisa WORDLIST [QUERIES]
//
// Builds a trie of the distinct words of WORDLIST (not timed), then looks
// up the seeded queries of bench/apply_queries.h (1,000,000 by default, one
// in ten reversed), read into memory first. Prints, as its last line,
//   mode=marisa queries=Q words_per_s=W found=F build_s=S peak_mib=P
#include <marisa.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/apply_queries.h"
#include "bench/bench_util.h"
#include "bench/word_list.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s WORDLIST [QUERIES]\n", argv[0]);
    return 2;
  }
  const long count = argc > 2 ? strtol(argv[2], nullptr, 10) : 1000000;
  bench::WordList list;
  if (!list.read(argv[1])) return 1;
  const std::vector<uint32_t> pool = bench::distinct_words(list);
  const bench::Queries queries = bench::make_queries(list, pool, static_cast<size_t>(count));
  const double b0 = bench::now_seconds();
  marisa::Keyset keyset;
  for (uint32_t index : pool) {
    const auto &word = list.words()[index];
    keyset.push_back(reinterpret_cast<const char *>(list.text(word)), word.length);
  }
  marisa::Trie trie;
  trie.build(keyset);
  const double build = bench::now_seconds() - b0;
  marisa::Agent agent;
  long found = 0;
  const double t0 = bench::now_seconds();
  for (long q = 0; q < count; q++) {
    const char *word = queries.bytes.data() + queries.offsets[q];
    agent.set_query(word, strlen(word));
    if (trie.lookup(agent)) found++;
  }
  const double seconds = bench::now_seconds() - t0;
  printf("mode=marisa queries=%ld words_per_s=%.0f found=%ld build_s=%.3f peak_mib=%.1f\n", count,
         seconds > 0 ? count / seconds : 0.0, found, build, bench::peak_kib() / 1024.0);
  return 0;
}
