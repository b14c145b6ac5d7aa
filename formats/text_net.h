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
// The readers turn a file into the minimal network of its words or paths
// (seqs_to_net). When the file begins with '#' or '!' its first line is a
// header: its coding declaration sets the input encoding for the read
// (match_input_encoding), which is restored at the end, and the line is
// dropped. Lines are read with get_text_line into a 10,000-byte buffer;
// binary data or a longer line stops the reading with the warning
// "Reading stopped at line %lld: binary data." or "Reading stopped at line
// %lld: the line is longer than 9999 bytes.", the words before it kept.
// Characters become symbols through a code-point table, interned once.
//
// The writers walk every path of a loop-free network depth first, in
// arc-list order (a word before its extensions), and hand each finished
// line to a line writer; a path of any length is written whole. The
// writer keeps its state (destination, arc stack, line) for one call and is
// not re-entrant. Running out of memory ends the process ("NETWORK_TO_TEXT").
#ifndef VANTLE_FORMATS_TEXT_NET_H
#define VANTLE_FORMATS_TEXT_NET_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/network.h"
#include "core/page.h"
#include "core/vantle_api.h"

// Prints the path on the writer's arc stack; utf8 selects UTF-8 output of
// the characters above 127 (else their low byte).
typedef void (*TEXT_PATH_PRINTER)(int utf8);
// Takes one finished line (without its line end) and the destination.
typedef void (*TEXT_LINE_WRITER)(const char *line, size_t length, void *destination);

// What a reader tells its caller about the file.
struct TEXT_FILE_INFO {
  int64_t lines;  // lines read, the header line included
};

VANTLE_BEGIN_DECLS

// Reads a word list from an open file. ISO-8859-1 input: every byte one
// symbol (intern_latin1_byte). UTF-8 input: every character one symbol by
// its code point; a byte that starts no valid character stands alone,
// 0x80-0x9F through Windows-1252, any other as the Latin-1 character of
// its value. An empty line is the empty word when it is the file's first
// line and is skipped anywhere else; a line "END;" ends the input in both
// encodings, a line beginning with Control-D (byte 4) in ISO-8859-1 only
// (elsewhere 1 to 4 are ordinary symbols; a NUL byte ends the word). Stores
// the lines read in *info (when given). Returns the network (never null:
// an empty list, or one of a header only, gives the empty-language
// network).
VANTLE_API NETWORK *word_file_to_fsm(FILE *file, TEXT_FILE_INFO *info);
// Reads spaced text from an open file. A line splits into tokens at blanks
// and tabs; a token beginning with an unescaped '!' or '#' ends the line;
// '%' makes the next character part of the token and is dropped (a '%' at
// the end of a line is itself); the unescaped tokens "0" and "?" are
// EPSILON and OTHER; any other token names a symbol (decoded as a word-list
// line is), interned when new. A path: the first line that gives tokens
// (empty lines, comment lines and lines without tokens skipped) is its
// upper side; when the next line is neither empty nor missing it is the
// lower side, and the i-th symbols of both sides form the i-th label
// (intern_label_pair: a:a is a), the shorter side padded with EPSILON at
// the end. Stores the lines read in *info (when given).
VANTLE_API NETWORK *network_from_text_file(FILE *file, TEXT_FILE_INFO *info);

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
