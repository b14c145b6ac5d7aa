// Starts the library and ends: the floor kelvo's start-up is compared with.
#include "library/startup.h"

int main() { return initialize_vantle() != nullptr ? 0 : 1; }
