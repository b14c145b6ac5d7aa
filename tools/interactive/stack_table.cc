#include "tools/interactive/stack_table.h"

#include <cstdio>

#include "core/context.h"
#include "core/memory.h"
#include "core/net_summary.h"

IY_STACK_ENTRY IY_STACK[IY_STACK_COUNT] = {
    {nullptr, const_cast<char *>("Standard"), 1},      {nullptr, const_cast<char *>("Lexicon"), 1},
    {nullptr, const_cast<char *>("Tokens"), 1},        {nullptr, const_cast<char *>("Rule"), 1},
    {nullptr, const_cast<char *>("ParallelRules"), 1}, {nullptr, const_cast<char *>("HeuristicalRules"), 1},
    {nullptr, const_cast<char *>("Sentence"), 1},
};
int iy_current_stack_index = 0;
IY_STACK_ENTRY *iy_current_stack = &IY_STACK[0];

void iy_push(NETWORK *net) {
  if (net == nullptr) return;
  if (iy_current_stack->nets == nullptr) {
    iy_current_stack->nets = net_to_nv(net);
  } else {
    nv_push_front(iy_current_stack->nets, net);
  }
  if (fsm_settings.verbose) print_net_size(stdout, net);
}

int iy_check_stack(int n) {
  NV *nets = iy_current_stack->nets;
  if (nets == nullptr) {
    if (fsm_settings.verbose) fputs("Stack is empty.\n", stderr);
    return 0;
  }
  if (nets->len == 0 && n == 0) {
    if (fsm_settings.verbose) fputs("*** Programmer alert: Stack is an empty net vector.\n", stderr);
    free_nv_only(nets);
    iy_current_stack->nets = nullptr;
    return 0;
  }
  if (nets->len > n) return 1;
  if (fsm_settings.verbose) fprintf(stderr, "Can't access net %d. Stack has %d nets.\n", n, nets->len);
  return 0;
}

NETWORK *iy_pop(void) {
  if (!iy_check_stack(0)) {
    if (fsm_settings.quit_on_fail) fsm_settings.error_flag = 1;
    return nullptr;
  }
  NV *nets = iy_current_stack->nets;
  NETWORK *net = nv_extract(0, nets);
  if (nets->len == 0) {
    free_nv_only(nets);
    iy_current_stack->nets = nullptr;
  }
  return net;
}

int iy_stack_size(void) { return iy_current_stack->nets != nullptr ? iy_current_stack->nets->len : 0; }

void iy_release_stacks(void) {
  for (IY_STACK_ENTRY &entry : IY_STACK) {
    if (entry.nets != nullptr) {
      free_nv_nets(entry.nets);
      free_nv_only(entry.nets);
      entry.nets = nullptr;
    }
    if (!entry.static_name) {
      vantle_free(entry.name);
      entry.name = nullptr;
    }
  }
  iy_current_stack_index = 0;
  iy_current_stack = &IY_STACK[0];
}
