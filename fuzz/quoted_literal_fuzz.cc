// Reads arbitrary bytes as a double-quoted literal (quoted_to_fstring) in
// either input encoding, with recode-cp1252 on or off, and checks what the
// reader gives back:
// - the result is at most 1023 characters and holds no zero; a longer
//   text is refused with an error;
// - in UTF-8 mode it holds no C1 control but an escaped byte that
//   Windows-1252 leaves undefined (the others are refused there), and
//   with recode-cp1252 ON none of the bytes that Windows-1252 defines;
// - printed with the C-escape printer of the input encoding's family and
//   read again it gives the same characters, wherever that printer's form
//   is one the reader takes back (see RoundTripExpected);
// - each printer returns the number of bytes it wrote;
// - the escaped conversions fill exactly the room their _size functions
//   ask for.
//
// Input: one byte of mode (bit 0: UTF-8, bit 1: recode-cp1252), then the
// text up to its first zero byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/char_print.h"
#include "core/fat_string.h"
#include "core/memory.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kLongestResult = 1023;

using Fat = std::vector<FAT_CHAR>;

Fat Terminated(const FAT_CHAR *fat) {
  Fat copy;
  for (; *fat != 0; fat++) copy.push_back(*fat);
  copy.push_back(0);
  return copy;
}

// Whether the C-escape printer writes the characters in a form that the
// reader gives back as they are. Not so for the single character 0 or ?,
// which the printer writes in regular-expression form (%0, %?); and in
// UTF-8 form for a character above U+10FFFF, which has no UTF-8 encoding.
bool RoundTripExpected(const Fat &fat, bool utf8) {
  const size_t length = fat.size() - 1;
  if (length == 1 && (fat[0] == '0' || fat[0] == '?')) return false;
  for (size_t i = 0; i < length; i++) {
    if (utf8 && fat[i] > 0x10FFFF) return false;
  }
  return true;
}

void CheckEscapedConversions(const FAT_CHAR *fat) {
  char *thin = fat_to_thin_esc(nullptr, fat);
  FUZZ_CHECK(strlen(thin) + 1 == fat_to_thin_esc_size(fat));
  vantle_free(thin);
  char *utf8 = fat_to_utf8_esc(fat, nullptr);
  FUZZ_CHECK(strlen(utf8) + 1 == fat_to_utf8_esc_size(fat));
  vantle_free(utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  fuzz::Input input(data, size);
  const uint8_t mode = input.Byte();
  const bool utf8 = (mode & 1) != 0;
  const int32_t encoding = utf8 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  fsm_settings.recode_cp1252 = (mode & 2) != 0;
  const std::string text = input.Rest().c_str();  // up to the first zero byte

  const Fat read = Terminated(quoted_to_fstring(fuzz::CString(text).get()));
  const size_t length = read.size() - 1;
  FUZZ_CHECK(length <= kLongestResult);
  FUZZ_CHECK(length <= text.size());
  if (text.size() > kLongestResult) FUZZ_CHECK(length == 0 && fuzz::errors_seen > 0);
  for (size_t i = 0; i < length; i++) {
    if (utf8) FUZZ_CHECK(!c1_control_p(read[i]) || cp1252_undefined_p(read[i]));
    if (fsm_settings.recode_cp1252 && c1_control_p(read[i])) FUZZ_CHECK(cp1252_to_unicode(read[i]) == read[i]);
  }
  const auto exact = fuzz::FatCopy(std::vector<uint32_t>(read.begin(), read.end() - 1));
  CheckEscapedConversions(exact.get());

  int width = 0;
  const std::string printed = fuzz::Capture([&](FILE *stream) {
    width = utf8 ? print_fat_string_c_esc_utf8(stream, exact.get()) : print_fat_string_c_esc(stream, exact.get());
  });
  FUZZ_CHECK(static_cast<size_t>(width) == printed.size());
  if (!RoundTripExpected(read, utf8) || printed.size() + 2 > kLongestResult) return 0;

  const std::string quoted = "\"" + printed + "\"";
  FUZZ_CHECK(strlen(quoted.c_str()) == quoted.size());  // the printer wrote no zero byte
  const int errors_before = fuzz::errors_seen;
  const Fat again = Terminated(quoted_to_fstring(fuzz::CString(quoted).get()));
  FUZZ_CHECK(again == read);
  FUZZ_CHECK(fuzz::errors_seen == errors_before);
  return 0;
}
