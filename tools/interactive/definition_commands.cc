/*
 * Carries out the commands that bind, remove, print, save and load definitions, on top of the
 * library's definition tables. A typed name is first turned into a label id by iy_intern_name, and
 * a trailing "(" decides whether it is handled as a function or as a network. Commands covering
 * all definitions walk the label map's ids from 1 and ask the library what each one is bound to.
 * Saving gathers the defined networks in a temporary vector for iy_save_stack; loading takes a
 * vector from iy_load_stack and defines its networks one by one.
 */
#include "tools/interactive/definition_commands.h"

#include <cstring>

#include "core/context.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/props.h"
#include "compilers/user_functions.h"
#include "formats/definitions.h"
#include "formats/net_file_writer.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/stack_table.h"
#include "tools/interactive/settings.h"

const char *const IY_SYSTEM_FUNCTIONS_TEXT =
    "System Functions:\tUpCase(X [,side]),\tOptUpCase(X [,side]),\n\t\t\tDownCase(X [,side]),\tOptDownCase(X "
    "[,side]),\n\t\t\tCap(X [,side]),\t\tOptCap(X [,side]),\n\t\t\tAnyCase(X, [,side]) --- where side is U, L or "
    "B.\n\n\t\t\tExplode(X),\t\tImplode(x[,y [,z ...]]),\n\t\t\tExplodeMap(X),\n\n\t\t\tImplodeMap(X),\n\n\t\t\t"
    "Sigma(X),\t\tLabels(X),\n\n\t\t\tLit(X),\n\n\t\t\tLst(X), \t\tExc(X),\n\t\t\tIns(X)";

namespace {

/* A function as its define command takes it, so that the line reads back:
   the body's own ';' written as "%;" (the body scanner reads that back as ';'
   and never ends the body there), then the closing ';'. */
void write_function_line(FILE *out, const FUNCTION_RECORD *record) {
  print_label(record->symbol, out, 0);
  print_param_list(out, record->parameters);
  fflush(out);
  fputc('\t', out);
  // A null body is written as an empty one. A body "a;b" comes out as "a%;b" before the closing
  // ';'.
  for (const char *c = record->body != nullptr ? record->body : ""; *c != '\0'; c++) {
    if (*c == ';') fputc('%', out);
    fputc(*c, out);
  }
  fputs(";\n", out);
}

// The length test comes first because an empty name has no last character to look at. "f(" names a
// function, "f" does not.
bool function_name_p(const char *name) {
  const size_t length = strlen(name);
  return length > 0 && name[length - 1] == '(';
}

// The symbol's label when it is a symbol (not a tuple) of the current map.
const LABEL *symbol_label(uint32_t id) {
  // The range test guards the lookup, so callers may pass an id that has no label in the current
  // map.
  if (LABEL_MAP == nullptr || id >= LABEL_MAP->count) return nullptr;
  const LABEL *label = id_to_label(id);
  return label != nullptr && label->arity == 1 ? label : nullptr;
}

// The name of a function symbol ends in "(".
bool function_symbol_p(uint32_t id) {
  const LABEL *label = symbol_label(id);
  if (label == nullptr || label->name == nullptr) return false;
  const size_t length = fat_length(label->name);
  return length > 0 && label->name[length - 1] == '(';
}

FILE *listing_stream(FILE *out) { return out == stdout ? nullptr : out; }

}  // namespace

int iy_intern_name(const char *name, uint32_t *id) {
  *id = NO_LABEL;
  // The library reports success as 0; the result is turned round so that callers can test it as
  // true.
  const int status = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? intern_utf8_symbol(id, name)
                                                                 : intern_thin_symbol(id, name);
  return status == 0 ? 1 : 0;
}

uint32_t iy_insert_flag_id(uint32_t id) {
  const LABEL *label = symbol_label(id);
  if (label == nullptr || label->name == nullptr) return NO_LABEL;
  // "@I." + name + "@": the name's length plus five code points.
  const size_t length = fat_length(label->name);
  // For a name of 2 characters this is 7 cells: "@I." in 0 to 2, the name in 3 and 4, '@' in 5 and
  // the terminating 0 in 6.
  FAT_CHAR *flag = static_cast<FAT_CHAR *>(vantle_malloc((length + 5) * sizeof(FAT_CHAR), "IY_INSERT_FLAG_ID"));
  flag[0] = '@';
  flag[1] = 'I';
  flag[2] = '.';
  memcpy(flag + 3, label->name, length * sizeof(FAT_CHAR));
  flag[length + 3] = '@';
  flag[length + 4] = 0;
  // Only a lookup: the flag is not interned, so asking about a name adds no symbol to the map.
  uint32_t found = NO_LABEL;
  if (find_symbol_id(flag, &found) != 0) found = NO_LABEL;
  vantle_free(flag);
  return found;
}

void iy_define(NETWORK *net, const char *name) {
  if (net == nullptr) {
    iy_mark_failed();
    return;
  }
  uint32_t id = NO_LABEL;
  // When define_net refuses, the network still belongs to the caller, which is why it can be
  // pushed back below; iy_load_definitions frees it in the same case.
  if (iy_intern_name(name, &id) && define_net(id, net, fsm_settings.recursive_define) == 0) {
    // The parse tables are cleared only when the name's insert flag already exists as a symbol;
    // other definitions leave them alone.
    if (iy_insert_flag_id(id) != NO_LABEL) iy_clear_parse_tables();
    return;
  }
  {
    // The inner block limits the quiet setting to the push.
    vantle::SettingsScope quiet;
    quiet.set(&FSM_SETTINGS::verbose, 0);
    iy_push(net);
  }
  iy_mark_failed();
}

void iy_undefine(const char *name) {
  uint32_t id = NO_LABEL;
  // A name not seen before becomes a symbol here, even though there is nothing to undefine.
  if (!iy_intern_name(name, &id)) {
    iy_mark_failed();
    return;
  }
  // A nonzero status only suppresses the message; this function marks the command as failed just
  // when the name cannot be interned.
  const int status = function_name_p(name) ? undefine_function(id) : undefine_symbol(id);
  if (status == 0 && fsm_settings.verbose) printf("Undefined %s.\n", name);
}

void iy_undefine_all(void) {
  // The null test is repeated with the count, so without a label map the loop does nothing and the
  // lists are still removed.
  for (uint32_t id = 1; LABEL_MAP != nullptr && id < LABEL_MAP->count; id++) {
    if (get_net_definition(id) != nullptr) undefine_symbol(id);
    if (function_symbol_p(id)) {
      FUNCTION_RECORD *record = get_function_def(id);
      // System functions are kept, and a record that is not marked as defined is skipped.
      if (record != nullptr && record->defined && !system_function_symbol_p(id)) undefine_function_quietly(id, record);
    }
  }
  undefine_all_lists();
}

void iy_write_definition(const char *name, FILE *out) {
  uint32_t id = NO_LABEL;
  if (!iy_intern_name(name, &id)) {
    iy_mark_failed();
    return;
  }
  const char *prefix = "Symbol ";
  // A name ending in "(" is looked up as a function only; if that fails, control drops to the
  // error message with the "Function " prefix and no network is tried.
  if (function_name_p(name)) {
    FUNCTION_RECORD *record = get_function_def(id);
    if (record != nullptr && record->defined) {
      if (out != stdout) fputs("define ", out);
      write_function_line(out, record);
      return;
    }
    prefix = "Function ";
  } else if (NETWORK *net = get_net_definition(id)) {
    if (out != stdout) fputs("define ", out);
    fflush(out);
    print_label(id, out, 0);
    fputs("\t", out);
    const OBJECT *text = get_prop_value(net, DEFINITION);
    if (text != nullptr && text->type == OBJECT_STRING && text->value.string != nullptr) {
      FAT_STRING string = text->value.string;
      // UTF-8 needs at most four bytes per character, plus one for the terminating null: 10
      // characters get 41 bytes.
      char *bytes = static_cast<char *>(vantle_malloc(4 * fat_length(string) + 1, "IY_WRITE_DEFINITION"));
      fputs(fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(string, bytes) : fat_to_thin(string, bytes),
            out);
      vantle_free(bytes);
      fputs("\n", out);
    } else {
      fputs(":\t<Definition is not available.>\n", out);
    }
    return;
  }
  fputs(prefix, stdout);
  // The message is split over two streams; flushing standard output first puts the prefix ahead of
  // the rest when both go to the same terminal.
  fflush(stdout);
  fprintf(stderr, " '%s' has not been defined.\n", name);
  iy_mark_failed();
}

void iy_write_definitions(FILE *out) {
  print_defined_nets(listing_stream(out));
  print_defined_functions(listing_stream(out));
  if (out == stdout) printf("%s.\n", IY_SYSTEM_FUNCTIONS_TEXT);
}

void iy_print_defined(FILE *out) {
  print_defined_nets(listing_stream(out));
  print_defined_functions(listing_stream(out));
  print_defined_lists(listing_stream(out));
}

NV *iy_collect_definitions(void) {
  NV *nets = nullptr;
  for (uint32_t id = 1; LABEL_MAP != nullptr && id < LABEL_MAP->count; id++) {
    NETWORK *net = get_net_definition(id);
    if (net == nullptr) continue;
    mark_defined_net(id, net);
    // This changes the defined network itself, not a copy, so the flag stays set after the vector
    // is gone.
    net->flags |= NET_DOT_BRACKETED;
    if (nets == nullptr) nets = make_nv(0);
    // Pushing at the front while the ids rise gives the falling order: ids 3, 7 and 9 end up as 9,
    // 7, 3.
    nv_push_front(nets, net);
  }
  return nets;
}

int iy_load_definitions(NV *nets) {
  int defined = 0;
  for (int i = 0; nets != nullptr && i < nets->len; i++) {
    NETWORK *net = nets->nets[i];
    if (net == nullptr) continue;
    const OBJECT *name = get_prop_value(net, NETWORKNAME);
    uint32_t id = NO_LABEL;
    FAT_STRING text = name != nullptr && name->type == OBJECT_STRING && name->value.string != nullptr
                          ? copy_fat_string(name->value.string)
                          : nullptr;
    // Interning works on a separate copy of the name, which is freed right after, so the network's
    // own property is left untouched.
    const bool named = text != nullptr && intern_symbol(&id, text) == 0;
    vantle_free(text);
    if (named && define_net(id, net, fsm_settings.recursive_define) == 0) {
      defined++;
    } else {
      // Each non-null network is either bound to its symbol or freed here, so afterwards only the
      // vector itself remains to be released.
      free_network(net);
    }
  }
  free_nv_only(nets);
  return defined;
}

void iy_save_defined(const char *file_name) {
  NV *nets = iy_collect_definitions();
  // Stands in when nothing is defined, so that iy_save_stack gets a vector of length 0 and not
  // null. It lives on the stack and is not passed to free_nv_only.
  NV none = {0, nullptr};
  iy_save_stack(nets != nullptr ? nets : &none, file_name);
  free_nv_only(nets);
}

void iy_load_defined(const char *file_name) {
  NV *nets = iy_load_stack(file_name, 1);
  // iy_load_definitions releases the vector, so it must not be used or freed after this call.
  if (nets != nullptr) iy_load_definitions(nets);
}
