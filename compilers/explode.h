// Explode(, Implode(, ExplodeMap(, ImplodeMap(, EndTag( and the list flag
// functions Lst(, Exc( and Ins( of the regular-expression language.
//
// Explode( spells multi-character symbols out as strings of one-character
// symbols, Implode( joins a string of symbols into one symbol, the two map
// functions build transducers between the forms, EndTag( makes the
// closing tag of a symbol and the list functions make list flag
// diacritics.
//
// Symbols are interned in the current label map. Refusals are reported
// through report_error with the texts given below. Walks over paths use an
// explicit stack. Running out of memory ends the process.
#ifndef VANTLE_COMPILERS_EXPLODE_H
#define VANTLE_COMPILERS_EXPLODE_H

#include <cstdint>

#include "core/lab_vector.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The symbols of the single paths of the arguments, in order (a new
// vector, the caller's). The vector and its networks are consumed; an
// argument that is a network definition (in the Definitions table) stands
// for the one-symbol network of its name and stays the table's. Each
// argument is minimized when possible and pruned, then checked in this
// order, the first failure reported as an error and ending the whole
// call with null:
//   no argument vector: "No arguments to Explode( or Implode(."
//   no final state: "A null fsm is an illegal argument to Explode( and Implode(."
//   a transducer: "Arguments to Explode( and Implode( cannot be transducers."
//   OTHER in sigma: "Asguments to Explode( and Implode( cannot contain the unknown symbol."
//   a loop: "Arguments to Explode( and Implode( cannot be cyclic."
//   other than one path: "Arguments to Explode( and Implode( must consist of a single path."
// EPSILON is not collected.
VANTLE_API LAB_VECTOR *explode_args(NV *arguments);

// The symbol whose name joins the names of the arguments' symbols
// (explode_args), or NO_LABEL when they were refused; EPSILON for no
// symbols.
VANTLE_API uint32_t implode_symbol(NV *arguments);

// The path of the one-character symbols that spell the arguments' symbols
// (explode_args); the empty string for no characters, the empty language
// when the arguments were refused.
VANTLE_API NETWORK *explode_fsm(NV *arguments);

// Consumes net. For every arc leaving its start state labelled with a
// symbol (not a pair, EPSILON, VECTOR_EPSILON, *ALTCHAIN* or OTHER): a
// path mapping the symbol (upper) to the string of its characters (lower):
// the symbol paired with its first character, then EPSILON paired with
// each further character; a one-character symbol maps to itself. All
// paths share one final state. Minimized when `minimal` is on.
VANTLE_API NETWORK *explode_map_fsm(NETWORK *net);

// Consumes net. For every path from the start state to a final state,
// prefixes included, with labels p1 ... pn: a path p1:W, p2:0 ... pn:0
// (EPSILON labels of the path skipped) where W is the symbol joining the
// names of the path's lower symbols; a final start state makes the
// result's start final. *ALTCHAIN* arcs lead on to the rest of a state's
// arc list. A network with a loop (not claimed loop-free) gives the error
// "ImplodeMap cannot operate on a circular network" and the empty
// language; so does a vectorized, compacted or virtual network, with the
// error of check_net_modifiable. Minimized when `minimal` is on.
VANTLE_API NETWORK *implode_map_fsm(NETWORK *net);

// The pair of the closing tag "</name>" of the symbol with EPSILON: the
// network that pair stands for when its sides are defined
// (defined_nets_product), else its one-label network. A symbol id that is
// not a symbol: the error "%d is not a legal symbol id" and the empty
// language.
VANTLE_API NETWORK *end_tag_fsm(uint32_t symbol);

// The flag diacritic "@<letter>.<name>@" of the symbol (letter L for
// Lst(, X for Exc(, I for Ins(): its definition's copy when it is defined,
// else its one-symbol network; errors as end_tag_fsm.
VANTLE_API NETWORK *list_flag_fsm(char letter, uint32_t symbol);

VANTLE_END_DECLS

#endif
