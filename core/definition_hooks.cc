/*
 * Forwards network lookups through a hook table whose slots are null before any static constructor
 * runs.
 */
#include "core/definition_hooks.h"

constinit DEFINITION_HOOKS definition_hooks = {};

NETWORK *net_definition_of(uint32_t symbol) {
  return definition_hooks.net_definition != nullptr ? definition_hooks.net_definition(symbol) : nullptr;
}
