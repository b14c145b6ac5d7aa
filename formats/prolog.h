// The prolog text form of networks: one fact a line.
//
//   network(NAME).
//   symbol(NAME, "s").         a symbol of the sigma on no arc
//   arc(NAME, 3, 4, "a").      or "a":"b" for a pair
//   final(NAME, 4).
//
// State 0 is the start state. In a label "0" is EPSILON and "?" is OTHER;
// the symbols named 0, ? and % are written "%0", "%?" and "%%"; others with
// backslash escapes, characters in the output encoding except those it
// cannot hold as read back: a surrogate and, in ISO-8859-1, a character
// above U+00FF are "\uXXXX", a code above U+10FFFF "\x" and its hex
// digits (the reader takes surrogates in UTF-8 text too). NAME is the network's NETWORKNAME (lower case, blanks
// as '_', characters that would end the name escaped with "%"), else
// net_ and the network's position in what is written, in hexadecimal; the
// default name is also used for a NETWORKNAME of 79 bytes or more, one of
// the default form, and one that an earlier network of the text has.
// Everything the writer writes, the reader gives back.
#ifndef VANTLE_FORMATS_PROLOG_H
#define VANTLE_FORMATS_PROLOG_H

#include <cstdio>

#include "core/vantle_api.h"

struct NETWORK;
struct NV;

VANTLE_BEGIN_DECLS

// Writes the coding line (unless the stream is standard output in an
// interactive session) and then every network, an empty line between two.
// sorted: the arcs of every state are sorted by label and the states
// numbered breadth first; otherwise numbered depth first. Networks are
// renumbered and their state lists sorted by number; nothing else changes.
VANTLE_API void networks_to_prolog(NV *nv, FILE *stream, int sorted);
// The clauses of one network (named net_0 when it has no usable name),
// written under its own label map. A compacted, vectorized or virtual
// network is refused with an error and nothing is written for it.
VANTLE_API void network_to_prolog(NETWORK *net, FILE *stream, int sorted);

// Reads prolog clauses from the stream's position to "END;" or the end of
// the input and returns the networks in the reverse order of their first
// mention (a new vector, owned by the caller with its networks; empty when
// nothing was read). A stream that can seek is read in two passes and left
// just after "END;" (or at its end); one that cannot (a pipe, a terminal)
// is read in one pass a character at a time, so that nothing after "END;"
// is taken from it. A syntax error or a refused state number (negative,
// or too large for a state table) ends the parse with the warning "Parse
// error on line %d." or, with a file name set, "... in file '%s'."; the
// networks keep what was read before it. Each network is minimized when
// minimal is ON. line_count (may be null) gets the lines read.
VANTLE_API NV *networks_from_prolog_file(FILE *stream, int *line_count);
// The file name that the parse-error warning names (copied; null: none).
VANTLE_API void set_prolog_file_name(const char *name);

// 1 when name is net_ and one or more hexadecimal digits, nothing else.
VANTLE_API int is_default_net_name(const char *name);

VANTLE_END_DECLS

namespace vantle {

// 1 when the last networks_from_prolog_file met a parse error.
int prolog_reader_failed(void);

}  // namespace vantle

#endif
