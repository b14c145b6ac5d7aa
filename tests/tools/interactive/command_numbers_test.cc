// Numbers in kelvo's command arguments, through the program: a number is
// checked against the field it goes into and refused, naming it, when it
// does not fit; none wraps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/formats/temp_dir.h"

namespace {

struct KelvoRun {
  std::string output;  // standard output and standard error
  int status;
};

// Runs kelvo -q on the lines of script (its standard input).
KelvoRun RunKelvo(const std::string &script) {
  TempDir dir("command_numbers");
  dir.Write("script", script);
  const std::string command =
      "cd '" + dir.path() + "' && HOME='" + dir.path() + "' '" + KELVO + "' -q < script 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  KelvoRun run{"", -1};
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool HasLine(const std::string &text, const std::string &line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Each command with each value: a value past the command's field is
// refused with the error naming it and the field (the command fails); the
// field's own bounds are taken. A value the scanner does not read as a
// number (negative, garbage) is never one.
TEST(KelvoCommandNumbers, AValuePastItsFieldIsRefusedNeverWrapped) {
  enum Outcome { kRuns, kRefused, kNotANumber };
  struct Case {
    const char *command;
    const char *value;
    Outcome outcome;
    const char *shows;  // a text of the output when the command ran; "": the output is empty
  };
  const char *const int_field = " is out of range (0 to 2147483647).";
  const char *const long_field = " is out of range (0 to 9223372036854775807).";
  const char *const seed_field = " is out of range (0 to 4294967295).";
  const Case cases[] = {
      {"print random-words", "0", kRuns, "a"},
      {"print random-words", "2147483648", kRefused, int_field},
      {"print random-words", "4294967297", kRefused, int_field},
      {"print random-words", "-1", kNotANumber, nullptr},
      {"print random-words", "12x", kNotANumber, nullptr},
      {"print net", "0", kRuns, "Sigma: a"},
      {"print net", "2147483647", kRuns, "No net at position 2147483647."},
      {"print net", "2147483648", kRefused, int_field},
      {"print net", "4294967297", kRefused, int_field},
      {"print net", "-1", kNotANumber, nullptr},
      {"print net", "12x", kNotANumber, nullptr},
      {"print words", "0", kRuns, "a"},
      {"print words", "4294967297", kRuns, "a"},
      {"print words", "9223372036854775807", kRuns, "a"},
      {"print words", "9223372036854775808", kRefused, long_field},
      {"print words", "-1", kNotANumber, nullptr},
      {"print words", "12x", kNotANumber, nullptr},
      {"set random-seed", "0", kRuns, ""},
      {"set random-seed", "4294967295", kRuns, ""},
      {"set random-seed", "4294967296", kRefused, seed_field},
      {"set random-seed", "4294967297", kRefused, seed_field},
      {"set random-seed", "-1", kNotANumber, nullptr},
      {"set random-seed", "12x", kNotANumber, nullptr},
  };
  for (const Case &c : cases) {
    const std::string line = std::string(c.command) + " " + c.value;
    SCOPED_TRACE(line);
    const KelvoRun run = RunKelvo("regex a;\n" + line + "\n");
    const std::string refusal = std::string("'") + c.value + "'" + (c.shows != nullptr ? c.shows : "");
    switch (c.outcome) {
      case kRuns:
        EXPECT_EQ(run.output.find("out of range"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.shows), std::string::npos) << run.output;
        // A command that prints nothing when it runs: any message, and
        // any failure, is wrong.
        if (c.shows[0] == '\0') {
          EXPECT_EQ(run.output, "");
          EXPECT_EQ(run.status, 0);
        }
        break;
      case kRefused:
        EXPECT_NE(run.output.find("*** ERROR: " + refusal + " ***"), std::string::npos) << run.output;
        EXPECT_EQ(run.status, 1);
        break;
      case kNotANumber:
        // Taken as a name or refused by the scanner: nothing is printed
        // as for a number.
        EXPECT_EQ(run.output.find("out of range"), std::string::npos) << run.output;
        EXPECT_FALSE(HasLine(run.output, "a")) << run.output;
        EXPECT_EQ(run.output.find("Sigma"), std::string::npos) << run.output;
        break;
    }
  }
}

// The random seed is the whole number: 2^32 + 1 does not act as 1.
TEST(KelvoCommandNumbers, TheRandomSeedDoesNotWrap) {
  const std::string words = "regex [a|b|c|d|e|f]^3;\nprint random-words 5\n";
  const KelvoRun one = RunKelvo("set random-seed 1\n" + words);
  const KelvoRun wrapped = RunKelvo("set random-seed 4294967297\n" + words);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(wrapped.status, 1);
  EXPECT_EQ(wrapped.output.find(one.output), std::string::npos) << wrapped.output;
}

}  // namespace
