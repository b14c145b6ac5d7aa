/*
 * Turns the symbols of a network into a list label, turns list labels back into ordinary ones, and
 * prints them. A name is first interned to an id, and the label map is then read or changed
 * through that id. Defining takes the network's symbols as an alphabet, strikes out illegal
 * members one by one and passes the rest to define_list. The commands that unlist or print by
 * name, or go through the whole map, test each id with is_list first.
 */
#include "tools/interactive/list_commands.h"

#include <cstdio>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/page.h"
#include "core/page_print.h"
#include "formats/definitions.h"
#include "tools/interactive/command_status.h"

namespace {

constexpr int kListMargin = 72;

// The id of a name in the input encoding (made when new); false after a
// failure to intern it.
bool intern_name(const char *name, uint32_t *id) {
  const int status = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? intern_utf8_symbol(id, name)
                                                              : intern_thin_symbol(id, name);
  return status == 0 && *id != NO_LABEL;
}

bool is_list(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count && LABEL_MAP->items[id] != nullptr &&
         LABEL_MAP->items[id]->type == LABEL_LIST;
}

// An id without a label is accepted as an ordinary symbol. LABEL_MAP must not be null here, unlike
// in is_list.
bool legal_member(uint32_t id) {
  if (id == OTHER || id == ALTCHAIN_SYMBOL) return false;
  const LABEL *label = id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
  return label == nullptr || label->flag == nullptr;
}

}  // namespace

void iy_reject_list_symbol(uint32_t id, ALPH *alph) {
  fputs(id == OTHER ? "*** Error: The unknown symbol '" : "*** Error:'", stderr);
  print_label(id, stderr, 1);
  fputs("' is not a legal list symbol. Ignoring it.\n", stderr);
  // In binary form the slot's index is the symbol's id, so zeroing the slot removes the member.
  // The length test keeps the write inside the array.
  if (alph->type == ALPH_BINARY_FORM && static_cast<int32_t>(id) < alph->len) alph->items[id] = 0;
  iy_mark_failed();
}

void iy_define_list(NETWORK *net, const char *name) {
  if (net == nullptr) {
    fputs("*** Error: Empty list definition.\n", stderr);
    iy_mark_failed();
    return;
  }
  uint32_t id = NO_LABEL;
  // A failed interning does not return at once: the network is still checked and its illegal
  // members reported, with the raw name in the messages, and both alphabet and network are freed.
  const bool interned = intern_name(name, &id);
  if (!interned) iy_mark_failed();
  if (net->arity > 1) {
    fputs("*** Error: A transducer cannot be used for list definitions.\n    Cannot define list '", stderr);
    if (interned) print_label(id, stderr, 0);
    else fputs(name, stderr);
    fputs("'.\n", stderr);
    iy_mark_failed();
    free_network(net);
    return;
  }
  ALPH *members = side_sigma(net, BOTH_SIDES);
  bool empty = true;
  // If three slots are set and one is a flag diacritic, that slot is reported and zeroed, and the
  // list is defined with the other two.
  for (int32_t member = 0; member < members->len; member++) {
    if (members->items[member] == 0) continue;
    if (!legal_member(static_cast<uint32_t>(member))) {
      iy_reject_list_symbol(static_cast<uint32_t>(member), members);
    } else {
      empty = false;
    }
  }
  // An empty list is only warned about; it is still defined below.
  if (empty) {
    fputs("*** Warning: List '", stderr);
    fputs(name, stderr);
    fputs("' is empty.\n", stderr);
  }
  if (interned) {
    if (define_list(id, members, 1) != 0) iy_mark_failed();
  } else {
    free_alph(members);
  }
  free_network(net);
}

void iy_unlist(uint32_t id) {
  if (!is_list(id)) return;
  LABEL *label = LABEL_MAP->items[id];
  // The alphabet belongs to the label, so it is freed here, and the pointer is cleared so that the
  // ordinary label does not keep a dangling one.
  free_alph(label->list);
  label->list = nullptr;
  label->type = LABEL_ORDINARY;
}

void iy_unlist_name(const char *name) {
  uint32_t id = NO_LABEL;
  if (intern_name(name, &id)) iy_unlist(id);
}

void iy_unlist_all(void) {
  if (LABEL_MAP == nullptr) return;
  for (uint32_t id = 0; id < LABEL_MAP->count; id++) iy_unlist(id);
}

void iy_print_list_page(FILE *out, uint32_t id) {
  PAGE *page = scratch_page();
  // The page is reset before filling and again after printing, so neither earlier text nor this
  // list carries over.
  reset_page(page);
  page->right_margin = kListMargin;
  list_id_to_page(id, page);
  print_page(out != nullptr ? out : stdout, page);
  reset_page(page);
}

void iy_print_list(const char *name, FILE *out) {
  uint32_t id = NO_LABEL;
  if (intern_name(name, &id) && is_list(id)) {
    iy_print_list_page(out, id);
  } else {
    report_error("Symbol '%s' is not defined as a list", name);
  }
}

void iy_print_lists(FILE *out) {
  if (out == nullptr) out = stdout;
  bool any = false;
  // A null label map skips the loop and so ends in the "no list symbols" message.
  for (uint32_t id = 1; LABEL_MAP != nullptr && id < LABEL_MAP->count; id++) {
    if (!is_list(id)) continue;
    iy_print_list_page(out, id);
    any = true;
  }
  if (!any) fputs("no list symbols\n", out);
}
