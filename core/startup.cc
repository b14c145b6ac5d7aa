#include "core/startup.h"

#include <initializer_list>

#include "core/calculus_hooks.h"
#include "core/definition_hooks.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/prop_text.h"
#include "core/props.h"

time_t earliest_file_date = 0;

namespace {

bool memory_ready = false;

time_t first_of_june_2000() {
  struct tm date = {};
  date.tm_year = 2000 - 1900;
  date.tm_mon = 5;
  date.tm_mday = 1;
  date.tm_isdst = -1;
  return mktime(&date);
}

}  // namespace

void init_fsm_memory(void) {
  if (memory_ready) return;
  // Before the built-in labels: the list "delim" is defined through the
  // definitions module.
  install_definition_hooks();
  install_calculus_hooks();
  install_property_reader_hooks();
  init_network_heaps();
  if (DEFAULT_MAP == nullptr) {
    if (ATTRIBUTE_MAP == nullptr) init_flag_maps();
    DEFAULT_MAP = make_symbol_map("Default", 0x8000);
    LABEL_MAP = DEFAULT_MAP;
    init_builtin_labels();
  }
  init_prop_names();
  init_function_table();
  earliest_file_date = first_of_june_2000();
  init_parse_table_heaps();
  memory_ready = true;
}

FSM_CONTEXT *initialize_vantle(void) {
  FSM_CONTEXT *context = init_fsm_context();
  init_fsm_memory();
  for (int slot : {0, 1, 3}) {
    file_format_hooks.readers[slot] = refuse_network_reader;
    file_format_hooks.writers[slot] = refuse_network_writer;
  }
  install_file_format_readers();
  install_file_format_writers();
  install_file_name_expander();
  return context;
}
