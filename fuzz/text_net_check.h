// The checks that the word-list and spaced-text reader targets share: the
// network a reader returns is the minimal deterministic network it claims
// to be.
#ifndef VANTLE_FUZZ_TEXT_NET_CHECK_H
#define VANTLE_FUZZ_TEXT_NET_CHECK_H

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/network.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// Counts, arcs into listed states, no EPSILON arc, one arc per label and
// state in descending label order, no loop, every state useful, and no two
// states with the same finality and arcs (which, for a loop-free
// deterministic network, is minimality).
inline void CheckMinimalNetwork(const NETWORK *net) {
  FUZZ_CHECK(net != nullptr && net->start != nullptr);
  std::map<const STATE *, int> number;
  std::vector<const STATE *> states;
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    FUZZ_CHECK(number.emplace(state, static_cast<int>(states.size())).second);
    states.push_back(state);
  }
  FUZZ_CHECK(static_cast<int>(states.size()) == net->num_states);
  FUZZ_CHECK(number.count(net->start) == 1);
  int arcs = 0;
  std::set<std::pair<bool, std::vector<std::pair<uint32_t, int>>>> signatures;
  std::vector<int> incoming(states.size(), 0);
  for (const STATE *state : states) {
    std::vector<std::pair<uint32_t, int>> signature;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      FUZZ_CHECK(arc_label(arc) != EPSILON);
      FUZZ_CHECK(number.count(arc->destination) == 1);
      FUZZ_CHECK(arc->next == nullptr || arc_label(arc) > arc_label(arc->next));
      signature.emplace_back(arc_label(arc), number[arc->destination]);
      incoming[number[arc->destination]]++;
    }
    // Every state but the start reaches a final state and is reached.
    if (state != net->start) FUZZ_CHECK(final_state_p(state) || state->arcs != nullptr);
    FUZZ_CHECK(signatures.emplace(final_state_p(state) != 0, signature).second);
  }
  FUZZ_CHECK(arcs == net->num_arcs);
  // No loop: a topological order exists.
  std::vector<int> left(incoming), ready;
  for (size_t i = 0; i < states.size(); i++)
    if (left[i] == 0) ready.push_back(static_cast<int>(i));
  size_t ordered = 0;
  while (!ready.empty()) {
    const int i = ready.back();
    ready.pop_back();
    ordered++;
    for (const ARC *arc = states[i]->arcs; arc != nullptr; arc = arc->next)
      if (--left[number[arc->destination]] == 0) ready.push_back(number[arc->destination]);
  }
  FUZZ_CHECK(ordered == states.size());
  for (size_t i = 0; i < states.size(); i++)
    if (states[i] != net->start) FUZZ_CHECK(incoming[i] > 0);
  FUZZ_CHECK(net->flags & NET_MINIMIZED);
}

}  // namespace fuzz

#endif
