/*
 * Checks how a file name is looked up along the include path and how the files opened end up in a
 * dependency file for make. Once fsm_settings.record_files is set, fopen_in_include_path enters
 * the name it opened in io_reads or io_writes, depending on the mode; record_file_io enters a name
 * directly, and write_dependency_file turns the two sets into one rule. The path, the sets, TMPDIR
 * and the working directory belong to the whole process, so the fixture sets them up and puts them
 * back around each test. Expected texts depend on the order of the sets, which SetOrder computes
 * again.
 */
#include "formats/include_path.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "tests/core/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every test works in a fresh directory outside /tmp (files there are not
// recorded), with TMPDIR pointing elsewhere, and leaves the path and the
// sets empty.
class IncludePathTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    const char *tmpdir = getenv("TMPDIR");
    saved_tmpdir_ = tmpdir != nullptr ? tmpdir : "";
    // Kept apart from the value, because a TMPDIR that was set but empty must not come back as
    // unset, or the other way round.
    had_tmpdir_ = tmpdir != nullptr;
    setenv("TMPDIR", "/nonexistent-tmpdir", 1);
    // The first writable place not under /tmp: the working directory (a
    // checkout may itself lie under /tmp), HOME, /var/tmp or /dev/shm.
    std::vector<std::string> bases = {fs::current_path().string()};
    if (const char *home = getenv("HOME"); home != nullptr && *home == '/') bases.push_back(home);
    bases.push_back("/var/tmp");
    bases.push_back("/dev/shm");
    for (const std::string &base : bases) {
      // Case is ignored because names under /TMP count as temporary too. The slash in the first
      // test keeps a sibling such as /tmpfile usable.
      if (strncasecmp(base.c_str(), "/tmp/", 5) == 0 || strcasecmp(base.c_str(), "/tmp") == 0) continue;
      std::string pattern = base + "/include_path_test_XXXXXX";
      // mkdtemp fills in the X's in place, so on success the pattern is the directory's name. On
      // failure the next base is tried.
      if (mkdtemp(pattern.data()) != nullptr) {
        root_ = pattern;
        break;
      }
    }
    // TearDown runs even after a skip. root_ and old_cwd_ are both still empty then, which is why
    // it tests them before use.
    if (root_.empty()) GTEST_SKIP() << "no writable directory outside /tmp";
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    // The working directory lies inside the tree to be removed, so the test leaves it first.
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    if (!root_.empty()) fs::remove_all(root_);
    clear_include_path();
    free_file_io_sets();
    if (had_tmpdir_)
      setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    CoreTest::TearDown();
  }

  // Writes a file (and its directories) under the test's directory.
  std::string Make(const std::string &relative, const std::string &content) {
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // when the name is returned.
    std::ofstream(path) << content;
    return path.string();
  }

  static std::string Read(FILE *file) {
    std::string text;
    if (file == nullptr) return "<none>";
    for (int c; (c = fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    fclose(file);
    return text;
  }

  static std::string FileText(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The order of the sets: bucket (13 h + signed byte, modulo 101), then
  // byte order.
  static bool SetOrder(const std::string &a, const std::string &b) {
    auto bucket = [](const std::string &path) {
      uint32_t h = 0;
      // Bytes from 0x80 up count as negative and wrap modulo 2^32. For "ab" h is 13 * 97 + 98 =
      // 1359, bucket 46, while "a" is in bucket 97; so "ab" comes before "a", against byte order.
      for (char c : path) h = 13u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
      return h % 101;
    };
    return bucket(a) != bucket(b) ? bucket(a) < bucket(b) : a < b;
  }

  std::string root_;
  fs::path old_cwd_;
  std::string saved_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(IncludePathTest, SearchRules) {
  Make("one/a.txt", "one a");
  Make("one/sub/x.txt", "one sub x");
  Make("two/a.txt", "two a");
  Make("two/b.txt", "two b");
  Make("two/c.txt", "two c");
  Make("plain-file", "not a directory");
  // Directories are searched in the order they are added. The plain file stands in the middle, so
  // names found in "one" never reach it and names found only in "two" are cut off by it.
  fsm_add_include_path((root_ + "/one").c_str());
  fsm_add_include_path((root_ + "/plain-file").c_str());
  fsm_add_include_path((root_ + "/two").c_str());
  struct Case {
    const char *path, *mode, *expected;
  };
  const Case cases[] = {
      {"a.txt", "r", "one a"},          // the first directory that has it
      {"sub/x.txt", "r", "one sub x"},  // relative paths with directories too
      {"b.txt", "r", "<none>"},         // "plain-file/b.txt" fails otherwise than missing: the search ends
      {"./a.txt", "r", "<none>"},       // never searched
      {"../a.txt", "r", "<none>"},
      {"sub/x.txt", "w", "<none>"},     // not read: not searched (and "sub" is missing here)
      {"missing.txt", "r", "<none>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Read(fopen_in_include_path(c.path, c.mode)), c.expected) << c.path;
  const std::string absolute = root_ + "/two/b.txt";
  EXPECT_EQ(Read(fopen_in_include_path(absolute.c_str(), "r")), "two b");
  // An absolute name is tried as it stands: two/b.txt exists, but no search for it takes place.
  EXPECT_EQ(Read(fopen_in_include_path((root_ + "/b.txt").c_str(), "r")), "<none>");
  // A file of the working directory comes first.
  Make("a.txt", "here");
  EXPECT_EQ(Read(fopen_in_include_path("a.txt", "r")), "here");
}

TEST_F(IncludePathTest, LongJoinedNamesAreNotCut) {
  std::string deep = "deep";
  // A component of 200 characters stays below the usual limit of 255 for one name, while the whole
  // comes to 4 + 6 * 201 = 1210 characters, even without root_.
  for (int i = 0; i < 6; i++) deep += "/" + std::string(200, static_cast<char>('a' + i));
  Make(deep + "/f.txt", "deep file");
  const std::string directory = root_ + "/" + deep;
  ASSERT_GT(directory.size() + 6, 1023u);
  // What a name cut at 1023 characters would open instead.
  const std::string cut = (directory + "/f.txt").substr(0, 1023);
  // Make expects a name relative to root_, so the root and its slash are taken off.
  Make(cut.substr(root_.size() + 1), "wrong file");
  fsm_add_include_path(directory.c_str());
  fsm_settings.record_files = 1;
  EXPECT_EQ(Read(fopen_in_include_path("f.txt", "r")), "deep file");
  // The name actually opened is recorded, whole.
  ASSERT_NE(io_reads, nullptr);
  // The name is tried in the working directory first; that failed attempt must leave no entry.
  EXPECT_EQ(io_reads->entry_count, 1);
  // The second argument 0 records a written file, 1 a read one. Without a written file there is no
  // target, and no dependency file would appear.
  record_file_io((root_ + "/target").c_str(), 0);
  fclose(fopen((root_ + "/target").c_str(), "w"));
  write_dependency_file((root_ + "/deps").c_str());
  EXPECT_EQ(FileText(root_ + "/deps"), root_ + "/target : \\\n" + directory + "/f.txt\n");
}

TEST_F(IncludePathTest, RecordsAndTheDependencyFile) {
  const std::string written = Make("out dir/result #1$.fst", "w");
  const std::string read1 = Make("in/lexicon.lexc", "r1");
  const std::string read2 = Make("in/rules.regex", "r2");
  const std::string gone = Make("in/deleted.txt", "r3");
  fsm_settings.record_files = 1;
  fclose(fopen_in_include_path(written.c_str(), "w"));
  // read1 is opened twice to show that a set keeps a name once: four opens, three entries.
  for (const std::string &path : {read1, read2, read1, gone}) fclose(fopen_in_include_path(path.c_str(), "r"));
  ASSERT_NE(io_reads, nullptr);
  EXPECT_EQ(io_reads->entry_count, 3);  // read1 once
  EXPECT_EQ(io_writes->entry_count, 1);
  // Deleted only after it was recorded. It still counts in the set, but the dependency file leaves
  // out a read file that no longer exists.
  fs::remove(gone);
  const std::string first = SetOrder(read1, read2) ? read1 : read2;
  const std::string second = SetOrder(read1, read2) ? read2 : read1;
  // The quoting make needs: a backslash before a blank or "#", and a doubled "$".
  auto escaped = [](const std::string &path) {
    std::string out;
    for (char c : path) {
      if (c == ' ' || c == '#') out += '\\';
      if (c == '$') out += '$';
      out += c;
    }
    return out;
  };
  const std::string deps = root_ + "/deps.Plo";
  write_dependency_file(deps.c_str());
  EXPECT_EQ(FileText(deps), escaped(written) + " : \\\n" + first + " \\\n" + second + "\n");
  // A literal check of the quoted name, so the result doesn't rest on the lambda above alone.
  EXPECT_NE(FileText(deps).find("out\\ dir/result\\ \\#1$$.fst"), std::string::npos);
  // Nothing written: no file.
  free_file_io_sets();
  // The earlier dependency file has to go first, or its presence would hide that nothing new was
  // written.
  fs::remove(deps);
  record_file_io(read1.c_str(), 1);
  write_dependency_file(deps.c_str());
  EXPECT_FALSE(fs::exists(deps));
}

TEST_F(IncludePathTest, TemporaryFilesAreNotRecorded) {
  struct Case {
    const char *tmpdir;  // null: unset
    const char *path;
    bool recorded;
  };
  const Case cases[] = {
      {nullptr, "/tmp/x.fst", false},
      {nullptr, "/TMP/x.fst", false},
      {nullptr, "/Tmp/sub/x.fst", false},
      {nullptr, "/tmpfile", true},
      {nullptr, "C:\\Temp\\x.fst", true},  // a Windows temporary directory is not ours
      {"/work/t", "/work/t/x.fst", false},
      {"/work/t/", "/work/t/x.fst", false},
      {"/work/t", "/work/tools/x.fst", true},  // a sibling with the same first letters
      {"/work/t", "/work/t", true},
      {"", "/work/x.fst", true},               // empty: unset
      {"relative", "relative/x.fst", true},    // only absolute paths are temporary
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    if (c.tmpdir != nullptr)
      setenv("TMPDIR", c.tmpdir, 1);
    else
      unsetenv("TMPDIR");
    // Starts the case with empty sets, so a count of 1 can only come from this case's name. The
    // names need not exist, as nothing is opened here.
    free_file_io_sets();
    record_file_io(c.path, 0);
    // io_writes may still be null when nothing was recorded, so it is tested before its count.
    EXPECT_EQ(io_writes != nullptr && io_writes->entry_count == 1, c.recorded);
  }
}

TEST_F(IncludePathTest, NamelessTemporariesLiveInTheUsersTemporaryDirectory) {
  const std::string tmpdir = root_ + "/tmp";
  fs::create_directory(tmpdir);
  setenv("TMPDIR", tmpdir.c_str(), 1);
  FILE *file = nameless_temp_file("probe_");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(fs::is_empty(tmpdir));  // no name once open
  // On Linux this link still shows the path the file was opened under, with a note added once the
  // name is gone; hence only the start is compared. Where there is no /proc the check is left out.
  const fs::path descriptor = "/proc/self/fd/" + std::to_string(fileno(file));
  if (fs::exists(descriptor)) {
    const std::string target = fs::read_symlink(descriptor).string();
    EXPECT_EQ(target.rfind(tmpdir + "/probe_", 0), 0u) << target;
  }
  fputs("written", file);
  // A stream needs a repositioning call between writing and reading, and the reading has to start
  // at the first byte.
  rewind(file);
  EXPECT_EQ(Read(file), "written");
  setenv("TMPDIR", (root_ + "/missing").c_str(), 1);
  EXPECT_EQ(nameless_temp_file("probe_"), nullptr);  // no other directory is tried
}

TEST_F(IncludePathTest, DependencyFileNames) {
  struct Case {
    const char *script, *expected;
  };
  // Only the last component of the script's name is kept, so scripts of the same name in different
  // directories share one dependency file name.
  for (const Case &c : {Case{"build.script", ".deps/build.script.Plo"},
                        Case{"scripts/nl/build.script", ".deps/build.script.Plo"},
                        Case{"/abs/x", ".deps/x.Plo"}}) {
    char *name = dependency_file_name(c.script);
    EXPECT_STREQ(name, c.expected);
    // The name is allocated for the caller, who releases it with vantle_free.
    vantle_free(name);
  }
  EXPECT_EQ(dependency_file_name(nullptr), nullptr);
}

}  // namespace
