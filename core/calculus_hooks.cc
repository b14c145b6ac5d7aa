/*
 * Zero-initialised at compile time, so slots read null before start-up code runs.
 */
#include "core/internal/calculus_hooks.h"

constinit CALCULUS_HOOKS calculus_hooks = {};
