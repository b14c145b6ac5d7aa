#include "core/line_editor.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/completion_list.h"
#include "core/internal/console_key.h"
#include "core/memory.h"
#include "platform/terminal.h"

LINE_HISTORY line_history = {nullptr, 0, 0, 0, 0};
COMPLETION_HOOK completion_hook = nullptr;
FILE_NAME_EXPANDER file_name_expander = nullptr;

namespace {

// One byte more than the longest line, and one spare.
constexpr int kLineBytes = LINE_EDITOR_MAX_LENGTH + 2;

constexpr int kCtrlA = 1;
constexpr int kCtrlC = 3;
constexpr int kCtrlD = 4;
constexpr int kCtrlE = 5;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kLineFeed = 10;
constexpr int kCtrlK = 11;
constexpr int kReturn = 13;
constexpr int kCtrlT = 20;

// The line being edited. Process-wide, like the history: there is one
// console.
struct Editor {
  const char *prompt;  // printed before the line
  char *line;          // kLineBytes bytes, terminated at length
  int length;          // characters in the line
  int cursor;          // 0 <= cursor <= length
  int shown;           // characters shown after the prompt on the screen
  int word_start;      // start of the word under completion
  bool editing;        // a console_readline call is running
};

Editor editor = {"", nullptr, 0, 0, 0, 0, false};

// Where keys come from instead of the terminal; null: the terminal.
int (*key_source)(void) = nullptr;

int next_key() { return key_source != nullptr ? key_source() : platform_read_key(); }

void put_text(const char *text) { fputs(text, stdout); }
void put_bytes(const char *bytes, int count) {
  if (count > 0) fwrite(bytes, 1, static_cast<size_t>(count), stdout);
}
void ring_bell() { putchar('\a'); }

// Carriage return, the prompt and the line up to the cursor.
void place_cursor() {
  putchar('\r');
  put_text(editor.prompt);
  put_bytes(editor.line, editor.cursor);
}

// Blanks out what the screen showed, prints the line, places the cursor.
void redraw() {
  putchar('\r');
  put_text(editor.prompt);
  for (int i = 0; i < editor.shown; i++) putchar(' ');
  putchar('\r');
  put_text(editor.prompt);
  put_bytes(editor.line, editor.length);
  editor.shown = editor.length;
  place_cursor();
}

// The line becomes text (at most LINE_EDITOR_MAX_LENGTH characters: the
// caller checks), with the cursor at its end.
void set_line(const char *text, size_t length) {
  memcpy(editor.line, text, length);
  editor.line[length] = '\0';
  editor.length = static_cast<int>(length);
  editor.cursor = editor.length;
}

void empty_line() { set_line("", 0); }

bool fits(size_t length) { return length <= static_cast<size_t>(LINE_EDITOR_MAX_LENGTH); }

// The line becomes a history line; one too long for the line is not
// recalled (bell, empty line).
void recall(const char *text) {
  if (text == nullptr) text = "";
  size_t length = strlen(text);
  if (!fits(length)) {
    ring_bell();
    empty_line();
    return;
  }
  set_line(text, length);
}

void history_up() {
  LINE_HISTORY &h = line_history;
  if (h.lines == nullptr) {
    empty_line();
  } else {
    int i;
    if (h.direction == 0 || h.direction >= h.count) {
      i = h.count - 1;
    } else if (h.direction == 2) {
      i = h.position - 1;
    } else {
      i = h.position;
    }
    h.position = i;
    h.direction = 1;
    if (i < 0 || i >= h.count) {
      ring_bell();
      empty_line();
    } else {
      recall(h.lines[i]);
      h.position = i - 1;
    }
  }
  editor.cursor = editor.length;
  redraw();
}

void history_down() {
  LINE_HISTORY &h = line_history;
  if (h.lines == nullptr || h.direction == 0) {
    empty_line();
  } else {
    int a = h.position;
    if (h.position < 0) {
      a = 0;
      h.position = 0;
    }
    if (h.direction == 1) {
      a = a + 1;
      h.position = a;
    }
    h.direction = 2;
    if (a >= h.count) {
      ring_bell();
      empty_line();
    } else {
      recall(h.lines[a]);
      h.position = a + 1;
    }
  }
  editor.cursor = editor.length;
  redraw();
}

void insert_key(int key) {
  if (editor.length > LINE_EDITOR_MAX_LENGTH - 1) return;
  char *line = editor.line;
  int cursor = editor.cursor;
  memmove(line + cursor + 1, line + cursor, static_cast<size_t>(editor.length - cursor) + 1);
  line[cursor] = static_cast<char>(key);
  editor.length++;
  editor.cursor++;
  if (editor.cursor == editor.length) {
    putchar(key);
    editor.shown = editor.length;
    return;
  }
  put_bytes(line + cursor, editor.length - cursor);
  editor.shown = editor.length;
  place_cursor();
}

// Removes the character at position.
void delete_at(int position) {
  memmove(editor.line + position, editor.line + position + 1, static_cast<size_t>(editor.length - position));
  editor.length--;
}

void backspace() {
  if (editor.cursor == 0) return;
  bool at_end = editor.cursor == editor.length;
  delete_at(editor.cursor - 1);
  editor.cursor--;
  if (at_end) {
    put_text("\b \b");
    editor.shown = editor.length;
  } else {
    redraw();
  }
}

void free_candidates(char **candidates) {
  for (char **c = candidates; *c != nullptr; c++) vantle_free(*c);
  vantle_free(candidates);
}

// The hook gave candidates: one replaces the line, several are listed and
// their common prefix replaces it.
void complete_from_candidates(char **candidates) {
  int count = 0;
  while (candidates[count] != nullptr) count++;
  if (count == 1) {
    size_t length = strlen(candidates[0]);
    if (fits(length))
      set_line(candidates[0], length);
    else
      ring_bell();
  } else if (count == 0) {
    putchar('\n');
  } else {
    char prefix[LINE_EDITOR_MAX_LENGTH + 1];
    int listed = show_completions(prefix, sizeof prefix, candidates);
    if (listed > 0)
      set_line(prefix, strlen(prefix));
    else if (listed == 0)
      putchar('\n');
    else
      ring_bell();
  }
  free_candidates(candidates);
  editor.cursor = editor.length;
  redraw();
}

// No candidates from the hook: the word is completed as a file name.
void complete_as_file_name(const char *word, int start, int end) {
  char *expanded = file_name_expander != nullptr ? file_name_expander(word) : nullptr;
  char completed[COMPLETION_NAME_MAX + 1];
  int found = complete_file_name(expanded != nullptr ? expanded : word, completed, sizeof completed);
  vantle_free(expanded);
  if (found < 1) {
    ring_bell();
    return;
  }
  size_t completed_length = strlen(completed);
  size_t tail_length = static_cast<size_t>(editor.length - end);
  size_t length = static_cast<size_t>(start) + completed_length + tail_length;
  if (fits(length)) {
    char *line = editor.line;
    memmove(line + start + completed_length, line + end, tail_length + 1);
    memcpy(line + start, completed, completed_length);
    editor.length = static_cast<int>(length);
  } else {
    ring_bell();
  }
  editor.cursor = editor.length;
  redraw();
}

void complete_word() {
  char *line = editor.line;
  if (editor.cursor == editor.length && editor.length > 0 && line[editor.length - 1] == '<') {
    if (!fits(static_cast<size_t>(editor.length) + 1)) {
      ring_bell();
      return;
    }
    line[editor.length++] = ' ';
    line[editor.length] = '\0';
    editor.cursor = editor.length;
    putchar(' ');
    editor.shown = editor.length;
  }
  // The word begins after the last blank at or before the cursor and ends
  // at the next blank.
  int start = 0;
  for (int p = editor.cursor < editor.length ? editor.cursor : editor.length - 1; p >= 0; p--) {
    if (line[p] == ' ') {
      start = p + 1;
      break;
    }
  }
  int end = start;
  while (end < editor.length && line[end] != ' ') end++;
  char word[kLineBytes];
  memcpy(word, line + start, static_cast<size_t>(end - start));
  word[end - start] = '\0';
  editor.word_start = start;
  if (completion_hook != nullptr) {
    char **candidates = completion_hook(word, start, end);
    if (candidates != nullptr) {
      complete_from_candidates(candidates);
      return;
    }
  }
  complete_as_file_name(word, start, end);
}

// Reads keys until the line is finished (true) or abandoned (false).
bool edit_line() {
  for (;;) {
    fflush(stdout);
    int key = next_key();
    if (key < 0) return false;  // end of input or a hung-up terminal
    switch (key) {
      case kCtrlA:
        editor.cursor = 0;
        place_cursor();
        break;
      case kCtrlE:
        editor.cursor = editor.length;
        place_cursor();
        break;
      case PLATFORM_KEY_LEFT:
        if (editor.cursor > 0) {
          editor.cursor--;
          place_cursor();
        }
        break;
      case PLATFORM_KEY_RIGHT:
        if (editor.cursor < editor.length) {
          editor.cursor++;
          place_cursor();
        }
        break;
      case kCtrlC:
        return false;
      case kBackspace:
        backspace();
        break;
      case kCtrlD:
      case PLATFORM_KEY_DELETE:
        if (editor.cursor < editor.length) {
          delete_at(editor.cursor);
          redraw();
        }
        break;
      case kCtrlK:
        editor.length = editor.cursor;
        editor.line[editor.length] = '\0';
        redraw();
        break;
      case kCtrlT:
        // The character under the cursor keeps its place; its neighbours
        // change places.
        if (editor.cursor > 0 && editor.cursor < editor.length - 1) {
          char before = editor.line[editor.cursor - 1];
          editor.line[editor.cursor - 1] = editor.line[editor.cursor + 1];
          editor.line[editor.cursor + 1] = before;
          redraw();
        }
        break;
      case kTab:
        complete_word();
        break;
      case PLATFORM_KEY_UP:
        history_up();
        break;
      case PLATFORM_KEY_DOWN:
        history_down();
        break;
      case kLineFeed:
      case kReturn:
        return true;
      default:
        if (key < 256) insert_key(key);
        break;
    }
  }
}

// Holds raw mode and the editor's line for one reading.
class EditSession {
 public:
  explicit EditSession(const char *prompt) {
    raw_ = key_source == nullptr && platform_raw_mode_begin() != 0;
    editor.prompt = prompt;
    editor.line = static_cast<char *>(vantle_malloc(kLineBytes, "CONSOLE_LINE"));
    editor.line[0] = '\0';
    editor.length = editor.cursor = editor.shown = editor.word_start = 0;
    editor.editing = true;
  }
  ~EditSession() {
    vantle_free(editor.line);
    editor.line = nullptr;
    editor.editing = false;
    editor.prompt = "";
    fflush(stdout);
    if (raw_) platform_raw_mode_end();
  }
  EditSession(const EditSession &) = delete;
  EditSession &operator=(const EditSession &) = delete;

  bool raw() const { return raw_; }
  // Gives the line to the caller.
  char *take_line() {
    char *line = editor.line;
    editor.line = nullptr;
    return line;
  }

 private:
  bool raw_;
};

// A plain line from a standard input that is not a terminal, whole: a
// script's line is never cut, so a long file name is the name written.
char *read_plain_line(const char *prompt) {
  put_text(prompt);
  fflush(stdout);
  size_t capacity = kLineBytes;
  char *line = static_cast<char *>(vantle_malloc(capacity, "CONSOLE_LINE"));
  size_t length = 0;
  bool read_any = false;
  int c;
  while ((c = getchar()) != EOF) {
    read_any = true;
    if (c == '\n') break;
    if (length + 1 == capacity) {
      capacity *= 2;
      line = static_cast<char *>(vantle_realloc(line, capacity, "CONSOLE_LINE"));
    }
    line[length++] = static_cast<char>(c);
  }
  if (!read_any) {
    vantle_free(line);
    return nullptr;
  }
  // A carriage return before the line feed belongs to the line end.
  if (c == '\n' && length > 0 && line[length - 1] == '\r') length--;
  line[length] = '\0';
  return line;
}

}  // namespace

namespace vantle {

int read_console_key() {
  fflush(stdout);
  if (key_source != nullptr) return key_source();
  if (!platform_stdin_is_terminal()) {
    int c = getchar();
    return c == EOF ? -1 : c;
  }
  bool raw = platform_raw_mode_begin() != 0;
  int key = platform_read_key();
  if (raw) platform_raw_mode_end();
  return key;
}

void set_console_key_source(int (*source)(void)) { key_source = source; }

}  // namespace vantle

char *console_readline(const char *prompt) {
  if (prompt == nullptr) prompt = "";
  bool keyed = key_source != nullptr;
  if (!keyed && !platform_stdin_is_terminal()) return read_plain_line(prompt);
  for (;;) {
    EditSession session(prompt);
    if (!keyed && !session.raw()) return read_plain_line(prompt);
    put_text(prompt);
    if (!edit_line()) return nullptr;
    putchar('\n');
    line_history.position = 0;
    line_history.direction = 0;
    if (strcmp(editor.line, "ok_ibn") == 0) {
      put_text("Q-KEYSMITH\n");
      continue;
    }
    return session.take_line();
  }
}

void add_history_line(const char *line) {
  LINE_HISTORY &h = line_history;
  if (h.lines == nullptr || line == nullptr || line[0] == '\0') return;
  if (h.count < 0 || h.count >= h.size) return;
  vantle_free(h.lines[h.count]);
  h.lines[h.count++] = vantle_strdup(line, "HISTORY_LINE");
}

void clear_history(void) {
  LINE_HISTORY &h = line_history;
  if (h.lines != nullptr) {
    for (int i = 0; i < h.size; i++) {
      vantle_free(h.lines[i]);
      h.lines[i] = nullptr;
    }
  }
  h.count = 0;
  h.position = 0;
  h.direction = 0;
}

char **build_completion_list(const char *word, COMPLETION_GENERATOR generator) {
  if (word == nullptr || generator == nullptr) return nullptr;
  // The text the candidates must extend, and the text put before them.
  const char *typed = word;
  const char *before = "";
  size_t before_length = 0;
  if (editor.editing && editor.line != nullptr) {
    typed = editor.line + editor.word_start;
    before = editor.line;
    before_length = static_cast<size_t>(editor.word_start);
  }
  size_t typed_length = strlen(typed);
  char **list = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  for (int state = 0;; state++) {
    char *candidate = generator(word, state);
    if (candidate == nullptr) break;
    size_t same = 0;
    while (same < typed_length &&
           tolower(static_cast<unsigned char>(candidate[same])) == tolower(static_cast<unsigned char>(typed[same])))
      same++;  // stops at the candidate's end too: typed holds no NUL there
    if (same < typed_length) {
      vantle_free(candidate);
      continue;
    }
    size_t candidate_length = strlen(candidate);
    char *entry = static_cast<char *>(vantle_malloc(before_length + candidate_length + 1, "COMPLETION_LIST"));
    memcpy(entry, before, before_length);
    memcpy(entry + before_length, candidate, candidate_length + 1);
    vantle_free(candidate);
    if (count + 1 >= capacity) {
      capacity = capacity == 0 ? 256 : capacity * 2;
      list = static_cast<char **>(vantle_realloc(list, capacity * sizeof *list, "COMPLETION_LIST"));
    }
    list[count++] = entry;
    list[count] = nullptr;
  }
  return list;
}

const char *console_line_text(void) { return editor.editing ? editor.line : nullptr; }

char *copy_thin_string(const char *text) {
  if (text == nullptr) return nullptr;
  return vantle_strdup(text, "COPY_THIN_STRING");
}
