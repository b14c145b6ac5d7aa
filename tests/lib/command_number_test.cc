// The reader of numbers in command arguments: the whole word, checked
// against the field, refused with a message naming it.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lib/program/command_number.h"

namespace {

// Runs a table of words through read_command_number, each with its own bounds, and checks the
// returned flag together with both outputs. A taken word sets the value and leaves the message
// alone; a refused one does the reverse.
TEST(CommandNumber, AWordIsTakenWholeAndCheckedAgainstItsField) {
  struct Case {
    const char *text;
    // Both bounds are inclusive: 2147483647 is taken when high is INT_MAX, and 007 when high is 7.
    long long low, high;
    bool taken;
    long long value;
    // The whole message, compared only when taken is false; value is compared only when it is
    // true.
    const char *refusal;
  };
  // 4294967297 is 2^32 + 1, so cut to 32 bits it would become 1 and pass the range 1 to 7.
  const Case cases[] = {
      {"0", 0, INT_MAX, true, 0, ""},
      {"2147483647", 0, INT_MAX, true, INT_MAX, ""},
      {"2147483648", 0, INT_MAX, false, 0, "'2147483648' is out of range (0 to 2147483647)"},
      {"4294967297", 0, INT_MAX, false, 0, "'4294967297' is out of range (0 to 2147483647)"},
      {"4294967297", 1, 7, false, 0, "'4294967297' is out of range (1 to 7)"},
      {"-1", 0, INT_MAX, false, 0, "'-1' is out of range (0 to 2147483647)"},
      {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN, ""},
      {"9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX, ""},
      {"9223372036854775808", 0, LLONG_MAX, false, 0, "'9223372036854775808' is out of range (0 to 9223372036854775807)"},
      {"-9223372036854775809", LLONG_MIN, LLONG_MAX, false, 0,
       "'-9223372036854775809' is out of range (-9223372036854775808 to 9223372036854775807)"},
      {"007", 1, 7, true, 7, ""},
      {"12x", 0, INT_MAX, false, 0, "'12x' is not a number"},
      {"abc", 0, INT_MAX, false, 0, "'abc' is not a number"},
      {"", 0, INT_MAX, false, 0, "'' is not a number"},
      {"-", 0, INT_MAX, false, 0, "'-' is not a number"},
      {"+1", 0, INT_MAX, false, 0, "'+1' is not a number"},
      {" 1", 0, INT_MAX, false, 0, "' 1' is not a number"},
      {"0x10", 0, INT_MAX, false, 0, "'0x10' is not a number"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects -99 or "unchanged", so a write to the wrong output shows up.
    long long value = -99;
    std::string refusal = "unchanged";
    EXPECT_EQ(read_command_number(c.text, c.low, c.high, &value, &refusal), c.taken);
    if (c.taken) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(refusal, "unchanged");
    } else {
      EXPECT_EQ(value, -99);
      EXPECT_EQ(refusal, c.refusal);
    }
  }
  // Without a place for the message, a refusal is only false.
  long long value = 0;
  // 8 is one above the upper bound, so this call takes the path that would otherwise write a
  // message.
  EXPECT_FALSE(read_command_number("8", 1, 7, &value));
}

}  // namespace
