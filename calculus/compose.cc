#include "calculus/compose.h"

#include <algorithm>
#include <cstring>

#include "calculus/compose_internal.h"
#include "calculus/internal/conventions.h"
#include "calculus/flag_elimination_internal.h"
#include "calculus/primitives.h"
#include "calculus/state_manager.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"

namespace {

using vantle::OpenMap;
using vantle::OpenSet;
using vantle::PodArray;
using vantle::StampedTable;

// A run of items in one of the pools.
struct Span {
  int32_t offset;
  int32_t count;
};

const FLAG_DIACR *flag_of(uint32_t id) {
  if (LABEL_MAP == nullptr || id >= LABEL_MAP->count) return nullptr;
  const LABEL *label = LABEL_MAP->items[id];
  return label != nullptr && label->arity == 1 ? label->flag : nullptr;
}

bool list_flag_p(uint32_t id) {
  const FLAG_DIACR *flag = flag_of(id);
  return flag != nullptr && (flag->action == FLAG_LIST || flag->action == FLAG_EXCLUDE_LIST);
}

// In flag mode 1, a flag other than an L or X flag moves alone.
bool special_flag_p(uint32_t id, int mode) { return mode == 1 && flag_of(id) != nullptr && !list_flag_p(id); }

// Whether symbol w matches the list of L or X flag `flag`: a member for
// L, any other symbol for X. A list flag without a list is reported once
// per flag and matches nothing.
bool list_matches(uint32_t flag_id, uint32_t w, StampedTable<unsigned char> &reported) {
  const FLAG_DIACR *flag = flag_of(flag_id);
  const uint32_t name = static_cast<uint32_t>(flag->value);
  const LABEL *target = name < LABEL_MAP->count ? LABEL_MAP->items[name] : nullptr;
  const ALPH *list = target != nullptr && target->type == LABEL_LIST ? target->list : nullptr;
  if (list == nullptr) {
    if (reported.insert(flag_id, 1)) list_flag_error(flag_id);
    return false;
  }
  // A symbol beyond the list's alphabet is no member: an X flag matches it.
  const bool member = sigma_member(list, w) != 0;
  return flag->action == FLAG_LIST ? member : !member;
}

uint32_t pair_of(uint32_t upper, uint32_t lower) {
  uint32_t id = NO_LABEL;
  intern_label_pair(upper, lower, &id);
  return id;
}

void *user_word(const ARC *arc) { return big_arc_p(arc) ? arc_user_pointer(arc) : nullptr; }

// The symbols of `from` (binary sigma) that `other` lacks, ascending,
// built-ins left out.
void symbols_missing(const ALPH *from, const ALPH *other, PodArray<uint32_t> &out,
                     StampedTable<unsigned char> &member) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, from);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    if (id <= DET_EPSILON) continue;
    if (sigma_member(other, id)) continue;
    out.push(id);
    member.set(id, 1);
  }
}

// Arcs of one result state keyed by (label, destination), forgotten in
// O(1) between states.
class ArcSet {
 public:
  ArcSet() : slots_("compose_fst") {}
  void clear() {
    if (++stamp_ == 0) {
      for (Slot &slot : slots_) slot.stamp = 0;
      stamp_ = 1;
    }
    count_ = 0;
  }
  // True when the arc was not there.
  bool insert(uint32_t label, const STATE *to) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    Slot *slot = probe(label, to);
    if (slot->stamp == stamp_) return false;
    *slot = Slot{to, label, stamp_};
    count_++;
    return true;
  }

 private:
  struct Slot {
    const STATE *to;
    uint32_t label;
    uint32_t stamp;
  };
  Slot *probe(uint32_t label, const STATE *to) {
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>(vantle::hash_mix64(reinterpret_cast<uintptr_t>(to) ^ (uint64_t{label} << 40))) & mask;
    while (slots_[at].stamp == stamp_ && !(slots_[at].label == label && slots_[at].to == to)) at = (at + 1) & mask;
    return &slots_[at];
  }
  void grow() {
    const size_t capacity = slots_.size() < 16 ? 16 : slots_.size() * 2;
    PodArray<Slot> old(capacity, "compose_fst");
    old.swap(slots_);
    for (Slot &slot : slots_) slot.stamp = 0;
    const uint32_t old_stamp = stamp_;
    stamp_ = 1;
    count_ = 0;
    for (const Slot &slot : old)
      if (slot.stamp == old_stamp) insert(slot.label, slot.to);
  }
  PodArray<Slot> slots_;
  size_t count_ = 0;
  uint32_t stamp_ = 1;
};

// The working data of one composition.
struct Composer {
  NETWORK *a = nullptr;  // upper network
  NETWORK *b = nullptr;  // lower network
  NETWORK *result = nullptr;
  NETWORK *scratch = nullptr;  // clones of A states
  STATE_MANAGER *manager = nullptr;
  int mode = 0;
  int source = 0;  // user words: 0 none, 1 from A, 2 from B

  PodArray<uint32_t> s_a{"compose_fst"}, s_b{"compose_fst"};  // symbols only A (B) knows
  StampedTable<unsigned char> in_s_a{"compose_fst"}, in_s_b{"compose_fst"};

  // Stacks, one per lower symbol of A.
  StampedTable<int32_t> label_stack{"MAKE_ARC_STACKS"};   // A label -> stack
  StampedTable<int32_t> symbol_stack{"MAKE_ARC_STACKS"};  // lower symbol -> stack
  PodArray<uint32_t> stack_symbol{"MAKE_ARC_STACKS"};     // stack -> lower symbol
  PodArray<int32_t> list_flag_stacks{"MAKE_ARC_STACKS"};  // stacks of A's L and X flags
  PodArray<int32_t> stack_head{"MAKE_ARC_STACKS"};        // stack -> first entry, -1
  PodArray<int32_t> touched{"MAKE_ARC_STACKS"};           // stacks filled at this state
  struct Entry {
    ARC *arc;
    int32_t next;
  };
  PodArray<Entry> entries{"MAKE_ARC_STACKS"};
  // The moves of B's arcs from the state being made, in order (B alone: a_arc null).
  struct Move {
    ARC *a_arc;
    ARC *b_arc;
  };
  PodArray<Move> moves{"MAKE_ARC_STACKS"};

  // B label -> the stacks it matches.
  StampedTable<Span> lower_map{"MAKE_LOWER_MAP"};
  PodArray<int32_t> lower_pool{"MAKE_LOWER_MAP"};

  // Result labels of label pairs that met, and of one-sided moves.
  OpenMap<uint64_t, Span> matched_cache{"GET_LOWER_ARRAY"};
  StampedTable<Span> a_alone_cache{"GET_LOWER_ARRAY"};
  StampedTable<Span> b_alone_cache{"GET_LOWER_ARRAY"};
  PodArray<uint32_t> label_pool{"compose_fst"};

  // Clones: without A-alone arcs, and without any arcs.
  OpenMap<STATE *, STATE *> stacked_clone{"compose_fst"};
  OpenMap<STATE *, STATE *> arcless_clone{"compose_fst"};
  OpenSet<STATE *> arcless{"compose_fst"};

  StampedTable<unsigned char> list_reported{"compose_fst"};

  bool deterministic = true;
  bool epsilon_free = true;
  ArcSet arcs_here;
  vantle::ArcIndex arc_index;  // the result's long lists, while they are built
  StampedTable<unsigned char> labels_here{"compose_fst"};
  bool state_deterministic = true;

  // States of B with many arcs get an index of their arcs by the stacks
  // they match (and a list of their arcs that move alone), made on first
  // use: a pair then costs the arcs of a, not those of b.
  static constexpr int32_t kIndexedArcs = 12;
  struct BIndex {
    int32_t first;  // position in b_offsets of the run of stack 0 (one more entry ends the last run)
    Span alone;     // B-alone arcs in b_arc_pool
  };
  OpenMap<STATE *, int32_t> b_index_of{"compose_fst"};  // B state -> index in b_indexes, -1 none
  PodArray<BIndex> b_indexes{"compose_fst"};
  PodArray<int32_t> b_offsets{"compose_fst"};
  PodArray<ARC *> b_arc_pool{"compose_fst"};

  const BIndex *b_index(STATE *state) {
    if (const int32_t *found = b_index_of.find(state))
      return *found >= 0 ? &b_indexes[static_cast<size_t>(*found)] : nullptr;
    int32_t arcs = 0;
    vantle::for_each_chained_arc(state, [&](ARC *) { arcs++; });
    if (arcs < kIndexedArcs || stack_symbol.size() == 0) {
      b_index_of.insert(state, -1);
      return nullptr;
    }
    const size_t stacks = stack_symbol.size();
    PodArray<int32_t> counts("compose_fst");
    counts.resize_zeroed(stacks + 1);
    vantle::for_each_chained_arc(state, [&](ARC *arc) {
      if (const Span *span = lower_map.find(arc_label(arc)))
        for (int32_t i = 0; i < span->count; ++i) counts[static_cast<size_t>(lower_pool[static_cast<size_t>(span->offset + i)]) + 1]++;
    });
    const int32_t base = static_cast<int32_t>(b_arc_pool.size());
    for (size_t i = 0; i < stacks; ++i) counts[i + 1] += counts[i];
    const size_t first_offset = b_offsets.size();
    for (size_t i = 0; i <= stacks; ++i) b_offsets.push(base + counts[i]);
    b_arc_pool.resize(static_cast<size_t>(base + counts[stacks]));
    PodArray<int32_t> fill("compose_fst");
    for (size_t i = 0; i < stacks; ++i) fill.push(base + counts[i]);
    Span alone{static_cast<int32_t>(b_arc_pool.size()), 0};
    vantle::for_each_chained_arc(state, [&](ARC *arc) {
      if (const Span *span = lower_map.find(arc_label(arc))) {
        for (int32_t i = 0; i < span->count; ++i)
          b_arc_pool[static_cast<size_t>(fill[static_cast<size_t>(lower_pool[static_cast<size_t>(span->offset + i)])]++)] = arc;
        return;
      }
      b_arc_pool.push(arc);
      alone.count++;
    });
    b_indexes.push(BIndex{static_cast<int32_t>(first_offset), alone});
    b_index_of.insert(state, static_cast<int32_t>(b_indexes.size() - 1));
    return &b_indexes[b_indexes.size() - 1];
  }

  Span push_labels(const PodArray<uint32_t> &labels) {
    Span span{static_cast<int32_t>(label_pool.size()), static_cast<int32_t>(labels.size())};
    for (uint32_t id : labels) label_pool.push(id);
    return span;
  }

  void make_stacks() {
    int32_t stacks = 0;
    for (STATE *state = a->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t x = arc_label(arc);
        if (label_stack.contains(x)) continue;
        const uint32_t w = lower_id(x);
        if (w == EPSILON || w == ALTCHAIN_SYMBOL || special_flag_p(w, mode)) {
          label_stack.set(x, -1);
          continue;
        }
        int32_t &stack = symbol_stack.at(w, -1);
        if (stack < 0) {
          stack = stacks++;
          stack_symbol.push(w);
          if (mode != 2 && list_flag_p(w)) list_flag_stacks.push(stack);
        }
        label_stack.set(x, stack);
      }
    stack_head.resize(static_cast<size_t>(stacks));
    stack_head.fill(-1);
  }

  void make_lower_map() {
    PodArray<int32_t> found("MAKE_LOWER_MAP");
    auto add = [&](int32_t stack) {
      if (stack < 0) return;
      for (int32_t s : found)
        if (s == stack) return;
      found.push(stack);
    };
    for (STATE *state = b->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t y = arc_label(arc);
        if (lower_map.contains(y)) continue;
        const uint32_t v = upper_id(y);
        if (v == EPSILON || v == ALTCHAIN_SYMBOL || special_flag_p(v, mode)) continue;
        found.clear();
        if (const int32_t *s = symbol_stack.find(v)) add(*s);
        if (v == OTHER)
          for (uint32_t w : s_a)
            if (const int32_t *s = symbol_stack.find(w)) add(*s);
        if (in_s_b.contains(v))
          if (const int32_t *s = symbol_stack.find(OTHER)) add(*s);
        if (list_flag_p(v))
          for (size_t s = 0; s < stack_symbol.size(); ++s)
            if (list_matches(v, stack_symbol[s], list_reported)) add(static_cast<int32_t>(s));
        for (int32_t s : list_flag_stacks)
          if (list_matches(stack_symbol[static_cast<size_t>(s)], v, list_reported)) add(s);
        Span span{static_cast<int32_t>(lower_pool.size()), static_cast<int32_t>(found.size())};
        for (int32_t s : found) lower_pool.push(s);
        lower_map.set(y, span);
      }
  }

  // The result labels of B label y met by A label x.
  Span matched_labels(uint32_t y, uint32_t x) {
    const uint64_t key = (uint64_t{x} << 32) | y;
    if (const Span *span = matched_cache.find(key)) return *span;
    PodArray<uint32_t> out("GET_LOWER_ARRAY");
    vantle::compose_labels(y, x, s_a, s_b, out);
    const Span span = push_labels(out);
    matched_cache.insert(key, span);
    return span;
  }

  Span a_alone_labels(uint32_t x) {
    if (const Span *span = a_alone_cache.find(x)) return *span;
    PodArray<uint32_t> out("GET_LOWER_ARRAY");
    const uint32_t u = upper_id(x), t = lower_id(x);
    out.push(x);
    if (u == OTHER) {
      if (t == OTHER) out.push(OTHER);
      for (uint32_t s : s_b) out.push(pair_of(s, t));
    }
    const Span span = push_labels(out);
    a_alone_cache.set(x, span);
    return span;
  }

  Span b_alone_labels(uint32_t y) {
    if (const Span *span = b_alone_cache.find(y)) return *span;
    PodArray<uint32_t> out("GET_LOWER_ARRAY");
    const uint32_t o = upper_id(y), m = lower_id(y);
    out.push(y);
    if (m == OTHER) {
      if (o == OTHER) out.push(OTHER);
      for (uint32_t s : s_a) out.push(pair_of(o, s));
    }
    const Span span = push_labels(out);
    b_alone_cache.set(y, span);
    return span;
  }

  void add_arcs(STATE *from, Span span, STATE *to, const ARC *carrier) {
    void *user = carrier != nullptr ? user_word(carrier) : nullptr;
    const bool big = carrier != nullptr && user != nullptr;
    for (int32_t i = 0; i < span.count; ++i) {
      const uint32_t label = label_pool[static_cast<size_t>(span.offset + i)];
      if (label == EPSILON && from == to) continue;
      if (!arcs_here.insert(label, to)) continue;
      if (!labels_here.insert(label, 1) || label == EPSILON) state_deterministic = false;
      if (label == EPSILON) epsilon_free = false;
      if (big) {
        arc_index.add(label, from, result, to, user, 1);
      } else {
        arc_index.push(make_arc(label, to, result), from);
      }
    }
  }

  STATE *clone_with_stacked_arcs(STATE *state) {
    if (STATE **found = stacked_clone.find(state)) return *found;
    STATE *clone = make_compose_state(state, &scratch, 0, mode);
    stacked_clone.insert(state, clone);
    return clone;
  }

  STATE *clone_without_arcs(STATE *state) {
    if (arcless.contains(state)) return state;
    if (STATE **found = arcless_clone.find(state)) return *found;
    STATE *clone = make_compose_state(state, &scratch, 1, mode);
    arcless_clone.insert(state, clone);
    arcless.insert(clone);
    return clone;
  }

  void process(STATE *x) {
    auto *pair = static_cast<STATE_PAIR *>(x->client);
    x->client = nullptr;
    STATE *in_a = pair->first, *in_b = pair->second;
    free_cell(manager->pair_heap, pair);
    const bool fail_toggle = (manager->flags & 1) != 0;
    if (!(final_state_p(in_b) && (final_state_p(in_a) || fail_toggle))) x->flags &= ~STATE_FINAL;
    if ((in_a->arcs == nullptr && !final_state_p(in_a)) || (in_b->arcs == nullptr && !final_state_p(in_b))) return;
    arcs_here.clear();
    labels_here.clear();
    state_deterministic = true;

    // A alone; the other arcs of a go on their stacks.
    bool stacked = false, alone = false;
    vantle::for_each_chained_arc(in_a, [&](ARC *arc) {
      const uint32_t label = arc_label(arc);
      const int32_t *stack = label_stack.find(label);
      if (stack != nullptr && *stack >= 0) {
        int32_t &head = stack_head[static_cast<size_t>(*stack)];
        if (head < 0) touched.push(*stack);
        entries.push(Entry{arc, head});
        head = static_cast<int32_t>(entries.size() - 1);
        stacked = true;
        return;
      }
      alone = true;
      STATE *to = pair_state(arc->destination, in_b, manager, 0);
      add_arcs(x, a_alone_labels(label), to, source == 1 ? arc : nullptr);
    });

    // Matched moves and B alone: gathered first, the places of the matched
    // pairs in the table of pairs fetched together, then made in order.
    moves.clear();
    auto match = [&](ARC *arc, int32_t stack) {
      for (int32_t e = stack_head[static_cast<size_t>(stack)]; e >= 0; e = entries[static_cast<size_t>(e)].next) {
        ARC *a_arc = entries[static_cast<size_t>(e)].arc;
        prefetch_pair_state(a_arc->destination, arc->destination, manager);
        moves.push(Move{a_arc, arc});
      }
    };
    auto move_b_alone = [&](ARC *arc) { moves.push(Move{nullptr, arc}); };
    auto make_match = [&](ARC *a_arc, ARC *arc) {
      STATE *to = pair_state(a_arc->destination, arc->destination, manager, 1);
      const ARC *carrier = source == 2 ? arc : (source == 1 ? a_arc : nullptr);
      add_arcs(x, matched_labels(arc_label(arc), arc_label(a_arc)), to, carrier);
    };
    auto make_b_alone = [&](ARC *arc) {
      if (!stacked && !final_state_p(in_a)) return;
      STATE *from_a = in_a;
      if (stacked && alone)
        from_a = clone_with_stacked_arcs(in_a);
      else if (!stacked)
        from_a = clone_without_arcs(in_a);
      STATE *to = pair_state(from_a, arc->destination, manager, 1);
      add_arcs(x, b_alone_labels(arc_label(arc)), to, source == 2 ? arc : nullptr);
    };
    if (const BIndex *found = b_index(in_b)) {
      // A state of B with many arcs: only the stacks filled here are read.
      const BIndex index = *found;
      for (int32_t stack : touched) {
        const size_t at = static_cast<size_t>(index.first + stack);
        for (int32_t k = b_offsets[at]; k < b_offsets[at + 1]; ++k) match(b_arc_pool[static_cast<size_t>(k)], stack);
      }
      for (int32_t k = index.alone.offset; k < index.alone.offset + index.alone.count; ++k)
        move_b_alone(b_arc_pool[static_cast<size_t>(k)]);
    } else {
      vantle::for_each_chained_arc(in_b, [&](ARC *arc) {
        if (const Span *span = lower_map.find(arc_label(arc))) {
          for (int32_t i = 0; i < span->count; ++i) match(arc, lower_pool[static_cast<size_t>(span->offset + i)]);
          return;
        }
        move_b_alone(arc);
      });
    }
    for (const Move &move : moves) move.a_arc != nullptr ? make_match(move.a_arc, move.b_arc) : make_b_alone(move.b_arc);

    for (int32_t stack : touched) stack_head[static_cast<size_t>(stack)] = -1;
    touched.clear();
    entries.clear();
    if (state_deterministic)
      x->flags |= STATE_DETERMINISTIC;
    else
      x->flags &= ~STATE_DETERMINISTIC;
    if (!state_deterministic) deterministic = false;
  }

  // The fail-token step: the current generation gets a way out through
  // FAIL_TOKEN to a restart of A over the rest of B.
  bool fail_token_step(STATE *last_b) {
    if (fsm_settings.compose_setting == 0 || last_b == nullptr) return false;
    manager->flags ^= 1;
    uint32_t symbol = NO_LABEL;
    intern_utf8_symbol(&symbol, "FAIL_TOKEN");
    const uint32_t token = pair_of(symbol, EPSILON);
    STATE *t = make_state(nullptr, result);
    VECTOR *current = manager->agenda1;
    bool any = false;
    for (int32_t i = 0; i < current->count; ++i) {
      STATE *y = static_cast<STATE *>(current->items[i]);
      vantle::for_each_chained_arc(last_b, [&](ARC *arc) {
        arc_index.push(make_arc(arc_label(arc), t, result), y);
        STATE *restart = pair_state(a->start, arc->destination, manager, 1);
        restart->flags |= STATE_FINAL;
        ARC *out = nullptr;
        if (big_arc_p(arc)) {
          out = arc_index.add(token, t, result, restart, user_word(arc), 1);
        } else {
          out = make_arc(token, restart, result);
          arc_index.push(out, t);
        }
        any = true;
        y->flags &= ~STATE_DETERMINISTIC;
      });
    }
    sigma_add_label(symbol, result->sigma);
    deterministic = false;
    return any && manager->agenda2->count > 0;
  }

  // False when the product grew past max_states (0: no bound).
  bool walk(size_t max_states) {
    STATE *last_b = nullptr;
    for (;;) {
      VECTOR *queue = manager->agenda1;
      if (manager->agenda1_index < queue->count) {
        STATE *x = static_cast<STATE *>(queue->items[manager->agenda1_index++]);
        last_b = static_cast<STATE_PAIR *>(x->client)->second;
        process(x);
        if (max_states != 0 && static_cast<size_t>(result->num_states) > max_states) return false;
        continue;
      }
      if (manager->agenda2->count > 0) {
        for (int32_t i = 0; i < queue->count; ++i) queue->items[i] = nullptr;
        queue->count = 0;
        manager->agenda1 = manager->agenda2;
        manager->agenda2 = queue;
        manager->agenda1_index = 0;
        continue;
      }
      if (!fail_token_step(last_b)) return true;
    }
  }
};

// Keeps the states of the result from which a final state is reached
// (every state was made reachable from the start) and marks it pruned: one
// pass over reversed arcs held in arrays. Client words are left clear.
void trim_result(NETWORK *net) {
  PodArray<STATE *> states("compose_fst");
  const uint32_t count = vantle::number_states(net, &states);
  PodArray<uint32_t> offsets("compose_fst");
  offsets.resize_zeroed(count + 1);
  for (STATE *state : states)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) offsets[vantle::state_number(arc->destination) + 1]++;
  for (uint32_t i = 0; i < count; ++i) offsets[i + 1] += offsets[i];
  PodArray<uint32_t> sources("compose_fst"), fill("compose_fst");
  sources.resize(offsets[count]);
  fill.resize(count);
  for (uint32_t i = 0; i < count; ++i) fill[i] = offsets[i];
  for (uint32_t i = 0; i < count; ++i)
    for (ARC *arc = states[i]->arcs; arc != nullptr; arc = arc->next)
      sources[fill[vantle::state_number(arc->destination)]++] = i;
  PodArray<unsigned char> alive("compose_fst");
  alive.resize_zeroed(count);
  PodArray<uint32_t> stack("compose_fst");
  for (uint32_t i = 0; i < count; ++i)
    if (final_state_p(states[i])) {
      alive[i] = 1;
      stack.push(i);
    }
  uint32_t live = static_cast<uint32_t>(stack.size());
  while (stack.size() > 0) {
    const uint32_t at = stack[stack.size() - 1];
    stack.resize(stack.size() - 1);
    for (uint32_t k = offsets[at]; k < offsets[at + 1]; ++k)
      if (!alive[sources[k]]) {
        alive[sources[k]] = 1;
        live++;
        stack.push(sources[k]);
      }
  }
  if (live < count) {
    const uint32_t start = vantle::state_number(net->start);
    STATE *head = nullptr, **link = &head;
    for (uint32_t i = 0; i < count; ++i) {
      STATE *state = states[i];
      if (!alive[i] && i != start) continue;
      for (ARC **arc_link = &state->arcs; *arc_link != nullptr;) {
        ARC *arc = *arc_link;
        if (alive[vantle::state_number(arc->destination)]) {
          arc_link = &arc->next;
          continue;
        }
        *arc_link = arc->next;
        free_arc(arc);
        net->num_arcs -= 1;
      }
      *link = state;
      link = &state->next;
    }
    *link = nullptr;
    for (uint32_t i = 0; i < count; ++i)
      if (!alive[i] && i != start) {
        free_state_arcs(states[i], net);
        free_state(states[i]);
        net->num_states -= 1;
      }
    net->states = head;
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  net->flags |= NET_PRUNED;
}

// Whether an operand has no final state (read from its start alone when
// it is pruned).
bool accepts_nothing(NETWORK *net) {
  if (net->start == nullptr) return true;
  if (net->flags & NET_PRUNED) return !final_state_p(net->start) && net->start->arcs == nullptr;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) return false;
  return true;
}

// Whether OTHER is on some side of some arc label.
bool other_in_labels(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t id = arc_label(arc);
      if (id == OTHER || upper_id(id) == OTHER || lower_id(id) == OTHER) return true;
    }
  return false;
}

// The result's labels are those on its arcs, and its sigma takes them in;
// unless flags are composed as ordinary symbols (flag_mode 2), the L and X
// flags of A's sigma that no result label keeps leave it.
void label_result(NETWORK *result, ALPH *a_sigma, int flag_mode) {
  StampedTable<unsigned char> seen("compose_fst");
  PodArray<uint32_t> labels("compose_fst");
  for (STATE *state = result->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (seen.insert(arc_label(arc), 1)) labels.push(arc_label(arc));
  std::sort(labels.begin(), labels.end());
  result->labels = binary_to_label(labels_to_alph(labels.data(), static_cast<int32_t>(labels.size())));
  for (uint32_t id : labels) sigma_add_label(id, result->sigma);
  if (flag_mode != 2) {
    StampedTable<unsigned char> sides("compose_fst");
    for (uint32_t id : labels) {
      sides.set(upper_id(id), 1);
      sides.set(lower_id(id), 1);
    }
    ALPH_ITERATOR flags_it;
    start_alph_iterator(&flags_it, a_sigma);
    for (uint32_t id; (id = next_alph_item(&flags_it)) != NO_LABEL;)
      if (list_flag_p(id) && !sides.contains(id)) sigma_remove_from(result->sigma, id);
  }
}

}  // namespace

namespace vantle {

void compose_labels(uint32_t y, uint32_t x, const PodArray<uint32_t> &s_a, const PodArray<uint32_t> &s_b,
                    PodArray<uint32_t> &out) {
  const uint32_t u = upper_id(x), l = lower_id(x), v = upper_id(y), m = lower_id(y);
  const bool x_other = x == OTHER, y_other = y == OTHER;
  if (x_other && y_other) {
    out.push(OTHER);
    return;
  }
  if (y_other) {
    out.push(pair_of(u, l));
    if (u == OTHER)
      for (uint32_t s : s_b)
        if (s != l) out.push(pair_of(s, l));
    return;
  }
  if (x_other) {
    out.push(pair_of(v, m));
    if (m == OTHER)
      for (uint32_t s : s_a)
        if (s != v) out.push(pair_of(v, s));
    return;
  }
  if (list_flag_p(x)) {
    out.push(y);
    return;
  }
  if (list_flag_p(y)) {
    out.push(x);
    return;
  }
  const bool x_single = u == x && l == x, y_single = v == y && m == y;
  const bool x_any_pair = u == OTHER && l == OTHER && !x_single, y_any_pair = v == OTHER && m == OTHER && !y_single;
  const bool identity = (x_any_pair && y_single) || (y_any_pair && x_single);
  pair_product_labels(u, l, v, m, identity, s_a, s_b, out);
}

void pair_product_labels(uint32_t u, uint32_t l, uint32_t v, uint32_t m, bool identity,
                         const PodArray<uint32_t> &s_a, const PodArray<uint32_t> &s_b, PodArray<uint32_t> &out) {
  out.push(pair_of(u, m));
  if (u != OTHER && m == OTHER) {
    for (uint32_t s : s_a) {
      if (identity && s == u) continue;
      if (v == OTHER && s == l) continue;
      out.push(pair_of(u, s));
    }
  } else if (u == OTHER && m == OTHER) {
    out.push(OTHER);
    for (uint32_t s : s_b)
      if (s != v) out.push(pair_of(s, OTHER));
    for (uint32_t s : s_b)
      for (uint32_t t : s_a) {
        if (l == OTHER && s == v) continue;
        if (v == OTHER && t == l) continue;
        out.push(pair_of(s, t));
      }
    for (uint32_t t : s_a)
      if (t != l) out.push(pair_of(OTHER, t));
  } else if (u == OTHER && m != OTHER) {
    for (uint32_t s : s_b) {
      if (identity && s == m) continue;
      if (l == OTHER && s == v) continue;
      out.push(pair_of(s, m));
    }
  }
}

}  // namespace vantle

STATE *make_compose_state(STATE *a, NETWORK **scratch, int no_arcs, int flag_mode) {
  if (a == nullptr || scratch == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "make_compose_state");
    return nullptr;
  }
  if (*scratch == nullptr) *scratch = make_network();
  NETWORK *net = *scratch;
  STATE *clone = make_state(nullptr, net);
  clone->flags &= ~STATE_FINAL;
  if (final_state_p(a)) clone->flags |= STATE_FINAL;
  if (no_arcs) return clone;
  vantle::for_each_chained_arc(a, [&](ARC *arc) {
    const uint32_t lower = lower_id(arc_label(arc));
    if (lower == EPSILON || special_flag_p(lower, flag_mode)) return;
    push_arc(copy_arc(arc, net), clone);
  });
  return clone;
}

int flags_present_p(NETWORK *net, int side) {
  if (side != 0 && side != 1) {
    report_error("flags_present_p: Side should be UPPER or LOWER, got %d", side);
    return 0;
  }
  if (net == nullptr || net->labels == nullptr) return 0;
  vantle::LabelMapScope scope(net);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
    if (flag_of(side == 0 ? upper_id(id) : lower_id(id)) != nullptr) return 1;
  return 0;
}

NETWORK *compose_fst(NETWORK *b, NETWORK *a, int minimize, int flag_mode) {
  return vantle::compose_fst_within(b, a, minimize, flag_mode, 0);
}

NETWORK *vantle::compose_fst_within(NETWORK *b, NETWORK *a, int minimize, int flag_mode, size_t max_states) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "compose_fst");
    return null_fsm();
  }
  vantle::LabelMapScope scope(a);
  // An operand without a final state gives the empty network. Useless
  // states of the operands are not pruned away first: the pairs they make
  // are useless in the result too and go with the result's pruning, which
  // costs one walk instead of three and leaves the operands as they are.
  if (accepts_nothing(a) || accepts_nothing(b)) return null_fsm();

  // In flag modes 0 and 1 insert flags are expanded first, on copies: the
  // operands stay the caller's.
  struct Expanded {
    NETWORK *a = nullptr, *b = nullptr;
    ~Expanded() {
      free_network(a);
      if (b != a) free_network(b);
    }
  } expanded;
  if (flag_mode != 2) {
    const bool same = a == b;
    if (vantle::has_insert_flags(a)) a = expanded.a = vantle::eliminate_insert_flag_passes(copy_fsm(a));
    if (same) {
      if (expanded.a != nullptr) b = expanded.a;
    } else if (vantle::has_insert_flags(b)) b = expanded.b = vantle::eliminate_insert_flag_passes(copy_fsm(b));
  }

  Composer c;
  c.a = a;
  c.b = b;
  c.mode = flag_mode;
  const bool a_users = (a->flags & NET_HAS_ARC_USER_POINTER) != 0, b_users = (b->flags & NET_HAS_ARC_USER_POINTER) != 0;
  if (a_users && b_users)
    report_error("Composing two nets with arc userpointers.\n    Only the pointers of the lower net are preserved in the result.");
  c.source = b_users ? 2 : (a_users ? 1 : 0);
  if (flag_mode == 1 && flags_present_p(b, 0) && flags_present_p(a, 1))
    report_warning(
        "It is unsafe to treat flag diacritics as special in\ncomposition when both networks contain flags. Please "
        "set the\nvariable compose-flag-as-special to OFF.");

  // S_B when OTHER is on some label of A, S_A when on some label of B.
  ALPH *a_sigma = sigma(a), *b_sigma = sigma(b);
  if (other_in_labels(a)) symbols_missing(b_sigma, a_sigma, c.s_b, c.in_s_b);
  if (other_in_labels(b)) symbols_missing(a_sigma, b_sigma, c.s_a, c.in_s_a);

  NETWORK *result = make_network();
  c.result = result;
  result->sigma = sigma_union(a_sigma, b_sigma);
  result->sigma = sigma_remove_from(result->sigma, ALTCHAIN_SYMBOL);
  c.manager = make_state_manager(a, b, result);
  c.make_stacks();
  c.make_lower_map();
  result->start = pair_state(a->start, b->start, c.manager, 0);
  const NET_FLAGS both = a->flags & b->flags;
  const bool whole = c.walk(max_states);
  free_state_manager(c.manager);
  free_network(c.scratch);
  if (!whole) {
    free_network(result);
    return nullptr;
  }

  trim_result(result);
  label_result(result, a_sigma, flag_mode);
  NET_FLAGS flags = NET_IN_USE | NET_PRUNED | (result->flags & NET_PAIR_SIGMA);
  if (c.deterministic && c.epsilon_free) flags |= NET_DETERMINISTIC;
  if (c.epsilon_free) flags |= NET_EPSILON_FREE;
  if (both & NET_LOOP_FREE) flags |= NET_LOOP_FREE;
  if (c.source != 0) flags |= NET_HAS_ARC_USER_POINTER;
  result->flags = flags;
  update_net_arity(result);
  return vantle::minimized_if(result, minimize);
}
