// Builds a small network from the input and runs one of the case functions
// of the regular-expression language on it, or Explode(, ExplodeMap( and
// ImplodeMap(. Checked on every result:
// - its stored state and arc counts, and that its arcs stay inside it;
// - the claims deterministic, epsilon_free and loop_free, and every arc
//   label in its label alphabet.
// For Cap( and OptCap( on both sides of an automaton without sigmas:
// lower-casing the result gives the lower-cased operand (the strings of up
// to kMaxLength symbols are compared), since capitalisation changes only
// case.
//
// Input: a header byte (bits 0-2: states - 1, so at most 8; bits 3-5: the function, 7 for
// the Explode functions; bits 6-7: the side, 0 upper, 1 lower, else both),
// a byte of final-state bits, an arc count byte (at most kMaxArcs arcs) and
// three bytes per arc (source, label, destination); labels index the
// table of kLabelCount labels.
#include <cstdint>
#include <set>
#include <vector>

#include "compilers/case_functions.h"
#include "compilers/explode.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Symbol;
using fuzz::Pair;

constexpr int kMaxArcs = 24;
constexpr int kMaxLength = 4;
constexpr int kLabelCount = 16;

// Letters of both cases, the capital and small sigma, the separators, a
// full stop, a flag, a tag, multi-character symbols and pairs.
const uint32_t *Labels() {
  static uint32_t table[kLabelCount];
  static bool made = false;
  if (!made) {
    const uint32_t a = Symbol("a"), B = Symbol("B");
    const uint32_t ids[kLabelCount] = {EPSILON,          a,           B,           Symbol("Σ"),
                                       Symbol("σ"),      Symbol(" "), Symbol("-"), Symbol("."),
                                       Symbol("@U.f.v@"), Symbol("<tag>"), Symbol("xY"), Symbol("ΟΣ"),
                                       Pair(a, B),       Pair(EPSILON, a), Symbol("\t"), Symbol("c")};
    for (int i = 0; i < kLabelCount; i++) table[i] = ids[i];
    made = true;
  }
  return table;
}

NETWORK *Build(fuzz::Input &input, int states) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> made = {net->start};
  for (int i = 1; i < states; i++) made.push_back(add_state_to_net(net));
  const uint8_t finals = input.Byte();
  for (int i = 0; i < states; i++)
    if (finals & (1u << i)) made[static_cast<size_t>(i)]->flags |= STATE_FINAL;
  const int arcs = input.Below(kMaxArcs + 1);
  for (int i = 0; i < arcs && !input.empty(); i++) {
    STATE *from = made[input.Below(static_cast<uint32_t>(states))];
    const uint32_t label = Labels()[input.Below(kLabelCount)];
    STATE *to = made[input.Below(static_cast<uint32_t>(states))];
    if (label == EPSILON && from == to) continue;
    add_arc_to_state(net, from, label, to);
  }
  return net;
}

// Counts, containment and the claims that a result keeps.
void CheckNetwork(const NETWORK *net) {
  std::set<const STATE *> states;
  for (const STATE *state = net->states; state != nullptr; state = state->next) states.insert(state);
  FUZZ_CHECK(static_cast<int>(states.size()) == net->num_states);
  FUZZ_CHECK(net->start == nullptr || states.count(net->start) == 1);
  int arcs = 0;
  std::set<uint32_t> labels;
  for (const STATE *state : states) {
    std::set<uint32_t> seen;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      FUZZ_CHECK(states.count(arc->destination) == 1);
      const uint32_t label = arc_label(arc);
      if (label != EPSILON) labels.insert(label);
      FUZZ_CHECK(!(net->flags & NET_EPSILON_FREE) || label != EPSILON);
      FUZZ_CHECK(!(net->flags & NET_DETERMINISTIC) || (label != EPSILON && seen.insert(label).second));
    }
  }
  FUZZ_CHECK(arcs == net->num_arcs);
  for (uint32_t label : labels) FUZZ_CHECK(sigma_member(net->labels, label));
  if (net->flags & NET_LOOP_FREE) {
    // Depth-first search with colours on an explicit stack: no back arc.
    std::set<const STATE *> open, done;
    std::vector<std::pair<const STATE *, const ARC *>> stack;
    for (const STATE *root : states) {
      if (done.count(root)) continue;
      stack.push_back({root, root->arcs});
      open.insert(root);
      while (!stack.empty()) {
        auto &[state, next] = stack.back();
        if (next == nullptr) {
          open.erase(state);
          done.insert(state);
          stack.pop_back();
          continue;
        }
        const STATE *to = next->destination;
        next = next->next;
        FUZZ_CHECK(open.count(to) == 0);
        if (!done.count(to)) {
          open.insert(to);
          stack.push_back({to, to->arcs});
        }
      }
    }
  }
}

// The strings of up to kMaxLength symbols of an automaton.
std::set<std::vector<uint32_t>> Strings(const NETWORK *net) {
  std::set<std::vector<uint32_t>> out;
  if (net->start == nullptr) return out;
  std::set<std::pair<const STATE *, std::vector<uint32_t>>> seen;
  std::vector<std::pair<const STATE *, std::vector<uint32_t>>> agenda = {{net->start, {}}};
  while (!agenda.empty()) {
    auto [state, word] = agenda.back();
    agenda.pop_back();
    if (!seen.insert({state, word}).second) continue;
    if (final_state_p(state)) out.insert(word);
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      std::vector<uint32_t> longer = word;
      if (arc_label(arc) != EPSILON) longer.push_back(arc_label(arc));
      if (longer.size() <= static_cast<size_t>(kMaxLength)) agenda.push_back({arc->destination, longer});
    }
  }
  return out;
}

NETWORK *Lowered(const NETWORK *net) {
  NETWORK *copy = copy_fsm(const_cast<NETWORK *>(net));
  FUZZ_CHECK(apply_case_function(copy, "B", DOWNCASE_SYMBOL) == 0);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  fsm_settings.minimal = size % 2;
  fuzz::Input input(data, size);
  const uint8_t header = input.Byte();
  const int states = 1 + (header & 7);
  const int function = (header >> 3) & 7;
  const char *side = (header >> 6) == 0 ? "U" : (header >> 6) == 1 ? "L" : "B";
  NETWORK *net = Build(input, states);
  if (function == 7) {
    NV *arguments = make_nv(0);
    nv_push_back(arguments, copy_fsm(net));
    nv_push_back(arguments, copy_fsm(net));
    NETWORK *exploded = explode_fsm(arguments);
    CheckNetwork(exploded);
    free_network(exploded);
    NETWORK *map = explode_map_fsm(copy_fsm(net));
    CheckNetwork(map);
    free_network(map);
    map = implode_map_fsm(copy_fsm(net));
    CheckNetwork(map);
    free_network(map);
    free_network(net);
    return 0;
  }
  const uint32_t symbol = UPCASE_SYMBOL + static_cast<uint32_t>(function);
  const bool capitalizing = symbol == CAP_SYMBOL || symbol == OPT_CAP_SYMBOL;
  // The final form of sigma depends on where a word's last arc starts,
  // which splitting states moves: sigmas stay out of the law.
  bool law = capitalizing && side[0] == 'B' && net->arity == 1;
  for (int i : {3, 4, 11}) law = law && !sigma_member(net->sigma, Labels()[i]);
  NETWORK *before = law ? Lowered(net) : nullptr;
  FUZZ_CHECK(apply_case_function(net, side, symbol) == 0);
  CheckNetwork(net);
  if (law) {
    NETWORK *after = Lowered(net);
    FUZZ_CHECK(Strings(after) == Strings(before));
    free_network(after);
    free_network(before);
  }
  free_network(net);
  return 0;
}
