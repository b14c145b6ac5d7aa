// Closes the knot through a shared helper header.
#include "core/internal/back.h"
