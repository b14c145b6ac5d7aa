// The lexicon source the benchmarks write from a word list: each word of
// more than three characters is cut before its last three; stems that take
// the same set of endings share one continuation class; LEXICON Root lists
// each stem with its class and each shorter word with #; each class lists
// its endings, continued by #. Characters the syntax reserves, "0", and
// forms that are keywords are escaped with "%".
//
// Tagged (for the composition with rules): a Root entry becomes
// stem:stem^ (a boundary ^ after the stem on the lower side) and a class
// entry ending+T:ending, T from the word's last character: +V after a
// vowel (a e i o u y ą ę ó), +K after k g t d r ł, +C otherwise; the three
// tags are declared Multichar_Symbols. Words of three characters or fewer
// stay as they are.
#ifndef VANTLE_BENCH_LEXICON_SOURCE_H
#define VANTLE_BENCH_LEXICON_SOURCE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/word_list.h"

namespace bench {

// The bytes of each UTF-8 character of a word (a byte that starts no
// legal sequence alone).
inline std::vector<std::string> characters(const unsigned char *text, uint32_t length) {
  std::vector<std::string> out;
  const unsigned char *at = text, *end = text + length;
  while (at < end) {
    const unsigned char *from = at;
    bench::decode_utf8(at, end);
    out.emplace_back(reinterpret_cast<const char *>(from), at - from);
  }
  return out;
}

inline bool keyword_p(const std::string &form) {
  static const char *const keywords[] = {"END",         "LEXICON",     "Lexicon",          "Multichar_Symbols",
                                         "Definitions", "DEFINITIONS", "MULTICHAR_SYMBOLS"};
  for (const char *k : keywords)
    if (form == k) return true;
  return false;
}

inline std::string escape(const std::vector<std::string> &chars, size_t from, size_t to) {
  std::string form;
  for (size_t i = from; i < to; i++) {
    const std::string &c = chars[i];
    if (c.size() == 1 && strchr("!\":;<>% \t0", c[0]) != nullptr) form += '%';
    form += c;
  }
  if (keyword_p(form)) form = "%" + form;
  return form;
}

struct Lexicon {
  std::vector<std::string> root;            // "form class" of each Root entry
  std::vector<std::vector<std::string>> classes;  // endings of each class
  std::vector<int32_t> stem_class;          // class of each Root entry, -1 for #
  bool tagged = false;                       // +V +K +C declared
};

// The tag of a word by its last character.
inline const char *ending_tag(const std::string &last) {
  static const char *const vowels[] = {"a", "e", "i", "o", "u", "y", "ą", "ę", "ó"};
  static const char *const hard[] = {"k", "g", "t", "d", "r", "ł"};
  for (const char *v : vowels)
    if (last == v) return "+V";
  for (const char *h : hard)
    if (last == h) return "+K";
  return "+C";
}

inline Lexicon make_lexicon(const bench::WordList &list, bool tagged = false) {
  std::map<std::string, std::vector<std::string>> endings_of_stem;
  std::vector<std::string> short_words;
  std::string previous;
  bool first = true;
  for (const bench::WordList::Word &word : list.words()) {
    std::string text(reinterpret_cast<const char *>(list.text(word)), word.length);
    if (!first && text == previous) continue;
    first = false;
    previous = text;
    const std::vector<std::string> chars = characters(list.text(word), word.length);
    if (chars.size() > 3) {
      const std::string ending = escape(chars, chars.size() - 3, chars.size());
      endings_of_stem[escape(chars, 0, chars.size() - 3)].push_back(
          tagged ? ending + ending_tag(chars.back()) + ":" + ending : ending);
    } else
      short_words.push_back(escape(chars, 0, chars.size()));
  }
  Lexicon lexicon;
  lexicon.tagged = tagged;
  std::map<std::vector<std::string>, int32_t> class_of_endings;
  for (auto &[stem, endings] : endings_of_stem) {
    std::sort(endings.begin(), endings.end());
    endings.erase(std::unique(endings.begin(), endings.end()), endings.end());
    auto [it, added] = class_of_endings.emplace(endings, static_cast<int32_t>(lexicon.classes.size()));
    if (added) lexicon.classes.push_back(endings);
    lexicon.root.push_back(tagged ? stem + ":" + stem + "^" : stem);
    lexicon.stem_class.push_back(it->second);
  }
  for (std::string &word : short_words) {
    lexicon.root.push_back(word);
    lexicon.stem_class.push_back(-1);
  }
  return lexicon;
}

// Writes the lexicon of every step-th Root entry; returns the entry count.
inline int64_t write_lexicon(const Lexicon &lexicon, size_t step, const char *path) {
  FILE *out = fopen(path, "w");
  if (out == nullptr) {
    perror(path);
    exit(1);
  }
  int64_t entries = 0;
  std::vector<bool> used(lexicon.classes.size(), false);
  if (lexicon.tagged) fputs("Multichar_Symbols\n+V +K +C\n", out);
  fputs("LEXICON Root\n", out);
  for (size_t i = 0; i < lexicon.root.size(); i += step) {
    const int32_t c = lexicon.stem_class[i];
    if (c >= 0) {
      used[c] = true;
      fprintf(out, "%s C%d ;\n", lexicon.root[i].c_str(), c);
    } else {
      fprintf(out, "%s # ;\n", lexicon.root[i].c_str());
    }
    entries++;
  }
  for (size_t c = 0; c < lexicon.classes.size(); c++) {
    if (!used[c]) continue;
    fprintf(out, "LEXICON C%zu\n", c);
    for (const std::string &ending : lexicon.classes[c]) fprintf(out, "%s # ;\n", ending.c_str());
    entries += static_cast<int64_t>(lexicon.classes[c].size());
  }
  fclose(out);
  return entries;
}

}  // namespace bench

#endif
