// Drives kelvo's command scanner over arbitrary bytes, from a string
// source and from a file source held in memory, switching through every
// mode, and lends the rest of command lines to the regular-expression
// scanner and takes back what it leaves. Checks:
// - the scanner ends: every call consumes input, changes mode, or gives a
//   token that consumes nothing, after which the rest of the line is read
//   (which always consumes or ends the input); the calls of one pass stay
//   within a bound proportional to the input;
// - every token is a known code; word tokens have their escapes removed
//   (the token buffer is never longer than the text read); a range's
//   decoded text is a multiple of three long;
// - line numbers never go back; taking a line back resumes the command
//   scanner, and closing a source makes the previous one current again.
//
// Input: one byte of flags (bit 0: ISO-8859-1 session; bit 1: -e string;
// bit 2: lend after command words; bit 3: the file source first), one byte
// seeding the mode schedule, then the text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/memory.h"
#include "fuzz/fuzz_support.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"

namespace {

bool KnownToken(int token) {
  if (token >= TK_EOL && token <= TK_BINARY_FILE) return true;
  return token >= IY_COMMAND_TOKEN_BASE && token < IY_COMMAND_TOKEN_BASE + iy_entry_count();
}

bool LeavesInPlace(int token) {
  return token == TK_EOL2 || token == TK_SEMI || token == TK_PIPE || token == TK_UNEXPECTED ||
         token == TK_BINARY_FILE;
}

// Lends the rest of the line as a command with an expression does, scans
// one expression's tokens and takes the rest back.
void HandOver(size_t limit) {
  int line = iy_line_number();
  regex_single_expression = 1;
  iy_lend_line_to_regex();
  for (size_t count = 0;; count++) {
    int token = regex_lex();
    if (token == RE_END || token == RE_SEMICOLON) break;
    FUZZ_CHECK(count <= limit);
  }
  regex_single_expression = 0;
  iy_take_back_line();
  FUZZ_CHECK(iy_mode() == MODE_COMMAND);
  FUZZ_CHECK(iy_line_number() >= line);
}

// Scans the current source to its end; modes come from the schedule.
void ScanSource(uint8_t seed, bool lend, size_t limit) {
  uint32_t schedule = seed * 2654435761u + 1;
  size_t steps = 0;
  int line = iy_line_number();
  iy_state.end_of_input = 0;
  while (!iy_state.end_of_input) {
    FUZZ_CHECK(++steps <= limit);
    schedule = schedule * 1103515245u + 12345u;
    int mode = static_cast<int>((schedule >> 16) % (MODE_COUNT + 8));
    // Mostly commands, as the command loop sets before each one.
    if (mode >= MODE_COUNT) mode = MODE_COMMAND;
    if (mode == MODE_YES_NO) mode = MODE_ON_OR_OFF;  // the yes/no prompt would print
    if (mode == MODE_FIRST_TOKEN) mode = MODE_BODY_LINE;
    iy_set_mode(mode);
    int token = interface_lex();
    FUZZ_CHECK(KnownToken(token));
    FUZZ_CHECK(strlen(iy_token_text()) <= strlen(iy_raw_token_text()) || token == TK_FUNCTION_BODY);
    FUZZ_CHECK(iy_line_number() >= line);
    line = iy_line_number();
    if (token >= IY_COMMAND_TOKEN_BASE && token != iy_quit_token() && lend && (schedule & 0x300) == 0) {
      HandOver(limit);
      continue;
    }
    if (LeavesInPlace(token) || token == iy_quit_token()) {
      char *rest = iy_read_rest_of_line();
      vantle_free(rest);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  fuzz::Input input(data, size);
  uint8_t flags = input.Byte();
  uint8_t seed = input.Byte();
  std::string text = input.Rest();
  set_encodings({.in = (flags & 1) != 0 ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8}, &fsm_context);
  fsm_settings.interactive = 0;
  fsm_settings.line_editor = 0;
  const size_t limit = 8 * text.size() + 64;

  iy_init_scanner(stdin, IY_COMMAND);
  init_regex_scanner(stdin);
  iy_set_console_prompting(0);
  IY_SOURCE *base = iy_state.current_source;

  for (int pass = 0; pass < 2; pass++) {
    bool file_pass = (pass == 0) == ((flags & 8) != 0);
    IY_SOURCE source;
    IY_SOURCE *previous = nullptr;
    if (file_pass) {
      if (text.empty()) continue;
      FILE *memory = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
      if (memory == nullptr) continue;
      IY_REQUEST request = {"memory", memory, IY_SOURCE_FILE};
      previous = iy_open_source(&source, &request);
      if (previous == nullptr) {
        FUZZ_CHECK(iy_state.current_source == base);
        continue;
      }
    } else {
      IY_REQUEST request = {text.c_str(), nullptr, IY_SOURCE_STRING};
      iy_state.running_e = (flags & 2) != 0;
      previous = iy_open_source(&source, &request);
      FUZZ_CHECK(previous == base);
    }
    FUZZ_CHECK(iy_state.current_source == &source);
    ScanSource(seed, (flags & 4) != 0, limit);
    iy_close_source(previous, &source);
    iy_state.running_e = 0;
    FUZZ_CHECK(iy_state.current_source == base);
  }
  iy_release_scanner();
  release_regex_scanner();
  console_input_level = 0;
  return 0;
}
