// The handler of apply up and apply down.
#include <cstring>

#include "core/memory.h"
#include "formats/text_input.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/parse_common.h"

namespace {

// What apply reads and where it writes: a word of the line, or an input
// file or command, and an output file.
struct ApplyArguments {
  IY_REQUEST request = {nullptr, nullptr, IY_SOURCE_FILE};
  char *input = nullptr;
  char *output = nullptr;
  char *word = nullptr;
  bool has_input = false;

  // An input token ('<' file or '<<' command): taken (true), or not one.
  bool TakeInput(int token) {
    if (token != TK_IN_NAME && token != TK_COMMAND_TEXT) return false;
    input = token == TK_IN_NAME ? expand_file_name(iy_file_name()) : iy_copy_text(iy_file_name());
    request.text = input;
    request.kind = token == TK_IN_NAME ? IY_SOURCE_FILE : IY_SOURCE_PIPE;
    has_input = true;
    return true;
  }
  void Release() {
    vantle_free(input);
    vantle_free(output);
    vantle_free(word);
  }
};

// The word on the command line, without the blanks, ';' and line end
// after it; then, when its line goes on, the end of the command. False
// with *token the offending token.
bool take_word(ApplyArguments *arguments, int *token) {
  const char *raw = iy_raw_token_text();
  const size_t length = strlen(raw);
  const bool line_ended = length > 0 && (raw[length - 1] == '\n' || raw[length - 1] == '\r');
  char *word = iy_copy_text(iy_file_name());
  size_t end = strlen(word);
  while (end > 0 && (word[end - 1] == '\n' || word[end - 1] == '\r' || word[end - 1] == ' ' ||
                     word[end - 1] == '\t' || word[end - 1] == ';')) {
    word[--end] = '\0';
  }
  arguments->word = word;
  if (line_ended) return true;
  iy_set_mode(MODE_IN_LINE_OR_FILE);
  *token = interface_lex();
  if (iy_is_end(*token)) {
    iy_finish_end(*token);
    return true;
  }
  return *token == 0;
}

// Everything after the command word; false with *token the offending
// token.
bool parse_apply_arguments(ApplyArguments *arguments, int *token) {
  *token = interface_lex();
  if (*token == TK_LINE) return take_word(arguments, token);
  if (arguments->TakeInput(*token)) {
    *token = interface_lex();
    if (*token == TK_OUT_NAME) {
      arguments->output = iy_copy_text(iy_file_name());
      *token = interface_lex();
    }
  } else if (*token == TK_OUT_NAME) {
    arguments->output = iy_copy_text(iy_file_name());
    iy_set_mode(MODE_IN_FILE);
    *token = interface_lex();
    if (arguments->TakeInput(*token)) *token = interface_lex();
  }
  if (!iy_is_end(*token)) return false;
  iy_finish_end(*token);
  return true;
}

}  // namespace

// apply up, apply down: a word on the line, or lines from the current
// source, a file ('<') or a command's output ('<<'), with an output file
// ('>') before or after the input.
int iy_run_apply(FSM_CONTEXT *, const IY_ENTRY *entry) {
  const int direction = entry->route;
  ApplyArguments arguments;
  int token = 0;
  if (!parse_apply_arguments(&arguments, &token)) {
    arguments.Release();
    return iy_syntax_error(token);
  }
  iy_apply_input(direction, arguments.has_input ? &arguments.request : nullptr, arguments.output, arguments.word,
                 direction ? "apply up> " : "apply down> ", iy_apply_and_print);
  arguments.Release();
  return IY_PARSE_RAN;
}
