// Help over the whole command table: every entry has a long text, and help
// for each prints its usage and that text (and a variable's value).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tools/interactive/command_table.h"
#include "tools/interactive/help.h"

namespace {

TEST(Help, EveryEntryHasALongTextThatHelpPrints) {
  iy_bind_variables();
  iy_bind_long_texts();
  std::set<std::string> texts;
  int entries = 0;
  for (const IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++, entries++) {
    SCOPED_TRACE(entry->name);
    ASSERT_NE(entry->long_text, nullptr);
    ASSERT_STRNE(entry->long_text, "");
    texts.insert(entry->long_text);
    testing::internal::CaptureStdout();
    iy_help_command(entry);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find(std::string("\n") + entry->long_text + "\n"), std::string::npos) << shown;
    const bool valued = entry->entry_class == IY_VARIABLE_CLASS && strcmp(entry->name, "variable random-seed") != 0;
    EXPECT_EQ(shown.find("Current value is ") != std::string::npos, valued) << shown;
  }
  EXPECT_EQ(entries, 170);
  // Each entry has its own text: none was bound to two entries.
  EXPECT_EQ(texts.size(), 170u);
}

TEST(Help, AproposCountsWhatItPrints) {
  struct Case {
    const char *pattern;
    int short_texts;
    int count;
  };
  const Case cases[] = {
      {"tally", 1, 4}, {"Tally", 1, 0}, {"frequencies", 0, 0}, {"frequencies", 1, 4}, {"", 1, -1}, {nullptr, 0, -1},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(iy_apropos(c.pattern, c.short_texts), c.count) << (c.pattern != nullptr ? c.pattern : "null");
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace
