// The tokenize program.
#include "tools/tokenize/tokenize.h"

int main(int argc, char **argv) { return tokenize_main(argc, argv); }
