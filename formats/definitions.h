// Definitions of networks, lists and functions.
//
// A symbol of the regular-expression language can stand for something
// defined earlier: a network (which the parser puts in the symbol's
// place), a list (an alphabet of symbols, used by list flag diacritics and
// the list operators) or, for a name ending in "(", a user-defined
// function. This module keeps the three kinds, checks that a symbol's
// network and list definitions agree, replaces and removes definitions
// with their messages, applies the self-reference rule of recursive
// definitions, defines the networks that a loaded file marks as
// definitions, and lists what is defined.
//
// Ownership: the Definitions table (50 buckets, keyed by symbol id, made
// on first use) owns its networks; a defined network names its symbol in
// its defined_symbol field, and freeing it with free_network undefines the
// symbol with a warning. A list symbol's label owns its list alphabet. The
// Function table (61 buckets) owns its records, their parameter vectors
// and bodies. Everything is process-wide; tables are walked bucket by
// bucket, each chain in id order, so listings do not depend on addresses.
//
// Symbols are ids of the current label map. Messages are built in the
// message stream and delivered as one error or warning; "verbose" lines go
// to standard output. Running out of memory ends the process.
#ifndef VANTLE_FORMATS_DEFINITIONS_H
#define VANTLE_FORMATS_DEFINITIONS_H

#include <cstdint>
#include <cstdio>

#include "core/alph.h"
#include "core/lab_vector.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"

struct FUNCTION_RECORD {
  uint32_t symbol;         // id of the function's name with its "("
  LAB_VECTOR *parameters;  // the parameter symbols in order; empty without parameters (owned)
  char *body;              // source text of the body (owned)
  int32_t encoding;        // char-encoding when the function was defined
  int32_t defined;         // 1 while the function is defined
};

VANTLE_BEGIN_DECLS

// Networks.
// The network defined for symbol, or null.
VANTLE_API NETWORK *get_net_definition(uint32_t symbol);
// Makes net the definition of symbol and takes it: 0, or 0 at once when
// it already is. A list definition of the symbol must describe the same
// language (one-symbol strings of its members): otherwise the error
// "'S' has already been defined as a list. ..." and 1 (net stays the
// caller's); if it does, a warning that the two are compatible. An old
// definition is freed; a network defined under another symbol moves to
// this one. With recursive set the self-reference rule applies: arcs
// labelled with the symbol itself are dropped (from the start state) or
// become EPSILON arcs back to the start, every final state gets an EPSILON
// arc to the former destination, and the network is minimized without the
// symbol. With verbose ON "Defined 'S': " or "Redefined 'S': " and the
// network's summary line go to standard output.
VANTLE_API int define_net(uint32_t symbol, NETWORK *net, int recursive);
// Takes the definition out of the table and returns it (not freed; its
// defined_symbol is NO_LABEL), or null.
VANTLE_API NETWORK *remove_net_definition(uint32_t symbol);
// Defines the networks of the vector that carry a NETWORKNAME string and a
// TYPE character 'D' (recursive-define applies). A network saved only
// because others refer to it (NET_DOT_BRACKETED) leaves the vector; any
// other defined network is replaced in the vector by a copy without its
// NETWORKNAME and TYPE.
VANTLE_API void define_named_nets(NV *nv);
// One line per definition: the name, a tab, and the DEFINITION property or
// the summary line. Standard output when stream is null; there, with no
// definitions, "No defined networks.".
VANTLE_API void print_defined_nets(FILE *stream);
// The NETWORKNAME property in the output encoding, else the address.
VANTLE_API void print_net_name(NETWORK *net, FILE *stream);

// Lists.
// Makes symbol a list of the alphabet's members and takes the alphabet in
// every case. A network definition of the symbol must agree (else the
// error and 1, the alphabet freed). A class network of a lexicon in the
// making is freed with a warning. An old list equal to the new one stays
// (the new one is freed) unless force is set. With verbose ON "Defined
// list S" or "Redefined list S" on standard output. 0, or 1 when refused.
VANTLE_API int define_list(uint32_t symbol, ALPH *alph, int force);
// Makes symbol a list of the network's labels: 0, or -1 with the warning
// "Incorrect 'define_label_set'. Too many states." when the network is not
// two states with a final state without arcs (the list is made anyway).
VANTLE_API int define_label_set(NETWORK *net, uint32_t symbol);
// The list alphabet of "space", or null with the error "'space' has no
// list definition.".
VANTLE_API ALPH *space_list(void);
// Every user symbol with a list, in id order, as list_to_page prints it.
// Standard output when stream is null; there, with no lists, "No
// user-defined lists.".
VANTLE_API void print_defined_lists(FILE *stream);

// Both.
// Removes and frees the symbol's network and list definitions (with the
// lines "Undefined network 'S'." and "Undefined list 'S'." when verbose):
// 0, or 1 with the error "'S' has no network or list definition.".
VANTLE_API int undefine_symbol(uint32_t symbol);
// undefine_symbol of every user symbol that is a list, in id order: 1 when
// one of them failed, else 0.
VANTLE_API int undefine_all_lists(void);

// Functions.
// The record of a function symbol, or null (the table is made first when
// missing).
VANTLE_API FUNCTION_RECORD *get_function_def(uint32_t symbol);
// Defines the function, taking parameters and body; an existing record is
// reused (with verbose ON and the function defined, the warning "Function
// 'f(x, y)' is being redefined.") and its old parameters and body freed.
VANTLE_API FUNCTION_RECORD *set_function_def(uint32_t symbol, LAB_VECTOR *parameters, char *body);
// Takes the record out of the table and frees it with its parameters and
// body.
VANTLE_API void free_function_def(FUNCTION_RECORD *record);
// 0 after undefining a defined function ("Undefined function 'f('." when
// verbose); 1 with the error "'f(' is a system function. It cannot be
// undefined." or "'f(' has not been defined.".
VANTLE_API int undefine_function(uint32_t symbol);
// Frees the record and prints the undefinition line when verbose: 0.
VANTLE_API int undefine_function_quietly(uint32_t symbol, FUNCTION_RECORD *record);
// Membership in the mapping functions ("Explode(", "Implode(", "EndTag(",
// "Lst(", "Exc(", "Ins(", "ExplodeMap(", "ImplodeMap(") and in all system
// functions (those, the seven case functions, "AND(", "OR(", "LC(", "RC(",
// "NLC(", "NRC(").
VANTLE_API int map_function_symbol_p(uint32_t symbol);
VANTLE_API int system_function_symbol_p(uint32_t symbol);
// The parameter names joined by ", " and a closing ")".
VANTLE_API void print_param_list(FILE *stream, const LAB_VECTOR *parameters);
// "f(x, y)\tbody\n".
VANTLE_API void print_function_def(FILE *stream, const FUNCTION_RECORD *record);
// Every record bucket by bucket. Standard output when stream is null;
// there, with none, "No user-defined functions.".
VANTLE_API void print_defined_functions(FILE *stream);

VANTLE_END_DECLS

struct HASH_TABLE;

namespace vantle {

// Puts table (null: none yet, made on first use) in place of the
// Definitions table and returns the table that was there, so that a
// compilation can fill a private table and put the old one back.
HASH_TABLE *swap_definitions_table(HASH_TABLE *table);
// Frees a table set aside by swap_definitions_table with every network in
// it; their symbols are not undefined in the table in place.
void free_definitions_table(HASH_TABLE *table);

}  // namespace vantle

#endif
