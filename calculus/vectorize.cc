#include "calculus/vectorize.h"

#include <algorithm>
#include <cstring>

#include "calculus/determinize.h"
#include "calculus/flag_elimination.h"
#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/containers.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/support.h"
#include "core/traversal.h"
#include "core/vector_state.h"

namespace {

constexpr uint32_t kBlockBudget = 16 * 4096;  // bytes of destination tables per block
constexpr int kKept = 1;       // arc mark: the arc stays in an arc list
constexpr int kCollected = 2;  // arc mark: the arc is on the list of arcs to free

constinit int32_t vectorize_n = 50;

// The arc count of a state: chains through a final *ALTCHAIN* arc go on
// with the destination's arcs. A chain that runs in a circle stops.
// on_arc sees every arc counted.
template <class OnArc>
int64_t state_arc_count(const STATE *state, int32_t state_total, OnArc on_arc) {
  int64_t count = 0;
  int32_t hops = 0;
  const ARC *arc = state->arcs;
  while (arc != nullptr) {
    count++;
    on_arc(arc);
    if (arc->next == nullptr && arc_label(arc) == ALTCHAIN_SYMBOL && arc->destination != nullptr &&
        !(arc->destination->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) && ++hops <= state_total) {
      arc = arc->destination->arcs;
      continue;
    }
    arc = arc->next;
  }
  return count;
}

int64_t state_arc_count(const STATE *state, int32_t state_total) {
  return state_arc_count(state, state_total, [](const ARC *) {});
}

// Moves the arc lists of the states whose client word holds a record (of
// the given states, in list order) to a list of arcs to free, stopping at
// arcs that stay in some list; installs the records; frees the arcs.
void install_arc_vectors(NETWORK *net, const vantle::PodArray<STATE *> &states) {
  ARC *to_free = nullptr;
  for (STATE *state : states) {
    if (state->client == nullptr || (state->flags & STATE_VECTORIZED)) continue;
    ARC *arc = state->arcs;
    while (arc != nullptr && arc_mark(arc) != kKept && arc_mark(arc) != kCollected) {
      ARC *next = arc->next;
      set_arc_mark(arc, kCollected);
      arc->next = to_free;
      to_free = arc;
      arc = next;
    }
    state->vector = static_cast<ARC_VECTOR *>(state->client);
    state->flags |= STATE_VECTORIZED;
    state->client = nullptr;
  }
  while (to_free != nullptr) {
    ARC *next = to_free->next;
    set_arc_mark(to_free, 0);
    free_arc(to_free);
    net->num_arcs -= 1;
    to_free = next;
  }
}

// Removes the states that the start state no longer reaches (optimized
// networks lose the states only chain arcs led to). Returns the
// vectorized states removed. Depth first over an explicit stack.
int remove_unreachable_states(NETWORK *net) {
  if (net->start == nullptr) return 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
  VECTOR *stack = make_vector(64);
  set_state_visit_mark(net->start, 1);
  push_to_vector(stack, net->start);
  const int32_t positions = net->vectorized_label_count;
  while (stack->count > 0) {
    STATE *state = static_cast<STATE *>(stack->items[--stack->count]);
    auto visit = [&](STATE *next) {
      if (next != nullptr && state_visit_mark(next) == 0) {
        set_state_visit_mark(next, 1);
        push_to_vector(stack, next);
      }
    };
    if (state->flags & STATE_VECTORIZED) {
      for (int32_t p = 0; p < positions; p++) visit(state->vector->destinations[p]);
    } else {
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) visit(arc->destination);
    }
  }
  free_vector(stack);
  int removed_vectorized = 0;
  STATE **link = &net->states;
  while (*link != nullptr) {
    STATE *state = *link;
    if (state_visit_mark(state) != 0) {
      set_state_visit_mark(state, 0);
      link = &state->next;
      continue;
    }
    *link = state->next;
    if (state->flags & STATE_VECTORIZED) {
      free_state_vector(net, state->vector);
      state->arcs = nullptr;
      state->flags &= ~STATE_VECTORIZED;
      removed_vectorized++;
    } else {
      free_state_arcs(state, net);
    }
    free_state(state);
    net->num_states -= 1;
  }
  withdraw_claims_for_removal(net);
  return removed_vectorized;
}

// What one walk over the states finds before vectorize_net changes
// anything: the states to vectorize, in list order, the states vectorized
// already, and whether any mark or client word is set.
struct Survey {
  vantle::PodArray<STATE *> busy{"VECTORIZE_NET"};
  int vectorized = 0;
  bool states_marked = false;  // a visit mark or a client word
  bool arcs_marked = false;
  bool virtual_states = false;
};

void survey_states(NETWORK *net, int32_t threshold, Survey *survey) {
  uint32_t arc_bits = 0, state_bits = 0;
  bool clients = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state_bits |= state->flags;
    clients = clients || state->client != nullptr;
    if (state->flags & STATE_VECTORIZED) {
      survey->vectorized++;
      continue;
    }
    // The marks read on the way: a chain's arcs are those of another
    // state, read anyway.
    const int64_t count =
        state_arc_count(state, net->num_states, [&arc_bits](const ARC *arc) { arc_bits |= arc->label_word; });
    if (count >= threshold) survey->busy.push(state);
  }
  survey->states_marked = clients || (state_bits & STATE_VISIT_MASK) != 0;
  survey->arcs_marked = (arc_bits & ARC_MARK_MASK) != 0;
  survey->virtual_states = (state_bits & STATE_VIRTUAL) != 0;
}

// Whether no state can reach the threshold: a state of a deterministic
// network has at most one arc per label, so a network with fewer labels
// than the threshold has no busy state, unless *ALTCHAIN* arcs go on with
// the arcs of other states.
bool fewer_labels_than(const NETWORK *net, int32_t threshold) {
  const ALPH *labels = net->labels;
  if (labels == nullptr || labels->len >= threshold) return false;
  if (labels->type == ALPH_LABEL_FORM) {
    for (int32_t i = 0; i < labels->len; i++)
      if (labels->items[i] == ALTCHAIN_SYMBOL) return false;
    return true;
  }
  return !(ALTCHAIN_SYMBOL < static_cast<uint32_t>(labels->len) && labels->items[ALTCHAIN_SYMBOL] != 0);
}

// clear_all_marks, skipping the walks that would find nothing to clear.
void clear_marks_found(NETWORK *net, const Survey &survey) {
  if (survey.arcs_marked || survey.virtual_states) {
    clear_all_marks(net);
  } else if (survey.states_marked) {
    clear_visit_marks(net);
  } else {
    net->flags &= ~(NET_VISIT_MARKS_DIRTY | NET_PATH_INDEXED);
  }
}

// Marks the arcs of the states that keep their lists (those below the
// threshold) as kept.
void mark_kept_arcs(NETWORK *net, int32_t threshold) {
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if ((state->flags & STATE_VECTORIZED) || state_arc_count(state, net->num_states) >= threshold) continue;
    for (ARC *arc = state->arcs; arc != nullptr && arc_mark(arc) != kKept; arc = arc->next) set_arc_mark(arc, kKept);
  }
}

// The input id of a label in the dense form: the symbol itself, or the
// lower side of a pair.
uint32_t dense_input_id(uint32_t label) { return lower_id(label); }

}  // namespace

int32_t vectorize_n_setting(void) { return vectorize_n; }
void set_vectorize_n_setting(int32_t value) { vectorize_n = value; }

int32_t vectorize_threshold(NETWORK *net, int32_t threshold) {
  const OBJECT *value = get_prop_value(net, VECTORIZE_N);
  if (value != nullptr && value->type == OBJECT_INTEGER) threshold = value->value.integer;
  return threshold < 1 ? 1 : threshold;
}

int vector_epsilon_in_nv_p(const VECTOR *nets) {
  if (nets == nullptr) return 0;
  for (int32_t i = 0; i < nets->count; i++) {
    const NETWORK *net = static_cast<const NETWORK *>(nets->items[i]);
    if (net != nullptr && net->sigma != nullptr && sigma_member(net->sigma, VECTOR_EPSILON)) return 1;
  }
  return 0;
}

int vectorize_net(NETWORK *net, int32_t threshold) {
  if (net == nullptr) return 0;
  const int32_t n = vectorize_threshold(net, threshold);
  if (!(net->flags & NET_DETERMINISTIC)) {
    report_warning("Can't vectorize a non-deterministic network.");
    return 0;
  }
  if (net->flags & NET_HAS_ARC_VECTORS) return 0;
  if (net->flags & (NET_COMPACTED | NET_VIRTUAL)) return 0;
  if (net->flags & NET_REDUCED_LABELSET) restore_label_set(net, nullptr);
  if (fewer_labels_than(net, n)) return 0;
  Survey survey;
  survey_states(net, n, &survey);
  if (survey.busy.empty()) return 0;

  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  if (net->labels->type != ALPH_LABEL_FORM) binary_to_label(net->labels);
  free_alph(net->compacted_labels);
  free_alph(net->vectorized_labels);
  net->compacted_labels = alph_inverse_map(net->labels);
  net->vectorized_labels = copy_alphabet(net->labels);
  net->vectorized_label_count = net->labels->len;
  const int32_t count = net->vectorized_label_count;
  clear_marks_found(net, survey);
  if (count <= 0) return 0;

  const uint32_t table_bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(STATE *));
  if (net->private_heap == nullptr) {
    uint32_t cells = table_bytes >= kBlockBudget ? 1 : kBlockBudget / table_bytes;
    cells = std::min<uint32_t>(cells, static_cast<uint32_t>(survey.busy.size()));
    net->private_heap = init_heap(table_bytes, std::max<uint32_t>(cells, 1), "Net arc vectors");
    if (net->private_heap == nullptr) not_enough_memory("VECTORIZE_NET");
  }

  // Every client word is clear: a busy state's chain reads the records of
  // the busy states before it and the arcs of the others.
  int converted = survey.vectorized;
  bool made = false;
  for (STATE *state : survey.busy) {
    converted++;
    make_vector_state(state, net, net->compacted_labels, count);
    made = made || state->client != nullptr;
  }
  // Arc lists share no cells unless the network says so: then the arcs of
  // the lists that stay are marked, so that the collection stops at them.
  const bool shared = (net->flags & NET_SHARED_ARC_LISTS) != 0;
  if (made) {
    if (shared) mark_kept_arcs(net, n);
    net->flags |= NET_HAS_ARC_VECTORS;
    net->flags &= ~NET_ARCS_SORTED;
    install_arc_vectors(net, survey.busy);  // only they have records
    if (net->flags & NET_OPTIMIZED) converted -= remove_unreachable_states(net);
    if (shared)
      for (STATE *state = net->states; state != nullptr; state = state->next)
        if (!(state->flags & STATE_VECTORIZED))
          for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) set_arc_mark(arc, 0);
  }
  return converted;
}

int vectorize_dense_net(NETWORK *net) {
  if (net == nullptr) return 0;
  if (net->flags & NET_HAS_ARC_VECTORS) {
    fsm_fprintf(stdout, "Net is already vectorized, nothing to do\n");
    return 0;
  }
  if (net->flags & NET_SHARED_ARC_LISTS) {
    fsm_fprintf(stdout, "Can't vectorized a shared-arc net. Unshare and reoptimize.\n");
    return 0;
  }
  linearbounded_p(0, net);
  linearbounded_p(1, net);
  // Numbers the states from 1 and marks the targets of **VECTOR_EPSILON**.
  intptr_t number = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client_number = ++number;
    set_state_visit_mark(state, 0);
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == VECTOR_EPSILON && arc->destination != nullptr) set_state_visit_mark(arc->destination, 1);
  }
  net->flags |= NET_VISIT_MARKS_DIRTY;
  int vectors = 0;
  int64_t arcs_stored = 0, words_total = 0;
  bool failed = false;
  for (STATE *state = net->states; state != nullptr && !failed; state = state->next) {
    if (state_visit_mark(state) != 1 || (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL))) continue;
    // The arcs read: the state's own, a final *ALTCHAIN* arc going on with
    // its destination's arcs.
    auto walk = [&](auto &&visit) {
      int32_t hops = 0;
      for (const ARC *arc = state->arcs; arc != nullptr;) {
        if (arc->next == nullptr && arc_label(arc) == ALTCHAIN_SYMBOL && arc->destination != nullptr &&
            !(arc->destination->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) && ++hops <= net->num_states) {
          arc = arc->destination->arcs;
          continue;
        }
        visit(arc);
        arc = arc->next;
      }
    };
    uint32_t min = UINT32_MAX, max = 0;
    walk([&](const ARC *arc) {
      const uint32_t id = dense_input_id(arc_label(arc));
      min = std::min(min, id);
      max = std::max(max, id);
    });
    if (min == UINT32_MAX) continue;
    const uint32_t words = max - min + 3;
    auto *dense = static_cast<uint32_t *>(calloc(words, sizeof(uint32_t)));
    if (dense == nullptr) {
      failed = true;
      break;
    }
    dense[0] = words;
    dense[1] = min - 2;
    walk([&](const ARC *arc) {
      const uint32_t label = arc_label(arc);
      const uint32_t id = dense_input_id(label);
      const auto destination = static_cast<uint32_t>(arc->destination != nullptr ? arc->destination->client_number : 0);
      dense[id - (min - 2)] = destination | (upper_id(label) == label ? DENSE_SINGLE_SYMBOL : 0);
      arcs_stored++;
    });
    free_state_arcs(state, net);
    state->flags |= STATE_VECTORIZED;
    state->dense_vector = dense;
    vectors++;
    words_total += words;
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  if (vectors > 0) net->flags |= NET_HAS_ARC_VECTORS;
  if (failed) return 1;
  if (fsm_settings.verbose) {
    const int64_t cells = words_total - 2 * vectors;
    fsm_fprintf(stdout, "    %d vectors with %d arcs (= %d bytes)", vectors, static_cast<int>(arcs_stored),
                static_cast<int>(12 * arcs_stored));
    if (words_total > 0 && cells > 0)
      fsm_fprintf(stdout, ", occupancy = %d%% unrecoded",
                  static_cast<int>(static_cast<double>(arcs_stored) / static_cast<double>(cells) * 100.0));
    fsm_fprintf(stdout, "\n    %d vector-cells (= %d bytes), net increase %d bytes\n", static_cast<int>(cells),
                static_cast<int>(4 * cells), static_cast<int>(4 * words_total - 12 * arcs_stored));
    fsm_fprintf(stdout, "\n");
  }
  return vectors;
}

int vectorize_nv_nets(const VECTOR *nets) {
  if (nets == nullptr) return 0;
  int sum = 0;
  for (int32_t i = 0; i < nets->count; i++) sum += vectorize_dense_net(static_cast<NETWORK *>(nets->items[i]));
  return sum;
}

int vectorize_dense_states_of_net(NETWORK *net, int32_t threshold) {
  if (net == nullptr) return 0;
  VECTOR *nets = make_vector(10);
  if (nets == nullptr) not_enough_memory("MAKE_VECTOR");
  push_to_vector(nets, net);
  if (net->labels != nullptr) nets = collect_inserted_nets(net->labels, nets);
  int sum = 0;
  if (vector_epsilon_in_nv_p(nets)) {
    sum = vectorize_nv_nets(nets);
  } else {
    for (int32_t i = 0; i < nets->count; i++) {
      auto *member = static_cast<NETWORK *>(nets->items[i]);
      if (member == nullptr) continue;
      if (!(member->flags & NET_HAS_ARC_VECTORS)) determinize_fsm(member, 0);
      sum += vectorize_net(member, threshold);
    }
  }
  free_vector(nets);
  return sum;
}

int vectorize_rule_nets(NV *rules) {
  if (rules == nullptr) return 0;
  int sum = 0;
  for (int32_t i = 0; i < rules->len; i++) {
    NETWORK *net = rules->nets[i];
    if (net == nullptr) continue;
    if (net->labels != nullptr) {
      if (net->labels->type != ALPH_LABEL_FORM) binary_to_label(net->labels);
      std::stable_sort(net->labels->items, net->labels->items + net->labels->len,
                       [](uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; });
    }
    sum += vectorize_dense_states_of_net(net, vectorize_n);
  }
  return sum;
}
