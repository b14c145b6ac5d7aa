#include "core/knot06.h"
#include "core/memory.h"
