// Networks whose arc lists are in a given order, for tests of writers
// whose output follows that order.
#ifndef VANTLE_TESTS_FORMATS_ORDERED_NET_H
#define VANTLE_TESTS_FORMATS_ORDERED_NET_H

#include <vector>

#include "core/network.h"
#include "tests/calculus/oracle.h"

namespace ordered_net {

// Like oracle::BuildNetwork (state 0 the start state), but every state's
// arcs are appended in the order given. The caller owns the result.
inline NETWORK *Build(int states, const std::vector<int> &finals, const std::vector<oracle::ArcDef> &arcs) {
  NETWORK *net = oracle::BuildNetwork(states, finals, {});
  std::vector<STATE *> made(states, nullptr);
  int i = states - 1;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    made[state == net->start ? 0 : i--] = state;
  for (const oracle::ArcDef &arc : arcs)
    append_arc_to_state(make_arc(arc.label, made[arc.to], net), made[arc.from], net);
  oracle::FillAlphabets(net);
  return net;
}

}  // namespace ordered_net

#endif  // VANTLE_TESTS_FORMATS_ORDERED_NET_H
