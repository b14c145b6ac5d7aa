// kelvo's property editor: "edit properties" opens a menu on the property
// list of the top network to add, delete, modify and print attribute-value
// pairs (integer or string values) one at a time. Answers are whole lines
// read through prompt_and_read_line from standard input; end of input at
// any prompt ends the step in hand, and at the menu the editor. The
// network keeps every property that was not explicitly changed.
#ifndef VANTLE_TOOLS_INTERACTIVE_PROPERTY_EDITOR_H
#define VANTLE_TOOLS_INTERACTIVE_PROPERTY_EDITOR_H

#include "core/network.h"

struct FSM_CONTEXT;

// The menu loop on net's property list.
void iy_edit_properties(NETWORK *net);

// The one-network driver's form: edits the operand and hands the same
// network back, so that it returns to the top of the stack.
NETWORK *iy_edit_properties_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);

#endif
