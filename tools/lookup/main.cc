// The lookup program.
#include "tools/lookup/lookup_main.h"

int main(int argc, char **argv) { return lookup_main(argc, argv); }
