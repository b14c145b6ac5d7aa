// The line handling of the compilers' shell on the fuzzer's bytes: the
// input as a command line (trimmed, cut into words by the asks' cursor,
// each word looked up and used as a completion prefix) and as a history
// file. Checks the words against a reference split, the lookups and the
// completions against the installed names, and the history's bounds.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/line_editor.h"
#include "core/memory.h"
#include "fuzz/fuzz_support.h"
#include "lib/shell/tool_shell.h"

namespace {

const char *const kNames[] = {"read-source", "read-result", "read-rules", "re", "?", "quit", "a", "ab", "ba"};
constexpr int kCount = sizeof kNames / sizeof kNames[0];

std::string history_path;
FILE *empty_source = nullptr;

void start_shell() {
  static bool started = false;
  if (started) return;
  started = true;
  static const TOOL_SHELL_CONFIG config = {"f> ", ".fuzz_history", kCount, 17, 1, 0};
  tool_shell_start(&config);
  for (int i = 0; i < kCount; i++) install_cmd(kNames[i], i, i % 3, 0);
  char pattern[] = "/tmp/tool_shell_fuzz_XXXXXX";
  int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  history_path = pattern;
  atexit([] { unlink(history_path.c_str()); });
  set_history_file_name(history_path.c_str());
  empty_source = tmpfile();
}

bool delimiter(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::vector<std::string> reference_words(const std::string &line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (delimiter(c)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  start_shell();
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::string line = bytes.substr(0, bytes.find('\0'));

  // Trimming.
  std::string trimmed = line;
  trim_line(trimmed.data());
  trimmed.resize(strlen(trimmed.c_str()));
  FUZZ_CHECK(line.find(trimmed) != std::string::npos);
  FUZZ_CHECK(trimmed.empty() || (!isspace(static_cast<unsigned char>(trimmed.front())) &&
                                 !isspace(static_cast<unsigned char>(trimmed.back()))));

  // Words, lookups and completions.
  const std::vector<std::string> expected = reference_words(line);
  shell_set_line(line.c_str());
  size_t taken = 0;
  for (char *word; (word = shell_next_word()) != nullptr; taken++) {
    FUZZ_CHECK(taken < expected.size());
    FUZZ_CHECK(expected[taken] == word);
    CMD *cmd = find_cmd(word);
    bool installed = false;
    for (const char *name : kNames) installed = installed || strcmp(name, word) == 0;
    FUZZ_CHECK((cmd != nullptr) == installed);
    FUZZ_CHECK(cmd == nullptr || strcmp(cmd->name, word) == 0);
    int matches = 0;
    for (const char *name : kNames) matches += strncmp(name, word, strlen(word)) == 0;
    int generated = 0;
    for (char *name; (name = cmd_name_generator(word, generated)) != nullptr; generated++) {
      FUZZ_CHECK(strncmp(name, word, strlen(word)) == 0);
      vantle_free(name);
    }
    FUZZ_CHECK(generated == matches);
  }
  FUZZ_CHECK(taken == expected.size());

  // The rest of the line after its first word; an exhausted line asks the
  // (empty) source, which answers nothing.
  shell_set_line(line.c_str());
  if (shell_next_word() != nullptr) {
    char *rest = shell_ask_rest(empty_source, "Word:");
    if (rest != nullptr) FUZZ_CHECK(line.find(rest) != std::string::npos && rest[0] != ' ' && rest[0] != '\t');
  }
  // An ask on an exhausted line reads the source: nothing there.
  FUZZ_CHECK(shell_ask_word(empty_source, "File:") == nullptr);

  // The bytes as a history file.
  FILE *file = fopen(history_path.c_str(), "wb");
  if (file != nullptr) {
    fwrite(data, 1, size, file);
    fclose(file);
  }
  init_history();
  const int loaded = read_history_file();
  FUZZ_CHECK(loaded >= 0 && loaded <= 50 && loaded == line_history.count);
  for (int i = 0; i < loaded; i++) {
    const char *entry = line_history.lines[i];
    FUZZ_CHECK(entry != nullptr && entry[0] != '\0' && strlen(entry) <= 1023 && strchr(entry, '\n') == nullptr);
  }
  return 0;
}
