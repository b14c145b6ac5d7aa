// Library start-up: the one place that knows every layer. Making the
// library's tables installs the hooks through which the core reaches the
// calculus and the formats layer (definitions, property readers, file
// formats), and those through which the calculus reaches the compilers, so
// the start-up sits above them all.
#include <new>

#include "calculus/replace.h"
#include "compilers/case_functions.h"
#include "compilers/user_functions.h"
#include "core/internal/calculus_hooks.h"
#include "core/context.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/prop_text.h"
#include "core/startup.h"
#include "library/internal/release.h"
#include "library/startup.h"

namespace {

bool memory_ready = false;

// A failed allocation of operator new (standard containers and strings, in
// the library or in the program) ends the process the way every other
// exhausted allocation does, removing a save's temporary file.
[[noreturn]] void operator_new_failed() { not_enough_memory("OPERATOR_NEW"); }

}  // namespace

void init_fsm_memory(void) {
  if (memory_ready) return;
  // Before the built-in labels: the list "delim" is defined through the
  // definitions module.
  install_definition_hooks();
  install_calculus_hooks();
  install_property_reader_hooks();
  init_core_memory();
  init_function_table();
  // Replacements whose marker names a user function call it through here,
  // and the case functions through the applier.
  set_user_function_caller(call_marker_user_function);
  set_case_function_applier(apply_case_function);
  memory_ready = true;
}

FSM_CONTEXT *init_fsm_context(void) {
  FSM_CONTEXT *context = fill_fsm_context();
  init_fsm_memory();
  return context;
}

FSM_CONTEXT *initialize_vantle(void) {
  std::set_new_handler(operator_new_failed);
  FSM_CONTEXT *context = init_fsm_context();
  install_default_file_format_hooks();
  install_file_format_readers();
  install_file_format_writers();
  install_file_name_expander();
  return context;
}

void vantle::library_memory_released() { memory_ready = false; }
