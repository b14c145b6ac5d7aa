// The concatenation of networks: each operand's start state continues
// from the final states of the ones before, spliced in place.
#include "calculus/union_concat.h"

#include <initializer_list>

#include "calculus/analysis.h"
#include "calculus/internal/conventions.h"
#include "calculus/internal/union_concat_shared.h"
#include "calculus/optimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/sigma_other.h"
#include "calculus/substitute.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/props.h"
#include "core/traversal.h"

using vantle::PodArray;
using namespace vantle::union_concat;

NV *prepare_concat_operands(NV *nets, int copy, ALPH **labels, ALPH **sigma_out) {
  if (nets == nullptr) return nullptr;
  int32_t count = 0;
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr) count++;
  NV *work = nets;
  PodArray<unsigned char> is_copy("PREPARE_CONCAT");
  if (copy == 1) {
    work = make_nv(count);
    is_copy.resize(static_cast<size_t>(count));
    for (int32_t i = 0, j = 0; i < nets->len; ++i)
      if (nets->nets[i] != nullptr) {
        work->nets[j] = copy_fsm(nets->nets[i]);
        is_copy[static_cast<size_t>(j++)] = 1;
      }
  } else {
    // Occurrences of each network (a table of the operation's own: the
    // scratch word of a virtual network holds its data).
    vantle::OpenMap<NETWORK *, int32_t> occurrences("PREPARE_CONCAT");
    bool repeats = false;
    for (int32_t i = 0; i < nets->len; ++i) {
      NETWORK *net = nets->nets[i];
      if (net == nullptr) continue;
      if (int32_t *count_of = occurrences.find(net)) {
        *count_of += 1;
        repeats = true;
      } else {
        occurrences.insert(net, 1);
      }
    }
    if (repeats || count != nets->len) {
      work = make_nv(count);
      is_copy.resize_zeroed(static_cast<size_t>(count));
      for (int32_t i = 0, j = 0; i < nets->len; ++i) {
        NETWORK *net = nets->nets[i];
        if (net == nullptr) continue;
        // The network itself at its last occurrence, copies before.
        if (--*occurrences.find(net) > 0) {
          work->nets[j] = copy_fsm(net);
          is_copy[static_cast<size_t>(j)] = 1;
        } else {
          work->nets[j] = net;
        }
        j++;
      }
    }
  }
  bool empty = false;
  for (int32_t i = 0; i < work->len; ++i) {
    prune_fsm(work->nets[i], 0);
    if (accepts_nothing(work->nets[i])) empty = true;
  }
  if (empty) {
    if (work != nets) {
      for (int32_t i = 0; i < work->len; ++i)
        if (is_copy[static_cast<size_t>(i)]) free_network(work->nets[i]);
      free_nv_only(work);
    }
    return nullptr;
  }
  if (work->len == 0) {
    *labels = make_alph(ALPH_LABEL_FORM, 0);
    *sigma_out = make_alph(ALPH_BINARY_FORM, 0);
    return work;
  }
  NETWORK *first = work->nets[0];
  NET_FLAGS has_flags = 0;
  for (int32_t i = 0; i < work->len; ++i) has_flags |= work->nets[i]->flags & kHasFlags;
  first->flags |= has_flags;
  // Gathered in binary form: one pass over each operand's alphabets.
  ALPH *gathered_labels = first->labels != nullptr ? label_to_binary(copy_alphabet(first->labels))
                                                   : make_alph(ALPH_BINARY_FORM, 0);
  ALPH *gathered_sigma = label_to_binary(copy_alphabet(sigma(first)));
  for (int32_t i = 1; i < work->len; ++i) {
    gathered_labels = sigma_union_in_place(gathered_labels, work->nets[i]->labels);
    sigma_add_alph(sigma(work->nets[i]), gathered_sigma);
  }
  binary_to_label(gathered_labels);
  strip_names(first);
  *labels = gathered_labels;
  *sigma_out = gathered_sigma;
  return work;
}

namespace {

// Plain copies in place of the networks with shared arc lists, which
// pruning cannot edit in place (the shared ones freed); null when there
// are none, else the vector of the networks to work on.
NV *unshared_operands(NV *nets) {
  bool shared = false;
  for (int32_t i = 0; i < nets->len && !shared; ++i)
    shared = nets->nets[i] != nullptr && (nets->nets[i]->flags & NET_SHARED_ARC_LISTS);
  if (!shared) return nullptr;
  NV *own = make_nv(nets->len);
  vantle::OpenMap<NETWORK *, NETWORK *> plain("CONCAT_FSM");
  for (int32_t i = 0; i < nets->len; ++i) {
    NETWORK *net = nets->nets[i];
    // A network met before may be freed already: look it up first.
    if (NETWORK **made = plain.find(net)) {
      net = *made;
    } else if (net != nullptr && (net->flags & NET_SHARED_ARC_LISTS)) {
      NETWORK *copy_of = copy_fsm(net);
      plain.insert(net, copy_of);
      free_network(net);
      net = copy_of;
    }
    own->nets[i] = net;
  }
  return own;
}

// The concatenation of operands one of which accepts nothing: the first
// such operand, every other network freed, each once (under copy 1 a new
// empty network).
NETWORK *empty_concatenation(NV *nets, int copy) {
  if (copy == 1) return null_fsm();
  NETWORK *result = nullptr;
  for (int32_t i = 0; i < nets->len && result == nullptr; ++i)
    if (nets->nets[i] != nullptr && accepts_nothing(nets->nets[i])) result = nets->nets[i];
  vantle::OpenSet<NETWORK *> freed("CONCAT_FSM");
  freed.insert(result);
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr && freed.insert(nets->nets[i])) free_network(nets->nets[i]);
  return result;
}

// An operand as the splicing may edit it: an optimized one is read
// through shared arc lists, as a plain copy.
NETWORK *plain_concat_operand(NETWORK *net) {
  const bool optimized = optimized_p(net);
  if (optimized)
    report_warning("concat_fsm: Cannot concatenate optimized networks. Sharing arcs and then concatenating.");
  if (optimized && !(net->flags & NET_SHARED_ARC_LISTS) && share_arcs_for_operation(net) != 0)
    unoptimize_fsm(net);
  return unshared(net, true);
}

// Appends net (consumed) to result: every final state of the result (in
// finals) continues as net's start state does, and net's states follow the
// result's after tail. finals becomes the final states of the new result.
void append_operand(NETWORK *result, NETWORK *net, bool start_loops, PodArray<STATE *> &finals,
                    PodArray<STATE *> &next_finals, STATE *&tail) {
  const NET_FLAGS r_flags = result->flags, n_flags = net->flags;
  const uint32_t r_flags2 = result->flags2, n_flags2 = net->flags2;
  STATE *n_start = net->start;
  const bool start_final = final_state_p(n_start);
  // Every final state of the result continues as net's start state does.
  vantle::ArcIndex index;
  for (STATE *state : finals) {
    if (!start_final) state->flags &= ~STATE_FINAL;
    for (ARC *arc = n_start->arcs; arc != nullptr; arc = arc->next)
      index.append(copy_arc(arc, result), state, result);
  }
  const bool deterministic = (result->flags & NET_DETERMINISTIC) && (n_flags & NET_DETERMINISTIC);
  next_finals.clear();
  if (start_final)
    for (STATE *state : finals) next_finals.push(state);
  // net's states follow the result's, its start state left out when no
  // arc leads back into it.
  for (STATE *state = net->states, *next; state != nullptr; state = next) {
    next = state->next;
    if (state == n_start && !start_loops) {
      free_state_arcs(state, net);
      free_state(state);
      net->num_states -= 1;
      continue;
    }
    state->next = nullptr;
    tail->next = state;
    tail = state;
    if (final_state_p(state)) next_finals.push(state);
  }
  result->num_states += net->num_states;
  result->num_arcs += net->num_arcs;
  NET_FLAGS flags = (r_flags & kOwnKeep) | (r_flags & kHasFlags) | (r_flags & n_flags & kBothKeep) |
                    ((r_flags | n_flags) & (NET_HAS_ARC_USER_POINTER | NET_VISIT_MARKS_DIRTY));
  // Never minimized: two minimal operands can make equivalent states (the
  // final state of [c+] and that of [a c+] in [c+ [a c+]*]).
  if (deterministic) flags |= NET_DETERMINISTIC;
  result->flags = flags;
  result->flags2 = r_flags2 & n_flags2 & NET2_UPPER_SIDE_UNBOUNDED;
  if (net->arity > result->arity) result->arity = net->arity;
  net->states = nullptr;
  net->start = nullptr;
  net->num_states = 0;
  net->num_arcs = 0;
  free_network(net);
  finals.swap(next_finals);
}

}  // namespace

NETWORK *concat_fsm(NV *nets, int copy, int minimize) {
  int32_t count = 0, first = -1;
  if (nets != nullptr)
    for (int32_t i = 0; i < nets->len; ++i)
      if (nets->nets[i] != nullptr) {
        if (first < 0) first = i;
        count++;
      }
  if (count == 0) {
    NETWORK *empty_string = null_fsm();
    empty_string->start->flags |= STATE_FINAL;
    return empty_string;
  }
  if (unify_nv_label_maps(nets) != 0) {
    if (copy != 1) free_distinct(nets);
    return null_fsm();
  }
  vantle::LabelMapScope scope(nets->nets[first]);
  if (count == 1) return vantle::operand_for(nets->nets[first], copy);
  if (any_compacted(nets)) return compacted_nv_error(copy == 1 ? nullptr : nets, "concatenation");
  // Given networks with shared arc lists, which pruning cannot edit in
  // place, the operation works on plain copies of them (under copy 1 it
  // works on copies anyway).
  NV *own = copy != 1 ? unshared_operands(nets) : nullptr;
  if (own != nullptr) nets = own;
  struct OwnVector {
    NV *nv;
    ~OwnVector() { free_nv_only(nv); }
  } own_vector{own};
  ALPH *labels = nullptr, *gathered_sigma = nullptr;
  NV *work = prepare_concat_operands(nets, copy, &labels, &gathered_sigma);
  if (work == nullptr) return empty_concatenation(nets, copy);
  PodArray<NETWORK *> operands("CONCAT_FSM");
  for (int32_t i = 0; i < work->len; ++i) operands.push(work->nets[i]);
  if (work != nets) free_nv_only(work);
  // Each operand is looked at when its turn comes, so that the fold is one
  // pass over the operands.
  // Without OTHER in any operand there is nothing to widen, and the labels
  // gathered already are all there are.
  const bool any_other = sigma_member(gathered_sigma, OTHER) != 0;
  labels = label_to_binary(labels);

  // Under copy 0 the first operand becomes the result, changed in place.
  NETWORK *result = plain_concat_operand(copy == 1 ? operands[0] : vantle::operand_for(operands[0], 0));
  if (any_other) {
    expand_other(result, gathered_sigma, 0);
    labels = sigma_union_in_place(labels, result->labels);
  }
  if (copy != 1) free_side_caches(result);
  PodArray<STATE *> finals("CONCAT_FSM"), next_finals("CONCAT_FSM");
  STATE *tail = nullptr;
  for (STATE *state = result->states; state != nullptr; state = state->next) {
    if (final_state_p(state)) finals.push(state);
    tail = state;
  }
  for (size_t i = 1; i < operands.size(); ++i) {
    NETWORK *net = plain_concat_operand(operands[i]);
    result->flags |= net->flags & kHasFlags;
    const bool start_loops = !(net->flags & NET_LOOP_FREE) && start_loops_p(net);
    if (any_other) {
      expand_other(net, gathered_sigma, 0);
      labels = sigma_union_in_place(labels, net->labels);
    }
    append_operand(result, net, start_loops, finals, next_finals, tail);
  }
  free_alph(result->labels);
  result->labels = binary_to_label(labels);
  free_alph(result->sigma);
  result->sigma = gathered_sigma;
  free_prop_list(result);
  return vantle::minimized_if(result, minimize);
}

namespace {

// Splits the symbols of label new to a network whose sigma has OTHER off
// OTHER, so that OTHER keeps meaning the symbols outside the sigma. The
// sigma in binary form.
ALPH *split_new_symbols_off_other(NETWORK *net, uint32_t label, uint32_t upper, uint32_t lower, bool pair,
                                  ALPH *own) {
  ALPH *fresh = make_alph(ALPH_LABEL_FORM, 0);
  if (pair && PAIR_SIGMA != 1) {
    if (upper == lower && upper != OTHER) report_error("concat_label: X:X (%d)", static_cast<int>(upper));
    for (uint32_t side : {upper, lower})
      if (side != EPSILON && !sigma_member(own, side) && !special_symbol_p(side)) sigma_add_to(side, fresh);
  } else if (!pair && !sigma_member(own, label) && !special_symbol_p(label)) {
    sigma_add_to(label, fresh);
  }
  if (fresh->len > 0) {
    ALPH *symbols = copy_alphabet(fresh);
    sigma_add_to(OTHER, symbols);
    substitute_symbol(net, symbols, OTHER, 0, 0, 1);
    free_alph(symbols);
    ALPH_ITERATOR it;
    start_alph_iterator(&it, fresh);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) sigma_add_to(id, net->sigma);
    own = label_to_binary(net->sigma);
  }
  free_alph(fresh);
  return own;
}

// The labels an arc of label stands for, given the plain symbols of the
// sigma (known), which OTHER does not cover: label itself, and with OTHER
// on a side each known symbol in its place.
void labels_for(uint32_t label, uint32_t upper, uint32_t lower, bool pair, const PodArray<uint32_t> &known,
                PodArray<uint32_t> &added) {
  auto pair_of = [](uint32_t up, uint32_t down) {
    uint32_t id = NO_LABEL;
    intern_label_pair(up, down, &id);
    return id;
  };
  vantle::StampedTable<unsigned char> seen("CONCAT_LABEL");
  auto add = [&](uint32_t id) {
    if (id != NO_LABEL && seen.insert(id, 1)) added.push(id);
  };
  add(label);
  if (label == OTHER) {
    for (uint32_t x : known) add(x);
  } else if (pair && upper == OTHER && lower == OTHER) {
    for (uint32_t x : known) {
      add(pair_of(x, OTHER));
      add(pair_of(OTHER, x));
      for (uint32_t y : known) add(pair_of(x, y));
    }
    add(OTHER);
  } else if (pair && upper == OTHER) {
    for (uint32_t x : known) add(pair_of(x, lower));
    if (lower != EPSILON) add(lower);
  } else if (pair && lower == OTHER) {
    for (uint32_t x : known) add(pair_of(upper, x));
    if (upper != EPSILON) add(upper);
  }
}

}  // namespace

NETWORK *concat_label(NETWORK *net, uint32_t label, int minimize) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "concat_label");
    return nullptr;
  }
  vantle::LabelMapScope scope(net);
  if (vantle::compacted_p(net)) {
    vantle::report_compacted("concatenation");
    return net;
  }
  if (label == EPSILON || null_fsm_p(net)) return vantle::minimized_if(net, minimize);
  const uint32_t upper = upper_id(label), lower = lower_id(label);
  const bool pair = !(upper == label && lower == label);
  ALPH *own = label_to_binary(sigma(net));
  // Symbols new to a network whose sigma has OTHER are split off OTHER
  // first, so that OTHER keeps meaning the symbols outside the sigma.
  if (sigma_member(own, OTHER)) own = split_new_symbols_off_other(net, label, upper, lower, pair, own);

  // The plain symbols of the sigma, which OTHER does not cover.
  PodArray<uint32_t> known("CONCAT_LABEL");
  {
    ALPH_ITERATOR it;
    start_alph_iterator(&it, own);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
      if (id != EPSILON && id != OTHER && !special_symbol_p(id) && upper_id(id) == id && lower_id(id) == id)
        known.push(id);
  }
  PodArray<uint32_t> added("CONCAT_LABEL");
  labels_for(label, upper, lower, pair, known, added);

  const NET_FLAGS before = net->flags;
  PodArray<STATE *> finals("CONCAT_LABEL");
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) finals.push(state);
  STATE *target = make_state(nullptr, net);
  target->flags |= STATE_FINAL | STATE_DETERMINISTIC;
  vantle::ArcIndex index;
  for (STATE *state : finals) {
    state->flags &= ~STATE_FINAL;
    for (uint32_t id : added) index.append(make_arc(id, target, net), state, net);
  }
  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  for (uint32_t id : added) {
    net->labels = sigma_add_to(id, net->labels);
    sigma_add_label(id, net->sigma);
  }
  binary_to_label(net->labels);
  // The new state has no arcs: no cycle and no useless state is made.
  constexpr NET_FLAGS kept = NET_IN_USE | NET_PAIR_SIGMA | kHasFlags | NET_HAS_ARC_USER_POINTER |
                             NET_VISIT_MARKS_DIRTY | NET_CLOSED_SIGMA | NET_PRUNED | NET_LOOP_FREE |
                             NET_EPSILON_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED |
                             NET_LOWER_SIDE_UNBOUNDED;
  net->flags = (before & kept) | (net->flags & before & NET_DETERMINISTIC);
  update_net_arity(net);
  return vantle::minimized_if(net, minimize);
}
