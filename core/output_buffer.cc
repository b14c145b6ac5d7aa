#include "core/output_buffer.h"

#include <cctype>
#include <cstring>

#include "core/alph.h"
#include "core/char_print.h"
#include "core/context.h"
#include "core/internal/escape_run.h"
#include "core/internal/lexicon_alphabet.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "core/internal/net_flag_names.h"

constinit OUTPUT_BUFFER output_buffer = {};

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// What the buffer would need beyond the characters lost so far when the
// warning is given: the buffer itself and the next 256 lost characters.
constexpr long long kOverflowHeadroom = OUTPUT_BUFFER_SIZE + 256;
// One-character symbol names that symbol_out quotes in mode 1.
constexpr char kSymbolSpecials[] = " \"0\n?%\t\a\t\r\v\b\f";
// Symbol values of property lists.
constexpr char kValueSpecials[] = " 0\n?%\t";

inline bool utf8_output() { return fsm_context.out_encoding == CHAR_ENC_UTF_8; }
inline bool utf8_in_force() {
  return fsm_context.out_encoding == CHAR_ENC_UTF_8 || fsm_context.in_encoding == CHAR_ENC_UTF_8;
}

inline FILE *stream_or_stdout(FILE *stream) { return stream != nullptr ? stream : stdout; }

// Counts n characters that did not fit; the 1st, 257th, 513th ... lost
// character warns with the size the buffer would have needed.
void note_out_overflow(size_t n) {
  OUTPUT_BUFFER &out = output_buffer;
  const long long first = out.lost, end = first + static_cast<long long>(n);
  for (long long warn = (first + 0xFF) & ~0xFFLL; warn < end; warn += 0x100)
    report_warning("Output buffer full, please increase output_buffer_size to at least %lld.", warn + kOverflowHeadroom);
  out.lost = end;
}

inline void put_byte(int byte) {
  OUTPUT_BUFFER &out = output_buffer;
  if (out.length < OUTPUT_BUFFER_SIZE)
    out.text[out.length++] = static_cast<char>(byte);
  else
    note_out_overflow(1);
}

// Appends n bytes, or n copies of fill when bytes is null.
void put_bytes(const char *bytes, size_t n, char fill = ' ') {
  OUTPUT_BUFFER &out = output_buffer;
  const size_t room = static_cast<size_t>(OUTPUT_BUFFER_SIZE - out.length);
  const size_t fit = n < room ? n : room;
  if (bytes != nullptr)
    memcpy(out.text + out.length, bytes, fit);
  else
    memset(out.text + out.length, fill, fit);
  out.length += static_cast<int32_t>(fit);
  if (fit < n) note_out_overflow(n - fit);
}

inline void put_hex_byte(unsigned byte) {
  put_byte(kHexDigits[(byte >> 4) & 0xF]);
  put_byte(kHexDigits[byte & 0xF]);
}

inline void put_utf8(FAT_CHAR code) {
  unsigned char bytes[8];
  utf8_encode_char(code, bytes, nullptr);
  put_bytes(reinterpret_cast<const char *>(bytes), static_cast<size_t>(utf8_char_length(code)));
}

using vantle::EscapeRun;
using vantle::mark_numeric;
using vantle::runs_on;

// "\x" and two hex digits: the escape of bytes in both encodings.
void put_x_escape(FAT_CHAR byte, EscapeRun *run) {
  mark_numeric(run);
  put_bytes("\\x", 2);
  put_hex_byte(byte);
}

// The one decision of both families: a byte that would be written as
// itself is written as "\x" and two hex digits instead when it is a hex
// digit right after a numeric escape, or it would read back as one more
// digit of that escape.
void put_raw_byte(FAT_CHAR byte, EscapeRun *run) {
  if (runs_on(run, byte))
    put_x_escape(byte, run);
  else
    put_byte(static_cast<int>(byte));
}

// "\u" and two hex digits for each significant byte: the highest only above
// 0xFFFFFF, the next only above 0xFFFF, then always the two low bytes.
void put_unicode_escape(FAT_CHAR code, EscapeRun *run) {
  mark_numeric(run);
  put_bytes("\\u", 2);
  if (code > 0xFFFFFF) put_hex_byte(code >> 24);
  if (code > 0xFFFF) put_hex_byte((code >> 16) & 0xFF);
  put_hex_byte((code >> 8) & 0xFF);
  put_hex_byte(code & 0xFF);
}

// The Windows-1252 byte of a code point above 255, or 0 when it has none.
int cp1252_byte(FAT_CHAR code) {
  for (FAT_CHAR byte = 0x80; byte <= 0x9F; byte++)
    if (byte != code && cp1252_to_unicode(byte) == code) return static_cast<int>(byte);
  return 0;
}

// The appenders of one character, carrying a run of escapes.

void char_out_iso(FAT_CHAR code, EscapeRun *run) {
  if (code <= 0xFF) {
    put_raw_byte(code, run);
    return;
  }
  mark_numeric(run);
  put_bytes("\\u", 2);
  if (code <= 0xFFFF) {
    hex_out(code);
    return;
  }
  // The low 16 bits in full, so that the escape keeps every bit.
  hex_out(code >> 16);
  put_hex_byte((code >> 8) & 0xFF);
  put_hex_byte(code & 0xFF);
}

void char_out_utf8(FAT_CHAR code, EscapeRun *run) {
  if (code <= 0x7F)
    put_raw_byte(code, run);
  else
    put_utf8(code);
}

void esc_out_iso(FAT_CHAR code, EscapeRun *run) {
  if (code > 0xFF) {
    // A code point that Windows-1252 has no byte for is escaped too: the
    // escape reads back, a substitute character would not.
    const int byte = utf8_in_force() || !fsm_settings.recode_cp1252 || cp1252_undefined_p(code)
                         ? 0
                         : cp1252_byte(code);
    if (byte != 0)
      put_byte(byte);
    else
      put_unicode_escape(code, run);
    return;
  }
  if (printable_char_p(code))
    put_raw_byte(code, run);
  else
    put_x_escape(code, run);
}

void esc_out_utf8(FAT_CHAR code, EscapeRun *run) {
  // Nothing beyond U+10FFFF has a UTF-8 form that reads back: such a code
  // is escaped too.
  if (code <= 6 || (code >= 14 && code <= 31) || code == 127 || cp1252_undefined_p(code))
    put_x_escape(code, run);
  else if (code > 0x10FFFF)
    put_unicode_escape(code, run);
  else
    char_out_utf8(code, run);
}

inline void plain_char_out(FAT_CHAR code) {
  if (utf8_output())
    fat_char_out_utf8(code);
  else
    fat_char_out(code);
}

// Writes the pending text through the string slot, counts it in the column
// and empties the buffer.
void write_pending(FILE *stream) {
  OUTPUT_BUFFER &out = output_buffer;
  out.text[out.length] = '\0';
  if (out.length > 0 && io_hooks.fputs_hook != nullptr) io_hooks.fputs_hook(out.text, stream);
  out.column += out.length;
  out.length = 0;
}

inline void write_byte(int byte, FILE *stream) {
  if (io_hooks.putc_hook != nullptr) io_hooks.putc_hook(byte, stream);
}

// A new line, then the indentation's blanks counted in both columns.
void break_line(FILE *stream, int32_t indent) {
  OUTPUT_BUFFER &out = output_buffer;
  write_byte('\n', stream);
  out.column = 0;
  out.display_column = 0;
  for (int32_t i = 0; i < indent; i++) write_byte(' ', stream);
  if (indent > 0) {
    out.column += indent;
    out.display_column += indent;
  }
}

// Flushes the pending word, or drops it when the margin is 0 or less.
void flush_or_drop(FILE *stream, int32_t indent, int32_t margin) {
  if (margin > 0)
    flush_word_out(stream, indent, margin);
  else
    output_buffer.length = 0;
}

void byte_block_bytes_out(const BYTE_BLOCK *block) {
  put_bytes("\\x", 2);
  if (block == nullptr || block->bytes == nullptr) return;
  for (uint32_t i = 0; i < block->length; i++) put_hex_byte(block->bytes[i]);
}

// Writes property values without recursion: nested arrays and lists are
// frames of an explicit stack. Items of a sequence are separated by
// flushes; the closing bracket joins the last item.
class ValueWriter {
 public:
  ValueWriter(FILE *stream, int32_t indent, int32_t margin) : stream_(stream), indent_(indent), margin_(margin) {}
  ~ValueWriter() {
    if (frames_ != inline_frames_) vantle_free(frames_);
  }
  ValueWriter(const ValueWriter &) = delete;
  ValueWriter &operator=(const ValueWriter &) = delete;

  void object(const OBJECT *object) {
    if (object == nullptr) return;
    const OBJECT_VALUE &value = object->value;
    switch (object->type) {
      case OBJECT_INTEGER:
        int_out(value.integer);
        break;
      case OBJECT_CHARACTER:
        put_byte('\'');
        plain_char_out(value.character);
        put_byte('\'');
        break;
      case OBJECT_STRING:
        put_byte('"');
        fat_string_out(value.string);
        put_byte('"');
        break;
      case OBJECT_SYMBOL:
        if (value.symbol != nullptr) fat_string_quoted_out(value.symbol->name);
        break;
      case OBJECT_ARRAY:
        open(value.sequence, '<', '>');
        break;
      case OBJECT_LIST:
        open(value.sequence, '(', ')');
        break;
      case OBJECT_BYTE_BLOCK:
        byte_block_bytes_out(value.block);
        break;
      default:
        string_out("<unprintable object of type ");
        int_out(object->type);
        put_byte('>');
        break;
    }
  }

  // A sequence without brackets.
  void sequence(const SEQUENCE *sequence) { push(sequence, 0); }

  // Writes the open frames' remaining items.
  void run() {
    while (depth_ > 0) {
      Frame &frame = frames_[depth_ - 1];
      if (frame.next >= frame.sequence->count) {
        const char close = frame.close;
        depth_--;
        if (close != 0) put_byte(close);
        continue;
      }
      if (frame.next > 0) flush_or_drop(stream_, indent_, margin_);
      item(frame.sequence, frame.next++);
    }
  }

 private:
  struct Frame {
    const SEQUENCE *sequence;  // the sequence being written
    int32_t next;              // index of its next item
    char close;                // closing bracket, 0 for none
  };

  void open(const SEQUENCE *sequence, char open_bracket, char close_bracket) {
    put_byte(open_bracket);
    if (!push(sequence, close_bracket)) put_byte(close_bracket);
  }

  // False when there is nothing to write (no sequence, or an illegal one).
  bool push(const SEQUENCE *sequence, char close) {
    if (sequence == nullptr) return false;
    const int32_t type = sequence->type;
    if (type < SYMBOL_PACKAGE_TYPE || type == -2 || type > OBJECT_BYTE_BLOCK) {
      report_error("sequence_out: Illegal sequence type %d", type);
      return false;
    }
    if (sequence->count > 0 && sequence->items.words == nullptr) return false;
    if (depth_ == capacity_) grow();
    frames_[depth_++] = Frame{sequence, 0, close};
    return true;
  }

  void grow() {
    const size_t capacity = 2 * capacity_;
    auto *frames = static_cast<Frame *>(vantle_malloc(capacity * sizeof(Frame), "SEQUENCE_OUT"));
    memcpy(frames, frames_, depth_ * sizeof(Frame));
    if (frames_ != inline_frames_) vantle_free(frames_);
    frames_ = frames;
    capacity_ = capacity;
  }

  void item(const SEQUENCE *sequence, int32_t i) {
    const SEQUENCE_ITEMS &items = sequence->items;
    switch (sequence->type) {
      case OBJECT_INTEGER:
        int_out(items.numbers[i]);
        break;
      case OBJECT_CHARACTER:
        plain_char_out(static_cast<FAT_CHAR>(items.numbers[i]));
        break;
      case OBJECT_STRING:
        fat_string_out(items.strings[i]);
        break;
      case OBJECT_SYMBOL:
        fat_string_quoted_out(items.strings[i]);
        break;
      case OBJECT_ARRAY:
        open(items.sequences[i], '<', '>');
        break;
      case OBJECT_LIST:
        open(items.sequences[i], '(', ')');
        break;
      case OBJECT_BYTE_BLOCK:
        byte_block_bytes_out(items.blocks[i]);
        break;
      case SYMBOL_PACKAGE_TYPE:
        put_bytes("::", 2);
        if (items.package->names != nullptr) fat_string_quoted_out(items.package->names[i]);
        break;
      case SEQUENCE_OF_OBJECTS:
        object(items.objects[i]);
        break;
    }
  }

  static constexpr size_t kInlineFrames = 16;
  FILE *stream_;
  int32_t indent_;
  int32_t margin_;
  Frame inline_frames_[kInlineFrames];
  Frame *frames_ = inline_frames_;
  size_t capacity_ = kInlineFrames;
  size_t depth_ = 0;
};

}  // namespace

void char_out(int byte) { put_byte(byte); }

void spaces_out(int32_t n) {
  if (n > 0) put_bytes(nullptr, static_cast<size_t>(n), ' ');
}

void string_out(const char *text) {
  if (text != nullptr) put_bytes(text, strlen(text));
}

void digits_out(uint64_t number) {
  char digits[24];
  char *end = digits + sizeof digits, *p = end;
  do {
    *--p = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  put_bytes(p, static_cast<size_t>(end - p));
}

void int_out(int64_t number) {
  if (number < 0) {
    put_byte('-');
    // Unsigned negation: the most negative number has no signed opposite.
    digits_out(0 - static_cast<uint64_t>(number));
  } else {
    digits_out(static_cast<uint64_t>(number));
  }
}

void hex_byte_out(int byte) { put_hex_byte(static_cast<unsigned>(byte)); }

void hex_out(uint64_t number) {
  char digits[24];
  char *end = digits + sizeof digits, *p = end;
  do {
    *--p = kHexDigits[number & 0xF];
    number >>= 4;
  } while (number != 0);
  if (end - p < 2) *--p = '0';
  put_bytes(p, static_cast<size_t>(end - p));
}

void fat_char_out(FAT_CHAR code) { char_out_iso(code, nullptr); }

void fat_char_out_utf8(FAT_CHAR code) { char_out_utf8(code, nullptr); }

void fat_char_esc_out(FAT_CHAR code) { esc_out_iso(code, nullptr); }

void fat_char_esc_out_utf8(FAT_CHAR code) { esc_out_utf8(code, nullptr); }

namespace {

void special_out(const char *special, FAT_CHAR code, EscapeRun *run) {
  // The zero byte ends the set; it is never a member.
  const bool quoted = code < 256 && (code == '%' || code == 160 ||
                                     (code != 0 && special != nullptr && strchr(special, static_cast<int>(code))));
  if (!quoted) {
    if (utf8_output())
      esc_out_utf8(code, run);
    else
      esc_out_iso(code, run);
    return;
  }
  static constexpr char kControlLetters[] = "abtnvfr";  // 7 to 13
  if (code >= 7 && code <= 13) {
    const char escape[] = {'"', '\\', kControlLetters[code - 7], '"'};
    put_bytes(escape, sizeof escape);
  } else if (code == ' ' || code == 160) {
    put_byte('"');
    plain_char_out(code);
    put_byte('"');
  } else {
    put_byte('%');
    plain_char_out(code);
  }
}

// Each character of a string through append(code, run), carrying the run
// of escapes from one to the next.
template <typename Append>
void string_out_with(const FAT_CHAR *fat, Append append) {
  EscapeRun run;
  if (fat != nullptr)
    for (; *fat != 0; fat++) {
      run.next();
      append(*fat, &run);
    }
}

}  // namespace

void fat_char_special_out(const char *special, FAT_CHAR code) { special_out(special, code, nullptr); }

void fat_string_out(const FAT_CHAR *fat) {
  if (utf8_output())
    fat_string_out_utf8(fat);
  else
    string_out_with(fat, char_out_iso);
}

// UTF-8 text without escapes: nothing runs on.
void fat_string_out_utf8(const FAT_CHAR *fat) { string_out_with(fat, char_out_utf8); }

void fat_string_quoted_out(const FAT_CHAR *fat) {
  string_out_with(fat, [](FAT_CHAR code, EscapeRun *run) { special_out(kValueSpecials, code, run); });
}

void symbol_out(uint32_t id, int mode) {
  if (id == EPSILON) {
    put_byte('0');
    return;
  }
  if (id == OTHER) {
    put_byte('?');
    return;
  }
  if (id == BOUNDARY_SYMBOL) {
    put_bytes(".#.", 3);
    return;
  }
  const SYMBOL_MAP *map = LABEL_MAP;
  if (map == nullptr || id >= map->count || map->items[id] == nullptr || map->items[id]->arity != 1) return;
  const FAT_CHAR *name = map->items[id]->name;
  output_buffer.display_column += static_cast<int64_t>(fat_esc_length(name));
  if (mode == 1 && name[0] != 0 && name[1] == 0)
    fat_char_special_out(kSymbolSpecials, name[0]);
  else if (utf8_in_force())
    fat_string_out_utf8(name);
  else
    fat_string_out(name);
}

void tuple_out(uint32_t id, int mode) {
  const SYMBOL_MAP *map = LABEL_MAP;
  if (map == nullptr || id >= map->count || map->items[id] == nullptr) return;
  const LABEL *label = map->items[id];
  if (label->arity < 2) {
    symbol_out(id, mode);
    return;
  }
  const uint32_t *ids = label->tuple->ids;
  if (PAIR_SIGMA) {
    // OTHER is left blank: in a pair alphabet it stands for the side's
    // unknown symbols, not for the symbol "?".
    for (uint32_t i = 0; i < label->arity; i++) {
      if (i > 0) put_byte(':');
      if (ids[i] != OTHER) symbol_out(ids[i], mode);
    }
    output_buffer.display_column += 1;
  } else {
    for (uint32_t i = 0; i < label->arity; i++) {
      if (i > 0) put_byte(':');
      symbol_out(ids[i], mode);
    }
    output_buffer.display_column += 3;
  }
}

void label_out(uint32_t id, int mode) {
  const SYMBOL_MAP *map = LABEL_MAP;
  if (map == nullptr || id >= map->count || map->items[id] == nullptr) return;
  if (map->items[id]->arity == 1)
    symbol_out(id, mode);
  else
    tuple_out(id, mode);
}

void state_name_out(int64_t number, int final) {
  if (final) put_byte('f');
  put_byte('s');
  int_out(number);
}

void flush_word_out(FILE *stream, int32_t indent, int32_t margin) {
  OUTPUT_BUFFER &out = output_buffer;
  stream = stream_or_stdout(stream);
  if (out.column > margin) {
    break_line(stream, indent);
    out.display_column += out.length;
  } else if (out.column > 0) {
    write_byte(' ', stream);
    out.column++;
    out.display_column++;
  }
  write_pending(stream);
}

void flush_joined_out(int32_t indent, FILE *stream, int32_t margin) {
  OUTPUT_BUFFER &out = output_buffer;
  stream = stream_or_stdout(stream);
  if (out.display_column > margin) {
    break_line(stream, indent);
    out.display_column++;
  }
  write_pending(stream);
}

void end_line_out(int32_t margin, FILE *stream) {
  OUTPUT_BUFFER &out = output_buffer;
  stream = stream_or_stdout(stream);
  if (out.length > 0 && margin > 0) flush_word_out(stream, 0, margin);
  out.length = 0;
  if (out.column > 0) write_byte('\n', stream);
  out.column = 0;
  out.display_column = 0;
}

void print_net_flags(FILE *stream, const NETWORK *net) {
  constexpr int32_t kMargin = 72;
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "print_net_flags()");
    return;
  }
  stream = stream_or_stdout(stream);
  const char *set[vantle::kNetFlagNameCount];
  size_t count = 0;
  for (const vantle::NetFlagName &flag : vantle::kNetFlagNames)
    if (!flag.header_only && vantle::net_flag_name_set_p(flag, net)) set[count++] = flag.name;
  for (size_t i = 0; i < count; i++) {
    string_out(set[i]);
    if (i + 1 < count) put_byte(',');
    flush_word_out(stream, 0, kMargin);
  }
  end_line_out(kMargin, stream);
  string_out("Arity:");
  flush_word_out(stream, 0, kMargin);
  int_out(net->arity);
  flush_word_out(stream, 0, kMargin);
  end_line_out(kMargin, stream);
}

void print_elapsed_time(long end, long start) {
  const long long seconds = static_cast<long long>(end) - static_cast<long long>(start);
  if (seconds >= 60)
    fsm_fprintf(stderr, "%lld min %lld sec\n", seconds / 60, seconds % 60);
  else
    fsm_fprintf(stderr, "%lld sec\n", seconds);
}

void byte_block_out(FILE *stream, const BYTE_BLOCK *block, int32_t indent, int32_t margin) {
  if (block == nullptr || block->bytes == nullptr) return;
  for (uint32_t i = 0; i < block->length; i++) {
    put_hex_byte(block->bytes[i]);
    if (margin > 0)
      flush_joined_out(indent, stream, margin);
    else
      output_buffer.length = 0;
  }
}

void object_out(const OBJECT *object, int32_t margin, int32_t indent, FILE *stream) {
  ValueWriter writer(stream, indent, margin);
  writer.object(object);
  writer.run();
  flush_or_drop(stream, indent, margin);
}

void sequence_out(const SEQUENCE *sequence, int32_t margin, int32_t indent, FILE *stream) {
  ValueWriter writer(stream, indent, margin);
  writer.sequence(sequence);
  writer.run();
  flush_or_drop(stream, indent, margin);
}

void sigma_out(FILE *stream) {
  ALPH *current = vantle::lexicon_alphabet();
  if (current == nullptr) return;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, current);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    label_out(id, 1);
    flush_word_out(stream, 4, 78);
  }
}
