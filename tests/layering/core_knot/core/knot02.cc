#include "core/knot03.h"
#include "core/memory.h"
