// Judges arbitrary symbol names as flag diacritics and checks the judgement
// and the records against a reference reading of the flag syntax:
//   @F@, or @X.field@ or @X.field.field@ where X is an action letter and a
//   field is a non-empty run of characters other than '@' and '.', in
//   which '%' takes the next character as it is. C, I, L, T, X and F take
//   one field (F's ending in "("), D and R one or two, P, N, U, S and E two.
// - flag_diacr_p agrees with the reference, and flag_diacr_action gives the
//   letter's action for every well-formed name;
// - the byte readers (intern_thin_symbol, intern_utf8_symbol) give the
//   label of the name as decoded, which keeps the name; for a well-formed
//   name it carries a record with that action, whose attribute and value
//   ids name the unescaped fields in the maps the header gives for the
//   action; any other name gets no record;
// - make_flag_diacr deletes exactly the escapes of the fields it reads;
// - print_flag_diacritic describes the flag without any error, starting
//   with the label's name and quoting the field names (UTF-8 output).
//
// Input: one byte of mode (bit 0: UTF-8 encodings, bit 1: recode-cp1252,
// bit 2: the name is read by intern_utf8_symbol rather than
// intern_thin_symbol, which reads the input encoding), then the name up to
// its first zero byte.
//
// Label maps live for the process and are never freed, so the target stops
// interning new names once the maps hold kLabelBudget labels and only
// judges them from then on.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/fat_string.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/string_buffer.h"
#include "fuzz/fuzz_support.h"

namespace {

using Fat = std::vector<FAT_CHAR>;  // no terminator

constexpr uint32_t kLabelBudget = 300000;

struct Reading {
  bool well_formed = false;
  FAT_CHAR letter = 0;
  std::vector<Fat> fields;        // unescaped
  std::vector<size_t> escapes;    // escapes in each field
};

int32_t ActionOf(FAT_CHAR letter) {
  static const char kLetters[] = "CPNUDRFISELTX";
  static const int32_t kActions[] = {FLAG_CLEAR,       FLAG_POSITIVE_SET, FLAG_NEGATIVE_SET, FLAG_UNIFY,
                                     FLAG_DISALLOW,    FLAG_REQUIRE,      FLAG_FUNCTION,     FLAG_INSERT,
                                     FLAG_SET_TO_ATTR, FLAG_EQUAL_ATTR,   FLAG_LIST,         FLAG_TRANSDUCER,
                                     FLAG_EXCLUDE_LIST};
  if (letter == 0 || letter > 127) return 0;
  const char *at = strchr(kLetters, static_cast<int>(letter));
  return at != nullptr ? kActions[at - kLetters] : 0;
}

Reading Read(const Fat &name) {
  Reading reading;
  const size_t n = name.size();
  if (n == 3 && name[0] == '@' && name[1] == 'F' && name[2] == '@') {
    reading.well_formed = true;
    reading.letter = 'F';
    return reading;
  }
  if (n < 4 || name[0] != '@' || name[2] != '.' || ActionOf(name[1]) == 0) return reading;
  reading.letter = name[1];
  size_t i = 3;
  bool last_raw_paren = false;
  for (;;) {
    Fat field;
    size_t escapes = 0;
    while (i < n && name[i] != '@' && name[i] != '.') {
      if (name[i] == '%') {
        if (i + 1 == n) return reading;
        i++;
        escapes++;
      }
      field.push_back(name[i++]);
    }
    if (field.empty() || i == n) return reading;
    last_raw_paren = name[i - 1] == '(';
    reading.fields.push_back(field);
    reading.escapes.push_back(escapes);
    if (name[i] == '@') break;
    i++;  // the '.'
    if (reading.fields.size() == 2) return reading;
  }
  if (i + 1 != n) return reading;
  const size_t count = reading.fields.size();
  switch (reading.letter) {
    case 'C': case 'I': case 'L': case 'T': case 'X': reading.well_formed = count == 1; break;
    case 'F': reading.well_formed = count == 1 && last_raw_paren; break;
    case 'D': case 'R': reading.well_formed = true; break;
    default: reading.well_formed = count == 2; break;
  }
  return reading;
}

Fat FromFat(const FAT_CHAR *fat) {
  Fat out;
  for (; fat != nullptr && *fat != 0; fat++) out.push_back(*fat);
  return out;
}

Fat Terminated(Fat fat) {
  fat.push_back(0);
  return fat;
}

Fat MapName(const SYMBOL_MAP *map, int32_t id) {
  FUZZ_CHECK(map != nullptr && id >= 0 && static_cast<uint32_t>(id) < map->count);
  const LABEL *label = map->items[id];
  FUZZ_CHECK(label != nullptr && label->arity == 1);
  return FromFat(label->name);
}

std::string Utf8(const Fat &fat) {
  const Fat terminated = Terminated(fat);
  char *text = fat_to_utf8(terminated.data(), nullptr);
  std::string out = text;
  vantle_free(text);
  return out;
}

// A field's name between single quotes, as the description writes it.
std::string Quoted(const Fat &field) {
  std::string out(1, '\'');
  out.append(Utf8(field));
  out.push_back('\'');
  return out;
}

uint32_t LabelsHeld() { return LABEL_MAP->count + ATTRIBUTE_MAP->count + VALUE_MAP->count; }

void CheckRecord(const Reading &reading, const FLAG_DIACR *flag) {
  const int32_t action = reading.fields.empty() ? FLAG_FAIL : ActionOf(reading.letter);
  FUZZ_CHECK(flag != nullptr && flag->action == action);
  FUZZ_CHECK(flag_action_kind(flag) != FLAG_KIND_NONE);
  if (action == FLAG_FAIL) {
    FUZZ_CHECK(flag->attribute == 0 && flag->value == 0);
    return;
  }
  FUZZ_CHECK(MapName(ATTRIBUTE_MAP, flag->attribute) == reading.fields[0]);
  switch (action) {
    case FLAG_INSERT: case FLAG_LIST: case FLAG_EXCLUDE_LIST: case FLAG_TRANSDUCER: case FLAG_FUNCTION:
      FUZZ_CHECK(MapName(LABEL_MAP, flag->value) == reading.fields[0]);
      break;
    case FLAG_SET_TO_ATTR: case FLAG_EQUAL_ATTR:
      FUZZ_CHECK(MapName(ATTRIBUTE_MAP, flag->value) == reading.fields[1]);
      break;
    case FLAG_CLEAR:
      FUZZ_CHECK(flag->value == 0);
      break;
    default:
      if (reading.fields.size() == 1)
        FUZZ_CHECK(flag->value == 0);
      else
        FUZZ_CHECK(MapName(VALUE_MAP, flag->value) == reading.fields[1]);
      break;
  }
}

// The name with the escapes of the fields that make_flag_diacr reads
// deleted (the value of the target-naming actions is not read).
Fat Unescaped(const Reading &reading, const Fat &name) {
  if (reading.fields.empty()) return name;
  Fat out{'@', reading.letter, '.'};
  const int32_t action = ActionOf(reading.letter);
  const bool target = action == FLAG_INSERT || action == FLAG_LIST || action == FLAG_EXCLUDE_LIST ||
                      action == FLAG_TRANSDUCER || action == FLAG_FUNCTION;
  out.insert(out.end(), reading.fields[0].begin(), reading.fields[0].end());
  if (target) {
    // The rest of the text as it was: everything after the raw field.
    size_t raw_end = 3;
    while (name[raw_end] != '@') raw_end += name[raw_end] == '%' ? 2 : 1;
    out.insert(out.end(), name.begin() + static_cast<ptrdiff_t>(raw_end), name.end());
    return out;
  }
  if (reading.fields.size() == 2) {
    out.push_back('.');
    out.insert(out.end(), reading.fields[1].begin(), reading.fields[1].end());
  }
  out.push_back('@');
  return out;
}

void CheckDescription(uint32_t id, const Fat &name, const Reading &reading, const FLAG_DIACR *flag) {
  STRING_BUFFER *buffer = make_string_buffer(16);
  const int errors_before = fuzz::errors_seen;
  const size_t length = print_flag_diacritic(id, buffer);
  FUZZ_CHECK(fuzz::errors_seen == errors_before);
  FUZZ_CHECK(length == buffer->length && strlen(buffer->thin) == length);
  if (fsm_context.out_encoding == CHAR_ENC_UTF_8) {
    const std::string text = buffer->thin;
    const std::string printed_name = Utf8(name);
    FUZZ_CHECK(text.compare(0, printed_name.size() + 2, printed_name + ": ") == 0);
    const std::string description = text.substr(printed_name.size());
    if (flag->action != FLAG_FAIL) FUZZ_CHECK(description.find(Quoted(reading.fields[0])) != std::string::npos);
    if (reading.fields.size() == 2 && flag->value != 0)
      FUZZ_CHECK(description.find(Quoted(reading.fields[1])) != std::string::npos);
  }
  free_string_buffer(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  fuzz::Input input(data, size);
  const uint8_t mode = input.Byte();
  const int32_t encoding = (mode & 1) ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  fsm_settings.recode_cp1252 = (mode & 2) != 0;
  const std::string bytes = input.Rest().c_str();  // up to the first zero byte
  // The name as the byte reader of the mode decodes it: UTF-8 always, or
  // the input encoding (ISO-8859-1 bytes are the code points, recoded as
  // Windows-1252 with recode-cp1252 ON).
  const bool utf8_reader = (mode & 4) != 0;
  Fat name;
  if (utf8_reader || fsm_context.in_encoding == CHAR_ENC_UTF_8) {
    FAT_CHAR *fat = utf8_thin_to_fat(fuzz::CString(bytes).get());
    name = FromFat(fat);
    vantle_free(fat);
  } else {
    for (unsigned char byte : bytes) name.push_back(byte);
  }
  // Interning recodes 0x80-0x9F in place with recode-cp1252 ON: judge the
  // name the label will carry.
  Fat work = Terminated(name);
  if (fsm_settings.recode_cp1252) recode_cp1252_fat(work.data());
  name = FromFat(work.data());

  const Reading reading = Read(name);
  const auto exact = fuzz::FatCopy(name);
  FUZZ_CHECK(flag_diacr_p(exact.get()) == reading.well_formed);
  const int32_t action = flag_diacr_action(exact.get());
  if (reading.well_formed) FUZZ_CHECK(action == (reading.fields.empty() ? FLAG_FAIL : ActionOf(reading.letter)));
  if (name.empty() || name[0] != '@') return 0;

  uint32_t known = NO_LABEL;
  const bool found = find_symbol_id(exact.get(), &known) == 0;
  if (!found && LabelsHeld() >= kLabelBudget) return 0;
  uint32_t id = NO_LABEL;
  const auto text = fuzz::CString(bytes);
  const int rc = utf8_reader ? intern_utf8_symbol(&id, text.get()) : intern_thin_symbol(&id, text.get());
  FUZZ_CHECK(rc == 0);  // the name starts with '@', a complete character
  FUZZ_CHECK(id != NO_LABEL && id < LABEL_MAP->count);
  if (found) FUZZ_CHECK(id == known);
  const LABEL *label = LABEL_MAP->items[id];
  FUZZ_CHECK(label->arity == 1 && FromFat(label->name) == name);
  if (!reading.well_formed) {
    FUZZ_CHECK(label->flag == nullptr);
    return 0;
  }
  CheckRecord(reading, label->flag);
  CheckDescription(id, name, reading, label->flag);

  // The record made directly, and the escapes it deletes.
  const auto edited = fuzz::FatCopy(name);
  FLAG_DIACR *flag = make_flag_diacr(edited.get());
  CheckRecord(reading, flag);
  vantle_free(flag);
  FUZZ_CHECK(FromFat(edited.get()) == Unescaped(reading, name));
  return 0;
}
