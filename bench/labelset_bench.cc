// Label-set reduction, sigma compaction and OTHER expansion on random
// deterministic networks of 1x, 2x and 4x a base size.
//
//   labelset_bench [BASE_STATES]   (default 250000)
//
// Each network is a chain through all its states (so every state is
// useful) with up to two more arcs per state over 50 symbols; one state in
// 500 has arcs with all of 1,000 tags to one destination (the tags always
// occur together, so they form one class); one state in 10 has an OTHER
// arc, always with the symbol S49 beside it to the same destination (so
// compaction drops S49). Per size the program prints the time and the
// process's peak memory during each step (the least time and the largest
// peak of three runs): eqv_classes, reduce_label_set
// followed by restore_label_set, compact_sigma (after prune_fsm, which it
// would otherwise run first, timed on its own), and expand_other with 100
// new symbols; then the ratios of the 2x and 4x times to the 1x time. As a
// yardstick for the memory traffic that any pass over the arcs costs, the
// time of a plain walk over every arc is printed too, once after building
// and once after the restore (which leaves new arcs where freed cells
// were).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "bench/random_nets.h"
#include "calculus/compact.h"
#include "calculus/labelset.h"
#include "calculus/prune.h"
#include "calculus/sigma_other.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

constexpr int kSymbols = 50;
constexpr int kTags = 1000;
constexpr int kNewSymbols = 100;
constexpr int kSteps = 7;

// Forgets the process's peak resident size, so that the next reading is
// the peak of the step that follows.
void reset_peak() {
  FILE *file = fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return;
  fputs("5", file);
  fclose(file);
}

uint32_t intern(const char *format, int i) { return bench::intern_numbered(format, i); }

NETWORK *build(int states, uint64_t seed, const std::vector<uint32_t> &symbols, const std::vector<uint32_t> &tags) {
  uint64_t random = seed;
  NETWORK *net = null_fsm();
  std::vector<STATE *> made(static_cast<size_t>(states));
  made[0] = net->start;
  for (int s = 1; s < states; s++) made[s] = make_state(nullptr, net);
  made[states - 1]->flags |= STATE_FINAL;
  std::vector<uint8_t> used(kSymbols);
  for (int s = 0; s < states; s++) {
    STATE *state = made[s];
    if (random_nets::next(random) % 10 == 0) state->flags |= STATE_FINAL;
    std::fill(used.begin(), used.end(), 0);
    auto add = [&](uint32_t label, int to) { append_arc_to_state(make_arc(label, made[to], net), state, net); };
    auto symbol = [&]() {
      for (;;) {
        const int k = static_cast<int>(random_nets::next(random) % (kSymbols - 1));
        if (!used[k]) {
          used[k] = 1;
          return symbols[k];
        }
      }
    };
    auto destination = [&]() { return static_cast<int>(random_nets::next(random) % static_cast<uint64_t>(states)); };
    if (s + 1 < states) add(symbol(), s + 1);
    const int extra = static_cast<int>(random_nets::next(random) % 3);
    for (int k = 0; k < extra; k++) add(symbol(), destination());
    if (random_nets::next(random) % 10 == 0) {
      const int to = destination();
      add(OTHER, to);
      add(symbols[kSymbols - 1], to);
    }
    if (random_nets::next(random) % 500 == 0) {
      const int to = destination();
      for (uint32_t tag : tags) add(tag, to);
    }
  }
  for (uint32_t id : symbols) sigma_add_to(id, net->labels), sigma_add_label(id, net->sigma);
  for (uint32_t id : tags) sigma_add_to(id, net->labels), sigma_add_label(id, net->sigma);
  sigma_add_to(OTHER, net->labels);
  sigma_add_label(OTHER, net->sigma);
  return net;
}

struct Step {
  double seconds;  // time of the step
  double peak_mib; // the process's peak resident size during it
};

// Reads every arc's label once.
uint64_t walk_arcs(const NETWORK *net) {
  uint64_t sum = 0;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) sum += arc_label(arc);
  return sum;
}

template <typename Work>
Step measure(Work work) {
  reset_peak();
  const double start = now_seconds();
  work();
  return {now_seconds() - start, peak_kib() / 1024.0};
}

// What one run reports.
struct Run {
  int arcs, classes, reduced_arcs, restored_arcs, compacted_arcs, expanded_arcs;  // sizes after each step
  Step steps[kSteps];                                                              // the steps' figures
};

Run run_once(int states, int factor, const std::vector<uint32_t> &symbols, const std::vector<uint32_t> &tags,
             ALPH *new_symbols) {
  Run run{};
  uint64_t checksum = 0;
  NETWORK *net = build(states, static_cast<uint64_t>(factor), symbols, tags);
  run.arcs = net->num_arcs;
  int k = 0;
  run.steps[k++] = measure([&] { checksum += walk_arcs(net); });
  run.steps[k++] = measure([&] {
    NV single = {1, &net};
    EQV_CLASS_TABLE *table = eqv_classes(&single);
    run.classes = table->count;
    free_eqv_class_table(&table);
  });
  run.steps[k++] = measure([&] {
    reduce_label_set(net);
    run.reduced_arcs = net->num_arcs;
    restore_label_set(net, nullptr);
  });
  run.restored_arcs = net->num_arcs;
  run.steps[k++] = measure([&] { checksum += walk_arcs(net); });
  run.steps[k++] = measure([&] { prune_fsm(net, 0); });
  run.steps[k++] = measure([&] { compact_sigma(net); });
  run.compacted_arcs = net->num_arcs;
  run.steps[k++] = measure([&] { expand_other(net, new_symbols, 0); });
  run.expanded_arcs = net->num_arcs;
  if (checksum == 1) printf("\n");  // keeps the walks
  free_network(net);
  return run;
}

// One run in a child process, so that every run starts with fresh heaps
// and its peak memory is its own.
bool run_in_child(int states, int factor, const std::vector<uint32_t> &symbols, const std::vector<uint32_t> &tags,
                  ALPH *new_symbols, Run *run) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(channel[0]);
    const Run made = run_once(states, factor, symbols, tags, new_symbols);
    const bool written = write(channel[1], &made, sizeof made) == static_cast<ssize_t>(sizeof made);
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  size_t got = 0;
  auto *bytes = reinterpret_cast<char *>(run);
  while (got < sizeof *run) {
    const ssize_t n = read(channel[0], bytes + got, sizeof *run - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got == sizeof *run && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("labelset_bench", argc, argv, {"1x", "2x", "4x", "ratios"}, 3);
  if (harness.listed()) return 0;
  const int base = static_cast<int>(harness.scaled(argc > 1 ? atoi(argv[1]) : 250000));
  initialize_vantle();
  std::vector<uint32_t> symbols, tags, fresh;
  for (int i = 0; i < kSymbols; i++) symbols.push_back(intern("S%d", i));
  for (int i = 0; i < kTags; i++) tags.push_back(intern("+Tag%d", i));
  for (int i = 0; i < kNewSymbols; i++) fresh.push_back(intern("New%d", i));
  ALPH *new_symbols = labels_to_alph(fresh.data(), static_cast<int32_t>(fresh.size()));

  const char *names[kSteps] = {"arc_walk",  "eqv_classes",   "reduce_restore", "arc_walk_again",
                               "prune_fsm", "compact_sigma", "expand_other"};
  std::vector<Run> best_runs;
  for (int factor : {1, 2, 4}) {
    const int states = base * factor;
    // The best of three runs: the figures of one run move with whatever
    // else the machine does.
    Run best{};
    for (int trial = 0; trial < harness.repeats(); trial++) {
      Run run;
      if (!run_in_child(states, factor, symbols, tags, new_symbols, &run)) {
        fprintf(stderr, "labelset_bench: a run failed\n");
        return 1;
      }
      if (trial == 0) {
        best = run;
        continue;
      }
      for (int i = 0; i < kSteps; i++) {
        if (run.steps[i].seconds < best.steps[i].seconds) best.steps[i].seconds = run.steps[i].seconds;
        if (run.steps[i].peak_mib > best.steps[i].peak_mib) best.steps[i].peak_mib = run.steps[i].peak_mib;
      }
    }
    std::string figures;
    char step[160];
    for (int i = 0; i < kSteps; i++) {
      snprintf(step, sizeof step, " %s_s=%.3f %s_peak_mib=%.1f", names[i], best.steps[i].seconds, names[i],
               best.steps[i].peak_mib);
      figures += step;
    }
    const std::string name = std::to_string(factor) + "x";
    bench::line(name.c_str(),
                "states=%d arcs=%d classes=%d reduced_arcs=%d restored_arcs=%d compacted_arcs=%d expanded_arcs=%d%s",
                states, best.arcs, best.classes, best.reduced_arcs, best.restored_arcs, best.compacted_arcs,
                best.expanded_arcs, figures.c_str());
    best_runs.push_back(best);
  }
  std::string ratios;
  for (int i = 0; i < kSteps; i++) {
    char step[160];
    snprintf(step, sizeof step, "%s%s_2x=%.2f %s_4x=%.2f", i ? " " : "", names[i],
             best_runs[1].steps[i].seconds / best_runs[0].steps[i].seconds, names[i],
             best_runs[2].steps[i].seconds / best_runs[0].steps[i].seconds);
    ratios += step;
  }
  bench::line("ratios", "%s", ratios.c_str());
  free_alph(new_symbols);
  return 0;
}
