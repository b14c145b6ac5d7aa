// Determinisation: the subset construction, done in place.
//
// determinize_fsm turns a network into an equivalent one in which no state
// has an EPSILON arc or two arcs with one label. The construction works on
// the network itself: an input state that is reached as itself keeps its
// cell (and, when it already was deterministic, its arcs), a state is made
// only for each set of two or more input states (added at the front of the
// state list), and input states that are never reached as themselves are
// deleted at the end.
//
// Arc labels are first renumbered densely (densify_arc_labels) so that the
// construction indexes plain arrays by label. Arcs that must stay apart get
// distinct temporary labels: arcs of one label that carry different user
// words, and the second, third ... *AND_CHECK* arc of a state.
//
// Set members are ordered by a number every state gets when the
// construction starts (the order of the state list), so the result, its
// state order and its arc order are the same on every run. The work list is
// an explicit stack: no recursion grows with the size of the network. A
// network that is already deterministic costs one linear walk.
//
// Costs: O(states + arcs) for the numbering and the final sweep; each set
// state costs the merge of its members' arcs plus a hash look-up per label
// with two or more destinations. Scratch memory is per-run side tables
// indexed by state number and by dense label; only the label slots used by
// a step are reset after it.
//
// The functions use the states' client words and visit marks while they run
// and leave them clear. Running out of memory ends the process through
// not_enough_memory ("DETERMINIZE" for the working record).
#ifndef VANTLE_CALCULUS_DETERMINIZE_H
#define VANTLE_CALCULUS_DETERMINIZE_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;
struct ALPH;

VANTLE_BEGIN_DECLS

// A deterministic, EPSILON-free network with the language (relation) of
// net. copy = 1: works on a copy (copy_fsm) made first and leaves net as it
// was; copy = 2: un-optimizes net itself when needed, then works on a copy;
// any other value: works on net and returns it. A network already flagged
// deterministic and epsilon_free comes back untouched (or as a plain copy).
// An optimized network is reported with a warning and un-optimized first.
// Null gives null.
VANTLE_API NETWORK *determinize_fsm(NETWORK *net, int copy);

// The subset construction on an EPSILON-free network whose arcs carry the
// dense labels 0 ... label_count - 1 (see densify_arc_labels). Returns 0
// and leaves net deterministic; an optimized network is left unchanged
// except that its deterministic flag is cleared, and gives 1.
VANTLE_API int determinize(NETWORK *net, int32_t label_count);

// Renumbers the arcs of net with dense labels (the positions of their labels
// in the label alphabet, which is turned into label form) and returns the
// map from dense label to real label id as a label-form alphabet; its len is
// the number of dense labels. Arcs of one label with different user words,
// and the further *AND_CHECK* arcs of a state, get temporary labels past the
// labels alphabet's length. The map is net's own labels alphabet unless
// temporary labels were needed (then it is a new alphabet and the labels
// alphabet is left as it was); renumber_arc_labels(net, map) undoes the
// renumbering, after which a map that is not net->labels is freed by the
// caller.
VANTLE_API ALPH *densify_arc_labels(NETWORK *net);

VANTLE_END_DECLS

#endif
