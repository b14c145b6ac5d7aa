// Turns the input into a string network and checks the result: one path
// from the start state, one arc per step, the last state final, the
// counts right, and no label that only the calculus may make (ALTCHAIN,
// VECTOR_EPSILON, DET_EPSILON). The first byte picks literal reading,
// positions, the reader and recode-cp1252; the text is the rest, up to its
// first zero.
#include <cstdint>

#include "calculus/primitives.h"
#include "core/label_map.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"

namespace {

bool reserved_label_p(uint32_t id) { return id == ALTCHAIN_SYMBOL || id == VECTOR_EPSILON || id == DET_EPSILON; }

void check_path(const NETWORK *net) {
  int states = 1, arcs = 0;
  const STATE *state = net->start;
  while (state->arcs != nullptr) {
    const STATE *next = state->arcs->destination;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      FUZZ_CHECK(arc->destination == next);
      FUZZ_CHECK(!reserved_label_p(arc_label(arc)));
      FUZZ_CHECK(upper_id(arc_label(arc)) != ALTCHAIN_SYMBOL && lower_id(arc_label(arc)) != ALTCHAIN_SYMBOL);
    }
    FUZZ_CHECK(!final_state_p(state));
    state = next;
    states++;
  }
  FUZZ_CHECK(final_state_p(state));
  FUZZ_CHECK(states == net->num_states);
  FUZZ_CHECK(arcs == net->num_arcs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  if (size == 0) return 0;
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  fsm_settings.recode_cp1252 = (mode >> 3) & 1;
  const auto text = fuzz::CString(in.Rest());
  const int literal = mode & 1, positions = (mode >> 1) & 1;
  NETWORK *net = (mode & 4) ? latin1_string_to_fsm(text.get(), literal, positions)
                            : utf8_string_to_fsm(text.get(), literal, positions);
  FUZZ_CHECK(net != nullptr);
  check_path(net);
  free_network(net);
  return 0;
}
