// The items of the binary network file: exact bytes of numbers, arc
// headers and byte counts, offset strings at every running count, objects
// and sequences, the stored flag table, dates, and the reader's checks on
// damaged items.
#include "formats/net_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/copy.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/formats/net_file_test_util.h"

namespace {

using namespace net_file_test;
using text_test::U32;

// Shared plumbing for the item tests below. A test writes an item into a ByteSink, takes the bytes
// and reads them back through Input, or passes hand-written bytes from Bytes. There is a single
// reader, so each test finishes with one input before asking for the next.
class NetFileItemTest : public NetFileTest {
 protected:
  // Reads from the bytes; the input lives as long as the fixture.
  BINARY_INPUT *Input(const std::string &bytes, int file_type = 21, int char_size = 2) {
    file_ = std::make_unique<MemoryFile>(bytes);
    init_binary_input(&in_, file_->get());
    // Set after init_binary_input, so that the values asked for are the ones the reader works
    // with. The tests pair type 21 with offset strings and type 19 with the plain form.
    in_.file_type = file_type;
    in_.char_size = char_size;
    return &in_;
  }
  // Takes ints so that values above 0x7F can be listed without a narrowing error; the cast keeps
  // the bit pattern.
  static std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
  }
  // The sink is fresh for each call, so the result holds this number alone and its size is the
  // number's stored length.
  static std::string NumberBytes(int64_t value) {
    ByteSink sink;
    put_number(value, sink.out());
    return sink.Take();
  }

  std::unique_ptr<MemoryFile> file_;
  BINARY_INPUT in_;
};

// The first byte holds a "more" bit (0x80), a sign bit (0x40) and the six highest bits of the
// magnitude; each later byte holds a "more" bit and seven bits. So 300 = 2 * 128 + 44 is 0x82
// 0x2C, and -1 is 0x41. 64 no longer fits six bits and takes two bytes. 8192 = 64 * 128 needs a
// third, as 64 is again too large for the first byte.
TEST_F(NetFileItemTest, NumbersHaveTheirExactBytesAndReadBack) {
  const struct {
    int64_t value;
    std::string bytes;
  } cases[] = {
      {0, Bytes({0x00})},
      {63, Bytes({0x3F})},
      {64, Bytes({0x80, 0x40})},
      {127, Bytes({0x80, 0x7F})},
      {128, Bytes({0x81, 0x00})},
      {300, Bytes({0x82, 0x2C})},
      {8191, Bytes({0xBF, 0x7F})},
      {8192, Bytes({0x80, 0xC0, 0x00})},
      {-1, Bytes({0x41})},
      {-63, Bytes({0x7F})},
      {-64, Bytes({0xC0, 0x40})},
      {INT32_MAX, Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F})},
      {INT32_MIN, Bytes({0xC8, 0x80, 0x80, 0x80, 0x00})},
  };
  for (const auto &c : cases) {
    const std::string bytes = NumberBytes(c.value);
    EXPECT_EQ(bytes, c.bytes) << c.value;
    // The top bit of the first byte must be clear exactly when the number ends there; a reader has
    // no other sign of the length.
    EXPECT_EQ(bytes.size() == 1, (static_cast<unsigned char>(bytes[0]) & 0x80) == 0) << c.value;
    BINARY_INPUT *in = Input(bytes);
    EXPECT_EQ(get_number(in), c.value);
    EXPECT_EQ(in->count, static_cast<long>(bytes.size()));
    EXPECT_EQ(in->failed, NET_FILE_OK);
  }
}

// The index limits show the layout: one byte has room for four index bits and each further byte
// adds seven, so the lengths change after 15, 2047 (11 bits) and 262143 (18 bits). Both sides of
// each limit are tried.
TEST_F(NetFileItemTest, ArcHeadersUseTheFewestBytes) {
  const struct {
    uint32_t index;
    size_t length;
  } cases[] = {{0, 1}, {15, 1}, {16, 2}, {2047, 2}, {2048, 3}, {262143, 3}, {262144, 4}, {0xFFFFFE, 4}};
  for (const auto &c : cases) {
    // The two low bits of the loop counter give the four combinations of last and final; the
    // length must not depend on them.
    for (int flags = 0; flags < 4; flags++) {
      ByteSink sink;
      // The final mark goes in as 0 or 2, not 0 or 1, while the reader has to give back exactly 1
      // for a set mark.
      put_arc_header_fields(c.index, flags & 1, flags & 2, sink.out());
      const std::string bytes = sink.Take();
      EXPECT_EQ(bytes.size(), c.length) << c.index;
      BINARY_INPUT *in = Input(bytes);
      ARC_HEADER_FIELDS fields{};
      // The caller reads the first byte and hands it over; get_arc_header fetches only the bytes
      // after it. The count checked below covers both.
      ASSERT_EQ(get_arc_header(get_byte(in), in, &fields), 1);
      EXPECT_EQ(fields.label_index, c.index);
      EXPECT_EQ(fields.last, flags & 1 ? 1 : 0);
      EXPECT_EQ(fields.final, flags & 2 ? 1 : 0);
      EXPECT_EQ(in->count, static_cast<long>(c.length));
    }
  }
  // A byte without bit 6 is no header and is left alone.
  BINARY_INPUT *in = Input(Bytes({0x3F}));
  ARC_HEADER_FIELDS fields{};
  EXPECT_EQ(get_arc_header(0x3F, in, &fields), 0);
  EXPECT_EQ(in->count, 0);
}

// A stored count includes the bytes that encode it, so its own length can push it over a limit: 63
// bytes of content plus one would be 64, which takes two bytes, so the result is 65. Likewise 8190
// + 2 = 8192 needs three bytes and gives 8193. The values 64 and 8192 themselves never come out.
TEST_F(NetFileItemTest, ByteCountsIncludeTheirOwnBytes) {
  EXPECT_EQ(record_byte_count(62), 63);  // one byte
  EXPECT_EQ(record_byte_count(63), 65);  // two bytes
  EXPECT_EQ(record_byte_count(0), 1);
  EXPECT_EQ(record_byte_count(8189), 8191);
  EXPECT_EQ(record_byte_count(8190), 8193);  // three bytes
  for (int64_t before : {0, 61, 62, 63, 64, 8189, 8190, 100000}) {
    const int64_t stored = record_byte_count(before);
    // The general rule behind the examples: what was added equals the encoded size of the result,
    // not of the content size passed in.
    EXPECT_EQ(stored - before, static_cast<int64_t>(NumberBytes(stored).size())) << before;
  }
}

// Characters are coded relative to the running byte count, so writer and reader must agree on that
// count when the string begins. The padding bytes put both at the same value before each string.
TEST_F(NetFileItemTest, OffsetStringsReadBackAtEveryRunningCount) {
  const std::u32string texts[] = {U"", U"a", U"\u007F\u0080\u00FF\u0100", U"zz\uFFFF", U"\U0010FFFF\U0001F600"};
  for (int before = 0; before < 128; before++) {
    for (const std::u32string &text : texts) {
      ByteSink sink;
      for (int i = 0; i < before; i++) put_byte(0, sink.out());
      PutString(sink.out(), text, 0);
      BINARY_INPUT *in = Input(sink.Take(), 21, 4);
      for (int i = 0; i < before; i++) get_byte(in);
      FAT_STRING read = get_encrypted_fat_str(in);
      ASSERT_NE(read, nullptr) << before;
      EXPECT_EQ(U32(read), text) << "running count " << before;
      vantle_free(read);
      // Equal text is not enough: the reader must also stop at the last byte, or the item after
      // the string would be read from the wrong place.
      EXPECT_EQ(in->position, in->end);
    }
  }
  // The coding depends on the count: the same string gives other bytes.
  ByteSink at0, at1;
  PutString(at0.out(), U"abc", 0);
  put_byte(0, at1.out());
  PutString(at1.out(), U"abc", 0);
  // substr(1) drops the padding byte, which leaves just the two codings of the string to compare.
  EXPECT_NE(at0.Take(), at1.Take().substr(1));
}

// With size 2 only the low 16 bits of a character survive: 0x1F600 becomes 0xF600. The stored
// bytes are the same for both reads, so the cut happens in the reader.
TEST_F(NetFileItemTest, CharacterSizeTwoCutsAboveTheBasicPlane) {
  ByteSink sink;
  PutString(sink.out(), U"a\U0001F600", 0);
  const std::string bytes = sink.Take();
  FAT_STRING wide = get_encrypted_fat_str(Input(bytes, 21, 4));
  FAT_STRING cut = get_encrypted_fat_str(Input(bytes, 21, 2));
  EXPECT_EQ(U32(wide), U"a\U0001F600");
  EXPECT_EQ(U32(cut), U"a\uF600");
  vantle_free(wide);
  vantle_free(cut);
  // The plain form keeps 16 bits whatever the size.
  ByteSink plain;
  PutString(plain.out(), U"a\U0001F600", 1);
  FAT_STRING read = get_fat_str(Input(plain.Take(), 19, 4));
  EXPECT_EQ(U32(read), U"a\uF600");
  vantle_free(read);
}

// Builds a nested value by hand, writes it, reads it and writes it again. Equal bytes from both
// writes stand in for a comparison of the two trees.
TEST_F(NetFileItemTest, ObjectsAndSequencesRoundTrip) {
  // A list holding integers, a nested array of strings, a symbol package
  // and objects of every leaf type.
  SEQUENCE *numbers = make_sequence(2, OBJECT_INTEGER);
  numbers->items.numbers[0] = INT32_MIN;
  numbers->items.numbers[1] = 7;
  SEQUENCE *strings = make_sequence(2, OBJECT_STRING);
  strings->items.strings[0] = copy_fat_string(text_test::Fat(U"x\u00E9").data());
  strings->items.strings[1] = copy_fat_string(text_test::Fat(U"").data());
  SEQUENCE *array = make_sequence(1, OBJECT_ARRAY);
  // The items are linked by pointer, not copied, so from here on strings is reached through array,
  // and in the end everything through value.
  array->items.sequences[0] = strings;
  SEQUENCE *package = make_sequence(1, SYMBOL_PACKAGE_TYPE);
  package->items.package->names[0] = copy_fat_string(text_test::Fat(U"sym").data());
  SEQUENCE *objects = make_sequence(3, SEQUENCE_OF_OBJECTS);
  objects->items.objects[0] = make_object(OBJECT_CHARACTER);
  objects->items.objects[0]->value.character = 0x263A;
  objects->items.objects[1] = make_object(OBJECT_BYTE_BLOCK);
  // The zero in first place shows that the block goes by its length and not by a terminator.
  const unsigned char raw[] = {0, 255, 7};
  objects->items.objects[1]->value.block = make_byte_block(3, raw);
  objects->items.objects[2] = make_object(OBJECT_LIST);
  objects->items.objects[2]->value.sequence = package;
  SEQUENCE *top = make_sequence(3, OBJECT_LIST);
  top->items.sequences[0] = numbers;
  top->items.sequences[1] = array;
  top->items.sequences[2] = objects;
  OBJECT *value = make_object(OBJECT_LIST);
  value->value.sequence = top;
  // Mode 0 writes offset strings and is read as file type 21; mode 1 writes plain strings and is
  // read as type 19. A mismatched pair would decode the strings wrongly.
  for (int mode : {0, 1}) {
    ByteSink first;
    write_object(value, first.out(), mode);
    const std::string bytes = first.Take();
    BINARY_INPUT *in = Input(bytes, mode == 0 ? 21 : 19);
    OBJECT *read = get_object(in);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(in->position, static_cast<int64_t>(bytes.size()));
    ByteSink second;
    write_object(read, second.out(), mode);
    EXPECT_EQ(second.Take(), bytes) << "mode " << mode;
    free_typed_object(read);
  }
  // One call on the root is the only release of the hand-built tree; freeing a nested sequence
  // separately as well would free it twice.
  free_typed_object(value);
  EXPECT_TRUE(text_test::errors_seen.empty());
}

// Every case holds one damaged item and expects a null result, one failure code and one message.
// Some bytes need decoding: 0x88 and four more give 8 * 2^28 = 2^31, one past the largest positive
// value, though the same magnitude with the sign bit is the valid INT32_MIN. In the offset string
// 0x01 0x01, the length byte brings the count to 1, and a stored 1 less that offset is character
// 0.
TEST_F(NetFileItemTest, DamagedItemsAreErrorsThatStick) {
  const struct {
    const char *name;
    std::string bytes;
    int kind;  // 0 number, 1 offset string, 2 sequence, 3 object, 4 plain string
    int32_t failed;
    const char *message;
  } cases[] = {
      {"six-byte number", Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), 0, NET_FILE_MALFORMED, "longer than five"},
      {"2^31", Bytes({0x88, 0x80, 0x80, 0x80, 0x00}), 0, NET_FILE_MALFORMED, "beyond 32 bits"},
      {"2^32", Bytes({0x90, 0x80, 0x80, 0x80, 0x00}), 0, NET_FILE_MALFORMED, "beyond 32 bits"},
      {"number cut", Bytes({0x81}), 0, NET_FILE_END, "Unexpected end-of-file."},
      {"string longer than the file", Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F}), 1, NET_FILE_END,
       "Unexpected end-of-file."},
      {"character 0", Bytes({0x01, 0x01}), 1, NET_FILE_MALFORMED, "character 0"},
      {"negative length", Bytes({0x45}), 1, NET_FILE_MALFORMED, "negative string length"},
      {"plain character 0", Bytes({0x01, 0x00, 0x00}), 4, NET_FILE_MALFORMED, "character 0"},
      {"huge sequence", Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x02, 0x01}), 2, NET_FILE_END,
       "Unexpected end-of-file."},
      {"negative count", Bytes({0x41, 0x02}), 2, NET_FILE_MALFORMED, "negative element count"},
      {"element type 7", Bytes({0x01, 0x07, 0x00}), 2, NET_FILE_MALFORMED, "get_sequence: Illegal sequence type 7"},
      {"object type 9", Bytes({0x09, 0x00}), 3, NET_FILE_MALFORMED, "get_object: Illegal object type 9"},
      {"object type -4 in a list", Bytes({0x01, 0x41, 0x44}), 2, NET_FILE_MALFORMED,
       "get_object: Illegal object type -4"},
  };
  for (const auto &c : cases) {
    // The log is shared between cases, so it is emptied for the check on exactly one message.
    text_test::errors_seen.clear();
    BINARY_INPUT *in = Input(c.bytes);
    void *made = nullptr;
    switch (c.kind) {
      // A number has no pointer result, so made stays null here and the failure code carries the
      // check.
      case 0: get_number(in); break;
      case 1: made = get_encrypted_fat_str(in); break;
      case 2: made = get_sequence(in); break;
      case 3: made = get_object(in); break;
      case 4: made = get_fat_str(in); break;
    }
    EXPECT_EQ(made, nullptr) << c.name;
    EXPECT_EQ(in->failed, c.failed) << c.name;
    ASSERT_EQ(text_test::errors_seen.size(), 1u) << c.name;
    EXPECT_NE(text_test::errors_seen[0].find(c.message), std::string::npos) << c.name << ": " << text_test::errors_seen[0];
    // Sticky: nothing more is read, nothing more reported.
    const int64_t at = in->position;
    // After a failure the readers return 0 and leave the position alone. A 0 by itself therefore
    // does not tell an error from a stored zero; in->failed does.
    EXPECT_EQ(get_byte(in), 0);
    EXPECT_EQ(get_number(in), 0);
    EXPECT_EQ(in->position, at);
    EXPECT_EQ(text_test::errors_seen.size(), 1u);
  }
}

// Size 4 must give back any nonzero 32-bit code, valid Unicode or not.
TEST_F(NetFileItemTest, CharactersKeepAllThirtyTwoBitsWithSizeFour) {
  // Surrogates, codes beyond U+10FFFF and codes near and above 2^31 (which
  // the offset would push past a 32-bit number) at every running count.
  const std::vector<FAT_CHAR> codes = {0xDFDF, 0xD800, 0xDC00, 0x110000, 0x7FFFFF80, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (int before = 0; before < 128; before++) {
    ByteSink sink;
    for (int i = 0; i < before; i++) put_byte(0, sink.out());
    std::vector<FAT_CHAR> fat = codes;
    fat.push_back(0);
    put_fat_str(fat.data(), sink.out(), 0);
    BINARY_INPUT *in = Input(sink.Take(), 21, 4);
    for (int i = 0; i < before; i++) get_byte(in);
    FAT_STRING read = get_encrypted_fat_str(in);
    ASSERT_NE(read, nullptr) << "running count " << before;
    // The range runs one past the codes, so the terminating 0 is compared too.
    EXPECT_EQ(std::vector<FAT_CHAR>(read, read + codes.size() + 1), fat) << "running count " << before;
    vantle_free(read);
    EXPECT_EQ(in->position, in->end);
  }
  EXPECT_TRUE(text_test::errors_seen.empty());
}

// The bytes are the count INT32_MAX followed by 0x42, which is -2, the type. Reading, writing,
// copying and freeing must not loop over the count or allocate by it.
TEST_F(NetFileItemTest, ElementsWithoutDataTakeNoStorageAndAreKept) {
  // 2^31 - 1 elements of type -2 in seven bytes: nothing is allocated for
  // them, and the count and type are written back as they were read.
  const std::string bytes = Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x42});
  BINARY_INPUT *in = Input(bytes);
  SEQUENCE *sequence = get_sequence(in);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->count, INT32_MAX);
  EXPECT_EQ(sequence->type, SEQUENCE_WITHOUT_DATA);
  EXPECT_EQ(sequence->items.words, nullptr);
  EXPECT_EQ(in->failed, NET_FILE_OK);
  ByteSink again;
  write_sequence(sequence, again.out(), 0);
  EXPECT_EQ(again.Take(), bytes);
  SEQUENCE *copy = copy_sequence(sequence);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, INT32_MAX);
  EXPECT_EQ(copy->type, SEQUENCE_WITHOUT_DATA);
  free_sequence(copy);
  free_sequence(sequence);
  EXPECT_TRUE(text_test::errors_seen.empty());
}

// Both sides of the limit are tried: NET_FILE_MAX_NESTING lists around the innermost empty one are
// accepted, one more is refused.
TEST_F(NetFileItemTest, NestingIsBounded) {
  // Lists of one list each, the innermost empty.
  auto nested = [](int depth) {
    ByteSink sink;
    for (int i = 0; i < depth; i++) {
      put_number(1, sink.out());
      put_number(OBJECT_LIST, sink.out());
    }
    // The innermost list has count 0, so the data ends properly at any depth and a refusal can
    // only come from the nesting.
    put_number(0, sink.out());
    put_number(OBJECT_LIST, sink.out());
    return sink.Take();
  };
  SEQUENCE *fine = get_sequence(Input(nested(NET_FILE_MAX_NESTING)));
  EXPECT_NE(fine, nullptr);
  free_sequence(fine);
  EXPECT_EQ(get_sequence(Input(nested(NET_FILE_MAX_NESTING + 1))), nullptr);
  EXPECT_TRUE(SawError("nested too deeply"));
  // Deep nesting costs no stack: a hundred thousand levels are refused
  // as quickly.
  EXPECT_EQ(get_sequence(Input(nested(100000))), nullptr);
}

// The length says five and two bytes follow, hence the difference of 3. The block is not returned
// in part: the result is null, with a warning about the length and the end-of-file error.
TEST_F(NetFileItemTest, ShortByteBlocksWarnAndEndTheFile) {
  BINARY_INPUT *in = Input(Bytes({0x05, 1, 2}));
  EXPECT_EQ(get_byte_block(in), nullptr);
  EXPECT_TRUE(SawWarning("get_byte_block: Length mismatch. Difference is 3"));
  EXPECT_TRUE(SawError("Unexpected end-of-file."));
}

TEST_F(NetFileItemTest, FailedWritesAreReportedOnce) {
  char buffer[4];
  // A stream opened for reading refuses every write, which gives a dependable failure with EBADF,
  // the "Bad file descriptor" of the message.
  FILE *file = fmemopen(buffer, sizeof buffer, "r");
  ASSERT_NE(file, nullptr);
  BINARY_OUTPUT out;
  init_binary_output(&out, file);
  put_number(8192, &out);
  // The second number is put after the first has already failed; it must not add another message.
  put_number(1, &out);
  fclose(file);
  EXPECT_EQ(out.failed, 1);
  EXPECT_EQ(text_test::errors_seen, std::vector<std::string>{"Write error: Bad file descriptor. Aborting."});
}

// Maps each stored bit to its bit in memory and back. Stored bit 11 has no row, and bit 22 is the
// one that lives in flags2, so a plain copy of the word would not do.
TEST_F(NetFileItemTest, StoredFlagTableGoesBothWays) {
  const struct {
    int stored;
    NET_FLAGS flag;
    uint32_t flag2;
  } table[] = {
      {0, NET_DETERMINISTIC, 0},       {1, NET_PRUNED, 0},
      {2, NET_COMPLETED, 0},           {3, NET_MINIMIZED, 0},
      {4, NET_EPSILON_FREE, 0},        {5, NET_LOOP_FREE, 0},
      {6, NET_PAIR_SIGMA, 0},          {7, NET_CLOSED_SIGMA, 0},
      {8, NET_START_FINAL, 0},         {9, NET_COMPACTED, 0},
      {10, NET_ARCS_SORTED, 0},        {12, NET_UPPER_SEQUENTIALIZED, 0},
      {13, NET_LOWER_SEQUENTIALIZED, 0}, {14, NET_LEFT_BIMACHINE, 0},
      {15, NET_RIGHT_BIMACHINE, 0},    {16, NET_REDUCED_LABELSET, 0},
      {17, NET_VIRTUAL, 0},            {18, NET_OPTIMIZED, 0},
      {19, NET_DOT_BRACKETED, 0},      {20, NET_UPPER_SIDE_BOUNDED, 0},
      {21, NET_LOWER_SIDE_BOUNDED, 0}, {22, 0, NET2_UPPER_SIDE_UNBOUNDED},
      {23, NET_LOWER_SIDE_UNBOUNDED, 0},
  };
  NETWORK *net = make_network();
  net->flags = NET_IN_USE;  // the constructor's own bits aside
  for (const auto &row : table) {
    // Three bits that have no place in the file. Reading stored flags must leave them set, and
    // writing must leave them out, which is why exactly one stored bit is expected below although
    // these are set too.
    const uint32_t kept = NET_IN_USE | NET_SORTED_STATES | NET_HAS_ARC_VECTORS;
    net->flags = kept;
    net->flags2 = 0;
    stored_flags_to_net(1u << row.stored, net);
    EXPECT_EQ(net->flags, kept | row.flag) << "stored bit " << row.stored;
    EXPECT_EQ(net->flags2, row.flag2) << "stored bit " << row.stored;
    EXPECT_EQ(net_flags_to_stored(net), 1u << row.stored) << "stored bit " << row.stored;
    // Clearing keeps the unstored bits.
    stored_flags_to_net(0, net);
    EXPECT_EQ(net->flags, kept);
  }
  // The start state's final mark is stored bit 8 too.
  net->flags = NET_IN_USE;
  // Until now the network's own flag supplied bit 8. From here the final mark of the start state
  // decides it.
  net->start = make_state(nullptr, net);
  net->start->flags |= STATE_FINAL;
  EXPECT_EQ(net_flags_to_stored(net), 1u << 8);
  // ... and only it, once the network has a start state: a flag left set
  // from an earlier look at the start state is not stored.
  net->start->flags &= ~STATE_FINAL;
  net->flags |= NET_START_FINAL;
  EXPECT_EQ(net_flags_to_stored(net), 0u);
  free_network(net);
}

// File dates count from 1900 and seconds from 1970; 2208988800 is the distance, 25567 days of
// 86400 seconds. From the 2038 case on, the sum of the two passes 2^32, and the round trip must
// still return the same seconds.
TEST_F(NetFileItemTest, DatesRunToTwoThousandOneHundredAndSix) {
  EXPECT_EQ(seconds_to_file_date(0), 2208988800u);
  EXPECT_EQ(file_date_to_seconds(2208988800u), 0);
  struct tm date = {};
  for (int year : {1970, 2000, 2024, 2038, 2040, 2099, 2106}) {
    date.tm_year = year - 1900;
    date.tm_mon = 0;
    date.tm_mday = 1;
    const int64_t seconds = utc_tm_to_seconds(&date);
    // timegm may normalize the structure it is given, so it gets a copy and date stays as the loop
    // set it.
    struct tm copy = date;
    EXPECT_EQ(seconds, static_cast<int64_t>(timegm(&copy))) << year;
    EXPECT_GE(seconds, 0) << year;
    EXPECT_EQ(file_date_to_seconds(seconds_to_file_date(seconds)), seconds) << year;
  }
  char text[64];
  // 1970 to 2040 spans as many days as 1900 to 1970, 17 leap days in each, so the same number
  // appears here as a date.
  format_file_date(2208988800LL, text, sizeof text);  // 2040
  EXPECT_STREQ(text, "January 01, 2040 00:00:00 GMT");
  // The largest 32-bit count of seconds from 1970, the end of the range.
  format_file_date(0xFFFFFFFFLL, text, sizeof text);
  EXPECT_STREQ(text, "February 07, 2106 06:28:15 GMT");
}

}  // namespace
