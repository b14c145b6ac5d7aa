#include "calculus/sigma_other.h"

#include <cstring>

#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/internal/toolkit.h"
#include "core/label_map.h"
#include "core/memory.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

const LABEL *label_record(uint32_t id) {
  if (LABEL_MAP == nullptr || id >= LABEL_MAP->count) return nullptr;
  return LABEL_MAP->items[id];
}

// The labels that stand in for one label once OTHER also means each new
// symbol: every tuple made by putting OTHER or a new symbol at each
// position that holds OTHER, except the label itself. A new symbol is never
// put on two positions of one tuple (OTHER on two positions stands for two
// different unknown symbols), so no tuple collapses to a single symbol.
void replacements_of(uint32_t id, const uint32_t *symbols, int32_t symbol_count, PodArray<uint32_t> &out,
                     size_t *count) {
  *count = 0;
  if (id == OTHER) {
    out.cover(static_cast<size_t>(symbol_count));
    for (int32_t i = 0; i < symbol_count; i++) out[(*count)++] = symbols[i];
    return;
  }
  const LABEL *label = label_record(id);
  if (label == nullptr || label->arity < 2) return;
  const int arity = label->arity;
  const uint32_t *ids = label->tuple->ids;
  bool any = false;
  for (int i = 0; i < arity; i++) any = any || ids[i] == OTHER;
  if (!any) return;
  // Odometer over the OTHER positions; digit 0 is OTHER, digit k the k-th
  // new symbol.
  PodArray<int32_t> digits{"SYMSUBST"};
  PodArray<uint32_t> tuple{"SYMSUBST"};
  digits.cover(static_cast<size_t>(arity));
  tuple.cover(static_cast<size_t>(arity));
  for (;;) {
    int position = 0;
    for (; position < arity; position++) {
      if (ids[position] != OTHER) continue;
      if (digits[position] < symbol_count) {
        digits[position]++;
        break;
      }
      digits[position] = 0;
    }
    if (position == arity) return;  // wrapped around to the label itself
    for (int i = 0; i < arity; i++) tuple[i] = ids[i] == OTHER && digits[i] > 0 ? symbols[digits[i] - 1] : ids[i];
    bool repeated = false;
    for (int i = 0; i < arity && !repeated; i++) {
      if (ids[i] != OTHER || digits[i] == 0) continue;
      for (int j = 0; j < arity && !repeated; j++) repeated = j != i && tuple[j] == tuple[i];
    }
    if (repeated) continue;
    uint32_t replacement = NO_LABEL;
    const int code = arity == 2 ? intern_label_pair(tuple[0], tuple[1], &replacement)
                                : intern_tuple(arity, &replacement, &tuple[0]);
    if (code != 0 || replacement == NO_LABEL) continue;
    out.cover(*count + 1);
    out[(*count)++] = replacement;
  }
}

// Gives every arc with OTHER on a side parallel arcs with the new symbols
// in OTHER's place (same source, destination and user word) and adds the
// symbols to the sigma and the new labels to the labels.
void widen_other(NETWORK *net, const uint32_t *symbols, int32_t symbol_count) {
  if (net->labels == nullptr) update_label_alphabet(net);
  ALPH *labels = label_to_binary(net->labels);
  for (int32_t i = 0; i < symbol_count; i++) sigma_add_to(symbols[i], net->sigma);
  // Replacement lists by label: first[id] .. first[id] + count[id] in pool.
  const int32_t label_len = labels->len;
  PodArray<uint32_t> first{"SYMSUBST"};
  PodArray<uint32_t> count{"SYMSUBST"};
  PodArray<uint32_t> pool{"SYMSUBST"};
  PodArray<uint32_t> one{"SYMSUBST"};
  first.cover(static_cast<size_t>(label_len));
  count.cover(static_cast<size_t>(label_len));
  size_t pool_size = 0;
  bool any = false;
  for (int32_t id = 0; id < label_len; id++) {
    if (labels->items[id] != 1) continue;
    size_t n = 0;
    replacements_of(static_cast<uint32_t>(id), symbols, symbol_count, one, &n);
    if (n == 0) continue;
    pool.cover(pool_size + n);
    for (size_t k = 0; k < n; k++) pool[pool_size + k] = one[k];
    first[static_cast<size_t>(id)] = static_cast<uint32_t>(pool_size);
    count[static_cast<size_t>(id)] = static_cast<uint32_t>(n);
    pool_size += n;
    any = true;
  }
  if (!any) {
    binary_to_label(labels);
    return;
  }
  // on_state: the labels on the state being widened, so a
  // new arc with it is added only when no identical arc is there.
  StampedTable<uint8_t> on_state("SYMSUBST");
  PodArray<uint8_t> joined{"SYMSUBST"};  // the label's replacements joined the labels
  joined.cover(static_cast<size_t>(label_len));
  bool changed = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    ARC *original = state->arcs;
    bool widen = false;
    for (ARC *arc = original; arc != nullptr && !widen; arc = arc->next)
      widen = arc_label(arc) < static_cast<uint32_t>(label_len) && count[arc_label(arc)] != 0;
    if (!widen) continue;
    on_state.clear();
    for (ARC *arc = original; arc != nullptr; arc = arc->next) on_state.set(arc_label(arc), 1);
    // New arcs go in front of the list; the walk starts at the old head.
    for (ARC *arc = original; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (label >= static_cast<uint32_t>(label_len) || count[label] == 0) continue;
      changed = true;
      for (uint32_t k = 0; k < count[label]; k++) {
        const uint32_t replacement = pool[first[label] + k];
        if (on_state.contains(replacement)) {
          add_arc_unless_present(replacement, state, net, arc->destination, big_arc_p(arc) ? arc_user_pointer(arc) : nullptr,
                                 big_arc_p(arc));
        } else {
          ARC *added = copy_arc(arc, net);
          set_arc_label(added, replacement);
          push_arc(added, state);
          on_state.set(replacement, 1);
        }
      }
      if (!joined[label]) {
        joined[label] = 1;
        for (uint32_t k = 0; k < count[label]; k++) {
          const uint32_t replacement = pool[first[label] + k];
          sigma_add_to(replacement, labels);
          const LABEL *record = label_record(replacement);
          if (record != nullptr && record->arity > net->arity) net->arity = record->arity;
        }
      }
    }
  }
  binary_to_label(labels);
  if (changed) net->flags &= ~NET_COMPLETED;
}

}  // namespace

NETWORK *expand_other(NETWORK *net, ALPH *alphabet, int copy) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "expand_other");
    return nullptr;
  }
  if (copy == 1) net = copy_fsm(net);
  ALPH *own = label_to_binary(sigma(net));
  if (!sigma_member(own, OTHER) || alphabet == nullptr) return net;
  // The plain symbols of the alphabet that the net does not know.
  PodArray<uint32_t> symbols{"SYMSUBST"};
  int32_t symbol_count = 0;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alphabet);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    if (sigma_member(own, id)) continue;
    const LABEL *label = label_record(id);
    if (label == nullptr || label->arity != 1 || !label->plain) continue;
    symbols.cover(static_cast<size_t>(symbol_count) + 1);
    symbols[static_cast<size_t>(symbol_count++)] = id;
  }
  if (symbol_count == 0) return net;
  if (check_current_label_map(net)) return net;
  widen_other(net, &symbols[0], symbol_count);
  update_has_flags(net);
  return net;
}

void harmonize_sigmas(NETWORK *net1, NETWORK *net2) {
  if (net1 == nullptr || net2 == nullptr) return;
  ALPH *sigma1 = label_to_binary(sigma(net1));
  ALPH *sigma2 = label_to_binary(sigma(net2));
  const bool other1 = sigma_member(sigma1, OTHER), other2 = sigma_member(sigma2, OTHER);
  if (!other1 && !other2) return;
  // Both differences first: widening one net changes its sigma.
  ALPH *only2 = other1 ? sigma_difference(sigma2, sigma1) : nullptr;
  ALPH *only1 = other2 ? sigma_difference(sigma1, sigma2) : nullptr;
  if (only2 != nullptr) expand_other(net1, only2, 0);
  if (only1 != nullptr) expand_other(net2, only1, 0);
  free_alph(only1);
  free_alph(only2);
}
