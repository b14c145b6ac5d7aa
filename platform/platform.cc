#include "platform/platform.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <unistd.h>

const char *platform_temp_dir() {
  for (const char *var : {"TMPDIR", "TEMP"}) {
    const char *dir = getenv(var);
    if (dir != nullptr && dir[0] != '\0') return dir;
  }
  return "/tmp";
}

FILE *platform_temp_file(const char *prefix, const char *mode, char *path, size_t path_size) {
  return platform_temp_file_with_suffix(prefix, "", mode, path, path_size);
}

FILE *platform_temp_file_with_suffix(const char *prefix, const char *suffix, const char *mode, char *path,
                                     size_t path_size) {
  const char *dir = platform_temp_dir();
  size_t dir_len = strlen(dir);
  const char *sep = (dir_len > 0 && dir[dir_len - 1] == '/') ? "" : "/";
  int n = snprintf(path, path_size, "%s%s%sXXXXXX%s", dir, sep, prefix, suffix);
  if (n < 0 || static_cast<size_t>(n) >= path_size) return nullptr;
  int fd = mkstemps(path, static_cast<int>(strlen(suffix)));
  if (fd < 0) return nullptr;
  FILE *stream = fdopen(fd, mode);
  if (stream == nullptr) {
    close(fd);
    unlink(path);
  }
  return stream;
}

int platform_is_terminal(FILE *stream) {
  return stream != nullptr && isatty(fileno(stream)) ? 1 : 0;
}

FILE *platform_memory_stream(char **buffer, size_t *size) {
  return open_memstream(buffer, size);
}
