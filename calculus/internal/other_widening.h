// OTHER widened on known arcs only, for a union that keeps the arcs of its
// result that hold OTHER from one step to the next.
//
// expand_other walks every arc of a network; a union of many operands
// whose result holds OTHER would walk the growing result once per
// operand. OtherWidening gives the arcs a caller names exactly what
// substitute_symbol (net, {the new symbols, OTHER}, OTHER, symbol mode,
// the distinct-unknowns rule) gives them: the same labels, the same arcs
// in the same list order, the same claims. It is exact when the caller
// names every arc that holds OTHER, state by state in list order, and no
// label of the network holds one of the new symbols (they are new to its
// sigma), so that no other arc can meet the ones it makes.
//
// HeldOther keeps those arcs for a union's result: the start state's, and
// the other states' by state. It lives in the union's fold and is made
// again from the whole network whenever it cannot follow a step.
//
// Internal to the library: nothing here is exported. Running out of
// memory ends the process.
#ifndef VANTLE_CALCULUS_INTERNAL_OTHER_WIDENING_H
#define VANTLE_CALCULUS_INTERNAL_OTHER_WIDENING_H

#include <cstddef>
#include <cstdint>

#include "core/alph.h"
#include "core/network.h"
#include "core/support.h"

namespace vantle {

// Whether the label is OTHER or a tuple with OTHER at a position.
bool holds_other(uint32_t label);

// The symbols of alphabet that expand_other would widen OTHER to in a
// network whose sigma is own (binary form), in the alphabet's order; *pairs
// tells whether a pair label is among them (only under PAIR_SIGMA).
void other_widening_symbols(const ALPH *own, const ALPH *alphabet, PodArray<uint32_t> &symbols, bool *pairs);

// expand_other (net, alphabet, copy) by way of the arcs that hold OTHER,
// found in one walk and rewritten by OtherWidening: the same network at a
// fraction of the cost when OTHER gains many symbols. For a network whose
// labels hold only symbols of its sigma; under PAIR_SIGMA, or with a
// reduced label set, expand_other itself does the work.
NETWORK *expand_other_by_arcs(NETWORK *net, ALPH *alphabet, int copy);

// Whether the start state of net has an EPSILON arc (or may have one: a
// network not in plain storage).
bool start_epsilon_p(const NETWORK *net);
// Whether a label of net is a tuple that holds OTHER (or may be: no
// labels listed). Widening such a label makes new labels.
bool other_tuples_p(const NETWORK *net);

// A final state without arcs.
bool final_sink_p(const STATE *state);

// Whether net is the network of ? alone: one arc, labelled OTHER, from a
// start state that is not final to a final state without arcs, in plain
// storage, with OTHER alone in its sigma.
bool any_symbol_network_p(NETWORK *net);

// Scratch tables for front_any_symbol_arcs, kept by the caller from call to
// call.
struct AnySymbolScratch {
  PodArray<uint32_t> labels{"HELD_OTHER"};
  StampedTable<ARC *> first{"HELD_OTHER"};
  StampedTable<unsigned char> wanted{"HELD_OTHER"};
};

// The start arcs that a ? operand united with net would bring, found
// among net's own: a ? widened to net's sigma (own_other: the binary sigma
// of the ?) has an arc for every symbol that OtherWidening gives it, then
// OTHER, and a union step sets those arcs in front, in that order. When
// the start state already has, for each of those labels, an arc into a
// final state without arcs, the first such arc of each symbol is moved to
// the front in that order, followed by a new OTHER arc into a new final
// state (placed behind the start state), which is returned. The
// determinized network then meets its start labels in the order the
// operand's arcs would have given them, each label leads to the same
// continuations, and the OTHER arcs stand where the operand's would (a
// later widening relabels the first and copies the last first), so the
// minimal network is the one the union with the operand gives. Otherwise
// null, and net is unchanged.
ARC *front_any_symbol_arcs(NETWORK *net, const ALPH *own_other, AnySymbolScratch &scratch);

class OtherWidening {
 public:
  // symbols: the plain symbols, new to net's sigma, that OTHER gains, in
  // the order expand_other lists them.
  OtherWidening(NETWORK *net, const PodArray<uint32_t> &symbols);
  ~OtherWidening();
  OtherWidening(const OtherWidening &) = delete;
  OtherWidening &operator=(const OtherWidening &) = delete;

  // Rewrites the arcs of state that hold OTHER (held, count of them, in the
  // state's list order). kept receives the arcs of the state that hold
  // OTHER afterwards, in list order; taken, when given, the labels that
  // arcs of the state took in place of the one they held or were made with
  // (not the OTHER form that every rewritten label keeps).
  void widen(STATE *state, ARC *const *held, size_t count, PodArray<ARC *> &kept, PodArray<uint32_t> *taken);
  // Ends the rewrite: labels (binary form, the network's own or a set the
  // caller keeps for it) gains every label the rewritten labels stand for,
  // the sigma the symbols, and the claims lose what substitute_symbol
  // withdraws. Returns the highest arity among the labels added, at least
  // 1, or 0 when no arc held OTHER (substitute_symbol then leaves the
  // network's arity as it was).
  int finish(ALPH *labels);
  // Whether an arc went (it duplicated another of its state).
  bool removed() const;

 private:
  struct Work;
  NETWORK *net_;
  Work *work_;
};

// The arcs of a union's result that hold OTHER: the start state's, kept in
// reverse list order so that a step can put the new operand's in front,
// and those of other states, grouped by state in list order.
class HeldOther {
 public:
  bool valid() const { return valid_; }
  void forget();
  // Made again from every standard state of net.
  void take(NETWORK *net);
  // The arcs of net's states other than skip that hold OTHER join the
  // groups (the states of a new operand).
  void add_states(NETWORK *net, const STATE *skip);
  // The new start state's arcs from list up to (not including) old, which
  // come from the new operand, go in front of the start's held arcs.
  void add_start_arcs(ARC *list, const ARC *old);
  // Of the start's arcs labelled OTHER into final states without arcs,
  // those between the first and the last one labelled OTHER in list order
  // are held no more. Widening them would make no label come earlier in
  // the list (the first such arc's relabelling and the last one's copies
  // come first) and no new continuation (a final state without arcs is
  // reached on every label they would gain, through the others), so the
  // minimal network stays as it was; see front_any_symbol_arcs.
  void thin_start_other();
  // Widens every held arc (the symbols as for OtherWidening) and the
  // labels (binary form); the start state's labels taken are left in
  // start_taken. Returns what OtherWidening::finish returns; *removed
  // tells whether an arc went.
  int widen(NETWORK *net, const PodArray<uint32_t> &symbols, ALPH *labels, PodArray<uint32_t> &start_taken,
            bool *removed);

 private:
  struct Group {
    STATE *state;    // the state
    uint32_t first;  // its first arc in arcs_
    uint32_t count;  // its arcs
  };
  bool valid_ = false;
  PodArray<ARC *> start_{"HELD_OTHER"};  // the start state's, last arc first
  PodArray<Group> groups_{"HELD_OTHER"};
  PodArray<ARC *> arcs_{"HELD_OTHER"};
};

}  // namespace vantle

#endif  // VANTLE_CALCULUS_INTERNAL_OTHER_WIDENING_H
