// The stacks of networks of kelvo: a table of 30 stacks, the current one
// selected by index, and the push and pop primitives every command uses.
//
// Position 0 of a stack's net vector is its top. A stack owns its nets; a
// popped net belongs to the caller. A stack that becomes empty has its
// vector freed (nets null).
#ifndef VANTLE_TOOLS_INTERACTIVE_STACK_TABLE_H
#define VANTLE_TOOLS_INTERACTIVE_STACK_TABLE_H

#include <cstdio>

#include "core/net_vector.h"
#include "core/network.h"
#include "tools/interactive/kelvo_state.h"

// Pushes net (nothing for null) on the current stack; its summary line
// when verbose is ON.
void iy_push(NETWORK *net);
// Pushes net (not null) as iy_push does, with the text of its DEFINITION
// property (the caller's, unchanged until then) kept aside until something
// may read the net: the property is added by iy_attach_definition, which
// the command parser calls before every command but "pop stack", and by
// iy_pop; "pop stack" frees the net without it. A script that makes and
// drops networks one by one thus never makes the property it cannot see.
void iy_push_with_definition(NETWORK *net, const char *text);
// Adds the kept DEFINITION to its net (nothing when none is kept).
void iy_attach_definition(void);
// The top net, or null after iy_check_stack(0) failed (the command is
// then marked failed).
NETWORK *iy_pop(void);
// 1 when the current stack holds more than n nets; else 0 after a
// message on standard error when verbose is ON.
int iy_check_stack(int n);
// Nets on the current stack.
int iy_stack_size(void);
// Frees every net of every stack and the owned names.
void iy_release_stacks(void);
// The same at the end of the program, before the cell heaps are freed as a
// whole: each net through free_network_before_heaps.
void iy_release_stacks_before_heaps(void);

// Stack names. iy_name_prefix_p: every character of text equals the
// name's at the same place, both lower-cased; "" is a prefix of every
// name, null of none. iy_find_named_stack: the first named entry (from 0,
// up to the first entry without a name) that text is a prefix of; else
// the first entry from 7 to 29 without nets, which takes a copy of text
// as its name; 30 when there is none.
int iy_name_prefix_p(const char *text, const char *name);
int iy_find_named_stack(const char *text);
// Makes stack number current (1), or prints "Stacks are numbered 0 --
// 29" on out (0). Verbose: "Current stack: " and the name or number.
int iy_select_stack(unsigned number, FILE *out);
// The nets of stack number (the current one when negative), top first,
// each "%d: " and its summary line, or "Stack is empty."; the current
// stack is selected again afterwards.
void iy_print_stack(FILE *out, int number);
// Every stack holding nets: its name and count, or "no stacks in use.".
void iy_print_stacks(FILE *out);

// The stack commands. Failures mark the command failed and leave the
// stack as it was.
void iy_clear_stack(void);
void iy_pop_stack(void);
void iy_turn_stack(void);
void iy_rotate_stack(void);
// Pushes a copy of the network defined under name (no NETWORKNAME, TYPE
// or defined-symbol id); "'%s' is not a defined symbol" when none.
void iy_push_defined(const char *name, int encoding);

// Writes nets (the current stack's when null) to a binary network file
// through the library's save by path: the target is either the old file
// or the whole new one. With -M the written file is recorded for the
// dependency file. The nets stay where they are. 0 on success.
int iy_save_stack(NV *nets, const char *file_name);
// Reads a binary network file. keep 0: its nets go on top of the current
// stack in file order and null is returned; keep 1: the vector is
// returned. Null with the command failed when nothing could be read.
NV *iy_load_stack(const char *file_name, int keep);
NV *iy_add_loaded_nets(NV *nets, int keep);

#endif
