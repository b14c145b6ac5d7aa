#include "calculus/substitute.h"

#include <initializer_list>
#include <new>

#include "calculus/internal/conventions.h"
#include "calculus/internal/other_widening.h"
#include "calculus/labelset.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/network.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

int arity_of(uint32_t id) {
  const LABEL *label = find_label(id);
  return label == nullptr ? 1 : label->arity;
}

bool builtin_p(uint32_t id) { return LABEL_MAP != nullptr && id < LABEL_MAP->builtin_count; }

bool standard_state(const STATE *state) { return (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) == 0; }

// The substitutes in order, each once (NO_LABEL left out); the alphabet is
// brought into label form.
void substitute_list(ALPH *substitutes, PodArray<uint32_t> *out) {
  if (substitutes == nullptr) return;
  binary_to_label(substitutes);
  StampedTable<uint8_t> seen("SYMSUBST");
  for (int32_t i = 0; i < substitutes->len; i++) {
    const uint32_t id = substitutes->items[i];
    if (id <= MAX_LABEL && seen.insert(id, 1)) out->push(id);
  }
}

// The labels a tuple stands for when each position holding symbol takes
// each substitute, all combinations (an odometer over those positions).
// Under the distinct rule a substitute other than the symbol itself is
// never placed where the same id stands at another position. Pairs are
// interned with intern_label_pair (x:x is x, ?:? stays a pair); a longer
// tuple whose members are all one symbol is that symbol.
void tuple_replacements(const LABEL *label, uint32_t symbol, const PodArray<uint32_t> &substitutes, bool distinct,
                        PodArray<uint32_t> *out) {
  const int arity = label->arity;
  const uint32_t *ids = label->tuple->ids;
  PodArray<uint32_t> digit(static_cast<size_t>(arity), "SYMSUBST");
  PodArray<uint32_t> tuple(static_cast<size_t>(arity), "SYMSUBST");
  digit.fill(0);
  const auto n = static_cast<uint32_t>(substitutes.size());
  if (n == 0) return;
  StampedTable<uint8_t> listed("SYMSUBST");
  for (;;) {
    for (int i = 0; i < arity; i++) tuple[i] = ids[i] == symbol ? substitutes[digit[i]] : ids[i];
    bool placed = true;
    for (int i = 0; distinct && placed && i < arity; i++) {
      if (ids[i] != symbol || tuple[i] == symbol) continue;
      for (int j = 0; j < arity && placed; j++) placed = j == i || tuple[j] != tuple[i];
    }
    if (placed) {
      uint32_t id = NO_LABEL;
      bool all_equal = true;
      for (int i = 1; i < arity; i++) all_equal = all_equal && tuple[i] == tuple[0];
      if (arity == 2)
        intern_label_pair(tuple[0], tuple[1], &id);
      else if (all_equal && tuple[0] != OTHER)
        id = tuple[0];
      else
        intern_tuple(arity, &id, tuple.data());
      if (id != NO_LABEL && listed.insert(id, 1)) out->push(id);
    }
    int position = 0;
    for (; position < arity; position++) {
      if (ids[position] != symbol) continue;
      if (++digit[position] < n) break;
      digit[position] = 0;
    }
    if (position == arity) return;
  }
}

// Replacement lists by label, made when a label is first asked for.
class Replacements {
 public:
  Replacements(uint32_t symbol, const PodArray<uint32_t> &substitutes, bool label_mode, bool distinct)
      : symbol_(symbol), substitutes_(substitutes), label_mode_(label_mode), distinct_(distinct) {
    spans_.clear();
  }

  // False when the label stays as it is; else its list in *items, *count.
  bool find(uint32_t label, const uint32_t **items, uint32_t *count) {
    Span *span = spans_.find(label);
    if (span == nullptr) span = &make(label);
    if (!span->touched) return false;
    *items = pool_.data() + span->first;
    *count = span->count;
    return true;
  }
  bool touches(uint32_t label) {
    const uint32_t *items = nullptr;
    uint32_t count = 0;
    return find(label, &items, &count);
  }

 private:
  struct Span {
    uint32_t first;    // in pool_
    uint32_t count;    // replacements
    uint32_t touched;  // 1 when the label is replaced
  };

  Span &make(uint32_t label) {
    const auto first = static_cast<uint32_t>(pool_.size());
    bool touched = false;
    if (label == symbol_) {
      touched = true;
      for (uint32_t id : substitutes_) pool_.push(id);
    } else if (!label_mode_) {
      const LABEL *record = find_label(label);
      if (record != nullptr && record->arity > 1) {
        for (int i = 0; i < record->arity && !touched; i++) touched = record->tuple->ids[i] == symbol_;
        if (touched) tuple_replacements(record, symbol_, substitutes_, distinct_, &pool_);
      }
    }
    spans_.set(label, {first, static_cast<uint32_t>(pool_.size()) - first, touched ? 1u : 0u});
    return *spans_.find(label);
  }

  uint32_t symbol_;
  const PodArray<uint32_t> &substitutes_;
  bool label_mode_;
  bool distinct_;
  // The spans by label: one table kept from substitution to substitution
  // (one at a time), so that each clears only what it uses.
  static StampedTable<Span> &shared_spans() {
    static StampedTable<Span> spans("SYMSUBST");
    return spans;
  }
  StampedTable<Span> &spans_ = shared_spans();
  PodArray<uint32_t> pool_{"SYMSUBST"};
};

struct Rewrite {
  bool changed = false;           // some arc was replaced
  bool emptied = false;           // some arc went for want of replacements
  bool nondeterministic = false;  // some state now has a label twice or EPSILON
  PodArray<uint32_t> applied{"SYMSUBST_MODIFY"};  // the labels replaced, each once
};

// The destination a label has on the state being rewritten.
struct OnState {
  STATE *dest;     // its destination
  uint32_t count;  // arcs with the label
};

// An arc the state being rewritten has in its final form: untouched, or
// rewritten already, or added.
struct Noted {
  uint32_t label;  // its label
  uint32_t big;    // 1 for a big arc
  STATE *dest;     // its destination
  void *user;      // its user word (big arcs)
};

// The arcs the state being rewritten has in their final form, by label:
// one set of tables kept from state to state and call to call (one rewrite
// at a time), so that each state clears only what it uses.
class StateNotes {
 public:
  explicit StateNotes(Rewrite *rewrite) : rewrite_(rewrite) {}
  void begin(STATE *state) {
    state_ = state;
    on_state().clear();
    noted().clear();
  }
  // The state has an arc with the label, like model.
  void note(uint32_t label, const ARC *model) {
    OnState &seen = on_state().at(label, OnState{model->destination, 0});
    if (++seen.count > 1 || label == EPSILON) {
      state_->flags &= ~STATE_DETERMINISTIC;
      rewrite_->nondeterministic = true;
    }
    const bool big = big_arc_p(model);
    noted().push({label, big ? 1u : 0u, model->destination, big ? arc_user_pointer(model) : nullptr});
  }
  // An identical arc: same label and destination, and the same user word
  // when the model is a big arc.
  bool present(uint32_t label, const ARC *model) {
    const OnState *seen = on_state().find(label);
    if (seen == nullptr) return false;
    const bool big = big_arc_p(model);
    if (seen->count == 1 && !big) return seen->dest == model->destination;
    for (const Noted &other : noted())
      if (other.label == label && other.dest == model->destination &&
          (!big || (other.big && other.user == arc_user_pointer(model))))
        return true;
    return false;
  }

 private:
  static StampedTable<OnState> &on_state() {
    static StampedTable<OnState> table("SYMSUBST_MODIFY");
    return table;
  }
  static PodArray<Noted> &noted() {
    static PodArray<Noted> list("SYMSUBST_MODIFY");
    return list;
  }
  Rewrite *rewrite_;
  STATE *state_ = nullptr;
};

// The labels a rewrite replaced, each once: one table kept from rewrite to
// rewrite (one at a time), so that each clears only what it uses.
StampedTable<uint8_t> &applied_labels() {
  static StampedTable<uint8_t> applied("SYMSUBST_MODIFY");
  return applied;
}

// Rewrites one arc of the state whose label has the replacement list items
// (count of them): copies for the further replacements are pushed in front
// of *added, the arc itself takes the first. False when the arc is to go
// (no replacements, an EPSILON loop, or an identical arc is there); the
// caller unlinks it. Labels that differ from the arc's own go to taken
// when given.
bool rewrite_arc(NETWORK *net, STATE *state, ARC *arc, const uint32_t *items, uint32_t count, StateNotes &notes,
                 Rewrite *rewrite, ARC **added, PodArray<uint32_t> *taken) {
  const uint32_t own = arc_label(arc);
  rewrite->changed = true;
  if (applied_labels().insert(own, 1)) rewrite->applied.push(own);
  const bool loop = arc->destination == state;
  for (uint32_t k = 1; k < count; k++) {
    const uint32_t label = items[k];
    if ((label == EPSILON && loop) || notes.present(label, arc)) continue;
    withdraw_claims_for_new_arc(net, state, label, arc->destination);
    ARC *copy = copy_arc(arc, net);
    set_arc_label(copy, label);
    copy->next = *added;
    *added = copy;
    notes.note(label, copy);
    if (taken != nullptr && label != own) taken->push(label);
  }
  if (count == 0 || (items[0] == EPSILON && loop) || notes.present(items[0], arc)) {
    if (count == 0) rewrite->emptied = true;
    return false;
  }
  if (items[0] != own) {
    withdraw_claims_for_new_arc(net, state, items[0], arc->destination);
    if (taken != nullptr) taken->push(items[0]);
  }
  relabel_arc(nullptr, nullptr, arc, items[0]);  // the claims are seen to here
  notes.note(items[0], arc);
  return true;
}

// The arcs made for a state, in front of its list.
void link_added(STATE *state, ARC *added) {
  if (added == nullptr) return;
  ARC *last = added;
  while (last->next != nullptr) last = last->next;
  last->next = state->arcs;
  state->arcs = added;
}

// Rewrites every arc whose label has a replacement list: new arcs for the
// further replacements go in front of the state's list, the arc itself
// takes the first. An arc that would duplicate an identical arc, or be an
// EPSILON loop, is not made (or is removed).
void rewrite_arcs(NETWORK *net, Replacements &lists, Rewrite *rewrite) {
  applied_labels().clear();
  StateNotes notes(rewrite);
  // Every arc made or relabelled runs beside an arc that was there, to
  // the same destination: no cycle is closed and no state becomes useless.
  // Whether the network stays minimal is the callers' rule (overlapping
  // substitutes, EPSILON). Arcs that go for want of replacements take
  // pruned and minimized with them.
  const NET_FLAGS kept = net->flags & (NET_LOOP_FREE | NET_PRUNED | NET_MINIMIZED);
  bool removed = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) continue;
    bool any = false;
    for (ARC *arc = state->arcs; arc != nullptr && !any; arc = arc->next) any = lists.touches(arc_label(arc));
    if (!any) continue;
    notes.begin(state);
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (!lists.touches(arc_label(arc))) notes.note(arc_label(arc), arc);
    ARC *added = nullptr;
    for (ARC **link = &state->arcs; *link != nullptr;) {
      ARC *arc = *link;
      const uint32_t *items = nullptr;
      uint32_t count = 0;
      if (!lists.find(arc_label(arc), &items, &count)) {
        link = &arc->next;
        continue;
      }
      if (rewrite_arc(net, state, arc, items, count, notes, rewrite, &added, nullptr)) {
        link = &arc->next;
        continue;
      }
      removed = true;
      *link = arc->next;
      free_arc(arc);
      net->num_arcs -= 1;
    }
    link_added(state, added);
  }
  if (removed) withdraw_claims_for_removal(net);
  net->flags |= rewrite->emptied ? kept & NET_LOOP_FREE : kept;
}

// The symbols that the labels of the alphabet hold on either side.
void held_symbols(const ALPH *labels, StampedTable<uint8_t> *held) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    const LABEL *label = find_label(id);
    if (label != nullptr && label->arity > 1) {
      for (int i = 0; i < label->arity; i++) held->set(label->tuple->ids[i], 1);
    } else {
      held->set(id, 1);
    }
  }
}

// Removes from the sigma the symbols of label (itself, or its sides) that
// no label of the network holds any more.
void drop_unheld_symbols(NETWORK *net, uint32_t label) {
  StampedTable<uint8_t> held("SYMSUBST");
  held_symbols(net->labels, &held);
  const LABEL *record = find_label(label);
  if (record != nullptr && record->arity > 1) {
    for (int i = 0; i < record->arity; i++)
      if (!held.contains(record->tuple->ids[i])) sigma_remove_from(net->sigma, record->tuple->ids[i]);
  } else if (!held.contains(label)) {
    sigma_remove_from(net->sigma, label);
  }
}

// No substitutes: the arcs of the symbol (in symbol mode also of the
// tuples that hold it) go, and the network is pruned.
void delete_symbol(NETWORK *net, uint32_t symbol, bool label_mode) {
  PodArray<uint32_t> none("SYMSUBST");
  Replacements lists(symbol, none, label_mode, false);
  if (label_mode)
    label_remove_from(net->labels, symbol);
  else
    sigma_remove_from(net->sigma, symbol);
  Rewrite rewrite;
  rewrite_arcs(net, lists, &rewrite);
  if (rewrite.changed) {
    if (symbol == EPSILON) net->flags |= NET_EPSILON_FREE;
    net->flags &= ~NET_PRUNED;
    prune_fsm(net, 0);
    update_label_alphabet(net);
    net->flags &= ~NET_MINIMIZED;
  }
  if (label_mode) drop_unheld_symbols(net, symbol);
}

void withdraw_claims(NETWORK *net, bool introduced_epsilon, bool overlap, const Rewrite &rewrite) {
  net->flags &= ~NET_COMPLETED;
  if (introduced_epsilon) net->flags &= ~NET_EPSILON_FREE;
  if (introduced_epsilon || overlap || rewrite.nondeterministic) net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
  if (rewrite.emptied) net->flags &= ~NET_PRUNED;
}

void relabel_symbols(NETWORK *net, const PodArray<uint32_t> &substitutes, uint32_t symbol, bool distinct) {
  ALPH *labels = label_to_binary(net->labels);
  ALPH *all = net->sigma;
  sigma_remove_from(all, symbol);
  bool overlap = false, introduced_epsilon = false;
  for (uint32_t id : substitutes) {
    overlap = overlap || (id != symbol && sigma_member(all, id));
    introduced_epsilon = introduced_epsilon || id == EPSILON;
  }
  for (uint32_t id : substitutes) sigma_add_to(id, all);
  Replacements lists(symbol, substitutes, false, distinct && symbol == OTHER);
  Rewrite rewrite;
  rewrite_arcs(net, lists, &rewrite);
  if (!rewrite.changed) return;
  for (uint32_t label : rewrite.applied) label_remove_from(labels, label);
  for (uint32_t label : rewrite.applied) {
    const uint32_t *items = nullptr;
    uint32_t count = 0;
    lists.find(label, &items, &count);
    for (uint32_t k = 0; k < count; k++) sigma_add_to(items[k], labels);
  }
  withdraw_claims(net, introduced_epsilon, overlap, rewrite);
  if (!introduced_epsilon && symbol == EPSILON) net->flags |= NET_EPSILON_FREE;
  const LABEL *record = find_label(symbol);
  if (record != nullptr && record->flag != nullptr) {
    free_alph(net->flag_register);
    net->flag_register = nullptr;
  }
  update_net_arity(net);
}

void relabel_labels(NETWORK *net, const PodArray<uint32_t> &substitutes, uint32_t label) {
  ALPH *labels = label_to_binary(net->labels);
  bool overlap = false, introduced_epsilon = false;
  for (uint32_t id : substitutes) {
    overlap = overlap || (id != label && sigma_member(labels, id));
    introduced_epsilon = introduced_epsilon || id == EPSILON;
  }
  Replacements lists(label, substitutes, true, false);
  Rewrite rewrite;
  rewrite_arcs(net, lists, &rewrite);
  if (!rewrite.changed) return;
  withdraw_claims(net, introduced_epsilon, overlap, rewrite);
  if (!introduced_epsilon && label == EPSILON) net->flags |= NET_EPSILON_FREE;
  label_remove_from(labels, label);
  drop_unheld_symbols(net, label);
  for (uint32_t id : substitutes) {
    sigma_add_to(id, labels);
    sigma_add_label(id, net->sigma);
  }
  update_net_arity(net);
}

}  // namespace

// What the widening keeps while it goes from state to state: the rewrite's
// lists and tables as rewrite_arcs keeps them.
struct vantle::OtherWidening::Work {
  Work(const PodArray<uint32_t> &symbols) {
    for (uint32_t id : symbols) substitutes.push(id);
    substitutes.push(OTHER);
  }
  PodArray<uint32_t> substitutes{"SYMSUBST"};
  Replacements lists{OTHER, substitutes, false, true};
  Rewrite rewrite;
  bool removed = false;
  NET_FLAGS kept = 0;  // the claims that rewrite_arcs gives back
};

vantle::OtherWidening::OtherWidening(NETWORK *net, const PodArray<uint32_t> &symbols)
    : net_(net), work_(new (vantle_malloc(sizeof(Work), "SYMSUBST")) Work(symbols)) {
  applied_labels().clear();
  work_->kept = net->flags & (NET_LOOP_FREE | NET_PRUNED | NET_MINIMIZED);
}

vantle::OtherWidening::~OtherWidening() {
  work_->~Work();
  vantle_free(work_);
}

bool vantle::OtherWidening::removed() const { return work_->removed; }

// The state's arcs as rewrite_arcs leaves them, looking only at the held
// ones: an untouched arc holds neither OTHER nor a new symbol, so that it
// never meets a label made here.
void vantle::OtherWidening::widen(STATE *state, ARC *const *held, size_t count, PodArray<ARC *> &kept,
                                  PodArray<uint32_t> *taken) {
  static PodArray<ARC *> survivors("SYMSUBST_MODIFY");
  NETWORK *net = net_;
  StateNotes notes(&work_->rewrite);
  notes.begin(state);
  survivors.clear();
  kept.clear();
  ARC *added = nullptr;
  for (size_t i = 0; i < count; i++) {
    ARC *arc = held[i];
    const uint32_t *items = nullptr;
    uint32_t n = 0;
    if (!work_->lists.find(arc_label(arc), &items, &n)) continue;
    if (rewrite_arc(net, state, arc, items, n, notes, &work_->rewrite, &added, taken)) {
      survivors.push(arc);
      continue;
    }
    work_->removed = true;
    ARC **link = &state->arcs;
    while (*link != arc) link = &(*link)->next;
    *link = arc->next;
    free_arc(arc);
    net->num_arcs -= 1;
  }
  for (ARC *arc = added; arc != nullptr; arc = arc->next)
    if (holds_other(arc_label(arc))) kept.push(arc);
  for (ARC *survivor : survivors)
    if (holds_other(arc_label(survivor))) kept.push(survivor);
  link_added(state, added);
}

int vantle::OtherWidening::finish(ALPH *labels) {
  NETWORK *net = net_;
  Rewrite &rewrite = work_->rewrite;
  int arity = 1;
  for (uint32_t id : work_->substitutes) sigma_add_to(id, net->sigma);
  if (work_->removed) withdraw_claims_for_removal(net);
  net->flags |= rewrite.emptied ? work_->kept & NET_LOOP_FREE : work_->kept;
  if (!rewrite.changed) return 0;
  for (uint32_t label : rewrite.applied) {
    const uint32_t *items = nullptr;
    uint32_t count = 0;
    work_->lists.find(label, &items, &count);
    for (uint32_t k = 0; k < count; k++) {
      sigma_add_to(items[k], labels);
      if (arity_of(items[k]) > arity) arity = arity_of(items[k]);
    }
  }
  withdraw_claims(net, false, false, rewrite);
  return arity;
}

namespace {

// The substitution on the network it works on (restoring and reducing
// again a reduced label set around it).
NETWORK *substitute_in(NETWORK *net, const PodArray<uint32_t> &substitutes, uint32_t symbol, bool label_mode,
                       bool distinct) {
  bool reduced = (net->flags & NET_REDUCED_LABELSET) != 0;
  if (reduced) {
    restore_label_set(net, nullptr);
    reduced = (net->flags & NET_REDUCED_LABELSET) == 0;
  }
  if (net->labels == nullptr) update_label_alphabet(net);
  label_to_binary(sigma(net));
  const bool present = symbol == EPSILON || sigma_member(net->sigma, symbol) || sigma_member(net->labels, symbol);
  if (present) {
    if (substitutes.empty())
      delete_symbol(net, symbol, label_mode);
    else if (substitutes.size() != 1 || substitutes[0] != symbol)
      label_mode ? relabel_labels(net, substitutes, symbol) : relabel_symbols(net, substitutes, symbol, distinct);
  }
  binary_to_label(net->labels);
  vantle::drop_parse_tables(net);
  update_has_flags(net);
  if (reduced) reduce_label_set(net);
  return net;
}

// A label-map conflict matters only when labels outside the built-ins are
// involved.
bool map_conflict(NETWORK *net, const PodArray<uint32_t> &substitutes, uint32_t symbol) {
  if (substitutes.empty()) return false;
  bool builtin = builtin_p(symbol);
  for (uint32_t id : substitutes) builtin = builtin && builtin_p(id);
  return !builtin && check_current_label_map(net) != 0;
}

}  // namespace

NETWORK *substitute_symbol(NETWORK *net, ALPH *substitutes, uint32_t symbol, int copy, int label_mode,
                           int distinct) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "substitute_symbol");
    return nullptr;
  }
  PodArray<uint32_t> list("SYMSUBST");
  substitute_list(substitutes, &list);
  if (map_conflict(net, list, symbol)) return vantle::operand_for(net, copy);
  vantle::LabelMapScope scope(net);
  if (!label_mode) {
    const bool pair_symbol = arity_of(symbol) > 1;
    if (pair_symbol) report_warning("Cannot substitute for an fstpair.");
    for (uint32_t id : list) {
      if (arity_of(id) > 1) {
        report_warning("Cannot substitute an fstpair.");
        return vantle::operand_for(net, copy);
      }
    }
    if (pair_symbol && !list.empty()) return vantle::operand_for(net, copy);
  }
  return substitute_in(vantle::operand_for(net, copy), list, symbol, label_mode != 0, distinct != 0);
}

NETWORK *substitute_label(ALPH *substitutes, NETWORK *net, uint32_t label) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "substitute_label");
    return nullptr;
  }
  PodArray<uint32_t> list("SYMSUBST");
  substitute_list(substitutes, &list);
  if (map_conflict(net, list, label)) return net;
  vantle::LabelMapScope scope(net);
  substitute_in(net, list, label, true, false);
  if (fsm_settings.minimal) min_fsm(net, 0);
  return net;
}

int symbol_in_pair_labels_p(uint32_t symbol, const ALPH *alphabet) {
  if (arity_of(symbol) > 1) return 0;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alphabet);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    const LABEL *label = find_label(id);
    if (label == nullptr || label->arity < 2) continue;
    for (int i = 0; i < label->arity; i++)
      if (label->tuple->ids[i] == symbol) return 1;
  }
  return 0;
}
