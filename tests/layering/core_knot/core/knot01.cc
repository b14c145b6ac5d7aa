#include "core/knot02.h"
#include "core/memory.h"
