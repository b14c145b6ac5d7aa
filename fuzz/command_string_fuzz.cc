// Runs arbitrary bytes as a kelvo command string (iy_run_string), as the
// option -e does, with interactive on, an empty standard input and an
// empty temporary directory as the working directory. Checks that the run
// ends, that the command scanner is back on its base source in mode
// COMMAND, and that nothing leaks (the stacks are emptied after each run).
//
// Inputs that could start another program are skipped: the words that
// reach the shell ("system", "print directory", "write dot" and their
// abbreviations, matched loosely, though "symbol", "diacritics" and the
// "dov" of "read dovric" pass), output and input pipes ('|', '<<'). So are
// digit runs of three or more, which would only make counts and positions
// big, file names that could leave the working directory ('/', '~'), since
// "save stack" writes where it is told, and the containment operator '$',
// whose nesting only measures the expression compiler's cost (its own fuzz
// targets cover it); a '$' before a digit stays, for the arguments of
// alias bodies.
//
// The stack commands, the operations on networks, the queries, apply, the
// property editor and the network inspector (these two read the empty
// standard input, so they end at once) run on whatever the expressions of
// the input push; after each run every stack must hold only networks (no
// null slot) and be freed whole. The definitions, functions, lists and
// aliases a run makes are dropped after it, so that each run starts
// without them.
// The built-in lists are put back as they were at start after each run
// (an input may unlist them). The text, AT&T and prolog commands write and
// read files of the working directory (from the console they read the
// empty standard input).
#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compilers/regex_scanner.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "fuzz/fuzz_support.h"
#include "tools/interactive/aliases.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/definition_commands.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/list_commands.h"
#include "tools/interactive/stack_table.h"

namespace {

bool Skipped(const std::string &text) {
  std::string lower(text);
  for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const char *word : {"sy", "di", "do", "|", "<<", "!", "/", "~"}) {
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      // "symbol", "diacritics" and "dovric" name no program.
      const char next = at + 2 < lower.size() ? lower[at + 2] : '\0';
      if ((word[0] == 's' && word[1] == 'y' && next == 'm') || (word[0] == 'd' && word[1] == 'i' && next == 'a') ||
          (word[0] == 'd' && word[1] == 'o' && next == 'v')) {
        continue;
      }
      return true;
    }
  }
  for (size_t at = lower.find('$'); at != std::string::npos; at = lower.find('$', at + 1)) {
    if (at + 1 >= lower.size() || lower[at + 1] < '1' || lower[at + 1] > '9') return true;
  }
  int digits = 0;
  for (char c : text) {
    digits = isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
    if (digits >= 3) return true;
  }
  return text.find('\0') != std::string::npos;
}

// The working directory for every run, made empty again after each.
const std::string &WorkDirectory() {
  static std::string directory = fuzz::ScratchDirectory("kelvo_fuzz");
  return directory;
}

void EmptyDirectory(const std::string &path) {
  DIR *dir = opendir(path.c_str());
  if (dir == nullptr) return;
  while (dirent *entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    std::string full = path + "/" + entry->d_name;
    if (unlink(full.c_str()) != 0) rmdir(full.c_str());
  }
  closedir(dir);
}

// The built-in lists of the label map as the library made them.
struct BuiltinList {
  uint32_t id;
  ALPH *members;
};

std::vector<BuiltinList> &BuiltinLists() {
  static std::vector<BuiltinList> lists = [] {
    std::vector<BuiltinList> made;
    for (uint32_t id = 0; id < LABEL_MAP->count; id++) {
      const LABEL *label = LABEL_MAP->items[id];
      if (label != nullptr && label->type == LABEL_LIST) made.push_back({id, copy_alphabet(label->list)});
    }
    return made;
  }();
  return lists;
}

void RestoreLists() {
  std::vector<BuiltinList> &builtin = BuiltinLists();
  iy_unlist_all();
  for (const BuiltinList &list : builtin) {
    LABEL *label = LABEL_MAP->items[list.id];
    label->list = copy_alphabet(list.members);
    label->type = LABEL_LIST;
  }
}

}  // namespace

// It reads its inputs after moving into a scratch directory.
FUZZ_ABSOLUTE_INPUT_NAMES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  if (Skipped(text)) return 0;
  fuzz::Start();
  BuiltinLists();
  static bool started = false;
  if (!started) {
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    if (freopen("/dev/null", "w", stdout) == nullptr) abort();
    started = true;
  }
  if (chdir(WorkDirectory().c_str()) != 0) abort();
  fsm_settings.interactive = 1;
  fsm_settings.line_editor = 0;
  iy_init_scanner(stdin, IY_COMMAND);
  init_regex_scanner(stdin);
  iy_set_console_prompting(0);
  IY_SOURCE *base = iy_state.current_source;
  text += '\n';
  iy_run_string(text.c_str(), &fsm_context);
  FUZZ_CHECK(iy_state.current_source == base);
  for (const IY_STACK_ENTRY &entry : IY_STACK) {
    if (entry.nets == nullptr) continue;
    FUZZ_CHECK(entry.nets->len > 0);
    for (int i = 0; i < entry.nets->len; i++) FUZZ_CHECK(entry.nets->nets[i] != nullptr);
  }
  iy_release_stacks();
  iy_free_aliases();
  iy_undefine_all();
  RestoreLists();
  iy_release_scanner();
  release_regex_scanner();
  EmptyDirectory(WorkDirectory());
  fsm_settings.error_flag = 0;
  fsm_context.status = 0;
  return 0;
}
