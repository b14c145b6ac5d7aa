/*
 * Prints two listings for a reader: one alphabet sorted by label, and the table of labels held in
 * LABEL_MAP. The alphabet goes word by word through the shared output buffer, each word flushed
 * with a width of 72 before the next is added. The table follows id order instead. Both take a
 * null stream as stdout.
 */
#include "formats/library_release.h"

#include <algorithm>

#include "core/alph.h"
#include "core/char_class.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/output_buffer.h"

void print_sorted_alph(FILE *stream, ALPH *alph) {
  if (stream == nullptr) stream = stdout;
  if (alph == nullptr) return;
  // Conversion and sorting happen in this copy, so the caller's alphabet keeps its form and order.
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
  // Read after the conversion, so it equals the number of labels listed above.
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
  // A null map stops the loop before count is read, leaving just the notes printed.
  for (uint32_t id = 0; map != nullptr && id < map->count; id++) {
    LABEL *label = map->items[id];
    fsm_fprintf(stream, "%3d. ", static_cast<int>(id));
    // An empty slot counts as single; a label of arity 2 gets no braces here.
    const bool single = label == nullptr || label->arity <= 1;
    if (single) fsm_fprintf(stream, "{'");
    fflush(stream);
    print_label(id, stream, 1);
    if (single) fsm_fprintf(stream, "'}");
    if (label != nullptr && (label->list != nullptr || label->flag != nullptr)) fsm_printf("(has label data)");
    fsm_fprintf(stream, "\n");
  }
}

void free_global_context(FSM_CONTEXT *context) { (void)context; }

void free_library_memory(void) {}
