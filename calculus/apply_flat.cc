// The contiguous copy of a network's arcs that the search of apply walks
// (see FlatArc): states numbered in list order, their records laid out
// along the likeliest paths from the start state.
#include <algorithm>

#include "calculus/apply_internal.h"
#include "calculus/match_rule.h"
#include "core/memory.h"
#include "core/support.h"

namespace vantle_apply {
namespace {

using vantle::PodArray;
using StateNumbers = vantle::OpenMap<const STATE *, uint32_t>;
using vantle::match_reads_unknown_p;
constexpr const char *kFlatTag = "APPLY_ARC_COPY";

// A network's states as a graph by number: the successors of state k are
// successor[first[k]] up to successor[first[k + 1]], in arc order.
struct FlatGraph {
  PodArray<const STATE *> by_number{kFlatTag};
  PodArray<uint32_t> first{kFlatTag};
  PodArray<uint32_t> successor{kFlatTag};
};

// A frame of the walks over a FlatGraph: a state and its next successor.
struct FlatFrame {
  uint32_t k, next;
};

// An ordinary arc of a state, while its record is written.
struct FlatPlain {
  uint32_t symbol, label, dest, position;
};

// Links each state of the graph to its successors (arcs to a state
// outside the list are left out).
void link_successors(StateNumbers &number, size_t arcs, FlatGraph &graph) {
  const auto states = static_cast<uint32_t>(graph.by_number.size());
  PodArray<uint32_t> &first = graph.first;
  PodArray<uint32_t> &successor = graph.successor;
  first.resize_zeroed(states + 1);
  successor.reserve(arcs);
  for (uint32_t k = 0; k < states; k++) {
    first[k] = static_cast<uint32_t>(successor.size());
    for (const ARC *arc = graph.by_number[k]->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t *found = number.find(arc->destination);
      if (found != nullptr) successor.push(*found);
    }
  }
  first[states] = static_cast<uint32_t>(successor.size());
}

// Counts the paths to a final state from each state, by a post-order
// walk, and puts each state's successors heaviest first; a cycle leaves
// the list order.
void sort_by_paths(FlatGraph &graph) {
  const auto states = static_cast<uint32_t>(graph.by_number.size());
  const PodArray<uint32_t> &first = graph.first;
  PodArray<uint32_t> &successor = graph.successor;
  PodArray<double> paths(states, kFlatTag);
  paths.fill(0.0);
  PodArray<uint8_t> color(kFlatTag);
  color.resize_zeroed(states);
  PodArray<FlatFrame> stack(kFlatTag);
  bool cyclic = false;
  for (uint32_t root = 0; root < states && !cyclic; root++) {
    if (color[root] != 0) continue;
    color[root] = 1;
    stack.push({root, first[root]});
    while (!stack.empty() && !cyclic) {
      auto &[k, next] = stack.back();
      if (next < first[k + 1]) {
        const uint32_t to = successor[next++];
        if (color[to] == 1) cyclic = true;
        if (color[to] == 0) {
          color[to] = 1;
          stack.push({to, first[to]});
        }
        continue;
      }
      double total = final_state_p(graph.by_number[k]) ? 1.0 : 0.0;
      for (uint32_t j = first[k]; j < first[k + 1]; j++) total += paths[successor[j]];
      paths[k] = total;
      color[k] = 2;
      stack.pop();
    }
  }
  if (!cyclic)
    for (uint32_t k = 0; k < states; k++)
      std::stable_sort(successor.begin() + first[k], successor.begin() + first[k + 1],
                       [&paths](uint32_t x, uint32_t y) { return paths[x] > paths[y]; });
}

// The states in the depth-first preorder of a walk from start, the states
// it does not reach last.
void walk_preorder(const FlatGraph &graph, uint32_t start, PodArray<uint32_t> &order) {
  const auto states = static_cast<uint32_t>(graph.by_number.size());
  const PodArray<uint32_t> &first = graph.first;
  order.reserve(states);
  PodArray<uint8_t> seen(kFlatTag);
  seen.resize_zeroed(states);
  PodArray<FlatFrame> stack(kFlatTag);
  seen[start] = 1;
  order.push(start);
  stack.push({start, first[start]});
  while (!stack.empty()) {
    auto &[k, next] = stack.back();
    if (next >= first[k + 1]) {
      stack.pop();
      continue;
    }
    const uint32_t to = graph.successor[next++];
    if (seen[to]) continue;
    seen[to] = 1;
    order.push(to);
    stack.push({to, first[to]});
  }
  for (uint32_t k = 0; k < states; k++)
    if (!seen[k]) order.push(k);
}

// Makes the copy, reading the labels as the search does.
struct FlatBuilder : SearchLabels {
  // The size of a state's record in words (see FlatArc).
  size_t record_words(const STATE *state) {
    size_t plain = 0, special = 0;
    bool identity = true, short_keys = true;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc), symbol = input_side(label);
      if (kind_of(symbol) != SYM_PLAIN || match_reads_unknown_p(symbol)) {
        special++;
      } else {
        plain++;
        identity = identity && label == symbol;
        short_keys = short_keys && symbol <= 0xffff;
      }
    }
    return 1 + (special > 0 ? 1 + plain + 3 * special : 0) + (short_keys ? (plain + 1) / 2 : plain) + plain +
           (identity ? 0 : plain);
  }

  // Numbers the states in list order; counts their arcs and the words of
  // their records.
  void number_states(const NETWORK *net, StateNumbers &number, FlatGraph &graph, size_t &arcs, size_t &words) {
    uint32_t states = 0;
    for (const STATE *state = net->states; state != nullptr; state = state->next) {
      number.insert(state, states++);
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs++;
      words += record_words(state);
    }
    graph.by_number.resize(states);
    uint32_t i = 0;
    for (const STATE *state = net->states; state != nullptr; state = state->next) graph.by_number[i++] = state;
  }

  // The offset of each state's record, the records laid out in order; a
  // record that fits in a cache line (16 words) does not straddle two: it
  // starts on the next line instead. The words taken in all.
  size_t lay_out_records(const FlatGraph &graph, const PodArray<uint32_t> &order, PodArray<uint32_t> &record) {
    size_t at = 0;
    for (uint32_t k : order) {
      const size_t size = record_words(graph.by_number[k]);
      if (size <= 16 && at % 16 + size > 16) at += 16 - at % 16;
      record[k] = static_cast<uint32_t>(at);
      at += size;
    }
    return at;
  }

  // Copies the arcs of state number i to flat_all from index a on, and
  // its ordinary arcs to plain sorted by (symbol, list position); the
  // number of its other arcs.
  uint32_t gather_arcs(NetView &view, const STATE *state, StateNumbers &number, const PodArray<uint32_t> &record,
                       PodArray<FlatPlain> &plain, uint32_t &a) {
    plain.clear();
    uint32_t position = 0, special = 0;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t *found = number.find(arc->destination);
      if (found == nullptr) continue;  // a destination outside the list is never reached
      const uint32_t label = arc_label(arc), symbol = input_side(label), dest = record[*found];
      view.flat_all[a++] = {label, dest};
      if (kind_of(symbol) == SYM_PLAIN && !match_reads_unknown_p(symbol))
        plain.push({symbol, label, dest, position});
      else
        special++;
      position++;
    }
    std::sort(plain.begin(), plain.end(), [](const FlatPlain &x, const FlatPlain &y) {
      return x.symbol != y.symbol ? x.symbol < y.symbol : x.position < y.position;
    });
    return special;
  }

  // Writes the record of state number i at out (see FlatArc), its arcs
  // gathered: the ordinary ones in plain, all of them in flat_all from
  // flat_first[i] up to a.
  void write_record(const NetView &view, const STATE *state, uint32_t i, uint32_t a, const PodArray<FlatPlain> &plain,
                    uint32_t special, uint32_t *out) {
    bool identity = true, short_keys = true;
    for (const FlatPlain &arc : plain) {
      identity = identity && arc.label == arc.symbol;
      short_keys = short_keys && arc.symbol <= 0xffff;
    }
    const auto count = static_cast<uint32_t>(plain.size());
    out[0] = count | (final_state_p(state) ? FLAT_FINAL : 0) | (special > 0 ? FLAT_SPECIAL : 0) |
             (identity ? FLAT_IDENTITY : 0) | (short_keys ? FLAT_SHORT : 0);
    uint32_t *next = out + 1;
    if (special > 0) *next++ = special;
    if (short_keys) {
      auto *keys = reinterpret_cast<uint16_t *>(next);
      for (uint32_t k = 0; k < count; k++) keys[k] = static_cast<uint16_t>(plain[k].symbol);
      if (count % 2 != 0) keys[count] = 0;
      next += (count + 1) / 2;
    } else {
      for (const FlatPlain &arc : plain) *next++ = arc.symbol;
    }
    for (const FlatPlain &arc : plain) *next++ = arc.dest;
    if (!identity)
      for (const FlatPlain &arc : plain) *next++ = arc.label;
    if (special > 0) {
      for (const FlatPlain &arc : plain) *next++ = arc.position;
      for (uint32_t k = view.flat_first[i], p = 0; k < a; k++, p++) {
        const uint32_t symbol = input_side(view.flat_all[k].label);
        if (kind_of(symbol) == SYM_PLAIN && !match_reads_unknown_p(symbol)) continue;
        *next++ = view.flat_all[k].label;
        *next++ = view.flat_all[k].dest;
        *next++ = p;
      }
    }
  }

  // The contiguous copy of a network's arcs (see FlatArc): states
  // numbered in list order through a table from state to number (the
  // client words are left alone). O(states + arcs log arcs).
  void make_flat(NetView &view) {
    NETWORK *net = view.net;
    StateNumbers number(kFlatTag);
    FlatGraph graph;
    size_t words = 0, arcs = 0;
    number_states(net, number, graph, arcs, words);
    if (number.find(net->start) == nullptr || words >= 0x7fffffffu) return;
    const auto states = static_cast<uint32_t>(graph.by_number.size());
    // The record of each state, by number. Records are laid out in the
    // depth-first preorder of a walk from the start state (states it does
    // not reach last), so that the states of one path tend to share cache
    // lines and pages. In a network without cycles the walk takes each
    // state's successors heaviest first (most paths to a final state), so
    // that the likeliest next state of a lookup tends to follow its
    // predecessor; otherwise in list order.
    link_successors(number, arcs, graph);
    sort_by_paths(graph);
    PodArray<uint32_t> order(kFlatTag);
    walk_preorder(graph, *number.find(net->start), order);
    PodArray<uint32_t> record(states, kFlatTag);
    words = lay_out_records(graph, order, record);
    if (words >= 0x7fffffffu) return;
    // The records start on a cache line.
    view.flat_block = static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * (words + 1) + 64, kFlatTag));
    view.flat = reinterpret_cast<uint32_t *>((reinterpret_cast<uintptr_t>(view.flat_block) + 63) & ~uintptr_t{63});
    view.flat_all = static_cast<FlatArc *>(vantle_malloc(sizeof(FlatArc) * (arcs + 1), kFlatTag));
    view.flat_first = static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * (states + 1), kFlatTag));
    PodArray<FlatPlain> plain(kFlatTag);
    uint32_t i = 0, a = 0;
    for (const STATE *state = net->states; state != nullptr; state = state->next, i++) {
      view.flat_first[i] = a;
      const uint32_t special = gather_arcs(view, state, number, record, plain, a);
      write_record(view, state, i, a, plain, special, view.flat + record[i]);
    }
    view.flat_first[states] = a;
    // The state numbers of the records, by their offsets (ascending).
    view.flat_offsets = static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * (states + 1), kFlatTag));
    view.flat_numbers = static_cast<uint32_t *>(vantle_malloc(sizeof(uint32_t) * (states + 1), kFlatTag));
    for (uint32_t k = 0; k < states; k++) {
      view.flat_offsets[k] = record[order[k]];
      view.flat_numbers[k] = order[k];
    }
    view.flat_count = states;
    view.flat_start = record[*number.find(net->start)];
    view.kind = 4;
  }
};

}  // namespace

void make_flat(SearchLabels labels, NetView &view) { FlatBuilder{labels}.make_flat(view); }

}  // namespace vantle_apply
