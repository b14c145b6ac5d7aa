// The core's part of the library start-up (library/startup.h): the
// context's start values, the core's heaps, maps and tables, the earliest
// acceptable file date and the default file-format hooks, and the entries
// through which the formats layer installs its readers, writers, function
// table and file-name expander.
#ifndef VANTLE_CORE_STARTUP_H
#define VANTLE_CORE_STARTUP_H

#include <ctime>

#include "core/context.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Binary files dated before this (1 June 2000, 00:00 local time) are
// refused by the header check; 0 until start-up.
VANTLE_API extern time_t earliest_file_date;

// The core's part of init_fsm_context (library/startup.h): the context's start
// values only, its work area and label scratch vector made on the first
// call and emptied on the others.
VANTLE_API FSM_CONTEXT *fill_fsm_context(void);
// The core's heaps, flag-name maps, the Default label map with its built-in
// labels, the property names, the earliest file date and the parse-table
// heaps, on the first call only. The definition hooks must be installed
// first: the built-in list "delim" is defined through them.
VANTLE_API void init_core_memory(void);
// Puts the refusing reader and writer in file-format slots 0, 1 and 3.
VANTLE_API void install_default_file_format_hooks(void);
// Creates the table of user-defined regular-expression functions ("Function
// table", 61 buckets) and the heap "Function records" when they do not
// exist. Provided by the definitions module of the formats layer.
VANTLE_API void init_function_table(void);
// Installs the standard arcs-and-states reader in reader slot 2 of
// file_format_hooks. Provided by the binary network file reader of the
// formats layer.
VANTLE_API void install_file_format_readers(void);
// Installs the standard arc writer in writer slot 2 of file_format_hooks.
// Provided by the binary network file writer of the formats layer.
VANTLE_API void install_file_format_writers(void);
// Makes expand_file_name ("~/" to the home directory) the line editor's
// file_name_expander (line_editor.h). Provided by the text-input module of
// the formats layer.
VANTLE_API void install_file_name_expander(void);

VANTLE_END_DECLS

#endif
