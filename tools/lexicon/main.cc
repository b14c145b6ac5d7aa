/*
 * Passes the command line to dovric_main, whose result becomes the exit status.
 */
#include "tools/lexicon/dovric.h"

int main(int argc, char **argv) { return dovric_main(argc, argv); }
