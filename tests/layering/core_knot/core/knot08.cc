#include "core/knot09.h"
#include "core/memory.h"
