// The handlers of the settings and the shell: set, show, echo, system,
// source, the directory, the last file's header, the label maps, help,
// apropos and quit.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "formats/net_file_header.h"
#include "formats/text_input.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/definition_commands.h"
#include "tools/interactive/help.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/parse_common.h"
#include "tools/interactive/settings.h"

namespace {

// On failure the system's message carries the name of the running command, or "kelvo" when none is
// set, and the command is marked failed. Both set and show print the directory through here.
void print_working_directory(void) {
  // With a null buffer getcwd allocates the text itself, which is why it goes back through free
  // and not through vantle_free.
  char *directory = getcwd(nullptr, 0);
  if (directory == nullptr) {
    perror(iy_state.current_command != nullptr ? iy_state.current_command->name : "kelvo");
    iy_mark_failed();
    return;
  }
  printf("%s\n", directory);
  free(directory);
}

// A value that is neither encoding still gives a printable text, so callers can pass the result
// straight to printf.
const char *encoding_name(int encoding) {
  if (encoding == CHAR_ENC_ISO_8859_1) return "ISO-8859-1";
  if (encoding == CHAR_ENC_UTF_8) return "UTF-8";
  return "Unknown character encoding";
}

// The value of a FILENAME variable: the working directory or the
// copyright owner.
void set_file_name_variable(const IY_ENTRY *variable) {
  if (strcmp(variable->name, "variable directory") == 0) {
    char *path = expand_file_name(iy_file_name());
    // The null test comes first and keeps chdir from being called without a path. When chdir fails
    // the process stays in its old directory.
    if (path == nullptr || chdir(path) != 0) {
      perror(path != nullptr ? path : "");
      iy_mark_failed();
    } else if (fsm_settings.verbose) {
      print_working_directory();
    }
    vantle_free(path);
    return;
  }
  CONFIG *config = fsm_read_rcfile();
  set_copyright_owner(iy_file_name());
  // The owner is printed from the configuration and not from the text just read, so the line shows
  // what is held after the call.
  if (fsm_settings.verbose) printf("%s = %s\n", variable->name, config->copyright_owner);
}

}  // namespace

int iy_run_quit(FSM_CONTEXT *, const IY_ENTRY *) { return IY_PARSE_QUIT; }

int iy_run_echo(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  if (token == TK_LINE) {
    const char *text = iy_raw_token_text();
    // One blank separates the command from its text and is dropped; further ones are kept, so two
    // blanks before "hi" print as one. An empty text fails both tests and is left alone.
    if (text[0] == ' ' || text[0] == '\t') text++;
    // The text is an argument and not the format, so a '%' in it prints as it stands.
    fsm_printf("%s", text);
  }
  return IY_PARSE_RAN;
}

int iy_run_set(FSM_CONTEXT *context, const IY_ENTRY *) {
  int token = interface_lex();
  if (token != TK_VARIABLE) return iy_syntax_error(token);
  // The scanner leaves the variable in the shared state; it is taken here before the value is
  // scanned, and its kind then decides which value tokens are accepted.
  IY_ENTRY *variable = iy_state.current_variable;
  token = interface_lex();
  switch (variable->kind) {
    case MODE_ON_OR_OFF:
      if (token != TK_ON && token != TK_OFF) return iy_syntax_error(token);
      // A variable without storage has nothing to write, but the verbose line below still prints
      // for it.
      if (variable->storage != nullptr) iy_set_setting(variable->storage, token == TK_ON ? 1 : 0, context);
      if (fsm_settings.verbose) printf("%s = %s\n", variable->name, token == TK_ON ? "ON" : "OFF");
      break;
    case MODE_CHAR_ENCODING:
      if (token == TK_UTF8 || token == TK_LATIN1) {
        int encoding = token == TK_UTF8 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
        if (variable->storage != nullptr) iy_set_setting(variable->storage, encoding, context);
        if (fsm_settings.verbose) printf("%s = %s\n", variable->name, encoding_name(encoding));
      } else if (token == TK_WORD) {
        fprintf(stderr,
                "Cannot set character encoding to '%s'.\nOnly UTF-8 and ISO-8859-1 are currently supported.\n",
                iy_token_text());
        iy_mark_failed();
      } else {
        return iy_syntax_error(token);
      }
      break;
    case MODE_FILENAME:
      if (token != TK_VALUE) return iy_syntax_error(token);
      set_file_name_variable(variable);
      break;
    case MODE_NRO: {
      if (token != TK_NUMBER) return iy_syntax_error(token);
      long long seed = 0;
      // The upper bound keeps the cast to unsigned from losing bits. A number that cannot be read
      // leaves before srand, so the random sequence goes on as it was.
      if (!iy_read_number(iy_token_text(), 0, UINT32_MAX, &seed)) return iy_error_tail(false);
      srand(static_cast<unsigned>(seed));
      break;
    }
    default:
      return iy_syntax_error(token);
  }
  // The scanner's mode has to change before the next token is read. ON and OFF values need no
  // change. The value has already been applied at this point, so extra words on the line do not
  // undo it.
  if (variable->kind != MODE_ON_OR_OFF) iy_set_mode(MODE_AFTER_VALUE);
  iy_end_or_too_many(interface_lex());
  return IY_PARSE_RAN;
}

int iy_run_show(FSM_CONTEXT *context, const IY_ENTRY *) {
  int token = interface_lex();
  if (token != TK_VARIABLE) return iy_syntax_error(token);
  IY_ENTRY *variable = iy_state.current_variable;
  if (variable->kind == MODE_NRO || strcmp(variable->name, "variable copyright-owner") == 0) {
    return iy_syntax_error(token);
  }
  // No value follows the variable here, so the mode for the line's end is set at once. The token
  // read next is kept until the value has been printed.
  iy_set_mode(MODE_AFTER_VALUE);
  token = interface_lex();
  switch (variable->kind) {
    case MODE_ON_OR_OFF:
      // The && binds tighter than the ?:, so a variable without storage shows as OFF.
      printf("%s = %s\n", variable->name, variable->storage != nullptr && *variable->storage ? "ON" : "OFF");
      break;
    case MODE_CHAR_ENCODING:
      // The encoding comes from the context and not from the variable's storage.
      printf("%s = %s\n", variable->name, encoding_name(context->in_encoding));
      break;
    default:
      print_working_directory();
      break;
  }
  iy_end_or_too_many(token);
  return IY_PARSE_RAN;
}

int iy_run_source(FSM_CONTEXT *context, const IY_ENTRY *) {
  IY_REQUEST request;
  char *owned = nullptr;
  int token = interface_lex();
  // Text allocated for the request is left in owned. After a successful request both ways out free
  // it: a stray token at once, the normal path only when iy_source has returned.
  if (!iy_read_input_request(token, &request, &owned)) return iy_syntax_error(token);
  token = interface_lex();
  if (!iy_is_end(token)) {
    vantle_free(owned);
    return iy_syntax_error(token);
  }
  iy_finish_end(token);
  iy_source(&request, context);
  vantle_free(owned);
  return IY_PARSE_RAN;
}

int iy_run_system(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  if (token != TK_COMMAND_TEXT) return iy_syntax_error(token);
  // The command is copied because another token, the line's end, is scanned before it runs.
  char *copy = iy_copy_text(iy_file_name());
  token = interface_lex();
  if (!iy_is_end(token)) {
    vantle_free(copy);
    return iy_syntax_error(token);
  }
  iy_finish_end(token);
  // Output still buffered here would otherwise appear after the output of the command.
  fflush(stdout);
  // system also returns nonzero when the command merely exits with an error status. Clearing errno
  // first tells the cases apart: a command that exits with 1 leaves errno at 0 and is not
  // reported, while a failure to start a process sets it.
  errno = 0;
  if (system(copy) != 0 && errno != 0) {
    perror(copy);
    iy_mark_failed();
  }
  vantle_free(copy);
  return IY_PARSE_RAN;
}

int iy_run_print_directory(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  const char *line = token == TK_LINE ? iy_file_name() : "";
  char command[256];
  // The prefix takes 6 bytes and the argument at most 190, so with the terminator 197 of the 256
  // bytes are used. The shell reads the line, so file patterns in it are expanded.
  snprintf(command, sizeof command, "ls -C %.190s", line);
  fflush(stdout);
  // Only a failure to run the shell counts; when ls itself ends with an error status, the command
  // is not marked failed.
  if (system(command) == -1) iy_mark_failed();
  return IY_PARSE_RAN;
}

int iy_run_print_file_info(FSM_CONTEXT *context, const IY_ENTRY *) {
  int code = 0;
  int status = iy_parse_output(interface_lex(), &code);
  // A negative status means that the value to return is in code; IY_PARSE_FAILED is returned as it
  // is.
  if (status < 0) return code;
  if (status == IY_PARSE_FAILED) return status;
  HEADER *header = &context->current_header;
  // One header serves both loading and saving. With neither a date nor a file type it counts as
  // not filled yet.
  const bool none = header->date_text == nullptr && header->file_type == 0;
  FILE *out = iy_output();
  if (out == nullptr) {
    if (none) fputs("No files have been loaded or saved yet.", stdout);
  } else if (none) {
    fputs("No files have been read or saved yet.\n", out);
  } else {
    fputs(header->written ? "**** Last output file ****\n" : "**** Last input file ****\n", out);
    print_header(out, header);
  }
  iy_close_output();
  return IY_PARSE_RAN;
}

// Each label map of the library's list, the current one marked with "*":
// its name and how many labels it holds.
int iy_run_print_label_maps(FSM_CONTEXT *, const IY_ENTRY *) {
  int code = 0;
  int status = iy_parse_output(interface_lex(), &code);
  if (status < 0) return code;
  if (status == IY_PARSE_FAILED) return status;
  FILE *out = iy_output() != nullptr ? iy_output() : stdout;
  // The list starts with the flag maps when they exist.
  const SYMBOL_MAP *first = ATTRIBUTE_MAP != nullptr ? ATTRIBUTE_MAP : DEFAULT_MAP;
  // The current map is recognised by its address, so of two maps with the same name only one gets
  // the "*".
  for (const SYMBOL_MAP *map = first; map != nullptr; map = map->next)
    fprintf(out, "%c %s: %u labels\n", map == LABEL_MAP ? '*' : ' ', map->name[0] != 0 ? map->name : "(unnamed)",
            map->count);
  iy_close_output();
  return IY_PARSE_RAN;
}

// help: the general help; a command (after "read regex" a help topic may
// follow); or a word read again as a variable, as a help topic, and at
// last searched with apropos in the names.
int iy_run_help(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  if (token == TK_EOL || token == TK_SEMICOLON || token == TK_EOF_COMMAND || token == 0) {
    // A ';' ends help but not the line, so more commands may follow on it.
    if (token == TK_SEMICOLON) iy_state.continued_line = 1;
    iy_help();
    return IY_PARSE_RAN;
  }
  if (token >= IY_COMMAND_TOKEN_BASE && iy_state.current_command != nullptr) {
    const IY_ENTRY *entry = iy_state.current_command;
    if (strcmp(entry->name, "read regex") == 0) {
      // The mode is set before the next token is read, so that the word is looked up among the
      // topics. If it is none, the help for "read regex" itself is shown.
      iy_set_mode(MODE_HELP_TOPIC);
      if (interface_lex() == TK_HELP_TOPIC) entry = iy_state.current_topic;
    }
    iy_drop_line_rest();
    iy_help_command(entry);
    return IY_PARSE_RAN;
  }
  // These words are tokens of their own to the scanner; they are put back so that the readings
  // below can try them as names.
  if (token == TK_IF || token == TK_ELSE || token == TK_ENDIF) iy_unput_token();
  iy_set_mode(MODE_VARIABLE);
  // Variables are tried before topics, so a name that is both shows the variable's help.
  if (interface_lex() == TK_VARIABLE) {
    iy_drop_line_rest();
    iy_help_command(iy_state.current_variable);
    return IY_PARSE_RAN;
  }
  iy_set_mode(MODE_HELP_TOPIC);
  if (interface_lex() == TK_HELP_TOPIC) {
    iy_drop_line_rest();
    iy_help_command(iy_state.current_topic);
    return IY_PARSE_RAN;
  }
  char *text = iy_read_rest_of_line();
  if (iy_apropos(text, 0) == 0) {
    // The typed text is sought inside "functions", not the other way round: "func" matches,
    // "functions list" does not.
    if (text != nullptr && strstr("functions", text) != nullptr) {
      printf("%s.\n", IY_SYSTEM_FUNCTIONS_TEXT);
    } else {
      const char *shown = text != nullptr ? text : "that";
      printf("No description for %s.\nType \"help\" to list all commands\nor try \"apropos %s\" to find "
             "appropriate commands.\n",
             shown, shown);
    }
  }
  vantle_free(text);
  return IY_PARSE_RAN;
}

// apropos: the rest of the line, without blanks and its line end.
int iy_run_apropos(FSM_CONTEXT *, const IY_ENTRY *) {
  const int token = interface_lex();
  char *text = token == TK_LINE ? iy_copy_text(iy_raw_token_text()) : nullptr;
  if (text != nullptr) {
    size_t end = strlen(text);
    // Trimming from the end turns "union \n" into "union"; the test of end stops it at the start
    // of a line that is all blanks.
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t')) {
      text[--end] = '\0';
    }
  }
  // The pattern points into text, so text is freed only after the search, and by its own start and
  // not by the pattern. A blank line gives an empty pattern, a missing one null.
  const char *pattern = text != nullptr ? text + strspn(text, " \t") : nullptr;
  iy_apropos(pattern, 1);
  vantle_free(text);
  return IY_PARSE_RAN;
}
