#include "calculus/labelset.h"

#include <algorithm>
#include <cstring>

#include "calculus/internal/conventions.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/char_class.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/sigma_prop.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

constexpr uint32_t kNone = 0xffffffffu;

bool standard_state(const STATE *state) { return (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) == 0; }

// ---------------------------------------------------------------------
// Partition of the elements 0 ... n-1. A class is a range of `elements`;
// marking moves an element to the front part of its class, and split()
// makes the marked part of every class touched a class of its own (a class
// wholly marked stays as it is). Both cost O(marked elements).

class Partition {
 public:
  explicit Partition(uint32_t n)
      : elements_(n, "EQV_CLASSES"), place_(n, "EQV_CLASSES"), class_of_(n, "EQV_CLASSES"),
        first_("EQV_CLASSES"), past_("EQV_CLASSES"), marked_end_("EQV_CLASSES"), touched_("EQV_CLASSES") {
    for (uint32_t e = 0; e < n; e++) elements_[e] = place_[e] = e, class_of_[e] = 0;
    if (n > 0) {
      first_.push(0);
      past_.push(n);
      marked_end_.push(0);
    }
  }

  void mark(uint32_t e) {
    const uint32_t c = class_of_[e];
    const uint32_t at = place_[e], end = marked_end_[c];
    if (at < end) return;  // marked already
    const uint32_t other = elements_[end];
    elements_[end] = e;
    place_[e] = end;
    elements_[at] = other;
    place_[other] = at;
    if (end == first_[c]) touched_.push(c);
    marked_end_[c] = end + 1;
  }

  void split() {
    for (uint32_t c : touched_) {
      const uint32_t end = marked_end_[c];
      marked_end_[c] = first_[c];
      if (end == past_[c]) continue;
      const auto d = static_cast<uint32_t>(first_.size());
      const uint32_t start = first_[c];
      first_.push(start);
      past_.push(end);
      marked_end_.push(start);
      for (uint32_t i = first_[c]; i < end; i++) class_of_[elements_[i]] = d;
      first_[c] = end;
      marked_end_[c] = end;
    }
    touched_.clear();
  }

  uint32_t classes() const { return static_cast<uint32_t>(first_.size()); }
  uint32_t first(uint32_t c) const { return first_[c]; }
  uint32_t past(uint32_t c) const { return past_[c]; }
  uint32_t element(uint32_t i) const { return elements_[i]; }

 private:
  PodArray<uint32_t> elements_;    // elements grouped by class
  PodArray<uint32_t> place_;       // element -> index in elements_
  PodArray<uint32_t> class_of_;    // element -> class
  PodArray<uint32_t> first_;       // class -> its first index
  PodArray<uint32_t> past_;        // class -> one past its last index
  PodArray<uint32_t> marked_end_;  // class -> one past its marked part
  PodArray<uint32_t> touched_;     // classes with marked elements
};

// One label met at the state being refined.
struct Entry {
  uint32_t element;  // the label's element number
  uintptr_t dest;    // its destination (the first one met), as an address
  uint32_t group;    // its destination set's group at this state
  uint32_t multi;    // 1 when it has several destinations
  uint32_t span;     // several destinations: first of them in the sorted pairs
  uint32_t count;    // ... and how many
  uint32_t next;     // next entry of its group, or kNone
};

struct DestPair {
  uint32_t entry;  // entry index
  uintptr_t dest;  // one of its destinations, as an address
};

// Groups the destinations of one state's labels: an open-addressing table
// sized by the state's arcs and emptied in time proportional to its size,
// keyed by the destination's address (which is never read through, and
// decides no order, only equality).
class DestinationGroups {
 public:
  void reset(size_t keys) {
    size_t size = 8;
    while (size < 2 * keys) size *= 2;
    slots_.resize(size);
    for (Slot &slot : slots_) slot = {0, 0};
  }
  // The group of dest, numbered from *groups on when new.
  uint32_t group(uintptr_t dest, uint32_t *groups) {
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>(vantle::hash_mix64(dest)) & mask;
    while (slots_[at].dest != 0 && slots_[at].dest != dest) at = (at + 1) & mask;
    if (slots_[at].dest == 0) slots_[at] = {dest, (*groups)++};
    return slots_[at].group;
  }

 private:
  struct Slot {
    uintptr_t dest;  // a destination, or 0 for an empty slot
    uintptr_t group; // its group
  };
  PodArray<Slot> slots_{"EQV_CLASSES"};
};

// The refinement: at each state the labels of its arcs are grouped by their
// sets of destinations and every class is split by group.
class Refiner {
 public:
  Refiner(uint32_t elements, const StampedTable<uint32_t> &element_of, bool epsilon_listed)
      : partition_(elements), element_of_(element_of), total_(elements), epsilon_seen_(!epsilon_listed) {}

  // Every class has one label, and whether EPSILON is on an arc is known.
  bool done() const { return partition_.classes() >= total_ && epsilon_seen_; }
  bool epsilon_seen() const { return epsilon_seen_; }

  void refine_state(const STATE *state) {
    entries_.clear();
    pairs_.clear();
    entry_of_.clear();
    bool any_multi = false;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t *element = element_of_.find(arc_label(arc));
      if (element == nullptr) continue;
      if (arc_label(arc) == EPSILON) epsilon_seen_ = true;
      const auto dest = reinterpret_cast<uintptr_t>(arc->destination);
      const uint32_t *index = entry_of_.find(*element);
      if (index == nullptr) {
        entry_of_.set(*element, static_cast<uint32_t>(entries_.size()));
        entries_.push({*element, dest, kNone, 0, 0, 0, kNone});
        continue;
      }
      Entry &entry = entries_[*index];
      if (!entry.multi) {
        if (entry.dest == dest) continue;
        entry.multi = 1;
        pairs_.push({*index, entry.dest});
      }
      pairs_.push({*index, dest});
      any_multi = true;
    }
    if (entries_.empty()) return;
    // Labels with one destination: a group per destination.
    uint32_t groups = 0;
    groups_of_dest_.reset(entries_.size());
    for (Entry &entry : entries_)
      if (!entry.multi) entry.group = groups_of_dest_.group(entry.dest, &groups);
    if (any_multi) groups = group_multi(groups);
    // Lists of the groups' entries, then a split per group.
    heads_.resize(groups);
    heads_.fill(kNone);
    for (uint32_t i = 0; i < entries_.size(); i++) {
      entries_[i].next = heads_[entries_[i].group];
      heads_[entries_[i].group] = i;
    }
    for (uint32_t g = 0; g < groups; g++) {
      for (uint32_t i = heads_[g]; i != kNone; i = entries_[i].next) partition_.mark(entries_[i].element);
      partition_.split();
    }
  }

  const Partition &partition() const { return partition_; }

 private:
  // Labels with several destinations: equal sets share a group. A set of
  // two or more states never equals the one-state set of another label.
  uint32_t group_multi(uint32_t groups) {
    std::sort(pairs_.begin(), pairs_.end(), [](const DestPair &x, const DestPair &y) {
      return x.entry != y.entry ? x.entry < y.entry : x.dest < y.dest;
    });
    size_t kept = 0;
    for (size_t i = 0; i < pairs_.size(); i++)
      if (kept == 0 || pairs_[kept - 1].entry != pairs_[i].entry || pairs_[kept - 1].dest != pairs_[i].dest)
        pairs_[kept++] = pairs_[i];
    pairs_.resize(kept);
    multi_.clear();
    for (size_t i = 0; i < kept; i++) {
      Entry &entry = entries_[pairs_[i].entry];
      if (i == 0 || pairs_[i - 1].entry != pairs_[i].entry) {
        entry.span = static_cast<uint32_t>(i);
        entry.count = 0;
        multi_.push(pairs_[i].entry);
      }
      entry.count++;
    }
    auto less = [this](uint32_t a, uint32_t b) {
      const Entry &x = entries_[a], &y = entries_[b];
      for (uint32_t k = 0; k < x.count && k < y.count; k++) {
        const uintptr_t dx = pairs_[x.span + k].dest, dy = pairs_[y.span + k].dest;
        if (dx != dy) return dx < dy;
      }
      return x.count < y.count;
    };
    std::sort(multi_.begin(), multi_.end(), less);
    for (size_t i = 0; i < multi_.size(); i++) {
      if (i == 0 || less(multi_[i - 1], multi_[i])) groups++;
      entries_[multi_[i]].group = groups - 1;
    }
    return groups;
  }

  Partition partition_;
  const StampedTable<uint32_t> &element_of_;  // label id -> element number
  uint32_t total_;                            // elements
  bool epsilon_seen_;                         // an EPSILON arc was met, or EPSILON is not listed
  PodArray<Entry> entries_{"EQV_CLASSES"};
  PodArray<DestPair> pairs_{"EQV_CLASSES"};
  PodArray<uint32_t> multi_{"EQV_CLASSES"};
  PodArray<uint32_t> heads_{"EQV_CLASSES"};
  StampedTable<uint32_t> entry_of_{"EQV_CLASSES"};       // element -> entry
  DestinationGroups groups_of_dest_;
};

EQV_CLASS_TABLE *make_table(int32_t count) {
  auto *table = static_cast<EQV_CLASS_TABLE *>(vantle_calloc(1, sizeof(EQV_CLASS_TABLE), "EQV_CLASSES"));
  table->count = count;
  table->entries = count > 0 ? static_cast<ALPH **>(vantle_calloc(static_cast<size_t>(count), sizeof(ALPH *),
                                                                   "MAKE_ALPH_VECTOR"))
                             : nullptr;
  return table;
}

ALPH *label_alph_of(const uint32_t *ids, size_t count) {
  ALPH *alph = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(count));
  if (count > 0) memcpy(alph->items, ids, count * sizeof(uint32_t));
  return alph;
}

// The labels of an alphabet in ascending order, in label form, in place.
ALPH *sort_labels(ALPH *alph) { return binary_to_label(label_to_binary(alph)); }

// ---------------------------------------------------------------------
// The kept properties of a reduced network.

// The class numbers kept under "EQV-VECTOR", or null.
const SEQUENCE *kept_class_numbers(NETWORK *net) {
  const OBJECT *value = get_prop_value(net, EQV_VECTOR);
  if (value == nullptr || value->type != OBJECT_ARRAY || value->value.sequence == nullptr) return nullptr;
  const SEQUENCE *numbers = value->value.sequence;
  if (numbers->type != OBJECT_INTEGER || (numbers->count > 0 && numbers->items.numbers == nullptr)) return nullptr;
  return numbers;
}

// The classes of a full alphabet and its class numbers, checked before
// any number is used as an index.
struct KeptClasses {
  PodArray<uint32_t> labels{"RESTORE_EQV_ARCS"};   // the full alphabet's labels, in order
  PodArray<uint32_t> numbers{"RESTORE_EQV_ARCS"};  // their class numbers, 1 ... labels
  uint32_t class_count = 0;                        // highest class number
};

bool read_classes(const ALPH *full, const SEQUENCE *numbers, KeptClasses *kept) {
  ALPH *listed = copy_alphabet(full);
  binary_to_label(listed);
  const int32_t count = listed->len;
  if (numbers->count != count) {
    report_error("restore_label_set: Bad length for EQV_VECTOR: %d", static_cast<int>(numbers->count));
    free_alph(listed);
    return false;
  }
  StampedTable<uint8_t> seen("RESTORE_EQV_ARCS");
  for (int32_t i = 0; i < count; i++) {
    const uint32_t id = listed->items[i];
    const intptr_t number = numbers->items.numbers[i];
    if (number < 1 || number > count || find_label(id) == nullptr || !seen.insert(id, 1)) {
      report_error("restore_label_set: Bad class number in EQV_VECTOR: %d", static_cast<int>(number));
      free_alph(listed);
      return false;
    }
    kept->labels.push(id);
    kept->numbers.push(static_cast<uint32_t>(number));
    if (static_cast<uint32_t>(number) > kept->class_count) kept->class_count = static_cast<uint32_t>(number);
  }
  free_alph(listed);
  return true;
}

// The representative of each class (its first label), by class number.
void find_representatives(const KeptClasses &kept, PodArray<uint32_t> *representative) {
  representative->resize(kept.class_count + 1);
  representative->fill(NO_LABEL);
  for (size_t i = 0; i < kept.labels.size(); i++)
    if ((*representative)[kept.numbers[i]] == NO_LABEL) (*representative)[kept.numbers[i]] = kept.labels[i];
}

void forget_label_map(NETWORK *net) {
  free_alph(net->label_class_map);
  net->label_class_map = nullptr;
}

void remove_kept_props(NETWORK *net) {
  free_prop(remove_prop(SIGMA, net));
  free_prop(remove_prop(EQV_VECTOR, net));
}

}  // namespace

EQV_CLASS_TABLE *eqv_classes(NV *nv) {
  // The labels: every labels alphabet and every arc label, ascending.
  StampedTable<uint32_t> element_of("EQV_CLASSES");
  PodArray<uint32_t> ids("EQV_CLASSES");
  auto add = [&](uint32_t id) {
    if (id <= MAX_LABEL && element_of.insert(id, 0)) ids.push(id);
  };
  const int32_t nets = nv != nullptr && nv->nets != nullptr ? nv->len : 0;
  // The labels alphabets never list EPSILON: it joins when a network may
  // have EPSILON arcs, and leaves again unless one is met.
  bool epsilon_possible = false;
  for (int32_t n = 0; n < nets; n++) {
    NETWORK *net = nv->nets[n];
    if (net == nullptr) {
      report_error("No net at position %d.", static_cast<int>(n));
      continue;
    }
    ALPH_ITERATOR it;
    start_alph_iterator(&it, net->labels);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) add(id);
    epsilon_possible = epsilon_possible || !(net->flags & NET_EPSILON_FREE);
  }
  if (epsilon_possible) add(EPSILON);
  std::sort(ids.begin(), ids.end());
  for (uint32_t e = 0; e < ids.size(); e++) element_of.set(ids[e], e);

  Refiner refiner(static_cast<uint32_t>(ids.size()), element_of, element_of.find(EPSILON) != nullptr);
  for (int32_t n = 0; n < nets; n++) {
    NETWORK *net = nv->nets[n];
    if (net == nullptr) continue;
    for (STATE *state = net->states; state != nullptr && !refiner.done(); state = state->next)
      if (standard_state(state)) refiner.refine_state(state);
  }
  const bool drop_epsilon = epsilon_possible && !refiner.epsilon_seen();

  // Each class with its ids ascending, the classes in the label order of
  // their first members.
  const Partition &partition = refiner.partition();
  const uint32_t count = partition.classes();
  PodArray<uint32_t> members("EQV_CLASSES");
  PodArray<uint32_t> start(count, "EQV_CLASSES");
  PodArray<uint32_t> order(count, "EQV_CLASSES");
  uint32_t kept = 0;
  for (uint32_t c = 0; c < count; c++) {
    start[c] = static_cast<uint32_t>(members.size());
    for (uint32_t i = partition.first(c); i < partition.past(c); i++)
      if (!drop_epsilon || ids[partition.element(i)] != EPSILON) members.push(partition.element(i));
    if (members.size() > start[c]) order[kept++] = c;
    std::sort(members.begin() + start[c], members.end());
    for (uint32_t i = start[c]; i < members.size(); i++) members[i] = ids[members[i]];
  }
  order.resize(kept);
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    const uint32_t a = members[start[x]], b = members[start[y]];
    const int cmp = compare_arc_labels(a, b);
    return cmp != 0 ? cmp < 0 : a < b;
  });
  EQV_CLASS_TABLE *table = make_table(static_cast<int32_t>(kept));
  for (uint32_t k = 0; k < kept; k++) {
    const uint32_t c = order[k];
    const uint32_t end = c + 1 < count ? start[c + 1] : static_cast<uint32_t>(members.size());
    table->entries[k] = label_alph_of(members.data() + start[c], end - start[c]);
  }
  return table;
}

int32_t *make_eqv_vector(EQV_CLASS_TABLE *table, ALPH *labels, int32_t *count) {
  if (table == nullptr || labels == nullptr || count == nullptr) {
    report_error("make_eqv_vector: Bad call");
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  sort_labels(labels);
  StampedTable<int32_t> number_of("MAKE_EQV_LABEL_SEQ");
  for (int32_t k = 0; k < table->count; k++) {
    const ALPH *entry = table->entries[k];
    if (entry == nullptr) continue;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, entry);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) number_of.set(id, k + 1);
  }
  *count = labels->len;
  auto *numbers = static_cast<int32_t *>(
      vantle_malloc(static_cast<size_t>(labels->len > 0 ? labels->len : 1) * sizeof(int32_t), "MAKE_EQV_LABEL_SEQ"));
  for (int32_t i = 0; i < labels->len; i++) {
    const int32_t *number = number_of.find(labels->items[i]);
    if (number == nullptr) report_error("eqv_labels: Label %d not found", static_cast<int>(labels->items[i]));
    numbers[i] = number != nullptr ? *number : 0;
  }
  return numbers;
}

NETWORK *reduce_label_set(NETWORK *net) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "reduce_label_set");
    return nullptr;
  }
  if (net->flags & NET_REDUCED_LABELSET) {
    report_error("The labelset has already been reduced.");
    return net;
  }
  if (net->flags & NET_SHARED_ARC_LISTS) {
    report_error("Cannot apply labelset reduction to a network\nthat has shared arcs.");
    return net;
  }
  vantle::LabelMapScope scope(net);
  init_prop_names();
  if (net->labels == nullptr) update_label_alphabet(net);
  NV single = {1, &net};
  EQV_CLASS_TABLE *table = eqv_classes(&single);
  ALPH *labels = sort_labels(net->labels);
  int32_t count = 0;
  int32_t *numbers = make_eqv_vector(table, labels, &count);
  free_eqv_class_table(&table);

  // The first label of each class stays; the others go.
  StampedTable<uint8_t> class_seen("DELETE_EQV_ARCS");
  StampedTable<uint8_t> deleted("DELETE_EQV_ARCS");
  bool any = false;
  for (int32_t i = 0; i < count; i++) {
    if (numbers[i] == 0 || class_seen.insert(static_cast<uint32_t>(numbers[i]), 1)) continue;
    deleted.set(labels->items[i], 1);
    any = true;
  }
  if (!any) {
    if (fsm_settings.verbose) {
      fsm_printf("Does not reduce: all equivalence classes");
      fsm_printf(" are singleton sets.\n");
    }
    vantle_free(numbers);
    return net;
  }
  ALPH *full = copy_alphabet(labels);
  add_prop(SIGMA, net, record_sigma(full));
  free_alph(full);
  SEQUENCE *vector = make_sequence(count, OBJECT_INTEGER);
  for (int32_t i = 0; i < count; i++) vector->items.numbers[i] = numbers[i];
  vantle_free(numbers);
  add_eqv_vector_prop(net, vector);

  drop_arcs_with_twins(net, deleted);  // each has a twin of its class beside it
  int32_t kept = 0;
  for (int32_t i = 0; i < labels->len; i++)
    if (!deleted.contains(labels->items[i])) labels->items[kept++] = labels->items[i];
  labels->len = kept;
  forget_label_map(net);
  net->flags &= ~NET_ARCS_SORTED;
  net->flags |= NET_REDUCED_LABELSET;
  return net;
}

namespace {

// The members of each kept class other than its representative, by class
// number: others[first[k]] up to others[first[k + 1]] for class k; and the
// class of each representative that has other members.
struct ClassMembers {
  PodArray<uint32_t> first{"RESTORE_EQV_ARCS"};
  PodArray<uint32_t> others{"RESTORE_EQV_ARCS"};
  StampedTable<uint32_t> class_of_representative{"RESTORE_EQV_ARCS"};
};

void gather_class_members(const KeptClasses &kept, ClassMembers &members) {
  PodArray<uint32_t> representative("RESTORE_EQV_ARCS");
  find_representatives(kept, &representative);
  PodArray<uint32_t> &first = members.first;
  first.resize(kept.class_count + 2);
  first.fill(0);
  for (size_t i = 0; i < kept.labels.size(); i++)
    if (kept.labels[i] != representative[kept.numbers[i]]) first[kept.numbers[i] + 1]++;
  for (uint32_t k = 1; k <= kept.class_count + 1; k++) first[k] += first[k - 1];
  members.others.resize(first[kept.class_count + 1]);
  {
    PodArray<uint32_t> fill(kept.class_count + 1, "RESTORE_EQV_ARCS");
    for (uint32_t k = 0; k <= kept.class_count; k++) fill[k] = first[k];
    for (size_t i = 0; i < kept.labels.size(); i++)
      if (kept.labels[i] != representative[kept.numbers[i]]) members.others[fill[kept.numbers[i]]++] = kept.labels[i];
  }
  for (uint32_t k = 1; k <= kept.class_count; k++)
    if (representative[k] != NO_LABEL && first[k + 1] > first[k])
      members.class_of_representative.set(representative[k], k);
}

// Every arc of a representative gains the other members' arcs, in front
// of its state's list. A member already on the state makes the state
// nondeterministic (true when one did).
bool add_member_arcs(NETWORK *net, ClassMembers &members) {
  const PodArray<uint32_t> &first = members.first;
  const PodArray<uint32_t> &others = members.others;
  bool doubled = false;  // a member was on a state already
  StampedTable<uint8_t> on_state("RESTORE_EQV_ARCS");
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) continue;
    ARC *original = state->arcs;
    bool labels_known = false;
    for (ARC *arc = original; arc != nullptr; arc = arc->next) {
      const uint32_t *k = members.class_of_representative.find(arc_label(arc));
      if (k == nullptr) continue;
      if (!labels_known) {
        on_state.clear();
        for (ARC *other = original; other != nullptr; other = other->next) on_state.set(arc_label(other), 1);
        labels_known = true;
      }
      for (uint32_t i = first[*k]; i < first[*k + 1]; i++) {
        ARC *added = copy_arc(arc, net);
        set_arc_label(added, others[i]);
        withdraw_claims_for_new_arc(net, state, others[i], arc->destination);
        push_arc(added, state);
        if (on_state.contains(others[i])) {
          state->flags &= ~STATE_DETERMINISTIC;
          net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
          doubled = true;
        }
      }
    }
  }
  return doubled;
}

}  // namespace

NETWORK *restore_label_set(NETWORK *net, ALPH *full) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "restore_label_set");
    return nullptr;
  }
  vantle::LabelMapScope scope(net);
  init_prop_names();
  const bool reduced = (net->flags & NET_REDUCED_LABELSET) != 0;
  ALPH *read = nullptr;
  if (full == nullptr) {
    const OBJECT *value = get_prop_value(net, SIGMA);
    if (value != nullptr && value->type == OBJECT_LIST) read = prop_val_to_alph(value, ALPH_LABEL_FORM);
    if (read == nullptr) {
      report_warning(reduced ? "Cannot restore without the full alphabet."
                             : "Nothing to do. The labelset has not been reduced.");
      return net;
    }
    full = read;
  }
  const SEQUENCE *numbers = kept_class_numbers(net);
  KeptClasses kept;
  if (numbers == nullptr) {
    report_warning("No EQV_VECTOR.  Nothing to restore.");
    free_alph(read);
    return net;
  }
  if (!read_classes(full, numbers, &kept)) {
    free_alph(read);
    return net;
  }
  free_alph(read);

  // The other members of each class, gathered by class number.
  ClassMembers members;
  gather_class_members(kept, members);
  const PodArray<uint32_t> &others = members.others;

  // The arcs come back beside their representatives' arcs, to the same
  // destinations: reachability, cycles and state equivalence stay.
  const NET_FLAGS kept_claims = net->flags & (NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE);
  const bool doubled = add_member_arcs(net, members);
  net->flags |= doubled ? kept_claims & ~NET_MINIMIZED : kept_claims;
  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  binary_to_label(net->labels);
  if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
  for (size_t i = 0; i < others.size(); i++) {
    sigma_add_to(others[i], net->labels);
    sigma_add_label(others[i], net->sigma);
    const LABEL *label = find_label(others[i]);
    if (label != nullptr && label->arity > net->arity) net->arity = label->arity;
  }
  remove_kept_props(net);
  free_match_table(net->lower_match_table);
  free_match_table(net->upper_match_table);
  net->lower_match_table = net->upper_match_table = nullptr;
  forget_label_map(net);
  net->flags &= ~NET_REDUCED_LABELSET;
  return net;
}

ALPH *get_eqv_label_map(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_REDUCED_LABELSET)) {
    report_warning("The labelset has not been reduced.");
    return nullptr;
  }
  if (net->label_class_map != nullptr) return net->label_class_map;
  vantle::LabelMapScope scope(net);
  init_prop_names();
  const OBJECT *value = get_prop_value(net, SIGMA);
  if (value == nullptr || value->type != OBJECT_LIST) {
    report_warning("Cannot find the full label alphabet.");
    return nullptr;
  }
  const SEQUENCE *numbers = kept_class_numbers(net);
  if (numbers == nullptr) {
    report_warning("Cannot find the equivalence class map.");
    return nullptr;
  }
  ALPH *full = prop_val_to_alph(value, ALPH_LABEL_FORM);
  if (full == nullptr) return nullptr;
  KeptClasses kept;
  const bool good = read_classes(full, numbers, &kept);
  free_alph(full);
  if (!good) return nullptr;
  PodArray<uint32_t> representative("MAKE_ALPH");
  find_representatives(kept, &representative);
  uint32_t highest = 0;
  for (uint32_t id : kept.labels) highest = id > highest ? id : highest;
  ALPH *map = make_alph(ALPH_BINARY_FORM, kept.labels.empty() ? 0 : static_cast<int32_t>(highest + 1));
  for (size_t i = 0; i < kept.labels.size() && map->items != nullptr; i++)
    map->items[kept.labels[i]] = representative[kept.numbers[i]];
  net->label_class_map = map;
  return map;
}

EQV_CLASS_TABLE *net_eqv_class_table(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_REDUCED_LABELSET)) return nullptr;
  ALPH *map = get_eqv_label_map(net);
  uint32_t highest = 0;
  bool any = false;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    highest = id > highest ? id : highest;
    any = true;
  }
  EQV_CLASS_TABLE *table = make_table(any ? static_cast<int32_t>(highest + 1) : 0);
  if (map == nullptr) return table;
  // Labels ascending, each into the entry of its representative.
  PodArray<uint32_t> count(static_cast<size_t>(table->count), "MAKE_ALPH");
  count.fill(0);
  // A label outside the full alphabet maps to 0.
  for (int32_t id = 0; id < map->len; id++) {
    const uint32_t to = map->items[id];
    if (to != 0 && to < static_cast<uint32_t>(table->count)) count[to]++;
  }
  for (int32_t id = 0; id < map->len; id++) {
    const uint32_t to = map->items[id];
    if (to == 0 || to >= static_cast<uint32_t>(table->count)) continue;
    if (table->entries[to] == nullptr) {
      table->entries[to] = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(count[to]));
      table->entries[to]->len = 0;
    }
    ALPH *entry = table->entries[to];
    entry->items[entry->len++] = static_cast<uint32_t>(id);
  }
  return table;
}

ALPH *expand_reduced_labels(NETWORK *net, EQV_CLASS_TABLE **slot) {
  if (net == nullptr || !(net->flags & NET_REDUCED_LABELSET) || slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = net_eqv_class_table(net);
  const EQV_CLASS_TABLE *table = *slot;
  ALPH *result = make_alph(ALPH_BINARY_FORM, 0);
  StampedTable<uint8_t> seen("MAKE_ALPH");
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t id = arc_label(arc);
      if (id == EPSILON || !seen.insert(id, 1)) continue;
      const ALPH *entry = table != nullptr && id < static_cast<uint32_t>(table->count) ? table->entries[id] : nullptr;
      if (entry == nullptr) {
        sigma_add_to(id, result);
        continue;
      }
      for (int32_t i = 0; i < entry->len; i++) sigma_add_to(entry->items[i], result);
    }
  }
  return binary_to_label(result);
}

void free_eqv_class_table(EQV_CLASS_TABLE **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  EQV_CLASS_TABLE *table = *slot;
  for (int32_t i = 0; i < table->count; i++) free_alph(table->entries[i]);
  vantle_free(table->entries);
  vantle_free(table);
  *slot = nullptr;
}
