// Internal to the library: the reader of configuration lines, apart from
// the search for the file, so that tests and the fuzz target can feed it
// any stream.
#ifndef VANTLE_CORE_INTERNAL_RC_READER_H
#define VANTLE_CORE_INTERNAL_RC_READER_H

#include <cstdio>

#include "core/config.h"

namespace vantle {

// Reads the lines of the stream (through the line slot of io_hooks) into
// the record; path names the file in messages. Does not mark it read.
void read_rc_stream(FILE *file, const char *path, CONFIG *config);

// Names the library directory's fsmrc (kept by reference; null: the
// built-in /usr/local/lib/fsmrc) and returns the name before. For tests,
// which cannot write the machine's file.
const char *set_library_rc_path(const char *path);

// Frees the record: the next use makes it afresh.
// For tests that read configurations under several environments.
void forget_config();

}  // namespace vantle

#endif
