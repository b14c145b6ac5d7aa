/*
 * Moves networks on and off stacks held as vectors, with a null vector standing for an empty
 * stack. Single pushes end in push_on_current, and iy_pop first gives a waiting net its kept
 * DEFINITION. Code that takes the last net out calls retire_current_vector, which restores the
 * null and may save the vector for a later push. Selecting a stack moves the index and the pointer
 * in iy_state together, and the push, pop and reordering functions work through that pointer.
 */
#include "tools/interactive/stack_table.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_summary.h"
#include "core/props.h"
#include "formats/definitions.h"
#include "formats/include_path.h"
#include "formats/net_file_header.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "formats/text_input.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"

namespace {

// The vector of a stack that became empty, kept (one slot, empty) for the
// next push on an empty stack: a script that pushes and pops one network
// at a time does not make and free a vector for each.
NV *spare_vector = nullptr;

// The net whose DEFINITION is kept aside, and the text. When not null it
// is the top of the current stack, and no command but "pop stack" has run
// since it was pushed.
NETWORK *undefined_net = nullptr;
// Borrowed from the caller of iy_push_with_definition and not freed here. It is read only while
// undefined_net is set, so the value left behind once that is cleared has no meaning.
const char *kept_definition = nullptr;

// Puts net on the current stack.
void push_on_current(NETWORK *net) {
  NV *nets = iy_state.current_stack->nets;
  if (nets != nullptr) {
    nv_push_front(nets, net);
  } else if (spare_vector != nullptr) {
    // The spare was given length 1 when it was retired, so filling slot 0 completes it.
    spare_vector->nets[0] = net;
    iy_state.current_stack->nets = spare_vector;
    // The stack owns the vector from here on; if it stayed the spare, another empty stack could be
    // given the same one.
    spare_vector = nullptr;
  } else {
    iy_state.current_stack->nets = net_to_nv(net);
  }
}

// The current stack's vector, which holds nothing any more: the stack
// gets none, and the vector becomes the spare (or is freed).
void retire_current_vector(void) {
  NV *nets = iy_state.current_stack->nets;
  iy_state.current_stack->nets = nullptr;
  // There is room for one spare, and it needs an array to hold slot 0; a vector that fails either
  // test is freed.
  if (spare_vector != nullptr || nets->nets == nullptr) {
    free_nv_only(nets);
    return;
  }
  nets->len = 1;
  nets->nets[0] = nullptr;
  spare_vector = nets;
}

}  // namespace

void iy_push(NETWORK *net) {
  if (net == nullptr) return;
  push_on_current(net);
  if (fsm_settings.verbose) print_net_size(stdout, net);
}

// A definition still waiting is added to its own net first, because one net and one text are all
// that can be kept.
void iy_push_with_definition(NETWORK *net, const char *text) {
  iy_attach_definition();
  iy_push(net);
  undefined_net = net;
  kept_definition = text;
}

void iy_attach_definition(void) {
  if (undefined_net == nullptr) return;
  NETWORK *net = undefined_net;
  // Cleared before the property is added, so a second call finds nothing and the text is not added
  // twice.
  undefined_net = nullptr;
  add_definition_prop(kept_definition, net);
}

// n is a position counted from 0 at the top: with 3 nets, n = 2 gives 1, while n = 3 gives the
// message and 0. The command is not marked failed here; iy_pop does that itself.
int iy_check_stack(int n) {
  NV *nets = iy_state.current_stack->nets;
  if (nets == nullptr) {
    if (fsm_settings.verbose) fputs("Stack is empty.\n", stderr);
    return 0;
  }
  // A vector of length 0 breaks the rule that an empty stack has none, so it is retired and later
  // null tests hold again.
  if (nets->len == 0 && n == 0) {
    if (fsm_settings.verbose) fputs("*** Programmer alert: Stack is an empty net vector.\n", stderr);
    retire_current_vector();
    return 0;
  }
  if (nets->len > n) return 1;
  if (fsm_settings.verbose) fprintf(stderr, "Can't access net %d. Stack has %d nets.\n", n, nets->len);
  return 0;
}

NETWORK *iy_pop(void) {
  // The definition has to be added before the net leaves the stack, since the caller may read it.
  iy_attach_definition();
  if (!iy_check_stack(0)) {
    iy_mark_failed();
    return nullptr;
  }
  NV *nets = iy_state.current_stack->nets;
  NETWORK *net = nv_extract(0, nets);
  if (nets->len == 0) retire_current_vector();
  return net;
}

int iy_stack_size(void) { return iy_state.current_stack->nets != nullptr ? iy_state.current_stack->nets->len : 0; }

namespace {

void release_stacks(void (*release_net)(NETWORK *)) {
  // Dropped without being added: the net is about to be freed, and the pointer must not outlive
  // it.
  undefined_net = nullptr;
  for (IY_STACK_ENTRY &entry : IY_STACK) {
    if (entry.nets != nullptr) {
      for (int32_t i = 0; i < entry.nets->len; i++) {
        release_net(entry.nets->nets[i]);
        entry.nets->nets[i] = nullptr;
      }
      free_nv_only(entry.nets);
      entry.nets = nullptr;
    }
    // A name marked static was not allocated by iy_find_named_stack and stays in the table.
    if (!entry.static_name) {
      vantle_free(entry.name);
      entry.name = nullptr;
    }
  }
  free_nv_only(spare_vector);
  spare_vector = nullptr;
  iy_state.current_stack_index = 0;
  iy_state.current_stack = &IY_STACK[0];
}

}  // namespace

void iy_release_stacks(void) { release_stacks(free_network); }

void iy_release_stacks_before_heaps(void) { release_stacks(free_network_before_heaps); }

int iy_name_prefix_p(const char *text, const char *name) {
  if (text == nullptr || name == nullptr) return 0;
  // "st" against "Standard" ends at the terminator of text and gives 1; "standards" runs past the
  // name at i = 8 and gives 0. The casts keep bytes above 127 from reaching tolower as negative
  // values.
  for (size_t i = 0; text[i] != '\0'; i++) {
    if (name[i] == '\0') return 0;
    if (tolower(static_cast<unsigned char>(text[i])) != tolower(static_cast<unsigned char>(name[i]))) return 0;
  }
  return 1;
}

int iy_find_named_stack(const char *text) {
  for (int i = 0; i < IY_STACK_COUNT && IY_STACK[i].name != nullptr; i++) {
    if (iy_name_prefix_p(text, IY_STACK[i].name)) return i;
  }
  // No name matched, so an entry is claimed. Having no nets is what makes it free, even if it
  // still carries a name from earlier use, which is then replaced.
  for (int i = 7; i < IY_STACK_COUNT; i++) {
    IY_STACK_ENTRY &entry = IY_STACK[i];
    if (entry.nets != nullptr) continue;
    if (!entry.static_name) vantle_free(entry.name);
    size_t length = strlen(text);
    entry.name = static_cast<char *>(vantle_malloc(length + 1, "IY_STACK_NAME"));
    memcpy(entry.name, text, length + 1);
    entry.static_name = 0;
    return i;
  }
  // One past the last index, which iy_select_stack refuses with its range message.
  return IY_STACK_COUNT;
}

int iy_select_stack(unsigned number, FILE *out) {
  // number is unsigned, so a negative value converted by a caller becomes very large and fails
  // this same test.
  if (number > IY_STACK_COUNT - 1) {
    fprintf(out, "Stacks are numbered 0 -- %d\n", IY_STACK_COUNT - 1);
    return 0;
  }
  iy_state.current_stack_index = static_cast<int>(number);
  iy_state.current_stack = &IY_STACK[number];
  if (fsm_settings.verbose) {
    fputs("Current stack: ", out);
    if (iy_state.current_stack->name != nullptr) {
      fputs(iy_state.current_stack->name, out);
    } else {
      fprintf(out, "%u", number);
    }
    fputs("\n", out);
  }
  return 1;
}

void iy_print_stack(FILE *out, int number) {
  const int remembered = iy_state.current_stack_index;
  const bool other = number >= 0 && number != remembered;
  // In verbose mode the selection prints its "Current stack: " line before the list and again when
  // the old stack is restored. A refused number changes nothing, so there is nothing to restore.
  if (other && !iy_select_stack(static_cast<unsigned>(number), out)) return;
  NV *nets = iy_state.current_stack->nets;
  if (nets == nullptr) {
    fputs("Stack is empty.\n", out);
  } else {
    for (int i = 0; i < nets->len; i++) {
      fprintf(out, "%d: ", i);
      print_net_size(out, nets->nets[i]);
    }
  }
  if (other) iy_select_stack(static_cast<unsigned>(remembered), out);
}

void iy_print_stacks(FILE *out) {
  bool any = false;
  for (const IY_STACK_ENTRY &entry : IY_STACK) {
    if (entry.nets == nullptr) continue;
    fprintf(out, "%-10s contains %3d net(s)\n", entry.name != nullptr ? entry.name : "", entry.nets->len);
    any = true;
  }
  if (!any) fputs("no stacks in use.\n", out);
}

void iy_clear_stack(void) {
  // The null test comes first so that the normal end of the loop is not reported as an empty
  // stack; retiring the vector after the last net is what ends it.
  while (iy_state.current_stack->nets != nullptr && iy_check_stack(0)) {
    NV *nets = iy_state.current_stack->nets;
    free_network(nv_extract(0, nets));
    if (nets->len == 0) retire_current_vector();
  }
}

void iy_pop_stack(void) {
  // The net popped unseen is freed without its DEFINITION.
  const NV *nets = iy_state.current_stack->nets;
  // With undefined_net cleared, iy_pop has no property to add. If the kept net is not this top,
  // iy_pop adds its DEFINITION as usual.
  if (undefined_net != nullptr && nets != nullptr && nets->len > 0 && nets->nets[0] == undefined_net)
    undefined_net = nullptr;
  NETWORK *net = iy_pop();
  if (net != nullptr) free_network(net);
}

void iy_turn_stack(void) {
  NV *nets = iy_state.current_stack->nets;
  if (nets == nullptr) {
    if (fsm_settings.verbose) fputs("Can't. Stack is empty.\n", stdout);
    return;
  }
  const int n = nets->len;
  // Pairs are swapped from both ends: with 5 nets, 0 and 4 then 1 and 3 change places, and 2
  // stays.
  for (int i = 0; i < n / 2; i++) {
    NETWORK *kept = nets->nets[i];
    nets->nets[i] = nets->nets[n - 1 - i];
    nets->nets[n - 1 - i] = kept;
  }
}

void iy_rotate_stack(void) {
  NV *nets = iy_state.current_stack->nets;
  if (nets == nullptr) {
    if (fsm_settings.verbose) fputs("Can't. Stack is empty.\n", stdout);
    return;
  }
  if (nets->len < 2) return;
  NETWORK *top = nets->nets[0];
  // The old top goes to the bottom, so A B C becomes B C A. The two ranges overlap, which memmove
  // allows and memcpy does not.
  memmove(nets->nets, nets->nets + 1, static_cast<size_t>(nets->len - 1) * sizeof(NETWORK *));
  nets->nets[nets->len - 1] = top;
}

void iy_push_defined(const char *name, int encoding) {
  uint32_t id = 0;
  // A name that cannot be interned gets the same message as one without a definition.
  const int status = encoding == CHAR_ENC_UTF_8 ? intern_utf8_symbol(&id, name) : intern_thin_symbol(&id, name);
  NETWORK *definition = status == 0 ? get_net_definition(id) : nullptr;
  if (definition == nullptr) {
    fprintf(stderr, "'%s' is not a defined symbol\n", name);
    iy_mark_failed();
    return;
  }
  NETWORK *copy = copy_fsm(definition);
  copy->defined_symbol = 0xffffff;
  PROP *prop = remove_prop(NETWORKNAME, copy);
  if (prop != nullptr) free_prop(prop);
  prop = remove_prop(TYPE, copy);
  if (prop != nullptr) free_prop(prop);
  // Unlike iy_push, this prints no size line, even in verbose mode.
  push_on_current(copy);
}

int iy_save_stack(NV *nets, const char *file_name) {
  if (nets == nullptr) nets = iy_state.current_stack->nets;
  if (nets == nullptr || nets->len == 0) {
    if (fsm_settings.verbose) fputs("No nets to save.\n", stderr);
    iy_mark_failed();
    return 1;
  }
  char *path = expand_file_name(file_name);
  if (fsm_settings.verbose) {
    for (int i = 0; i < nets->len; i++) {
      // One such net is enough for the warning, which speaks of the file as a whole.
      if (nets->nets[i] != nullptr && (nets->nets[i]->flags & NET_HAS_ARC_VECTORS) != 0) {
        fprintf(stderr, "*** Warning: Cannot save a vectorized network in '%s'\n", path);
        fputs("    It will be saved as unvectorized.\n", stderr);
        break;
      }
    }
    printf("Opening output file '%s'\n", path);
  }
  // A failure here fails the command but does not stop the save, and the return value still tells
  // of the save alone.
  if (mark_version_nv(nets) != 0) iy_mark_failed();
  const int failed = save_networks_to_file(path, nets->len, nets, &fsm_context, NET_FILE_MODE_OFFSET);
  if (failed) {
    iy_mark_failed();
  } else {
    if (fsm_settings.record_files) record_file_io(path, 0);
    if (fsm_settings.verbose) printf("Closing '%s'\n", path);
  }
  vantle_free(path);
  return failed;
}

NV *iy_add_loaded_nets(NV *nets, int keep) {
  if (nets == nullptr) {
    iy_mark_failed();
    return nullptr;
  }
  // Done for either value of keep: the nets just read may have brought in new symbols, which
  // tables built earlier do not reflect.
  if (new_symbols_flag_p()) iy_clear_parse_tables();
  if (keep) return nets;
  NV *old = iy_state.current_stack->nets;
  // A stack without a vector takes the loaded one as its own, so with keep 0 the caller gets null
  // and has nothing to free.
  iy_state.current_stack->nets = old == nullptr ? nets : nv_append(old, nets);
  return nullptr;
}

NV *iy_load_stack(const char *file_name, int keep) {
  char *path = expand_file_name(file_name);
  NV *nets = networks_from_file(&fsm_context, path);
  vantle_free(path);
  return iy_add_loaded_nets(nets, keep);
}
