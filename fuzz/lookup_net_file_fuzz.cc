// Reads the fuzzer's bytes as a lexicon file for a depth-first or
// breadth-first lookup run, once straight into the packed form where a
// network allows it and once the standard way.
//
// Input: a settings byte, then the file's bytes.
//   bit 0: flag v (states vectorized in the standard reading);
//   bit 1: copies read straight take destinations of four bytes, as those
//          past 16 MiB do;
//   bit 2: copies read straight take the file 32 bytes at a time;
//   bit 3: the breadth-first search (its tables made from the copies read
//          straight);
//   bit 4: copies read straight keep the offsets of states that arcs lead
//          back to unpacked, as those of more than 4 million states do;
//   bit 5: copies read straight are mapped on their own, as those of half a
//          huge page or more are.
//
// Checks: no crash, hang or leak; both readings end the same way (through
// error_message, or with networks) and give the same results, in the same
// order, for a few words.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/net_vector.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/lookup_streams.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "tools/lookup/lookup_main.h"

namespace {

struct LookupExit {
  int status;
};
[[noreturn]] void ThrowExit(int status) { throw LookupExit{status}; }

std::string file_path;

void RemoveFile() { unlink(file_path.c_str()); }

// One run: the output text, or "exit N" when error_message ended it.
std::string Run(bool straight, bool vectorize, bool breadth) {
  const char *argv[] = {"lookup", "-flags", vectorize ? "xKv1" : "xK"};
  set_lookup_flags(3, const_cast<char **>(argv));
  LOOKUP_ALGORITHM = breadth ? LOOKUP_BREADTH_FIRST : LOOKUP_DEPTH_FIRST;
  char *output = nullptr;
  size_t output_size = 0;
  LOOKUP_OUTPUT_FILE = open_memstream(&output, &output_size);
  static char words[] = "a\nab\nabc\nba\nb\nc\ncab\naaaa\n\n";
  LOOKUP_INPUT_FILE = fmemopen(words, sizeof words - 1, "rb");
  FUZZ_CHECK(LOOKUP_OUTPUT_FILE != nullptr && LOOKUP_INPUT_FILE != nullptr);
  std::string result;
  try {
    LOOKUP_READ_NARROW = straight;
    read_lexicon_file(file_path.c_str());
    LOOKUP_READ_NARROW = false;
    FUZZ_CHECK(LEXNETS != nullptr && LEXNETS->len >= 1);
    lookup_prepare_networks();
    init_strats_contr();
    READING_INPUT = 1;
    CUR_LINE_NUM = 0;
    lookup_input_lines();
    fflush(LOOKUP_OUTPUT_FILE);
    result.assign(output, output_size);
  } catch (const LookupExit &exit) {
    result = "exit " + std::to_string(exit.status);
  }
  LOOKUP_READ_NARROW = false;
  READING_INPUT = 0;
  CUR_LINE_NUM = 0;
  lookup_release_all();
  NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  close_lookup_streams(&output);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  fuzz::Start();
  if (file_path.empty()) {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/lookup_net_file_fuzz_XXXXXX";
    const int fd = mkstemp(pattern.data());
    FUZZ_CHECK(fd >= 0);
    close(fd);
    file_path = pattern;
    atexit(RemoveFile);
  }
  FILE *file = fopen(file_path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  fwrite(data + 1, 1, size - 1, file);
  fclose(file);
  set_lookup_exit_hook(ThrowExit);
  const bool vectorize = (data[0] & 1) != 0;
  const bool breadth = (data[0] & 8) != 0;
  const std::string standard = Run(false, vectorize, breadth);
  lookup_set_narrow_wide_from((data[0] & 2) != 0 ? 0 : 1u << 24);
  lookup_set_narrow_block((data[0] & 4) != 0 ? 32 : 1u << 16);
  lookup_set_narrow_packed_below((data[0] & 16) != 0 ? 0 : UINT32_MAX);
  lookup_set_narrow_mapped_from((data[0] & 32) != 0 ? 0 : size_t{1} << 20);
  const std::string straight = Run(true, vectorize, breadth);
  lookup_set_narrow_wide_from(1u << 24);
  lookup_set_narrow_block(1u << 16);
  lookup_set_narrow_packed_below(UINT32_MAX);
  lookup_set_narrow_mapped_from(size_t{1} << 20);
  FUZZ_CHECK(straight == standard);
  set_lookup_exit_hook(nullptr);
  return 0;
}
