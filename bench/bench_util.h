// Clocks and memory figures shared by the benchmarks (ours and the OpenFst
// programs they are compared with).
#ifndef VANTLE_BENCH_BENCH_UTIL_H
#define VANTLE_BENCH_BENCH_UTIL_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <malloc.h>

namespace bench {

inline double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double now_ns() { return now_seconds() * 1e9; }

// The process's processor time (user and system) in seconds.
inline double cpu_seconds() {
  timespec at;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &at);
  return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) * 1e-9;
}

// A figure of /proc/self/status in KiB ("VmHWM:", "VmRSS:"), or -1.
inline long status_kib(const char *key) {
  FILE *status = fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  const size_t length = strlen(key);
  long kib = -1;
  while (fgets(line, sizeof line, status) != nullptr)
    if (strncmp(line, key, length) == 0) kib = strtol(line + length, nullptr, 10);
  fclose(status);
  return kib;
}

// The process's peak resident size (VmHWM) in KiB, or -1.
inline long peak_kib() { return status_kib("VmHWM:"); }

// The process's resident size (VmRSS) in KiB, or -1.
inline long resident_kib() { return status_kib("VmRSS:"); }

// Gives freed heap memory back to the system (so that memory a step reuses
// shows as resident again) and sets the peak resident size back to the
// current one (Linux clear_refs): peak_kib() - resident_kib() taken right
// after then measures what a step adds at its peak. False when the system
// does not allow the reset.
inline bool reset_peak() {
  malloc_trim(0);
  FILE *refs = fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  const bool ok = fputs("5", refs) >= 0;
  return fclose(refs) == 0 && ok;
}

}  // namespace bench

#endif
