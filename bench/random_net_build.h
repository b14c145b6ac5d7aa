// A network of the library from a random machine of random_nets.h, its
// labels taken from `ids` (ids[0] unused). Kept apart from random_nets.h,
// which the OpenFst benchmarks include without the library.
#ifndef VANTLE_BENCH_RANDOM_NET_BUILD_H
#define VANTLE_BENCH_RANDOM_NET_BUILD_H

#include <cstdint>
#include <vector>

#include "bench/random_nets.h"
#include "core/alph.h"
#include "core/network.h"

namespace random_nets {

inline NETWORK *to_network(const Net &made, const std::vector<uint32_t> &ids) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> states(static_cast<size_t>(made.states));
  states[0] = net->start;
  for (int s = 1; s < made.states; s++) states[s] = make_state(nullptr, net);
  for (int s = 0; s < made.states; s++)
    if (made.final[s]) states[s]->flags |= STATE_FINAL;
  for (const Arc &arc : made.arcs)
    append_arc_to_state(make_arc(ids[arc.label], states[arc.to], net), states[arc.from], net);
  for (size_t l = 1; l < ids.size(); l++) {
    sigma_add_to(ids[l], net->labels);
    sigma_add_label(ids[l], net->sigma);
  }
  return net;
}

}  // namespace random_nets

#endif
