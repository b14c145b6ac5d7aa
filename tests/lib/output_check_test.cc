// The checks on the programs' text outputs name the cause that the failed
// call reported, or none when it is no longer known: never one from an
// earlier call, never one made up.
#include "lib/program/output_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// /dev/full takes no byte: a buffered stream loses its text at the flush
// (whose cause is known); an unbuffered one at the write itself, so that
// by the flush only the stream's error mark is left.
FILE *FullDevice(bool buffered) {
  FILE *stream = fopen("/dev/full", "w");
  if (stream != nullptr && !buffered) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

TEST(OutputCheck, AFailureNamesTheCauseTheFailedCallReportedOrNone) {
  struct Case {
    const char *what;
    bool buffered;
    bool flushed_on_the_way;  // flush_output after the text: the loss's cause is kept
    int error_number;         // errno after the check
    std::string message;
  };
  const Case cases[] = {
      {"buffered", true, false, ENOSPC, "Write error on 'f': No space left on device."},
      {"unbuffered", false, false, 0, "Write error on 'f'."},
      {"flushed on the way", true, true, ENOSPC, "Write error on 'f': No space left on device."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (bool closing : {false, true}) {
      FILE *stream = FullDevice(c.buffered);
      ASSERT_NE(stream, nullptr);
      fputs("text", stream);
      if (c.flushed_on_the_way) {
        EXPECT_EQ(flush_output(stream), ENOSPC);
      }
      errno = EACCES;  // an earlier call's cause, never theirs
      const bool clean = closing ? close_output_checked(stream, false) : output_written_cleanly(stream);
      const int cause = errno;
      if (!closing) fclose(stream);
      EXPECT_FALSE(clean);
      EXPECT_EQ(cause, c.error_number);
      EXPECT_EQ(write_error_message("f", cause), c.message);
    }
  }
}

}  // namespace
