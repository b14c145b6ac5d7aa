// The letter trie the OpenFst programs of bench/openfst build from a word
// list: one arc per character, labels = code points, weights One. Included
// by those programs only (it needs OpenFst).
#ifndef VANTLE_BENCH_OPENFST_TRIE_H
#define VANTLE_BENCH_OPENFST_TRIE_H

#include <fst/fstlib.h>

#include "bench/word_list.h"

namespace bench {

// Adds the word from text to end (UTF-8) to the trie whose start state is
// start; its last state becomes final.
inline void add_to_trie(fst::StdVectorFst &trie, int start, const unsigned char *text, const unsigned char *end) {
  using fst::StdArc;
  int state = start;
  while (text < end) {
    const int label = static_cast<int>(decode_utf8(text, end));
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

}  // namespace bench

#endif
