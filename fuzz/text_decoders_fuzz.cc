// Drives the text conversions of fat_string.h with arbitrary bytes and
// code points and checks them against an independent UTF-8 reference and
// against each other:
// - UTF-8 decoding of any bytes gives what the reference gives: each
//   well-formed sequence (surrogates refused) its code point, and each byte
//   that does not start one U+FFFD; the string decoder, the one-character
//   decoder, the sequence check and the two whole-string converters agree;
// - for well-formed input, encoding the code points again gives the same
//   bytes; for any input, decoding the encoding of the decoded text gives
//   the same code points;
// - the encoders never write past the room they are given, report
//   UTF8_NO_ROOM when it is too small, and agree with utf8_fat_length and
//   utf8_char_length; code points up to U+10FFFF (surrogates too, read with
//   surrogates allowed) come back from their encoding;
// - ISO-8859-1 in and out is the identity on bytes, and so is
//   Windows-1252 (recode-cp1252 ON) through the code points it gives;
// - the Windows-1252 table and its inverse agree.
// Conversions documented as lossy (a character without a single-byte form
// becomes "?", one beyond U+1FFFFF is written as U+FFFD) are only run.
//
// Input: one byte of mode (bit 0: UTF-8 input encoding, bit 1:
// recode-cp1252), one byte giving a room size, then the payload, read both
// as bytes and as little-endian 32-bit code points.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/fat_string.h"
#include "core/memory.h"
#include "fuzz/fuzz_support.h"

namespace {

using Fat = std::vector<FAT_CHAR>;  // code points, no terminator

// The reference: the well-formed sequence that starts at p (before end),
// as the Unicode standard's table of well-formed byte sequences gives it.
// Returns its length and stores the code point, or 0 when none starts there.
int ReferenceSequence(const unsigned char *p, const unsigned char *end, bool allow_surrogates, FAT_CHAR *code) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  int length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  FAT_CHAR value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED && !allow_surrogates) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (end - p < length) return 0;
  for (int i = 1; i < length; i++) {
    const unsigned char byte = p[i];
    if (i == 1 ? (byte < low || byte > high) : (byte < 0x80 || byte > 0xBF)) return 0;
    value = (value << 6) | (byte & 0x3F);
  }
  *code = value;
  return length;
}

// Decoding by the reference: U+FFFD for each byte that starts no
// well-formed sequence, stopping at a zero byte.
Fat ReferenceDecode(const std::string &bytes, bool *well_formed) {
  Fat out;
  *well_formed = true;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const auto *end = p + bytes.size();
  while (p < end && *p != 0) {
    FAT_CHAR code;
    const int length = ReferenceSequence(p, end, false, &code);
    if (length == 0) {
      out.push_back(REPLACEMENT_CHARACTER);
      *well_formed = false;
      p++;
    } else {
      out.push_back(code);
      p += length;
    }
  }
  return out;
}

Fat FromFat(const FAT_CHAR *fat) {
  Fat out;
  for (; *fat != 0; fat++) out.push_back(*fat);
  return out;
}

struct Free {
  void operator()(void *p) const { vantle_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// utf8_decode_string over the bytes (with their end given), checked
// against the reference; returns the code points.
Fat CheckUtf8Decoding(const std::string &bytes) {
  bool well_formed;
  const Fat expected = ReferenceDecode(bytes, &well_formed);

  std::vector<FAT_CHAR> room(bytes.size() + 1, 0xDEADBEEF);
  const auto exact = fuzz::ExactBytes(bytes);  // no terminator after the last byte
  const unsigned char *const start = exact.get();
  const unsigned char *cursor = start;
  FAT_CHAR *out = room.data();
  const int status = utf8_decode_string(&cursor, start + bytes.size(), &out);
  FUZZ_CHECK(*out == 0);
  const Fat decoded(room.data(), out);
  FUZZ_CHECK(decoded == expected);
  FUZZ_CHECK((status == UTF8_OK) == well_formed);
  const size_t text_length = strnlen(bytes.c_str(), bytes.size());
  FUZZ_CHECK(cursor == start + text_length);

  // The same text through the one-character decoder and the sequence test.
  for (const unsigned char *p = start, *end = start + text_length; p < end;) {
    FAT_CHAR reference_code = 0, code = 0;
    const int length = ReferenceSequence(p, end, false, &reference_code);
    const unsigned char *q = p;
    const int one = utf8_decode_char(&q, end, &code, 0);
    if (length > 0) {
      FUZZ_CHECK(one == UTF8_OK && code == reference_code && q == p + length);
      FUZZ_CHECK(utf8_legal_p(p, length));
    } else {
      FUZZ_CHECK(one != UTF8_OK && q == p);
    }
    // Surrogates allowed: the reference with the ED A0-BF forms.
    FAT_CHAR loose_reference = 0, loose = 0;
    const int loose_length = ReferenceSequence(p, end, true, &loose_reference);
    q = p;
    const int loose_status = utf8_decode_char(&q, end, &loose, 1);
    if (loose_length > 0) {
      FUZZ_CHECK(loose_status == UTF8_OK && loose == loose_reference && q == p + loose_length);
      const unsigned char *r = p;
      uint16_t value = 0;
      FUZZ_CHECK(utf8_char_value(&r, end, &value) == UTF8_OK && r == q);
      FUZZ_CHECK(value == (loose >= 0x10000 ? REPLACEMENT_CHARACTER : loose));
    } else {
      FUZZ_CHECK(loose_status != UTF8_OK && q == p);
    }
    p += length > 0 ? length : 1;
  }

  // The whole-string converters read up to the first zero byte.
  const std::string text(bytes.data(), text_length);
  const Fat prefix_expected = ReferenceDecode(text, &well_formed);
  const auto text_copy = fuzz::CString(text);
  FUZZ_CHECK(FromFat(utf8_to_fat_shared(text_copy.get())) == prefix_expected);
  Owned<FAT_CHAR> fat(utf8_thin_to_fat(text_copy.get()));
  FUZZ_CHECK(FromFat(fat.get()) == prefix_expected);

  // Every character of a zero-terminated text through the decoder that
  // stops at the terminator and gives U+FFFD for anything else.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text_copy.get());
  const unsigned char *const text_end = p + text.size();
  while (*p != 0) {
    const unsigned char *before = p;
    FAT_CHAR code = 0;
    const int result = utf8_char_value_or_replacement(&p, &code);
    FUZZ_CHECK(p > before && p <= text_end);
    FAT_CHAR reference = 0;
    const int length = ReferenceSequence(before, text_end, true, &reference);
    if (result == UTF8_OK) {
      FUZZ_CHECK(length > 0 && code == reference && p == before + length);
    } else {
      FUZZ_CHECK(code == REPLACEMENT_CHARACTER);
    }
  }
  return decoded;
}

// Encodes code points (no zeros) with the room given, checks the result
// against fat_to_utf8, and returns the encoding.
std::string CheckUtf8Encoding(const Fat &code_points, size_t room_size) {
  const auto exact = fuzz::FatCopy(code_points);
  const FAT_CHAR *const fat = exact.get();
  const size_t needed = utf8_fat_length(fat);
  size_t sum = 1;
  for (FAT_CHAR code : code_points) sum += static_cast<size_t>(utf8_char_length(code));
  FUZZ_CHECK(needed == sum);

  Owned<char> whole(fat_to_utf8(fat, nullptr));
  const std::string encoded = whole.get();
  FUZZ_CHECK(encoded.size() + 1 == needed);

  // An exact-size allocation, so that a write past the room is caught.
  if (room_size > 0) {
    std::unique_ptr<unsigned char[]> room(new unsigned char[room_size]);
    const int status = utf8_encode_string(room.get(), room.get() + room_size, fat);
    if (room_size >= needed) {
      FUZZ_CHECK(status == UTF8_OK);
      FUZZ_CHECK(reinterpret_cast<char *>(room.get()) == encoded);
    } else {
      FUZZ_CHECK(status == UTF8_NO_ROOM);
      const size_t written = strnlen(reinterpret_cast<char *>(room.get()), room_size);
      FUZZ_CHECK(written < room_size);  // terminated inside the room
      FUZZ_CHECK(encoded.compare(0, written, reinterpret_cast<char *>(room.get()), written) == 0);
    }
  }

  // One character at a time, into the exact room and into one byte less.
  for (FAT_CHAR code : code_points) {
    const int length = utf8_char_length(code);
    FUZZ_CHECK(length >= 1 && length <= 4);
    std::unique_ptr<unsigned char[]> room(new unsigned char[length + 1]);
    FUZZ_CHECK(utf8_encode_char(code, room.get(), room.get() + length) == UTF8_NO_ROOM);
    FUZZ_CHECK(utf8_encode_char(code, room.get(), room.get() + length + 1) == UTF8_OK);
    FUZZ_CHECK(room[length] == 0 && strlen(reinterpret_cast<char *>(room.get())) == static_cast<size_t>(length));
    if (code <= 0x10FFFF) {
      const unsigned char *cursor = room.get();
      FAT_CHAR back = 0;
      FUZZ_CHECK(utf8_decode_char(&cursor, room.get() + length, &back, 1) == UTF8_OK);
      FUZZ_CHECK(back == code && cursor == room.get() + length);
    }
  }
  return encoded;
}

// Thin strings in ISO-8859-1, or in Windows-1252 when recode is on: the
// code points and back give the same bytes.
void CheckSingleByte(const std::string &text, bool recode) {
  const auto text_copy = fuzz::CString(text);
  Owned<FAT_CHAR> fat(thin_to_fat(text_copy.get()));
  const Fat code_points = FromFat(fat.get());
  FUZZ_CHECK(code_points.size() == text.size());
  FUZZ_CHECK(FromFat(thin_to_fat_shared(text_copy.get())) == code_points);
  for (size_t i = 0; i < text.size(); i++) {
    const auto byte = static_cast<unsigned char>(text[i]);
    FUZZ_CHECK(code_points[i] == (recode ? cp1252_to_unicode(byte) : byte));
  }
  Owned<char> back(fat_to_thin(fat.get(), nullptr));
  FUZZ_CHECK(back.get() == text);
  // In place: the code points recoded as Windows-1252 give the bytes back.
  const auto recoded = fuzz::FatCopy(code_points);
  recode_cp1252_fat(recoded.get());
  Owned<char> again(fat_to_thin(recoded.get(), nullptr));
  FUZZ_CHECK(again.get() == text);
}

void CheckCp1252Table() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  for (FAT_CHAR byte = 0; byte < 256; byte++) {
    const FAT_CHAR code = cp1252_to_unicode(byte);
    FUZZ_CHECK(unicode_to_cp1252(code) == byte);
    FUZZ_CHECK(c1_control_p(byte) == (byte >= 0x80 && byte <= 0x9F));
    if (cp1252_undefined_p(byte)) FUZZ_CHECK(code == byte);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  CheckCp1252Table();
  fuzz::Input input(data, size);
  const uint8_t mode = input.Byte();
  const size_t room_size = input.Byte();
  const int32_t encoding = (mode & 1) ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  fsm_settings.recode_cp1252 = (mode & 2) != 0;
  const std::string payload = input.Rest();

  // UTF-8 decoding and the round trips through it.
  const Fat decoded = CheckUtf8Decoding(payload);
  const std::string encoded = CheckUtf8Encoding(decoded, room_size);
  bool well_formed;
  const std::string text(payload.c_str());
  const Fat prefix = ReferenceDecode(text, &well_formed);
  if (well_formed) FUZZ_CHECK(CheckUtf8Encoding(prefix, 0) == text);
  bool again_well_formed;
  FUZZ_CHECK(ReferenceDecode(encoded, &again_well_formed) == decoded);
  FUZZ_CHECK(again_well_formed);

  // The payload as 32-bit code points (zeros left out).
  Fat code_points;
  for (size_t i = 0; i + 4 <= payload.size(); i += 4) {
    FAT_CHAR code;
    memcpy(&code, payload.data() + i, 4);
    if (code != 0) code_points.push_back(code);
  }
  const std::string wide = CheckUtf8Encoding(code_points, room_size);
  bool scalar_values = true;
  for (FAT_CHAR code : code_points) scalar_values &= code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  if (scalar_values) {
    bool wide_well_formed;
    FUZZ_CHECK(ReferenceDecode(wide, &wide_well_formed) == code_points);
    FUZZ_CHECK(wide_well_formed);
  }
  // Single-byte forms: lossy for characters without one, so only run.
  const auto fat = fuzz::FatCopy(code_points);
  Owned<char> thin(fat_to_thin(fat.get(), nullptr));
  FUZZ_CHECK(strlen(thin.get()) == code_points.size());
  for (size_t i = 0; i < code_points.size(); i++) {
    const FAT_CHAR code = code_points[i];
    const auto byte = static_cast<unsigned char>(thin.get()[i]);
    if (code < 256) FUZZ_CHECK(byte == code);
    else if (byte != '?') FUZZ_CHECK(cp1252_to_unicode(byte) == code);
  }

  CheckSingleByte(text, fsm_settings.recode_cp1252 && fsm_context.in_encoding != CHAR_ENC_UTF_8);
  return 0;
}
