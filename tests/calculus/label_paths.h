// Networks of label paths written as tokens, for the tests of operations
// on transducers: a token is a symbol name, or "upper:lower" with "0" for
// EPSILON ("a:0", "0:x", "+Pl:s").
#ifndef VANTLE_TESTS_CALCULUS_LABEL_PATHS_H
#define VANTLE_TESTS_CALCULUS_LABEL_PATHS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/label_map.h"
#include "core/network.h"
#include "tests/formats/symbol_nets.h"

namespace label_paths {

inline uint32_t Side(const std::string &name) {
  if (name == "0") return EPSILON;
  uint32_t id;
  EXPECT_EQ(intern_utf8_symbol(&id, name.c_str()), 0) << name;
  return id;
}

inline uint32_t Token(const std::string &token) {
  const size_t colon = token.find(':', 1);
  if (token.size() < 3 || colon == std::string::npos || colon + 1 == token.size()) return Side(token);
  uint32_t id;
  EXPECT_EQ(intern_label_pair(Side(token.substr(0, colon)), Side(token.substr(colon + 1)), &id), 0) << token;
  return id;
}

// The trie of the paths.
inline NETWORK *Paths(const std::vector<std::vector<std::string>> &paths) {
  std::vector<symbol_nets::Word> words;
  for (const auto &path : paths) {
    symbol_nets::Word word;
    for (const std::string &token : path) word.push_back(Token(token));
    words.push_back(word);
  }
  return symbol_nets::Trie(words);
}

// A network from arcs (source, token, destination) over states 0 ... n-1,
// state 0 the start.
struct Arc {
  int from;
  std::string token;
  int to;
};
inline NETWORK *Graph(int states, const std::vector<Arc> &arcs, const std::vector<int> &finals) {
  NETWORK *net = make_bare_network();
  std::vector<STATE *> made;
  for (int i = 0; i < states; i++) made.push_back(make_state(nullptr, net));
  net->start = made[0];
  for (int f : finals) made[f]->flags |= STATE_FINAL;
  for (const Arc &arc : arcs) {
    const uint32_t label = Token(arc.token);
    append_arc_to_state(make_arc(label, made[arc.to], net), made[arc.from], net);
    net->labels = sigma_add_to(label, net->labels);
    sigma_add_label(label, net->sigma);
  }
  update_net_arity(net);
  return net;
}

}  // namespace label_paths

#endif
