// The handlers of the stack and of the operations on networks that take no
// arguments: stack commands, the unary, binary and whole-stack operations,
// the tests of two networks, and the queries that print or test one
// network.
#include <cstdint>
#include <cstring>

#include "calculus/complement.h"
#include "calculus/compose.h"
#include "calculus/crossproduct.h"
#include "calculus/determinize.h"
#include "calculus/guarded.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/context.h"
#include "core/memory.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/parse_common.h"
#include "tools/interactive/stack_table.h"

// These adaptors give the calculus functions one common signature, so that iy_unary_op can call
// any of them. The caller's copy argument is handed on unchanged; m is left unnamed where the
// function behind takes no such argument.
NETWORK *iy_complete_op(NETWORK *n, int copy, int, FSM_CONTEXT *) { return complete_net(n, copy); }
NETWORK *iy_determinize_op(NETWORK *n, int copy, int, FSM_CONTEXT *) { return determinize_fsm(n, copy); }
NETWORK *iy_epsilon_remove_op(NETWORK *n, int copy, int, FSM_CONTEXT *) { return epsilon_remove_fsm(n, copy); }
NETWORK *iy_invert_op(NETWORK *n, int copy, int, FSM_CONTEXT *) { return invert_fsm(n, copy); }
NETWORK *iy_lower_side_op(NETWORK *n, int copy, int m, FSM_CONTEXT *) { return lower_fsm(n, copy, m); }
NETWORK *iy_minimize_op(NETWORK *n, int copy, int, FSM_CONTEXT *) { return min_fsm(n, copy); }
NETWORK *iy_negate_op(NETWORK *n, int copy, int m, FSM_CONTEXT *) { return complement_fsm(n, copy, m); }
NETWORK *iy_one_plus_op(NETWORK *n, int copy, int m, FSM_CONTEXT *) { return one_plus_fsm(n, copy, m); }
NETWORK *iy_prune_op(NETWORK *n, int copy, int, FSM_CONTEXT *) { return prune_fsm(n, copy); }
NETWORK *iy_reverse_op(NETWORK *n, int copy, int m, FSM_CONTEXT *) { return reverse_fsm(n, copy, m); }
NETWORK *iy_substring_op(NETWORK *n, int copy, int m, FSM_CONTEXT *) { return substring_fsm(n, copy, m); }
NETWORK *iy_upper_side_op(NETWORK *n, int copy, int m, FSM_CONTEXT *) { return upper_fsm(n, copy, m); }
NETWORK *iy_zero_plus_op(NETWORK *n, int copy, int m, FSM_CONTEXT *) { return zero_plus_fsm(n, copy, m); }

// The network on top of the stack is the first operand. With A on top of B, minus_fsm gets A and
// then B, so swapping the two parameters would change what is subtracted from what.
NETWORK *iy_minus_op(NETWORK *top, NETWORK *second, int m) { return minus_fsm(top, second, 1, 1, m); }
NETWORK *iy_crossproduct_op(NETWORK *top, NETWORK *second, int m) { return crossproduct_fsm(top, second, 1, m); }
NETWORK *iy_ignore_op(NETWORK *top, NETWORK *second, int) { return guarded_ignore_net(top, second, 1, 1); }

// The vector is in stack order, top first.
NETWORK *iy_compose_op(NV *nets, int m, int flags) { return compose_fsm(nets, 1, m, 0, 1, flags); }
// The vector is passed on without reordering, so the order of the stack is the order in which
// concat_fsm sees its operands. The flags argument is used by composition alone.
NETWORK *iy_concatenate_op(NV *nets, int m, int) { return concat_fsm(nets, 1, m); }
NETWORK *iy_intersect_op(NV *nets, int m, int) { return guarded_intersect_nv(nets, 1, m); }
NETWORK *iy_shuffle_op(NV *nets, int m, int) { return shuffle_fsm(nets, 1, m); }
NETWORK *iy_union_op(NV *nets, int m, int) { return union_fsm(nets, 1, m); }

// The line must end right after the command. If it does not, code holds the status to return and
// the operation is not run, so a mistyped line leaves the networks untouched.
int iy_run_unary(IY_UNARY_OPERATION operation, FSM_CONTEXT *context) {
  int code = 0;
  if (!iy_parse_bare_end(&code)) return code;
  iy_unary_op(operation, context);
  return IY_PARSE_RAN;
}

int iy_run_binary(IY_BINARY_OPERATION operation) {
  int code = 0;
  if (!iy_parse_bare_end(&code)) return code;
  iy_binary_op(operation);
  // This status says that the line was parsed and the operation called, not that the operation
  // succeeded.
  return IY_PARSE_RAN;
}

// The operations that take a vector of networks come through here; iy_stack_op gets the adaptor
// and no context.
int iy_run_nets(IY_STACK_OPERATION operation) {
  int code = 0;
  if (!iy_parse_bare_end(&code)) return code;
  iy_stack_op(operation);
  return IY_PARSE_RAN;
}

// Tests of two networks follow the same pattern: the end of the line is checked before
// iy_test_2_op is called.
int iy_run_test_2(IY_TEST_2 test) {
  int code = 0;
  if (!iy_parse_bare_end(&code)) return code;
  iy_test_2_op(test);
  return IY_PARSE_RAN;
}

int iy_run_stack(FSM_CONTEXT *, const IY_ENTRY *entry) {
  int code = 0;
  // The end is checked before the stack changes, so a pop with a stray word after it removes
  // nothing.
  if (!iy_parse_bare_end(&code)) return code;
  switch (entry->route) {
    case IY_STACK_CLEAR: iy_clear_stack(); break;
    case IY_STACK_POP: iy_pop_stack(); break;
    case IY_STACK_TURN: iy_turn_stack(); break;
    case IY_STACK_ROTATE: iy_rotate_stack(); break;
    // Another route changes nothing and still counts as run.
    default: break;
  }
  return IY_PARSE_RAN;
}

int iy_run_stack_file(FSM_CONTEXT *, const IY_ENTRY *entry) {
  // The lambda captures nothing and learns the direction from its save argument, so it can be
  // passed as a plain function pointer. A capture of entry would end that.
  return iy_parse_file_command(entry->route == IY_SAVE, [](const char *file, bool save) {
    if (save)
      iy_save_stack(nullptr, file);
    else
      iy_load_stack(file, 0);
  });
}

int iy_run_push_defined(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  if (token != TK_WORD) return iy_syntax_error(token);
  // The name is copied before the end of the line is scanned, and the copy is freed on both ways
  // out.
  char *name = iy_copy_text(iy_token_text());
  int code = 0;
  if (!iy_parse_bare_end(&code)) {
    vantle_free(name);
    return code;
  }
  iy_push_defined(name, fsm_context.in_encoding);
  vantle_free(name);
  return IY_PARSE_RAN;
}

int iy_run_print_stack(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  bool all = false;
  char *name = nullptr;
  // Either "all" or one stack name is accepted, not both; a token that is neither goes on to
  // iy_parse_output as the start of the output part.
  if (token == TK_ALL) {
    all = true;
    token = interface_lex();
  } else if (token == TK_WORD) {
    name = iy_copy_text(iy_token_text());
    token = interface_lex();
  }
  int code = 0;
  int status = iy_parse_output(token, &code);
  // Any status but 0 ends the command: a negative one stands for the value in code, a positive one
  // is returned itself.
  if (status != 0) {
    vantle_free(name);
    return status < 0 ? code : status;
  }
  // When the output is not ready nothing is printed, but the name is still freed and the output
  // closed below.
  if (iy_output_ready()) {
    if (all) {
      iy_print_stacks(iy_output());
    } else {
      // Without a name the current stack is printed; with one, iy_find_named_stack supplies the
      // index.
      iy_print_stack(iy_output(), name != nullptr ? iy_find_named_stack(name) : iy_state.current_stack_index);
    }
  }
  vantle_free(name);
  iy_close_output();
  return IY_PARSE_RAN;
}

int iy_run_query(FSM_CONTEXT *context, const IY_ENTRY *entry) {
  char *name = nullptr;
  // The -1 stands for a number that was not given, since the line may leave out both name and
  // number.
  long number = -1;
  int code = 0;
  int status = iy_parse_net_arguments(true, INT32_MAX, &name, &number, &code);
  if (status < 0) return code;
  if (status != 0) return status;
  // The output is opened only for a network to print.
  NETWORK *net = iy_chosen_net(context, name, number);
  // The order of the tests matters: with no network chosen, iy_output_ready is not called and no
  // output file is created. The entry's route tells iy_print_or_test_net which query to carry out,
  // so one handler serves them all.
  if (net != nullptr && iy_output_ready()) iy_print_or_test_net(net, entry->route, iy_output());
  vantle_free(name);
  iy_close_output();
  return IY_PARSE_RAN;
}
