// The line editor's history store and completion list, in process. Editing
// at a terminal is tested through the probe (line_editor_pty_test.cc).
#include "core/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"

namespace {

// A stem followed by a number (appended: GCC 12 warns falsely on
// literal + std::string).
std::string Numbered(const char *stem, long n) {
  std::string text(stem);
  text += std::to_string(n);
  return text;
}

// Gives the process-wide history an array of 50 entries for one test and takes it away afterwards,
// so that tests without the fixture find no array.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line_history.lines = static_cast<char **>(vantle_calloc(50, sizeof(char *), "TEST_HISTORY"));
    line_history.size = 50;
    clear_history();
  }
  void TearDown() override {
    // Clearing works on the stored lines through the array, so it must come before the array is
    // freed.
    clear_history();
    vantle_free(line_history.lines);
    line_history = {nullptr, 0, 0, 0, 0};
  }
};

TEST_F(HistoryTest, KeepsTheFirstFiftyNonEmptyLines) {
  add_history_line("");
  add_history_line(nullptr);
  EXPECT_EQ(line_history.count, 0);
  for (int i = 1; i <= 51; i++) add_history_line(Numbered("line ", i).c_str());
  EXPECT_EQ(line_history.count, 50);
  EXPECT_STREQ(line_history.lines[0], "line 1");
  EXPECT_STREQ(line_history.lines[49], "line 50") << "the 51st line is not stored";
  // Set by hand to values other than zero, so the checks below show that clearing resets them.
  line_history.position = 7;
  line_history.direction = 2;
  clear_history();
  EXPECT_EQ(line_history.count, 0);
  EXPECT_EQ(line_history.position, 0);
  EXPECT_EQ(line_history.direction, 0);
  EXPECT_EQ(line_history.lines[0], nullptr);
  add_history_line("again");
  EXPECT_STREQ(line_history.lines[0], "again");
}

TEST(HistoryWithoutArrayTest, StoresNothing) {
  ASSERT_EQ(line_history.lines, nullptr);
  add_history_line("lost");
  EXPECT_EQ(line_history.count, 0);
  clear_history();
}

// The generator callback has no parameter for test data, so its candidates and call count are kept
// in globals.
std::vector<std::string> generated;
int generator_calls = 0;

// Uses state as an index, so it relies on being called with 0, 1, 2 and so on. It ignores the
// word, which leaves all filtering to the list builder. Each result is a fresh copy for the
// receiver to free.
char *generate(const char *, int state) {
  generator_calls++;
  if (static_cast<size_t>(state) >= generated.size()) return nullptr;
  return copy_thin_string(generated[static_cast<size_t>(state)].c_str());
}

// Takes ownership of the list, freeing each text and then the array; a null list gives an empty
// vector.
std::vector<std::string> Collect(char **list) {
  std::vector<std::string> texts;
  if (list == nullptr) return texts;
  for (char **p = list; *p != nullptr; p++) {
    texts.push_back(*p);
    vantle_free(*p);
  }
  vantle_free(list);
  return texts;
}

TEST(BuildCompletionListTest, TakesCandidatesThatExtendTheWordIgnoringCase) {
  generated = {"help", "Hello", "quit", "he", "h", ""};
  generator_calls = 0;
  EXPECT_EQ(Collect(build_completion_list("he", generate)), (std::vector<std::string>{"help", "Hello", "he"}));
  // Six candidates and the final null make seven calls. "he" itself is taken, while "h" and "" are
  // shorter than the word.
  EXPECT_EQ(generator_calls, 7) << "asked until the generator gives none";
  // Every candidate extends an empty word, even the empty one.
  EXPECT_EQ(Collect(build_completion_list("", generate)), generated);
  EXPECT_EQ(build_completion_list("zz", generate), nullptr) << "dropped candidates are freed";
  EXPECT_EQ(build_completion_list(nullptr, generate), nullptr);
  EXPECT_EQ(build_completion_list("he", nullptr), nullptr);
}

TEST(BuildCompletionListTest, GrowsPastItsFirstRoom) {
  generated.clear();
  for (int i = 0; i < 1000; i++) generated.push_back(Numbered("w", i));
  std::vector<std::string> taken = Collect(build_completion_list("w", generate));
  EXPECT_EQ(taken, generated);
}

TEST(CopyThinStringTest, Copies) {
  char *copy = copy_thin_string("text");
  EXPECT_STREQ(copy, "text");
  vantle_free(copy);
  EXPECT_EQ(copy_thin_string(nullptr), nullptr);
}

}  // namespace
