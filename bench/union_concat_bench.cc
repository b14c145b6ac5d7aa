// Union and concatenation of many string networks.
//
//   union_concat_bench FILE [N...]
//
// For each N (default 25000, 50000 and 100000) takes N words spread evenly
// over FILE (one word a line, UTF-8), makes the single-path network of
// each (utf8_string_to_fsm), unites the N networks (union_fsm, minimize 0)
// and, from a second set of the same networks, concatenates them
// (concat_fsm, minimize 0). Only the two operations are timed, the best of
// three runs. Prints one line per N:
//   n=N union_s=S concat_s=S peak_mib=M
// where peak_mib is the peak resident size of the process that ran that N
// (each N runs in a child process of its own, word list included), then the
// ratio of the times at the largest and the smallest N.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_util.h"
#include "bench/word_list.h"
#include "calculus/union_concat.h"
#include "calculus/primitives.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/startup.h"

namespace {

struct Figures {
  long n = 0;
  double union_s = 0;
  double concat_s = 0;
  double peak_mib = 0;
};

NV *string_networks(const bench::WordList &list, long n) {
  const auto &words = list.words();
  NV *nv = make_nv(static_cast<int32_t>(n));
  std::string text;
  for (long i = 0; i < n; i++) {
    const auto &word = words[static_cast<size_t>(i * static_cast<long>(words.size()) / n)];
    text.assign(reinterpret_cast<const char *>(list.text(word)), word.length);
    nv->nets[i] = utf8_string_to_fsm(text.c_str(), 1, 0);
  }
  return nv;
}

// The best of three runs of each operation, each on networks made afresh
// (the load of a shared machine only ever adds time).
Figures run(const bench::WordList &list, long n) {
  Figures figures;
  figures.n = n;
  figures.union_s = figures.concat_s = 1e30;
  for (int round = 0; round < 3; round++) {
    NV *nets = string_networks(list, n);
    double t0 = bench::now_seconds();
    NETWORK *united = union_fsm(nets, 0, 0);
    figures.union_s = std::min(figures.union_s, bench::now_seconds() - t0);
    if (round == 0) fprintf(stderr, "n=%ld union: %d states, %d arcs\n", n, united->num_states, united->num_arcs);
    free_network(united);
    free_nv_only(nets);
    nets = string_networks(list, n);
    t0 = bench::now_seconds();
    NETWORK *joined = concat_fsm(nets, 0, 0);
    figures.concat_s = std::min(figures.concat_s, bench::now_seconds() - t0);
    if (round == 0)
      fprintf(stderr, "n=%ld concatenation: %d states, %d arcs\n", n, joined->num_states, joined->num_arcs);
    free_network(joined);
    free_nv_only(nets);
  }
  const long peak = bench::peak_kib();
  figures.peak_mib = peak > 0 ? peak / 1024.0 : 0;
  return figures;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE [N...]\n", argv[0]);
    return 2;
  }
  initialize_vantle();
  bench::WordList list;
  if (!list.read(argv[1])) return 1;
  std::vector<long> sizes;
  for (int i = 2; i < argc; i++) sizes.push_back(strtol(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {25000, 50000, 100000};
  // Each n runs in a child process of its own, so that it starts from
  // fresh heaps (the free lists that an earlier n leaves behind would scatter
  // its cells) and its peak resident size is its own.
  std::vector<Figures> all;
  for (long n : sizes) {
    if (n <= 0 || static_cast<size_t>(n) > list.words().size()) {
      fprintf(stderr, "n=%ld: the list has %zu words\n", n, list.words().size());
      return 1;
    }
    int channel[2];
    if (pipe(channel) != 0) {
      perror("pipe");
      return 1;
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
      perror("fork");
      return 1;
    }
    if (child == 0) {
      close(channel[0]);
      const Figures figures = run(list, n);
      const ssize_t written = write(channel[1], &figures, sizeof figures);
      _exit(written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
    }
    close(channel[1]);
    Figures figures;
    const ssize_t got = read(channel[0], &figures, sizeof figures);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof figures) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "n=%ld: the run failed\n", n);
      return 1;
    }
    all.push_back(figures);
    printf("n=%ld union_s=%.4f concat_s=%.4f peak_mib=%.1f\n", figures.n, figures.union_s, figures.concat_s,
           figures.peak_mib);
    fflush(stdout);
  }
  if (all.size() > 1) {
    const Figures &first = all.front(), &last = all.back();
    printf("ratio n=%ld/n=%ld: union %.2f concat %.2f\n", last.n, first.n, last.union_s / first.union_s,
           last.concat_s / first.concat_s);
  }
  return 0;
}
