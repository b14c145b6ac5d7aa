// Builds a parse table over symbols taken from the input and parses the
// rest of the input with parse_string, parse_next_symbol and
// read_symbol_char, in either encoding.
//
// Input: a settings byte (bit 0: UTF-8 input, bit 1: UTF-8 output, bit 2:
// recode-cp1252, bits 3-4: the side), a count byte (symbols, at most 15),
// then per symbol a length byte (at most 4) and its bytes, then the text.
//
// Checks: every walk ends and moves forward; parse_string's ids are
// symbols of the map; and where characters read back as themselves (both
// encodings the same, no recoding, well-formed input), the bytes that
// parse_next_symbol consumes for each symbol are exactly the byte path of
// its name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/parse_table.h"
#include "library/startup.h"

namespace {

int quiet_message(const char *, const char *, int) { return 0; }

void check(bool ok) {
  if (!ok) abort();
}

// The byte path of a symbol's name in the table's mode.
std::string byte_path(uint32_t id, int32_t mode) {
  std::string bytes;
  for (const FAT_CHAR *c = LABEL_MAP->items[id]->name; *c != 0; c++) {
    if (mode == PARSE_UTF8) {
      unsigned char encoded[8];
      utf8_encode_char(*c, encoded, nullptr);
      bytes.append(reinterpret_cast<const char *>(encoded), static_cast<size_t>(*c < 0x80 ? 1 : utf8_char_length(*c)));
    } else if (*c <= 0xFF) {
      bytes.push_back(static_cast<char>(*c));
    } else {
      char digits[12];
      half_byte2hex(digits, *c);
      bytes += "\\u";
      bytes += digits;
    }
  }
  return bytes;
}

bool valid_utf8(const std::string &text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.c_str());
  const unsigned char *end = p + text.size();
  while (p < end) {
    FAT_CHAR code;
    if (utf8_decode_char(&p, end, &code, 1) != UTF8_OK) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    initialize_vantle();
    ready = true;
  }
  fsm_settings.quit_on_fail = 0;
  fsm_settings.verbose = 0;
  error_hooks = {quiet_message, quiet_message};
  if (size < 2) return 0;
  const uint8_t settings = data[0];
  set_encodings({.in = (settings & 1) ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1,
                 .out = (settings & 2) ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1},
                &fsm_context);
  fsm_settings.recode_cp1252 = (settings & 4) != 0;
  const int side = (settings >> 3) % 3;
  size_t at = 2;
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
  for (int i = 0; i < data[1] % 16 && at < size; i++) {
    const size_t length = 1 + data[at++] % 4;
    std::string name;
    for (size_t j = 0; j < length && at < size; j++, at++)
      if (data[at] != 0) name.push_back(static_cast<char>(data[at]));
    uint32_t id;
    if (intern_thin_symbol(&id, name.c_str()) == 0) sigma_add_to(id, alph);
  }
  std::string text;
  for (; at < size; at++)
    if (data[at] != 0) text.push_back(static_cast<char>(data[at]));
  PARSE_TABLE *table = create_parse_table(nullptr, alph, side);
  free_alph(alph);

  current_parse_table = table;
  if (parse_string(text.c_str()) == 0) {
    size_t count = 0;
    for (const uint32_t *p = INPUT_SEQ; *p != NO_LABEL; p++, count++) check(*p < LABEL_MAP->count);
    check(count <= text.size());
  } else {
    check(INPUT_SEQ[0] == NO_LABEL);
  }
  current_parse_table = nullptr;

  const bool plain = fsm_context.in_encoding == fsm_context.out_encoding && !fsm_settings.recode_cp1252 &&
                     (fsm_context.in_encoding != CHAR_ENC_UTF_8 || valid_utf8(text));
  const char *cursor = text.c_str();
  for (;;) {
    uint32_t id;
    const char *end = cursor;
    const int status = parse_next_symbol(&end, cursor, table, &id);
    if (status == PARSE_END_OF_STRING) break;
    check(end > cursor);
    if (status == 0 && plain) check(byte_path(id, table->char_mode) == std::string(cursor, end));
    cursor = end;
  }
  for (const char *p = text.c_str(); *p != '\0';) {
    uint32_t id;
    const char *before = p;
    read_symbol_char(&id, &p);
    check(p > before && id < LABEL_MAP->count);
  }
  free_parse_table(table);
  return 0;
}
