/*
 * Hands the arguments to kelvo_main and returns its result as exit status.
 */
#include "tools/interactive/shell.h"

int main(int argc, char **argv) { return kelvo_main(argc, argv); }
