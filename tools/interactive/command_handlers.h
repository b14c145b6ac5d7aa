// The handlers of kelvo's commands: each reads the arguments of its
// command and runs it. The command table names one for every command
// (IY_ENTRY::handler), with the entry's route telling a handler that
// serves several commands which one it runs; interface_parse calls it
// through the current command's entry.
//
// The handlers live by the table's classes: settings and shell
// (parse_shell.cc), stack and operations (parse_stack.cc, with the
// operations that take arguments in parse_operations.cc), apply
// (parse_apply.cc), text input and output (parse_text.cc), definitions,
// lists and aliases (parse_definitions.cc). Each returns a parse code of
// command_parser.h.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_HANDLERS_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_HANDLERS_H

#include "tools/interactive/operation_drivers.h"

struct FSM_CONTEXT;
struct IY_ENTRY;

// Routes of the handlers that serve several commands.
enum IY_STACK_ROUTE { IY_STACK_CLEAR = 0, IY_STACK_POP, IY_STACK_TURN, IY_STACK_ROTATE };
enum IY_FILE_ROUTE { IY_LOAD = 0, IY_SAVE = 1 };
enum IY_WRITE_ROUTE { IY_WRITE_TEXT = 0, IY_WRITE_SPACED = 1, IY_WRITE_PROLOG = 2 };
enum IY_SUBSTITUTE_ROUTE { IY_SUBSTITUTE_SYMBOL = 0, IY_SUBSTITUTE_LABEL, IY_SUBSTITUTE_DEFINED };
enum IY_PROPERTIES_ROUTE { IY_READ_PROPERTIES = 0, IY_ADD_PROPERTIES = 1 };
// print words and its kin: the side (0 upper, 1 lower, 2 both), plus
// IY_RANDOM_WORDS for a random selection.
constexpr int IY_RANDOM_WORDS = 4;

// Settings and shell.
int iy_run_quit(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_echo(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_set(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_show(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_source(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_system(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_directory(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_file_info(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_label_maps(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_help(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_apropos(FSM_CONTEXT *context, const IY_ENTRY *entry);

// Stack and operations. The operations without arguments run through one
// driver each; the route of a query is its IY_QUERY code.
int iy_run_stack(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_stack_file(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_push_defined(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_stack(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_query(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_unary(IY_UNARY_OPERATION operation, FSM_CONTEXT *context);
int iy_run_binary(IY_BINARY_OPERATION operation);
int iy_run_nets(IY_STACK_OPERATION operation);
int iy_run_test_2(IY_TEST_2 test);
template <IY_UNARY_OPERATION Operation>
int iy_unary_command(FSM_CONTEXT *context, const IY_ENTRY *) {
  return iy_run_unary(Operation, context);
}
template <IY_BINARY_OPERATION Operation>
int iy_binary_command(FSM_CONTEXT *, const IY_ENTRY *) {
  return iy_run_binary(Operation);
}
template <IY_STACK_OPERATION Operation>
int iy_nets_command(FSM_CONTEXT *, const IY_ENTRY *) {
  return iy_run_nets(Operation);
}
template <IY_TEST_2 Test>
int iy_test_2_command(FSM_CONTEXT *, const IY_ENTRY *) {
  return iy_run_test_2(Test);
}
// The operations of the library as the drivers call them; every one keeps
// its operands (copy 1). "minus net" is the top minus the second; "ignore
// net" the top with the paths of the second ignored; of the whole stack,
// "compose net" puts the top above the second and "concatenate net" the
// top first.
NETWORK *iy_complete_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_determinize_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_epsilon_remove_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_invert_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_lower_side_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_minimize_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_negate_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_one_plus_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_prune_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_reverse_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_substring_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_upper_side_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_zero_plus_op(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
NETWORK *iy_minus_op(NETWORK *top, NETWORK *second, int minimize);
NETWORK *iy_crossproduct_op(NETWORK *top, NETWORK *second, int minimize);
NETWORK *iy_ignore_op(NETWORK *top, NETWORK *second, int minimize);
NETWORK *iy_compose_op(NV *nets, int minimize, int flag_mode);
NETWORK *iy_concatenate_op(NV *nets, int minimize, int flag_mode);
NETWORK *iy_intersect_op(NV *nets, int minimize, int flag_mode);
NETWORK *iy_shuffle_op(NV *nets, int minimize, int flag_mode);
NETWORK *iy_union_op(NV *nets, int minimize, int flag_mode);

// The operations that take arguments or print.
int iy_run_edit_properties(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_substitute(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_name_net(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_eliminate_flag(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_properties(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_compile_replace(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_write_properties(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_name(FSM_CONTEXT *context, const IY_ENTRY *entry);

// Apply: the route is the direction (1 up, 0 down).
int iy_run_apply(FSM_CONTEXT *context, const IY_ENTRY *entry);

// Text input and output.
int iy_run_read_regex(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_read_text(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_att(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_write_text(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_words(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_sigma_word_tally(FSM_CONTEXT *context, const IY_ENTRY *entry);

// Definitions, lists and aliases.
int iy_run_define(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_undefine(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_write_definition(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_write_definitions(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_defined(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_aliases(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_alias_definition(FSM_CONTEXT *context, const IY_ENTRY *entry);
// A word in command position that no pattern accepts: an alias call.
int iy_run_alias_call(void);
int iy_run_defined_file(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_list(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_unlist(FSM_CONTEXT *context, const IY_ENTRY *entry);
int iy_run_print_lists(FSM_CONTEXT *context, const IY_ENTRY *entry);

#endif
