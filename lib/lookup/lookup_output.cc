// The text of the lookup program's results.
//
// Result text is made from a table of the labels' names in the output
// encoding, filled the first time an id is written (names of ids never
// change; new symbols only add ids). A result line, and the line of a word
// not found, is written straight into the output stream's buffer when it
// fits there (write_result_text for the words of lookup_input_lines, from
// what the run's flags and the word's length decide once;
// write_result_direct for any word), or made apart and written at once
// where the buffer has little room; else, and for result networks, the
// text is built in LOOKUP_OUTPUT_BUFFER and written in pieces.
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"

#if defined(__SSE2__) && !defined(LOOKUP_SHORT_IDS)
// Runs of ASCII ids are packed to bytes sixteen at a time (32-bit ids).
#define LOOKUP_PACK_ASCII 1
#include <emmintrin.h>
#endif

char *LOOKUP_OUTPUT_BUFFER;
int64_t LOOKUP_SECONDS;
constinit LookupKnownWord lookup_known_word = {nullptr, SIZE_MAX, SIZE_MAX, SIZE_MAX, 0};

namespace {

// One label id's text.
constexpr uint8_t kNameOk = 0;
constexpr uint8_t kNameArity = 1;
constexpr uint8_t kNameEpsilon = 2;
constexpr uint8_t kNameOther = 3;
struct NameEntry {
  int64_t offset;      // in names
  int64_t bytes;       // output bytes
  uint8_t status;      // kName*
  uint8_t multichar;   // more than one character
  uint8_t filled;
};
constinit vantle::PodArray<NameEntry> entries("LOOKUP_NAMES");
constinit vantle::PodArray<char> names("LOOKUP_NAMES");
// Per id whose entry is filled, the name of one character in at most 7
// bytes as eight bytes: the name's, then zeros, its byte count last; 0 for
// any other id. Such names are copied eight bytes at a time, and the
// count moves the result on.
constexpr size_t kShortName = 7;
constinit vantle::PodArray<uint64_t> short_names("LOOKUP_NAMES");
// Per id whose entry is filled and whose name has from 1 to 14 bytes, its
// record of sixteen bytes: the name's bytes, zeros, then 1 in byte 14 when
// the name has several characters, and its byte count in byte 15; zeros
// for any other id. The direct writer stores one record per id.
struct NameRecord {
  uint64_t head;
  uint64_t tail;  // bytes 8 to 15
};
constexpr size_t kRecordName = 14;
constinit vantle::PodArray<NameRecord> records("LOOKUP_NAMES");

// Byte `at` of the eight bytes of a word as they lie in memory.
inline uint8_t byte_of(uint64_t word, size_t at) {
  uint8_t byte;
  memcpy(&byte, reinterpret_cast<const char *>(&word) + at, 1);
  return byte;
}
inline uint8_t last_byte(uint64_t word) { return byte_of(word, 7); }
constinit vantle::PodArray<char *> tokens("LOOKUP_TOKENS");

bool utf8_output(void) {
  return fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8;
}

const NameEntry &name_entry(uint32_t id) {
  if (id >= entries.size()) entries.resize_zeroed(static_cast<size_t>(id) + 1);
  NameEntry &entry = entries[id];
  if (entry.filled) return entry;
  entry.filled = 1;
  if (id == EPSILON) {
    entry.status = kNameEpsilon;
    return entry;
  }
  if (id == OTHER) {
    entry.status = kNameOther;
    return entry;
  }
  const LABEL *label = id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
  if (label == nullptr || label->arity != 1 || label->name == nullptr) {
    entry.status = kNameArity;
    return entry;
  }
  const size_t chars = fat_length(label->name);
  const size_t room = chars * 4 + 1;
  const size_t at = names.size();
  names.resize(at + room);
  const int written = utf8_output() ? fat_to_thin_name_utf8(names.data() + at, label->name, room, 0)
                                    : fat_to_thin_name(names.data() + at, label->name, room, 0);
  const int64_t length = written < 0 ? 0 : written;
  names.resize(at + static_cast<size_t>(length));
  entry.offset = static_cast<int64_t>(at);
  entry.bytes = length;
  entry.status = kNameOk;
  entry.multichar = chars > 1;
  if (!entry.multichar && length > 0 && static_cast<size_t>(length) <= kShortName) {
    if (id >= short_names.size()) short_names.resize_zeroed(static_cast<size_t>(id) + 1);
    uint8_t word[8] = {};
    memcpy(word, names.data() + at, static_cast<size_t>(length));
    word[7] = static_cast<uint8_t>(length);
    memcpy(&short_names[id], word, sizeof word);
  }
  if (length > 0 && static_cast<size_t>(length) <= kRecordName) {
    if (id >= records.size()) records.resize_zeroed(static_cast<size_t>(id) + 1);
    uint8_t record[sizeof(NameRecord)] = {};
    memcpy(record, names.data() + at, static_cast<size_t>(length));
    record[kRecordName] = entry.multichar;
    record[kRecordName + 1] = static_cast<uint8_t>(length);
    memcpy(&records[id], record, sizeof record);
  }
  return entry;
}

void output_bytes(const char *bytes, size_t count) { lookup_write_bytes(bytes, count); }
void output_char(char c) { putc_unlocked(c, lookup_output_stream()); }
void output_text(const char *text) { output_bytes(text, strlen(text)); }

// The direct writers (write_result_direct, write_unknown_line) and what
// they have written, for the tests.
constinit bool writing_direct = true;
constinit LookupDirectWrites direct_writes = {0, 0};

// The line being looked up while lookup_input_lines knows its length
// (LOOKUP_INPUT_WORD, ended by a zero byte at known_length); null else.
const char *known_line(void) { return lookup_known_word.length != SIZE_MAX ? lookup_known_word.word : nullptr; }
const size_t &known_length = lookup_known_word.length;

size_t word_length(const char *word) { return word == known_line() ? known_length : strlen(word); }

// The bytes of the separator of flag L.
size_t separator_length(const char *separator) {
  return separator[0] == 0 ? 0 : separator[1] == 0 ? 1 : strlen(separator);
}

// The room of the output stream's buffer where the direct writers write:
// from `at` (the stream's next byte) to `end`, the end of the room that
// the stream leaves to bytes put one at a time (none for a stream written
// by lines or unbuffered, nor for another library; see
// lookup_write_bytes). A writer stores its line there and moves the
// stream's next byte past it; a line that may not fit is left to the
// general writers.
struct StreamRoom {
  char *at;
  char *end;
};

// The room whatever writing_direct says.
inline StreamRoom buffer_room(FILE *out) {
#if defined(__GLIBC__)
  if (out->_IO_write_ptr != nullptr) return {out->_IO_write_ptr, out->_IO_write_end};
#else
  (void)out;
#endif
  return {nullptr, nullptr};
}

StreamRoom stream_room(FILE *out) { return writing_direct ? buffer_room(out) : StreamRoom{nullptr, nullptr}; }

void take_room(FILE *out, char *at) {
#if defined(__GLIBC__)
  out->_IO_write_ptr = at;
#else
  (void)out;
  (void)at;
#endif
}

// How the direct writer writes a result line under the flags: whether it
// may (separators of at most one byte), whether the word is copied, and
// the L and T separators (0: none).
struct LineForm {
  bool direct;
  bool copy;
  char separator;
  char tag;
};

LineForm line_form(void) {
  const char *separator = LOOKUP_FLAGS.l_separator;
  const char *tag = LOOKUP_FLAGS.t_separator;
  const bool direct = (separator[0] == 0 || separator[1] == 0) && (tag[0] == 0 || tag[1] == 0);
  return {direct, !(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_NO_INPUT_COPY), separator[0], tag[0]};
}

// The most bytes of a word that the direct writers copy (longer words go
// through the general writers).
constexpr size_t kDirectWord = 32;

// Copies count bytes, at most kDirectWord, in a few moves (no call).
inline void put_word(char *to, const char *from, size_t count) {
  if (count >= 8) {
    // A word from each end, or two, that may overlap.
    uint64_t a, b;
    if (count > 16) {
      memcpy(&a, from + 8, 8);
      memcpy(&b, from + count - 16, 8);
      memcpy(to + 8, &a, 8);
      memcpy(to + count - 16, &b, 8);
    }
    memcpy(&a, from, 8);
    memcpy(&b, from + count - 8, 8);
    memcpy(to, &a, 8);
    memcpy(to + count - 8, &b, 8);
  } else if (count >= 4) {
    uint32_t a, b;
    memcpy(&a, from, 4);
    memcpy(&b, from + count - 4, 4);
    memcpy(to, &a, 4);
    memcpy(to + count - 4, &b, 4);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// The line of write_unknown_line of any word: straight into the stream's
// buffer when it fits there, else in pieces.
[[gnu::noinline]] void write_unknown_other(FILE *out, const char *word, size_t length) {
  const StreamRoom room = stream_room(out);
  if (length <= kDirectWord && room.end - room.at >= static_cast<ptrdiff_t>(2 * length + 5)) {
    put_word(room.at, word, length);
    room.at[length] = '\t';
    put_word(room.at + length + 1, word, length);
    memcpy(room.at + 2 * length + 1, "\t+?\n", 4);
    take_room(out, room.at + 2 * length + 5);
    direct_writes.unknown++;
    return;
  }
  output_bytes(word, length);
  output_char('\t');
  output_bytes(word, length);
  output_bytes("\t+?\n", 4);
}

// The word (of sizeof(Word) to 2 * sizeof(Word) bytes) at `at` and again
// after a byte between: a word's two ends, each copied as one Word.
template <typename Word>
inline void put_twice(char *at, const char *word, size_t length) {
  constexpr size_t k = sizeof(Word);
  Word a, b;
  memcpy(&a, word, k);
  memcpy(&b, word + length - k, k);
  memcpy(at, &a, k);
  memcpy(at + length - k, &b, k);
  memcpy(at + length + 1, &a, k);
  memcpy(at + 2 * length + 1 - k, &b, k);
}

// The line of a word that is not looked up or not found: the word, a tab,
// the word again and "+?". A word of 4 to 16 bytes is read in two moves
// and stored twice.
inline void write_unknown_line(const char *word, size_t length) {
  FILE *out = lookup_output_stream();
  const StreamRoom room = stream_room(out);
  char *at = room.at;
  if (length - 4 > 12 || room.end - at < static_cast<ptrdiff_t>(2 * length + 5)) {
    write_unknown_other(out, word, length);
    return;
  }
  if (length >= 8)
    put_twice<uint64_t>(at, word, length);
  else
    put_twice<uint32_t>(at, word, length);
  at[length] = '\t';
  memcpy(at + 2 * length + 1, "\t+?\n", 4);
  take_room(out, at + 2 * length + 5);
  direct_writes.unknown++;
}

// LOOKUP_OUTPUT_BUFFER holds the input buffer size plus one bytes as made;
// a longer result text grows it. grown_buffer is the buffer as last grown
// here and grown_size its bytes (another buffer in LOOKUP_OUTPUT_BUFFER
// has the size it was made with).
constinit char *grown_buffer = nullptr;
constinit int64_t grown_size = 0;

int64_t output_buffer_size(void) {
  if (LOOKUP_OUTPUT_BUFFER != nullptr && LOOKUP_OUTPUT_BUFFER == grown_buffer) return grown_size;
  return static_cast<int64_t>(LOOKUP_FLAGS.input_buffer_size) + 1;
}

}  // namespace

void reserve_output(int64_t end) {
  const int64_t size = output_buffer_size();
  if (LOOKUP_OUTPUT_BUFFER != nullptr && end < size) return;
  int64_t grown = size < 64 ? 64 : size * 2;
  if (grown <= end) grown = end + 1;
  LOOKUP_OUTPUT_BUFFER =
      static_cast<char *>(vantle_realloc(LOOKUP_OUTPUT_BUFFER, static_cast<size_t>(grown), "LOOKUP_OUTPUT_BUFFER"));
  grown_buffer = LOOKUP_OUTPUT_BUFFER;
  grown_size = grown;
}

namespace {

#if defined(LOOKUP_PACK_ASCII)
// The ids from 5 to 127 are the ASCII characters under their own code
// points (label_map.h). ascii_low is the least id from which every id up
// to 127 is written as the one byte of its value (128: none; 0: not yet
// found out); runs of such ids are written sixteen at a time. low_bytes
// holds it in each of its bytes.
constinit uint32_t ascii_low = 0;
alignas(16) constinit uint8_t low_bytes[16] = {};

[[gnu::noinline]] void find_ascii_low(void) {
  uint32_t low = 128;
  for (; low > 5; low--) {
    const uint32_t id = low - 1;
    const NameEntry &entry = name_entry(id);
    if (entry.status != kNameOk || entry.multichar || entry.bytes != 1 ||
        static_cast<unsigned char>(names.data()[entry.offset]) != id)
      break;
  }
  ascii_low = low;
  memset(low_bytes, static_cast<int>(low), sizeof low_bytes);
}

#endif

// Finds ascii_low where it is not yet known: before any text is packed.
inline void know_ascii_low(void) {
#if defined(LOOKUP_PACK_ASCII)
  if (ascii_low == 0) find_ascii_low();
#endif
}

// Whether the ids from `ids` on may be packed sixteen at a time: runs of
// ASCII ids are (ascii_low known), and they lie in LOOKUP_ID_SEQUENCE,
// which holds sixteen ids past any of its places (kLookupIdSlack).
#if defined(LOOKUP_PACK_ASCII)
[[gnu::always_inline]] inline bool packable_ids(const LOOKUP_ID *ids) {
  static_assert(kLookupIdSlack >= 16);
  const auto from = reinterpret_cast<uintptr_t>(LOOKUP_ID_SEQUENCE), here = reinterpret_cast<uintptr_t>(ids);
  const size_t size = static_cast<size_t>(LOOKUP_ID_SEQUENCE_SIZE) * sizeof(LOOKUP_ID);
  return ascii_low - 1 < 127 && here - from < size;
}
#endif

#if defined(LOOKUP_PACK_ASCII)
// Packs the sixteen ids from `ids` on to their bytes at `at` (sixteen
// bytes stored): how many of them, from the first, are ids from ascii_low
// to 127. Ids from 128 on pack to bytes from 128 on (signed: below zero),
// as ids below ascii_low pack to bytes below it.
inline unsigned pack_ascii_ids(const LOOKUP_ID *ids, char *at) {
  const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i *>(low_bytes));
  const auto *from = reinterpret_cast<const __m128i *>(ids);
  const __m128i head = _mm_packs_epi32(_mm_loadu_si128(from), _mm_loadu_si128(from + 1));
  const __m128i tail = _mm_packs_epi32(_mm_loadu_si128(from + 2), _mm_loadu_si128(from + 3));
  const __m128i bytes = _mm_packus_epi16(head, tail);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(at), bytes);
  const auto bad = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(low, bytes)));
  return bad != 0 ? static_cast<unsigned>(__builtin_ctz(bad)) : 16;
}
#endif

// The record of one id at `at` (its name's bytes), the T separator `tag`
// first where *tsep is set and the name has several characters (then
// *tsep is cleared): past it, or null where the record is missing or
// `at` has passed `limit`.
inline char *put_record(const NameRecord record, char *at, const char *limit, char tag, uint8_t *tsep) {
  const uint8_t bytes = last_byte(record.tail);
  if (bytes == 0 || at > limit) return nullptr;
  if (byte_of(record.tail, kRecordName - 8) & *tsep) {
    *at++ = tag;
    *tsep = 0;
    if (at > limit) return nullptr;
  }
  memcpy(at, &record, sizeof record);
  return at + bytes;
}

// The end of a result line written straight into the stream's buffer
// from room.at to `at` (null: it did not fit): its line feed, the room
// taken and the result counted; false, nothing written, where it does
// not fit.
bool end_direct_line(FILE *out, const StreamRoom &room, char *at) {
  if (at == nullptr || at >= room.end) return false;
  *at = '\n';
  take_room(out, at + 1);
  direct_writes.results++;
  lookup_note_result();
  return true;
}

// What put_ids reads: the records (the entries from id 128 on: `above`)
// and the last place a record may go. The rest (the records' count,
// whether ids may be packed) is read where an id below 128 or past the
// records comes.
struct IdRecords {
  const NameRecord *table;
  uint32_t above;
  const char *limit;
};

// Packs the run of ASCII ids from *ids on, where one starts there and may
// be read and written sixteen at a time, and moves past it: how many it
// packed.
inline unsigned pack_run(const IdRecords &r, const LOOKUP_ID *&ids, char *&at) {
#if defined(LOOKUP_PACK_ASCII)
  if (*ids < 128 && at <= r.limit && packable_ids(ids)) {
    const unsigned packed = pack_ascii_ids(ids, at);
    ids += packed;
    at += packed;
    return packed;
  }
#else
  (void)r;
  (void)ids;
  (void)at;
#endif
  return 0;
}

// The record of any id, or null where it has none.
inline const NameRecord *record_of(uint32_t id) {
  return id < records.size() && last_byte(records[id].tail) != 0 ? &records[id] : nullptr;
}

// The text of the id at *ids where it is below 128 or has no entry: a run
// of ASCII ids packed, or the id's record. False where the text ends
// there: `at` stays at its end for the end id, null for an id without a
// record or a record that does not fit.
[[gnu::always_inline]] inline bool put_low_id(const IdRecords &r, const LOOKUP_ID *&ids, char *&at) {
  if (*ids == LOOKUP_ID_END) return false;  // most lines end here, before any other check
  if (pack_run(r, ids, at) != 0) return true;
  const NameRecord *record = record_of(*ids);
  if (record == nullptr || at > r.limit) {
    if (*ids != LOOKUP_ID_END) at = nullptr;
    return false;
  }
  memcpy(at, record, sizeof *record);
  at += last_byte(record->tail);
  ids++;
  return true;
}

// put_ids once no T separator is to come: every id's record as it is.
[[gnu::always_inline]] inline char *put_plain_ids(const IdRecords &r, const LOOKUP_ID *ids, char *at) {
  while (true) {
    const uint32_t id = *ids;
    if (id - 128 >= r.above) {  // most tags have an entry: one compare finds it
      if (put_low_id(r, ids, at)) continue;
      return at;
    }
    const NameRecord *record = &r.table[id];
    if (last_byte(record->tail) == 0 || at > r.limit) return id == LOOKUP_ID_END ? at : nullptr;
    memcpy(at, record, sizeof *record);
    at += last_byte(record->tail);
    ids++;
  }
}

// A T separator of at most 15 bytes as a record: its bytes, zeros, its
// byte count last (all zeros: none).
NameRecord separator_record(const char *separator, size_t count) {
  uint8_t record[sizeof(NameRecord)] = {};
  memcpy(record, separator, count);
  record[sizeof record - 1] = static_cast<uint8_t>(count);
  NameRecord made;
  memcpy(&made, record, sizeof made);
  return made;
}

// Writes the text of the ids from `ids` on, up to their end id, at `at`,
// with no byte past `limit` + 15: the end of the text, or null when it
// does not fit or an id has no record (the general writer writes it, or
// refuses it, and makes its record). Runs of ASCII ids that can be read
// sixteen at a time are packed sixteen at a time; every other id takes
// one store of its record. `tag` is the T separator's record (zeros where
// it is none), stored before the first name of several characters; the
// ids that follow need no check of it.
[[gnu::always_inline]] inline char *put_ids(const LOOKUP_ID *ids, char *at, const char *limit, const NameRecord &tag) {
  const size_t count = records.size();
  const IdRecords r = {records.data(), count > 128 ? static_cast<uint32_t>(count - 128) : 0, limit};
  const uint8_t tag_bytes = last_byte(tag.tail);
  const char *tag_limit = limit - tag_bytes;  // room for the tag too
  while (tag_bytes != 0) {
    if (pack_run(r, ids, at) != 0) continue;
    const NameRecord *record = record_of(*ids);
    if (record == nullptr || at > tag_limit) return *ids == LOOKUP_ID_END ? at : nullptr;
    const bool first = byte_of(record->tail, kRecordName - 8) != 0;  // of several characters
    memcpy(at, &tag, sizeof tag);
    at += first ? tag_bytes : 0;
    memcpy(at, record, sizeof *record);
    at += last_byte(record->tail);
    ids++;
    if (first) break;
  }
  return put_plain_ids(r, ids, at);
}

// The result line of write_result_direct where the stream's buffer has
// little room or none: made in a buffer of its own, then written at once.
// False, nothing written, where the general writer is to write it.
[[gnu::noinline]] bool write_result_apart(const LOOKUP_ID *ids) {
  const char *word = LOOKUP_INPUT_WORD;
  const LineForm form = line_form();
  size_t length = 0;
  if (form.copy) {
    if (word == nullptr) return false;
    length = word_length(word);
    if (length > kDirectWord) return false;
  }
  if (!form.direct || !writing_direct) return false;
  char line[256];
  put_word(line, word, length);
  char *at = line + length;
  *at = form.separator;
  at = put_ids(ids, at + (form.separator != 0), line + sizeof line - 16, separator_record(&form.tag, form.tag != 0));
  if (at == nullptr || at >= line + sizeof line) return false;
  *at++ = '\n';
  output_bytes(line, static_cast<size_t>(at - line));
  lookup_note_result();
  return true;
}

// The result line of write_result_text straight into the stream's buffer,
// or made apart where the buffer has little room: false, nothing written,
// when the general writer is to write it (a word longer than kDirectWord,
// separators of several bytes, an id without a record, a line that does
// not fit).
bool write_result_direct(const LOOKUP_ID *ids) {
  know_ascii_low();
  FILE *out = lookup_output_stream();
  const StreamRoom room = stream_room(out);
  const char *word = LOOKUP_INPUT_WORD;
  const bool known = word == known_line() && word != nullptr;
  const LineForm form = line_form();
  if (!form.direct) return false;
  size_t length = 0;
  if (form.copy) {
    if (word == nullptr) return false;
    length = known ? known_length : strlen(word);
    if (length > kDirectWord) return false;
  }
  if (room.end - room.at < static_cast<ptrdiff_t>(kDirectWord + 32))
    return write_result_apart(ids);
  put_word(room.at, word, length);
  char *at = room.at + length;
  *at = form.separator;
  return end_direct_line(out, room,
                         put_ids(ids, at + (form.separator != 0), room.end - 16, separator_record(&form.tag, form.tag != 0)));
}

}  // namespace

int append_output_label(int64_t position, uint32_t id, int64_t *new_position, int tsep) {
  const NameEntry &entry = name_entry(id);
  if (entry.status == kNameArity) error_message("result contains an ID with arity != 1");
  if (entry.status == kNameEpsilon) error_message("result contains an ID == EPSILON");
  if (entry.status == kNameOther) error_message("result contains an ID == OTHER");
  if (entry.multichar && tsep) {
    const int64_t length = static_cast<int64_t>(strlen(LOOKUP_FLAGS.t_separator));
    reserve_output(position + length);
    memcpy(LOOKUP_OUTPUT_BUFFER + position, LOOKUP_FLAGS.t_separator, static_cast<size_t>(length));
    position += length;
  }
  reserve_output(position + entry.bytes);
  memcpy(LOOKUP_OUTPUT_BUFFER + position, names.data() + entry.offset, static_cast<size_t>(entry.bytes));
  *new_position = position + entry.bytes;
  return entry.multichar;
}

void write_result_line(int64_t position) {
  reserve_output(position);
  LOOKUP_OUTPUT_BUFFER[position] = 0;
  if (!(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_NO_INPUT_COPY)) output_text(LOOKUP_INPUT_WORD);
  output_text(LOOKUP_FLAGS.l_separator);
  output_bytes(LOOKUP_OUTPUT_BUFFER, static_cast<size_t>(position));
  output_char('\n');
}

namespace {

[[gnu::noinline]] void write_result_general(LOOKUP_ID *ids) {
  int64_t position = 0;
  int tsep = 1;
  while (*ids != LOOKUP_ID_END) {
    // Short names while the buffer has eight bytes to spare; the first
    // other id through append_output_label.
    const uint64_t *shorts = short_names.data();
    const size_t known = short_names.size();
    char *buffer = LOOKUP_OUTPUT_BUFFER;
    const int64_t last = output_buffer_size() - 8;
    for (uint32_t id = *ids; id < known && position <= last; id = *++ids) {
      const uint64_t name = shorts[id];
      if (name == 0) break;
      memcpy(buffer + position, &name, sizeof name);
      uint8_t length;
      memcpy(&length, reinterpret_cast<const char *>(&name) + kShortName, 1);
      position += length;
    }
    if (*ids == LOOKUP_ID_END) break;
    if (append_output_label(position, *ids, &position, tsep)) tsep = 0;
    ids++;
  }
  write_result_line(position);
  lookup_note_result();
}

// The parts of the result lines of a run of lookup_input_lines that the
// flags decide (they do not change while it runs): the L separator's
// bytes, the T separator's record, the output stream. write_result_text
// writes the lines of the words it knows where the separators have at
// most 16 and 15 bytes, the direct writers are on and the input buffer
// holds kDirectWord bytes (lookup_start_lines).
struct RunForm {
  char separator[16];
  size_t separator_bytes;
  NameRecord tag;
  FILE *out;
};
constinit RunForm run_form = {};

// A result line that write_result_text does not write: the direct
// writer's of any word, or the general writer's.
[[gnu::noinline]] void write_result_other(const LOOKUP_ID *ids) {
  if (!write_result_direct(ids)) write_result_general(const_cast<LOOKUP_ID *>(ids));
}

// The room a result line may take in the stream's buffer, kept by
// write_result_text.
constexpr ptrdiff_t kLineRoom = kDirectWord + 32;

// Where the stream's buffer has less than kLineRoom bytes of room: a
// stream written in blocks whose buffer holds many lines is written out
// first (the bytes written are the same, the block a line shorter), then
// the line goes straight into it; any other stream and a failed write
// take the line through write_result_other.
[[gnu::noinline]] void write_result_short(LOOKUP_ID *ids) {
#if defined(__GLIBC__)
  FILE *out = run_form.out;
  const bool blocks = out->_IO_write_ptr != nullptr && out->_IO_write_end == out->_IO_buf_end &&
                      out->_IO_buf_end - out->_IO_buf_base >= 4 * kLineRoom;
  if (blocks && fflush_unlocked(out) == 0 && out->_IO_write_ptr != nullptr &&
      out->_IO_write_end - out->_IO_write_ptr >= kLineRoom) {
    write_result_text(ids);
    return;
  }
#endif
  write_result_other(ids);
}

}  // namespace

// Most lines, straight into the stream's buffer: the first kDirectWord
// bytes of the word's line (it holds them) and the L separator's 16 bytes
// in three moves, each past the bytes of the one before that are used
// (the rest is written over or lies past the line), the ids' records and
// a line feed.
void write_result_text(LOOKUP_ID *ids) {
  const size_t length = lookup_known_word.length;
  if ((length | lookup_known_word.refuse) > lookup_known_word.most) {
    write_result_other(ids);
    return;
  }
  const size_t copied = length & lookup_known_word.keep;
  const StreamRoom room = buffer_room(run_form.out);
  if (room.end - room.at < kLineRoom) {
    write_result_short(ids);
    return;
  }
  memcpy(room.at, lookup_known_word.word, kDirectWord);
  memcpy(room.at + copied, run_form.separator, sizeof run_form.separator);
  char *at = room.at + copied + run_form.separator_bytes;
  if (!end_direct_line(run_form.out, room, put_ids(ids, at, room.end - 16, run_form.tag))) write_result_other(ids);
}

bool lookup_id_named(uint32_t id, const char *bytes, size_t count) {
  const NameEntry &entry = name_entry(id);
  return entry.status == kNameOk && !entry.multichar && entry.bytes == static_cast<int64_t>(count) &&
         memcmp(names.data() + entry.offset, bytes, count) == 0;
}

void write_word_as_result(const char *word, size_t length) {
  const bool copy = !(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_NO_INPUT_COPY);
  const char *separator = LOOKUP_FLAGS.l_separator;
  const size_t between = separator_length(separator);
  lookup_note_result();
#if defined(__GLIBC__)
  // The line straight into the stream's buffer while it fits there (see
  // lookup_write_bytes).
  FILE *out = lookup_output_stream();
  char *at = out->_IO_write_ptr;
  if (copy && between == 1 && at != nullptr && out->_IO_write_end - at > static_cast<ptrdiff_t>(2 * length + 1)) {
    lookup_copy_bytes(at, word, length);
    at[length] = separator[0];
    lookup_copy_bytes(at + length + 1, word, length);
    at[2 * length + 1] = '\n';
    out->_IO_write_ptr = at + 2 * length + 2;
    return;
  }
#endif
  if (copy) output_bytes(word, length);
  output_bytes(separator, between);
  output_bytes(word, length);
  output_char('\n');
}

bool write_word_with_tail(const char *word, size_t length, const LOOKUP_ID *tail) {
  FILE *out = lookup_output_stream();
  const StreamRoom room = stream_room(out);
  const char *separator = LOOKUP_FLAGS.l_separator;
  const char *tag = LOOKUP_FLAGS.t_separator;
  if ((separator[0] != 0 && separator[1] != 0) || (tag[0] != 0 && tag[1] != 0)) return false;
  if (length > kDirectWord || room.end - room.at < static_cast<ptrdiff_t>(2 * kDirectWord + 32)) return false;
  char *at = room.at;
  const bool copy = !(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_NO_INPUT_COPY);
  if (copy && separator[0] != 0 && length - 4 <= 12) {  // the word twice, in two moves
    if (length >= 8)
      put_twice<uint64_t>(at, word, length);
    else
      put_twice<uint32_t>(at, word, length);
    at[length] = separator[0];
    at += 2 * length + 1;
  } else {
    if (copy) {
      put_word(at, word, length);
      at += length;
    }
    *at = separator[0];
    at += separator[0] != 0 ? 1 : 0;
    put_word(at, word, length);
    at += length;
  }
  // The tail, most often a tag or a few, one record each. The word's
  // symbols are of one character: the tag separator, if any, comes
  // before the first of the tail's that has several.
  const NameRecord *table = records.data();
  const size_t count = records.size();
  uint8_t tsep = tag[0] != 0;
  for (const LOOKUP_ID *id = tail; *id != LOOKUP_ID_END && at != nullptr; id++)
    at = *id < count ? put_record(table[*id], at, room.end - 16, tag[0], &tsep) : nullptr;  // the end id is past every record
  return end_direct_line(out, room, at);
}

void write_alt_alg_result_text(LOOKUP_ID *ids) {
  for (LOOKUP_ID *id = ids; *id != LOOKUP_ID_END; id++)
    if (*id == OTHER) *id = static_cast<LOOKUP_ID>('?');
  write_result_text(ids);
}

void write_result_net_paths(STATE *state, int64_t position, int tsep) {
  // One frame per state on the current path: the next arc to follow and
  // where the path's text ends.
  struct PathFrame {
    const ARC *next;
    int64_t position;
    int tsep;
  };
  vantle::PodArray<PathFrame> path("RESULT_NET_PATHS");
  if (state == nullptr) return;
  if (final_state_p(state)) write_result_line(position);
  path.push({state->arcs, position, tsep});
  while (!path.empty()) {
    PathFrame &frame = path.back();
    const ARC *arc = frame.next;
    if (arc == nullptr) {
      path.pop();
      continue;
    }
    frame.next = arc->next;
    int64_t end = frame.position;
    const int wide = append_output_label(frame.position, arc_label(arc), &end, frame.tsep);
    const int child_tsep = frame.tsep && !wide;
    if (final_state_p(arc->destination)) write_result_line(end);
    path.push({arc->destination->arcs, end, child_tsep});
  }
}

void write_result_net(NETWORK *result) {
  if (result != nullptr) write_result_net_paths(result->start, 0, 1);
}

int64_t tokenize_line(char *text, const char *separators, char ***token_array) {
  tokens.clear();
  char *at = text;
  while (*at != 0) {
    if (strchr(separators, *at) != nullptr) {
      *at++ = 0;
      continue;
    }
    tokens.push(at);
    while (*at != 0 && strchr(separators, *at) == nullptr) at++;
  }
  *token_array = tokens.data();
  return static_cast<int64_t>(tokens.size());
}

void write_tagged_line(const char *line) {
  // The copy fits: a line read is shorter than the buffer (I + 1 bytes).
  const size_t size = static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size);
  const size_t length = strnlen(line, size);
  memcpy(LOOKUP_OUTPUT_BUFFER, line, length);
  LOOKUP_OUTPUT_BUFFER[length] = 0;
  char **token = nullptr;
  const int64_t count = tokenize_line(LOOKUP_OUTPUT_BUFFER, "\t\n", &token);
  if (count == 0) return;
  if (count % 2 == 0) {
    // A malformed line: reported, and its first token gets the line of an
    // unknown word.
    fflush(lookup_output_stream());
    fprintf(stderr, "lookup: input line %lli: pre-tagged input line with %lli tokens; the number of tokens cannot be "
            "even\n", static_cast<long long>(CUR_LINE_NUM), static_cast<long long>(count));
    output_text(token[0]);
    output_char('\t');
    output_text(token[0]);
    output_text("\t+?\n");
    return;
  }
  for (int64_t i = 1; i + 1 < count; i += 2) {
    output_text(token[0]);
    output_char('\t');
    output_text(token[i]);
    output_char('\t');
    output_text(token[i + 1]);
    output_char('\n');
  }
}

void free_output_buffer(void) {
  vantle_free(LOOKUP_OUTPUT_BUFFER);
  LOOKUP_OUTPUT_BUFFER = nullptr;
  grown_buffer = nullptr;
  grown_size = 0;
}

void alloc_in_out_buffers(void) {
  alloc_lookup_buffers();
  free_output_buffer();
  LOOKUP_OUTPUT_BUFFER = static_cast<char *>(calloc(static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size) + 1, 1));
  if (LOOKUP_OUTPUT_BUFFER == nullptr)
    error_message("in LOOKUP_FLAGS: the output buffer of the input buffer size %lli cannot be had",
                  static_cast<long long>(LOOKUP_FLAGS.input_buffer_size));
}

void free_output_tables(void) {
  free_output_buffer();
  entries.release();
  names.release();
  short_names.release();
  records.release();
  tokens.release();
#if defined(LOOKUP_PACK_ASCII)
  ascii_low = 0;
#endif
  lookup_known_word.refuse = SIZE_MAX;
  lookup_forget_word();
  reset_lookup_evaluation();
}

namespace {

[[gnu::noinline]] void write_unknown_measured(const char *word) {
  if (word == nullptr) word = "";
  write_unknown_line(word, strlen(word));
}

}  // namespace

void lookup_write_not_found(void) {
  NUM_WORDS_NOT_FOUND += 1;
  const char *word = LOOKUP_INPUT_WORD;
  if (word == nullptr || word != known_line()) {
    write_unknown_measured(word);
    return;
  }
  write_unknown_line(word, known_length);
}

void lookup_write_direct(bool on) {
  writing_direct = on;
  // On again from the next run of lines.
  lookup_known_word.refuse = SIZE_MAX;
}

LookupDirectWrites lookup_direct_writes(void) { return direct_writes; }

void lookup_write_unknown_line(const char *line, size_t length) { write_unknown_line(line, length); }

void lookup_start_lines(void) {
  RunForm &form = run_form;
  const size_t between = strlen(LOOKUP_FLAGS.l_separator), tag = strlen(LOOKUP_FLAGS.t_separator);
  const bool fit = between <= sizeof form.separator && tag < sizeof(NameRecord);
  const bool copy = !(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_NO_INPUT_COPY);
  memset(form.separator, 0, sizeof form.separator);
  memcpy(form.separator, LOOKUP_FLAGS.l_separator, fit ? between : 0);
  form.separator_bytes = fit ? between : 0;
  form.tag = separator_record(LOOKUP_FLAGS.t_separator, fit ? tag : 0);
  form.out = lookup_output_stream();
  // The word's line (LOOKUP_INPUT_WORD) is read whole: kDirectWord bytes,
  // the zero after the word and whatever follows it.
  const bool lines = fit && writing_direct && LOOKUP_FLAGS.input_buffer_size >= static_cast<int32_t>(kDirectWord) &&
                     LABEL_MAP != nullptr;
  if (lines) know_ascii_low();
  lookup_known_word.keep = copy ? SIZE_MAX : 0;
  lookup_known_word.most = copy ? kDirectWord : SIZE_MAX - 1;
  lookup_known_word.refuse = lines ? 0 : SIZE_MAX;
  lookup_forget_word();
}
