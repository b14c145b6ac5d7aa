// Compile-replace: regular expressions written as symbol strings on one
// side of a transducer, compiled in place.
//
// On the chosen side (0 upper, 1 lower) a path segment that runs from the
// symbol "^[" to the symbol "^]" is read as the text of a regular
// expression. The text is the names of the segment's chosen-side symbols
// between the markers, EPSILON left out, written one after the other with
// retokenize ON and separated by one blank with retokenize OFF (UTF-8 or
// ISO-8859-1 as the output encoding is). The segment is replaced by the
// crossproduct of the compiled language (on the chosen side) with the
// string of the segment's other-side symbols; the markers keep their
// other-side symbols as one-sided arcs before and after the piece. Flag
// diacritics of the chosen side (when that side holds any) are left out
// of the text and follow the piece as one-sided arcs.
//
// The walk copies the network from its start state; segments are followed
// along every path from their "^[" to each "^]", and each compiled piece
// is merged into the copy between the images of the segment's first and
// last states (along arcs of equal labels, never into a state that more
// than one arc reaches). A state that a segment's path reaches again is
// not entered a second time: a path that loops inside a segment cannot be
// read as a finite text, and counts as a failed expression. A final state
// reached inside a segment before its "^]" gets the open segment copied
// as it is, as one string from the segment's first state to that state,
// whose own arcs are then copied like any other state's; the segment's
// path goes on through that state's arcs as well, so a "^]" further on
// still closes it. A "^[" inside a segment is reported ("Nested ^[
// ignored.") and read as an ordinary symbol of the text.
//
// OTHER keeps its meaning: an arc with OTHER on a side, copied from the
// input or from a piece, also gets parallel arcs for the symbols that only
// the rest of the result knows (such arcs are never merged).
//
// A segment fails when its text does not compile, when it compiles into
// a transducer, or when the crossproduct accepts nothing; it is counted,
// its message goes into the message stream, and the result lacks its
// paths. The messages of all failed segments are delivered as one error
// at the end.
//
// Costs: the walk visits every state outside segments once and every
// path inside a segment once (a segment with many alternatives costs its
// number of paths); nothing recurses. Running out of memory ends the
// process ("compile_and_replace_self" and the tags of the builders).
#ifndef VANTLE_COMPILERS_COMPILE_REPLACE_H
#define VANTLE_COMPILERS_COMPILE_REPLACE_H

#include "core/vantle_api.h"

struct NETWORK;

VANTLE_BEGIN_DECLS

// Compiles the segments of the side (0 upper, 1 lower) of net, which is
// consumed, and returns the new network (pruned; minimized with its sigma
// compacted when minimize is 1). When the markers do not both occur on
// the side, also after retokenize_markers when retokenize is 1: the error
// "No occurrences of '^[' and '^]'." and net itself (minimized when asked)
// is returned. With verbose ON the counts of compiled expressions and
// errors are printed. Null: null.
VANTLE_API NETWORK *compile_and_replace_self(NETWORK *net, int side, int minimize, int retokenize);

// Compile-replace of the marker segments only, composed back with net:
// the side's strings that hold one segment are compiled, and the result
// is [~$^[ R ~$^]] | ~$^[ (R the compiled extract) composed with net (on
// the upper side before it, on the lower side after it). net is consumed;
// the result is new (minimized when minimize is 1). Without markers: the
// error of compile_and_replace_self and net itself. Null: null.
VANTLE_API NETWORK *extract_compile_replace(int side, NETWORK *net, int minimize, int retokenize);

// When net's sigma holds the one-character symbols "^", "[" and "]": net
// (consumed) composed on the side with the rule that rewrites the symbol
// sequences ^ [ and ^ ] into the markers "^[" and "^]" (its inverse before
// net for the upper side, the rule after net for the lower side).
// Otherwise net unchanged. Null: null.
VANTLE_API NETWORK *retokenize_markers(NETWORK *net, int side);

VANTLE_END_DECLS

#endif
