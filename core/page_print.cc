/*
 * Turns characters, symbols, labels, alphabets and network header fields into text appended to a
 * PAGE. A network printer opens a label-map scope, an alphabet printer walks the ids, and each id
 * is looked up in LABEL_MAP and written down to single bytes. The byte and symbol writers leave
 * the column alone, so a label's width is placed on the page before its text follows. Within a
 * string an EscapeRun is carried from character to character, so that a plain character is not
 * read as part of the numeric escape before it. Printers that return a PAGE make one when given
 * null, so callers must keep the returned pointer.
 */
#include "core/page_print.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/char_class.h"
#include "core/char_print.h"
#include "core/context.h"
#include "core/internal/escape_run.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/label_names.h"
#include "core/props.h"
#include "core/string_buffer.h"
#include "core/internal/byte_size.h"
#include "core/internal/label_map_scope.h"
#include "core/internal/net_flag_names.h"
#include "core/support.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// The characters below 256 that regular-expression quoting treats apart.
constexpr char kQuotedSpecials[] = " \"0\n?%\t\a\t\r\v\b\f";
// Indentation of the continuation lines of the two label blocks.
constexpr int32_t kLabelsIndent = 8;  // strlen("Labels: ")
constexpr int32_t kSigmaIndent = 7;   // strlen("Sigma: ")
// Capacity of the buffer that describes one flag diacritic.
constexpr size_t kFlagTextCapacity = 80;

// UTF-8 on either side is enough: ISO input with UTF-8 output also selects the UTF-8 forms.
// output_name differs, as it looks at the output encoding alone.
inline bool utf8_in_force() {
  return fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8;
}

// Returns true after reporting, so callers can chain several checks with || and leave at the first
// null argument.
bool null_p(const void *pointer, const char *name) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", name);
  return true;
}

inline void bytes_to_page(PAGE *page, const char *bytes, size_t n) {
  for (size_t i = 0; i < n; i++) put_page_char(page, static_cast<unsigned char>(bytes[i]));
}

// Null when no map is in force, when the id is past the end, or when the slot itself is null. An
// id means something only relative to the LABEL_MAP current at the call, so callers test the
// result.
inline const LABEL *label_at(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  return map != nullptr && id < map->count ? map->items[id] : nullptr;
}

// A page of the context's defaults when the caller gives none.
PAGE *page_or_new(PAGE *page) {
  // A page made here passes to whoever receives the printer's return value, to be released with
  // free_page.
  if (page != nullptr) return page;
  return make_page(fsm_context.default_right_margin, fsm_context.default_indent);
}

// The name of a symbol in the output encoding (vantle_free).
char *output_name(const FAT_CHAR *name) {
  static const FAT_CHAR kEmpty[1] = {0};
  if (name == nullptr) name = kEmpty;
  return fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(name, nullptr) : fat_to_thin(name, nullptr);
}

// The width starts at 2 for a negative number, sign and first digit, and grows by one per further
// digit: -120 goes 120, 12, 1 and gives 4. Negating in unsigned arithmetic keeps the most negative
// value from overflowing.
int decimal_width(int64_t number) {
  int width = number < 0 ? 2 : 1;
  uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  while (magnitude >= 10) {
    magnitude /= 10;
    width++;
  }
  return width;
}

}  // namespace

// ---------------------------------------------------------------------------
// Characters and strings.

namespace {

using vantle::EscapeRun;
using vantle::mark_numeric;
using vantle::runs_on;

// "\x" and two upper-case hex digits.
void x_escape_to_page(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  // Only the low eight bits are written, so a code above 0xFF would lose its upper part. The run
  // is null when a single character is printed outside a string.
  mark_numeric(run);
  put_page_char(page, '\\');
  put_page_char(page, 'x');
  put_page_char(page, kHexDigits[(code >> 4) & 0xF]);
  put_page_char(page, kHexDigits[code & 0xF]);
}

// "\u" and the code in upper-case hex: 4 digits below 0x10000, 6 below
// 0x1000000, else 8.
void u_escape_to_page(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  mark_numeric(run);
  put_page_char(page, '\\');
  put_page_char(page, 'u');
  const int digits = code < 0x10000 ? 4 : code < 0x1000000 ? 6 : 8;
  for (int i = digits - 1; i >= 0; i--) put_page_char(page, kHexDigits[(code >> (4 * i)) & 0xF]);
}

// A byte as itself, unless it would run on from an escape.
inline void raw_byte_to_page(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  // The replacement escape marks the run again through x_escape_to_page, so the character after it
  // is checked in turn.
  if (runs_on(run, code))
    x_escape_to_page(page, code, run);
  else
    put_page_char(page, static_cast<int>(code));
}

void char_to_page_iso(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  if (code <= 0xFF)
    raw_byte_to_page(page, code, run);
  else
    u_escape_to_page(page, code, run);
}

void char_to_page_utf8(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  // Only ASCII needs the run-on check: the bytes of a longer UTF-8 sequence are all 0x80 or above
  // and cannot be taken for hex digits.
  if (code <= 0x7F) {
    raw_byte_to_page(page, code, run);
    return;
  }
  unsigned char bytes[8];
  utf8_encode_char(code, bytes, nullptr);
  bytes_to_page(page, reinterpret_cast<const char *>(bytes), static_cast<size_t>(utf8_char_length(code)));
}

// The Windows-1252 byte of a code point above 255, or 0 when it has none.
int cp1252_byte(FAT_CHAR code) {
  // Searches the mapping backwards over 0x80 to 0x9F, the range where Windows-1252 departs from
  // ISO-8859-1. For 0x20AC the first byte tried, 0x80, matches. Since the search starts at 0x80, 0
  // is free to mean that no byte was found.
  for (FAT_CHAR byte = 0x80; byte <= 0x9F; byte++)
    if (byte != code && cp1252_to_unicode(byte) == code) return static_cast<int>(byte);
  return 0;
}

// The forms of fat_char_esc_out (ISO-8859-1 output).
void esc_to_page_iso(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  if (code > 0xFF) {
    // A code point that Windows-1252 has no byte for is escaped: the escape
    // reads back, a substitute character would not.
    const int byte = utf8_in_force() || !fsm_settings.recode_cp1252 || cp1252_undefined_p(code)
                         ? 0
                         : cp1252_byte(code);
    // A recoded byte is at least 0x80, so it can follow a numeric escape without a run check.
    if (byte != 0)
      put_page_char(page, byte);
    else
      u_escape_to_page(page, code, run);
    return;
  }
  if (printable_char_p(code))
    raw_byte_to_page(page, code, run);
  else
    x_escape_to_page(page, code, run);
}

// The forms of fat_char_esc_out_utf8 (UTF-8 output).
void esc_to_page_utf8(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  // Codes 7 to 13 are not escaped here and go out as raw control bytes. quoted_to_page handles
  // them itself before it would get here.
  if (code <= 6 || (code >= 14 && code <= 31) || code == 127 || cp1252_undefined_p(code))
    x_escape_to_page(page, code, run);
  else if (code > 0x10FFFF)  // no UTF-8 form reads back
    u_escape_to_page(page, code, run);
  else
    char_to_page_utf8(page, code, run);
}

void quoted_to_page(PAGE *page, FAT_CHAR code, EscapeRun *run) {
  // The range test must come before strchr, which converts its argument to char: 0x125 would be
  // cut to 0x25 and match '%'. Code 0 would match the string's terminator, but it is already
  // caught by the test below 32.
  const bool quoted =
      code <= 0xFF && (code == 160 || code < 32 || strchr(kQuotedSpecials, static_cast<int>(code)) != nullptr);
  if (!quoted) {
    if (utf8_in_force())
      esc_to_page_utf8(page, code, run);
    else
      esc_to_page_iso(page, code, run);
    return;
  }
  // Every quoted form begins with '"' or '%', which end a numeric escape.
  static constexpr char kControlLetters[] = "abtnvfr";  // 7 to 13
  if (code >= 7 && code <= 13) {
    // Code 10 picks index 3, the letter n, and yields the four bytes "\n" with both quotes. The
    // array has no terminator, so its size is the exact byte count.
    const char form[] = {'"', '\\', kControlLetters[code - 7], '"'};
    bytes_to_page(page, form, sizeof form);
  } else if (code == ' ' || code == '%' || code == '0' || code == '?' || code == 160) {
    put_page_char(page, '"');
    // Code 160 depends on the encoding: two bytes in UTF-8, one otherwise. The other characters of
    // this branch are ASCII.
    fat_char_to_page_any(page, code);
    put_page_char(page, '"');
  } else if (code == '"') {
    // A double quote cannot stand between double quotes, so it takes the % form.
    put_page_char(page, '%');
    put_page_char(page, '"');
  } else {
    // Left over are the codes below 7 and from 14 to 31. hex_to_page pads to two digits, so code 1
    // becomes "\x01", and the closing quote ends the escape.
    bytes_to_page(page, "\"\\x", 3);
    hex_to_page(page, code);
    put_page_char(page, '"');
  }
}

}  // namespace

void fat_char_to_page(PAGE *page, FAT_CHAR code) {
  if (page != nullptr) char_to_page_iso(page, code, nullptr);
}

void fat_char_to_page_utf8(PAGE *page, FAT_CHAR code) {
  if (page != nullptr) char_to_page_utf8(page, code, nullptr);
}

// ASCII is the same byte in both encodings, so the setting matters only above 0x7F. No run is
// passed, which suits quoted_to_page, where the character stands right after an opening quote.
void fat_char_to_page_any(PAGE *page, FAT_CHAR code) {
  if (code <= 0x7F)
    put_page_char(page, static_cast<int>(code));
  else if (utf8_in_force())
    fat_char_to_page_utf8(page, code);
  else
    fat_char_to_page(page, code);
}

void fat_char_esc_to_page(FAT_CHAR code, PAGE *page) {
  if (page != nullptr) esc_to_page_iso(page, code, nullptr);
}

void fat_char_esc_to_page_utf8(FAT_CHAR code, PAGE *page) {
  if (page != nullptr) esc_to_page_utf8(page, code, nullptr);
}

void fat_char_quoted_to_page(PAGE *page, FAT_CHAR code) {
  if (page != nullptr) quoted_to_page(page, code, nullptr);
}

// A null page is reported, but a null string silently prints nothing. The text is unquoted and the
// column does not move.
void fat_string_to_page(PAGE *page, const FAT_CHAR *fat) {
  if (null_p(page, "fat_string_to_page()") || fat == nullptr) return;
  const bool utf8 = utf8_in_force();
  EscapeRun run;
  for (; *fat != 0; fat++) {
    run.next();
    if (utf8)
      char_to_page_utf8(page, *fat, &run);
    else
      char_to_page_iso(page, *fat, &run);
  }
}

void fat_string_to_page_esc(PAGE *page, const FAT_CHAR *fat) {
  if (null_p(page, "fat_string_to_page_esc()") || fat == nullptr) return;
  EscapeRun run;
  for (; *fat != 0; fat++) {
    // As in fat_string_to_page, the run steps first. The encoding is chosen per character inside
    // quoted_to_page.
    run.next();
    quoted_to_page(page, *fat, &run);
  }
}

// ---------------------------------------------------------------------------
// Symbols, labels and state names.

void symbol_to_page(PAGE *page, uint32_t id, int mode) {
  if (page == nullptr) return;
  // The reserved ids are settled before the map lookup, so they print even when no map is in
  // force. In mode 1 the literal symbols 0 and ? come out in double quotes, which keeps them apart
  // from the bare 0 of EPSILON and the bare ? of OTHER.
  if (id == EPSILON) {
    put_page_char(page, '0');
    return;
  }
  if (id == OTHER) {
    put_page_char(page, '?');
    return;
  }
  if (id == BOUNDARY_SYMBOL) {
    string_to_page(page, ".#.", 0);
    return;
  }
  const LABEL *label = label_at(id);
  // An id without a label, or one that names a tuple, prints nothing. Tuples go through
  // label_to_page.
  if (label == nullptr || label->arity != 1) return;
  if (mode == 1)
    fat_string_to_page_esc(page, label->name);
  else
    fat_string_to_page(page, label->name);
}

void tuple_to_page(PAGE *page, uint32_t upper, uint32_t lower, int mode) {
  if (page == nullptr) return;
  if (PAIR_SIGMA) {
    // In a pair alphabet OTHER stands for the side's unknown symbols, not
    // for the symbol "?": it is left blank.
    if (upper == OTHER)
      put_page_char(page, ' ');
    else
      symbol_to_page(page, upper, mode);
    put_page_char(page, ':');
    if (lower == OTHER)
      put_page_char(page, ' ');
    else
      symbol_to_page(page, lower, mode);
    return;
  }
  symbol_to_page(page, upper, mode);
  put_page_char(page, ':');
  symbol_to_page(page, lower, mode);
}

void label_to_page(PAGE *page, int mode, uint32_t id, int wrap_mode) {
  const LABEL *label = label_at(id);
  if (page == nullptr || label == nullptr) return;
  // The whole label is placed at once, so it is never broken in the middle. The column advances
  // after a line break too, because the symbol writers below do not move it.
  if (wrap_mode == 1) place_on_page(page, label_width(label, mode, 1), 1);
  if (label->arity == 1) {
    symbol_to_page(page, id, mode);
  } else if (label->arity == 2) {
    // Pairs take their own route because tuple_to_page leaves OTHER blank in a pair alphabet. In
    // the longer tuples below OTHER prints as ?.
    tuple_to_page(page, label->tuple->ids[0], label->tuple->ids[1], mode);
  } else {
    for (uint32_t i = 0; i < label->arity; i++) {
      if (i > 0) put_page_char(page, ':');
      symbol_to_page(page, label->tuple->ids[i], mode);
    }
  }
}

void state_name_to_page(PAGE *page, int64_t number, int final, int mode) {
  if (page == nullptr) return;
  if (mode == 1) place_on_page(page, 1 + decimal_width(number), 0);
  if (final) put_page_char(page, 'f');
  put_page_char(page, 's');
  // Mode 0, since the name was already placed above; a final state 12 reads fs12.
  int_to_page(page, number, 0);
}

// Widths are measured in mode 1, the quoted form that alph_to_page prints. A null or empty
// alphabet gives 0.
int alph_width(const ALPH *alph) {
  if (alph == nullptr) return 0;
  int widest = 0;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, alph);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    const int width = label_width(label_at(id), 1, 1);
    if (width > widest) widest = width;
  }
  return widest;
}

// ---------------------------------------------------------------------------
// Alphabets and lists.

void alph_to_page(const ALPH *alph, PAGE *page) {
  if (null_p(alph, "alph_to_page()") || null_p(page, "alph_to_page()")) return;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, alph);
  bool first = true;
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    // The separator comes before a label, never after the last one. When the blank does not fit,
    // it turns into a new line, and the label then stays there because the line is empty.
    if (!first) blank_to_page(page);
    label_to_page(page, 1, id, 1);
    first = false;
  }
}

int alphabet_to_page(const ALPH *alph, PAGE *page) {
  if (null_p(alph, "alphabet_to_page()") || null_p(page, "alphabet_to_page()")) return 0;
  // The labels of the current map, sorted in the display order.
  vantle::PodArray<uint32_t> ids("ALPHABET_TO_PAGE");
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, alph);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;)
    if (label_at(id) != nullptr) ids.push(id);
  // Sorting works on a copy, so the caller's alphabet keeps its order. An empty array is kept away
  // from qsort and memcpy, as its data pointer need not be valid.
  if (!ids.empty()) qsort(ids.data(), ids.size(), sizeof(uint32_t), label_id_cmp);
  ALPH *sorted = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(ids.size()));
  if (!ids.empty()) memcpy(sorted->items, ids.data(), ids.size() * sizeof(uint32_t));
  alph_to_page(sorted, page);
  free_alph(sorted);
  // Counts the labels found in the current map, which can be fewer than the ids in the alphabet.
  return static_cast<int>(ids.size());
}

void alph_size_to_page(PAGE *page, int64_t size) {
  if (page == nullptr) return;
  string_to_page(page, "Size:", 1);
  blank_to_page(page);
  int_to_page(page, size, 1);
  if (LABEL_MAP == DEFAULT_MAP || LABEL_MAP == nullptr) {
    // Mode 0 keeps the period on the same line as the number: "Size: 5." With another map the line
    // reads "Size: 5, Label Map: " and the map's name.
    string_to_page(page, ".", 0);
  } else {
    string_to_page(page, ", Label Map:", 1);
    blank_to_page(page);
    string_to_page(page, LABEL_MAP->name, 1);
  }
  new_page_line(page);
}

int list_id_to_page(uint32_t id, PAGE *page) {
  if (null_p(page, "list_to_page()")) return 1;
  const LABEL *label = label_at(id);
  if (label == nullptr || label->arity != 1 || label->type != LABEL_LIST || label->list == nullptr) {
    // The message shows an empty name when the id has no label or names a tuple. The converted
    // name is owned here and freed after the report.
    char *name = output_name(label != nullptr && label->arity == 1 ? label->name : nullptr);
    report_error("The symbol '%s' is not defined as a list.", name);
    vantle_free(name);
    return 1;
  }
  fat_string_to_page(page, label->name);
  string_to_page(page, ":\t", 0);
  // The tab stop after "name:".
  const int64_t after_colon = static_cast<int64_t>(label_width(label, 0, 1)) + page->column + 1;
  // The name and the tab were appended without moving the column, so the stop is worked out by
  // hand. From column 0, a name 5 wide ends after its colon at 6 and the stop is 8; a name 7 wide
  // ends at 8 and the stop is 16, as a tab always moves on.
  const auto stop = static_cast<int32_t>((after_colon / 8 + 1) * 8);
  const int32_t indent = page->indent;
  // Continuation lines of the list start under its first label. The old indentation must be back
  // before the closing new_page_line, or the next line would start at the tab stop.
  page->indent = stop;
  page->column = stop;
  alphabet_to_page(label->list, page);
  page->indent = indent;
  new_page_line(page);
  return 0;
}

int list_to_page(const char *symbol, PAGE *page) {
  if (null_p(page, "list_to_page()") || null_p(symbol, "list_to_page()")) return 1;
  uint32_t id;
  if (intern_thin_symbol(&id, symbol) != 0) return 1;
  return list_id_to_page(id, page);
}

namespace {

// "Labels: " or "Sigma: ", the alphabet with continuation lines indented
// under its first label, a new line and the size line.
void label_block_to_page(PAGE *page, const char *title, int32_t indent, const ALPH *alph) {
  string_to_page(page, title, 1);
  const int32_t old_indent = page->indent;
  // The title's width is added to the page's own indentation, so the block nests. It is undone
  // before the new line so that the size line starts at the old position. A null alphabet prints
  // no labels and gives size 0.
  page->indent = old_indent + indent;
  const int size = alph != nullptr ? alphabet_to_page(alph, page) : 0;
  page->indent = old_indent;
  new_page_line(page);
  alph_size_to_page(page, size);
}

}  // namespace

PAGE *labels_to_page(NETWORK *net, PAGE *page) {
  if (null_p(net, "labels_to_page()")) return page;
  page = page_or_new(page);
  // The scope must be open before any id is looked up, and it lasts until the return.
  vantle::LabelMapScope scope(net);
  label_block_to_page(page, "Labels: ", kLabelsIndent, net->labels);
  return page;
}

PAGE *sigma_to_page(NETWORK *net, PAGE *page) {
  if (null_p(net, "sigma_to_page()")) return page;
  page = page_or_new(page);
  vantle::LabelMapScope scope(net);
  label_block_to_page(page, "Sigma: ", kSigmaIndent, sigma(net));
  if (fsm_settings.verbose) {
    // The flags follow the size line, one to a line. flag_diacritics_to_page opens a scope of its
    // own because it can also be called alone.
    const int count = flag_diacritics_to_page(net, page);
    if (count > 0) {
      int_to_page(page, count, 0);
      string_to_page(page, " flag diacritic", 0);
      if (count > 1) string_to_page(page, "s", 0);
      new_page_line(page);
    }
  }
  return page;
}

int flag_diacritics_to_page(NETWORK *net, PAGE *page) {
  if (null_p(net, "flag_diacritics_to_page()") || null_p(page, "flag_diacritics_to_page()")) return 0;
  vantle::LabelMapScope scope(net);
  const ALPH *alph = sigma(net);
  if (alph == nullptr) return 0;
  STRING_BUFFER *text = make_string_buffer(kFlagTextCapacity);
  int count = 0;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, alph);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    const LABEL *label = label_at(id);
    if (label == nullptr || label->arity != 1 || label->flag == nullptr) continue;
    // One buffer serves all the labels, so it is reset before each description.
    initialize_string_buffer(text);
    print_flag_diacritic(id, text);
    string_to_page(page, text->thin, 1);
    new_page_line(page);
    count++;
  }
  free_string_buffer(text);
  return count;
}

// ---------------------------------------------------------------------------
// Network headers.

void flag_name_to_page(int *counter, const char *name, PAGE *page) {
  if (counter == nullptr || name == nullptr || page == nullptr) return;
  *counter -= 1;
  // The counter holds the names still to print, this one included. Starting from 3, the first two
  // calls leave 2 and 1 and add a comma; the third leaves 0 and ends the list without one.
  if (*counter <= 0) {
    string_to_page(page, name, 1);
    return;
  }
  // The extra 1 reserves room for the comma, which therefore stays on the name's line. The name is
  // then appended in mode 0 because it has been placed already.
  place_on_page(page, static_cast<int32_t>(strlen(name)) + 1, 1);
  string_to_page(page, name, 0);
  put_page_char(page, ',');
  blank_to_page(page);
}

PAGE *net_flags_to_page(PAGE *page, NETWORK *net) {
  if (null_p(net, "net_flags_to_page()")) return page;
  page = page_or_new(page);
  string_to_page(page, "Flags: ", 1);
  int count = 0;
  // A first pass counts the set flags so that flag_name_to_page can tell which is last. Both
  // passes must use the same test, or the commas come out wrong.
  for (const vantle::NetFlagName &flag : vantle::kNetFlagNames)
    if (vantle::net_flag_name_set_p(flag, net)) count++;
  for (const vantle::NetFlagName &flag : vantle::kNetFlagNames)
    if (vantle::net_flag_name_set_p(flag, net)) flag_name_to_page(&count, flag.name, page);
  // The indentation stays 0 after the return, so later lines on this page also start at the left
  // edge.
  page->indent = 0;
  new_page_line(page);
  string_to_page(page, "Arity:", 1);
  blank_to_page(page);
  int_to_page(page, net->arity, 1);
  new_page_line(page);
  return page;
}

PAGE *net_name_to_page(NETWORK *net, PAGE *page) {
  if (null_p(net, "net_name_to_page()")) return page;
  const OBJECT *name = get_prop_value(net, NETWORKNAME);
  // Without a string name the page comes back untouched, and null stays null; a page is made only
  // when there is something to print.
  if (name == nullptr || name->type != OBJECT_STRING) return page;
  page = page_or_new(page);
  string_to_page(page, "Name: ", 0);
  fat_string_to_page(page, name->value.string);
  new_page_line(page);
  return page;
}

void byte_size_to_page(PAGE *page, int64_t size) {
  if (page == nullptr) return;
  char text[vantle::kByteSizeText];
  string_to_page(page, vantle::format_byte_size(text, size), 1);
}

PAGE *time_to_page(PAGE *page, int64_t end, int64_t start) {
  page = page_or_new(page);
  const int64_t seconds = end - start;
  // Minutes are left out when there are none: 125 seconds print as "2 min 5 sec", 45 as "45 sec".
  if (seconds / 60 > 0) {
    int_to_page(page, seconds / 60, 1);
    string_to_page(page, " min", 1);
    blank_to_page(page);
  }
  int_to_page(page, seconds % 60, 1);
  string_to_page(page, " sec", 1);
  new_page_line(page);
  return page;
}
