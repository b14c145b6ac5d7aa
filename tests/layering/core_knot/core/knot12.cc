#include "core/knot13.h"
#include "core/memory.h"
