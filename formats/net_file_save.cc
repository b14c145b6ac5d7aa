// Replacing a file through a synced temporary renamed over it: the
// target is either the old file or the whole new one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The longest name a file in directory may have.
size_t name_limit(const char *directory) {
  const long limit = pathconf(directory, _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// The directory and the last part of the target's real path (symbolic
// links resolved; a target that does not exist yet by its directory's).
// 0, or the cause that keeps the target from being made: a path that
// cannot be resolved, or a last part longer than the directory allows.
int split_target(const char *path, PodArray<char> &directory, PodArray<char> &base) {
  char *real = realpath(path, nullptr);
  PodArray<char> full("SAVE_NETWORKS");
  if (real != nullptr) {
    for (const char *c = real; *c != 0; c++) full.push(*c);
    free(real);
  } else {
    // Only a missing last part (or a link to one) may be made.
    if (errno != ENOENT) return errno;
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
    if (real_dir == nullptr) return errno;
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
  if (base.size() <= 1) return ENOENT;
  if (base.size() - 1 > name_limit(directory.data())) return ENAMETOOLONG;
  return 0;
}

// "Cannot open output file 'PATH': CAUSE." (without the cause when none
// is known).
void report_cannot_open(const char *path, int cause) {
  if (cause > 0) {
    report_error("Cannot open output file '%s': %s.", path, strerror(cause));
  } else {
    report_error("Cannot open output file '%s'.", path);
  }
}

// The part of the temporary's name taken from the target's: all of it
// where ".NAME.XXXXXX" fits the directory's limit on a name's length,
// else as much as fits, cut before a character (UTF-8) rather than inside
// one.
void append_temporary_stem(PodArray<char> &temporary, const char *directory, const char *base) {
  constexpr size_t kAround = 8;  // the dot before the name and ".XXXXXX"
  const size_t name_max = name_limit(directory);
  size_t length = strlen(base);
  if (length + kAround > name_max) {
    length = name_max > kAround ? name_max - kAround : 0;
    while (length > 0 && (static_cast<unsigned char>(base[length]) & 0xC0) == 0x80) length--;
  }
  for (size_t i = 0; i < length; i++) temporary.push(base[i]);
}

// "Cannot rename 'FROM' to 'TO': CAUSE." (without the cause when none is
// known).
void report_cannot_rename(const char *from, const char *to, int cause) {
  if (cause > 0) {
    report_error("Cannot rename '%s' to '%s': %s.", from, to, strerror(cause));
  } else {
    report_error("Cannot rename '%s' to '%s'.", from, to);
  }
}

// True, with the message naming the signal, when the save guard removed
// the temporary for a signal that the application handles.
bool interrupted(const char *path) {
  const int sig = platform_temporary_guard_signal();
  if (sig == 0) return false;
  report_error("Save of '%s' interrupted by %s: nothing was replaced.", path, platform_signal_name(sig));
  return true;
}

// Flushes and syncs the written temporary (written: the writer
// succeeded), gives it file_mode and closes it, each step reporting the
// cause of its failure. On success *kept is a second descriptor of the
// file, open until the rename, so that no other file can be given its
// inode in the meantime.
bool finish_temporary(FILE *file, bool written, mode_t file_mode, const char *temporary, const char *target,
                      int *kept) {
  const int fd = fileno(file);
  bool ok = written;
  int cause = 0;
  if (ok && !(call_succeeds([file] { return fflush(file); }, &cause) &&
              call_succeeds([fd] { return fsync(fd); }, &cause) &&
              call_succeeds([fd, file_mode] { return fchmod(fd, file_mode); }, &cause))) {
    report_write_error(cause);
    ok = false;
  }
  *kept = ok ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (ok && *kept < 0) {
    report_cannot_rename(temporary, target, errno);
    ok = false;
  }
  if (!call_succeeds([file] { return fclose(file); }, &cause) && ok) {
    report_write_error(cause);
    ok = false;
  }
  return ok;
}

// Renames the temporary, open as fd, over target, provided that it is
// still the file written. 0 when renamed; 1 when a signal removed it; 2
// when the rename failed or another file had taken its name.
int rename_over_target(int fd, const char *path, const char *temporary, const char *target) {
  errno = 0;
  switch (platform_guarded_rename(fd, target)) {
    case 0: return 0;
    case 1: interrupted(path); return 1;
    case 2:
      report_error("Cannot rename '%s' to '%s': the temporary file was replaced.", temporary, target);
      return 2;
    default: report_cannot_rename(temporary, target, errno); return 2;
  }
}

// Writes the networks straight into a target that is not a regular file.
int write_in_place(const char *path, const char *open_mode, FILE_CONTENT_WRITER writer, void *data) {
  errno = 0;
  FILE *file = fopen(path, open_mode);
  if (file == nullptr) {
    report_cannot_open(path, errno);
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
  if (const int cause = split_target(path, directory, base); cause != 0) {
    report_cannot_open(path, cause);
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
    if (S_ISDIR(existing.st_mode)) {
      report_cannot_open(path, EISDIR);
      return 1;
    }
    if (faccessat(AT_FDCWD, target.data(), W_OK, AT_EACCESS) != 0) {
      report_cannot_open(path, errno);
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
  // process ends, or before the application's handler runs: the save then
  // stops at its next step.
  const int fd = platform_guarded_mkstemp(temporary.data());
  if (fd < 0) {
    report_cannot_open(path, errno);
    return 1;
  }
  set_pending_output_file(temporary.data());
  errno = 0;
  FILE *file = fdopen(fd, open_mode);
  int result = 1, kept = -1;
  if (file == nullptr) {
    report_cannot_open(path, errno);
    close(fd);
  } else {
    // The writer reports its own failures. A signal that removed the
    // temporary ends the save at the first step after it.
    const bool written = writer(file, data) == 0 && !interrupted(path);
    if (finish_temporary(file, written, file_mode, temporary.data(), target.data(), &kept)) {
      result = rename_over_target(kept, path, temporary.data(), target.data());
    }
  }
  if (kept >= 0) close(kept);
  if (result != 0) platform_guarded_unlink();
  set_pending_output_file(nullptr);
  platform_temporary_guard_end();
  return result;
}
