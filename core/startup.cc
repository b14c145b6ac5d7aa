/*
 * Brings the core's process-wide state up and takes it down again. fill_fsm_context may run
 * repeatedly, since it makes its two allocations when they are absent and otherwise resets plain
 * values. init_core_memory does its work once, guarded by a ready flag that release_core_memory
 * clears, so start-up can follow a release. The file-format hooks are filled separately and do not
 * depend on that flag.
 */
#include "core/startup.h"

#include <initializer_list>

#include "core/internal/label_map_scope.h"
#include "core/internal/rc_reader.h"
#include "core/internal/release.h"
#include "core/lab_vector.h"
#include "core/char_class.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/prop_text.h"
#include "core/props.h"

time_t earliest_file_date = 0;

namespace {

bool core_memory_ready = false;

// Bytes of the context's work area.
constexpr int32_t kWorkAreaSize = 10000;

// Field tm_year counts from 1900, giving 100 here, and tm_mon counts from 0, so 5 is June. The -1
// leaves mktime to work out daylight saving, which keeps the result at local midnight.
time_t first_of_june_2000() {
  struct tm date = {};
  date.tm_year = 2000 - 1900;
  date.tm_mon = 5;
  date.tm_mday = 1;
  date.tm_isdst = -1;
  return mktime(&date);
}

}  // namespace

FSM_CONTEXT *fill_fsm_context(void) {
  fsm_context.status = 0;
  set_encodings({.in = CHAR_ENC_UTF_8, .out = CHAR_ENC_UTF_8}, &fsm_context);
  fsm_context.settings = &fsm_settings;
  fsm_context.default_indent = 0;
  fsm_context.default_right_margin = 72;
  fsm_context.line_end = "\n";
  fsm_context.definitions_changed = 0;
  fsm_context.show_progress = 1;
  fsm_context.progress_step = 0;
  fsm_context.remember_file_name = 1;
  if (fsm_context.work_area == nullptr)
    fsm_context.work_area = static_cast<char *>(vantle_calloc(1, kWorkAreaSize, "INIT_FSM_CONTEXT"));
  fsm_context.work_area_size = kWorkAreaSize;
  if (fsm_context.label_scratch == nullptr) {
    fsm_context.label_scratch = make_lab_vector(512);
  } else {
    // The whole capacity is overwritten, not just the used length, so no label from earlier work
    // remains in any slot.
    LAB_VECTOR *scratch = fsm_context.label_scratch;
    for (int32_t i = 0; i < scratch->capacity; i++) scratch->items[i] = NO_LABEL;
    scratch->length = 0;
  }
  return &fsm_context;
}

void init_core_memory(void) {
  if (core_memory_ready) return;
  init_network_heaps();
  if (DEFAULT_MAP == nullptr) {
    if (ATTRIBUTE_MAP == nullptr) init_flag_maps();
    DEFAULT_MAP = make_symbol_map("Default", 0x8000);
    // The new map must be current before init_builtin_labels runs, which is called without a map
    // argument.
    vantle::make_label_map_current(DEFAULT_MAP);
    init_builtin_labels();
  }
  init_prop_names();
  earliest_file_date = first_of_june_2000();
  init_parse_table_heaps();
  core_memory_ready = true;
}

void install_default_file_format_hooks(void) {
  // Slot 2 is skipped because the formats layer puts its own reader and writer there.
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
