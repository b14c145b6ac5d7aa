// The conventions every operation of the calculus follows, written once.
//
// Copy: an operation given copy 1 works on a copy (copy_fsm) and leaves
// its operands as they were, on every path, refusals and errors included;
// given copy 0 it works on the operands themselves, which become the
// result or are freed (also on refusal).
//
// Minimize: given minimize 1 an operation runs min_fsm on its result.
//
// Compacted operands cannot be worked on. The refusal reports "Cannot
// apply '%s' to a compacted net. Please uncompact first." with the
// operation's word; a unary operation then gives its operand back
// untouched (an unchanged copy under copy 1), a binary one the empty
// network (null_fsm), after freeing its operands under copy 0 only.
//
// Label maps: an operation that interns labels makes its operand's label
// map current for its duration (a network without a map uses the Default
// map; one whose map is no longer in the list of maps leaves the current
// map as it is, with set_label_map's warning) and restores the map that
// was current on every return, which LabelMapScope does by its lifetime.
//
// Internal to the library: nothing here is exported.
#ifndef VANTLE_CALCULUS_INTERNAL_CONVENTIONS_H
#define VANTLE_CALCULUS_INTERNAL_CONVENTIONS_H

#include "calculus/minimize.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/internal/label_map_scope.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/parse_table.h"

namespace vantle {

// Calls visit(arc) for every arc of the state in list order, the arcs
// behind an *ALTCHAIN* arc (an optimized network's shared tail) read as
// part of the list.
template <typename Visit>
void for_each_chained_arc(const STATE *state, Visit visit) {
  for (ARC *arc = state->arcs; arc != nullptr;) {
    if (arc_label(arc) == ALTCHAIN_SYMBOL) {
      arc = arc->destination->arcs;
      continue;
    }
    visit(arc);
    arc = arc->next;
  }
}

// The network an operation works on: a copy under copy 1, else net, whose
// listeners are told that it is about to change in place.
inline NETWORK *operand_for(NETWORK *net, int copy) {
  if (net == nullptr) return nullptr;
  if (copy == 1) return copy_fsm(net);
  network_about_to_change(net);
  return net;
}

// The result after the minimize convention.
inline NETWORK *minimized_if(NETWORK *net, int minimize) {
  return minimize == 1 && net != nullptr ? min_fsm(net, 0) : net;
}

inline bool compacted_p(const NETWORK *net) { return net != nullptr && (net->flags & NET_COMPACTED) != 0; }

inline void report_compacted(const char *word) {
  report_error("Cannot apply '%s' to a compacted net. Please uncompact first.", word);
}

// The refusal of a unary operation: net itself under copy 0, an unchanged
// copy under copy 1.
inline NETWORK *refuse_compacted(NETWORK *net, int copy, const char *word) {
  report_compacted(word);
  return operand_for(net, copy);
}

// The refusal of a binary operation: the operands are freed under copy 0
// only; the result is a new empty network.
inline NETWORK *refuse_compacted(NETWORK *a, NETWORK *b, int copy, const char *word) {
  if (copy != 1) {
    free_network(a);
    if (b != a) free_network(b);
  }
  report_compacted(word);
  return null_fsm();
}

// Frees every arc whose label is in `labels` when each such arc has a
// parallel arc kept beside it to the same destination (its class twin, or
// OTHER): no state becomes useless and no two become equivalent, so pruned
// and minimized stay as they were; the other claims of a removal go.
inline void drop_arcs_with_twins(NETWORK *net, const vantle::StampedTable<uint8_t> &labels) {
  const NET_FLAGS kept = net->flags & (NET_PRUNED | NET_MINIMIZED);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) continue;
    for (ARC **link = &state->arcs; *link != nullptr;) {
      ARC *arc = *link;
      if (!labels.contains(arc_label(arc))) {
        link = &arc->next;
        continue;
      }
      *link = arc->next;
      free_arc(arc);
      net->num_arcs -= 1;
    }
  }
  withdraw_claims_for_removal(net);
  net->flags |= kept;
}

// Forgets the network's cached symbol parse tables, which go stale when
// its labels change.
inline void drop_parse_tables(NETWORK *net) {
  free_parse_table(net->upper_parse_table);
  free_parse_table(net->lower_parse_table);
  net->upper_parse_table = nullptr;
  net->lower_parse_table = nullptr;
}

}  // namespace vantle

#endif
