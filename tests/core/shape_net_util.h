// Networks written as a list of states for tests: state i of the shape is
// state i of the list (state 0 the start), arcs appended in the order given.
#ifndef VANTLE_TESTS_CORE_SHAPE_NET_UTIL_H
#define VANTLE_TESTS_CORE_SHAPE_NET_UTIL_H

#include <cstdint>
#include <utility>
#include <vector>

#include "core/alph.h"
#include "core/network.h"

namespace shape_net {

struct StateShape {
  bool final;                                  // the state is final
  std::vector<std::pair<uint32_t, int>> arcs;  // label and destination index, in list order
};

// The network of the shape, its labels and sigma filled; *states receives
// the states in shape order.
inline NETWORK *BuildShape(const std::vector<StateShape> &shape, std::vector<STATE *> *states) {
  NETWORK *net = make_bare_network();
  states->assign(shape.size(), nullptr);
  for (size_t i = shape.size(); i-- > 0;) {
    (*states)[i] = make_state(nullptr, net);
    if (shape[i].final) (*states)[i]->flags |= STATE_FINAL;
  }
  net->start = (*states)[0];
  for (size_t i = 0; i < shape.size(); i++)
    for (auto [label, to] : shape[i].arcs) {
      append_arc_to_state(make_arc(label, (*states)[to], net), (*states)[i], net);
      sigma_add_to(label, net->labels);
      sigma_add_label(label, net->sigma);
    }
  return net;
}

}  // namespace shape_net

#endif
