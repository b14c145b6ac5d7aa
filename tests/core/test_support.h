// Shared fixture for core tests: every test starts from default settings
// and a fresh context, with error hooks removed; and the small readers the
// tests of every layer share.
#ifndef VANTLE_TESTS_CORE_TEST_SUPPORT_H
#define VANTLE_TESTS_CORE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "library/startup.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fsm_settings();
    init_fsm_context();
    error_hooks = {nullptr, nullptr};
  }
  void TearDown() override {
    reset_fsm_settings();
    error_hooks = {nullptr, nullptr};
  }
};

// The members of an alphabet in iteration order.
inline std::vector<uint32_t> AlphMembers(const ALPH *alph) {
  std::vector<uint32_t> ids;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.push_back(id);
  return ids;
}

// What run writes to stdout.
inline std::string CapturedStdout(const std::function<void()> &run) {
  fflush(stdout);
  ::testing::internal::CaptureStdout();
  run();
  fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The whole of a file written so far, read from its start.
inline std::string FileContents(FILE *file) {
  fflush(file);
  rewind(file);
  std::string out;
  for (int c; (c = fgetc(file)) != EOF;) out.push_back(static_cast<char>(c));
  return out;
}

#endif
