// Library start-up: the one call every program makes before anything else.
//
// initialize_vantle installs the library's new-handler (a failed operator
// new ends the process through not_enough_memory("OPERATOR_NEW"), like
// every other exhausted allocation), gives the context its start values
// (its 10,000-byte work area included), installs the definition hooks (definition_hooks.h)
// and the calculus hooks (calculus_hooks.h), creates the record heaps, the
// flag-name maps and the Default label map with its built-in labels
// (current), the "Names" table of property names, the Function table,
// records the earliest acceptable file date, creates the parse-table heaps,
// and installs the default file-format hooks: the refusing entries in every
// slot but reader slot 2, which gets the standard arcs-and-states reader,
// and makes expand_file_name the line editor's file-name expander. The heaps, maps and tables
// are made once per process: a second call only refills the context and
// reinstalls the default hooks.
//
// The start-up installs the hooks of every layer, so it stands above them
// all; the core's own parts of it are in core/startup.h.
#ifndef VANTLE_LIBRARY_STARTUP_H
#define VANTLE_LIBRARY_STARTUP_H

#include "core/context.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Does the start-up described above and returns the process's context
// (owned by the library, never freed). Safe to call again.
VANTLE_API FSM_CONTEXT *initialize_vantle(void);
// Creates the library's heaps, maps and tables on its first call only.
VANTLE_API void init_fsm_memory(void);
// Gives the context its start values and makes the library's heaps, maps
// and tables (init_fsm_memory, once per process). Called by the library
// start-up; safe to call again (it resets the context).
VANTLE_API FSM_CONTEXT *init_fsm_context(void);

VANTLE_END_DECLS

#endif
