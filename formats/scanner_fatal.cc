// The fatal-error routine shared by the generated scanners.
#include "formats/scanner_fatal.h"

#include <cstdio>
#include <cstdlib>

extern "C" void yy_fatal_error(const char *message) {
  fflush(stdout);
  fprintf(stderr, "%s\n", message != nullptr ? message : "");
  fflush(stderr);
  exit(2);
}
