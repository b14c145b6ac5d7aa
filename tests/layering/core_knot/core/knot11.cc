#include "core/knot12.h"
#include "core/memory.h"
