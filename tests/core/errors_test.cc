/*
 * Checks how error and warning text is framed, cut, counted and routed. Text goes either to a
 * captured standard error or to recorders that append to the shared `delivered` list, so tests
 * that read the list clear it first. Settings such as quit-on-fail and the hook slots are changed
 * before the call they affect, because they decide whether a report prints, goes to a hook or ends
 * the process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/errors.h"
#include "tests/core/test_support.h"

namespace {

using ErrorsTest = CoreTest;

std::vector<std::string> delivered;
int record_delivery(const char *text) {
  delivered.emplace_back(text);
  return 0;
}

// Joins the three arguments with bars, so "e1||0" means text "e1", an empty second argument and
// code 0.
int record_hook(const char *text, const char *extra, int code) {
  delivered.push_back(std::string(text) + "|" + extra + "|" + std::to_string(code));
  return 0;
}

TEST_F(ErrorsTest, ErrorWithQuitOnFailOffLeavesTheFlag) {
  fsm_settings.quit_on_fail = 0;
  testing::internal::CaptureStderr();
  report_error("bad %s", "thing");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n*** ERROR: bad thing ***\n");
  EXPECT_EQ(fsm_settings.error_flag, 0);
}

// An error printed on standard error is its text framed, whatever its
// length (framed apart up to the report area's size, formatted past it),
// through the library's own printer in slot 0 and through a printer put
// there instead; a slot left empty prints nothing.
TEST_F(ErrorsTest, ErrorsPrintTheirWholeTextFramed) {
  fsm_settings.quit_on_fail = 0;
  // Static because the captureless lambda below must convert to a plain function pointer and so
  // cannot capture a local.
  static int printed;
  const IO_HOOKS saved = io_hooks;
  // The lengths sit closely around 999 and 1000, where the way of framing changes, with 4000 well
  // beyond it.
  for (const size_t length : {0, 1, 998, 999, 1000, 1001, 4000}) {
    const std::string text(length, 'e');
    const std::string framed = "\n*** ERROR: " + text + " ***\n";
    for (const bool hooked : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (hooked ? " hooked" : ""));
      printed = 0;
      if (hooked)
        io_hooks.vfprintf_hook = [](FILE *stream, const char *format, va_list args) {
          printed++;
          return vfprintf(stream, format, args);
        };
      testing::internal::CaptureStderr();
      deliver_error(text.c_str());
      EXPECT_EQ(testing::internal::GetCapturedStderr(), framed);
      // A count of 1 shows that text and frame reach the printer in one call, whatever the length.
      EXPECT_EQ(printed, hooked ? 1 : 0);
      io_hooks = saved;
    }
  }
  io_hooks.vfprintf_hook = nullptr;
  testing::internal::CaptureStderr();
  deliver_error("unseen");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  io_hooks = saved;
}

TEST_F(ErrorsTest, WarningsNeverRaiseTheFlag) {
  fsm_settings.interactive = 0;  // quit-on-fail ON: an error would end the process
  testing::internal::CaptureStderr();
  report_warning("odd %d", 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n*** Warning: odd 5 ***\n");
  EXPECT_EQ(fsm_settings.error_flag, 0);
}

TEST_F(ErrorsTest, HooksTakeOverDelivery) {
  delivered.clear();
  error_hooks = {record_hook, record_hook};
  testing::internal::CaptureStderr();
  // The count is a running total, so only its growth is compared: two reports, one of them an
  // error, add 1.
  const long before = delivered_error_count();
  report_error("e%d", 1);
  report_warning("w%d", 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(delivered, (std::vector<std::string>{"e1||0", "w2||0"}));
  // Errors count whoever delivers them; warnings do not.
  EXPECT_EQ(delivered_error_count(), before + 1);
  EXPECT_EQ(fsm_settings.error_flag, 0);
}

TEST_F(ErrorsTest, LongMessagesAreCutTo999Characters) {
  delivered.clear();
  error_hooks.error_hook = record_hook;
  std::string long_text(1500, 'x');
  report_error("%s", long_text.c_str());
  ASSERT_EQ(delivered.size(), 1u);
  // The cut happens before the hook is called: 1500 characters go in, and 999 arrive ahead of the
  // "||0" the recorder adds.
  EXPECT_EQ(delivered[0], std::string(999, 'x').append("||0"));
}

TEST_F(ErrorsTest, SetErrorFlagNeverClears) {
  set_error_flag(0);
  EXPECT_EQ(fsm_settings.error_flag, 0);
  set_error_flag(5);
  EXPECT_EQ(fsm_settings.error_flag, 1);
  set_error_flag(0);
  EXPECT_EQ(fsm_settings.error_flag, 1);
}

TEST_F(ErrorsTest, MessageStreamDeliversEachMessageExactly) {
  delivered.clear();
  FILE *stream = message_stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(message_stream(), stream);
  fsm_fprintf(stream, "a long first message: %d", 12345);
  // The flush returns the characters delivered, here 22 of fixed text plus 5 digits. The shorter
  // message that follows must carry no tail of this one, and an empty flush must not call the
  // recorder.
  EXPECT_EQ(flush_message_stream(record_delivery), 27u);
  fsm_fprintf(stream, "short");
  EXPECT_EQ(flush_message_stream(record_delivery), 5u);
  EXPECT_EQ(flush_message_stream(record_delivery), 0u);  // nothing since the last flush
  EXPECT_EQ(delivered, (std::vector<std::string>{"a long first message: 12345", "short"}));

  std::string big(5000, 'm');
  fsm_fprintf(stream, "%s", big.c_str());
  EXPECT_EQ(flush_message_stream(record_delivery), 5000u);
  EXPECT_EQ(delivered.back(), big);
}

TEST_F(ErrorsTest, SafeSnprintf) {
  fsm_settings.quit_on_fail = 0;
  char buffer[6];
  testing::internal::CaptureStderr();
  EXPECT_EQ(safe_snprintf(buffer, sizeof buffer, "%s", "abcde"), 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(buffer, "abcde");

  testing::internal::CaptureStderr();
  // The result is the length the whole text needs, as with snprintf, so a value equal to the
  // buffer size already means an overrun.
  EXPECT_EQ(safe_snprintf(buffer, sizeof buffer, "%s", "abcdef"), 6);  // the terminator does not fit
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n*** ERROR: safe_snprintf: Buffer Overrun. Result would be 6 chars, buffer is only 6. ***\n");
  EXPECT_STREQ(buffer, "abcde");
}

TEST_F(ErrorsTest, VerboseMessageObeysItsFlag) {
  testing::internal::CaptureStderr();
  verbose_message(0, "hidden %d", 1);
  verbose_message(1, "shown %d", 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown 2");
}

}  // namespace
