// Reads the fuzzer's bytes as a lookup script naming fixture files.
//
// Input: a settings byte, then the script.
//   bit 0: flag K (a file's second network is the check net of its first);
//   bit 1: flag v (no arc sharing, states vectorized);
//   bit 2: the script is read as a language script (-l english, through
//          LOOKUP_SCRIPT_BASE and LOOKUP_SCRIPT_ENGLISH) instead of -f.
// The scratch directory holds l.fst (b:a), n.fst (a:x), k.fst (three
// networks), e.fst (empty) and t.fst (text); it is the working directory.
//
// Checks: no crash, hang or leak; a script either fails through
// error_message or gives one network per file and strategies over them,
// which then look a few words up; the temporary directory is empty after
// every script, read or refused.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compilers/regex_input.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_writer.h"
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

std::string scratch_dir;
std::string temp_dir;

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir, ignored);
}

void Save(const char *path, std::initializer_list<const char *> expressions) {
  NV *nets = make_nv(0);
  for (const char *expression : expressions) {
    NETWORK *net = compile_regex_string(expression);
    FUZZ_CHECK(net != nullptr);
    nv_push_back(nets, net);
  }
  FUZZ_CHECK(save_networks_to_file(path, 0, nets, nullptr, 0) == 0);
  free_nv_and_nets(nets);
}

void MakeScratch() {
  if (!temp_dir.empty()) return;
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/lookup_script_fuzz_XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
  FUZZ_CHECK(chdir(pattern.c_str()) == 0);
  scratch_dir = pattern;
  atexit(RemoveScratch);
  temp_dir = pattern + "/tmp";
  FUZZ_CHECK(mkdir(temp_dir.c_str(), 0700) == 0);
  setenv("TMPDIR", temp_dir.c_str(), 1);
  setenv("LOOKUP_SCRIPT_BASE", (pattern + "/").c_str(), 1);
  setenv("LOOKUP_SCRIPT_ENGLISH", "s.script", 1);
  Save("l.fst", {"b:a ;"});
  Save("n.fst", {"a:x ;"});
  Save("k.fst", {"b:a | c ;", "a ;", "q ;"});
  FILE *empty = fopen("e.fst", "wb");
  FUZZ_CHECK(empty != nullptr);
  fclose(empty);
  FILE *text = fopen("t.fst", "wb");
  FUZZ_CHECK(text != nullptr);
  fputs("not a network\n", text);
  fclose(text);
}

bool TempDirEmpty() {
  DIR *dir = opendir(temp_dir.c_str());
  FUZZ_CHECK(dir != nullptr);
  bool empty = true;
  while (const dirent *entry = readdir(dir))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") empty = false;
  closedir(dir);
  return empty;
}

}  // namespace

// It reads its inputs after moving into a scratch directory.
FUZZ_ABSOLUTE_INPUT_NAMES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  fuzz::Start();
  MakeScratch();
  fuzz::Input in(data, size);
  const uint8_t settings = in.Byte();
  const std::string script = in.Rest();
  FILE *file = fopen("s.script", "wb");
  FUZZ_CHECK(file != nullptr);
  fwrite(script.data(), 1, script.size(), file);
  fclose(file);

  set_lookup_exit_hook(ThrowExit);
  std::string flags = "x";
  if (settings & 1) flags += "K";
  if (settings & 2) flags += "v1";
  const char *argv[] = {"lookup", "-flags", flags.c_str()};
  set_lookup_flags(3, const_cast<char **>(argv));
  LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
  char *output = nullptr;
  size_t output_size = 0;
  LOOKUP_OUTPUT_FILE = open_memstream(&output, &output_size);
  static char words[] = "x\na\nc\nq\n";
  LOOKUP_INPUT_FILE = fmemopen(words, sizeof words - 1, "rb");
  FUZZ_CHECK(LOOKUP_OUTPUT_FILE != nullptr && LOOKUP_INPUT_FILE != nullptr);
  try {
    READING_SCRIPT = 1;
    CUR_LINE_NUM = 0;
    if (settings & 4)
      read_lookup_script("-l", "english");
    else
      read_lookup_script("-f", "s.script");
    READING_SCRIPT = 0;
    FUZZ_CHECK(TempDirEmpty());
    FUZZ_CHECK(LEXNETS != nullptr && LEXNETS->len >= 1 && STRATEGIES != nullptr && STRATEGIES->len >= 1);
    for (int32_t i = 0; i < LEXNETS->len; i++) FUZZ_CHECK(LEXNETS->nets[i] != nullptr);
    for (int32_t s = 0; s < STRATEGIES->len; s++) {
      NV *strategy = STRATEGIES->nvs[s];
      FUZZ_CHECK(strategy != nullptr && strategy->len >= 1);
      for (int32_t j = 0; j < strategy->len; j++) {
        bool member = false;
        for (int32_t i = 0; i < LEXNETS->len; i++) member = member || strategy->nets[j] == LEXNETS->nets[i];
        FUZZ_CHECK(member);
      }
    }
    lookup_prepare_networks();
    READING_INPUT = 1;
    CUR_LINE_NUM = 0;
    lookup_input_lines();
  } catch (const LookupExit &exit) {
    FUZZ_CHECK(exit.status == 1);
  }
  READING_SCRIPT = 0;
  READING_INPUT = 0;
  CUR_LINE_NUM = 0;
  lookup_release_all();
  FUZZ_CHECK(TempDirEmpty());
  close_lookup_streams(&output);
  set_lookup_exit_hook(nullptr);
  return 0;
}
