// Replays the stored inputs of a fuzz target: every file of the directories
// (or the files) named on the command line, in name order. The run has a
// temporary directory of its own as TMPDIR; whatever a target leaves in it,
// after the target's own exit-time clean-up, fails the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static std::string scratch;

// Registered before any input runs, so it runs after every clean-up that
// the target registers.
static void CheckScratch() {
  std::error_code error;
  std::string left;
  for (const auto &entry : std::filesystem::directory_iterator(scratch, error)) {
    left += ' ';
    left += entry.path().filename().string();
  }
  std::filesystem::remove_all(scratch, error);
  if (!left.empty()) {
    fprintf(stderr, "replay: left in the temporary directory:%s\n", left.c_str());
    fflush(stdout);
    _exit(1);
  }
}

int main(int argc, char **argv) {
  const char *base = getenv("TMPDIR");
  scratch = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/replay_XXXXXX";
  if (mkdtemp(scratch.data()) == nullptr) {
    perror("replay: mkdtemp");
    return 2;
  }
  setenv("TMPDIR", scratch.c_str(), 1);
  atexit(CheckScratch);
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; i++) {
    std::filesystem::path path = argv[i];
    if (std::filesystem::is_directory(path)) {
      for (const auto &entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else {
      inputs.push_back(path);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    fprintf(stderr, "replay: no inputs\n");
    return 2;
  }
  for (const auto &path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
