// The spaced-text reader on any bytes (see RunTextReader): the network it
// gives is minimal, its input encoding is restored, and it never reads past
// its buffers.
#include <cstddef>
#include <cstdint>

#include "formats/text_net.h"
#include "fuzz/text_net_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::RunTextReader(data, size, network_from_text_file);
}
