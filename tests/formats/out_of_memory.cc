// Exhausted memory at every allocation of a rule compilation and of a save:
// the n-th call of the global operator new fails (this program replaces
// it, hence its own test binary), or the n-th allocation of the library's
// own allocation path (its test hook). Whatever fails, the process ends
// with "Out of memory: <tag>" on the message stream and status 1, and a
// save leaves nothing beside its target. Each n runs in a child process.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "compilers/regex_input.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_writer.h"
#include "library/startup.h"

#if defined(VANTLE_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Calls of operator new counted since it was armed, and the one to fail
// (0: none).
bool new_armed = false;
long new_calls = 0;
long new_fails_at = 0;

void *allocate(std::size_t size) {
  if (size == 0) size = 1;
  bool fail = new_armed && ++new_calls == new_fails_at;
  for (;;) {
    void *block = fail ? nullptr : std::malloc(size);
    if (block != nullptr) return block;
    fail = false;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }

namespace {

// Failure points tried per operation and allocator: every allocation up to
// this many, else evenly spaced points over the whole range (the first and
// the last included).
#if defined(VANTLE_SANITIZED)
constexpr long kMaxPoints = 25;  // a sanitized child costs a tenth of a second or more
#else
constexpr long kMaxPoints = 500;
#endif

enum class Allocator { kOperatorNew, kLibrary };

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Names(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  for (dirent *entry = d != nullptr ? readdir(d) : nullptr; entry != nullptr; entry = readdir(d))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  if (d != nullptr) closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

struct Outcome {
  int status;  // the exit status, -1 when the child did not exit
  std::string messages;
};

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_vantle();
    error_hooks = {nullptr, nullptr};
    fsm_settings.quit_on_fail = 0;
    fsm_settings.verbose = 0;
    char pattern[] = "/tmp/out_of_memory_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string &name : Names(dir_)) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  // Runs the operation in a child process with the n-th allocation of the
  // allocator failing (n 0: none). The operation returns true when it
  // did its work; the child then exits with 0, else with 3.
  Outcome Run(Allocator allocator, long n, const std::function<bool()> &operation) {
    const std::string log = dir_ + ".log";
    if (prepare_) prepare_();
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
#if defined(VANTLE_SANITIZED)
      __lsan_disable();  // the process ends in the middle of the work
#endif
      if (freopen(log.c_str(), "w", stderr) == nullptr) _exit(4);
      if (allocator == Allocator::kOperatorNew) {
        new_calls = 0;
        new_fails_at = n;
        new_armed = true;
      } else {
        vantle_fail_allocation_after(n);
      }
      const bool done = operation();
      new_armed = false;
      vantle_fail_allocation_after(0);
      fflush(stderr);
      _exit(done ? 0 : 3);
    }
    EXPECT_GT(pid, 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
    unlink(log.c_str());
    return outcome;
  }

  // The operation's allocations of the allocator. Calls of operator new
  // are counted in a child, which sends the count through a pipe; the
  // library's allocations are the largest n whose failure keeps the child
  // from finishing its work (the outcome changes there and only there),
  // found by doubling and bisection.
  long Count(Allocator allocator, const std::function<bool()> &operation) {
    if (allocator == Allocator::kOperatorNew) {
      int ends[2];
      EXPECT_EQ(pipe(ends), 0);
      fflush(stdout);
      fflush(stderr);
      const pid_t pid = fork();
      if (pid == 0) {
        close(ends[0]);
        new_calls = 0;
        new_fails_at = 0;
        new_armed = true;
        const bool done = operation();
        new_armed = false;
        const long calls = done ? new_calls : -1;
        _exit(write(ends[1], &calls, sizeof calls) == sizeof calls ? 0 : 3);
      }
      close(ends[1]);
      long calls = -1;
      EXPECT_EQ(read(ends[0], &calls, sizeof calls), static_cast<ssize_t>(sizeof calls));
      close(ends[0]);
      int status = 0;
      EXPECT_EQ(waitpid(pid, &status, 0), pid);
      return calls;
    }
    auto fails = [&](long n) { return Run(allocator, n, operation).status != 0; };
    long low = 0, high = 1;  // fails(low) or low == 0; !fails(high)
    while (fails(high)) {
      low = high;
      high *= 2;
      if (high > (1L << 24)) return -1;
    }
    while (high - low > 1) {
      const long middle = low + (high - low) / 2;
      (fails(middle) ? low : high) = middle;
    }
    return low;
  }

  // Fails every allocation of the operation in turn (or evenly spaced
  // ones, see kMaxPoints) and checks each outcome; after_failure checks
  // what the failure left behind. Returns the allocation count.
  long Sweep(Allocator allocator, const std::function<bool()> &operation,
             const std::function<void(long)> &after_failure) {
    EXPECT_EQ(Run(allocator, 0, operation).status, 0);
    const long count = Count(allocator, operation);
    EXPECT_GE(count, 0);
    const long step = count <= kMaxPoints ? 1 : (count + kMaxPoints - 2) / (kMaxPoints - 1);
    for (long n = 1; n <= count; n = (n < count && n + step > count) ? count : n + step) {
      const Outcome outcome = Run(allocator, n, operation);
      EXPECT_EQ(outcome.status, 1) << "allocation " << n << " of " << count << ": " << outcome.messages;
      EXPECT_NE(outcome.messages.find("Out of memory: "), std::string::npos)
          << "allocation " << n << " of " << count << ": " << outcome.messages;
      after_failure(n);
      if (HasFailure()) break;
    }
    // One past the last allocation: nothing fails.
    EXPECT_EQ(Run(allocator, count + 1, operation).status, 0);
    return count;
  }

  std::string dir_;
  std::function<void()> prepare_;  // run before each child
};

constexpr const char *kRule = "a -> b || c _ d ;";

TEST_F(OutOfMemoryTest, RuleCompilation) {
  auto compile = [] {
    NETWORK *net = compile_regex_string(kRule);
    if (net == nullptr) return false;
    free_network(net);
    return true;
  };
  const long by_new = Sweep(Allocator::kOperatorNew, compile, [](long) {});
  const long by_library = Sweep(Allocator::kLibrary, compile, [](long) {});
  EXPECT_GT(by_new + by_library, 0);
  RecordProperty("operator_new_allocations", std::to_string(by_new));
  RecordProperty("library_allocations", std::to_string(by_library));
}

TEST_F(OutOfMemoryTest, SaveLeavesTheTargetAndNothingBesideIt) {
  NETWORK *net = compile_regex_string(kRule);
  ASSERT_NE(net, nullptr);
  NV *nv = make_nv(1);
  nv->nets[0] = net;
  const std::string target = dir_ + "/target.bin";
  prepare_ = [&] { WriteFile(target, "the old file"); };
  auto save = [&] { return save_networks_to_file(target.c_str(), 0, nv, nullptr, 0) == 0; };
  auto unchanged = [&](long n) {
    EXPECT_EQ(ReadFile(target), "the old file") << "allocation " << n;
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"target.bin"}) << "allocation " << n;
  };
  long total = 0;
  for (Allocator allocator : {Allocator::kOperatorNew, Allocator::kLibrary}) total += Sweep(allocator, save, unchanged);
  EXPECT_GT(total, 0);
  free_nv_only(nv);
  free_network(net);
}

}  // namespace
