/*
 * Hands the arguments to pellar_main and returns its exit status.
 */
#include "tools/twolevel/pellar.h"

int main(int argc, char **argv) { return pellar_main(argc, argv); }
