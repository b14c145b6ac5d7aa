// Definitions that core code consults but that the formats layer keeps.
//
// Networks, lists and functions are defined by the definitions module of
// the formats layer. A few core services need them: freeing a network
// that is a definition undefines it, flag diacritics I and T enter defined
// networks and F calls defined functions, parse tables follow insert flags,
// and the start-up list "delim" is defined like any other list. Core code
// reaches the definitions only through these hooks; a null slot means that
// nothing is defined (and, for define_list, that the list is made directly).
//
// install_definition_hooks and init_function_table are provided by the
// definitions module; the library start-up calls them (library/startup.h).
#ifndef VANTLE_CORE_DEFINITION_HOOKS_H
#define VANTLE_CORE_DEFINITION_HOOKS_H

#include <cstdint>

#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;

struct DEFINITION_HOOKS {
  NETWORK *(*net_definition)(uint32_t symbol);    // the network defined for symbol, or null
  void *(*function_definition)(uint32_t symbol);  // the defined function record of symbol, or null
  int (*undefine_symbol)(uint32_t symbol);        // removes and frees the symbol's definitions
  int (*define_list)(uint32_t symbol, ALPH *members, int force);  // makes symbol a list; takes members
  int (*define_label_set)(NETWORK *net, uint32_t symbol);         // makes symbol a label set from net
};

VANTLE_BEGIN_DECLS

// The installed hooks; all null until install_definition_hooks.
VANTLE_API extern DEFINITION_HOOKS definition_hooks;

// Fills definition_hooks with the definitions module's entries.
VANTLE_API void install_definition_hooks(void);

// The network defined for symbol, or null (also when no hooks are
// installed). The definition stays the table's.
VANTLE_API NETWORK *net_definition_of(uint32_t symbol);

VANTLE_END_DECLS

#endif
