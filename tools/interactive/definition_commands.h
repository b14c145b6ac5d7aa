// The definition commands of kelvo: binding networks and functions to
// symbols, undefining them, writing and listing them, and saving and
// loading the defined networks. The definitions themselves live in the
// library's Definitions and Function tables (formats/definitions.h).
//
// A failing definition leaves the stack as it was (the popped network is
// pushed back) and the symbol's old definition in place.
#ifndef VANTLE_TOOLS_INTERACTIVE_DEFINITION_COMMANDS_H
#define VANTLE_TOOLS_INTERACTIVE_DEFINITION_COMMANDS_H

#include <cstdint>
#include <cstdio>

#include "core/net_vector.h"
#include "core/network.h"

// The symbol of a name typed in the input encoding, interned when new; 0
// when the name cannot be interned (*id NO_LABEL).
int iy_intern_name(const char *name, uint32_t *id);

// Binds net to name (null: the pop failed, the command fails). When the
// library refuses, net goes back on the stack without a summary line and
// the command fails.
void iy_define(NETWORK *net, const char *name);
// The id of the insert flag "@I.name@" of the symbol id, or 0xffffff when
// no such label exists.
uint32_t iy_insert_flag_id(uint32_t id);

// A name ending in "(" undefines the function, any other the network and
// list of the symbol; "Undefined %s." with verbose.
void iy_undefine(const char *name);
// Every network definition, user function and list.
void iy_undefine_all(void);

// "define " (only when out is not standard output), the name, a tab and
// the source text of the definition; a function as "f(x)\tbody". An
// undefined name fails with " '%s' has not been defined." on standard
// error.
void iy_write_definition(const char *name, FILE *out);
// Every definition and function; on standard output then the built-in
// functions.
void iy_write_definitions(FILE *out);
// Every definition, function and list.
void iy_print_defined(FILE *out);

// The defined networks marked for saving, the highest id first (a new
// vector of the defined networks themselves, which stay defined), or null
// when there is none.
NV *iy_collect_definitions(void);
// Defines every network of the vector that carries a NETWORKNAME, frees
// the others and the vector; the number defined.
int iy_load_definitions(NV *nets);
// "save defined" and "load defined".
void iy_save_defined(const char *file_name);
void iy_load_defined(const char *file_name);

// The list of built-in functions, as help and "write definitions" print
// it (without the final ".\n").
extern const char *const IY_SYSTEM_FUNCTIONS_TEXT;

#endif
