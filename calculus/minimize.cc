#include "calculus/minimize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "calculus/internal/conventions.h"
#include "calculus/determinize.h"
#include "calculus/optimize.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/support.h"
#include "core/internal/work_stack.h"

namespace {

constexpr const char *kTag = "MINIMIZE";

using vantle::PodArray;

// The states of a network numbered in list order; each state's client word
// holds its number while the tables live.
struct Numbering {
  PodArray<STATE *> states{kTag};  // states[i] is the state numbered i
  int32_t count = 0;      // states numbered
  int32_t start = -1;     // number of the start state, -1 without one
};

int keep_marked_state(STATE *state) { return state->client_number != 0; }

void clear_client_words(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
}

// Numbers the states of the list and clears their visit marks (the walks
// that follow clear the marks of the arcs). The table has room for as many
// states as the network's count says; a longer list is an error (false,
// client words left clear).
bool number_states(NETWORK *net, Numbering &numbering) {
  const int32_t capacity = net->num_states > 0 ? net->num_states : 0;
  numbering.states.resize(static_cast<size_t>(capacity));
  int32_t count = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (count == capacity) {
      clear_client_words(net);
      report_error("DBLALLOCATE could ot allocate a DBL_LINK.");
      return false;
    }
    numbering.states[count] = state;
    state->client_number = count;
    set_state_visit_mark(state, 0);
    if (state == net->start) numbering.start = count;
    count++;
  }
  numbering.count = count;
  return true;
}

inline int32_t number_of(const STATE *state) { return static_cast<int32_t>(state->client_number); }


// ---------------------------------------------------------------------------
// Networks without cycles: linear time by signatures.
//
// States are finished children first (a depth-first walk from the start
// state, then from every state not yet reached, in list order). When a
// state is finished every destination of its arcs already has its class,
// and two states are equivalent exactly when they have the same finality
// and the same set of (label, destination class) pairs. A registry (an open
// addressing hash table) finds the class of each such signature; the first
// state finished with a new signature stands for its class, and its arcs
// are redirected to the classes' first states at once. The start state is
// always first in its class: every state finished before it is reachable
// from it, so lies lower in the network, and cannot be equivalent to it.

// The registry of signatures.
class Registry {
 public:
  // A new class for `state` unless one with the same signature exists;
  // returns the number of the class's first state.
  int32_t find_or_add(int32_t state, bool final, const uint64_t *arcs, size_t count) {
    uint64_t h = vantle::hash_mix64(count * 2 + (final ? 1 : 0) + 0x9e3779b97f4a7c15ULL);
    for (size_t i = 0; i < count; i++) h = vantle::hash_mix64(h ^ arcs[i]);
    const uint64_t header = (h & 0xffffffff00000000ULL) | (static_cast<uint64_t>(final) << 31) | count;
    size_t mask = table_size_ - 1;
    size_t slot = static_cast<size_t>(h >> 32) & mask;
    for (int64_t at; (at = table_[slot]) >= 0; slot = (slot + 1) & mask) {
      const uint64_t *signature = pool_.data() + at;
      if (signature[0] == header && memcmp(signature + 1, arcs, count * sizeof(uint64_t)) == 0)
        return static_cast<int32_t>(signature[-1]);
    }
    // Entries: the state, the header, the arcs.
    pool_.reserve(pool_used_ + count + 2);
    pool_[pool_used_] = static_cast<uint64_t>(state);
    pool_[pool_used_ + 1] = header;
    memcpy(pool_.data() + pool_used_ + 2, arcs, count * sizeof(uint64_t));
    table_[slot] = static_cast<int64_t>(pool_used_ + 1);
    pool_used_ += count + 2;
    if (++registered_ * 2 > table_size_) grow();
    return state;
  }

  Registry() {
    table_.resize(table_size_);
    table_.fill(-1);
  }

 private:
  void grow() {
    table_size_ *= 2;
    table_.resize(table_size_);
    table_.fill(-1);
    const size_t mask = table_size_ - 1;
    for (size_t at = 1; at < pool_used_; at += 2 + (pool_[at] & 0x7fffffff)) {
      size_t slot = static_cast<size_t>(pool_[at] >> 32) & mask;
      while (table_[slot] >= 0) slot = (slot + 1) & mask;
      table_[slot] = static_cast<int64_t>(at);
    }
  }

  PodArray<uint64_t> pool_{kTag};       // the registered signatures, one after the other
  size_t pool_used_ = 0;       // words of the pool in use
  size_t table_size_ = 1024;   // slots of the table, a power of two
  PodArray<int64_t> table_{kTag};       // pool position of a header, -1 for a free slot
  size_t registered_ = 0;      // signatures registered
};

// Classes of an acyclic network: cls[i] is the number of the first state
// of state i's class, and the arcs of those first states lead to first
// states. False, with cls incomplete, when the network has a cycle (arcs
// redirected so far lead to equivalent states, so the relation is kept).
bool acyclic_classes(const Numbering &numbering, PodArray<int32_t> &cls) {
  const int32_t n = numbering.count;
  PodArray<uint8_t> color(static_cast<size_t>(n), kTag);  // 0 unseen, 1 on the path, 2 finished
  color.fill(0);
  cls.resize(static_cast<size_t>(n));
  Registry registry;
  PodArray<uint64_t> arcs{kTag};  // the signature being made: dense label, destination class
  arcs.resize(16);
  struct Frame {
    ARC *next;      // next arc of the state to follow
    int32_t state;  // the state
  };
  vantle::WorkStack<Frame, 64> stack(kTag);
  for (int32_t k = -1; k < n; k++) {
    const int32_t root = k < 0 ? numbering.start : k;
    if (root < 0 || color[root] != 0) continue;
    color[root] = 1;
    stack.push({numbering.states[root]->arcs, root});
    while (!stack.empty()) {
      Frame top = stack.pop();
      if (top.next != nullptr) {
        const int32_t next = number_of(top.next->destination);
        top.next = top.next->next;
        stack.push(top);
        if (color[next] == 1) return false;
        if (color[next] == 0) {
          color[next] = 1;
          stack.push({numbering.states[next]->arcs, next});
        }
        continue;
      }
      // Finished: all its destinations have their classes.
      const int32_t s = top.state;
      color[s] = 2;
      STATE *state = numbering.states[s];
      size_t count = 0;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
        if (count == arcs.size()) arcs.resize(count + 1);
        const int32_t target = cls[number_of(arc->destination)];
        redirect_arc(nullptr, state, arc, numbering.states[target]);
        set_arc_mark(arc, 0);
        arcs[count++] = (static_cast<uint64_t>(arc_label(arc)) << 32) | static_cast<uint32_t>(target);
      }
      // Arc lists are short and often in label order already.
      if (count > 24) {
        std::sort(arcs.data(), arcs.data() + count);
      } else {
        for (size_t i = 1; i < count; i++) {
          const uint64_t item = arcs[i];
          size_t j = i;
          for (; j > 0 && arcs[j - 1] > item; j--) arcs[j] = arcs[j - 1];
          arcs[j] = item;
        }
      }
      cls[s] = registry.find_or_add(s, final_state_p(state), arcs.data(), count);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Networks with cycles: partition refinement with the smaller-half rule,
// after Valmari and Lehtinen. Two refinable partitions are kept, one of
// the states (blocks) and one of the arcs (cords: arcs of one label whose
// destinations lie in one block). Marking the sources of a cord's arcs
// splits blocks; marking the arcs into a new block splits cords. Every
// split keeps the larger part under the old number, so each element moves
// O(log n) times: O(m log n) in all. A state without an arc of some label
// differs from one with such an arc because the cord of that label's arcs
// marks only the latter, so the network need not be complete.

// A partition of 0 ... size-1 into sets of consecutive positions of E.
// What is read together sits together: an element's position and set in
// one record, a set's bounds and marked count in another, so that marking
// an element at random costs one miss for the element and one for its
// set rather than one per table.
struct Partition {
  struct Item {
    int32_t location;  // L: position of the element in E
    int32_t set;       // S: set of the element
  };
  struct Range {
    int32_t first;   // F: first position of the set
    int32_t past;    // P: one past its last position
    int32_t marked;  // M: its marked elements (at its front)
  };
  // E and W in one array: a large one is mapped on huge pages (see
  // PodArray), which costs far fewer faults than several smaller ones.
  PodArray<int32_t> positions{kTag};
  int32_t *element = nullptr;  // E: the elements, set by set
  PodArray<Item> item{kTag};   // by element
  PodArray<Range> range{kTag};  // by set
  int32_t *touched = nullptr;  // W: sets with marked elements
  int32_t sets = 0;         // z: sets in use
  int32_t touched_count = 0;

  void init(int32_t size) {
    const size_t n = static_cast<size_t>(size > 0 ? size : 1);
    positions.resize(2 * n);
    element = positions.data();
    touched = positions.data() + n;
    item.resize(n);
    range.resize(n);
    sets = size > 0 ? 1 : 0;
    for (int32_t i = 0; i < size; i++) {
      element[i] = i;
      item[i] = Item{i, 0};
    }
    range[0] = Range{0, size, 0};
  }

  // Starts reading what marking e reads first.
  void prefetch(int32_t e) const { __builtin_prefetch(&item[e]); }

  void mark(int32_t e) {
    const Item it = item[e];
    Range &r = range[it.set];
    const int32_t i = it.location, j = r.first + r.marked;
    if (i < j) return;  // already marked
    const int32_t moved = element[j];
    element[i] = moved;
    item[moved].location = i;
    element[j] = e;
    item[e].location = j;
    if (r.marked++ == 0) touched[touched_count++] = it.set;
  }

  void split() {
    while (touched_count > 0) {
      const int32_t s = touched[--touched_count];
      Range &r = range[s];
      const int32_t j = r.first + r.marked;
      if (j == r.past) {
        r.marked = 0;
        continue;
      }
      const int32_t z = sets++;
      Range &q = range[z];
      if (r.marked <= r.past - j) {
        q.first = r.first;
        q.past = r.first = j;
      } else {
        q.past = r.past;
        q.first = r.past = j;
      }
      for (int32_t i = q.first; i < q.past; i++) item[element[i]].set = z;
      r.marked = q.marked = 0;
    }
  }
};

// Puts the m arcs into one set per label (a counting sort); labels bounds
// the labels.
void group_by_label(Partition &cords, const uint32_t *label, int32_t m, uint32_t labels) {
  cords.init(m);
  if (m == 0) return;
  PodArray<int32_t> start(static_cast<size_t>(labels) + 1, kTag);
  start.fill(0);
  for (int32_t t = 0; t < m; t++) start[label[t] + 1]++;
  for (uint32_t l = 0; l < labels; l++) start[l + 1] += start[l];
  for (int32_t t = 0; t < m; t++) {
    const int32_t at = start[label[t]]++;
    cords.element[at] = t;
    cords.item[t].location = at;
  }
  cords.sets = 0;
  int32_t begin = 0;
  for (int32_t i = 1; i <= m; i++) {
    if (i < m && label[cords.element[i]] == label[cords.element[begin]]) continue;
    const int32_t z = cords.sets++;
    cords.range[z] = Partition::Range{begin, i, 0};
    for (int32_t k = begin; k < i; k++) cords.item[cords.element[k]].set = z;
    begin = i;
  }
}

// Classes of any deterministic network: cls[i] is the block of state i.
void refine_classes(const Numbering &numbering, int32_t label_count, PodArray<int32_t> &cls) {
  const int32_t n = numbering.count;
  int64_t arc_total = 0;
  uint32_t labels = label_count > 0 ? static_cast<uint32_t>(label_count) : 0;
  for (int32_t s = 0; s < n; s++)
    for (const ARC *arc = numbering.states[s]->arcs; arc != nullptr; arc = arc->next) {
      arc_total++;
      if (arc_label(arc) >= labels) labels = arc_label(arc) + 1;
    }
  if (arc_total >= INT32_MAX) not_enough_memory(kTag);
  const int32_t m = static_cast<int32_t>(arc_total);
  // The tables by arc in one array (see Partition::positions): source,
  // destination and label of each arc, and the arcs by destination.
  const size_t arcs = static_cast<size_t>(m > 0 ? m : 1);
  PodArray<uint32_t> by_arc(4 * arcs, kTag);
  int32_t *const tail = reinterpret_cast<int32_t *>(by_arc.data());
  int32_t *const head = tail + arcs;
  uint32_t *const label = by_arc.data() + 2 * arcs;
  int32_t *const into = tail + 3 * arcs;
  {
    int32_t t = 0;
    for (int32_t s = 0; s < n; s++)
      for (ARC *arc = numbering.states[s]->arcs; arc != nullptr; arc = arc->next, t++) {
        set_arc_mark(arc, 0);
        tail[t] = s;
        head[t] = number_of(arc->destination);
        label[t] = arc_label(arc);
      }
  }

  Partition blocks;
  blocks.init(n);
  for (int32_t s = 0; s < n; s++)
    if (final_state_p(numbering.states[s])) blocks.mark(s);
  blocks.split();

  // Cords: the arcs grouped by label.
  Partition cords;
  group_by_label(cords, label, m, labels);

  // The arcs into each state (a counting sort by destination).
  PodArray<int32_t> into_first(static_cast<size_t>(n) + 1, kTag);
  into_first.fill(0);
  for (int32_t t = 0; t < m; t++) into_first[head[t] + 1]++;
  for (int32_t s = 0; s < n; s++) into_first[s + 1] += into_first[s];
  {
    PodArray<int32_t> fill(static_cast<size_t>(n) + 1, kTag);
    memcpy(fill.data(), into_first.data(), (static_cast<size_t>(n) + 1) * sizeof(int32_t));
    for (int32_t t = 0; t < m; t++) into[fill[head[t]]++] = t;
  }

  // The loops read their tables at random: what a step a few ahead will
  // read is fetched while this one runs.
  constexpr int32_t kAhead = 8;
  int32_t b = 1, c = 0;
  while (c < cords.sets) {
    const Partition::Range cord = cords.range[c];
    for (int32_t i = cord.first; i < cord.past; i++) {
      if (i + kAhead < cord.past) __builtin_prefetch(&tail[cords.element[i + kAhead]]);
      if (i + kAhead / 2 < cord.past) blocks.prefetch(tail[cords.element[i + kAhead / 2]]);
      blocks.mark(tail[cords.element[i]]);
    }
    blocks.split();
    c++;
    while (b < blocks.sets) {
      const Partition::Range block = blocks.range[b];
      for (int32_t i = block.first; i < block.past; i++) {
        if (i + kAhead < block.past) __builtin_prefetch(&into_first[blocks.element[i + kAhead]]);
        if (i + kAhead / 2 < block.past) __builtin_prefetch(&into[into_first[blocks.element[i + kAhead / 2]]]);
        if (i + kAhead / 4 < block.past) {
          const int32_t ahead = blocks.element[i + kAhead / 4];
          for (int32_t j = into_first[ahead]; j < into_first[ahead + 1]; j++) cords.prefetch(into[j]);
        }
        const int32_t s = blocks.element[i];
        for (int32_t j = into_first[s]; j < into_first[s + 1]; j++) cords.mark(into[j]);
      }
      cords.split();
      b++;
    }
  }
  cls.resize(static_cast<size_t>(n));
  for (int32_t s = 0; s < n; s++) cls[s] = blocks.item[s].set;
}

// ---------------------------------------------------------------------------
// Networks of few states, however many arcs: rounds of signatures. A round
// gives each state the class of the first state that was in its class and
// has the same (label, destination class) pairs; the first round that
// splits nothing ends. The partition is the one the refinement finds (the
// coarsest that finality and the arcs leave), at a cost of at most n
// rounds over the arcs and no tables per arc. cls[i] is the number of the
// first state of state i's class.
constexpr int32_t kFewStates = 8;

void few_state_classes(const Numbering &numbering, PodArray<int32_t> &cls) {
  const int32_t n = numbering.count;
  // Each state's arcs as (label, destination), in label order (one arc
  // per label: the network is deterministic).
  PodArray<int32_t> first(static_cast<size_t>(n) + 1, kTag);
  PodArray<uint64_t> arcs{kTag};
  for (int32_t s = 0; s < n; s++) {
    first[s] = static_cast<int32_t>(arcs.size());
    for (ARC *arc = numbering.states[s]->arcs; arc != nullptr; arc = arc->next) {
      set_arc_mark(arc, 0);
      arcs.push((static_cast<uint64_t>(arc_label(arc)) << 32) | static_cast<uint32_t>(number_of(arc->destination)));
    }
    std::sort(arcs.begin() + first[s], arcs.end());
  }
  first[n] = static_cast<int32_t>(arcs.size());
  cls.resize(static_cast<size_t>(n));
  int32_t first_final = -1, first_other = -1, classes = 0;
  for (int32_t s = 0; s < n; s++) {
    int32_t &stands = final_state_p(numbering.states[s]) ? first_final : first_other;
    if (stands < 0) {
      stands = s;
      classes++;
    }
    cls[s] = stands;
  }
  PodArray<int32_t> next(static_cast<size_t>(n), kTag), firsts(static_cast<size_t>(n), kTag);
  for (;;) {
    int32_t found = 0;
    for (int32_t s = 0; s < n; s++) {
      int32_t stands = s;
      for (int32_t k = 0; k < found && stands == s; k++) {
        const int32_t t = firsts[k];
        if (cls[t] != cls[s] || first[t + 1] - first[t] != first[s + 1] - first[s]) continue;
        bool same = true;
        for (int32_t i = first[s], j = first[t]; same && i < first[s + 1]; i++, j++)
          same = (arcs[i] >> 32) == (arcs[j] >> 32) &&
                 cls[static_cast<uint32_t>(arcs[i])] == cls[static_cast<uint32_t>(arcs[j])];
        if (same) stands = t;
      }
      if (stands == s) firsts[found++] = s;
      next[s] = stands;
    }
    cls.swap(next);
    if (found == classes) break;
    classes = found;
  }
}

// ---------------------------------------------------------------------------
// The quotient: the first state of each class in list order survives (the
// start state for its own class), arcs go to the survivors and the other
// states are deleted with their arcs. cls holds class numbers below n.
void take_quotient(NETWORK *net, const Numbering &numbering, const PodArray<int32_t> &cls) {
  const int32_t n = numbering.count;
  PodArray<int32_t> survivor(static_cast<size_t>(n), kTag);
  survivor.fill(-1);
  for (int32_t s = 0; s < n; s++)
    if (survivor[cls[s]] < 0) survivor[cls[s]] = s;
  if (numbering.start >= 0) survivor[cls[numbering.start]] = numbering.start;
  int32_t deleted = 0;
  for (int32_t s = 0; s < n; s++) {
    if (survivor[cls[s]] != s) {
      deleted++;
      continue;
    }
    for (ARC *arc = numbering.states[s]->arcs; arc != nullptr; arc = arc->next)
      redirect_arc(nullptr, numbering.states[s], arc, numbering.states[survivor[cls[number_of(arc->destination)]]]);
  }
  for (int32_t s = 0; s < n; s++) {
    STATE *state = numbering.states[s];
    state->client_number = survivor[cls[s]] == s ? 1 : 0;
    state->flags |= STATE_DETERMINISTIC;
  }
  if (deleted > 0) delete_states_failing(net, keep_marked_state);
}

// The acyclic quotient: arcs already lead to the first states of their
// classes; the other states go.
void delete_non_survivors(NETWORK *net, const PodArray<int32_t> &cls) {
  int32_t deleted = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    const int32_t s = number_of(state);
    const bool survives = cls[s] == s;
    state->client_number = survives ? 1 : 0;
    state->flags |= STATE_DETERMINISTIC;
    deleted += survives ? 0 : 1;
  }
  if (deleted > 0) delete_states_failing(net, keep_marked_state);
}

}  // namespace

int minimize_dfa(NETWORK *net, int32_t label_count) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "minimize_dfa");
    return 1;
  }
  if (!(net->flags & NET_DETERMINISTIC)) {
    const int result = determinize(net, label_count);
    if (result != 0) {
      net->flags &= ~NET_MINIMIZED;
      return result;
    }
  }
  Numbering numbering;
  if (!number_states(net, numbering)) {
    net->flags &= ~NET_MINIMIZED;
    return 2;
  }
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  if (numbering.count > 1) {
    // The quotient of a pruned network is pruned. Without pruning, states
    // that reach no final state merge into one, which may close a cycle.
    const NET_FLAGS pruned = net->flags & NET_PRUNED;
    if (!pruned) {
      net->flags &= ~(NET_LOOP_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED);
      net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
    }
    PodArray<int32_t> cls{kTag};
    if (acyclic_classes(numbering, cls) && (numbering.start < 0 || cls[numbering.start] == numbering.start)) {
      delete_non_survivors(net, cls);
    } else {
      if (numbering.count <= kFewStates)
        few_state_classes(numbering, cls);
      else
        refine_classes(numbering, label_count, cls);
      take_quotient(net, numbering, cls);
    }
    if (net->start != nullptr && net->start->arcs == nullptr && net->num_arcs == 0 && net->labels != nullptr)
      net->labels->len = 0;
    net->flags |= pruned;
  }
  clear_client_words(net);
  return 0;
}

NETWORK *min_fsm(NETWORK *net, int copy) {
  if (net == nullptr) {
    report_error("min_fsm: argument is NULL.");
    return null_fsm();
  }
  net = vantle::operand_for(net, copy);
  if (net->flags & NET_MINIMIZED) {
    if (!(net->flags & NET_PRUNED)) prune_fsm(net, 0);
    drop_unused_other(net);
    return net;
  }
  // The labels alphabet lists every arc label, so only a network that has
  // *ALTCHAIN* there needs its arcs looked at.
  if ((net->flags & NET_OPTIMIZED) || ((net->labels == nullptr || sigma_member(net->labels, ALTCHAIN_SYMBOL)) && altchain_arcs_p(net))) {
    report_warning("min_fsm: Can't minimize an optimized network. Unoptimizing and minimizing...");
    unoptimize_fsm(net);
  }
  prune_fsm(net, 0);
  epsilon_remove_fsm(net, 0);
  int result = 0;
  if (net->num_arcs > 1) {
    ALPH *map = densify_arc_labels(net);
    result = minimize_dfa(net, map != nullptr ? map->len : 0);
    renumber_arc_labels(net, map);
    if (map != net->labels) free_alph(map);
  } else {
    net->flags |= NET_DETERMINISTIC;
    for (STATE *state = net->states; state != nullptr; state = state->next) state->flags |= STATE_DETERMINISTIC;
  }
  // A network left without arcs (nothing or only the empty string accepted)
  // keeps no labels.
  if (net->num_arcs == 0 && net->labels != nullptr) net->labels->len = 0;
  net->flags &= ~NET_ARCS_SORTED;
  if (result == 0)
    net->flags |= NET_MINIMIZED;
  else
    net->flags &= ~NET_MINIMIZED;
  drop_unused_other(net);
  return net;
}

int min_fsm_if_possible(NETWORK *net) {
  const char *what = nullptr;
  if (net == nullptr)
    what = "A NULL pointer";
  else if (net->start == nullptr)
    what = "A network without a start state";
  else if (net->flags & NET_HAS_ARC_VECTORS)
    what = "A vectorized network";
  else if (net->flags & NET_COMPACTED)
    what = "A compacted network";
  else if (net->flags & NET_OPTIMIZED)
    what = "An arc-optimized network";
  else if (net->flags & NET_SHARED_ARC_LISTS)
    what = "A network with shared arcs";
  if (what != nullptr) {
    report_error("%s cannot be minimized.", what);
    return 1;
  }
  min_fsm(net, 0);
  return (net->flags & NET_MINIMIZED) ? 0 : 1;
}

void drop_unused_other(NETWORK *net) {
  if (net == nullptr || net->sigma == nullptr || !sigma_member(net->sigma, OTHER)) return;
  if (net->labels != nullptr) {
    ALPH_ITERATOR iterator;
    start_alph_iterator(&iterator, net->labels);
    for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;)
      if (id == OTHER || upper_id(id) == OTHER || lower_id(id) == OTHER) return;
  }
  ALPH *replacement;
  if (net->labels == nullptr)
    replacement = make_alph(ALPH_BINARY_FORM, 0);
  else if (PAIR_SIGMA == 1)
    replacement = label_to_binary(copy_alphabet(net->labels));
  else
    replacement = side_sigma(net, BOTH_SIDES);
  free_alph(net->sigma);
  net->sigma = replacement;
}
