#include "core/knot14.h"
#include "core/memory.h"
