#include "core/page.h"

#include <climits>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"

namespace {

constexpr int32_t kScratchMargin = 72;
constexpr int32_t kScratchIndent = 0;

// The page that spill_page set, and where its complete lines go. A
// listing holds about this many bytes of text before they are written.
PAGE *spilled_page = nullptr;
FILE *spill_stream = nullptr;
constexpr size_t kSpillBytes = PAGE_SIZE_LIMIT;

// Writes the complete lines of the spilled page, keeping the line just
// begun: its separator and indentation stay, so that the text still ends
// as it did (a check for a final separator, the empty-line test of the
// wrap rule see the same bytes).
void spill_lines(PAGE *page, size_t kept) {
  const size_t written = page->length - kept;
  fwrite(page->text, 1, written, spill_stream);
  memmove(page->text, page->text + written, kept + 1);
  page->length = kept;
}

// Makes room for n more bytes and the terminator. Growth at least doubles
// the capacity, so that a long listing costs linear time.
inline void assure_page_space(PAGE *page, size_t n) {
  if (n < page->capacity - page->length) return;
  if (n > SIZE_MAX / 2 - page->length - 1) not_enough_memory("ASSURE_STRING_SPACE");
  const size_t needed = page->length + n + 1;
  size_t capacity = page->capacity * 2;
  if (capacity < needed) capacity = needed;
  page->text = static_cast<char *>(vantle_realloc(page->text, capacity, "ASSURE_STRING_SPACE"));
  page->capacity = capacity;
}

// Appends n bytes and terminates; the column is not touched.
inline void append_bytes(PAGE *page, const char *bytes, size_t n) {
  assure_page_space(page, n);
  char *out = page->text + page->length;
  // Listings append mostly short items: a plain loop beats a library call.
  if (n <= 16)
    for (size_t i = 0; i < n; i++) out[i] = bytes[i];
  else
    memcpy(out, bytes, n);
  page->length += n;
  page->text[page->length] = '\0';
}

inline void append_fill(PAGE *page, int byte, int32_t n) {
  if (n <= 0) return;
  assure_page_space(page, static_cast<size_t>(n));
  memset(page->text + page->length, byte, static_cast<size_t>(n));
  page->length += static_cast<size_t>(n);
  page->text[page->length] = '\0';
}

inline int32_t indent_of(const PAGE *page) { return page->indent > 0 ? page->indent : 0; }

// The current line holds nothing beyond its indentation.
inline bool line_empty_p(const PAGE *page) {
  const size_t indent = static_cast<size_t>(indent_of(page));
  return page->length <= indent || page->text[page->length - indent - 1] == '\n';
}

// The column moved by w; it stays within 32 bits on very long unwrapped
// lines.
inline void advance_column(PAGE *page, int64_t w) {
  if (w <= 0) return;
  const int64_t column = page->column + w;
  page->column = column > INT32_MAX ? INT32_MAX : static_cast<int32_t>(column);
}

inline bool fits_p(const PAGE *page, int64_t w) {
  return page->right_margin == NO_RIGHT_MARGIN || page->column + w < page->right_margin;
}

// The wrap rule for an item of width w.
void place_item(PAGE *page, int64_t w) {
  if (fits_p(page, w) || line_empty_p(page))
    advance_column(page, w);
  else
    new_page_line(page);
}

// Decimal digits of a number into the end of a small buffer; returns the
// first digit.
inline char *format_digits(uint64_t number, char *end) {
  char *p = end;
  do {
    *--p = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  return p;
}

inline char *format_hex(uint64_t number, char *end) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  char *p = end;
  do {
    *--p = kHexDigits[number & 0xF];
    number >>= 4;
  } while (number != 0);
  if (end - p < 2) *--p = '0';
  return p;
}

bool null_page_p(const PAGE *page, const char *name) {
  if (page != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", name);
  return true;
}

}  // namespace

PAGE *make_page(int32_t right_margin, int32_t indent) {
  if (right_margin != NO_RIGHT_MARGIN) {
    if (right_margin > PAGE_SIZE_LIMIT)
      report_error("make_page: right margin (%d) exceeds size of page (%d).", right_margin, PAGE_SIZE_LIMIT);
    if (indent >= right_margin)
      report_error("make_page: page indentation (%d) exceeds right margin (%d).", indent, right_margin);
  }
  auto *page = static_cast<PAGE *>(vantle_malloc(sizeof(PAGE), "MAKE_PAGE"));
  page->column = 0;
  page->length = 0;
  page->line_count = 0;
  page->indent = indent;
  page->right_margin = right_margin;
  page->capacity = PAGE_SIZE_LIMIT;
  page->text = static_cast<char *>(vantle_malloc(page->capacity, "MAKE_PAGE"));
  page->text[0] = '\0';
  page->line_sep = fsm_context.line_end != nullptr ? fsm_context.line_end : "\n";
  page->fill_char = ' ';
  return page;
}

void free_page(PAGE *page) {
  if (page == nullptr) return;
  if (page == spilled_page) spill_page(nullptr, nullptr);
  vantle_free(page->text);
  vantle_free(page);
}

PAGE *scratch_page(void) {
  if (fsm_context.page == nullptr) fsm_context.page = make_page(kScratchMargin, kScratchIndent);
  return fsm_context.page;
}

void print_page(FILE *stream, const PAGE *page) {
  if (null_page_p(page, "print_page()")) return;
  // The whole text, so that a zero byte inside it does not cut it short.
  fwrite(page->text, 1, page->length, stream != nullptr ? stream : stdout);
}

void spill_page(PAGE *page, FILE *stream) {
  spilled_page = stream != nullptr ? page : nullptr;
  spill_stream = spilled_page != nullptr ? stream : nullptr;
}

void reset_page(PAGE *page) {
  if (null_page_p(page, "reset_page()")) return;
  page->column = 0;
  page->length = 0;
  page->line_count = 0;
  page->text[0] = '\0';
}

void new_page_line(PAGE *page) {
  if (null_page_p(page, "new_page_line()")) return;
  const size_t separator = strlen(page->line_sep);
  append_bytes(page, page->line_sep, separator);
  page->line_count++;
  append_fill(page, page->fill_char, indent_of(page));
  page->column = indent_of(page);
  if (page == spilled_page && page->length >= kSpillBytes)
    spill_lines(page, separator + static_cast<size_t>(indent_of(page)));
}

void put_page_char(PAGE *page, int byte) {
  if (page == nullptr) return;
  assure_page_space(page, 1);
  page->text[page->length++] = static_cast<char>(byte);
  page->text[page->length] = '\0';
}

void pad_page(PAGE *page, int32_t n, int mode) {
  if (page == nullptr || n <= 0) return;
  if (mode == 1) place_item(page, n);
  append_fill(page, ' ', n);
}

void place_on_page(PAGE *page, int32_t width, int advance_after_break) {
  if (null_page_p(page, "place_on_page()")) return;
  if (fits_p(page, width) || line_empty_p(page)) {
    advance_column(page, width);
    return;
  }
  new_page_line(page);
  if (advance_after_break) advance_column(page, width);
}

void blank_to_page(PAGE *page) {
  if (null_page_p(page, "blank_to_page()")) return;
  if (fits_p(page, 1) || line_empty_p(page)) {
    advance_column(page, 1);
    append_fill(page, ' ', 1);
  } else {
    new_page_line(page);
  }
}

void indent_page(PAGE *page) {
  if (page == nullptr) return;
  append_fill(page, page->fill_char, indent_of(page));
}

void string_piece_to_page(PAGE *page, const char *start, const char *end) {
  if (page == nullptr || start == nullptr || end < start) return;
  const size_t n = static_cast<size_t>(end - start);
  place_item(page, static_cast<int64_t>(n));
  append_bytes(page, start, n);
}

void string_to_page(PAGE *page, const char *text, int mode) {
  if (null_page_p(page, "string_to_page()")) return;
  if (text == nullptr) return;
  const size_t n = strlen(text);
  if (mode != 1) {
    append_bytes(page, text, n);
    return;
  }
  if (fits_p(page, static_cast<int64_t>(n))) {
    advance_column(page, static_cast<int64_t>(n));
    append_bytes(page, text, n);
    return;
  }
  // Split after every blank; each piece carries its blank with it.
  const char *end = text + n;
  const char *start = text;
  while (start < end) {
    const char *blank = static_cast<const char *>(memchr(start, ' ', static_cast<size_t>(end - start)));
    const char *stop = blank != nullptr ? blank + 1 : end;
    string_piece_to_page(page, start, stop);
    start = stop;
  }
}

void digits_to_page(PAGE *page, uint64_t number) {
  if (page == nullptr) return;
  char digits[24];
  char *end = digits + sizeof digits;
  const char *first = format_digits(number, end);
  append_bytes(page, first, static_cast<size_t>(end - first));
}

void int_to_page(PAGE *page, int64_t number, int mode) {
  if (null_page_p(page, "int_to_page()")) return;
  char digits[24];
  char *end = digits + sizeof digits;
  // The magnitude in unsigned arithmetic: negating the most negative
  // number in signed arithmetic would overflow.
  const uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  char *first = format_digits(magnitude, end);
  if (number < 0) *--first = '-';
  const size_t n = static_cast<size_t>(end - first);
  if (mode == 1) place_item(page, static_cast<int64_t>(n));
  append_bytes(page, first, n);
}

void hex_to_page(PAGE *page, uint64_t number) {
  if (null_page_p(page, "hex_to_page()")) return;
  char digits[24];
  char *end = digits + sizeof digits;
  const char *first = format_hex(number, end);
  append_bytes(page, first, static_cast<size_t>(end - first));
}
