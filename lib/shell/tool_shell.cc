/*
 * Reads command lines, cuts them into words, looks a word up as a command and serves the following
 * words as its arguments, asking for those the line lacks. One ShellState record holds the current
 * line, the installed commands, the history and the marks of lost input or output.
 * tool_shell_start must run before install_cmd, since it makes the tables that install_cmd fills.
 * The ask functions use up the current line before they prompt, and shell_ask_word and
 * shell_ask_rest make the answer the new current line. shell_exit_status turns any recorded loss
 * into status 1.
 */
#include "lib/shell/tool_shell.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/hash.h"
#include "core/support.h"
#include "core/line_editor.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "formats/include_path.h"
#include "formats/net_file_header.h"
#include "formats/text_input.h"
#include "lib/program/output_check.h"

HASH_TABLE *Commands = nullptr;
// Points into the shell's copy of the line, or is null; shell_set_line makes an earlier value
// stale.
char *current_word = nullptr;
FILE *recording_file = nullptr;
// Set when a file query yields nothing, whether by an empty answer, the end of input, a bad mode
// or a failed open; each query clears it first.
int query_cancelled = 0;
int completion_switch = 1;
// Tells a null from read_command that means an unknown word from one that means the end of input.
int unknown_word_stopped = 0;
int input_read_failed = 0;

namespace {

constexpr uint32_t kBuckets = 100;
// Once this many lines are held, read_command and load_history_lines add no more.
constexpr int kHistoryLines = 50;
constexpr int kMenuWidth = 78;

// The shell's state (one shell per process), in one record.
struct ShellState {
  TOOL_SHELL_CONFIG config = {"> ", ".history", 0, 17, 1, 0};
  // Indexed by command id and only borrowing its entries: all_cmds owns every CMD.
  CMD **by_id = nullptr;
  vantle::PodArray<CMD *> all_cmds{"make_cmd"};
  int by_id_slots = 0;

  // The current line: the shell's own copy, cut into words in place.
  vantle::PodArray<char> line_text{"SHELL_LINE"};
  // Index of the first byte of line_text not yet handed out as a word.
  size_t line_cursor = 0;
  bool line_present = false;

  // A fresh line of standard input.
  vantle::PodArray<char> fresh_line{"SHELL_LINE"};

  // An ask since the current line was set met the end of input in a
  // batch: the command of that line failed.
  bool answer_ended = false;

  char *console_line = nullptr;
  int history_ready = 0;
  bool history_owned = false;  // init_history made the line editor's history array
  // The history file is there but could not be read: it is never written
  // over. unread_cause: the errno of the failure, -1 for a NUL byte.
  bool history_unread = false;
  int unread_cause = 0;
  char *history_name = nullptr;
  // query_file_name_cancel returns this pointer, so a name it gave lasts until the next query that
  // sets a name, or the release.
  char *last_name = nullptr;

  // Where the generator stands.
  int generator_index = 0;
  size_t generator_length = 0;

  // Text outputs: some output lost text; the loss of standard output has
  // been reported.
  bool output_lost = false;
  bool standard_output_reported = false;
  // Some outside input could not be read.
  bool input_lost = false;
};

ShellState shell;

// Adds the bytes as signed values, so a byte of 0xFF takes 1 away. Order does not count: "ab" and
// "ba" both give 97 + 98 = 195, and command_compare tells them apart.
uint32_t command_hash(const void *key) {
  uint32_t sum = 0;
  for (const signed char *p = static_cast<const signed char *>(key); *p != '\0'; p++)
    sum += static_cast<uint32_t>(static_cast<int32_t>(*p));
  return sum;
}

int command_compare(const void *a, const void *b) {
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The old copy is freed before name is read, so name must not be the stored name itself.
void set_last_name(const char *name) {
  vantle_free(shell.last_name);
  shell.last_name = vantle_strdup(name, "SHELL_FILE_NAME");
}

// Raises the error flag when quit-on-fail is ON.
void command_word_failed() {
  if (fsm_settings.quit_on_fail) fsm_settings.error_flag = 1;
}

void not_an_operation(const char *word) {
  fsm_printf("'%s' is not an operation.  Type '?' for list.\n\n", word);
  command_word_failed();
}

bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }

// An ask got no answer: true when the input ended in a batch (answers not
// from a terminal), where the question fails its command: it is named,
// and the error flag raised when quit-on-fail is ON. At a terminal, and
// for an empty line, the answer is empty.
bool answer_ended(FILE *source, const char *prompt, bool input_ended) {
  // The end of input at a terminal counts as an empty answer, so the command goes on.
  if (!input_ended || isatty(fileno(source)) == 1) return false;
  shell.answer_ended = true;
  // A failed read is reported as such, not as the end of input.
  if (source == stdin && shell_check_read("standard input")) {
    command_word_failed();
    return true;
  }
  // Blanks that end the prompt are left out of the quoted question.
  size_t length = strlen(prompt);
  while (length > 0 && prompt[length - 1] == ' ') length--;
  // The question's line was left open for the answer.
  fsm_printf("%sNo answer to \"%.*s\": end of input.\n", source == stdin ? "\n" : "", static_cast<int>(length),
             prompt);
  command_word_failed();
  return true;
}

// Sets up the history on the first console read: the array, and (at a
// terminal) the history file's lines.
void prepare_history() {
  completion_hook = complete_command_name;
  init_history();
  const char *home = getenv("HOME");
  const char *base = shell.config.history_name;
  vantle::PodArray<char> name("SHELL_HISTORY_NAME");
  if (home != nullptr && home[0] != '\0') {
    size_t length = strlen(home);
    // The two extra bytes are for the slash and the terminator: "/home/u" and ".history" need 7 +
    // 8 + 2 = 17.
    name.resize(length + strlen(base) + 2);
    memcpy(name.data(), home, length);
    size_t at = length;
    if (home[length - 1] != '/') name[at++] = '/';
    strcpy(name.data() + at, base);
  } else {
    name.resize(strlen(base) + 1);
    strcpy(name.data(), base);
  }
  set_history_file_name(name.data());
  if (stdin_is_terminal()) {
    // read_history_file returns 0 both for an absent file and for an empty one, so this probe
    // finds out which it is and leaves the cause in errno.
    FILE *probe = fopen(shell.history_name, "rb");
    if (probe != nullptr) {
      fclose(probe);
      read_history_file();
      if (shell.history_unread) {
        fsm_printf("Can't read history from %s: %s\n", shell.history_name,
                   shell.unread_cause < 0 ? "not a text file" : strerror(shell.unread_cause));
        if (shell.config.strict_history) command_word_failed();
      }
    } else if (errno == ENOENT) {
      // A dangling symbolic link is not followed to make its target.
      const int flags = (shell.config.strict_history ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_EXCL) |
                        O_NOFOLLOW;
      // Mode 0600 keeps the typed lines readable by the owner alone. With O_EXCL a file that
      // appeared since the probe makes the open fail instead of being taken over.
      int fd = open(shell.history_name, flags, 0600);
      if (fd < 0) {
        fsm_printf("Can't create history file %s: %s\n", shell.history_name, strerror(errno));
        if (shell.config.strict_history) command_word_failed();
      } else {
        close(fd);
      }
    } else {
      // Marks the file as unread so that write_history_file does not replace it at the end of the
      // session.
      shell.history_unread = true;
      fsm_printf("Can't read history from %s: %s\n", shell.history_name, strerror(errno));
      if (shell.config.strict_history) command_word_failed();
    }
  }
  shell.history_ready = 1;
}

}  // namespace

// Releases the former state first, so the shell can be started again; commands have to be
// installed anew after each start.
void tool_shell_start(const TOOL_SHELL_CONFIG *shell_config) {
  tool_shell_release();
  shell.config = *shell_config;
  Commands = make_hash_table(kBuckets, nullptr, "Commands");
  // One slot more than the count: with 3 commands, ids 0 to 3 can be stored, while completion and
  // the menus walk ids 0 to 2.
  shell.by_id_slots = shell.config.command_count + 1;
  shell.by_id =
      static_cast<CMD **>(vantle_calloc(static_cast<size_t>(shell.by_id_slots), sizeof(CMD *), "install_cmd"));
  completion_switch = 1;
  query_cancelled = 0;
  shell.output_lost = false;
  shell.standard_output_reported = false;
  shell.input_lost = false;
}

void tool_shell_release(void) {
  // all_cmds also holds a CMD that a later install replaced in the hash table or in by_id, so
  // freeing through it misses none and frees none twice.
  for (CMD *cmd : shell.all_cmds) {
    vantle_free(cmd->name);
    vantle_free(cmd);
  }
  shell.all_cmds.release();
  vantle_free(shell.by_id);
  shell.by_id = nullptr;
  shell.by_id_slots = 0;
  free_hash_table(Commands);
  Commands = nullptr;
  shell.line_text.release();
  shell.fresh_line.release();
  shell.line_present = false;
  shell.line_cursor = 0;
  current_word = nullptr;
  vantle_free(shell.console_line);
  shell.console_line = nullptr;
  vantle_free(shell.history_name);
  shell.history_name = nullptr;
  vantle_free(shell.last_name);
  shell.last_name = nullptr;
  // The line editor's array is freed only when init_history made it, and the hook is taken back
  // only if it is still this shell's.
  if (shell.history_owned) {
    clear_history();
    vantle_free(line_history.lines);
    line_history.lines = nullptr;
    line_history.size = 0;
    if (completion_hook == complete_command_name) completion_hook = nullptr;
  }
  shell.history_ready = 0;
  shell.history_owned = false;
  shell.history_unread = false;
}

// Does nothing before tool_shell_start or for a null name.
void install_cmd(const char *name, int id, int group, int subgroup) {
  if (Commands == nullptr || name == nullptr) return;
  char *copy = vantle_strdup(name, "install_cmd");
  CMD *cmd = static_cast<CMD *>(vantle_malloc(sizeof(CMD), "make_cmd"));
  *cmd = CMD{copy, id, group, subgroup};
  // An equal key keeps its string (the earlier CMD's name) and takes the
  // new CMD as its value; every CMD lives until the shell is released.
  shell.all_cmds.push(cmd);
  if (hash_table_put_fixed(Commands, copy, cmd, command_hash, command_compare) != 0) not_enough_memory("install_cmd");
  // A command whose id lies outside the slots is still found by its word, but does not show in
  // completion or the menus.
  if (id >= 0 && id < shell.by_id_slots) shell.by_id[id] = cmd;
}

// The match is exact, case included, as command_compare uses strcmp.
CMD *find_cmd(const char *word) {
  if (word == nullptr || Commands == nullptr) return nullptr;
  void *value = nullptr;
  if (hash_table_get(Commands, word, command_hash, command_compare, &value) != 0) return nullptr;
  return static_cast<CMD *>(value);
}

CMD *cmd_by_id(int id) { return id >= 0 && id < shell.by_id_slots ? shell.by_id[id] : nullptr; }

// State 0 starts a new search; each later call resumes after the last id tried and returns the
// next name that begins with text, or null when the ids run out. Each name is a new copy, and an
// empty text matches every installed name in the id range.
char *cmd_name_generator(const char *text, int state) {
  if (state == 0) {
    shell.generator_index = 0;
    shell.generator_length = strlen(text);
  }
  while (shell.generator_index < shell.config.command_count) {
    CMD *cmd = cmd_by_id(shell.generator_index++);
    if (cmd != nullptr && strncmp(cmd->name, text, shell.generator_length) == 0)
      return vantle_strdup(cmd->name, "cmd_name_generator");
  }
  return nullptr;
}

char **complete_command_name(const char *text, int start, int end) {
  (void)end;
  // Only a word that starts the line is completed as a command name.
  char **list = start == 0 ? build_completion_list(text, cmd_name_generator) : nullptr;
  if (list != nullptr) return list;
  // Argument words are not completed: an empty list offers nothing.
  list = static_cast<char **>(vantle_calloc(1, sizeof(char *), "complete_command_name"));
  return list;
}

// Works in place: "  ab " is first moved down to "ab " and then cut to "ab". A line of white space
// alone becomes empty.
void trim_line(char *line) {
  if (line == nullptr) return;
  size_t start = 0;
  while (line[start] != '\0' && isspace(static_cast<unsigned char>(line[start]))) start++;
  size_t length = strlen(line + start);
  // The regions overlap, hence memmove; the extra byte carries the terminator along.
  memmove(line, line + start, length + 1);
  while (length > 0 && isspace(static_cast<unsigned char>(line[length - 1]))) line[--length] = '\0';
}

// Copies text, which must not point into the current line, and starts a new round of words: the
// cursor goes to 0 and the mark of an unanswered question is cleared.
void shell_set_line(const char *text) {
  size_t length = strlen(text);
  // The terminator is counted in the size, so the readers of the line take size() - 1 as its
  // length.
  shell.line_text.resize(length + 1);
  memcpy(shell.line_text.data(), text, length + 1);
  shell.line_cursor = 0;
  shell.line_present = true;
  current_word = nullptr;
  shell.answer_ended = false;
}

// Cuts the next word out of the line by writing a terminator over the delimiter after it. In "load
// a b" the first call writes at index 4, leaves the cursor at 5 and returns "load". Words already
// returned stay valid until the next shell_set_line.
char *shell_next_word(void) {
  current_word = nullptr;
  if (!shell.line_present) return nullptr;
  char *text = shell.line_text.data();
  size_t length = shell.line_text.size() - 1;
  while (shell.line_cursor < length && is_delimiter(text[shell.line_cursor])) shell.line_cursor++;
  if (shell.line_cursor >= length) return nullptr;
  size_t start = shell.line_cursor;
  while (shell.line_cursor < length && !is_delimiter(text[shell.line_cursor])) shell.line_cursor++;
  if (shell.line_cursor < length) {
    text[shell.line_cursor] = '\0';
    shell.line_cursor++;
  }
  current_word = text + start;
  return current_word;
}

// Drops the rest of the line but keeps its storage, so a word already taken from it can still be
// read.
void skip_line_words(void) {
  shell.line_present = false;
  shell.line_cursor = 0;
  current_word = nullptr;
}

// Prompts only when the line has no word left. Further words in the answer stay on the line, so "a
// b" typed at one question also answers the next.
char *shell_ask_word(FILE *source, const char *prompt) {
  char *word = shell_next_word();
  if (word != nullptr) return word;
  const char *line = prompt_and_read_line(source, prompt, 0);
  if (line == nullptr) {
    // The result is not needed here: the mark it leaves in shell.answer_ended tells the end of
    // input from an empty answer, and skip_line_words does not clear it.
    answer_ended(source, prompt, prompt_reader_ended() != 0);
    skip_line_words();
    return nullptr;
  }
  shell_set_line(line);
  return shell_next_word();
}

// Skips leading blanks and tabs and returns all that follows, inner and trailing blanks included;
// the line then has nothing left.
char *shell_take_rest(void) {
  current_word = nullptr;
  if (!shell.line_present) return nullptr;
  char *text = shell.line_text.data();
  size_t length = shell.line_text.size() - 1;
  while (shell.line_cursor < length && (text[shell.line_cursor] == ' ' || text[shell.line_cursor] == '\t'))
    shell.line_cursor++;
  if (shell.line_cursor >= length) return nullptr;
  current_word = text + shell.line_cursor;
  shell.line_cursor = length;
  return current_word;
}

char *shell_ask_rest(FILE *source, const char *prompt) {
  if (shell_take_rest() != nullptr) return current_word;
  const char *line = prompt_and_read_line(source, prompt, 0);
  if (line == nullptr || line[0] == '\0') {
    answer_ended(source, prompt, line == nullptr && prompt_reader_ended() != 0);
    skip_line_words();
    return nullptr;
  }
  shell_set_line(line);
  // The whole answer is taken, leading blanks too, so the cursor goes to the end and no word of it
  // is served twice.
  shell.line_cursor = shell.line_text.size() - 1;
  current_word = shell.line_text.data();
  return current_word;
}

// Leaves the current line and its cursor alone, so the words after the command can still be read
// later.
const char *shell_ask_line(FILE *source, const char *prompt, int repeat_on_empty) {
  const char *line = prompt_and_read_line(source, prompt, repeat_on_empty);
  answer_ended(source, prompt, line == nullptr && prompt_reader_ended() != 0);
  return line;
}

// Stays set until the next shell_set_line, so a command can test it after several asks.
int shell_answer_ended(void) { return shell.answer_ended ? 1 : 0; }

const char *shell_read_line(const char *question) {
  fsm_printf("%s", question);
  // The question has no line end, so without a flush it might not show before the read waits.
  flush_output(stdout);
  shell.fresh_line.clear();
  int c;
  // Tells an empty line from no line: a last line without a line end still counts, while an
  // immediate end of input returns null.
  bool any = false;
  errno = 0;
  while ((c = getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    shell.fresh_line.push(static_cast<char>(c));
  }
  if (c == EOF && ferror(stdin)) {
    shell_input_lost("standard input", errno != 0 ? errno : EIO);
    // A part of a line read before a failure is not taken as an answer.
    any = false;
  }
  // Clears the end-of-file mark, so that a later read at a terminal can get more input.
  if (c == EOF) clearerr(stdin);
  answer_ended(stdin, question, !any);
  if (!any) return nullptr;
  // Lines that end in CR LF lose the CR too.
  if (shell.fresh_line.size() > 0 && shell.fresh_line.back() == '\r') shell.fresh_line.pop();
  shell.fresh_line.push('\0');
  return shell.fresh_line.data();
}

namespace {

// Reads lines until one starts with a command word. With stop_at_unknown a
// word that is no command ends the reading (null, unknown_word_stopped
// set) instead of reading on.
CMD *read_command(bool stop_at_unknown) {
  unknown_word_stopped = 0;
  input_read_failed = 0;
  // Without completion, words left on the current line are tried as commands before a new line is
  // read, so one line can hold several commands. The end of input returns null here, whereas the
  // console path below turns it into "quit".
  if (!completion_switch) {
    for (;;) {
      char *word = shell_next_word();
      while (word == nullptr) {
        const char *line = prompt_and_read_line(stdin, shell.config.prompt, 1);
        if (line == nullptr) {
          shell_check_read("standard input");
          skip_line_words();
          return nullptr;
        }
        shell_set_line(line);
        word = shell_next_word();
      }
      CMD *cmd = find_cmd(word);
      if (cmd != nullptr) return cmd;
      not_an_operation(word);
      // The words after an unknown one were probably meant for it, so they are dropped instead of
      // being tried as commands.
      skip_line_words();
      if (stop_at_unknown) {
        unknown_word_stopped = 1;
        return nullptr;
      }
    }
  }
  if (!shell.history_ready) prepare_history();
  for (;;) {
    vantle_free(shell.console_line);
    // Cleared so that a value found after the call comes from the read; it is saved at once,
    // before the tests that follow can change it.
    errno = 0;
    shell.console_line = console_readline(shell.config.prompt);
    const int cause = errno != 0 ? errno : EIO;
    if (shell.console_line == nullptr && ferror(stdin) && isatty(STDIN_FILENO) != 1) {
      // Commands from a file or a pipe whose read failed: not their end.
      input_read_failed = 1;
      shell_input_lost("standard input", cause);
      clearerr(stdin);
      skip_line_words();
      return nullptr;
    }
    // The end of input takes the path of a typed "quit", with the same lookup and saving of the
    // history.
    if (shell.console_line == nullptr) shell.console_line = vantle_strdup("quit", "read_cmd");
    trim_line(shell.console_line);
    if (shell.console_line[0] == '\0') continue;
    if (line_history.lines != nullptr && line_history.count < line_history.size) add_history_line(shell.console_line);
    shell_set_line(shell.console_line);
    // Never null: the line is trimmed and not empty, so it starts with a character that is no
    // delimiter.
    char *word = shell_next_word();
    CMD *cmd = find_cmd(word);
    if (cmd == nullptr) {
      not_an_operation(word);
      skip_line_words();
      if (stop_at_unknown) {
        unknown_word_stopped = 1;
        return nullptr;
      }
      continue;
    }
    // The first word decides, so "quit" followed by other words saves the history as well.
    if (strcmp(word, "quit") == 0) write_history_file();
    return cmd;
  }
}

}  // namespace

CMD *read_cmd(void) { return read_command(false); }

// A batch stops at an unknown word; an interactive session reports it and reads on.
CMD *read_cmd_checked(int interactive) { return read_command(interactive == 0); }

// Without a word the switch flips. A word other than ON or OFF, in either case, gives -1, and the
// caller must then keep its old value.
int shell_switch_value(int current) {
  const char *word = shell_next_word();
  if (word == nullptr) return current ? 0 : 1;
  if (strcasecmp(word, "ON") == 0) return 1;
  if (strcasecmp(word, "OFF") == 0) return 0;
  fsm_printf("'%s' is not ON or OFF.\n", word);
  command_word_failed();
  return -1;
}

void toggle_completion(void) {
  const int value = shell_switch_value(completion_switch);
  if (value < 0) return;
  completion_switch = value;
  fsm_printf("Automatic completion is now %s\n", completion_switch ? "enabled" : "disabled");
}

void print_history(void) {
  if (!completion_switch) {
    fsm_printf("Automatic completion disabled. No history available.\n");
    return;
  }
  if (line_history.lines == nullptr) return;
  for (int i = line_history.position; i < line_history.count && i < line_history.size; i++) {
    if (line_history.lines[i] == nullptr) break;
    fsm_printf("%d: %s\n", i, line_history.lines[i]);
  }
}

void init_history(void) {
  clear_history();
  vantle_free(line_history.lines);
  // The slots start out null, which print_history takes as the end and write_history_file skips.
  line_history.lines = static_cast<char **>(vantle_calloc(kHistoryLines, sizeof(char *), "init_history"));
  line_history.size = kHistoryLines;
  line_history.count = 0;
  line_history.position = 0;
  // Makes tool_shell_release free the array.
  shell.history_owned = true;
}

namespace {

// Adds the lines of an open history file to the history while it has room:
// pieces of at most 1023 bytes, empty lines skipped. 0; -1 at a NUL byte
// (no text file); the errno of a failed read.
int load_history_lines(FILE *file) {
  char buffer[1024];
  size_t length = 0;
  // Adds what has gathered in buffer and empties it; with nothing gathered it adds nothing.
  auto end_line = [&]() {
    buffer[length] = '\0';
    if (length > 0 && line_history.count < line_history.size) add_history_line(buffer);
    length = 0;
  };
  errno = 0;
  for (int c; (c = getc(file)) != EOF;) {
    if (c == '\0') return -1;
    if (c == '\n') {
      end_line();
      continue;
    }
    buffer[length++] = static_cast<char>(c);
    // Leaves one byte for the terminator. A line of 1500 bytes becomes entries of 1023 and 477;
    // one of exactly 1023 is added here, and its line end then adds nothing.
    if (length == sizeof buffer - 1) end_line();
  }
  if (ferror(file)) return errno != 0 ? errno : EIO;
  // The last line may lack a line end.
  end_line();
  return 0;
}

}  // namespace

// Replaces the history in memory. A file that cannot be opened gives 0 without setting
// history_unread; prepare_history tests for that beforehand.
int read_history_file(void) {
  clear_history();
  FILE *file = shell.history_name != nullptr ? fopen(shell.history_name, "rb") : nullptr;
  if (file == nullptr) return 0;
  const int failure = load_history_lines(file);
  fclose(file);
  if (failure != 0) {
    // What was read of it is not the file: the session starts empty.
    clear_history();
    shell.history_unread = true;
    shell.unread_cause = failure;
  }
  return line_history.count;
}

// Returns 1 only when the new file is in place. The reason for a failure is printed only with
// strict_history.
int write_history_file(void) {
  if (line_history.lines == nullptr) return 0;
  if (!stdin_is_terminal()) return 0;
  // A file that could not be read is left as it is.
  if (shell.history_unread) return 0;
  const char *name = shell.history_name != nullptr ? shell.history_name : "./history";
  // The lines go to a new file beside the history file, renamed over it:
  // a symbolic link there is replaced, never written through, and a
  // failed write leaves the old file as it was.
  vantle::PodArray<char> temporary("SHELL_HISTORY_NAME");
  const size_t length = strlen(name);
  // Room for the seven characters of ".XXXXXX" and the terminator; mkstemp fills in the X's.
  temporary.resize(length + 8);
  memcpy(temporary.data(), name, length);
  memcpy(temporary.data() + length, ".XXXXXX", 8);
  bool written = false;
  const int fd = mkstemp(temporary.data());
  if (fd >= 0) {
    FILE *file = fchmod(fd, 0600) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
      // close may change errno, which still has to name the first failure in the message below.
      const int error_number = errno;
      close(fd);
      errno = error_number;
    } else {
      for (int i = 0; i < line_history.count; i++) {
        if (line_history.lines[i] != nullptr) fprintf(file, "%s\n", line_history.lines[i]);
      }
      // The rename waits for a clean close, as text still buffered can be lost as late as that.
      written = close_output_checked(file, false) && rename(temporary.data(), name) == 0;
    }
    if (!written) {
      const int error_number = errno;
      unlink(temporary.data());
      errno = error_number;
    }
  }
  if (!written) {
    if (shell.config.strict_history) {
      // The cause the failing call reported; none when it reported none.
      if (errno != 0) {
        fsm_printf("Can't save history to %s: %s\n", name, strerror(errno));
      } else {
        fsm_printf("Can't save history to %s\n", name);
      }
    }
    return 0;
  }
  return 1;
}

const char *history_file_name(void) { return shell.history_name; }

// Raises the error flag whether or not quit-on-fail is ON. A loss on standard output is printed
// once, however often it is found.
void shell_output_lost(const char *name, int error_number, int standard_output) {
  shell.output_lost = true;
  fsm_settings.error_flag = 1;
  if (standard_output) {
    if (shell.standard_output_reported) return;
    shell.standard_output_reported = true;
    name = "standard output";
  }
  // Sends out pending output first, so the message comes after the text that preceded it.
  flush_output(stdout);
  fsm_fprintf(stderr, "%s\n", write_error_message(name != nullptr ? name : "", error_number));
  fflush(stderr);
}

// The loss is remembered apart from the error flag, so shell_exit_status still gives 1 if the flag
// is cleared later.
void shell_input_lost(const char *name, int error_number) {
  shell.input_lost = true;
  fsm_settings.error_flag = 1;
  flush_output(stdout);
  fsm_fprintf(stderr, "%s\n", read_error_message(name != nullptr ? name : "", error_number));
  fflush(stderr);
}

// Returns 1 when the prompt reader's last null came from a failed read, after reporting it, and 0
// for a plain end of input.
int shell_check_read(const char *name) {
  const int failure = prompt_reader_failure();
  if (failure == 0) return 0;
  input_read_failed = 1;
  shell_input_lost(name, failure);
  return 1;
}

// Returns 1 when all the text was written, also for a null stream. Standard output and standard
// error are flushed and tested but stay open.
int shell_close_output(FILE *stream, const char *name) {
  if (stream == nullptr) return 1;
  const bool standard = stream == stdout || stream == stderr;
  int failure = output_failure(stream);
  // Flushed cleanly: a failed close is the close's.
  if (!standard && !close_output_checked(stream, false) && failure == 0) failure = errno != 0 ? errno : -1;
  if (failure == 0) return 1;
  shell_output_lost(name, failure, stream == stdout);
  return 0;
}

void shell_check_standard_output(void) {
  // Looks only at the error mark and does not flush, so text still in the buffer is not tested
  // until shell_exit_status.
  if (shell.standard_output_reported || !ferror(stdout)) return;
  shell_output_lost(nullptr, output_failure(stdout), 1);
}

// Meant for the end of the program, as its flush is what shows a loss in the last buffered text.
int shell_exit_status(int status) {
  const int failure = output_failure(stdout);
  if (failure != 0) shell_output_lost(nullptr, failure, 1);
  return shell.output_lost || shell.input_lost ? 1 : status;
}

int shell_latin1_argument(const char *argument, const char *also) {
  return strcasecmp(argument, "-latin1") == 0 || strcasecmp(argument, "-latin-1") == 0 ||
         (also != nullptr && strcasecmp(argument, also) == 0);
}

void set_history_file_name(const char *name) {
  // Copied before the old name is freed, so name may be the stored one.
  char *copy = name != nullptr ? vantle_strdup(name, "SHELL_HISTORY_NAME") : nullptr;
  vantle_free(shell.history_name);
  shell.history_name = copy;
  // The mark belonged to the former file; the new one may be written.
  shell.history_unread = false;
}

void print_menu_header(const char *title) {
  string_out(title);
  char_out(' ');
  // The blank after the title is not counted: a title of 10 gets 68 dashes, 79 characters in all.
  // A title of 78 or more gets none.
  int dashes = kMenuWidth - static_cast<int>(strlen(title));
  for (int i = 0; i < dashes; i++) char_out('-');
  flush_joined_out(0, stdout, 1000);
  end_line_out(1000, stdout);
}

// Gathers the matching commands in id order, lays the whole paragraph out in memory and writes it
// with one call.
void print_menu_names(const char *title, int group, int subgroup) {
  const int column = shell.config.menu_title_column;
  vantle::PodArray<CMD *> names("print_menu_names");
  for (int id = 0; id < shell.config.command_count; id++) {
    CMD *cmd = cmd_by_id(id);
    if (cmd != nullptr && cmd->group == group && cmd->subgroup == subgroup) names.push(cmd);
  }
  vantle::PodArray<char> out("print_menu_names");
  auto put = [&](const char *text) {
    for (const char *p = text; *p != '\0'; p++) out.push(*p);
  };
  auto blanks = [&](int n) {
    for (int i = 0; i < n; i++) out.push(' ');
  };
  blanks(4);
  put(title);
  const int title_end = 4 + static_cast<int>(strlen(title));
  // dovric: the names start at the column (one blank after a longer
  // title); a running count, set to the column once the title is out and
  // grown by everything printed after it, decides the breaks. pellar: the
  // title padded to the column and one blank more; breaks on the real
  // column.
  int pad;
  if (shell.config.menu_count_breaks) pad = title_end < column - 1 ? column - title_end : 1;
  else pad = (title_end < column ? column - title_end : 0) + 1;
  const int indent = shell.config.menu_count_breaks ? column : column + 1;
  blanks(pad);
  long count = shell.config.menu_count_breaks ? column + pad : title_end + pad;
  for (size_t i = 0; i < names.size(); i++) {
    const bool last = i + 1 == names.size();
    // Includes the comma or period after the name.
    const long width = static_cast<long>(strlen(names[i]->name)) + 1;
    if (i > 0) {
      // On the real column a name fits up to 79: at count 70 a width of 8 stays on the line (70 +
      // 1 + 8) and a width of 9 breaks it.
      const bool full = shell.config.menu_count_breaks ? count > (last ? 78 : 72) : count + 1 + width > 79;
      if (full) {
        out.push('\n');
        blanks(indent);
        count = indent;
      } else {
        out.push(' ');
        count++;
      }
    }
    put(names[i]->name);
    put(last ? "." : ",");
    count += width;
  }
  out.push('\n');
  out.push('\0');
  fputs(out.data(), stdout);
}

const char *query_file_name(const char *mode, FILE *source, int *standard) {
  return query_file_name_cancel(mode, source, standard, 0);
}

// Returns the name, or null with query_cancelled set. *standard is 1 for standard input, 2 for
// standard output and 0 for a named file.
const char *query_file_name_cancel(const char *mode, FILE *source, int *standard, int cancel) {
  query_cancelled = 0;
  *standard = 0;
  const char *prompt = nullptr;
  char kind = mode != nullptr ? mode[0] : '\0';
  char second = kind != '\0' ? mode[1] : '\0';
  const bool text_input = kind == 'r' && (second == '\0' || second == 't');
  if (text_input && cancel) prompt = "Input file (- = stdin) [cancel]:";
  else if (text_input) prompt = "Input file [stdin]:";
  else if (kind == 'r' && second == 'b') prompt = "Input file [cancel]:";
  else if (kind == 'w' && (second == '\0' || second == 't')) prompt = "Output file (- = stdout) [cancel]:";
  else if (kind == 'w' && second == 'b') prompt = "Output file [cancel]:";
  if (prompt == nullptr) {
    report_error("query_fopen: improper mode: %c", kind != 'r' && kind != 'w' ? kind : second);
    query_cancelled = 1;
    return nullptr;
  }
  const bool text_mode = second != 'b';
  char *answer = shell_ask_word(source, prompt);
  // Must come before the test for an empty answer, or the end of a batch would pass for a choice
  // of standard input.
  if (answer == nullptr && shell.answer_ended) {
    query_cancelled = 1;
    return nullptr;
  }
  const char *name = nullptr;
  // "-" is special in text modes only; in a binary mode it names a file. An empty answer means
  // standard input for a text read without cancel, and cancels in every other case.
  if (answer == nullptr || (text_mode && strcmp(answer, "-") == 0)) {
    if (kind == 'r' && text_mode && (answer != nullptr || !cancel)) {
      *standard = 1;
      set_last_name("stdin");
    } else if (answer != nullptr && kind == 'w') {
      *standard = 2;
      set_last_name("stdout");
    } else {
      fsm_printf("Cancelled.\n");
      query_cancelled = 1;
      return nullptr;
    }
    name = shell.last_name;
  } else {
    // The answer lies in the current line, which the next question may replace, so the name is
    // copied.
    set_last_name(answer);
    name = shell.last_name;
  }
  return name;
}

FILE *query_fopen(const char *mode, FILE *source) { return query_fopen_cancel(mode, source, 0); }

// The stream returned may be stdin or stdout itself, which the caller must not close as its own;
// shell_close_output leaves stdout open.
FILE *query_fopen_cancel(const char *mode, FILE *source, int cancel) {
  int standard = 0;
  const char *name = query_file_name_cancel(mode, source, &standard, cancel);
  if (name == nullptr) return nullptr;
  FILE *file = nullptr;
  if (standard == 1) file = stdin;
  else if (standard == 2) file = stdout;
  else {
    const bool binary = mode[1] == 'b';
    const bool reading = mode[0] == 'r';
    file = fopen(name, reading ? (binary ? "rb" : "r") : (binary ? "wb" : "w"));
    if (file == nullptr) perror(name);
    // A pipe is copied for its reader; a failed copy has named its cause.
    else if (reading) file = seekable_input(file, name);
    if (file == nullptr) {
      // A failed open counts as cancelled too, so callers have one flag to test.
      query_cancelled = 1;
      return nullptr;
    }
    if ((reading && !binary) || (!reading && binary)) fsm_printf("opening \"%s\"\n", name);
  }
  // Reached only with an open file, so a name that failed to open is not written to the recording.
  if (recording_file != nullptr) {
    if (standard != 0) {
      fputs(" -", recording_file);
      fsm_fprintf(stderr, "Warning:  Script will not contain stdin keystrokes.\n");
    } else {
      fprintf(recording_file, " %s", name);
    }
  }
  return file;
}

const char *last_file_name(void) { return shell.last_name != nullptr ? shell.last_name : ""; }

// Looks at the first 20 bytes and goes back to the start, so the file must be seekable and not yet
// read from. A shorter file gives 0.
int network_file_p(FILE *file) {
  unsigned char head[20];
  size_t got = fread(head, 1, sizeof head, file);
  rewind(file);
  return got == sizeof head && file_type_name(head[4]) != nullptr && head[18] == 0 && head[19] == 0;
}
