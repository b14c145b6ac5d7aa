/*
 * Builds a byte-indexed label table by interning one-character names, tracking the largest id to
 * settle the final length.
 */
#include "core/id_vect.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_map.h"

ALPH *make_id_vect(void) {
  ALPH *table = make_alph(ALPH_LABEL_FORM, 256);
  if (table == nullptr || table->len < 256) not_enough_memory("MAKE_ALPH");
  for (int b = 0; b < 256; b++) table->items[b] = EPSILON;
  const int last = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? 127 : 255;
  uint32_t largest = 0;
  for (int b = 1; b <= last; b++) {
    // Interned by name, so that bytes 1 to 4 name ordinary symbols.
    FAT_CHAR name[2] = {static_cast<FAT_CHAR>(b), 0};
    uint32_t id = NO_LABEL;
    // A byte that fails to intern keeps the EPSILON set above.
    if (intern_symbol(&id, name) != 0 || id == NO_LABEL) continue;
    table->items[b] = id;
    if (id > largest) largest = id;
  }
  // A largest id of 300 asks for length 300; 256 or less leaves the table alone.
  if (largest > 256) adjust_alph_size(table, static_cast<int32_t>(largest));
  return table;
}
