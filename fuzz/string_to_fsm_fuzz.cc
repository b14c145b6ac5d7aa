// Turns the input into a string network and checks the result: one path
// from the start state, one arc per step, the last state final, the
// counts right, and no label that only the calculus may make (ALTCHAIN,
// VECTOR_EPSILON, DET_EPSILON). The first byte picks literal reading,
// positions and the reader; the text is the rest, up to its first zero.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calculus/primitives.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/startup.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

int quiet(const char *, const char *, int) { return 0; }

bool reserved_label_p(uint32_t id) { return id == ALTCHAIN_SYMBOL || id == VECTOR_EPSILON || id == DET_EPSILON; }

void check_path(const NETWORK *net) {
  int states = 1, arcs = 0;
  const STATE *state = net->start;
  while (state->arcs != nullptr) {
    const STATE *next = state->arcs->destination;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      check(arc->destination == next);
      check(!reserved_label_p(arc_label(arc)));
      check(upper_id(arc_label(arc)) != ALTCHAIN_SYMBOL && lower_id(arc_label(arc)) != ALTCHAIN_SYMBOL);
    }
    check(!final_state_p(state));
    state = next;
    states++;
  }
  check(final_state_p(state));
  check(states == net->num_states);
  check(arcs == net->num_arcs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    initialize_vantle();
    return true;
  }();
  (void)ready;
  fsm_settings.quit_on_fail = 0;
  error_hooks = {quiet, quiet};
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const int literal = mode & 1, positions = (mode >> 1) & 1;
  NETWORK *net = (mode & 4) ? latin1_string_to_fsm(text.c_str(), literal, positions)
                            : utf8_string_to_fsm(text.c_str(), literal, positions);
  check(net != nullptr);
  check_path(net);
  free_network(net);
  return 0;
}
