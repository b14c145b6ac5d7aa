// Networks written in OpenFst's text form for the OpenFst peers of
// bench/openfst: lines "from to upper lower" (label ids of the writer's
// label map, 0 for EPSILON), the start state's arcs first (state 0), then
// one line "state" for each final state.
#ifndef VANTLE_BENCH_OPENFST_TEXT_H
#define VANTLE_BENCH_OPENFST_TEXT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/support.h"
#include "core/label_map.h"
#include "core/network.h"

namespace bench {

inline void write_net(NETWORK *net, const std::string &path) {
  FILE *out = fopen(path.c_str(), "w");
  vantle::OpenMap<STATE *, uint32_t> number("BENCH");
  uint32_t count = 0;
  number.insert(net->start, count++);
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (number.insert(state, count)) count++;
  auto side = [](uint32_t label, int which) { return which == 0 ? upper_id(label) : lower_id(label); };
  auto write_state = [&](STATE *state) {
    const uint32_t from = *number.find(state);
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      fprintf(out, "%u %u %u %u\n", from, *number.find(arc->destination), side(label, 0), side(label, 1));
    }
  };
  write_state(net->start);
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (state != net->start) write_state(state);
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) fprintf(out, "%u\n", *number.find(state));
  fclose(out);
}

}  // namespace bench

#endif
