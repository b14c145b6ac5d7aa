// String buffers: growing texts of thin (byte) or fat (32-bit) characters
// that are always terminated, so that a buffer's text can be handed to any
// routine that expects a plain string. Also the input buffer through which
// the apply engine reads its input strings.
//
// Invariant of a STRING_BUFFER: length + 1 <= capacity, and the character
// at data[length] is zero. Buffers grow geometrically (at least doubling),
// so n appends cost O(n) amortised. A null buffer, or an append of the
// wrong character size, is reported through report_error and the operation
// does nothing (the buffer is left as it was). Allocation failure ends the
// process through not_enough_memory.
//
// The context keeps two scratch buffers of capacity 80, one thin and one
// fat, made on first use. Conversions that return a borrowed string build
// it in one of them: the result is valid until the next such conversion.
#ifndef VANTLE_CORE_STRING_BUFFER_H
#define VANTLE_CORE_STRING_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/fat_string.h"
#include "core/vantle_api.h"

struct STRING_BUFFER {
  int32_t char_size;        // 1: thin (bytes), 4: fat (code points)
  size_t capacity;          // characters the storage holds, terminator included
  size_t length;            // characters in use, not counting the terminator
  size_t line_count;        // new lines appended since the buffer was last emptied
  union {
    char *thin;             // text of a thin buffer (null once released)
    FAT_CHAR *fat;          // text of a fat buffer (null once released)
  };
};

struct INPUT_BUFFER {
  size_t capacity;          // bytes of data (twice the page size)
  size_t length;            // bytes in use; reset together with the cursor
  size_t count;             // second counter, kept by the apply engine
  char *data;               // the bytes, a zero byte when made
  char *cursor;             // read position in data
  intptr_t spare[2];        // two further words, kept by the apply engine
};

VANTLE_BEGIN_DECLS

// New empty buffers of the given capacity (at least 1), owned by the caller
// (free_string_buffer).
VANTLE_API STRING_BUFFER *make_string_buffer(size_t capacity);
VANTLE_API STRING_BUFFER *make_fat_string_buffer(size_t capacity);
VANTLE_API void free_string_buffer(STRING_BUFFER *buffer);

// Empties the buffer: length 0, line count 0, first character zero. A
// buffer whose storage was released gets new storage for its capacity (at
// least 10 characters).
VANTLE_API void initialize_string_buffer(STRING_BUFFER *buffer);

// Makes room for n more characters and the terminator: when length + n + 1
// exceeds the capacity, the capacity becomes the larger of twice the old one
// and length + n + 1.
VANTLE_API void assure_buffer_space(STRING_BUFFER *buffer, size_t n);

// Appenders; each returns the new length and counts the new-line characters
// it appends. The thin ones take thin buffers, the fat one a fat buffer.
VANTLE_API size_t append_char_to_buffer(STRING_BUFFER *buffer, int byte);
VANTLE_API size_t append_string_to_buffer(STRING_BUFFER *buffer, const char *text);
VANTLE_API size_t append_fat_string_to_buffer(STRING_BUFFER *buffer, const FAT_CHAR *text);
// Appends the source's text (both buffers of one character size) and adds
// its line count to the target's. The source may be the target itself.
VANTLE_API size_t append_buffer_to_buffer(STRING_BUFFER *target, const STRING_BUFFER *source);

// Writes the text to the stream (standard output when null). A thin buffer
// is written as it is and its length returned; a fat one goes through the
// character printers of the output encoding's family and its width in
// output bytes (fat_strlen) is returned.
VANTLE_API size_t print_string_buffer(FILE *stream, const STRING_BUFFER *buffer);

// The context's scratch buffers, made on first use with capacity 80. They
// belong to the context; callers borrow them and never free them.
VANTLE_API STRING_BUFFER *thin_scratch_buffer(void);
VANTLE_API STRING_BUFFER *fat_scratch_buffer(void);

// A new input buffer of twice the page size, owned by the caller.
VANTLE_API INPUT_BUFFER *make_input_buffer(void);
VANTLE_API void free_input_buffer(INPUT_BUFFER *buffer);

VANTLE_END_DECLS

#endif
