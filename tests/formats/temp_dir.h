// A fresh directory for a test's files, under TMPDIR (else /tmp), removed
// with its contents when the object goes.
#ifndef VANTLE_TESTS_FORMATS_TEMP_DIR_H
#define VANTLE_TESTS_FORMATS_TEMP_DIR_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class TempDir {
 public:
  explicit TempDir(const char *prefix) {
    const char *base = getenv("TMPDIR");
    if (base == nullptr || *base == '\0') base = "/tmp";
    std::string pattern = std::string(base) + "/" + prefix + "_XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    EXPECT_FALSE(error) << path_ << ": " << error.message();
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  // Writes bytes to the named file in the directory; gives its path.
  std::string Write(const std::string &name, const std::string &bytes) const {
    const std::string file_path = path_ + "/" + name;
    FILE *file = fopen(file_path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << file_path;
    if (file != nullptr) {
      fwrite(bytes.data(), 1, bytes.size(), file);
      fclose(file);
    }
    return file_path;
  }

 private:
  std::string path_;
};

#endif  // VANTLE_TESTS_FORMATS_TEMP_DIR_H
