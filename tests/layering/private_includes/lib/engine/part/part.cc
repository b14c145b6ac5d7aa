#include "lib/engine/internal/tables.h"
#include "lib/engine/part/internal/steps.h"
#include "lib/engine/part/part_internal.h"
