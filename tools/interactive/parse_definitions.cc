// The handlers of definitions, lists and aliases.
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "compilers/user_functions.h"
#include "tools/interactive/aliases.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/definition_commands.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/list_commands.h"
#include "tools/interactive/parse_common.h"
#include "tools/interactive/settings.h"
#include "tools/interactive/stack_table.h"

namespace {

// The network of the expression that follows a name ("define", "list"),
// compiled with verbose off and popped; null after "Cannot define %s.",
// the command failed.
NETWORK *compile_quietly(FSM_CONTEXT *context, const char *name) {
  // The depth before the compile shows whether a network was really pushed: from 2 to 3 there is
  // one to pop, while an unchanged depth means failure even with no error counted.
  const int before = iy_stack_size();
  {
    // The inner block ends this object's lifetime right after the compile, so it does not span the
    // pop or the warning below.
    vantle::SettingsScope quiet;
    quiet.set(&FSM_SETTINGS::verbose, 0);
    iy_read_regex(context, name, 1);
  }
  if (fsm_settings.regex_error_count == 0 && iy_stack_size() > before) return iy_pop();
  // A network pushed in spite of errors is taken off and freed, so that a failed definition leaves
  // no stray operand behind.
  if (iy_stack_size() > before) free_network(iy_pop());
  report_warning("Cannot define %s.", name);
  iy_mark_failed();
  // As for "read regex": a script that stops names the whole line.
  if (fsm_settings.error_flag) iy_drop_line_rest();
  return nullptr;
}

// define f(params) body: the parameters, then the body up to its ';'.
int parse_function_definition(int token) {
  // Functions are keyed by their name with the parenthesis: f is interned as "f(", which keeps it
  // apart from a network defined as f. The text is copied before further tokens are read.
  std::string name = std::string(iy_token_text()) + "(";
  if (!iy_skip_character('(')) return iy_syntax_error(token);
  iy_set_mode(MODE_LIST_ITEMS);
  LAB_VECTOR *parameters = make_lab_vector(4);
  for (token = interface_lex(); token != TK_RPAREN; token = interface_lex()) {
    // Commas are skipped without being counted: "x,y)" gives two parameters, and ")" alone gives
    // an empty vector.
    if (token == TK_COMMA) continue;
    const uint32_t id = iy_item_symbol(token);
    // A line end or the end of input is no item either, so a list without its ')' ends here
    // instead of looping on.
    if (id == NO_LABEL) {
      free_lab_vector(parameters);
      return iy_syntax_error(token);
    }
    append_to_lab_vector(parameters, id);
  }
  iy_set_mode(MODE_FUNCTION_BODY);
  token = interface_lex();
  uint32_t function = NO_LABEL;
  // The name is interned after the body token has been accepted. Up to this point the parameters
  // belong to this function, which frees them on failure.
  if (token != TK_FUNCTION_BODY || !iy_intern_name(name.c_str(), &function)) {
    free_lab_vector(parameters);
    return iy_syntax_error(token);
  }
  // The copied body and the parameters are handed to define_function. Its failure marks the
  // command failed, but the text was parsed whole, so the parse code remains IY_PARSE_RAN.
  if (define_function(iy_copy_text(iy_token_text()), function, parameters) != 0) iy_mark_failed();
  return IY_PARSE_RAN;
}

// A name of "undefine" or "write definition": a word, or a function name
// with its "(". Null for any other token.
char *definition_name(int token) {
  if (token == TK_WORD) return iy_copy_text(iy_token_text());
  if (token != TK_FUNCTION_NAME || !iy_skip_character('(')) return nullptr;
  // This must build the same key as parse_function_definition, "f(" for f, or a function could not
  // be found by its name.
  std::string name = std::string(iy_token_text()) + "(";
  return iy_copy_text(name.c_str());
}

// Adapts iy_run_string to the callback of iy_run_alias, which passes the text alone; the global
// context is supplied here.
void run_alias_text(const char *text) { iy_run_string(text, &fsm_context); }

}  // namespace

// define NAME [expression], define f(params) body.
int iy_run_define(FSM_CONTEXT *context, const IY_ENTRY *) {
  // One token decides the form: a function name starts a function definition, and a word starts a
  // network definition. Anything else is refused before the stack is touched.
  int token = interface_lex();
  if (token == TK_FUNCTION_NAME) return parse_function_definition(token);
  if (token != TK_WORD) return iy_syntax_error(token);
  char *name = iy_copy_text(iy_token_text());
  token = interface_lex();
  if (iy_is_end(token)) {
    iy_finish_end(token);
    // Without an expression the network is taken from the stack, so the operand is gone
    // afterwards.
    iy_define(iy_pop(), name);
    vantle_free(name);
    return IY_PARSE_RAN;
  }
  // The first token of the expression was read just to test for the end. It goes back so that the
  // compiler sees the expression whole: in "define X a b" it must start at a.
  if (token != TK_UNEXPECTED && token != TK_PIPE) iy_unput_token();
  NETWORK *net = compile_quietly(context, name);
  if (net != nullptr) iy_define(net, name);
  vantle_free(name);
  return IY_PARSE_RAN;
}

int iy_run_undefine(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  if (token == TK_ALL) {
    iy_undefine_all();
    iy_end_or_too_many(interface_lex());
    return IY_PARSE_RAN;
  }
  char *name = definition_name(token);
  if (name == nullptr) return iy_syntax_error(token);
  // Each name is undefined as soon as it is read. The first token that is no name ends the loop
  // and goes to the end check, so surplus text there does not undo the earlier removals.
  for (; name != nullptr; name = definition_name(token)) {
    iy_undefine(name);
    vantle_free(name);
    token = interface_lex();
  }
  iy_end_or_too_many(token);
  return IY_PARSE_RAN;
}

int iy_run_write_definition(FSM_CONTEXT *, const IY_ENTRY *) {
  iy_set_mode(MODE_ATOMI);
  int token = interface_lex();
  char *name = definition_name(token);
  if (name == nullptr) return iy_syntax_error(token);
  int code = 0;
  int status = iy_parse_output(interface_lex(), &code);
  if (status == 0 && iy_output_ready()) iy_write_definition(name, iy_output());
  // Freed before the status is examined, so that one call covers the success path and both
  // failures.
  vantle_free(name);
  if (status < 0) return code;
  if (status != 0) return status;
  iy_close_output();
  return IY_PARSE_RAN;
}

int iy_run_write_definitions(FSM_CONTEXT *, const IY_ENTRY *) { return iy_parse_listing(iy_write_definitions); }
int iy_run_print_defined(FSM_CONTEXT *, const IY_ENTRY *) { return iy_parse_listing(iy_print_defined); }
int iy_run_print_aliases(FSM_CONTEXT *, const IY_ENTRY *) { return iy_parse_listing(iy_print_aliases); }

// Looks the alias up, copies its body, reads as many arguments as the body's highest one calls
// for, and runs the text. A missing name and an unknown alias share one failure path.
int iy_run_alias_call(void) {
  char *name = iy_read_alias_name();
  const char *body = name != nullptr ? iy_find_alias(name) : nullptr;
  if (body == nullptr) {
    report_warning("command '%s' not found", name != nullptr ? name : "");
    vantle_free(name);
    return iy_error_tail(false);
  }
  vantle_free(name);
  // The body may be replaced while it runs.
  char *text = iy_copy_text(body);
  // The slots start out null, so one that the reading below does not fill can be told from one
  // with text.
  char *args[10] = {};
  const int count = iy_highest_alias_argument(text);
  // The commands of the alias may change prompting, so the value from before the arguments are
  // read is put back after the run.
  const int prompting = console_prompting;
  iy_read_alias_arguments(args, count);
  iy_run_alias(text, args, count, run_alias_text);
  vantle_free(text);
  iy_set_console_prompting(prompting);
  iy_state.continued_line = 1;
  return iy_alias_aborted() ? IY_PARSE_RESYNC : IY_PARSE_RAN;
}

// Without a name this lists the aliases, and an output clause may follow. With one, the rest of
// the line becomes the body, any ';' in it included, so no further command can follow on that
// line.
int iy_run_alias_definition(FSM_CONTEXT *, const IY_ENTRY *) {
  int token = interface_lex();
  if (token != TK_WORD) {
    int code = 0;
    int status = iy_parse_output(token, &code);
    if (status < 0) return code;
    if (status != 0) return status;
    if (iy_output_ready()) iy_print_aliases(iy_output());
    iy_close_output();
    return IY_PARSE_RAN;
  }
  char *name = iy_copy_text(iy_token_text());
  char *body = iy_read_rest_of_line();
  // The body comes first and the name second. Both are freed right after, so iy_save_alias must
  // not keep these pointers.
  iy_save_alias(body, name);
  vantle_free(body);
  vantle_free(name);
  return IY_PARSE_RAN;
}

int iy_run_defined_file(FSM_CONTEXT *, const IY_ENTRY *entry) {
  // The lambda captures nothing, as it has to convert to a plain function pointer; the direction
  // therefore reaches it through the save parameter.
  return iy_parse_file_command(entry->route == IY_SAVE, [](const char *file, bool save) {
    save ? iy_save_defined(file) : iy_load_defined(file);
  });
}

// list NAME: the popped network; list NAME expression: the network of the
// expression, compiled quietly.
int iy_run_list(FSM_CONTEXT *context, const IY_ENTRY *) {
  int token = interface_lex();
  if (token != TK_WORD) return iy_syntax_error(token);
  char *name = iy_copy_text(iy_token_text());
  token = interface_lex();
  // Token 0 counts as an end here too, and iy_finish_end does nothing for it. An empty stack then
  // passes a null network to iy_define_list.
  if (iy_is_end(token) || token == 0) {
    iy_finish_end(token);
    iy_define_list(iy_stack_size() > 0 ? iy_pop() : nullptr, name);
    vantle_free(name);
    return IY_PARSE_RAN;
  }
  if (token != TK_UNEXPECTED && token != TK_PIPE) iy_unput_token();
  NETWORK *net = compile_quietly(context, name);
  // After a failed compile the list is left alone; compile_quietly has already warned and marked
  // the command failed.
  if (net != nullptr) {
    iy_define_list(net, name);
    // A refused member stops a script: its line is read whole, so that
    // the error names it.
    if (fsm_settings.error_flag) iy_drop_line_rest();
  }
  vantle_free(name);
  return IY_PARSE_RAN;
}

int iy_run_unlist(FSM_CONTEXT *, const IY_ENTRY *) {
  const int token = interface_lex();
  // "unlist 0" clears every list just as the all token does, while another number is taken as a
  // name: "unlist 12" removes the list called 12.
  if (token == TK_ALL || (token == TK_NUMBER && strcmp(iy_token_text(), "0") == 0)) {
    iy_unlist_all();
  } else if (token == TK_WORD || token == TK_QUOTED || token == TK_NUMBER) {
    iy_unlist_name(iy_token_text());
  } else {
    return iy_syntax_error(token);
  }
  iy_end_or_too_many(interface_lex());
  return IY_PARSE_RAN;
}

// print lists, and print list NAME (route 1).
int iy_run_print_lists(FSM_CONTEXT *, const IY_ENTRY *entry) {
  char *name = nullptr;
  int token = interface_lex();
  // On route 1 a name is required and is copied before the output clause is read. On other routes
  // name stays null, which later selects the listing of all lists.
  if (entry->route == 1) {
    if (token != TK_WORD && token != TK_QUOTED) return iy_syntax_error(token);
    name = iy_copy_text(iy_token_text());
    token = interface_lex();
  }
  int code = 0;
  const int status = iy_parse_output(token, &code);
  // Nothing is printed until the whole line has been accepted; a bad ending or a pipe that did not
  // start leaves through here with the name freed.
  if (status != 0) {
    vantle_free(name);
    return status < 0 ? code : status;
  }
  if (iy_output_ready()) {
    if (name != nullptr) {
      iy_print_list(name, iy_output());
    } else {
      iy_print_lists(iy_output());
    }
  }
  vantle_free(name);
  iy_close_output();
  return IY_PARSE_RAN;
}
