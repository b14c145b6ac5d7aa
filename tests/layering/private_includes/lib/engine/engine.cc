#include "lib/engine/engine.h"

#include <cstdio>

#include "core/network.h"
#include "lib/engine/engine_internal.h"
#include "lib/engine/internal/tables.h"
#include "lib/engine/part/internal/steps.h"
#include "lib/engine/part/part_internal.h"
#include "platform/platform.h"
