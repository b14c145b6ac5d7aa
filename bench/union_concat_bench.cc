// Union and concatenation of many string networks.
//
//   union_concat_bench FILE [N...]
//
// For each N (default 25000, 50000 and 100000) takes N words spread evenly
// over FILE (one word a line, UTF-8), makes the single-path network of
// each (utf8_string_to_fsm), unites the N networks (union_fsm, minimize 0)
// and, from a second set of the same networks, concatenates them
// (concat_fsm, minimize 0). Only the two operations are timed, the best of
// three runs, each run in a process of its own. Prints one line per N:
//   n=N union_s=S concat_s=S peak_mib=M
// where peak_mib is the largest peak resident size of the processes that
// ran that N (the mapped word list included), then the ratio of the times
// at the largest and the smallest N.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/harness.h"
#include "bench/word_list.h"
#include "calculus/union_concat.h"
#include "calculus/primitives.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "library/startup.h"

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

// One timed operation on n fresh string networks.
struct Run {
  double seconds = 0;
  double peak_mib = 0;
};

Run run_once(const bench::WordList &list, long n, bool concat) {
  NV *nets = string_networks(list, n);
  const double t0 = bench::now_seconds();
  NETWORK *result = concat ? concat_fsm(nets, 0, 0) : union_fsm(nets, 0, 0);
  Run run;
  run.seconds = bench::now_seconds() - t0;
  const long peak = bench::peak_kib();
  run.peak_mib = peak > 0 ? peak / 1024.0 : 0;
  fprintf(stderr, "n=%ld %s: %d states, %d arcs\n", n, concat ? "concatenation" : "union", result->num_states,
          result->num_arcs);
  free_network(result);
  free_nv_only(nets);
  return run;
}

// run_once in a child process of its own: every run starts from fresh
// heaps (the free lists that an earlier run leaves behind would scatter
// the operands' cells and time the allocator's history instead of the
// operation), and its peak resident size is its own. False when the child
// failed.
bool run_in_child(const bench::WordList &list, long n, bool concat, Run &out) {
  int channel[2];
  if (pipe(channel) != 0) {
    perror("pipe");
    return false;
  }
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return false;
  }
  if (child == 0) {
    close(channel[0]);
    initialize_vantle();
    const Run run = run_once(list, n, concat);
    const ssize_t written = write(channel[1], &run, sizeof run);
    _exit(written == static_cast<ssize_t>(sizeof run) ? 0 : 1);
  }
  close(channel[1]);
  const ssize_t got = read(channel[0], &out, sizeof out);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got == static_cast<ssize_t>(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("union_concat_bench", argc, argv, {"union_concat", "ratio"});
  if (harness.stop(1, "FILE [N...]")) return harness.status();
  bench::WordList list;
  if (!list.read(argv[1])) return 1;
  std::vector<long> sizes;
  for (int i = 2; i < argc; i++) sizes.push_back(harness.scaled(strtol(argv[i], nullptr, 10)));
  if (sizes.empty()) sizes = {25000, 50000, 100000};
  // Each operation runs three times, each time in a child process of its
  // own; the best time counts (the load of a shared machine only ever adds
  // time).
  std::vector<Figures> all;
  for (long n : sizes) {
    if (n <= 0 || static_cast<size_t>(n) > list.words().size()) {
      fprintf(stderr, "n=%ld: the list has %zu words\n", n, list.words().size());
      return 1;
    }
    Figures figures;
    figures.n = n;
    figures.union_s = figures.concat_s = 1e30;
    for (int round = 0; round < 3; round++)
      for (bool concat : {false, true}) {
        Run run;
        if (!run_in_child(list, n, concat, run)) {
          fprintf(stderr, "n=%ld: the run failed\n", n);
          return 1;
        }
        double &best = concat ? figures.concat_s : figures.union_s;
        best = std::min(best, run.seconds);
        figures.peak_mib = std::max(figures.peak_mib, run.peak_mib);
      }
    all.push_back(figures);
    bench::line("union_concat", "n=%ld union_s=%.4f concat_s=%.4f peak_mib=%.1f", figures.n, figures.union_s,
                figures.concat_s, figures.peak_mib);
    fflush(stdout);
  }
  if (all.size() > 1) {
    const Figures &first = all.front(), &last = all.back();
    bench::line("ratio", "n=%ld first_n=%ld union_ratio=%.2f concat_ratio=%.2f", last.n, first.n,
                last.union_s / first.union_s, last.concat_s / first.concat_s);
  }
  return 0;
}
