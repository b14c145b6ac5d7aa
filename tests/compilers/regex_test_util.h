// The fixture of the regular-expression parser tests: a fresh label map,
// the scanner started on standard input, messages recorded, expressions
// compiled from strings.
#ifndef VANTLE_TESTS_FORMATS_REGEX_TEST_UTIL_H
#define VANTLE_TESTS_FORMATS_REGEX_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "compilers/internal/regex_parser.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/symbol_nets.h"

namespace regex_test {

class RegexTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.quit_on_fail = 0;
    fsm_settings.verbose = 0;
    release_regex_scanner();
    init_regex_scanner(stdin);
    console_input_level = 0;
  }
  void TearDown() override {
    if (regex_result != nullptr) free_network(regex_result);
    regex_result = nullptr;
    release_regex_scanner();
    console_input_level = 0;
    LabelTest::TearDown();
  }

  static symbol_nets::NetPtr Compile(const std::string &text) {
    return symbol_nets::NetPtr(compile_regex_string(text.c_str()));
  }

  // A string source read as files are: hand-back on, between expressions.
  void OpenString(const std::string &text) {
    REGEX_REQUEST request = {text.c_str(), RE_SOURCE_STRING};
    int saved, detected;
    previous_ = regex_open_source(&source_, &request, &saved, &detected);
    regex_set_mode(RE_BETWEEN);
  }
  void CloseString() { regex_close_source(previous_, &source_); }
  // The network of the first statement of text, read as a file's would
  // be (whatever the error count says).
  symbol_nets::NetPtr ParseOne(const std::string &text) {
    OpenString(text);
    regex_parse();
    symbol_nets::NetPtr net(regex_result);
    regex_result = nullptr;
    CloseString();
    return net;
  }

  // The message was reported as an error or a warning.
  static bool Reported(const std::string &message) {
    const auto &errors = text_test::errors_seen;
    const auto &warnings = text_test::warnings_seen;
    return std::find(errors.begin(), errors.end(), message) != errors.end() ||
           std::find(warnings.begin(), warnings.end(), message) != warnings.end();
  }

 private:
  REGEX_SOURCE source_{};
  REGEX_SOURCE *previous_ = nullptr;
};

}  // namespace regex_test

#endif
