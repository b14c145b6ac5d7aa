// Planted fault: errors allocates through memory, tying the ground.
#include "core/memory.h"
