#include "core/knot15.h"
#include "core/memory.h"
