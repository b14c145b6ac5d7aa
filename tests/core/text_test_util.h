// Helpers of the text tests: fat strings from char32_t literals, recorded
// errors and warnings, and output captured from a temporary stream.
#ifndef VANTLE_TESTS_CORE_TEXT_TEST_UTIL_H
#define VANTLE_TESTS_CORE_TEXT_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "tests/core/test_support.h"

namespace text_test {

// A terminated fat string.
inline std::vector<FAT_CHAR> Fat(std::u32string_view text) {
  std::vector<FAT_CHAR> fat(text.begin(), text.end());
  fat.push_back(0);
  return fat;
}

inline std::u32string U32(const FAT_CHAR *fat) {
  std::u32string text;
  if (fat != nullptr)
    for (; *fat != 0; fat++) text.push_back(static_cast<char32_t>(*fat));
  return text;
}

// Code points as hex, for readable failure messages.
inline std::string Hex(const std::u32string &text) {
  std::string out;
  char item[16];
  for (char32_t c : text) {
    snprintf(item, sizeof item, "%s%X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += item;
  }
  return out;
}

inline std::vector<std::string> errors_seen;
inline std::vector<std::string> warnings_seen;

inline int RecordError(const char *text, const char *, int) {
  errors_seen.emplace_back(text);
  return 0;
}
inline int RecordWarning(const char *text, const char *, int) {
  warnings_seen.emplace_back(text);
  return 0;
}

// Every test starts with UTF-8 encodings, recode-cp1252 ON and its
// messages recorded instead of printed.
class TextTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    errors_seen.clear();
    warnings_seen.clear();
    error_hooks = {RecordError, RecordWarning};
  }
  static void SetEncoding(int32_t encoding) {
    set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  }
};

// What the function writes to a fresh temporary stream.
inline std::string Capture(const std::function<void(FILE *)> &write) {
  FILE *stream = tmpfile();
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return {};
  write(stream);
  fflush(stream);
  std::string out;
  rewind(stream);
  for (int c; (c = fgetc(stream)) != EOF;) out.push_back(static_cast<char>(c));
  fclose(stream);
  return out;
}


// A temporary stream holding the text, read from its start.
inline FILE *FileOf(const std::string &text) {
  FILE *file = tmpfile();
  fwrite(text.data(), 1, text.size(), file);
  rewind(file);
  return file;
}

// What the library printed while RecordPrintf is its vprintf hook.
inline std::string printed;

inline int RecordPrintf(const char *format, va_list args) {
  char text[512];
  vsnprintf(text, sizeof text, format, args);
  printed += text;
  return 0;
}

}  // namespace text_test

#endif
