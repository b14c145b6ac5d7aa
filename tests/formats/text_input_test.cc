/*
 * Checks how text gets into the program: cutting a stream into lines, telling binary bytes from
 * text, finding a file's encoding, expanding file names, and reading answers or lines at a prompt.
 * Test bytes travel through StreamOf, a file in the fixture's directory or StdinFrom, depending on
 * whether the function under test takes a stream, a path or standard input. The input encoding in
 * fsm_context, the slots of io_hooks, the verbose setting and the prompt reader's state outlive a
 * call, so tests set them before use and put replaced hooks back. The saved and detected encodings
 * that opening a file yields must be handed to its closing call, innermost file first.
 */
#include "formats/text_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "tests/core/text_test_util.h"
#include "tests/formats/temp_dir.h"

namespace {

using text_test::errors_seen;
using text_test::warnings_seen;

// A temporary stream holding exactly the bytes given.
FILE *StreamOf(const std::string &bytes) {
  // The caller owns the stream and must fclose it, which also deletes the unnamed file behind it.
  FILE *stream = tmpfile();
  // Written by count, so NUL bytes inside the string reach the file too.
  fwrite(bytes.data(), 1, bytes.size(), stream);
  // Besides going back to the first byte, a reposition is required by the C library between
  // writing and reading the same stream; it also flushes the bytes to the descriptor, which
  // StdinFrom relies on.
  rewind(stream);
  return stream;
}

// A file in a fresh directory, removed with it.
class TextFileTest : public text_test::TextTest {
 protected:
  // The setting is changed after the base set-up, so it holds whatever the base does.
  void SetUp() override {
    TextTest::SetUp();
    fsm_settings.quit_on_fail = 0;
  }
  std::string Write(const std::string &name, const std::string &bytes) { return temp_.Write(name, bytes); }
  TempDir temp_{"text_input_test"};
  // Bound to a string inside temp_, so temp_ has to stay declared above it: members are
  // initialised in order of declaration.
  const std::string &dir_ = temp_.path();
};

// One result of get_text_line; in the tables below, status 0 marks a line that was taken whole and
// the TEXT_ codes mark the rest.
struct Line {
  int status;
  std::string bytes;  // what the buffer holds up to its terminator (NULs kept)
};

// Reads every line of the bytes with a buffer of the given size.
std::vector<Line> ReadLines(const std::string &bytes, int size) {
  // Because 'Z' marks bytes that were not written, the input itself must not contain a capital Z,
  // or the stored text would seem to end there.
  FILE *stream = StreamOf(bytes);
  std::vector<Line> lines;
  // The eight bytes past the size given to the reader keep their 'Z' as long as the reader stays
  // within its limit, so the scan below stops even after a full buffer.
  std::vector<char> buffer(static_cast<size_t>(size) + 8, 'Z');
  // The bound keeps a reader that never reports the end of the file from looping forever; the line
  // count then fails to match in the caller.
  for (int guard = 0; guard < 20; guard++) {
    int status = get_text_line(buffer.data(), size, stream);
    if (status == TEXT_END_OF_FILE) break;
    // The stored text with embedded NULs: up to the last NUL before the
    // first byte the reader did not write.
    size_t end = 0;
    while (end < buffer.size() && buffer[end] != 'Z') end++;
    while (end > 0 && buffer[end - 1] != '\0') end--;
    // Here end is one past the terminator. For "abcdef" and size 4 the buffer holds a, b, c, NUL
    // and then 'Z's, so end is 4 and the text is the 3 bytes "abc".
    std::string text(buffer.data(), end > 0 ? end - 1 : 0);
    lines.push_back({status, text});
    // Marks the whole buffer as unwritten again; otherwise a short line would be followed by
    // leftovers of a longer one and read as part of it.
    std::fill(buffer.begin(), buffer.end(), 'Z');
    if (status == TEXT_BINARY) break;
  }
  fclose(stream);
  return lines;
}

// Besides line ends and NULs, the table fixes that trailing blanks, tabs and form feeds are
// dropped, and that a piece cut for length is followed by its remainder as the next line.
TEST_F(TextFileTest, LinesEndAtLfCrOrCrLfAndKeepTwoNuls) {
  struct Case {
    std::string bytes;
    int size;
    std::vector<Line> lines;
  };
  // Size includes the terminator: with size 4, "abcdef" gives "abc" as too long and then "def",
  // while "abc" fits exactly and is not reported. A third NUL makes the line binary, with the text
  // before it kept. Strings holding NULs are built with an explicit length, since a plain literal
  // would be cut at the first one. The bytes 0x8d and 0x8a are CR and LF with the top bit set and
  // must not end a line.
  const std::vector<Case> cases = {
      {"a\r\nb", 80, {{0, "a"}, {0, "b"}}},
      {"a\rb\n", 80, {{0, "a"}, {0, "b"}}},
      {"a\n\nc\n", 80, {{0, "a"}, {0, ""}, {0, "c"}}},
      {"\r", 80, {{0, ""}}},
      {"", 80, {}},
      {"ab \t\n", 80, {{0, "ab"}}},
      {std::string("x\0y\0z\n", 6), 80, {{0, std::string("x\0y\0z", 5)}}},
      {std::string("x\0y\0z\0w\n", 8), 80, {{TEXT_BINARY, std::string("x\0y\0z", 5)}}},
      {"abcdef\n", 4, {{TEXT_LINE_TOO_LONG, "abc"}, {0, "def"}}},
      {"abc\n", 4, {{0, "abc"}}},
      {std::string("\0\0a\n", 4), 3, {{TEXT_LINE_TOO_LONG, std::string("\0\0", 2)}, {0, "a"}}},
      // Lines longer than the eight bytes that are looked at together.
      {"abcdefghijklmnopq\rrstuvwxyz0123456789 \t\n", 80, {{0, "abcdefghijklmnopq"}, {0, "rstuvwxyz0123456789"}}},
      {"abcdefghijklmnopqrstu\n", 12, {{TEXT_LINE_TOO_LONG, "abcdefghijk"}, {0, "lmnopqrstu"}}},
      {std::string("abcdefghi\0jklmnopqrs\r\n", 22), 80, {{0, std::string("abcdefghi\0jklmnopqrs", 20)}}},
      {"\xc3\xa9t\xc3\xa9\x8d\x8a\x01\x08\x0bx\x0c\n", 80, {{0, "\xc3\xa9t\xc3\xa9\x8d\x8a\x01\x08\x0bx"}}},
  };
  for (const Case &c : cases) {
    std::vector<Line> lines = ReadLines(c.bytes, c.size);
    ASSERT_EQ(lines.size(), c.lines.size()) << "input of " << c.bytes.size() << " bytes";
    for (size_t i = 0; i < lines.size(); i++) {
      EXPECT_EQ(lines[i].status, c.lines[i].status) << i;
      EXPECT_EQ(lines[i].bytes, c.lines[i].bytes) << i;
    }
  }
}

// The CR LF after "one" counts as an end, so only "two" is reported. The overlong message gives
// the buffer size, 4, although the piece returned holds 3 characters.
TEST_F(TextFileTest, VerboseReportsAnUnterminatedLastLineAndAnOverlongLine) {
  fsm_settings.verbose = 1;
  testing::internal::CaptureStderr();
  ReadLines("one\r\ntwo", 80);
  ReadLines("abcdef\n", 4);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Last line is not terminated.\n4 characters without an end-of-line\n");
  fsm_settings.verbose = 0;
  testing::internal::CaptureStderr();
  ReadLines("one\r\ntwo", 80);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The stream has a full line in it, so the end of file can only come from the missing hook.
TEST_F(TextFileTest, AnEmptyByteSlotReadsAsEndOfFile) {
  IO_HOOKS saved = io_hooks;
  io_hooks.fgetc_hook = nullptr;
  FILE *stream = StreamOf("abc\n");
  char line[16];
  EXPECT_EQ(get_text_line(line, sizeof line, stream), TEXT_END_OF_FILE);
  fclose(stream);
  // The hooks are global, so leaving the null slot in place would make later tests read nothing.
  io_hooks = saved;
}

// Three NULs within the first 99 bytes make a file binary, unless it starts with one of the
// byte-order marks in the table, whose encodings may be full of NULs.
TEST_F(TextFileTest, BinaryTestLooksAtTheFirst99BytesAndKeepsThePosition) {
  struct Case {
    std::string bytes;
    int binary;
  };
  // The two long rows pin the limit: after 96 letters the third NUL is byte 99 and counts, after
  // 97 it is byte 100 and does not.
  const std::vector<Case> cases = {
      {"plain text\n", 0},
      {std::string("ab\0\0c", 5), 0},
      {std::string("a\0b\0c\0", 6), 1},
      {std::string("\xFF\xFE\0\0\0\0", 6), 0},
      {std::string("\xFE\xFF\0a\0b\0c", 8), 0},
      {std::string("\xEF\xBB\xBF\0\0\0", 6), 0},
      {std::string("\0\0\xFE\xFF\0\0\0", 7), 0},
      {std::string(96, 'a') + std::string("\0\0\0", 3), 1},  // the third NUL is byte 99
      {std::string(97, 'a') + std::string("\0\0\0", 3), 0},
      {"", 0},
  };
  for (const Case &c : cases) {
    FILE *stream = StreamOf(c.bytes);
    // Starting from byte 2 shows that the test goes back to the beginning by itself: "a\0b\0c\0"
    // has only two NULs from there on, yet it must be found binary.
    fseek(stream, 2, SEEK_SET);
    long before = ftell(stream);
    EXPECT_EQ(binary_file_p(stream), c.binary) << c.bytes.size();
    EXPECT_EQ(ftell(stream), before);
    fclose(stream);
  }
}

// A refusal comes with a warning only where there is something to name, such as the mark or the
// declaration; a lone first byte of a mark, as in "\xEFxyz", is refused silently.
TEST_F(TextFileTest, DetectionGivesStatusEncodingPositionAndWarning) {
  const std::string utf16 = "is not supported.\n    Use 'iconv' to convert the file to UTF-8.";
  const std::string latin1_line = "# -*- coding: latin1 -*-";
  struct Case {
    std::string bytes;
    int status;
    int encoding;
    long position;
    std::string warning;  // "" for none
  };
  // In the encoding column 0 means none found, 1 goes with the latin1 and ISO-8859 declarations
  // and 2 with UTF-8. The position is just past a complete mark (3, 2 or 4 bytes) and otherwise 0,
  // so a declaration line is still there to be read. FF FE 00 00 also begins with the two-byte
  // UTF-16 mark, so the longer mark has to win. A declaration needs a leading # or ! and both -*-
  // markers.
  const std::vector<Case> cases = {
      {"", TEXT_END_OF_FILE, 0, 0, ""},
      {"plain\n", 0, 0, 0, ""},
      {"\xEF\xBB\xBFplain\n", 0, 2, 3, ""},
      {"\xEF\xBB\xBF# -*- coding: utf-8 -*-\n", 0, 2, 3, ""},
      {"\xEF\xBB\xBF" + latin1_line + "\n", TEXT_REFUSED, 2, 3,
       "The declaration\n\t\t      " + latin1_line + "\n\t\t      comes after a UTF_8 byte order mark in the beginning of the line."},
      {latin1_line + "\n", 0, 1, 0, ""},
      {"! -*- coding:   ISO-8859/1 -*-\n", 0, 1, 0, ""},
      {"#!/bin/x -*- coding: UTF8 -*-\n", 0, 2, 0, ""},
      {"-*- coding: latin1 -*-\n", 0, 0, 0, ""},
      {"# coding: latin1\n", 0, 0, 0, ""},
      {"# coding: latin1 -*-\n", 0, 0, 0, ""},
      {"# -*- coding: ebcdic-37 -*-\n", TEXT_REFUSED, 0, 0, "Unknown character encoding: ebcdic-37."},
      {"\xEFxyz\n", TEXT_REFUSED, 0, 0, ""},
      {"\xFE\xFF\0a\n", TEXT_REFUSED, 0, 2, "Big Endian UTF-16 " + utf16},
      {"\xFEz\n", TEXT_REFUSED, 0, 0, ""},
      {std::string("\xFF\xFE\0\0\n", 5), TEXT_REFUSED, 0, 4, "Little Endian UTF-32 " + utf16},
      {std::string("\xFF\xFE" "a\0\n", 5), TEXT_REFUSED, 0, 2, "Little Endian UTF-16 " + utf16},
      {"\xFFz\n", TEXT_REFUSED, 0, 0, ""},
      {std::string("\0\0\xFE\xFF\n", 5), TEXT_REFUSED, 0, 4, "Big Endian UTF-32 " + utf16},
      {std::string("\0\0\n", 3), 0, 0, 0, ""},
      {std::string("\0a\n", 3), TEXT_BINARY, 0, 0, ""},
      {std::string("a\0\0\0\n", 5), TEXT_BINARY, 0, 0, ""},
      {latin1_line + std::string(600, 'x') + "\n", 0, 1, 0, ""},
  };
  for (const Case &c : cases) {
    warnings_seen.clear();
    FILE *stream = StreamOf(c.bytes);
    // A value that no row expects, so a path that forgets to set the encoding fails the
    // comparison.
    int encoding = -7;
    EXPECT_EQ(detect_text_encoding(&encoding, stream), c.status) << c.bytes;
    EXPECT_EQ(encoding, c.encoding) << c.bytes;
    EXPECT_EQ(ftell(stream), c.position) << c.bytes;
    if (c.warning.empty()) {
      // The message is evaluated only when the check fails, so index 0 is not touched on an empty
      // list.
      EXPECT_TRUE(warnings_seen.empty()) << c.bytes << ": " << warnings_seen[0];
    } else {
      ASSERT_EQ(warnings_seen.size(), 1u) << c.bytes;
      EXPECT_EQ(warnings_seen[0], c.warning);
    }
    fclose(stream);
  }
}

// The two files declare different encodings, so each opening and closing makes a visible change:
// UTF-8 to ISO-8859-1 to UTF-8, then back the same way. Closing out of order would restore the
// wrong one.
TEST_F(TextFileTest, OpeningSwitchesTheEncodingAndClosingRestoresItInReverseOrder) {
  SetEncoding(CHAR_ENC_UTF_8);
  std::string outer = Write("outer.txt", "# -*- coding: latin1 -*-\nouter\n");
  std::string inner = Write("inner.txt", "\xEF\xBB\xBFinner\n");
  int outer_saved, outer_detected, inner_saved, inner_detected;
  FILE *a = fopen_text_file(outer.c_str(), &outer_saved, &outer_detected);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(outer_saved, CHAR_ENC_UTF_8);
  EXPECT_EQ(outer_detected, CHAR_ENC_ISO_8859_1);
  FILE *b = fopen_text_file(inner.c_str(), &inner_saved, &inner_detected);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_UTF_8);
  char line[64];
  ASSERT_EQ(get_text_line(line, sizeof line, b), 0);
  EXPECT_STREQ(line, "inner");  // the byte-order mark was skipped
  fclose_text_file(b, inner.c_str(), inner_saved, inner_detected);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_ISO_8859_1);
  fclose_text_file(a, outer.c_str(), outer_saved, outer_detected);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_UTF_8);
  EXPECT_TRUE(errors_seen.empty());
}

// A FIFO gives its bytes to one reader once: the opener looks at its head
// and hands on every byte after a byte-order mark, the declaration line
// included, and a body longer than the pipe's buffer.
TEST_F(TextFileTest, AFifoIsOpenedWithItsEncodingAndReadWhole) {
  struct Case {
    std::string bytes;
    int encoding;
    std::string text;  // what the stream gives after opening
  };
  const std::string body = std::string(200000, 'x') + "\nlast\n";
  const Case cases[] = {
      {"# -*- coding: latin1 -*-\n" + body, CHAR_ENC_ISO_8859_1, "# -*- coding: latin1 -*-\n" + body},
      {"\xEF\xBB\xBF" "first\n" + body, CHAR_ENC_UTF_8, "first\n" + body},
      {"a\n", CHAR_ENC_ISO_8859_1, "a\n"},
  };
  // A writer whose reader has gone gets an error, not the signal.
  const sighandler_t pipe_action = signal(SIGPIPE, SIG_IGN);
  for (const Case &c : cases) {
    // Latin-1 is the starting point, so the third case, which declares nothing, shows that the
    // current encoding is kept.
    SetEncoding(CHAR_ENC_ISO_8859_1);
    const std::string path = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader, and the long body then waits for space, so
    // writing on the test's own thread would block before the opener was ever called.
    std::thread writer([&path, &c] {
      FILE *out = fopen(path.c_str(), "w");
      if (out == nullptr) return;
      fwrite(c.bytes.data(), 1, c.bytes.size(), out);
      fclose(out);
    });
    int saved, detected;
    FILE *file = fopen_text_file(path.c_str(), &saved, &detected);
    std::string text;
    if (file != nullptr) {
      EXPECT_EQ(fsm_context.in_encoding, c.encoding) << c.text.substr(0, 8);
      char block[4096];
      for (size_t got; (got = fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
      fclose_text_file(file, path.c_str(), saved, detected);
    } else {
      // A fatal assertion would return here and destroy a thread that is still joinable, which
      // ends the whole program; the failure is recorded and the writer is let go instead.
      ADD_FAILURE() << "not opened: " << c.text.substr(0, 8);
      // Lets the writer finish: its open returns, its bytes are taken.
      const int drain = open(path.c_str(), O_RDONLY | O_NONBLOCK);
      // Opening without blocking avoids waiting for a writer; blocking is then turned back on so
      // that read waits for bytes and gives 0 once the writer has closed.
      fcntl(drain, F_SETFL, 0);
      char block[4096];
      while (read(drain, block, sizeof block) > 0) {
      }
      close(drain);
    }
    writer.join();
    // Compared as a plain truth value, so a mismatch reports the two sizes and not bodies of
    // 200,000 bytes.
    EXPECT_TRUE(text == c.text) << c.text.substr(0, 8) << ": " << text.size() << " bytes of " << c.text.size();
    // The path is used again by the next case, and mkfifo fails if it still exists.
    unlink(path.c_str());
  }
  signal(SIGPIPE, pipe_action);
  EXPECT_TRUE(errors_seen.empty());
}

// Encoding changes and the opening are told on standard output, the file's date and the closing on
// standard error, so both are captured. Starting from UTF-8 makes the latin1 declaration a real
// change with something to restore.
TEST_F(TextFileTest, VerboseOpeningAndClosingSayWhatTheyDo) {
  SetEncoding(CHAR_ENC_UTF_8);
  fsm_settings.verbose = 1;
  std::string path = Write("v.txt", "# -*- coding: latin1 -*-\n");
  int saved, detected;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  FILE *file = fopen_text_file(path.c_str(), &saved, &detected);
  ASSERT_NE(file, nullptr);
  fclose_text_file(file, path.c_str(), saved, detected);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "Opening input file '" + path + "'\nInput encoding set to ISO-8859-1\n"
                 "Input encoding restored to UTF-8.\n");
  EXPECT_NE(err.find(" GMT\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Closing '" + path + "'\n"), std::string::npos) << err;
}

TEST_F(TextFileTest, RefusedFilesLeaveTheEncodingAlone) {
  SetEncoding(CHAR_ENC_UTF_8);
  struct Case {
    std::string name, bytes;
    std::vector<std::string> errors, warnings;
  };
  std::string missing = dir_ + "/missing.txt";
  std::string binary = dir_ + "/binary.bin";
  std::string nul_start = dir_ + "/nul.txt";
  std::string utf16 = dir_ + "/utf16.txt";
  // A specific error comes before the general one, and a missing file gives only the specific one.
  // Three NULs in binary.bin lead to a warning, whereas the single leading NUL of nul.txt leads to
  // an error of its own.
  const std::vector<Case> cases = {
      {"missing.txt", "", {"Input file '" + missing + "' cannot be opened."}, {}},
      {"binary.bin", std::string("a\0b\0c\0d", 7), {"fopen_text_file() failed."}, {"'" + binary + "' appears not to be a text file."}},
      {"nul.txt", std::string("\0abc\n", 5), {"'" + nul_start + "' appears to be a binary file.", "fopen_text_file() failed."}, {}},
      {"utf16.txt", std::string("\xFF\xFEx\0\n\0", 6), {"fopen_text_file() failed."},
       {"Little Endian UTF-16 is not supported.\n    Use 'iconv' to convert the file to UTF-8."}},
      {"latin.txt", "\xEF\xBB\xBF# -*- coding: latin-1 -*-\n", {"fopen_text_file() failed."}, {"The declaration\n\t\t      # -*- coding: latin-1 -*-\n\t\t      comes after a UTF_8 byte order mark in the beginning of the line."}},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    warnings_seen.clear();
    std::string path = dir_ + "/" + c.name;
    // The missing file must stay unwritten; every other case is created just before it is opened.
    if (c.name != "missing.txt") Write(c.name, c.bytes);
    int saved = -1, detected = -1;
    EXPECT_EQ(fopen_text_file(path.c_str(), &saved, &detected), nullptr) << c.name;
    EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_UTF_8) << c.name;
    EXPECT_EQ(errors_seen, c.errors) << c.name;
    EXPECT_EQ(warnings_seen, c.warnings) << c.name;
  }
}

// With a null stream the function works from the path alone. The encoding stays switched after the
// call until restore_input_encoding gets the same saved and detected values.
TEST_F(TextFileTest, MatchByPathOpensAndClosesTheFile) {
  SetEncoding(CHAR_ENC_ISO_8859_1);
  std::string path = Write("m.txt", "# -*- coding: utf-8 -*-\n");
  int detected, saved;
  EXPECT_EQ(match_input_encoding(&detected, &saved, nullptr, path.c_str(), 0), 0);
  EXPECT_EQ(saved, CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(detected, CHAR_ENC_UTF_8);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_UTF_8);
  restore_input_encoding(saved, detected, 0);
  EXPECT_EQ(fsm_context.in_encoding, CHAR_ENC_ISO_8859_1);
  // No declaration: detected is the saved encoding and nothing changes.
  std::string plain = Write("p.txt", "plain\n");
  EXPECT_EQ(match_input_encoding(&detected, &saved, nullptr, plain.c_str(), 0), 0);
  EXPECT_EQ(detected, CHAR_ENC_ISO_8859_1);
  std::string missing = dir_ + "/none.txt";
  EXPECT_EQ(match_input_encoding(&detected, &saved, nullptr, missing.c_str(), 0), TEXT_UNOPENABLE);
  // Exactly one warning also shows that the two successful calls before gave none.
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0], "'" + missing + "' cannot be opened.");
}

TEST_F(TextFileTest, FileDateIsEnglishAndUtc) {
  std::string path = Write("d.txt", "x\n");
  // The time is 97,445 seconds after the start of 2001: one day of 86,400 and 11,045 more, which
  // is 3 hours, 4 minutes and 5 seconds.
  struct utimbuf times = {978404645, 978404645};  // 2001-01-02 03:04:05 UTC
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  FILE *file = fopen(path.c_str(), "r");
  EXPECT_STREQ(file_date_string(file), "January 02, 2001 03:04:05 GMT");
  fclose(file);
  EXPECT_STREQ(file_date_string(nullptr), "");
  EXPECT_STREQ(file_date_string(stdin), "");
}

TEST_F(TextFileTest, ExpandFileNameHasNoLengthLimit) {
  std::string home = home_directory();
  // The emptiness test comes first because back() may not be called on an empty string; the slash
  // is added only if the home directory lacks one.
  std::string base = home.empty() || home.back() != '/' ? home + "/" : home;
  char buffer[4096];
  std::string cwd = getcwd(buffer, sizeof buffer);
  std::string long_name(700, 'n');
  struct Case {
    std::string name, expanded;
  };
  // Whatever follows the tilde up to the first slash is dropped, so "~user/a/b" lands in the same
  // home directory as "~/a/b". An empty name becomes the current directory with a closing slash,
  // and a name without a tilde comes back unchanged.
  const std::vector<Case> cases = {
      {"~/file.txt", base + "file.txt"},
      {"~", home},
      {"~user", home},
      {"~user/a/b", base + "a/b"},
      {"", cwd + (cwd.back() == '/' ? "" : "/")},
      {"plain/name", "plain/name"},
      {"~/" + long_name, base + long_name},
      {long_name, long_name},
  };
  for (const Case &c : cases) {
    char *expanded = expand_file_name(c.name.c_str());
    EXPECT_EQ(std::string(expanded), c.expanded) << c.name;
    // The expanded name belongs to the caller and goes back through the program's own release
    // function.
    vantle_free(expanded);
  }
  EXPECT_EQ(expand_file_name(nullptr), nullptr);
}

// Standard input replaced by the given bytes for the life of the object.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string &bytes) {
    fflush(stdin);
    // Keeps the real standard input open under another number, since the next dup2 closes
    // descriptor 0.
    saved_ = dup(0);
    FILE *stream = StreamOf(bytes);
    dup2(fileno(stream), 0);
    // Descriptor 0 still refers to the open file, so the bytes stay readable although the stream
    // and the file's name are gone.
    fclose(stream);
    // An earlier test may have left the end-of-file flag set, and input buffered from the old
    // descriptor must go; clearing and seeking to 0 make stdin start at the first of the new
    // bytes.
    clearerr(stdin);
    fseek(stdin, 0, SEEK_SET);
  }
  ~StdinFrom() {
    dup2(saved_, 0);
    close(saved_);
    // The replaced input may have been read to its end, and that flag would otherwise stick to the
    // real one.
    clearerr(stdin);
  }

 private:
  int saved_;
};

TEST_F(TextFileTest, AskYesNoTakesTheDefaultOnceAtTheEndOfInput) {
  struct Case {
    std::string input;
    int default_answer;
    int answer;
    int reminders;  // "Please answer" lines
  };
  // Only the first letter decides, in either case. An empty line takes the default without a
  // reminder, and so does the end of input: "x\nz\n" with default 'y' earns two reminders and then
  // answers 1.
  const std::vector<Case> cases = {
      {"y\n", 'n', 1, 0},         {"Yes please\n", 'n', 1, 0}, {"n\n", 'y', 0, 0},
      {"N\n", 'y', 0, 0},         {"\n", 'y', 1, 0},           {"\n", 'Y', 1, 0},
      {"\n", 'n', 0, 0},          {"maybe\ny\n", 'n', 1, 1},   {"", 'y', 1, 0},
      {"", 'n', 0, 0},            {"x\nz\n", 'y', 1, 2},       {"q", 'n', 0, 1},
  };
  for (const Case &c : cases) {
    StdinFrom input(c.input);
    testing::internal::CaptureStdout();
    int answer = ask_yes_no("Go on?", c.default_answer);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, c.answer) << c.input;
    std::string prompt = std::string("Go on? (y/n) [") + static_cast<char>(c.default_answer) + "]: ";
    // Searching backwards from position 0 can match only there, so this asks whether the output
    // begins with the prompt.
    EXPECT_EQ(out.rfind(prompt, 0), 0u) << out;
    size_t reminders = 0;
    for (size_t at = out.find("Please answer 'y' or 'n'.\n"); at != std::string::npos;
         at = out.find("Please answer 'y' or 'n'.\n", at + 1))
      reminders++;
    EXPECT_EQ(reminders, static_cast<size_t>(c.reminders)) << c.input;
  }
  // No input slot at all.
  IO_HOOKS saved = io_hooks;
  io_hooks.getchar_hook = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ask_yes_no("Go on?", 'y'), 1);
  EXPECT_EQ(ask_yes_no("Go on?", 'n'), 0);
  testing::internal::GetCapturedStdout();
  io_hooks = saved;
}

TEST_F(TextFileTest, PromptReaderSkipsEmptyScriptLinesAndEchoesThem) {
  // The reader keeps state between calls, so each of these tests starts by clearing what an
  // earlier one left.
  reset_prompt_reader();
  std::string path = Write("script", "first line\n\nsecond\n");
  FILE *script = fopen(path.c_str(), "r");
  testing::internal::CaptureStdout();
  const char *line = prompt_and_read_line(script, "p>", 0);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "first line");
  line = prompt_and_read_line(script, "p>", 0);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "second");
  EXPECT_EQ(prompt_and_read_line(script, "p>", 0), nullptr);
  // For a script the prompt "p>" is not shown, and the skipped empty line leaves no echo.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ">>> SCRIPT: first line\n>>> SCRIPT: second\n");
  fclose(script);
}

TEST_F(TextFileTest, PromptReaderReturnsEachPieceOfAText) {
  reset_prompt_reader();
  IO_HOOKS saved = io_hooks;
  // A lambda can be stored in a plain function pointer only if it captures nothing, so the counter
  // is static; it is set to 0 separately because a static initialiser runs just once.
  static int calls;
  calls = 0;
  // One read delivers three lines at once and later reads deliver none, so "two" and "three" can
  // come only from what the reader held back.
  io_hooks.fgets_hook = [](char *line, int size, FILE *) -> char * {
    if (calls++ > 0) return nullptr;
    snprintf(line, static_cast<size_t>(size), "one\ntwo\nthree\n");
    return line;
  };
  FILE *script = tmpfile();
  testing::internal::CaptureStdout();
  std::vector<std::string> pieces;
  // Every piece is copied into a string before the next call, so the test does not depend on how
  // long the returned pointer stays good.
  for (const char *piece; (piece = prompt_and_read_line(script, "", 0)) != nullptr;) pieces.push_back(piece);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(pieces, (std::vector<std::string>{"one", "two", "three"}));
  fclose(script);
  io_hooks = saved;
}

TEST_F(TextFileTest, PromptReaderKeepsALongLineWhole) {
  reset_prompt_reader();
  // The long line has to arrive in one piece however many reads it takes, and "next" must follow
  // without leftovers of it.
  std::string long_line(12000, 'w');
  std::string path = Write("long", long_line + "\nnext\n");
  FILE *script = fopen(path.c_str(), "r");
  testing::internal::CaptureStdout();
  const char *line = prompt_and_read_line(script, "", 0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line), long_line);
  line = prompt_and_read_line(script, "", 0);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "next");
  testing::internal::GetCapturedStdout();
  fclose(script);
}

// A failed read ends the input but is told apart from its end, with its
// cause; the next plain end of input is told as such again.
TEST_F(TextFileTest, PromptReaderTellsAFailedReadFromTheEnd) {
  reset_prompt_reader();
  // On Linux a directory can be opened for reading, and only the read itself fails, with EISDIR;
  // this gives a failed read without any hook.
  FILE *directory = fopen(temp_.path().c_str(), "r");
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(prompt_and_read_line(directory, "", 1), nullptr);
  EXPECT_EQ(prompt_reader_ended(), 1);
  EXPECT_EQ(prompt_reader_failure(), EISDIR);
  fclose(directory);
  FILE *empty = fopen(Write("empty", "").c_str(), "r");
  // There is no reset in between, so the 0 below shows that the reader itself forgets the earlier
  // failure.
  EXPECT_EQ(prompt_and_read_line(empty, "", 1), nullptr);
  EXPECT_EQ(prompt_reader_ended(), 1);
  EXPECT_EQ(prompt_reader_failure(), 0);
  fclose(empty);
}

TEST_F(TextFileTest, PromptReaderAtTheConsole) {
  reset_prompt_reader();
  {
    // The inner block limits the replacement, so the real standard input is back when it ends.
    StdinFrom input("\n\nword\n");
    testing::internal::CaptureStdout();
    // Without repeat an empty line gives null; with it the next is read.
    // Only a null at the end of the input is told as the end.
    EXPECT_EQ(prompt_and_read_line(stdin, "kelvo[0]:", 0), nullptr);
    EXPECT_EQ(prompt_reader_ended(), 0);
    const char *line = prompt_and_read_line(stdin, "kelvo[0]:", 1);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "word");
    EXPECT_EQ(prompt_reader_ended(), 0);
    EXPECT_EQ(prompt_and_read_line(stdin, "kelvo[0]:", 1), nullptr);
    EXPECT_EQ(prompt_reader_ended(), 1);
    std::string out = testing::internal::GetCapturedStdout();
    // Four prompts, each given a space: one for the empty line that returned null, two for the
    // call that skipped an empty line and then got "word", and one at the end of input. Only the
    // word is echoed.
    EXPECT_EQ(out, "kelvo[0]: kelvo[0]: kelvo[0]: word\nkelvo[0]: ");
    // The end-of-file flag must not stay set on stdin, or later reads from the console would find
    // it already ended.
    EXPECT_FALSE(feof(stdin));
  }
}

}  // namespace
