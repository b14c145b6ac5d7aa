// What the fuzz targets share: the library started once per process with
// its errors and warnings counted instead of printed, a reader of the
// fuzzer's bytes, output captured in memory, and the check that ends the
// run with a readable message when a property fails.
#ifndef VANTLE_FUZZ_FUZZ_SUPPORT_H
#define VANTLE_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/heap.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "library/startup.h"

namespace fuzz {

// Messages delivered since the counters were last cleared, and the last
// error's text.
inline int errors_seen = 0;
inline int warnings_seen = 0;
inline std::string last_error;

inline int CountError(const char *text, const char *, int) {
  errors_seen++;
  last_error = text != nullptr ? text : "";
  return 0;
}

inline int CountWarning(const char *, const char *, int) {
  warnings_seen++;
  return 0;
}

// Starts the library on the first call; every call restores the settings a
// target relies on (an input must not depend on what the inputs before it
// changed) and clears the message counters.
inline void Start() {
  static bool started = false;
  if (!started) {
    initialize_vantle();
    started = true;
  }
  reset_fsm_settings();
  fsm_settings.quit_on_fail = 0;
  fsm_settings.verbose = 0;
  error_hooks = {CountError, CountWarning};
  errors_seen = warnings_seen = 0;
  last_error.clear();
}

// Points standard input and output at /dev/null, once per process, for
// targets whose code under test reads or prints there. False when that
// failed (the target then skips its input).
inline bool QuietStandardStreams() {
  static bool quiet = freopen("/dev/null", "r", stdin) != nullptr && freopen("/dev/null", "w", stdout) != nullptr;
  return quiet;
}

// Cells in use in the heaps of these names: a record that leaks inside a
// cell heap is invisible to the leak checker, since the heap holds it.
inline int64_t LiveHeapCells(std::initializer_list<const char *> names) {
  int64_t live = 0;
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    for (const char *name : names)
      if (strcmp(heap->name, name) == 0) live += heap->live;
  return live;
}

// Ends the run (a crash for the fuzzer) with the failed property.
[[noreturn]] inline void Fail(const char *what, const char *file, int line) {
  fprintf(stderr, "\n%s:%d: property failed: %s\n", file, line, what);
  if (!last_error.empty()) fprintf(stderr, "last error reported: %s\n", last_error.c_str());
  fflush(stderr);
  abort();
}

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) ::fuzz::Fail(#condition, __FILE__, __LINE__); \
  } while (0)

// Reads the fuzzer's bytes front to back; past the end every read gives 0.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return position_ >= size_; }
  size_t left() const { return size_ - position_; }
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  // A number from 0 to bound - 1 (bound at least 1).
  uint32_t Below(uint32_t bound) { return Byte() % bound; }
  uint32_t Word32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    return value;
  }
  // The rest of the bytes.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char *>(data_ + position_), size_ - position_);
    position_ = size_;
    return rest;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t position_ = 0;
};

// Exact-size heap copies, so that AddressSanitizer catches a read or write
// one element past them (a std::string or std::vector may have room
// there). A zero-terminated text of the bytes:
inline std::unique_ptr<char[]> CString(const std::string &text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}
// The bytes alone, without a terminator:
inline std::unique_ptr<unsigned char[]> ExactBytes(const std::string &bytes) {
  std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
  if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}
// A fat string: the code points and a terminating zero.
inline std::unique_ptr<uint32_t[]> FatCopy(const std::vector<uint32_t> &code_points) {
  std::unique_ptr<uint32_t[]> copy(new uint32_t[code_points.size() + 1]);
  for (size_t i = 0; i < code_points.size(); i++) copy[i] = code_points[i];
  copy[code_points.size()] = 0;
  return copy;
}

// What write prints to a stream held in memory.
inline std::string Capture(const std::function<void(FILE *)> &write) {
  char *text = nullptr;
  size_t length = 0;
  FILE *stream = open_memstream(&text, &length);
  if (stream == nullptr) abort();
  write(stream);
  fclose(stream);
  std::string out(text, length);
  free(text);
  return out;
}

// The id of a symbol named by UTF-8 text, and of a pair, interned in the
// current label map.
inline uint32_t Symbol(const char *name) {
  uint32_t id = NO_LABEL;
  FUZZ_CHECK(intern_utf8_symbol(&id, name) == 0);
  return id;
}

inline uint32_t Pair(uint32_t upper, uint32_t lower) {
  uint32_t id = NO_LABEL;
  FUZZ_CHECK(intern_label_pair(upper, lower, &id) == 0);
  return id;
}

// Whether an expression is left out of a run: it names a file by a path
// (the file operators would read outside the scratch directory) or holds
// a run of three or more digits (counts that make networks without end).
inline bool SkippedExpression(const std::string &text) {
  const bool names_files = text.find('@') != std::string::npos &&
                           (text.find('/') != std::string::npos || text.find('\\') != std::string::npos);
  if (names_files) return true;
  int digits = 0;
  for (char c : text) {
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits >= 3) return true;
  }
  return false;
}

// A fresh directory TMPDIR/PREFIX_XXXXXX (/tmp without TMPDIR), removed
// with everything in it when the process ends normally.
inline std::string ScratchDirectory(const char *prefix) {
  static std::vector<std::string> made;
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/" + prefix + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) abort();
  if (made.empty())
    atexit([] {
      std::error_code ignored;
      for (const std::string &path : made) std::filesystem::remove_all(path, ignored);
    });
  made.push_back(pattern);
  return pattern;
}

// libFuzzer reads the inputs named on its command line (files, and the
// seed files of directories) one at a time, between runs of the target.
// A target that moves into a scratch directory of its own makes those
// names absolute first, from LLVMFuzzerInitialize, or every name after
// the first input would be read relative to the scratch directory.
inline void AbsoluteInputNames(int *argc, char ***argv) {
  static std::vector<std::string> names;
  names.reserve(static_cast<size_t>(*argc));
  for (int i = 1; i < *argc; i++) {
    const char *arg = (*argv)[i];
    std::error_code error;
    if (arg[0] == '-' || arg[0] == '/' || !std::filesystem::exists(arg, error)) continue;
    std::filesystem::path absolute = std::filesystem::absolute(arg, error);
    if (error) continue;
    names.push_back(absolute.string());
    (*argv)[i] = names.back().data();
  }
}

}  // namespace fuzz

#define FUZZ_ABSOLUTE_INPUT_NAMES()                               \
  extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) { \
    fuzz::AbsoluteInputNames(argc, argv);                        \
    return 0;                                                    \
  }

#endif
