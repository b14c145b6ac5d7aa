// The lexicon source the benchmarks write from a word list: each word of
// more than three characters is cut before its last three; stems that take
// the same set of endings share one continuation class; LEXICON Root lists
// each stem with its class and each shorter word with #; each class lists
// its endings, continued by #. Characters the syntax reserves, "0", and
// forms that are keywords are escaped with "%".
//
// Tagged, a Root entry with a class becomes stem:stem^ (a boundary ^ after
// the stem on the lower side) and a class entry ending+T:ending, T by the
// ending's last character: +V for a e i o u y ą ę ó, +K for k g t d r ł,
// +C otherwise (declared as Multichar_Symbols); shorter words stay as they
// are. The upper side then names each word's stem and class, the lower
// side spells it with the boundary that two-level rules look at.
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

namespace {

// The bytes of each UTF-8 character of a word (a byte that starts no
// legal sequence alone).
std::vector<std::string> characters(const unsigned char *text, uint32_t length) {
  std::vector<std::string> out;
  const unsigned char *at = text, *end = text + length;
  while (at < end) {
    const unsigned char *from = at;
    bench::decode_utf8(at, end);
    out.emplace_back(reinterpret_cast<const char *>(from), at - from);
  }
  return out;
}

bool keyword_p(const std::string &form) {
  static const char *const keywords[] = {"END",         "LEXICON",     "Lexicon",          "Multichar_Symbols",
                                         "Definitions", "DEFINITIONS", "MULTICHAR_SYMBOLS"};
  for (const char *k : keywords)
    if (form == k) return true;
  return false;
}

std::string escape(const std::vector<std::string> &chars, size_t from, size_t to) {
  std::string form;
  for (size_t i = from; i < to; i++) {
    const std::string &c = chars[i];
    if (c.size() == 1 && strchr("!\":;<>% \t0", c[0]) != nullptr) form += '%';
    form += c;
  }
  if (keyword_p(form)) form = "%" + form;
  return form;
}

// The class tag of a word by its last character.
std::string class_tag(const std::string &last) {
  static const char *const vowels[] = {"a", "e", "i", "o", "u", "y", "ą", "ę", "ó"};
  static const char *const hard[] = {"k", "g", "t", "d", "r", "ł"};
  for (const char *v : vowels)
    if (last == v) return "+V";
  for (const char *h : hard)
    if (last == h) return "+K";
  return "+C";
}

struct Lexicon {
  std::vector<std::string> root;            // "form class" of each Root entry
  std::vector<std::vector<std::string>> classes;  // endings of each class
  std::vector<int32_t> stem_class;          // class of each Root entry, -1 for #
};

// The lexicon of the list's lines 1, 1 + line_step, 1 + 2 line_step, ...
Lexicon make_lexicon(const bench::WordList &list, size_t line_step) {
  std::map<std::string, std::vector<std::string>> endings_of_stem;
  std::vector<std::string> short_words;
  std::string previous;
  bool first = true;
  for (size_t line = 0; line < list.words().size(); line += line_step) {
    const bench::WordList::Word &word = list.words()[line];
    std::string text(reinterpret_cast<const char *>(list.text(word)), word.length);
    if (!first && text == previous) continue;
    first = false;
    previous = text;
    const std::vector<std::string> chars = characters(list.text(word), word.length);
    if (chars.size() > 3)
      endings_of_stem[escape(chars, 0, chars.size() - 3)].push_back(escape(chars, chars.size() - 3, chars.size()) +
                                                                    class_tag(chars.back()));
    else
      short_words.push_back(escape(chars, 0, chars.size()));
  }
  Lexicon lexicon;
  std::map<std::vector<std::string>, int32_t> class_of_endings;
  for (auto &[stem, endings] : endings_of_stem) {
    std::sort(endings.begin(), endings.end());
    endings.erase(std::unique(endings.begin(), endings.end()), endings.end());
    auto [it, added] = class_of_endings.emplace(endings, static_cast<int32_t>(lexicon.classes.size()));
    if (added) lexicon.classes.push_back(endings);
    lexicon.root.push_back(stem);
    lexicon.stem_class.push_back(it->second);
  }
  for (std::string &word : short_words) {
    lexicon.root.push_back(word);
    lexicon.stem_class.push_back(-1);
  }
  return lexicon;
}

// Writes the lexicon of every step-th Root entry, tagged or not; returns
// the entry count.
int64_t write_lexicon(const Lexicon &lexicon, size_t step, const char *path, bool tagged) {
  FILE *out = fopen(path, "w");
  if (out == nullptr) {
    perror(path);
    exit(1);
  }
  int64_t entries = 0;
  std::vector<bool> used(lexicon.classes.size(), false);
  if (tagged) fputs("Multichar_Symbols +V +K +C\n", out);
  fputs("LEXICON Root\n", out);
  for (size_t i = 0; i < lexicon.root.size(); i += step) {
    const int32_t c = lexicon.stem_class[i];
    if (c >= 0) {
      used[c] = true;
      if (tagged)
        fprintf(out, "%s:%s^ C%d ;\n", lexicon.root[i].c_str(), lexicon.root[i].c_str(), c);
      else
        fprintf(out, "%s C%d ;\n", lexicon.root[i].c_str(), c);
    } else {
      fprintf(out, "%s # ;\n", lexicon.root[i].c_str());
    }
    entries++;
  }
  for (size_t c = 0; c < lexicon.classes.size(); c++) {
    if (!used[c]) continue;
    fprintf(out, "LEXICON C%zu\n", c);
    for (const std::string &tagged_ending : lexicon.classes[c]) {
      // The ending and its tag ("+V"), kept together so that classes
      // group as the plain endings do.
      const std::string ending = tagged_ending.substr(0, tagged_ending.size() - 2);
      if (tagged)
        fprintf(out, "%s%s:%s # ;\n", ending.c_str(), tagged_ending.c_str() + ending.size(), ending.c_str());
      else
        fprintf(out, "%s # ;\n", ending.c_str());
    }
    entries += static_cast<int64_t>(lexicon.classes[c].size());
  }
  fclose(out);
  return entries;
}

}  // namespace

#endif
