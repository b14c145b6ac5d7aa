// The letter trie of a word list, built through the public network
// functions: one symbol per character (interned as it is first met), one
// arc per character, the words taken in byte order so that only the path
// of the last word is shared with the next. Each distinct word has its own
// final state.
#ifndef VANTLE_BENCH_WORD_TRIE_H
#define VANTLE_BENCH_WORD_TRIE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/word_list.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"

namespace bench {

// Grows a trie word by word: each word shares the path of the previous one
// up to their common prefix, so words taken in sorted order build it in
// one pass. add() gives the state where the word ends (not made final).
class TrieGrower {
 public:
  explicit TrieGrower(NETWORK *net) : net_(net), path_{net->start} {}

  STATE *add(const std::vector<uint32_t> &word) {
    size_t common = 0;
    while (common < word.size() && common < last_.size() && word[common] == last_[common]) common++;
    path_.resize(common + 1);
    for (size_t i = common; i < word.size(); i++) {
      STATE *next = make_state(nullptr, net_);
      push_arc(make_arc(word[i], next, net_), path_.back());
      path_.push_back(next);
    }
    last_ = word;
    return path_.back();
  }

 private:
  NETWORK *net_;
  std::vector<STATE *> path_;  // the states along the last word
  std::vector<uint32_t> last_;
};

// The trie of the first `count` words of the list (all of them when count
// exceeds the list), owned by the caller.
inline NETWORK *word_trie(const WordList &list, size_t count) {
  NETWORK *net = null_fsm();
  TrieGrower grower(net);
  std::vector<uint32_t> symbol;  // code point -> label id
  std::vector<uint32_t> word;
  const auto &words = list.words();
  if (count > words.size()) count = words.size();
  for (size_t w = 0; w < count; w++) {
    word.clear();
    const unsigned char *text = list.text(words[w]);
    for (const unsigned char *end = text + words[w].length; text < end;) {
      const uint32_t code = decode_utf8(text, end);
      if (code >= symbol.size()) symbol.resize(code + 1, NO_LABEL);
      if (symbol[code] == NO_LABEL) {
        FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
        intern_symbol_in_map(name, LABEL_MAP, &symbol[code]);
        sigma_add_to(symbol[code], net->labels);
        sigma_add_label(symbol[code], net->sigma);
      }
      word.push_back(symbol[code]);
    }
    grower.add(word)->flags |= STATE_FINAL;
  }
  return net;
}

}  // namespace bench

#endif
