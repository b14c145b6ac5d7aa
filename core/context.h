// The library's process-wide context: its start values, the checked switch
// of the encodings, and the hooks of the binary network format.
//
// The records themselves (FSM_SETTINGS, FSM_CONTEXT, IO_HOOKS) and their
// plain accessors are in context_records.h, which this header includes.
// FILE_FORMAT_HOOKS routes the optional parts of the binary network format.
// The start-up entry gives the context its start values; the settings start
// with their defaults.
#ifndef VANTLE_CORE_CONTEXT_H
#define VANTLE_CORE_CONTEXT_H

#include <cstdio>

#include "core/context_records.h"
#include "core/vantle_api.h"

struct NETWORK;

// Writers get the network, the file, the context, the record count, two
// out-counts (arcs written, states numbered), the file count and a mode;
// they return 0 on success. Readers get a network to fill, the file, the
// context, a name, the pending byte, the state and arc counts, a running
// count, the file type and the character size; they return the network or
// null.
typedef int (*FILE_FORMAT_WRITER)(NETWORK *net, FILE *file, FSM_CONTEXT *context,
                                  long record_count, long *arcs_written, long *states_numbered,
                                  long file_count, int mode);
typedef NETWORK *(*FILE_FORMAT_READER)(NETWORK *net, FILE *file, FSM_CONTEXT *context,
                                       const char *name, int pending_byte, long state_count,
                                       long arc_count, long *count, int file_type, int char_size);

struct FILE_FORMAT_HOOKS {
  FILE_FORMAT_WRITER writers[4];  // 2: arcs and states; 3: compressed networks
  FILE_FORMAT_READER readers[4];  // 0: compacted; 2: arcs and states; 3: compressed index
};

VANTLE_BEGIN_DECLS

VANTLE_API extern FILE_FORMAT_HOOKS file_format_hooks;

// Sets char-encoding and both encodings of the context to code (1 or 2) and
// returns 0; any other code is reported as an error and returns 1.
VANTLE_API int set_char_encoding(int code, FSM_CONTEXT *context);

// The refusing entries of FILE_FORMAT_HOOKS: each reports that the format is
// unsupported; the writer returns 1, the reader null.
VANTLE_API int refuse_network_writer(NETWORK *net, FILE *file, FSM_CONTEXT *context,
                                     long record_count, long *arcs_written,
                                     long *states_numbered, long file_count, int mode);
VANTLE_API NETWORK *refuse_network_reader(NETWORK *net, FILE *file, FSM_CONTEXT *context,
                                          const char *name, int pending_byte, long state_count,
                                          long arc_count, long *count, int file_type,
                                          int char_size);

VANTLE_END_DECLS

#endif
