// The variable stack of the contextual replacement compiler: networks kept
// by name, read as copies.
#include <cstring>

#include "calculus/replace.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/memory.h"

// Pairs each saved network with its name through two parallel arrays sharing one index, with
// nets->len as the count for both. Saving appends and refuses a name already present, lookup scans
// the names in order, and freeing releases names and networks together.
struct RE2N_VAR_STACK {
  NV *nets;       // the saved networks, in order
  char **names;   // nets->len owned names
  int32_t capacity;  // slots of names
};

RE2N_VAR_STACK *RE2N_create_var_stack(void) {
  RE2N_VAR_STACK *stack =
      static_cast<RE2N_VAR_STACK *>(vantle_malloc(sizeof(RE2N_VAR_STACK), "RE2N_create_var_stack"));
  stack->nets = make_nv(0);
  stack->names = nullptr;
  stack->capacity = 0;
  return stack;
}

void RE2N_free_var_stack(RE2N_VAR_STACK *stack) {
  if (stack == nullptr) return;
  // The names must go before the nets, because nets->len tells how many there are.
  for (int32_t i = 0; i < stack->nets->len; i++) vantle_free(stack->names[i]);
  vantle_free(stack->names);
  free_nv_and_nets(stack->nets);
  vantle_free(stack);
}

int RE2N_find_var(RE2N_VAR_STACK *stack, const char *name) {
  for (int32_t i = 0; i < stack->nets->len; i++)
    if (std::strcmp(stack->names[i], name) == 0) return i;
  return -1;
}

// For a duplicate name it returns 0 without storing net, which stays with the caller.
int RE2N_save_var(RE2N_VAR_STACK *stack, const char *name, NETWORK *net) {
  if (RE2N_find_var(stack, name) >= 0) {
    prog_alert("RE2N_save_var", "Attempt to save variable '%s' twice to the stack", name);
    return 0;
  }
  if (stack->nets->len == stack->capacity) {
    // Doubles from 16, so the 17th save moves to 32 slots.
    const int32_t capacity = stack->capacity > 0 ? 2 * stack->capacity : 16;
    char **names = static_cast<char **>(vantle_malloc(sizeof(char *) * capacity, "RE2N_save_var"));
    // On the first save names is still null, which memcpy must not be given even for zero bytes.
    if (stack->nets->len > 0) std::memcpy(names, stack->names, sizeof(char *) * stack->nets->len);
    vantle_free(stack->names);
    stack->names = names;
    stack->capacity = capacity;
  }
  // Uses the old length as its slot, so it must precede the push.
  stack->names[stack->nets->len] = vantle_strdup(name, "RE2N_save_var");
  nv_push_back(stack->nets, net);
  return 1;
}

NETWORK *RE2N_get_var(RE2N_VAR_STACK *stack, const char *name) {
  const int position = RE2N_find_var(stack, name);
  return position >= 0 ? copy_fsm(stack->nets->nets[position]) : nullptr;
}

NETWORK *RE2N_get_var_at(RE2N_VAR_STACK *stack, int64_t position) {
  if (stack == nullptr || position < 0 || position >= stack->nets->len) return nullptr;
  return copy_fsm(stack->nets->nets[position]);
}
