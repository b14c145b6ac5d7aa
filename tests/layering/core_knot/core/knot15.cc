#include "core/knot16.h"
#include "core/memory.h"
