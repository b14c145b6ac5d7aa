// Minimisation: the unique minimal deterministic network of a language or
// relation, made in place.
//
// min_fsm prunes the network, removes its EPSILON arcs, determinises it
// when needed and merges every set of states that accept the same
// continuations. The merging is a partition refinement over the inverse
// arcs, grouped by label (Hopcroft's "smaller half" rule, O(m log n) for m
// arcs and n states); a network without cycles is merged instead in linear
// (expected) time, children first: a state is equal to an earlier one when
// it has the same finality and the same arcs into already merged classes,
// which a hash registry of these signatures finds. The quotient is
// taken in place: one state of each class survives, keeping its cell and
// its place in the state list, every arc is redirected to the survivors and
// the other states are deleted with their arcs. Which state of a class
// survives is an implementation choice; the result is the same network up
// to state order.
//
// Inside the algorithms every state is numbered once and all work is done
// on flat arrays indexed by state number and by dense label; the states'
// client words hold the numbers while a call runs and are clear afterwards.
// Nothing recurses: a path of any length is fine.
//
// Labels: the refinement runs on dense labels (densify_arc_labels, see
// determinize.h); arcs that carry different user words, or repeated
// *AND_CHECK* arcs, have distinct temporary labels then and so are never
// merged.
//
// Running out of memory ends the process through not_enough_memory
// ("MINIMIZE" for the refinement's tables).
#ifndef VANTLE_CALCULUS_MINIMIZE_H
#define VANTLE_CALCULUS_MINIMIZE_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;

VANTLE_BEGIN_DECLS

// The minimal network of net's relation: pruned, EPSILON-free,
// deterministic, and with no two states of the same continuations. copy =
// 1: a copy (copy_fsm) is minimized and net is left as it was; any other
// value: net itself is minimized and returned. A network already flagged
// minimized is only pruned (when not flagged pruned) and has its sigma
// cleaned (drop_unused_other). An optimized network is reported with the
// warning "min_fsm: Can't minimize an optimized network. Unoptimizing and
// minimizing..." and un-optimized first. A null net is reported as the
// error "min_fsm: argument is NULL." and gives a new empty network
// (null_fsm). When the refinement cannot run (see minimize_dfa) the
// network is returned pruned and EPSILON-free but not flagged minimized.
VANTLE_API NETWORK *min_fsm(NETWORK *net, int copy);

// The refinement on an EPSILON-free network whose arcs carry the dense
// labels 0 ... label_count - 1. The input must be pruned (prune_fsm): this
// function does not prune, and states that are unreachable or reach no
// final state are kept, so the result is minimal only for a pruned input
// (min_fsm prunes first). It does not set the minimized flag; min_fsm does.
// Determinises first (determinize) when the network is not flagged
// deterministic. A null net is reported and gives 1. Returns 0 after minimizing; the
// nonzero result of determinize when that failed (the network's minimized
// flag is then cleared); 2 when the network lists more states than its
// state count says, after the error "DBLALLOCATE could ot allocate a
// DBL_LINK." (the network is left deterministic but not minimal).
VANTLE_API int minimize_dfa(NETWORK *net, int32_t label_count);

// min_fsm (net, 0) for a network that can be minimized; returns 0. Refuses
// with the error "%s cannot be minimized." and returns 1, leaving net
// untouched, where %s is the first that applies of "A NULL pointer", "A
// network without a start state", "A vectorized network", "A compacted
// network", "An arc-optimized network" and "A network with shared arcs".
VANTLE_API int min_fsm_if_possible(NETWORK *net);

// When OTHER is in net's sigma but no arc label is OTHER or has OTHER on a
// side, replaces the sigma by the symbols of the arc labels (both sides;
// the labels themselves when PAIR_SIGMA is 1): OTHER and every symbol that
// no arc mentions are dropped. Otherwise leaves the sigma as it is.
VANTLE_API void drop_unused_other(NETWORK *net);

VANTLE_END_DECLS

#endif
