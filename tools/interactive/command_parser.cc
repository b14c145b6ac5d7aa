#include "tools/interactive/command_parser.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calculus/complement.h"
#include "calculus/compose.h"
#include "calculus/crossproduct.h"
#include "calculus/determinize.h"
#include "calculus/guarded.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/char_print.h"
#include "core/config.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/prop_text.h"
#include "formats/definitions.h"
#include "formats/net_file_header.h"
#include "formats/text_input.h"
#include "formats/user_functions.h"
#include "lib/common/output_check.h"
#include "tools/interactive/aliases.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/definition_commands.h"
#include "tools/interactive/help.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/list_commands.h"
#include "tools/interactive/operation_adaptors.h"
#include "tools/interactive/operation_drivers.h"
#include "tools/interactive/property_editor.h"
#include "tools/interactive/stack_table.h"
#include "tools/interactive/text_commands.h"

namespace {

// The output destination of the command being run.
FILE *output_stream = nullptr;
FILE *output_pipe = nullptr;
char output_name[1024];

// The parser asks this of dozens of names per command: the first byte
// settles most of them.
bool is_command(const char *name) {
  return iy_current_command != nullptr && iy_current_command->name[0] == name[0] &&
         strcmp(iy_current_command->name, name) == 0;
}

// Drops the unread rest of the current line (never a line not yet read).
void drop_rest_of_line(void) { iy_drop_rest_of_line(); }

// The error tail: command marked failed, rest of the line dropped (unless
// the offending token was a consumed line end), a line end on standard
// error.
int error_tail(bool line_consumed) {
  iy_mark_failed();
  if (!line_consumed) drop_rest_of_line();
  fputs("\n", stderr);
  return IY_PARSE_FAILED;
}

bool consumed_line_end(int token) { return token == TK_EOL || token == TK_END_MARK || token == 0; }

// A token no form accepts.
int syntax_error(int token) {
  // A token that consumed nothing has no text: the word that stands there
  // is named instead, and the line is read with it.
  char *rest = nullptr;
  char word[256];
  const char *text = iy_token_text();
  bool line_consumed = consumed_line_end(token) || iy_line_consumed();
  if (text[0] == '\0' && !line_consumed) {
    rest = iy_read_rest_of_line();
    line_consumed = true;
    size_t length = rest != nullptr ? strcspn(rest, " \t;|") : 0;
    snprintf(word, sizeof word, "%.*s", static_cast<int>(length), rest != nullptr ? rest : "");
    text = word;
  }
  if (iy_current_command != nullptr) {
    report_warning("Please, check the parameters: %s\nCommand not executed", text);
    iy_print_usage(iy_current_command);
    if (iy_current_variable != nullptr) iy_print_usage(iy_current_variable);
  } else {
    report_warning("command '%s' not found", text);
  }
  vantle_free(rest);
  return error_tail(line_consumed);
}

// Puts the text of the last token back in front of the input.
void unput_token(void) {
  const char *text = iy_raw_token_text();
  for (size_t i = strlen(text); i > 0; i--) iy_unput(static_cast<unsigned char>(text[i - 1]));
}

// end: a line end, or ';' (the next command follows on the same line).
bool is_end(int token) { return token == TK_EOL || token == TK_EOL2 || token == TK_SEMI || token == TK_END_MARK; }

void finish_end(int token) {
  if (token == TK_EOL2 || token == TK_SEMI) {
    iy_set_mode(MODE_AFTER_VALUE);
    interface_lex();
  }
}

// After a value: the end, or the warning with the rest of the line.
void end_or_too_many(int token) {
  if (is_end(token)) {
    finish_end(token);
    return;
  }
  if (token != TK_UNEXPECTED) unput_token();
  char *rest = iy_read_rest_of_line();
  report_warning("too many arguments, ignoring: %s", rest != nullptr ? rest : "");
  vantle_free(rest);
  iy_print_usage(iy_current_command);
  iy_mark_failed();
}

// Closes the destination of the command that ran. A write, flush or close
// that failed is a write error: the message, and the command failed.
void close_output(void) {
  bool clean = true;
  if (output_pipe != nullptr) {
    clean = close_output_checked(output_pipe, true);
    output_pipe = nullptr;
  } else if (output_stream != nullptr && output_stream != stdout && output_stream != stderr) {
    if (fsm_settings.verbose) printf("Closing '%s'\n", output_name);
    clean = close_output_checked(output_stream, false);
  }
  output_stream = nullptr;
  if (!clean) {
    const int cause = errno;
    fflush(stdout);
    fprintf(stderr, "%s\n", write_error_message(output_name, cause));
    iy_mark_failed();
  }
}

// output then end. 0 when the command may run (output_stream set, null
// for none), IY_PARSE_FAILED when a pipe did not start, -1 after a syntax
// error was reported (code in *code). The destination is opened (a file
// created or emptied, a pipe started) only once the whole command line
// has been read.
int parse_output(int token, int *code) {
  output_stream = stdout;
  output_pipe = nullptr;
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
  if (!is_end(token)) {
    output_stream = nullptr;
    *code = syntax_error(token);
    return -1;
  }
  finish_end(token);
  if (destination == TO_FILE) {
    output_stream = fopen(output_name, "wb");
    if (output_stream == nullptr) {
      perror(output_name);
    } else if (fsm_settings.verbose) {
      printf("Opening '%s'\n", output_name);
    }
  } else if (destination == TO_PIPE) {
    fflush(stdout);
    output_pipe = popen(output_name, "w");
    if (output_pipe == nullptr) {
      perror("kelvo:open_pipe");
      output_stream = nullptr;
      return IY_PARSE_FAILED;
    }
    output_stream = output_pipe;
  } else if (destination == NO_PIPE) {
    report_warning("Illegal or missing pipe.");
    output_stream = nullptr;
  }
  return 0;
}

// A command whose routine is not part of this build.
int not_available(void) {
  report_warning("'%s' is not available in this build.", iy_current_command->name);
  return error_tail(false);
}

void print_working_directory(void) {
  char *directory = getcwd(nullptr, 0);
  if (directory == nullptr) {
    perror(iy_current_command != nullptr ? iy_current_command->name : "kelvo");
    iy_mark_failed();
    return;
  }
  printf("%s\n", directory);
  free(directory);
}

const char *encoding_name(int encoding) {
  if (encoding == CHAR_ENC_ISO_8859_1) return "ISO-8859-1";
  if (encoding == CHAR_ENC_UTF_8) return "UTF-8";
  return "Unknown character encoding";
}

int parse_set(FSM_CONTEXT *context) {
  int token = interface_lex();
  if (token != TK_VARIABLE) return syntax_error(token);
  IY_ENTRY *variable = iy_current_variable;
  token = interface_lex();
  switch (variable->kind) {
    case MODE_ON_OR_OFF:
      if (token != TK_ON && token != TK_OFF) return syntax_error(token);
      if (variable->storage != nullptr) *variable->storage = token == TK_ON ? 1 : 0;
      if (fsm_settings.verbose) printf("%s = %s\n", variable->name, token == TK_ON ? "ON" : "OFF");
      break;
    case MODE_CHAR_ENCODING:
      if (token == TK_UTF8 || token == TK_LATIN1) {
        int encoding = token == TK_UTF8 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
        if (variable->storage != nullptr) *variable->storage = encoding;
        context->in_encoding = encoding;
        context->out_encoding = encoding;
        if (fsm_settings.verbose) printf("%s = %s\n", variable->name, encoding_name(encoding));
      } else if (token == TK_WORD) {
        fprintf(stderr,
                "Cannot set character encoding to '%s'.\nOnly UTF-8 and ISO-8859-1 are currently supported.\n",
                iy_token_text());
        iy_mark_failed();
      } else {
        return syntax_error(token);
      }
      break;
    case MODE_FILENAME:
      if (token != TK_VALUE) return syntax_error(token);
      if (strcmp(variable->name, "variable directory") == 0) {
        char *path = expand_file_name(iy_file_name());
        if (path == nullptr || chdir(path) != 0) {
          perror(path != nullptr ? path : "");
          iy_mark_failed();
        } else if (fsm_settings.verbose) {
          print_working_directory();
        }
        vantle_free(path);
      } else {
        CONFIG *config = fsm_read_rcfile();
        set_copyright_owner(iy_file_name());
        if (fsm_settings.verbose) printf("%s = %s\n", variable->name, config->copyright_owner);
      }
      break;
    case MODE_NRO:
      if (token != TK_NUMBER) return syntax_error(token);
      srand(static_cast<unsigned>(strtoul(iy_token_text(), nullptr, 10)));
      break;
    default:
      return syntax_error(token);
  }
  if (variable->kind != MODE_ON_OR_OFF) iy_set_mode(MODE_AFTER_VALUE);
  end_or_too_many(interface_lex());
  return IY_PARSE_RAN;
}

int parse_show(FSM_CONTEXT *context) {
  int token = interface_lex();
  if (token != TK_VARIABLE) return syntax_error(token);
  IY_ENTRY *variable = iy_current_variable;
  if (variable->kind == MODE_NRO || strcmp(variable->name, "variable copyright-owner") == 0) {
    return syntax_error(token);
  }
  iy_set_mode(MODE_AFTER_VALUE);
  token = interface_lex();
  switch (variable->kind) {
    case MODE_ON_OR_OFF:
      printf("%s = %s\n", variable->name,
             variable->storage != nullptr && *variable->storage ? "ON" : "OFF");
      break;
    case MODE_CHAR_ENCODING:
      printf("%s = %s\n", variable->name, encoding_name(context->in_encoding));
      break;
    default:
      print_working_directory();
      break;
  }
  end_or_too_many(token);
  return IY_PARSE_RAN;
}

// input: '<' file (or a bare file name in IN_FILE mode) or '<<' command.
bool read_input_request(int token, IY_REQUEST *request, char **owned) {
  if (token == TK_IN_NAME) {
    *owned = expand_file_name(iy_file_name());
    request->text = *owned;
    request->stream = nullptr;
    request->kind = IY_SOURCE_FILE;
    return true;
  }
  if (token == TK_COMMAND_TEXT) {
    const char *command = iy_file_name();
    size_t length = strlen(command);
    *owned = static_cast<char *>(vantle_malloc(length + 1, "IY_INPUT_REQUEST"));
    memcpy(*owned, command, length + 1);
    request->text = *owned;
    request->stream = nullptr;
    request->kind = IY_SOURCE_PIPE;
    return true;
  }
  return false;
}

int parse_source(FSM_CONTEXT *context) {
  IY_REQUEST request;
  char *owned = nullptr;
  int token = interface_lex();
  if (!read_input_request(token, &request, &owned)) return syntax_error(token);
  token = interface_lex();
  if (!is_end(token)) {
    vantle_free(owned);
    return syntax_error(token);
  }
  finish_end(token);
  iy_source(&request, context);
  vantle_free(owned);
  return IY_PARSE_RAN;
}

int parse_regex(FSM_CONTEXT *context) {
  int token = interface_lex();
  IY_REQUEST request;
  char *owned = nullptr;
  if (read_input_request(token, &request, &owned)) {
    token = interface_lex();
    if (!is_end(token)) {
      vantle_free(owned);
      return syntax_error(token);
    }
    finish_end(token);
    iy_read_regex_file(&request, context);
    vantle_free(owned);
    return IY_PARSE_RAN;
  }
  if (token == TK_EOL2) {
    // The expressions start on the next line.
    finish_end(token);
    iy_read_regex(context, nullptr, 0);
    return IY_PARSE_RAN;
  }
  if (token == TK_EOL) {
    iy_read_regex(context, nullptr, 0);
    return IY_PARSE_RAN;
  }
  if (token == TK_OUT_NAME) return syntax_error(token);
  if (token != TK_UNEXPECTED && token != TK_SEMI && token != TK_PIPE) unput_token();
  iy_read_regex(context, nullptr, 1);
  // A failed expression stops the script: its line is read whole, so that
  // the error names it.
  if (fsm_settings.error_flag) drop_rest_of_line();
  return IY_PARSE_RAN;
}

int parse_echo(void) {
  int token = interface_lex();
  if (token == TK_LINE) {
    const char *text = iy_raw_token_text();
    if (text[0] == ' ' || text[0] == '\t') text++;
    fsm_printf("%s", text);
  }
  return IY_PARSE_RAN;
}

int parse_system(void) {
  int token = interface_lex();
  if (token != TK_COMMAND_TEXT) return syntax_error(token);
  const char *command = iy_file_name();
  size_t length = strlen(command);
  char *copy = static_cast<char *>(vantle_malloc(length + 1, "IY_SYSTEM"));
  memcpy(copy, command, length + 1);
  token = interface_lex();
  if (!is_end(token)) {
    vantle_free(copy);
    return syntax_error(token);
  }
  finish_end(token);
  fflush(stdout);
  errno = 0;
  if (system(copy) != 0 && errno != 0) {
    perror(copy);
    iy_mark_failed();
  }
  vantle_free(copy);
  return IY_PARSE_RAN;
}

int parse_print_directory(void) {
  int token = interface_lex();
  const char *line = token == TK_LINE ? iy_file_name() : "";
  char command[256];
  snprintf(command, sizeof command, "ls -C %.190s", line);
  fflush(stdout);
  if (system(command) == -1) iy_mark_failed();
  return IY_PARSE_RAN;
}

int parse_print_file_info(FSM_CONTEXT *context) {
  int code = 0;
  int status = parse_output(interface_lex(), &code);
  if (status < 0) return code;
  if (status == IY_PARSE_FAILED) return status;
  HEADER *header = &context->current_header;
  const bool none = header->date_text == nullptr && header->file_type == 0;
  if (output_stream == nullptr) {
    if (none) fputs("No files have been loaded or saved yet.", stdout);
  } else if (none) {
    fputs("No files have been read or saved yet.\n", output_stream);
  } else {
    fputs(header->written ? "**** Last output file ****\n" : "**** Last input file ****\n", output_stream);
    print_header(output_stream, header);
  }
  close_output();
  return IY_PARSE_RAN;
}

// Each label map of the library's list, the current one marked with "*":
// its name and how many labels it holds.
int parse_print_label_maps(void) {
  int code = 0;
  int status = parse_output(interface_lex(), &code);
  if (status < 0) return code;
  if (status == IY_PARSE_FAILED) return status;
  FILE *out = output_stream != nullptr ? output_stream : stdout;
  // The list starts with the flag maps when they exist.
  const SYMBOL_MAP *first = ATTRIBUTE_MAP != nullptr ? ATTRIBUTE_MAP : DEFAULT_MAP;
  for (const SYMBOL_MAP *map = first; map != nullptr; map = map->next)
    fprintf(out, "%c %s: %u labels\n", map == LABEL_MAP ? '*' : ' ', map->name[0] != 0 ? map->name : "(unnamed)",
            map->count);
  close_output();
  return IY_PARSE_RAN;
}

// The routes of the operation commands: each command word and the
// operation its driver runs. Every operation keeps its operands (copy 1);
// the drivers free them once the result is in hand.
struct UnaryRoute {
  const char *name;
  IY_UNARY_OPERATION operation;
};
struct BinaryRoute {
  const char *name;
  IY_BINARY_OPERATION operation;
};
struct StackRoute {
  const char *name;
  IY_STACK_OPERATION operation;
};
struct TestRoute {
  const char *name;
  IY_TEST_2 test;
};
struct QueryRoute {
  const char *name;
  int code;
};

const UnaryRoute kUnaryRoutes[] = {
    {"complete net", [](NETWORK *n, int copy, int, FSM_CONTEXT *) { return complete_net(n, copy); }},
    {"determinize net", [](NETWORK *n, int copy, int, FSM_CONTEXT *) { return determinize_fsm(n, copy); }},
    {"epsilon-remove net", [](NETWORK *n, int copy, int, FSM_CONTEXT *) { return epsilon_remove_fsm(n, copy); }},
    {"invert net", [](NETWORK *n, int copy, int, FSM_CONTEXT *) { return invert_fsm(n, copy); }},
    {"lower-side net", [](NETWORK *n, int copy, int m, FSM_CONTEXT *) { return lower_fsm(n, copy, m); }},
    {"minimize net", [](NETWORK *n, int copy, int, FSM_CONTEXT *) { return min_fsm(n, copy); }},
    {"negate net", [](NETWORK *n, int copy, int m, FSM_CONTEXT *) { return complement_fsm(n, copy, m); }},
    {"one-plus net", [](NETWORK *n, int copy, int m, FSM_CONTEXT *) { return one_plus_fsm(n, copy, m); }},
    {"prune net", [](NETWORK *n, int copy, int, FSM_CONTEXT *) { return prune_fsm(n, copy); }},
    {"reverse net", [](NETWORK *n, int copy, int m, FSM_CONTEXT *) { return reverse_fsm(n, copy, m); }},
    {"substring net", [](NETWORK *n, int copy, int m, FSM_CONTEXT *) { return substring_fsm(n, copy, m); }},
    {"upper-side net", [](NETWORK *n, int copy, int m, FSM_CONTEXT *) { return upper_fsm(n, copy, m); }},
    {"zero-plus net", [](NETWORK *n, int copy, int m, FSM_CONTEXT *) { return zero_plus_fsm(n, copy, m); }},
    {"compact sigma", iy_compact_sigma},
    {"cleanup net", iy_cleanup_net},
    {"label net", iy_label_net},
    {"sigma net", iy_sigma_net},
    {"sort net", iy_sort_net},
    {"twosided flag-diacritics", iy_twosided_flags},
};

// "minus net" is the top minus the second; "ignore net" is the top with
// the paths of the second ignored.
const BinaryRoute kBinaryRoutes[] = {
    {"minus net", [](NETWORK *top, NETWORK *second, int m) { return minus_fsm(top, second, 1, 1, m); }},
    {"crossproduct net", [](NETWORK *top, NETWORK *second, int m) { return crossproduct_fsm(top, second, 1, m); }},
    {"ignore net", [](NETWORK *top, NETWORK *second, int) { return guarded_ignore_net(top, second, 1, 1); }},
};

// The vector is in stack order, top first: "compose net" puts the top
// network above the second, "concatenate net" the top network first.
const StackRoute kStackRoutes[] = {
    {"compose net", [](NV *nets, int m, int flags) { return compose_fsm(nets, 1, m, 0, 1, flags); }},
    {"concatenate net", [](NV *nets, int m, int) { return concat_fsm(nets, 1, m); }},
    {"intersect net", [](NV *nets, int m, int) { return guarded_intersect_nv(nets, 1, m); }},
    {"shuffle net", [](NV *nets, int m, int) { return shuffle_fsm(nets, 1, m); }},
    {"union net", [](NV *nets, int m, int) { return union_fsm(nets, 1, m); }},
};

const TestRoute kTestRoutes[] = {
    {"test equivalent", equiv_fsm_p},
    {"test overlap", intersect_p},
    {"test sublanguage", sublanguage_p},
};

const QueryRoute kQueryRoutes[] = {
    {"print net", IY_PRINT_NET},
    {"print size", IY_PRINT_SIZE},
    {"print sigma", IY_PRINT_SIGMA},
    {"print labels", IY_PRINT_LABELS},
    {"print flags", IY_PRINT_FLAGS},
    {"print label-tally", IY_PRINT_LABEL_TALLY},
    {"test lower-bounded", IY_TEST_LOWER_BOUNDED},
    {"test upper-bounded", IY_TEST_UPPER_BOUNDED},
    {"test lower-universal", IY_TEST_LOWER_UNIVERSAL},
    {"test upper-universal", IY_TEST_UPPER_UNIVERSAL},
    {"print sigma-tally", IY_PRINT_SIGMA_TALLY},
    {"print longest-string-size", IY_PRINT_LONGEST_STRING_SIZE},
    {"test non-null", IY_TEST_NON_NULL},
    {"test null", IY_TEST_NULL},
    {"print longest-string", IY_PRINT_LONGEST_STRING},
    {"collect epsilon-loops", IY_COLLECT_EPSILON_LOOPS},
    {"write dot", IY_WRITE_DOT},
    {"print shortest-string-size", IY_PRINT_SHORTEST_STRING_SIZE},
    {"print shortest-string", IY_PRINT_SHORTEST_STRING},
    {"print arc-tally", IY_PRINT_ARC_TALLY},
};

// The route of the current command in one of the tables above, or null.
// Each command's answer is looked up once and kept (the tables and the
// command table never change).
template <typename Route, size_t N>
const Route *find_route(const Route (&routes)[N]) {
  constexpr int kUnknown = -2;
  static vantle::PodArray<int16_t> known("IY_ROUTES");
  if (iy_current_command == nullptr) return nullptr;
  const size_t entry = static_cast<size_t>(iy_current_command - IY_COMMAND);
  if (entry >= known.size()) {
    const size_t old_size = known.size();
    known.resize(entry + 1);
    for (size_t i = old_size; i <= entry; i++) known[i] = kUnknown;
  }
  if (known[entry] == kUnknown) {
    known[entry] = -1;
    for (size_t i = 0; i < N; i++) {
      if (is_command(routes[i].name)) {
        known[entry] = static_cast<int16_t>(i);
        break;
      }
    }
  }
  return known[entry] >= 0 ? &routes[known[entry]] : nullptr;
}

// A command without arguments: its end, or a syntax error.
bool parse_bare_end(int *code) {
  int token = interface_lex();
  if (!is_end(token)) {
    *code = syntax_error(token);
    return false;
  }
  finish_end(token);
  return true;
}

// A copy of a word token's text (vantle_free).
char *copy_text(const char *text) {
  size_t length = strlen(text);
  char *copy = static_cast<char *>(vantle_malloc(length + 1, "IY_ARGUMENT"));
  memcpy(copy, text, length + 1);
  return copy;
}

// "save ... FILE" or "load ... FILE": the file name and the end of the
// command, then run (file).
template <typename Run>
int parse_file_command(bool save, Run run) {
  int token = interface_lex();
  if (token != (save ? TK_OUT_NAME : TK_IN_NAME)) return syntax_error(token);
  char *file = copy_text(iy_file_name());
  int code = 0;
  if (parse_bare_end(&code)) {
    run(file);
    code = IY_PARSE_RAN;
  }
  vantle_free(file);
  return code;
}

// The network a print or query command names: a defined name, a stack
// position, or the top. Null (the command marked failed) when there is
// none.
NETWORK *chosen_net(FSM_CONTEXT *context, const char *name, long position) {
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
  const int n = position < 0 ? 0 : (position > 0x7fffffff ? 0x7fffffff : static_cast<int>(position));
  if (!iy_check_stack(n)) {
    if (position >= 0) report_error("No net at position %d.", n);
    iy_mark_failed();
    return nullptr;
  }
  return iy_current_stack->nets->nets[n];
}

// Optional name (ATOMI words), number and output, in that order; what is
// not allowed is passed over. -1 after a syntax error (code set), 0 when
// the command may run with output_stream, IY_PARSE_FAILED for a broken
// pipe.
int parse_net_arguments(bool name_allowed, char **name, long *number, int *code) {
  int token = interface_lex();
  if (name_allowed && token == TK_WORD) {
    *name = copy_text(iy_token_text());
    token = interface_lex();
  }
  if (token == TK_NUMBER) {
    *number = strtol(iy_token_text(), nullptr, 10);
    token = interface_lex();
  }
  const int status = parse_output(token, code);
  if (status != 0) {
    vantle_free(*name);
    *name = nullptr;
  }
  return status;
}

// The output of a command that prints: false (the command marked failed)
// when the output file did not open.
bool output_ready(void) {
  if (output_stream != nullptr) return true;
  iy_mark_failed();
  return false;
}

int parse_query(FSM_CONTEXT *context, int query) {
  char *name = nullptr;
  long number = -1;
  int code = 0;
  int status = parse_net_arguments(true, &name, &number, &code);
  if (status < 0) return code;
  if (status != 0) return status;
  if (output_ready()) {
    NETWORK *net = chosen_net(context, name, number);
    iy_print_or_test_net(net, query, output_stream);
  }
  vantle_free(name);
  close_output();
  return IY_PARSE_RAN;
}

int parse_print_words(FSM_CONTEXT *context) {
  const bool random = strncmp(iy_current_command->name, "print random-", 13) == 0;
  const char *suffix = iy_current_command->name + (random ? 13 : 6);
  const int side = suffix[0] == 'u' ? 0 : (suffix[0] == 'l' ? 1 : 2);
  char *name = nullptr;
  long number = -1;
  int code = 0;
  int status = parse_net_arguments(true, &name, &number, &code);
  if (status < 0) return code;
  if (status != 0) return status;
  if (output_ready()) {
    NETWORK *net = chosen_net(context, name, -1);
    if (random) {
      iy_print_random_words(net, output_stream, number < 0 ? 15 : static_cast<int>(number), side);
    } else {
      iy_print_words(output_stream, number < 0 ? 0 : number, side, net);
    }
  }
  vantle_free(name);
  close_output();
  return IY_PARSE_RAN;
}

int parse_sigma_word_tally(void) {
  char *name = nullptr;
  long number = -1;
  int code = 0;
  int status = parse_net_arguments(true, &name, &number, &code);
  if (status < 0) return code;
  if (status != 0) return status;
  if (output_ready()) {
    NETWORK *net = iy_stack_size() > 0 ? iy_current_stack->nets->nets[0] : nullptr;
    iy_print_sigma_word_tally(name != nullptr ? name : "both", net, output_stream);
  }
  vantle_free(name);
  close_output();
  return IY_PARSE_RAN;
}

int parse_print_stack(void) {
  int token = interface_lex();
  bool all = false;
  char *name = nullptr;
  if (token == TK_ALL) {
    all = true;
    token = interface_lex();
  } else if (token == TK_WORD) {
    name = copy_text(iy_token_text());
    token = interface_lex();
  }
  int code = 0;
  int status = parse_output(token, &code);
  if (status != 0) {
    vantle_free(name);
    return status < 0 ? code : status;
  }
  if (output_ready()) {
    if (all) {
      iy_print_stacks(output_stream);
    } else {
      iy_print_stack(output_stream, name != nullptr ? iy_find_named_stack(name) : iy_current_stack_index);
    }
  }
  vantle_free(name);
  close_output();
  return IY_PARSE_RAN;
}

int parse_stack_command(void) {
  int code = 0;
  if (is_command("push defined")) {
    int token = interface_lex();
    if (token != TK_WORD) return syntax_error(token);
    char *name = copy_text(iy_token_text());
    if (!parse_bare_end(&code)) {
      vantle_free(name);
      return code;
    }
    iy_push_defined(name, fsm_context.in_encoding);
    vantle_free(name);
    return IY_PARSE_RAN;
  }
  if (is_command("save stack") || is_command("load stack")) {
    const bool save = is_command("save stack");
    return parse_file_command(save, [save](const char *file) {
      if (save)
        iy_save_stack(nullptr, file);
      else
        iy_load_stack(file, 0);
    });
  }
  if (!parse_bare_end(&code)) return code;
  if (is_command("clear stack")) iy_clear_stack();
  if (is_command("pop stack")) iy_pop_stack();
  if (is_command("turn stack")) iy_turn_stack();
  if (is_command("rotate stack")) iy_rotate_stack();
  return IY_PARSE_RAN;
}

// help: the general help; a command (after "read regex" a help topic may
// follow); or a word read again as a variable, as a help topic, and at
// last searched with apropos in the names.
int parse_help(void) {
  int token = interface_lex();
  if (token == TK_EOL || token == TK_SEMICOLON || token == TK_EOF_COMMAND || token == 0) {
    if (token == TK_SEMICOLON) iy_continued_line = 1;
    iy_help();
    return IY_PARSE_RAN;
  }
  if (token >= IY_COMMAND_TOKEN_BASE && iy_current_command != nullptr) {
    const IY_ENTRY *entry = iy_current_command;
    if (strcmp(entry->name, "read regex") == 0) {
      iy_set_mode(MODE_HELP_TOPIC);
      if (interface_lex() == TK_HELP_TOPIC) entry = iy_current_topic;
    }
    drop_rest_of_line();
    iy_help_command(entry);
    return IY_PARSE_RAN;
  }
  if (token == TK_IF || token == TK_ELSE || token == TK_ENDIF) unput_token();
  iy_set_mode(MODE_VARIABLE);
  if (interface_lex() == TK_VARIABLE) {
    drop_rest_of_line();
    iy_help_command(iy_current_variable);
    return IY_PARSE_RAN;
  }
  iy_set_mode(MODE_HELP_TOPIC);
  if (interface_lex() == TK_HELP_TOPIC) {
    drop_rest_of_line();
    iy_help_command(iy_current_topic);
    return IY_PARSE_RAN;
  }
  char *text = iy_read_rest_of_line();
  if (iy_apropos(text, 0) == 0) {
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
int parse_apropos(void) {
  const int token = interface_lex();
  char *text = token == TK_LINE ? copy_text(iy_raw_token_text()) : nullptr;
  if (text != nullptr) {
    size_t end = strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t')) {
      text[--end] = '\0';
    }
  }
  const char *pattern = text != nullptr ? text + strspn(text, " \t") : nullptr;
  iy_apropos(pattern, 1);
  vantle_free(text);
  return IY_PARSE_RAN;
}

// Arguments missing before the end: the usage, and the command failed.
int missing_arguments(int token) {
  finish_end(token);
  report_warning("Please, check the parameters: %s\nCommand not executed", "");
  iy_print_usage(iy_current_command);
  iy_mark_failed();
  fputs("\n", stderr);
  return IY_PARSE_FAILED;
}

// The network of the expression that follows a name ("define", "list"),
// compiled with verbose off and popped; null after "Cannot define %s.",
// the command failed.
NETWORK *compile_quietly(FSM_CONTEXT *context, const char *name) {
  const int before = iy_stack_size();
  const int32_t verbose = fsm_settings.verbose;
  fsm_settings.verbose = 0;
  iy_read_regex(context, name, 1);
  fsm_settings.verbose = verbose;
  if (fsm_settings.regex_error_count == 0 && iy_stack_size() > before) return iy_pop();
  if (iy_stack_size() > before) free_network(iy_pop());
  report_warning("Cannot define %s.", name);
  iy_mark_failed();
  // As for "read regex": a script that stops names the whole line.
  if (fsm_settings.error_flag) drop_rest_of_line();
  return nullptr;
}

// list NAME: the popped network; list NAME expression: the network of the
// expression, compiled quietly.
int parse_list(FSM_CONTEXT *context) {
  int token = interface_lex();
  if (token != TK_WORD) return syntax_error(token);
  char *name = copy_text(iy_token_text());
  token = interface_lex();
  if (is_end(token) || token == 0) {
    finish_end(token);
    iy_define_list(iy_stack_size() > 0 ? iy_pop() : nullptr, name);
    vantle_free(name);
    return IY_PARSE_RAN;
  }
  if (token != TK_UNEXPECTED && token != TK_PIPE) unput_token();
  NETWORK *net = compile_quietly(context, name);
  if (net != nullptr) {
    iy_define_list(net, name);
    // A refused member stops a script: its line is read whole, so that
    // the error names it.
    if (fsm_settings.error_flag) drop_rest_of_line();
  }
  vantle_free(name);
  return IY_PARSE_RAN;
}

int parse_unlist(void) {
  const int token = interface_lex();
  if (token == TK_ALL || (token == TK_NUMBER && strcmp(iy_token_text(), "0") == 0)) {
    iy_unlist_all();
  } else if (token == TK_WORD || token == TK_QUOTED || token == TK_NUMBER) {
    iy_unlist_name(iy_token_text());
  } else {
    return syntax_error(token);
  }
  end_or_too_many(interface_lex());
  return IY_PARSE_RAN;
}

int parse_print_lists(void) {
  char *name = nullptr;
  int token = interface_lex();
  if (is_command("print list")) {
    if (token != TK_WORD && token != TK_QUOTED) return syntax_error(token);
    name = copy_text(iy_token_text());
    token = interface_lex();
  }
  int code = 0;
  const int status = parse_output(token, &code);
  if (status != 0) {
    vantle_free(name);
    return status < 0 ? code : status;
  }
  if (output_ready()) {
    if (name != nullptr) {
      iy_print_list(name, output_stream);
    } else {
      iy_print_lists(output_stream);
    }
  }
  vantle_free(name);
  close_output();
  return IY_PARSE_RAN;
}

// read text, read spaced-text, read dovric, read prolog [input].
int parse_read_text(int reader) {
  IY_REQUEST request;
  char *owned = nullptr;
  int token = interface_lex();
  const bool redirected = read_input_request(token, &request, &owned);
  if (redirected) token = interface_lex();
  if (!is_end(token) && token != 0) {
    vantle_free(owned);
    return syntax_error(token);
  }
  finish_end(token);
  iy_read_text_from_console(reader, redirected ? &request : nullptr);
  vantle_free(owned);
  return IY_PARSE_RAN;
}

// Up to limit file names (words or quoted texts) into files; their count,
// with *token the token after them.
int read_file_words(char **files, int limit, int *token) {
  int count = 0;
  *token = interface_lex();
  while (count < limit && (*token == TK_WORD || *token == TK_QUOTED || *token == TK_NUMBER)) {
    files[count++] = copy_text(iy_token_text());
    *token = interface_lex();
  }
  return count;
}

// read att N source symbols [symbols] [state names]; write att target
// symbols [symbols].
int parse_att(void) {
  const bool read = is_command("read att");
  long arity = 0;
  int token = TK_EOL;
  if (read) {
    token = interface_lex();
    if (token != TK_NUMBER) return syntax_error(token);
    arity = strtol(iy_token_text(), nullptr, 10);
  }
  char *files[4] = {};
  const int count = read_file_words(files, read ? 4 : 3, &token);
  int code = IY_PARSE_RAN;
  if (!is_end(token) && token != 0) {
    code = syntax_error(token);
  } else if (count < 2 || (read && (arity == 1 || arity == 2) && (count < arity + 1 || count > arity + 2))) {
    code = missing_arguments(token);
  } else {
    finish_end(token);
    if (!read) {
      iy_write_att(files[0], files[1], files[2]);
    } else if (arity != 1 && arity != 2) {
      report_error("First parameter to 'read att' should be 1 or 2.");
      iy_mark_failed();
    } else {
      iy_read_att(files[0], static_cast<int>(arity), files[1], arity == 2 ? files[2] : nullptr,
                  files[arity == 2 ? 3 : 2]);
    }
  }
  for (char *file : files) vantle_free(file);
  return code;
}

// write text, write spaced-text, write prolog [output].
int parse_write_text(void) {
  int code = 0;
  const int status = parse_output(interface_lex(), &code);
  if (status != 0) return status < 0 ? code : status;
  if (is_command("write prolog")) {
    iy_write_prolog(output_stream);
  } else {
    iy_write_text(is_command("write spaced-text") ? 1 : 0, output_stream);
  }
  close_output();
  return IY_PARSE_RAN;
}

// The commands of lists, help and the text formats; -1 for others.
int parse_text_and_help_command(FSM_CONTEXT *context) {
  if (is_command("help")) return parse_help();
  if (is_command("apropos")) return parse_apropos();
  if (is_command("list")) return parse_list(context);
  if (is_command("unlist")) return parse_unlist();
  if (is_command("print list") || is_command("print lists")) return parse_print_lists();
  if (is_command("read text")) return parse_read_text(IY_READ_WORDS);
  if (is_command("read spaced-text")) return parse_read_text(IY_READ_SPACED);
  if (is_command("read dovric")) return parse_read_text(IY_READ_LEXICON);
  if (is_command("read prolog")) return parse_read_text(IY_READ_PROLOG);
  if (is_command("read att") || is_command("write att")) return parse_att();
  if (is_command("write text") || is_command("write spaced-text") || is_command("write prolog")) {
    return parse_write_text();
  }
  return -1;
}

// apply up, apply down: a word on the line, or lines from the current
// source, a file ('<') or a command's output ('<<'), with an output file
// ('>') before or after the input.
int parse_apply(void) {
  const int direction = is_command("apply up") ? 1 : 0;
  IY_REQUEST request = {nullptr, nullptr, IY_SOURCE_FILE};
  char *input = nullptr;
  char *output = nullptr;
  char *word = nullptr;
  bool has_input = false;
  int token = interface_lex();
  auto take_input = [&](int t) {
    if (t != TK_IN_NAME && t != TK_COMMAND_TEXT) return false;
    input = t == TK_IN_NAME ? expand_file_name(iy_file_name()) : copy_text(iy_file_name());
    request.text = input;
    request.kind = t == TK_IN_NAME ? IY_SOURCE_FILE : IY_SOURCE_PIPE;
    has_input = true;
    return true;
  };
  auto fail = [&](int t) {
    vantle_free(input);
    vantle_free(output);
    vantle_free(word);
    return syntax_error(t);
  };
  if (token == TK_LINE) {
    const char *raw = iy_raw_token_text();
    const size_t length = strlen(raw);
    const bool line_ended = length > 0 && (raw[length - 1] == '\n' || raw[length - 1] == '\r');
    word = copy_text(iy_file_name());
    size_t end = strlen(word);
    while (end > 0 && (word[end - 1] == '\n' || word[end - 1] == '\r' || word[end - 1] == ' ' ||
                       word[end - 1] == '\t' || word[end - 1] == ';')) {
      word[--end] = '\0';
    }
    if (!line_ended) {
      iy_set_mode(MODE_IN_LINE_OR_FILE);
      token = interface_lex();
      if (is_end(token)) {
        finish_end(token);
      } else if (token != 0) {
        return fail(token);
      }
    }
  } else if (take_input(token)) {
    token = interface_lex();
    if (token == TK_OUT_NAME) {
      output = copy_text(iy_file_name());
      token = interface_lex();
    }
    if (!is_end(token)) return fail(token);
    finish_end(token);
  } else if (token == TK_OUT_NAME) {
    output = copy_text(iy_file_name());
    iy_set_mode(MODE_IN_FILE);
    token = interface_lex();
    if (take_input(token)) token = interface_lex();
    if (!is_end(token)) return fail(token);
    finish_end(token);
  } else if (is_end(token)) {
    finish_end(token);
  } else if (token != TK_EOL) {
    return fail(token);
  }
  iy_apply_input(direction, has_input ? &request : nullptr, output, word,
                 direction ? "apply up> " : "apply down> ", iy_apply_and_print);
  vantle_free(input);
  vantle_free(output);
  vantle_free(word);
  return IY_PARSE_RAN;
}

// The commands of the stacks, the drivers, the queries and apply; -1
// when the current command is none of them.
int parse_network_command(FSM_CONTEXT *context) {
  int code = 0;
  if (const UnaryRoute *route = find_route(kUnaryRoutes)) {
    if (!parse_bare_end(&code)) return code;
    iy_unary_op(route->operation, context);
    return IY_PARSE_RAN;
  }
  if (const BinaryRoute *route = find_route(kBinaryRoutes)) {
    if (!parse_bare_end(&code)) return code;
    iy_binary_op(route->operation);
    return IY_PARSE_RAN;
  }
  if (const StackRoute *route = find_route(kStackRoutes)) {
    if (!parse_bare_end(&code)) return code;
    iy_stack_op(route->operation);
    return IY_PARSE_RAN;
  }
  if (const TestRoute *route = find_route(kTestRoutes)) {
    if (!parse_bare_end(&code)) return code;
    iy_test_2_op(route->test);
    return IY_PARSE_RAN;
  }
  if (const QueryRoute *route = find_route(kQueryRoutes)) return parse_query(context, route->code);
  if (is_command("inspect net")) return parse_query(context, IY_INSPECT_NET);
  if (is_command("edit properties")) {
    if (!parse_bare_end(&code)) return code;
    iy_unary_op(iy_edit_properties_op, context);
    return IY_PARSE_RAN;
  }
  if (is_command("print words") || is_command("print upper-words") || is_command("print lower-words") ||
      is_command("print random-words") || is_command("print random-upper") || is_command("print random-lower")) {
    return parse_print_words(context);
  }
  if (is_command("print sigma-word-tally")) return parse_sigma_word_tally();
  if (is_command("print stack")) return parse_print_stack();
  if (is_command("apply up") || is_command("apply down")) return parse_apply();
  if (iy_current_command->entry_class == IY_STACK_COMMANDS &&
      (is_command("push defined") || is_command("save stack") || is_command("load stack") ||
       is_command("clear stack") || is_command("pop stack") || is_command("turn stack") ||
       is_command("rotate stack"))) {
    return parse_stack_command();
  }
  return -1;
}

// ---- Definitions, aliases and the operations that carry arguments ----

// The symbol of a list item: a word, a quoted text, 0 (EPSILON), ? (OTHER)
// or another digit. NO_LABEL for a token that is no item.
uint32_t item_symbol(int token) {
  uint32_t id = NO_LABEL;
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

// An item, or with pairs allowed two items joined by ':'. *token is the
// item's first token and gets the token after the label.
uint32_t parse_label(int *token, bool pairs) {
  const uint32_t upper = item_symbol(*token);
  if (upper == NO_LABEL) return NO_LABEL;
  *token = interface_lex();
  if (!pairs || *token != TK_COLON) return upper;
  const uint32_t lower = item_symbol(interface_lex());
  uint32_t pair = NO_LABEL;
  if (lower == NO_LABEL || intern_label_pair(upper, lower, &pair) != 0) return NO_LABEL;
  *token = interface_lex();
  return pair;
}

// Adds id to a label-form list; EPSILON, which sigma_add_to leaves out,
// is a new item 0.
void add_list_item(ALPH *list, uint32_t id) {
  if (id != EPSILON) {
    sigma_add_to(id, list);
  } else if (!sigma_member(list, EPSILON)) {
    adjust_alph_size(list, list->len + 1);
  }
}

// The symbols of a quoted range text, triples x-y.
void add_range(ALPH *list) {
  const FAT_CHAR *decoded = quoted_to_fstring(iy_raw_token_text());
  FAT_STRING text = decoded != nullptr ? copy_fat_string(decoded) : nullptr;
  for (size_t i = 0; text != nullptr && text[i] != 0 && text[i + 1] != 0 && text[i + 2] != 0; i += 3) {
    for (FAT_CHAR c = text[i]; c <= text[i + 2]; c++) {
      const FAT_CHAR name[2] = {c, 0};
      uint32_t id = NO_LABEL;
      if (intern_symbol(&id, const_cast<FAT_CHAR *>(name)) == 0) sigma_add_to(id, list);
      if (c == 0x10FFFF) break;
    }
  }
  vantle_free(text);
}

// The end of a list command: a line end, or ';' (with its line end).
bool list_end(int token) {
  if (token == TK_LIST_END) {
    const char *raw = iy_raw_token_text();
    const size_t length = strlen(raw);
    if (length == 0 || (raw[length - 1] != '\n' && raw[length - 1] != '\r')) iy_continued_line = 1;
    return true;
  }
  if (!is_end(token)) return false;
  finish_end(token);
  return true;
}

// substitute symbol LIST for SYMBOL, substitute label LIST for LABEL,
// substitute defined NAME for LABEL.
int parse_substitute(FSM_CONTEXT *context) {
  const bool defined = is_command("substitute defined");
  const bool labels = !is_command("substitute symbol");
  iy_set_mode(MODE_LIST_ITEMS);
  int token = interface_lex();
  ALPH *list = nullptr;
  uint32_t name = NO_LABEL;
  auto fail = [&](int t) {
    free_alph(list);
    return syntax_error(t);
  };
  if (defined) {
    if (token != TK_WORD || !iy_intern_name(iy_token_text(), &name)) return fail(token);
    token = interface_lex();
  } else if (token == TK_NOTHING) {
    token = interface_lex();
  } else {
    list = make_alph(ALPH_LABEL_FORM, 0);
    while (token != TK_FOR) {
      if (token == TK_COMMA) {
        token = interface_lex();
      } else if (token == TK_RANGE) {
        add_range(list);
        token = interface_lex();
      } else {
        const int first = token;
        const uint32_t id = parse_label(&token, labels);
        if (id == NO_LABEL) return fail(first);
        add_list_item(list, id);
      }
    }
  }
  if (token != TK_FOR) return fail(token);
  token = interface_lex();
  const uint32_t target = parse_label(&token, labels);
  if (target == NO_LABEL || !list_end(token)) return fail(token);
  iy_op_id = target;
  iy_op_list = list;
  iy_op_name = name;
  iy_unary_op(defined ? iy_substitute_defined : (labels ? iy_substitute_label : iy_substitute_symbol), context);
  iy_op_list = nullptr;
  free_alph(list);
  return IY_PARSE_RAN;
}

// One word argument, then the end.
int parse_word_operation(IY_UNARY_OPERATION operation, FSM_CONTEXT *context) {
  int token = interface_lex();
  if (token != TK_WORD && token != TK_QUOTED) return syntax_error(token);
  char *word = copy_text(iy_token_text());
  int code = 0;
  if (!parse_bare_end(&code)) {
    vantle_free(word);
    return code;
  }
  iy_op_arg = word;
  iy_unary_op(operation, context);
  iy_op_arg = nullptr;
  vantle_free(word);
  return IY_PARSE_RAN;
}

// add properties [< FILE], read properties [FILE]: without a file the
// lines come from the console or the script.
int parse_properties(FSM_CONTEXT *context) {
  int token = interface_lex();
  char *file = nullptr;
  if (token == TK_IN_NAME) {
    file = expand_file_name(iy_file_name());
    token = interface_lex();
  }
  if (!is_end(token)) {
    vantle_free(file);
    return syntax_error(token);
  }
  finish_end(token);
  iy_op_arg = file != nullptr ? file : "stdin";
  iy_unary_op(is_command("add properties") ? iy_add_properties : iy_read_properties, context);
  iy_op_arg = nullptr;
  vantle_free(file);
  return IY_PARSE_RAN;
}

int parse_adaptor_command(FSM_CONTEXT *context) {
  int code = 0;
  if (is_command("substitute symbol") || is_command("substitute label") || is_command("substitute defined")) {
    return parse_substitute(context);
  }
  if (is_command("name net")) return parse_word_operation(iy_name_net, context);
  if (is_command("eliminate flag")) return parse_word_operation(iy_eliminate_flag, context);
  if (is_command("add properties") || is_command("read properties")) return parse_properties(context);
  if (is_command("compile-replace lower") || is_command("compile-replace upper")) {
    if (!parse_bare_end(&code)) return code;
    iy_op_id = is_command("compile-replace lower") ? 1 : 0;
    iy_unary_op(iy_compile_replace, context);
    iy_op_id = 0;
    return IY_PARSE_RAN;
  }
  if (is_command("write properties")) {
    char *name = nullptr;
    long number = -1;
    int status = parse_net_arguments(true, &name, &number, &code);
    if (status < 0) return code;
    if (status != 0) return status;
    if (output_ready()) {
      NETWORK *net = chosen_net(context, name, number);
      if (net != nullptr) print_net_properties(net, output_stream);
    }
    vantle_free(name);
    close_output();
    return IY_PARSE_RAN;
  }
  if (is_command("print name")) {
    int status = parse_output(interface_lex(), &code);
    if (status < 0) return code;
    if (status != 0) return status;
    if (output_ready()) iy_print_name(output_stream);
    close_output();
    return IY_PARSE_RAN;
  }
  return -1;
}

// define NAME [expression], define f(params) body.
int parse_define(FSM_CONTEXT *context) {
  int token = interface_lex();
  if (token == TK_FUNCTION_NAME) {
    std::string name = std::string(iy_token_text()) + "(";
    if (!iy_skip_character('(')) return syntax_error(token);
    iy_set_mode(MODE_LIST_ITEMS);
    LAB_VECTOR *parameters = make_lab_vector(4);
    for (token = interface_lex(); token != TK_RPAREN; token = interface_lex()) {
      if (token == TK_COMMA) continue;
      const uint32_t id = item_symbol(token);
      if (id == NO_LABEL) {
        free_lab_vector(parameters);
        return syntax_error(token);
      }
      append_to_lab_vector(parameters, id);
    }
    iy_set_mode(MODE_FUNCTION_BODY);
    token = interface_lex();
    uint32_t function = NO_LABEL;
    if (token != TK_FUNCTION_BODY || !iy_intern_name(name.c_str(), &function)) {
      free_lab_vector(parameters);
      return syntax_error(token);
    }
    if (define_function(copy_text(iy_token_text()), function, parameters) != 0) iy_mark_failed();
    return IY_PARSE_RAN;
  }
  if (token != TK_WORD) return syntax_error(token);
  char *name = copy_text(iy_token_text());
  token = interface_lex();
  if (is_end(token)) {
    finish_end(token);
    iy_define(iy_pop(), name);
    vantle_free(name);
    return IY_PARSE_RAN;
  }
  if (token != TK_UNEXPECTED && token != TK_PIPE) unput_token();
  NETWORK *net = compile_quietly(context, name);
  if (net != nullptr) iy_define(net, name);
  vantle_free(name);
  return IY_PARSE_RAN;
}

// A name of "undefine" or "write definition": a word, or a function name
// with its "(". Null for any other token.
char *definition_name(int token) {
  if (token == TK_WORD) return copy_text(iy_token_text());
  if (token != TK_FUNCTION_NAME || !iy_skip_character('(')) return nullptr;
  std::string name = std::string(iy_token_text()) + "(";
  return copy_text(name.c_str());
}

int parse_undefine(void) {
  int token = interface_lex();
  if (token == TK_ALL) {
    iy_undefine_all();
    end_or_too_many(interface_lex());
    return IY_PARSE_RAN;
  }
  char *name = definition_name(token);
  if (name == nullptr) return syntax_error(token);
  for (; name != nullptr; name = definition_name(token)) {
    iy_undefine(name);
    vantle_free(name);
    token = interface_lex();
  }
  end_or_too_many(token);
  return IY_PARSE_RAN;
}

// A command that prints on its output: the output, then the listing.
int parse_listing(void (*print)(FILE *out)) {
  int code = 0;
  int status = parse_output(interface_lex(), &code);
  if (status < 0) return code;
  if (status != 0) return status;
  if (output_ready()) print(output_stream);
  close_output();
  return IY_PARSE_RAN;
}

int parse_alias(void) {
  int token = interface_lex();
  if (token != TK_WORD) {
    int code = 0;
    int status = parse_output(token, &code);
    if (status < 0) return code;
    if (status != 0) return status;
    if (output_ready()) iy_print_aliases(output_stream);
    close_output();
    return IY_PARSE_RAN;
  }
  char *name = copy_text(iy_token_text());
  char *body = iy_read_rest_of_line();
  iy_save_alias(body, name);
  vantle_free(body);
  vantle_free(name);
  return IY_PARSE_RAN;
}

int parse_definition_command(FSM_CONTEXT *context) {
  int code = 0;
  if (is_command("define")) return parse_define(context);
  if (is_command("undefine")) return parse_undefine();
  if (is_command("write definition")) {
    iy_set_mode(MODE_ATOMI);
    int token = interface_lex();
    char *name = definition_name(token);
    if (name == nullptr) return syntax_error(token);
    int status = parse_output(interface_lex(), &code);
    if (status == 0 && output_ready()) iy_write_definition(name, output_stream);
    vantle_free(name);
    if (status < 0) return code;
    if (status != 0) return status;
    close_output();
    return IY_PARSE_RAN;
  }
  if (is_command("write definitions")) return parse_listing(iy_write_definitions);
  if (is_command("print defined")) return parse_listing(iy_print_defined);
  if (is_command("print aliases")) return parse_listing(iy_print_aliases);
  if (is_command("alias")) return parse_alias();
  if (is_command("save defined") || is_command("load defined")) {
    const bool save = is_command("save defined");
    return parse_file_command(save, [save](const char *file) { save ? iy_save_defined(file) : iy_load_defined(file); });
  }
  return -1;
}

// A word in command position that no pattern accepts: an alias call.
int alias_call(void) {
  char *name = iy_read_alias_name();
  const char *body = name != nullptr ? iy_find_alias(name) : nullptr;
  if (body == nullptr) {
    report_warning("command '%s' not found", name != nullptr ? name : "");
    vantle_free(name);
    return error_tail(false);
  }
  vantle_free(name);
  // The body may be replaced while it runs.
  char *text = copy_text(body);
  char *args[10] = {};
  const int count = iy_highest_alias_argument(text);
  const int prompting = console_prompting;
  iy_read_alias_arguments(args, count);
  iy_run_alias(text, args, count);
  vantle_free(text);
  iy_set_console_prompting(prompting);
  iy_continued_line = 1;
  return iy_alias_aborted() ? IY_PARSE_RESYNC : IY_PARSE_RAN;
}

int answer_end_of_input(void) {
  if (!fsm_settings.interactive) return IY_PARSE_QUIT;
  if (fsm_settings.line_editor && isatty(STDIN_FILENO) == 1) {
    iy_set_prompt("Do you really want to exit? (yes/no) : ");
  } else {
    fputs("Do you really want to exit?\n", stdout);
  }
  clearerr(stdin);
  iy_set_mode(MODE_YES_NO);
  int answer = interface_lex();
  iy_set_prompt(nullptr);
  return answer == TK_YES ? IY_PARSE_QUIT : IY_PARSE_RAN;
}

}  // namespace

void iy_mark_failed(void) {
  if (fsm_settings.quit_on_fail) fsm_settings.error_flag = 1;
}

void iy_print_usage(const IY_ENTRY *entry) {
  if (entry == nullptr) return;
  if (strncmp(entry->name, "variable", 8) == 0) {
    printf("%s == %s\n", entry->name, entry->usage);
    return;
  }
  if (strncmp(entry->name, "regex:", 6) == 0) {
    printf("\t%s (%s)\n", entry->name, entry->usage);
    return;
  }
  fputs("usage", stdout);
  const char *bar = strchr(entry->pattern, '|');
  if (bar != nullptr) {
    fputs(" (alias:\t", stdout);
    for (const char *p = bar + 1; *p != '\0'; p++) {
      if (*p == '|') {
        fputs(", ", stdout);
      } else if (*p != '$') {
        putchar(*p);
      }
    }
    putchar(')');
  }
  fputs(":\n", stdout);
  char buffer[1000];
  snprintf(buffer, sizeof buffer, "%s", entry->usage);
  int pieces = 0;
  char *save = nullptr;
  for (char *piece = strtok_r(buffer, "|", &save); piece != nullptr; piece = strtok_r(nullptr, "|", &save)) {
    printf("\t%s %s\n", entry->name, piece);
    pieces++;
  }
  if (pieces == 0) printf("\t%s %s\n", entry->name, "");
}

int interface_parse(FSM_CONTEXT *context) {
  int token = interface_lex();
  if (token == 0 || token == iy_quit_token()) return IY_PARSE_QUIT;
  if (token == TK_EOF_COMMAND) return answer_end_of_input();
  if (token == TK_EOL) return IY_PARSE_RAN;
  if (token == TK_SEMICOLON) {
    iy_continued_line = 1;
    return IY_PARSE_RAN;
  }
  if (token == TK_IF || token == TK_ELSE || token == TK_ENDIF) {
    // No conditionals in this build: the word is read whole.
    unput_token();
    return alias_call();
  }
  if (token == TK_UNEXPECTED) return alias_call();
  if (token < IY_COMMAND_TOKEN_BASE || iy_current_command == nullptr) return syntax_error(token);
  if (is_command("echo")) return parse_echo();
  const int shell_code = parse_text_and_help_command(context);
  if (shell_code != -1) return shell_code;
  if (is_command("set")) return parse_set(context);
  if (is_command("show")) return parse_show(context);
  if (is_command("source")) return parse_source(context);
  if (is_command("system")) return parse_system();
  if (is_command("read regex")) return parse_regex(context);
  if (is_command("print directory")) return parse_print_directory();
  if (is_command("print file-info")) return parse_print_file_info(context);
  if (is_command("print label-maps")) return parse_print_label_maps();
  int code = parse_network_command(context);
  if (code != -1) return code;
  code = parse_definition_command(context);
  if (code != -1) return code;
  code = parse_adaptor_command(context);
  if (code != -1) return code;
  return not_available();
}
