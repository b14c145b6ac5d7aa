// Running a program as a child of a benchmark: its wall-clock seconds, its
// processor time and its peak resident memory (from wait4), with standard
// input from /dev/null (or a file) and standard output thrown away. The
// peak counts what the child shared with its parent before exec, so a
// caller releases its big data before it starts one.
#ifndef VANTLE_BENCH_CHILD_RUN_H
#define VANTLE_BENCH_CHILD_RUN_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/harness.h"

namespace bench {

struct ChildRun {
  double seconds;
  double peak_mib;
  int status;          // the exit status, or -1 when the child did not exit
  double cpu_seconds;  // user and system time
};

// Waits for the child started at start: its time, peak and status.
inline ChildRun wait_child(pid_t pid, const std::string &name, double start) {
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code != 0) fprintf(stderr, "%s ended with status %d\n", name.c_str(), code);
  const auto seconds_of = [](const timeval &time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return {now_seconds() - start, static_cast<double>(usage.ru_maxrss) / 1024.0, code,
          seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

inline ChildRun run_child(const std::vector<std::string> &args) {
  const double start = now_seconds();
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (freopen("/dev/null", "r", stdin) == nullptr || freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    std::vector<char *> argv;
    std::vector<std::string> copies = args;
    for (std::string &a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return wait_child(pid, args[0], start);
}

// run_child's time without fork's cost: the child is spawned (it shares
// the parent's memory until exec), so that the parent's page tables are
// not copied, nor its pages left to be copied on its next writes, work
// that fork adds to the child's time and to the parent's next steps. The
// peak it gives is the larger of the child's and the parent's own peak.
// Standard input is the file input names.
inline ChildRun spawn_child(const std::vector<std::string> &args, const char *input = "/dev/null") {
  std::vector<std::string> copies = args;
  std::vector<char *> argv;
  for (std::string &a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  fflush(nullptr);
  const double start = now_seconds();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    fprintf(stderr, "%s cannot be started\n", args[0].c_str());
    return {now_seconds() - start, 0, 127, 0};
  }
  return wait_child(pid, args[0], start);
}

// A new temporary directory, which also becomes HOME (kelvo keeps its
// history there); empty on failure.
inline std::string scratch_directory(const char *name) {
  std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  setenv("HOME", pattern.c_str(), 1);
  return pattern;
}

// Writes text into path; false when it cannot.
inline bool write_text(const std::string &path, const std::string &text) {
  FILE *file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
  return fclose(file) == 0 && ok;
}

// Runs body in a forked child whose standard output goes to a pipe: what
// the child wrote, and its wait status in *status. body ends the child
// (_exit) itself; a child that returns from it exits with status 0.
template <typename Body>
std::string run_forked(Body body, int *status) {
  int ends[2];
  if (pipe(ends) != 0) {
    perror("pipe");
    exit(1);
  }
  fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    exit(1);
  }
  if (child == 0) {
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
    body();
    fflush(stdout);
    _exit(0);
  }
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  waitpid(child, status, 0);
  return text;
}

}  // namespace bench

#endif
