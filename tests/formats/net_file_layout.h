// Test support: binary network files assembled byte by byte from the
// layout, through the library's item writers (net_file.h), for the records
// that the writer never makes (damaged ones, old file types, hand-picked
// labels and flags) and for fixtures written out by hand.
//
//   RecordSpec / EncodeRecord   one net record: counts, flag word,
//                               properties, atoms, label components and
//                               the arc section as listed;
//   FileSpec / EncodeFile       a header, the location table and records;
//   SaveToBytes                 a file of whole networks, from the writer
//                               (networks_to_stream).
// Everything returns the bytes as a std::string. No test framework in here.
#ifndef VANTLE_TESTS_FORMATS_NET_FILE_LAYOUT_H
#define VANTLE_TESTS_FORMATS_NET_FILE_LAYOUT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/net_file.h"
#include "formats/net_file_header.h"
#include "formats/net_file_writer.h"

namespace net_file_test {

// Bytes written through a BINARY_OUTPUT into memory.
class ByteSink {
 public:
  ByteSink() {
    stream_ = open_memstream(&buffer_, &size_);
    if (stream_ == nullptr) abort();
    init_binary_output(&out_, stream_);
  }
  ~ByteSink() {
    if (stream_ != nullptr) fclose(stream_);
    free(buffer_);
  }
  ByteSink(const ByteSink &) = delete;
  ByteSink &operator=(const ByteSink &) = delete;
  BINARY_OUTPUT *out() { return &out_; }
  std::string Take() {
    fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char *buffer_ = nullptr;
  size_t size_ = 0;
  FILE *stream_ = nullptr;
  BINARY_OUTPUT out_;
};

// A destination of the arc section: a new state with arcs (its arcs come
// next) or a state number.
constexpr int32_t kDescend = -1;

struct ArcItem {
  uint32_t label_index;  // index into the record's labels
  bool last;             // the last arc of its state
  bool final;            // the destination is final
  int32_t destination;   // kDescend, or a state number
};

struct RecordSpec {
  int32_t states = 1;
  int32_t arcs = 0;
  uint32_t stored_flags = 0;
  // Property keys and a writer of each value (an object).
  std::vector<std::pair<std::u32string, std::function<void(BINARY_OUTPUT *, int mode)>>> props;
  std::vector<std::u32string> atoms;             // stored atoms, numbered from 2
  int32_t arity = 1;
  std::vector<std::vector<int32_t>> labels;      // components of each label
  std::vector<ArcItem> arc_section;              // in file order
  int32_t byte_count_error = 0;                  // added to the stored byte count
  // Replaces the label section (atoms, count, arity, components) when set.
  std::function<void(BINARY_OUTPUT *, int mode)> label_section;
};

// The string writing mode of a file type: 1 plain, 0 offset-coded.
inline int ModeOf(int file_type) { return file_type == 21 || file_type == 22 ? 0 : 1; }

inline std::vector<FAT_CHAR> Fat(const std::u32string &text) {
  std::vector<FAT_CHAR> fat(text.begin(), text.end());
  fat.push_back(0);
  return fat;
}

// A string of the file, NUL characters included (put_fat_str stops at
// the first).
inline void PutString(BINARY_OUTPUT *out, const std::u32string &text, int mode) {
  if (mode == 1) {
    put_number(static_cast<int64_t>(text.size()), out);
    for (char32_t c : text) {
      put_byte(static_cast<int>((c >> 8) & 0xff), out);
      put_byte(static_cast<int>(c & 0xff), out);
    }
    return;
  }
  auto shifted = [out](int64_t value) {
    const int64_t k = out->count & 0x7F;
    return (out->count & 0x40) ? value - k : value + k;
  };
  put_number(shifted(static_cast<int64_t>(text.size())), out);
  for (char32_t c : text) put_number(shifted(static_cast<int64_t>(c)), out);
}

inline std::string EncodeRecord(const RecordSpec &spec, int file_type = 21) {
  const int mode = ModeOf(file_type);
  ByteSink sink;
  BINARY_OUTPUT *out = sink.out();
  put_number(spec.states, out);
  put_number(spec.arcs, out);
  put_number(spec.stored_flags, out);
  put_number(static_cast<int64_t>(spec.props.size()), out);
  for (const auto &[key, value] : spec.props) {
    PutString(out, key, mode);
    value(out, mode);
  }
  if (spec.label_section) {
    spec.label_section(out, mode);
  } else {
    put_number(static_cast<int64_t>(spec.atoms.size()), out);
    put_number(OBJECT_STRING, out);
    for (const std::u32string &atom : spec.atoms) PutString(out, atom, mode);
    put_number(static_cast<int64_t>(spec.labels.size()), out);
    put_number(spec.arity, out);
    for (const auto &label : spec.labels)
      for (int32_t component : label) put_number(component, out);
  }
  for (const ArcItem &arc : spec.arc_section) {
    put_arc_header_fields(arc.label_index, arc.last, arc.final, out);
    if (arc.destination != kDescend) put_number(arc.destination, out);
  }
  put_number(record_byte_count(out->count) + spec.byte_count_error, out);
  return sink.Take();
}

struct FileSpec {
  int file_type = 21;
  int char_size_byte = 0;
  int64_t date = -1;                     // seconds since 1970; -1: now (file_clock_now)
  std::string copyright = "Quorvane";
  std::vector<std::string> records;
  std::vector<bool> unwritten;           // true: location 0 and no record
  int copyright_location_override = -1;  // byte 6 as given when >= 0
  int reserved_byte = 0;                 // bytes 18 and 19
};

inline std::string Padded(const std::string &text) {
  std::string padded = text;
  if (padded.size() % 2 == 1) padded.push_back('\0');
  return padded;
}

inline void PatchLong(std::string &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

inline std::string EncodeFile(const FileSpec &spec) {
  int64_t seconds = spec.date;
  if (seconds < 0 && file_clock_now(&seconds) != 0) seconds = 0;
  char date_text[128];
  format_file_date(seconds, date_text, sizeof date_text);
  const std::string date = Padded(date_text);
  const std::string copyright = Padded(spec.copyright);
  const size_t count = spec.records.size() + [&] {
    size_t n = 0;
    for (bool u : spec.unwritten) n += u;
    return n;
  }();
  ByteSink sink;
  BINARY_OUTPUT *out = sink.out();
  put_long(0, out);
  put_byte(spec.file_type, out);
  put_byte(0, out);
  put_byte(spec.copyright_location_override >= 0 ? spec.copyright_location_override
                                                 : static_cast<int>(20 + date.size()),
           out);
  put_long(seconds_to_file_date(seconds), out);
  const size_t header_length = 20 + date.size() + copyright.size();
  put_byte(static_cast<int>((header_length >> 8) & 0xff), out);
  put_byte(static_cast<int>(header_length & 0xff), out);
  for (int shift = 16; shift >= 0; shift -= 8) put_byte(static_cast<int>((count >> shift) & 0xff), out);
  put_byte(0, out);
  put_byte(spec.char_size_byte, out);
  put_byte(spec.reserved_byte, out);
  put_byte(spec.reserved_byte, out);
  for (char c : date) put_byte(static_cast<unsigned char>(c), out);
  for (char c : copyright) put_byte(static_cast<unsigned char>(c), out);
  std::string bytes = sink.Take();
  const bool table = spec.file_type != 8 && spec.file_type != 101;
  const size_t table_at = bytes.size();
  if (table) bytes.append(4 * count, '\0');
  size_t record = 0;
  for (size_t i = 0; i < count; i++) {
    const bool unwritten = i < spec.unwritten.size() && spec.unwritten[i];
    if (unwritten) continue;
    if (table) PatchLong(bytes, table_at + 4 * i, static_cast<uint32_t>(bytes.size()));
    bytes += spec.records[record++];
  }
  PatchLong(bytes, 0, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The bytes networks_to_stream writes for the networks (n of them, 0: all)
// in the mode; *result gets its result when given.
inline std::string SaveToBytes(const std::vector<NETWORK *> &nets, int mode = NET_FILE_MODE_OFFSET, int n = 0,
                               int *result = nullptr) {
  NV *nv = make_nv(static_cast<int32_t>(nets.size()));
  for (size_t i = 0; i < nets.size(); i++) nv->nets[i] = nets[i];
  FILE *file = tmpfile();
  if (file == nullptr) abort();
  const int rc = networks_to_stream(n, nv, file, nullptr, mode);
  if (result != nullptr) *result = rc;
  free_nv_only(nv);
  std::string bytes;
  fflush(file);
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    fseek(file, 0, SEEK_SET);
    if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) abort();
  }
  fclose(file);
  return bytes;
}

}  // namespace net_file_test

#endif
