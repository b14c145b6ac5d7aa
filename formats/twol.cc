/*
 * Turns networks whose symbols spell a pair in one name, such as "a:b", into networks with real
 * pair labels. convert_twol_nets drives the work for an array: it makes the first network's label
 * map current, converts the full alphabet stored in that network's SIGMA property, then converts
 * each network and applies that alphabet to it. Within one network the sigma is converted before
 * the arcs, and both go through convert_twol_label, which splits a name at its colon. The
 * old-to-new table lives in a scratch vector of the context, whose slots must be NO_LABEL again
 * after use. Separately, recover_sigma reinstates a sigma saved in a property.
 */
#include "formats/twol.h"

#include <cstring>

#include "calculus/internal/conventions.h"
#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/char_print.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/sigma_prop.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

// An unknown id counts as a single symbol, so convert_twol_sigma leaves it in the sigma.
int label_arity(uint32_t id) {
  const LABEL *label = find_label(id);
  return label == nullptr ? 1 : label->arity;
}

// A terminated copy of name[from, to).
void copy_part(const FAT_CHAR *name, size_t from, size_t to, PodArray<FAT_CHAR> *out) {
  out->resize(to - from + 1);
  memcpy(out->data(), name + from, (to - from) * sizeof(FAT_CHAR));
  (*out)[to - from] = 0;
}

void print_name(FILE *stream, const FAT_CHAR *name) {
  if (fsm_context.out_encoding == CHAR_ENC_UTF_8)
    print_fat_string_utf8(stream, name);
  else
    print_fat_string(stream, name);
}

// The text is collected on the message stream and delivered as one warning by the flush; without a
// stream the warning is dropped.
void warn_ambiguous(const FAT_CHAR *name, const FAT_CHAR *upper, const FAT_CHAR *lower) {
  FILE *stream = message_stream();
  if (stream == nullptr) return;
  fsm_fprintf(stream, "'");
  print_name(stream, name);
  fsm_fprintf(stream, "' cannot be unambiguously converted.\n    Upper symbol = '");
  print_name(stream, upper);
  fsm_fprintf(stream, "', lower symbol = '");
  print_name(stream, lower);
  fsm_fprintf(stream, "'");
  flush_message_stream(deliver_warning);
}

void report_unexpected_label(uint32_t id) {
  FILE *stream = message_stream();
  if (stream == nullptr) return;
  fsm_fprintf(stream, "Unexpected label: '");
  print_label(id, stream, 0);
  fsm_fprintf(stream, "'");
  flush_message_stream(deliver_error);
}

// The scratch label vector of the context, with room for ids 0 ... highest
// (doubling; new slots NO_LABEL).
LAB_VECTOR *scratch_map(uint32_t highest) {
  if (fsm_context.label_scratch == nullptr) fsm_context.label_scratch = make_lab_vector(512);
  LAB_VECTOR *map = fsm_context.label_scratch;
  // Starting from at least 1 keeps the doubling from sticking at 0, and 64 bits keep it from
  // overflowing. With capacity 512, highest 511 fits, while highest 512 needs slot 512 and doubles
  // to 1024.
  int64_t capacity = map->capacity > 0 ? map->capacity : 1;
  while (capacity <= static_cast<int64_t>(highest)) capacity *= 2;
  if (capacity > map->capacity) {
    // The vector is grown by writing its last new slot; the length is put back so that this write
    // does not count as content.
    const int32_t length = map->length;
    set_lab_vector_element(map, NO_LABEL, static_cast<int32_t>(capacity - 1));
    map->length = length;
  }
  return map;
}

}  // namespace

uint32_t twol_side_id(const FAT_CHAR *name) {
  if (name == nullptr) return NO_LABEL;
  // These tests come before the '%' is dropped, so "0" is EPSILON while "%0" is the symbol named
  // 0. Only a leading '%' goes, and a lone "%" stands for itself.
  if (name[0] == '0' && name[1] == 0) return EPSILON;
  if (name[0] == '?' && name[1] == 0) return OTHER;
  if (name[0] == '%' && name[1] != 0) name++;
  PodArray<FAT_CHAR> copy("MAKE_ALPH");
  copy_part(name, 0, fat_length(name), &copy);
  uint32_t id = NO_LABEL;
  intern_symbol(&id, copy.data());
  return id;
}

// Returns the id unchanged when it is not a single symbol, has no colon with text on both sides,
// or cannot be interned. A label that is already a pair therefore passes through untouched.
uint32_t convert_twol_label(uint32_t id) {
  const LABEL *label = find_label(id);
  if (label == nullptr || label->arity != 1 || label->name == nullptr) return id;
  const FAT_CHAR *name = label->name;
  const size_t length = fat_length(name);
  // The search starts at 1 and stops before the last character, so neither side can be empty:
  // "::a" splits into ":" and "a", while "a:" and ":a" stay as they are.
  size_t colon = 1;
  while (colon + 1 < length && name[colon] != ':') colon++;
  if (colon + 1 >= length) return id;
  // Copied before anything is interned; from here on the label's own name is not read again.
  PodArray<FAT_CHAR> whole("MAKE_ALPH"), upper("MAKE_ALPH"), lower("MAKE_ALPH");
  copy_part(name, 0, length, &whole);
  copy_part(name, 0, colon, &upper);
  copy_part(name, colon + 1, length, &lower);
  const uint32_t upper_id = twol_side_id(upper.data());
  const uint32_t lower_id = twol_side_id(lower.data());
  uint32_t pair = NO_LABEL;
  if (upper_id == NO_LABEL || lower_id == NO_LABEL || intern_pair_record(upper_id, lower_id, &pair) != 0) return id;
  const size_t lower_length = length - colon - 1;
  // The first colon has already decided the split; another one inside the lower side only draws a
  // warning. "a:b:c" becomes a over "b:c" and is reported, but "a:b:" is not, because the last
  // character is not tested.
  for (size_t i = 0; i + 1 < lower_length; i++) {
    if (lower[i] != ':') continue;
    warn_ambiguous(whole.data(), upper.data(), lower.data());
    break;
  }
  return pair;
}

// With copy equal to 1 the result is a new alphabet in label form and alph is left alone; any
// other value rewrites alph in place and returns it in the form it came in.
ALPH *convert_twol_alph(ALPH *alph, int copy) {
  if (alph == nullptr) return nullptr;
  if (copy == 1) {
    ALPH *result = make_alph(ALPH_LABEL_FORM, 0);
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alph);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) sigma_add_to(convert_twol_label(id), result);
    return result;
  }
  // In binary form the position is the id and the item only a flag, so ids can be replaced only in
  // label form.
  const bool binary = alph->type == ALPH_BINARY_FORM;
  binary_to_label(alph);
  for (int32_t i = 0; i < alph->len; i++)
    if (alph->items[i] != NO_LABEL) alph->items[i] = convert_twol_label(alph->items[i]);
  if (binary) label_to_binary(alph);
  return alph;
}

// Leaves single symbols in the sigma: each pair is taken out and its sides are put in, so {a:b, c}
// becomes {a, b, c}.
void convert_twol_sigma(NETWORK *net) {
  if (net == nullptr) return;
  net->arity = 1;
  ALPH *all = label_to_binary(convert_twol_alph(sigma(net), 0));
  // Pairs are gathered first because the next loop changes the alphabet being scanned.
  PodArray<uint32_t> pairs("MAKE_ALPH");
  for (int32_t id = 0; id < all->len; id++)
    if (all->items[id] != 0 && label_arity(static_cast<uint32_t>(id)) > 1) pairs.push(static_cast<uint32_t>(id));
  for (uint32_t id : pairs) {
    const LABEL *label = find_label(id);
    sigma_remove_from(all, id);
    for (int i = 0; i < label->arity; i++) sigma_add_to(label->tuple->ids[i], all);
  }
  net->flags &= ~NET_PAIR_SIGMA;
}

void convert_twol_net(NETWORK *net) {
  if (net == nullptr) return;
  convert_twol_sigma(net);
  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  // Old id -> new id, in the scratch label vector; ids met only on arcs
  // are converted when met.
  uint32_t highest = 0;
  // The largest label id fixes the size of the table. An arc label above it has no slot, which is
  // why the arc loop compares with highest before indexing.
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) highest = id > highest ? id : highest;
  LAB_VECTOR *map = scratch_map(highest);
  PodArray<uint32_t> mapped("EXTEND_LAB_VECTOR");
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
  StampedTable<uint32_t> source_of("EXTEND_LAB_VECTOR");  // new id -> the old id mapped to it
  bool merged = false;
  // Converts one id, notes the slot for the later reset and adds the result to the new label set.
  // merged is set when two different old ids give one new id, for instance the symbol named "a:b"
  // next to an existing pair a:b.
  auto map_label = [&](uint32_t old) {
    const uint32_t converted = convert_twol_label(old);
    map->items[old] = converted;
    mapped.push(old);
    sigma_add_to(converted, labels);
    if (!source_of.insert(converted, old) && *source_of.find(converted) != old) merged = true;
    return converted;
  };
  start_alph_iterator(&it, net->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (map->items[id] == NO_LABEL) map_label(id);
  const bool any_labels = !mapped.empty();
  // Relabelled arcs keep their places: cycles, reachability and (unless
  // two labels became one) state equivalence stay.
  const NET_FLAGS kept = net->flags & (NET_LOOP_FREE | NET_PRUNED | NET_MINIMIZED);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t old = arc_label(arc);
      // Such an arc keeps its label. EPSILON is passed over silently; any other id is reported.
      if (!any_labels || old > highest) {
        if (old != EPSILON) report_unexpected_label(old);
        continue;
      }
      const uint32_t converted = map->items[old] != NO_LABEL ? map->items[old] : map_label(old);
      if (converted != old) withdraw_claims_for_new_arc(net, state, converted, arc->destination);
      relabel_arc(net, state, arc, converted);
    }
  }
  // The vector is shared through the context, and a slot left filled would be taken for a finished
  // conversion on the next call. Resetting only the noted slots avoids clearing the whole vector.
  for (uint32_t old : mapped) map->items[old] = NO_LABEL;
  free_alph(net->labels);
  net->labels = labels;
  sigma_add_alph(labels, net->sigma);
  binary_to_label(labels);
  update_net_arity(net);
  net->flags |= merged ? kept & ~NET_MINIMIZED : kept;
  // Two old labels that became one can put two arcs with one label on a
  // state.
  if (merged) {
    // If one state had arcs for the symbol "a:b" and the pair a:b, both now carry the same label,
    // so the claims are withdrawn. States with fewer than two arcs keep theirs, having nothing to
    // clash with.
    net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
    for (STATE *state = net->states; state != nullptr; state = state->next)
      if (state->arcs != nullptr && state->arcs->next != nullptr) state->flags &= ~STATE_DETERMINISTIC;
  }
  net->flags &= ~NET_PAIR_SIGMA;
}

void convert_twol_nets(NV *nv) {
  if (nv == nullptr || nv->len <= 0 || nv->nets == nullptr || nv->nets[0] == nullptr) return;
  NETWORK *first = nv->nets[0];
  // The first network's mark decides for the whole array. It is cleared at the end, so a second
  // call returns here.
  if (!(first->flags & NET_PAIR_SIGMA)) return;
  init_prop_names();
  vantle::LabelMapScope scope(first);
  const OBJECT *value = get_prop_value(first, SIGMA);
  // Anything but a list under SIGMA gives null; the mark is then removed and no network is
  // converted.
  ALPH *full = value != nullptr && value->type == OBJECT_LIST ? prop_val_to_alph(value, ALPH_LABEL_FORM) : nullptr;
  if (full == nullptr) {
    report_warning("Net marked as TWOL net but isn't.");
    first->flags &= ~NET_PAIR_SIGMA;
    return;
  }
  convert_twol_alph(full, 0);
  for (int32_t i = 0; i < nv->len; i++) {
    NETWORK *net = nv->nets[i];
    if (net == nullptr) continue;
    convert_twol_net(net);
    // Has to follow the conversion, since full already holds converted labels.
    restore_label_set(net, full);
    update_net_arity(net);
    net->flags &= ~NET_PAIR_SIGMA;
  }
  free_prop(remove_prop(SIGMA, first));
  free_alph(full);
}

void recover_sigma(NETWORK *net) {
  if (net == nullptr) return;
  init_prop_names();
  const OBJECT *value = get_prop_value(net, SAVED_SIGMA);
  if (value == nullptr) {
    sigma(net);
    return;
  }
  ALPH *recovered = nullptr;
  // A list is turned into an alphabet and the symbol NIL means an empty sigma. Any other type is
  // an error that leaves the network's sigma and the property as they were.
  if (value->type == OBJECT_LIST) {
    recovered = prop_val_to_alph(value, ALPH_BINARY_FORM);
    if (recovered == nullptr) return;
  } else if (value->type == OBJECT_SYMBOL && value->value.symbol != nullptr && value->value.symbol->name != nullptr &&
             fat_strcmp(value->value.symbol->name, NIL) == 0) {
    recovered = make_alph(ALPH_BINARY_FORM, 0);
  } else {
    report_error("recover_sigma: unexpected type of SAVED-SIGMA: %d", static_cast<int>(value->type));
    return;
  }
  // The old sigma is freed only once its replacement exists. Removing the property makes a second
  // call take the branch without a saved sigma.
  free_alph(net->sigma);
  net->sigma = recovered;
  free_prop(remove_prop(SAVED_SIGMA, net));
}
