#include "calculus/analysis.h"

#include <algorithm>

#include "calculus/internal/conventions.h"
#include "calculus/prune.h"
#include "calculus/words.h"
#include "core/context.h"
#include "core/support.h"
#include "core/net_vector.h"

namespace {

bool null_operand(const void *object, const char *function) {
  if (object != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function);
  return true;
}

// Calls on_state(state) for every state and on_arc(state, arc) for every
// arc of it, through the arc iterator: the state list in order, or for a
// compacted network the states reached from its start (depth first, on an
// explicit stack). An arc is the iterator's and valid only during the call.
template <typename OnState, typename OnArc>
void walk_arcs(NETWORK *net, OnState on_state, OnArc on_arc) {
  ARC_ITERATOR iterator = {};
  init_arc_iterator(&iterator, net);
  auto walk_state = [&](STATE *state, auto &&on_destination) {
    on_state(state);
    uintptr_t position = 0;
    int last = 0;
    start_arc_walk(&iterator, state, &position, &last);
    for (ARC *arc = next_arc(&iterator, &position, &last); arc != nullptr; arc = next_arc(&iterator, &position, &last)) {
      on_arc(state, arc);
      on_destination(arc->destination);
    }
  };
  if (!(net->flags & NET_COMPACTED)) {
    for (STATE *state = net->states; state != nullptr; state = state->next) walk_state(state, [](STATE *) {});
  } else {
    vantle::OpenSet<STATE *> seen("WALK_ARCS");
    vantle::PodArray<STATE *> todo("WALK_ARCS");
    STATE *start = arc_iterator_start(&iterator, net);
    if (start != nullptr && seen.insert(start)) todo.push(start);
    while (!todo.empty()) {
      STATE *state = todo.pop();
      walk_state(state, [&](STATE *destination) {
        if (destination != nullptr && seen.insert(destination)) todo.push(destination);
      });
    }
  }
  free_arc_iterator(&iterator);
}

LABEL_STATS *new_label_stats(int32_t size) {
  if (size < 1) size = 1;
  auto *stats = static_cast<LABEL_STATS *>(vantle_calloc(1, sizeof(LABEL_STATS), "MAKE_LABEL_STATS"));
  stats->highest_index = size - 1;
  stats->entries = static_cast<LABEL_COUNT *>(vantle_calloc(static_cast<size_t>(size), sizeof(LABEL_COUNT),
                                                            "MAKE_LABEL_STATS"));
  return stats;
}

// Entries for every id of the labels alphabet (label form).
int32_t labels_size(NETWORK *net) {
  if (net->labels == nullptr) return 1;
  ALPH *labels = binary_to_label(net->labels);
  uint32_t highest = 0;
  for (int32_t i = 0; i < labels->len; i++)
    if (labels->items[i] != NO_LABEL && labels->items[i] > highest) highest = labels->items[i];
  return static_cast<int32_t>(highest) + 1;
}

// Entries for every position of the sigma (binary form).
int32_t sigma_size(NETWORK *net) {
  if (net->sigma == nullptr) return 1;
  return label_to_binary(net->sigma)->len;
}

void report_tally_size() { report_error("Incorrect size of alphabet tally in MAKE_LABEL_STATS."); }

}  // namespace

namespace vantle {

bool count_label(LABEL_STATS *stats, uint32_t id) {
  if (id > static_cast<uint32_t>(stats->highest_index)) return false;
  LABEL_COUNT &entry = stats->entries[id];
  if (entry.count == 0) {
    entry.id = static_cast<int32_t>(id);
    stats->used += 1;
  }
  entry.count += 1;
  return true;
}

}  // namespace vantle

void sort_label_stats(LABEL_STATS *stats) {
  if (stats == nullptr) return;
  std::sort(stats->entries, stats->entries + stats->highest_index + 1, [](const LABEL_COUNT &a, const LABEL_COUNT &b) {
    return a.count != b.count ? a.count > b.count : a.id < b.id;
  });
}

LABEL_STATS *make_label_stats(NETWORK *net, int split) {
  if (null_operand(net, "make_label_stats")) return nullptr;
  vantle::LabelMapScope scope(net);
  LABEL_STATS *stats = new_label_stats(split ? sigma_size(net) : labels_size(net));
  bool reported = false;
  auto count = [&](uint32_t id) {
    if (!vantle::count_label(stats, id) && !reported) {
      report_tally_size();
      reported = true;
    }
  };
  walk_arcs(net, [](STATE *) {}, [&](STATE *, const ARC *arc) {
    const uint32_t label = arc_label(arc);
    if (!split) {
      count(label);
      return;
    }
    const uint32_t upper = upper_id(label), lower = lower_id(label);
    if (upper == label && lower == label) {
      if (label != EPSILON) count(label);
      return;
    }
    if (upper != EPSILON) count(upper);
    if (lower != EPSILON) count(lower);
  });
  sort_label_stats(stats);
  return stats;
}

LABEL_STATS *make_word_label_stats(int side, NETWORK *net) {
  if (null_operand(net, "make_word_label_stats")) return nullptr;
  int32_t size = side == BOTH_SIDES ? labels_size(net) : sigma_size(net);
  if (size <= static_cast<int32_t>(STAR_SYMBOL)) size = static_cast<int32_t>(STAR_SYMBOL) + 1;
  LABEL_STATS *stats = new_label_stats(size);
  collect_word_labels(net, fsm_settings.word_loop_limit, side, fsm_settings.obey_flags, fsm_settings.show_flags,
                      stats);
  sort_label_stats(stats);
  return stats;
}

void free_label_stats(LABEL_STATS *stats) {
  if (stats == nullptr) return;
  vantle_free(stats->entries);
  vantle_free(stats);
}

ARC_HISTOGRAM *new_arc_histogram(NETWORK *net) {
  if (null_operand(net, "new_arc_histogram")) return nullptr;
  if (!(net->flags & (NET_HAS_ARC_VECTORS | NET_COMPACTED))) prune_fsm(net, 0);
  // One count per state found: the array grows with the states met, so a
  // recorded state count that is too low is never trusted.
  vantle::PodArray<int64_t> arcs("NEW_ARC_HISTOGRAM");
  walk_arcs(net, [&](STATE *) { arcs.push(0); }, [&](STATE *, const ARC *) { arcs.back() += 1; });
  const int64_t found = static_cast<int64_t>(arcs.size());
  if (found != net->num_states) {
    report_warning("State count is set incorrectly.\n    Should be %lld but set to %lld. Error corrected.",
                   static_cast<long long>(found), static_cast<long long>(net->num_states));
    net->num_states = static_cast<int32_t>(found);
  }
  std::sort(arcs.begin(), arcs.end(), [](int64_t a, int64_t b) { return a > b; });
  auto *histogram = static_cast<ARC_HISTOGRAM *>(vantle_calloc(1, sizeof(ARC_HISTOGRAM), "NEW_ARC_HISTOGRAM"));
  histogram->capacity = 500;
  histogram->state_counts = static_cast<int64_t *>(vantle_malloc(500 * sizeof(int64_t), "MAKE_VECTOR"));
  histogram->arc_counts = static_cast<int64_t *>(vantle_malloc(500 * sizeof(int64_t), "MAKE_VECTOR"));
  for (size_t i = 0; i < arcs.size();) {
    size_t j = i;
    while (j < arcs.size() && arcs[j] == arcs[i]) j++;
    if (histogram->groups == histogram->capacity) {
      const size_t capacity = 2 * static_cast<size_t>(histogram->capacity);
      histogram->state_counts =
          static_cast<int64_t *>(vantle_realloc(histogram->state_counts, capacity * sizeof(int64_t), "EXTEND_VECTOR"));
      histogram->arc_counts =
          static_cast<int64_t *>(vantle_realloc(histogram->arc_counts, capacity * sizeof(int64_t), "EXTEND_VECTOR"));
      histogram->capacity = static_cast<int32_t>(capacity);
    }
    histogram->state_counts[histogram->groups] = static_cast<int64_t>(j - i);
    histogram->arc_counts[histogram->groups] = arcs[i];
    histogram->groups += 1;
    i = j;
  }
  return histogram;
}

void free_arc_histogram(ARC_HISTOGRAM *histogram) {
  if (histogram == nullptr) return;
  vantle_free(histogram->state_counts);
  vantle_free(histogram->arc_counts);
  vantle_free(histogram);
}

// ---------------------------------------------------------------------
// Side loops

namespace {

constexpr uint32_t kNone = 0xffffffffu;

// The arcs that side loops can use, on states numbered in the order they
// were met: arcs empty on the side (with their labels) and *ALTCHAIN* arcs.
struct SideGraph {
  struct Edge {
    uint32_t to;     // destination number
    uint32_t label;  // the arc's label
    bool chain;      // an *ALTCHAIN* arc: followed without a label
  };
  vantle::PodArray<uint32_t> first{"COLLECT_SIDE_LOOPS"};  // first edge of each state; size n + 1
  vantle::PodArray<Edge> edges{"COLLECT_SIDE_LOOPS"};
  vantle::PodArray<uint32_t> candidates{"COLLECT_SIDE_LOOPS"};  // in the order found
  uint32_t count = 0;                                            // states

  void build(NETWORK *net, int side) {
    vantle::OpenMap<STATE *, uint32_t> number("COLLECT_SIDE_LOOPS");
    auto number_of = [&](STATE *state) {
      if (uint32_t *known = number.find(state)) return *known;
      number.insert(state, count);
      return count++;
    };
    // Edges are grouped by the state they leave; states may be numbered
    // (as destinations) before their own arcs are met.
    vantle::PodArray<uint32_t> from("COLLECT_SIDE_LOOPS");
    vantle::PodArray<uint8_t> candidate("COLLECT_SIDE_LOOPS");
    uint32_t current = 0;
    walk_arcs(net, [&](STATE *state) { current = number_of(state); },
              [&](STATE *, const ARC *arc) {
                const uint32_t label = arc_label(arc);
                const bool chain = label == ALTCHAIN_SYMBOL;
                const uint32_t symbol = side == UPPER ? upper_id(label) : lower_id(label);
                if (!chain && symbol != EPSILON) return;
                const uint32_t to = number_of(arc->destination);
                from.push(current);
                edges.push({to, label, chain});
                if (chain) return;
                candidate.cover(to + 1);
                if (!candidate[to]) {
                  candidate[to] = 1;
                  candidates.push(to);
                }
              });
    // Counting sort of the edges by the state they leave, keeping order.
    first.resize_zeroed(count + 1);
    for (size_t i = 0; i < from.size(); i++) first[from[i] + 1] += 1;
    for (uint32_t s = 0; s < count; s++) first[s + 1] += first[s];
    vantle::PodArray<Edge> sorted("COLLECT_SIDE_LOOPS");
    sorted.resize(edges.size());
    vantle::PodArray<uint32_t> fill("COLLECT_SIDE_LOOPS");
    fill.resize(count);
    for (uint32_t s = 0; s < count; s++) fill[s] = first[s];
    for (size_t i = 0; i < from.size(); i++) sorted[fill[from[i]]++] = edges[i];
    edges.swap(sorted);
  }
};

// Strongly connected parts of the side graph among the states not done,
// kept up to date as candidates are done (Tarjan's algorithm on an
// explicit stack).
class Components {
 public:
  explicit Components(const SideGraph &graph)
      : graph_(graph),
        component_(graph.count, "COLLECT_SIDE_LOOPS"),
        index_(graph.count, "COLLECT_SIDE_LOOPS"),
        low_(graph.count, "COLLECT_SIDE_LOOPS") {
    component_.fill(kNone);
    index_.fill(kNone);
    for (uint32_t s = 0; s < graph.count; s++)
      if (index_[s] == kNone) split(s, kNone);
  }

  uint32_t of(uint32_t state) const { return component_[state]; }
  bool cyclic(uint32_t state) const { return cyclic_[component_[state]] != 0; }

  // Takes a state out of its part (it is done) and splits the rest of the
  // part into its strongly connected parts again.
  void remove(uint32_t state, const vantle::PodArray<uint8_t> &done) {
    const uint32_t part = component_[state];
    component_[state] = kNone;
    if (!cyclic_[part]) return;
    // The other members: every one is reached from the removed state.
    members_.clear();
    const SideGraph::Edge *edges = graph_.edges.data();
    for (uint32_t e = graph_.first[state]; e < graph_.first[state + 1]; e++) {
      const uint32_t to = edges[e].to;
      if (component_[to] == part && index_[to] != kNone) {
        index_[to] = kNone;
        members_.push(to);
      }
    }
    for (size_t i = 0; i < members_.size(); i++) {
      const uint32_t s = members_[i];
      for (uint32_t e = graph_.first[s]; e < graph_.first[s + 1]; e++) {
        const uint32_t to = edges[e].to;
        if (component_[to] == part && index_[to] != kNone && !done[to]) {
          index_[to] = kNone;
          members_.push(to);
        }
      }
    }
    for (size_t i = 0; i < members_.size(); i++)
      if (index_[members_[i]] == kNone) split(members_[i], part);
  }

 private:
  struct Visit {
    uint32_t state;  // the state
    uint32_t edge;   // its next edge to look at
  };

  // Tarjan's search from root over the states of `part` (kNone: all) that
  // have no index yet.
  void split(uint32_t root, uint32_t part) {
    const SideGraph::Edge *edges = graph_.edges.data();
    auto inside = [&](uint32_t s) { return component_[s] == part; };
    auto enter = [&](uint32_t s) {
      index_[s] = low_[s] = next_index_++;
      component_[s] = kOnStack;
      stack_.push(s);
      visits_.push({s, graph_.first[s]});
    };
    enter(root);
    while (!visits_.empty()) {
      Visit &visit = visits_.back();
      const uint32_t s = visit.state;
      if (visit.edge < graph_.first[s + 1]) {
        const uint32_t to = edges[visit.edge++].to;
        if (index_[to] == kNone && inside(to))
          enter(to);
        else if (component_[to] == kOnStack && index_[to] < low_[s])
          low_[s] = index_[to];
        continue;
      }
      visits_.pop();
      if (!visits_.empty()) {
        const uint32_t parent = visits_.back().state;
        if (low_[s] < low_[parent]) low_[parent] = low_[s];
      }
      if (low_[s] != index_[s]) continue;
      const uint32_t id = static_cast<uint32_t>(cyclic_.size());
      uint32_t size = 0, member;
      do {
        member = stack_.pop();
        component_[member] = id;
        size++;
      } while (member != s);
      bool loop = size > 1;
      for (uint32_t e = graph_.first[s]; e < graph_.first[s + 1] && !loop; e++) loop = edges[e].to == s;
      cyclic_.push(loop ? 1 : 0);
    }
  }

  static constexpr uint32_t kOnStack = 0xfffffffeu;
  const SideGraph &graph_;
  vantle::PodArray<uint32_t> component_;  // part of each state; kNone once done
  vantle::PodArray<uint32_t> index_;      // Tarjan's numbers; kNone when not yet searched
  vantle::PodArray<uint32_t> low_;
  vantle::PodArray<uint8_t> cyclic_{"COLLECT_SIDE_LOOPS"};  // by part: it holds a loop
  vantle::PodArray<uint32_t> stack_{"COLLECT_SIDE_LOOPS"};
  vantle::PodArray<Visit> visits_{"COLLECT_SIDE_LOOPS"};
  vantle::PodArray<uint32_t> members_{"COLLECT_SIDE_LOOPS"};
  uint32_t next_index_ = 0;
};

void cut_lab_vector(LAB_VECTOR *vector, int32_t length) {
  for (int32_t i = length; i < vector->length; i++) vector->items[i] = NO_LABEL;
  vector->length = length;
}

bool same_labels(const LAB_VECTOR *a, const LAB_VECTOR *b) {
  if (a->length != b->length) return false;
  for (int32_t i = 0; i < a->length; i++)
    if (a->items[i] != b->items[i]) return false;
  return true;
}

// The depth-first search of Part "side loops" from candidate c: collects
// into vector the labels of every loop back to c through states of c's
// part that are neither done nor on the current path. True on success.
bool search_loops(const SideGraph &graph, const Components &parts, const vantle::PodArray<uint8_t> &done,
                  vantle::PodArray<uint8_t> &on_path, uint32_t c, LAB_VECTOR *vector) {
  struct Step {
    uint32_t state;    // the state entered
    uint32_t edge;     // its next edge to try
    int32_t length;    // the vector's length before the edge being followed
    bool success;      // some branch from the state closed a loop
    bool chain;        // the edge being followed is an *ALTCHAIN* arc
  };
  const uint32_t part = parts.of(c);
  const SideGraph::Edge *edges = graph.edges.data();
  vantle::PodArray<Step> steps("COLLECT_SIDE_LOOPS");
  steps.push({c, graph.first[c], 0, false, false});
  on_path[c] = 1;
  bool result = false;
  while (!steps.empty()) {
    Step &step = steps.back();
    if (step.edge >= graph.first[step.state + 1]) {
      const bool success = step.success;
      on_path[step.state] = 0;
      steps.pop();
      if (steps.empty()) {
        result = success;
        break;
      }
      Step &parent = steps.back();
      if (parent.chain) {
        // A loop through the continuation ends the parent's search.
        if (success) {
          parent.success = true;
          parent.edge = graph.first[parent.state + 1];
        }
      } else if (success) {
        parent.success = true;
      } else {
        cut_lab_vector(vector, parent.length);
      }
      continue;
    }
    const SideGraph::Edge &edge = edges[step.edge++];
    step.chain = edge.chain;
    step.length = vector->length;
    if (!edge.chain) append_to_lab_vector(vector, edge.label);
    if (edge.to == c) {
      step.success = true;
      if (edge.chain) step.edge = graph.first[step.state + 1];
      continue;
    }
    if (on_path[edge.to] || done[edge.to] || parts.of(edge.to) != part) {
      if (!edge.chain) cut_lab_vector(vector, step.length);
      continue;
    }
    on_path[edge.to] = 1;
    steps.push({edge.to, graph.first[edge.to], 0, false, false});
  }
  return result;
}

}  // namespace

int collect_side_loops(NETWORK *net, int side, LAB_VECTOR_TABLE *table) {
  if (null_operand(net, "collect_side_loops") || null_operand(table, "collect_side_loops")) return 0;
  vantle::LabelMapScope scope(net);
  SideGraph graph;
  graph.build(net, side);
  if (graph.candidates.empty()) return 0;
  Components parts(graph);
  vantle::PodArray<uint8_t> done(graph.count, "COLLECT_SIDE_LOOPS");
  vantle::PodArray<uint8_t> on_path(graph.count, "COLLECT_SIDE_LOOPS");
  done.fill(0);
  on_path.fill(0);
  const int32_t size = table->vector_count;
  int found = 0;
  while (!graph.candidates.empty() && table->used < size) {
    const uint32_t c = graph.candidates.pop();
    if (parts.cyclic(c)) {
      LAB_VECTOR *&member = table->vectors[table->used];
      if (member == nullptr) member = make_lab_vector(table->vector_length);
      cut_lab_vector(member, 0);
      if (search_loops(graph, parts, done, on_path, c, member)) {
        found = 1;
        bool known = false;
        for (int32_t i = 0; i < table->used && !known; i++) known = same_labels(table->vectors[i], member);
        if (!known) table->used += 1;
      }
    }
    done[c] = 1;
    parts.remove(c, done);
  }
  // A member filled by a search whose loop was known already is left empty.
  if (table->used < table->vector_count && table->vectors[table->used] != nullptr)
    cut_lab_vector(table->vectors[table->used], 0);
  return found;
}

NETWORK *compacted_nv_error(NV *nets, const char *operation) {
  if (nets != nullptr) {
    vantle::OpenSet<NETWORK *> freed("COMPACTED_NV_ERROR");
    for (int32_t i = 0; i < nets->len; ++i) {
      NETWORK *net = nets->nets[i];
      nets->nets[i] = nullptr;
      if (net != nullptr && freed.insert(net)) free_network(net);
    }
  }
  vantle::report_compacted(operation);
  return null_fsm();
}
