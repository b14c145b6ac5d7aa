// OpenFst counterpart of wordlist_min_bench: reads a word list (one word a
// line, UTF-8, empty lines skipped), builds the letter trie as a
// StdVectorFst (one arc per character, labels = code points), determinises
// and minimises it, and prints as its last line
//   states=N arcs=M build_s=S min_s=S peak_mib=P
// With a second argument OUT, writes the minimal automaton there (OpenFst's
// binary vector format).
// Built by bench/compare_openfst.sh only:
//   g++ -O2 -std=c++17 wordlist_min_openfst.cc -lfst -o wordlist_min_openfst
#include <fst/fstlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_util.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

// One UTF-8 character; a byte that starts no legal sequence stands for itself.
int decode(const unsigned char *&text) {
  const unsigned char c = *text;
  int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (c >= 0xF8) extra = 0;
  int code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
  for (int i = 1; i <= extra; i++)
    if ((text[i] & 0xC0) != 0x80) {
      text += 1;
      return c;
    }
  for (int i = 1; i <= extra; i++) code = (code << 6) | (text[i] & 0x3F);
  text += 1 + extra;
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE [OUT]\n", argv[0]);
    return 2;
  }
  using fst::StdArc;
  const double t0 = now_seconds();
  FILE *file = fopen(argv[1], "rb");
  if (file == nullptr) {
    perror(argv[1]);
    return 1;
  }
  fst::StdVectorFst trie;
  const int start = trie.AddState();
  trie.SetStart(start);
  char *line = nullptr;
  size_t capacity = 0;
  long words = 0;
  for (ssize_t got; (got = getline(&line, &capacity, file)) > 0;) {
    while (got > 0 && (line[got - 1] == '\n' || line[got - 1] == '\r')) line[--got] = 0;
    if (got == 0) continue;
    words++;
    int state = start;
    const unsigned char *text = reinterpret_cast<const unsigned char *>(line);
    while (*text != 0) {
      const int label = decode(text);
      int next = -1;
      for (fst::ArcIterator<fst::StdVectorFst> arcs(trie, state); !arcs.Done(); arcs.Next())
        if (arcs.Value().ilabel == label) {
          next = arcs.Value().nextstate;
          break;
        }
      if (next < 0) {
        next = trie.AddState();
        trie.AddArc(state, StdArc(label, label, StdArc::Weight::One(), next));
      }
      state = next;
    }
    trie.SetFinal(state, StdArc::Weight::One());
  }
  free(line);
  fclose(file);
  const double t1 = now_seconds();
  const long trie_states = trie.NumStates();
  fst::StdVectorFst result;
  fst::Determinize(trie, &result);
  trie.DeleteStates();
  fst::Minimize(&result);
  const double t2 = now_seconds();
  long arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> states(result); !states.Done(); states.Next())
    arcs += result.NumArcs(states.Value());
  if (argc > 2 && !result.Write(argv[2])) {
    fprintf(stderr, "%s: not written\n", argv[2]);
    return 1;
  }
  printf("%ld words; trie of %ld states\n", words, trie_states);
  printf("states=%d arcs=%ld build_s=%.3f min_s=%.3f peak_mib=%.1f\n", result.NumStates(), arcs, t1 - t0, t2 - t1,
         peak_kib() / 1024.0);
  return 0;
}
