/*
 * Keeps one process-wide table of alias bodies by name and turns a call into command text for the
 * caller's run function. A definition is passed in or read line by line, and an empty typed one
 * deletes the name. A call expands the body into a text of its own, releases the argument slots
 * and runs the text, which may lead back into iy_run_alias. Nested calls share alias_depth, which
 * bounds the recursion, and alias_aborted, which drops further calls while a refused nest unwinds.
 */
#include "tools/interactive/aliases.h"

#include <cstring>

#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/hash.h"
#include "core/memory.h"
#include "tools/interactive/interface_scanner.h"

namespace {

HASH_TABLE *aliases = nullptr;
int alias_depth = 0;
int alias_aborted = 0;
// The listing in progress: its output and how many it printed.
FILE *listing = nullptr;
int printed = 0;

// Lookups, stores and removals must all pass this hash with compare_names, or a stored name would
// not be found again.
uint32_t hash_name(const void *key) { return iy_alias_hash(static_cast<const char *>(key)); }
int compare_names(const void *a, const void *b) {
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

void make_table(void) {
  if (aliases == nullptr) aliases = make_hash_table(IY_ALIAS_BUCKETS, nullptr, "Aliases");
}

// Walks the entries instead of looking the name up, because the stored key has to be freed too and
// a lookup yields just the body. An unknown name changes nothing.
void remove_alias(const char *name) {
  if (aliases == nullptr) return;
  HASH_ITERATOR iterator;
  hash_iterator_start(&iterator, aliases);
  for (HASH_ENTRY *entry; (entry = hash_table_next(&iterator)) != nullptr;) {
    if (strcmp(static_cast<const char *>(entry->key), name) != 0) continue;
    char *key = static_cast<char *>(entry->key);
    char *body = static_cast<char *>(entry->value);
    // The stored key takes part in the comparison, so both strings are freed after the removal.
    hash_table_remove(aliases, name, hash_name, compare_names);
    vantle_free(key);
    vantle_free(body);
    return;
  }
}

void print_alias(void *key, void *value) {
  fprintf(listing, "alias %s\t%s\n", static_cast<const char *>(key), static_cast<const char *>(value));
  printed++;
}

void free_alias(void *key, void *value) {
  vantle_free(key);
  vantle_free(value);
}

// The lines up to the end mark, joined by line ends, the last one a
// blank; null when the first line is the end mark or input ends.
char *read_body_lines(void) {
  if (console_prompting) fputs("alias> ", stdout);
  char *line = iy_read_body_line();
  if (line != nullptr && strcmp(line, "END;") == 0) {
    vantle_free(line);
    line = nullptr;
  }
  if (line == nullptr) return nullptr;
  size_t capacity = 30000;
  size_t length = 0;
  char *text = static_cast<char *>(vantle_malloc(capacity, "IY_SAVE_ALIAS"));
  while (line != nullptr) {
    const size_t size = strlen(line);
    // Leaves room for the line end and the final zero; it loops because one long line may need
    // several doublings.
    while (capacity - length < size + 4) {
      capacity += capacity;
      text = static_cast<char *>(vantle_realloc(text, capacity, "IY_SAVE_ALIAS"));
    }
    memcpy(text + length, line, size);
    length += size;
    text[length++] = '\n';
    vantle_free(line);
    if (console_prompting) fputs("alias> ", stdout);
    line = iy_read_body_line();
    if (line != nullptr && strcmp(line, "END;") == 0) {
      vantle_free(line);
      line = nullptr;
    }
  }
  // Lines "a" and "b" become "a\nb ". The closing blank keeps the rest of the calling line,
  // appended on expansion, apart from the last word.
  text[length - 1] = ' ';
  text[length] = '\0';
  return text;
}

}  // namespace

uint32_t iy_alias_hash(const char *name) {
  uint32_t h = 0;
  // Bytes are taken as unsigned, so those above 127 hash alike whatever the sign of char. "ab"
  // gives 98 + 13 * 97 = 1359, bucket 6.
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c != '\0'; c++) h = *c + 13u * h;
  return h;
}

void iy_save_alias(const char *body, const char *name) {
  char *read = nullptr;
  if (body == nullptr) {
    read = read_body_lines();
    if (read == nullptr) {
      remove_alias(name);
      return;
    }
    body = read;
  }
  make_table();
  // Copied before the old body is freed, so body may be the stored text itself.
  char *copy = vantle_strdup(body, "IY_SAVE_ALIAS");
  void *old = nullptr;
  if (hash_table_get(aliases, name, hash_name, compare_names, &old) == 0) {
    vantle_free(old);
    hash_table_put_fixed(aliases, const_cast<char *>(name), copy, hash_name, compare_names);
  } else {
    hash_table_put_fixed(aliases, vantle_strdup(name, "IY_SAVE_ALIAS"), copy, hash_name, compare_names);
  }
  vantle_free(read);
}

const char *iy_find_alias(const char *name) {
  void *body = nullptr;
  if (aliases == nullptr || hash_table_get(aliases, name, hash_name, compare_names, &body) != 0) return nullptr;
  return static_cast<const char *>(body);
}

void iy_print_aliases(FILE *out) {
  listing = out != nullptr ? out : stdout;
  printed = 0;
  hash_table_walk_fixed(aliases, print_alias);
  if (printed == 0) fputs("No aliases.\n", listing);
  listing = nullptr;
}

int iy_highest_alias_argument(const char *body) {
  int highest = 0;
  for (const char *c = body; c[0] != '\0'; c++) {
    // One digit counts: "$12" is "$1" followed by a 2, and "$0" is ignored.
    if (c[0] == '$' && c[1] >= '1' && c[1] <= '9' && c[1] - '0' > highest) highest = c[1] - '0';
  }
  return highest;
}

char *iy_expand_alias(const char *body, char *const args[10]) {
  // Measured first, so that an argument used many times fits.
  size_t length = 0;
  // The first pass just counts, the second writes and returns. Body "echo $1 " with slot 1 "x" and
  // slot 0 "y" measures 9 and yields "echo x y\n".
  for (int pass = 0; pass < 2; pass++) {
    char *text = pass == 1 ? static_cast<char *>(vantle_malloc(length + 1, "IY_RUN_ALIAS")) : nullptr;
    size_t at = 0;
    auto put = [&](const char *bytes, size_t size) {
      if (text != nullptr) memcpy(text + at, bytes, size);
      at += size;
    };
    for (const char *c = body; *c != '\0'; c++) {
      if (c[0] == '$' && c[1] >= '1' && c[1] <= '9') {
        const char *word = args[c[1] - '0'];
        // The inserted word is not scanned again, so a "$2" inside an argument stays as it is.
        if (word != nullptr) put(word, strlen(word));
        c++;
      } else {
        put(c, 1);
      }
    }
    if (args[0] != nullptr) put(args[0], strlen(args[0]));
    put("\n", 1);
    if (text != nullptr) {
      text[at] = '\0';
      return text;
    }
    length = at;
  }
  return nullptr;
}

void iy_run_alias(const char *body, char *args[10], int, void (*run)(const char *text)) {
  // With 21 runs active the next call is refused; its slots are still freed, since the caller has
  // handed them over.
  if (alias_depth >= IY_ALIAS_DEPTH_LIMIT || alias_aborted) {
    // While the calls unwind after a refusal, the calls they still make
    // are dropped too: a body that calls itself twice would otherwise
    // make two to the 21st calls.
    if (!alias_aborted) report_error("Too deep recursion on aliases.");
    for (int i = 0; i < 10; i++) {
      vantle_free(args[i]);
      args[i] = nullptr;
    }
    alias_aborted = 1;
    regex_set_mode(RE_BETWEEN);
    return;
  }
  // The run uses this text, not body, so the alias can be redefined or deleted by its own
  // commands.
  char *text = iy_expand_alias(body, args);
  for (int i = 0; i < 10; i++) {
    vantle_free(args[i]);
    args[i] = nullptr;
  }
  alias_depth++;
  run(text);
  alias_depth--;
  if (alias_depth == 0) alias_aborted = 0;
  vantle_free(text);
}

int iy_alias_aborted(void) { return alias_aborted; }

void iy_free_aliases(void) {
  if (aliases == nullptr) return;
  // The strings go first, while the table can still be walked to reach them.
  hash_table_walk_fixed(aliases, free_alias);
  free_hash_table(aliases);
  aliases = nullptr;
  alias_depth = 0;
  alias_aborted = 0;
}
