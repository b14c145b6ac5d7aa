#include "calculus/state_manager.h"

#include <algorithm>
#include <new>

#include "calculus/internal/conventions.h"
#include "calculus/path_index.h"
#include "calculus/prune.h"
#include "calculus/sigma_other.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/definition_hooks.h"

namespace {

// Bytes per block of pair records. A record lives only while its state
// waits on an agenda, and a block is cleared when it is made: blocks are
// small, so that the many managers of small products clear little.
constexpr uint32_t kPageSize = 1024;

struct PairKey {
  STATE *a;  // state of A
  STATE *b;  // state of B
};

}  // namespace

struct STATE_PAIR_TABLE {
  vantle::OpenMap<PairKey, STATE *> map{"INIT_STATE_MANAGER"};  // pair -> result state or seen mark
  // The pair pair_state gave last and its state: the arcs of a state in a
  // row often lead to one pair.
  PairKey last{nullptr, nullptr};
  STATE *last_state = nullptr;
};

namespace {

// The value a walk without a result stores for a pair it has seen.
STATE *const kSeen = reinterpret_cast<STATE *>(uintptr_t{1});

STATE_PAIR *new_pair(STATE_MANAGER *manager, STATE *a, STATE *b) {
  auto *pair = static_cast<STATE_PAIR *>(cell_alloc(manager->pair_heap));
  pair->first = a;
  pair->second = b;
  return pair;
}

}  // namespace

STATE_MANAGER *make_state_manager(NETWORK *a, NETWORK *b, NETWORK *result) {
  auto *manager = static_cast<STATE_MANAGER *>(vantle_calloc(1, sizeof(STATE_MANAGER), "INIT_STATE_MANAGER"));
  manager->net_a = a;
  manager->net_b = b;
  manager->result = result;
  void *table = vantle_malloc(sizeof(STATE_PAIR_TABLE), "INIT_STATE_MANAGER");
  manager->pairs = new (table) STATE_PAIR_TABLE();
  manager->pair_heap = init_heap(sizeof(STATE_PAIR), kPageSize / sizeof(STATE_PAIR), "Cons cells");
  manager->cons_stack = create_stack("Cons stack");
  manager->agenda1 = make_vector(20);
  manager->agenda2 = make_vector(20);
  const int32_t a_states = a != nullptr ? a->num_states : 0, b_states = b != nullptr ? b->num_states : 0;
  manager->key_side = b_states > a_states ? 1 : 0;
  return manager;
}

void free_state_manager(STATE_MANAGER *manager) {
  if (manager == nullptr) return;
  manager->pairs->~STATE_PAIR_TABLE();
  vantle_free(manager->pairs);
  free_heap(manager->pair_heap);
  free_stack(manager->cons_stack);
  free_vector(manager->agenda1);
  free_vector(manager->agenda2);
  vantle_free(manager);
}

STATE *pair_state(STATE *a, STATE *b, STATE_MANAGER *manager, int agenda) {
  if (manager == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "pair_state");
    return nullptr;
  }
  STATE_PAIR_TABLE &pairs = *manager->pairs;
  if (pairs.last_state != nullptr && pairs.last.a == a && pairs.last.b == b) return pairs.last_state;
  const PairKey key{a, b};
  STATE *state = nullptr;
  if (STATE **found = pairs.map.find(key)) {
    state = *found;
  } else {
    state = make_state(nullptr, manager->result);
    state->flags |= STATE_FINAL;
    state->client = new_pair(manager, a, b);
    push_to_vector(agenda == 0 ? manager->agenda1 : manager->agenda2, state);
    pairs.map.insert(key, state);
  }
  pairs.last = key;
  pairs.last_state = state;
  return state;
}

void prefetch_pair_state(STATE *a, STATE *b, STATE_MANAGER *manager) { manager->pairs->map.prefetch(PairKey{a, b}); }

void mark_pair_visited(STATE *b, STATE *a, STATE_MANAGER *manager) {
  if (manager == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "mark_pair_visited");
    return;
  }
  if (!manager->pairs->map.insert(PairKey{a, b}, kSeen)) return;
  vantle_push(manager->cons_stack, new_pair(manager, a, b));
}

namespace {

const LABEL *label_record(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
}

bool list_symbol_p(uint32_t id) {
  const LABEL *label = label_record(id);
  return label != nullptr && label->type == LABEL_LIST && label->list != nullptr;
}

// Labels of the template that name a defined two-state language become
// list symbols of that language's labels.
void define_label_sets(NETWORK *net) {
  if (net->labels == nullptr) return;
  ALPH *labels = copy_alphabet(net->labels);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    if (list_symbol_p(id)) continue;
    NETWORK *definition = net_definition_of(id);
    if (definition != nullptr && definition->arity == 1 && definition->num_states == 2 &&
        definition->start != nullptr && !final_state_p(definition->start) &&
        definition_hooks.define_label_set != nullptr)
      definition_hooks.define_label_set(definition, id);
  }
  free_alph(labels);
}

int32_t alph_length(const ALPH *alph) {
  if (alph == nullptr) return 0;
  if (alph->type == ALPH_BINARY_FORM) return alph->len;
  uint32_t highest = 0;
  for (int32_t i = 0; i < alph->len; ++i)
    if (alph->items[i] != NO_LABEL && alph->items[i] > highest) highest = alph->items[i];
  return static_cast<int32_t>(highest + 1);
}

}  // namespace

NETWORK *merge_fsm(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "merge_fsm");
    free_network(a);
    if (b != a) free_network(b);
    return null_fsm();
  }
  vantle::LabelMapScope scope(a);
  if (a->arity != 1 || b->arity != 1) {
    report_error("merge_fsm: Cannot merge a transducer.");
    free_network(a);
    if (b != a) free_network(b);
    return null_fsm();
  }
  if (b == a) b = copy_fsm(a);
  define_label_sets(a);
  harmonize_sigmas(a, b);
  epsilon_remove_fsm(a, 0);
  epsilon_remove_fsm(b, 0);
  const bool b_cyclic = index_net(b) == 2;

  NETWORK *result = make_network();
  STATE_MANAGER *manager = make_state_manager(a, b, result);
  const int32_t labels_length = std::max(alph_length(a->labels), alph_length(b->labels)) + 1;
  const int32_t sigma_length = std::max(alph_length(sigma(a)), alph_length(sigma(b))) + 1;
  result->labels = make_alph(ALPH_BINARY_FORM, labels_length);
  result->sigma = make_alph(ALPH_BINARY_FORM, sigma_length);
  // The result keeps the template's (harmonized) sigma: a symbol known to
  // either operand stays outside what OTHER covers even when no arc of the
  // result carries it.
  result->sigma = sigma_add_alph(sigma(a), result->sigma);
  result->start = pair_state(a->start, b->start, manager, 1);

  // Labels of the template that have matched a member of their list.
  vantle::StampedTable<unsigned char> matched("MERGE_FSM");
  auto add_arc = [&](STATE *from, uint32_t label, STATE *to) {
    push_arc(make_arc(label, to, result), from);
    sigma_add_to(label, result->labels);
    sigma_add_label(label, result->sigma);
  };
  STATE *in_a = nullptr, *in_b = nullptr;
  while (STATE *state = pop_pair_state(manager, &in_a, &in_b)) {
    if (!(final_state_p(in_a) && final_state_p(in_b))) state->flags &= ~STATE_FINAL;
    for (ARC *arc = in_a->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      bool filled = false;
      if (list_symbol_p(label)) {
        const ALPH *members = label_record(label)->list;
        for (ARC *filler = in_b->arcs; filler != nullptr; filler = filler->next) {
          if (!sigma_member(members, arc_label(filler))) continue;
          add_arc(state, arc_label(filler), pair_state(arc->destination, filler->destination, manager, 1));
          matched.set(label, 1);
          filled = true;
        }
      }
      if (!filled && !(b_cyclic && matched.contains(label)))
        add_arc(state, label, pair_state(arc->destination, in_b, manager, 1));
    }
  }
  free_state_manager(manager);
  free_network(a);
  free_network(b);
  // Arcs were pushed without the builders' checks: no claim is made here.
  result->flags &= NET_IN_USE | NET_PAIR_SIGMA;
  for (STATE *state = result->states; state != nullptr; state = state->next) state->flags &= ~STATE_DETERMINISTIC;
  binary_to_label(result->labels);
  return min_fsm(result, 0);
}
