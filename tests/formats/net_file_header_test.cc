// Headers of binary network files: the type probe, the strict and the
// lenient check, dates around the clock, and the file-info printout.
#include "formats/net_file_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/startup.h"
#include "tests/formats/net_file_test_util.h"

namespace {

using namespace net_file_test;

// Seconds since 1970 of 1 January of a year, UTC.
int64_t YearStart(int year) {
  // Zeroed fields mean January and midnight, but days count from 1, so tm_mday must be set. Years
  // count from 1900: 2100 is stored as 200.
  struct tm date = {};
  date.tm_year = year - 1900;
  date.tm_mday = 1;
  return utc_tm_to_seconds(&date);
}

// Gives each test a directory of its own and remembers the files written there, so that TearDown
// can remove both.
class NetFileHeaderTest : public NetFileTest {
 protected:
  void SetUp() override {
    NetFileTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/net_file_header_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The files go first because rmdir removes only an empty directory. A name written twice is
    // listed twice; the second remove then fails without effect.
    for (const std::string &path : made_) remove(path.c_str());
    rmdir(dir_.c_str());
    NetFileTest::TearDown();
  }
  std::string WriteFile(const std::string &name, const std::string &bytes) {
    const std::string path = dir_ + "/" + name;
    FILE *file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    // Written by size, since the bytes of a network file contain NUL characters.
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    made_.push_back(path);
    return path;
  }
  // A valid file of one small network, dated date.
  static std::string ValidFile(int64_t date = kNow, int type = 21) {
    RecordSpec record;
    FileSpec file;
    file.file_type = type;
    file.date = date;
    // The record needs the same type as the file, because the type decides how strings are
    // written: plain for 19, offset-coded for 21.
    file.records.push_back(EncodeRecord(record, type));
    return EncodeFile(file);
  }
  // get_header with the probe over the bytes; whether it gave a header.
  static bool HeaderOk(const std::string &bytes, int probe) {
    // The memory file has to live as long as the input that reads from it, so both are local and
    // only the yes or no leaves the function.
    MemoryFile file(bytes);
    BINARY_INPUT in;
    init_binary_input(&in, file.get());
    return get_header(&in, nullptr, probe) != nullptr;
  }

  std::string dir_;
  std::vector<std::string> made_;
};

TEST_F(NetFileHeaderTest, ProbeTellsNetworkFilesFromOthers) {
  // The type is the byte at offset 4, after the four bytes of file length. In "hello, world" that
  // is the 'o', hence the type expected for the text file. Files that end before this byte report
  // -1. The strings with NUL bytes are given their length, or they would end at the first NUL.
  const struct {
    const char *name;
    std::string bytes;
    int result;
    int type;
    const char *message;  // warning or error, "" for none
  } cases[] = {
      {"standard", ValidFile(), FILE_PROBE_OK, 21, ""},
      {"old", ValidFile(kNow, 19), FILE_PROBE_OK, 19, ""},
      {"text", "hello, world\n", FILE_PROBE_UNKNOWN_TYPE, 'o', "This looks like a text file. Cannot load it."},
      {"type 3", std::string("\0\0\0\x30\x03", 5), FILE_PROBE_UNKNOWN_TYPE, 3, "Unknown file type 3"},
      {"empty", "", FILE_PROBE_CANNOT_OPEN, -1, "Cannot open input file"},
      {"one byte", "\x01", FILE_PROBE_UNKNOWN_TYPE, -1, "Unexpected end-of-file."},
      {"four bytes", std::string("\0\0\0\x30", 4), FILE_PROBE_UNKNOWN_TYPE, -1, "Unexpected end-of-file."},
  };
  for (const auto &c : cases) {
    text_test::errors_seen.clear();
    text_test::warnings_seen.clear();
    const std::string path = WriteFile(c.name, c.bytes);
    // A value that no row expects, so the check fails if the probe leaves the type unset.
    int type = 99;
    EXPECT_EQ(probe_file_type(&type, path.c_str()), c.result) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    if (*c.message == 0) {
      EXPECT_TRUE(text_test::errors_seen.empty() && text_test::warnings_seen.empty()) << c.name;
    } else {
      EXPECT_TRUE(SawError(c.message) || SawWarning(c.message)) << c.name;
    }
  }
  int type = 0;
  // A missing file gives the same result as an empty one, but the warning names the path.
  EXPECT_EQ(probe_file_type(&type, (dir_ + "/missing").c_str()), FILE_PROBE_CANNOT_OPEN);
  EXPECT_TRUE(SawWarning("Cannot open input file '" + dir_ + "/missing'"));
}

TEST_F(NetFileHeaderTest, BothChecksRefuseMalformedHeaders) {
  const std::string valid = ValidFile();
  ASSERT_TRUE(HeaderOk(valid, 1));
  ASSERT_TRUE(HeaderOk(valid, 0));
  // Each call changes a fresh copy, so a row carries only its own damage and a refusal can be put
  // down to that field.
  auto with = [&](size_t at, int byte) {
    std::string bytes = valid;
    bytes[at] = static_cast<char>(byte);
    return bytes;
  };
  const struct {
    const char *name;
    std::string bytes;
  } refused[] = {
      {"copyright location 20", with(6, 20)},
      {"copyright location 19", with(6, 19)},
      {"character size 1", with(17, 1)},
      {"character size 3", with(17, 3)},
      {"reserved byte 18", with(18, 1)},
      {"reserved byte 19", with(19, 1)},
      {"file length 0", with(3, 0).replace(0, 3, std::string(3, '\0'))},
      {"header length 19", with(12, 19).replace(11, 1, std::string(1, '\0'))},
      {"header length below the copyright location", with(12, 40).replace(11, 1, std::string(1, '\0'))},
      {"header length beyond the file", with(11, 0x7F)},
      {"empty", ""},
      {"text", "LEXICON Root\n  cat # ;\n"},
  };
  for (const auto &c : refused) {
    EXPECT_FALSE(HeaderOk(c.bytes, 1)) << c.name;
    EXPECT_FALSE(HeaderOk(c.bytes, 0)) << c.name;
  }
  // Byte 16 is ignored; character size bytes 0 and 2 both mean 2.
  EXPECT_TRUE(HeaderOk(with(16, 0xFF), 1));
  for (int size : {0, 2, 4}) {
    MemoryFile file(with(17, size));
    BINARY_INPUT in;
    init_binary_input(&in, file.get());
    const HEADER *header = get_header(&in, nullptr, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->char_size, size == 4 ? 4 : 2);
    // The input takes over the size too, and it must agree with the header.
    EXPECT_EQ(in.char_size, header->char_size);
  }
  EXPECT_TRUE(SawError("Cannot process the file header. Wrong type of file."));
}

TEST_F(NetFileHeaderTest, LocationsMustLieInTheFileInOrder) {
  RecordSpec record;
  FileSpec file;
  file.records = {EncodeRecord(record), EncodeRecord(record)};
  const std::string valid = EncodeFile(file);
  // The table is found by counting back from the end: two records of equal size, then two
  // locations of 4 bytes each.
  const size_t table = valid.size() - 2 * EncodeRecord(record).size() - 8;
  ASSERT_TRUE(HeaderOk(valid, 0));
  std::string swapped = valid;
  // Exchanges the two locations byte by byte, so the larger one comes first. Both still point at
  // real records; only the order is wrong.
  for (int i = 0; i < 4; i++) std::swap(swapped[table + i], swapped[table + 4 + i]);
  EXPECT_FALSE(HeaderOk(swapped, 0));
  std::string outside = valid;
  // A location equal to the file size points one past the last byte, the smallest value that is
  // outside.
  PatchLong(outside, table + 4, static_cast<uint32_t>(valid.size()));
  EXPECT_FALSE(HeaderOk(outside, 0));
  std::string inside_table = valid;
  // This location points at the table itself, which lies inside the file but before the first
  // record.
  PatchLong(inside_table, table, static_cast<uint32_t>(table));
  EXPECT_FALSE(HeaderOk(inside_table, 0));
  EXPECT_TRUE(SawError("a net location outside the file or out of order"));
  std::string zero = valid;
  // Zero marks a network that was not written, as FileSpec::unwritten does, so it is exempt from
  // the range and order checks.
  PatchLong(zero, table, 0);
  EXPECT_TRUE(HeaderOk(zero, 0));
}

TEST_F(NetFileHeaderTest, DatesAreCheckedStrictlyOnlyByTheProbe) {
  // An hour ahead is the future; a second less is not.
  EXPECT_TRUE(HeaderOk(ValidFile(kNow + 3599), 1));
  EXPECT_FALSE(HeaderOk(ValidFile(kNow + 3600), 1));
  // The lenient check accepts the same date that the probe has just refused. The warning about it
  // is compared here with verbose on.
  fsm_settings.verbose = 1;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(HeaderOk(ValidFile(kNow + 3600), 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "*** Warning:\n"
            "             File date is: January 01, 2024 01:00:00 GMT\n"
            "          Current date is: January 01, 2024 00:00:00 GMT\n");
  fsm_settings.verbose = 0;
  // Before the earliest date: refused by the probe, an error when read.
  const int64_t early = static_cast<int64_t>(earliest_file_date) - 1;
  EXPECT_FALSE(HeaderOk(ValidFile(early), 1));
  // The refusal by the probe may have left messages, and the count below must cover the lenient
  // read alone.
  text_test::errors_seen.clear();
  EXPECT_TRUE(HeaderOk(ValidFile(early), 0));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  // Both texts belong to the single message counted above. The header is still returned, so this
  // error does not stop the reading.
  EXPECT_NE(text_test::errors_seen[0].find("Earliest possible date is: "), std::string::npos);
  EXPECT_NE(text_test::errors_seen[0].find("Bad file date in GET_HEADER (0)"), std::string::npos);
}

TEST_F(NetFileHeaderTest, FilesFromAfterTwoThousandThirtyEightLoad) {
  // With the clock in 2100 both years lie in the past and pass the check for future dates. Both
  // are beyond January 2038, where signed 32-bit seconds since 1970 run out.
  set_file_clock(YearStart(2100));
  for (int year : {2040, 2099}) {
    const std::string bytes = ValidFile(YearStart(year));
    EXPECT_TRUE(HeaderOk(bytes, 1)) << year;
    const std::string path = WriteFile("dated", bytes);
    // Loads the whole file, not just its header, so the date has to pass on the normal reading
    // path as well.
    NvPtr nv(networks_from_file(nullptr, path.c_str()));
    EXPECT_NE(nv, nullptr) << year;
  }
  EXPECT_TRUE(text_test::errors_seen.empty());
}

TEST_F(NetFileHeaderTest, PrintHeaderGivesTheFileInfoLines) {
  RecordSpec record;
  FileSpec file;
  file.records = {EncodeRecord(record), EncodeRecord(record)};
  const std::string bytes = EncodeFile(file);
  const std::string path = WriteFile("two.fst", bytes);
  // Loading is what fills the context's current header, file name included; the printout below
  // takes it from there.
  NvPtr nv(networks_from_file(nullptr, path.c_str()));
  ASSERT_NE(nv, nullptr);
  const std::string printed = text_test::Capture([](FILE *s) { print_header(s, &fsm_context.current_header); });
  EXPECT_EQ(printed, "File name:        " + path +
                         "\n"
                         "Write date:       January 01, 2024 00:00:00 GMT\n"
                         "Copyright notice: Quorvane\n"
                         "Net count:        2 nets\n"
                         "File type:        Standard\n"
                         "Character size:   2 bytes\n"
                         "File version:     0\n"
                         "File length:      " +
                         std::to_string(bytes.size()) + " bytes\n");
  // The changes below go into a copy, so the context keeps the header of the file that was read.
  HEADER *one = copy_header(nullptr, &fsm_context.current_header);
  // A count of one must print "net" instead of "nets".
  one->net_count = 1;
  one->file_type = 7;
  const std::string odd = text_test::Capture([&](FILE *s) { print_header(s, one); });
  EXPECT_NE(odd.find("Net count:        1 net\n"), std::string::npos);
  EXPECT_NE(odd.find("File type:        Unknown type: 7\n"), std::string::npos);
  free_header(one);
  // Without a header there is nothing to print, and a warning takes the place of the listing.
  print_header(nullptr, nullptr);
  EXPECT_TRUE(SawWarning("No header.  No files have been read or written."));
}

TEST_F(NetFileHeaderTest, HeadersOfTheContextAreClearedNotFreed) {
  HEADER *copy = copy_header(nullptr, &fsm_context.current_header);
  set_header_file_name(copy, "some/path");
  EXPECT_STREQ(copy->file_name, "some/path");
  // The name needs only 10 bytes with its end, but the buffer starts larger, with room for 256.
  EXPECT_GE(copy->file_name_capacity, 256u);
  free_header(copy);
  // A null header stands for the current header of the context.
  set_header_file_name(nullptr, "current");
  EXPECT_STREQ(fsm_context.current_header.file_name, "current");
  // This header is a member of fsm_context and not a block of its own, so free_header may release
  // what it holds but not the header itself. It stays usable afterwards, with a null file name.
  free_header(&fsm_context.current_header);
  EXPECT_EQ(fsm_context.current_header.file_name, nullptr);
}

}  // namespace
