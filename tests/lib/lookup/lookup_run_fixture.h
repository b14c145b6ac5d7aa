// The fixture that the lookup differential tests share: a text test in
// which the engine's end of a run (its exit hook) becomes the exception
// RunEnded, so that a run stopped by a word is seen by the test instead of
// ending the test program. LOOKUP_FLAGS from the environment is ignored.
#ifndef VANTLE_TESTS_TOOLS_LOOKUP_RUN_FIXTURE_H
#define VANTLE_TESTS_TOOLS_LOOKUP_RUN_FIXTURE_H

#include <cstdlib>

#include "tests/core/text_test_util.h"

// The engine's exit hook (not exported by the lookup library, whose objects
// the library's tests link in).
typedef void (*LOOKUP_EXIT_FN)(int status);
LOOKUP_EXIT_FN set_lookup_exit_hook(LOOKUP_EXIT_FN hook);

namespace lookup_cases {

struct RunEnded {
  int status;
};
[[noreturn]] inline void ThrowExit(int status) { throw RunEnded{status}; }

class LookupRunTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    set_lookup_exit_hook(ThrowExit);
    unsetenv("LOOKUP_FLAGS");
  }
  void TearDown() override {
    set_lookup_exit_hook(nullptr);
    TextTest::TearDown();
  }
};

}  // namespace lookup_cases

#endif
