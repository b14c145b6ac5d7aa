// Start-up of kelvo: each case is started 50 times; prints the median
// wall-clock milliseconds and the peak resident MiB of each case:
//   kelvo -q -stop; kelvo -q -f on an empty script; kelvo on a
//   pseudo-terminal until its first prompt "kelvo[0]: "; and a probe that
//   only starts the library, run plainly.
//
//   kelvo_startup_bench KELVO PROBE
//
// Output lines: bench=kelvo_startup_bench case=... median_ms=... peak_mib=...
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 50;

struct Run {
  double ms;
  long peak_kib;
};

[[noreturn]] void Exec(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  std::vector<std::string> copies = args;
  for (std::string &a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

Run Plain(const std::vector<std::string> &args) {
  auto start = std::chrono::steady_clock::now();
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (freopen("/dev/null", "r", stdin) == nullptr || freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    Exec(args);
  }
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

// Until the text appears on the terminal; then the child is ended.
Run Terminal(const std::vector<std::string> &args, const std::string &until) {
  auto start = std::chrono::steady_clock::now();
  int master = -1;
  winsize size = {24, 80, 0, 0};
  fflush(nullptr);
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) Exec(args);
  std::string out;
  char buffer[1024];
  while (out.find(until) == std::string::npos) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  auto end = std::chrono::steady_clock::now();
  kill(pid, SIGKILL);
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  close(master);
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

template <typename F>
void Report(const char *name, F run) {
  std::vector<double> times;
  long peak = 0;
  for (int i = 0; i < kRuns; i++) {
    Run r = run();
    times.push_back(r.ms);
    peak = std::max(peak, r.peak_kib);
  }
  std::sort(times.begin(), times.end());
  printf("bench=kelvo_startup_bench case=%s median_ms=%.2f peak_mib=%.1f\n", name, times[kRuns / 2],
         static_cast<double>(peak) / 1024.0);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s KELVO PROBE\n", argv[0]);
    return 2;
  }
  const std::string kelvo = argv[1], probe = argv[2];
  char pattern[] = "/tmp/kelvo_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string script = std::string(pattern) + "/empty.script";
  FILE *f = fopen(script.c_str(), "w");
  if (f == nullptr) return 1;
  fclose(f);
  setenv("HOME", pattern, 1);
  Report("stop", [&] { return Plain({kelvo, "-q", "-stop"}); });
  Report("empty_script", [&] { return Plain({kelvo, "-q", "-f", script}); });
  Report("first_prompt", [&] { return Terminal({kelvo}, "kelvo[0]: "); });
  Report("probe", [&] { return Plain({probe}); });
  remove(script.c_str());
  rmdir(pattern);
  return 0;
}
