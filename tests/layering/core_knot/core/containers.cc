#include "core/heap.h"
#include "core/errors.h"
