// Column listing, common prefixes and file-name completion, in process;
// the questions asked at the console are tested through the probe
// (line_editor_pty_test.cc).
#include "core/completion_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/line_editor.h"
#include "core/memory.h"
#include "platform/platform.h"

namespace {

// A stem followed by a number (appended: GCC 12 warns falsely on
// literal + std::string).
std::string Numbered(const char *stem, long n) {
  std::string text(stem);
  text += std::to_string(n);
  return text;
}

// Sets COLUMNS for one test (unset for a null value) and puts it back.
class ScopedColumns {
 public:
  explicit ScopedColumns(const char *value) {
    const char *old = getenv("COLUMNS");
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      setenv("COLUMNS", value, 1);
    else
      unsetenv("COLUMNS");
  }
  ~ScopedColumns() {
    if (had_)
      setenv("COLUMNS", old_.c_str(), 1);
    else
      unsetenv("COLUMNS");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Mutable C texts for the functions that sort in place.
struct Texts {
  explicit Texts(const std::vector<std::string> &items) : storage(items) {
    for (std::string &s : storage) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> storage;
  std::vector<char *> pointers;
  char **data() { return pointers.data(); }
  int count() const { return static_cast<int>(pointers.size()) - 1; }
};

std::string Listing(const std::vector<std::string> &items, const char *columns) {
  ScopedColumns scoped(columns);
  Texts texts(items);
  testing::internal::CaptureStdout();
  list_in_columns(texts.data(), texts.count());
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string Padded(const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); }

TEST(ListInColumnsTest, GoldenLayouts) {
  // 20 texts of 10 characters on 80 columns: 6 would fit exactly, 5 are
  // used. Given in reverse to show the sort.
  std::vector<std::string> twenty;
  for (int i = 19; i >= 0; i--) twenty.push_back("text" + std::string(4, 'a' + i % 26) + std::to_string(i / 10) + std::to_string(i % 10));
  std::string expected = "\n";
  std::vector<std::string> sorted = twenty;
  std::sort(sorted.begin(), sorted.end());
  for (int k = 0; k < 20; k++) expected += Padded(sorted[k], 12) + ((k + 1) % 5 == 0 ? "\n" : "");
  EXPECT_EQ(Listing(twenty, "80"), expected);
  EXPECT_EQ(Listing(twenty, nullptr), expected) << "80 columns without COLUMNS";

  struct Case {
    std::vector<std::string> texts;
    const char *columns;
    std::string expected;
  } cases[] = {
      // Three texts: seven columns are chosen, one row is printed.
      {{"cccccccccc", "aaaaaaaaaa", "bbbbbbbbbb"}, "80", "\naaaaaaaaaa  bbbbbbbbbb  cccccccccc  \n"},
      // A text wider than the screen: one column.
      {{"b", std::string(30, 'w'), "a"}, "20", "\n" + Padded("a", 32) + "\n" + Padded("b", 32) + "\n" + std::string(30, 'w') + "  \n"},
      // Column widths are per column; a full last row gets no extra line feed.
      {{"a", "bbbb", "cc", "d"}, "12", "\na   bbbb  \ncc  d     \n"},
      // Bytes compare unsigned: 0xE9 sorts after 'z'.
      {{"\xe9t\xe9", "zoo"}, "80", "\nzoo  \xe9t\xe9  \n"},
      {{"only"}, "80", ""},
      {{}, "80", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(Listing(c.texts, c.columns), c.expected) << c.texts.size() << " texts";
}

TEST(CommonPrefixTest, CaseAndBounds) {
  struct Case {
    std::vector<std::string> texts;
    std::string expected;
  } cases[] = {
      {{"FOObar", "foobaz"}, "fooba"},          // spelled as the text that shortened it
      {{"foobar", "FOOBAR", "Foob"}, "Foob"},   // the last text that shortened it
      {{"abc", "ABCD"}, "abc"},                 // not shortened: stays as the first
      {{"abc", "xyz"}, ""},
      {{"same"}, "same"},
  };
  for (const Case &c : cases) {
    Texts texts(c.texts);
    char buffer[16];
    EXPECT_EQ(common_prefix(buffer, sizeof buffer, texts.data(), texts.count()), static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(buffer), c.expected);
  }
  Texts texts({"abcdef", "abcdeg"});
  char small[5] = "zzzz";
  EXPECT_EQ(common_prefix(small, sizeof small, texts.data(), 2), -1) << "five characters do not fit in 5 bytes";
  EXPECT_STREQ(small, "");
  char fits[6];
  EXPECT_EQ(common_prefix(fits, sizeof fits, texts.data(), 2), 5);
  EXPECT_STREQ(fits, "abcde");
  char *none[] = {nullptr};
  EXPECT_EQ(common_prefix(fits, sizeof fits, none, 1), 0);
  EXPECT_STREQ(fits, "");
}

TEST(ShowCompletionsTest, ListsAndStoresThePrefix) {
  ScopedColumns columns("80");
  // 99 candidates are listed without a question.
  std::vector<std::string> items;
  for (int i = 98; i >= 0; i--) items.push_back(Numbered("cand", 100 + i));
  Texts texts(items);
  char prefix[64];
  testing::internal::CaptureStdout();
  int shown = show_completions(prefix, sizeof prefix, texts.data());
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(shown, 99);
  EXPECT_STREQ(prefix, "cand1");
  EXPECT_EQ(out.find("Display all"), std::string::npos);
  // Texts of 7 characters: 9 fit in 80 columns, so 7 columns are used.
  EXPECT_EQ(out.substr(0, 1 + 7 * 9 + 1), "\ncand100  cand101  cand102  cand103  cand104  cand105  cand106  \n");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 15);
  EXPECT_STREQ(texts.data()[0], "cand100") << "sorted in place";

  // Candidates of 5,000 characters whose prefix does not fit: listed, the
  // buffer stays empty.
  Texts long_texts({std::string(5000, 'q') + "1", std::string(5000, 'q') + "2"});
  char line_prefix[1024];
  testing::internal::CaptureStdout();
  EXPECT_EQ(show_completions(line_prefix, sizeof line_prefix, long_texts.data()), -1);
  fflush(stdout);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(std::string(5000, 'q') + "1  \n"), std::string::npos);
  EXPECT_STREQ(line_prefix, "");

  Texts empty({});
  EXPECT_EQ(show_completions(prefix, sizeof prefix, empty.data()), 0);
  EXPECT_EQ(show_completions(prefix, sizeof prefix, nullptr), 0);
}

class FileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::string(platform_temp_dir()) + "/completionXXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    ASSERT_NE(mkdtemp(path.data()), nullptr);
    dir_ = path.data();
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  void Touch(const std::string &name) {
    FILE *f = fopen((dir_ + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  void MakeDir(const std::string &name) { ASSERT_EQ(mkdir((dir_ + "/" + name).c_str(), 0700), 0); }

  // complete_file_name with the listing captured.
  int Complete(const std::string &name, std::string *result, std::string *out = nullptr) {
    char buffer[COMPLETION_NAME_MAX + 1] = "unchanged";
    testing::internal::CaptureStdout();
    int found = complete_file_name(name.c_str(), buffer, sizeof buffer);
    fflush(stdout);
    std::string listing = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = listing;
    *result = buffer;
    return found;
  }

  std::string dir_;
};

TEST_F(FileNameTest, CompletesEntriesOfTheNamedDirectory) {
  ScopedColumns columns("80");
  Touch("alpha");
  Touch("alpine");
  Touch("Alps");
  MakeDir("alto");
  Touch("beta");
  std::string result, out;
  EXPECT_EQ(Complete(dir_ + "/alp", &result, &out), 2);
  EXPECT_EQ(result, dir_ + "/alp");
  EXPECT_EQ(out, "\nalpha  alpine  \n");
  EXPECT_EQ(Complete(dir_ + "/alt", &result, &out), 1);
  EXPECT_EQ(result, dir_ + "/alto/") << "a directory gets a slash";
  EXPECT_EQ(out, "") << "a single candidate is not listed";
  EXPECT_EQ(Complete(dir_ + "/b", &result), 1);
  EXPECT_EQ(result, dir_ + "/beta");
  EXPECT_EQ(Complete(dir_ + "/A", &result), 1) << "names match case-sensitively";
  EXPECT_EQ(result, dir_ + "/Alps");
  EXPECT_EQ(Complete(dir_ + "/al", &result, &out), 3);
  EXPECT_EQ(result, dir_ + "/al");
  EXPECT_EQ(Complete(dir_ + "/", &result), 5) << "an empty rest matches every entry but . and ..";
  EXPECT_EQ(result, dir_ + "/");
}

TEST_F(FileNameTest, CaseVariantsAreSpelledFromTheSortedNames) {
  // Whatever order the directory keeps, the names are sorted first, so the
  // last one to shorten the prefix is the same on every file system.
  Touch("Abc1");
  Touch("abc2");
  Touch("ABc3");
  std::string result;
  EXPECT_EQ(Complete(dir_ + "/", &result), 3);
  EXPECT_EQ(result, dir_ + "/Abc") << "sorted: ABc3 Abc1 abc2; Abc1 shortened it last";
}

TEST_F(FileNameTest, NothingIsCompletedOutsideItsBounds) {
  Touch("alpha");
  std::string result;
  EXPECT_EQ(Complete("alpha", &result), 0) << "a name without a slash";
  EXPECT_EQ(result, "unchanged");
  EXPECT_EQ(Complete(dir_ + "/zz", &result), 0) << "no match";
  EXPECT_EQ(Complete(dir_ + "/missing/a", &result), 0) << "a directory that cannot be read";
  EXPECT_EQ(Complete(dir_ + "/" + std::string(5000, 'a'), &result), 0) << "a 5,000-character name";
  EXPECT_EQ(result, "unchanged");
  // A name of 260 characters whose completion would be longer.
  std::string deep = dir_;
  while (deep.size() < COMPLETION_NAME_MAX - 20) {
    deep += "/" + std::string(15, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  FILE *f = fopen((deep + "/" + std::string(40, 'f')).c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(Complete(deep + "/f", &result), 0) << "the completed name would exceed 260 characters";
  EXPECT_EQ(result, "unchanged");
  // A result buffer smaller than the completed name.
  char small[8] = "keep";
  EXPECT_EQ(complete_file_name((dir_ + "/al").c_str(), small, sizeof small), 0);
  EXPECT_STREQ(small, "keep");
  EXPECT_EQ(complete_file_name(nullptr, small, sizeof small), 0);
}

}  // namespace
