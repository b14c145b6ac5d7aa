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
// lower_id (and, to check a claimed arc order, the library's arc
// comparisons, which define the orders). Enumerate(net, n) is exact: every pair whose two strings both
// have at most n symbols, found by a search over configurations (state,
// upper so far, lower so far) that visits each configuration once, so
// EPSILON cycles and one-sided loops end. With a visit bound, the search
// walks paths instead and lets no state occur more than that many times on
// a path (useful to sample a big network; the result then depends on the
// network's shape, not only on its language). EnumerateFrom(net, uppers,
// n) is the image of a finite set of upper strings (lower strings of at
// most n symbols), exact through any network.
//
// Networks with different sigmas are compared by reading OTHER over a
// universe (EnumerateOver, RelationIs): the operands' symbols plus a few
// fresh ones. The operations on finite relations (Union, Concat, Power,
// Star, Intersection, Difference, Complement, Compose, CrossProduct,
// Shuffle, Insertion, SubstituteSymbol, Substrings) give what the calculus
// must give, within a length bound where they can lengthen strings.
// RandomOtherNetwork makes small networks with OTHER, pairs, EPSILON and a
// sigma of their own, acyclic on request (where a length bound cannot
// decide a law, such as substrings or composition through longer middle
// strings, read an acyclic network to its full length).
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
#include "core/order.h"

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
std::string Describe(const StringPair &pair);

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
Language Enumerate(const NETWORK *net, int max_length, int max_visits = 0);

// The pairs of the relation whose upper string is one of `uppers` and
// whose lower string has at most max_lower symbols (exact: the search over
// configurations follows an arc only while the upper string so far begins
// one of `uppers`). The image of a finite set of strings, as apply down
// gives it, even through a network whose relation is infinite.
Language EnumerateFrom(const NETWORK *net, const std::set<Word> &uppers, int max_lower);

// Success when the two networks have the same pairs up to max_length;
// otherwise the first few pairs that only one of them has.
::testing::AssertionResult SameLanguage(const NETWORK *a, const NETWORK *b, int max_length);

// The atom an arc reads: its label, or for a big arc its label with its
// user word (arcs with different user words are never merged).
using Atom = std::pair<uint32_t, uintptr_t>;
Atom AtomOf(const ARC *arc);

// The deterministic network of net's arcs, atoms (AtomOf) read as symbols:
// the states themselves when net is already deterministic and EPSILON-free,
// else the subset construction over the EPSILON closures (then at most
// max_subsets sets are made; beyond that the result is empty). State 0 is
// the start state.
struct LabelDfa {
  std::vector<bool> final;
  std::vector<std::vector<std::pair<Atom, int>>> next;  // (atom, state), ascending atoms
};

bool LabelDfaOf(const NETWORK *net, LabelDfa &dfa, size_t max_subsets = 20000);

// States and arcs of the minimal network of net's relation, arcs read as
// atoms (AtomOf): the deterministic network (LabelDfaOf) without the states that are
// not reached or reach no final state, its states merged by their
// continuations (bottom up when acyclic, else Moore's refinement). The
// empty relation gives one state and no arcs. {-1, -1} when the network is
// too big to be worked out here (more than max_subsets sets, or a cyclic
// network whose refinement would take more than max_rounds rounds).
std::pair<int, int> ReferenceMinimalSize(const NETWORK *net, size_t max_subsets = 20000,
                                         int max_rounds = 400);

// The ids an alphabet holds (either form).
std::set<uint32_t> AlphabetMembers(const ALPH *alph);

// True when the arcs whose labels `follow` accepts form no cycle (Kahn's
// order: a cycle leaves states unordered).
template <typename Follow>
bool AcyclicOver(const StateIndex &index, Follow follow) {
  std::vector<int> in_degree(index.states.size(), 0);
  for (const STATE *state : index.states)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (follow(arc_label(arc))) in_degree[index.number.at(arc->destination)]++;
  std::vector<int> ready;
  for (size_t i = 0; i < in_degree.size(); i++)
    if (in_degree[i] == 0) ready.push_back(static_cast<int>(i));
  size_t ordered = 0;
  while (!ready.empty()) {
    const STATE *state = index.states[ready.back()];
    ready.pop_back();
    ordered++;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (follow(arc_label(arc)) && --in_degree[index.number.at(arc->destination)] == 0)
        ready.push_back(index.number.at(arc->destination));
  }
  return ordered == index.states.size();
}

// True when the arcs whose symbol on the side (0 upper, 1 lower) consumes
// no input (EPSILON, or a label record that says so) form a cycle.
bool HasInputFreeCycle(const NETWORK *net, int side);

// Success when the counts and flags a network stores are true of its
// states and arcs (a claim may be missing, never false):
//   - num_states and num_arcs; every arc leads to a listed state; the
//     deterministic mark of each state;
//   - the labels alphabet lists every arc label but EPSILON, and the sigma
//     every symbol of each (or, for a pair, the pair itself);
//   - deterministic (a big arc's user word counts as part of its label),
//     epsilon_free, loop_free;
//   - pruned: every state is reached from the start state and reaches a
//     final state, but for a start state that reaches none and has no arcs;
//   - minimized: deterministic, and as many states as the minimal network
//     of ReferenceMinimalSize (when that can be worked out);
//   - the bounded sides: no cycle of arcs whose symbol on the side consumes
//     no input; a side checked and not bounded has such a cycle;
//   - arcs_sorted: the lists are all in the order of one of the library's
//     arc comparisons.
// Not checked: completed and sorted_states, which no operation sets.
::testing::AssertionResult ClaimsHold(const NETWORK *net);

// True when some state has two arcs with one label, or an EPSILON arc.
bool HasNondeterminism(const NETWORK *net);

// Symbols "a", "b", ... (count of them, interned in the current map),
// followed by pairs of them (pair_count of them, upper and lower taken
// from the symbols in turn, never an identity pair). OTHER is added first
// when with_other is set.
std::vector<uint32_t> MakeLabels(int count, int pair_count = 0, bool with_other = false);

// What RandomNetwork makes.
struct RandomShape {
  int states = 6;               // states, the start state included
  int arcs = 12;                // arcs tried (duplicates and EPSILON loops are dropped)
  double epsilon_share = 0.1;   // chance that an arc is EPSILON
  double final_share = 0.3;     // chance that a state is final
};

// A random network over the given labels, made with null_fsm,
// add_state_to_net and add_arc_to_state (so its labels, sigma, arity and
// claims are kept by the library). The start state is the first made. The
// caller owns the result.
NETWORK *RandomNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels, const RandomShape &shape);

// A random acyclic network over the labels: 2 + random() % state_range
// states (the last final, others final one time in three) and
// min_arcs + random() % arc_range arcs, each only to a later state, so
// that two arcs with one label at a state and several paths into a state
// both come up. The caller owns the result.
NETWORK *RandomForwardNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels, int state_range,
                              int min_arcs, int arc_range);

// A random network of at most limits.states states (at least 1) and at most
// limits.arcs arcs, the sizes drawn first.
NETWORK *RandomSizedNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels,
                            const RandomShape &limits);

// Brings the labels and the sigma of a network built with the unchecked
// builders (which leave both to their caller) up to its arcs.
void FillAlphabets(NETWORK *net);

// A chain start -> ... of length arcs with the label, the last state final.
// Built without per-arc checks, so a million states is quick. It claims
// nothing (made from a bare network), so loop tests really walk it.
NETWORK *Chain(int length, uint32_t label);

// A network of `states` states (state 0 is the start state) with the
// given final states and arcs (from, label, to), made with null_fsm,
// add_state_to_net and add_arc_to_state. The caller owns it.
struct ArcDef {
  int from;        // source state
  uint32_t label;  // label id
  int to;          // destination state
};
NETWORK *BuildNetwork(int states, const std::vector<int> &finals, const std::vector<ArcDef> &arcs);

// A network with the states (in list order), finality, start state and
// arcs of net, made afresh with null_fsm, add_state_to_net and
// add_arc_to_state: it claims only what those builders keep, whatever net
// claims. The caller owns it.
NETWORK *Rebuild(const NETWORK *net);

// Gives the network redundant states without changing its relation: each
// chosen state S gets a twin with S's finality and copies of S's arcs, and
// some of the arcs into S (chosen at random) are moved to the twin. The
// result is nondeterministic only where the network already was. Arcs are
// redirected in place, in the middle of their lists, so the builders are
// told to forget what they know of the lists.
void AddTwins(NETWORK *net, std::mt19937 &random, int twins);

// Arcs counted over the state list.
int CountArcs(const NETWORK *net);

// The states and arcs of a network as text ("0* a:1 b:2 | 1 ..."), states
// numbered in list order, the start marked with ">" and finals with "*":
// for failure messages.
std::string Dump(const NETWORK *net);

// ---------------------------------------------------------------------
// OTHER read over a universe.
//
// OTHER on an arc stands for any symbol outside its network's sigma. To
// compare networks with different sigmas, their relations are read over a
// finite universe (the operands' symbols plus a few fresh ones that no
// operand knows): ? for each universe symbol outside the network's sigma,
// ?:x and x:? likewise on their OTHER side, and ?:? for every u:v with u
// and v outside the sigma and u different from v.

// One step of a path: the symbols it adds to each side (EPSILON: none).
struct Step {
  uint32_t upper;
  uint32_t lower;
};

// The plain symbols of a network's sigma (pairs, EPSILON and OTHER left
// out).
std::set<uint32_t> PlainSigma(const NETWORK *net);

// The symbols of the sigmas of the networks plus `fresh` new symbols
// ("fresh0", "fresh1", ...) interned in the current map, ascending.
std::vector<uint32_t> Universe(const std::vector<const NETWORK *> &nets, int fresh = 3);

// The steps a label stands for in a network whose plain sigma is own.
std::vector<Step> StepsOf(uint32_t label, const std::set<uint32_t> &own, const std::vector<uint32_t> &universe);

// Every pair of the network's relation over the universe whose sides have
// at most max_length symbols (exact: a search over configurations).
Language EnumerateOver(const NETWORK *net, const std::vector<uint32_t> &universe, int max_length);

// Success when the network's relation over the universe, up to max_length,
// is `expected`; otherwise the first few pairs that differ.
::testing::AssertionResult RelationIs(const NETWORK *net, const Language &expected,
                                      const std::vector<uint32_t> &universe, int max_length);

// ---------------------------------------------------------------------
// Operations on finite relations. A length bound n keeps the pairs whose
// two sides have at most n symbols; the operations that cannot lengthen a
// string take none.

bool Within(const StringPair &pair, size_t n);

// Identity pairs of the strings.
Language Identity(const std::set<Word> &strings);
// The upper strings of a relation.
std::set<Word> UpperStrings(const Language &relation);
std::set<Word> LowerStrings(const Language &relation);

Language Union(const Language &a, const Language &b);
Language Intersection(const Language &a, const Language &b);
Language Difference(const Language &a, const Language &b);
Language Concat(const Language &a, const Language &b, int n);
// The empty string (as a relation: the pair of two empty strings).
Language EmptyString();
// a^k.
Language Power(const Language &a, int k, int n);
// The union of a^k for k from 0 while new pairs come within the bound: a*.
Language Star(const Language &a, int n);
// Every string over the universe of at most n symbols, as identity pairs:
// ?* within the bound.
Language AllStrings(const std::vector<uint32_t> &universe, int n);
// The complement of a language within the universe and the bound.
Language Complement(const Language &a, const std::vector<uint32_t> &universe, int n);
// Relational composition: (x, z) for (x, y) in a and (y, z) in b. Exact
// only when both relations are complete for the middle strings used.
Language Compose(const Language &a, const Language &b);
// Crossproduct of two languages: every upper string of a with every lower
// string of b.
Language CrossProduct(const Language &a, const Language &b);
// The interleavings of the strings of two languages (upper strings), within
// the bound.
Language Shuffle(const Language &a, const Language &b, int n);
// The strings of a with any number of strings of `inserted` put in anywhere
// (upper strings), within the bound.
Language Insertion(const Language &a, const Language &inserted, int n);
// Every occurrence of symbol in each side replaced by each of the
// replacements in turn (languages: the identity pairs of the new strings).
Language SubstituteSymbol(const Language &a, uint32_t symbol, const std::vector<uint32_t> &replacements);
// Every substring of every upper string, as identity pairs.
Language Substrings(const Language &a);

// ---------------------------------------------------------------------
// Random networks with OTHER, pairs, EPSILON and sigmas of their own.

struct OtherShape {
  RandomShape shape;       // states, arcs, EPSILON and final shares
  int sigma_size = 2;      // symbols of the pool the network knows
  double other_share = 0.25;  // chance that a label has OTHER (on a side)
  bool transducer = false;    // pairs among the labels
  bool acyclic = false;       // arcs only lead to later-made states
  int unused_symbols = 1;     // symbols of the pool put in the sigma though no arc has them
};

// A random network over a random subset of the pool (its sigma, maybe with
// symbols no arc has) and OTHER; with transducer, pairs of those symbols,
// OTHER and EPSILON too (?:x, x:?, ?:?, x:0, 0:x, x:y). Made with
// null_fsm, add_state_to_net and add_arc_to_state. The caller owns it.
NETWORK *RandomOtherNetwork(std::mt19937 &random, const std::vector<uint32_t> &pool, const OtherShape &how);

}  // namespace oracle

#endif
