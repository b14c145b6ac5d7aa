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
//   words=N states=S arcs=A parse_s=T total_s=T peak_mib=P
// where parse_s is the compile_regex_string call (scanning, parsing, the
// unions and the final minimisation), total_s adds reading the file and
// writing the expression, and peak_mib is the peak resident memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/harness.h"
#include "core/context.h"
#include "core/network.h"
#include "core/startup.h"
#include "formats/regex_input.h"
#include "formats/regex_scanner.h"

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
  FILE *file = fopen(argv[1], "rb");
  if (file == nullptr) {
    perror(argv[1]);
    return 1;
  }
  std::string text;
  long lines = 0, words = 0;
  char *line = nullptr;
  size_t capacity = 0;
  for (ssize_t got; (limit < 0 || lines < limit) && (got = getline(&line, &capacity, file)) > 0;) {
    lines++;
    while (got > 0 && (line[got - 1] == '\n' || line[got - 1] == '\r')) line[--got] = 0;
    if (got == 0) continue;
    if (words++ > 0) text += " | ";
    bool open = false;
    for (ssize_t i = 0; i < got; i++) {
      if (line[i] == '}') {
        if (open) text += '}';
        open = false;
        text += "%}";
        continue;
      }
      if (!open) text += '{';
      open = true;
      text += line[i];
    }
    if (open) text += '}';
  }
  free(line);
  fclose(file);
  text += ";";
  const double t1 = now_seconds();
  NETWORK *net = compile_regex_string(text.c_str());
  const double t2 = now_seconds();
  if (net == nullptr) {
    fprintf(stderr, "the expression did not compile\n");
    return 1;
  }
  bench::line("union", "words=%ld states=%ld arcs=%ld parse_s=%.3f total_s=%.3f peak_mib=%.1f", words,
              static_cast<long>(net->num_states), static_cast<long>(net->num_arcs), t2 - t1, t2 - t0,
              peak_kib() / 1024.0);
  free_network(net);
  return 0;
}
