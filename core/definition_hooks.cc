#include "core/definition_hooks.h"

constinit DEFINITION_HOOKS definition_hooks = {};
