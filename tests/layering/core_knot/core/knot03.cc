#include "core/knot04.h"
#include "core/memory.h"
