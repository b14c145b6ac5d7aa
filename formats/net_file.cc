#include "formats/net_file.h"

#include <bit>
#include <climits>
#include <cerrno>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/internal/work_stack.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/internal/binary_input.h"

namespace {

using vantle::PodArray;

// Seconds from 1900 to 1970 subtracted modulo 2^32.
constexpr uint32_t kFileDateShift = 2085978496u;

// ---------------------------------------------------------------------------
// Input.

void fail_end(BINARY_INPUT *in) { vantle::binary_input_end(in); }

// Marks the input malformed after the caller reported why.
void fail_reported(BINARY_INPUT *in) {
  if (in->failed == NET_FILE_OK) in->failed = NET_FILE_MALFORMED;
}

inline int read_one(BINARY_INPUT *in) { return vantle::binary_input_byte(in); }

int64_t number_magnitude(int first, BINARY_INPUT *in, bool negative) {
  return vantle::binary_input_magnitude(first, in, negative);
}

// A count of items: not negative, and the bytes left hold count items of
// at least bytes_each bytes. -1 on failure.
int32_t get_count(BINARY_INPUT *in, int64_t bytes_each, const char *what) {
  const int32_t count = get_number(in);
  if (in->failed != NET_FILE_OK) return -1;
  if (count < 0) {
    binary_input_malformed(in, what);
    return -1;
  }
  if (!binary_input_room(in, count, bytes_each)) return -1;
  return count;
}

// A character of a string, checked: not 0. Every other code the
// character size lets through is kept: the writer stores any 32-bit code
// (a symbol may hold a surrogate or a code beyond U+10FFFF).
bool check_char(BINARY_INPUT *in, FAT_CHAR code) {
  if (code == 0) {
    binary_input_malformed(in, "a character 0 in a string");
    return false;
  }
  return true;
}

FAT_STRING finish_string(PodArray<FAT_CHAR> &chars) {
  auto *string = static_cast<FAT_STRING>(vantle_malloc((chars.size() + 1) * sizeof(FAT_CHAR), "GET_FAT_STR"));
  if (!chars.empty()) memcpy(string, chars.data(), chars.size() * sizeof(FAT_CHAR));
  string[chars.size()] = 0;
  return string;
}

// The shift of a position-offset number read or written at running count P:
// the low 7 bits of P, added (bit 6 set) or subtracted on reading.
inline int64_t offset_of(long count) { return count & 0x7F; }
inline bool offset_up(long count) { return (count & 0x40) != 0; }

int64_t decode_offset(int64_t stored, long count) {
  return offset_up(count) ? stored + offset_of(count) : stored - offset_of(count);
}
int64_t encode_offset(int64_t value, long count) {
  return offset_up(count) ? value - offset_of(count) : value + offset_of(count);
}

// Property values are trees of sequences; they are read and written with
// an explicit stack of the sequences still being filled.
struct SequenceFrame {
  SEQUENCE *sequence;  // the sequence being filled (count = elements so far)
  int32_t declared;    // elements the file announces
  int32_t capacity;    // room of the element array
};

// The element array of a sequence as one array of words (every element
// kind is one word wide).
void **element_words(SEQUENCE *sequence) {
  if (sequence->type == SYMBOL_PACKAGE_TYPE) return reinterpret_cast<void **>(sequence->items.package->names);
  return sequence->items.words;
}

void set_element_words(SEQUENCE *sequence, void **words) {
  if (sequence->type == SYMBOL_PACKAGE_TYPE)
    sequence->items.package->names = reinterpret_cast<FAT_STRING *>(words);
  else
    sequence->items.words = words;
}

// Appends one element word, growing the array by doubling up to the
// declared count.
void append_element(SequenceFrame &frame, void *word) {
  SEQUENCE *sequence = frame.sequence;
  if (sequence->count == frame.capacity) {
    int64_t capacity = frame.capacity < 8 ? 8 : 2 * static_cast<int64_t>(frame.capacity);
    if (capacity > frame.declared) capacity = frame.declared;
    void **words = static_cast<void **>(
        vantle_realloc(element_words(sequence), static_cast<size_t>(capacity) * sizeof(void *), "GET_SEQUENCE"));
    set_element_words(sequence, words);
    frame.capacity = static_cast<int32_t>(capacity);
  }
  element_words(sequence)[sequence->count++] = word;
}

bool leaf_element_type(int32_t type) {
  return type == OBJECT_INTEGER || type == OBJECT_CHARACTER || type == OBJECT_STRING || type == OBJECT_SYMBOL ||
         type == SYMBOL_PACKAGE_TYPE || type == OBJECT_BYTE_BLOCK;
}

bool known_element_type(int32_t type) {
  return leaf_element_type(type) || type == OBJECT_ARRAY || type == OBJECT_LIST || type == SEQUENCE_OF_OBJECTS ||
         type == SEQUENCE_WITHOUT_DATA;
}

bool known_object_type(int32_t type) { return type >= OBJECT_INTEGER && type <= OBJECT_BYTE_BLOCK; }

int get_char16(BINARY_INPUT *in) {
  const int high = read_one(in);
  const int low = read_one(in);
  return (high << 8) | low;
}

// Reads a sequence's count and element type and makes its record (no
// elements yet); *declared gets the elements still to read. Null on
// failure.
SEQUENCE *read_sequence_head(BINARY_INPUT *in, int32_t *declared) {
  *declared = 0;
  const int32_t count = get_number(in);
  const int32_t type = get_number(in);
  if (in->failed != NET_FILE_OK) return nullptr;
  if (count < 0) {
    binary_input_malformed(in, "a negative element count");
    return nullptr;
  }
  if (!known_element_type(type)) {
    report_error("get_sequence: Illegal sequence type %d", type);
    fail_reported(in);
    return nullptr;
  }
  auto *sequence = static_cast<SEQUENCE *>(vantle_calloc(1, sizeof(SEQUENCE), "GET_SEQUENCE"));
  if (type == SEQUENCE_WITHOUT_DATA) {
    // The elements carry no data: the count and the type are all there is,
    // and both are kept so that the sequence is written back as it was.
    sequence->type = type;
    sequence->count = count;
    return sequence;
  }
  sequence->type = type;
  if (type == SYMBOL_PACKAGE_TYPE)
    sequence->items.package = static_cast<SYMBOL_PACKAGE *>(vantle_calloc(1, sizeof(SYMBOL_PACKAGE), "GET_SEQUENCE"));
  if (count == 0) return sequence;
  if (!binary_input_room(in, count, type == OBJECT_CHARACTER ? 2 : 1)) {
    free_sequence(sequence);
    return nullptr;
  }
  if (type == SYMBOL_PACKAGE_TYPE && in->file_type == NET_FILE_VERY_OLD_STANDARD) {
    vantle_free(get_fat_str(in));
    if (in->failed != NET_FILE_OK) {
      free_sequence(sequence);
      return nullptr;
    }
  }
  *declared = count;
  return sequence;
}

// The value of a leaf object type into object (types 0, 1, 2, 3, 6).
void read_leaf_object(BINARY_INPUT *in, OBJECT *object) {
  switch (object->type) {
    case OBJECT_INTEGER:
      object->value.integer = get_number(in);
      break;
    case OBJECT_CHARACTER:
      object->value.character = static_cast<FAT_CHAR>(get_char16(in));
      break;
    case OBJECT_STRING:
      object->value.string = get_file_string(in);
      break;
    case OBJECT_SYMBOL:
      object->value.symbol = get_symbol_object(in);
      break;
    case OBJECT_BYTE_BLOCK:
      object->value.block = get_byte_block(in);
      break;
    default:
      break;
  }
}

// A nested sequence that has elements to read goes on the stack; too deep
// a nesting is malformed (the sequence is already attached to its parent,
// so it is freed with the tree).
void enter_sequence(BINARY_INPUT *in, PodArray<SequenceFrame> &frames, SEQUENCE *sequence, int32_t declared) {
  if (sequence == nullptr || declared == 0) return;
  if (frames.size() >= static_cast<size_t>(NET_FILE_MAX_NESTING)) {
    binary_input_malformed(in, "property values nested too deeply");
    return;
  }
  frames.push({sequence, declared, 0});
}

// One leaf element of the given type, or null after a failure.
void *read_leaf_element(BINARY_INPUT *in, int32_t type) {
  switch (type) {
    case OBJECT_INTEGER:
      return reinterpret_cast<void *>(static_cast<intptr_t>(get_number(in)));
    case OBJECT_CHARACTER:
      return reinterpret_cast<void *>(static_cast<intptr_t>(get_char16(in)));
    case OBJECT_SYMBOL:
      if (in->file_type == NET_FILE_VERY_OLD_STANDARD) vantle_free(get_fat_str(in));
      return get_file_string(in);
    case OBJECT_STRING:
    case SYMBOL_PACKAGE_TYPE:
      return get_file_string(in);
    case OBJECT_BYTE_BLOCK:
      return get_byte_block(in);
    default:
      return nullptr;
  }
}

// Reads the elements of the sequences on the stack until it is empty or
// the input fails. Every element is attached as soon as it is made, so
// the tree can be freed from its root at any point.
void fill_sequences(BINARY_INPUT *in, PodArray<SequenceFrame> &frames) {
  while (!frames.empty() && in->failed == NET_FILE_OK) {
    SequenceFrame &top = frames.back();
    if (top.sequence->count == top.declared) {
      frames.pop();
      continue;
    }
    const int32_t type = top.sequence->type;
    if (leaf_element_type(type)) {
      while (top.sequence->count < top.declared) {
        void *word = read_leaf_element(in, type);
        if (in->failed != NET_FILE_OK) return;  // a failed reader freed what it made
        append_element(top, word);
      }
      continue;
    }
    int32_t declared = 0;
    if (type == SEQUENCE_OF_OBJECTS) {
      const int32_t object_type = get_number(in);
      if (in->failed != NET_FILE_OK) return;
      if (!known_object_type(object_type)) {
        report_error("get_object: Illegal object type %d", object_type);
        fail_reported(in);
        return;
      }
      OBJECT *object = make_object(object_type);
      append_element(top, object);
      if (object_type == OBJECT_ARRAY || object_type == OBJECT_LIST) {
        object->value.sequence = read_sequence_head(in, &declared);
        enter_sequence(in, frames, object->value.sequence, declared);
      } else {
        read_leaf_object(in, object);
      }
    } else {
      SEQUENCE *child = read_sequence_head(in, &declared);
      if (child == nullptr) return;
      append_element(top, child);
      enter_sequence(in, frames, child, declared);
    }
  }
}

// ---------------------------------------------------------------------------
// Output.

// cause: the errno of the failed write, 0 when it is not known.
void fail_write(BINARY_OUTPUT *out, int cause) {
  if (out->failed) return;
  out->failed = 1;
  report_write_error(cause);
}

// Bits up to the highest one set, at least 1 (zero takes one bit).
int bit_length(uint64_t value) { return 64 - std::countl_zero(value | 1); }

// Bytes of a number whose magnitude is m.
int number_length(uint64_t m) { return bit_length(m) / 7 + 1; }

struct WriteFrame {
  const SEQUENCE *sequence;  // the sequence being written
  int32_t next;              // its next element
};

void write_leaf_object(const OBJECT *object, BINARY_OUTPUT *out, int mode) {
  switch (object->type) {
    case OBJECT_INTEGER:
      put_number(object->value.integer, out);
      break;
    case OBJECT_CHARACTER:
      put_byte((object->value.character >> 8) & 0xff, out);
      put_byte(object->value.character & 0xff, out);
      break;
    case OBJECT_STRING:
      put_fat_str(object->value.string, out, mode);
      break;
    case OBJECT_SYMBOL:
      put_fat_str(object->value.symbol != nullptr ? object->value.symbol->name : nullptr, out, mode);
      break;
    case OBJECT_BYTE_BLOCK:
      write_block(object->value.block, out);
      break;
    default:
      break;
  }
}

// The count and element type of a sequence; a frame for its elements.
void start_write_sequence(const SEQUENCE *sequence, BINARY_OUTPUT *out, PodArray<WriteFrame> &frames) {
  if (sequence == nullptr) {
    put_number(0, out);
    put_number(OBJECT_LIST, out);
    return;
  }
  put_number(sequence->count, out);
  put_number(sequence->type, out);
  if (sequence->count > 0 && sequence->type != SEQUENCE_WITHOUT_DATA) frames.push({sequence, 0});
}

void write_sequences(BINARY_OUTPUT *out, int mode, PodArray<WriteFrame> &frames) {
  while (!frames.empty() && !out->failed) {
    WriteFrame &top = frames.back();
    const SEQUENCE *sequence = top.sequence;
    if (top.next >= sequence->count) {
      frames.pop();
      continue;
    }
    const int32_t i = top.next++;
    switch (sequence->type) {
      case OBJECT_INTEGER:
        put_number(static_cast<int64_t>(sequence->items.numbers[i]), out);
        break;
      case OBJECT_CHARACTER:
        put_byte(static_cast<int>((sequence->items.numbers[i] >> 8) & 0xff), out);
        put_byte(static_cast<int>(sequence->items.numbers[i] & 0xff), out);
        break;
      case OBJECT_STRING:
      case OBJECT_SYMBOL:
        put_fat_str(sequence->items.strings[i], out, mode);
        break;
      case SYMBOL_PACKAGE_TYPE:
        put_fat_str(sequence->items.package != nullptr && sequence->items.package->names != nullptr
                        ? sequence->items.package->names[i]
                        : nullptr,
                    out, mode);
        break;
      case OBJECT_BYTE_BLOCK:
        write_block(sequence->items.blocks[i], out);
        break;
      case OBJECT_ARRAY:
      case OBJECT_LIST:
        start_write_sequence(sequence->items.sequences[i], out, frames);
        break;
      case SEQUENCE_OF_OBJECTS: {
        const OBJECT *object = sequence->items.objects[i];
        if (object == nullptr) {
          put_number(OBJECT_INTEGER, out);
          put_number(0, out);
        } else if (!known_object_type(object->type)) {
          report_error("write_object: Illegal object type %d", object->type);
          put_number(object->type, out);
        } else {
          put_number(object->type, out);
          if (object->type == OBJECT_ARRAY || object->type == OBJECT_LIST)
            start_write_sequence(object->value.sequence, out, frames);
          else
            write_leaf_object(object, out, mode);
        }
        break;
      }
      default:
        report_error("write_sequence: Illegal sequence type %d", sequence->type);
        break;
    }
  }
}

// Stored flag bit i holds the network bit kStoredToNet[i] (-1: unused,
// -2: bit 0 of the second flag word).
constexpr int kStoredToNet[24] = {0, 1, 2, 3, 4, 6, 7, 12, 13, 15, 23, -1, 16, 17, 21, 22, 24, 26, 27, 18, 30, 31, -2, 14};

}  // namespace

// ---------------------------------------------------------------------------
// Input.

void init_binary_input(BINARY_INPUT *in, FILE *file) {
  in->file = file;
  in->count = 0;
  in->position = 0;
  in->end = INT64_MAX;
  in->failed = NET_FILE_OK;
  in->file_type = NET_FILE_STANDARD;
  in->char_size = 2;
  in->pending = -1;
  if (file == nullptr) return;
  const long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return;
  const long size = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0) {
    in->failed = NET_FILE_END;
    report_error("Unexpected end-of-file.");
    return;
  }
  if (size >= here) in->end = size - here;
}

int64_t binary_input_left(const BINARY_INPUT *in) {
  if (in->failed != NET_FILE_OK || in->position >= in->end) return 0;
  return in->end - in->position;
}

void binary_input_malformed(BINARY_INPUT *in, const char *what) {
  if (in->failed != NET_FILE_OK) return;
  in->failed = NET_FILE_MALFORMED;
  report_error("Malformed network file at byte %lld: %s.", static_cast<long long>(in->position), what);
}

int binary_input_room(BINARY_INPUT *in, int64_t count, int64_t bytes_each) {
  if (in->failed != NET_FILE_OK) return 0;
  if (count <= 0) return 1;
  const int64_t left = binary_input_left(in);
  if (bytes_each > 0 && count > left / bytes_each) {
    fail_end(in);
    return 0;
  }
  return 1;
}

int get_byte(BINARY_INPUT *in) { return read_one(in); }

uint32_t get_long(BINARY_INPUT *in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; i++) value = (value << 8) | static_cast<uint32_t>(read_one(in));
  return in->failed != NET_FILE_OK ? 0 : value;
}

int32_t get_number(BINARY_INPUT *in) {
  const int first = read_one(in);
  if (in->failed != NET_FILE_OK) return 0;
  const bool negative = (first & 0x40) != 0;
  const int64_t magnitude = number_magnitude(first, in, negative);
  if (in->failed != NET_FILE_OK) return 0;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t get_number_rest(int first, BINARY_INPUT *in) {
  if (in->failed != NET_FILE_OK) return 0;
  const int64_t magnitude = number_magnitude(first, in, false);
  return in->failed != NET_FILE_OK ? 0 : static_cast<int32_t>(magnitude);
}

int get_arc_header(int first, BINARY_INPUT *in, ARC_HEADER_FIELDS *fields) {
  return vantle::binary_input_arc_header(first, in, fields);
}

FAT_STRING get_fat_str(BINARY_INPUT *in) {
  const int32_t length = get_count(in, 2, "a negative string length");
  if (length < 0) return nullptr;
  PodArray<FAT_CHAR> chars("GET_FAT_STR");
  chars.reserve(static_cast<size_t>(length < 4096 ? length : 4096));
  const bool recode = fsm_settings.recode_cp1252 && fsm_context.in_encoding != CHAR_ENC_UTF_8;
  for (int32_t i = 0; i < length; i++) {
    FAT_CHAR code = static_cast<FAT_CHAR>(get_char16(in));
    if (in->failed != NET_FILE_OK || !check_char(in, code)) return nullptr;
    if (recode && code >= 0x80 && code <= 0x9F) code = cp1252_to_unicode(code);
    chars.push(code);
  }
  return finish_string(chars);
}

FAT_STRING get_encrypted_fat_str(BINARY_INPUT *in) {
  const long at = in->count;
  const int32_t stored = get_number(in);
  if (in->failed != NET_FILE_OK) return nullptr;
  const int64_t length = decode_offset(stored, at);
  if (length < 0 || length > INT32_MAX) {
    binary_input_malformed(in, "a negative string length");
    return nullptr;
  }
  if (!binary_input_room(in, length, 1)) return nullptr;
  PodArray<FAT_CHAR> chars("GET_ENCRYPTED_FAT_STR");
  chars.reserve(static_cast<size_t>(length < 4096 ? length : 4096));
  for (int64_t i = 0; i < length; i++) {
    const long before = in->count;
    const int32_t value = get_number(in);
    if (in->failed != NET_FILE_OK) return nullptr;
    // Characters are stored modulo 2^32 (see put_fat_str): all 32 bits
    // with character size 4, the low 16 otherwise.
    FAT_CHAR code = static_cast<FAT_CHAR>(static_cast<uint64_t>(decode_offset(value, before)));
    if (in->char_size != 4) code &= 0xFFFF;
    if (!check_char(in, code)) return nullptr;
    chars.push(code);
  }
  return finish_string(chars);
}

FAT_STRING get_file_string(BINARY_INPUT *in) {
  if (in->file_type == NET_FILE_STANDARD || in->file_type == NET_FILE_COMPACTED) return get_encrypted_fat_str(in);
  return get_fat_str(in);
}

IO_SYMBOL *get_symbol_object(BINARY_INPUT *in) {
  if (in->file_type == NET_FILE_VERY_OLD_STANDARD) vantle_free(get_fat_str(in));
  FAT_STRING name = get_file_string(in);
  if (name == nullptr) return nullptr;
  auto *symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "GET_SYMBOL_OBJECT"));
  symbol->name = name;
  return symbol;
}

OBJECT *get_object(BINARY_INPUT *in) {
  const int32_t type = get_number(in);
  if (in->failed != NET_FILE_OK) return nullptr;
  if (!known_object_type(type)) {
    report_error("get_object: Illegal object type %d", type);
    fail_reported(in);
    return nullptr;
  }
  OBJECT *object = make_object(type);
  if (type == OBJECT_ARRAY || type == OBJECT_LIST) {
    int32_t declared = 0;
    object->value.sequence = read_sequence_head(in, &declared);
    PodArray<SequenceFrame> frames("GET_SEQUENCE");
    enter_sequence(in, frames, object->value.sequence, declared);
    fill_sequences(in, frames);
  } else {
    read_leaf_object(in, object);
  }
  if (in->failed != NET_FILE_OK) {
    free_typed_object(object);
    return nullptr;
  }
  return object;
}

SEQUENCE *get_sequence(BINARY_INPUT *in) {
  int32_t declared = 0;
  SEQUENCE *sequence = read_sequence_head(in, &declared);
  if (sequence == nullptr) return nullptr;
  PodArray<SequenceFrame> frames("GET_SEQUENCE");
  enter_sequence(in, frames, sequence, declared);
  fill_sequences(in, frames);
  if (in->failed != NET_FILE_OK) {
    free_sequence(sequence);
    return nullptr;
  }
  return sequence;
}

BYTE_BLOCK *get_byte_block(BINARY_INPUT *in) {
  const int32_t length = get_number(in);
  if (in->failed != NET_FILE_OK) return nullptr;
  if (length < 0) {
    binary_input_malformed(in, "a negative byte block length");
    return nullptr;
  }
  const int64_t left = binary_input_left(in);
  const int32_t available = length <= left ? length : static_cast<int32_t>(left);
  auto *block = static_cast<BYTE_BLOCK *>(vantle_malloc(sizeof(BYTE_BLOCK), "GET_BYTE_BLOCK"));
  block->bytes = static_cast<unsigned char *>(vantle_malloc(available > 0 ? available : 1, "GET_BYTE_BLOCK"));
  block->length = 0;
  while (block->length < static_cast<uint32_t>(available) && in->failed == NET_FILE_OK) {
    const int byte = read_one(in);
    if (in->failed != NET_FILE_OK) break;
    block->bytes[block->length++] = static_cast<unsigned char>(byte);
  }
  if (block->length < static_cast<uint32_t>(length)) {
    report_warning("get_byte_block: Length mismatch. Difference is %d", length - static_cast<int32_t>(block->length));
    fail_end(in);
    free_byte_block(block);
    return nullptr;
  }
  return block;
}

// ---------------------------------------------------------------------------
// Output.

void report_write_error(int cause) {
  if (cause > 0) {
    report_error("Write error: %s. Aborting.", strerror(cause));
  } else {
    report_error("Write error. Aborting.");
  }
}

void init_binary_output(BINARY_OUTPUT *out, FILE *file) {
  out->file = file;
  out->count = 0;
  out->position = 0;
  out->failed = 0;
}

void put_byte(int byte, BINARY_OUTPUT *out) {
  if (out->failed) return;
  int written;
  if (io_hooks.putc_hook == fputc) {
    // The stream's buffer directly; a failure is a failed write of the
    // buffer, and errno is its cause.
    written = putc_unlocked(byte & 0xff, out->file);
  } else {
    errno = 0;  // a hook that fails without a cause gives none
    written = io_hooks.putc_hook != nullptr ? io_hooks.putc_hook(byte & 0xff, out->file) : EOF;
  }
  if (written == EOF) {
    fail_write(out, errno);
    return;
  }
  out->count++;
  out->position++;
}

void put_long(uint32_t value, BINARY_OUTPUT *out) {
  for (int shift = 24; shift >= 0; shift -= 8) put_byte(static_cast<int>((value >> shift) & 0xff), out);
}

void put_number(int64_t value, BINARY_OUTPUT *out) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const int sign = value < 0 ? 0x40 : 0;
  if (magnitude < 64) {
    put_byte(sign | static_cast<int>(magnitude), out);
    return;
  }
  int n = bit_length(magnitude) / 7 * 7;
  put_byte(0x80 | sign | static_cast<int>(magnitude >> n), out);
  while (n > 7) {
    n -= 7;
    put_byte(0x80 | static_cast<int>((magnitude >> n) & 0x7F), out);
  }
  put_byte(static_cast<int>(magnitude & 0x7F), out);
}

void put_arc_header(const ARC *arc, BINARY_OUTPUT *out) {
  put_arc_header_fields(arc_label(arc), arc->next == nullptr, final_state_p(arc->destination), out);
}

void put_arc_header_fields(uint32_t label_index, int last, int final, BINARY_OUTPUT *out) {
  const int flags = (final ? 0x10 : 0) | (last ? 0x20 : 0);
  const int bits = bit_length(label_index);
  if (bits <= 4) {
    put_byte(0x40 | flags | static_cast<int>(label_index), out);
    return;
  }
  int n = (bits + 2) / 7 * 7;
  put_byte(0xC0 | flags | static_cast<int>(label_index >> n), out);
  while (n > 0) {
    n -= 7;
    put_byte((n > 0 ? 0x80 : 0) | static_cast<int>((label_index >> n) & 0x7F), out);
  }
}

void put_fat_str(const FAT_CHAR *string, BINARY_OUTPUT *out, int mode) {
  const size_t length = fat_length(string);
  if (mode == 1) {
    put_number(static_cast<int64_t>(length), out);
    for (size_t i = 0; i < length; i++) {
      put_byte(static_cast<int>((string[i] >> 8) & 0xff), out);
      put_byte(static_cast<int>(string[i] & 0xff), out);
    }
    return;
  }
  put_number(encode_offset(static_cast<int64_t>(length), out->count), out);
  // A character is stored modulo 2^32 as a signed 32-bit number, so that a
  // code near or above 2^31 still fits a number of the file.
  for (size_t i = 0; i < length; i++)
    put_number(static_cast<int32_t>(static_cast<uint32_t>(encode_offset(string[i], out->count))), out);
}

void write_object(const OBJECT *object, BINARY_OUTPUT *out, int mode) {
  if (object == nullptr) return;
  if (!known_object_type(object->type)) {
    report_error("write_object: Illegal object type %d", object->type);
    put_number(object->type, out);
    return;
  }
  put_number(object->type, out);
  if (object->type != OBJECT_ARRAY && object->type != OBJECT_LIST) {
    write_leaf_object(object, out, mode);
    return;
  }
  write_sequence(object->value.sequence, out, mode);
}

void write_sequence(const SEQUENCE *sequence, BINARY_OUTPUT *out, int mode) {
  PodArray<WriteFrame> frames("WRITE_SEQUENCE");
  start_write_sequence(sequence, out, frames);
  write_sequences(out, mode, frames);
}

void write_block(const BYTE_BLOCK *block, BINARY_OUTPUT *out) {
  const uint32_t length = block != nullptr ? block->length : 0;
  put_number(length, out);
  for (uint32_t i = 0; i < length; i++) put_byte(block->bytes[i], out);
}

int64_t record_byte_count(int64_t before) {
  const int64_t own = number_length(static_cast<uint64_t>(before));
  int64_t total = before + own;
  if (number_length(static_cast<uint64_t>(total)) > own) total++;
  return total;
}

// ---------------------------------------------------------------------------
// Flags.

uint32_t net_flags_to_stored(const NETWORK *net) {
  uint32_t stored = 0;
  for (int bit = 0; bit < 24; bit++) {
    const int source = kStoredToNet[bit];
    bool set;
    if (source == -1)
      set = false;
    else if (source == -2)
      set = (net->flags2 & NET2_UPPER_SIDE_UNBOUNDED) != 0;
    else
      set = (net->flags & (1u << source)) != 0;
    // The start state's final mark: a compacted network keeps it in its
    // flag; any other network has it from its start state as it is now.
    if (bit == 8 && net->start != nullptr && !(net->flags & NET_COMPACTED)) set = final_state_p(net->start);
    if (set) stored |= 1u << bit;
  }
  return stored;
}

void stored_flags_to_net(uint32_t stored, NETWORK *net) {
  for (int bit = 0; bit < 24; bit++) {
    const int target = kStoredToNet[bit];
    const bool set = (stored & (1u << bit)) != 0;
    if (target == -1) continue;
    if (target == -2) {
      net->flags2 = set ? (net->flags2 | NET2_UPPER_SIDE_UNBOUNDED) : (net->flags2 & ~NET2_UPPER_SIDE_UNBOUNDED);
      continue;
    }
    const NET_FLAGS mask = 1u << target;
    net->flags = set ? (net->flags | mask) : (net->flags & ~mask);
  }
}

// ---------------------------------------------------------------------------
// Dates.

int64_t file_date_to_seconds(uint32_t stored) { return static_cast<uint32_t>(stored + kFileDateShift); }

uint32_t seconds_to_file_date(int64_t seconds) {
  return static_cast<uint32_t>(static_cast<uint64_t>(seconds) - kFileDateShift);
}

int64_t utc_tm_to_seconds(const struct tm *time) {
  if (time == nullptr) return -1;
  struct tm copy = *time;
  copy.tm_isdst = 0;
  const time_t seconds = timegm(&copy);
  return seconds == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(seconds);
}

void format_file_date(int64_t seconds, char *buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = 0;
  const time_t time = static_cast<time_t>(seconds);
  struct tm broken;
  if (gmtime_r(&time, &broken) == nullptr) return;
  if (strftime(buffer, size, "%B %d, %Y %H:%M:%S GMT", &broken) == 0) buffer[0] = 0;
}
