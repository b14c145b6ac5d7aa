// The handlers of text input and output: expressions, word lists, the
// AT&T, text and Prolog formats, and the words of a network.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "lib/program/command_number.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/parse_common.h"
#include "tools/interactive/stack_table.h"
#include "tools/interactive/text_commands.h"

namespace {

// Up to limit file names (words or quoted texts) into files; their count,
// with *token the token after them.
int read_file_words(char **files, int limit, int *token) {
  int count = 0;
  *token = interface_lex();
  while (count < limit && (*token == TK_WORD || *token == TK_QUOTED || *token == TK_NUMBER)) {
    files[count++] = iy_copy_text(iy_token_text());
    *token = interface_lex();
  }
  return count;
}

}  // namespace

namespace {

// The expression that stands on the command's line.
int read_regex_on_line(FSM_CONTEXT *context) {
  iy_read_regex(context, nullptr, 1);
  // A failed expression stops the script: its line is read whole, so that
  // the error names it.
  if (fsm_settings.error_flag) iy_drop_line_rest();
  return IY_PARSE_RAN;
}

}  // namespace

int iy_run_read_regex(FSM_CONTEXT *context, const IY_ENTRY *) {
  if (iy_take_blanks_before_text()) return read_regex_on_line(context);
  int token = interface_lex();
  IY_REQUEST request;
  char *owned = nullptr;
  if (iy_read_input_request(token, &request, &owned)) {
    token = interface_lex();
    if (!iy_is_end(token)) {
      vantle_free(owned);
      return iy_syntax_error(token);
    }
    iy_finish_end(token);
    iy_read_regex_file(&request, context);
    vantle_free(owned);
    return IY_PARSE_RAN;
  }
  if (token == TK_EOL2) {
    // The expressions start on the next line.
    iy_finish_end(token);
    iy_read_regex(context, nullptr, 0);
    return IY_PARSE_RAN;
  }
  if (token == TK_EOL) {
    iy_read_regex(context, nullptr, 0);
    return IY_PARSE_RAN;
  }
  if (token == TK_OUT_NAME) return iy_syntax_error(token);
  if (token != TK_UNEXPECTED && token != TK_SEMI && token != TK_PIPE) iy_unput_token();
  return read_regex_on_line(context);
}

// read text, read spaced-text, read dovric, read prolog [input]; the
// route is the reader (IY_TEXT_READER).
int iy_run_read_text(FSM_CONTEXT *, const IY_ENTRY *entry) {
  IY_REQUEST request;
  char *owned = nullptr;
  int token = interface_lex();
  const bool redirected = iy_read_input_request(token, &request, &owned);
  if (redirected) token = interface_lex();
  if (!iy_is_end(token) && token != 0) {
    vantle_free(owned);
    return iy_syntax_error(token);
  }
  iy_finish_end(token);
  iy_read_text_from_console(entry->route, redirected ? &request : nullptr);
  vantle_free(owned);
  return IY_PARSE_RAN;
}

// read att N source symbols [symbols] [state names]; write att target
// symbols [symbols]. The route: IY_LOAD to read, IY_SAVE to write.
int iy_run_att(FSM_CONTEXT *, const IY_ENTRY *entry) {
  const bool read = entry->route == IY_LOAD;
  long arity = 0;
  int token = TK_EOL;
  if (read) {
    token = interface_lex();
    if (token != TK_NUMBER) return iy_syntax_error(token);
    // Only 1 and 2 are arities; any other number, however long, gets the
    // message below.
    long long value = 0;
    if (read_command_number(iy_token_text(), 1, 2, &value)) arity = static_cast<long>(value);
  }
  char *files[4] = {};
  const int count = read_file_words(files, read ? 4 : 3, &token);
  int code = IY_PARSE_RAN;
  if (!iy_is_end(token) && token != 0) {
    code = iy_syntax_error(token);
  } else if (count < 2 || (read && (arity == 1 || arity == 2) && (count < arity + 1 || count > arity + 2))) {
    code = iy_missing_arguments(token);
  } else {
    iy_finish_end(token);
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

// write text, write spaced-text, write prolog [output]; the route is an
// IY_WRITE_ROUTE.
int iy_run_write_text(FSM_CONTEXT *, const IY_ENTRY *entry) {
  int code = 0;
  const int status = iy_parse_output(interface_lex(), &code);
  if (status != 0) return status < 0 ? code : status;
  // The output is asked for (a file created) only when there is what to
  // write; otherwise the writer reports why not.
  if (entry->route == IY_WRITE_PROLOG) {
    iy_write_prolog(iy_stack_size() > 0 ? iy_output() : nullptr);
  } else {
    const int spaced = entry->route == IY_WRITE_SPACED ? 1 : 0;
    if (iy_text_net(spaced) != nullptr) iy_write_text(spaced, iy_output());
  }
  iy_close_output();
  return IY_PARSE_RAN;
}

// print words and its kin: the route is the side, plus IY_RANDOM_WORDS
// for a random selection.
int iy_run_print_words(FSM_CONTEXT *context, const IY_ENTRY *entry) {
  const bool random = (entry->route & IY_RANDOM_WORDS) != 0;
  const int side = entry->route & ~IY_RANDOM_WORDS;
  char *name = nullptr;
  long number = -1;
  int code = 0;
  // A random selection counts in an int, a listing's limit in a long.
  int status = iy_parse_net_arguments(true, random ? INT32_MAX : LONG_MAX, &name, &number, &code);
  if (status < 0) return code;
  if (status != 0) return status;
  // No network: the printers say so, and no output is opened.
  NETWORK *net = iy_chosen_net(context, name, -1);
  if (net == nullptr || iy_output_ready()) {
    FILE *out = net != nullptr ? iy_output() : nullptr;
    if (random) {
      iy_print_random_words(net, out, number < 0 ? 15 : static_cast<int>(number), side);
    } else {
      iy_print_words(out, number < 0 ? 0 : number, side, net);
    }
  }
  vantle_free(name);
  iy_close_output();
  return IY_PARSE_RAN;
}

int iy_run_sigma_word_tally(FSM_CONTEXT *, const IY_ENTRY *) {
  char *name = nullptr;
  long number = -1;
  int code = 0;
  int status = iy_parse_net_arguments(true, INT32_MAX, &name, &number, &code);
  if (status < 0) return code;
  if (status != 0) return status;
  NETWORK *net = iy_stack_size() > 0 ? iy_state.current_stack->nets->nets[0] : nullptr;
  if (net == nullptr || iy_output_ready()) {
    iy_print_sigma_word_tally(name != nullptr ? name : "both", net, net != nullptr ? iy_output() : nullptr);
  }
  vantle_free(name);
  iy_close_output();
  return IY_PARSE_RAN;
}
