// Reads the fuzzer's bytes as a LOOKUP_FLAGS text, then looks a few lines
// up with the settings it gives.
//
// Input: the flag text (up to its first zero byte).
//
// Checks: the settings are read or refused through error_message, never
// past the working text; separators are terminated and at most 29
// characters; K wins over k; v is never 0; a text that names a letter sets
// its bit. With a buffer size from 1 to 4096 a small transducer looks up
// fixed lines (words, a pre-tagged line, an unknown word) and every word
// counts once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compilers/regex_input.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/lookup_streams.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_program.h"
#include "tools/lookup/lookup_main.h"

namespace {

struct LookupExit {
  int status;
};
[[noreturn]] void ThrowExit(int status) { throw LookupExit{status}; }

bool Bounded(const char *field) { return memchr(field, 0, 30) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  fuzz::Start();
  const std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
  std::unique_ptr<char[]> copy = fuzz::CString(text);
  set_lookup_exit_hook(ThrowExit);
  const char *argv[] = {"lookup", "-flags", copy.get()};
  try {
    set_lookup_flags(3, const_cast<char **>(argv));
  } catch (const LookupExit &exit) {
    FUZZ_CHECK(exit.status == 1);
    set_lookup_exit_hook(nullptr);
    return 0;
  }
  const LOOKUP_SETTINGS &f = LOOKUP_FLAGS;
  FUZZ_CHECK(f.flags_text == copy.get());
  FUZZ_CHECK(Bounded(f.l_separator) && Bounded(f.t_separator));
  if (f.flag_bits & LOOKUP_FLAG_CHECK_NETS_IN_FILE) FUZZ_CHECK(f.flag_bits & LOOKUP_FLAG_CHECK_NETS);
  if (f.flag_bits & LOOKUP_FLAG_VECTORIZE) FUZZ_CHECK(f.vectorize_arcs >= 1);
  // Without separators a letter anywhere sets its bit.
  if (text.find('L') == std::string::npos && text.find('T') == std::string::npos && text.size() < 1999) {
    if (text.find('c') != std::string::npos && text.find('m') == std::string::npos)
      FUZZ_CHECK(f.flag_bits & LOOKUP_FLAG_COMMENTS);
    if (text.find('K') != std::string::npos && text.find('m') == std::string::npos)
      FUZZ_CHECK(f.flag_bits & LOOKUP_FLAG_CHECK_NETS_IN_FILE);
  }
  if (f.input_buffer_size < 1 || f.input_buffer_size > 4096) {
    set_lookup_exit_hook(nullptr);
    return 0;
  }
  LOOKUP_FLAGS.flag_bits &= ~LOOKUP_FLAG_COMMENTS;
  fsm_settings.verbose = 0;
  LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
  LEXNETS = make_nv(0);
  NETWORK *net = compile_regex_string("[{cat} \"+Noun\":0 (\"+Pl\":s)] | [{café} \"+Noun\":0] | a:b* ;");
  FUZZ_CHECK(net != nullptr);
  nv_push_back(LEXNETS, net);
  STRATEGIES = static_cast<NVV *>(calloc(1, sizeof(NVV)));
  STRATEGIES->len = 1;
  STRATEGIES->nvs = static_cast<NV **>(calloc(1, sizeof(NV *)));
  STRATEGIES->nvs[0] = make_nv(1);
  STRATEGIES->nvs[0]->nets[0] = net;
  char *output = nullptr;
  size_t output_size = 0;
  LOOKUP_OUTPUT_FILE = open_memstream(&output, &output_size);
  static char lines[] = "cat\ncats\ncaf\xc3\xa9\nw\tl1\tt1\ndog\naaaa\n";
  LOOKUP_INPUT_FILE = fmemopen(lines, sizeof lines - 1, "rb");
  FUZZ_CHECK(LOOKUP_OUTPUT_FILE != nullptr && LOOKUP_INPUT_FILE != nullptr);
  NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  try {
    lookup_prepare_networks();
    READING_INPUT = 1;
    lookup_input_lines();
    int64_t found = SUCCESS_COUNT[0];
    FUZZ_CHECK(found + NUM_WORDS_NOT_FOUND == NUM_WORDS_TOTAL);
  } catch (const LookupExit &exit) {
    FUZZ_CHECK(exit.status == 1);
  }
  READING_INPUT = 0;
  CUR_LINE_NUM = 0;
  lookup_release_all();
  NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  close_lookup_streams(&output);
  set_lookup_exit_hook(nullptr);
  return 0;
}
