// Printing characters, labels, alphabets and network headers to pages.
//
// These printers write the pieces of a network listing into a PAGE
// (page.h): characters and strings in the output encoding, symbol and label
// names with the quoting of the regular-expression language, state names,
// alphabets in the display order of labels, defined lists, the "Labels:"
// and "Sigma:" blocks with their size line, the flag diacritics of a sigma
// described in words, the network's flags and arity, its name, memory sizes
// and elapsed times.
//
// Character and string printers never apply the wrap rule and never move
// the column; the others take a mode (1: wrap rule, 0: append as is) or
// apply the rule as documented. "UTF-8 in force" means that the input or
// the output encoding of the context is UTF-8. A printer that returns a
// page makes one (the context's default margin and indentation, owned by
// the caller) when it is given none. Printers of a network's labels make
// the network's label map current while they print and restore the
// previous map afterwards (a map that cannot be set is warned about and the
// Default map is used).
//
// Null pages and alphabets are reported as "Unexpected NULL pointer in
// %s." with the printer's name; running out of memory ends the process.
#ifndef VANTLE_CORE_PAGE_PRINT_H
#define VANTLE_CORE_PAGE_PRINT_H

#include <cstdint>

#include "core/alph.h"
#include "core/fat_string.h"
#include "core/network.h"
#include "core/page.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Characters and strings.
// Up to 255 the byte itself; above, "\u" and the code point in upper-case
// hex: 4 digits below 0x10000, 6 below 0x1000000, else 8 (so every form
// reads back as the same character).
VANTLE_API void fat_char_to_page(PAGE *page, FAT_CHAR code);
// Up to 127 the byte itself; above, its UTF-8 bytes.
VANTLE_API void fat_char_to_page_utf8(PAGE *page, FAT_CHAR code);
// Up to 127 the byte; above, fat_char_to_page_utf8 when UTF-8 is in force,
// else fat_char_to_page.
VANTLE_API void fat_char_to_page_any(PAGE *page, FAT_CHAR code);
// The escaped forms of fat_char_esc_out and fat_char_esc_out_utf8
// (output_buffer.h), written to the page.
VANTLE_API void fat_char_esc_to_page(FAT_CHAR code, PAGE *page);
VANTLE_API void fat_char_esc_to_page_utf8(FAT_CHAR code, PAGE *page);
// Regular-expression quoting: 7 to 13 as "\a" ... "\r" between double
// quotes; a blank, '%', '0', '?' and 160 between double quotes; '"' as %";
// any other control character below 32 as "\x" and its hex digits between
// double quotes; every other character by the escaping printer of the
// output family (the UTF-8 one when UTF-8 is in force).
VANTLE_API void fat_char_quoted_to_page(PAGE *page, FAT_CHAR code);
// Every character by fat_char_to_page_utf8 when UTF-8 is in force, else by
// fat_char_to_page.
VANTLE_API void fat_string_to_page(PAGE *page, const FAT_CHAR *fat);
// Every character by fat_char_quoted_to_page.
VANTLE_API void fat_string_to_page_esc(PAGE *page, const FAT_CHAR *fat);

// Symbols, labels and state names (current label map).
// EPSILON as "0", OTHER as "?", the boundary symbol as ".#."; any other
// name by fat_string_to_page_esc in mode 1, fat_string_to_page in mode 0.
// The column is not moved; ids outside the map print nothing.
VANTLE_API void symbol_to_page(PAGE *page, uint32_t id, int mode);
// upper:lower by symbol_to_page. With PAIR_SIGMA an OTHER side is left
// blank: " :b", "a: ".
VANTLE_API void tuple_to_page(PAGE *page, uint32_t upper, uint32_t lower, int mode);
// In wrap mode 1 places the label's display width (label_width, detailed)
// by the wrap rule, the column advancing by it after a new line too; then
// the label by symbol_to_page or tuple_to_page in mode.
VANTLE_API void label_to_page(PAGE *page, int mode, uint32_t id, int wrap_mode);
// "f" when final, "s" and the number; in mode 1 the width of "s" and the
// number (not the "f") is placed by the wrap rule first.
VANTLE_API void state_name_to_page(PAGE *page, int64_t number, int final, int mode);
// The display width of the widest label of the alphabet (0 for none).
VANTLE_API int alph_width(const ALPH *alph);

// Alphabets and lists.
// The labels in the alphabet's order (label form: as listed; binary form:
// ascending ids), each by label_to_page in mode 1 and wrap mode 1,
// separated by blank_to_page.
VANTLE_API void alph_to_page(const ALPH *alph, PAGE *page);
// alph_to_page of a copy sorted in the display order of labels; returns
// the number of labels printed (0 after a null report).
VANTLE_API int alphabet_to_page(const ALPH *alph, PAGE *page);
// "Size:", a blank, the size, then "." under the Default map, else
// ", Label Map:", a blank and the current map's name; then a new line.
VANTLE_API void alph_size_to_page(PAGE *page, int64_t size);
// The list of the symbol named by text (input encoding): its name, ":\t",
// and its members by alphabet_to_page with the column and indentation at
// the tab stop after "name:"; the indentation is restored and the line
// ended. 0, or 1 after the error "The symbol '%s' is not defined as a
// list." (or a null report).
VANTLE_API int list_to_page(const char *symbol, PAGE *page);
// The same for a symbol id of the current map.
VANTLE_API int list_id_to_page(uint32_t id, PAGE *page);
// "Labels: ", the label alphabet (continuation lines indented by 8), a new
// line and the size line.
VANTLE_API PAGE *labels_to_page(NETWORK *net, PAGE *page);
// "Sigma: ", the sigma (made when missing; continuation lines indented by
// 7), a new line and the size line; with verbose ON then the flag
// diacritics and, when there are any, "N flag diacritic" or "N flag
// diacritics" on a line.
VANTLE_API PAGE *sigma_to_page(NETWORK *net, PAGE *page);
// One line per flag-diacritic symbol of the sigma, described in words by
// print_flag_diacritic; returns their number.
VANTLE_API int flag_diacritics_to_page(NETWORK *net, PAGE *page);

// Network headers.
// Decrements *counter; the last name (counter now 0 or less) is placed by
// string_to_page in mode 1, any other is placed with its comma and
// followed by blank_to_page.
VANTLE_API void flag_name_to_page(int *counter, const char *name, PAGE *page);
// "Flags: " and the names of the set flags in the order of the flag line
// (print_net_flags) followed by "upper_side_bounded", "lower_side_bounded",
// "upper_side_unbounded" (when the upper side was checked and is not
// bounded) and "lower_side_unbounded" (likewise); the indentation becomes
// 0, a new line, "Arity:", a blank, the arity and a new line.
VANTLE_API PAGE *net_flags_to_page(PAGE *page, NETWORK *net);
// "Name: ", the NETWORKNAME property and a new line, when that property is
// a string; else nothing.
VANTLE_API PAGE *net_name_to_page(NETWORK *net, PAGE *page);
// The size as "%.1f Gb" (from 1000000001), "%.1f Mb" (from 1000001),
// "%.1f Kb" (from 1001) or "%lld bytes", in mode 1.
VANTLE_API void byte_size_to_page(PAGE *page, int64_t size);
// end - start seconds: "M min " when there is a whole minute, then "S sec"
// and a new line.
VANTLE_API PAGE *time_to_page(PAGE *page, int64_t end, int64_t start);

VANTLE_END_DECLS

#endif
