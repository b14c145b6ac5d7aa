/*
 * Turns label ids into text in three ways: printing to a stream, copying into a caller's buffer,
 * and measuring a width. Each public entry looks its id up in the current label map; a tuple is
 * split by for_each_member, and single symbols end in print_symbol, copy_symbol_name or
 * symbol_width, which settle the reserved ids before they need a label. append_label_to_buffer
 * joins two of these steps: it measures the text, makes room, copies with copy_label_name and
 * keeps the result only if both lengths agree. The symbol rules are therefore written out several
 * times and have to change together.
 */
#include "core/label_names.h"

#include <cstring>

#include "core/char_print.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/internal/work_stack.h"
#include "core/label_map.h"

namespace {

// One-character names that print_label quotes when asked to escape.
constexpr char kSpecialChars[] = " 0\n?%\t\r\v\b\f";

inline bool utf8_output() { return fsm_context.out_encoding == CHAR_ENC_UTF_8; }

// Used for copying and for append_label_to_buffer. print_symbol and symbol_width single out
// EPSILON alone and take the other two ids by their labels.
inline bool epsilon_like_p(uint32_t id) {
  return id == EPSILON || id == ALTCHAIN_SYMBOL || id == VECTOR_EPSILON;
}

// Calls visit(symbol id, position) for the members of a tuple in order.
// A member that is itself a tuple (reported as an error when it was made)
// contributes its own members, without recursion.
template <typename Visit>
void for_each_member(const LABEL *tuple, Visit visit) {
  // A first pass looks for a nested tuple, so that a flat one is walked without setting up a
  // stack.
  bool nested = false;
  for (uint32_t i = 0; i < tuple->arity; i++) {
    const LABEL *member = find_label(tuple->tuple->ids[i]);
    nested |= member != nullptr && member->arity > 1;
  }
  if (!nested) {
    for (uint32_t i = 0; i < tuple->arity; i++) visit(tuple->tuple->ids[i], i);
    return;
  }
  struct Frame {
    const LABEL *tuple;  // a tuple being walked
    uint32_t next;       // its next member
  };
  vantle::WorkStack<Frame> stack("TUPLE_MEMBERS");
  stack.push({tuple, 0});
  uint32_t position = 0;
  while (!stack.empty()) {
    // The frame is a copy: it is advanced and pushed back before a nested tuple goes on top, so
    // the walk resumes after that tuple. With members a, (b, c), d the visits are a 0, b 1, c 2, d
    // 3; position counts visited symbols, not indexes in the outer tuple.
    Frame frame = stack.pop();
    if (frame.next == frame.tuple->arity) continue;
    const uint32_t id = frame.tuple->tuple->ids[frame.next++];
    stack.push(frame);
    const LABEL *member = find_label(id);
    if (member != nullptr && member->arity > 1)
      stack.push({member, 0});
    else
      visit(id, position++);
  }
}

int print_symbol(uint32_t id, const LABEL *label, FILE *stream, int escape) {
  // These two ids return before label is touched, so callers may pass a null label for them.
  if (id == EPSILON || id == OTHER) {
    fsm_fprintf(stream, id == EPSILON ? "0" : "?");
    return 1;
  }
  if (id == BOUNDARY_SYMBOL) {
    fsm_fprintf(stream, ".#.");
    return 3;
  }
  const FAT_CHAR *name = label->name;
  // Only a name of exactly one character is quoted; longer names print plain even with escape set.
  // Testing name[0] first keeps an empty name from being read past its end.
  if (escape && name[0] != 0 && name[1] == 0)
    return utf8_output() ? print_fat_string_special_utf8(stream, name, kSpecialChars)
                         : print_fat_string_special(stream, name, kSpecialChars);
  return utf8_output() ? print_fat_string_utf8(stream, name) : print_fat_string(stream, name);
}

inline void terminate(char *buffer, size_t size) {
  if (size > 0) buffer[0] = '\0';
}

// Width of one symbol's name by the detailed rules.
int detailed_name_width(const FAT_CHAR *name, int quote_mode) {
  int width = 0;
  // Set after an odd number of wide characters; narrow ones in between leave it alone. Four wide
  // characters give 1 + 3 + 1 + 3 = 8, three give 5.
  bool wide_pending = false;
  for (size_t i = 0; name[i] != 0; i++) {
    const FAT_CHAR c = name[i];
    // A combining mark adds nothing and leaves wide_pending as it was.
    if (c >= 0x300 && c <= 0x362) continue;
    if (quote_mode == 1) {
      if (c == '"') {
        width += 2;
      } else if (c == ' ' || c == '0' || c == '?' || c == '%' || c == 0xA0) {
        // Tested before the position, so these count as quoted anywhere in the name, unlike the
        // control characters below.
        width += 3;
      } else if (i > 0) {
        // Past the first character a control character counts 1. A lone tab measures 4, but "a"
        // and a tab measure 2.
        width += 1;
      } else if (c == 7 || c == 9 || c == 13 || c == 10 || c == 11 || c == 8 || c == 12) {
        width += 4;
      } else if (c >= 1 && c <= 31) {
        width += 6;
      } else {
        width += 1;
      }
    } else {
      width += 1;
    }
    if (c >= 0x2E80 && c <= 0xFFEF) {
      if (wide_pending) width += 2;
      wide_pending = !wide_pending;
    }
  }
  return width;
}

int symbol_width(uint32_t id, const LABEL *label, int quote_mode, int detailed) {
  if (id == EPSILON || id == OTHER) return 1;
  if (id == BOUNDARY_SYMBOL) return 3;
  if (label == nullptr) return 0;
  if (!detailed) return static_cast<int>(fat_strlen(label->name));
  return detailed_name_width(label->name, quote_mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// Printing.

int print_label(uint32_t id, FILE *stream, int escape) {
  if (stream == nullptr) stream = stdout;
  // EPSILON and OTHER print without a lookup, so they work even when the map has no label for
  // them.
  if (id == EPSILON || id == OTHER) return print_symbol(id, nullptr, stream, escape);
  const LABEL *label = find_label(id);
  if (label == nullptr) return 0;
  if (label->arity > 1) {
    int width = 0;
    for_each_member(label, [&](uint32_t member, uint32_t position) {
      if (position > 0) {
        fsm_fprintf(stream, ":");
        width++;
      }
      const LABEL *symbol = find_label(member);
      // A null symbol is passed on only for the two ids that print_symbol writes without a label.
      if (symbol != nullptr || member == EPSILON || member == OTHER)
        width += print_symbol(member, symbol, stream, escape);
    });
    return width;
  }
  return print_symbol(id, label, stream, escape);
}

int print_tuple_label(const uint32_t *ids, int arity, FILE *stream, int escape) {
  if (ids == nullptr) return 0;
  int width = 0;
  for (int i = 0; i < arity; i++) {
    if (i > 0) {
      // The null stream is replaced here as well, so the colons go where print_label sends the
      // names.
      fsm_fprintf(stream != nullptr ? stream : stdout, ":");
      width++;
    }
    width += print_label(ids[i], stream, escape);
  }
  return width;
}

// ---------------------------------------------------------------------------
// Copying.

int copy_boundary_name(char *buffer, size_t size) {
  // Three characters and the terminator need 4 bytes.
  if (size <= 3) return -1;
  // The terminator fits (size > 3); callers that assemble pieces overwrite it.
  memcpy(buffer, ".#.", 4);
  return 3;
}

int fat_to_thin_name(char *buffer, const FAT_CHAR *name, size_t size, int escape) {
  if (escape) {
    // The exact size of the escaped text: a display width would undercount
    // the quoted and \x-escaped characters.
    size_t need = fat_to_thin_esc_size(name);
    // The escaped size already includes the terminator, hence need - 1 as the result; the
    // unescaped branch below counts without it.
    if (size < need) return -1;
    fat_to_thin_esc(buffer, name);
    return static_cast<int>(need - 1);
  }
  // With UTF-8 on either side the room asked for is the UTF-8 length, though the result is
  // fat_length. For U+00E9 that means 2 bytes and a terminator, so size must be at least 3.
  size_t need = fsm_context.in_encoding == CHAR_ENC_UTF_8 || utf8_output() ? utf8_fat_length(name) - 1
                                                                             : fat_length(name);
  if (size < need + 1) return -1;
  fat_to_thin(name, buffer);
  return static_cast<int>(fat_length(name));
}

int fat_to_thin_name_utf8(char *buffer, const FAT_CHAR *name, size_t size, int escape) {
  if (escape) {
    size_t need = fat_to_utf8_esc_size(name);
    if (size < need) return -1;
    fat_to_utf8_esc(name, buffer);
    return static_cast<int>(need - 1);
  }
  // UTF-8 bytes whatever the encodings say: that is what is written.
  size_t need = utf8_fat_length(name);
  if (size < need) return -1;
  fat_to_utf8(name, buffer);
  return static_cast<int>(need - 1);
}

int copy_symbol_name(char *buffer, uint32_t id, size_t size, int escape, int epsilon_flag) {
  if (buffer == nullptr) return -1;
  if (epsilon_like_p(id)) {
    // An omitted epsilon is a success of length 0 with an empty text, not a failure.
    if (!epsilon_flag) {
      terminate(buffer, size);
      return 0;
    }
    if (size <= 1) return -1;
    memcpy(buffer, "0", 2);
    return 1;
  }
  if (id == OTHER) {
    if (size <= 1) return -1;
    memcpy(buffer, "?", 2);
    return 1;
  }
  if (id == BOUNDARY_SYMBOL) return copy_boundary_name(buffer, size);
  const LABEL *label = find_label(id);
  if (label == nullptr) {
    terminate(buffer, size);
    return 0;
  }
  // Reached when the chosen side of a tuple is itself a tuple: its whole text is copied, without
  // brackets.
  if (label->arity > 1) return copy_label_name(id, BOTH_SIDES, buffer, size, 1, escape, 0);
  return utf8_output() ? fat_to_thin_name_utf8(buffer, label->name, size, escape)
                       : fat_to_thin_name(buffer, label->name, size, escape);
}

int copy_label_name(uint32_t id, int side, char *buffer, size_t size, int epsilon_flag, int escape,
                    int brackets) {
  if (buffer == nullptr) return -1;
  const LABEL *label = find_label(id);
  // Ids without a label go this way too, since copy_symbol_name knows the reserved ids and gives
  // empty text for the rest. The side is not checked for them.
  if (label == nullptr || label->arity == 1) return copy_symbol_name(buffer, id, size, escape, epsilon_flag);
  if (side == UPPER || side == LOWER) {
    // The side is itself the index into the members.
    return copy_symbol_name(buffer, label->tuple->ids[side], size, escape, epsilon_flag);
  }
  if (side != BOTH_SIDES) {
    report_error("copy_label_name: Expected UPPER, LOWER, or BOTH_SIDES, but got %d", side);
    return -1;
  }
  size_t written = 0;
  // The visitor cannot stop the walk, so after a failure this flag turns the remaining visits into
  // no-ops.
  bool fits = true;
  if (brackets) {
    if (size <= 1) return -1;
    buffer[written++] = '<';
  }
  for_each_member(label, [&](uint32_t member, uint32_t position) {
    if (!fits) return;
    if (position > 0) {
      // Room for the colon and at least a terminator. Since written never exceeds size, the
      // subtraction cannot wrap.
      if (size - written < 2) {
        fits = false;
        return;
      }
      buffer[written++] = ':';
    }
    const LABEL *symbol = find_label(member);
    int n = symbol != nullptr && symbol->arity > 1 ? -1
                                                   : copy_symbol_name(buffer + written, member, size - written,
                                                                      escape, 1);
    if (n < 0) {
      fits = false;
      return;
    }
    // n leaves out the terminator, so the next piece overwrites it. With size 4, "a:b" just fits:
    // a leaves 3 bytes, the colon 2, and b takes the last two with its terminator.
    written += static_cast<size_t>(n);
  });
  if (!fits) return -1;
  if (brackets) {
    if (size - written < 2) return -1;
    buffer[written++] = '>';
  }
  // Needed after a closing bracket, which has overwritten the last member's terminator.
  if (written < size) buffer[written] = '\0';
  return static_cast<int>(written);
}

// ---------------------------------------------------------------------------
// Widths.

int label_name_width(uint32_t id, int quote_mode, int detailed) {
  // A null label is passed on, because symbol_width answers for the reserved ids first and gives 0
  // for other unknown ids.
  const LABEL *label = find_label(id);
  if (label != nullptr && label->arity > 1) return label_width(label, quote_mode, detailed);
  return symbol_width(id, label, quote_mode, detailed);
}

int label_width(const LABEL *label, int quote_mode, int detailed) {
  if (label == nullptr) return 0;
  if (label->arity == 1) return symbol_width(label->id, label, quote_mode, detailed);
  int width = 0;
  for_each_member(label, [&](uint32_t member, uint32_t position) {
    // Each member is measured separately, so a wide character pending in one does not pair with
    // one in the next.
    width += symbol_width(member, find_label(member), quote_mode, detailed) + (position > 0 ? 1 : 0);
  });
  return width;
}

// ---------------------------------------------------------------------------
// Small texts.

const FAT_CHAR *attribute_name(uint32_t id) {
  if (ATTRIBUTE_MAP == nullptr || id >= ATTRIBUTE_MAP->count) return nullptr;
  return ATTRIBUTE_MAP->items[id]->name;
}

const char *encoding_name(int code) {
  switch (code) {
    case CHAR_ENC_ISO_8859_1: return "ISO-8859-1";
    case CHAR_ENC_UTF_8: return "UTF-8";
    default: return "Unknown character encoding";
  }
}

char *safe_strcat(char *buffer, size_t size, const char *text) {
  if (buffer == nullptr || text == nullptr) return buffer;
  // An unterminated buffer leaves no room: the overrun is reported.
  size_t length = strnlen(buffer, size);
  safe_snprintf(buffer + length, size - length, "%s", text);
  return buffer;
}

// ---------------------------------------------------------------------------
// String buffers.

size_t append_label_to_buffer(uint32_t id, STRING_BUFFER *buffer) {
  if (buffer == nullptr) {
    report_error("Unexpected NULL pointer in %s().", "append_label_to_buffer");
    return 0;
  }
  if (buffer->char_size != 1) {
    report_error("Appending a thin string to a fat string buffer");
    return buffer->length;
  }
  // The width of the text, and the room its conversion asks for (the
  // ISO-8859-1 conversion wants room for the UTF-8 length when the input
  // is UTF-8).
  size_t width = 0, room = 0;
  // Mirrors copy_symbol_name with epsilon_flag 1 and escape 0. A rule changed in only one of them
  // makes the length check below reject the text.
  auto measure = [&](uint32_t symbol) {
    const LABEL *label = find_label(symbol);
    if (epsilon_like_p(symbol) || symbol == OTHER) {
      width += 1;
      room += 1;
    } else if (symbol == BOUNDARY_SYMBOL) {
      width += 3;
      room += 3;
    } else if (label != nullptr) {
      size_t utf8 = utf8_fat_length(label->name) - 1;
      width += utf8_output() ? utf8 : fat_length(label->name);
      room += utf8;
    }
  };
  const LABEL *label = find_label(id);
  if (label != nullptr && label->arity > 1) {
    for_each_member(label, [&](uint32_t member, uint32_t position) {
      measure(member);
      if (position > 0) {
        width++;
        room++;
      }
    });
  } else {
    measure(id);
  }
  // One byte more for the terminator. The end pointer is taken only afterwards, as growing the
  // buffer may move its text.
  assure_buffer_space(buffer, room + 1);
  char *end = buffer->thin + buffer->length;
  int written = copy_label_name(id, BOTH_SIDES, end, buffer->capacity - buffer->length, 1, 0, 0);
  // Covers a copy that failed as well as a differing length. Putting the terminator back at the
  // old length drops whatever was copied, and the buffer keeps its former text.
  if (written < 0 || static_cast<size_t>(written) != width) {
    report_error("Measured display length and the actual length are different.");
    buffer->thin[buffer->length] = '\0';
    return buffer->length;
  }
  // Only the newly copied bytes are scanned, so line_count grows by the newlines in this label.
  for (int i = 0; i < written; i++) buffer->line_count += end[i] == '\n';
  buffer->length += static_cast<size_t>(written);
  buffer->thin[buffer->length] = '\0';
  return buffer->length;
}
