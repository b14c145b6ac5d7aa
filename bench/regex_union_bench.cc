// The union of the words of a word list, compiled as one regular
// expression held in memory:
//
//   regex_union_bench FILE [LINES]
//
// Reads the first LINES lines of FILE (all by default; one word a line,
// empty lines skipped), writes the expression "{w1} | {w2} | ... ;" (a
// "}" of a word, which cannot stand inside braces, is written outside
// them as "%}"), and compiles it with compile_regex_string while
// `minimal` is ON. Prints, as its last line,
//   words=N states=S arcs=A parse_s=T total_s=T cpu_s=C peak_mib=P
// where parse_s is the compile_regex_string call (scanning, parsing, the
// unions and the final minimisation), total_s adds reading the file and
// writing the expression, cpu_s is the processor time (user and system)
// of the whole run, and peak_mib is the peak resident memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/harness.h"
#include "bench/union_expression.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/network.h"
#include "library/startup.h"

using bench::now_seconds;
using bench::peak_kib;

int main(int argc, char **argv) {
  bench::Harness harness("regex_union_bench", argc, argv, {"union"});
  if (harness.stop(1, "FILE [LINES]")) return harness.status();
  const long limit = argc > 2 ? harness.scaled(strtol(argv[2], nullptr, 10)) : -1;
  const double t0 = now_seconds();
  initialize_vantle();
  fsm_settings.minimal = 1;
  fsm_settings.verbose = 0;
  init_regex_scanner(stdin);
  std::string text;
  long words = 0;
  if (!bench::union_expression(argv[1], limit, &text, &words)) return 1;
  const double t1 = now_seconds();
  NETWORK *net = compile_regex_string(text.c_str());
  const double t2 = now_seconds();
  if (net == nullptr) {
    fprintf(stderr, "the expression did not compile\n");
    return 1;
  }
  bench::line("union", "words=%ld states=%ld arcs=%ld parse_s=%.3f total_s=%.3f cpu_s=%.3f peak_mib=%.1f", words,
              static_cast<long>(net->num_states), static_cast<long>(net->num_arcs), t2 - t1, t2 - t0,
              bench::cpu_seconds(), peak_kib() / 1024.0);
  free_network(net);
  return 0;
}
