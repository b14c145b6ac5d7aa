/*
 * Checks the global fsm_context, fsm_settings and hook tables: their starting values, the
 * functions that change them, and what is left after a change is undone. Encodings live in two
 * places, the context's input and output fields and one field of the settings, and the tests
 * follow which of the three each call touches. SettingsScope is exercised through normal and early
 * exits. Since the objects are global, a test that swaps a hook or raises a flag has to put it
 * back before its next check.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/context.h"
#include "core/errors.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "library/startup.h"
#include "tests/core/test_support.h"

namespace {

using ContextTest = CoreTest;

TEST_F(ContextTest, StartValues) {
  // The context is a global object, not a new allocation: the returned pointer is its address, and
  // a further call starts the same one again.
  FSM_CONTEXT *context = init_fsm_context();
  EXPECT_EQ(context, &fsm_context);
  EXPECT_EQ(context->status, 0);
  EXPECT_EQ(context->in_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(context->out_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(context->settings, &fsm_settings);
  EXPECT_EQ(context->default_right_margin, 72);
  EXPECT_STREQ(context->line_end, "\n");
}

// The scratch label vector starts with 512 empty slots; starting the
// context again empties what a user left in it, and keeps the vector.
TEST_F(ContextTest, ScratchLabelVector) {
  LAB_VECTOR *scratch = init_fsm_context()->label_scratch;
  ASSERT_NE(scratch, nullptr);
  EXPECT_GE(scratch->capacity, 512);
  EXPECT_EQ(scratch->length, 0);
  for (int32_t i = 0; i < scratch->capacity; i++) ASSERT_EQ(scratch->items[i], NO_LABEL) << i;
  // Index 600 lies beyond the guaranteed 512 slots, so the vector may have to grow first. Clearing
  // must then reach the slots added later, not just the first 512.
  set_lab_vector_element(scratch, 7, 600);
  EXPECT_EQ(init_fsm_context()->label_scratch, scratch);
  EXPECT_EQ(scratch->length, 0);
  // Read past the length, which is now 0; the slot itself must be empty, since users may look at
  // slots without checking the length.
  EXPECT_EQ(scratch->items[600], NO_LABEL);
}

// Every numbered variable reaches its own field with its default.
TEST_F(ContextTest, SettingsByNumberHaveTheirDefaults) {
  const std::pair<int, int32_t> defaults[] = {
      {1, 2},  {2, 1},   {3, 0},  {4, 0},  {5, 0},  {6, 0},  {9, 0},     {10, 1},  {11, 1}, {12, 10},
      {13, 1}, {14, 1},  {15, 0}, {16, 1}, {17, 1}, {18, 0}, {19, 1},    {20, 0},  {21, 0}, {22, 1},
      {23, 0}, {25, 1},  {26, 0}, {27, 0}, {28, 1}, {29, 0}, {30, 0},    {31, 0},  {32, 0}, {33, 0},
      {34, 1}, {35, 0},  {36, 1}, {37, 0}, {38, 1}, {39, 254}, {40, 50}, {41, 0},  {42, 5000},
  };
  // Collects field addresses. An insert that fails means two numbers lead to one field, which
  // equal default values would otherwise hide.
  std::set<int32_t *> fields;
  for (auto [number, value] : defaults) {
    int32_t *field = fsm_setting_by_number(number);
    ASSERT_NE(field, nullptr) << number;
    EXPECT_EQ(*field, value) << "setting " << number;
    EXPECT_TRUE(fields.insert(field).second) << "setting " << number << " shares a field";
  }
  // The gaps in the table (7, 8, 24) and numbers outside it give null, so a caller must test the
  // result before using it.
  for (int number : {0, 7, 8, 24, 43, -1}) EXPECT_EQ(fsm_setting_by_number(number), nullptr) << number;
  EXPECT_EQ(fsm_settings.interactive, 1);
  EXPECT_EQ(fsm_settings.error_flag, 0);
}

TEST_F(ContextTest, SetCharEncoding) {
  // One call sets all three places: both directions of the context and the setting.
  EXPECT_EQ(set_char_encoding(1, &fsm_context), 0);
  EXPECT_EQ(fsm_context.in_encoding, 1);
  EXPECT_EQ(fsm_context.out_encoding, 1);
  EXPECT_EQ(fsm_settings.char_encoding, 1);

  testing::internal::CaptureStderr();
  EXPECT_EQ(set_char_encoding(3, &fsm_context), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n*** ERROR: Character encoding code 'd' is not valid.\n"
            "Only 2 (UTF-8) and 1 (ISO-8859-1) are currently supported ***\n");
  // A refused code returns 1 and changes nothing: the 1 from the first call is still there.
  EXPECT_EQ(fsm_context.in_encoding, 1);
  EXPECT_EQ(fsm_settings.char_encoding, 1);
}

// set_encodings changes only the fields it is given; a scope puts back
// what it saved, however it is left, and nothing else.
TEST_F(ContextTest, EncodingsChangeThroughTheSetterAndComeBackWithTheScope) {
  set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);
  // Fields left out of the braces stay as they are, so output and setting keep UTF-8 here.
  set_encodings({.in = CHAR_ENC_ISO_8859_1}, &fsm_context);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(fsm_context.out_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(fsm_settings.char_encoding, CHAR_ENC_UTF_8);
  set_encodings({.setting = CHAR_ENC_ISO_8859_1, .in = CHAR_ENC_UTF_8, .out = CHAR_ENC_ISO_8859_1}, nullptr);
  EXPECT_EQ(fsm_settings.char_encoding, CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_ISO_8859_1) << "no context: the setting alone";

  fsm_settings.verbose = 1;
  fsm_settings.error_flag = 0;
  // The early return leaves through the scope's destructor just as the normal end does, so both
  // rounds must find the same values afterwards.
  auto call = [](bool early) {
    vantle::SettingsScope scope;
    // Saved before set_char_encoding overwrites them. Input is ISO-8859-1 and output UTF-8 at this
    // point, so each has to come back on its own; restoring both from the one setting would fail.
    scope.save_encodings();
    scope.set(&FSM_SETTINGS::verbose, 0);
    scope.set(&FSM_SETTINGS::verbose, 2);  // set twice: the first value comes back
    set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);
    fsm_settings.error_flag = 1;  // raised inside the call: stays
    if (early) return;
    EXPECT_EQ(fsm_settings.verbose, 2);
  };
  for (bool early : {false, true}) {
    call(early);
    EXPECT_EQ(fsm_settings.verbose, 1) << early;
    EXPECT_EQ(fsm_settings.char_encoding, CHAR_ENC_ISO_8859_1) << early;
    EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_ISO_8859_1) << early;
    EXPECT_EQ(fsm_context.out_encoding, CHAR_ENC_UTF_8) << early;
    EXPECT_EQ(fsm_settings.error_flag, 1) << early;
    // The scope leaves error_flag alone, so it is cleared by hand for the next round.
    fsm_settings.error_flag = 0;
  }
  {
    vantle::SettingsScope quiet;  // settings only: the encodings changed inside stay
    quiet.set(&FSM_SETTINGS::verbose, 0);
    set_encodings({.in = CHAR_ENC_UTF_8}, &fsm_context);
  }
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(fsm_settings.verbose, 1);
}

TEST_F(ContextTest, NullHookSlotsPrintNothing) {
  // A copy of the whole table, put back before the last check so that printing works again.
  IO_HOOKS saved = io_hooks;
  io_hooks.vprintf_hook = nullptr;
  io_hooks.vfprintf_hook = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(fsm_printf("hello %d", 1), 0);
  EXPECT_EQ(fsm_fprintf(stdout, "hello %d", 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  io_hooks = saved;
  testing::internal::CaptureStdout();
  // The return value is the number of characters printed: "hello 3" has 7.
  EXPECT_EQ(fsm_printf("hello %d", 3), 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello 3");
}

TEST_F(ContextTest, RefusingFileFormatHooks) {
  // Both refusing calls below must return for their results to be compared, so quit_on_fail is
  // turned off first.
  fsm_settings.quit_on_fail = 0;
  testing::internal::CaptureStderr();
  // A refusing writer reports failure as 1, a refusing reader as a null network.
  EXPECT_EQ(file_format_hooks.writers[3](nullptr, nullptr, &fsm_context, 0, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(file_format_hooks.readers[0](nullptr, nullptr, &fsm_context, "x", 0, 0, 0, nullptr, 0, 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n*** ERROR: Unsupported file format; cannot write this network to file. ***\n"
            "\n*** ERROR: Unsupported file format; cannot load this network. ***\n");
  for (int slot : {0, 1, 3}) {
    EXPECT_EQ(file_format_hooks.writers[slot], refuse_network_writer) << slot;
    EXPECT_EQ(file_format_hooks.readers[slot], refuse_network_reader) << slot;
  }
}

}  // namespace
