/*
 * Turns a set of candidate strings into a sorted column listing and the longest prefix they share.
 * show_completions takes a ready array, while complete_file_name gathers its own from a directory;
 * both rely on list_in_columns and common_prefix. Sorting comes before the prefix is taken,
 * because the prefix's spelling depends on the order of the texts. Names read from a directory
 * belong to a Candidates object, whose destructor releases them on every return path.
 */
#include "core/completion_list.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/support.h"
#include "core/internal/console_key.h"
#include "core/memory.h"

namespace {

constexpr int kMaxColumns = 7;

long screen_width() {
  const char *columns = getenv("COLUMNS");
  if (columns == nullptr) return 80;
  // Text that is not a number gives 0, which no text fits, so the listing falls back to one
  // column.
  long width = strtol(columns, nullptr, 10);
  if (width > INT_MAX) width = INT_MAX;
  if (width < INT_MIN) width = INT_MIN;
  return width;
}

bool bytes_before(const char *a, const char *b) { return strcmp(a, b) < 0; }

// True when, cutting texts into a first group of c - 1 and then groups of
// c, no group is wider than the screen.
bool groups_fit(const size_t *lengths, int count, int c, long width) {
  // Must precede the cast: a negative width would become a huge size_t and everything would seem
  // to fit.
  if (width < 0) return false;
  size_t limit = static_cast<size_t>(width);
  // Index at which the next group starts. For c = 3 the sum restarts at k = 2, 5, 8; three texts
  // of length 5 then give sums 7, 14, 7 and need a width of 14.
  int group_end = c - 1;
  size_t sum = 0;
  for (int k = 0; k < count; k++) {
    if (k == group_end) {
      sum = 0;
      group_end += c;
    }
    sum += lengths[k] + 2;
    if (sum > limit) return false;
  }
  return true;
}

void print_blanks(size_t count) {
  for (size_t i = 0; i < count; i++) putchar(' ');
}

// The file-name candidates of one completion; their texts are owned here.
class Candidates {
 public:
  Candidates() : texts_("COMPLETION_FILES") {}
  ~Candidates() {
    for (char *text : texts_) vantle_free(text);
  }
  // A copy would hold the same pointers and free them twice.
  Candidates(const Candidates &) = delete;
  Candidates &operator=(const Candidates &) = delete;

  void add(const char *name, bool directory) {
    size_t length = strlen(name);
    // Two spare bytes: one for the possible slash, one for the terminator.
    char *text = static_cast<char *>(vantle_malloc(length + 2, "COMPLETION_FILE_NAME"));
    memcpy(text, name, length);
    if (directory) text[length++] = '/';
    text[length] = '\0';
    texts_.push(text);
  }
  int count() const { return static_cast<int>(texts_.size()); }
  char **data() { return texts_.data(); }
  void sort() { std::sort(texts_.begin(), texts_.end(), bytes_before); }

 private:
  vantle::PodArray<char *> texts_;
};

}  // namespace

void list_in_columns(char **texts, int count) {
  if (texts == nullptr || count <= 1) return;
  putchar('\n');
  std::stable_sort(texts, texts + count, bytes_before);
  vantle::PodArray<size_t> lengths(static_cast<size_t>(count), "LIST_IN_COLUMNS");
  for (int k = 0; k < count; k++) lengths[k] = strlen(texts[k]);
  long width = screen_width();
  int columns = 1;
  // c is one more than the column count being tried, so 8 tries seven columns. The widest layout
  // that passes wins; if none does, columns stays 1.
  for (int c = kMaxColumns + 1; c >= 2; c--) {
    if (groups_fit(lengths.data(), count, c, width)) {
      columns = c - 1;
      break;
    }
  }
  size_t widths[kMaxColumns] = {};
  // Texts run row by row, so text k belongs to column k % columns. Each width includes a gap of
  // two blanks after the column's longest text.
  for (int k = 0; k < count; k++) widths[k % columns] = std::max(widths[k % columns], lengths[k] + 2);
  for (int k = 0; k < count; k++) {
    fputs(texts[k], stdout);
    print_blanks(widths[k % columns] - lengths[k]);
    if ((k + 1) % columns == 0) putchar('\n');
  }
  // A full last row has already ended its line in the loop.
  if (count % columns != 0) putchar('\n');
}

int common_prefix(char *buffer, size_t size, char **texts, int count) {
  if (buffer == nullptr || size == 0) return -1;
  buffer[0] = '\0';
  if (texts == nullptr || count <= 0 || texts[0] == nullptr) return 0;
  // The prefix is always the first `length` bytes of `source`, the last
  // text that shortened it; it is copied once at the end.
  const char *source = texts[0];
  size_t length = strlen(source);
  for (int i = 1; i < count; i++) {
    const char *text = texts[i];
    if (text == nullptr) continue;
    size_t same = 0;
    while (same < length && text[same] != '\0' &&
           tolower(static_cast<unsigned char>(source[same])) == tolower(static_cast<unsigned char>(text[same])))
      same++;
    // Only a text that shortens the prefix lends its spelling: "Read" then "reAl" gives "reA", and
    // a following "READY" changes nothing.
    if (same < length) {
      source = text;
      length = same;
    }
  }
  // Equality fails too, since the terminator needs a byte.
  if (length >= size) return -1;
  memcpy(buffer, source, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int show_completions(char *buffer, size_t size, char **candidates) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (candidates == nullptr) return 0;
  int count = 0;
  while (candidates[count] != nullptr) count++;
  if (count >= COMPLETION_ASK_COUNT) {
    printf("\nDisplay all %d possibilities? (y or n)", count);
    int key = vantle::read_console_key();
    if (key != 'y' && key != 'Y') return 0;
  }
  list_in_columns(candidates, count);
  if (common_prefix(buffer, size, candidates, count) < 0) return -1;
  return count;
}

int complete_file_name(const char *name, char *result, size_t size) {
  if (name == nullptr || result == nullptr || size == 0) return 0;
  const char *slash = strrchr(name, '/');
  if (slash == nullptr) return 0;
  size_t name_length = strlen(name);
  if (name_length > COMPLETION_NAME_MAX) return 0;
  char directory[COMPLETION_NAME_MAX + 1];
  // Counts the slash: "src/ma" splits into "src/" (4) and "ma" (2).
  size_t directory_length = static_cast<size_t>(slash - name) + 1;
  memcpy(directory, name, directory_length);
  directory[directory_length] = '\0';
  const char *rest = slash + 1;
  size_t rest_length = name_length - directory_length;

  Candidates candidates;
  DIR *dir = opendir(directory);
  if (dir == nullptr) return 0;
  int dir_fd = dirfd(dir);
  while (const dirent *entry = readdir(dir)) {
    const char *entry_name = entry->d_name;
    if (strcmp(entry_name, ".") == 0 || strcmp(entry_name, "..") == 0) continue;
    if (strncmp(entry_name, rest, rest_length) != 0) continue;
    struct stat status;
    // The lookup is relative to the open directory and follows symbolic links, so a link to a
    // directory gets a slash. An entry whose status cannot be read stays a candidate without one.
    bool is_directory = fstatat(dir_fd, entry_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    candidates.add(entry_name, is_directory);
  }
  closedir(dir);
  int count = candidates.count();
  if (count == 0) return 0;
  // The directory keeps its entries in an order of its own: sorting first
  // makes the prefix's spelling independent of it.
  candidates.sort();
  char prefix[COMPLETION_NAME_MAX + 1];
  int prefix_length = common_prefix(prefix, sizeof prefix, candidates.data(), count);
  if (prefix_length < 0) return 0;
  // An empty prefix arises when nothing follows the slash and the entries share no beginning; the
  // name is then kept unchanged.
  size_t completed_length = prefix_length > 0 ? directory_length + static_cast<size_t>(prefix_length) : name_length;
  if (completed_length > COMPLETION_NAME_MAX || completed_length >= size) return 0;
  if (prefix_length > 0) {
    memcpy(result, directory, directory_length);
    memcpy(result + directory_length, prefix, static_cast<size_t>(prefix_length) + 1);
  } else {
    memcpy(result, name, name_length + 1);
  }
  if (count > 1) {
    if (count >= COMPLETION_ASK_COUNT) {
      printf("\nDisplay all %d possibilities? (y or n)", count);
      int key = vantle::read_console_key();
      if (key != 'y' && key != 'Y') {
        // The completed name was stored before the question, so declining has to erase it.
        result[0] = '\0';
        putchar('\n');
        return 1;
      }
    }
    list_in_columns(candidates.data(), count);
  }
  return count;
}
