// The stacks of networks of kelvo: a table of 30 stacks, the current one
// selected by index, and the push and pop primitives every command uses.
//
// Position 0 of a stack's net vector is its top. A stack owns its nets; a
// popped net belongs to the caller. A stack that becomes empty has its
// vector freed (nets null).
#ifndef VANTLE_TOOLS_INTERACTIVE_STACK_TABLE_H
#define VANTLE_TOOLS_INTERACTIVE_STACK_TABLE_H

#include "core/net_vector.h"
#include "core/network.h"

constexpr int IY_STACK_COUNT = 30;

struct IY_STACK_ENTRY {
  NV *nets;         // null when the stack holds nothing
  char *name;       // built-in text, an owned copy, or null
  int static_name;  // 1 for the seven built-in names
};

extern IY_STACK_ENTRY IY_STACK[IY_STACK_COUNT];
extern int iy_current_stack_index;
extern IY_STACK_ENTRY *iy_current_stack;

// Pushes net (nothing for null) on the current stack; its summary line
// when verbose is ON.
void iy_push(NETWORK *net);
// The top net, or null after iy_check_stack(0) failed (the command is
// then marked failed).
NETWORK *iy_pop(void);
// 1 when the current stack holds more than n nets; else 0 after a
// message on standard error when verbose is ON.
int iy_check_stack(int n);
// Nets on the current stack.
int iy_stack_size(void);
// Frees every net of every stack and the owned names (at exit).
void iy_release_stacks(void);

#endif
