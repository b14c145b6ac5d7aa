// The lookup program's entry and the steps around its input loop, over
// the lookup engine and its program parts (lib/lookup/lookup_program.h).
#ifndef VANTLE_TOOLS_LOOKUP_LOOKUP_MAIN_H
#define VANTLE_TOOLS_LOOKUP_LOOKUP_MAIN_H

#include "lib/lookup/lookup_program.h"

// The entry of the program: the exit status.
int lookup_main(int argc, char **argv);
// The preparation of LEXNETS for the depth-first algorithm under
// LOOKUP_FLAGS (check nets, vectorisation, range maps, the result writer,
// the id table or parse table, counters and buffers).
void lookup_prepare_networks(void);
// Releases the networks, strategies, buffers and tables of the program
// (also after error_message was caught by an exit hook that throws).
void lookup_release_all(void);

#endif
