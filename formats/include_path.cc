/*
 * Opens input files along a list of directories, remembers the paths opened, and turns them into a
 * make rule. fopen_in_include_path tries each candidate through open_stream and gives the name
 * that opened to record_file_io, which picks one of two sets for register_file_io.
 * write_dependency_file reads those sets, so it has to run before free_file_io_sets. The directory
 * list and the sets are process-wide state, changed here without a lock.
 */
#include "formats/include_path.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "platform/platform.h"

HASH_TABLE *io_reads = nullptr;
HASH_TABLE *io_writes = nullptr;

namespace {

constexpr uint32_t kIoSetBuckets = 101;

struct IncludeDirectory {
  char *name;              // owned copy
  IncludeDirectory *next;  // the next directory added
};

// Both pointers are null or both are set. The tail lets a directory be appended without a walk, so
// the list keeps the order of the search.
IncludeDirectory *include_head = nullptr;
IncludeDirectory *include_tail = nullptr;

// h := 13 h + b over the bytes taken as signed 8-bit values.
uint32_t hash_path(const void *key) {
  // "ab" gives 97, then 13 * 97 + 98 = 1359; larger values wrap modulo 2^32. The signed cast makes
  // byte 0xE9 count as -23 whether or not plain char is signed.
  uint32_t h = 0;
  for (const char *p = static_cast<const char *>(key); *p != '\0'; p++)
    h = 13u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

int compare_paths(const void *a, const void *b) {
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// dir + "/" + path, whole (vantle_free).
char *join_path(const char *directory, const char *path) {
  const size_t d = strlen(directory), p = strlen(path);
  // Two bytes beyond the parts: the slash and the final zero. "lib" and "a.txt" take 3 + 5 + 2 =
  // 10.
  auto *joined = static_cast<char *>(vantle_malloc(d + p + 2, "fopen_in_include_path"));
  memcpy(joined, directory, d);
  joined[d] = '/';
  memcpy(joined + d + 1, path, p + 1);
  return joined;
}

// Whether an absolute path lies inside the directory TMPDIR names.
bool in_tmpdir_p(const char *path) {
  const char *tmpdir = getenv("TMPDIR");
  if (tmpdir == nullptr || *tmpdir == '\0') return false;
  size_t n = strlen(tmpdir);
  while (n > 0 && tmpdir[n - 1] == '/') n--;
  // The slash test keeps "/var/tmpfile" out when TMPDIR is "/var/tmp". path[n] is within the
  // string because its first n bytes have just matched.
  return strncmp(path, tmpdir, n) == 0 && path[n] == '/';
}

bool readable_p(const char *path) {
  FILE *file = fopen(path, "r");
  if (file == nullptr) return false;
  fclose(file);
  return true;
}

// The path with blanks, '#' and '$' escaped for make.
void write_make_path(FILE *file, const char *path) {
  for (const char *p = path; *p != '\0'; p++) {
    if (*p == ' ' || *p == '#')
      fputc('\\', file);
    else if (*p == '$')
      fputc('$', file);
    fputc(*p, file);
  }
}

void free_io_set(HASH_TABLE *set) {
  if (set == nullptr) return;
  HASH_ITERATOR iterator;
  hash_iterator_start(&iterator, set);
  // register_file_io stores one copy as both key and value, so only the key is freed here.
  for (HASH_ENTRY *entry; (entry = hash_table_next(&iterator)) != nullptr;) vantle_free(entry->key);
  free_hash_table(set);
}

// fopen for reading that keeps only what reads as a stream of text: a
// directory (which opens, but whose first read fails) and other special
// files are closed again, with errno EISDIR or EINVAL.
FILE *open_stream(const char *path, const char *mode) {
  FILE *file = fopen(path, mode);
  if (file == nullptr || strchr(mode, 'r') == nullptr) return file;
  if (readable_stream_p(file)) return file;
  struct stat status;
  // The file's kind is taken while the descriptor is still open, and errno is set after fclose,
  // which may change it. fopen_in_include_path decides by that errno whether to search on.
  const bool directory = fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
  fclose(file);
  errno = directory ? EISDIR : EINVAL;
  return nullptr;
}

}  // namespace

int readable_stream_p(FILE *stream) {
  if (stream == nullptr) return 0;
  struct stat status;
  if (fstat(fileno(stream), &status) != 0) return 1;  // nothing known against it
  return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode);
}

FILE *nameless_temp_file(const char *prefix) {
  char path[4096];
  FILE *file = platform_temp_file(prefix, "wb+", path, sizeof path);
  if (file != nullptr) unlink(path);
  return file;
}

FILE *seekable_input(FILE *stream, const char *path) {
  if (stream == nullptr || ftello(stream) >= 0) return stream;
  // Cleared so that a nonzero errno further down comes from the copying and not from an earlier
  // call.
  errno = 0;
  FILE *copy = nameless_temp_file("vantle_pipe_");
  const int made = errno;
  bool copied = copy != nullptr;
  char block[1 << 16];
  while (copied) {
    const size_t got = fread(block, 1, sizeof block, stream);
    // fread gives 0 both at the end and on an error; the ferror test after the loop tells them
    // apart.
    if (got == 0) break;
    copied = fwrite(block, 1, got, copy) == got;
  }
  if (copied && ferror(stream)) copied = false;
  // Flushing brings out a write error, such as a full disk, while it can still be reported.
  if (copied) copied = fflush(copy) == 0 && fseeko(copy, 0, SEEK_SET) == 0;
  // Taken before the fclose calls can change errno; EIO stands in when no step left a cause.
  int error = errno != 0 ? errno : EIO;
  fclose(stream);
  if (copied) return copy;
  if (copy != nullptr) {
    fclose(copy);
    report_warning("'%s' cannot seek, and its copy in a temporary file in '%s' could not be written: %s.",
                   path != nullptr ? path : "", platform_temp_dir(), strerror(error));
  } else {
    error = made != 0 ? made : EIO;
    report_warning("'%s' cannot seek, and no temporary file for its copy could be made in '%s': %s.",
                   path != nullptr ? path : "", platform_temp_dir(), strerror(error));
  }
  errno = error;
  return nullptr;
}

void fsm_add_include_path(const char *directory) {
  if (directory == nullptr) return;
  auto *entry = static_cast<IncludeDirectory *>(vantle_malloc(sizeof(IncludeDirectory), "fsm_add_include_path"));
  entry->name = vantle_strdup(directory, "fsm_add_include_path");
  entry->next = nullptr;
  if (include_tail != nullptr)
    include_tail->next = entry;
  else
    include_head = entry;
  include_tail = entry;
}

void clear_include_path(void) {
  while (include_head != nullptr) {
    // Read before the node that holds it is freed.
    IncludeDirectory *next = include_head->next;
    vantle_free(include_head->name);
    vantle_free(include_head);
    include_head = next;
  }
  // Without this, the next fsm_add_include_path would write through a freed node.
  include_tail = nullptr;
}

FILE *fopen_in_include_path(const char *path, const char *mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  FILE *file = open_stream(path, mode);
  char *joined = nullptr;
  // Only a missing file starts the search: a directory of that name fails with EISDIR and ends it
  // here. The test for "." also excludes names such as ".hidden".
  if (file == nullptr && errno == ENOENT && path[0] != '\0' && path[0] != '/' && path[0] != '.' &&
      strchr(mode, 'r') != nullptr) {
    for (const IncludeDirectory *directory = include_head; directory != nullptr; directory = directory->next) {
      joined = join_path(directory->name, path);
      file = open_stream(joined, mode);
      if (file != nullptr) break;
      // Saved before the free, which may change errno. Clearing joined afterwards keeps the final
      // vantle_free from releasing the same string twice.
      const int error = errno;
      vantle_free(joined);
      joined = nullptr;
      if (error != ENOENT) break;
    }
  }
  if (file != nullptr && fsm_settings.record_files)
    record_file_io(joined != nullptr ? joined : path, strchr(mode, 'r') != nullptr);
  vantle_free(joined);
  return file;
}

void record_file_io(const char *path, int is_read) {
  if (path == nullptr) return;
  // Only absolute paths are tested, so a relative path is recorded even when the working directory
  // is a temporary one.
  if (path[0] == '/' && (in_tmpdir_p(path) || strncasecmp(path, "/tmp/", 5) == 0)) return;
  if (is_read)
    register_file_io("io_reads", path, &io_reads);
  else
    register_file_io("io_writes", path, &io_writes);
}

void register_file_io(const char *set_name, const char *path, HASH_TABLE **set) {
  if (path == nullptr || set == nullptr) return;
  if (*set == nullptr) *set = make_hash_table(kIoSetBuckets, nullptr, set_name);
  void *present = nullptr;
  // A result of 0 means the path is present, so a file opened twice keeps one entry.
  if (hash_table_get(*set, path, hash_path, compare_paths, &present) == 0) return;
  // The set needs its own copy: fopen_in_include_path frees a joined name right after recording
  // it.
  char *copy = vantle_strdup(path, "register_file_io");
  hash_table_put_fixed(*set, copy, copy, hash_path, compare_paths);
}

void write_dependency_file(const char *path) {
  // Tested before fopen, so that with no targets an existing file at path is not truncated.
  if (path == nullptr || io_writes == nullptr || io_writes->entry_count == 0) return;
  FILE *file = fopen(path, "w");
  if (file == nullptr) return;
  HASH_ITERATOR iterator;
  hash_iterator_start(&iterator, io_writes);
  for (HASH_ENTRY *entry; (entry = hash_table_next(&iterator)) != nullptr;) {
    const auto *written = static_cast<const char *>(entry->key);
    if (!readable_p(written)) continue;
    write_make_path(file, written);
    fputc(' ', file);
  }
  fputc(':', file);
  if (io_reads != nullptr) {
    hash_iterator_start(&iterator, io_reads);
    for (HASH_ENTRY *entry; (entry = hash_table_next(&iterator)) != nullptr;) {
      const auto *read = static_cast<const char *>(entry->key);
      if (!readable_p(read)) continue;
      // The continuation goes before each name, so the last line ends without a backslash. Writing
      // "out" from "a" and "b" gives "out : \", "a \" and "b" on three lines.
      fputs(" \\\n", file);
      write_make_path(file, read);
    }
  }
  fputc('\n', file);
  fclose(file);
}

void free_file_io_sets(void) {
  free_io_set(io_writes);
  // Nulled so that a second call does nothing and the next recorded path makes a new table.
  io_writes = nullptr;
  free_io_set(io_reads);
  io_reads = nullptr;
}

char *dependency_file_name(const char *script) {
  if (script == nullptr) return nullptr;
  const char *slash = strrchr(script, '/');
  const char *base = slash != nullptr ? slash + 1 : script;
  const size_t n = strlen(base);
  // sizeof counts the final zero: "src/run.foo" has the base "run.foo", 7 bytes, so 7 + 11 = 18
  // hold ".deps/run.foo.Plo". The last memcpy takes 5 bytes to bring that zero along.
  auto *name = static_cast<char *>(vantle_malloc(n + sizeof(".deps/.Plo"), "dependency_file_name"));
  memcpy(name, ".deps/", 6);
  memcpy(name + 6, base, n);
  memcpy(name + 6 + n, ".Plo", 5);
  return name;
}
