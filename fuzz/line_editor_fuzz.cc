// Types the fuzzer's bytes into the console line editor as keys (escape
// sequences decoded as the terminal layer decodes them), line after line,
// with a history and, when the first byte is odd, a completion hook whose
// candidates include case variants, 120 texts and texts of 5,000
// characters. File names are completed inside a small directory tree made
// once per process and removed at exit (a name is looked up under it, never
// elsewhere). Checks
// that every line returned holds at most 1023 characters; the sanitizers
// check the bounds of every copy.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/internal/console_key.h"
#include "core/line_editor.h"
#include "core/memory.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace {

struct Keys {
  const uint8_t *data;
  size_t size;
  size_t at;
};

Keys keys = {nullptr, 0, 0};

int next_byte(void *) { return keys.at < keys.size ? keys.data[keys.at++] : -1; }
int next_key() { return platform_decode_key(next_byte, nullptr); }

std::vector<std::string> candidates;
std::string sandbox;

char *generate(const char *, int state) {
  if (static_cast<size_t>(state) >= candidates.size()) return nullptr;
  return copy_thin_string(candidates[static_cast<size_t>(state)].c_str());
}

char **hook(const char *word, int, int) { return build_completion_list(word, generate); }

// Every name is looked up inside the sandbox; names that climb out of it
// are sent to a directory that does not exist.
char *expand_into_sandbox(const char *name) {
  std::string expanded = strstr(name, "..") != nullptr ? sandbox + "/none/" : sandbox + "/";
  while (*name == '/') name++;
  expanded += name;
  return copy_thin_string(expanded.c_str());
}

void touch(const std::string &path) {
  FILE *f = fopen(path.c_str(), "w");
  if (f != nullptr) fclose(f);
}

void remove_sandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(sandbox, ignored);
}

void set_up() {
  if (!sandbox.empty()) return;
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  std::string pattern = std::string(platform_temp_dir()) + "/editor_fuzzXXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (mkdtemp(path.data()) == nullptr) abort();
  sandbox = path.data();
  atexit(remove_sandbox);
  for (const char *name : {"alpha", "alpine", "Alps", "ALPS2"}) touch(sandbox + "/" + name);
  mkdir((sandbox + "/alto").c_str(), 0700);
  mkdir((sandbox + "/many").c_str(), 0700);
  for (int i = 0; i < 120; i++) touch(sandbox + "/many/f" + std::to_string(i));
  touch(sandbox + "/" + std::string(200, 'n'));
  std::string deep = sandbox;
  while (deep.size() < 250) {
    deep += "/dddddddddddddddddddd";
    mkdir(deep.c_str(), 0700);
  }
  touch(deep + "/" + std::string(60, 'e'));
  candidates = {"help", "hello", "Hello", "HELP", "quit", "read <", std::string(5000, 'a'),
                std::string(5000, 'a') + "b", std::string(1022, 'h')};
  for (int i = 0; i < 120; i++) {
    std::string word = "w";
    word += std::to_string(i);
    candidates.push_back(word);
  }
  line_history.lines = static_cast<char **>(vantle_calloc(50, sizeof(char *), "FUZZ_HISTORY"));
  line_history.size = 50;
  file_name_expander = expand_into_sandbox;
  vantle::set_console_key_source(next_key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_up();
  if (size == 0) return 0;
  completion_hook = (data[0] & 1) != 0 ? hook : nullptr;
  keys = {data + 1, size - 1, 0};
  clear_history();
  while (char *line = console_readline("> ")) {
    if (strlen(line) > static_cast<size_t>(LINE_EDITOR_MAX_LENGTH)) abort();
    add_history_line(line);
    vantle_free(line);
  }
  clear_history();
  return 0;
}
