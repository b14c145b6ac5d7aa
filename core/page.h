// Pages: growing texts with a right margin and an indentation, into which
// the listing printers append items before the whole text is written to a
// stream in one piece, or, for a page that spills (spill_page), a page's
// worth at a time as its lines are completed.
//
// Printers that take a mode apply the wrap rule in mode 1 and append as
// they are in mode 0 (the column is then left alone). The wrap rule for an
// item of width w: the item stays on the current line when the right margin
// is -1 (no wrapping), when column + w < right margin, or when the current
// line is empty (it holds nothing beyond its indentation); the column then
// advances by w. Otherwise new_page_line runs first and the item goes on the
// new line, whose column is the indentation (w is not added). So an item
// wider than the margin still goes on an empty line, and nothing ever loops.
//
// Invariant: length + 1 <= capacity and text[length] is zero after every
// operation. The text grows geometrically (at least doubling), so appending
// n bytes costs O(n) in all. A null page is reported through report_error
// and the operation does nothing; allocation failure ends the process
// through not_enough_memory. Widths are byte counts.
#ifndef VANTLE_CORE_PAGE_H
#define VANTLE_CORE_PAGE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/vantle_api.h"

// The widest right margin a page is meant for, and its first capacity.
constexpr int32_t PAGE_SIZE_LIMIT = 1920;
// A right margin that turns wrapping off.
constexpr int32_t NO_RIGHT_MARGIN = -1;

struct PAGE {
  int32_t column;        // display column of the current line
  size_t length;         // bytes of text in use
  size_t line_count;     // line separators appended by new_page_line
  int32_t indent;        // fill characters that begin every new line
  int32_t right_margin;  // column items must stay below; -1: no wrapping
  size_t capacity;       // bytes allocated for text
  char *text;            // the bytes, always zero-terminated
  const char *line_sep;  // appended at each new line: the context's line end
  char fill_char;        // byte used for indentation: a blank
};

VANTLE_BEGIN_DECLS

// A new empty page of capacity PAGE_SIZE_LIMIT, owned by the caller
// (free_page). When the margin is not -1, a margin above PAGE_SIZE_LIMIT
// and an indentation not below the margin are reported as errors; the page
// is made anyway.
VANTLE_API PAGE *make_page(int32_t right_margin, int32_t indent);
// Releases the page and its text; nothing for null.
VANTLE_API void free_page(PAGE *page);

// The context's scratch page (margin 72, indentation 0), made on first use.
// It belongs to the context; callers borrow it and never free it.
VANTLE_API PAGE *scratch_page(void);

// Writes the text to the stream (standard output when null).
VANTLE_API void print_page(FILE *stream, const PAGE *page);
// Makes page the one page that spills to stream (null page or stream:
// none spills). While it does, each new_page_line that leaves
// PAGE_SIZE_LIMIT bytes or more of text writes the completed lines to the
// stream and keeps only the line separator and indentation just appended;
// the column and the line count are not touched. What was written and the
// text that remains (which print_page then writes) are byte for byte the
// text the page would have held, and the text stays about one page long
// however long the listing. Write errors stay on the stream's error
// indicator for its owner to check.
VANTLE_API void spill_page(PAGE *page, FILE *stream);
// Column, length and line count 0, the text empty.
VANTLE_API void reset_page(PAGE *page);
// Appends the line separator and the indentation, counts the line and sets
// the column to the indentation. Never wraps.
VANTLE_API void new_page_line(PAGE *page);
// Appends one byte; the column is not moved.
VANTLE_API void put_page_char(PAGE *page, int byte);
// Appends n blanks (nothing when n <= 0), placed by the wrap rule in mode 1.
VANTLE_API void pad_page(PAGE *page, int32_t n, int mode);
// Places an item of width w by the wrap rule without appending anything:
// the column advances, or a new line begins. With advance_after_break the
// column also advances by w after that new line (for an item that the
// caller then writes in mode 0).
VANTLE_API void place_on_page(PAGE *page, int32_t width, int advance_after_break);
// A blank placed by the wrap rule: appended when it fits or the line is
// empty (the column advances by one), else a new line instead of it.
VANTLE_API void blank_to_page(PAGE *page);
// Appends the indentation's fill characters; the column is not moved.
VANTLE_API void indent_page(PAGE *page);
// Places the bytes [start, end) by the wrap rule and appends them.
VANTLE_API void string_piece_to_page(PAGE *page, const char *start, const char *end);
// Appends a text. In mode 1 a text that does not fit before the margin is
// split after each blank (the blank stays with the piece before it) and
// every piece is placed by the wrap rule. A null text appends nothing.
VANTLE_API void string_to_page(PAGE *page, const char *text, int mode);
// The decimal digits of a number (at least one); the column is not moved.
VANTLE_API void digits_to_page(PAGE *page, uint64_t number);
// A signed decimal number, placed with the width of its digits and sign.
// Every 64-bit value, the most negative included, prints correctly.
VANTLE_API void int_to_page(PAGE *page, int64_t number, int mode);
// Upper-case hexadecimal without leading zeros but with at least two
// digits; never wraps, the column is not moved.
VANTLE_API void hex_to_page(PAGE *page, uint64_t number);

VANTLE_END_DECLS

#endif
