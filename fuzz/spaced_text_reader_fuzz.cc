// The spaced-text reader on any bytes: the first byte picks the input
// encoding and recode-cp1252, the rest is the file. The reader must give
// the minimal network of what it read, leave the input encoding as it was,
// and never read past its buffers.
#include <cstdint>
#include <cstdio>

#include "core/context.h"
#include "core/network.h"
#include "formats/text_net.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/text_net_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  if (size == 0) return 0;
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const int encoding = (mode & 1) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8;
  set_char_encoding(encoding, &fsm_context);
  fsm_settings.recode_cp1252 = (mode >> 1) & 1;
  const auto bytes = fuzz::ExactBytes(in.Rest());
  FILE *file = fmemopen(bytes.get(), size - 1, "r");
  if (file == nullptr) return 0;
  TEXT_FILE_INFO info{-1};
  NETWORK *net = network_from_text_file(file, &info);
  fclose(file);
  FUZZ_CHECK(info.lines >= 0);
  FUZZ_CHECK(fsm_context.in_encoding == encoding);
  fuzz::CheckMinimalNetwork(net);
  free_network(net);
  return 0;
}
