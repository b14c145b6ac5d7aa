// Internal to the prolog reader: the state that its two passes share and
// the actions their parsers call (prolog_reader.cc), and the entry points
// of each pass's scanner and parser (prolog_scanner.l, prolog_parser.y,
// each generated twice: prefix preprolog_ for the pre-pass, prolog_ for
// the main pass).
#ifndef VANTLE_FORMATS_INTERNAL_PROLOG_READER_H
#define VANTLE_FORMATS_INTERNAL_PROLOG_READER_H

#include <cstdint>
#include <cstdio>

#include "core/fat_string.h"

namespace prolog_reader {

// The network of a name, made on first mention; its index.
int network_by_name(const char *name);
// A state number of a clause: 1 with *number, or 0 after a report when it
// is negative or larger than a state table can hold.
int state_number(const char *text, int32_t *number, int line);
// Pre-pass: a clause of the network names state number.
void note_state(int net, int32_t number);
// Main pass.
void set_start(int net, int32_t number);
void set_final(int net, int32_t number);
void add_arc(int net, int32_t source, int32_t destination, uint32_t label);
void add_symbol(int net, uint32_t label);
// The id of a quoted symbol (taken) or of upper:lower; NO_LABEL after a
// report when it cannot be interned.
uint32_t intern_quoted(FAT_STRING name, const char *token_text);
uint32_t intern_pair(uint32_t upper, uint32_t lower, const char *token_text);

}  // namespace prolog_reader

// Each pass's scanner and parser. open_input starts the scanner on the
// stream (one character a read when one_by_one), close_input frees its
// buffer; consumed is the bytes its tokens took; unread_to_stream gives
// back to the stream what was read ahead (one-by-one reading only).
int prolog_parse(void);
void prolog_open_input(FILE *stream, int one_by_one);
void prolog_close_input(void);
long long prolog_consumed(void);
int prolog_line_count(void);
void prolog_unread_to_stream(FILE *stream);
int preprolog_parse(void);
void preprolog_open_input(FILE *stream, int one_by_one);
void preprolog_close_input(void);
long long preprolog_consumed(void);
int preprolog_line_count(void);
void preprolog_unread_to_stream(FILE *stream);

#endif
