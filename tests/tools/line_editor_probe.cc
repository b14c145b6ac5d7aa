// A small program that reads lines with the console line editor, so that
// tests can drive it through a pseudo-terminal or a pipe.
// Usage: line_editor_probe [history] [words=FILE] [count=N] [ignore-hup]
//   history     the editor gets a 50-line history; every line read is added
//   words=FILE  a completion hook offers the lines of FILE as candidates
//               (through build_completion_list)
//   count=N     reads N lines (default: until the editor gives none)
//   ignore-hup  ignores SIGHUP, so that a hung-up terminal reaches the reader
//   exit-on-tab the completion hook ends the process with status 4 (while the
//               editor holds the terminal in raw mode)
// Every line read is printed as "\n<<line>>\n"; a null line as
// "\n<<none>>\n". The exit status is 3 when reading stopped at a null line,
// else 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/line_editor.h"
#include "core/memory.h"
#include "library/startup.h"

static std::vector<std::string> words;

static char *word_generator(const char *, int state) {
  if (state < 0 || static_cast<size_t>(state) >= words.size()) return nullptr;
  return copy_thin_string(words[static_cast<size_t>(state)].c_str());
}

static char **complete_words(const char *word, int, int) { return build_completion_list(word, word_generator); }

static char **exit_at_once(const char *, int, int) { exit(4); }

static bool load_words(const char *path) {
  FILE *file = fopen(path, "rb");
  if (file == nullptr) return false;
  std::string line;
  int c;
  while ((c = fgetc(file)) != EOF) {
    if (c == '\n') {
      words.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) words.push_back(line);
  fclose(file);
  return true;
}

int main(int argc, char **argv) {
  initialize_vantle();
  long count = -1;
  bool history = false;
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (strcmp(arg, "history") == 0) {
      history = true;
    } else if (strncmp(arg, "words=", 6) == 0) {
      if (!load_words(arg + 6)) {
        fprintf(stderr, "cannot read %s\n", arg + 6);
        return 2;
      }
      completion_hook = complete_words;
    } else if (strncmp(arg, "count=", 6) == 0) {
      count = strtol(arg + 6, nullptr, 10);
    } else if (strcmp(arg, "exit-on-tab") == 0) {
      completion_hook = exit_at_once;
    } else if (strcmp(arg, "ignore-hup") == 0) {
      signal(SIGHUP, SIG_IGN);
    } else {
      fprintf(stderr, "unknown argument %s\n", arg);
      return 2;
    }
  }
  if (history) {
    line_history.lines = static_cast<char **>(vantle_calloc(50, sizeof(char *), "PROBE_HISTORY"));
    line_history.size = 50;
    clear_history();
  }
  int status = 0;
  for (long n = 0; count < 0 || n < count; n++) {
    char *line = console_readline("> ");
    if (line == nullptr) {
      printf("\n<<none>>\n");
      fflush(stdout);
      if (count < 0) {
        status = 3;
        break;
      }
      continue;
    }
    printf("\n<<%s>>\n", line);
    fflush(stdout);
    if (history) add_history_line(line);
    vantle_free(line);
  }
  if (history) {
    clear_history();
    vantle_free(line_history.lines);
    line_history.lines = nullptr;
  }
  return status;
}
