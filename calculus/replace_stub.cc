// Placeholder bodies of the replacement compilers.
#include "calculus/replace.h"

#include "core/copy.h"
#include "core/memory.h"

// Gives the replacement compilers' entry points bodies that compile nothing: those that return a
// network give the null network or null, and none reads its rules. The variable stack can be
// created and freed, but saving a variable leaves it unchanged and a lookup finds nothing.
struct RE2N_VAR_STACK {
  NV *nets;
  char **names;
};

// The record is consumed all the same, so a caller must not free it again.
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
