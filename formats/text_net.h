// Word lists and spaced text: two line-oriented text forms of networks.
//
//   word list    one word a line, every character of the line one symbol;
//                it holds automata whose symbols are single characters.
//   spaced text  one path on one line (an automaton, or a transducer path
//                whose labels are all identities) or two lines (upper and
//                lower side), symbols separated by blanks, paths separated
//                by an empty line; multi-character symbols and pairs are
//                allowed. "0" is EPSILON, "?" is OTHER, and '%' makes the
//                next character literal ("%0", "%?", "%%", "% ", "%!",
//                "%#").
//
// The writers walk every path of a loop-free network depth first, in
// arc-list order (a word before its extensions), and hand each finished
// line to a line writer; a path of any length is written whole. The
// writer keeps its state (destination, arc stack, line) for one call and is
// not re-entrant. Running out of memory ends the process ("NETWORK_TO_TEXT").
#ifndef VANTLE_FORMATS_TEXT_NET_H
#define VANTLE_FORMATS_TEXT_NET_H

#include <cstddef>
#include <cstdio>

#include "core/network.h"
#include "core/page.h"
#include "core/vantle_api.h"

// Prints the path on the writer's arc stack; utf8 selects UTF-8 output of
// the characters above 127 (else their low byte).
typedef void (*TEXT_PATH_PRINTER)(int utf8);
// Takes one finished line (without its line end) and the destination.
typedef void (*TEXT_LINE_WRITER)(const char *line, size_t length, void *destination);

VANTLE_BEGIN_DECLS

// Writes every path of net to destination through the path printer
// (print_fsm_path or print_spaced_path) and the line writer. The network
// is indexed first (index_net); one with a loop draws the warning
// "Aborting. Network is circular." and nothing is written (-1). A
// vectorized, compacted or virtual network is refused with the error
// "network_to_text: Cannot write a vectorized, compacted or virtual net."
// (-1). Otherwise, unless destination is standard output while the
// program runs interactively, the first line is "# -*- coding: %s -*-"
// with "utf-8" (output encoding UTF-8) or "iso-8859-1". When the sigma
// holds a character above 255 and char-encoding is not UTF-8, the
// char-encoding and both encodings of the context are UTF-8 during the
// write (the coding line says so) and are restored on return. A final
// start state gives the empty path first, written "0". The network's
// label map is current meanwhile. Returns the number of paths written.
VANTLE_API long network_to_text(NETWORK *net, void *destination, TEXT_PATH_PRINTER printer,
                                TEXT_LINE_WRITER writer);
// Word list: the upper symbols one after another, no separator, no
// escapes (EPSILON "0", OTHER "?"); a path holding a pair is written by its
// upper side and followed by the warning "print_fsm_path: Not expecting an
// FSTLABEL.".
VANTLE_API void print_fsm_path(int utf8);
// Spaced text: the upper line, then the lower line when the path holds a
// pair, then an empty line. Each symbol is centred in a column as wide as
// its label (the wider side of a pair) plus one for the separating blank
// of every symbol after the first; '%' goes before '#', '%', '!', a blank
// and a tab, and before the one-character names "0" and "?".
VANTLE_API void print_spaced_path(int utf8);
// Line writers: to a FILE (destination), each line followed by "\n"; to a
// PAGE (destination), the line by string_to_page in mode 0 and a new line.
VANTLE_API void text_line_to_file(const char *line, size_t length, void *destination);
VANTLE_API void text_line_to_page(const char *line, size_t length, void *destination);
// network_to_text into a page as word list or spaced text: 0, or 1 after
// the error "No network in OUTPUT_TEXT_TO_PAGE" or "No page in
// OUTPUT_TEXT_TO_PAGE".
VANTLE_API int output_text_to_page(PAGE *page, NETWORK *net);
VANTLE_API int output_spaced_text_to_page(PAGE *page, NETWORK *net);

VANTLE_END_DECLS

#endif  // VANTLE_FORMATS_TEXT_NET_H
