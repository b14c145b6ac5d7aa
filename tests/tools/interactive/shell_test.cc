// kelvo's start-up helpers that the transcripts cannot see whole: the
// dependency file's name and the banner's parts.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "core/context.h"
#include "core/memory.h"
#include "lib/program/banner.h"
#include "tools/interactive/shell.h"

namespace {

// Checks that the name is built from the script's base name alone, without its directory and last
// extension, and at any length tried: the 3000-letter base gives a result of 3010 characters.
TEST(KelvoShell, DependencyFileNamesKeepTheWholeBaseName) {
  std::string long_base(3000, 'b');
  std::string long_path("dir/");
  long_path += long_base;
  long_path += ".script";
  std::string long_expected(".deps/");
  long_expected += long_base;
  long_expected += ".Plo";
  struct Case {
    std::string script, expected;
  };
  // Only the last dot of the base name counts: "a.b.c" keeps "a.b", and the dot in the directory
  // "b.c" leaves "noext" whole.
  for (const Case &c : {Case{"dir/x.script", ".deps/x.Plo"}, Case{"x.script", ".deps/x.Plo"},
                        Case{"/a/b.c/noext", ".deps/noext.Plo"}, Case{"a.b.c", ".deps/a.b.Plo"},
                        Case{long_path, long_expected}}) {
    SCOPED_TRACE(c.script.substr(0, 40));
    // The caller owns the returned name, so it is compared as a copy and then released with
    // vantle_free.
    char *name = iy_dependency_file_name(c.script.c_str());
    EXPECT_EQ(std::string(name), c.expected);
    vantle_free(name);
  }
  EXPECT_EQ(iy_dependency_file_name(nullptr), nullptr);
}

TEST(KelvoShell, CopyrightSignFollowsTheEncodingsAndTheYearIsLocal) {
  // The encodings live in the global context, so they are saved here and put back once the signs
  // are checked.
  const int32_t in = fsm_context.in_encoding, out = fsm_context.out_encoding;
  set_encodings({.in = CHAR_ENC_ISO_8859_1, .out = CHAR_ENC_ISO_8859_1}, &fsm_context);
  EXPECT_STREQ(copyright_sign(), "\xA9");
  set_encodings({.out = CHAR_ENC_UTF_8}, &fsm_context);
  EXPECT_STREQ(copyright_sign(), "\xC2\xA9");
  // UTF-8 on the input side alone is enough for the two-byte sign, even with Latin-1 output.
  set_encodings({.in = CHAR_ENC_UTF_8, .out = CHAR_ENC_ISO_8859_1}, &fsm_context);
  EXPECT_STREQ(copyright_sign(), "\xC2\xA9");
  set_encodings({.in = in, .out = out}, &fsm_context);
  time_t now = time(nullptr);
  struct tm parts;
  localtime_r(&now, &parts);
  // tm_year counts from 1900, so 125 stands for 2025.
  EXPECT_EQ(std::string(copyright_year()), std::to_string(parts.tm_year + 1900));
  EXPECT_EQ(strlen(copyright_year()), 4u);
}

}  // namespace
