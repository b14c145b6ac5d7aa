// Headers of binary network files: the type probe, reading and checking a
// header with its location table, copying, naming and printing headers.
//
// The header's layout (big-endian numbers, offsets from the file's start):
//   0  file length (4)        11 header length (2)    18 reserved, 0
//   4  file type (1)          13 net count (3)        19 reserved, 0
//   5  file version (1)       16 reserved (1)         20 date text ...
//   6  copyright location (1) 17 character size (1)      copyright text ...
//   7  write date (4): seconds since 1900, modulo 2^32
// then, for every file type but 8 and 101, one 4-byte location per network.
// The texts are padded to even lengths with a NUL byte.
//
// A file dated an hour or more after "now", or before the earliest
// acceptable date (earliest_file_date, startup.h), is refused by the strict
// check. "Now" comes from one clock, the system's unless a test has set it
// (set_file_clock). Dates are kept as unsigned 32-bit seconds since 1970,
// so they run to 2106.
//
// The two headers of the context (current_header, read_header) are
// records of the context: free_header clears them instead of freeing them.
// Messages follow errors.h; the end of a file anywhere in a header is the
// error "Unexpected end-of-file." and the header is refused. Running out
// of memory ends the process.
#ifndef VANTLE_FORMATS_NET_FILE_HEADER_H
#define VANTLE_FORMATS_NET_FILE_HEADER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/context.h"
#include "core/file_header.h"
#include "core/vantle_api.h"
#include "formats/net_file.h"

// Results of probe_file_type.
constexpr int FILE_PROBE_OK = 0;
constexpr int FILE_PROBE_CANNOT_OPEN = 9;
constexpr int FILE_PROBE_UNKNOWN_TYPE = 10;

VANTLE_BEGIN_DECLS

// set_file_clock's value for a clock that cannot be read.
constexpr int64_t FILE_CLOCK_FAILS = -2;

// The clock of the date checks and of the writer: seconds at or above 0
// fix "now" there; FILE_CLOCK_FAILS makes every reading fail (a test of
// what a broken clock does); any other negative value returns to the
// system clock.
VANTLE_API void set_file_clock(int64_t seconds);
// "Now" in seconds since 1970: 0, or -1 when the clock cannot be read.
VANTLE_API int file_clock_now(int64_t *now);

// Opens the path through the include path, reads the file length and the
// type byte, closes the file. FILE_PROBE_OK for the types 1, 8, 19, 20, 21,
// 22 and 101 (*type gets it); FILE_PROBE_UNKNOWN_TYPE for another type
// (the warning "Unknown file type %d" below 32, else "This looks like a
// text file. Cannot load it.") or a file of 1 to 4 bytes (the error
// "Unexpected end-of-file."); FILE_PROBE_CANNOT_OPEN when the file cannot
// be opened or is empty, with the warning "Cannot open input file '%s'".
// *type is -1 unless a type was read.
VANTLE_API int probe_file_type(int *type, const char *path);

// Reads the header at the input's position into the context's read
// header (context null: the library's). Probe 1 checks the fixed part and
// the dates and skips the texts: a failed check gives the error "Cannot
// process the file header. Wrong type of file." and null. Probe 0 is
// lenient about dates (a future date is printed with print_file_date_warning
// when verbose is ON, a date before the earliest one is an error, and both
// load), reads the texts and the location table, sets the input's file
// type and character size, and copies the header into the current header.
// Either way the input's end becomes the file length the header gives
// when that is smaller. Malformed: a file length below 20, a header
// length below 20 or below the copyright location or above the file
// length, a copyright location of 20 or less (0 aside), a character size
// byte other than 0, 2 and 4, reserved bytes 18 and 19 not 0, and (probe
// 0) a location outside the file after the table or not above the one
// before (0 entries aside). Returns the read header or null.
VANTLE_API HEADER *get_header(BINARY_INPUT *in, FSM_CONTEXT *context, int probe);

// Copies every field, the three texts and, for types other than 8 and 101,
// the locations into target, or into a new header when target is null
// (tag "MAKE_HEADER"). Returns the target.
VANTLE_API HEADER *copy_header(HEADER *target, const HEADER *source);
// Frees the buffers and the record; a header of the context is cleared
// (buffers freed, fields zero) instead. Null: nothing.
VANTLE_API void free_header(HEADER *header);
// Stores a copy of the path as the header's file name (null header: the
// current one); a null path empties the name.
VANTLE_API void set_header_file_name(HEADER *header, const char *path);
// The printout of "print file-info", through the output buffer with a
// right margin of 78 (stream null: standard output). A null header, or one
// never read nor written, gives the warning "No header.  No files have
// been read or written.".
VANTLE_API void print_header(FILE *stream, const HEADER *header);
// With mark set, "*** Warning:\n" first; then "             File date is:
// %s\n"; then "          Current date is: %s\n" (mark set, with the
// reference time) or "Earliest possible date is: %s\n" (mark clear, with
// the earliest acceptable date). Dates are formatted "%B %d, %Y %H:%M:%S
// GMT".
VANTLE_API void print_file_date_warning(int64_t reference, int64_t file_date, int mark, FILE *stream);
// The name of a file type ("Standard", ...), or null for an unknown one.
VANTLE_API const char *file_type_name(int type);
// Makes room for count locations (tag "ensure_loc_space").
VANTLE_API void ensure_loc_space(HEADER *header, int32_t count);
// Makes room for size bytes in the buffer, never fewer than 256 (tag
// "adjust_string_buffer"); the contents are kept.
VANTLE_API void adjust_string_buffer(size_t size, char **buffer, size_t *capacity);

VANTLE_END_DECLS

#endif
