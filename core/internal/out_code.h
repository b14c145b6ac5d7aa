// Internal to the library: one code point appended to text in the
// context's output encoding (UTF-8, or a single byte where codes above 255
// go through the cp1252 table).
#ifndef VANTLE_CORE_INTERNAL_OUT_CODE_H
#define VANTLE_CORE_INTERNAL_OUT_CODE_H

#include "core/context.h"
#include "core/fat_string.h"
#include "core/support.h"

namespace vantle {

inline void append_out_code(TextBuffer &out, FAT_CHAR code) {
  if (fsm_context.out_encoding == CHAR_ENC_UTF_8) {
    unsigned char bytes[8];
    if (utf8_encode_char(code, bytes, bytes + sizeof bytes) == UTF8_OK) out.append(reinterpret_cast<char *>(bytes));
    return;
  }
  out.push_back(static_cast<char>(code <= 255 ? code : unicode_to_cp1252(code)));
}

}  // namespace vantle

#endif  // VANTLE_CORE_INTERNAL_OUT_CODE_H
