#include "core/knot10.h"
#include "core/memory.h"
