#include "calculus/intersect.h"

#include <algorithm>
#include <cstdio>

#include "calculus/analysis.h"
#include "calculus/internal/conventions.h"
#include "calculus/labelset.h"
#include "calculus/optimize.h"
#include "calculus/pair_marks.h"
#include "calculus/primitives.h"
#include "calculus/prune.h"
#include "calculus/sigma_other.h"
#include "calculus/state_manager.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"

namespace {

using vantle::PodArray;
using vantle::StampedTable;

// The destinations of the indexed side's arcs at one state, by label: the
// head of a chain in `links` per label, emptied in O(1) per state.
class ArcIndex {
 public:
  ArcIndex() : heads_("INTERSECT_FSM"), links_("INTERSECT_FSM") {}
  void clear() {
    heads_.clear();
    links_.clear();
  }
  // Enters every arc of the state, *ALTCHAIN* continuations read as part
  // of its list.
  void enter(const STATE *state) {
    for (const ARC *arc = state->arcs; arc != nullptr;) {
      const uint32_t label = arc_label(arc);
      if (label == ALTCHAIN_SYMBOL) {
        arc = arc->destination->arcs;
        continue;
      }
      int32_t &head = heads_.at(label, -1);
      links_.push(Link{arc->destination, head});
      head = static_cast<int32_t>(links_.size() - 1);
      arc = arc->next;
    }
  }
  // Index of the first link of label, or -1.
  int32_t first(uint32_t label) const {
    const int32_t *head = heads_.find(label);
    return head != nullptr ? *head : -1;
  }
  STATE *destination(int32_t link) const { return links_[static_cast<size_t>(link)].destination; }
  int32_t next(int32_t link) const { return links_[static_cast<size_t>(link)].next; }

 private:
  struct Link {
    STATE *destination;
    int32_t next;
  };
  StampedTable<int32_t> heads_;
  PodArray<Link> links_;
};

// The scratch of intersect_p's walks, kept from call to call so that a
// call clears only what it uses (the arc index by label is as large as the
// highest label met).
struct WalkScratch {
  ArcIndex index;
  vantle::PairMarks marks{"INTERSECT_P"};
  PodArray<STATE *> pairs{"INTERSECT_P"};  // pairs to visit, as (l, r)
};

WalkScratch &walk_scratch() {
  static WalkScratch scratch;
  return scratch;
}

// The scratch of intersect_pair's product, kept from call to call in the
// same way.
struct ProductScratch {
  ArcIndex index;
  // Per label of the result, the number of the last state it was met at
  // (states numbered from 1 in the order they are made).
  StampedTable<uint32_t> met_at{"INTERSECT_FSM"};
  PodArray<uint32_t> labels{"INTERSECT_FSM"};  // the labels of the result, in the order met
  // The arcs of the state being made: label and the pair it leads to.
  struct Step {
    uint32_t label;
    STATE *a;
    STATE *b;
  };
  PodArray<Step> steps{"INTERSECT_FSM"};
};

ProductScratch &product_scratch() {
  static ProductScratch scratch;
  return scratch;
}

float arcs_per_state(const NETWORK *net) {
  return net->num_states > 0 ? static_cast<float>(net->num_arcs) / static_cast<float>(net->num_states) : 0.0f;
}

void clear_client_words(NETWORK *net) {
  net->flags &= ~NET_PATH_INDEXED;  // the words held path counts
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
}

// Removes EPSILON arcs (epsilon_remove_fsm) when the network has one: a
// network without is only scanned, and its claims stay as they are.
void remove_epsilons(NETWORK *net) {
  if (net->flags & NET_EPSILON_FREE) return;
  if (!(net->flags & (NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL))) {
    bool found = false;
    for (STATE *state = net->states; state != nullptr && !found; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr && !found; arc = arc->next) found = arc_label(arc) == EPSILON;
    if (!found) return;
  }
  epsilon_remove_fsm(net, 0);
}

// An operand ready for a product, EPSILON-free: the network itself, or
// for an optimized network or one with shared arc lists a plain copy left
// in *own (the operation's), so that its arcs are read as the strings they
// stand for and the caller's network is not edited.
NETWORK *prepare_operand(NETWORK *net, NETWORK **own) {
  *own = nullptr;
  if ((net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS)) || altchain_arcs_p(net)) {
    *own = copy_fsm(net);
    clear_client_words(net);
    if (((*own)->flags & NET_OPTIMIZED) || altchain_arcs_p(*own)) unoptimize_fsm(*own);
    net = *own;
  }
  remove_epsilons(net);
  return net;
}

// An operand of a comparison, which leaves the caller's network as it
// was: the network itself, or a plain EPSILON-free copy in *own (the
// comparison's) when it is optimized, has shared arc lists, has EPSILON
// arcs or would be widened against other (null: not widened).
NETWORK *compared_operand(NETWORK *net, NETWORK *other, NETWORK **own) {
  const bool plain = !((net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS)) || altchain_arcs_p(net));
  if (plain && !may_have_epsilon_arcs(net) && !sigma_widened_by(net, other)) {
    *own = nullptr;
    return net;
  }
  if (!plain) return prepare_operand(net, own);
  *own = copy_fsm(net);
  clear_client_words(net);
  remove_epsilons(*own);
  return *own;
}

bool binary_sigma(NETWORK *net) {
  const ALPH *own = sigma(net);
  return own == nullptr || own->type == ALPH_BINARY_FORM;
}

// Frees what prepare_operand made when the function returns.
struct OwnNet {
  NETWORK *net = nullptr;
  ~OwnNet() { free_network(net); }
};

void warn_unequal_lengths() {
  FILE *stream = message_stream();
  if (stream == nullptr) {
    report_warning(
        "Only regular languages and equal length relations are closed\n    under intersection. This network "
        "appears to represent a relation that\n    includes pairs of different lengths. The result may be "
        "incorrect.");
    return;
  }
  fprintf(stream, "Only regular languages and equal length relations are closed\n");
  fprintf(stream, "    under intersection. This network appears to represent a relation that\n");
  fprintf(stream, "    includes pairs of different lengths. The result may be incorrect.");
  flush_message_stream(deliver_warning);
}

bool any_compacted(const NV *nets) {
  if (nets == nullptr) return false;
  for (int32_t i = 0; i < nets->len; ++i)
    if (vantle::compacted_p(nets->nets[i])) return true;
  return false;
}

void free_distinct(NV *nets) {
  vantle::OpenSet<NETWORK *> freed("INTERSECT_FSM");
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr && freed.insert(nets->nets[i])) free_network(nets->nets[i]);
}

}  // namespace

int net_size_cmp(const void *a, const void *b) {
  const NETWORK *x = *static_cast<NETWORK *const *>(a), *y = *static_cast<NETWORK *const *>(b);
  if (x->num_arcs != y->num_arcs) return x->num_arcs < y->num_arcs ? -1 : 1;
  if (x->num_states != y->num_states) return x->num_states < y->num_states ? -1 : 1;
  return 0;
}

int equal_length_relation_p(NETWORK *net) {
  if (net == nullptr) return 1;
  vantle::LabelMapScope scope(net);
  ALPH *labels = net->labels;
  ALPH *full = nullptr;
  if (net->flags & NET_REDUCED_LABELSET) {
    EQV_CLASS_TABLE *table = nullptr;
    full = expand_reduced_labels(net, &table);
    free_eqv_class_table(&table);
    if (full != nullptr) labels = full;
  }
  int result = 1;
  if (labels != nullptr) {
    ALPH_ITERATOR it;
    start_alph_iterator(&it, labels);
    for (uint32_t id; result == 1 && (id = next_alph_item(&it)) != NO_LABEL;) {
      const uint32_t up = upper_id(id), down = lower_id(id);
      if ((up != id || down != id) && (up == EPSILON || down == EPSILON)) result = 0;
    }
  }
  free_alph(full);
  return result;
}

NETWORK *intersect_pair(NETWORK *a, NETWORK *b, int minimize) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "intersect_pair");
    return null_fsm();
  }
  vantle::LabelMapScope scope(a);
  if (a == b) {
    NETWORK *copy = copy_fsm(a);
    return vantle::minimized_if(copy, minimize);
  }
  OwnNet own_a, own_b;
  a = prepare_operand(a, &own_a.net);
  b = prepare_operand(b, &own_b.net);
  harmonize_sigmas(a, b);
  remove_epsilons(a);
  remove_epsilons(b);

  NETWORK *result = make_network();
  ALPH *joint = sigma_union(sigma(a), sigma(b));
  joint = sigma_remove_from(joint, ALTCHAIN_SYMBOL);
  result->sigma = joint;
  const NET_FLAGS a_flags = a->flags, b_flags = b->flags;
  STATE_MANAGER *manager = make_state_manager(a, b, result);
  result->start = pair_state(a->start, b->start, manager, 1);

  // The side with fewer arcs per state is indexed, the other scanned.
  const bool b_indexed = arcs_per_state(b) <= arcs_per_state(a);
  ProductScratch &scratch = product_scratch();
  ArcIndex &index = scratch.index;
  StampedTable<uint32_t> &met_at = scratch.met_at;
  PodArray<uint32_t> &labels = scratch.labels;
  PodArray<ProductScratch::Step> &steps = scratch.steps;
  met_at.clear();
  labels.clear();
  uint32_t serial = 0;
  bool deterministic = true;
  STATE *in_a = nullptr, *in_b = nullptr;
  while (STATE *state = pop_pair_state(manager, &in_a, &in_b)) {
    if (!(final_state_p(in_a) && final_state_p(in_b))) state->flags &= ~STATE_FINAL;
    if (in_a->arcs == nullptr || in_b->arcs == nullptr) continue;
    STATE *indexed = b_indexed ? in_b : in_a, *scanned = b_indexed ? in_a : in_b;
    index.clear();
    index.enter(indexed);
    serial++;
    bool state_deterministic = true;
    // The pairs the state's arcs lead to are gathered first and their
    // places in the table of pairs fetched together; then the arcs are made
    // in the same order.
    steps.clear();
    vantle::for_each_chained_arc(scanned, [&](ARC *arc) {
      const uint32_t label = arc_label(arc);
      int32_t link = index.first(label);
      if (link < 0) return;
      uint32_t &last = met_at.at(label, 0);
      if (last == 0)
        labels.push(label);
      else if (last == serial)
        state_deterministic = false;
      last = serial;
      if (index.next(link) >= 0) state_deterministic = false;
      for (; link >= 0; link = index.next(link)) {
        STATE *there = index.destination(link);
        const ProductScratch::Step step = b_indexed ? ProductScratch::Step{label, arc->destination, there}
                                                    : ProductScratch::Step{label, there, arc->destination};
        prefetch_pair_state(step.a, step.b, manager);
        steps.push(step);
      }
    });
    for (const ProductScratch::Step &step : steps)
      push_arc(make_arc(step.label, pair_state(step.a, step.b, manager, 1), result), state);
    if (state_deterministic)
      state->flags |= STATE_DETERMINISTIC;
    else
      state->flags &= ~STATE_DETERMINISTIC;
    if (!state_deterministic) deterministic = false;
  }
  free_state_manager(manager);
  std::sort(labels.begin(), labels.end());
  result->labels = binary_to_label(labels_to_alph(labels.data(), static_cast<int32_t>(labels.size())));
  NET_FLAGS flags = NET_IN_USE | (result->flags & NET_PAIR_SIGMA) | NET_EPSILON_FREE;
  if (deterministic) flags |= NET_DETERMINISTIC;
  if ((a_flags | b_flags) & NET_LOOP_FREE) flags |= NET_LOOP_FREE;
  if ((a_flags & b_flags) & NET_CLOSED_SIGMA) flags |= NET_CLOSED_SIGMA;
  result->flags = flags;
  update_net_arity(result);
  return vantle::minimized_if(result, minimize);
}

int intersect_p(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "intersect_p");
    return 0;
  }
  if (check_common_label_map(a, b) != 0) return 0;
  vantle::LabelMapScope scope(a);
  NETWORK *left = a->num_states >= b->num_states ? a : b;
  NETWORK *right = left == a ? b : a;
  const bool same = right == left;
  // The operands are compared as they are where they can be: a copy is
  // made of one that has EPSILON arcs or that OTHER must widen.
  OwnNet own_left, own_right;
  if (same) {
    left = right = compared_operand(left, nullptr, &own_left.net);
  } else {
    NETWORK *original_left = left;
    left = compared_operand(left, right, &own_left.net);
    right = compared_operand(right, original_left, &own_right.net);
    // Operands read as they are already agree on OTHER: harmonizing would
    // at most give their sigmas the binary form.
    if (own_left.net != nullptr || own_right.net != nullptr || !binary_sigma(left) || !binary_sigma(right))
      harmonize_sigmas(left, right);
  }
  // Every pair of states reached is marked once; the walk stops at the
  // first pair of final states.
  WalkScratch &walk = walk_scratch();
  const uint32_t left_count = vantle::number_states(left);
  const uint32_t right_count = right == left ? left_count : vantle::number_states(right);
  walk.marks.start(left_count, right_count);
  walk.pairs.clear();
  int found = 0;
  auto reach = [&](STATE *l, STATE *r) {
    if (!walk.marks.mark(vantle::state_number(l), vantle::state_number(r))) return;
    if (final_state_p(l) && final_state_p(r)) found = 1;
    walk.pairs.push(l);
    walk.pairs.push(r);
  };
  if (left->start != nullptr && right->start != nullptr) reach(left->start, right->start);
  const bool left_scanned = arcs_per_state(left) > arcs_per_state(right);
  ArcIndex &index = walk.index;
  while (found == 0 && !walk.pairs.empty()) {
    STATE *r = walk.pairs.pop();
    STATE *l = walk.pairs.pop();
    if (l->arcs == nullptr || r->arcs == nullptr) continue;
    STATE *indexed = left_scanned ? r : l, *scanned = left_scanned ? l : r;
    index.clear();
    index.enter(indexed);
    vantle::for_each_chained_arc(scanned, [&](ARC *arc) {
      for (int32_t link = index.first(arc_label(arc)); link >= 0 && found == 0; link = index.next(link)) {
        STATE *there = index.destination(link);
        if (left_scanned)
          reach(arc->destination, there);
        else
          reach(there, arc->destination);
      }
    });
  }
  clear_client_words(left);
  if (right != left) clear_client_words(right);
  clear_client_words(a);
  clear_client_words(b);
  return found;
}

NETWORK *intersect_nv(NV *nets, int copy, int minimize) {
  if (nets == nullptr || nets->len == 0) return sigma_star_fsm();
  NV *distinct = nv_remove_duplicates(nets);
  const bool made = distinct != nets;
  auto finish = [&](NETWORK *result) {
    if (made) free_nv_only(distinct);
    if (result != nullptr) update_has_flags(result);
    return result;
  };
  if (unify_nv_label_maps(distinct) != 0) {
    if (copy != 1) free_distinct(distinct);
    return finish(null_fsm());
  }
  PodArray<NETWORK *> work("INTERSECT_FSM");
  for (int32_t i = 0; i < distinct->len; ++i)
    if (distinct->nets[i] != nullptr) work.push(distinct->nets[i]);
  if (work.size() == 0) return finish(sigma_star_fsm());
  vantle::LabelMapScope scope(work[0]);
  if (work.size() == 1) return finish(vantle::minimized_if(vantle::operand_for(work[0], copy), minimize));
  if (PAIR_SIGMA != 1 && fsm_settings.verbose != 0)
    for (NETWORK *net : work)
      if (net->arity > 1 && !equal_length_relation_p(net)) warn_unequal_lengths();

  if (work.size() == 2) {
    NETWORK *first = work[0], *second = work[1];
    for (NETWORK *net : {first, second}) {
      if (net->flags & NET_EPSILON_FREE)
        clear_client_words(net);
      else
        remove_epsilons(net);
    }
    NETWORK *result = intersect_pair(first, second, minimize);
    if (copy != 1) {
      free_network(first);
      free_network(second);
    }
    return finish(result);
  }

  // The nets in order of size, each marked when it is an intermediate
  // result (a table of the operation's own: the scratch word of a virtual
  // network holds its data).
  struct Operand {
    NETWORK *net;
    bool intermediate;
  };
  PodArray<Operand> queue("INTERSECT_FSM");
  for (NETWORK *net : work) {
    remove_epsilons(net);
    queue.push(Operand{net, false});
  }
  std::stable_sort(queue.begin(), queue.end(),
                   [](const Operand &x, const Operand &y) { return net_size_cmp(&x.net, &y.net) < 0; });
  while (queue.size() > 1) {
    const Operand first = queue[0], second = queue[1];
    clear_client_words(first.net);
    clear_client_words(second.net);
    NETWORK *result = intersect_pair(first.net, second.net, minimize);
    for (const Operand &used : {first, second})
      if (used.intermediate || copy != 1) free_network(used.net);
    // The rest, with the result before the first net that has more arcs,
    // or as many arcs and at least as many states.
    const size_t rest = queue.size() - 2;
    size_t at = rest;
    for (size_t i = 0; i < rest; ++i) {
      const NETWORK *net = queue[i + 2].net;
      if (net->num_arcs > result->num_arcs ||
          (net->num_arcs == result->num_arcs && net->num_states >= result->num_states)) {
        at = i;
        break;
      }
    }
    PodArray<Operand> next("INTERSECT_FSM");
    for (size_t i = 0; i < rest; ++i) {
      if (i == at) next.push(Operand{result, true});
      next.push(queue[i + 2]);
    }
    if (at == rest) next.push(Operand{result, true});
    queue.swap(next);
  }
  return finish(queue[0].net);
}

NETWORK *guarded_intersect_nv(NV *nets, int copy, int minimize) {
  if (any_compacted(nets)) return compacted_nv_error(copy == 1 ? nullptr : nets, "intersection");
  return intersect_nv(nets, copy, minimize);
}
