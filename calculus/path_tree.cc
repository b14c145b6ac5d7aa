#include "calculus/path_tree.h"

#include <algorithm>

#include "calculus/reverse.h"
#include "core/alph.h"
#include "core/internal/label_map_scope.h"
#include "core/props.h"

namespace {

// Forms whose arcs are not plain lists of the network's own cells.
constexpr NET_FLAGS kNotPlain = NET_SHARED_ARC_LISTS | NET_HAS_ARC_USER_POINTER | NET_COMPACTED | NET_VIRTUAL |
                                NET_OPTIMIZED | NET_HAS_ARC_VECTORS | NET_REDUCED_LABELSET |
                                NET_PEMBLOR_COMPRESSED;
// What a tree of paths is by its making: every state reached from the
// start and reaching a final state, no cycle, no EPSILON arc, no two arcs
// of a state with one label.
constexpr NET_FLAGS kTreeClaims = NET_PRUNED | NET_LOOP_FREE | NET_EPSILON_FREE | NET_DETERMINISTIC;
// Claims that hold of the tree when they hold of it and of the new path.
constexpr NET_FLAGS kBothKeep =
    NET_CLOSED_SIGMA | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED;
// Marks the tree has when either has them.
constexpr NET_FLAGS kEitherKeep = NET_VISIT_MARKS_DIRTY | NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;
// What the tree keeps of its own.
constexpr NET_FLAGS kOwnKeep = NET_IN_USE | NET_PAIR_SIGMA;

// A state's arcs are looked for in its list up to this many; a state with
// more has its arcs in the hash table.
constexpr int kListedArcs = 8;

}  // namespace

namespace vantle {

PathTree::PathTree() : path_("PATH_TREE"), order_("PATH_TREE"), indexed_("PATH_TREE"), arcs_("PATH_TREE") {}

PathTree::~PathTree() {
  if (tree_ == nullptr) return;
  LabelMapScope scope(tree_);
  free_network(tree_);
}

// Fills path_ with the states of the network when it is a path.
bool PathTree::take_path(NETWORK *net) {
  if (net->start == nullptr || (net->flags & kNotPlain) || net->num_states <= 0 ||
      net->num_arcs != net->num_states - 1)
    return false;
  path_.clear();
  const auto count = static_cast<size_t>(net->num_states);
  STATE *state = net->start;
  for (;;) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) return false;
    path_.push(state);
    const ARC *arc = state->arcs;
    if (arc == nullptr) break;
    // Along a chain of count states no state comes twice; a longer walk
    // has met a cycle.
    if (arc->next != nullptr || arc_label(arc) == EPSILON || path_.size() == count) return false;
    state = arc->destination;
  }
  if (path_.size() != count || !final_state_p(state)) return false;
  return !sigma_member(sigma(net), OTHER);
}

ARC *PathTree::find_arc(STATE *state, uint32_t label) {
  ARC *arc = state->arcs;
  for (int i = 0; arc != nullptr && i < kListedArcs; i++, arc = arc->next)
    if (arc_label(arc) == label) return arc;
  if (arc == nullptr) return nullptr;
  const auto key_of = [state](uint32_t id) { return ArcKey{reinterpret_cast<uintptr_t>(state), id}; };
  if (indexed_.insert(state))
    for (ARC *each = state->arcs; each != nullptr; each = each->next) arcs_.insert(key_of(arc_label(each)), each);
  ARC **found = arcs_.find(key_of(label));
  return found != nullptr ? *found : nullptr;
}

// In front, where the next path of a sorted list looks first.
void PathTree::push_arc(STATE *state, ARC *arc) {
  arc->next = state->arcs;
  state->arcs = arc;
  if (!indexed_.empty() && indexed_.contains(state))
    arcs_.insert(ArcKey{reinterpret_cast<uintptr_t>(state), arc_label(arc)}, arc);
}

// Walks the tree along path_, marks final the tree states where the path
// has a final state, and hangs the unmatched rest of the path (its states
// and arcs taken over) on the last tree state reached; the rest of net goes.
void PathTree::merge(NETWORK *net) {
  const size_t count = path_.size();
  STATE *at = tree_->start;
  size_t i = 0;
  const intptr_t use = ++paths_;
  for (; i + 1 < count; i++) {
    if (final_state_p(path_[i])) at->flags |= STATE_FINAL;
    ARC *next = find_arc(at, arc_label(path_[i]->arcs));
    if (next == nullptr) break;
    at = next->destination;
    at->client_number = use;
  }
  if (i + 1 == count) {
    if (final_state_p(path_[i])) at->flags |= STATE_FINAL;
  } else {
    ARC *link = path_[i]->arcs;
    path_[i]->arcs = nullptr;
    push_arc(at, link);
    for (size_t j = i + 1; j < count; j++) {
      path_[j]->client_number = use;
      path_[j]->next = tree_->states;
      tree_->states = path_[j];
    }
    const auto added = static_cast<int64_t>(count - 1 - i);
    tree_->num_states += added;
    tree_->num_arcs += added;
  }
  for (size_t j = 0; j <= i && j < count; j++) {
    free_arc(path_[j]->arcs);
    free_state(path_[j]);
  }
  net->states = nullptr;
  net->start = nullptr;
  net->num_states = 0;
  net->num_arcs = 0;

  const NET_FLAGS a = tree_->flags, b = net->flags;
  tree_->flags = kTreeClaims | (a & kOwnKeep) | (a & b & kBothKeep) | ((a | b) & kEitherKeep);
  tree_->flags2 &= net->flags2 & NET2_UPPER_SIDE_UNBOUNDED;
  tree_->sigma = sigma_union_in_place(sigma(tree_), net->sigma);
  if (net->labels != nullptr) tree_->labels = sigma_union_in_place(tree_->labels, net->labels);
  if (net->arity > tree_->arity) tree_->arity = net->arity;
  free_network(net);
}

bool PathTree::add(NETWORK *net) {
  if (net == nullptr || net == tree_) return false;
  if (tree_ != nullptr && net->label_map != tree_->label_map) return false;
  if (!take_path(net)) return false;
  if (tree_ == nullptr) {
    tree_ = net;
    return true;
  }
  if (!merged_) {
    // The first path becomes the tree: no name or properties of its own,
    // its labels gathered in binary form until the tree is finished.
    network_about_to_change(tree_);
    free_side_caches(tree_);
    free_prop_list(tree_);
    tree_->defined_symbol = NO_LABEL;
    if (tree_->labels == nullptr) tree_->labels = make_alph(ALPH_LABEL_FORM, 0);
    label_to_binary(tree_->labels);
    for (STATE *state = tree_->start; state != nullptr; state = state->arcs != nullptr ? state->arcs->destination : nullptr)
      state->client_number = 0;
    merged_ = true;
  }
  merge(net);
  return true;
}

// Puts each state's arcs in the order of their last use, latest first,
// as a union step that sets the arcs of its later operand in front leaves
// them after determinisation; the client words are cleared.
void PathTree::order_arcs() {
  PodArray<ARC *> &arcs = order_;
  for (STATE *state = tree_->states; state != nullptr; state = state->next) {
    if (state->arcs != nullptr && state->arcs->next != nullptr) {
      arcs.clear();
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs.push(arc);
      std::sort(arcs.data(), arcs.data() + arcs.size(), [](const ARC *x, const ARC *y) {
        return x->destination->client_number > y->destination->client_number;
      });
      for (size_t i = 0; i + 1 < arcs.size(); i++) arcs[i]->next = arcs[i + 1];
      arcs.back()->next = nullptr;
      state->arcs = arcs[0];
    }
  }
  for (STATE *state = tree_->states; state != nullptr; state = state->next) state->client = nullptr;
}

NETWORK *PathTree::finish() {
  NETWORK *tree = tree_;
  if (tree != nullptr && merged_) {
    order_arcs();
    binary_to_label(tree->labels);
  }
  paths_ = 0;
  tree_ = nullptr;
  merged_ = false;
  indexed_.clear();
  arcs_.clear();
  return tree;
}

}  // namespace vantle
