#include "core/knot11.h"
#include "core/memory.h"
