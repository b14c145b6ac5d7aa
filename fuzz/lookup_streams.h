// Standard streams of one lookup run inside a fuzz target: the input lines
// from memory, the output into a memory stream.
#ifndef VANTLE_FUZZ_LOOKUP_STREAMS_H
#define VANTLE_FUZZ_LOOKUP_STREAMS_H

#include <cstdio>
#include <cstdlib>

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_program.h"

// Closes both of lookup's streams and frees the output text. The memory
// stream's buffer may move when the stream is closed, so the caller's
// pointer is read only after fclose.
inline void close_lookup_streams(char **output) {
  fclose(LOOKUP_INPUT_FILE);
  LOOKUP_INPUT_FILE = nullptr;
  fclose(LOOKUP_OUTPUT_FILE);
  LOOKUP_OUTPUT_FILE = nullptr;
  free(*output);
  *output = nullptr;
}

#endif  // VANTLE_FUZZ_LOOKUP_STREAMS_H
