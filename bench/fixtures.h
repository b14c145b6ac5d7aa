// Set-up the benchmark programs on the toolkit share (the OpenFst programs
// of bench/openfst do not include it).
#ifndef VANTLE_BENCH_FIXTURES_H
#define VANTLE_BENCH_FIXTURES_H

#include <cstdint>
#include <cstdio>

#include "core/context.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"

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
