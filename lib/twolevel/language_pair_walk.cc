// The walk of pairs of states that answers overlap and inclusion, finds
// the examples of an intersection and makes the walked difference.
#include "lib/twolevel/language_memo_internal.h"

#include <algorithm>
#include <bit>

#include "calculus/compact.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/support.h"

namespace language_memo {

// Reads net into store as an operand of the example walk; its head, or
// kUnfit when the product is not read off its arcs as they are: a sigma
// with EPSILON, an id outside the label map, a label of more than two
// members or a pair with OTHER as a member (left to the intersection, which
// knows how widening treats it), a state stored otherwise than as a plain
// list, two arcs of a state with one label, an arc whose label is not in
// the sigma.
int32_t read_operand(NETWORK *net, const LabelOrder &order, uint32_t count, OperandStore &store) {
  if (!readable(net) || net->label_map != LABEL_MAP || LABEL_MAP == nullptr ||
      static_cast<uint32_t>(LABEL_MAP->count) != count)
    return kUnfit;
  const uint32_t words = order.words;
  OperandStore::Head head{static_cast<uint32_t>(store.states.size()), 0, 0, static_cast<uint32_t>(store.bits.size())};
  const size_t states_at = store.states.size(), groups_at = store.groups.size(), bits_at = store.bits.size();
  for (uint32_t i = 0; i < words; i++) store.bits.push(0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(net));
  bool fit = true;
  for (uint32_t id; fit && (id = next_alph_item(&it)) != NO_LABEL;) {
    const LABEL *label = id < count ? LABEL_MAP->items[id] : nullptr;
    if (id == EPSILON || label == nullptr || label->arity > 2 ||
        (label->arity == 2 && (upper_id(id) == OTHER || lower_id(id) == OTHER)))
      fit = false;
    else
      store.bits[head.sigma_at + order.rank[id] / 64] |= uint64_t{1} << (order.rank[id] % 64);
  }
  PodArray<STATE *> states("CONTEXT_EXAMPLE");
  PodArray<uint64_t> seen("CONTEXT_EXAMPLE");  // the labels of a state
  StampedTable<uint32_t> group_of("CONTEXT_EXAMPLE");  // by destination
  if (fit) {
    vantle::number_states(net, &states);
    head.state_count = static_cast<uint32_t>(states.size());
    head.start = vantle::state_number(net->start);
    seen.resize(words);
  }
  for (STATE *state : states) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) fit = false;
    if (!fit) break;
    store.states.push(OperandStore::State{static_cast<uint32_t>(store.groups.size()), kNone,
                                          final_state_p(state) ? 1u : 0u});
    seen.fill(0);
    group_of.clear();
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc), to = vantle::state_number(arc->destination);
      const uint32_t rank = label < count ? order.rank[label] : 0;
      if (label >= count || !has_bit(store.bits.data() + head.sigma_at, rank) || has_bit(seen.data(), rank)) {
        fit = false;
        break;
      }
      seen[rank / 64] |= uint64_t{1} << (rank % 64);
      if (label == OTHER) store.states.back().other = static_cast<int32_t>(to);
      uint32_t *group = group_of.find(to);
      if (group == nullptr) {
        group_of.set(to, static_cast<uint32_t>(store.groups.size()));
        store.groups.push(OperandStore::Group{to, static_cast<uint32_t>(store.bits.size())});
        for (uint32_t i = 0; i < words; i++) store.bits.push(0);
        group = group_of.find(to);
      }
      store.bits[store.groups[*group].bits_at + rank / 64] |= uint64_t{1} << (rank % 64);
    }
  }
  for (STATE *state : states) state->client = nullptr;
  if (!fit) {
    store.states.resize(states_at);
    store.groups.resize(groups_at);
    store.bits.resize(bits_at);
    return kUnfit;
  }
  store.states.push(OperandStore::State{static_cast<uint32_t>(store.groups.size()), kNone, 0});
  store.heads.push(head);
  return static_cast<int32_t>(store.heads.size() - 1);
}

void ExampleWalk::read_network(NETWORK *net, const LabelOrder &order) {
  clear(order.words);
  vantle::number_states(net, &states_);
  StampedTable<uint32_t> &edge_of = edge_of_;  // by destination
  for (size_t i = 0; i < states_.size(); i++) {
    first_.push(static_cast<uint32_t>(edges_.size()));
    final_.push(final_state_p(states_[i]) ? 1 : 0);
    edge_of.clear();
    for (ARC *arc = states_[i]->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t to = vantle::state_number(arc->destination), rank = order.rank[arc_label(arc)];
      uint32_t *edge = edge_of.find(to);
      if (edge == nullptr) {
        edge_of.set(to, static_cast<uint32_t>(edges_.size()));
        add_edge(static_cast<uint32_t>(i), to);
        edge = edge_of.find(to);
      }
      bits_[edges_[*edge].bits_at + rank / 64] |= uint64_t{1} << (rank % 64);
    }
  }
  first_.push(static_cast<uint32_t>(edges_.size()));
  start_ = vantle::state_number(net->start);
  for (STATE *state : states_) state->client = nullptr;
  prepare();
}

template <bool kDifference>
void ExampleWalk::read_product(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                               const LabelOrder &order) {
  clear(order.words);
  walk_pairs<kDifference>(
      xs, xh, ys, yh, order,
      [&](uint32_t, bool x_final, bool y_final) {
        first_.push(static_cast<uint32_t>(edges_.size()));
        final_.push(x_final && (kDifference ? !y_final : y_final) ? 1 : 0);
        return true;
      },
      [&](uint32_t from, uint32_t to, bool, const uint64_t *labels) {
        const uint32_t at = add_edge(from, to);
        for (uint32_t w = 0; w < words_; w++) bits_[at + w] = labels[w];
        return true;
      });
  first_.push(static_cast<uint32_t>(edges_.size()));
  start_ = 0;
  prepare();
}

bool ExampleWalk::make_pruned(NETWORK *result, const LabelOrder &order) {
  if (distance_[start_] == kFar) return false;
  const size_t n = final_.size();
  made_.resize(n);
  made_.fill(nullptr);
  // In reverse, so that the start heads the list.
  for (size_t i = n; i-- > 0;) {
    if (distance_[i] == kFar) continue;
    made_[i] = make_state(nullptr, result);
    if (final_[i]) made_[i]->flags |= STATE_FINAL;
  }
  result->start = made_[start_];
  for (size_t i = 0; i < n; i++) {
    if (made_[i] == nullptr) continue;
    for (uint32_t e = first_[i]; e < first_[i + 1]; e++) {
      STATE *to = made_[edges_[e].to];
      if (to == nullptr) continue;
      const uint64_t *labels = bits_.data() + edges_[e].bits_at;
      for (uint32_t bit = next_bit(labels, words_, 0); bit != kNoBit; bit = next_bit(labels, words_, bit + 1))
        push_arc(make_arc(order.label[bit], to, result), made_[i]);
    }
  }
  return true;
}

bool ExampleWalk::make_minimal(NETWORK *result, const LabelOrder &order) {
  if (distance_[start_] == kFar) return false;
  const size_t n = final_.size();
  const uint32_t words = words_;
  kept_.clear();
  index_.resize(n);
  for (size_t i = 0; i < n; i++) {
    index_[i] = distance_[i] == kFar ? kNoBit : static_cast<uint32_t>(kept_.size());
    if (distance_[i] != kFar) kept_.push(static_cast<uint32_t>(i));
  }
  const size_t k = kept_.size();
  if (k > kMergedStates) return false;
  // First by finality, the classes numbered in the order of their first
  // states; then per kept state and class, the labels that lead into it.
  class_.resize(k);
  size_t classes = 1;
  for (size_t i = 0; i < k; i++) {
    class_[i] = final_[kept_[i]] == final_[kept_[0]] ? 0 : 1;
    if (class_[i] == 1) classes = 2;
  }
  for (;;) {
    signature_.resize(k * classes * words);
    signature_.fill(0);
    for (size_t i = 0; i < k; i++) {
      const uint32_t s = kept_[i];
      for (uint32_t e = first_[s]; e < first_[s + 1]; e++) {
        const uint32_t to = index_[edges_[e].to];
        if (to == kNoBit) continue;
        uint64_t *into = signature_.data() + (i * classes + class_[to]) * words;
        const uint64_t *labels = bits_.data() + edges_[e].bits_at;
        for (uint32_t w = 0; w < words; w++) into[w] |= labels[w];
      }
    }
    next_class_.resize(k);
    size_t made = 0;
    for (size_t i = 0; i < k; i++) {
      next_class_[i] = static_cast<uint32_t>(made);
      for (size_t j = 0; j < i; j++)
        if (class_[j] == class_[i] &&
            std::equal(signature_.begin() + i * classes * words, signature_.begin() + (i + 1) * classes * words,
                       signature_.begin() + j * classes * words)) {
          next_class_[i] = next_class_[j];
          break;
        }
      if (next_class_[i] == made) made++;
    }
    // The same partition comes numbered the same way: the signatures
    // made for it hold.
    const bool stable = made == classes;
    class_.swap(next_class_);
    if (stable) break;
    classes = made;
  }
  if (!find_dropped(order)) return false;
  made_.resize(classes);
  for (size_t c = classes; c-- > 0;) made_[c] = make_state(nullptr, result);
  result->start = made_[class_[index_[start_]]];
  for (size_t i = 0, c = 0; i < k && c < classes; i++) {
    if (class_[i] != c) continue;  // the first state of each class speaks for it
    STATE *from = made_[c++];
    if (final_[kept_[i]]) from->flags |= STATE_FINAL;
    for (size_t d = 0; d < classes; d++) {
      const uint64_t *labels = signature_.data() + (i * classes + d) * words;
      for (uint32_t bit = next_bit(labels, words, 0); bit != kNoBit; bit = next_bit(labels, words, bit + 1))
        if (!has_bit(dropped_.data(), bit)) push_arc(make_arc(order.label[bit], made_[d], result), from);
    }
  }
  return true;
}

bool ExampleWalk::product_meets(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                                const LabelOrder &order) {
  clear(order.words);
  return !walk_pairs<false>(
      xs, xh, ys, yh, order, [](uint32_t, bool x_final, bool y_final) { return !(x_final && y_final); },
      [](uint32_t, uint32_t, bool final, const uint64_t *) { return !final; });
}

bool ExampleWalk::product_within(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                                 const LabelOrder &order) {
  clear(order.words);
  return walk_pairs<true>(
      xs, xh, ys, yh, order, [](uint32_t, bool x_final, bool y_final) { return !(x_final && !y_final); },
      [](uint32_t, uint32_t, bool, const uint64_t *) { return true; });
}

bool ExampleWalk::collect(int64_t limit, const LabelOrder &order, PodArray<uint32_t> &out, uint32_t &count) {
  count = 0;
  const uint32_t shortest = distance_[start_];
  if (shortest == kFar) return false;
  // Of n states, a word longer than n goes round a loop; then one word
  // goes round it within 2n labels, and each turn adds at most n more: the
  // words past the limit, if the graph has them, are within reach.
  const uint64_t n = final_.size();
  const uint64_t reach = static_cast<uint64_t>(shortest) + (static_cast<uint64_t>(limit) + 3) * n;
  const auto longest = static_cast<uint32_t>(std::min<uint64_t>(reach, kFar - 1));
  for (uint32_t length = shortest; length <= longest; length++)
    if (walk(length, limit, order, out, count)) return true;
  return false;
}

// Walks the pairs of states of operands x and y reachable from their
// starts, numbered in the order found (in_x_, in_y_): a label on arcs of
// both, or one that the other's sigma lacks and its OTHER stands for
// (against its OTHER arc), leads to the pair of their destinations. With
// kLeft, the labels of an arc of x that y has no arc for (its OTHER
// included, and the labels of y's sigma that x's OTHER stands for) lead
// to x's destination and y's dead state: state number ny, without arcs,
// not final. Each pair in turn: leave(pair, x's state final, y's state
// final), then step(pair, to, both states of to final, the labels) for
// each pair of its groups whose labels meet, and for each group of x
// that leaves labels. Either returning false ends the walk, which then
// returns false.
template <bool kLeft, typename Leave, typename Step>
inline bool ExampleWalk::walk_pairs(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                                    const LabelOrder &order, Leave leave, Step step) {
  const uint32_t words = order.words;
  const OperandStore::Head &x = xs.heads[static_cast<size_t>(xh)];
  const OperandStore::Head &y = ys.heads[static_cast<size_t>(yh)];
  const OperandStore::State *xst = xs.states.data() + x.first_state, *yst = ys.states.data() + y.first_state;
  const uint64_t *x_sigma = xs.bits.data() + x.sigma_at, *y_sigma = ys.bits.data() + y.sigma_at;
  const uint32_t other_rank = order.rank[OTHER];
  // The labels of each side that the other's OTHER stands for.
  foreign_.resize(2 * static_cast<size_t>(words));
  uint64_t *x_foreign = foreign_.data(), *y_foreign = foreign_.data() + words;
  const bool x_other = has_bit(x_sigma, other_rank), y_other = has_bit(y_sigma, other_rank);
  for (uint32_t w = 0; w < words; w++) {
    x_foreign[w] = y_other ? order.widening[w] & ~y_sigma[w] : 0;
    y_foreign[w] = x_other ? order.widening[w] & ~x_sigma[w] : 0;
  }
  const size_t nx = x.state_count, ny = y.state_count, columns = ny + (kLeft ? 1 : 0);
  // Pair numbers by a table when it is small, else by a map.
  const bool dense = nx * columns <= (size_t{1} << 20);
  map_.clear();
  if (dense) table_.clear();
  auto pair = [&](uint32_t p, uint32_t q) {
    const auto cell = static_cast<uint32_t>(static_cast<size_t>(p) * columns + q);
    const int32_t *number =
        dense ? table_.find(cell) : map_.find(pair_key(static_cast<int32_t>(p), static_cast<int32_t>(q)));
    if (number != nullptr) return static_cast<uint32_t>(*number);
    const auto made = static_cast<uint32_t>(in_x_.size());
    if (dense)
      table_.set(cell, static_cast<int32_t>(made));
    else
      map_.insert(pair_key(static_cast<int32_t>(p), static_cast<int32_t>(q)), static_cast<int32_t>(made));
    in_x_.push(p);
    in_y_.push(q);
    return made;
  };
  scratch_.resize(words);
  if (kLeft) left_.resize(words);
  pair(x.start, y.start);
  for (uint32_t from = 0; from < in_x_.size(); from++) {
    const uint32_t p = in_x_[from], q = in_y_[from];
    const bool live = !kLeft || q < ny;
    if (!leave(from, xst[p].final != 0, live && yst[q].final != 0)) return false;
    const int32_t p_other = xst[p].other, q_other = live ? yst[q].other : kNone;
    const uint32_t first_h = live ? yst[q].first_group : 0, end_h = live ? yst[q + 1].first_group : 0;
    for (uint32_t g = xst[p].first_group; g < xst[p + 1].first_group; g++) {
      const OperandStore::Group &gp = xs.groups[g];
      const uint64_t *in_p = xs.bits.data() + gp.bits_at;
      const bool to_p_other = static_cast<int32_t>(gp.to) == p_other;
      // The labels of the group that no group of q has met yet.
      if (kLeft)
        for (uint32_t w = 0; w < words; w++) left_[w] = in_p[w] | (to_p_other ? y_foreign[w] & y_sigma[w] : 0);
      for (uint32_t h = first_h; h < end_h; h++) {
        const OperandStore::Group &gq = ys.groups[h];
        const uint64_t *in_q = ys.bits.data() + gq.bits_at;
        const bool to_q_other = static_cast<int32_t>(gq.to) == q_other;
        uint64_t any = 0;
        for (uint32_t w = 0; w < words; w++) {
          uint64_t both = in_p[w] & in_q[w];
          if (to_q_other) both |= in_p[w] & x_foreign[w];
          if (to_p_other) both |= in_q[w] & y_foreign[w];
          scratch_[w] = both;
          any |= both;
        }
        if (any == 0) continue;
        if (kLeft)
          for (uint32_t w = 0; w < words; w++) left_[w] &= ~scratch_[w];
        if (!step(from, pair(gp.to, gq.to), xst[gp.to].final && yst[gq.to].final, scratch_.data())) return false;
      }
      if (!kLeft) continue;
      uint64_t any = 0;
      for (uint32_t w = 0; w < words; w++) any |= left_[w];
      if (any != 0 && !step(from, pair(gp.to, static_cast<uint32_t>(ny)), false, left_.data())) return false;
    }
  }
  return true;
}

// For make_minimal: the labels that compact_sigma drops from the graph
// of the states it keeps (kept_, with index_), in dropped_: with OTHER
// on an arc, the plain symbols, not sides of a pair on an arc, that lead
// where OTHER leads at every state (or, where OTHER has no arc, have
// none). False when OTHER is on no arc.
inline bool ExampleWalk::find_dropped(const LabelOrder &order) {
  const uint32_t words = words_, other_rank = order.rank[OTHER];
  dropped_.resize(words);
  dropped_.fill(~uint64_t{0});
  scratch_.resize(3 * static_cast<size_t>(words));
  scratch_.fill(0);
  uint64_t *on_arcs = scratch_.data(), *sides = on_arcs + words, *state_labels = sides + words;
  for (const uint32_t s : kept_) {
    for (uint32_t w = 0; w < words; w++) state_labels[w] = 0;
    const uint64_t *other_edge = nullptr;
    for (uint32_t e = first_[s]; e < first_[s + 1]; e++) {
      if (index_[edges_[e].to] == kNoBit) continue;
      const uint64_t *labels = bits_.data() + edges_[e].bits_at;
      for (uint32_t w = 0; w < words; w++) state_labels[w] |= labels[w];
      if (has_bit(labels, other_rank)) other_edge = labels;
    }
    for (uint32_t w = 0; w < words; w++) {
      dropped_[w] &= other_edge != nullptr ? other_edge[w] : ~state_labels[w];
      on_arcs[w] |= state_labels[w];
    }
  }
  if (!has_bit(on_arcs, other_rank)) return false;
  for (uint32_t bit = next_bit(on_arcs, words, 0); bit != kNoBit; bit = next_bit(on_arcs, words, bit + 1)) {
    const LABEL *label = find_label(order.label[bit]);
    if (label == nullptr || label->arity != 2) continue;
    for (uint32_t side : {upper_id(order.label[bit]), lower_id(order.label[bit])})
      sides[order.rank[side] / 64] |= uint64_t{1} << (order.rank[side] % 64);
  }
  for (uint32_t w = 0; w < words; w++) dropped_[w] &= on_arcs[w] & ~sides[w];
  for (uint32_t bit = next_bit(dropped_.data(), words, 0); bit != kNoBit;
       bit = next_bit(dropped_.data(), words, bit + 1))
    if (!compact_may_drop_p(order.label[bit])) dropped_[bit / 64] &= ~(uint64_t{1} << (bit % 64));
  return true;
}

inline void ExampleWalk::clear(uint32_t words) {
  words_ = words;
  first_.clear();
  final_.clear();
  edges_.clear();
  bits_.clear();
  in_x_.clear();
  in_y_.clear();
}

// A new edge without labels; where its labels are.
inline uint32_t ExampleWalk::add_edge(uint32_t from, uint32_t to) {
  const auto at = static_cast<uint32_t>(bits_.size());
  edges_.push(Edge{from, to, at});
  for (uint32_t w = 0; w < words_; w++) bits_.push(0);
  return at;
}

// Each state's distance to a final state in arcs, by one breadth-first
// pass backwards from the final states over the edges.
inline void ExampleWalk::prepare() {
  const size_t n = final_.size();
  distance_.resize(n);
  first_in_.resize(n + 1);
  first_in_.fill(0);
  for (const Edge &edge : edges_) first_in_[edge.to + 1]++;
  for (size_t i = 0; i < n; i++) first_in_[i + 1] += first_in_[i];
  from_.resize(edges_.size());
  for (const Edge &edge : edges_) from_[first_in_[edge.to]++] = edge.from;
  // first_in_[i] is now where the edges into i + 1 begin.
  queue_.clear();
  for (size_t i = 0; i < n; i++) {
    distance_[i] = final_[i] ? 0 : kFar;
    if (final_[i]) queue_.push(static_cast<uint32_t>(i));
  }
  for (size_t head = 0; head < queue_.size(); head++) {
    const uint32_t state = queue_[head];
    for (uint32_t i = state == 0 ? 0 : first_in_[state - 1]; i < first_in_[state]; i++)
      if (distance_[from_[i]] == kFar) {
        distance_[from_[i]] = distance_[state] + 1;
        queue_.push(from_[i]);
      }
  }
}

// Words of exactly length labels, label by label in display order; true
// once a word past the limit is found.
inline bool ExampleWalk::walk(uint32_t length, int64_t limit, const LabelOrder &order, PodArray<uint32_t> &out,
                              uint32_t &count) {
  path_.clear();
  path_.push(Frame{start_, 0, 0});
  while (!path_.empty()) {
    Frame &top = path_.back();
    const size_t depth = path_.size() - 1;
    if (depth == length) {
      if (distance_[top.state] == 0) {
        if (static_cast<int64_t>(count) >= limit) return true;
        count++;
        out.push(length);
        for (size_t i = 0; i + 1 < path_.size(); i++) out.push(path_[i].label);
      }
      path_.pop();
      continue;
    }
    // The least label from here, at or after top.next, whose edge leads
    // where a final state stays within reach.
    uint32_t best = kNoBit, to = 0;
    for (uint32_t e = first_[top.state]; e < first_[top.state + 1]; e++) {
      const uint32_t d = distance_[edges_[e].to];
      if (d == kFar || depth + 1 + d > length) continue;
      const uint32_t bit = next_bit(bits_.data() + edges_[e].bits_at, words_, top.next);
      if (bit < best) {
        best = bit;
        to = edges_[e].to;
      }
    }
    if (best == kNoBit) {
      path_.pop();
      continue;
    }
    top.next = best + 1;
    top.label = order.label[best];
    path_.push(Frame{to, 0, 0});
  }
  return false;
}

template void ExampleWalk::read_product<false>(const OperandStore &, int32_t, const OperandStore &, int32_t,
                                                const LabelOrder &);
template void ExampleWalk::read_product<true>(const OperandStore &, int32_t, const OperandStore &, int32_t,
                                               const LabelOrder &);

}  // namespace language_memo
