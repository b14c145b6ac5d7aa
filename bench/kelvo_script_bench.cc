// kelvo running a script of many small commands, against the same work
// done through the library:
//
//   kelvo_script_bench [--repeats=N] KELVO [BLOCKS...]
//
// A block is four commands: "regex {w1} | {w2} | {w3} | {w4}:{w5};",
// "apply up w5", "apply down w1" and "pop stack", with seeded random
// words of 3 to 8 letters. For 2,000 to 16,000 blocks (doubling, or the
// counts given) the script is written one command per line (case lines)
// and all on one line joined by ';' (case one_line) and run by
// `kelvo -q -f`; the baseline compiles the same expressions with
// compile_regex_string and applies the same words in one process (case
// library). Each result line:
//   blocks=B seconds=T peak_mib=P us_per_block=U
// and after each size the ratios kelvo/library, and for each case the
// growth over the previous size (growth=G).
//
// Then the smallest commands: "regex a;" and "pop stack", 100,000 times
// (scaled), one command per line through `kelvo -q -f` (case small)
// against compiling and freeing the same expression through the library
// (case small_library), and the ratio kelvo/library (goal <= 2). Beside
// them kelvo's start-up, `kelvo -q -f` on an empty script (case
// small_startup: seconds=T peak_mib=P), and the cost of a pair of
// commands once the start-up is taken off.
//
// Every side is run N times (default 5), the sides taking turns, so that
// a burst of load elsewhere on the machine falls on all of them alike;
// each figure is the median of the N runs, and a ratio is one of medians.
// kelvo is spawned (bench/child_run.h): its peak_mib is the larger of its
// own peak and this program's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/harness.h"
#include "calculus/apply.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/network.h"
#include "core/string_buffer.h"
#include "library/startup.h"

namespace {

struct Block {
  std::string expression, up, down;
};

std::vector<Block> MakeBlocks(long count) {
  std::mt19937 random(20261215);
  auto word = [&random]() {
    std::string w;
    const int length = 3 + static_cast<int>(random() % 6);
    for (int i = 0; i < length; i++) w += static_cast<char>('a' + random() % 26);
    return w;
  };
  std::vector<Block> blocks;
  for (long i = 0; i < count; i++) {
    std::string w[5];
    for (std::string &x : w) x = word();
    blocks.push_back({"{" + w[0] + "} | {" + w[1] + "} | {" + w[2] + "} | {" + w[3] + "}:{" + w[4] + "};", w[4], w[0]});
  }
  return blocks;
}

struct Run {
  double seconds;
  double peak_mib;
};

// The median of runs, figure by figure (the upper one of the middle two
// for an even count).
Run Median(std::vector<Run> runs) {
  const size_t middle = runs.size() / 2;
  Run median;
  std::nth_element(runs.begin(), runs.begin() + middle, runs.end(),
                   [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
  median.seconds = runs[middle].seconds;
  std::nth_element(runs.begin(), runs.begin() + middle, runs.end(),
                   [](const Run &a, const Run &b) { return a.peak_mib < b.peak_mib; });
  median.peak_mib = runs[middle].peak_mib;
  return median;
}

Run RunKelvo(const std::string &kelvo, const std::string &script) {
  const bench::ChildRun run = bench::spawn_child({kelvo, "-q", "-f", script});
  return {run.seconds, run.peak_mib};
}

Run RunLibrary(const std::vector<Block> &blocks) {
  const double start = bench::now_seconds();
  APPLY_CONTEXT *context = init_apply_context(nullptr, &fsm_context);
  long solutions = 0;
  for (const Block &block : blocks) {
    NETWORK *net = compile_regex_string(block.expression.c_str());
    for (int direction : {1, 0}) {
      context->network = nullptr;
      init_apply_net(context);
      context->direction = direction;
      init_apply_context(context, &fsm_context);
      context->network = net;
      init_apply_net(context);
      set_apply_input_string(context, direction ? block.up.c_str() : block.down.c_str());
      apply_to_net(context);
      solutions += context->solutions;
    }
    free_network(net);
  }
  free_apply_context(context);
  if (solutions != 2 * static_cast<long>(blocks.size())) fprintf(stderr, "library: %ld solutions\n", solutions);
  return {bench::now_seconds() - start, bench::peak_mib()};
}

// The library's side of the small script: the expression compiled and
// the network freed, count times.
Run RunSmallLibrary(long count) {
  const double start = bench::now_seconds();
  for (long i = 0; i < count; i++) free_network(compile_regex_string("a;"));
  return {bench::now_seconds() - start, bench::peak_mib()};
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("kelvo_script_bench", argc, argv,
                         {"lines", "one_line", "library", "small", "small_library", "small_startup"}, 5);
  if (harness.stop(1, "KELVO [BLOCKS...]")) return harness.status();
  const std::string kelvo = argv[1];
  const int repeats = harness.repeats();
  std::vector<long> sizes;
  for (int i = 2; i < argc; i++) sizes.push_back(harness.scaled(strtol(argv[i], nullptr, 10)));
  if (sizes.empty()) {
    for (long n = 2000; n <= 16000; n *= 2) sizes.push_back(harness.scaled(n));
  }
  initialize_vantle();
  fsm_settings.verbose = 0;
  init_regex_scanner(stdin);
  const std::string pattern = bench::scratch_directory("kelvo_script_bench");
  if (pattern.empty()) return 1;
  double previous[3] = {0, 0, 0};
  for (long n : sizes) {
    const std::vector<Block> blocks = MakeBlocks(n);
    std::string lines, one_line;
    for (const Block &b : blocks) {
      lines += "regex " + b.expression + "\napply up " + b.up + "\napply down " + b.down + "\npop stack\n";
      one_line += "regex " + b.expression + "; apply up " + b.up + "; apply down " + b.down + "; pop stack; ";
    }
    one_line += "\n";
    const char *names[3] = {"lines", "one_line", "library"};
    std::string paths[2];
    for (int c = 0; c < 2; c++) {
      paths[c] = pattern + "/" + names[c] + ".script";
      if (!bench::write_text(paths[c], c == 0 ? lines : one_line)) return 1;
    }
    std::vector<Run> each[3];
    for (int r = 0; r < repeats; r++) {
      for (int c = 0; c < 2; c++) each[c].push_back(RunKelvo(kelvo, paths[c]));
      each[2].push_back(RunLibrary(blocks));
    }
    for (const std::string &path : paths) remove(path.c_str());
    Run runs[3];
    for (int c = 0; c < 3; c++) {
      runs[c] = Median(each[c]);
      char growth[32] = "";
      if (previous[c] > 0) snprintf(growth, sizeof growth, " growth=%.2f", runs[c].seconds / previous[c]);
      bench::line(names[c], "blocks=%ld seconds=%.3f peak_mib=%.1f us_per_block=%.1f%s", n, runs[c].seconds,
                  runs[c].peak_mib, runs[c].seconds * 1e6 / static_cast<double>(n), growth);
      previous[c] = runs[c].seconds;
    }
    printf("blocks=%ld kelvo/library (medians of %d): lines %.2f, one_line %.2f\n", n, repeats,
           runs[0].seconds / runs[2].seconds, runs[1].seconds / runs[2].seconds);
  }
  const long small = harness.scaled(100000);
  std::string script;
  for (long i = 0; i < small; i++) script += "regex a;\npop stack\n";
  const std::string path = pattern + "/small.script";
  const std::string empty_path = pattern + "/empty.script";
  if (!bench::write_text(path, script) || !bench::write_text(empty_path, "")) return 1;
  std::vector<Run> startups, kelvo_runs, library_runs;
  for (int r = 0; r < repeats; r++) {
    startups.push_back(RunKelvo(kelvo, empty_path));
    kelvo_runs.push_back(RunKelvo(kelvo, path));
    library_runs.push_back(RunSmallLibrary(small));
  }
  remove(path.c_str());
  remove(empty_path.c_str());
  const Run startup = Median(startups), kelvo_run = Median(kelvo_runs), library_run = Median(library_runs);
  bench::line("small", "commands=%ld seconds=%.3f peak_mib=%.1f", 2 * small, kelvo_run.seconds, kelvo_run.peak_mib);
  bench::line("small_library", "commands=%ld seconds=%.3f peak_mib=%.1f", 2 * small, library_run.seconds,
              library_run.peak_mib);
  bench::line("small_startup", "seconds=%.3f peak_mib=%.1f", startup.seconds, startup.peak_mib);
  const double pairs = static_cast<double>(small);
  printf("regex a;/pop stack x%ld kelvo/library: %.2f (goal <= 2; medians of %d)\n", small,
         kelvo_run.seconds / library_run.seconds, repeats);
  printf("  kelvo's start-up %.3f s; a pair less the start-up: kelvo %.2f us, library %.2f us (%.2fx)\n",
         startup.seconds, (kelvo_run.seconds - startup.seconds) * 1e6 / pairs, library_run.seconds * 1e6 / pairs,
         (kelvo_run.seconds - startup.seconds) / library_run.seconds);
  rmdir(pattern.c_str());
  return 0;
}
