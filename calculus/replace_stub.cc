// Placeholder bodies of the replacement compilers.
#include "calculus/replace.h"

#include "core/copy.h"
#include "core/memory.h"

struct RE2N_VAR_STACK {
  NV *nets;
  char **names;
};

namespace {
USER_FUNCTION_CALLER user_function_caller = nullptr;
}

NETWORK *parallel_replace_no_context(REPL_STRUCT *record) {
  free_repl_struct(record);
  return null_fsm();
}
NETWORK *simple_replace(NV *, NV *, int, uint32_t) { return null_fsm(); }
NETWORK *two_way_replace(int, NV *, NV *, uint32_t) { return null_fsm(); }
NETWORK *directed_replace(NV *, NV *, int, int, int, uint32_t) { return null_fsm(); }
NETWORK *replace_everywhere(NETWORK *a, NETWORK *b) {
  free_network(a);
  free_network(b);
  return null_fsm();
}
NETWORK *restrict_to_context(NETWORK *left, NETWORK *center, NETWORK *right) {
  free_network(left);
  free_network(center);
  free_network(right);
  return null_fsm();
}
NETWORK *boundary_to_start(NETWORK *net) { return net; }
NETWORK *boundary_to_final(NETWORK *net) { return net; }
void make_aux_symbols(uint32_t *, const char *, NV *) {}
void harmonize_other_in_nv(NV *) {}
NETWORK *insert_clause_pair(NETWORK *, NETWORK *, uint32_t, uint32_t, uint32_t) { return null_fsm(); }
NETWORK *marked_pair(uint32_t, NETWORK *, uint32_t, NETWORK *, uint32_t) { return null_fsm(); }
NETWORK *apply_marker_function(NETWORK *net, uint32_t) { return net; }
USER_FUNCTION_CALLER set_user_function_caller(USER_FUNCTION_CALLER caller) {
  USER_FUNCTION_CALLER old = user_function_caller;
  user_function_caller = caller;
  return old;
}
NETWORK *parallel_replace(REPL_STRUCT *record) {
  free_repl_struct(record);
  return null_fsm();
}
NETWORK *contextual_replace(REPL_STRUCT *, int) { return null_fsm(); }
NETWORK *two_way_contextual_replace(REPL_STRUCT *) { return null_fsm(); }
NVV *repl_struct_to_nvv(REPL_STRUCT *, int, uint32_t **, uint32_t **) { return nullptr; }
RE2N_VAR_STACK *RE2N_create_var_stack(void) {
  RE2N_VAR_STACK *stack = static_cast<RE2N_VAR_STACK *>(vantle_malloc(sizeof(RE2N_VAR_STACK), "RE2N_create_var_stack"));
  stack->nets = make_nv(0);
  stack->names = nullptr;
  return stack;
}
void RE2N_free_var_stack(RE2N_VAR_STACK *stack) {
  if (stack == nullptr) return;
  free_nv_and_nets(stack->nets);
  vantle_free(stack);
}
int RE2N_find_var(RE2N_VAR_STACK *, const char *) { return -1; }
int RE2N_save_var(RE2N_VAR_STACK *, const char *, NETWORK *) { return 0; }
NETWORK *RE2N_get_var(RE2N_VAR_STACK *, const char *) { return nullptr; }
NETWORK *directed_constraints(RE2N_VAR_STACK *, int, int) { return null_fsm(); }
