// The union of single-path networks (a word list written as "{w1} | {w2}
// | ..."), kept as a tree of their paths: a new path walks the tree as far
// as its labels lead and hangs the rest of its own states there, freeing
// the states of the prefix it shares. The tree stays deterministic, so the
// union needs no determinisation afterwards, and it holds one state for
// each distinct prefix instead of one for every symbol of every path.
//
// A path is a plain network (standard storage: no shared, vectorized,
// virtual, compacted or optimized arcs, no arc user words) whose states
// lie on one chain of non-EPSILON arcs from the start state to a final
// state, with OTHER outside its sigma. Any state of the chain may be
// final. The union takes the label map of its first path; a path under
// another map is not taken.
//
// Each state's arcs come out in the order of their last use, the arc of
// the latest path first: the order a chain of union steps, each setting
// its new operand's arcs in front, leaves after determinisation. The
// client words of the tree's states are in use until finish clears them.
//
// Costs: a path costs its own length, plus a hash probe at each state of
// the tree with more than a few arcs; finish sorts the arcs of the states
// that have several.
#ifndef VANTLE_CALCULUS_PATH_TREE_H
#define VANTLE_CALCULUS_PATH_TREE_H

#include <cstdint>

#include "core/network.h"
#include "core/support.h"

namespace vantle {

class PathTree {
 public:
  PathTree();
  ~PathTree();
  PathTree(const PathTree &) = delete;
  PathTree &operator=(const PathTree &) = delete;

  // Takes the network into the union when it is a path (see above) and
  // returns true; otherwise returns false and leaves it as it was.
  bool add(NETWORK *net);
  // The union of the paths taken (null when none was); the tree is empty
  // afterwards. One path is given back as it came.
  NETWORK *finish();

 private:
  struct ArcKey {
    uintptr_t state;
    uint64_t label;
  };

  bool take_path(NETWORK *net);
  void merge(NETWORK *net);
  ARC *find_arc(STATE *state, uint32_t label);
  void push_arc(STATE *state, ARC *arc);
  void order_arcs();

  NETWORK *tree_ = nullptr;
  bool merged_ = false;          // a second path has joined: labels gathered in binary form
  intptr_t paths_ = 0;           // paths merged so far
  PodArray<STATE *> path_;       // the states of the path being added, in order
  PodArray<ARC *> order_;        // the arcs of a state being put in order
  OpenSet<STATE *> indexed_;     // tree states whose arcs are in arcs_
  OpenMap<ArcKey, ARC *> arcs_;  // (state, label) -> arc of the states with many arcs
};

}  // namespace vantle

#endif  // VANTLE_CALCULUS_PATH_TREE_H
