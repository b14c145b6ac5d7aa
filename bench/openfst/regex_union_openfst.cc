// OpenFst counterpart of regex_union_bench: reads the first LINES lines of
// a word list (one word a line, UTF-8, empty lines skipped), makes one
// union of the words (a start state with an epsilon arc into each word's
// own path; labels are code points), then removes the epsilons,
// determinises and minimises, and writes the result to OUT when given.
// Prints as its last line
//   words=N states=S arcs=A total_s=T cpu_s=C peak_mib=P
// (cpu_s: the processor time, user and system, of the whole run).
// Built by bench/compare_regex.sh and bench/compare_kelvo.sh only.
#include <fst/fstlib.h>

#include <cstdio>
#include <cstdlib>

#include "bench/bench_util.h"
#include "bench/word_list.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE [LINES [OUT]]\n", argv[0]);
    return 2;
  }
  using fst::StdArc;
  const long limit = argc > 2 ? strtol(argv[2], nullptr, 10) : -1;
  const double t0 = bench::now_seconds();
  FILE *file = fopen(argv[1], "rb");
  if (file == nullptr) {
    perror(argv[1]);
    return 1;
  }
  fst::StdVectorFst net;
  const int start = net.AddState();
  net.SetStart(start);
  char *line = nullptr;
  size_t capacity = 0;
  long lines = 0, words = 0;
  for (ssize_t got; (limit < 0 || lines < limit) && (got = getline(&line, &capacity, file)) > 0;) {
    lines++;
    while (got > 0 && (line[got - 1] == '\n' || line[got - 1] == '\r')) line[--got] = 0;
    if (got == 0) continue;
    words++;
    int state = net.AddState();
    net.AddArc(start, StdArc(0, 0, StdArc::Weight::One(), state));
    const unsigned char *text = reinterpret_cast<const unsigned char *>(line);
    const unsigned char *end = text + got;
    while (text < end) {
      const int label = static_cast<int>(bench::decode_utf8(text, end));
      const int next = net.AddState();
      net.AddArc(state, StdArc(label, label, StdArc::Weight::One(), next));
      state = next;
    }
    net.SetFinal(state, StdArc::Weight::One());
  }
  free(line);
  fclose(file);
  fst::RmEpsilon(&net);
  fst::StdVectorFst result;
  fst::Determinize(net, &result);
  net.DeleteStates();
  fst::Minimize(&result);
  if (argc > 3 && !result.Write(argv[3])) return 1;
  const double t1 = bench::now_seconds();
  long arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> states(result); !states.Done(); states.Next())
    arcs += result.NumArcs(states.Value());
  printf("words=%ld states=%d arcs=%ld total_s=%.3f cpu_s=%.3f peak_mib=%.1f\n", words, result.NumStates(), arcs,
         t1 - t0, bench::cpu_seconds(), bench::peak_kib() / 1024.0);
  return 0;
}
