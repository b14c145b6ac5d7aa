#include "calculus/flag_elimination.h"

#include <algorithm>

#include "calculus/compose.h"
#include "calculus/internal/conventions.h"
#include "calculus/flag_elimination_internal.h"
#include "calculus/intersect.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/sigma_other.h"
#include "calculus/splice.h"
#include "core/alph.h"
#include "core/containers.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "core/network.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

constexpr const char *kTag = "ELIMINATE_FLAGS";

const LABEL *label_at(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
}

// The network an insert flag names, or null after the report; null
// without a report for any other symbol.
NETWORK *inserted_net(uint32_t symbol) {
  const LABEL *label = label_at(symbol);
  if (label == nullptr || label->flag == nullptr || label->flag->action != FLAG_INSERT) return nullptr;
  NETWORK *net = definition_hooks.net_definition != nullptr
                     ? definition_hooks.net_definition(static_cast<uint32_t>(label->flag->value))
                     : nullptr;
  if (net == nullptr) flag_error(label->flag->attribute, FLAG_INSERT);
  return net;
}

}  // namespace

VECTOR *collect_inserted_nets(ALPH *labels, VECTOR *vector) {
  if (vector == nullptr) vector = make_vector(10);
  vantle::OpenSet<uintptr_t> collected("COLLECT_INSERTED_NETS");
  for (int32_t i = 0; i < vector->count; i++) collected.insert(reinterpret_cast<uintptr_t>(vector->items[i]));
  // The alphabets being looked through, as a recursive walk would hold
  // them: the given one, and below it the labels of each network collected
  // while its own labels are gone through.
  struct Frame {
    ALPH *alph;        // in label form
    int32_t position;  // next label
    int member;        // next member of that label (pairs have two)
  };
  vantle::PodArray<Frame> frames("COLLECT_INSERTED_NETS");
  if (labels != nullptr) frames.push({binary_to_label(labels), 0, 0});
  while (!frames.empty()) {
    Frame &frame = frames.back();
    if (frame.position >= frame.alph->len) {
      frames.pop();
      continue;
    }
    const uint32_t id = frame.alph->items[frame.position];
    const LABEL *label = label_at(id);
    const int members = label != nullptr && label->arity > 1 ? static_cast<int>(label->arity) : 1;
    const uint32_t symbol = label != nullptr && label->arity > 1 ? label->tuple->ids[frame.member] : id;
    if (++frame.member >= members) {
      frame.member = 0;
      frame.position++;
    }
    NETWORK *net = label != nullptr ? inserted_net(symbol) : nullptr;
    if (net == nullptr || !collected.insert(reinterpret_cast<uintptr_t>(net))) continue;
    push_to_vector(vector, net);
    if (net->labels != nullptr) frames.push({binary_to_label(net->labels), 0, 0});
  }
  return vector;
}

// ---------------------------------------------------------------------
// Elimination.

namespace {

const FLAG_DIACR *flag_of_symbol(uint32_t id) {
  const LABEL *label = label_at(id);
  return label != nullptr && label->arity == 1 ? label->flag : nullptr;
}

// Flags of constraint networks are ordinary symbols.
NETWORK *plain(NETWORK *net) {
  net->flags &= ~(NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS);
  return net;
}

NETWORK *intersect_two(NETWORK *a, NETWORK *b) {
  NETWORK *slots[2] = {plain(a), plain(b)};
  NV nv{2, slots};
  return plain(intersect_nv(&nv, 0, 1));
}

// A constraint automaton over the attribute's flags and OTHER (every state
// final; a missing arc fails). Component 0 tracks "an A symbol came with no
// B symbol since" (f then fails); with `early`, component 1 tracks "no B
// symbol yet" (f then fails too): ~[?* A ~$[B] f ?*], and with early also
// ~[~$[B] f ?*].
NETWORK *constraint_net(uint32_t f, const PodArray<uint32_t> &all, const PodArray<uint32_t> &a,
                        const PodArray<uint32_t> &b, bool early) {
  auto member = [](const PodArray<uint32_t> &set, uint32_t id) {
    for (uint32_t x : set)
      if (x == id) return true;
    return false;
  };
  NETWORK *net = null_fsm();
  // State index: pending (0/1) + 2 * before_b (0/1).
  STATE *states[4] = {nullptr, nullptr, nullptr, nullptr};
  const int start_index = early ? 2 : 0;
  states[start_index] = net->start;
  for (int i = 0; i < 4; i++) {
    if (!early && i >= 2) break;
    if (states[i] == nullptr) states[i] = add_state_to_net(net);
    states[i]->flags |= STATE_FINAL;
  }
  PodArray<uint32_t> symbols(kTag);
  for (uint32_t x : all) symbols.push(x);
  symbols.push(OTHER);
  for (int i = 0; i < (early ? 4 : 2); i++) {
    const bool pending = (i & 1) != 0, before_b = (i & 2) != 0;
    for (uint32_t x : symbols) {
      if (x == f && (pending || before_b)) continue;
      bool next_pending = pending, next_before = before_b;
      if (member(a, x)) next_pending = true;
      else if (member(b, x)) next_pending = false;
      if (member(b, x)) next_before = false;
      add_arc_to_state(net, states[i], x, states[(next_pending ? 1 : 0) + (next_before ? 2 : 0)]);
    }
  }
  return plain(net);
}

struct FlagSymbol {
  uint32_t id;
  const FLAG_DIACR *flag;
};

// The constraint of one U, D or R flag among the attribute's flags.
NETWORK *flag_constraint(const FlagSymbol &f, const PodArray<FlagSymbol> &all) {
  const int32_t v = f.flag->value;
  PodArray<uint32_t> a(kTag), b(kTag);
  for (const FlagSymbol &g : all) {
    const int32_t action = g.flag->action, w = g.flag->value;
    const bool same = w == v;
    bool in_a = false, in_b = false;
    switch (f.flag->action) {
      case FLAG_UNIFY:
        in_a = (action == FLAG_POSITIVE_SET && !same) || (action == FLAG_NEGATIVE_SET && same) ||
               (action == FLAG_UNIFY && !same);
        in_b = action == FLAG_CLEAR || (action == FLAG_POSITIVE_SET && same) || (action == FLAG_NEGATIVE_SET && !same);
        break;
      case FLAG_DISALLOW:
        if (v != 0) {
          in_a = (action == FLAG_POSITIVE_SET && same) || (action == FLAG_UNIFY && same) ||
                 (action == FLAG_NEGATIVE_SET && !same);
          in_b = action == FLAG_CLEAR || (action == FLAG_POSITIVE_SET && !same) || (action == FLAG_UNIFY && !same) ||
                 (action == FLAG_NEGATIVE_SET && same);
        } else {
          in_a = action == FLAG_POSITIVE_SET || action == FLAG_NEGATIVE_SET || action == FLAG_UNIFY;
          in_b = action == FLAG_CLEAR;
        }
        break;
      default:  // FLAG_REQUIRE
        if (v != 0) {
          in_a = action == FLAG_CLEAR || ((action == FLAG_POSITIVE_SET || action == FLAG_UNIFY) && !same) ||
                 action == FLAG_NEGATIVE_SET;
          in_b = (action == FLAG_POSITIVE_SET || action == FLAG_UNIFY) && same;
        } else {
          in_a = action == FLAG_CLEAR;
          in_b = action == FLAG_POSITIVE_SET || action == FLAG_NEGATIVE_SET || action == FLAG_UNIFY;
        }
        break;
    }
    if (in_a) a.push(g.id);
    if (in_b) b.push(g.id);
  }
  PodArray<uint32_t> ids(kTag);
  for (const FlagSymbol &g : all) ids.push(g.id);
  // An attribute never set fails R: f may not come before every B symbol.
  return constraint_net(f.id, ids, a, b, f.flag->action == FLAG_REQUIRE);
}

NETWORK *compose_two(NETWORK *upper, NETWORK *lower, int minimize) {
  NETWORK *slots[2] = {upper, lower};
  NV nv{2, slots};
  return compose_fsm(&nv, 0, minimize, 0, 1, 2);
}

void report_compacted_flags() {
  report_error("Cannot eliminate flags from a compacted net.\n    Please uncompact first.");
}

uint32_t epsilon_pair(uint32_t upper, uint32_t lower) {
  if (upper == EPSILON && lower == EPSILON) return EPSILON;
  uint32_t id = EPSILON;
  if (intern_label_pair(upper, lower, &id) != 0) return EPSILON;
  return id;
}

// The flag symbols of one attribute in a network's labels (sorted by id),
// and the sides of pairs they stand on.
struct AttributeFlags {
  PodArray<FlagSymbol> symbols{kTag};
  StampedTable<uint8_t> taken{kTag};  // the symbols' ids
  bool upper_side = false;
  bool lower_side = false;
};

// Gathers the attribute's flag symbols from the network's labels (turned
// to label form).
void collect_attribute_flags(NETWORK *net, int32_t attribute, AttributeFlags &flags) {
  auto take = [&](uint32_t id) -> bool {
    const FLAG_DIACR *flag = flag_of_symbol(id);
    if (flag == nullptr || flag->attribute != attribute) return false;
    if (flags.taken.insert(id, 1)) flags.symbols.push({id, flag});
    return true;
  };
  net->labels = binary_to_label(net->labels);
  for (int32_t i = 0; net->labels != nullptr && i < net->labels->len; i++) {
    const uint32_t id = net->labels->items[i];
    const LABEL *label = label_at(id);
    if (label == nullptr) continue;
    if (label->arity == 1) {
      if (take(id)) flags.lower_side = true;
    } else if (label->arity == 2) {
      if (take(label->tuple->ids[0])) flags.upper_side = true;
      if (take(label->tuple->ids[1])) flags.lower_side = true;
    } else {
      report_error("eliminate_flag_attribute: Label arity should be 1 or 2, got %d.", static_cast<int>(label->arity));
    }
  }
  std::sort(flags.symbols.begin(), flags.symbols.end(),
            [](const FlagSymbol &x, const FlagSymbol &y) { return x.id < y.id; });
}

// Whether some flag of the attribute cannot be eliminated (reported).
bool refuses_elimination(const PodArray<FlagSymbol> &symbols) {
  bool refused = false;
  for (const FlagSymbol &f : symbols) {
    const int32_t action = f.flag->action;
    if (action == FLAG_EQUAL_ATTR) {
      report_error("Eliminate command has not been defined for E flags yet.");
      refused = true;
    } else if (action == FLAG_FAIL || action == FLAG_SET_TO_ATTR || action < 1 || action > 14) {
      report_error("eliminate_flag_attribute: Unknown flag action: %d", static_cast<int>(action));
      refused = true;
    }
  }
  return refused;
}

// The intersection of the constraints of the attribute's U, D and R
// flags (null when it has none); the last insert and list flags met.
NETWORK *attribute_constraint(const PodArray<FlagSymbol> &symbols, const FlagSymbol *&insert,
                              const FlagSymbol *&list) {
  NETWORK *constraint = nullptr;
  for (const FlagSymbol &f : symbols) {
    switch (f.flag->action) {
      case FLAG_UNIFY:
      case FLAG_DISALLOW:
      case FLAG_REQUIRE: {
        NETWORK *one = flag_constraint(f, symbols);
        constraint = constraint == nullptr ? one : intersect_two(constraint, one);
        break;
      }
      case FLAG_INSERT:
        insert = &f;
        break;
      case FLAG_LIST:
      case FLAG_EXCLUDE_LIST:
        list = &f;
        break;
      default:
        break;
    }
  }
  return constraint;
}

// Puts the network an insert flag names in place of the flag; one that
// is undefined or defined through itself stays (marked in staying).
NETWORK *substitute_insert_flag(NETWORK *net, const FlagSymbol &insert, int32_t attribute, int minimize,
                                StampedTable<uint8_t> &staying) {
  const uint32_t target = static_cast<uint32_t>(insert.flag->value);
  NETWORK *inserted = definition_hooks.net_definition != nullptr ? definition_hooks.net_definition(target) : nullptr;
  if (inserted == nullptr) {
    flag_error(attribute, FLAG_INSERT);
    staying.set(insert.id, 1);
  } else if (inserted->sigma != nullptr && sigma_member(inserted->sigma, insert.id)) {
    if (fsm_settings.verbose) {
      FILE *stream = message_stream();
      fputs("'", stream);
      print_label(insert.id, stream, 1);
      fputs("' is defined recursively. It cannot be removed.\n", stream);
    }
    staying.set(insert.id, 1);
  } else {
    net = substitute_net_for_symbol(insert.id, inserted, net, 1, minimize, 1);
  }
  return net;
}

// Puts the symbols a list flag admits (L: its list; X: every other
// symbol) in place of the flag; one without a list stays (marked in
// staying).
NETWORK *substitute_list_flag(NETWORK *net, const FlagSymbol &list, int32_t attribute, int minimize,
                              StampedTable<uint8_t> &staying) {
  const LABEL *target = label_at(static_cast<uint32_t>(list.flag->value));
  if (target == nullptr || target->type != LABEL_LIST || target->list == nullptr) {
    flag_error(attribute, list.flag->action);
    staying.set(list.id, 1);
  } else if (list.flag->action == FLAG_LIST) {
    net = substitute_net_for_symbol(list.id, alph_to_fsm(target->list), net, 0, minimize, 1);
  } else {
    // The list's members join the sigma (OTHER expanded to them first),
    // so that the OTHER of the replacement cannot stand for them.
    net = expand_other(net, target->list, 0);
    if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
    net->sigma = sigma_add_alph(target->list, net->sigma);
    ALPH *others = make_alph(ALPH_LABEL_FORM, 0);
    ALPH_ITERATOR items;
    start_alph_iterator(&items, net->sigma);
    for (uint32_t id = next_alph_item(&items); id != NO_LABEL; id = next_alph_item(&items))
      if (id != list.id && id != EPSILON && !sigma_member(target->list, id)) sigma_add_to(id, others);
    sigma_add_to(OTHER, others);
    net = substitute_net_for_symbol(list.id, alph_to_fsm(others), net, 0, minimize, 0);
    free_alph(others);
  }
  return net;
}

// Composes the constraint (consumed) on each side the attribute's flags
// stand on; a universal constraint is dropped.
NETWORK *impose_constraint(NETWORK *net, NETWORK *constraint, const AttributeFlags &flags, int minimize) {
  if (constraint != nullptr && universal_fsm_p(constraint)) {
    free_network(constraint);
    constraint = nullptr;
  }
  if (constraint == nullptr) return net;
  net->flags &= ~(NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS);
  if (flags.upper_side && flags.lower_side) {
    net = compose_two(copy_fsm(constraint), net, minimize);
    net = compose_two(net, constraint, minimize);
  } else if (flags.upper_side) {
    net = compose_two(constraint, net, minimize);
  } else {
    net = compose_two(net, constraint, minimize);
  }
  return net;
}

// Turns the attribute's flags into EPSILON on every arc (those in
// staying are kept) and takes them out of the sigma.
void erase_attribute_flags(NETWORK *net, const AttributeFlags &flags, const StampedTable<uint8_t> &staying) {
  auto gone = [&](uint32_t id) { return flags.taken.contains(id) && !staying.contains(id); };
  bool changed = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t id = arc_label(arc);
      const LABEL *label = label_at(id);
      if (label == nullptr) continue;
      uint32_t replaced = id;
      if (label->arity == 1) {
        if (gone(id)) replaced = EPSILON;
      } else if (label->arity == 2) {
        const uint32_t u = label->tuple->ids[0], l = label->tuple->ids[1];
        if (gone(u) || gone(l)) replaced = epsilon_pair(gone(u) ? EPSILON : u, gone(l) ? EPSILON : l);
      }
      if (replaced == id) continue;
      // The new label may repeat another of the state's.
      relabel_arc(net, state, arc, replaced);
      changed = true;
    }
  }
  if (changed) {
    net->flags &= ~(NET_EPSILON_FREE | NET_DETERMINISTIC | NET_MINIMIZED | NET_ARCS_SORTED | NET_LOOP_FREE);
    withdraw_claims_for_removal(net);
    update_label_alphabet(net);
    vantle::drop_parse_tables(net);
  }
  for (const FlagSymbol &f : flags.symbols)  // the taken symbols
    if (gone(f.id) && net->sigma != nullptr) net->sigma = sigma_remove_from(net->sigma, f.id);
}

}  // namespace

NETWORK *eliminate_flag_attribute(NETWORK *net, int32_t attribute, int minimize) {
  if (net == nullptr) return nullptr;
  if (vantle::compacted_p(net)) {
    report_compacted_flags();
    return net;
  }
  vantle::LabelMapScope scope(net);
  if (!flag_attribute_occurs_in_p(net, attribute)) return net;
  net->flags &= ~(NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS);
  AttributeFlags flags;
  collect_attribute_flags(net, attribute, flags);
  // An attribute that cannot be eliminated is left as it is.
  if (refuses_elimination(flags.symbols)) {
    update_has_flags(net);
    return net;
  }
  const FlagSymbol *insert = nullptr, *list = nullptr;
  NETWORK *constraint = attribute_constraint(flags.symbols, insert, list);
  StampedTable<uint8_t> staying(kTag);  // insert flags that could not be replaced
  if (insert != nullptr) net = substitute_insert_flag(net, *insert, attribute, minimize, staying);
  if (list != nullptr) net = substitute_list_flag(net, *list, attribute, minimize, staying);
  net = impose_constraint(net, constraint, flags, minimize);
  // The attribute's flags become EPSILON (those that stay are kept).
  net = prune_fsm(net, 0);
  erase_attribute_flags(net, flags, staying);
  net = minimize == 1 ? min_fsm(net, 0) : epsilon_remove_fsm(net, 0);
  update_has_flags(net);
  return net;
}

NETWORK *eliminate_flag_attribute_with_inserted(NETWORK *net, int32_t attribute, int minimize) {
  if (net == nullptr) return nullptr;
  VECTOR *vector = make_vector(10);
  push_to_vector(vector, net);
  collect_inserted_nets(net->labels, vector);
  NETWORK *result = eliminate_flag_attribute(net, attribute, minimize);
  for (int32_t i = 1; i < vector->count; i++) {
    // A defined network keeps its record, so that its definition holds the
    // result.
    NETWORK *defined = static_cast<NETWORK *>(vector->items[i]);
    if (defined == net || !flag_attribute_occurs_in_p(defined, attribute)) continue;
    NETWORK *done = eliminate_flag_attribute(copy_fsm(defined), attribute, minimize);
    const uint32_t symbol = defined->defined_symbol;
    std::swap(*defined, *done);
    defined->defined_symbol = symbol;
    done->defined_symbol = NO_LABEL;
    free_network(done);
  }
  free_vector(vector);
  return result;
}

namespace vantle {

bool has_insert_flags(NETWORK *net) {
  if (net == nullptr || compacted_p(net) || net->labels == nullptr) return false;
  LabelMapScope scope(net);
  ALPH_ITERATOR items;
  start_alph_iterator(&items, net->labels);
  for (uint32_t id = next_alph_item(&items); id != NO_LABEL; id = next_alph_item(&items)) {
    const FLAG_DIACR *up = flag_of_symbol(upper_id(id)), *down = flag_of_symbol(lower_id(id));
    if ((up != nullptr && up->action == FLAG_INSERT) || (down != nullptr && down->action == FLAG_INSERT)) return true;
  }
  return false;
}

NETWORK *eliminate_insert_flag_passes(NETWORK *net) {
  if (net == nullptr || compacted_p(net)) return net;
  LabelMapScope scope(net);
  // Insert flags, pass after pass, until a pass leaves the same insert
  // flags as a pass before it (undefined or recursive ones stay).
  // The lists of the passes so far, one after another (a pass list starts
  // at each of seen_starts).
  PodArray<uint32_t> seen(kTag);
  PodArray<size_t> seen_starts(kTag);
  for (;;) {
    ALPH *inserts = make_alph(ALPH_BINARY_FORM, 0);
    collect_flag_symbols(net, inserts, nullptr, 0, 0);
    const size_t start = seen.size();
    ALPH_ITERATOR items;
    start_alph_iterator(&items, inserts);
    for (uint32_t id = next_alph_item(&items); id != NO_LABEL; id = next_alph_item(&items)) seen.push(id);
    free_alph(inserts);
    const size_t count = seen.size() - start;
    bool again = false;
    for (size_t k = 0; k < seen_starts.size() && !again; k++) {
      const size_t from = seen_starts[k], to = k + 1 < seen_starts.size() ? seen_starts[k + 1] : start;
      again = to - from == count && std::equal(seen.begin() + from, seen.begin() + to, seen.begin() + start);
    }
    if (count == 0 || again) break;
    seen_starts.push(start);
    for (size_t k = start; k < start + count; k++) {
      const uint32_t id = seen[k];
      const FLAG_DIACR *flag = flag_of_symbol(id);
      if (flag != nullptr) net = eliminate_flag_attribute_with_inserted(net, flag->attribute, 1);
    }
  }
  return net;
}

}  // namespace vantle

NETWORK *eliminate_flags(NETWORK *net, int copy, int minimize, int lists_only) {
  if (net == nullptr) return nullptr;
  if (vantle::compacted_p(net)) {
    report_compacted_flags();
    return net;
  }
  net = vantle::operand_for(net, copy);
  vantle::LabelMapScope scope(net);
  net = vantle::eliminate_insert_flag_passes(net);
  ALPH *others = make_alph(ALPH_BINARY_FORM, 0);
  collect_flag_symbols(net, nullptr, others, lists_only, 0);
  PodArray<uint32_t> ids(kTag);
  ALPH_ITERATOR items;
  start_alph_iterator(&items, others);
  for (uint32_t id = next_alph_item(&items); id != NO_LABEL; id = next_alph_item(&items)) ids.push(id);
  free_alph(others);
  StampedTable<uint8_t> done(kTag);  // attributes eliminated
  for (uint32_t id : ids) {
    const FLAG_DIACR *flag = flag_of_symbol(id);
    if (flag == nullptr) prog_error("eliminate_flags", "No flag diacritic found!\n");
    if (!done.insert(static_cast<uint32_t>(flag->attribute), 1)) continue;
    net = eliminate_flag_attribute_with_inserted(net, flag->attribute, 0);
  }
  if (ids.empty()) update_has_flags(net);
  return vantle::minimized_if(net, minimize);
}

NETWORK *flag_diacritics_two_sided(NETWORK *net) {
  if (net == nullptr || vantle::compacted_p(net)) return net;
  vantle::LabelMapScope scope(net);
  if (!sigma_has_flags_p(net)) return net;
  bool changed = false;
  PodArray<STATE *> states(kTag);
  for (STATE *state = net->states; state != nullptr; state = state->next) states.push(state);
  for (STATE *state : states) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const LABEL *label = label_at(arc_label(arc));
      if (label == nullptr || label->arity != 2) continue;
      const uint32_t u = label->tuple->ids[0], l = label->tuple->ids[1];
      const bool u_flag = flag_of_symbol(u) != nullptr, l_flag = flag_of_symbol(l) != nullptr;
      if (u_flag && l_flag) {
        report_error("flag_diacritics_two_sided: Flag diacriticst on both sides of a label pair.");
        continue;
      }
      if (!u_flag && !l_flag) continue;
      STATE *middle = add_state_to_net(net);
      ARC *flag_arc = make_arc(u_flag ? u : l, arc->destination, net);
      push_arc(flag_arc, middle);
      relabel_arc(net, state, arc, u_flag ? epsilon_pair(EPSILON, l) : epsilon_pair(u, EPSILON));
      redirect_arc(net, state, arc, middle);
      changed = true;
    }
  }
  if (!changed) return net;
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_EPSILON_FREE | NET_ARCS_SORTED | NET_SORTED_STATES);
  withdraw_claims_for_removal(net);
  for (STATE *state = net->states; state != nullptr; state = state->next) state->flags &= ~STATE_DETERMINISTIC;
  update_label_alphabet(net);
  if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
  for (int32_t i = 0; i < net->labels->len; i++) sigma_add_label(net->labels->items[i], net->sigma);
  vantle::drop_parse_tables(net);
  update_has_flags(net);
  return min_fsm(net, 0);
}
