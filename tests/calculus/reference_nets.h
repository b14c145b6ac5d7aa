// Networks of the languages of the replacement reference, and the strings
// of a network read back in the reference's terms, so that a compiled rule
// and the reference can be compared input by input.
//
// Symbol names: ".#." is the boundary symbol, "?" is OTHER, every other
// name is interned from UTF-8 in the current label map.
#ifndef VANTLE_TESTS_CALCULUS_REFERENCE_NETS_H
#define VANTLE_TESTS_CALCULUS_REFERENCE_NETS_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/label_map.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_reference.h"
#include "tests/formats/symbol_nets.h"

namespace reference_nets {

using replace_reference::String;
using replace_reference::StringSet;
using replace_reference::Symbol;

inline uint32_t IdOf(const Symbol &symbol) {
  if (symbol == replace_reference::kBoundary) return BOUNDARY_SYMBOL;
  if (symbol == "?") return OTHER;
  uint32_t id = NO_LABEL;
  EXPECT_EQ(intern_utf8_symbol(&id, symbol.c_str()), 0) << symbol;
  return id;
}

inline Symbol NameOf(uint32_t id) {
  if (id == BOUNDARY_SYMBOL) return replace_reference::kBoundary;
  if (id == OTHER) return "?";
  std::string name = symbol_nets::Name(id);
  return name.size() > 2 && name.front() == '[' ? name.substr(1, name.size() - 2) : name;
}

// The network of a finite language (a trie; the empty set gives the
// empty language).
inline NETWORK *NetOf(const StringSet &language) {
  std::vector<oracle::Word> words;
  for (const String &s : language) {
    oracle::Word word;
    for (const Symbol &symbol : s) word.push_back(IdOf(symbol));
    words.push_back(word);
  }
  return symbol_nets::Trie(words);
}

// The strings (identity pairs) of a language network over the universe of
// symbol names, up to max_length symbols.
inline std::set<String> StringsOf(const NETWORK *net, const std::vector<Symbol> &universe, int max_length) {
  std::vector<uint32_t> ids;
  for (const Symbol &symbol : universe) ids.push_back(IdOf(symbol));
  std::set<String> out;
  for (const oracle::StringPair &pair : oracle::EnumerateOver(net, ids, max_length)) {
    if (pair.upper != pair.lower) continue;
    String s;
    for (uint32_t id : pair.upper) s.push_back(NameOf(id));
    out.insert(s);
  }
  return out;
}

}  // namespace reference_nets

#endif  // VANTLE_TESTS_CALCULUS_REFERENCE_NETS_H
