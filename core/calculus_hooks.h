// Operations of the calculus that core code needs.
//
// The network summary counts paths (index_net), which the calculus
// provides; core code reaches it only through this hook. A null slot
// means that the operation is not available and the caller leaves out
// what it would give (the summary then prints no path count).
//
// install_calculus_hooks is provided by the calculus; the library
// start-up calls it (startup.h).
#ifndef VANTLE_CORE_CALCULUS_HOOKS_H
#define VANTLE_CORE_CALCULUS_HOOKS_H

#include "core/vantle_api.h"

struct NETWORK;

struct CALCULUS_HOOKS {
  int (*index_net)(NETWORK *net);  // path indexing: 0 valid, 1 overflow, 2 loop, 3 virtual, 4 not indexable
};

VANTLE_BEGIN_DECLS

// The installed hooks; null until install_calculus_hooks.
VANTLE_API extern CALCULUS_HOOKS calculus_hooks;

// Fills calculus_hooks with the calculus's entries.
VANTLE_API void install_calculus_hooks(void);

VANTLE_END_DECLS

#endif
