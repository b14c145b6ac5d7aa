// The prolog reader on any bytes (the first byte picks the encoding and
// whether the networks are minimized): reading never ends the process nor
// reads past its buffers, memory stays proportional to the input, and the
// networks written back read again without a warning, with the same arcs
// and final states.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/net_vector.h"
#include "core/network.h"
#include "formats/prolog.h"
#include "fuzz/fuzz_support.h"

namespace {

int Silent(const char *, va_list) { return 0; }

NV *ReadText(const std::string &text) {
  FILE *file = tmpfile();
  FUZZ_CHECK(file != nullptr);
  fwrite(text.data(), 1, text.size(), file);
  rewind(file);
  NV *nv = networks_from_prolog_file(file, nullptr);
  fclose(file);
  return nv;
}

// Arcs and final states a network, in the vector's order.
std::vector<std::pair<int, int>> Shape(const NV *nv) {
  std::vector<std::pair<int, int>> shape;
  for (int32_t i = 0; i < nv->len; i++) {
    int finals = 0;
    for (const STATE *state = nv->nets[i]->states; state != nullptr; state = state->next)
      finals += final_state_p(state);
    shape.emplace_back(nv->nets[i]->num_arcs, finals);
  }
  return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  io_hooks.vprintf_hook = Silent;
  fuzz::Input input(data, size);
  const uint8_t mode = input.Byte();
  const int encoding = mode % 2 == 0 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  fsm_settings.minimal = (mode >> 1) % 2;
  NV *first = ReadText(input.Rest());
  const std::string text = fuzz::Capture([first](FILE *stream) { networks_to_prolog(first, stream, 1); });
  fsm_settings.minimal = 0;
  const int warnings = fuzz::warnings_seen;
  NV *second = ReadText(text);
  FUZZ_CHECK(fuzz::warnings_seen == warnings);
  FUZZ_CHECK(second->len == first->len);
  // Each reading gives the networks in the reverse of their order in the text.
  std::vector<std::pair<int, int>> shape = Shape(second);
  std::reverse(shape.begin(), shape.end());
  FUZZ_CHECK(shape == Shape(first));
  free_nv_and_nets(first);
  free_nv_and_nets(second);
  return 0;
}
