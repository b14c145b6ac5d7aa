/*
 * Looks programs up on PATH, starts them in the background and reaps them so that they do not stay
 * zombies. A start reserves a table slot, spawns, then records the pid; reaping compacts the same
 * table. That table is static and has no lock.
 */
#include "platform/spawn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The children not reaped yet: a block grown by doubling.
constinit pid_t *children = nullptr;
constinit size_t child_count = 0;
constinit size_t child_capacity = 0;
constinit bool reaper_installed = false;

void reap_at_exit() { platform_reap_children(0); }

// Makes room for one more child before it is started; false when memory
// runs out (the layer below the library's allocator reports it as ENOMEM).
bool reserve_child() {
  if (child_count < child_capacity) return true;
  // Capacity runs 0, 8, 16, 32. If realloc fails, the old block stays valid and its children can
  // still be reaped.
  const size_t capacity = child_capacity == 0 ? 8 : child_capacity * 2;
  auto *grown = static_cast<pid_t *>(realloc(children, capacity * sizeof(pid_t)));
  if (grown == nullptr) return false;
  children = grown;
  child_capacity = capacity;
  return true;
}

// Needs a successful reserve_child first, since the store checks no bound.
void remember(pid_t pid) {
  children[child_count++] = pid;
  if (!reaper_installed) {
    reaper_installed = true;
    atexit(reap_at_exit);
  }
}

}  // namespace

int platform_program_on_path(const char *name) {
  const char *path = getenv("PATH");
  if (path == nullptr || name == nullptr || name[0] == '\0') return 0;
  const size_t name_length = strlen(name);
  for (const char *start = path;;) {
    const char *end = strchr(start, ':');
    const size_t length = end != nullptr ? static_cast<size_t>(end - start) : strlen(start);
    // An empty entry is the working directory.
    const size_t size = length + name_length + 3;
    // An empty entry with "ls" gives "./ls", which fills all 0 + 2 + 3 = 5 bytes; other entries
    // leave one spare.
    char *candidate = static_cast<char *>(malloc(size));
    if (candidate == nullptr) return -1;
    if (length == 0)
      snprintf(candidate, size, "./%s", name);
    else
      snprintf(candidate, size, "%.*s/%s", static_cast<int>(length), start, name);
    struct stat info;
    const bool found = stat(candidate, &info) == 0 && S_ISREG(info.st_mode) && access(candidate, X_OK) == 0;
    free(candidate);
    if (found) return 1;
    if (end == nullptr) return 0;
    start = end + 1;
  }
}

int platform_spawn_detached(const char *name, const char *argument) {
  char *argv[] = {const_cast<char *>(name), const_cast<char *>(argument), nullptr};
  // Comes before the spawn, because a child started without a slot could not be recorded for
  // reaping.
  if (!reserve_child()) return ENOMEM;
  pid_t pid;
  const int status = posix_spawnp(&pid, name, nullptr, nullptr, argv, environ);
  if (status != 0) return status;
  remember(pid);
  return 0;
}

int platform_reap_children(int wait) {
  size_t kept = 0;
  for (size_t i = 0; i < child_count; i++) {
    pid_t done;
    // waitpid gives 0 only under WNOHANG, for a child still running. A reaped pid or an error such
    // as ECHILD drops the entry. kept never passes i, so compacting in place overwrites no unread
    // pid.
    do done = waitpid(children[i], nullptr, wait ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0) children[kept++] = children[i];
  }
  child_count = kept;
  return static_cast<int>(kept);
}
