// Reading word lists and spaced text.
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/label_map.h"
#include "formats/seqs_to_net.h"
#include "formats/text_input.h"
#include "formats/text_net.h"

namespace {

constexpr int kLineSize = 10000;          // bytes of the line buffer, its terminator included
constexpr size_t kSequenceSize = 10000;   // ids of a sequence buffer, its terminator included

// The state of one read.
struct TextReader {
  FILE *file;
  char line[kLineSize];
  int64_t lines = 0;          // lines read
  bool stopped = false;       // no more lines
  bool latin1 = false;        // input encoding ISO-8859-1
  vantle::PodArray<uint32_t> upper{"WORD_FILE_TO_FSM"};  // the sequence handed out (upper side)
  vantle::PodArray<uint32_t> lower{"WORD_FILE_TO_FSM"};  // the lower side of a spaced-text path
  vantle::PodArray<uint32_t> by_code{"WORD_FILE_TO_FSM"};  // code point -> label id + 1 (0: not yet)
  uint32_t by_byte[256] = {};  // Latin-1 byte -> label id + 1 (0: not yet)

  explicit TextReader(FILE *input) : file(input) {}

  // The next line into line; false at the end of input (or after reading
  // stopped, with its warning).
  bool next_line() {
    if (stopped) return false;
    const int status = get_text_line(line, kLineSize, file);
    if (status == TEXT_OK) {
      lines++;
      return true;
    }
    stopped = true;
    if (status == TEXT_BINARY)
      report_warning("Reading stopped at line %lld: binary data.", static_cast<long long>(lines + 1));
    else if (status == TEXT_LINE_TOO_LONG)
      report_warning("Reading stopped at line %lld: the line is longer than %d bytes.",
                     static_cast<long long>(lines + 1), kLineSize - 1);
    return false;
  }

  // The label of a character, interned on first use.
  uint32_t symbol(FAT_CHAR code) {
    if (code == 0) return EPSILON;
    if (code < by_code.size() && by_code[code] != 0) return by_code[code] - 1;
    const FAT_CHAR name[2] = {code, 0};
    uint32_t id = NO_LABEL;
    if (intern_symbol(&id, const_cast<FAT_CHAR *>(name)) != 0 || id == NO_LABEL) return EPSILON;
    by_code.cover(static_cast<size_t>(code) + 1);
    by_code[code] = id + 1;
    return id;
  }
  uint32_t latin1_byte(unsigned char byte) {
    if (byte == 0) return EPSILON;
    if (by_byte[byte] != 0) return by_byte[byte] - 1;
    uint32_t id = NO_LABEL;
    if (intern_latin1_byte(byte, &id) != 0 || id == NO_LABEL) return EPSILON;
    by_byte[byte] = id + 1;
    return id;
  }

  // Appends an id to a sequence; false (reading stops, with a warning)
  // when the buffer is full.
  bool append(vantle::PodArray<uint32_t> &sequence, uint32_t id) {
    if (sequence.size() + 1 >= kSequenceSize) {
      stopped = true;
      report_warning("Reading stopped at line %lld: a path has more than %d symbols.", static_cast<long long>(lines),
                     static_cast<int>(kSequenceSize - 1));
      return false;
    }
    sequence.push(id);
    return true;
  }
};

// One character of text at *at (end excluded): a valid UTF-8 character by
// its code point; any other byte alone, 0x80-0x9F through Windows-1252.
FAT_CHAR decode_char(const unsigned char *&at, const unsigned char *end, bool latin1) {
  const unsigned char c = *at++;
  if (latin1 || c < 0x80) return c;
  int extra = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  }
  bool valid = extra > 0 && end - at >= extra;
  for (int i = 0; valid && i < extra; i++) {
    const unsigned char next = at[i];
    valid = i == 0 ? next >= low && next <= high : (next & 0xC0) == 0x80;
  }
  if (!valid) return c >= 0x80 && c <= 0x9F ? cp1252_to_unicode(c) : c;
  FAT_CHAR code = c & (0x3F >> extra);
  for (int i = 0; i < extra; i++) code = (code << 6) | (*at++ & 0x3F);
  return code;
}

// Reads and drops a header line when the file begins with '#' or '!',
// after matching the input encoding to it. False when nothing can be read
// after it (end of file or binary data).
bool read_header(TextReader &reader, int *saved, int *detected) {
  *saved = *detected = fsm_context.in_encoding;
  const int first = getc(reader.file);
  if (first == EOF) return true;
  ungetc(first, reader.file);
  if (first != '#' && first != '!') return true;
  const int status = match_input_encoding(detected, saved, reader.file, nullptr, fsm_settings.verbose);
  if (status == TEXT_BINARY) return false;
  int read;
  while ((read = get_text_line(reader.line, kLineSize, reader.file)) == TEXT_LINE_TOO_LONG) {
  }
  if (read != TEXT_OK) return false;
  reader.lines++;
  return true;
}

// Word lists: one word a line.
const uint32_t *next_word(void *data) {
  TextReader &reader = *static_cast<TextReader *>(data);
  while (reader.next_line()) {
    const size_t length = strlen(reader.line);
    // A NUL byte that the line reader keeps ends the word.
    if (length == 0 && reader.lines != 1) continue;
    if (strcmp(reader.line, "END;") == 0 || (reader.latin1 && reader.line[0] == 4)) {
      reader.stopped = true;
      return nullptr;
    }
    reader.upper.clear();
    const unsigned char *at = reinterpret_cast<const unsigned char *>(reader.line), *end = at + length;
    while (at < end) {
      const uint32_t id = reader.latin1 ? reader.latin1_byte(*at++) : reader.symbol(decode_char(at, end, false));
      if (!reader.append(reader.upper, id)) return nullptr;
    }
    reader.upper.push(NO_LABEL);
    return reader.upper.data();
  }
  return nullptr;
}

// The symbols of a spaced-text line; false when reading stopped.
bool line_tokens(TextReader &reader, vantle::PodArray<uint32_t> &symbols) {
  symbols.clear();
  vantle::PodArray<FAT_CHAR> name("NETWORK_FROM_TEXT_FILE");
  const unsigned char *at = reinterpret_cast<const unsigned char *>(reader.line);
  const unsigned char *end = at + strlen(reader.line);
  while (at < end) {
    while (at < end && (*at == ' ' || *at == '\t')) at++;
    if (at == end) break;
    if (*at == '!' || *at == '#') break;
    name.clear();
    bool escaped_single = false;
    while (at < end && *at != ' ' && *at != '\t') {
      bool escaped = false;
      if (*at == '%' && at + 1 < end) {
        at++;
        escaped = true;
      }
      name.push(decode_char(at, end, reader.latin1));
      escaped_single = escaped;
    }
    uint32_t id = NO_LABEL;
    if (name.size() == 1 && !escaped_single && name[0] == '0') {
      id = EPSILON;
    } else if (name.size() == 1 && !escaped_single && name[0] == '?') {
      id = OTHER;
    } else if (name.size() == 1) {
      id = reader.symbol(name[0]);
    } else {
      name.push(0);
      if (find_symbol_id(name.data(), &id) != 0 || id == NO_LABEL) {
        if (intern_symbol(&id, name.data()) != 0) id = NO_LABEL;
      }
    }
    if (id == NO_LABEL) continue;
    if (!reader.append(symbols, id)) return false;
  }
  return true;
}

const uint32_t *next_path(void *data) {
  TextReader &reader = *static_cast<TextReader *>(data);
  for (;;) {
    if (!reader.next_line()) return nullptr;
    if (!line_tokens(reader, reader.upper)) return nullptr;
    if (!reader.upper.empty()) break;
  }
  reader.lower.clear();
  bool paired = false;
  if (!reader.stopped && reader.next_line() && reader.line[0] != 0) {
    if (!line_tokens(reader, reader.lower)) return nullptr;
    paired = true;
  }
  if (paired) {
    const size_t n = reader.upper.size() > reader.lower.size() ? reader.upper.size() : reader.lower.size();
    for (size_t i = 0; i < n; i++) {
      const uint32_t up = i < reader.upper.size() ? reader.upper[i] : EPSILON;
      const uint32_t down = i < reader.lower.size() ? reader.lower[i] : EPSILON;
      uint32_t id = EPSILON;
      if (up != EPSILON || down != EPSILON) intern_label_pair(up, down, &id);
      if (i < reader.upper.size())
        reader.upper[i] = id;
      else if (!reader.append(reader.upper, id))
        return nullptr;
    }
  }
  reader.upper.push(NO_LABEL);
  return reader.upper.data();
}

NETWORK *read_text(FILE *file, TEXT_FILE_INFO *info, SEQ_SOURCE source) {
  if (file == nullptr) {
    report_error("Unexpected NULL pointer in %s.", source == next_word ? "word_file_to_fsm" : "network_from_text_file");
    return null_fsm();
  }
  TextReader reader(file);
  int saved = 0, detected = 0;
  NETWORK *net = nullptr;
  if (read_header(reader, &saved, &detected)) {
    reader.latin1 = fsm_context.in_encoding == CHAR_ENC_ISO_8859_1;
    net = seqs_to_net(source, &reader);
  } else {
    net = null_fsm();
  }
  restore_input_encoding(saved, detected, fsm_settings.verbose);
  if (info != nullptr) info->lines = reader.lines;
  return net;
}

}  // namespace

NETWORK *word_file_to_fsm(FILE *file, TEXT_FILE_INFO *info) { return read_text(file, info, next_word); }

NETWORK *network_from_text_file(FILE *file, TEXT_FILE_INFO *info) { return read_text(file, info, next_path); }
