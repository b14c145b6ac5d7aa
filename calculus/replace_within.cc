// The strings of a domain that a pattern does not accept, in one product:
// the deterministic domain walked together with the subset construction of
// the pattern, made only where the domain leads it. A product state is a
// domain state and the set of pattern states reached on the way; it is
// final when the domain state is and no pattern state of the set is, and
// it is not made at all when one of the set accepts every string the
// domain can still read (the ?* a search pattern ends in). Meeting the
// domain with the pattern, determinizing and minimizing that, and
// subtracting it from the domain walks the same product three times, and
// determinizes the part past a match that the difference throws away.
// The meet of several deterministic acceptors is walked the same way, a
// product state a tuple of their states.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "calculus/intersect.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/replace_internal.h"
#include "calculus/sigma_other.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/flags.h"
#include "core/internal/label_map_scope.h"
#include "core/label_map.h"
#include "core/support.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

constexpr const char *kTag = "complement_within";

constexpr NET_FLAGS kOddForms = NET_OPTIMIZED | NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED |
                                NET_VIRTUAL | NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;

// The count a network holds of states or arcs, as a size.
size_t count_of(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

bool plain_acceptor(NETWORK *net) {
  return net->arity == 1 && net->start != nullptr && !(net->flags & kOddForms) && !altchain_arcs_p(net);
}

// No EPSILON arc and no two arcs with one label at a state.
bool deterministic_arcs(const NETWORK *net) {
  StampedTable<unsigned char> seen(kTag);
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    seen.clear();
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON || !seen.insert(arc_label(arc), 1)) return false;
  }
  return true;
}

// The pattern's arcs by state number (EPSILON-free), each state's in the
// order of their labels, and which states accept every string of the
// domain's labels: final, with a loop for each label.
struct Pattern {
  struct Arc {
    uint32_t label, target;
    bool operator<(const Arc &other) const {
      return label != other.label ? label < other.label : target < other.target;
    }
  };
  PodArray<uint32_t> first{kTag};  // state i's arcs are [first[i], first[i + 1])
  PodArray<Arc> arcs{kTag};
  PodArray<unsigned char> final{kTag};
  PodArray<unsigned char> universal{kTag};
  uint32_t start = 0;
};

void read_pattern(NETWORK *net, const PodArray<uint32_t> &domain_labels, Pattern *p) {
  PodArray<STATE *> states(kTag);
  const uint32_t count = vantle::number_states(net, &states);
  p->start = vantle::state_number(net->start);
  p->final.resize_zeroed(count);
  p->universal.resize_zeroed(count);
  p->first.reserve(static_cast<size_t>(count) + 1);
  p->arcs.reserve(count_of(net->num_arcs));
  StampedTable<unsigned char> loops(kTag);
  for (uint32_t i = 0; i < count; i++) {
    p->first.push(static_cast<uint32_t>(p->arcs.size()));
    p->final[i] = final_state_p(states[i]) ? 1 : 0;
    loops.clear();
    for (const ARC *arc = states[i]->arcs; arc != nullptr; arc = arc->next) {
      p->arcs.push(Pattern::Arc{arc_label(arc), vantle::state_number(arc->destination)});
      if (arc->destination == states[i]) loops.set(arc_label(arc), 1);
    }
    std::sort(p->arcs.begin() + p->first[i], p->arcs.end());
    bool all = p->final[i] != 0;
    for (size_t k = 0; all && k < domain_labels.size(); k++) all = loops.contains(domain_labels[k]);
    p->universal[i] = all ? 1 : 0;
  }
  p->first.push(static_cast<uint32_t>(p->arcs.size()));
}

// The sorted set of pattern states reached from the set on the label;
// false when one of them accepts whatever follows.
bool reach(const Pattern &p, const PodArray<uint32_t> &set, uint32_t label, PodArray<uint32_t> *out) {
  out->clear();
  for (uint32_t s : set) {
    const Pattern::Arc *end = p.arcs.data() + p.first[s + 1];
    const Pattern::Arc *arc = std::lower_bound(p.arcs.data() + p.first[s], end, Pattern::Arc{label, 0});
    for (; arc != end && arc->label == label; arc++) {
      if (p.universal[arc->target]) return false;
      out->push(arc->target);
    }
  }
  std::sort(out->begin(), out->end());
  out->resize(static_cast<size_t>(std::unique(out->begin(), out->end()) - out->begin()));
  return true;
}

// The product states: each a domain state and a sorted set of pattern
// states (a range of the pool), numbered in the order they are made and
// found again by a table of open addressing whose slots hold a part of
// their hash besides their number.
class Product {
 public:
  Product() {
    entries_.grow_mapped();
    pool_.grow_mapped();
  }
  // The number of the pair, made (and put on the agenda, if queued) when
  // new.
  uint32_t number_of(STATE *domain, const uint32_t *set, uint32_t size, bool queued = true) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const uint64_t hash = hash_of(domain, set, size);
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.index < 0) {
        slots_[at] = Slot{static_cast<int32_t>(entries_.size()), tag};
        break;
      }
      if (slot.tag != tag) continue;
      const Entry &entry = entries_[static_cast<size_t>(slot.index)];
      if (entry.domain == domain && entry.size == size && std::equal(set, set + size, pool_.data() + entry.offset))
        return static_cast<uint32_t>(slot.index);
    }
    entries_.push(Entry{domain, static_cast<uint32_t>(pool_.size()), size});
    for (uint32_t i = 0; i < size; i++) pool_.push(set[i]);
    if (queued) agenda_.push(static_cast<uint32_t>(entries_.size() - 1));
    return static_cast<uint32_t>(entries_.size() - 1);
  }
  // Room for about `states` entries of `size` members each, made in place
  // of growing to them from a few.
  void reserve(size_t states, size_t size) {
    entries_.reserve(states);
    pool_.reserve(states * size);
    size_t capacity = 64;
    while (capacity < 2 * states) capacity *= 2;
    if (capacity > slots_.size()) {
      slots_.resize(capacity);
      slots_.fill(Slot{-1, 0});
    }
  }
  bool pending() const { return !agenda_.empty(); }
  uint32_t next() { return agenda_.pop(); }
  uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
  STATE *domain(uint32_t index) const { return entries_[index].domain; }
  // The first member of the entry's set (its only one, for a set number).
  uint32_t first(uint32_t index) const { return pool_[entries_[index].offset]; }
  // The set of the entry, copied out (the pool moves as it grows).
  void set(uint32_t index, PodArray<uint32_t> *out) const {
    const Entry &entry = entries_[index];
    out->clear();
    for (uint32_t i = 0; i < entry.size; i++) out->push(pool_[entry.offset + i]);
  }

 private:
  struct Entry {
    STATE *domain;
    uint32_t offset, size;
  };
  struct Slot {
    int32_t index;
    uint32_t tag;
  };
  static uint64_t hash_of(const STATE *domain, const uint32_t *set, uint32_t size) {
    uint64_t h = vantle::hash_mix64(reinterpret_cast<uintptr_t>(domain));
    for (uint32_t i = 0; i < size; i++) h = vantle::hash_mix64(h ^ set[i]);
    return h;
  }
  void grow() {
    const size_t capacity = slots_.size() < 64 ? 64 : slots_.size() * 2;
    slots_.resize(capacity);
    slots_.fill(Slot{-1, 0});
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < entries_.size(); i++) {
      const Entry &entry = entries_[i];
      const uint64_t hash = hash_of(entry.domain, pool_.data() + entry.offset, entry.size);
      size_t at = hash & mask;
      while (slots_[at].index >= 0) at = (at + 1) & mask;
      slots_[at] = Slot{static_cast<int32_t>(i), static_cast<uint32_t>(hash >> 32)};
    }
  }

  PodArray<Entry> entries_{kTag};
  PodArray<uint32_t> pool_{kTag};
  PodArray<Slot> slots_{kTag};
  PodArray<uint32_t> agenda_{kTag};
};

// The pattern's subset construction as far as the walk goes: each set of
// pattern states numbered once (a Product entry without a domain state),
// whether it holds a final or a universal state, and its step on each
// label, made once and remembered (many domain states meet one set).
class Subsets {
 public:
  static constexpr uint32_t kEverything = UINT32_MAX;
  explicit Subsets(const Pattern &p) : p_(p) {}
  uint32_t number_of(const PodArray<uint32_t> &set) {
    const uint32_t count = sets_.count();
    const uint32_t number = sets_.number_of(nullptr, set.data(), static_cast<uint32_t>(set.size()), false);
    if (number == count) {
      bool matched = false, everything = false;
      for (uint32_t s : set) {
        matched = matched || p_.final[s] != 0;
        everything = everything || p_.universal[s] != 0;
      }
      matched_.push(matched ? 1 : 0);
      everything_.push(everything ? 1 : 0);
    }
    return number;
  }
  bool matched(uint32_t number) const { return matched_[number] != 0; }
  bool everything(uint32_t number) const { return everything_[number] != 0; }
  // The set reached from set number on the label, or kEverything when one
  // of its states accepts whatever follows.
  uint32_t step(uint32_t number, uint32_t label) {
    const uint64_t key = (static_cast<uint64_t>(number + 1) << 32) | label;
    if (const uint32_t *known = steps_.find(key)) return *known;
    sets_.set(number, &set_);
    const uint32_t to = reach(p_, set_, label, &reached_) ? number_of(reached_) : kEverything;
    steps_.insert(key, to);
    return to;
  }

 private:
  const Pattern &p_;
  Product sets_;
  PodArray<unsigned char> matched_{kTag}, everything_{kTag};
  vantle::OpenMap<uint64_t, uint32_t> steps_{kTag};
  PodArray<uint32_t> set_{kTag}, reached_{kTag};
};

// The product as walked: which states are final, and the arcs in the
// order they were made.
struct Graph {
  struct Arc {
    uint32_t from, label, to;
  };
  PodArray<unsigned char> final{kTag};
  PodArray<Arc> arcs{kTag};
  Graph() { arcs.grow_mapped(); }
  void reserve(size_t states, size_t arc_count) {
    final.reserve(states);
    arcs.reserve(arc_count);
  }
};


// The network of the product's states that lead to a final one (the
// others are never made), with the sigma of the alphabet. States are made
// in the order of their numbers, each at the front of the list, and each
// state's arcs in the order walked, each at the front of its list.
NETWORK *live_network(const Graph &graph, uint32_t count, const ALPH *alphabet) {
  // The arcs into each state, by a counting sort on their destinations.
  PodArray<uint32_t> first(static_cast<size_t>(count) + 1, kTag), into(graph.arcs.size(), kTag);
  first.fill(0);
  for (const Graph::Arc &arc : graph.arcs) first[arc.to + 1]++;
  for (uint32_t i = 0; i < count; i++) first[i + 1] += first[i];
  {
    PodArray<uint32_t> at(static_cast<size_t>(count), kTag);
    for (uint32_t i = 0; i < count; i++) at[i] = first[i];
    for (size_t k = 0; k < graph.arcs.size(); k++) into[at[graph.arcs[k].to]++] = static_cast<uint32_t>(k);
  }
  PodArray<unsigned char> live(static_cast<size_t>(count), kTag);
  PodArray<uint32_t> stack(kTag);
  for (uint32_t i = 0; i < count; i++) {
    live[i] = graph.final[i];
    if (live[i]) stack.push(i);
  }
  while (!stack.empty()) {
    const uint32_t state = stack.pop();
    for (uint32_t k = first[state]; k < first[state + 1]; k++) {
      const uint32_t from = graph.arcs[into[k]].from;
      if (!live[from]) {
        live[from] = 1;
        stack.push(from);
      }
    }
  }
  NETWORK *result = make_network();
  PodArray<STATE *> states(static_cast<size_t>(count), kTag);
  for (uint32_t i = 0; i < count; i++) {
    states[i] = nullptr;
    if (!live[i] && i != 0) continue;
    states[i] = make_state(nullptr, result);
    states[i]->flags |= STATE_DETERMINISTIC | (graph.final[i] ? STATE_FINAL : 0);
  }
  result->start = states[0];
  for (const Graph::Arc &arc : graph.arcs)
    if (live[arc.from] && live[arc.to]) push_arc(make_arc(arc.label, states[arc.to], result), states[arc.from]);
  result->sigma = copy_alphabet(alphabet);
  result->flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA) | NET_EPSILON_FREE | NET_DETERMINISTIC;
  // Each state made is reached from the start through states that lead
  // to a final one: pruned, unless nothing is accepted at all.
  if (live[0]) result->flags |= NET_PRUNED;
  return result;
}

// What the walk made, and whether the pattern was found to hold a string
// of the domain (unsure: a set that accepts everything was not made, at a
// domain state that may lead to no final one).
struct Walk {
  NETWORK *result = nullptr;
  bool found = false, unsure = false;
  bool over = false;  // the product grew past the walk's limit: nothing made
};

// The product walk; the domain deterministic and EPSILON-free, the pattern
// EPSILON-free, the two agreeing on OTHER. The result has the sigma of the
// alphabet. A walk that makes more than limit product states stops there.
// With lower, the domain is a transducer whose lower side the pattern
// reads (an arc that writes nothing leaves the pattern where it is), and
// the result has its paths, labels and all: a walk of a product that
// neither determinism nor the absence of EPSILON arcs is asked of, as
// each path is kept or cut by its own lower string.
Walk subtract_walk(NETWORK *domain, const Pattern &p, const ALPH *alphabet, size_t limit, bool lower = false) {
  Walk walk;
  Product product;
  Subsets subsets(p);
  Graph graph;
  // The product is most often about the size of the domain.
  product.reserve(count_of(domain->num_states), 1);
  graph.reserve(count_of(domain->num_states), count_of(domain->num_arcs));
  PodArray<uint32_t> start(kTag);
  start.push(p.start);
  uint32_t number = subsets.number_of(start);
  product.number_of(domain->start, &number, 1);
  // Every state of a pruned domain leads to a final one, unless it holds
  // nothing (a start state alone, not final).
  const bool pruned = (domain->flags & NET_PRUNED) && (final_state_p(domain->start) || domain->start->arcs != nullptr);
  auto everything_from = [&]() {
    walk.found = walk.found || pruned;
    walk.unsure = walk.unsure || !pruned;
  };
  while (product.pending()) {
    const uint32_t index = product.next();
    STATE *in_domain = product.domain(index);
    const uint32_t set = product.first(index);
    const bool matched = subsets.matched(set);
    graph.final.cover(index + 1);
    graph.final[index] = final_state_p(in_domain) && !matched ? 1 : 0;
    walk.found = walk.found || (final_state_p(in_domain) && matched);
    // Only at the start: no step leads to such a set.
    if (subsets.everything(set)) {
      everything_from();
      continue;
    }
    for (ARC *arc = in_domain->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t read = lower ? lower_id(arc_label(arc)) : arc_label(arc);
      uint32_t reached = lower && read == EPSILON ? set : subsets.step(set, read);
      if (reached == Subsets::kEverything) {
        everything_from();
        continue;
      }
      const uint32_t to = product.number_of(arc->destination, &reached, 1);
      graph.arcs.push(Graph::Arc{index, arc_label(arc), to});
    }
    if (product.count() > limit) {
      walk.over = true;
      return walk;
    }
  }
  graph.final.cover(product.count());
  walk.result = live_network(graph, product.count(), alphabet);
  return walk;
}

// The labels on the domain's arcs, sorted.
void arc_labels(const NETWORK *net, PodArray<uint32_t> *labels) {
  StampedTable<unsigned char> seen(kTag);
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (seen.insert(arc_label(arc), 1)) labels->push(arc_label(arc));
  std::sort(labels->begin(), labels->end());
}

// The difference as meet and minus make it, for the operands the walk
// does not take.
NETWORK *composed_difference(NETWORK *domain, NETWORK *pattern) {
  NETWORK *found = vantle::replace::meet({copy_fsm(domain), pattern});
  return minus_fsm(copy_fsm(domain), found, 0, 0, 1);
}

// ?* over its own sigma.
bool universal_domain(NETWORK *net) {
  if (!sigma_member(sigma(net), OTHER)) return false;
  // Every state of a pruned deterministic network is reached by some
  // string: one that is not final refuses it.
  if ((net->flags & NET_PRUNED) && (net->flags & NET_DETERMINISTIC))
    for (const STATE *state = net->states; state != nullptr; state = state->next)
      if (!final_state_p(state)) return false;
  return universal_fsm_p(net) != 0;
}

// Whether the difference is left to meet and minus: for the operands the
// walk does not take, for a domain that the pattern's symbols widen (what
// minus_fsm widens it with are the symbols of what the meet found, which
// the walk does not make), and where minus_fsm settles the difference
// without its walk: for a universal domain (the complement of what is
// found) and for nothing found but the empty string (the domain without
// it). Nothing found at all is told by the walk.
bool composed(NETWORK *domain, NETWORK *pattern) {
  return !plain_acceptor(domain) || !plain_acceptor(pattern) || domain->label_map != pattern->label_map ||
         sigma_widened_by(domain, pattern) || universal_domain(domain) ||
         (vantle::replace::accepts_empty(domain) && vantle::replace::accepts_empty(pattern));
}

// The difference of complement_within, or null (the pattern consumed)
// when its product walk would make more than limit states.
NETWORK *difference(NETWORK *domain, NETWORK *pattern, size_t limit) {
  vantle::LabelMapScope scope(domain);
  // Only the pattern's OTHER is widened. The domain is read in place
  // unless it must be made deterministic; the result has its sigma, as
  // the difference has the sigma of the domain it is taken from.
  harmonize_sigmas(domain, pattern);
  NETWORK *own = nullptr;
  if (!((domain->flags & NET_DETERMINISTIC) || deterministic_arcs(domain))) own = min_fsm(copy_fsm(domain), 0);
  NETWORK *read = own != nullptr ? own : domain;
  epsilon_remove_fsm(pattern, 0);
  PodArray<uint32_t> labels(kTag);
  arc_labels(read, &labels);
  Pattern p;
  read_pattern(pattern, labels, &p);
  Walk walk = subtract_walk(read, p, sigma(domain), limit);
  if (walk.over) {
    free_network(pattern);
    free_network(own);
    return nullptr;
  }
  const bool found = walk.found || (walk.unsure && intersect_p(read, pattern));
  free_network(pattern);
  free_network(own);
  // Nothing found: the domain itself.
  if (!found) {
    free_network(walk.result);
    return min_fsm(copy_fsm(domain), 0);
  }
  return tidy_difference(walk.result, 0, 1);
}

// The labels written by the transducer's arcs (not EPSILON), sorted.
void arc_lower_labels(const NETWORK *net, PodArray<uint32_t> *labels) {
  StampedTable<unsigned char> seen(kTag);
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t written = lower_id(arc_label(arc));
      if (written != EPSILON && seen.insert(written, 1)) labels->push(written);
    }
  std::sort(labels->begin(), labels->end());
}

// The paths of the transducer (kept) whose lower strings the pattern does
// not accept, or null (the pattern consumed) when the walk would make
// more than limit states. The pattern's symbols are the transducer's.
NETWORK *lower_difference(NETWORK *transducer, NETWORK *pattern, size_t limit) {
  vantle::LabelMapScope scope(transducer);
  harmonize_sigmas(transducer, pattern);
  epsilon_remove_fsm(pattern, 0);
  PodArray<uint32_t> labels(kTag);
  arc_lower_labels(transducer, &labels);
  Pattern p;
  read_pattern(pattern, labels, &p);
  free_network(pattern);
  Walk walk = subtract_walk(transducer, p, sigma(transducer), limit, true);
  if (walk.over) return nullptr;
  NETWORK *result = walk.result;
  result->flags &= ~(NET_DETERMINISTIC | NET_EPSILON_FREE);
  for (STATE *state = result->states; state != nullptr; state = state->next) state->flags &= ~STATE_DETERMINISTIC;
  update_net_arity(result);
  update_label_alphabet(result);
  return result;
}

// Whether lower_difference takes the operands.
bool lower_walked(NETWORK *transducer, NETWORK *pattern) {
  return transducer->start != nullptr && !(transducer->flags & kOddForms) && !altchain_arcs_p(transducer) &&
         plain_acceptor(pattern) && transducer->label_map == pattern->label_map &&
         !sigma_widened_by(transducer, pattern);
}

// ?* pattern ?* (the pattern consumed), unminimized.
NETWORK *search(NETWORK *pattern) {
  return vantle::replace::cat({vantle::replace::any_string(), pattern, vantle::replace::any_string()}, 0);
}

// One acceptor of a meet: its arcs (see Pattern) and, for each state, the
// set of the labels it has an arc for among those that every acceptor of
// the meet has on some arc, a row of bits by their ranks.
struct Member {
  Pattern p;
  PodArray<uint64_t> rows{kTag};
  // The state reached on the label (which the state has an arc for).
  uint32_t step(uint32_t state, uint32_t label) const {
    const Pattern::Arc *end = p.arcs.data() + p.first[state + 1];
    return std::lower_bound(p.arcs.data() + p.first[state], end, Pattern::Arc{label, 0})->target;
  }
};

// The largest rows of bits made for one acceptor of a meet, in words.
constexpr size_t kRowWordsLimit = size_t{1} << 20;

// Reads the acceptors of a meet and ranks the labels that each of them
// has on some arc (the others are met by none), in labels; false (nothing
// kept) when some acceptor's rows would pass the limit.
bool read_members(const PodArray<NETWORK *> &nets, Member *members, PodArray<uint32_t> *labels) {
  const PodArray<uint32_t> none(kTag);
  StampedTable<uint32_t> seen_by(kTag), rank_of(kTag);  // label -> how many acceptors have it, its rank
  PodArray<uint32_t> first(kTag);                       // the labels of the first acceptor
  for (size_t i = 0; i < nets.size(); i++) {
    read_pattern(nets[i], none, &members[i].p);
    for (const Pattern::Arc &arc : members[i].p.arcs) {
      uint32_t &count = seen_by.at(arc.label, 0);
      if (count != i) continue;
      count++;
      if (i == 0) first.push(arc.label);
    }
  }
  for (uint32_t label : first)
    if (*seen_by.find(label) == nets.size()) {
      rank_of.set(label, static_cast<uint32_t>(labels->size()));
      labels->push(label);
    }
  const size_t words = (labels->size() + 63) / 64;
  for (size_t i = 0; i < nets.size(); i++) {
    Member &m = members[i];
    const size_t count = m.p.final.size();
    if (count * words > kRowWordsLimit) return false;
    m.rows.resize_zeroed(count * words);
    for (uint32_t state = 0; state < count; state++)
      for (uint32_t a = m.p.first[state]; a < m.p.first[state + 1]; a++)
        if (const uint32_t *rank = rank_of.find(m.p.arcs[a].label))
          m.rows[state * words + *rank / 64] |= uint64_t{1} << (*rank % 64);
  }
  return true;
}

// The product of plain deterministic acceptors of one label map that agree
// on OTHER (read into members), each product state a tuple of their states
// (a Product entry without a domain state): at each, the labels that all
// of them have arcs for are the meet of their rows. The result has the
// sigma of the alphabet.
NETWORK *meet_walk(const Member *members, uint32_t k, const PodArray<uint32_t> &labels, const ALPH *alphabet) {
  const size_t words = (labels.size() + 63) / 64;
  Product product;
  Graph graph;
  // The meet is most often about the size of its largest acceptor.
  size_t states = 0, arcs = 0;
  for (uint32_t i = 0; i < k; i++) {
    states = std::max(states, members[i].p.final.size());
    arcs = std::max(arcs, members[i].p.arcs.size());
  }
  product.reserve(states, k);
  graph.reserve(states, arcs);
  PodArray<uint32_t> tuple(kTag), target(kTag);
  PodArray<uint64_t> met(words, kTag);
  for (uint32_t i = 0; i < k; i++) tuple.push(members[i].p.start);
  target.resize(k);
  product.number_of(nullptr, tuple.data(), k);
  while (product.pending()) {
    const uint32_t index = product.next();
    product.set(index, &tuple);
    bool final = true;
    for (uint32_t i = 0; i < k; i++) final = final && members[i].p.final[tuple[i]] != 0;
    graph.final.cover(index + 1);
    graph.final[index] = final ? 1 : 0;
    for (size_t w = 0; w < words; w++) met[w] = ~uint64_t{0};
    for (uint32_t i = 0; i < k; i++) {
      const uint64_t *row = members[i].rows.data() + tuple[i] * words;
      for (size_t w = 0; w < words; w++) met[w] &= row[w];
    }
    for (size_t w = 0; w < words; w++)
      for (uint64_t bits = met[w]; bits != 0; bits &= bits - 1) {
        const uint32_t label = labels[w * 64 + static_cast<size_t>(__builtin_ctzll(bits))];
        for (uint32_t i = 0; i < k; i++) target[i] = members[i].step(tuple[i], label);
        graph.arcs.push(Graph::Arc{index, label, product.number_of(nullptr, target.data(), k)});
      }
  }
  graph.final.cover(product.count());
  NETWORK *result = live_network(graph, product.count(), alphabet);
  // The labels of every arc made, those into states that lead to no final
  // one too, as a meet lists them: where they hold no OTHER, minimizing
  // narrows a sigma that holds it to them.
  PodArray<uint32_t> made(kTag);
  StampedTable<unsigned char> seen(kTag);
  for (const Graph::Arc &arc : graph.arcs)
    if (seen.insert(arc.label, 1)) made.push(arc.label);
  std::sort(made.begin(), made.end());
  free_alph(result->labels);
  result->labels = binary_to_label(labels_to_alph(made.data(), static_cast<int32_t>(made.size())));
  return result;
}

}  // namespace

namespace vantle::replace {

NETWORK *meet_at_once(PodArray<NETWORK *> &nets) {
  auto pairwise = [&nets]() {
    NETWORK *result = nets.empty() ? any_string() : nets[0];
    for (size_t i = 1; i < nets.size(); i++) result = meet({result, nets[i]});
    nets.clear();
    return result;
  };
  bool walked = nets.size() > 1;
  for (size_t i = 0; i < nets.size() && walked; i++) {
    NETWORK *net = nets[i];
    walked = plain_acceptor(net) && net->label_map == nets[0]->label_map &&
             (((net->flags & NET_DETERMINISTIC) && (net->flags & NET_EPSILON_FREE)) || deterministic_arcs(net));
    for (size_t j = 0; j < i && walked; j++) walked = nets[j] != net;
  }
  if (!walked) return pairwise();
  LabelMapScope scope(nets[0]);
  // Each OTHER stands for what none of the others knows; widening keeps
  // each acceptor deterministic.
  for (size_t i = 0; i < nets.size(); i++)
    for (size_t j = i + 1; j < nets.size(); j++) harmonize_sigmas(nets[i], nets[j]);
  const uint32_t k = static_cast<uint32_t>(nets.size());
  std::unique_ptr<Member[]> members(new Member[k]);
  PodArray<uint32_t> labels(kTag);
  if (!read_members(nets, members.get(), &labels)) return pairwise();
  ALPH *alphabet = nullptr;
  for (NETWORK *net : nets) alphabet = sigma_union_in_place(alphabet, sigma(net));
  alphabet = sigma_remove_from(alphabet, ALTCHAIN_SYMBOL);
  NETWORK *result = meet_walk(members.get(), k, labels, alphabet);
  free_alph(alphabet);
  for (NETWORK *net : nets) free_network(net);
  nets.clear();
  update_net_arity(result);
  result = min_fsm(result, 0);
  update_has_flags(result);
  return result;
}

NETWORK *complement_within(NETWORK *domain, NETWORK *pattern) {
  if (composed(domain, pattern)) return composed_difference(domain, pattern);
  return difference(domain, pattern, SIZE_MAX);
}

NETWORK *without_within(NETWORK *domain, NETWORK *pattern) { return complement_within(domain, search(pattern)); }

NETWORK *lower_within_each(NETWORK *transducer, PodArray<NETWORK *> &patterns, bool searched) {
  NV *nets = make_nv(0);
  for (NETWORK *pattern : patterns) nv_push_back(nets, copy_fsm(pattern));
  NETWORK *all = union_fsm(nets, 0, 0);
  free_nv_only(nets);
  if (searched) all = search(all);
  if (!lower_walked(transducer, all)) {
    free_network(all);
    return nullptr;
  }
  // All the patterns at once while their subset construction stays within
  // a few times the transducer's states (see within_each), else each in
  // turn, every one within the paths that the others kept.
  const size_t limit = 4 * static_cast<size_t>(transducer->num_states) + 1024;
  NETWORK *kept = lower_difference(transducer, all, limit);
  if (kept == nullptr) {
    kept = transducer;
    for (NETWORK *&pattern : patterns) {
      NETWORK *one = searched ? search(pattern) : pattern;
      pattern = nullptr;
      NETWORK *next = lower_difference(kept, one, SIZE_MAX);
      if (kept != transducer) free_network(kept);
      kept = next;
    }
  }
  for (NETWORK *pattern : patterns) free_network(pattern);
  patterns.clear();
  return kept;
}

NETWORK *within_each(NETWORK *domain, PodArray<NETWORK *> &patterns, bool searched) {
  // All the patterns at once first, while their subset construction
  // tracks few of their places at each state of the domain: one walk and
  // one minimization in place of one per pattern. A walk that grows past
  // a few times the domain's states is given up, and each pattern is then
  // taken out in turn.
  if (patterns.size() > 1) {
    NV *nets = make_nv(0);
    for (NETWORK *pattern : patterns) nv_push_back(nets, copy_fsm(pattern));
    NETWORK *all = union_fsm(nets, 0, 0);
    free_nv_only(nets);
    if (searched) all = search(all);
    const size_t limit = 4 * static_cast<size_t>(domain->num_states) + 1024;
    // The domain is the patterns' to widen (taken out one by one, the
    // first that widens it does so).
    if (plain_acceptor(domain) && plain_acceptor(all) && domain->label_map == all->label_map &&
        sigma_widened_by(domain, all))
      harmonize_sigmas(domain, all);
    NETWORK *kept = composed(domain, all) ? (free_network(all), nullptr) : difference(domain, all, limit);
    if (kept != nullptr) {
      for (NETWORK *pattern : patterns) free_network(pattern);
      patterns.clear();
      free_network(domain);
      return kept;
    }
  }
  for (NETWORK *&pattern : patterns) {
    NETWORK *kept = complement_within(domain, searched ? search(pattern) : pattern);
    pattern = nullptr;
    free_network(domain);
    domain = kept;
  }
  patterns.clear();
  return domain;
}

}  // namespace vantle::replace
