// Set-up the benchmark programs on the toolkit share (the OpenFst programs
// of bench/openfst do not include it).
#ifndef VANTLE_BENCH_FIXTURES_H
#define VANTLE_BENCH_FIXTURES_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/char_class.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "library/startup.h"

namespace bench {

// The context, the flag maps, a fresh Default map with the built-in
// labels, and the network heaps: what building networks by hand needs,
// without the rest of the start-up.
inline void init_bare_toolkit() {
  init_fsm_context();
  init_flag_maps();
  DEFAULT_MAP = make_symbol_map("Default", 0x8000);
  LABEL_MAP = DEFAULT_MAP;
  init_builtin_labels();
  init_network_heaps();
}

// The symbol named by format (with one %d) and i, interned.
inline uint32_t intern_numbered(const char *format, int i) {
  char name[40];
  snprintf(name, sizeof name, format, i);
  uint32_t id = NO_LABEL;
  intern_utf8_symbol(&id, name);
  return id;
}

// The letters a-z as thin symbols.
inline std::vector<uint32_t> letter_labels() {
  std::vector<uint32_t> labels(26);
  for (int i = 0; i < 26; i++) {
    const char name[2] = {static_cast<char>('a' + i), 0};
    intern_thin_symbol(&labels[i], name);
  }
  return labels;
}

// A network of count states, each with arcs_per_state arcs to
// pseudo-random states (a fixed linear congruential sequence, so every run
// builds the same network) labelled pick(i, j, seed) for arc j of state i,
// every seventh state final. after(net, states, i) may add to state i.
template <typename Pick, typename After>
NETWORK *random_network(int count, int arcs_per_state, Pick pick, After after) {
  NETWORK *net = make_network();
  std::vector<STATE *> states(count);
  for (int i = count - 1; i >= 0; i--) states[i] = make_state(nullptr, net);
  uint64_t seed = 12345;
  for (int i = 0; i < count; i++) {
    for (int j = 0; j < arcs_per_state; j++) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      STATE *to = states[(seed >> 33) % count];
      append_arc_to_state(make_arc(pick(i, j, seed), to, net), states[i], net);
    }
    if (i % 7 == 0) states[i]->flags |= STATE_FINAL;
    after(net, states, i);
  }
  net->start = states[0];
  update_label_alphabet(net);
  sigma(net);
  return net;
}

// The states and arcs of all the networks of nv.
inline void count_nets(const NV *nv, long *states, long *arcs) {
  *states = *arcs = 0;
  for (int32_t i = 0; i < nv->len; i++) {
    *states += nv->nets[i]->num_states;
    *arcs += nv->nets[i]->num_arcs;
  }
}

}  // namespace bench

#endif
