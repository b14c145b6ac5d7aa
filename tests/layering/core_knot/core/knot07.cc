#include "core/knot08.h"
#include "core/memory.h"
