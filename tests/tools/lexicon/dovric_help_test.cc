// dovric's help command: help all byte for byte against the golden file,
// and help <name> for every command of the table, so that no text drifts
// to another command's id.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/core/test_support.h"
#include "tools/lexicon/dovric.h"
#include "lib/shell/tool_shell.h"

namespace {

class DovricHelpTest : public ::testing::Test {
 protected:
  void SetUp() override { dovric_command_table(); }
  void TearDown() override { tool_shell_release(); }
  // What help prints with word after it.
  static std::string Help(const char *word) {
    shell_set_line(word);
    shell_next_word();
    return CapturedStdout([] { dovric_help(); });
  }
};

TEST_F(DovricHelpTest, HelpAllAsTheGoldenFile) {
  std::ifstream golden(GOLDEN_DIR "/dovric_help_all.txt", std::ios::binary);
  ASSERT_TRUE(golden.good());
  std::stringstream want;
  want << golden.rdbuf();
  EXPECT_EQ(Help("all"), want.str());
}

TEST_F(DovricHelpTest, EveryCommandHasItsOwnText) {
  for (int id = 0; id < DV_COMMAND_COUNT; id++) {
    const CMD *cmd = cmd_by_id(id);
    ASSERT_NE(cmd, nullptr) << id;
    const std::string text = Help(cmd->name);
    EXPECT_EQ(text, CapturedStdout([id] { print_command_help(id); })) << cmd->name;
    if (id == DV_TEST) {
      EXPECT_EQ(text, "Sorry. No help on that.\n");
      continue;
    }
    // The text names its own command first: 'name' or 'name <argument>'.
    std::string quoted("'");
    quoted.append(cmd->name);
    const bool named = text.compare(0, quoted.size() + 1, quoted + "'") == 0 ||
                       text.compare(0, quoted.size() + 2, quoted + " <") == 0;
    EXPECT_TRUE(named) << cmd->name << ": " << text;
  }
}

}  // namespace
