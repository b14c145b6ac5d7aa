// Internal to the library: the escaped forms of one character that the
// output buffer and the page printers both write.
#ifndef VANTLE_CORE_INTERNAL_CHAR_FORMS_H
#define VANTLE_CORE_INTERNAL_CHAR_FORMS_H

#include <cstddef>

#include "core/fat_string.h"

namespace vantle {

// Room for any form below.
constexpr size_t kCharFormSize = 16;

// The ISO-8859-1 form of fat_char_esc_out into out (kCharFormSize bytes,
// not terminated); returns its length.
size_t esc_char_form(FAT_CHAR code, char *out);
// The UTF-8 form of fat_char_esc_out_utf8, likewise.
size_t esc_char_form_utf8(FAT_CHAR code, char *out);

}  // namespace vantle

#endif
