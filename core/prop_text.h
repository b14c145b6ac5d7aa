// Property lists and their values as text, one property a line:
//
//   KEY: value
//
// Values: an integer as decimal digits; a character between single quotes;
// a string between double quotes; a symbol as its name (preceded by ':'
// when the name alone would read as an integer); an array as "< items >";
// a list as "( items )"; a byte block as "#" and two upper-case hex digits
// a byte, then "#" (the reader takes that form for a comment). Inside keys,
// strings, characters and symbols every character that would end the token
// is written as "%" and the character, a line end included, and "%" itself
// as "%%": what the writer writes, the reader gives back. Text is written
// in the context's output encoding.
//
// The reader itself (a scanner and a parser of the formats layer) is
// reached through property_reader_hooks; read_net_properties drives it.
// Nothing here recurses over nested values.
#ifndef VANTLE_CORE_PROP_TEXT_H
#define VANTLE_CORE_PROP_TEXT_H

#include <cstdint>
#include <cstdio>

#include "core/fat_string.h"
#include "core/vantle_api.h"

struct NETWORK;
struct OBJECT;
struct SEQUENCE;
struct BYTE_BLOCK;

// The property-list reader. open_input starts it on a stream, next_property
// reads one property: it returns 0 (a property was read, an erroneous line
// was skipped, or the list ended), 1 (the parse gave up after a syntax
// error) or 2 (its stack ran out); *key and *value are set to the property
// read (both owned by the caller) or to null, and *done to 1 once the list
// has ended (end of input or "END;"). close_input releases the scanner's
// buffer and leaves the stream right after the last byte the list took
// (seeking back, or pushing the unread bytes back when the stream cannot
// seek), so that whoever reads the stream next goes on from there.
// line_count gives the lines the last list took.
struct PROPERTY_READER_HOOKS {
  void (*open_input)(FILE *stream);
  int (*next_property)(FAT_STRING *key, OBJECT **value, int *done);
  void (*close_input)(void);
  int (*line_count)(void);
};

VANTLE_BEGIN_DECLS

// The installed reader; all null until install_property_reader_hooks.
VANTLE_API extern PROPERTY_READER_HOOKS property_reader_hooks;
// Fills property_reader_hooks with the formats layer's reader; the
// library start-up calls it.
VANTLE_API void install_property_reader_hooks(void);

// Writes every property of net, in list order, as "KEY: value" lines: 0,
// or 1 when either argument is null.
VANTLE_API int print_net_properties(NETWORK *net, FILE *stream);
// The value as text. A value of a type that has no text form is reported
// ("print_object: Illegal Object type ...") and nothing is written for it.
VANTLE_API void print_object(const OBJECT *object, FILE *stream);
// The items of a sequence separated by blanks, each in the form of its
// element type; an unknown element type is reported.
VANTLE_API void print_sequence(const SEQUENCE *sequence, FILE *stream);
// A symbol's name: ":" first when the name is empty or begins with a digit
// or a sign and a digit (inside a sequence that first character is escaped
// with "%" instead, and the empty name stands alone on a line); characters
// that end a word escaped with "%".
VANTLE_API void print_symbol_object(FILE *stream, const FAT_CHAR *name);
// Two upper-case hex digits a byte.
VANTLE_API void print_byte_block(const BYTE_BLOCK *block, FILE *stream);

// Reads "KEY: value" lines from the stream's position to "END;" or the end
// of the input and adds each property to net (add_prop: a key already
// there gets the new value). A call of the reader that fails prints
// "Aborting\n" and reading goes on. 0, or 1 when either argument is null or
// no reader is installed.
VANTLE_API int read_net_properties(FILE *stream, NETWORK *net);
// The lines the last read_net_properties took from its stream ("END;"
// included); 0 when no reader is installed.
VANTLE_API int read_net_properties_line_count(void);

// Turns a sequence of objects into a sequence typed by its items, in
// place, when every item is an object of one type (symbols make a symbol
// package, SYMBOL_PACKAGE_TYPE); the values move into the new items and
// the object records are freed. A sequence of mixed, unknown or no items,
// or one that is not a sequence of objects, is left as it is. Never reads
// a value as a value of another type.
VANTLE_API void NewSequence(SEQUENCE *list);
// Sets the count to n (n < 0 counts as 0), resizing the items to exactly
// n words (a symbol package: its names, the box made when missing); new
// items are zero. Items cut off are not freed.
VANTLE_API void SetSequenceLen(int32_t n, SEQUENCE *sequence);

VANTLE_END_DECLS

#endif
