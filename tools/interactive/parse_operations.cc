// The handlers of the operations on networks that take arguments or print
// one network's parts: substitutions, names, flags, properties,
// compile-replace.
#include <cstdint>
#include <cstring>

#include "core/alph.h"
#include "core/char_print.h"
#include "core/context.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/prop_text.h"
#include "formats/text_input.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/definition_commands.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/operation_adaptors.h"
#include "tools/interactive/parse_common.h"
#include "tools/interactive/property_editor.h"

namespace {

// An item, or with pairs allowed two items joined by ':'. *token is the
// item's first token and gets the token after the label.
uint32_t parse_label(int *token, bool pairs) {
  const uint32_t upper = iy_item_symbol(*token);
  if (upper == NO_LABEL) return NO_LABEL;
  *token = interface_lex();
  if (!pairs || *token != TK_COLON) return upper;
  const uint32_t lower = iy_item_symbol(interface_lex());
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
    if (length == 0 || (raw[length - 1] != '\n' && raw[length - 1] != '\r')) iy_state.continued_line = 1;
    return true;
  }
  if (!iy_is_end(token)) return false;
  iy_finish_end(token);
  return true;
}

// The items of a substitution up to "for": labels, pairs (with pairs
// allowed), ranges, separated by commas. Null (the list freed) when a
// token is no item; *token is then that token.
ALPH *parse_items(int *token, bool pairs) {
  ALPH *list = make_alph(ALPH_LABEL_FORM, 0);
  while (*token != TK_FOR) {
    if (*token == TK_COMMA) {
      *token = interface_lex();
    } else if (*token == TK_RANGE) {
      add_range(list);
      *token = interface_lex();
    } else {
      const int first = *token;
      const uint32_t id = parse_label(token, pairs);
      if (id == NO_LABEL) {
        *token = first;
        free_alph(list);
        return nullptr;
      }
      add_list_item(list, id);
    }
  }
  return list;
}

// One word argument, then the end.
int parse_word_operation(IY_UNARY_OPERATION operation, FSM_CONTEXT *context) {
  int token = interface_lex();
  if (token != TK_WORD && token != TK_QUOTED) return iy_syntax_error(token);
  char *word = iy_copy_text(iy_token_text());
  int code = 0;
  if (!iy_parse_bare_end(&code)) {
    vantle_free(word);
    return code;
  }
  iy_op_arg = word;
  iy_unary_op(operation, context);
  iy_op_arg = nullptr;
  vantle_free(word);
  return IY_PARSE_RAN;
}

}  // namespace

int iy_run_edit_properties(FSM_CONTEXT *context, const IY_ENTRY *) {
  int code = 0;
  if (!iy_parse_bare_end(&code)) return code;
  iy_unary_op(iy_edit_properties_op, context);
  return IY_PARSE_RAN;
}

// substitute symbol LIST for SYMBOL, substitute label LIST for LABEL,
// substitute defined NAME for LABEL.
int iy_run_substitute(FSM_CONTEXT *context, const IY_ENTRY *entry) {
  const bool defined = entry->route == IY_SUBSTITUTE_DEFINED;
  const bool labels = entry->route != IY_SUBSTITUTE_SYMBOL;
  iy_set_mode(MODE_LIST_ITEMS);
  int token = interface_lex();
  ALPH *list = nullptr;
  uint32_t name = NO_LABEL;
  if (defined) {
    if (token != TK_WORD || !iy_intern_name(iy_token_text(), &name)) return iy_syntax_error(token);
    token = interface_lex();
  } else if (token == TK_NOTHING) {
    token = interface_lex();
  } else {
    list = parse_items(&token, labels);
    if (list == nullptr) return iy_syntax_error(token);
  }
  auto fail = [&](int t) {
    free_alph(list);
    return iy_syntax_error(t);
  };
  if (token != TK_FOR) return fail(token);
  token = interface_lex();
  const uint32_t target = parse_label(&token, labels);
  if (target == NO_LABEL || !list_end(token)) return fail(token);
  iy_state.op_id = target;
  iy_op_list = list;
  iy_state.op_name = name;
  iy_unary_op(defined ? iy_substitute_defined : (labels ? iy_substitute_label : iy_substitute_symbol), context);
  iy_op_list = nullptr;
  free_alph(list);
  return IY_PARSE_RAN;
}

int iy_run_name_net(FSM_CONTEXT *context, const IY_ENTRY *) { return parse_word_operation(iy_name_net, context); }

int iy_run_eliminate_flag(FSM_CONTEXT *context, const IY_ENTRY *) {
  return parse_word_operation(iy_eliminate_flag, context);
}

// add properties [< FILE], read properties [FILE]: without a file the
// lines come from the console or the script.
int iy_run_properties(FSM_CONTEXT *context, const IY_ENTRY *entry) {
  int token = interface_lex();
  char *file = nullptr;
  if (token == TK_IN_NAME) {
    file = expand_file_name(iy_file_name());
    token = interface_lex();
  }
  if (!iy_is_end(token)) {
    vantle_free(file);
    return iy_syntax_error(token);
  }
  iy_finish_end(token);
  iy_op_arg = file != nullptr ? file : "stdin";
  iy_unary_op(entry->route == IY_ADD_PROPERTIES ? iy_add_properties : iy_read_properties, context);
  iy_op_arg = nullptr;
  vantle_free(file);
  return IY_PARSE_RAN;
}

// The route: 1 lower, 0 upper.
int iy_run_compile_replace(FSM_CONTEXT *context, const IY_ENTRY *entry) {
  int code = 0;
  if (!iy_parse_bare_end(&code)) return code;
  iy_state.op_id = static_cast<uint32_t>(entry->route);
  iy_unary_op(iy_compile_replace, context);
  iy_state.op_id = 0;
  return IY_PARSE_RAN;
}

int iy_run_write_properties(FSM_CONTEXT *context, const IY_ENTRY *) {
  char *name = nullptr;
  long number = -1;
  int code = 0;
  int status = iy_parse_net_arguments(true, INT32_MAX, &name, &number, &code);
  if (status < 0) return code;
  if (status != 0) return status;
  NETWORK *net = iy_chosen_net(context, name, number);
  if (net != nullptr && iy_output_ready()) print_net_properties(net, iy_output());
  vantle_free(name);
  iy_close_output();
  return IY_PARSE_RAN;
}

int iy_run_print_name(FSM_CONTEXT *, const IY_ENTRY *) { return iy_parse_listing(iy_print_name); }
