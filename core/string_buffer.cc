/*
 * Implements growing texts in which one code path serves byte and 32-bit characters: sizes are
 * counted in characters and multiplied by char_size where memory is touched. Appenders check the
 * buffer and its character size, ask assure_buffer_space for room, then write the text with its
 * terminator and update length and line count. Storage may be missing after someone took the text,
 * and the next append or initialization then replaces it. The scratch buffers live in the shared
 * context, so their users overwrite one another's text.
 */
#include "core/string_buffer.h"

#include <cstdint>
#include <cstring>

#include "core/char_print.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "platform/platform.h"

namespace {

constexpr size_t kScratchCapacity = 80;
constexpr size_t kMinimumReleasedCapacity = 10;

STRING_BUFFER *new_buffer(size_t capacity, int32_t char_size) {
  // Even an empty text needs room for its terminator. The zeroed allocation supplies that
  // terminator, so the buffer is valid at once.
  if (capacity < 1) capacity = 1;
  auto *buffer = static_cast<STRING_BUFFER *>(vantle_malloc(sizeof(STRING_BUFFER), "MAKE_STRING_BUFFER"));
  buffer->char_size = char_size;
  buffer->capacity = capacity;
  buffer->length = 0;
  buffer->line_count = 0;
  buffer->thin = static_cast<char *>(vantle_calloc(capacity, static_cast<size_t>(char_size), "MAKE_STRING_BUFFER"));
  return buffer;
}

// Storage released by someone who took the text: give the buffer new
// storage for its capacity.
void restore_storage(STRING_BUFFER *buffer) {
  // The capacity is raised before allocating so that the field matches the storage obtained: a
  // buffer of capacity 1 comes back with 10, one of 80 keeps 80.
  if (buffer->capacity < kMinimumReleasedCapacity) buffer->capacity = kMinimumReleasedCapacity;
  buffer->thin = static_cast<char *>(
      vantle_calloc(buffer->capacity, static_cast<size_t>(buffer->char_size), "MAKE_STRING_BUFFER"));
  buffer->length = 0;
  buffer->line_count = 0;
}

// Each search resumes just after the last hit with the bytes that remain. For "a\nb\n" and n = 4
// the hits are at 1 and 3, the last search covers 0 bytes, and the result is 2.
size_t count_thin_lines(const char *text, size_t n) {
  size_t lines = 0;
  for (const char *p = static_cast<const char *>(memchr(text, '\n', n)); p != nullptr;
       p = static_cast<const char *>(memchr(p + 1, '\n', n - static_cast<size_t>(p + 1 - text))))
    lines++;
  return lines;
}

}  // namespace

STRING_BUFFER *make_string_buffer(size_t capacity) { return new_buffer(capacity, 1); }

STRING_BUFFER *make_fat_string_buffer(size_t capacity) {
  return new_buffer(capacity, static_cast<int32_t>(sizeof(FAT_CHAR)));
}

void free_string_buffer(STRING_BUFFER *buffer) {
  if (buffer == nullptr) return;
  // Both members of the union hold the same address, so freeing thin releases a fat text as well.
  vantle_free(buffer->thin);
  vantle_free(buffer);
}

void initialize_string_buffer(STRING_BUFFER *buffer) {
  if (buffer == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "initialize_string_buffer");
    return;
  }
  // Fresh storage is already zeroed and its counts are reset, so nothing is left to do after
  // restoring it.
  if (buffer->thin == nullptr) {
    restore_storage(buffer);
    return;
  }
  buffer->length = 0;
  buffer->line_count = 0;
  // The terminator must be as wide as a character, hence the two cases. The rest of the old text
  // stays in place behind it and the capacity is kept for reuse.
  if (buffer->char_size == 1)
    buffer->thin[0] = '\0';
  else
    buffer->fat[0] = 0;
}

void assure_buffer_space(STRING_BUFFER *buffer, size_t n) {
  if (buffer == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "assure buffer space");
    return;
  }
  if (buffer->thin == nullptr) restore_storage(buffer);
  const size_t char_size = static_cast<size_t>(buffer->char_size);
  // The largest number of characters whose size in bytes still fits in size_t.
  const size_t limit = SIZE_MAX / char_size;
  // The test subtracts from the limit instead of adding to n, because length + n + 1 could wrap
  // round and look small. The subtraction cannot wrap, as length + 1 never exceeds the capacity.
  if (n > limit - buffer->length - 1) not_enough_memory("ASSURE_BUFFER_SPACE");
  const size_t needed = buffer->length + n + 1;
  if (needed <= buffer->capacity) return;
  // With capacity 80 and length 70, adding 20 needs 91 and gives 160, while adding 200 needs 271
  // and gives 271. Near the limit the doubling is replaced by the limit itself, so the
  // multiplication below cannot overflow.
  size_t capacity = buffer->capacity <= limit / 2 ? 2 * buffer->capacity : limit;
  if (capacity < needed) capacity = needed;
  // The text may move here, so pointers into it taken earlier must be fetched again. The added
  // room is not cleared, which is why each appender writes its own terminator.
  buffer->thin = static_cast<char *>(vantle_realloc(buffer->thin, capacity * char_size, "ASSURE_BUFFER_SPACE"));
  buffer->capacity = capacity;
}

size_t append_char_to_buffer(STRING_BUFFER *buffer, int byte) {
  if (buffer == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "append_char_to_buffer");
    return 0;
  }
  if (buffer->char_size != 1) {
    report_error("Appending a thin character to a fat string buffer");
    return buffer->length;
  }
  assure_buffer_space(buffer, 1);
  buffer->thin[buffer->length++] = static_cast<char>(byte);
  buffer->thin[buffer->length] = '\0';
  if (byte == '\n') buffer->line_count++;
  return buffer->length;
}

size_t append_string_to_buffer(STRING_BUFFER *buffer, const char *text) {
  if (buffer == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "append_string_to_buffer");
    return 0;
  }
  if (buffer->char_size != 1) {
    report_error("Appending a thin string to a fat string buffer");
    return buffer->length;
  }
  if (text == nullptr) return buffer->length;
  const size_t n = strlen(text);
  assure_buffer_space(buffer, n);
  // Copying n + 1 bytes brings the terminator along, so no separate zero is written.
  memcpy(buffer->thin + buffer->length, text, n + 1);
  buffer->length += n;
  buffer->line_count += count_thin_lines(text, n);
  return buffer->length;
}

size_t append_fat_string_to_buffer(STRING_BUFFER *buffer, const FAT_CHAR *text) {
  if (buffer == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "append_fat_string_to_buffer");
    return 0;
  }
  if (buffer->char_size == 1) {
    report_error("Appending a fat string to a thin string buffer.");
    return buffer->length;
  }
  if (text == nullptr) return buffer->length;
  size_t n = 0, lines = 0;
  // One pass finds both the length and the new lines, each comparison adding 1 or 0.
  for (; text[n] != 0; n++) lines += text[n] == '\n';
  assure_buffer_space(buffer, n);
  // Room was requested in characters, but memcpy counts bytes, so the size is scaled and includes
  // the four-byte terminator.
  memcpy(buffer->fat + buffer->length, text, (n + 1) * sizeof(FAT_CHAR));
  buffer->length += n;
  buffer->line_count += lines;
  return buffer->length;
}

size_t append_buffer_to_buffer(STRING_BUFFER *target, const STRING_BUFFER *source) {
  if (target == nullptr || source == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "append_buffer_to_buffer");
    return target == nullptr ? 0 : target->length;
  }
  if (target->char_size != source->char_size) {
    report_error("Buffers are of different type.");
    return target->length;
  }
  // A source whose text was taken has nothing to copy, whatever its length field still says.
  if (source->thin == nullptr) return target->length;
  // Read the source's figures first: growing the target moves the source's
  // text when both are the same buffer.
  const size_t n = source->length;
  const size_t lines = source->line_count;
  assure_buffer_space(target, n);
  const size_t char_size = static_cast<size_t>(target->char_size);
  // Offsets through thin are in bytes: a fat target of length 3 is continued at byte 12. The
  // source pointer is read after the growth, so appending a buffer to itself uses the moved text.
  memmove(target->thin + target->length * char_size, source->thin, n * char_size);
  target->length += n;
  target->line_count += lines;
  // The terminator is written afterwards instead of copied. When "ab" is appended to itself, its
  // old terminator is overwritten by the first copied character, and this zero closes "abab".
  memset(target->thin + target->length * char_size, 0, char_size);
  return target->length;
}

size_t print_string_buffer(FILE *stream, const STRING_BUFFER *buffer) {
  if (buffer == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "print_string_buffer");
    return 0;
  }
  if (stream == nullptr) stream = stdout;
  if (buffer->thin == nullptr) return 0;
  if (buffer->char_size == 1) {
    // The text is passed as an argument, not as the format, so percent signs in it are printed
    // unchanged.
    fsm_fprintf(stream, "%s", buffer->thin);
    return buffer->length;
  }
  if (fsm_context.out_encoding == CHAR_ENC_UTF_8)
    print_fat_string_utf8(stream, buffer->fat);
  else
    print_fat_string(stream, buffer->fat);
  return fat_strlen(buffer->fat);
}

STRING_BUFFER *thin_scratch_buffer(void) {
  // An existing buffer is returned with whatever it holds; a caller that wants an empty one must
  // call initialize_string_buffer.
  if (fsm_context.thin_scratch == nullptr) fsm_context.thin_scratch = make_string_buffer(kScratchCapacity);
  return fsm_context.thin_scratch;
}

STRING_BUFFER *fat_scratch_buffer(void) {
  if (fsm_context.fat_scratch == nullptr) fsm_context.fat_scratch = make_fat_string_buffer(kScratchCapacity);
  return fsm_context.fat_scratch;
}

INPUT_BUFFER *make_input_buffer(void) {
  // Zeroed allocation starts length, count and the spare words at 0.
  auto *buffer = static_cast<INPUT_BUFFER *>(vantle_calloc(1, sizeof(INPUT_BUFFER), "MAKE_INPUT_BUFFER"));
  buffer->capacity = 2 * VANTLE_PAGE_SIZE;
  buffer->data = static_cast<char *>(vantle_calloc(buffer->capacity, 1, "MAKE_INPUT_BUFFER"));
  buffer->cursor = buffer->data;
  return buffer;
}

void free_input_buffer(INPUT_BUFFER *buffer) {
  if (buffer == nullptr) return;
  // The cursor points into data and owns nothing, so it needs no free of its own.
  vantle_free(buffer->data);
  vantle_free(buffer);
}
