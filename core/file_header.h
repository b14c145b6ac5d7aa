// The in-memory header of a binary network file.
//
// A file begins with a fixed 20-byte part (big-endian numbers), two padded
// texts (the write date and the copyright notice) and, for most file
// types, a table with the offset of every network record. The record here
// holds all of it. The library keeps two of them in its context: the
// current header (the last file read or written) and the header being
// read. The functions that read, check, copy and print headers belong to
// the binary file layer of the compilers (formats/net_file_header.h).
//
// Ownership: a header owns its three text buffers and its location array
// (vantle_malloc); the two records of the context are never freed, only
// cleared.
#ifndef VANTLE_CORE_FILE_HEADER_H
#define VANTLE_CORE_FILE_HEADER_H

#include <cstddef>
#include <cstdint>

struct HEADER {
  uint32_t file_length;         // bytes of the whole file
  uint8_t file_type;            // 1, 8, 19, 20, 21, 22, 101 (see net_file.h)
  uint8_t file_version;         // 0 when written here; not checked
  uint8_t copyright_location;   // offset of the copyright text, 0 for none
  int64_t write_date;           // seconds since 1970, 0 to 2^32 - 1 (the file keeps it modulo 2^32)
  uint16_t header_length;       // offset of the end of the texts, where the location table begins
  uint32_t net_count;           // networks in the file (24 bits)
  uint8_t reserved;             // byte 16, ignored
  uint8_t char_size;            // 2 or 4: bytes of a character of the file's strings
  uint8_t reserved2[2];         // bytes 18 and 19, zero
  char *date_text;              // the date text, terminated (null until read or written)
  size_t date_capacity;         // bytes of date_text
  char *copyright_text;         // the copyright text, terminated
  size_t copyright_capacity;    // bytes of copyright_text
  char *file_name;              // the file's path, terminated
  size_t file_name_capacity;    // bytes of file_name
  int32_t written;              // 1 when the header was made by writing a file
  int32_t location_capacity;    // entries of locations
  uint32_t *locations;          // offset of each network's record, 0 for none written
};

#endif
