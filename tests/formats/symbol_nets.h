// Small networks of named symbols for the tests of the language's
// built-in functions, and their languages as readable strings.
#ifndef VANTLE_TESTS_FORMATS_SYMBOL_NETS_H
#define VANTLE_TESTS_FORMATS_SYMBOL_NETS_H

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"

namespace symbol_nets {

using Word = std::vector<uint32_t>;

struct NetFree {
  void operator()(NETWORK *net) const { free_network(net); }
};
using NetPtr = std::unique_ptr<NETWORK, NetFree>;

inline uint32_t Symbol(const FAT_CHAR *name) {
  std::vector<FAT_CHAR> copy(name, name + fat_length(name) + 1);
  uint32_t id;
  EXPECT_EQ(intern_symbol(&id, copy.data()), 0);
  return id;
}

inline std::u32string Decode(const std::string &utf8) {
  std::u32string out;
  const unsigned char *cursor = reinterpret_cast<const unsigned char *>(utf8.data());
  const unsigned char *end = cursor + utf8.size();
  while (cursor < end) {
    FAT_CHAR code;
    EXPECT_EQ(utf8_decode_char(&cursor, end, &code, 0), UTF8_OK) << utf8;
    out.push_back(static_cast<char32_t>(code));
  }
  return out;
}

// The symbol of a UTF-8 name.
inline uint32_t Sym(const std::string &utf8) {
  const std::u32string code = Decode(utf8);
  std::vector<FAT_CHAR> name(code.begin(), code.end());
  name.push_back(0);
  return Symbol(name.data());
}

// One one-character symbol per character of the UTF-8 text.
inline Word Chars(const std::string &utf8) {
  Word word;
  for (char32_t code : Decode(utf8)) {
    const FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
    word.push_back(Symbol(name));
  }
  return word;
}

inline uint32_t Pair(uint32_t upper, uint32_t lower) {
  uint32_t id;
  EXPECT_EQ(intern_label_pair(upper, lower, &id), 0);
  return id;
}

// The network of a finite set of label strings (a trie), labels and sigma
// filled.
inline NETWORK *Trie(const std::vector<Word> &words) {
  NETWORK *net = make_bare_network();
  net->start = make_state(nullptr, net);
  for (const Word &word : words) {
    STATE *state = net->start;
    for (uint32_t label : word) {
      STATE *next = nullptr;
      for (ARC *arc = state->arcs; arc != nullptr && next == nullptr; arc = arc->next)
        if (arc_label(arc) == label) next = arc->destination;
      if (next == nullptr) {
        next = make_state(nullptr, net);
        append_arc_to_state(make_arc(label, next, net), state, net);
        sigma_add_to(label, net->labels);
        sigma_add_label(label, net->sigma);
      }
      state = next;
    }
    state->flags |= STATE_FINAL;
  }
  update_net_arity(net);
  return net;
}

inline NETWORK *Text(const std::string &utf8) { return Trie({Chars(utf8)}); }

// A symbol as UTF-8; a name of several characters in brackets.
inline std::string Name(uint32_t id) {
  const LABEL *label = LABEL_MAP->items[id];
  if (label->arity != 1) return "<pair>";
  std::string out;
  for (const FAT_CHAR *c = label->name; *c != 0; c++) {
    unsigned char buffer[8];
    EXPECT_EQ(utf8_encode_char(*c, buffer, buffer + sizeof buffer), UTF8_OK);
    out += reinterpret_cast<const char *>(buffer);
  }
  return fat_length(label->name) > 1 ? "[" + out + "]" : out;
}

inline std::string Spell(const Word &word) {
  std::string out;
  for (uint32_t id : word) out += Name(id);
  return out;
}

// The pairs of the network with at most max_length symbols a side: "s"
// for an identity pair, "upper:lower" otherwise.
inline std::set<std::string> Strings(const NETWORK *net, int max_length = 12) {
  std::set<std::string> out;
  for (const oracle::StringPair &pair : oracle::Enumerate(net, max_length))
    out.insert(pair.upper == pair.lower ? Spell(pair.upper) : Spell(pair.upper) + ":" + Spell(pair.lower));
  return out;
}

}  // namespace symbol_nets

#endif
