#include "core/config.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/internal/rc_reader.h"

namespace {

constexpr char kDefaultOwner[] = "Quorvane";
constexpr char kRcName[] = "fsmrc";
constexpr char kLibraryRc[] = "/usr/local/lib/fsmrc";
// A line buffer one byte longer than the longest line with its line end,
// so that a longer line shows as a full buffer without a line end.
constexpr int kLineBuffer = CONFIG_MAX_TEXT + 2;

CONFIG *config = nullptr;
const char *library_rc = kLibraryRc;

inline bool blank_p(char c) { return c == ' ' || c == '\t'; }

const char *skip_blanks(const char *p) {
  while (blank_p(*p)) p++;
  return p;
}

// The value of an environment variable, or null when unset or empty.
const char *environment(const char *name) {
  const char *value = getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// "<directory><middle>fsmrc" when it has at most CONFIG_MAX_TEXT
// characters (vantle_free); else null after the report.
char *rc_path(const char *directory, const char *middle) {
  const size_t length = strlen(directory) + strlen(middle) + strlen(kRcName);
  if (length > static_cast<size_t>(CONFIG_MAX_TEXT)) {
    report_warning("fsm_read_rcfile: Filename too long (%d chars, max is %d)", static_cast<int>(length),
                   CONFIG_MAX_TEXT + 1);
    return nullptr;
  }
  auto *path = static_cast<char *>(vantle_malloc(length + 1, "CONFIG_INIT"));
  snprintf(path, length + 1, "%s%s%s", directory, middle, kRcName);
  return path;
}

FILE *open_rc(char *path) { return path != nullptr ? fopen(path, "r") : nullptr; }

// Reads pieces until the end of the current line (or of the file).
void skip_rest_of_line(FILE *file) {
  char line[kLineBuffer];
  while (io_hooks.fgets_hook(line, kLineBuffer, file) != nullptr) {
    const size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') return;
    if (feof(file)) return;
  }
}

// One line without its line end.
void read_rc_line(const char *line, const char *path, int number, CONFIG *record) {
  const char *key = skip_blanks(line);
  if (*key == '\0') return;
  const char *p = key;
  while (*p != '\0' && !blank_p(*p) && *p != ':' && *p != '=') p++;
  const size_t key_length = static_cast<size_t>(p - key);
  p = skip_blanks(p);
  if (*p != ':' && *p != '=') {
    fsm_printf("\"%s\", line %d: syntax error at : %s\n", path, number, line);
    return;
  }
  const char *value = skip_blanks(p + 1);
  if (key_length == 9 && strncmp(key, "copyright", 9) == 0) {
    char *owner = vantle_strdup(value, "CONFIG_INIT");
    vantle_free(record->copyright_owner);
    record->copyright_owner = owner;
  } else if (key_length == 10 && strncmp(key, "completion", 10) == 0) {
    const int on = rc_boolean(value, path, number);
    if (on != -1) record->completion = on;
  }
}

}  // namespace

void vantle::read_rc_stream(FILE *file, const char *path, CONFIG *record) {
  if (file == nullptr || record == nullptr || io_hooks.fgets_hook == nullptr) return;
  char line[kLineBuffer];
  int number = 0;
  while (io_hooks.fgets_hook(line, kLineBuffer, file) != nullptr) {
    number++;
    size_t n = strlen(line);
    const bool ended = n > 0 && line[n - 1] == '\n';
    if (!ended && !feof(file)) {
      // Longer than a line may be, or cut by a zero byte: the rest of the
      // line is never read as a line of its own.
      const bool overlong = n + 1 == static_cast<size_t>(kLineBuffer);
      skip_rest_of_line(file);
      if (overlong) {
        fsm_printf("\"%s\", line %d: line too long (max is %d chars), skipped\n", path, number, CONFIG_MAX_TEXT);
        continue;
      }
      line[n] = '\0';
    }
    if (line[0] == '#') continue;
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    read_rc_line(line, path, number, record);
  }
}

const char *vantle::set_library_rc_path(const char *path) {
  const char *previous = library_rc;
  library_rc = path != nullptr ? path : kLibraryRc;
  return previous;
}

void vantle::forget_config() {
  if (config == nullptr) return;
  vantle_free(config->home_directory);
  vantle_free(config->copyright_owner);
  vantle_free(config);
  config = nullptr;
}

void config_init(void) {
  if (config != nullptr) return;
  auto *record = static_cast<CONFIG *>(vantle_malloc(sizeof(CONFIG), "CONFIG_INIT"));
  const char *home = environment("HOME");
  record->read = 0;
  record->home_directory = vantle_strdup(home != nullptr ? home : "", "CONFIG_INIT");
  record->copyright_owner = vantle_strdup(kDefaultOwner, "CONFIG_INIT");
  record->completion = 0;
  config = record;
}

CONFIG *fsm_read_rcfile(void) {
  config_init();
  if (config->read) return config;
  // The first file that opens of: the home directory's, FSMHOME's (when
  // set), the library directory's.
  char *path = nullptr;
  FILE *file = nullptr;
  if (config->home_directory[0] != '\0') {
    path = rc_path(config->home_directory, "/.");
    file = open_rc(path);
  }
  const char *fsmhome = environment("FSMHOME");
  if (file == nullptr && fsmhome != nullptr) {
    vantle_free(path);
    path = rc_path(fsmhome, "/lib/");
    file = open_rc(path);
  }
  if (file == nullptr) {
    vantle_free(path);
    path = vantle_strdup(library_rc, "CONFIG_INIT");
    file = open_rc(path);
  }
  if (file != nullptr) {
    vantle::read_rc_stream(file, path, config);
    fclose(file);
  }
  vantle_free(path);
  config->read = 1;
  return config;
}

void set_copyright_owner(const char *owner) {
  config_init();
  char *copy = vantle_strdup(owner != nullptr ? owner : "", "CONFIG_INIT");
  vantle_free(config->copyright_owner);
  config->copyright_owner = copy;
}

int rc_boolean(const char *value, const char *file, int line) {
  if (value == nullptr) value = "";
  if (strncasecmp(value, "on", 2) == 0 || strncasecmp(value, "true", 4) == 0) return 1;
  if (strncasecmp(value, "off", 3) == 0 || strncasecmp(value, "false", 5) == 0) return 0;
  fsm_printf("\"%s\", line %d: Invalid Boolean keyword '%s': must be one of 'on', 'off', 'true' or 'false'\n",
             file != nullptr ? file : "", line, value);
  return -1;
}
