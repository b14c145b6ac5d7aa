// Builds small networks from the input with the public builders and runs
// the calculus on them: determinisation, minimisation, epsilon removal,
// pruning and the language predicates. Checked on every network:
// - the results' stored counts and claims hold (deterministic,
//   epsilon_free, loop_free, pruned, per-state deterministic marks), their
//   arcs stay inside them and their states' client words are clear;
// - a determinised network is deterministic; a minimised one is
//   deterministic and no larger than the determinised one;
// - operations given copy = 1 leave the original exactly as it was (states,
//   arcs, marks, flags, counts, alphabets; not the states' client words,
//   where copy_fsm leaves each state's copy);
// - null_fsm_p, non_null_fsm_p and empty_string_fsm_p, and universal_fsm_p
//   for automata, agree with an independent subset construction over the
//   labels taken as atoms.
// On networks without OTHER and flag diacritics, further:
// - every operation keeps the language: the label strings of up to
//   kMaxLength labels spelled from the start state to a final state
//   (EPSILON spells nothing) are the same before and after;
// - the minimised network has exactly the size of the minimal network
//   that the subset construction and Moore's refinement give;
// - equiv_fsm_p(net, op(net)) is 1, and equiv_fsm_p and sublanguage_p on
//   two networks agree with the subset construction;
// - equiv_fsm_p leaves both networks as they were.
//
// Input: one or two networks, each as a header byte (bits 0-2: states - 1;
// bits 3-4: how it is built, see Build), a byte of final-state bits, an arc
// count byte (at most kMaxArcs are made) and three bytes per arc (source,
// label, destination); labels index kLabelTable.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/traversal.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Symbol;
using fuzz::Pair;

constexpr int kMaxStates = 8;
constexpr int kMaxArcs = 24;
constexpr int kMaxLength = 3;

// The labels arcs can carry, by digit (0 is EPSILON). Made once.
constexpr int kLabelCount = 16;
struct LabelTable {
  uint32_t id[kLabelCount];
  bool law[kLabelCount];  // neither OTHER nor a flag diacritic on either side
};

const LabelTable &Labels() {
  static LabelTable table = [] {
    LabelTable t{};
    const uint32_t a = Symbol("a"), b = Symbol("b"), c = Symbol("c");
    const uint32_t unify_x = Symbol("@U.F.x@"), unify_y = Symbol("@U.F.y@"), disallow = Symbol("@D.F@");
    const uint32_t ids[kLabelCount] = {
        EPSILON,       a,           b,          c,          Pair(a, b),     Pair(a, EPSILON),
        Pair(EPSILON, b), Pair(b, a), Pair(b, c), OTHER,     Pair(OTHER, a), Pair(a, OTHER),
        Pair(OTHER, OTHER), unify_x, disallow,   Pair(a, unify_y)};
    for (int i = 0; i < kLabelCount; i++) {
      t.id[i] = ids[i];
      t.law[i] = i <= 8;
    }
    return t;
  }();
  return table;
}

int DigitOf(uint32_t label) {
  const LabelTable &t = Labels();
  for (int i = 0; i < kLabelCount; i++)
    if (t.id[i] == label) return i;
  return -1;
}

struct FreeNet {
  void operator()(NETWORK *net) const { free_network(net); }
};
using Net = std::unique_ptr<NETWORK, FreeNet>;

// ---------------------------------------------------------------------------
// Building.

// Builds a network. Ways (bits 3-4 of the header): 0 make_bare_network and
// add_arc_to_state; 1 make_network (no alphabets yet) and add_arc_to_state;
// 2 make_bare_network and append_arc_to_state, keeping the labels and
// sigma up as add_arc_to_state does; 3 both arc builders, by arc. Bit 5
// starts from null_fsm instead (its start state is the first state).
// *law tells whether every label is free of OTHER and flags.
NETWORK *Build(fuzz::Input &input, bool *law) {
  const uint8_t header = input.Byte();
  const int state_count = 1 + (header & (kMaxStates - 1));
  const int way = (header >> 3) & 3;
  const bool from_null_fsm = (header & 0x20) != 0;
  const uint8_t finals = input.Byte();
  const int arc_count = input.Below(kMaxArcs + 1);
  NETWORK *net = from_null_fsm ? null_fsm() : way == 1 ? make_network() : make_bare_network();
  std::vector<STATE *> states;
  for (int i = 0; i < state_count; i++) {
    STATE *state = from_null_fsm && i == 0    ? net->start
                   : way == 2 && i > 0 ? make_state(nullptr, net)
                                       : add_state_to_net(net);
    FUZZ_CHECK(state != nullptr);
    if (finals & (1u << i)) state->flags |= STATE_FINAL;
    states.push_back(state);
  }
  net->start = states[0];
  *law = true;
  const LabelTable &table = Labels();
  for (int i = 0; i < arc_count; i++) {
    const uint8_t from_byte = input.Byte();
    const int digit = static_cast<int>(input.Below(kLabelCount));
    STATE *from = states[from_byte % state_count];
    STATE *to = states[input.Below(state_count)];
    const uint32_t label = table.id[digit];
    *law = *law && table.law[digit];
    const bool append = way == 2 || (way == 3 && (from_byte & 0x80) != 0);
    if (append) {
      append_arc_to_state(make_arc(label, to, net), from, net);
      if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
      if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
      sigma_add_to(label, net->labels);
      sigma_add_label(label, net->sigma);
    } else {
      add_arc_to_state(net, from, label, to);
    }
  }
  return net;
}

// ---------------------------------------------------------------------------
// Looking at networks.

struct Index {
  std::vector<STATE *> states;                    // list order
  std::vector<std::pair<const STATE *, int>> by_address;  // sorted, for Of
  explicit Index(const NETWORK *net) {
    for (STATE *state = net->states; state != nullptr; state = state->next) {
      by_address.emplace_back(state, static_cast<int>(states.size()));
      states.push_back(state);
      FUZZ_CHECK(states.size() <= 100000);
    }
    std::sort(by_address.begin(), by_address.end());
    for (size_t i = 1; i < by_address.size(); i++)
      FUZZ_CHECK(by_address[i - 1].first != by_address[i].first);  // no state listed twice
  }
  // The state's position in the list, or -1 when it is not listed.
  int Of(const STATE *state) const {
    auto it = std::lower_bound(by_address.begin(), by_address.end(), std::make_pair(state, -1));
    return it != by_address.end() && it->first == state ? it->second : -1;
  }
  // The same for a state that must be listed.
  int At(const STATE *state) const {
    const int position = Of(state);
    FUZZ_CHECK(position >= 0);
    return position;
  }
};

std::set<uint32_t> Members(const ALPH *alph) {
  std::set<uint32_t> out;
  if (alph == nullptr) return out;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) out.insert(id);
  return out;
}

// Everything of a network that an operation on a copy must not change.
struct Fingerprint {
  std::vector<uint64_t> words;
  std::set<uint32_t> labels, sigma;
  bool operator==(const Fingerprint &) const = default;
};

// True when unchanged; else tells on standard error what changed (word
// 0 flags, 1 flags2, 2 arity, 3-4 counts, 5 start; then per state its
// flags, and label word and destination per arc).
bool Unchanged(const Fingerprint &before, const Fingerprint &after) {
  if (before == after) return true;
  for (size_t i = 0; i < before.words.size() && i < after.words.size(); i++)
    if (before.words[i] != after.words[i]) {
      fprintf(stderr, "word %zu: %llx became %llx\n", i, static_cast<unsigned long long>(before.words[i]),
              static_cast<unsigned long long>(after.words[i]));
      return false;
    }
  fprintf(stderr, "%zu words became %zu; labels %zu -> %zu, sigma %zu -> %zu\n", before.words.size(),
          after.words.size(), before.labels.size(), after.labels.size(), before.sigma.size(), after.sigma.size());
  return false;
}

Fingerprint Take(const NETWORK *net) {
  Fingerprint f;
  Index index(net);
  // Not path_indexed, which copy_fsm withdraws from its source.
  f.words = {net->flags & ~NET_PATH_INDEXED, net->flags2, net->arity, static_cast<uint64_t>(net->num_states),
             static_cast<uint64_t>(net->num_arcs), net->start ? static_cast<uint64_t>(index.At(net->start)) : 99};
  for (const STATE *state : index.states) {
    // Not the client word: copy_fsm leaves the copy of each state there
    // (a scratch word, see core/copy.h).
    f.words.push_back(state->flags);
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      f.words.push_back(arc->label_word);
      const int destination = index.Of(arc->destination);
      f.words.push_back(destination < 0 ? 999999 : static_cast<uint64_t>(destination));
    }
    f.words.push_back(~0ull);
  }
  f.labels = Members(net->labels);
  f.sigma = Members(net->sigma);
  return f;
}

bool Deterministic(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    std::set<uint32_t> labels;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON || !labels.insert(arc_label(arc)).second) return false;
  }
  return true;
}

// Reachable from the start state, and able to reach a final state.
std::vector<bool> Useful(const NETWORK *net, const Index &index) {
  const size_t n = index.states.size();
  std::vector<bool> reached(n, false), coreached(n, false);
  std::vector<int> stack;
  if (net->start != nullptr) {
    reached[index.At(net->start)] = true;
    stack.push_back(index.At(net->start));
  }
  while (!stack.empty()) {
    const int s = stack.back();
    stack.pop_back();
    for (const ARC *arc = index.states[s]->arcs; arc != nullptr; arc = arc->next) {
      const int d = index.At(arc->destination);
      if (!reached[d]) {
        reached[d] = true;
        stack.push_back(d);
      }
    }
  }
  for (size_t s = 0; s < n; s++) coreached[s] = final_state_p(index.states[s]);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t s = 0; s < n; s++)
      for (const ARC *arc = index.states[s]->arcs; arc != nullptr && !coreached[s]; arc = arc->next)
        if (coreached[index.At(arc->destination)]) coreached[s] = changed = true;
  }
  std::vector<bool> useful(n);
  for (size_t s = 0; s < n; s++) useful[s] = reached[s] && coreached[s];
  return useful;
}

// The stored counts and claims of a result against its states and arcs.
void CheckClaims(const NETWORK *net, bool operation_result) {
  Index index(net);
  FUZZ_CHECK(net->start != nullptr && index.Of(net->start) >= 0);
  int arcs = 0;
  bool epsilon_free = true;
  for (const STATE *state : index.states) {
    FUZZ_CHECK(state->flags & STATE_IN_USE);
    if (operation_result) FUZZ_CHECK(state->client_number == 0);
    std::set<uint32_t> labels;
    bool state_deterministic = true;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      FUZZ_CHECK(arc_in_use_p(arc));
      FUZZ_CHECK(index.Of(arc->destination) >= 0);
      if (arc_label(arc) == EPSILON) epsilon_free = false;
      if (arc_label(arc) == EPSILON || !labels.insert(arc_label(arc)).second) state_deterministic = false;
    }
    if (state->flags & STATE_DETERMINISTIC) FUZZ_CHECK(state_deterministic);
  }
  FUZZ_CHECK(net->num_states == static_cast<int32_t>(index.states.size()));
  FUZZ_CHECK(net->num_arcs == arcs);
  if (net->flags & NET_DETERMINISTIC) FUZZ_CHECK(Deterministic(net));
  if (net->flags & NET_EPSILON_FREE) FUZZ_CHECK(epsilon_free);
  if (net->flags & NET_PRUNED) {
    const std::vector<bool> useful = Useful(net, index);
    for (size_t s = 0; s < useful.size(); s++) FUZZ_CHECK(useful[s] || index.states[s] == net->start);
  }
  if (net->flags & NET_LOOP_FREE) {
    std::vector<int> in_degree(index.states.size(), 0);
    for (const STATE *state : index.states)
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) in_degree[index.At(arc->destination)]++;
    std::vector<int> ready;
    for (size_t i = 0; i < in_degree.size(); i++)
      if (in_degree[i] == 0) ready.push_back(static_cast<int>(i));
    size_t ordered = 0;
    while (!ready.empty()) {
      const STATE *state = index.states[ready.back()];
      ready.pop_back();
      ordered++;
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (--in_degree[index.At(arc->destination)] == 0) ready.push_back(index.At(arc->destination));
    }
    FUZZ_CHECK(ordered == index.states.size());
  }
}

// ---------------------------------------------------------------------------
// The language up to kMaxLength labels, by a search over configurations
// (state, labels so far) that visits each once, so EPSILON cycles end.

// Codes of label strings: offset of the length plus the digits in base 16.
constexpr int kOffsets[kMaxLength + 2] = {0, 1, 1 + 16, 1 + 16 + 256, 1 + 16 + 256 + 4096};
constexpr int kWords = kOffsets[kMaxLength + 1];
using Language = std::vector<uint8_t>;  // by code: 1 when spelled

Language Spell(const NETWORK *net) {
  Index index(net);
  Language language(kWords, 0);
  if (net->start == nullptr) return language;
  std::vector<uint8_t> seen(index.states.size() * kWords, 0);
  struct Configuration {
    int state, length, digits;
  };
  std::vector<Configuration> agenda{{index.At(net->start), 0, 0}};
  seen[static_cast<size_t>(agenda[0].state) * kWords] = 1;
  while (!agenda.empty()) {
    const Configuration c = agenda.back();
    agenda.pop_back();
    const STATE *state = index.states[c.state];
    if (final_state_p(state)) language[kOffsets[c.length] + c.digits] = 1;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      Configuration next{index.At(arc->destination), c.length, c.digits};
      if (label != EPSILON) {
        const int digit = DigitOf(label);
        FUZZ_CHECK(digit > 0);  // no label from outside the table
        if (c.length == kMaxLength) continue;
        next.length++;
        next.digits = c.digits * 16 + digit;
      }
      const size_t key = static_cast<size_t>(next.state) * kWords + kOffsets[next.length] + next.digits;
      if (seen[key]) continue;
      seen[key] = 1;
      agenda.push_back(next);
    }
  }
  return language;
}

// ---------------------------------------------------------------------------
// The subset construction over a built network (at most kMaxStates
// states): state sets as bit masks, labels as atoms.

struct Subsets {
  std::vector<uint32_t> sets;                  // reachable sets, the start set first
  std::vector<std::map<uint32_t, int>> next;   // label -> set number (non-empty targets only)
  std::vector<bool> final;
  std::set<uint32_t> labels;                   // labels of the arcs (EPSILON left out)
};

Subsets Construct(const NETWORK *net) {
  Index index(net);
  FUZZ_CHECK(index.states.size() <= 32);
  const size_t n = index.states.size();
  std::vector<uint32_t> epsilon(n, 0);
  std::vector<std::map<uint32_t, uint32_t>> moves(n);
  Subsets out;
  for (size_t s = 0; s < n; s++)
    for (const ARC *arc = index.states[s]->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t bit = 1u << index.At(arc->destination);
      if (arc_label(arc) == EPSILON) {
        epsilon[s] |= bit;
      } else {
        moves[s][arc_label(arc)] |= bit;
        out.labels.insert(arc_label(arc));
      }
    }
  auto closure = [&](uint32_t set) {
    for (uint32_t grown = set;; set = grown) {
      for (size_t s = 0; s < n; s++)
        if (set & (1u << s)) grown |= epsilon[s];
      if (grown == set) return set;
    }
  };
  std::map<uint32_t, int> number;
  auto intern = [&](uint32_t set) {
    auto [it, fresh] = number.emplace(set, static_cast<int>(out.sets.size()));
    if (fresh) {
      out.sets.push_back(set);
      out.next.emplace_back();
      bool final = false;
      for (size_t s = 0; s < n; s++) final |= (set & (1u << s)) && final_state_p(index.states[s]);
      out.final.push_back(final);
    }
    return it->second;
  };
  intern(closure(1u << index.At(net->start)));
  for (size_t d = 0; d < out.sets.size(); d++) {
    std::map<uint32_t, uint32_t> targets;
    for (size_t s = 0; s < n; s++)
      if (out.sets[d] & (1u << s))
        for (const auto &[label, bits] : moves[s]) targets[label] |= bits;
    for (const auto &[label, bits] : targets) {
      const int to = intern(closure(bits));
      out.next[d][label] = to;
    }
  }
  return out;
}

// States and arcs of the minimal network: the useful sets, merged by
// Moore's refinement. The empty language has one state and no arcs.
std::pair<int, int> MinimalSize(const Subsets &dfa) {
  const int m = static_cast<int>(dfa.sets.size());
  std::vector<bool> useful(dfa.final.begin(), dfa.final.end());
  for (bool changed = true; changed;) {
    changed = false;
    for (int d = 0; d < m; d++)
      if (!useful[d])
        for (const auto &[label, to] : dfa.next[d])
          if (useful[to]) useful[d] = changed = true;
  }
  if (!useful[0]) return {1, 0};
  std::vector<int> block(m, 0);
  int blocks = 0;
  for (;;) {
    std::map<std::pair<int, std::vector<std::pair<uint32_t, int>>>, int> signature_block;
    std::vector<int> refined(m, -1);
    for (int d = 0; d < m; d++) {
      if (!useful[d]) continue;
      std::vector<std::pair<uint32_t, int>> signature;
      for (const auto &[label, to] : dfa.next[d])
        if (useful[to]) signature.emplace_back(label, block[to]);
      const int final_bit = dfa.final[d] ? 1 : 0;
      auto key = std::make_pair(block[d] * 2 + final_bit, signature);
      auto [it, fresh] = signature_block.emplace(key, static_cast<int>(signature_block.size()));
      refined[d] = it->second;
    }
    const int count = static_cast<int>(signature_block.size());
    block = refined;
    if (count == blocks) break;
    blocks = count;
  }
  int arcs = 0;
  std::set<int> counted;
  for (int d = 0; d < m; d++) {
    if (!useful[d] || !counted.insert(block[d]).second) continue;
    for (const auto &[label, to] : dfa.next[d]) arcs += useful[to] ? 1 : 0;
  }
  return {blocks, arcs};
}

bool EmptyLanguage(const Subsets &dfa) { return std::find(dfa.final.begin(), dfa.final.end(), true) == dfa.final.end(); }

bool EmptyStringOnly(const Subsets &dfa) {
  if (!dfa.final[0]) return false;
  // No arc of the start set leads to a set from which a final set is reached.
  std::vector<bool> live(dfa.final.begin(), dfa.final.end());
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t d = 0; d < dfa.sets.size(); d++)
      if (!live[d])
        for (const auto &[label, to] : dfa.next[d])
          if (live[to]) live[d] = changed = true;
  }
  for (size_t d = 0; d < dfa.sets.size(); d++) {
    // Only sets reached from the start set count; all of them are.
    for (const auto &[label, to] : dfa.next[d])
      if (live[to]) return false;
  }
  return true;
}

// Every string over the symbols is accepted: every reachable set is final
// and has a move on every symbol.
bool Universal(const Subsets &dfa, const std::set<uint32_t> &symbols) {
  for (size_t d = 0; d < dfa.sets.size(); d++) {
    if (!dfa.final[d]) return false;
    for (uint32_t symbol : symbols)
      if (dfa.next[d].count(symbol) == 0) return false;
  }
  return true;
}

// L(a) is contained in L(b): no pair of sets reached together on one
// string has a final and b not final.
bool Contained(const Subsets &a, const Subsets &b) {
  std::set<std::pair<int, int>> seen{{0, 0}};
  std::vector<std::pair<int, int>> agenda{{0, 0}};
  while (!agenda.empty()) {
    const auto [x, y] = agenda.back();
    agenda.pop_back();
    if (y < 0) {
      if (a.final[x]) return false;
    } else if (a.final[x] && !b.final[y]) {
      return false;
    }
    for (const auto &[label, to] : a.next[x]) {
      int other = -1;
      if (y >= 0) {
        auto it = b.next[y].find(label);
        if (it != b.next[y].end()) other = it->second;
      }
      if (seen.emplace(to, other).second) agenda.emplace_back(to, other);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The operations.

NETWORK *Copy(NETWORK *net) {
  const Fingerprint before = Take(net);
  NETWORK *copy = copy_fsm(net);
  FUZZ_CHECK(copy != nullptr && copy != net);
  FUZZ_CHECK(Unchanged(before, Take(net)));
  return copy;
}

// op(net, 1) must leave net as it was and return a new network; op on a
// copy with 0 must return that copy. Both results are checked and compared.
template <typename Operation>
Net RunBoth(NETWORK *net, Operation op, const Language *language) {
  const Fingerprint before = Take(net);
  Net result(op(net, 1));
  FUZZ_CHECK(result != nullptr && result.get() != net);
  FUZZ_CHECK(Unchanged(before, Take(net)));
  CheckClaims(result.get(), true);

  Net copy(Copy(net));
  NETWORK *in_place = op(copy.get(), 0);
  FUZZ_CHECK(in_place == copy.get());
  CheckClaims(copy.get(), true);
  if (language != nullptr) {
    FUZZ_CHECK(Spell(result.get()) == *language);
    FUZZ_CHECK(Spell(copy.get()) == *language);
  }
  return result;
}

// A predicate on a copy (the predicates may change their arguments).
template <typename Predicate>
int OnCopy(NETWORK *net, Predicate predicate) {
  Net copy(Copy(net));
  return predicate(copy.get());
}

int Equivalent(NETWORK *a, NETWORK *b, bool law) {
  const Fingerprint before_a = Take(a), before_b = Take(b);
  const int result = equiv_fsm_p(a, b);
  if (law) {
    FUZZ_CHECK(Unchanged(before_a, Take(a)));
    FUZZ_CHECK(Unchanged(before_b, Take(b)));
  }
  return result;
}

// The structural tests and the label upkeep, against what the arcs show;
// the extreme-string searches and the bounded-side test are only run.
void ExamineStructure(NETWORK *net) {
  Index index(net);
  bool start_entered = false;
  for (const STATE *state : index.states)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) start_entered |= arc->destination == net->start;
  FUZZ_CHECK(OnCopy(net, start_loops_p) == (start_entered ? 1 : 0));

  for (STATE *state : index.states) {
    std::set<uint32_t> labels;
    bool distinct = true;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) distinct &= labels.insert(arc_label(arc)).second;
    FUZZ_CHECK(distinct_arc_labels_p(net, state->arcs) == (distinct ? 1 : 0));
    for (int digit = 0; digit < kLabelCount; digit++) {
      const uint32_t label = Labels().id[digit];
      FUZZ_CHECK(label_in_arcs_p(state, label) == (labels.count(label) == 1 ? 1 : 0));
    }
  }
  for (int digit = 0; digit < kLabelCount; digit++) {
    const uint32_t label = Labels().id[digit];
    uint32_t inverse = NO_LABEL, back = NO_LABEL;
    FUZZ_CHECK(invert_tuple(label, &inverse) == 0 && invert_tuple(inverse, &back) == 0);
    FUZZ_CHECK(back == label || upper_id(label) == lower_id(label));
    FUZZ_CHECK(upper_id(inverse) == lower_id(label) && lower_id(inverse) == upper_id(label));
  }

  for (int side : {UPPER, LOWER}) {
    OnCopy(net, [side](NETWORK *copy) { return linearbounded_p(side, copy); });
    for (int longest : {0, 1})
      for (int skip_special : {0, 1}) {
        OnCopy(net, [=](NETWORK *copy) {
          clear_state_data(copy);
          return extreme_string_size(copy->start, side, 0, skip_special, longest);
        });
        OnCopy(net, [=](NETWORK *copy) {
          clear_state_data(copy);
          return mark_extreme_string(copy->start, side, 0, skip_special, longest);
        });
      }
  }
}

void Examine(NETWORK *net, bool law) {
  CheckClaims(net, false);
  const Subsets dfa = Construct(net);
  std::unique_ptr<Language> language;
  if (law) language = std::make_unique<Language>(Spell(net));

  Net determinized = RunBoth(net, determinize_fsm, language.get());
  FUZZ_CHECK(Deterministic(determinized.get()));
  Net minimized = RunBoth(net, min_fsm, language.get());
  FUZZ_CHECK(Deterministic(minimized.get()));
  FUZZ_CHECK(minimized->num_states <= determinized->num_states);
  FUZZ_CHECK(minimized->num_arcs <= determinized->num_arcs);
  Net epsilon_free = RunBoth(net, epsilon_remove_fsm, language.get());
  for (const STATE *state = epsilon_free->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) FUZZ_CHECK(arc_label(arc) != EPSILON);
  Net pruned = RunBoth(net, prune_fsm, language.get());
  {
    Index index(pruned.get());
    const std::vector<bool> useful = Useful(pruned.get(), index);
    for (size_t s = 0; s < useful.size(); s++) FUZZ_CHECK(useful[s] || index.states[s] == pruned->start);
  }
  // Minimising what was determinised.
  {
    Net again(Copy(determinized.get()));
    min_fsm(again.get(), 0);
    CheckClaims(again.get(), true);
    FUZZ_CHECK(Deterministic(again.get()));
    if (law) {
      FUZZ_CHECK(Spell(again.get()) == *language);
      FUZZ_CHECK(again->num_states == minimized->num_states && again->num_arcs == minimized->num_arcs);
    }
  }

  // Predicates against the subset construction.
  const bool empty = EmptyLanguage(dfa);
  FUZZ_CHECK(OnCopy(net, null_fsm_p) == (empty ? 1 : 0));
  FUZZ_CHECK(OnCopy(net, non_null_fsm_p) == (empty ? 0 : 1));
  FUZZ_CHECK(OnCopy(net, empty_string_fsm_p) == (EmptyStringOnly(dfa) ? 1 : 0));
  {
    const Fingerprint before = Take(net);
    const int universal = universal_fsm_p(net);
    FUZZ_CHECK(Unchanged(before, Take(net)));
    std::set<uint32_t> symbols = Members(net->sigma);
    symbols.erase(EPSILON);
    const bool expected = net->arity == 1 && symbols.count(OTHER) == 1 && Universal(dfa, symbols);
    FUZZ_CHECK(universal == (expected ? 1 : 0));
  }

  ExamineStructure(net);
  // Equivalent to what the operations made of it, whatever its labels
  // (the predicate may widen OTHER: it gets copies).
  for (NETWORK *result : {determinized.get(), minimized.get(), epsilon_free.get(), pruned.get()}) {
    Net a(Copy(net)), b(Copy(result));
    FUZZ_CHECK(equiv_fsm_p(a.get(), b.get()) == 1);
  }
  if (!law) return;
  const std::pair<int, int> minimal = MinimalSize(dfa);
  FUZZ_CHECK(minimized->num_states == minimal.first);
  FUZZ_CHECK(minimized->num_arcs == minimal.second);
  for (NETWORK *result : {determinized.get(), minimized.get(), epsilon_free.get(), pruned.get()}) {
    FUZZ_CHECK(Equivalent(net, result, true) == 1);
    Net a(Copy(net)), b(Copy(result));
    FUZZ_CHECK(sublanguage_p(a.get(), b.get()) == 1);
  }
}

void Compare(NETWORK *first, NETWORK *second) {
  const Subsets a = Construct(first), b = Construct(second);
  const bool forward = Contained(a, b), backward = Contained(b, a);
  {
    Net x(Copy(first)), y(Copy(second));
    FUZZ_CHECK(sublanguage_p(x.get(), y.get()) == (forward ? 1 : 0));
  }
  {
    Net x(Copy(second)), y(Copy(first));
    FUZZ_CHECK(sublanguage_p(x.get(), y.get()) == (backward ? 1 : 0));
  }
  FUZZ_CHECK(Equivalent(first, second, true) == (forward && backward ? 1 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  LABEL_MAP = DEFAULT_MAP;
  Labels();
  fuzz::Input input(data, size);
  bool first_law = false, second_law = false;
  Net first(Build(input, &first_law));
  Examine(first.get(), first_law);
  if (input.empty()) return 0;
  Net second(Build(input, &second_law));
  Examine(second.get(), second_law);
  if (first_law && second_law) {
    Compare(first.get(), second.get());
  } else {
    // Only run: with OTHER the answers depend on how the sigmas widen.
    Net a(Copy(first.get())), b(Copy(second.get()));
    sublanguage_p(a.get(), b.get());
    Net c(Copy(first.get())), d(Copy(second.get()));
    equiv_fsm_p(c.get(), d.get());
  }
  return 0;
}
