// The one fatal-error routine of every generated scanner.
//
// A flex file includes this header in its %top block, renames the private
// routine of the same name that flex generates (#define yy_fatal_error to
// an unused name) and points YY_FATAL_ERROR at a wrapper that calls this
// one; compilers/regex_scanner.l shows how.
#ifndef VANTLE_FORMATS_SCANNER_FATAL_H
#define VANTLE_FORMATS_SCANNER_FATAL_H

#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Prints the message and a line feed on standard error and ends the
// process with status 2. Every scanner of the library reports its
// internal failures (buffer overflow, failed reads, push-back without
// room, no memory for a buffer) through it.
[[noreturn]] VANTLE_API void yy_fatal_error(const char *message);

VANTLE_END_DECLS

#endif
