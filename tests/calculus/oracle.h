// A test-only oracle for the calculus: an independent evaluator of the
// finite parts of a network's language or relation, random small networks
// made through the public functions, and checks that compare two networks
// or a network's stored claims with what it really holds.
//
// A network's relation is the set of string pairs (upper, lower) spelled by
// its paths from the start state to a final state. A label that is a pair
// contributes its upper id to the upper string and its lower id to the
// lower string; a symbol contributes itself to both; EPSILON (on either
// side) contributes nothing. OTHER and every other label are plain ids here:
// two networks are compared over the same label map, so a literal reading
// is what minimisation and determinisation must keep.
//
// The evaluator reads only the standard storage (state lists and arc lists)
// and uses nothing of the library but the label map's upper_id and
// lower_id. Enumerate(net, n) is exact: every pair whose two strings both
// have at most n symbols, found by a search over configurations (state,
// upper so far, lower so far) that visits each configuration once, so
// EPSILON cycles and one-sided loops end. With a visit bound, the search
// walks paths instead and lets no state occur more than that many times on
// a path (useful to sample a big network; the result then depends on the
// network's shape, not only on its language).
#ifndef VANTLE_TESTS_CALCULUS_ORACLE_H
#define VANTLE_TESTS_CALCULUS_ORACLE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"

namespace oracle {

using Word = std::vector<uint32_t>;

// A network owned by the test, freed with free_network.
struct FreeNetwork {
  void operator()(NETWORK *net) const { free_network(net); }
};
using NetPtr = std::unique_ptr<NETWORK, FreeNetwork>;

struct StringPair {
  Word upper;  // symbols of the upper side
  Word lower;  // symbols of the lower side
  auto operator<=>(const StringPair &) const = default;
};

using Language = std::set<StringPair>;

// "a b c:d" style text of a pair: ids, pairs shown as upper:lower strings.
inline std::string Describe(const StringPair &pair) {
  std::ostringstream out;
  out << "<";
  for (size_t i = 0; i < pair.upper.size(); i++) out << (i ? " " : "") << pair.upper[i];
  out << " | ";
  for (size_t i = 0; i < pair.lower.size(); i++) out << (i ? " " : "") << pair.lower[i];
  out << ">";
  return out.str();
}

// The states of a network's list in order, and each one's position.
struct StateIndex {
  std::vector<const STATE *> states;             // list order
  std::unordered_map<const STATE *, int> number;  // state -> position
  explicit StateIndex(const NETWORK *net) {
    for (const STATE *state = net->states; state != nullptr; state = state->next) {
      number.emplace(state, static_cast<int>(states.size()));
      states.push_back(state);
    }
  }
};

// Every pair of the relation whose sides have at most max_length symbols
// (max_visits 0), or those spelled by paths on which no state occurs more
// than max_visits times.
inline Language Enumerate(const NETWORK *net, int max_length, int max_visits = 0) {
  Language result;
  if (net == nullptr || net->start == nullptr) return result;
  const size_t bound = static_cast<size_t>(max_length);
  if (max_visits <= 0) {
    using Configuration = std::tuple<const STATE *, Word, Word>;
    std::set<Configuration> seen;
    std::vector<Configuration> agenda;
    agenda.emplace_back(net->start, Word{}, Word{});
    seen.insert(agenda.back());
    while (!agenda.empty()) {
      auto [state, upper, lower] = agenda.back();
      agenda.pop_back();
      if (final_state_p(state)) result.insert({upper, lower});
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t label = arc_label(arc);
        const uint32_t up = upper_id(label), down = lower_id(label);
        Word next_upper = upper, next_lower = lower;
        if (up != EPSILON) next_upper.push_back(up);
        if (down != EPSILON) next_lower.push_back(down);
        if (next_upper.size() > bound || next_lower.size() > bound) continue;
        Configuration next{arc->destination, std::move(next_upper), std::move(next_lower)};
        if (seen.insert(next).second) agenda.push_back(std::move(next));
      }
    }
    return result;
  }
  // Path walk with an explicit stack; visits counts occurrences on the
  // current path.
  std::unordered_map<const STATE *, int> visits;
  struct Frame {
    const STATE *state;  // the state reached
    const ARC *next;     // its next arc to try
    size_t upper_size;   // lengths of the strings when the state was entered
    size_t lower_size;
  };
  Word upper, lower;
  std::vector<Frame> stack;
  stack.push_back({net->start, net->start->arcs, 0, 0});
  visits[net->start] = 1;
  if (final_state_p(net->start)) result.insert({upper, lower});
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next == nullptr) {
      visits[top.state] -= 1;
      stack.pop_back();
      if (!stack.empty()) {
        upper.resize(stack.back().upper_size);
        lower.resize(stack.back().lower_size);
      }
      continue;
    }
    const ARC *arc = top.next;
    top.next = arc->next;
    upper.resize(top.upper_size);
    lower.resize(top.lower_size);
    const uint32_t label = arc_label(arc);
    const uint32_t up = upper_id(label), down = lower_id(label);
    if (up != EPSILON) upper.push_back(up);
    if (down != EPSILON) lower.push_back(down);
    if (upper.size() > bound || lower.size() > bound) continue;
    int &count = visits[arc->destination];
    if (count >= max_visits) continue;
    count += 1;
    if (final_state_p(arc->destination)) result.insert({upper, lower});
    stack.push_back({arc->destination, arc->destination->arcs, upper.size(), lower.size()});
  }
  return result;
}

// Success when the two networks have the same pairs up to max_length;
// otherwise the first few pairs that only one of them has.
inline ::testing::AssertionResult SameLanguage(const NETWORK *a, const NETWORK *b, int max_length) {
  const Language left = Enumerate(a, max_length), right = Enumerate(b, max_length);
  if (left == right) return ::testing::AssertionSuccess() << left.size() << " pairs";
  std::vector<StringPair> only_left, only_right;
  std::set_difference(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(only_left));
  std::set_difference(right.begin(), right.end(), left.begin(), left.end(), std::back_inserter(only_right));
  auto failure = ::testing::AssertionFailure();
  failure << left.size() << " vs " << right.size() << " pairs up to length " << max_length << ";";
  for (size_t i = 0; i < only_left.size() && i < 5; i++) failure << " only first: " << Describe(only_left[i]) << ";";
  for (size_t i = 0; i < only_right.size() && i < 5; i++)
    failure << " only second: " << Describe(only_right[i]) << ";";
  return failure;
}

// Success when the counts and flags a network stores are true of its
// states and arcs: num_states, num_arcs, and the claims deterministic,
// epsilon_free and loop_free (a claim may be missing, never false), and the
// deterministic mark of each state.
inline ::testing::AssertionResult ClaimsHold(const NETWORK *net) {
  if (net == nullptr) return ::testing::AssertionFailure() << "no network";
  int states = 0, arcs = 0;
  bool deterministic = true, epsilon_free = true, start_listed = false;
  StateIndex index(net);
  for (const STATE *state : index.states) {
    states++;
    start_listed |= state == net->start;
    std::set<uint32_t> labels;
    bool state_deterministic = true;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      const uint32_t label = arc_label(arc);
      if (label == EPSILON) epsilon_free = false;
      if (label == EPSILON || !labels.insert(label).second) state_deterministic = false;
      if (!index.number.count(arc->destination))
        return ::testing::AssertionFailure() << "an arc leads out of the network";
    }
    deterministic &= state_deterministic;
    if ((state->flags & STATE_DETERMINISTIC) && !state_deterministic)
      return ::testing::AssertionFailure() << "a state marked deterministic is not";
  }
  if (net->start != nullptr && !start_listed) return ::testing::AssertionFailure() << "start state not listed";
  if (states != net->num_states)
    return ::testing::AssertionFailure() << "num_states " << net->num_states << ", listed " << states;
  if (arcs != net->num_arcs) return ::testing::AssertionFailure() << "num_arcs " << net->num_arcs << ", listed " << arcs;
  if ((net->flags & NET_DETERMINISTIC) && !deterministic)
    return ::testing::AssertionFailure() << "claims deterministic";
  if ((net->flags & NET_EPSILON_FREE) && !epsilon_free) return ::testing::AssertionFailure() << "claims epsilon_free";
  if (net->flags & NET_LOOP_FREE) {
    // Kahn's order over the arcs: a cycle leaves states unordered.
    std::vector<int> in_degree(index.states.size(), 0);
    for (const STATE *state : index.states)
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) in_degree[index.number[arc->destination]]++;
    std::vector<int> ready;
    for (size_t i = 0; i < in_degree.size(); i++)
      if (in_degree[i] == 0) ready.push_back(static_cast<int>(i));
    size_t ordered = 0;
    while (!ready.empty()) {
      const STATE *state = index.states[ready.back()];
      ready.pop_back();
      ordered++;
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (--in_degree[index.number[arc->destination]] == 0) ready.push_back(index.number[arc->destination]);
    }
    if (ordered != index.states.size()) return ::testing::AssertionFailure() << "claims loop_free";
  }
  return ::testing::AssertionSuccess();
}

// True when some state has two arcs with one label, or an EPSILON arc.
inline bool HasNondeterminism(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    std::set<uint32_t> labels;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON || !labels.insert(arc_label(arc)).second) return true;
  }
  return false;
}

// Symbols "a", "b", ... (count of them, interned in the current map),
// followed by pairs of them (pair_count of them, upper and lower taken
// from the symbols in turn, never an identity pair). OTHER is added first
// when with_other is set.
inline std::vector<uint32_t> MakeLabels(int count, int pair_count = 0, bool with_other = false) {
  std::vector<uint32_t> labels;
  if (with_other) labels.push_back(OTHER);
  std::vector<uint32_t> symbols;
  for (int i = 0; i < count; i++) {
    const std::string name(1, static_cast<char>('a' + i % 26));
    const std::string full = i < 26 ? name : name + std::to_string(i / 26);
    uint32_t id = NO_LABEL;
    EXPECT_EQ(intern_utf8_symbol(&id, full.c_str()), 0) << full;
    symbols.push_back(id);
    labels.push_back(id);
  }
  for (int i = 0; i < pair_count && count > 1; i++) {
    const uint32_t upper = symbols[i % count], lower = symbols[(i + 1 + i / count) % count];
    if (upper == lower) continue;
    uint32_t id = NO_LABEL;
    EXPECT_EQ(intern_label_pair(upper, lower, &id), 0);
    labels.push_back(id);
  }
  return labels;
}

// What RandomNetwork makes.
struct RandomShape {
  int states = 6;               // states, the start state included
  int arcs = 12;                // arcs tried (duplicates and EPSILON loops are dropped)
  double epsilon_share = 0.1;   // chance that an arc is EPSILON
  double final_share = 0.3;     // chance that a state is final
};

// A random network over the given labels, made with null_fsm,
// add_state_to_net and add_arc_to_state (so its labels, sigma, arity and
// determinism flags are kept by the library). The start state is the first
// made; pruned, minimized and loop_free are cleared, since nothing checks
// them here. The caller owns the result.
inline NETWORK *RandomNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels, const RandomShape &shape) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> states{net->start};
  for (int i = 1; i < shape.states; i++) states.push_back(add_state_to_net(net));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<size_t> pick_state(0, states.size() - 1);
  std::uniform_int_distribution<size_t> pick_label(0, labels.empty() ? 0 : labels.size() - 1);
  for (STATE *state : states)
    if (chance(random) < shape.final_share) state->flags |= STATE_FINAL;
  for (int i = 0; i < shape.arcs; i++) {
    STATE *from = states[pick_state(random)];
    STATE *to = states[pick_state(random)];
    const bool epsilon = labels.empty() || chance(random) < shape.epsilon_share;
    const uint32_t label = epsilon ? EPSILON : labels[pick_label(random)];
    bool present = label == EPSILON && from == to;
    for (const ARC *arc = from->arcs; arc != nullptr && !present; arc = arc->next)
      present = arc_label(arc) == label && arc->destination == to;
    if (!present) add_arc_to_state(net, from, label, to);
  }
  net->flags &= ~(NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE);
  return net;
}

// A random network of at most limits.states states (at least 1) and at most
// limits.arcs arcs, the sizes drawn first.
inline NETWORK *RandomSizedNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels,
                                   const RandomShape &limits) {
  RandomShape shape = limits;
  shape.states = 1 + static_cast<int>(random() % limits.states);
  shape.arcs = static_cast<int>(random() % (limits.arcs + 1));
  return RandomNetwork(random, labels, shape);
}

// A chain start -> ... of length arcs with the label, the last state final.
// Built without per-arc checks, so a million states is quick. Not flagged
// loop-free, so that loop tests really walk it.
inline NETWORK *Chain(int length, uint32_t label) {
  NETWORK *net = make_bare_network();
  STATE *next = make_state(nullptr, net);
  next->flags |= STATE_FINAL;
  for (int i = 0; i < length; i++) {
    STATE *state = make_state(nullptr, net);
    append_arc_to_state(make_arc(label, next, net), state, net);
    next = state;
  }
  net->start = next;
  if (label != EPSILON) {
    sigma_add_to(label, net->labels);
    sigma_add_label(label, net->sigma);
  }
  net->flags &= ~NET_LOOP_FREE;
  return net;
}

// A network of `states` states (state 0 is the start state) with the
// given final states and arcs (from, label, to), made with add_arc_to_state;
// pruned, minimized and loop_free are cleared. The caller owns it.
struct ArcDef {
  int from;        // source state
  uint32_t label;  // label id
  int to;          // destination state
};
inline NETWORK *BuildNetwork(int states, const std::vector<int> &finals, const std::vector<ArcDef> &arcs) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> made{net->start};
  for (int i = 1; i < states; i++) made.push_back(add_state_to_net(net));
  for (int f : finals) made[f]->flags |= STATE_FINAL;
  for (const ArcDef &arc : arcs) add_arc_to_state(net, made[arc.from], arc.label, made[arc.to]);
  net->flags &= ~(NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE);
  return net;
}

// Gives the network redundant states without changing its relation: each
// chosen state S gets a twin with S's finality and copies of S's arcs, and
// some of the arcs into S (chosen at random) are moved to the twin. The
// result is nondeterministic only where the network already was.
inline void AddTwins(NETWORK *net, std::mt19937 &random, int twins) {
  StateIndex index(net);
  if (index.states.empty()) return;
  std::uniform_int_distribution<size_t> pick(0, index.states.size() - 1);
  std::bernoulli_distribution coin(0.5);
  for (int t = 0; t < twins; t++) {
    auto *original = const_cast<STATE *>(index.states[pick(random)]);
    STATE *twin = add_state_to_net(net);
    twin->flags |= original->flags & STATE_FINAL;
    for (ARC *arc = original->arcs; arc != nullptr; arc = arc->next) {
      STATE *to = arc->destination == original ? twin : arc->destination;
      append_arc_to_state(make_arc(arc_label(arc), to, net), twin, net);
    }
    for (STATE *state = net->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc->destination == original && state != twin && coin(random)) arc->destination = twin;
  }
  net->flags &= ~(NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE);
}

// Arcs counted over the state list.
inline int CountArcs(const NETWORK *net) {
  int arcs = 0;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs++;
  return arcs;
}

}  // namespace oracle

#endif
