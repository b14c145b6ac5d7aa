// The oracle's evaluators, random networks and operations on finite
// relations, compiled once for every test program that uses them.
#include "tests/calculus/oracle.h"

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

// Prints label numbers, not names: upper {1, 2} with lower {3} gives "<1 2 | 3>", and two empty
// words give "< | >".
std::string Describe(const StringPair &pair) {
  std::ostringstream out;
  out << "<";
  for (size_t i = 0; i < pair.upper.size(); i++) out << (i ? " " : "") << pair.upper[i];
  out << " | ";
  for (size_t i = 0; i < pair.lower.size(); i++) out << (i ? " " : "") << pair.lower[i];
  out << ">";
  return out.str();
}

// Lists the string pairs of a network in one of two ways. With max_visits of zero or less it
// searches exhaustively up to max_length on both sides. With a positive value it walks paths and
// enters a state at most that often on one path, so long loops may be missed. A null network or
// one without a start gives the empty language. max_length must not be negative, because the cast
// would turn it into a huge bound.
Language Enumerate(const NETWORK *net, int max_length, int max_visits) {
  Language result;
  if (net == nullptr || net->start == nullptr) return result;
  const size_t bound = static_cast<size_t>(max_length);
  if (max_visits <= 0) {
    using Configuration = std::tuple<const STATE *, Word, Word>;
    // A configuration is a state with the two strings read so far. Dropping repeats makes loops of
    // EPSILON arcs end, since they come back to the same state with the same strings.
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
        // Strings only grow along a path, so one that is over the bound can be dropped with
        // everything behind it.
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
  // The start counts as entered once, so with max_visits 1 no arc can lead back to it.
  visits[net->start] = 1;
  if (final_state_p(net->start)) result.insert({upper, lower});
  while (!stack.empty()) {
    // This reference is invalid after a push or pop on the stack. The code below therefore reads
    // the stack anew after the pop and pushes as its last step.
    Frame &top = stack.back();
    if (top.next == nullptr) {
      // Leaving a state gives its visit back, so other paths may pass through it again.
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
    // Cuts the strings back to what they were on entering this state. The previous arc may have
    // added symbols and then been skipped for length or visits, and those would otherwise stick.
    upper.resize(top.upper_size);
    lower.resize(top.lower_size);
    const uint32_t label = arc_label(arc);
    const uint32_t up = upper_id(label), down = lower_id(label);
    if (up != EPSILON) upper.push_back(up);
    if (down != EPSILON) lower.push_back(down);
    if (upper.size() > bound || lower.size() > bound) continue;
    // A state not met before is entered in the map with a count of 0.
    int &count = visits[arc->destination];
    if (count >= max_visits) continue;
    count += 1;
    // A result is recorded on entering a final state, so the branch that leaves a state has
    // nothing to record.
    if (final_state_p(arc->destination)) result.insert({upper, lower});
    stack.push_back({arc->destination, arc->destination->arcs, upper.size(), lower.size()});
  }
  return result;
}

// Lists the pairs whose upper string is one of the given words and whose lower string has at most
// max_lower symbols. This suits long inputs, for which Enumerate would have to try each string up
// to that length.
Language EnumerateFrom(const NETWORK *net, const std::set<Word> &uppers, int max_lower) {
  Language result;
  if (net == nullptr || net->start == nullptr) return result;
  // Every beginning of a wanted word is collected, so "ab" gives the empty word, "a" and "ab". A
  // path whose upper string is not among them cannot lead to a wanted word and is cut off.
  std::set<Word> prefixes;
  for (const Word &word : uppers)
    for (size_t n = 0; n <= word.size(); n++) prefixes.insert(Word(word.begin(), word.begin() + static_cast<long>(n)));
  const size_t bound = static_cast<size_t>(max_lower);
  using Configuration = std::tuple<const STATE *, Word, Word>;
  std::set<Configuration> seen;
  std::vector<Configuration> agenda;
  // Without any wanted words there are no prefixes, not even the empty one, so the search does not
  // start.
  if (prefixes.count(Word{})) agenda.emplace_back(net->start, Word{}, Word{});
  if (!agenda.empty()) seen.insert(agenda.back());
  while (!agenda.empty()) {
    auto [state, upper, lower] = agenda.back();
    agenda.pop_back();
    // Being a prefix keeps a path alive but is not enough for a result: for "ab" the upper string
    // "a" is followed and not reported.
    if (final_state_p(state) && uppers.count(upper)) result.insert({upper, lower});
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const uint32_t up = upper_id(label), down = lower_id(label);
      Word next_upper = upper, next_lower = lower;
      if (up != EPSILON) next_upper.push_back(up);
      if (down != EPSILON) next_lower.push_back(down);
      // The bound on the lower side keeps the search finite where a loop writes symbols below
      // without reading any above.
      if (next_lower.size() > bound || !prefixes.count(next_upper)) continue;
      Configuration next{arc->destination, std::move(next_upper), std::move(next_lower)};
      if (seen.insert(next).second) agenda.push_back(std::move(next));
    }
  }
  return result;
}

::testing::AssertionResult SameLanguage(const NETWORK *a, const NETWORK *b, int max_length) {
  // Success means equality up to max_length and says nothing about longer strings. A null network
  // compares as the empty language.
  const Language left = Enumerate(a, max_length), right = Enumerate(b, max_length);
  if (left == right) return ::testing::AssertionSuccess() << left.size() << " pairs";
  // The differences need sorted input, which the sets provide. At most five pairs of each side are
  // printed to keep the message readable.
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

// The identity of an arc for determinism: its label, and for a big arc its user pointer as well.
// Adding 1 keeps a big arc with a null pointer apart from an ordinary arc, which has 0.
Atom AtomOf(const ARC *arc) {
  return {arc_label(arc), big_arc_p(arc) ? reinterpret_cast<uintptr_t>(arc_user_pointer(arc)) + 1 : 0};
}

// Builds a deterministic automaton over atoms with state 0 as start. A network that is already
// deterministic is just renumbered; otherwise sets of states are built. It returns false with an
// empty dfa when there are more than max_subsets sets. An empty network is a success that also
// leaves the dfa empty, so callers need the return value to tell the two apart.
bool LabelDfaOf(const NETWORK *net, LabelDfa &dfa, size_t max_subsets) {
  StateIndex index(net);
  const int n = static_cast<int>(index.states.size());
  dfa = {};
  if (n == 0 || net->start == nullptr) return true;
  bool direct = true;
  for (const STATE *state : index.states) {
    // The first EPSILON or repeated atom on one state rules out the direct way for the whole
    // network, and the remaining arcs are not looked at.
    std::set<Atom> atoms;
    for (const ARC *arc = state->arcs; arc != nullptr && direct; arc = arc->next)
      direct = arc_label(arc) != EPSILON && atoms.insert(AtomOf(arc)).second;
  }
  if (direct) {
    // Renumbered so that the start state is 0.
    std::vector<int> number(n);
    const int start = index.number.at(net->start);
    // Moves the start to 0 and shifts the states before it up by one. With start 2 of four states,
    // 0, 1, 2, 3 become 1, 2, 0, 3.
    for (int i = 0; i < n; i++) number[i] = i == start ? 0 : (i < start ? i + 1 : i);
    dfa.final.assign(n, false);
    dfa.next.assign(n, {});
    for (int i = 0; i < n; i++) {
      dfa.final[number[i]] = final_state_p(index.states[i]);
      for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next)
        dfa.next[number[i]].emplace_back(AtomOf(arc), number[index.number.at(arc->destination)]);
      // Sorted by atom, as the set construction below gets it from its map. Comparing states later
      // relies on equal moves standing in equal order.
      std::sort(dfa.next[number[i]].begin(), dfa.next[number[i]].end());
    }
    return true;
  }
  // Extends a set by the states that EPSILON arcs lead to. Only newly inserted states go on the
  // agenda, so EPSILON loops end.
  auto closure = [&](std::set<int> set) {
    std::vector<int> agenda(set.begin(), set.end());
    while (!agenda.empty()) {
      const int s = agenda.back();
      agenda.pop_back();
      for (const ARC *arc = index.states[s]->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == EPSILON && set.insert(index.number.at(arc->destination)).second)
          agenda.push_back(index.number.at(arc->destination));
    }
    return set;
  };
  std::map<std::set<int>, int> number;
  std::vector<std::set<int>> sets;
  // Gives each set a number when it is first seen. The sets, the finality and the move lists grow
  // together, so one number is valid in the three of them.
  auto intern = [&](const std::set<int> &set) {
    auto [it, fresh] = number.emplace(set, static_cast<int>(sets.size()));
    if (fresh) {
      sets.push_back(set);
      dfa.next.emplace_back();
      bool is_final = false;
      // A set is final as soon as one member is, since some path with this string then ends in a
      // final state.
      for (int s : set) is_final |= final_state_p(index.states[s]);
      dfa.final.push_back(is_final);
    }
    return it->second;
  };
  intern(closure({index.number.at(net->start)}));
  // The list of sets grows while it is worked through; the loop ends when no set without moves is
  // left.
  for (size_t d = 0; d < sets.size(); d++) {
    // Checked before a set is expanded, so the number may run over the limit by the targets of one
    // set before the search gives up.
    if (sets.size() > max_subsets) {
      dfa = {};
      return false;
    }
    // Targets are grouped by atom first, so each atom leads to exactly one set, the closure of the
    // states it can reach.
    std::map<Atom, std::set<int>> moves;
    for (int s : sets[d])
      for (const ARC *arc = index.states[s]->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) != EPSILON) moves[AtomOf(arc)].insert(index.number.at(arc->destination));
    for (auto &[atom, targets] : moves) {
      // The set is interned before dfa.next[d] is touched, because interning can enlarge that
      // vector and move its elements.
      const int to = intern(closure(targets));
      dfa.next[d].emplace_back(atom, to);
    }
  }
  return true;
}

// Counts states and arcs of the smallest deterministic network without using the library's
// minimizer. The dfa is trimmed to useful states, which are then merged into classes. The answer
// {-1, -1} means it gave up on size or rounds, and {1, 0} stands for the empty language. Example:
// a start with arcs a and b to two final states without arcs gives {2, 2}, as the two finals fall
// into one class.
std::pair<int, int> ReferenceMinimalSize(const NETWORK *net, size_t max_subsets,
                                         int max_rounds) {
  LabelDfa dfa;
  if (!LabelDfaOf(net, dfa, max_subsets)) return {-1, -1};
  const int m = static_cast<int>(dfa.final.size());
  if (m == 0) return {1, 0};
  // Useful states: reached from the start and reaching a final state.
  std::vector<std::vector<int>> back(m);
  for (int d = 0; d < m; d++)
    for (auto &[label, to] : dfa.next[d]) back[to].push_back(d);
  // Two searches decide what is useful: forward from the start, then backward along the reversed
  // arcs from the final states that the first one reached.
  std::vector<bool> reached(m, false), reaching(m, false);
  std::vector<int> agenda{0};
  reached[0] = true;
  while (!agenda.empty()) {
    const int d = agenda.back();
    agenda.pop_back();
    for (auto &[label, to] : dfa.next[d])
      if (!reached[to]) reached[to] = true, agenda.push_back(to);
  }
  for (int d = 0; d < m; d++)
    if (dfa.final[d] && reached[d]) reaching[d] = true, agenda.push_back(d);
  while (!agenda.empty()) {
    const int d = agenda.back();
    agenda.pop_back();
    for (int from : back[d])
      if (reached[from] && !reaching[from]) reaching[from] = true, agenda.push_back(from);
  }
  // If the start cannot reach a final state, no state is useful, and the empty language still
  // needs one state.
  if (!reaching[0]) return {1, 0};
  auto useful = [&](int d) { return reached[d] && reaching[d]; };
  // A topological order of the useful states (Kahn), complete when acyclic.
  std::vector<int> pending(m, 0), order;
  // Counts arcs and not predecessors: two arcs between the same states add 2 here and take off 2
  // in the loop below.
  for (int d = 0; d < m; d++)
    if (useful(d))
      for (auto &[label, to] : dfa.next[d]) pending[to] += useful(to) ? 1 : 0;
  for (int d = 0; d < m; d++)
    if (useful(d) && pending[d] == 0) agenda.push_back(d);
  // States on a cycle, or behind one, never get down to 0. The order then comes out shorter than
  // the number of useful states, which is how a cycle is recognized.
  while (!agenda.empty()) {
    const int d = agenda.back();
    agenda.pop_back();
    order.push_back(d);
    for (auto &[label, to] : dfa.next[d])
      if (useful(to) && --pending[to] == 0) agenda.push_back(to);
  }
  int useful_count = 0;
  for (int d = 0; d < m; d++) useful_count += useful(d) ? 1 : 0;
  using Signature = std::pair<int, std::vector<std::pair<Atom, int>>>;
  // Two states can merge when they agree on finality and have the same atoms leading to the same
  // classes. Arcs to useless states are left out, or they would keep equal states apart.
  auto signature = [&](int d, const std::vector<int> &cls) {
    Signature sig{dfa.final[d] ? 1 : 0, {}};
    for (auto &[label, to] : dfa.next[d])
      if (useful(to)) sig.second.emplace_back(label, cls[to]);
    return sig;
  };
  std::vector<int> cls(m, -1);
  // Without cycles one pass is enough: going backward, the targets of a state have their classes
  // before its own signature is formed.
  if (static_cast<int>(order.size()) == useful_count) {
    // Acyclic: classes from the last states back.
    std::map<Signature, int> classes;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      cls[*it] = classes.emplace(signature(*it, cls), static_cast<int>(classes.size())).first->second;
  } else {
    // With cycles the classes start as final and not final and are split until nothing changes.
    for (int d = 0; d < m; d++) cls[d] = dfa.final[d] ? 1 : 0;
    for (int classes = -1, round = 0;; round++) {
      if (round > max_rounds) return {-1, -1};
      // The old class is part of the key, so a round can split classes but not join them. An
      // unchanged number of classes therefore means that the partition itself is unchanged.
      std::map<std::pair<int, Signature>, int> signatures;
      std::vector<int> refined(m, -1);
      for (int d = 0; d < m; d++)
        if (useful(d))
          refined[d] = signatures.emplace(std::make_pair(cls[d], signature(d, cls)), static_cast<int>(signatures.size()))
                           .first->second;
      const int count = static_cast<int>(signatures.size());
      cls = refined;
      if (count == classes) break;
      classes = count;
    }
  }
  std::set<int> seen;
  int states = 0, arcs = 0;
  for (int d = 0; d < m; d++) {
    // The first state of each class stands for it. Its arcs can be counted directly because
    // members of a class have the same number of arcs to useful states.
    if (!useful(d) || !seen.insert(cls[d]).second) continue;
    states++;
    for (auto &[label, to] : dfa.next[d]) arcs += useful(to) ? 1 : 0;
  }
  return {states, arcs};
}

// Hides the two forms of an alphabet. In binary form the index is the id and the item says whether
// it is a member; otherwise the items are ids. The items 0, 1, 0, 1 thus mean {1, 3} in binary
// form and {0, 1} as a list. A missing alphabet has no members.
std::set<uint32_t> AlphabetMembers(const ALPH *alph) {
  std::set<uint32_t> out;
  if (alph == nullptr || alph->items == nullptr) return out;
  for (int32_t i = 0; i < alph->len; i++) {
    if (alph->type == ALPH_BINARY_FORM) {
      if (alph->items[i] != 0) out.insert(static_cast<uint32_t>(i));
    } else {
      out.insert(alph->items[i]);
    }
  }
  return out;
}

// Tells whether the network can go round forever without using input on one side, upper for side 0
// and lower otherwise. Besides EPSILON, symbols whose record says they consume no input count as
// free. A symbol without a record is taken to consume input.
bool HasInputFreeCycle(const NETWORK *net, int side) {
  StateIndex index(net);
  auto input_free = [side](uint32_t label) {
    const uint32_t symbol = side == 0 ? upper_id(label) : lower_id(label);
    if (symbol == EPSILON) return true;
    const LABEL *record = symbol < LABEL_MAP->count ? LABEL_MAP->items[symbol] : nullptr;
    return record != nullptr && record->consumes_input == 0;
  };
  return !AcyclicOver(index, input_free);
}

::testing::AssertionResult ClaimsHold(const NETWORK *net) {
  // The checks below recompute what the network says about itself. A claim that is set must be
  // true, while a missing claim is not held against the network. Counts, arc targets, alphabets
  // and the listing of the start have no flag and are checked regardless.
  if (net == nullptr) return ::testing::AssertionFailure() << "no network";
  int states = 0, arcs = 0;
  bool deterministic = true, epsilon_free = true, start_listed = false;
  StateIndex index(net);
  const std::set<uint32_t> labels = AlphabetMembers(net->labels), sigma = AlphabetMembers(net->sigma);
  for (const STATE *state : index.states) {
    states++;
    start_listed |= state == net->start;
    // Repeats are judged by atom, so two arcs with one label but different user pointers do not
    // make a state nondeterministic.
    std::set<Atom> seen;
    bool state_deterministic = true;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      const uint32_t label = arc_label(arc);
      if (label == EPSILON) epsilon_free = false;
      if (label == EPSILON || !seen.insert(AtomOf(arc)).second) state_deterministic = false;
      if (!index.number.count(arc->destination))
        return ::testing::AssertionFailure() << "an arc leads out of the network";
      if (label == EPSILON) continue;
      if (!labels.count(label)) return ::testing::AssertionFailure() << "label " << label << " not in the labels";
      // Each side of a pair must be known to the sigma, either as a symbol or through the pair
      // label itself being a member.
      for (uint32_t symbol : {upper_id(label), lower_id(label)})
        if (symbol != EPSILON && !sigma.count(symbol) && !sigma.count(label))
          return ::testing::AssertionFailure() << "symbol " << symbol << " of label " << label << " not in the sigma";
    }
    deterministic &= state_deterministic;
    // The mark on a single state is tested on its own, as it can be set where the network as a
    // whole makes no such claim.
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
    if (!AcyclicOver(index, [](uint32_t) { return true; }))
      return ::testing::AssertionFailure() << "claims loop_free";
  }
  // Pruned means that each state is reached from the start and reaches a final state, which takes
  // one search in each direction.
  if ((net->flags & NET_PRUNED) && net->start != nullptr) {
    const size_t n = index.states.size();
    std::vector<std::vector<int>> back(n);
    for (size_t i = 0; i < n; i++)
      for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next)
        back[index.number[arc->destination]].push_back(static_cast<int>(i));
    std::vector<bool> reached(n, false), reaching(n, false);
    std::vector<int> agenda{index.number[net->start]};
    reached[agenda[0]] = true;
    while (!agenda.empty()) {
      const int i = agenda.back();
      agenda.pop_back();
      for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next) {
        const int to = index.number[arc->destination];
        if (!reached[to]) reached[to] = true, agenda.push_back(to);
      }
    }
    for (size_t i = 0; i < n; i++)
      if (final_state_p(index.states[i])) reaching[i] = true, agenda.push_back(static_cast<int>(i));
    while (!agenda.empty()) {
      const int i = agenda.back();
      agenda.pop_back();
      for (int from : back[i])
        if (!reaching[from]) reaching[from] = true, agenda.push_back(from);
    }
    for (size_t i = 0; i < n; i++) {
      if (!reached[i]) return ::testing::AssertionFailure() << "claims pruned: a state is not reached";
      // A start without arcs is allowed although it may reach no final state: this is how the
      // empty language looks, and a network needs its start.
      const bool lone_start = index.states[i] == net->start && index.states[i]->arcs == nullptr;
      if (!reaching[i] && !lone_start) return ::testing::AssertionFailure() << "claims pruned: a state is useless";
    }
  }
  if (net->flags & NET_MINIMIZED) {
    if (!deterministic) return ::testing::AssertionFailure() << "claims minimized, not deterministic";
    // A negative result means that the reference gave up, and the claim then goes unchecked. Only
    // the number of states is compared.
    const std::pair<int, int> minimal = ReferenceMinimalSize(net);
    if (minimal.first >= 0 && minimal.first != net->num_states)
      return ::testing::AssertionFailure() << "claims minimized with " << net->num_states << " states; "
                                           << minimal.first << " suffice";
  }
  // Each side can claim to be bounded or unbounded. The two flags for unbounded sit in different
  // words, the upper one in flags2 and the lower one in flags. With neither claim the cycle search
  // is skipped.
  for (int side = 0; side < 2; side++) {
    const bool bounded = net->flags & (side == 0 ? NET_UPPER_SIDE_BOUNDED : NET_LOWER_SIDE_BOUNDED);
    const bool checked = side == 0 ? (net->flags2 & NET2_UPPER_SIDE_UNBOUNDED) : (net->flags & NET_LOWER_SIDE_UNBOUNDED);
    if (!bounded && !checked) continue;
    const bool cycle = HasInputFreeCycle(net, side);
    if (bounded && cycle) return ::testing::AssertionFailure() << "claims side " << side << " bounded";
    if (!bounded && !cycle) return ::testing::AssertionFailure() << "claims side " << side << " unbounded";
  }
  if (net->flags & NET_ARCS_SORTED) {
    bool any = false;
    // The flag does not say which order was used, so any of the five will do, but one and the same
    // order must fit each state's list. Equal neighbours are in order.
    for (ARC_COMPARISON comparison : {arc_label_cmp, upper_arc_cmp, lower_arc_cmp, upper_arc_id_cmp, lower_arc_id_cmp}) {
      bool sorted = true;
      for (const STATE *state : index.states)
        for (const ARC *arc = state->arcs; arc != nullptr && arc->next != nullptr && sorted; arc = arc->next)
          sorted = comparison(&arc, &arc->next) <= 0;
      any |= sorted;
    }
    if (!any) return ::testing::AssertionFailure() << "claims arcs_sorted";
  }
  if (net->flags & NET_OPTIMIZED) {
    // Each *ALTCHAIN* arc ends its list.
    for (const STATE *state : index.states)
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == ALTCHAIN_SYMBOL && arc->next != nullptr)
          return ::testing::AssertionFailure() << "claims optimized: an *ALTCHAIN* arc is not last";
  }
  return ::testing::AssertionSuccess();
}

// Looks at labels alone, so unlike ClaimsHold it reports two big arcs with one label even if their
// user pointers differ.
bool HasNondeterminism(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    std::set<uint32_t> labels;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON || !labels.insert(arc_label(arc)).second) return true;
  }
  return false;
}

// Returns OTHER first if wanted, then the single symbols, then the pairs. Symbols run from a to z
// and go on as a1, b1, so index 27 gives "b1".
std::vector<uint32_t> MakeLabels(int count, int pair_count, bool with_other) {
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
    // The lower index shifts by one more after each round through the symbols. With three symbols
    // the pairs are 0:1, 1:2, 2:0, then 0:2, 1:0, 2:1. At 6 both sides are symbol 0, which is
    // skipped, and from 9 on the pairs repeat. Fewer labels than asked for can therefore come
    // back.
    const uint32_t upper = symbols[i % count], lower = symbols[(i + 1 + i / count) % count];
    if (upper == lower) continue;
    uint32_t id = NO_LABEL;
    EXPECT_EQ(intern_label_pair(upper, lower, &id), 0);
    labels.push_back(id);
  }
  return labels;
}

// Draws arcs between arbitrary states, so loops, useless states and nondeterminism occur.
// shape.arcs is the number of attempts, and the network can end up with fewer arcs. Any state can
// be final, the start included.
NETWORK *RandomNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels, const RandomShape &shape) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> states{net->start};
  for (int i = 1; i < shape.states; i++) states.push_back(add_state_to_net(net));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<size_t> pick_state(0, states.size() - 1);
  // With no labels the range is 0 to 0 just to be valid; the draw below then uses EPSILON and does
  // not index the empty list.
  std::uniform_int_distribution<size_t> pick_label(0, labels.empty() ? 0 : labels.size() - 1);
  for (STATE *state : states)
    if (chance(random) < shape.final_share) state->flags |= STATE_FINAL;
  for (int i = 0; i < shape.arcs; i++) {
    STATE *from = states[pick_state(random)];
    STATE *to = states[pick_state(random)];
    const bool epsilon = labels.empty() || chance(random) < shape.epsilon_share;
    const uint32_t label = epsilon ? EPSILON : labels[pick_label(random)];
    // An EPSILON arc from a state to itself adds nothing to the language and is treated as if it
    // were there already, as is an exact duplicate.
    bool present = label == EPSILON && from == to;
    for (const ARC *arc = from->arcs; arc != nullptr && !present; arc = arc->next)
      present = arc_label(arc) == label && arc->destination == to;
    if (!present) add_arc_to_state(net, from, label, to);
  }
  return net;
}

// Arcs go from a lower to a higher state, so the network has no cycles and its language is finite.
// It has 2 to state_range + 1 states; the start is not final and the last state is. The labels
// must not be empty and both ranges must be positive, since they are used as moduli.
NETWORK *RandomForwardNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels, int state_range,
                              int min_arcs, int arc_range) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> states{net->start};
  const int count = 2 + static_cast<int>(random() % state_range);
  for (int i = 1; i < count; i++) states.push_back(add_state_to_net(net));
  for (int i = 1; i < count; i++)
    if (random() % 3 == 0 || i == count - 1) states[i]->flags |= STATE_FINAL;
  const int arcs = min_arcs + static_cast<int>(random() % arc_range);
  for (int i = 0; i < arcs; i++) {
    const size_t from = random() % (count - 1);
    // Picks a state behind from: with 5 states and from 1 it is 2 plus 0 to 2. As from stops
    // before the last state, the modulus is at least 1.
    const size_t to = from + 1 + random() % (count - 1 - from);
    const uint32_t label = labels[random() % labels.size()];
    bool present = false;
    for (const ARC *arc = states[from]->arcs; arc != nullptr; arc = arc->next)
      present |= arc_label(arc) == label && arc->destination == states[to];
    if (!present) add_arc_to_state(net, states[from], label, states[to]);
  }
  return net;
}

NETWORK *RandomSizedNetwork(std::mt19937 &random, const std::vector<uint32_t> &labels,
                            const RandomShape &limits) {
  RandomShape shape = limits;
  shape.states = 1 + static_cast<int>(random() % limits.states);
  shape.arcs = static_cast<int>(random() % (limits.arcs + 1));
  return RandomNetwork(random, labels, shape);
}

// The labels are brought up to date first because the sigma is filled from them. Symbols already
// in the sigma stay, even if no arc uses them.
void FillAlphabets(NETWORK *net) {
  update_label_alphabet(net);
  if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
  for (uint32_t id : AlphabetMembers(net->labels)) sigma_add_label(id, net->sigma);
}

// Builds a line of length arcs from its end to its start, so the target of each arc exists when
// the arc is made. Length 0 gives a single state that is both start and final.
NETWORK *Chain(int length, uint32_t label) {
  NETWORK *net = make_bare_network();
  STATE *next = make_state(nullptr, net);
  next->flags |= STATE_FINAL;
  for (int i = 0; i < length; i++) {
    STATE *state = make_state(nullptr, net);
    append_arc_to_state(make_arc(label, next, net), state, net);
    next = state;
  }
  net->start = next;
  // The arcs were made directly, so the label has to be entered in both alphabets by hand. EPSILON
  // is not a member of either.
  if (label != EPSILON) {
    sigma_add_to(label, net->labels);
    sigma_add_label(label, net->sigma);
  }
  return net;
}

// State 0 is the start that comes with the empty network, so at least one state results. The
// numbers in finals and arcs must lie below the number of states, as they are used as indexes
// unchecked.
NETWORK *BuildNetwork(int states, const std::vector<int> &finals, const std::vector<ArcDef> &arcs) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> made{net->start};
  for (int i = 1; i < states; i++) made.push_back(add_state_to_net(net));
  for (int f : finals) made[f]->flags |= STATE_FINAL;
  for (const ArcDef &arc : arcs) add_arc_to_state(net, made[arc.from], arc.label, made[arc.to]);
  return net;
}

// Makes a fresh network with the same states, finality, labels and sigma. Flags and the user
// pointers of big arcs are not carried over, so the copy makes no claims taken from the original.
NETWORK *Rebuild(const NETWORK *net) {
  StateIndex index(net);
  std::vector<int> finals;
  std::vector<ArcDef> arcs;
  // State 0 of BuildNetwork is the start state.
  const int start = net->start != nullptr ? index.number.at(net->start) : 0;
  // Puts the start at 0 and moves the states before it up by one, the same renumbering as in
  // LabelDfaOf.
  auto renumber = [start](int i) { return i == start ? 0 : (i < start ? i + 1 : i); };
  for (size_t i = 0; i < index.states.size(); i++) {
    if (final_state_p(index.states[i])) finals.push_back(renumber(static_cast<int>(i)));
    for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next)
      arcs.push_back({renumber(static_cast<int>(i)), arc_label(arc), renumber(index.number.at(arc->destination))});
  }
  NETWORK *copy = BuildNetwork(static_cast<int>(std::max<size_t>(index.states.size(), 1)), finals, arcs);
  ALPH *sigma = copy->sigma;
  // Symbols that no arc uses are copied as well. They matter where OTHER occurs, because OTHER
  // stands for symbols outside the sigma.
  for (uint32_t id : AlphabetMembers(net->sigma)) sigma_add_to(id, sigma);
  return copy;
}

// Makes a network larger without changing its language, which gives a minimizer something to
// merge. A twin has the finality and the arcs of its original, so it makes no difference which of
// the two an arc leads to.
void AddTwins(NETWORK *net, std::mt19937 &random, int twins) {
  // The index is taken once before the loop, so twins are not copied themselves, but one state can
  // be picked several times.
  StateIndex index(net);
  if (index.states.empty()) return;
  std::uniform_int_distribution<size_t> pick(0, index.states.size() - 1);
  std::bernoulli_distribution coin(0.5);
  for (int t = 0; t < twins; t++) {
    auto *original = const_cast<STATE *>(index.states[pick(random)]);
    STATE *twin = add_state_to_net(net);
    twin->flags |= original->flags & STATE_FINAL;
    for (ARC *arc = original->arcs; arc != nullptr; arc = arc->next) {
      // A loop on the original becomes a loop on the twin, so the twin does not depend on the
      // original for it.
      STATE *to = arc->destination == original ? twin : arc->destination;
      append_arc_to_state(make_arc(arc_label(arc), to, net), twin, net);
    }
    // About half of the arcs into the original are turned to the twin. If the coin picks none, the
    // twin stays unreachable, which leaves the language as it was.
    for (STATE *state = net->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc->destination == original && state != twin && coin(random)) arc->destination = twin;
  }
}

// Walks the lists and does not trust num_arcs. Cells shared by several states are counted once for
// each list they are read from.
int CountArcs(const NETWORK *net) {
  int arcs = 0;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs++;
  return arcs;
}

// Prints a network on one line for failure messages. The start has ">" in front and final states
// have "*" behind, so one arc with label 97 reads ">0 97>1 | 1* sigma{ 97 }". Pairs appear as
// upper:lower.
std::string Dump(const NETWORK *net) {
  if (net == nullptr) return "(null)";
  StateIndex index(net);
  std::ostringstream out;
  for (size_t i = 0; i < index.states.size(); i++) {
    const STATE *state = index.states[i];
    out << (i ? " | " : "") << (state == net->start ? ">" : "") << i << (final_state_p(state) ? "*" : "");
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      out << " ";
      if (upper_id(label) == label && lower_id(label) == label)
        out << label;
      else
        out << upper_id(label) << ":" << lower_id(label);
      out << ">" << index.number.at(arc->destination);
    }
  }
  out << " sigma{";
  for (uint32_t id : AlphabetMembers(net->sigma)) out << " " << id;
  out << " }";
  return out.str();
}

// Keeps the symbols that stand for themselves. EPSILON, OTHER and pair labels are left out because
// the universe is made of concrete symbols.
std::set<uint32_t> PlainSigma(const NETWORK *net) {
  std::set<uint32_t> out;
  for (uint32_t id : AlphabetMembers(net->sigma))
    if (id != EPSILON && id != OTHER && upper_id(id) == id && lower_id(id) == id) out.insert(id);
  return out;
}

// Collects the concrete symbols over which networks with OTHER are compared. The fresh ones are
// there so that OTHER has something to match that the networks do not know. The result is sorted
// and free of duplicates.
std::vector<uint32_t> Universe(const std::vector<const NETWORK *> &nets, int fresh) {
  std::set<uint32_t> symbols;
  for (const NETWORK *net : nets)
    for (uint32_t id : PlainSigma(net)) symbols.insert(id);
  for (int i = 0; i < fresh; i++) {
    uint32_t id = NO_LABEL;
    EXPECT_EQ(intern_utf8_symbol(&id, ("fresh" + std::to_string(i)).c_str()), 0);
    symbols.insert(id);
  }
  return {symbols.begin(), symbols.end()};
}

// Spells out a label as concrete steps. OTHER stands for the symbols of the universe that the
// network's own sigma lacks. With own {a, b} and universe {a, b, x, y}, the label OTHER gives x:x
// and y:y, and a:OTHER gives a:x and a:y. If the sigma covers the universe, labels with OTHER give
// no steps.
std::vector<Step> StepsOf(uint32_t label, const std::set<uint32_t> &own, const std::vector<uint32_t> &universe) {
  std::vector<uint32_t> outside;
  for (uint32_t id : universe)
    if (!own.count(id)) outside.push_back(id);
  const uint32_t up = upper_id(label), down = lower_id(label);
  std::vector<Step> steps;
  if (up == label && down == label) {
    if (label == OTHER) {
      for (uint32_t u : outside) steps.push_back({u, u});
    } else {
      steps.push_back({label, label});
    }
    return steps;
  }
  const std::vector<uint32_t> ups = up == OTHER ? outside : std::vector<uint32_t>{up};
  const std::vector<uint32_t> downs = down == OTHER ? outside : std::vector<uint32_t>{down};
  // The pair OTHER:OTHER means two different unknown symbols, so in the example it gives x:y and
  // y:x; the equal ones belong to the plain label OTHER. An EPSILON side is kept as it is and
  // dropped when strings are built.
  for (uint32_t u : ups)
    for (uint32_t d : downs)
      if (!(up == OTHER && down == OTHER && u == d)) steps.push_back({u, d});
  return steps;
}

// The exhaustive search of Enumerate, with each arc replaced by its concrete steps. Two networks
// with different sigmas can be compared this way, as OTHER is resolved against each network's own
// symbols.
Language EnumerateOver(const NETWORK *net, const std::vector<uint32_t> &universe, int max_length) {
  Language result;
  if (net == nullptr || net->start == nullptr) return result;
  const std::set<uint32_t> own = PlainSigma(net);
  std::map<uint32_t, std::vector<Step>> steps;
  const size_t bound = static_cast<size_t>(max_length);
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
      // The steps depend on the label alone once the network and the universe are fixed, so they
      // are worked out once per label.
      auto found = steps.find(label);
      if (found == steps.end()) found = steps.emplace(label, StepsOf(label, own, universe)).first;
      for (const Step &step : found->second) {
        Word next_upper = upper, next_lower = lower;
        if (step.upper != EPSILON) next_upper.push_back(step.upper);
        if (step.lower != EPSILON) next_lower.push_back(step.lower);
        if (next_upper.size() > bound || next_lower.size() > bound) continue;
        Configuration next{arc->destination, std::move(next_upper), std::move(next_lower)};
        if (seen.insert(next).second) agenda.push_back(std::move(next));
      }
    }
  }
  return result;
}

::testing::AssertionResult RelationIs(const NETWORK *net, const Language &expected,
                                      const std::vector<uint32_t> &universe, int max_length) {
  // The expected relation has to be cut at the same max_length and use the same universe, or its
  // longer or foreign pairs are reported as missing.
  if (net == nullptr) return ::testing::AssertionFailure() << "no network";
  const Language got = EnumerateOver(net, universe, max_length);
  if (got == expected) return ::testing::AssertionSuccess() << got.size() << " pairs";
  std::vector<StringPair> extra, missing;
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
  auto failure = ::testing::AssertionFailure();
  failure << got.size() << " pairs, expected " << expected.size() << " up to length " << max_length << ";";
  for (size_t i = 0; i < extra.size() && i < 5; i++) failure << " extra: " << Describe(extra[i]) << ";";
  for (size_t i = 0; i < missing.size() && i < 5; i++) failure << " missing: " << Describe(missing[i]) << ";";
  failure << " network: " << Dump(net);
  return failure;
}

bool Within(const StringPair &pair, size_t n) { return pair.upper.size() <= n && pair.lower.size() <= n; }

Language Identity(const std::set<Word> &strings) {
  Language out;
  for (const Word &word : strings) out.insert({word, word});
  return out;
}

// Projection onto one side: pairs that differ only below fall together into one word.
std::set<Word> UpperStrings(const Language &relation) {
  std::set<Word> out;
  for (const StringPair &pair : relation) out.insert(pair.upper);
  return out;
}

std::set<Word> LowerStrings(const Language &relation) {
  std::set<Word> out;
  for (const StringPair &pair : relation) out.insert(pair.lower);
  return out;
}

Language Union(const Language &a, const Language &b) {
  Language out = a;
  out.insert(b.begin(), b.end());
  return out;
}

Language Intersection(const Language &a, const Language &b) {
  Language out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

Language Difference(const Language &a, const Language &b) {
  Language out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

// Joins each pair of a with each pair of b on both sides. Results with more than n symbols on
// either side are dropped, which keeps repeated use finite.
Language Concat(const Language &a, const Language &b, int n) {
  Language out;
  for (const StringPair &x : a)
    for (const StringPair &y : b) {
      StringPair joined = x;
      joined.upper.insert(joined.upper.end(), y.upper.begin(), y.upper.end());
      joined.lower.insert(joined.lower.end(), y.lower.begin(), y.lower.end());
      if (Within(joined, static_cast<size_t>(n))) out.insert(std::move(joined));
    }
  return out;
}

// Holds one pair of empty words. It is the neutral element of Concat and differs from the empty
// relation, which would wipe out any concatenation.
Language EmptyString() { return Language{StringPair{}}; }

// The zeroth power is the empty string. Cutting at n in each step loses nothing, since a string
// that is too long cannot become shorter later.
Language Power(const Language &a, int k, int n) {
  Language out = EmptyString();
  for (int i = 0; i < k; i++) out = Concat(out, a, n);
  return out;
}

// Adds one power after the other until a round brings nothing new. Stopping there is sound: if a
// power lies within the earlier ones, so does the next. For {a} and n = 2 the rounds add "a" and
// "aa", and the third power is empty. The star of the empty relation is the empty string.
Language Star(const Language &a, int n) {
  Language out = EmptyString(), power = EmptyString();
  for (;;) {
    power = Concat(power, a, n);
    const size_t before = out.size();
    out.insert(power.begin(), power.end());
    if (out.size() == before) return out;
  }
}

// Builds the words layer by layer, each layer one symbol longer than the one before. Two symbols
// and n = 2 give 1 + 2 + 4 = 7 words, the empty one included.
Language AllStrings(const std::vector<uint32_t> &universe, int n) {
  std::set<Word> strings{Word{}}, layer{Word{}};
  for (int i = 0; i < n; i++) {
    std::set<Word> next;
    for (const Word &word : layer)
      for (uint32_t symbol : universe) {
        Word longer = word;
        longer.push_back(symbol);
        next.insert(longer);
      }
    strings.insert(next.begin(), next.end());
    layer = std::move(next);
  }
  return Identity(strings);
}

// Defined for languages, that is, relations of equal pairs: a pair with different sides is not in
// the full set and has no effect. The result is complete up to n only.
Language Complement(const Language &a, const std::vector<uint32_t> &universe, int n) {
  return Difference(AllStrings(universe, n), a);
}

// Joins the lower strings of a with equal upper strings of b, looked up through a map. Both inputs
// are finite cuts, so they must be listed far enough to hold the middle strings needed; a longer
// one in between is simply not found.
Language Compose(const Language &a, const Language &b) {
  std::map<Word, std::vector<Word>> by_upper;
  for (const StringPair &pair : b) by_upper[pair.upper].push_back(pair.lower);
  Language out;
  for (const StringPair &pair : a) {
    auto found = by_upper.find(pair.lower);
    if (found == by_upper.end()) continue;
    for (const Word &lower : found->second) out.insert({pair.upper, lower});
  }
  return out;
}

// Pairs each upper string of a with each lower string of b, whatever they were paired with before.
// If either relation is empty, so is the product.
Language CrossProduct(const Language &a, const Language &b) {
  Language out;
  for (const Word &upper : UpperStrings(a))
    for (const Word &lower : LowerStrings(b)) out.insert({upper, lower});
  return out;
}

// Works on the upper strings and returns a language of equal pairs. The order within each word is
// kept while the two are mixed.
Language Shuffle(const Language &a, const Language &b, int n) {
  std::set<Word> out;
  for (const Word &x : UpperStrings(a))
    for (const Word &y : UpperStrings(b)) {
      if (x.size() + y.size() > static_cast<size_t>(n)) continue;
      // Each interleaving is a choice of the positions that take x.
      const size_t total = x.size() + y.size();
      std::vector<bool> from_x(total, false);
      std::fill(from_x.begin(), from_x.begin() + static_cast<long>(x.size()), true);
      // Next_permutation runs through each arrangement only from the lowest one, so the false
      // entries have to be in front. For "ab" and "c" the three arrangements give "cab", "acb" and
      // "abc".
      std::sort(from_x.begin(), from_x.end());
      // The body runs before the first test, so two empty words still give the empty word.
      do {
        Word word;
        size_t i = 0, j = 0;
        for (bool take_x : from_x) word.push_back(take_x ? x[i++] : y[j++]);
        out.insert(word);
      } while (std::next_permutation(from_x.begin(), from_x.end()));
    }
  return Identity(out);
}

// Inserts pieces at any place, again and again, also inside pieces inserted before. With "ab", the
// piece "c" and n = 3 the result is "ab", "cab", "acb" and "abc". Words of a that are longer than
// n to begin with stay in the result.
Language Insertion(const Language &a, const Language &inserted, int n) {
  std::set<Word> out = UpperStrings(a), pieces = UpperStrings(inserted);
  std::vector<Word> agenda(out.begin(), out.end());
  while (!agenda.empty()) {
    const Word word = agenda.back();
    agenda.pop_back();
    for (const Word &piece : pieces) {
      // An empty piece would change nothing, and the bound on the length is what makes the
      // repetition end.
      if (piece.empty() || word.size() + piece.size() > static_cast<size_t>(n)) continue;
      for (size_t at = 0; at <= word.size(); at++) {
        Word longer(word.begin(), word.begin() + static_cast<long>(at));
        longer.insert(longer.end(), piece.begin(), piece.end());
        longer.insert(longer.end(), word.begin() + static_cast<long>(at), word.end());
        if (out.insert(longer).second) agenda.push_back(longer);
      }
    }
  }
  return Identity(out);
}

// Replaces each occurrence on its own, so one word can mix replacements: "xx" with x replaced by p
// or EPSILON gives "pp", "p" and the empty word. EPSILON as a replacement deletes the symbol.
// Without any replacements, words that contain the symbol disappear.
Language SubstituteSymbol(const Language &a, uint32_t symbol, const std::vector<uint32_t> &replacements) {
  std::set<Word> out;
  for (const Word &word : UpperStrings(a)) {
    std::vector<Word> partial{Word{}};
    for (uint32_t s : word) {
      std::vector<Word> next;
      // Each beginning built so far is continued in each possible way, so the number of beginnings
      // multiplies at each occurrence of the symbol.
      for (const Word &prefix : partial) {
        if (s != symbol) {
          next.push_back(prefix);
          next.back().push_back(s);
          continue;
        }
        for (uint32_t r : replacements) {
          next.push_back(prefix);
          if (r != EPSILON) next.back().push_back(r);
        }
      }
      partial = std::move(next);
    }
    out.insert(partial.begin(), partial.end());
  }
  return Identity(out);
}

// The bounds from and to may be equal, so the empty word belongs to the result whenever a has a
// string at all. "ab" gives the empty word, "a", "b" and "ab".
Language Substrings(const Language &a) {
  std::set<Word> out;
  for (const Word &word : UpperStrings(a))
    for (size_t from = 0; from <= word.size(); from++)
      for (size_t to = from; to <= word.size(); to++)
        out.insert(Word(word.begin() + static_cast<long>(from), word.begin() + static_cast<long>(to)));
  return Identity(out);
}

// Draws a network that can use OTHER, for tests that compare through EnumerateOver. Its own
// symbols are a random part of the pool, so two networks from one pool can know different symbols.
// The pool must not be empty, since labels are picked from that part by index.
NETWORK *RandomOtherNetwork(std::mt19937 &random, const std::vector<uint32_t> &pool, const OtherShape &how) {
  std::vector<uint32_t> own = pool;
  std::shuffle(own.begin(), own.end(), random);
  own.resize(std::min(own.size(), static_cast<size_t>(std::max(how.sigma_size, 1))));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<size_t> pick_own(0, own.size() - 1);
  // The chances apply in turn: first EPSILON, then for a transducer 0.4 of the rest as plain
  // labels and the remainder as pairs. Without the transducer setting there are no pairs.
  auto pick_label = [&]() -> uint32_t {
    if (chance(random) < how.shape.epsilon_share) return EPSILON;
    const bool other = chance(random) < how.other_share;
    if (!how.transducer || chance(random) < 0.4) return other ? OTHER : own[pick_own(random)];
    // A pair: upper and lower from the symbols, OTHER and EPSILON.
    auto side = [&]() -> uint32_t {
      const double roll = chance(random);
      if (roll < how.other_share) return OTHER;
      if (roll < how.other_share + 0.15) return EPSILON;
      return own[pick_own(random)];
    };
    // EPSILON on both sides and equal known symbols are not proper pairs and are drawn again.
    // OTHER:OTHER is kept because it means two different unknown symbols. After eight failed tries
    // a plain symbol is used, so the function always ends.
    for (int tries = 0; tries < 8; tries++) {
      const uint32_t up = side(), down = side();
      if (up == EPSILON && down == EPSILON) continue;
      if (up == down && up != OTHER) continue;
      uint32_t id = NO_LABEL;
      EXPECT_EQ(intern_label_pair(up, down, &id), 0);
      return id;
    }
    return own[pick_own(random)];
  };
  NETWORK *net = null_fsm();
  std::vector<STATE *> states{net->start};
  for (int i = 1; i < how.shape.states; i++) states.push_back(add_state_to_net(net));
  for (STATE *state : states)
    if (chance(random) < how.shape.final_share) state->flags |= STATE_FINAL;
  // In an acyclic network arcs run toward the last state, so it gets an extra chance to be final,
  // and the empty language comes up less often.
  if (how.acyclic && states.size() > 1 && chance(random) < 0.5) states.back()->flags |= STATE_FINAL;
  std::uniform_int_distribution<size_t> pick_state(0, states.size() - 1);
  for (int i = 0; i < how.shape.arcs; i++) {
    size_t from = pick_state(random), to = pick_state(random);
    // Turning each arc toward the higher state rules out cycles. A draw with equal ends is dropped
    // and not repeated, so fewer arcs can result.
    if (how.acyclic) {
      if (from == to) continue;
      if (from > to) std::swap(from, to);
    }
    const uint32_t label = pick_label();
    bool present = label == EPSILON && from == to;
    for (const ARC *arc = states[from]->arcs; arc != nullptr && !present; arc = arc->next)
      present = arc_label(arc) == label && arc->destination == states[to];
    if (!present) add_arc_to_state(net, states[from], label, states[to]);
  }
  // Puts symbols into the sigma without giving them an arc, which takes them away from what OTHER
  // matches. The draws can repeat or hit symbols in use, so fewer than unused_symbols may be new.
  for (int i = 0; i < how.unused_symbols && i < static_cast<int>(own.size()); i++)
    sigma_add_to(own[pick_own(random)], net->sigma);
  return net;
}

}  // namespace oracle
