// The property-list reader on any bytes (the first byte picks the
// encoding): reading never ends the process nor reads past its buffers,
// and what the writer writes of the properties read reads back to the same
// text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/network.h"
#include "core/prop_text.h"
#include "core/props.h"
#include "fuzz/fuzz_support.h"

namespace {

int Silent(const char *, va_list) { return 0; }

std::string ReadAndWrite(const std::string &text) {
  NETWORK *net = null_fsm();
  FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
  if (file == nullptr) file = tmpfile();
  FUZZ_CHECK(read_net_properties(file, net) == 0);
  fclose(file);
  std::string written = fuzz::Capture([net](FILE *stream) { FUZZ_CHECK(print_net_properties(net, stream) == 0); });
  free_prop_list(net);
  free_network(net);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  io_hooks.vprintf_hook = Silent;
  fuzz::Input input(data, size);
  const int encoding = input.Byte() % 2 == 0 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  // fmemopen needs at least one byte.
  const std::string first = ReadAndWrite(input.Rest() + "\n");
  const std::string second = ReadAndWrite(first + "\n");
  FUZZ_CHECK(first == second);
  return 0;
}
