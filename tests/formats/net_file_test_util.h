// Fixture of the binary file tests: a fresh label map, messages recorded,
// verbose OFF, a fixed clock, and loading of bytes held in memory.
#ifndef VANTLE_TESTS_FORMATS_NET_FILE_TEST_UTIL_H
#define VANTLE_TESTS_FORMATS_NET_FILE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/net_file.h"
#include "formats/net_file_header.h"
#include "formats/net_file_reader.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/net_file_layout.h"

namespace net_file_test {

// 1 January 2024 00:00:00 UTC.
constexpr int64_t kNow = 1704067200;

struct FreeNv {
  void operator()(NV *nv) const { free_nv_and_nets(nv); }
};
using NvPtr = std::unique_ptr<NV, FreeNv>;

// A stream over an exact-size copy of the bytes (so that a read past them
// is caught); closing it frees the copy.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string &bytes) : copy_(new char[bytes.size() + 1]) {
    memcpy(copy_.get(), bytes.data(), bytes.size());
    file_ = fmemopen(copy_.get(), bytes.size() == 0 ? 1 : bytes.size(), "rb");
    if (bytes.empty() && file_ != nullptr) {
      // fmemopen needs a size of at least 1: an empty file reads at its end.
      fseek(file_, 0, SEEK_END);
    }
  }
  ~MemoryFile() {
    if (file_ != nullptr) fclose(file_);
  }
  FILE *get() const { return file_; }

 private:
  std::unique_ptr<char[]> copy_;
  FILE *file_ = nullptr;
};

class NetFileTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    init_prop_names();
    fsm_settings.verbose = 0;
    fsm_settings.quit_on_fail = 0;
    set_file_clock(kNow);
  }
  void TearDown() override {
    set_file_clock(-1);
    LabelTest::TearDown();
  }

  static NvPtr Load(const std::string &bytes) {
    MemoryFile file(bytes);
    return NvPtr(networks_from_stream(file.get(), nullptr));
  }

  // One record in a type-21 file.
  static std::string OneRecordFile(const RecordSpec &spec, int type = 21) {
    FileSpec file;
    file.file_type = type;
    file.records.push_back(EncodeRecord(spec, type));
    return EncodeFile(file);
  }

  static bool SawError(const std::string &part) {
    for (const std::string &text : text_test::errors_seen)
      if (text.find(part) != std::string::npos) return true;
    return false;
  }
  static bool SawWarning(const std::string &part) {
    for (const std::string &text : text_test::warnings_seen)
      if (text.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace net_file_test

#endif
