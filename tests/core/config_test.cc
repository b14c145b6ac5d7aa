/*
 * Checks how the fsmrc settings file is found, parsed and kept as one record: which directory
 * wins, which lines are accepted, and what is printed for a bad one. HOME points at a temporary
 * directory, so the files written there are met first. fsm_read_rcfile reads once and then hands
 * back the same record, so forget_config must come between two set-ups in one test. The last test
 * feeds read_rc_stream from memory and owns its record itself.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/internal/rc_reader.h"
#include "tests/core/test_support.h"
#include "tests/core/text_test_util.h"

namespace {

namespace fs = std::filesystem;
using text_test::warnings_seen;

// Saves an environment variable and puts it back.
class SavedVariable {
 public:
  // Whether the variable exists is noted apart from its value: getenv gives null for unset but not
  // for set and empty, and the destructor must bring back either state.
  explicit SavedVariable(const char *name) : name_(name) {
    const char *value = getenv(name);
    set_ = value != nullptr;
    if (set_) value_ = value;
  }
  ~SavedVariable() {
    if (set_)
      setenv(name_, value_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // A bare pointer, so the name must outlive the object; the fixture passes string literals.
  const char *name_;
  bool set_ = false;
  std::string value_;
};

// HOME points at a fresh directory; FSMHOME is unset; the record is made
// afresh by every test.
class ConfigTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "config_test_XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer, so pattern holds the real path
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    setenv("HOME", home_.c_str(), 1);
    unsetenv("FSMHOME");
    vantle::forget_config();
  }
  void TearDown() override {
    vantle::forget_config();
    fs::remove_all(home_);
    TextTest::TearDown();
  }

  // The temporary stream closes at the end of its statement, so the text is flushed before a read
  // follows. Opening truncates: a second Write to one path replaces the file.
  void Write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }


  // Built before SetUp changes the environment and destroyed after TearDown, so the saved values
  // outlast the test's changes.
  SavedVariable home_variable_{"HOME"};
  SavedVariable fsmhome_variable_{"FSMHOME"};
  std::string home_;
};

TEST_F(ConfigTest, RcBoolean) {
  struct Case {
    const char *value;
    int expected;
  };
  // The beginning of the word decides, in either case: "onward" starts with "on" and gives 1,
  // "falsehood" gives 0. A lone "o" is too short, and the blank in " on" is not skipped.
  const Case cases[] = {{"on", 1},  {"ON", 1},    {"onward", 1},    {"true", 1},  {"True", 1},
                        {"off", 0}, {"OFF", 0},   {"false", 0},     {"FALSE", 0}, {"falsehood", 0},
                        {"o", -1},  {"yes", -1},  {"", -1},         {" on", -1},  {"1", -1}};
  for (const Case &c : cases) {
    std::string printed = CapturedStdout([&] { EXPECT_EQ(rc_boolean(c.value, "rc", 3), c.expected) << c.value; });
    if (c.expected != -1)
      EXPECT_EQ(printed, "");
    else
      EXPECT_EQ(printed, std::string("\"rc\", line 3: Invalid Boolean keyword '") + c.value +
                             "': must be one of 'on', 'off', 'true' or 'false'\n");
  }
}

TEST_F(ConfigTest, DefaultsWithoutAFile) {
  // A machine-wide file would be read as the last resort and hide the defaults.
  if (fs::exists("/usr/local/lib/fsmrc")) GTEST_SKIP() << "a machine-wide fsmrc exists";
  CONFIG *config = fsm_read_rcfile();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->read, 1);
  EXPECT_STREQ(config->copyright_owner, "Quorvane");
  EXPECT_STREQ(config->home_directory, home_.c_str());
  EXPECT_EQ(config->completion, 0);
  set_copyright_owner("Someone Else");
  EXPECT_STREQ(fsm_read_rcfile()->copyright_owner, "Someone Else");
}

TEST_F(ConfigTest, ReadsTheHomeFile) {
  const std::string path = home_ + "/.fsmrc";
  // 11 + 600 + 14 = 625 characters, over the limit of 511. The tail must be dropped with the rest
  // of the line, or it would bring another message or another owner.
  const std::string overlong = "copyright: " + std::string(600, 'x') + "copyright: Cut";
  Write(path,
        "# a comment: copyright: Commented\n"
        "copyright: Example Owner\n"
        "\n"
        "  completion = on\n"
        "bad line\n"
        "completion maybe\n"
        "colour: blue\n" +
            overlong +
            "\n"
            "completion: perhaps\n");
  const std::string printed = CapturedStdout([] { fsm_read_rcfile(); });
  EXPECT_EQ(printed, "\"" + path + "\", line 5: syntax error at : bad line\n" + "\"" + path +
                         "\", line 6: syntax error at : completion maybe\n" + "\"" + path +
                         "\", line 8: line too long (max is 511 chars), skipped\n" + "\"" + path +
                         "\", line 9: Invalid Boolean keyword 'perhaps': must be one of 'on', 'off', 'true' or "
                         "'false'\n");
  CONFIG *config = fsm_read_rcfile();
  EXPECT_STREQ(config->copyright_owner, "Example Owner");
  EXPECT_EQ(config->completion, 1);
  // Read once: a changed file is not read again.
  Write(path, "copyright: Later\n");
  EXPECT_STREQ(fsm_read_rcfile()->copyright_owner, "Example Owner");
}

TEST_F(ConfigTest, FallsBackToFsmhome) {
  Write(home_ + "/fsmhome/lib/fsmrc", "copyright=From FSMHOME\ncompletion:true\n");
  setenv("FSMHOME", (home_ + "/fsmhome").c_str(), 1);
  unsetenv("HOME");
  CONFIG *config = fsm_read_rcfile();
  EXPECT_STREQ(config->home_directory, "");
  EXPECT_STREQ(config->copyright_owner, "From FSMHOME");
  EXPECT_EQ(config->completion, 1);
  // An overlong home directory is reported and passed over.
  vantle::forget_config();
  setenv("HOME", (home_ + "/" + std::string(600, 'h')).c_str(), 1);
  EXPECT_STREQ(fsm_read_rcfile()->copyright_owner, "From FSMHOME");
  // The path tried is HOME plus "/.fsmrc", the last 7 characters: for a home_ of 23 characters, 23
  // + 1 + 600 + 7 = 631.
  const int length = static_cast<int>(home_.size() + 1 + 600 + 2 + 5);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"fsm_read_rcfile: Filename too long (" + std::to_string(length) +
                                                    " chars, max is 512)"});
}

// The first file that opens is read: the home directory's, FSMHOME's, the
// library directory's (also when FSMHOME is set but holds none).
TEST_F(ConfigTest, TheHomeFileThenFsmhomeThenTheLibraryDirectory) {
  struct Case {
    const char *name;
    bool home_file, fsmhome_set, fsmhome_file, library_file;
    const char *owner;
  };
  const Case cases[] = {
      {"all three", true, true, true, true, "From HOME"},
      {"FSMHOME and the library", false, true, true, true, "From FSMHOME"},
      {"FSMHOME set without a file", false, true, false, true, "From the library"},
      {"FSMHOME unset", false, false, false, true, "From the library"},
      {"none", false, true, false, false, "Quorvane"},
  };
  const std::string library = home_ + "/library/fsmrc";
  const char *previous = vantle::set_library_rc_path(library.c_str());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The library file lies under home_ too, so one removal clears all three places before the
    // next case.
    fs::remove_all(home_);
    fs::create_directories(home_);
    if (c.home_file) Write(home_ + "/.fsmrc", "copyright: From HOME\n");
    if (c.fsmhome_file) Write(home_ + "/fsmhome/lib/fsmrc", "copyright: From FSMHOME\n");
    if (c.library_file) Write(library, "copyright: From the library\n");
    if (c.fsmhome_set) setenv("FSMHOME", (home_ + "/fsmhome").c_str(), 1);
    else unsetenv("FSMHOME");
    vantle::forget_config();
    EXPECT_STREQ(fsm_read_rcfile()->copyright_owner, c.owner);
  }
  // The loop uses EXPECT, not ASSERT, so a failed case still reaches this line and the path is put
  // back.
  vantle::set_library_rc_path(previous);
}

TEST_F(ConfigTest, LinesCutByZeroBytesAndTheLimit) {
  CONFIG config = {0, nullptr, nullptr, 0};
  // A line of 511 characters is whole; one more is too long.
  const std::string longest = "copyright: " + std::string(500, 'y');
  ASSERT_EQ(longest.size(), 511u);
  // The explicit length of 17 keeps the zero byte and what follows it; a plain literal would end
  // after "co".
  const std::string text = longest + "\n" + longest + "z\ncompletion: on\n" + std::string("co\0mpletion: off\n", 17);
  FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  ASSERT_NE(file, nullptr);
  const std::string printed = CapturedStdout([&] { vantle::read_rc_stream(file, "mem", &config); });
  fclose(file);
  EXPECT_EQ(printed, "\"mem\", line 2: line too long (max is 511 chars), skipped\n"
                     "\"mem\", line 4: syntax error at : co\n");
  EXPECT_EQ(std::string(config.copyright_owner), std::string(500, 'y'));
  EXPECT_EQ(config.completion, 1);
  // The record is a local one, so the owner string the reader stored in it is freed here.
  vantle_free(config.copyright_owner);
}

}  // namespace
