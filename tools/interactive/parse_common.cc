/*
 * Reads the shared parts of a command line for the handlers: its end, its output clause, numbers,
 * names and file arguments, and reports what does not fit. A handler reads tokens, then lets
 * iy_parse_output take the output clause and the end of the command. The destination is kept in
 * file-level state until iy_close_output clears it, so one command's output must be closed before
 * the next is parsed. A pipe starts during parsing, while a file waits for the first iy_output
 * call. Failures mark the command failed and come back as codes that handlers return unchanged.
 */
#include "tools/interactive/parse_common.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/char_print.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "formats/definitions.h"
#include "formats/text_input.h"
#include "lib/program/command_number.h"
#include "lib/program/output_check.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/definition_commands.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/stack_table.h"

namespace {

// The output destination of the command being run.
FILE *output_stream = nullptr;
// Set while the destination is a pipe, when output_stream holds the same FILE; iy_close_output
// tests it first so that the stream is closed as a pipe and not a second time as a file.
FILE *output_pipe = nullptr;
// The file name or the pipe's command text, cut at 1023 characters. It has to outlive parsing
// because a file is opened later, and the messages on closing name it too.
char output_name[1024];
// A "> file" not opened yet: it is opened when the command first asks for
// its output, so that a command that has nothing to write leaves it alone.
bool output_file_pending = false;

// TK_EOL2 and TK_SEMI are left out because something is still unread after them; iy_finish_end
// reads it.
bool consumed_line_end(int token) { return token == TK_EOL || token == TK_END_MARK || token == 0; }

}  // namespace

void iy_drop_line_rest(void) { iy_drop_rest_of_line(); }

// Pass true when the line end has been read. The returned code lets a caller end with a single
// return statement.
int iy_error_tail(bool line_consumed) {
  iy_mark_failed();
  if (!line_consumed) iy_drop_line_rest();
  fputs("\n", stderr);
  return IY_PARSE_FAILED;
}

// Names the offending text, then shows the usage of the command, and of its variable if one is
// current. Without a current command the text is reported as an unknown command instead.
int iy_syntax_error(int token) {
  // A token that consumed nothing has no text: the word that stands there
  // is named instead, and the line is read with it.
  char *rest = nullptr;
  char word[256];
  const char *text = iy_token_text();
  bool line_consumed = consumed_line_end(token) || iy_line_consumed();
  if (text[0] == '\0' && !line_consumed) {
    rest = iy_read_rest_of_line();
    line_consumed = true;
    // The word stops at a blank, ';' or '|': a rest of "foo; bar" is reported as "foo". A missing
    // rest gives an empty word, and word holds at most 255 characters.
    size_t length = rest != nullptr ? strcspn(rest, " \t;|") : 0;
    snprintf(word, sizeof word, "%.*s", static_cast<int>(length), rest != nullptr ? rest : "");
    text = word;
  }
  if (iy_state.current_command != nullptr) {
    report_warning("Please, check the parameters: %s\nCommand not executed", text);
    iy_print_usage(iy_state.current_command);
    if (iy_state.current_variable != nullptr) iy_print_usage(iy_state.current_variable);
  } else {
    report_warning("command '%s' not found", text);
  }
  vantle_free(rest);
  return iy_error_tail(line_consumed);
}

// Unlike iy_syntax_error this drops no line rest: the end token has been read already, and after
// ';' another command may follow on the line.
int iy_missing_arguments(int token) {
  iy_finish_end(token);
  report_warning("Please, check the parameters: %s\nCommand not executed", "");
  iy_print_usage(iy_state.current_command);
  iy_mark_failed();
  fputs("\n", stderr);
  return IY_PARSE_FAILED;
}

bool iy_read_number(const char *text, long long low, long long high, long long *value) {
  std::string refusal;
  if (read_command_number(text, low, high, value, &refusal)) return true;
  report_error("%s.", refusal.c_str());
  return false;
}

int iy_not_available(void) {
  report_warning("'%s' is not available in this build.", iy_state.current_command->name);
  return iy_error_tail(false);
}

void iy_unput_token(void) {
  const char *text = iy_raw_token_text();
  // Characters go back last first, so that they are read again in their order: for "ab", 'b' is
  // put back and then 'a'.
  for (size_t i = strlen(text); i > 0; i--) iy_unput(static_cast<unsigned char>(text[i - 1]));
}

bool iy_is_end(int token) { return token == TK_EOL || token == TK_EOL2 || token == TK_SEMI || token == TK_END_MARK; }

// TK_EOL and TK_END_MARK need nothing more. For the other two ends one further token is read in
// MODE_AFTER_VALUE and discarded.
void iy_finish_end(int token) {
  if (token == TK_EOL2 || token == TK_SEMI) {
    iy_set_mode(MODE_AFTER_VALUE);
    interface_lex();
  }
}

void iy_end_or_too_many(int token) {
  if (iy_is_end(token)) {
    iy_finish_end(token);
    return;
  }
  // The token goes back first so that the warning shows the surplus from its start: "undefine all
  // extra" reports "extra". The work done before this call stands, though the command is marked
  // failed.
  if (token != TK_UNEXPECTED) iy_unput_token();
  char *rest = iy_read_rest_of_line();
  report_warning("too many arguments, ignoring: %s", rest != nullptr ? rest : "");
  vantle_free(rest);
  iy_print_usage(iy_state.current_command);
  iy_mark_failed();
}

// *code is written on failure alone, so a caller must not read it after true unless it set it
// beforehand.
bool iy_parse_bare_end(int *code) {
  if (iy_take_line_end()) return true;
  int token = interface_lex();
  if (!iy_is_end(token)) {
    *code = iy_syntax_error(token);
    return false;
  }
  iy_finish_end(token);
  return true;
}

void iy_close_output(void) {
  bool clean = true;
  if (output_pipe != nullptr) {
    clean = close_output_checked(output_pipe, true);
    output_pipe = nullptr;
  } else if (output_file_pending) {
    // Never asked for: the file was not touched.
  } else if (output_stream != nullptr && output_stream != stdout && output_stream != stderr) {
    if (fsm_settings.verbose) printf("Closing '%s'\n", output_name);
    clean = close_output_checked(output_stream, false);
  }
  output_stream = nullptr;
  output_file_pending = false;
  if (!clean) {
    // errno is saved before fflush, which may change it. Flushing standard output first puts the
    // command's earlier text ahead of the error.
    const int cause = errno;
    fflush(stdout);
    fprintf(stderr, "%s\n", write_error_message(output_name, cause));
    iy_mark_failed();
  }
}

// Callers tell the two failures apart by sign: on a negative status they return *code, on another
// nonzero status the status itself.
int iy_parse_output(int token, int *code) {
  output_stream = stdout;
  output_pipe = nullptr;
  output_file_pending = false;
  enum { TO_SCREEN, TO_FILE, TO_PIPE, NO_PIPE } destination = TO_SCREEN;
  if (token == TK_OUT_NAME) {
    snprintf(output_name, sizeof output_name, "%s", iy_file_name());
    destination = TO_FILE;
    token = interface_lex();
  } else if (token == TK_PIPE) {
    iy_set_mode(MODE_COMMAND_TEXT);
    token = interface_lex();
    if (token == TK_COMMAND_TEXT) {
      snprintf(output_name, sizeof output_name, "%s", iy_file_name());
      destination = TO_PIPE;
      token = interface_lex();
    } else {
      destination = NO_PIPE;
    }
  }
  if (!iy_is_end(token)) {
    // With no destination left after a syntax error, there is nothing for a later iy_close_output
    // to close.
    output_stream = nullptr;
    *code = iy_syntax_error(token);
    return -1;
  }
  iy_finish_end(token);
  if (destination == TO_FILE) {
    output_stream = nullptr;
    output_file_pending = true;
  } else if (destination == TO_PIPE) {
    // Text still buffered for the screen goes out before the piped command starts, so it cannot
    // appear after that command's own output.
    fflush(stdout);
    output_pipe = popen(output_name, "w");
    if (output_pipe == nullptr) {
      perror("kelvo:open_pipe");
      output_stream = nullptr;
      return IY_PARSE_FAILED;
    }
    output_stream = output_pipe;
  } else if (destination == NO_PIPE) {
    // The status is still 0 here; the null stream makes iy_output_ready fail, and that marks the
    // command failed.
    report_warning("Illegal or missing pipe.");
    output_stream = nullptr;
  }
  return 0;
}

FILE *iy_output(void) {
  if (!output_file_pending) return output_stream;
  // Cleared before the open, so that a file that could not be opened is not tried again and its
  // message is not repeated by a second call.
  output_file_pending = false;
  output_stream = fopen(output_name, "wb");
  if (output_stream == nullptr) {
    perror(output_name);
  } else if (fsm_settings.verbose) {
    printf("Opening '%s'\n", output_name);
  }
  return output_stream;
}

bool iy_output_ready(void) {
  if (iy_output() != nullptr) return true;
  iy_mark_failed();
  return false;
}

int iy_parse_listing(void (*print)(FILE *out)) {
  int code = 0;
  int status = iy_parse_output(interface_lex(), &code);
  if (status < 0) return code;
  if (status != 0) return status;
  if (iy_output_ready()) print(iy_output());
  iy_close_output();
  return IY_PARSE_RAN;
}

// The request borrows *owned, so free that text after the request has been used. For any other
// token both are left untouched.
bool iy_read_input_request(int token, IY_REQUEST *request, char **owned) {
  if (token == TK_IN_NAME) {
    *owned = expand_file_name(iy_file_name());
    request->text = *owned;
    request->stream = nullptr;
    request->kind = IY_SOURCE_FILE;
    return true;
  }
  if (token == TK_COMMAND_TEXT) {
    *owned = iy_copy_text(iy_file_name());
    request->text = *owned;
    request->stream = nullptr;
    request->kind = IY_SOURCE_PIPE;
    return true;
  }
  return false;
}

// The caller must set *name to null and *number to its default first: absent arguments leave them
// as they were, and the failure paths free *name.
int iy_parse_net_arguments(bool name_allowed, long max_number, char **name, long *number, int *code) {
  int token = interface_lex();
  if (name_allowed && token == TK_WORD) {
    *name = iy_copy_text(iy_token_text());
    token = interface_lex();
  }
  if (token == TK_NUMBER) {
    long long value = 0;
    if (!iy_read_number(iy_token_text(), 0, max_number, &value)) {
      vantle_free(*name);
      *name = nullptr;
      *code = iy_error_tail(false);
      return -1;
    }
    *number = static_cast<long>(value);
    token = interface_lex();
  }
  const int status = iy_parse_output(token, code);
  // The name belongs to the caller on status 0 alone; otherwise it is freed and reset here.
  if (status != 0) {
    vantle_free(*name);
    *name = nullptr;
  }
  return status;
}

NETWORK *iy_chosen_net(FSM_CONTEXT *context, const char *name, long position) {
  if (name != nullptr) {
    uint32_t id = 0;
    const int status =
        context->in_encoding == CHAR_ENC_UTF_8 ? intern_utf8_symbol(&id, name) : intern_thin_symbol(&id, name);
    if (status != 0) {
      iy_mark_failed();
      return nullptr;
    }
    return get_net_definition(id);
  }
  // Negative positions mean the top, and large ones are clamped before the narrowing cast: -1
  // gives 0, and 5000000000 gives 2147483647, which then has to pass the stack check.
  const int n = position < 0 ? 0 : (position > 0x7fffffff ? 0x7fffffff : static_cast<int>(position));
  if (!iy_check_stack(n)) {
    if (position >= 0) report_error("No net at position %d.", n);
    iy_mark_failed();
    return nullptr;
  }
  return iy_state.current_stack->nets->nets[n];
}

int iy_parse_file_command(bool save, void (*run)(const char *file, bool save)) {
  int token = interface_lex();
  if (token != (save ? TK_OUT_NAME : TK_IN_NAME)) return iy_syntax_error(token);
  char *file = iy_copy_text(iy_file_name());
  int code = 0;
  // The file is handed to run after the end of the command was accepted, so surplus arguments stop
  // a save or a load before it begins.
  if (iy_parse_bare_end(&code)) {
    run(file, save);
    code = IY_PARSE_RAN;
  }
  vantle_free(file);
  return code;
}

char *iy_copy_text(const char *text) {
  size_t length = strlen(text);
  // The extra byte holds the terminator, which memcpy takes along: "abc" needs 4 bytes.
  char *copy = static_cast<char *>(vantle_malloc(length + 1, "IY_ARGUMENT"));
  memcpy(copy, text, length + 1);
  return copy;
}

uint32_t iy_item_symbol(int token) {
  uint32_t id = NO_LABEL;
  // The digit "0" is kept out of this branch to become EPSILON below; a digit such as "7" is
  // interned by its text like a word.
  if (token == TK_WORD || (token == TK_DIGIT && strcmp(iy_token_text(), "0") != 0)) {
    if (!iy_intern_name(iy_token_text(), &id)) return NO_LABEL;
  } else if (token == TK_DIGIT) {
    id = EPSILON;
  } else if (token == TK_QUESTION) {
    id = OTHER;
  } else if (token == TK_QUOTED) {
    // The decoded text lives in the decoder's buffer.
    FAT_STRING name = quoted_to_fstring(iy_raw_token_text());
    if (name == nullptr || intern_symbol(&id, name) != 0) id = NO_LABEL;
  }
  return id;
}
