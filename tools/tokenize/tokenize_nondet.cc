// The nondeterministic tokenizer (-n).
#include "tools/tokenize/tokenize_internal.h"

int tokenize_nondet(NETWORK *tokenizer, FILE *in, FILE *out, int no_vectors, const char *boundary) {
  (void)tokenizer;
  (void)in;
  (void)out;
  (void)no_vectors;
  (void)boundary;
  fputs("*** Tokenize Stop: -n is not available in this version.\n", stderr);
  tokenize_exit(1);
}
