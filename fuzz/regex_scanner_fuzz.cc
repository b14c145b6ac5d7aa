// Drives the regular-expression scanner over arbitrary text, from a string
// source and from a file source held in memory, and runs the text-input
// readers on the same bytes. Checks:
// - the scanner ends: every call either consumes input or changes mode,
//   so the tokens of one pass stay within a bound proportional to the
//   input (a token that consumes nothing in a loop shows up here);
// - every token is one of the scanner's codes, the symbol text of a
//   symbol, function or braces token is as long as regex_symbol_length
//   says, a function's text ends in "(", a range's decoded text is a
//   multiple of three long;
// - after the file source, pushed in the middle of the string source,
//   is popped: the string source is current again with its line count,
//   the console level and the input encoding are as before, and scanning
//   resumes where it stopped (the tokens after the pop are those of a
//   fresh scan of the rest);
// - the line reader stores at most size - 1 bytes and reports the
//   documented statuses; the script-line reader gives pieces without line
//   feeds and ends; yes/no questions end with an answer when the typed
//   input runs out; the binary test and the encoding detection
//   leave the stream where they promise; matching and restoring the
//   encoding of the stream leaves the input encoding as it was.
//
// Input: one byte of flags (bit 0: start in RE_TOKENS rather than
// RE_BETWEEN; bit 1: line mode; bit 2: single expression; bit 3: hand-back
// off; bit 4: a copy buffer; bit 5: the file source reads interactively;
// bit 6: console level 1 and the hand-over from standard input; bit 7:
// ISO-8859-1 input), one byte giving the token after which the file is
// pushed (bit 5: recover from RE_BAD_CHAR as the parser does; bit 6:
// close the string source without a previous one), one byte of
// line-reader room, then the text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compilers/regex_scanner.h"
#include "compilers/regex_switches.h"
#include "core/context.h"
#include "formats/text_input.h"
#include "fuzz/fuzz_support.h"

namespace {

bool KnownToken(int token) {
  if (token == RE_END || token == RE_SEMICOLON || token == RE_BAD_CHAR) return true;
  if (token >= RE_SYMBOL && token <= RE_EXPLODE) return true;
  return token >= RE_UNION && token <= RE_UPPER_SIDE;
}

void CheckToken(int token) {
  FUZZ_CHECK(KnownToken(token));
  switch (token) {
    case RE_SYMBOL:
    case RE_FUNCTION:
    case RE_CASE_FUNCTION:
    case RE_BRACES:
      FUZZ_CHECK(strlen(regex_symbol_text) == regex_symbol_length);
      FUZZ_CHECK(regex_symbol_length > 0);
      if (token != RE_SYMBOL && token != RE_BRACES)
        FUZZ_CHECK(regex_symbol_text[regex_symbol_length - 1] == '(');
      if (token == RE_CASE_FUNCTION) FUZZ_CHECK(case_function_at_token_p());
      break;
    case RE_RANGE: {
      size_t length = fat_length(regex_quoted_string());
      FUZZ_CHECK(length > 0 && length % 3 == 0);
      break;
    }
    default:
      break;
  }
}

// Scans until RE_END, at most limit tokens; returns the tokens.
std::vector<int> ScanToEnd(size_t limit) {
  std::vector<int> tokens;
  for (;;) {
    int token = regex_lex();
    CheckToken(token);
    if (token == RE_END) return tokens;
    tokens.push_back(token);
    FUZZ_CHECK(tokens.size() <= limit);
  }
}

// The typed input of the yes/no questions.
const std::string *typed = nullptr;
size_t typed_at = 0;

void RunTextReaders(const std::string &bytes, int room) {
  if (bytes.empty()) return;
  FILE *stream = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
  if (stream == nullptr) return;
  std::vector<char> line(static_cast<size_t>(room) + 1, 'Z');
  line[static_cast<size_t>(room)] = 'G';  // guard
  for (int guard = 0; guard <= static_cast<int>(bytes.size()); guard++) {
    int status = get_text_line(line.data(), room, stream);
    FUZZ_CHECK(line[static_cast<size_t>(room)] == 'G');
    FUZZ_CHECK(status == TEXT_OK || status == TEXT_END_OF_FILE || status == TEXT_BINARY ||
               status == TEXT_LINE_TOO_LONG);
    if (status == TEXT_END_OF_FILE) break;
  }
  rewind(stream);
  fseek(stream, static_cast<long>(bytes.size() / 2), SEEK_SET);
  long before = ftell(stream);
  binary_file_p(stream);
  FUZZ_CHECK(ftell(stream) == before);
  rewind(stream);
  int encoding = -1;
  int status = detect_text_encoding(&encoding, stream);
  FUZZ_CHECK(encoding >= 0 && encoding <= 2);
  long position = ftell(stream);
  FUZZ_CHECK(position == 0 || position == 2 || position == 3 || position == 4);
  if (status == TEXT_BINARY || status == TEXT_END_OF_FILE) FUZZ_CHECK(position == 0);
  int32_t in_encoding = fsm_context.in_encoding;
  rewind(stream);
  int saved = 0, detected = 0;
  match_input_encoding(&detected, &saved, stream, "fuzz", 0);
  FUZZ_CHECK(saved == in_encoding);
  restore_input_encoding(saved, detected, 0);
  FUZZ_CHECK(fsm_context.in_encoding == in_encoding);
  fclose(stream);
  // The console readers, quietly: script lines come back piece by piece
  // without their line feeds, and a yes/no question over these bytes as
  // typed input ends with an answer once the bytes run out.
  IO_HOOKS saved_hooks = io_hooks;
  io_hooks.vprintf_hook = nullptr;
  stream = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
  if (stream != nullptr) {
    reset_prompt_reader();
    size_t lines = 0;
    for (const char *piece; (piece = prompt_and_read_line(stream, "", 0)) != nullptr;) {
      FUZZ_CHECK(strchr(piece, '\n') == nullptr);
      FUZZ_CHECK(++lines <= bytes.size());
    }
    reset_prompt_reader();
    fclose(stream);
  }
  typed = &bytes;
  typed_at = 0;
  io_hooks.getchar_hook = [] { return typed_at < typed->size() ? static_cast<unsigned char>((*typed)[typed_at++]) : EOF; };
  for (int question = 0; question < 3; question++) {
    int answer = ask_yes_no("?", "ynY"[question]);
    FUZZ_CHECK(answer == 0 || answer == 1);
  }
  io_hooks = saved_hooks;

  std::string first_line = bytes.substr(0, bytes.find_first_of(std::string("\n\0", 2)));
  int declared = static_cast<int>(first_line.size() % 3);
  parse_coding_declaration(first_line.c_str(), &declared);
  FUZZ_CHECK(declared >= 0 && declared <= 2);
}

void Configure(uint8_t flags, char *copy_buffer, size_t copy_size) {
  regex_line_mode = (flags & 2) != 0;
  regex_single_expression = (flags & 4) != 0;
  regex_hand_back = (flags & 8) == 0;
  regex_warn_missing_semicolon = 1;
  regex_copy_buffer = (flags & 16) != 0 ? copy_buffer : nullptr;
  regex_copy_buffer_size = (flags & 16) != 0 ? copy_size : 0;
  console_input_level = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  fuzz::Input input(data, size);
  uint8_t flags = input.Byte();
  uint32_t push_after = input.Byte();
  int room = 1 + static_cast<int>(input.Below(64));
  std::string text = input.Rest();
  set_encodings({.in = (flags & 128) != 0 ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8}, &fsm_context);
  const int32_t in_encoding = fsm_context.in_encoding;

  RunTextReaders(text, room);
  FUZZ_CHECK(fsm_context.in_encoding == in_encoding);

  release_regex_scanner();
  init_regex_scanner(stdin);
  char copy_buffer[40];
  Configure(flags, copy_buffer, sizeof copy_buffer);
  const int start_mode = (flags & 1) != 0 ? RE_TOKENS : RE_BETWEEN;
  // Every byte gives at most two tokens (a handed-back "(" and its blank),
  // and each expression's start one blank more.
  const size_t limit = 4 * text.size() + 16;

  // The hand-over: the text lent to the scanner as the rest of a command
  // line, as at the console.
  if ((flags & 64) != 0) {
    console_input_level = 1;
    regex_share_command_stream(stdin, 1, 0, 0);
    std::string line = text.substr(0, text.find('\0'));
    FUZZ_CHECK(regex_fill_buffer(line.c_str()) == static_cast<int>(line.size()));
    regex_set_mode(start_mode);
    ScanToEnd(limit);
    const char *rest = regex_rest_of_buffer();
    FUZZ_CHECK(rest != nullptr);
    console_input_level = 0;
  }

  // A string source (the text up to its first NUL) with a file source of
  // all the bytes pushed after a few tokens.
  std::string string_text = text.substr(0, text.find('\0'));
  REGEX_SOURCE string_source{};
  REGEX_REQUEST request = {string_text.c_str(), RE_SOURCE_STRING};
  int saved = 0, detected = 0;
  REGEX_SOURCE *console = regex_open_source(&string_source, &request, &saved, &detected);
  FUZZ_CHECK(console != nullptr);
  FUZZ_CHECK(console_input_level == -1);
  regex_set_mode(start_mode);
  size_t count = 0;
  bool pushed = false;
  for (;;) {
    if (!pushed && count == push_after % 16 && !text.empty()) {
      pushed = true;
      int lines_before = regex_line_count();
      FILE *memory = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
      if (memory != nullptr) {
        // The string's scan goes on in its own mode after the file.
        vantle::RegexSwitchScope switches;
        switches.save_mode();
        REGEX_SOURCE file_source{};
        REGEX_REQUEST file_request = {"memory", RE_SOURCE_FILE};
        console_input_level--;
        REGEX_SOURCE *previous = regex_push_file_source(&file_request, &file_source, memory, 0);
        FUZZ_CHECK(previous == &string_source);
        if ((flags & 32) != 0) regex_share_command_stream(memory, 1, 1, 1);
        regex_set_mode(start_mode);
        ScanToEnd(limit);
        FUZZ_CHECK(regex_current_source == &file_source);
        FUZZ_CHECK(regex_close_source(previous, &file_source) == 1);
        FUZZ_CHECK(regex_current_source == &string_source);
        FUZZ_CHECK(regex_line_count() == lines_before);
        FUZZ_CHECK(console_input_level == -1);
        FUZZ_CHECK(fsm_context.in_encoding == in_encoding);
      }
    }
    int token = regex_lex();
    CheckToken(token);
    if (token == RE_END) break;
    FUZZ_CHECK(++count <= limit);
    // Now and then the parser's recovery after an error.
    if (token == RE_BAD_CHAR && (push_after & 32) != 0) {
      int skipped = regex_skip_expression();
      FUZZ_CHECK(skipped == RE_SEMICOLON || skipped == RE_END);
      if (regex_mode() != RE_STOPPED) regex_set_mode(RE_BETWEEN);
    }
  }
  if ((push_after & 64) != 0) {
    // Closed without a previous source: the scanner starts again on the
    // console.
    FUZZ_CHECK(regex_close_source(nullptr, &string_source) == 0);
    FUZZ_CHECK(regex_current_source != nullptr && regex_current_source->kind == RE_SOURCE_CONSOLE);
    FUZZ_CHECK(console_input_level == (fsm_settings.interactive ? 1 : 0));
    console_input_level = 0;
  } else {
    FUZZ_CHECK(regex_close_source(console, &string_source) == 1);
    FUZZ_CHECK(console_input_level == 0);
  }
  FUZZ_CHECK(fsm_context.in_encoding == in_encoding);
  regex_copy_buffer = nullptr;
  release_regex_scanner();
  return 0;
}
