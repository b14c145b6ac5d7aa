// The binary network file format: its items and the routines that read and
// write exactly one of them.
//
// A file is a header (net_file_header.h), for most file types a table of
// net locations, then one record per network. A record holds the state
// count, the arc count, the stored flag word, the properties, the label
// section, the arc section and finally its own byte count. Its items are:
//   numbers     sign-magnitude, big-endian in 7-bit groups: the first byte
//               holds the more-bytes mark (0x80), the sign (0x40) and 6
//               bits, every further byte the more-bytes mark and 7 bits;
//               the fewest bytes are used (0 is 00, 64 is 80 40, -1 is 41);
//   strings     plain (file types 8, 19, 20, 101): a length and two bytes
//               per character; or position-offset coded (types 21, 22): the
//               length and every character one number each, shifted by the
//               low 7 bits of the record's running byte count, up or down by
//               its bit 6 (so a reader must follow the count byte for byte);
//   objects     a type number and the value (integer, character, string,
//               symbol, array, list, byte block); sequences an element
//               count, an element type and the elements;
//   arc headers a first byte with bit 6 set, bit 5 for the last arc of its
//               state, bit 4 for a final destination, the label index in
//               bits 0-3 and, after a first byte with bit 7, in 7-bit
//               continuation bytes.
//
// Reading. Readers take a BINARY_INPUT: the open file, the position in it,
// where the file ends, and the running byte count of the current record,
// to which every byte read is added. Bytes come through the byte slot of
// io_hooks (fgetc_hook); while that slot holds the runtime's fgetc, the
// stream's buffer is read directly. Outside input is checked item by item:
//   - the end of the file (or of the length the header gives) anywhere is
//     the error "Unexpected end-of-file."; so is a count of items that the
//     bytes left could not hold, which is refused before anything is
//     allocated for it;
//   - a malformed item (a number beyond 32 bits, a negative count, a
//     character 0, an unknown object or element type,
//     sequences nested deeper than NET_FILE_MAX_NESTING) is an error that
//     names it.
// The first failure is reported once and sticks: later reads give 0 and
// null and consume nothing, so callers test `failed` after a group of
// items. What readers return is new and owned by the caller; on failure
// they return null and free what they made. Memory made for an item never
// exceeds what its bytes in the file account for. Nothing recurses.
//
// Writing. Writers take a BINARY_OUTPUT and add every byte written to its
// running count. The first failed write is reported as the error "Write
// error: CAUSE. Aborting." with the cause the failed write reported
// ("Write error. Aborting." when it reported none) and sticks; nothing
// ends the process.
#ifndef VANTLE_FORMATS_NET_FILE_H
#define VANTLE_FORMATS_NET_FILE_H

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/fat_string.h"
#include "core/vantle_api.h"

struct ARC;
struct NETWORK;
struct OBJECT;
struct SEQUENCE;
struct BYTE_BLOCK;
struct IO_SYMBOL;

// File types (the type byte of the header).
constexpr int NET_FILE_COMPRESSED_INDEX = 1;     // "Compressed Index": handed whole to reader slot 3
constexpr int NET_FILE_VERY_OLD_STANDARD = 8;    // "Very Old Standard": plain strings, no location table
constexpr int NET_FILE_OLD_STANDARD = 19;        // "Old Standard": plain strings
constexpr int NET_FILE_OLD_COMPACTED = 20;       // "Old Compacted"
constexpr int NET_FILE_STANDARD = 21;            // "Standard": position-offset strings
constexpr int NET_FILE_COMPACTED = 22;           // "Compacted"
constexpr int NET_FILE_VERY_OLD_COMPACTED = 101; // "Very Old Compacted": no location table

// Whether a file of the type has a table of net locations after its header.
inline bool net_file_has_location_table(int type) {
  return type != NET_FILE_VERY_OLD_STANDARD && type != NET_FILE_VERY_OLD_COMPACTED;
}

// Deepest nesting of sequences inside a property value.
constexpr int NET_FILE_MAX_NESTING = 64;

// Failure codes of BINARY_INPUT.failed.
constexpr int32_t NET_FILE_OK = 0;
constexpr int32_t NET_FILE_END = 1;        // the file ended early
constexpr int32_t NET_FILE_MALFORMED = 2;  // an item broke the format

struct BINARY_INPUT {
  FILE *file;             // the open file
  long count;             // running byte count of the current record
  int64_t position;       // bytes consumed since the start of the file
  int64_t end;            // position at which the file ends (INT64_MAX when unknown)
  int32_t failed;         // NET_FILE_OK, NET_FILE_END or NET_FILE_MALFORMED
  int32_t file_type;      // type of the file being read: string form, symbol objects
  int32_t char_size;      // 2 (characters cut to 16 bits) or 4
  int32_t pending;        // byte read ahead after an arc section, -1 for none
};

struct BINARY_OUTPUT {
  FILE *file;             // the open file
  long count;             // running byte count of the current record
  int64_t position;       // bytes written since the start of the file
  int32_t failed;         // 1 after a failed write
};

// A decoded arc header.
struct ARC_HEADER_FIELDS {
  uint32_t label_index;   // index into the record's label section
  int32_t last;           // 1: the last arc of its state
  int32_t final;          // 1: the destination is final
};

VANTLE_BEGIN_DECLS

// Input.
// Readies in for file, whose current offset counts as position 0. The end
// is the stream's size when it can seek, else unknown. File type 21 and
// character size 2 until the caller sets them.
VANTLE_API void init_binary_input(BINARY_INPUT *in, FILE *file);
// Bytes left before the end (0 after a failure).
VANTLE_API int64_t binary_input_left(const BINARY_INPUT *in);
// Reports a malformed item: "Malformed network file at byte N: WHAT." and
// marks the input failed (nothing when it has failed already).
VANTLE_API void binary_input_malformed(BINARY_INPUT *in, const char *what);
// When count items of at least bytes_each bytes cannot fit in the bytes
// left, reports the end of the file, marks the input failed and gives 0;
// else 1.
VANTLE_API int binary_input_room(BINARY_INPUT *in, int64_t count, int64_t bytes_each);

// The next byte (0 after a failure).
VANTLE_API int get_byte(BINARY_INPUT *in);
// A 4-byte big-endian unsigned number.
VANTLE_API uint32_t get_long(BINARY_INPUT *in);
// A number; more than 5 bytes or a value outside the 32-bit range is
// malformed (0).
VANTLE_API int32_t get_number(BINARY_INPUT *in);
// The magnitude of a number whose first byte was read already (its sign is
// ignored); checked as get_number.
VANTLE_API int32_t get_number_rest(int first, BINARY_INPUT *in);
// 1 when first is an arc header (bit 6), then its fields, continuation
// bytes read (at most four; a longer or wider index is malformed); 0 for
// any other byte, which is left alone.
VANTLE_API int get_arc_header(int first, BINARY_INPUT *in, ARC_HEADER_FIELDS *fields);
// A new string in the plain form: with recode-cp1252 ON and an input
// encoding other than UTF-8, a character 0x80-0x9F is read as its
// Windows-1252 code point.
VANTLE_API FAT_STRING get_fat_str(BINARY_INPUT *in);
// A new string in the position-offset form; characters are cut to 16 bits
// unless the input's character size is 4, where they keep all 32 (the
// writer stores each modulo 2^32 as a signed number).
VANTLE_API FAT_STRING get_encrypted_fat_str(BINARY_INPUT *in);
// get_fat_str or get_encrypted_fat_str, as the input's file type says.
VANTLE_API FAT_STRING get_file_string(BINARY_INPUT *in);
// A new symbol box (in type 8 files a string before the name is skipped).
VANTLE_API IO_SYMBOL *get_symbol_object(BINARY_INPUT *in);
// A new object, its value and everything in it read. An unknown type gives
// the error "get_object: Illegal object type %d" and null.
VANTLE_API OBJECT *get_object(BINARY_INPUT *in);
// A new sequence. An unknown element type gives the error "get_sequence:
// Illegal sequence type %d" and null. Elements of type -2 carry no data:
// such a sequence is read as an empty list.
VANTLE_API SEQUENCE *get_sequence(BINARY_INPUT *in);
// A new byte block. A block that the file cuts short gives the warning
// "get_byte_block: Length mismatch. Difference is %d" with the bytes
// missing, the end of the file, and null.
VANTLE_API BYTE_BLOCK *get_byte_block(BINARY_INPUT *in);

// Output.
// The error of a failed write: "Write error: CAUSE. Aborting." with the
// system's text for the errno cause, or "Write error. Aborting." when the
// cause is not known (0 or less).
void report_write_error(int cause);
// Readies out for file; count and position 0. A byte that cannot be
// written is reported once with its cause and marks out failed.
VANTLE_API void init_binary_output(BINARY_OUTPUT *out, FILE *file);
// One byte through the byte slot of io_hooks (putc_hook; while that slot
// holds the runtime's fputc, into the stream's buffer directly).
VANTLE_API void put_byte(int byte, BINARY_OUTPUT *out);
// A 4-byte big-endian number.
VANTLE_API void put_long(uint32_t value, BINARY_OUTPUT *out);
// A number in the fewest bytes; the magnitude is taken in 64 bits, so the
// most negative 32-bit value is written like any other.
VANTLE_API void put_number(int64_t value, BINARY_OUTPUT *out);
// The header of an arc whose label word holds the label index (not an id):
// the last-arc mark when it has no next arc, the final mark when its
// destination is final.
VANTLE_API void put_arc_header(const ARC *arc, BINARY_OUTPUT *out);
// The same from the fields.
VANTLE_API void put_arc_header_fields(uint32_t label_index, int last, int final, BINARY_OUTPUT *out);
// A string: mode 1 plain, mode 0 position-offset coded. Null is written as
// the empty string.
VANTLE_API void put_fat_str(const FAT_CHAR *string, BINARY_OUTPUT *out, int mode);
// An object or a sequence with everything in it (strings as mode says). An
// unknown object type gives the error "write_object: Illegal object type
// %d" and writes only the type; an unknown element type the error
// "write_sequence: Illegal sequence type %d" for each element.
VANTLE_API void write_object(const OBJECT *object, BINARY_OUTPUT *out, int mode);
VANTLE_API void write_sequence(const SEQUENCE *sequence, BINARY_OUTPUT *out, int mode);
// A byte block: its length and bytes.
VANTLE_API void write_block(const BYTE_BLOCK *block, BINARY_OUTPUT *out);
// The value to store as the byte count of a record of which `before` bytes
// precede the count: before plus the length of the count's own encoding.
VANTLE_API int64_t record_byte_count(int64_t before);

// Flags.
// The stored flag word of a network, and the network's flag words set from
// one (bits that are not stored are kept). Stored bit 8 is the start
// state's final mark: network bit NET_START_FINAL of a compacted network
// (or one without a start state), the start state's own mark otherwise.
VANTLE_API uint32_t net_flags_to_stored(const NETWORK *net);
VANTLE_API void stored_flags_to_net(uint32_t stored, NETWORK *net);

// Dates. The file keeps seconds since 1900 modulo 2^32; in memory a date
// is seconds since 1970, from 0 to 2^32 - 1 (the years 1970 to 2106).
VANTLE_API int64_t file_date_to_seconds(uint32_t stored);
VANTLE_API uint32_t seconds_to_file_date(int64_t seconds);
// Seconds since 1970 of a broken-down UTC time (the inverse of gmtime), or
// -1 when the time cannot be represented.
VANTLE_API int64_t utc_tm_to_seconds(const struct tm *time);
// The date text "%B %d, %Y %H:%M:%S GMT" of seconds since 1970, into
// buffer (size bytes, at least 64); "" when the date cannot be formatted.
VANTLE_API void format_file_date(int64_t seconds, char *buffer, size_t size);

VANTLE_END_DECLS

#endif
