// The subset construction, in place, on dense labels.
//
// Every state is numbered once (its client word holds the number while the
// construction runs): input states 0 ... n-1 in list order, states made for
// sets n, n+1, ... in creation order. A set is a sorted run of input-state
// numbers in one member pool; one open-addressing table, keyed by the member
// sequence, finds the state of a set. Label-indexed arrays (the single
// destination and the pending set of each label) are reset only at the
// labels the current step set, which are exactly the labels of the arcs it
// built. States wait on an explicit stack and are taken in depth-first
// preorder along the arcs, so the construction, and with it the state
// order of the result, is the same on every run.
#include "calculus/determinize.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "calculus/internal/conventions.h"
#include "calculus/optimize.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/support.h"
#include "core/network.h"

namespace {

constexpr const char *kTag = "DETERMINIZE";

using vantle::PodArray;

bool standard_state(const STATE *state) { return (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) == 0; }

uint32_t state_number(const STATE *state) { return static_cast<uint32_t>(state->client_number); }

// ---------------------------------------------------------------------
// The construction

// One set of two or more input states.
struct SetRecord {
  uint32_t start;  // position of the first member in the member pool
  uint32_t size;   // number of members
  STATE *state;    // the state made for the set
};

// A slot of the set table: the hash is kept beside the index so that a
// probe reads no set record unless the hashes agree.
struct TableSlot {
  uint32_t hash;   // hash of the set's members
  uint32_t index;  // 1 + index of the set record; 0 for an empty slot
};

// Members gathered for one label of the current step (unsorted, repeats).
struct PendingSet {
  uint32_t *members;  // vantle_realloc'd under the construction's tag
  uint32_t size;      // members gathered
  uint32_t capacity;  // room in members
};

uint32_t hash_members(const uint32_t *members, uint32_t size) {
  uint32_t h = 0x811c9dc5u ^ size;
  for (uint32_t i = 0; i < size; i++) {
    h ^= members[i];
    h *= 0x01000193u;
    h ^= h >> 15;
  }
  return h;
}

class Determinizer {
 public:
  Determinizer(NETWORK *net, int32_t label_count)
      : net_(net),
        label_count_(static_cast<uint32_t>(label_count)),
        inputs_(kTag),
        pending_sets_(kTag),
        pool_(kTag),
        sets_(kTag),
        stack_(kTag) {}

  ~Determinizer() {
    vantle_free(single_);
    vantle_free(pending_);
    for (size_t i = 0; i < pending_sets_.size(); i++) vantle_free(pending_sets_[i].members);
    vantle_free(table_);
  }
  Determinizer(const Determinizer &) = delete;
  Determinizer &operator=(const Determinizer &) = delete;

  void run() {
    number_states();
    const size_t labels = label_count_ > 0 ? label_count_ : 1;
    single_ = static_cast<STATE **>(vantle_calloc(labels, sizeof(STATE *), kTag));
    pending_ = static_cast<uint32_t *>(vantle_calloc(labels, sizeof(uint32_t), kTag));
    stack_.push(net_->start);
    while (!stack_.empty()) process(stack_.pop());
    sweep();
  }

 private:
  // Input states get the numbers 0 ... n-1 in list order and visit mark 1.
  void number_states() {
    for (STATE *state = net_->states; state != nullptr; state = state->next) {
      state->client_number = static_cast<intptr_t>(inputs_.size());
      set_state_visit_mark(state, 1);
      inputs_.push(state);
    }
    input_count_ = static_cast<uint32_t>(inputs_.size());
  }

  // Visit marks: 1 an input state not yet processed, 2 a set state not yet
  // processed, 0 processed.
  void process(STATE *state) {
    const int mark = state_visit_mark(state);
    if (mark == 0) return;
    set_state_visit_mark(state, 0);
    head_ = tail_ = nullptr;
    if (mark == 2) {
      const SetRecord &set = sets_[state_number(state) - input_count_];
      const uint32_t start = set.start, size = set.size;
      bool final = false;
      for (uint32_t i = 0; i < size; i++) {
        STATE *member = inputs_[pool_[start + i]];
        final |= final_state_p(member) != 0;
        collect(member, false);
      }
      if (final) state->flags |= STATE_FINAL;
    } else {
      ARC *arcs = standard_state(state) ? state->arcs : nullptr;
      if (arcs == nullptr || arcs->next == nullptr) {
        state->flags |= STATE_DETERMINISTIC;
        if (arcs != nullptr) push_unprocessed(arcs->destination);
        return;
      }
      collect(state, true);
    }
    if (tail_ != nullptr) tail_->next = nullptr;
    // Give each arc its destination: the state of the label's set, or the
    // single destination it already has. Clear the slots used.
    for (ARC *arc = head_; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (pending_[label] != 0) {
        redirect_arc(nullptr, nullptr, arc, state_of_set(pending_sets_[pending_[label] - 1]));
        pending_[label] = 0;
      }
      single_[label] = nullptr;
    }
    pending_used_ = 0;
    state->arcs = head_;
    state->flags |= STATE_DETERMINISTIC;
    // Push the destinations in reverse, so that they are taken in arc order.
    const size_t base = stack_.size();
    for (ARC *arc = head_; arc != nullptr; arc = arc->next) push_unprocessed(arc->destination);
    std::reverse(stack_.data() + base, stack_.data() + stack_.size());
  }

  void push_unprocessed(STATE *state) {
    if (state_visit_mark(state) != 0) stack_.push(state);
  }

  // Collects the arcs of one state into the result list: own mode keeps the
  // first arc of each label and frees the others; copy mode copies the
  // first arc of each label. Further destinations of a label gather in its
  // pending set.
  void collect(STATE *from, bool own) {
    ARC *arc = standard_state(from) ? from->arcs : nullptr;
    while (arc != nullptr) {
      ARC *next = arc->next;
      const uint32_t label = arc_label(arc);
      if (label >= label_count_)
        prog_error("determinize", "Arc label %u is not below the label count %u.", label, label_count_);
      STATE *destination = arc->destination;
      uint32_t pending = pending_[label];
      if (pending == 0) {
        STATE *single = single_[label];
        if (single == nullptr) {
          single_[label] = destination;
          append(own ? arc : copy_of(arc));
          arc = next;
          continue;
        }
        if (single != destination) {
          pending = start_pending_set();
          pending_[label] = pending;
          add_members(pending_sets_[pending - 1], single);
          single_[label] = nullptr;
        }
      }
      if (pending != 0) add_members(pending_sets_[pending - 1], destination);
      if (own) {
        free_arc(arc);
        net_->num_arcs -= 1;
      }
      arc = next;
    }
  }

  ARC *copy_of(ARC *arc) {
    if (big_arc_p(arc)) return copy_arc(arc, net_);
    return make_arc(arc_label(arc), arc->destination, net_);
  }

  void append(ARC *arc) {
    if (tail_ == nullptr)
      head_ = arc;
    else
      tail_->next = arc;
    tail_ = arc;
  }

  uint32_t start_pending_set() {
    if (pending_used_ == pending_sets_.size()) pending_sets_.push(PendingSet{nullptr, 0, 0});
    pending_sets_[pending_used_].size = 0;
    return ++pending_used_;
  }

  void add_members(PendingSet &set, const STATE *state) {
    const uint32_t number = state_number(state);
    if (number < input_count_) {
      reserve(set, set.size + 1);
      set.members[set.size++] = number;
      return;
    }
    const SetRecord &record = sets_[number - input_count_];
    reserve(set, set.size + record.size);
    memcpy(set.members + set.size, pool_.data() + record.start, record.size * sizeof(uint32_t));
    set.size += record.size;
  }

  static void reserve(PendingSet &set, uint32_t need) {
    if (need <= set.capacity) return;
    uint32_t capacity = set.capacity < 8 ? 8 : set.capacity;
    while (capacity < need) capacity *= 2;
    set.members = static_cast<uint32_t *>(vantle_realloc(set.members, capacity * sizeof(uint32_t), kTag));
    set.capacity = capacity;
  }

  // The state of the set of the gathered members: found, or made at the
  // front of the state list.
  STATE *state_of_set(PendingSet &set) {
    std::sort(set.members, set.members + set.size);
    const uint32_t size = static_cast<uint32_t>(std::unique(set.members, set.members + set.size) - set.members);
    const uint32_t hash = hash_members(set.members, size);
    if (table_ != nullptr) {
      for (uint32_t slot = hash & table_mask_; table_[slot].index != 0; slot = (slot + 1) & table_mask_) {
        if (table_[slot].hash != hash) continue;
        const SetRecord &record = sets_[table_[slot].index - 1];
        if (record.size == size && memcmp(pool_.data() + record.start, set.members, size * sizeof(uint32_t)) == 0)
          return record.state;
      }
    }
    const uint32_t start = static_cast<uint32_t>(pool_.size());
    pool_.resize(start + size);
    memcpy(pool_.data() + start, set.members, size * sizeof(uint32_t));
    STATE *state = make_state(nullptr, net_);
    state->flags = STATE_MADE | STATE_IN_USE;
    set_state_visit_mark(state, 2);
    state->client_number = static_cast<intptr_t>(input_count_) + static_cast<intptr_t>(sets_.size());
    sets_.push(SetRecord{start, size, state});
    insert(hash, static_cast<uint32_t>(sets_.size()));
    return state;
  }

  // Enters set number index (1-based) in the table, growing it past half load.
  void insert(uint32_t hash, uint32_t index) {
    if (table_ == nullptr || 2 * static_cast<size_t>(sets_.size()) > static_cast<size_t>(table_mask_) + 1)
      grow_table();
    place(hash, index);
  }

  void place(uint32_t hash, uint32_t index) {
    uint32_t slot = hash & table_mask_;
    while (table_[slot].index != 0) slot = (slot + 1) & table_mask_;
    table_[slot] = TableSlot{hash, index};
  }

  void grow_table() {
    const size_t old_capacity = table_ == nullptr ? 0 : static_cast<size_t>(table_mask_) + 1;
    const size_t capacity = old_capacity == 0 ? 64 : 2 * old_capacity;
    TableSlot *old = table_;
    table_ = static_cast<TableSlot *>(vantle_calloc(capacity, sizeof(TableSlot), kTag));
    table_mask_ = static_cast<uint32_t>(capacity - 1);
    for (size_t i = 0; i < old_capacity; i++)
      if (old[i].index != 0) place(old[i].hash, old[i].index);
    vantle_free(old);
  }

  // Clears the marks and client words, and deletes the input states that
  // were never reached as themselves.
  void sweep() {
    bool unreached = false;
    for (STATE *state = net_->states; state != nullptr; state = state->next) {
      if (state_visit_mark(state) != 0) {
        unreached = true;
        continue;
      }
      state->client = nullptr;
    }
    if (unreached) delete_states_failing(net_, [](STATE *state) { return state_visit_mark(state) == 0 ? 1 : 0; });
  }

  NETWORK *net_;
  uint32_t label_count_;
  uint32_t input_count_ = 0;
  PodArray<STATE *> inputs_;             // input state by number
  STATE **single_ = nullptr;             // by label: the one destination seen so far
  uint32_t *pending_ = nullptr;          // by label: 1 + index of its pending set, or 0
  PodArray<PendingSet> pending_sets_;    // reused from step to step
  uint32_t pending_used_ = 0;            // pending sets in use in this step
  PodArray<uint32_t> pool_;              // members of all sets
  PodArray<SetRecord> sets_;             // set state number - n -> its set
  TableSlot *table_ = nullptr;           // open addressing over the sets
  uint32_t table_mask_ = 0;              // slots - 1 (a power of two)
  PodArray<STATE *> stack_;              // states to determinize
  ARC *head_ = nullptr;                  // the arc list being built
  ARC *tail_ = nullptr;                  // its last arc
};

// ---------------------------------------------------------------------
// Dense labels

// Appends id to a label-form map; false when it could not grow (reported).
bool append_to_map(ALPH *map, uint32_t id) {
  const int32_t len = map->len;
  adjust_alph_size(map, len + 1);
  if (map->len != len + 1) return false;
  map->items[len] = id;
  return true;
}

// The map is the labels alphabet until a temporary label is needed; then
// it becomes a copy, so that the labels alphabet keeps listing each label
// once.
ALPH *own_map(NETWORK *net, ALPH *map) { return map == net->labels ? copy_alphabet(map) : map; }

// A new temporary label standing for real id; NO_LABEL when the map cannot
// grow.
uint32_t new_temporary_label(NETWORK *net, ALPH **map, uint32_t id) {
  *map = own_map(net, *map);
  const uint32_t label = static_cast<uint32_t>((*map)->len);
  return append_to_map(*map, id) ? label : NO_LABEL;
}

// Open-addressing table (dense label, user word) -> temporary label.
class UserWordLabels {
 public:
  ~UserWordLabels() { vantle_free(slots_); }

  // The slot of the pair: its label is NO_LABEL when it is new.
  struct Slot {
    uint32_t label;  // the temporary label, NO_LABEL when empty
    uint32_t dense;  // the arc's dense label
    void *user;      // the arc's user word
  };

  Slot *find(uint32_t dense, void *user) {
    if (2 * (count_ + 1) > capacity_) grow();
    size_t i = hash(dense, user) & (capacity_ - 1);
    while (slots_[i].label != NO_LABEL && !(slots_[i].dense == dense && slots_[i].user == user))
      i = (i + 1) & (capacity_ - 1);
    return &slots_[i];
  }
  void filled() { count_++; }

 private:
  static size_t hash(uint32_t dense, void *user) {
    uint64_t h = reinterpret_cast<uintptr_t>(user) * 0x9E3779B97F4A7C15ull ^ dense * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  void grow() {
    const size_t capacity = capacity_ == 0 ? 64 : 2 * capacity_;
    Slot *old = slots_;
    const size_t old_capacity = capacity_;
    slots_ = static_cast<Slot *>(vantle_malloc(capacity * sizeof(Slot), "MAKE_ALPH"));
    for (size_t i = 0; i < capacity; i++) slots_[i] = Slot{NO_LABEL, 0, nullptr};
    capacity_ = capacity;
    for (size_t i = 0; i < old_capacity; i++) {
      if (old[i].label == NO_LABEL) continue;
      size_t j = hash(old[i].dense, old[i].user) & (capacity_ - 1);
      while (slots_[j].label != NO_LABEL) j = (j + 1) & (capacity_ - 1);
      slots_[j] = old[i];
    }
    vantle_free(old);
  }

  Slot *slots_ = nullptr;
  size_t capacity_ = 0;
  size_t count_ = 0;
};

// Arcs of one dense label with different user words get distinct labels.
void separate_user_words(NETWORK *net, ALPH **map) {
  const size_t base = static_cast<size_t>((*map)->len);
  void **first_user = static_cast<void **>(vantle_calloc(base, sizeof(void *), "MAKE_ALPH"));
  uint8_t *seen = static_cast<uint8_t *>(vantle_calloc(base, 1, "MAKE_ALPH"));
  UserWordLabels temporaries;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t dense = arc_label(arc);
      void *user = big_arc_p(arc) ? arc_user_pointer(arc) : nullptr;
      if (!seen[dense]) {
        seen[dense] = 1;
        first_user[dense] = user;
        continue;
      }
      if (user == first_user[dense]) continue;
      UserWordLabels::Slot *slot = temporaries.find(dense, user);
      if (slot->label == NO_LABEL) {
        const uint32_t label = new_temporary_label(net, map, (*map)->items[dense]);
        if (label == NO_LABEL) continue;
        *slot = UserWordLabels::Slot{label, dense, user};
        temporaries.filled();
      }
      relabel_arc(nullptr, nullptr, arc, slot->label);
    }
  }
  vantle_free(first_user);
  vantle_free(seen);
}

// The second, third ... *AND_CHECK* arc of a state get the temporary labels
// of slots 0, 1 ..., shared by all states.
void separate_and_checks(NETWORK *net, ALPH **map, uint32_t and_check) {
  PodArray<uint32_t> slots("MAKE_LAB_VECTOR");
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) continue;
    bool first = true;
    size_t k = 0;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) != and_check) continue;
      if (first) {
        first = false;
        continue;
      }
      if (k == slots.size()) {
        const uint32_t label = new_temporary_label(net, map, AND_CHECK_SYMBOL);
        if (label == NO_LABEL) break;
        slots.push(label);
      }
      relabel_arc(nullptr, nullptr, arc, slots[k++]);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------
// Public functions

ALPH *densify_arc_labels(NETWORK *net) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in densify_arc_labels.");
    return nullptr;
  }
  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  ALPH *labels = binary_to_label(net->labels);
  ALPH *inverse = alph_inverse_map(labels);
  // Dense labels are positions in the labels alphabet. An arc label that
  // the alphabet lacks is added to it (the alphabet should list every arc
  // label); EPSILON, which it never lists, gets a temporary label below.
  bool epsilon_arcs = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard_state(state)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (label == NO_LABEL) prog_error("densify_arc_labels", "An arc has no label.");
      if (label == EPSILON) {
        epsilon_arcs = true;
        relabel_arc(nullptr, nullptr, arc, NO_LABEL);
        continue;
      }
      if (label >= static_cast<uint32_t>(inverse->len) || inverse->items[label] == NO_LABEL) {
        const int32_t position = labels->len;
        if (!append_to_map(labels, label)) continue;
        const int32_t old_len = inverse->len;
        if (label >= static_cast<uint32_t>(old_len)) {
          adjust_alph_size(inverse, static_cast<int32_t>(label) + 1);
          for (int32_t i = old_len; i < inverse->len; i++) inverse->items[i] = NO_LABEL;
        }
        inverse->items[label] = static_cast<uint32_t>(position);
      }
      relabel_arc(nullptr, nullptr, arc, inverse->items[label]);
    }
  }
  ALPH *map = labels;
  if (epsilon_arcs) {
    const uint32_t dense = new_temporary_label(net, &map, EPSILON);
    for (STATE *state = net->states; state != nullptr; state = state->next) {
      if (!standard_state(state)) continue;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == NO_LABEL) relabel_arc(nullptr, nullptr, arc, dense == NO_LABEL ? EPSILON : dense);
    }
  }
  if (net->flags & NET_HAS_ARC_USER_POINTER) separate_user_words(net, &map);
  if (AND_CHECK_SYMBOL < static_cast<uint32_t>(inverse->len) && inverse->items[AND_CHECK_SYMBOL] != NO_LABEL)
    separate_and_checks(net, &map, inverse->items[AND_CHECK_SYMBOL]);
  free_alph(inverse);
  return map;
}

int determinize(NETWORK *net, int32_t label_count) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in determinize.");
    return 1;
  }
  if (net->flags & NET_OPTIMIZED) {
    net->flags &= ~NET_DETERMINISTIC;
    return 1;
  }
  if (check_net_modifiable(net) != 0) return 1;
  if (net->start == nullptr) return 0;
  net->flags &= ~(NET_SORTED_STATES | NET_PATH_INDEXED);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  // Every set state holds states that reach a final state, and the sets
  // not reached are deleted: a pruned network stays pruned.
  const NET_FLAGS pruned = net->flags & NET_PRUNED;
  {
    Determinizer determinizer(net, label_count < 0 ? 0 : label_count);
    determinizer.run();
  }
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  net->flags |= NET_DETERMINISTIC | pruned;
  return 0;
}

NETWORK *determinize_fsm(NETWORK *net, int copy) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in determinize_fsm.");
    return nullptr;
  }
  if (copy != 2) net = vantle::operand_for(net, copy);
  if ((net->flags & NET_DETERMINISTIC) && (net->flags & NET_EPSILON_FREE))
    return copy == 2 ? copy_fsm(net) : net;
  if ((net->flags & NET_OPTIMIZED) || altchain_arcs_p(net)) {
    report_warning("determinize_fsm: Can't determinize an optimized network. Un-optimizing and determinizing.");
    unoptimize_fsm(net);
  }
  if (copy == 2) net = copy_fsm(net);
  if (check_net_modifiable(net) != 0) return net;
  epsilon_remove_fsm(net, 0);
  if (net->num_arcs < 2) {
    net->flags |= NET_DETERMINISTIC;
    if (net->start != nullptr) net->start->flags |= STATE_DETERMINISTIC;
  } else {
    ALPH *map = densify_arc_labels(net);
    determinize(net, map->len);
    renumber_arc_labels(net, map);
    if (map != net->labels) free_alph(map);
  }
  net->flags &= ~NET_ARCS_SORTED;
  return net;
}
