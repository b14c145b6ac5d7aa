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
#include <set>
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
// empty language). "?" is any symbol, as in a regular expression: OTHER
// or any other symbol that the language names.
inline NETWORK *NetOf(const StringSet &language) {
  std::set<uint32_t> named;
  for (const String &s : language)
    for (const Symbol &symbol : s)
      if (symbol != "?" && symbol != replace_reference::kBoundary) named.insert(IdOf(symbol));
  named.insert(OTHER);
  std::vector<oracle::Word> words;
  for (const String &s : language) {
    std::vector<oracle::Word> partial{oracle::Word{}};
    for (const Symbol &symbol : s) {
      std::vector<oracle::Word> next;
      for (const oracle::Word &word : partial)
        for (uint32_t id : symbol == "?" ? named : std::set<uint32_t>{IdOf(symbol)}) {
          next.push_back(word);
          next.back().push_back(id);
        }
      partial = std::move(next);
    }
    words.insert(words.end(), partial.begin(), partial.end());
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

// Whether the language network accepts the string: a walk over sets of
// states, EPSILON arcs followed, OTHER read as any symbol outside the
// network's sigma. Much faster than enumerating the language when only a
// list of inputs matters.
inline bool Accepts(const NETWORK *net, const String &s) {
  if (net == nullptr || net->start == nullptr) return false;
  const std::set<uint32_t> own = oracle::PlainSigma(net);
  auto closure = [](std::set<const STATE *> states) {
    std::vector<const STATE *> agenda(states.begin(), states.end());
    while (!agenda.empty()) {
      const STATE *state = agenda.back();
      agenda.pop_back();
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == EPSILON && states.insert(arc->destination).second) agenda.push_back(arc->destination);
    }
    return states;
  };
  std::set<const STATE *> current = closure({net->start});
  for (const Symbol &symbol : s) {
    const uint32_t id = IdOf(symbol);
    const uint32_t read = own.count(id) != 0 ? id : OTHER;
    std::set<const STATE *> next;
    for (const STATE *state : current)
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == read) next.insert(arc->destination);
    current = closure(std::move(next));
    if (current.empty()) return false;
  }
  for (const STATE *state : current)
    if (final_state_p(state)) return true;
  return false;
}

}  // namespace reference_nets

#endif  // VANTLE_TESTS_CALCULUS_REFERENCE_NETS_H
