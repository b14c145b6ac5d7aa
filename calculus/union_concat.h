// Union and concatenation of any number of networks, and the appending of
// one label to a network.
//
// Both operations splice the states of later operands into the first one
// instead of copying them; before splicing, each operand's OTHER is widened
// to the symbols that only the others know (expand_other), since OTHER
// always means a symbol outside the network's own sigma. They follow the
// calculus conventions (conventions.h): copy 1 leaves every operand as it
// was on every path, refusals included; copy 0 consumes the operands (a
// network that stands twice in a vector is consumed once). Results carry no
// property list, no NETWORKNAME or TYPE, and no defined-symbol id.
//
// Costs: a fold over n operands walks each operand a bounded number of
// times and never the growing result once per operand: the result's final
// states and last state are kept aside, its start state is known to have no
// arc into it after a union step, the labels of its start arcs (while they
// are distinct) and its labels are gathered from step to step, and the
// determinism of the new start is looked at only while both old starts
// were deterministic. A union whose result holds OTHER keeps the result's
// arcs that hold it, so that a new operand's symbols widen those arcs only
// (the same arcs, in the same order, as widening the whole result would
// give; under PAIR_SIGMA the whole result is widened). Nothing recurses.
// Running out of memory ends the process.
#ifndef VANTLE_CALCULUS_UNION_CONCAT_H
#define VANTLE_CALCULUS_UNION_CONCAT_H

#include <cstdint>

#include "core/alph.h"
#include "core/network.h"
#include "core/vantle_api.h"

struct NV;

VANTLE_BEGIN_DECLS

// The union of the networks of the vector (empty slots skipped; a network
// standing twice counts once). Null or empty vector: the empty network. A
// label-map conflict: the error, the empty network, the operands freed
// under copy 0. A compacted operand: the refusal "Cannot apply 'union' to a
// compacted net. Please uncompact first.", the empty network; under copy 0
// every operand is freed once, under copy 1 none is touched. With minimize
// 1 every intermediate result is minimized. The vector record stays the
// caller's.
VANTLE_API NETWORK *union_fsm(NV *nets, int copy, int minimize);
// The union of a and b. a is consumed; b is consumed under copy 0 and left
// as it was under copy 1. An operand that accepts nothing is freed and the
// other one returned. Optimized operands are un-optimized first (with a
// warning). Null operand: reported, the other one is returned (b copied
// under copy 1).
VANTLE_API NETWORK *union_fsm_aux(NETWORK *a, NETWORK *b, int copy);
// The concatenation of the networks of the vector in order (empty slots
// skipped). Null or empty vector: the empty-string network. One network:
// itself (a copy under copy 1). A label-map conflict: the error and the
// empty network, the operands freed under copy 0. A compacted operand: the
// refusal with "concatenation" and the empty network (operands freed once
// under copy 0, untouched under copy 1). An operand that accepts nothing:
// under copy 1 a new empty network; under copy 0 the first such operand,
// every other distinct network freed once. Optimized operands get the
// warning "concat_fsm: Cannot concatenate optimized networks. Sharing arcs
// and then concatenating." and are read through their shared arc lists.
VANTLE_API NETWORK *concat_fsm(NV *nets, int copy, int minimize);
// The operands of a concatenation, pruned, each network at most once: under
// copy 1 a new vector of copies; under copy 0 nets itself when no network
// stands twice, else a new vector holding the network at its last
// occurrence and copies at the earlier ones. *labels and *sigma receive new
// alphabets (the caller's): the labels of all operands (label form) and
// their symbols (binary form, pairs split). The first operand gets the
// has_flags bits of all, and loses its defined-symbol id, NETWORKNAME and
// TYPE. Null when an operand accepts nothing (the copies made here are then
// freed and nothing is stored in *labels and *sigma). Empty slots are
// dropped into a new vector too.
VANTLE_API NV *prepare_concat_operands(NV *nets, int copy, ALPH **labels, ALPH **sigma);
// net followed by the label, in place; returns net. OTHER and the pairs
// with OTHER on a side stand for every symbol they cover: ? for any
// symbol, ?:c for any symbol to c, c:? for c to any symbol, ?:? for any
// pair. A new symbol of a network whose sigma has OTHER is split off OTHER
// first. EPSILON, or a network that accepts nothing: net unchanged. A
// compacted network: the refusal with "concatenation", net unchanged.
VANTLE_API NETWORK *concat_label(NETWORK *net, uint32_t label, int minimize);

VANTLE_END_DECLS

namespace vantle {

// A union taken one operand at a time, as a chain of "|" is read: the
// network that union_fsm of each operand with the union before it (copy
// 0, minimize 0) would give, each step costing what its operand brings
// (a union to be minimized afterwards: its minimal network, see
// minimized_afterwards). Every operand is consumed; the refusals and label-map conflicts of
// union_fsm leave the empty network to go on from. The chain frees what it
// holds when it goes unfinished.
class UnionChain {
 public:
  UnionChain();
  ~UnionChain();
  UnionChain(const UnionChain &) = delete;
  UnionChain &operator=(const UnionChain &) = delete;

  // Whether the union is minimized once it is finished (not by default).
  // While it is, a ? operand whose arcs the start state of the union so
  // far has already (into final states without arcs, one for each symbol
  // and OTHER) joins it by setting those arcs in front, in the order the
  // operand's own would take, instead of being widened to every symbol and
  // united: the minimal network is the same, the union holds fewer arcs.
  // From such a ? on the operands wait until finish, and are united then
  // so (of the ? among them only the last is taken: each sets every
  // symbol's arc in front, so the last sets what the others would),
  // unless an operand comes that is not plain, is under another label
  // map, has a tuple label holding OTHER (widening makes labels, which
  // are made as the operands come) or an EPSILON arc at its start (epsilon
  // removal orders the union's start arcs by their destinations, which the
  // arcs so set do not follow): then the waiting ones are united as they
  // came, and so is every later one. A union that holds such a label or
  // arc already, or one under PAIR_SIGMA, never waits.
  void minimized_afterwards(bool minimized) { minimized_afterwards_ = minimized; }
  void add(NETWORK *net);
  // The union of the operands added (the empty network for none); the
  // chain is empty afterwards.
  NETWORK *finish();

  class Fold;

 private:
  NETWORK *result_ = nullptr;
  bool fresh_ = false;  // result_ is the result of a union step
  bool minimized_afterwards_ = false;
  Fold *fold_;

  void unite(NETWORK *net, bool take_any_symbol);
  void unite_waiting(bool take_any_symbol);
};

}  // namespace vantle

#endif  // VANTLE_CALCULUS_UNION_CONCAT_H
