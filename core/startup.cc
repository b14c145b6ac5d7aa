#include "core/startup.h"

#include <initializer_list>

#include "core/internal/label_map_scope.h"
#include "core/internal/rc_reader.h"
#include "core/internal/release.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/prop_text.h"
#include "core/props.h"

time_t earliest_file_date = 0;

namespace {

bool core_memory_ready = false;

time_t first_of_june_2000() {
  struct tm date = {};
  date.tm_year = 2000 - 1900;
  date.tm_mon = 5;
  date.tm_mday = 1;
  date.tm_isdst = -1;
  return mktime(&date);
}

}  // namespace

void init_core_memory(void) {
  if (core_memory_ready) return;
  init_network_heaps();
  if (DEFAULT_MAP == nullptr) {
    if (ATTRIBUTE_MAP == nullptr) init_flag_maps();
    DEFAULT_MAP = make_symbol_map("Default", 0x8000);
    vantle::make_label_map_current(DEFAULT_MAP);
    init_builtin_labels();
  }
  init_prop_names();
  earliest_file_date = first_of_june_2000();
  init_parse_table_heaps();
  core_memory_ready = true;
}

void install_default_file_format_hooks(void) {
  for (int slot : {0, 1, 3}) {
    file_format_hooks.readers[slot] = refuse_network_reader;
    file_format_hooks.writers[slot] = refuse_network_writer;
  }
}

void vantle::release_core_memory() {
  free_prop_names();
  free_label_maps();
  free_all_stacks();
  free_heap_list();
  forget_network_heaps();
  forget_alph_heaps();
  forget_parse_table_heaps();
  forget_arc_vector_heap();
  free_label_vector_list();
  forget_config();
  earliest_file_date = 0;
  core_memory_ready = false;
}
