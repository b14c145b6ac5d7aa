/*
 * Reads, checks, copies and prints the header at the start of a binary network file. get_header
 * fills the context's read_header field by field, tests the values together, then reads texts and
 * locations, and copies the result into current_header as its last step. The type probe is a
 * lighter path that stops at the type byte and rewinds. Each header owns growable buffers whose
 * capacities are stored beside the pointers, so both must change together. The clock value set
 * through set_file_clock is file-wide state that steers the date check.
 */
#include "formats/net_file_header.h"

#include <cstring>
#include <ctime>

#include "core/errors.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/startup.h"
#include "formats/include_path.h"
#include "formats/internal/binary_input.h"

namespace {

// "Now" when a test fixed it; negative: the system clock.
int64_t fixed_clock = -1;

constexpr int kFixedPart = 20;  // bytes before the header texts
constexpr int kPrintMargin = 78;

bool context_header(const HEADER *header) {
  return header == &fsm_context.current_header || header == &fsm_context.read_header;
}

// Reads length bytes into the buffer (terminated), or skips them when
// buffer is null.
void read_text(BINARY_INPUT *in, int64_t length, char **buffer, size_t *capacity) {
  // One byte more than the text, for the terminator written after the loop.
  if (buffer != nullptr) adjust_string_buffer(static_cast<size_t>(length) + 1, buffer, capacity);
  // Stops at the first failed read and reports nothing itself, so callers test in->failed before
  // using the text.
  for (int64_t i = 0; i < length && in->failed == NET_FILE_OK; i++) {
    const int byte = get_byte(in);
    if (buffer != nullptr) (*buffer)[i] = static_cast<char>(byte);
  }
  if (buffer != nullptr) (*buffer)[length] = 0;
}

// A null text empties an existing buffer but keeps its memory for reuse; a buffer that is still
// null stays null, so readers of these fields must accept both forms.
void copy_text(const char *text, char **buffer, size_t *capacity) {
  if (text == nullptr) {
    if (*buffer != nullptr) (*buffer)[0] = 0;
    return;
  }
  const size_t length = strlen(text);
  adjust_string_buffer(length + 1, buffer, capacity);
  memcpy(*buffer, text, length + 1);
}

void clear_header(HEADER *header) {
  vantle_free(header->date_text);
  vantle_free(header->copyright_text);
  vantle_free(header->file_name);
  vantle_free(header->locations);
  // Zeroes the capacities along with the pointers. ensure_loc_space looks only at the capacity, so
  // a stale one beside a null array would make it skip the allocation.
  memset(header, 0, sizeof(HEADER));
}

void line_out(FILE *stream, const char *label, const char *value) {
  string_out(label);
  string_out(value != nullptr ? value : "");
  end_line_out(kPrintMargin, stream);
}

void number_line_out(FILE *stream, const char *label, uint64_t number, const char *suffix) {
  string_out(label);
  digits_out(number);
  string_out(suffix);
  end_line_out(kPrintMargin, stream);
}

}  // namespace

void set_file_clock(int64_t seconds) { fixed_clock = seconds; }

int file_clock_now(int64_t *now) {
  // Tested first because this value is negative too and would otherwise fall through to the system
  // clock.
  if (fixed_clock == FILE_CLOCK_FAILS) return -1;
  if (fixed_clock >= 0) {
    *now = fixed_clock;
    return 0;
  }
  const time_t seconds = time(nullptr);
  if (seconds == static_cast<time_t>(-1)) return -1;
  *now = static_cast<int64_t>(seconds);
  return 0;
}

int probe_file_type(int *type, const char *path) {
  if (type != nullptr) *type = -1;
  // A null path takes the same way out as a file that cannot be opened.
  FILE *file = path != nullptr ? fopen_in_include_path(path, "rb") : nullptr;
  if (file == nullptr) {
    report_warning("Cannot open input file '%s'", path != nullptr ? path : "");
    return FILE_PROBE_CANNOT_OPEN;
  }
  const int status = vantle::probe_stream_type(type, file, path);
  // The stream is closed here, by the function that opened it; probe_stream_type leaves it open
  // and rewound.
  fclose(file);
  return status;
}

int vantle::probe_stream_type(int *type, FILE *file, const char *path) {
  if (type != nullptr) *type = -1;
  // Takes byte 0 of the file and so tells an empty file from a short one. A null hook counts as
  // empty.
  const int first = io_hooks.fgetc_hook != nullptr ? io_hooks.fgetc_hook(file) : EOF;
  if (first == EOF) {
    report_warning("Cannot open input file '%s'", path);
    return FILE_PROBE_CANNOT_OPEN;
  }
  BINARY_INPUT in;
  init_binary_input(&in, file);
  // Skips bytes 1 to 3, the rest of the file length, since byte 0 is already consumed; the next
  // read is the type at offset 4.
  get_byte(&in);
  get_byte(&in);
  get_byte(&in);
  const int file_type = get_byte(&in);
  // Rewinds before the failure test, so the stream is back at its start on both outcomes.
  fseek(file, 0, SEEK_SET);
  if (in.failed != NET_FILE_OK) return FILE_PROBE_UNKNOWN_TYPE;
  // Stored before the name lookup, so the caller also gets the number of an unknown type.
  if (type != nullptr) *type = file_type;
  if (file_type_name(file_type) != nullptr) return FILE_PROBE_OK;
  FILE *stream = message_stream();
  if (stream != nullptr) {
    // A text file has a printable character at offset 4: "hello" gives 'o', 111, and so the text
    // file message, while a type of 5 is printed as a number.
    if (file_type < 32)
      fsm_fprintf(stream, "Unknown file type %d", file_type);
    else
      fsm_fprintf(stream, "This looks like a text file. Cannot load it.");
    flush_message_stream(deliver_warning);
  }
  return FILE_PROBE_UNKNOWN_TYPE;
}

namespace {

// Whether a header's write date is acceptable: one in the future is
// refused by a probe (else, verbose, warned about), one before the
// earliest date refused by a probe (else reported); a clock that cannot be
// read refuses it.
bool date_acceptable(int64_t write_date, int probe) {
  int64_t now = 0;
  if (file_clock_now(&now) != 0) {
    report_warning("utc_time_ptr: Cannot determine local time.");
    return false;
  }
  // Allows just under an hour of clock difference: with now at 1000000, a date of 1003599 passes
  // and 1003600 counts as future.
  if (write_date >= now + 3600) {
    if (probe == 1) return false;
    if (fsm_settings.verbose) print_file_date_warning(now, write_date, 1, stderr);
  } else if (write_date < static_cast<int64_t>(earliest_file_date)) {
    if (probe == 1) return false;
    FILE *stream = message_stream();
    if (stream != nullptr) {
      print_file_date_warning(now, write_date, 0, stream);
      fsm_fprintf(stream, "Bad file date in GET_HEADER (%d)", 0);
      flush_message_stream(deliver_error);
    }
  }
  return true;
}

// Reads the table of the networks' locations (offsets from start, the
// header's first byte), checking that they rise within the file.
bool read_net_locations(BINARY_INPUT *in, HEADER *header, int64_t start) {
  const uint32_t net_count = header->net_count;
  // Checks that the input has room for 4 bytes per network before allocating, so a false count in
  // a short file does not cause a large allocation.
  if (!binary_input_room(in, net_count, 4)) return false;
  ensure_loc_space(header, static_cast<int32_t>(net_count));
  for (uint32_t i = 0; i < net_count; i++) header->locations[i] = get_long(in);
  if (in->failed != NET_FILE_OK) return false;
  const int64_t first = in->position - start;
  // The first byte after the table is the lowest valid location. With a header of 64 bytes and 3
  // networks the table ends at 76, previous starts at 75, and a location of 76 passes.
  int64_t previous = first - 1;
  for (uint32_t i = 0; i < net_count; i++) {
    const int64_t location = header->locations[i];
    // A zero entry is skipped without touching previous, so the order is checked across the gap.
    if (location == 0) continue;
    if (location <= previous || location >= header->file_length) {
      binary_input_malformed(in, "a net location outside the file or out of order");
      return false;
    }
    previous = location;
  }
  return true;
}

}  // namespace

HEADER *get_header(BINARY_INPUT *in, FSM_CONTEXT *context, int probe) {
  if (context == nullptr) context = &fsm_context;
  HEADER *header = &context->read_header;
  bool failed = false;
  // Locations and lengths count from here, not from the start of the input, so a header may begin
  // at a later position.
  const int64_t start = in->position;

  header->file_length = get_long(in);
  header->file_type = static_cast<uint8_t>(get_byte(in));
  header->file_version = static_cast<uint8_t>(get_byte(in));
  header->copyright_location = static_cast<uint8_t>(get_byte(in));
  const uint32_t stored_date = get_long(in);
  header->header_length = static_cast<uint16_t>(get_byte(in) << 8);
  header->header_length |= static_cast<uint16_t>(get_byte(in));
  uint32_t net_count = 0;
  // Three bytes, highest first: 0, 1, 2 give 258. The count stays below 2^24, so the later casts
  // to int32_t cannot overflow.
  for (int i = 0; i < 3; i++) net_count = (net_count << 8) | static_cast<uint32_t>(get_byte(in));
  header->net_count = net_count;
  header->reserved = static_cast<uint8_t>(get_byte(in));
  const int size_byte = get_byte(in);
  header->reserved2[0] = static_cast<uint8_t>(get_byte(in));
  header->reserved2[1] = static_cast<uint8_t>(get_byte(in));
  header->written = 0;
  if (in->failed != NET_FILE_OK) return nullptr;

  // The file length bounds everything after it.
  if (header->file_length < kFixedPart) {
    // Failures from here on are only noted; the remaining checks still run and one shared message
    // follows below.
    failed = true;
  } else if (start + header->file_length < in->end) {
    // Only ever lowers the end, so reads stop at this file's own length even if more bytes follow.
    in->end = start + header->file_length;
  }

  // Dates.
  header->write_date = file_date_to_seconds(stored_date);
  if (!date_acceptable(header->write_date, probe)) failed = true;

  // Geometry of the texts.
  if (header->header_length < kFixedPart || header->header_length > header->file_length ||
      header->header_length < header->copyright_location) {
    // The detailed message is left out in a strict probe, which still gives the general one.
    if (probe == 0) report_error("get_header: Bad header length: %d", header->header_length);
    failed = true;
  }
  if (size_byte == 0 || size_byte == 2)
    header->char_size = 2;
  else if (size_byte == 4)
    header->char_size = 4;
  else
    failed = true;
  if (header->reserved2[0] != 0 || header->reserved2[1] != 0) failed = true;
  if (header->copyright_location != 0 && header->copyright_location <= kFixedPart) failed = true;

  if (failed) {
    report_error("Cannot process the file header. Wrong type of file.");
    return nullptr;
  }
  const int64_t date_end = header->copyright_location != 0 ? header->copyright_location : header->header_length;
  const int64_t date_length = date_end - kFixedPart;
  const int64_t copyright_length = header->header_length - date_end;
  // A strict probe moves past the texts and returns without the location table, the input's type
  // and size, or current_header being touched.
  if (probe == 1) {
    read_text(in, date_length + copyright_length, nullptr, nullptr);
    return in->failed == NET_FILE_OK ? header : nullptr;
  }
  read_text(in, date_length, &header->date_text, &header->date_capacity);
  read_text(in, copyright_length, &header->copyright_text, &header->copyright_capacity);
  if (in->failed != NET_FILE_OK) return nullptr;
  if (in->position - start != header->header_length) {
    report_error("Cannot process the file header. Wrong type of file.");
    return nullptr;
  }
  if (net_file_has_location_table(header->file_type) && !read_net_locations(in, header, start)) return nullptr;
  in->file_type = header->file_type;
  in->char_size = header->char_size;
  // Comes after every check, so a refused file leaves current_header unchanged, although
  // read_header is already overwritten. The copy includes the file name, so a name meant for
  // current_header has to be set after this call.
  copy_header(&context->current_header, header);
  return header;
}

HEADER *copy_header(HEADER *target, const HEADER *source) {
  if (source == nullptr) return target;
  // The zeroed record matters: the copying below relies on null pointers and zero capacities to
  // allocate fresh buffers.
  if (target == nullptr) target = static_cast<HEADER *>(vantle_calloc(1, sizeof(HEADER), "MAKE_HEADER"));
  // Copying onto itself would run memcpy on overlapping memory.
  if (target == source) return target;
  target->file_length = source->file_length;
  target->file_type = source->file_type;
  target->file_version = source->file_version;
  target->copyright_location = source->copyright_location;
  target->write_date = source->write_date;
  target->header_length = source->header_length;
  target->net_count = source->net_count;
  target->reserved = source->reserved;
  target->char_size = source->char_size;
  target->reserved2[0] = source->reserved2[0];
  target->reserved2[1] = source->reserved2[1];
  target->written = source->written;
  // The target keeps its own buffers and capacities; contents are duplicated, so either header can
  // be freed without affecting the other.
  copy_text(source->date_text, &target->date_text, &target->date_capacity);
  copy_text(source->copyright_text, &target->copyright_text, &target->copyright_capacity);
  copy_text(source->file_name, &target->file_name, &target->file_name_capacity);
  // Otherwise the target's location array is left as it is, so locations has to be read together
  // with the file type and net count.
  if (net_file_has_location_table(source->file_type) && source->locations != nullptr && source->net_count > 0) {
    ensure_loc_space(target, static_cast<int32_t>(source->net_count));
    memcpy(target->locations, source->locations, source->net_count * sizeof(uint32_t));
  }
  return target;
}

void free_header(HEADER *header) {
  if (header == nullptr) return;
  // The context's two headers are not allocations of their own, so handing them to vantle_free
  // would be invalid. Once cleared they can be filled again.
  if (context_header(header)) {
    clear_header(header);
    return;
  }
  clear_header(header);
  vantle_free(header);
}

void set_header_file_name(HEADER *header, const char *path) {
  if (header == nullptr) header = &fsm_context.current_header;
  copy_text(path, &header->file_name, &header->file_name_capacity);
}

void print_header(FILE *stream, const HEADER *header) {
  // A cleared header has type 0 and written 0, so it also lands here.
  if (header == nullptr || (header->file_type == 0 && !header->written)) {
    report_warning("No header.  No files have been read or written.");
    return;
  }
  line_out(stream, "File name:        ", header->file_name);
  line_out(stream, "Write date:       ", header->date_text);
  line_out(stream, "Copyright notice: ", header->copyright_text);
  number_line_out(stream, "Net count:        ", header->net_count, header->net_count == 1 ? " net" : " nets");
  const char *name = file_type_name(header->file_type);
  if (name != nullptr) {
    line_out(stream, "File type:        ", name);
  } else {
    number_line_out(stream, "File type:        Unknown type: ", header->file_type, "");
  }
  number_line_out(stream, "Character size:   ", header->char_size, " bytes");
  number_line_out(stream, "File version:     ", header->file_version, "");
  number_line_out(stream, "File length:      ", header->file_length, " bytes");
}

void print_file_date_warning(int64_t reference, int64_t file_date, int mark, FILE *stream) {
  char date[128];
  if (mark) fsm_fprintf(stream, "*** Warning:\n");
  // One buffer serves both dates, so each is printed before the next is formatted.
  format_file_date(file_date, date, sizeof date);
  fsm_fprintf(stream, "             File date is: %s\n", date);
  if (mark) {
    format_file_date(reference, date, sizeof date);
    fsm_fprintf(stream, "          Current date is: %s\n", date);
  } else {
    format_file_date(static_cast<int64_t>(earliest_file_date), date, sizeof date);
    fsm_fprintf(stream, "Earliest possible date is: %s\n", date);
  }
}

// The names are string literals and must not be freed. A null result is what makes
// probe_stream_type refuse a type, so a new case here also widens what the probe accepts.
const char *file_type_name(int type) {
  switch (type) {
    case NET_FILE_COMPRESSED_INDEX: return "Compressed Index";
    case NET_FILE_VERY_OLD_STANDARD: return "Very Old Standard";
    case NET_FILE_OLD_STANDARD: return "Old Standard";
    case NET_FILE_OLD_COMPACTED: return "Old Compacted";
    case NET_FILE_STANDARD: return "Standard";
    case NET_FILE_COMPACTED: return "Compacted";
    case NET_FILE_VERY_OLD_COMPACTED: return "Very Old Compacted";
    default: return nullptr;
  }
}

void ensure_loc_space(HEADER *header, int32_t count) {
  if (header == nullptr || count <= header->location_capacity) return;
  // Doubles from 16, so a count of 40 gives 64. The 64-bit variable keeps the doubling itself from
  // overflowing.
  int64_t capacity = header->location_capacity > 0 ? header->location_capacity : 16;
  while (capacity < count) capacity *= 2;
  header->locations = static_cast<uint32_t *>(
      vantle_realloc(header->locations, static_cast<size_t>(capacity) * sizeof(uint32_t), "ensure_loc_space"));
  header->location_capacity = static_cast<int32_t>(capacity);
}

void adjust_string_buffer(size_t size, char **buffer, size_t *capacity) {
  if (size < 256) size = 256;
  if (*buffer != nullptr && *capacity >= size) return;
  // Doubles from the present capacity: a size of 300 on an empty buffer gives 512.
  size_t grown = *capacity > 0 ? *capacity : 256;
  while (grown < size) grown *= 2;
  const bool fresh = *buffer == nullptr;
  *buffer = static_cast<char *>(vantle_realloc(*buffer, grown, "adjust_string_buffer"));
  // New memory is made an empty string at once, so the buffer is terminated even before text is
  // stored.
  if (fresh) (*buffer)[0] = 0;
  *capacity = grown;
}
