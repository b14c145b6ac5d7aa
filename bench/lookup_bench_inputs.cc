// Inputs of the lookup program's benchmark (bench/compare_lookup_program.sh):
//
//   lookup_bench_inputs queries WORDLIST COUNT OUT   COUNT queries, one a line:
//                                                    lookup_bench's queries
//                                                    (the list's distinct
//                                                    words, seeded, one in
//                                                    ten reversed)
//   lookup_bench_inputs empty-net OUT                a network that accepts
//                                                    nothing
//   lookup_bench_inputs random-words COUNT SEED OUT  COUNT distinct random
//                                                    words of 16-24 letters
//                                                    a-z, sorted (a lexicon
//                                                    of a size no Debian list
//                                                    has: the large lookup
//                                                    benchmark)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "bench/apply_queries.h"
#include "bench/word_list.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_writer.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "queries") == 0) {
    bench::WordList list;
    if (!list.read(argv[2])) return 1;
    const long count = strtol(argv[3], nullptr, 10);
    const std::vector<uint32_t> pool = bench::distinct_words(list);
    if (pool.empty() || count < 1) return 1;
    const bench::Queries queries = bench::make_queries(list, pool, static_cast<size_t>(count));
    FILE *out = fopen(argv[4], "wb");
    if (out == nullptr) {
      perror(argv[4]);
      return 1;
    }
    for (uint32_t offset : queries.offsets) {
      fputs(queries.bytes.c_str() + offset, out);
      putc('\n', out);
    }
    return fclose(out) == 0 ? 0 : 1;
  }
  if (argc == 3 && strcmp(argv[1], "empty-net") == 0) {
    initialize_vantle();
    NV *nets = net_to_nv(null_fsm());
    const int status = save_networks_to_file(argv[2], 0, nets, nullptr, NET_FILE_MODE_OFFSET);
    free_nv_and_nets(nets);
    return status;
  }
  if (argc == 5 && strcmp(argv[1], "random-words") == 0) {
    const long count = strtol(argv[2], nullptr, 10);
    std::mt19937 random(static_cast<uint32_t>(strtoul(argv[3], nullptr, 10)));
    std::set<std::string> words;
    while (count > 0 && words.size() < static_cast<size_t>(count)) {
      std::string word(16 + random() % 9, 'a');
      for (char &c : word) c = static_cast<char>('a' + random() % 26);
      words.insert(std::move(word));
    }
    FILE *out = fopen(argv[4], "wb");
    if (out == nullptr) {
      perror(argv[4]);
      return 1;
    }
    for (const std::string &word : words) {
      fputs(word.c_str(), out);
      putc('\n', out);
    }
    return fclose(out) == 0 ? 0 : 1;
  }
  fprintf(stderr, "usage: %s queries WORDLIST COUNT OUT | empty-net OUT | random-words COUNT SEED OUT\n", argv[0]);
  return 2;
}
