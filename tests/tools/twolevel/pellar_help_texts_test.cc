// pellar's help texts: every id through print_command_help, and the ids on
// either side of the range, byte for byte against the golden file; and the
// help command over pellar's command table, so that no text drifts to
// another command's id.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/core/test_support.h"
#include "lib/shell/tool_shell.h"
#include "tools/twolevel/pellar.h"

namespace {

std::string Text(int id) {
  return CapturedStdout([id] { print_command_help(id); });
}

TEST(PellarHelpTest, EveryTextAsTheGoldenFile) {
  std::ifstream golden(GOLDEN_DIR "/pellar_help_texts.txt", std::ios::binary);
  ASSERT_TRUE(golden.good());
  std::stringstream want;
  want << golden.rdbuf();
  std::string got;
  for (int id = -1; id <= PL_COMMAND_COUNT; id++) got += Text(id);
  EXPECT_EQ(got, want.str());
}

class PellarHelpCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { make_command_table(); }
  void TearDown() override { tool_shell_release(); }
  static std::string Help(const char *line) {
    shell_set_line(line);
    shell_next_word();
    return CapturedStdout([] { help_command(); });
  }
};

TEST_F(PellarHelpCommandTest, EveryCommandHasItsOwnText) {
  for (int id = 0; id < PL_COMMAND_COUNT; id++) {
    const CMD *cmd = cmd_by_id(id);
    ASSERT_NE(cmd, nullptr) << id;
    const std::string text = Help(cmd->name);
    EXPECT_EQ(text, Text(id)) << cmd->name;
    // The text names its own command first: 'name' or 'name <argument>'.
    std::string quoted("'");
    quoted.append(cmd->name);
    const bool named = text.compare(0, quoted.size() + 1, quoted + "'") == 0 ||
                       text.compare(0, quoted.size() + 2, quoted + " <") == 0;
    EXPECT_TRUE(named) << cmd->name << ": " << text;
  }
}

TEST_F(PellarHelpCommandTest, HelpAllAndWordsThatAreNoCommand) {
  std::string all = "\n";
  for (int id = 0; id < PL_COMMAND_COUNT; id++)
    if (id != PL_HELP) all += Text(id);
  const struct {
    const char *line;
    std::string want;
  } cases[] = {
      {"", Text(PL_HELP)},
      {"all", all},
      {"lookp", "Sorry.  No help on that.\n" + Text(PL_HELP)},
  };
  for (const auto &c : cases) EXPECT_EQ(Help(c.line), c.want) << "help " << c.line;
  EXPECT_NE(Text(PL_HELP).find("'?' prints a list of available commands.\n\n"), std::string::npos);
}

}  // namespace
