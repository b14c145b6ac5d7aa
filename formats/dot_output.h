// Graph output in the dot language of the Graphviz tools.
//
// network_to_dot writes a network as a directed graph: a comment and the
// graph header ("digraph named {" when the network has a NETWORKNAME
// string property, else "digraph no_name {"), a charset line naming the
// encoding the text is written in ("utf-8" for UTF-8 output, else
// "Latin-1"), fixed layout lines, a box node "netname" for a named
// network, then the states ordered by depth and "}". Only the useful
// states are written (the start state, and the states it reaches that
// reach a final state); the network is not changed. States are numbered breadth first from the start state
// (0, 1, 2, ... level by level, arcs in list order); a state's depth is
// its longest distance from the start state over the arcs that are not
// back arcs of one depth-first walk from the start state (on an acyclic
// network: its longest path), found in O(states + arcs) without recursion.
// States are written by ascending depth (ties in number order), each as
// "n;" or, final, "n [shape=doublecircle,height=\".27\",label=\"n\"];",
// followed by one edge per destination, "n -> m [label=\"...\",
// fontsize=\"12\"];", whose label joins with blanks the labels of all the
// state's arcs to m; edges are ordered by the destination's depth, arcs in
// list order within one depth. A label is written as its symbol's name
// (EPSILON "0", OTHER "?", the boundary ".#."), a pair as "upper:lower";
// in quoted texts a double quote is written \" and a backslash \\. Names
// are written in the output encoding; under ISO-8859-1 a character above
// U+00FF is written as the entity "&#N;". Everything goes through the
// formatted-output hook (fsm_fprintf). A compacted, vectorized or virtual
// network is refused with an error.
//
// write_dot writes to a file, or, for standard output, shows the graph with
// the viewer "dotty": the text goes into a new temporary file
// "kelvo_XXXXXX.dot" made with exclusive creation in the temporary
// directory, and the viewer, found on PATH, is started on it in the
// background without a shell, the file's path its one argument. The file
// of the previous display is removed when the next one is made and the
// last one when the process exits.
#ifndef VANTLE_FORMATS_DOT_OUTPUT_H
#define VANTLE_FORMATS_DOT_OUTPUT_H

#include <cstdio>

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The dot text of net on stream.
VANTLE_API void network_to_dot(FILE *stream, NETWORK *net);

// Writes net to stream in dot; for standard output, displays it instead:
// 1. with ask set and more than 500 states, asks "** Shall DOT display
//    this big net?" (default no) when standard input is a terminal; else,
//    or on a no, takes no and reads nothing ("** Unsuccessful DOT temporary
//    file creation.\n" on standard error when verbose);
// 2. when "dotty" is not on PATH, gives the warning "The command 'dotty' is
//    not available ..." once and shows nothing (PATH is searched again at
//    the next display; once found, the viewer is not looked for again);
// 3. writes the temporary file, starts the viewer and forgets (removes)
//    the previous temporary file. A file that cannot be made or closed is
//    reported when verbose and nothing is shown.
VANTLE_API void write_dot(FILE *stream, NETWORK *net, int ask, int verbose);

// Removes the temporary file of the last display (if any) and remembers
// path (copied; null: nothing) as the one to remove next.
VANTLE_API void forget_dot_temp_file(const char *path);

VANTLE_END_DECLS

#endif  // VANTLE_FORMATS_DOT_OUTPUT_H
