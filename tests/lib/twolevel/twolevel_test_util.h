// What the rule compiler's tests share: the library started once in pair
// mode, fresh grammar storage per test, rule files read from strings, and
// a temporary directory per test for the files a test writes.
#ifndef VANTLE_TESTS_TOOLS_TWOLEVEL_TWOLEVEL_TEST_UTIL_H
#define VANTLE_TESTS_TOOLS_TWOLEVEL_TWOLEVEL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_parser.hh"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_records.h"
#include "library/startup.h"

namespace twolevel_test {

class GrammarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool started = false;
    if (!started) {
      initialize_vantle();
      started = true;
    }
    PAIR_SIGMA = 1;
    set_trace_switch(0);
    reset_grammar_storage();
  }
  void TearDown() override { reset_grammar_storage(); }

  struct Parsed {
    int result;
    std::string out;
  };

  // Reads text as a rule file (after a reset, as read-grammar does).
  static Parsed Parse(const std::string &text) {
    reset_grammar_storage();
    FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (text.empty()) file = fopen("/dev/null", "r");
    grammar_restart(file);
    testing::internal::CaptureStdout();
    const int result = grammar_parse();
    std::string out = testing::internal::GetCapturedStdout();
    fclose(file);
    return {result, out};
  }

  // Reads and compiles text; the compiler's output goes to out.
  static int Compile(const std::string &text, std::string *out) {
    const Parsed parsed = Parse(text);
    EXPECT_EQ(parsed.result, 0) << parsed.out;
    testing::internal::CaptureStdout();
    const int result = compile_grammar();
    *out = testing::internal::GetCapturedStdout();
    return result;
  }

  // "a:b", "0:e", "a", "?" as the label of the current map.
  static uint32_t Label(const std::string &name) {
    const size_t colon = name.find(':');
    if (colon == std::string::npos || name.size() == 1) return name_to_label(name.c_str());
    uint32_t id = NO_LABEL;
    intern_label_pair(name_to_label(name.substr(0, colon).c_str()), name_to_label(name.substr(colon + 1).c_str()), &id);
    return id;
  }

  // A rule file with the alphabet a b c d and one rule with this center.
  static std::string OneRule(const std::string &center) {
    return "Alphabet a b c d ;\nRules\n\"r\" " + center + " <= _ ;\n";
  }

  static int CountOperands(const RE_CELL *cell) {
    int count = 0;
    for (const RE_CELL *arg = cell->args; arg != nullptr; arg = arg->next) count++;
    return count;
  }
};

// A grammar test with a temporary directory of its own (dir_), removed
// with what the test wrote in it.
class GrammarDirTest : public GrammarTest {
 protected:
  void SetUp() override {
    GrammarTest::SetUp();
    char pattern[] = "/tmp/twolevel_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    if (!dir_.empty()) {
      EXPECT_GT(std::filesystem::remove_all(dir_, error), 0u) << error.message();
    }
    GrammarTest::TearDown();
  }

  std::string dir_;
};

}  // namespace twolevel_test

#endif
