#include "core/knot05.h"
#include "core/memory.h"
