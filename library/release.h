// Releasing the whole library before a program ends, and two listings the
// compilers' shells print.
//
// free_library_memory frees every table, label map, heap, stack and
// static buffer the library made, and marks its memory as not set up:
// initialize_vantle may then start it again. Every network, alphabet and
// label id of the earlier start dies with it. free_global_context frees
// what the context holds (its scratch buffers, message stream and
// headers); the context record itself is static.
#ifndef VANTLE_LIBRARY_RELEASE_H
#define VANTLE_LIBRARY_RELEASE_H

#include <cstdio>

#include "core/context.h"
#include "core/vantle_api.h"

struct ALPH;

VANTLE_BEGIN_DECLS

VANTLE_API void free_library_memory(void);
VANTLE_API void free_global_context(FSM_CONTEXT *context);

// The labels of the alphabet sorted by compare_arc_labels (EPSILON as
// "0", OTHER as "?", pairs as upper:lower), wrapped at column 72, then
// "Size: N, Label Map: NAME". A null stream is standard output.
VANTLE_API void print_sorted_alph(FILE *stream, ALPH *alph);
// Every label of the current label map, with a note on the format first.
VANTLE_API void print_label_table(FILE *stream);

VANTLE_END_DECLS

#endif
