#include "tools/interactive/kelvo_state.h"

#include "tools/interactive/shell.h"
#include "tools/interactive/stack_table.h"

IY_STATE iy_state = {nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, &IY_STACK[0], 0, 0, 0, IY_STOP_NONE};
