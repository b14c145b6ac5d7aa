// Feeds arbitrary bytes to the reader of configuration files as the file's
// contents, and checks that every value it keeps comes from one line of at
// most the longest allowed length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/internal/rc_reader.h"

namespace {

int quiet_vprintf(const char *, va_list) { return 0; }
int quiet_message(const char *, const char *, int) { return 0; }

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fsm_settings.quit_on_fail = 0;
  io_hooks.vprintf_hook = quiet_vprintf;
  error_hooks = {quiet_message, quiet_message};
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  FILE *file = fmemopen(text.data(), size > 0 ? size : 1, "r");
  if (file == nullptr) return 0;
  CONFIG config = {0, nullptr, nullptr, 0};
  vantle::read_rc_stream(file, "fuzz", &config);
  fclose(file);
  if (config.copyright_owner != nullptr) {
    const size_t n = strlen(config.copyright_owner);
    check(n <= static_cast<size_t>(CONFIG_MAX_TEXT));
    check(memchr(config.copyright_owner, '\n', n) == nullptr);
    // The value is a piece of the input.
    check(n == 0 || memmem(data, size, config.copyright_owner, n) != nullptr);
  }
  check(config.completion == 0 || config.completion == 1);
  vantle_free(config.copyright_owner);
  return 0;
}
