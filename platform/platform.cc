#include "platform/platform.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// The signals that end a process and that a guarded temporary outlives
// unless it is removed first: the requests to stop, and the file-size
// limit that writing the temporary itself can run into.
constexpr int kGuardedSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGXFSZ};
constexpr int kGuardedCount = sizeof kGuardedSignals / sizeof kGuardedSignals[0];

const char *volatile guarded_path = nullptr;       // the temporary, while guarded
volatile sig_atomic_t guard_removed_by = 0;        // the signal that removed it (0: it stands)
struct sigaction guard_previous[kGuardedCount];    // the actions the guard replaced
volatile sig_atomic_t guard_installed[kGuardedCount];  // the guard's handler is in the slot

// Puts back the actions the guard replaced. Async-signal-safe.
void put_back_previous_actions() {
  for (int i = 0; i < kGuardedCount; i++) {
    if (guard_installed[i]) sigaction(kGuardedSignals[i], &guard_previous[i], nullptr);
    guard_installed[i] = 0;
  }
}

// Removes the temporary, gives every guarded signal back to the action it
// had, then hands this signal on to that action: the application's own
// handler is called as the system would have called it (with the signal's
// information where it asked for it, under its own mask) and the process
// goes on when it returns; the default action, back in place, ends the
// process when the signal raised here is delivered as this handler
// returns. Only async-signal-safe calls.
void on_guarded_signal(int sig, siginfo_t *info, void *ucontext) {
  const int saved_errno = errno;
  const char *path = guarded_path;
  guarded_path = nullptr;
  if (path != nullptr) {
    unlink(path);
    guard_removed_by = sig;
  }
  int slot = 0;
  while (slot < kGuardedCount && kGuardedSignals[slot] != sig) slot++;
  if (slot == kGuardedCount) return;
  const struct sigaction previous = guard_previous[slot];
  put_back_previous_actions();
  if (previous.sa_handler == SIG_DFL) {
    raise(sig);
  } else if (previous.sa_handler != SIG_IGN) {
    // The system resets such an action once it is delivered.
    if (previous.sa_flags & SA_RESETHAND) {
      struct sigaction fallback = {};
      fallback.sa_handler = SIG_DFL;
      sigemptyset(&fallback.sa_mask);
      sigaction(sig, &fallback, nullptr);
    }
    // The mask the handler would have run under: the interrupted code's,
    // its action's own and the signal itself.
    sigset_t handler_mask = static_cast<ucontext_t *>(ucontext)->uc_sigmask, before;
    for (int other = 1; other < NSIG; other++) {
      if (sigismember(&previous.sa_mask, other) == 1) sigaddset(&handler_mask, other);
    }
    if (!(previous.sa_flags & SA_NODEFER)) sigaddset(&handler_mask, sig);
    sigprocmask(SIG_SETMASK, &handler_mask, &before);
    errno = saved_errno;
    if (previous.sa_flags & SA_SIGINFO) previous.sa_sigaction(sig, info, ucontext);
    else previous.sa_handler(sig);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  errno = saved_errno;
}

// Blocks the guarded signals for its lifetime.
class GuardedSignalsBlocked {
 public:
  GuardedSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kGuardedSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~GuardedSignalsBlocked() {
    const int saved = errno;
    sigprocmask(SIG_SETMASK, &old_, nullptr);
    errno = saved;
  }
  GuardedSignalsBlocked(const GuardedSignalsBlocked &) = delete;
  GuardedSignalsBlocked &operator=(const GuardedSignalsBlocked &) = delete;

 private:
  sigset_t old_;
};

}  // namespace

int platform_guarded_mkstemp(char *path) {
  GuardedSignalsBlocked blocked;
  const int fd = mkstemp(path);
  if (fd < 0) return fd;
  const int saved = errno;
  guarded_path = path;
  guard_removed_by = 0;
  for (int i = 0; i < kGuardedCount; i++) {
    struct sigaction current;
    guard_installed[i] = 0;
    if (sigaction(kGuardedSignals[i], nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction ours = {};
    ours.sa_sigaction = on_guarded_signal;
    ours.sa_flags = SA_SIGINFO | (current.sa_flags & (SA_RESTART | SA_ONSTACK));
    sigemptyset(&ours.sa_mask);
    for (int sig : kGuardedSignals) sigaddset(&ours.sa_mask, sig);
    if (sigaction(kGuardedSignals[i], &ours, &guard_previous[i]) == 0) guard_installed[i] = 1;
  }
  errno = saved;
  return fd;
}

int platform_temporary_guard_signal(void) { return guard_removed_by; }

int platform_guarded_rename(int fd, const char *target) {
  // With the guarded signals held back, the guard can neither remove the
  // file between the checks and the rename nor remove what is at its name
  // after the rename.
  GuardedSignalsBlocked blocked;
  if (guard_removed_by != 0) return 1;
  if (guarded_path == nullptr) return 2;
  struct stat open_file, named;
  if (fstat(fd, &open_file) != 0 || lstat(guarded_path, &named) != 0 || !S_ISREG(named.st_mode) ||
      named.st_dev != open_file.st_dev || named.st_ino != open_file.st_ino) {
    // Another file has the name: it is not the guard's to remove.
    guarded_path = nullptr;
    return 2;
  }
  if (rename(guarded_path, target) != 0) return -1;
  // The name is the target's now: a later signal has nothing to remove.
  guarded_path = nullptr;
  return 0;
}

void platform_guarded_unlink(void) {
  GuardedSignalsBlocked blocked;
  if (guarded_path != nullptr) unlink(guarded_path);
  guarded_path = nullptr;
}

const char *platform_signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGXFSZ: return "SIGXFSZ";
    default: return "a signal";
  }
}

void platform_temporary_guard_end(void) {
  GuardedSignalsBlocked blocked;
  put_back_previous_actions();
  guarded_path = nullptr;
}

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

void *platform_map_block(size_t bytes) {
  constexpr size_t kStretch = size_t{2} << 20;
  if (bytes == 0) return nullptr;
  const size_t length = (bytes + VANTLE_PAGE_SIZE - 1) / VANTLE_PAGE_SIZE * VANTLE_PAGE_SIZE;
  if (length > SIZE_MAX - kStretch) return nullptr;
  // One stretch more than the block, then the parts before the first
  // boundary and after the block's end given back.
  const size_t reserved = length + kStretch;
  void *mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  char *raw = static_cast<char *>(mapped);
  const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
  char *start = raw + ((kStretch - address % kStretch) % kStretch);
  if (start > raw) munmap(raw, static_cast<size_t>(start - raw));
  char *end = start + length;
  if (raw + reserved > end) munmap(end, static_cast<size_t>(raw + reserved - end));
#ifdef MADV_HUGEPAGE
  const size_t whole = length / kStretch * kStretch;
  if (whole > 0) madvise(start, whole, MADV_HUGEPAGE);
#endif
  return start;
}

void platform_unmap_block(void *block, size_t bytes) {
  if (block == nullptr || bytes == 0) return;
  munmap(block, (bytes + VANTLE_PAGE_SIZE - 1) / VANTLE_PAGE_SIZE * VANTLE_PAGE_SIZE);
}

int platform_is_terminal(FILE *stream) {
  return stream != nullptr && isatty(fileno(stream)) ? 1 : 0;
}

FILE *platform_memory_stream(char **buffer, size_t *size) {
  return open_memstream(buffer, size);
}
