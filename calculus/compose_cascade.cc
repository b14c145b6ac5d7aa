// Cascades of compositions: the operands of a vector composed in turn,
// left to right or pairwise, each product cleaned and minimized as asked.
#include "calculus/compose.h"

#include <initializer_list>

#include "calculus/compact.h"
#include "calculus/compose_internal.h"
#include "calculus/internal/conventions.h"
#include "calculus/optimize.h"
#include "calculus/primitives.h"
#include "calculus/prune.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"

using vantle::OpenMap;
using vantle::OpenSet;
using vantle::PodArray;

namespace {

// The operands a cascade may free, with their remaining uses (a table of
// the operation's own: the scratch word of a virtual network holds its
// data). A network stands in it once per slot it fills.
class Releaser {
 public:
  Releaser() : uses_("compose_fsm") {}
  void own(NETWORK *net) {
    if (net == nullptr) return;
    if (int32_t *count = uses_.find(net))
      *count += 1;
    else
      uses_.insert(net, 1);
  }
  // One use of net is done; its last one frees it. Networks not owned
  // stay.
  void release(NETWORK *net) {
    int32_t *count = net != nullptr ? uses_.find(net) : nullptr;
    if (count == nullptr || *count <= 0) return;
    if (--*count == 0) free_network(net);
  }

 private:
  OpenMap<NETWORK *, int32_t> uses_;
};

void clear_client_words(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
}

NETWORK *after_cleanup(NETWORK *net, int cleanup, int minimize) {
  return cleanup == 1 ? cleanup_fst(net, 0, minimize) : net;
}

// False, with every network it made or owned freed, where a step gave up
// (see compose_fst_within).
bool left_to_right(NV *work, Releaser &owned, int minimize, int cleanup, int flag_mode, size_t max_states = 0) {
  NETWORK *accumulated = work->nets[0];
  clear_client_words(accumulated);
  bool intermediate = false;
  for (int32_t i = 1; i < work->len; ++i) {
    NETWORK *next = work->nets[i];
    clear_client_words(next);
    NETWORK *result = vantle::compose_fst_within(next, accumulated, minimize, flag_mode, max_states);
    if (intermediate)
      free_network(accumulated);
    else
      owned.release(accumulated);
    if (result == nullptr) {
      for (int32_t j = i; j < work->len; ++j) owned.release(work->nets[j]);
      for (int32_t j = 0; j < work->len; ++j) work->nets[j] = nullptr;
      return false;
    }
    owned.release(next);
    work->nets[i] = nullptr;
    accumulated = after_cleanup(result, cleanup, minimize);
    intermediate = true;
  }
  work->nets[0] = accumulated;
  return true;
}

void pairwise_steps(NV *work, Releaser &owned, int minimize, int cleanup, int flag_mode) {
  PodArray<NETWORK *> nets("compose_fsm");
  PodArray<unsigned char> made("compose_fsm");
  for (int32_t i = 0; i < work->len; ++i) {
    nets.push(work->nets[i]);
    made.push(0);
  }
  while (nets.size() > 1) {
    PodArray<NETWORK *> next("compose_fsm");
    PodArray<unsigned char> next_made("compose_fsm");
    size_t i = 0;
    for (; i + 1 < nets.size(); i += 2) {
      NETWORK *upper = nets[i], *lower = nets[i + 1];
      if (!made[i]) clear_client_words(upper);
      if (!made[i + 1]) clear_client_words(lower);
      NETWORK *result = compose_fst(lower, upper, minimize, flag_mode);
      for (size_t k : {i, i + 1}) {
        if (made[k])
          free_network(nets[k]);
        else
          owned.release(nets[k]);
      }
      next.push(after_cleanup(result, cleanup, minimize));
      next_made.push(1);
    }
    if (i < nets.size()) {
      next.push(nets[i]);
      next_made.push(made[i]);
    }
    nets.swap(next);
    made.swap(next_made);
  }
  for (int32_t i = 0; i < work->len; ++i) work->nets[i] = nullptr;
  work->nets[0] = nets[0];
}

// Under copy 0 every network of the vector is the cascade's.
void own_unless_copy(NV *work, int copy, Releaser &owned) {
  if (copy == 1) return;
  for (int32_t i = 0; i < work->len; ++i) owned.own(work->nets[i]);
}

}  // namespace

void compose_left_to_right(NV *work, int copy, int minimize, int cleanup, int flag_mode) {
  if (work == nullptr || work->len == 0) return;
  Releaser owned;
  own_unless_copy(work, copy, owned);
  left_to_right(work, owned, minimize, cleanup, flag_mode);
}

void compose_pairwise(NV *work, int copy, int minimize, int cleanup, int flag_mode) {
  if (work == nullptr || work->len == 0) return;
  Releaser owned;
  own_unless_copy(work, copy, owned);
  pairwise_steps(work, owned, minimize, cleanup, flag_mode);
}

namespace {

NETWORK *cascade(NV *nets, int copy, int minimize, int cleanup, int pairwise, int flag_mode, size_t max_states) {
  if (nets == nullptr || nets->len == 0) return sigma_star_fsm();
  PodArray<NETWORK *> given("compose_fsm");
  for (int32_t i = 0; i < nets->len; ++i)
    if (nets->nets[i] != nullptr) given.push(nets->nets[i]);
  if (given.size() == 0) return sigma_star_fsm();
  if (unify_nv_label_maps(nets) != 0) {
    if (copy != 1) {
      OpenSet<NETWORK *> freed("compose_fsm");
      for (NETWORK *net : given)
        if (freed.insert(net)) free_network(net);
    }
    return null_fsm();
  }
  vantle::LabelMapScope scope(given[0]);
  if (given.size() == 1) return vantle::minimized_if(vantle::operand_for(given[0], copy), minimize);

  // Operands in standard storage: an optimized one, or one whose arc lists
  // are shared, is read through a plain copy of the operation's own.
  NV *work = make_nv(static_cast<int32_t>(given.size()));
  OpenMap<NETWORK *, NETWORK *> plain("compose_fsm");
  bool any_plain = false;
  // One pass over each operand's arcs tells whether it has EPSILON or
  // *ALTCHAIN* arcs.
  OpenSet<NETWORK *> has_epsilon("compose_fsm");
  for (NETWORK *net : given) {
    if (plain.find(net) != nullptr) continue;
    bool epsilon = false, altchain = false;
    if (!(net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL)))
      for (STATE *state = net->states; state != nullptr && !altchain; state = state->next)
        for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
          const uint32_t label = arc_label(arc);
          epsilon |= label == EPSILON;
          altchain |= label == ALTCHAIN_SYMBOL;
        }
    else
      epsilon = altchain = true;
    if (epsilon) has_epsilon.insert(net);
    if ((net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS)) || altchain) {
      NETWORK *own = copy_fsm(net);
      clear_client_words(net);
      if ((own->flags & NET_OPTIMIZED) || altchain_arcs_p(own)) unoptimize_fsm(own);
      plain.insert(net, own);
      any_plain = true;
    } else {
      plain.insert(net, net);
    }
  }
  for (size_t i = 0; i < given.size(); ++i) work->nets[i] = *plain.find(given[i]);
  for (size_t i = 0; i < given.size(); ++i)
    if (work->nets[i] != given[i] || has_epsilon.contains(given[i])) epsilon_remove_fsm(work->nets[i], 0);
  // The cascade frees the plain copies, and under copy 0 the caller's
  // networks too (the originals of plain copies go now).
  Releaser owned;
  for (size_t i = 0; i < given.size(); ++i)
    if (work->nets[i] != given[i] || copy != 1) owned.own(work->nets[i]);
  if (any_plain && copy != 1) {
    OpenSet<NETWORK *> freed("compose_fsm");
    for (NETWORK *net : given)
      if (*plain.find(net) != net && freed.insert(net)) free_network(net);
  }
  if (pairwise)
    pairwise_steps(work, owned, minimize, cleanup, flag_mode);
  else if (!left_to_right(work, owned, minimize, cleanup, flag_mode, max_states)) {
    free_nv_only(work);
    return nullptr;
  }
  NETWORK *result = work->nets[0];
  free_nv_only(work);
  update_has_flags(result);
  return result;
}

}  // namespace

NETWORK *compose_fsm(NV *nets, int copy, int minimize, int cleanup, int pairwise, int flag_mode) {
  return cascade(nets, copy, minimize, cleanup, pairwise, flag_mode, 0);
}

NETWORK *vantle::compose_fsm_within(NV *nets, int minimize, int cleanup, int flag_mode, size_t max_states) {
  return cascade(nets, 1, minimize, cleanup, 0, flag_mode, max_states);
}
