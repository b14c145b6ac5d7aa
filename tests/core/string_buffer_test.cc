/*
 * Exercises growable text buffers of one-byte (thin) and four-byte (fat) characters, together with
 * the shared scratch buffers and the input buffer. Tests append text and then compare the contents
 * with the capacity, length and line count kept beside them. Library errors collect in
 * errors_seen, which is cleared before a particular message is expected and must otherwise stay
 * empty where it is checked.
 */
#include "core/string_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "library/startup.h"
#include "tests/core/text_test_util.h"

namespace {

using namespace text_test;
using StringBufferTest = TextTest;

// One deleter serves thin and fat buffers alike, and frees them even when an assertion ends the
// test early.
struct BufferDeleter {
  void operator()(STRING_BUFFER *buffer) const { free_string_buffer(buffer); }
};
using BufferPtr = std::unique_ptr<STRING_BUFFER, BufferDeleter>;

// Capacity after each append: doubled, or exactly what is needed when
// doubling is not enough.
TEST_F(StringBufferTest, GrowsToTwiceOrToWhatIsNeeded) {
  struct Case {
    size_t initial;
    std::vector<std::string> appends;
    std::vector<size_t> capacities;
  };
  // Capacity includes the terminator. From 4, "abc" needs 4 and fits; "de" makes 5 characters,
  // needs 6 and doubles to 8; twelve more make 17 and need 18, which is more than twice 8, so the
  // capacity becomes exactly 18.
  const Case cases[] = {
      {1, {"abc", "d"}, {4, 8}},
      {1, {"", "a"}, {1, 2}},
      {4, {"abc", "de", "fghijklmnopq"}, {4, 8, 18}},
      {80, {std::string(79, 'x'), "y"}, {80, 160}},
      {0, {"a"}, {2}},  // a capacity of 0 is taken as 1
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.initial);
    BufferPtr buffer(make_string_buffer(c.initial));
    std::string expected;
    for (size_t i = 0; i < c.appends.size(); i++) {
      expected += c.appends[i];
      // The return value is the total length after the append, not the number of characters added.
      EXPECT_EQ(append_string_to_buffer(buffer.get(), c.appends[i].c_str()), expected.size());
      EXPECT_EQ(buffer->capacity, c.capacities[i]);
      EXPECT_LE(buffer->length + 1, buffer->capacity);
      EXPECT_EQ(std::string(buffer->thin), expected);
    }
  }
  BufferPtr fat(make_fat_string_buffer(1));
  const auto text = Fat(U"\u20ACab");
  EXPECT_EQ(append_fat_string_to_buffer(fat.get(), text.data()), 3u);
  // Capacity counts characters, not bytes: three characters and the terminator need 4, more than
  // twice 1.
  EXPECT_EQ(fat->capacity, 4u);
  EXPECT_EQ(U32(fat->fat), U"\u20ACab");
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(StringBufferTest, CountsNewLinesUntilEmptied) {
  BufferPtr thin(make_string_buffer(4));
  append_string_to_buffer(thin.get(), "a\nb\n");
  append_char_to_buffer(thin.get(), '\n');
  append_char_to_buffer(thin.get(), 'c');
  // Two from the string and one from the single newline; the final c adds none, so an unfinished
  // last line is not counted.
  EXPECT_EQ(thin->line_count, 3u);
  EXPECT_EQ(std::string(thin->thin), "a\nb\n\nc");
  initialize_string_buffer(thin.get());
  EXPECT_EQ(thin->line_count, 0u);
  EXPECT_EQ(thin->length, 0u);
  EXPECT_STREQ(thin->thin, "");

  BufferPtr fat(make_fat_string_buffer(4));
  const auto text = Fat(U"x\ny\n\n");
  append_fat_string_to_buffer(fat.get(), text.data());
  EXPECT_EQ(fat->line_count, 3u);
}

TEST_F(StringBufferTest, AppendsBuffersIncludingItself) {
  BufferPtr target(make_string_buffer(2));
  BufferPtr source(make_string_buffer(2));
  append_string_to_buffer(target.get(), "ab\n");
  append_string_to_buffer(source.get(), "\ncd\n");
  EXPECT_EQ(append_buffer_to_buffer(target.get(), source.get()), 7u);
  EXPECT_EQ(std::string(target->thin), "ab\n\ncd\n");
  EXPECT_EQ(target->line_count, 3u);
  // Growing the target moves the text it reads from.
  EXPECT_EQ(append_buffer_to_buffer(target.get(), target.get()), 14u);
  EXPECT_EQ(std::string(target->thin), "ab\n\ncd\nab\n\ncd\n");
  EXPECT_EQ(target->line_count, 6u);

  BufferPtr fat(make_fat_string_buffer(1));
  const auto text = Fat(U"\u00E9\n");
  append_fat_string_to_buffer(fat.get(), text.data());
  EXPECT_EQ(append_buffer_to_buffer(fat.get(), fat.get()), 4u);
  EXPECT_EQ(U32(fat->fat), U"\u00E9\n\u00E9\n");
  EXPECT_EQ(fat->line_count, 2u);
  EXPECT_TRUE(errors_seen.empty());
}

// Misuse is reported and leaves the buffer as it was.
TEST_F(StringBufferTest, ReportsMisuseAndChangesNothing) {
  BufferPtr thin(make_string_buffer(4));
  BufferPtr fat(make_fat_string_buffer(4));
  append_string_to_buffer(thin.get(), "ab");
  const auto text = Fat(U"xy");
  append_fat_string_to_buffer(fat.get(), text.data());
  struct Case {
    std::function<size_t()> call;
    const char *message;
  };
  // All cases share the same two buffers, so a call that changed either one would show in the
  // checks after the loop.
  const Case cases[] = {
      {[&] { return append_char_to_buffer(fat.get(), 'c'); }, "Appending a thin character to a fat string buffer"},
      {[&] { return append_string_to_buffer(fat.get(), "c"); }, "Appending a thin string to a fat string buffer"},
      {[&] { return append_fat_string_to_buffer(thin.get(), text.data()); },
       "Appending a fat string to a thin string buffer."},
      {[&] { return append_buffer_to_buffer(thin.get(), fat.get()); }, "Buffers are of different type."},
      {[&] { return append_char_to_buffer(nullptr, 'c'); }, "Unexpected NULL pointer in append_char_to_buffer()."},
      {[&] { return append_string_to_buffer(nullptr, "c"); },
       "Unexpected NULL pointer in append_string_to_buffer()."},
      {[&] { return append_fat_string_to_buffer(nullptr, text.data()); },
       "Unexpected NULL pointer in append_fat_string_to_buffer()."},
      {[&] { return append_buffer_to_buffer(thin.get(), nullptr); },
       "Unexpected NULL pointer in append_buffer_to_buffer()."},
      {[&] { return print_string_buffer(stdout, nullptr); }, "Unexpected NULL pointer in print_string_buffer()."},
      {[&] {
         // This call returns nothing, so the lambda supplies a 0 to fit the common signature; the
         // loop ignores results.
         initialize_string_buffer(nullptr);
         return size_t{0};
       },
       "Unexpected NULL pointer in initialize_string_buffer()."},
      {[&] {
         assure_buffer_space(nullptr, 1);
         return size_t{0};
       },
       "Unexpected NULL pointer in assure buffer space()."},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    c.call();
    EXPECT_EQ(errors_seen, std::vector<std::string>{c.message});
  }
  EXPECT_EQ(std::string(thin->thin), "ab");
  EXPECT_EQ(thin->length, 2u);
  EXPECT_EQ(U32(fat->fat), U"xy");
  EXPECT_EQ(fat->length, 2u);
}

TEST_F(StringBufferTest, ReleasedStorageIsRemade) {
  BufferPtr buffer(make_string_buffer(3));
  append_string_to_buffer(buffer.get(), "ab");
  vantle_free(buffer->thin);  // a caller took the text and freed it
  // The null pointer is what tells initialize_string_buffer to allocate again; left as it was, it
  // would point to freed memory.
  buffer->thin = nullptr;
  initialize_string_buffer(buffer.get());
  // The new block has a capacity of 10, not the 3 the buffer was made with.
  EXPECT_EQ(buffer->capacity, 10u);
  EXPECT_EQ(buffer->length, 0u);
  append_string_to_buffer(buffer.get(), "xyz");
  EXPECT_STREQ(buffer->thin, "xyz");
}

TEST_F(StringBufferTest, PrintsThinAsItIsAndFatByTheOutputEncoding) {
  BufferPtr thin(make_string_buffer(8));
  append_string_to_buffer(thin.get(), "a\xE9z");
  size_t width = 0;
  // The byte E9 alone is not valid UTF-8, yet thin text goes out byte for byte.
  EXPECT_EQ(Capture([&](FILE *f) { width = print_string_buffer(f, thin.get()); }), "a\xE9z");
  EXPECT_EQ(width, 3u);

  BufferPtr fat(make_fat_string_buffer(8));
  const auto text = Fat(U"a\u00E9\u20AC");
  append_fat_string_to_buffer(fat.get(), text.data());
  EXPECT_EQ(Capture([&](FILE *f) { width = print_string_buffer(f, fat.get()); }), "a\xC3\xA9\xE2\x82\xAC");
  // Bytes written in UTF-8: 1 for a, 2 for U+00E9 and 3 for U+20AC.
  EXPECT_EQ(width, 6u);
  SetEncoding(CHAR_ENC_ISO_8859_1);
  EXPECT_EQ(Capture([&](FILE *f) { width = print_string_buffer(f, fat.get()); }), "a\xE9\\u20AC");
  // U+20AC is not in ISO 8859-1 and goes out as a six-character escape. The width is still 3, one
  // for each character of the buffer, although 8 bytes are written.
  EXPECT_EQ(width, 3u);

  testing::internal::CaptureStdout();
  // A null file means standard output.
  print_string_buffer(nullptr, thin.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\xE9z");
}

TEST_F(StringBufferTest, ScratchBuffersAreMadeOnceWithCapacity80) {
  STRING_BUFFER *thin = thin_scratch_buffer();
  STRING_BUFFER *fat = fat_scratch_buffer();
  EXPECT_EQ(thin->char_size, 1);
  EXPECT_EQ(fat->char_size, 4);
  // At least 80 rather than exactly 80, because the buffers are shared and earlier use may have
  // grown them.
  EXPECT_GE(thin->capacity, 80u);
  EXPECT_GE(fat->capacity, 80u);
  EXPECT_EQ(fsm_context.thin_scratch, thin);
  EXPECT_EQ(fsm_context.fat_scratch, fat);
  // Initializing the context again must keep the existing buffers, or pointers already handed out
  // would go stale.
  init_fsm_context();
  EXPECT_EQ(thin_scratch_buffer(), thin);
  EXPECT_EQ(fat_scratch_buffer(), fat);
}

TEST_F(StringBufferTest, InputBufferStartsEmpty) {
  INPUT_BUFFER *input = make_input_buffer();
  EXPECT_EQ(input->capacity, 8192u);
  EXPECT_EQ(input->length, 0u);
  EXPECT_EQ(input->count, 0u);
  EXPECT_EQ(input->data[0], '\0');
  // The cursor points into data itself, so it starts at the terminator of the empty text.
  EXPECT_EQ(input->cursor, input->data);
  input->data[input->capacity - 1] = 'x';  // all of it is usable
  free_input_buffer(input);
}

}  // namespace
