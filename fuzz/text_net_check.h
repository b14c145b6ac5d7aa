// What the word-list and spaced-text reader targets share: the check that
// the network a reader returns is the minimal deterministic network it
// claims to be, and the run of a reader on the fuzzer's bytes.
#ifndef VANTLE_FUZZ_TEXT_NET_CHECK_H
#define VANTLE_FUZZ_TEXT_NET_CHECK_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/network.h"
#include "formats/text_net.h"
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

// Runs a text reader on the fuzzer's bytes: the first byte picks the input
// encoding (bit 0: ISO-8859-1, else UTF-8) and recode-cp1252 (bit 1), the
// rest is the file. The reader must give the minimal network of what it
// read, count its lines and leave the input encoding as it was.
inline int RunTextReader(const uint8_t *data, size_t size, NETWORK *(*reader)(FILE *, TEXT_FILE_INFO *)) {
  Start();
  if (size == 0) return 0;
  Input in(data, size);
  const uint8_t mode = in.Byte();
  const int encoding = (mode & 1) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8;
  set_char_encoding(encoding, &fsm_context);
  fsm_settings.recode_cp1252 = (mode >> 1) & 1;
  const auto bytes = ExactBytes(in.Rest());
  FILE *file = fmemopen(bytes.get(), size - 1, "r");
  if (file == nullptr) return 0;
  TEXT_FILE_INFO info{-1};
  NETWORK *net = reader(file, &info);
  fclose(file);
  FUZZ_CHECK(info.lines >= 0);
  FUZZ_CHECK(fsm_context.in_encoding == encoding);
  CheckMinimalNetwork(net);
  free_network(net);
  return 0;
}

}  // namespace fuzz

#endif
