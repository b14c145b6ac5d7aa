// Internal to the binary file layer: the byte reader that every item
// reader is built on, inline for the arc reader's inner loop.
#ifndef VANTLE_FORMATS_INTERNAL_BINARY_INPUT_H
#define VANTLE_FORMATS_INTERNAL_BINARY_INPUT_H

#include <cstdio>

#include "core/context.h"
#include "core/errors.h"
#include "formats/net_file.h"

namespace vantle {

// probe_file_type on a stream open at its start, which is left there:
// path names it in the warnings.
int probe_stream_type(int *type, FILE *file, const char *path);

// Marks the input at its end and reports it, once.
inline void binary_input_end(BINARY_INPUT *in) {
  if (in->failed != NET_FILE_OK) return;
  in->failed = NET_FILE_END;
  report_error("Unexpected end-of-file.");
}

// The next byte through the byte slot of io_hooks (the stream's buffer
// directly while the slot holds the runtime's fgetc); 0 after a failure.
inline int binary_input_byte(BINARY_INPUT *in) {
  if (in->failed != NET_FILE_OK) return 0;
  if (in->position >= in->end) {
    binary_input_end(in);
    return 0;
  }
  int byte;
  if (io_hooks.fgetc_hook == fgetc)
    byte = getc_unlocked(in->file);
  else if (io_hooks.fgetc_hook != nullptr)
    byte = io_hooks.fgetc_hook(in->file);
  else
    byte = EOF;
  if (byte == EOF) {
    binary_input_end(in);
    return 0;
  }
  in->position++;
  in->count++;
  return byte & 0xff;
}

// Reports a malformed item (see binary_input_malformed).
inline void binary_input_bad(BINARY_INPUT *in, const char *what) { binary_input_malformed(in, what); }

// The magnitude of a number whose first byte was read: at most four more
// bytes, within 32 bits (2^31 only when negative is set); 0 after a
// failure.
inline int64_t binary_input_magnitude(int first, BINARY_INPUT *in, bool negative) {
  uint64_t magnitude = static_cast<uint64_t>(first & 0x3F);
  int byte = first;
  int extra = 0;
  while ((byte & 0x80) != 0) {
    if (++extra > 4) {
      binary_input_bad(in, "a number longer than five bytes");
      return 0;
    }
    byte = binary_input_byte(in);
    if (in->failed != NET_FILE_OK) return 0;
    magnitude = (magnitude << 7) | static_cast<uint64_t>(byte & 0x7F);
  }
  if (magnitude > (negative ? 0x80000000ULL : 0x7FFFFFFFULL)) {
    binary_input_bad(in, "a number beyond 32 bits");
    return 0;
  }
  return static_cast<int64_t>(magnitude);
}

// Decodes an arc header whose first byte was read: 0 when the byte is no
// header (bit 6 clear), else 1 with the fields (an index beyond 32 bits or
// more than four continuation bytes is malformed).
inline int binary_input_arc_header(int first, BINARY_INPUT *in, ARC_HEADER_FIELDS *fields) {
  if ((first & 0x40) == 0) return 0;
  fields->last = (first & 0x20) != 0;
  fields->final = (first & 0x10) != 0;
  uint64_t index = static_cast<uint64_t>(first & 0x0F);
  int byte = first;
  int extra = 0;
  while ((byte & 0x80) != 0 && in->failed == NET_FILE_OK) {
    if (++extra > 4) {
      binary_input_bad(in, "an arc header longer than five bytes");
      break;
    }
    byte = binary_input_byte(in);
    index = (index << 7) | static_cast<uint64_t>(byte & 0x7F);
  }
  if (index > 0xFFFFFFFFULL) binary_input_bad(in, "a label index beyond 32 bits");
  fields->label_index = in->failed != NET_FILE_OK ? 0 : static_cast<uint32_t>(index);
  return 1;
}

}  // namespace vantle

#endif
