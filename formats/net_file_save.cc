// Replacing a file through a synced temporary renamed over it: the
// target is either the old file or the whole new one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/support.h"
#include "core/errors.h"
#include "formats/internal/write_errors.h"
#include "formats/net_file.h"
#include "formats/net_file_writer.h"
#include "platform/platform.h"

namespace {

using vantle::call_succeeds;
using vantle::PodArray;

// The directory and the last part of the target's real path (symbolic
// links resolved; a target that does not exist yet by its directory's).
bool split_target(const char *path, PodArray<char> &directory, PodArray<char> &base) {
  char *real = realpath(path, nullptr);
  PodArray<char> full("SAVE_NETWORKS");
  if (real != nullptr) {
    for (const char *c = real; *c != 0; c++) full.push(*c);
    free(real);
  } else {
    const char *slash = strrchr(path, '/');
    PodArray<char> dir("SAVE_NETWORKS");
    if (slash == nullptr) {
      dir.push('.');
    } else if (slash == path) {
      dir.push('/');
    } else {
      for (const char *c = path; c < slash; c++) dir.push(*c);
    }
    dir.push(0);
    char *real_dir = realpath(dir.data(), nullptr);
    if (real_dir == nullptr) return false;
    for (const char *c = real_dir; *c != 0; c++) full.push(*c);
    free(real_dir);
    full.push('/');
    for (const char *c = slash == nullptr ? path : slash + 1; *c != 0; c++) full.push(*c);
  }
  full.push(0);
  char *last = strrchr(full.data(), '/');
  directory.clear();
  base.clear();
  for (char *c = full.data(); c < last; c++) directory.push(*c);
  if (directory.empty()) directory.push('/');
  directory.push(0);
  for (char *c = last + 1; *c != 0; c++) base.push(*c);
  base.push(0);
  return base.size() > 1;
}

// The part of the temporary's name taken from the target's: all of it
// where ".NAME.XXXXXX" fits the directory's limit on a name's length,
// else as much as fits, cut before a character (UTF-8) rather than inside
// one.
void append_temporary_stem(PodArray<char> &temporary, const char *directory, const char *base) {
  constexpr size_t kAround = 8;  // the dot before the name and ".XXXXXX"
  const long limit = pathconf(directory, _PC_NAME_MAX);
  const size_t name_max = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
  size_t length = strlen(base);
  if (length + kAround > name_max) {
    length = name_max > kAround ? name_max - kAround : 0;
    while (length > 0 && (static_cast<unsigned char>(base[length]) & 0xC0) == 0x80) length--;
  }
  for (size_t i = 0; i < length; i++) temporary.push(base[i]);
}

// Writes the networks straight into a target that is not a regular file.
int write_in_place(const char *path, const char *open_mode, FILE_CONTENT_WRITER writer, void *data) {
  FILE *file = fopen(path, open_mode);
  if (file == nullptr) {
    report_error("Cannot open output file '%s'.", path);
    return 1;
  }
  bool ok = writer(file, data) == 0;
  int cause = 0;
  if (!call_succeeds([file] { return fclose(file); }, &cause) && ok) {
    report_write_error(cause);
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace

int save_file_by_rename(const char *path, const char *open_mode, FILE_CONTENT_WRITER writer, void *data) {
  if (path == nullptr || writer == nullptr) {
    report_error("Unexpected NULL pointer in save_file_by_rename.");
    return 1;
  }
  PodArray<char> directory("SAVE_NETWORKS"), base("SAVE_NETWORKS");
  if (!split_target(path, directory, base)) {
    report_error("Cannot open output file '%s'.", path);
    return 1;
  }
  PodArray<char> target("SAVE_NETWORKS"), temporary("SAVE_NETWORKS");
  auto append = [](PodArray<char> &to, const char *text) {
    for (const char *c = text; *c != 0; c++) to.push(*c);
  };
  append(target, directory.data());
  if (strcmp(directory.data(), "/") != 0) target.push('/');
  append(target, base.data());
  target.push(0);
  // The rename would replace a file that the user may not write: refuse
  // it as opening it for writing would, and keep an existing file's
  // permission bits.
  mode_t file_mode = 0;
  struct stat existing;
  if (stat(target.data(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode) || faccessat(AT_FDCWD, target.data(), W_OK, AT_EACCESS) != 0) {
      report_error("Cannot open output file '%s'.", path);
      return 1;
    }
    // A device is written in place: renaming a file over it would replace
    // the device itself.
    if (!S_ISREG(existing.st_mode)) return write_in_place(path, open_mode, writer, data);
    // The permission bits only: setuid, setgid and sticky bits are not
    // carried over to the new content.
    file_mode = existing.st_mode & 0777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    file_mode = 0666 & ~mask;
  }
  append(temporary, directory.data());
  if (strcmp(directory.data(), "/") != 0) temporary.push('/');
  temporary.push('.');
  append_temporary_stem(temporary, directory.data(), base.data());
  append(temporary, ".XXXXXX");
  temporary.push(0);
  // A terminating signal from here on removes the temporary before the
  // process ends.
  const int fd = platform_guarded_mkstemp(temporary.data());
  if (fd < 0) {
    report_error("Cannot open output file '%s'.", path);
    return 1;
  }
  set_pending_output_file(temporary.data());
  FILE *file = fdopen(fd, open_mode);
  if (file == nullptr) {
    close(fd);
    unlink(temporary.data());
    set_pending_output_file(nullptr);
    platform_temporary_guard_end();
    report_error("Cannot open output file '%s'.", path);
    return 1;
  }
  // The writer reports its own failures; each step after it, with the
  // cause that step reported.
  bool ok = writer(file, data) == 0;
  int cause = 0;
  if (ok && !(call_succeeds([file] { return fflush(file); }, &cause) &&
              call_succeeds([fd] { return fsync(fd); }, &cause) &&
              call_succeeds([fd, file_mode] { return fchmod(fd, file_mode); }, &cause))) {
    report_write_error(cause);
    ok = false;
  }
  if (!call_succeeds([file] { return fclose(file); }, &cause) && ok) {
    report_write_error(cause);
    ok = false;
  }
  int result = ok ? 0 : 1;
  if (ok && rename(temporary.data(), target.data()) != 0) {
    report_error("Cannot rename '%s' to '%s'.", temporary.data(), target.data());
    result = 2;
  }
  if (result != 0) unlink(temporary.data());
  set_pending_output_file(nullptr);
  platform_temporary_guard_end();
  return result;
}
