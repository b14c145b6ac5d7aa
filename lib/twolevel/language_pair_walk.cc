// The memo of languages compared by conflict resolution.
#include "lib/twolevel/language_memo.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "calculus/compact.h"
#include "calculus/intersect.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/sigma_other.h"
#include "calculus/subtract.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/support.h"

namespace {

using vantle::OpenMap;
using vantle::PodArray;
using vantle::StampedTable;

constexpr int32_t kNone = -1;
constexpr int32_t kUnfit = -2;
constexpr int64_t kExampleWords = 10;

// A pair of numbers as one key.
uint64_t pair_key(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

bool readable(const NETWORK *net) {
  return net->start != nullptr &&
         !(net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL));
}

// Sets of labels as bits by rank (see label_ranks), `words` words each.
bool has_bit(const uint64_t *bits, uint32_t bit) { return ((bits[bit / 64] >> (bit % 64)) & 1) != 0; }

// The first bit at or after from, or kNoBit.
constexpr uint32_t kNoBit = 0xffffffffu;
uint32_t next_bit(const uint64_t *bits, uint32_t words, uint32_t from) {
  uint32_t w = from / 64;
  if (w >= words) return kNoBit;
  uint64_t x = bits[w] & (~uint64_t{0} << (from % 64));
  while (x == 0) {
    if (++w == words) return kNoBit;
    x = bits[w];
  }
  return w * 64 + static_cast<uint32_t>(std::countr_zero(x));
}

// What the example walk needs of the labels: their ranks, the labels by
// rank and the labels OTHER stands for when a network meets another that
// knows them (expand_other: plain symbols and, under PAIR_SIGMA, pair
// labels; OTHER itself not), as bits by rank.
struct LabelOrder {
  const uint32_t *rank;
  const uint32_t *label;
  const uint64_t *widening;
  uint32_t words;
};

// Operands of the example walk (see find_examples), in flat arrays: per
// operand its states in list order (numbered as number_states does), each
// with its finality, the destination of its OTHER arc and its arcs grouped
// by destination, each group the set of its labels; and its sigma. Sets
// are bits by rank, of the ranks of the time the operand was read.
struct OperandStore {
  struct Head {
    uint32_t first_state;  // in `states`; one more state closes its groups
    uint32_t state_count;
    uint32_t start;
    uint32_t sigma_at;  // in `bits`
  };
  struct State {
    uint32_t first_group;
    int32_t other;  // where OTHER leads, or kNone
    uint32_t final;
  };
  struct Group {
    uint32_t to;
    uint32_t bits_at;  // in `bits`: its labels
  };
  PodArray<Head> heads{"CONTEXT_EXAMPLE"};
  PodArray<State> states{"CONTEXT_EXAMPLE"};
  PodArray<Group> groups{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> bits{"CONTEXT_EXAMPLE"};

  void clear() {
    heads.clear();
    states.clear();
    groups.clear();
    bits.clear();
  }
};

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

// The shortest words of a graph, in the order stated in the header, found
// without walking paths that lead to no word: words of each length in
// turn, each step taken only when a final state stays within reach. The
// graph is a deterministic network, or the pairs of states of two
// deterministic operands that their intersection (intersect_pair, without
// minimizing) would have: the same states, finality, arcs and labels. The
// arcs from a state to another are one edge with the set of their labels.
// One walk is kept for the next graph (read_* start afresh;
// product_meets leaves none).
class ExampleWalk {
 public:
  // The network's states in list order.
  void read_network(NETWORK *net, const LabelOrder &order) {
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

  // The pairs of states of operands x and y reachable from their starts,
  // as the graph: their intersection's product, final where both states
  // are; or, under kDifference, with y's dead state (see walk_pairs), final
  // where x's state is and y's is not: the product that subtracting y from
  // x walks.
  template <bool kDifference>
  void read_product(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh, const LabelOrder &order) {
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

  // The graph's states that reach a final state become states of result
  // (which has none yet), with an arc for each label of each edge between
  // them: the graph pruned. False, and nothing made, when the start
  // reaches no final state.
  bool make_pruned(NETWORK *result, const LabelOrder &order) {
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

  // The graph's states that reach a final state, merged into the classes
  // of states that no word tells apart, become states of result (which has
  // none yet), with an arc for each label of each class's edges: the
  // minimal network of the graph's language. The classes come by rounds of
  // signatures (finality, then per class the labels that lead into it)
  // until a round splits nothing. The labels that compacting the sigma of
  // the graph (compact_sigma) would drop get no arcs: plain symbols, not
  // sides of a pair on an arc, that lead where OTHER leads at every state
  // of the graph (see dropped). False, and nothing made, when the start
  // reaches no final state, when more than kMergedStates states are left,
  // or when OTHER is on no arc (compacting then rewrites the sigma).
  bool make_minimal(NETWORK *result, const LabelOrder &order) {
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

  // After make_minimal: calls visit(label) for each label it left out.
  template <typename Visit>
  void each_dropped(const LabelOrder &order, Visit visit) const {
    for (uint32_t bit = next_bit(dropped_.data(), words_, 0); bit != kNoBit;
         bit = next_bit(dropped_.data(), words_, bit + 1))
      visit(order.label[bit]);
  }

  // Whether a pair of final states of operands x and y is reachable from
  // their starts (their intersection has a word); keeps no graph.
  bool product_meets(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                     const LabelOrder &order) {
    clear(order.words);
    return !walk_pairs<false>(
        xs, xh, ys, yh, order, [](uint32_t, bool x_final, bool y_final) { return !(x_final && y_final); },
        [](uint32_t, uint32_t, bool final, const uint64_t *) { return !final; });
  }

  // Whether every word of operand x is one of operand y: no pair reachable
  // from their starts pairs a final state of x with a state of y that is
  // not final, or with no state of y (a word that y leaves). Keeps no
  // graph.
  bool product_within(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                      const LabelOrder &order) {
    clear(order.words);
    return walk_pairs<true>(
        xs, xh, ys, yh, order, [](uint32_t, bool x_final, bool y_final) { return !(x_final && !y_final); },
        [](uint32_t, uint32_t, bool, const uint64_t *) { return true; });
  }

  // Appends to out up to limit words (per word its length, then its
  // labels); true when the graph has more.
  bool collect(int64_t limit, const LabelOrder &order, PodArray<uint32_t> &out, uint32_t &count) {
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

 private:
  static constexpr uint32_t kFar = 0xffffffffu;
  struct Edge {
    uint32_t from;
    uint32_t to;
    uint32_t bits_at;  // in bits_: its labels
  };
  struct Frame {
    uint32_t state;
    uint32_t next;   // the rank to try next
    uint32_t label;  // the label taken from it
  };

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
  bool walk_pairs(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh, const LabelOrder &order,
                  Leave leave, Step step) {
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
  bool find_dropped(const LabelOrder &order) {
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

  void clear(uint32_t words) {
    words_ = words;
    first_.clear();
    final_.clear();
    edges_.clear();
    bits_.clear();
    in_x_.clear();
    in_y_.clear();
  }

  // A new edge without labels; where its labels are.
  uint32_t add_edge(uint32_t from, uint32_t to) {
    const auto at = static_cast<uint32_t>(bits_.size());
    edges_.push(Edge{from, to, at});
    for (uint32_t w = 0; w < words_; w++) bits_.push(0);
    return at;
  }

  // Each state's distance to a final state in arcs, by one breadth-first
  // pass backwards from the final states over the edges.
  void prepare() {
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
  bool walk(uint32_t length, int64_t limit, const LabelOrder &order, PodArray<uint32_t> &out, uint32_t &count) {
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

  uint32_t words_ = 0;                          // per set of labels
  PodArray<uint32_t> first_{"CONTEXT_EXAMPLE"};  // per state, its first edge; one more at the end
  PodArray<Edge> edges_{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> bits_{"CONTEXT_EXAMPLE"};
  PodArray<uint8_t> final_{"CONTEXT_EXAMPLE"};
  PodArray<uint32_t> distance_{"CONTEXT_EXAMPLE"};  // arcs to a final state
  uint32_t start_ = 0;
  // Scratch.
  PodArray<STATE *> states_{"CONTEXT_EXAMPLE"};
  StampedTable<uint32_t> edge_of_{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> foreign_{"CONTEXT_EXAMPLE"}, scratch_{"CONTEXT_EXAMPLE"}, left_{"CONTEXT_EXAMPLE"};
  vantle::StampedTable<int32_t> table_{"CONTEXT_EXAMPLE"};  // pair numbers by operand states
  OpenMap<uint64_t, int32_t> map_{"CONTEXT_EXAMPLE"};
  PodArray<uint32_t> in_x_{"CONTEXT_EXAMPLE"}, in_y_{"CONTEXT_EXAMPLE"};  // per pair, its states
  PodArray<uint32_t> first_in_{"CONTEXT_EXAMPLE"}, from_{"CONTEXT_EXAMPLE"}, queue_{"CONTEXT_EXAMPLE"};
  PodArray<Frame> path_{"CONTEXT_EXAMPLE"};
  PodArray<STATE *> made_{"CONTEXT_EXAMPLE"};  // per state (or class) of the graph, the state made of it
  // make_minimal's: the states kept, each state's index among them (kNoBit:
  // not kept), their classes, per kept state and class the labels that
  // lead into it, and the labels left out (find_dropped).
  static constexpr size_t kMergedStates = 32;
  PodArray<uint32_t> kept_{"CONTEXT_EXAMPLE"}, index_{"CONTEXT_EXAMPLE"};
  PodArray<uint32_t> class_{"CONTEXT_EXAMPLE"}, next_class_{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> signature_{"CONTEXT_EXAMPLE"}, dropped_{"CONTEXT_EXAMPLE"};
};

struct Memo {
  struct Content {
    uint64_t hash;
    uint32_t offset;  // of its words in `words`
    uint32_t length;
    int32_t next;     // the next content of the same hash, or kNone
  };
  // The examples of a pair as printed: their lines, then "...\n" when the
  // intersection has more.
  struct Examples {
    uint32_t offset;  // of the text in `example_text`
    uint32_t length;
    uint32_t count;  // words shown
  };

  const void *label_map = nullptr;  // the map the contents were read under
  PodArray<uint32_t> words{"LANGUAGE_MEMO"};
  PodArray<Content> contents{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, int32_t> by_hash{"LANGUAGE_MEMO"};  // first content of a hash
  // The numbers of networks read, valid until the network is freed or
  // forget_language (kNone); read again when the start state or a count
  // is no longer the one seen.
  struct Known {
    int32_t number;
    int32_t states;
    int32_t arcs;
    const STATE *start;
  };
  OpenMap<NETWORK *, Known> by_network{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, uint32_t> overlaps{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, uint32_t> inclusions{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, Examples> examples{"LANGUAGE_MEMO"};
  PodArray<char> example_text{"LANGUAGE_MEMO"};
  PodArray<uint32_t> example_words{"LANGUAGE_MEMO"};  // scratch of the words found
  // The printed names of the labels met in examples: by id, where each
  // starts in label_texts (kNone: not printed yet).
  PodArray<int32_t> label_text_at{"LANGUAGE_MEMO"};
  PodArray<char> label_texts{"LANGUAGE_MEMO"};
  PodArray<uint32_t> ranks{"LANGUAGE_MEMO"};  // see label_ranks
  PodArray<uint32_t> by_rank{"LANGUAGE_MEMO"};   // the labels in display order
  PodArray<uint64_t> widening{"LANGUAGE_MEMO"};  // see LabelOrder
  int32_t widening_pair_sigma = -1;               // the PAIR_SIGMA it was made under
  // By content number, the operand read for the example walk: its head in
  // `operands`, kNone when not read yet, kUnfit when it cannot be walked
  // as it is. Emptied when the ranks are made again.
  PodArray<int32_t> operand_of{"LANGUAGE_MEMO"};
  OperandStore operands;
  ExampleWalk walk;
  // Scratch of one reading.
  PodArray<uint32_t> key{"LANGUAGE_MEMO"};
  PodArray<STATE *> queue{"LANGUAGE_MEMO"};
};

Memo *memo = nullptr;
int enabled = 1;
int by_pairs = 1;  // see set_example_walk_on_pairs
int64_t asked = 0;
int64_t answered = 0;
int64_t walked_differences = 0;

Memo &the_memo() {
  if (memo != nullptr && memo->label_map != LABEL_MAP) reset_language_memo();
  if (memo == nullptr) {
    memo = new (vantle_malloc(sizeof(Memo), "LANGUAGE_MEMO")) Memo();
    memo->label_map = LABEL_MAP;
    network_hooks.network_freed = forget_language;
  }
  return *memo;
}


// The network's content in m.key: its arity, its sigma, then per state
// (in list order, the start first) its finality, its arc count and its
// arcs as (label, destination number) in list order. Networks with the
// same content are the same up to the names of their states.
bool read_content(Memo &m, NETWORK *net) {
  if (!readable(net)) return false;
  m.key.clear();
  m.key.push(net->arity);
  const ALPH *symbols = sigma(net);
  const size_t sigma_count_at = m.key.size();
  m.key.push(0);
  // The sigma's ids as its iterator gives them.
  if (symbols != nullptr && symbols->items != nullptr) {
    if (symbols->type == ALPH_LABEL_FORM) {
      for (int32_t i = 0; i < symbols->len; i++) m.key.push(symbols->items[i]);
    } else {
      for (int32_t id = 0; id < symbols->len; id++)
        if (symbols->items[id] != 0) m.key.push(static_cast<uint32_t>(id));
    }
  }
  m.key[sigma_count_at] = static_cast<uint32_t>(m.key.size() - sigma_count_at - 1);
  vantle::number_states(net, &m.queue);
  bool plain = true;
  m.key.push(vantle::state_number(net->start));
  for (STATE *state : m.queue) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) plain = false;
    if (!plain) break;
    m.key.push(final_state_p(state) ? 1 : 0);
    const size_t count_at = m.key.size();
    m.key.push(0);
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      m.key.push(arc_label(arc));
      m.key.push(vantle::state_number(arc->destination));
      m.key[count_at]++;
    }
  }
  for (STATE *state : m.queue) state->client = nullptr;
  return plain;
}

int32_t content_number(Memo &m, NETWORK *net);

// The number of the network's content, given now when it is new; kNone for
// a network of another storage form.
int32_t language_number(NETWORK *net) {
  Memo &m = the_memo();
  Memo::Known *known = m.by_network.find(net);
  if (known != nullptr && known->number != kNone && known->states == net->num_states &&
      known->arcs == net->num_arcs && known->start == net->start)
    return known->number;
  const int32_t number = content_number(m, net);
  const Memo::Known now{number, net->num_states, net->num_arcs, net->start};
  known = m.by_network.find(net);
  if (known != nullptr)
    *known = now;
  else
    m.by_network.insert(net, now);
  return number;
}

int32_t content_number(Memo &m, NETWORK *net) {
  if (!read_content(m, net)) return kNone;
  // Two words at a time.
  uint64_t hash = 0x9e3779b97f4a7c15ULL ^ m.key.size();
  size_t i = 0;
  for (; i + 1 < m.key.size(); i += 2)
    hash = vantle::hash_mix64(hash ^ ((static_cast<uint64_t>(m.key[i]) << 32) | m.key[i + 1]));
  if (i < m.key.size()) hash = vantle::hash_mix64(hash ^ m.key[i]);
  const int32_t *first = m.by_hash.find(hash);
  int32_t last = kNone;
  for (int32_t n = first != nullptr ? *first : kNone; n != kNone; n = m.contents[static_cast<size_t>(n)].next) {
    const Memo::Content &content = m.contents[static_cast<size_t>(n)];
    if (content.length == m.key.size() &&
        std::equal(m.key.begin(), m.key.end(), m.words.begin() + content.offset))
      return n;
    last = n;
  }
  const auto number = static_cast<int32_t>(m.contents.size());
  m.contents.push(Memo::Content{hash, static_cast<uint32_t>(m.words.size()), static_cast<uint32_t>(m.key.size()), kNone});
  for (uint32_t word : m.key) m.words.push(word);
  if (last == kNone)
    m.by_hash.insert(hash, number);
  else
    m.contents[static_cast<size_t>(last)].next = number;
  return number;
}

// The answer kept for the pair, asking compare(a, b, x, y) first when
// there is none (x and y their content numbers, kNone when either has
// none: then nothing is kept).
template <typename Compare>
int remembered(OpenMap<uint64_t, uint32_t> Memo::*table, NETWORK *a, NETWORK *b, Compare compare) {
  asked++;
  const int32_t x = enabled ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  if (y == kNone) return compare(a, b, kNone, kNone);
  Memo &m = the_memo();
  const uint64_t key = pair_key(x, y);
  const uint32_t *known = (m.*table).find(key);
  if (known != nullptr) {
    answered++;
    return static_cast<int>(*known);
  }
  const int result = compare(a, b, x, y);
  (m.*table).insert(key, static_cast<uint32_t>(result));
  return result;
}


// A copy of net when an operation against other would change it (widen
// its OTHER, remove EPSILON arcs, determinise it), else null.
NETWORK *copy_if_changed(NETWORK *net, NETWORK *other) {
  const bool stays = readable(net) && (net->flags & NET_DETERMINISTIC) && !may_have_epsilon_arcs(net) &&
                     !sigma_widened_by(net, other);
  return stays ? nullptr : copy_fsm(net);
}

}  // namespace

NETWORK *intersection_as_is(NETWORK *a, NETWORK *b, int minimize) {
  NETWORK *own_a = copy_if_changed(a, b);
  NETWORK *own_b = copy_if_changed(b, a);
  NETWORK *both = intersect_pair(own_a != nullptr ? own_a : a, own_b != nullptr ? own_b : b, minimize);
  free_network(own_a);
  free_network(own_b);
  return both;
}

namespace {

// Every label's rank in the display order (compare_arc_labels), by id: made
// for the label map's labels and made again once the map has more.
const PodArray<uint32_t> &label_ranks() {
  Memo &m = the_memo();
  const uint32_t count = LABEL_MAP != nullptr ? static_cast<uint32_t>(LABEL_MAP->count) : 0;
  if (m.ranks.size() == count && count > 0) return m.ranks;
  PodArray<uint32_t> order("LANGUAGE_MEMO");
  for (uint32_t id = 0; id < count; id++) order.push(id);
  std::sort(order.begin(), order.end(), [](uint32_t x, uint32_t y) {
    const int by_name = compare_arc_labels(x, y);
    return by_name != 0 ? by_name < 0 : x < y;
  });
  m.ranks.resize(count);
  for (uint32_t i = 0; i < count; i++) m.ranks[order[i]] = i;
  m.by_rank.swap(order);
  m.widening_pair_sigma = -1;
  m.operand_of.fill(kNone);
  m.operands.clear();
  return m.ranks;
}

// The label order of the example walk, for the label map's labels.
LabelOrder label_order() {
  Memo &m = the_memo();
  const PodArray<uint32_t> &rank = label_ranks();
  const auto count = static_cast<uint32_t>(rank.size());
  const uint32_t words = (count + 63) / 64;
  if (m.widening_pair_sigma != PAIR_SIGMA || m.widening.size() != words) {
    m.widening.resize(words);
    m.widening.fill(0);
    for (uint32_t id = 0; id < count; id++) {
      const LABEL *label = LABEL_MAP->items[id];
      if (id != OTHER && label != nullptr &&
          ((label->arity == 1 && label->plain) || (PAIR_SIGMA == 1 && label->arity == 2)))
        m.widening[rank[id] / 64] |= uint64_t{1} << (rank[id] % 64);
    }
    m.widening_pair_sigma = PAIR_SIGMA;
  }
  return LabelOrder{rank.data(), m.by_rank.data(), m.widening.data(), words};
}


// The operand read for net of content number (kNone: none), from the
// memo or into local.
int32_t operand(NETWORK *net, int32_t number, const LabelOrder &order, uint32_t count, OperandStore &local,
                const OperandStore *&store) {
  Memo &m = the_memo();
  if (number == kNone) {
    store = &local;
    return read_operand(net, order, count, local);
  }
  store = &m.operands;
  while (m.operand_of.size() <= static_cast<size_t>(number)) m.operand_of.push(kNone);
  int32_t &known = m.operand_of[static_cast<size_t>(number)];
  if (known == kNone) known = read_operand(net, order, count, m.operands);
  return known;
}

// The operands of the pair walk for a and b of content numbers x and y
// (kNone: none), read into the memo when numbered, else into local.
struct WalkOperands {
  LabelOrder order;
  const OperandStore *xs = nullptr, *ys = nullptr;
  int32_t xh = kUnfit, yh = kUnfit;
};

// False when the pair is not walked: the walk is off, a network met
// itself, or an operand is unfit.
bool walk_operands(NETWORK *a, NETWORK *b, int32_t x, int32_t y, OperandStore &local, WalkOperands &out) {
  if (!by_pairs || a == b || LABEL_MAP == nullptr || LABEL_MAP->count <= 0) return false;
  out.order = label_order();
  const auto count = static_cast<uint32_t>(label_ranks().size());
  out.xh = operand(a, x, out.order, count, local, out.xs);
  out.yh = out.xh == kUnfit ? kUnfit : operand(b, y, out.order, count, local, out.ys);
  return out.yh != kUnfit;
}

// The words found for a pair: in a list of words, per word its length,
// then its labels.
struct FoundWords {
  uint32_t offset;  // of the first word in the list
  uint32_t count;   // words kept
  uint32_t more;    // 1 when the intersection has more
};

// Finds the examples of the pair, a and b of content numbers x and y
// (kNone: none), appending them to out.
FoundWords find_examples(NETWORK *a, NETWORK *b, int32_t x, int32_t y, PodArray<uint32_t> &out) {
  FoundWords found{static_cast<uint32_t>(out.size()), 0, 0};
  ExampleWalk &walk = the_memo().walk;
  OperandStore local;
  WalkOperands pair;
  if (walk_operands(a, b, x, y, local, pair)) {
    walk.read_product<false>(*pair.xs, pair.xh, *pair.ys, pair.yh, pair.order);
    found.more = walk.collect(kExampleWords, pair.order, out, found.count) ? 1 : 0;
    return found;
  }
  // The walk needs a deterministic network only, so that no word comes
  // twice.
  NETWORK *both = intersection_as_is(a, b, 0);
  if (both != nullptr && !(both->flags & NET_DETERMINISTIC)) both = min_fsm(both, 0);
  if (both != nullptr && both->start != nullptr) {
    const LabelOrder order = label_order();
    walk.read_network(both, order);
    found.more = walk.collect(kExampleWords, order, out, found.count) ? 1 : 0;
  }
  free_network(both);
  return found;
}

// The walk's answer (ask) for a and b of content numbers x and y when
// both have one and the walk reads them, else compare's.
int walked_or(NETWORK *a, NETWORK *b, int32_t x, int32_t y,
              bool (ExampleWalk::*ask)(const OperandStore &, int32_t, const OperandStore &, int32_t, const LabelOrder &),
              int (*compare)(NETWORK *, NETWORK *)) {
  OperandStore local;
  WalkOperands pair;
  if (x == kNone || y == kNone || !walk_operands(a, b, x, y, local, pair)) return compare(a, b);
  return (the_memo().walk.*ask)(*pair.xs, pair.xh, *pair.ys, pair.yh, pair.order) ? 1 : 0;
}

// Appends the printed name of a label to text; each name is made once per
// compilation.
void append_label(Memo &m, uint32_t id, PodArray<char> &text) {
  while (m.label_text_at.size() <= id) m.label_text_at.push(kNone);
  int32_t &at = m.label_text_at[id];
  if (at == kNone) {
    char *name = nullptr;
    size_t length = 0;
    FILE *stream = open_memstream(&name, &length);
    if (stream == nullptr) not_enough_memory("CONTEXT_EXAMPLE");
    print_label(id, stream, 0);
    fclose(stream);
    at = static_cast<int32_t>(m.label_texts.size());
    for (size_t i = 0; i < length; i++) m.label_texts.push(name[i]);
    m.label_texts.push('\0');
    free(name);
  }
  for (const char *c = m.label_texts.data() + at; *c != '\0'; c++) text.push(*c);
}

// The words found, as printed, appended to text: a line per word, labels
// separated by a space, then "...\n" when there are more.
Memo::Examples example_text(const PodArray<uint32_t> &words, const FoundWords &found, PodArray<char> &text) {
  Memo &m = the_memo();
  const auto offset = static_cast<uint32_t>(text.size());
  size_t at = found.offset;
  for (uint32_t w = 0; w < found.count; w++) {
    const uint32_t length = words[at++];
    for (uint32_t i = 0; i < length; i++) {
      if (i > 0) text.push(' ');
      append_label(m, words[at++], text);
    }
    text.push('\n');
  }
  if (found.more)
    for (const char *c = "...\n"; *c != '\0'; c++) text.push(*c);
  return Memo::Examples{offset, static_cast<uint32_t>(text.size()) - offset, found.count};
}

void print_examples(const PodArray<char> &text, const Memo::Examples &found) {
  if (found.length > 0) fwrite(text.data() + found.offset, 1, found.length, stdout);
}

}  // namespace

void reset_language_memo(void) {
  if (memo == nullptr) return;
  if (network_hooks.network_freed == forget_language) network_hooks.network_freed = nullptr;
  memo->~Memo();
  vantle_free(memo);
  memo = nullptr;
}

void forget_language(NETWORK *net) {
  if (memo == nullptr || net == nullptr) return;
  Memo::Known *known = memo->by_network.find(net);
  if (known != nullptr) known->number = kNone;
}

void set_language_memo(int on) {
  enabled = on;
  reset_language_memo();
}

void set_example_walk_on_pairs(int on) {
  by_pairs = on;
  reset_language_memo();
}

int memo_intersect_p(NETWORK *a, NETWORK *b) {
  return remembered(&Memo::overlaps, a, b, [](NETWORK *a, NETWORK *b, int32_t x, int32_t y) {
    return walked_or(a, b, x, y, &ExampleWalk::product_meets, intersect_p);
  });
}

int memo_sublanguage_p(NETWORK *a, NETWORK *b) {
  return remembered(&Memo::inclusions, a, b, [](NETWORK *a, NETWORK *b, int32_t x, int32_t y) {
    return walked_or(a, b, x, y, &ExampleWalk::product_within, sublanguage_p);
  });
}

int64_t memo_print_intersection_words(NETWORK *a, NETWORK *b) {
  asked++;
  const int32_t x = enabled ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  // What is written so far goes out before the words are looked for:
  // whatever that may write to stderr comes after it.
  if (y == kNone) {
    fflush(stdout);
    PodArray<uint32_t> words("CONTEXT_EXAMPLE");
    PodArray<char> text("CONTEXT_EXAMPLE");
    const Memo::Examples found = example_text(words, find_examples(a, b, kNone, kNone, words), text);
    print_examples(text, found);
    return found.count;
  }
  Memo &m = the_memo();
  const uint64_t key = pair_key(x, y);
  const Memo::Examples *known = m.examples.find(key);
  Memo::Examples found{};
  if (known != nullptr) {
    answered++;
    found = *known;
  } else {
    fflush(stdout);
    m.example_words.clear();
    found = example_text(m.example_words, find_examples(a, b, x, y, m.example_words), m.example_text);
    m.examples.insert(key, found);
  }
  print_examples(m.example_text, found);
  return found.count;
}

namespace {

// a - b as minus_fsm makes it (a and b kept), its product made from the
// walk of pairs; null when the walk does not serve: neither operand may
// widen the other's OTHER (then the product reads the arcs as they are,
// and the result has a's sigma), a must be deterministic and without flag
// diacritics, b too without them, no shortcut of minus_fsm may apply, and
// the difference must not be empty.
NETWORK *walked_difference(NETWORK *a, NETWORK *b) {
  constexpr NET_FLAGS kFlags = NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;
  if (!by_pairs || a == b || !(a->flags & NET_DETERMINISTIC) || (a->flags & kFlags) || (b->flags & kFlags) ||
      !readable(a) || !readable(b) || sigma_widened_by(a, b) || sigma_widened_by(b, a) || minus_shortcut_p(a, b))
    return nullptr;
  const int32_t x = enabled ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  OperandStore local;
  WalkOperands pair;
  if (!walk_operands(a, b, x, y, local, pair)) return nullptr;
  ExampleWalk &walk = the_memo().walk;
  walk.read_product<true>(*pair.xs, pair.xh, *pair.ys, pair.yh, pair.order);
  NETWORK *result = make_network();
  const bool minimal = walk.make_minimal(result, pair.order);
  if (!minimal && !walk.make_pruned(result, pair.order)) {
    free_network(result);
    return nullptr;
  }
  result->flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA) | NET_EPSILON_FREE | NET_DETERMINISTIC | NET_PRUNED |
                  (a->flags & NET_LOOP_FREE) | (minimal ? NET_MINIMIZED : 0);
  result->sigma = copy_alphabet(sigma(a));
  result->labels = copy_alphabet(a->labels);
  walked_differences++;
  if (!minimal) return tidy_difference(result, 1, 1);
  // Compacted already: the labels it drops have no arcs; they leave the
  // sigma, which compacting puts in binary form, and the label alphabet
  // then lists its labels by id.
  label_to_binary(result->sigma);
  bool dropped = false;
  walk.each_dropped(pair.order, [&](uint32_t id) {
    sigma_remove_from(result->sigma, id);
    dropped = true;
  });
  result = tidy_difference(result, 0, 1);
  if (dropped) binary_to_label(label_to_binary(result->labels));
  return result;
}

}  // namespace

NETWORK *memo_minus(NETWORK *a, NETWORK *b) {
  NETWORK *walked = walked_difference(a, b);
  if (walked != nullptr) return walked;
  NETWORK *own_b = copy_if_changed(b, a);
  NETWORK *difference = minus_fsm(a, own_b != nullptr ? own_b : b, 1, 1, 1);
  free_network(own_b);
  return difference;
}

int64_t language_memo_asked(void) { return asked; }
int64_t language_memo_answered(void) { return answered; }
int64_t language_memo_walked(void) { return walked_differences; }
