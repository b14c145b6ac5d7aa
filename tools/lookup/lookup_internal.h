// Records and helpers shared by the engine's own files.
#ifndef VANTLE_TOOLS_LOOKUP_LOOKUP_INTERNAL_H
#define VANTLE_TOOLS_LOOKUP_LOOKUP_INTERNAL_H

#include "core/alph.h"

struct NETWORK;

// One network's input-side sigma (the full sigma when that side has OTHER).
struct NET_LOWER_SIGMA {
  ALPH *sigma;   // binary alphabet; owned unless it is the network's own sigma
  NETWORK *net;  // the network
};

extern NET_LOWER_SIGMA *LOWER_SIGMAS_LEXNETS;

void make_lower_sigmas_all_networks(void);
void free_lower_sigma_table(void);
// Releases the depth-first search's stack and tables.
void free_depth_first_state(void);

#endif
