// Shared fixture for core tests: every test starts from default settings
// and a fresh context, with error hooks removed.
#ifndef VANTLE_TESTS_CORE_TEST_SUPPORT_H
#define VANTLE_TESTS_CORE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include "core/context.h"
#include "core/errors.h"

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

#endif
