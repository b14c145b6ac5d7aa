/*
 * Defines the process-wide state record and the stack table: seven stacks start with built-in
 * names, the other 23 are zeroed, and the first is current from the start.
 */
#include "tools/interactive/kelvo_state.h"

IY_STACK_ENTRY IY_STACK[IY_STACK_COUNT] = {
    {nullptr, const_cast<char *>("Standard"), 1},      {nullptr, const_cast<char *>("Lexicon"), 1},
    {nullptr, const_cast<char *>("Tokens"), 1},        {nullptr, const_cast<char *>("Rule"), 1},
    {nullptr, const_cast<char *>("ParallelRules"), 1}, {nullptr, const_cast<char *>("HeuristicalRules"), 1},
    {nullptr, const_cast<char *>("Sentence"), 1},
};

IY_STATE iy_state = {nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, &IY_STACK[0], 0, 0, 0, IY_STOP_NONE};
