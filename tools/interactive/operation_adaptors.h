// The operation adaptors of kelvo: one-network operations in the shape the
// one-network driver calls (net, copy, minimize, context), for commands
// that need more than a library function offers: an argument from the
// command line, a message, a network built from one of the operand's
// alphabets.
//
// Copy 1 (what the driver passes) keeps the operand on every path: an
// adaptor that works on a new network makes it from a copy; one that only
// edits the operand's properties or arc order edits it and returns it.
// Copy 0 hands the operand over: it is freed or becomes the result. An
// adaptor that refuses prints why, marks the command failed and returns
// the operand as it was, so that the stack stays as it was.
#ifndef VANTLE_TOOLS_INTERACTIVE_OPERATION_ADAPTORS_H
#define VANTLE_TOOLS_INTERACTIVE_OPERATION_ADAPTORS_H

#include <cstdint>
#include <cstdio>

#include "core/alph.h"
#include "core/network.h"

struct FSM_CONTEXT;

// The arguments of the command being run, set by the parser before the
// driver runs and cleared after it (the parser owns the list):
// iy_op_arg    the word: a file name or "stdin", the name of "name net",
//              the attribute of "eliminate flag";
// iy_state.op_id     the symbol or label after "for"; the side of
//              compile-replace (1 lower, 0 upper);
// iy_op_list   the list of "substitute symbol" and "substitute label"
//              (null for NOTHING);
// iy_state.op_name   the defined name of "substitute defined".
extern const char *iy_op_arg;
extern ALPH *iy_op_list;

NETWORK *iy_compact_sigma(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_cleanup_net(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
// A network of the one-symbol strings of the operand's label alphabet or
// sigma; the operand is freed under copy 0.
NETWORK *iy_label_net(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_sigma_net(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_twosided_flags(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
// "name net": the name becomes NETWORKNAME and is printed whatever verbose
// says.
NETWORK *iy_name_net(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
void iy_name_net_prompt(NETWORK *net);
// Sorts the arcs of every state by the comparison the bimachine flags
// choose; a network with shared arc lists is refused.
NETWORK *iy_sort_net(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
// "add properties" adds to the property list, "read properties" replaces
// it: from the file iy_op_arg names, or with "stdin" from the console
// (typed up to the end of input) or from the lines that follow the command
// in the script, which then goes on after them.
NETWORK *iy_add_properties(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_read_properties(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_eliminate_flag(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_substitute_symbol(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_substitute_label(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_substitute_defined(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_compile_replace(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);

// "print name": the top network's name (or address) and a line end on out.
void iy_print_name(FILE *out);

#endif
