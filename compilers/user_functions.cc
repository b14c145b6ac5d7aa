// User-defined functions: definition with its checks, calls and their
// expansion.
#include "compilers/user_functions.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "compilers/regex_input.h"
#include "formats/definitions.h"

// The header's extern declaration gives this const external linkage. Without it, a const at
// namespace scope would be local to this file.
const int max_function_parameters = 256;

namespace {

// The parameter list of a function as printed: "x, y)".
void print_function_head(FILE *stream, uint32_t function, const LAB_VECTOR *parameters) {
  // The function symbol's name already ends in "(", so the list and its closing parenthesis
  // complete the head.
  print_label(function, stream, 0);
  print_param_list(stream, parameters);
}

constexpr const char *kTag = "USER_FUNCTION";

// The printed name of a symbol into name.
void symbol_name(uint32_t id, vantle::TextBuffer &name) {
  // A negative length is taken to mean that the name did not fit, so the buffer doubles (64, 128,
  // 256 and so on) until a copy succeeds.
  vantle::PodArray<char> buffer(64, kTag);
  for (;;) {
    int length = copy_symbol_name(buffer.data(), id, buffer.size(), 0, 1);
    if (length >= 0) {
      name.clear();
      name.append(buffer.data(), static_cast<size_t>(length));
      return;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Removes one trailing line feed, then one trailing carriage return, then
// the leading white space, in place.
void trim_body(char *body) {
  // Works on the text in place. For "  a b\r\n" the length goes 7, 6, 5, two blanks are counted,
  // and the four bytes of "a b" and its terminator move to the front.
  size_t length = strlen(body);
  if (length > 0 && body[length - 1] == '\n') body[--length] = '\0';
  // The line feed has to go first, or a carriage return before it would not be the last character.
  if (length > 0 && body[length - 1] == '\r') body[--length] = '\0';
  size_t start = 0;
  while (start < length && isspace(static_cast<unsigned char>(body[start]))) start++;
  // The extra byte carries the terminator along. A body of nothing but white space becomes the
  // empty string.
  if (start > 0) memmove(body, body + start, length - start + 1);
}

// True when the body reads a file or implodes symbols: such a body is not
// compiled when it is defined.
bool names_file_or_implosion(const char *body) {
  // These are plain substring searches, so a longer word that contains one of them counts too. A
  // hit skips the trial compile in define_function and turns on its search for a nested "define"
  // instead.
  static const char *const kWords[] = {"@bin", "@re", "@txt", "@stxt", "@pl", "@lx", "Implode("};
  for (const char *word : kWords)
    if (strstr(body, word) != nullptr) return true;
  // Looks for an @ that is followed, after optional blanks or tabs, by a double quote: @ "net" is
  // a hit, while @-, @< and @> are passed over.
  for (const char *at = strchr(body, '@'); at != nullptr; at = strchr(at + 1, '@')) {
    const char *next = at + 1;
    if (*next == '-' || *next == '<' || *next == '>') continue;
    while (*next == ' ' || *next == '\t') next++;
    if (*next == '"') return true;
  }
  return false;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when the body holds "Lit(" name ")" with blanks allowed around the
// name.
bool literalized(const char *body, const vantle::TextBuffer &name) {
  // One such occurrence is enough, even when the name also stands outside Lit( ). The search
  // resumes one character after each failed match.
  for (const char *at = strstr(body, "Lit("); at != nullptr; at = strstr(at + 1, "Lit(")) {
    const char *p = at + 4;
    while (blank(*p)) p++;
    // strncmp stops at the body's terminator, so p moves on only over text that is really there.
    // For the name x, "Lit( x )" matches, but "Lit(xy)" leaves p at y and does not.
    if (strncmp(p, name.c_str(), name.size()) != 0) continue;
    p += name.size();
    while (blank(*p)) p++;
    if (*p == ')') return true;
  }
  return false;
}

// define_function owns both arguments from its entry, so a refusal has to release both.
void refuse(char *body, LAB_VECTOR *parameters) {
  vantle_free(body);
  free_lab_vector(parameters);
}

}  // namespace

// The checks that can refuse all run before set_function_def, which is why a refused call leaves
// an earlier definition alone. Missing or literalized parameters are only reported.
int define_function(char *body, uint32_t function, LAB_VECTOR *parameters) {
  if (body == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "define_function()");
    free_lab_vector(parameters);
    return 1;
  }
  FILE *stream = message_stream();
  if (system_function_symbol_p(function)) {
    fputs("'", stream);
    print_label(function, stream, 0);
    fputs("' is a system function. It cannot be redefined.", stream);
    flush_message_stream(deliver_error);
    refuse(body, parameters);
    return 1;
  }
  // A null list counts as no parameters, and parameters->items is then not touched by the loop
  // below.
  const int32_t count = parameters != nullptr ? parameters->length : 0;
  if (count > max_function_parameters) {
    fputs("Function '", stream);
    print_label(function, stream, 0);
    fprintf(stream, "' has %d parameters; at most %d are allowed. It cannot be defined.", count,
            max_function_parameters);
    flush_message_stream(deliver_error);
    refuse(body, parameters);
    return 1;
  }
  // Trimmed before the body is examined, so that the checks, the later messages and the stored
  // text all see the same text.
  trim_body(body);
  if (!names_file_or_implosion(body)) {
    // A trial compile: only success or failure matters, and the network is thrown away, since each
    // call compiles the text again. No arguments are bound to the parameters at this point.
    NETWORK *test = compile_regex_string(body);
    if (test == nullptr) {
      fprintf(stream, "'%s'\n is not a valid regular expression. Function '", body);
      print_function_head(stream, function, parameters);
      fputs("' cannot be defined.", stream);
      flush_message_stream(deliver_error);
      refuse(body, parameters);
      return 1;
    }
    free_network(test);
  } else if (strstr(body, "\ndefine ") != nullptr || strstr(body, " define ") != nullptr) {
    // A body that was not tried out gets only this text search, for "define" between blanks or at
    // the start of a later line.
    fputs("A function definition cannot contain another definition.\n", stream);
    fputs("Function '", stream);
    print_function_head(stream, function, parameters);
    fputs("' cannot be defined.\n", stream);
    fprintf(stream, "A closing semicolon is missing before 'define' in \n%s", body);
    flush_message_stream(deliver_error);
    refuse(body, parameters);
    return 1;
  }
  // Says whether a paragraph has been written already, so that a line feed goes between paragraphs
  // and the collected error is delivered once, after the loop.
  bool paragraphs = false;
  vantle::TextBuffer name(kTag);
  for (int32_t i = 0; i < count; i++) {
    const uint32_t parameter = parameters->items[i];
    symbol_name(parameter, name);
    const char *problem = nullptr;
    // A substring test: the parameter x counts as occurring in a body that only has "max".
    if (strstr(body, name.c_str()) == nullptr) problem = "does not occur in the function definition";
    else if (literalized(body, name)) problem = "cannot be literalized in the function definition";
    if (problem == nullptr) continue;
    if (paragraphs) fputs("\n", stream);
    fputs("Parameter '", stream);
    print_label(parameter, stream, 0);
    fprintf(stream, "' %s:\n           '%s'", problem, body);
    paragraphs = true;
  }
  if (paragraphs) flush_message_stream(deliver_error);
  // The definition is given a vector even when the caller passed none.
  if (parameters == nullptr) parameters = make_lab_vector(1);
  // Past this point neither body nor parameters is freed here, unlike on the refusing paths.
  set_function_def(function, parameters, body);
  if (fsm_settings.verbose) {
    fsm_printf("defined ");
    print_function_head(stdout, function, parameters);
    fsm_printf(".\n");
  }
  return 0;
}

namespace {

// The record of a call of function with given arguments, or null after
// the error of an undefined function or a wrong number of arguments.
FUNCTION_RECORD *callable_record(uint32_t function, int32_t given) {
  // NO_LABEL is not looked up. It takes the undefined-function path, where the message shows an
  // empty name.
  FUNCTION_RECORD *record = function != NO_LABEL ? get_function_def(function) : nullptr;
  FILE *stream = message_stream();
  if (record == nullptr || !record->defined) {
    fputs("'", stream);
    if (function != NO_LABEL) print_label(function, stream, 0);
    fputs("' is an undefined function symbol.", stream);
    flush_message_stream(deliver_error);
    return nullptr;
  }
  // The counts must be equal because expand_function_call walks the parameter list by the number
  // of arguments. Equality here keeps that index inside the list.
  const int32_t wanted = record->parameters != nullptr ? record->parameters->length : 0;
  if (given != wanted) {
    fputs("Function '", stream);
    print_function_head(stream, function, record->parameters);
    fprintf(stream, "' called with too %s arguments.", given > wanted ? "many" : "few");
    flush_message_stream(deliver_error);
    return nullptr;
  }
  return record;
}

}  // namespace

NETWORK *call_user_function(NV *arguments, uint32_t function) {
  // A null vector is a call without arguments.
  FUNCTION_RECORD *record = callable_record(function, arguments != nullptr ? arguments->len : 0);
  if (record == nullptr) {
    // On success expand_function_call consumes the arguments; on this path nothing else would free
    // them.
    free_nv_and_nets(arguments);
    return null_fsm();
  }
  return expand_function_call(arguments, record);
}

NETWORK *expand_function_call(NV *arguments, FUNCTION_RECORD *record) {
  bool first = false;
  // A refused entry returns without regex_leave_nesting, which pairs only with a successful entry.
  // The message is written only when first comes back set.
  if (!regex_enter_nesting(&first)) {
    if (first) {
      FILE *stream = message_stream();
      fputs("Function '", stream);
      print_function_head(stream, record->symbol, record->parameters);
      fprintf(stream, "' is called more than %d levels deep. The call is not expanded.", regex_nesting_limit);
      flush_message_stream(deliver_error);
    }
    free_nv_and_nets(arguments);
    return null_fsm();
  }
  // Stays in force to the end of the function, so binding, compiling and restoring all run with
  // verbose off.
  vantle::SettingsScope quiet;
  quiet.set(&FSM_SETTINGS::verbose, 0);

  // The record and its parameters stay valid: a body cannot define
  // functions.
  const int32_t count = arguments != nullptr ? arguments->len : 0;
  const uint32_t *parameters = record->parameters != nullptr ? record->parameters->items : nullptr;
  // kept holds the definition each parameter had before the call, or null. With nested calls that
  // share a parameter, this is the outer call's argument, set aside until the inner call ends.
  vantle::PodArray<NETWORK *> kept(kTag);
  kept.resize_zeroed(static_cast<size_t>(count));
  // Records which arguments were really installed, so that the restoring loop undefines only what
  // this call defined.
  vantle::PodArray<uint8_t> bound(kTag);
  bound.resize_zeroed(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++) {
    kept[i] = remove_net_definition(parameters[i]);
    NETWORK *argument = arguments->nets[i];
    // The network now passes to the parameter's definition or is freed below. Emptying the slot
    // keeps free_nv_and_nets from freeing it again.
    arguments->nets[i] = nullptr;
    if (argument == nullptr) continue;
    // Read before define_net so that an argument with a defined symbol of its own keeps it; one
    // without takes the parameter's.
    const uint32_t own = argument->defined_symbol;
    if (define_net(parameters[i], argument, 0) == 0) {
      argument->defined_symbol = own == NO_LABEL ? parameters[i] : own;
      bound[i] = 1;
    } else {
      free_network(argument);
    }
  }

  NETWORK *result = nullptr;
  {
    // This block ends before the parameters are restored, so the record's encoding applies to the
    // compile alone.
    vantle::SettingsScope encodings;
    encodings.save_encodings();
    set_char_encoding(record->encoding, &fsm_context);
    // The body may be redefined by nothing inside the call, but copy it so
    // that the text compiled is the one read here.
    vantle::TextBuffer body(kTag, record->body != nullptr ? record->body : "");
    result = compile_regex_string(body.c_str());
  }

  // Runs whether or not the body compiled. A parameter with an earlier definition gets it back,
  // and one without loses the argument bound to it.
  for (int32_t i = 0; i < count; i++) {
    if (kept[i] != nullptr) define_net(parameters[i], kept[i], 0);
    else if (bound[i]) undefine_symbol(parameters[i]);
  }
  // The slots were emptied while binding, so this releases the vector itself.
  free_nv_and_nets(arguments);
  regex_leave_nesting();
  return result;
}

NETWORK *call_marker_user_function(NV *arguments, uint32_t function) {
  // The expansion consumes its vector, but the caller keeps the one passed in, so the networks
  // move to a private vector and the caller's slots become null.
  NV *own = make_nv(0);
  for (int32_t i = 0; arguments != nullptr && i < arguments->len; i++) {
    nv_push_back(own, arguments->nets[i]);
    arguments->nets[i] = nullptr;
  }
  FUNCTION_RECORD *record = callable_record(function, own->len);
  if (record == nullptr) {
    // The match is left as it was.
    NETWORK *net = own->len == 1 ? own->nets[0] : null_fsm();
    // Takes the returned network out of the vector, so that freeing the vector does not free the
    // result.
    if (own->len == 1) own->nets[0] = nullptr;
    free_nv_and_nets(own);
    return net;
  }
  return expand_function_call(own, record);
}
