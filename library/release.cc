/*
 * Tears down the library's memory, and lists an alphabet or the current label map. The teardown
 * goes from the definitions and scanners through text input and the include path to the core, and
 * tells the start-up last. The buffers a context holds are freed by a separate call. Both listings
 * read LABEL_MAP and its labels, so they belong before the teardown.
 */
#include "library/release.h"

#include <algorithm>

#include "core/alph.h"
#include "core/char_class.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/internal/release.h"
#include "core/lab_vector.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/page.h"
#include "core/string_buffer.h"
#include "formats/include_path.h"
#include "formats/internal/release.h"
#include "formats/net_file_header.h"
#include "compilers/internal/lexicon_scanner.h"
#include "compilers/regex_scanner.h"
#include "library/internal/release.h"

void print_sorted_alph(FILE *stream, ALPH *alph) {
  if (stream == nullptr) stream = stdout;
  if (alph == nullptr) return;
  // Conversion and sorting work on a copy, so the caller's alphabet keeps its form and order.
  ALPH *copy = copy_alphabet(alph);
  binary_to_label(copy);
  std::stable_sort(copy->items, copy->items + copy->len,
                   [](uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; });
  for (int32_t i = 0; i < copy->len; i++) {
    label_out(copy->items[i], 0);
    flush_word_out(stream, 0, 72);
  }
  end_line_out(72, stream);
  string_out("Size:");
  flush_word_out(stream, 0, 72);
  int_out(copy->len);
  string_out(",");
  flush_word_out(stream, 0, 72);
  string_out("Label Map:");
  flush_word_out(stream, 0, 72);
  string_out(LABEL_MAP != nullptr && LABEL_MAP->name != nullptr ? LABEL_MAP->name : "");
  flush_word_out(stream, 0, 72);
  end_line_out(72, stream);
  free_alph(copy);
}

void print_label_table(FILE *stream) {
  if (stream == nullptr) stream = stdout;
  fsm_fprintf(stream, "NOTE:  \n");
  fsm_fprintf(stream, "For atomic labels, the printing format is:\n");
  fsm_fprintf(stream, "   id{'symbol_name}(has label data) ");
  fsm_fprintf(stream, "For tuple labels, the printing format is:\n");
  fsm_fprintf(stream, "   id<upper_symbol_name:lower_symbol_name>(has label data) ");
  SYMBOL_MAP *map = LABEL_MAP;
  // Without a map the listing ends after the note. Label 7 with arity 1 comes out as "  7. {'",
  // the label, then "'}"; a null entry counts as single too, while a tuple of arity 2 gets no
  // braces.
  for (uint32_t id = 0; map != nullptr && id < map->count; id++) {
    LABEL *label = map->items[id];
    fsm_fprintf(stream, "%3d. ", static_cast<int>(id));
    const bool single = label == nullptr || label->arity <= 1;
    if (single) fsm_fprintf(stream, "{'");
    fflush(stream);
    print_label(id, stream, 1);
    if (single) fsm_fprintf(stream, "'}");
    if (label != nullptr && (label->list != nullptr || label->flag != nullptr)) fsm_printf("(has label data)");
    fsm_fprintf(stream, "\n");
  }
}

void free_global_context(FSM_CONTEXT *context) {
  if (context == nullptr) return;
  // Only fsm_context closes the message stream; releasing another record leaves it open.
  if (context == &fsm_context) vantle::close_message_stream();
  // The record outlives this call, so pointers are nulled and sizes zeroed as their blocks go.
  vantle_free(context->message_buffer);
  context->message_buffer = nullptr;
  context->message_capacity = 0;
  free_string_buffer(context->thin_scratch);
  context->thin_scratch = nullptr;
  free_string_buffer(context->fat_scratch);
  context->fat_scratch = nullptr;
  free_page(context->page);
  context->page = nullptr;
  free_lab_vector(context->label_scratch);
  context->label_scratch = nullptr;
  free_header(&context->current_header);
  free_header(&context->read_header);
  vantle_free(context->work_area);
  context->work_area = nullptr;
  context->work_area_size = 0;
  vantle_free(context->remembered_file_name);
  context->remembered_file_name = nullptr;
}

void free_library_memory(void) {
  fsm_settings.verbose = 0;
  vantle::release_definitions();
  vantle::lexicon_scanner_release();
  release_regex_scanner();
  vantle::release_text_input();
  free_file_io_sets();
  clear_include_path();
  vantle::release_core_memory();
  // Clears the start-up's once-only flag. Were it left set, init_fsm_memory would return at once
  // and the next start would run on freed tables.
  vantle::library_memory_released();
}
