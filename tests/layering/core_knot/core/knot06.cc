#include "core/knot07.h"
#include "core/memory.h"
