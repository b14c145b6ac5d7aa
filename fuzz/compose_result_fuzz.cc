// Composes a small loop-free lexicon built from the input with rule
// automata built from the input, run together, and checks RESULT's
// relation against a direct reading of the rules: the pairs (u, s) where
// the lexicon has (u, l) and the rules together accept a pair string
// (between boundaries when the rules take the first one) whose upper side
// is l without its flag diacritics and whose lower side is s. Flag
// diacritics of the lexicon's lower side must reach RESULT's surface side
// in their order. RESULT's claims must hold.
//
// The rules know a, b and # and carry OTHER on either side of a pair (the
// identity ?, ?:b, a:?, ?:? and 0:?): a lexical symbol they do not know is
// read by OTHER, the identity ? writes the symbol read, and OTHER written
// as one side of a pair writes "?" or any symbol of the lexicon's sigma
// (flags aside) that the rules do not know (under ?:? not the one read).
//
// Input: rule count byte (1-3), per rule a final-state byte and one byte
// per (state, pair) giving the destination (3: no arc); a lexicon
// final-state byte and one byte per state pair i < j giving the label of
// the arc i -> j (beyond the table: no arc).
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"
#include "tools/lexicon/dovric_compose.h"

namespace {

using Word = std::vector<uint32_t>;
using Relation = std::set<std::pair<Word, Word>>;

constexpr int kRuleStates = 3;
constexpr int kLexiconStates = 4;

struct Rule {
  std::map<std::pair<int, uint32_t>, int> arcs;
  std::set<int> finals;
};

NETWORK *Build(int states, const std::set<int> &finals, const std::vector<std::tuple<int, uint32_t, int>> &arcs) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> made{net->start};
  for (int i = 1; i < states; i++) made.push_back(add_state_to_net(net));
  for (int f : finals) made[f]->flags |= STATE_FINAL;
  for (const auto &[from, label, to] : arcs) add_arc_to_state(net, made[from], label, made[to]);
  return net;
}

// The lexicon's pairs, or RESULT's: every path to a final state.
Relation Paths(const NETWORK *net) {
  Relation relation;
  struct Item {
    const STATE *state;
    Word upper, lower;
  };
  std::vector<Item> stack{{net->start, {}, {}}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (item.upper.size() + item.lower.size() > 64) FUZZ_CHECK(!"a loop in RESULT");
    if (final_state_p(item.state)) relation.insert({item.upper, item.lower});
    for (const ARC *arc = item.state->arcs; arc != nullptr; arc = arc->next) {
      Item next{arc->destination, item.upper, item.lower};
      const uint32_t label = arc_label(arc);
      if (upper_id(label) != EPSILON) next.upper.push_back(upper_id(label));
      if (lower_id(label) != EPSILON) next.lower.push_back(lower_id(label));
      stack.push_back(next);
    }
  }
  return relation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  if (!fuzz::QuietStandardStreams()) return 0;
  fuzz::Input in(data, size);
  const uint32_t a = fuzz::Symbol("a"), b = fuzz::Symbol("b"), c = fuzz::Symbol("c"), x = fuzz::Symbol("x");
  const uint32_t flag = fuzz::Symbol("@U.f.v@");
  const uint32_t boundary = fuzz::Pair(fuzz::Symbol("#"), EPSILON);
  const std::vector<uint32_t> pairs{a,
                                    b,
                                    fuzz::Pair(a, b),
                                    fuzz::Pair(b, EPSILON),
                                    fuzz::Pair(EPSILON, a),
                                    boundary,
                                    OTHER,
                                    fuzz::Pair(OTHER, b),
                                    fuzz::Pair(a, OTHER),
                                    fuzz::Pair(OTHER, OTHER),
                                    fuzz::Pair(EPSILON, OTHER)};
  const std::vector<uint32_t> lexicon_labels{a, b, c, fuzz::Pair(x, a), fuzz::Pair(a, b), fuzz::Pair(x, EPSILON), flag};

  // Rule 0 bounds epenthesis (never twice in a row); the others come from
  // the input.
  std::vector<Rule> rules(1);
  for (uint32_t p : pairs) {
    const bool insertion = upper_id(p) == EPSILON;
    rules[0].arcs[{0, p}] = insertion ? 1 : 0;
    if (!insertion) rules[0].arcs[{1, p}] = 0;
  }
  rules[0].finals = {0, 1};
  const int count = 1 + static_cast<int>(in.Below(3));
  for (int k = 0; k < count; k++) {
    Rule rule;
    const uint32_t finals = in.Byte();
    for (int s = 0; s < kRuleStates; s++) {
      if (s == 0 || (finals >> s) & 1) rule.finals.insert(s);
      for (uint32_t p : pairs) {
        const int to = static_cast<int>(in.Below(4));
        if (to < kRuleStates) rule.arcs[{s, p}] = to;
      }
    }
    rules.push_back(rule);
  }
  std::set<int> lexicon_finals;
  const uint32_t finals = in.Byte();
  for (int s = 0; s < kLexiconStates; s++)
    if ((finals >> s) & 1) lexicon_finals.insert(s);
  std::vector<std::tuple<int, uint32_t, int>> lexicon_arcs;
  for (int i = 0; i < kLexiconStates; i++)
    for (int j = i + 1; j < kLexiconStates; j++) {
      const uint32_t pick = in.Below(2 * static_cast<uint32_t>(lexicon_labels.size()));
      if (pick < lexicon_labels.size()) lexicon_arcs.push_back({i, lexicon_labels[pick], j});
    }

  NETWORK *source = Build(kLexiconStates, lexicon_finals, lexicon_arcs);
  NV *nets = make_nv(static_cast<int32_t>(rules.size()));
  for (size_t k = 0; k < rules.size(); k++) {
    std::vector<std::tuple<int, uint32_t, int>> arcs;
    for (const auto &[key, to] : rules[k].arcs) arcs.push_back({key.first, key.second, to});
    NETWORK *net = Build(k == 0 ? 2 : kRuleStates, rules[k].finals, arcs);
    ALPH *all = labels_to_alph(pairs.data(), static_cast<int32_t>(pairs.size()));
    net->labels = label_alph_union(all, net->labels);
    free_alph(all);
    nets->nets[k] = net;
  }
  {
    vantle::SettingsScope dense;
    dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
    vectorize_rule_nets(nets);
  }

  // Expected: the rules read each lexical string directly.
  const size_t n = rules.size();
  using Tuple = std::vector<int>;
  auto step = [&](const Tuple &t, uint32_t p, Tuple &out) {
    out.assign(n, 0);
    for (size_t k = 0; k < n; k++) {
      const auto found = rules[k].arcs.find({t[k], p});
      if (found == rules[k].arcs.end()) return false;
      out[k] = found->second;
    }
    return true;
  };
  auto all_final = [&](const Tuple &t) {
    for (size_t k = 0; k < n; k++)
      if (!rules[k].finals.count(t[k])) return false;
    return true;
  };
  Tuple start(n, 0), first;
  const bool boundaries = step(start, boundary, first);
  if (boundaries) start = first;
  // What OTHER written as one side of a pair stands for besides "?".
  std::vector<uint32_t> lexicon_only;
  for (uint32_t symbol : {c, x})
    if (sigma_member(sigma(source), symbol)) lexicon_only.push_back(symbol);
  auto known = [&](uint32_t symbol) { return symbol == a || symbol == b; };
  // The symbols the pair writes, reading symbol (EPSILON: nothing).
  auto writes = [&](uint32_t p, uint32_t symbol) {
    if (p == OTHER) return std::vector<uint32_t>{symbol};
    if (lower_id(p) != OTHER) return std::vector<uint32_t>{lower_id(p)};
    std::vector<uint32_t> out{OTHER};
    for (uint32_t t : lexicon_only)
      if (!(upper_id(p) == OTHER && t == symbol)) out.push_back(t);
    return out;
  };
  Relation expected;
  for (const auto &[upper, lower] : Paths(source)) {
    Word lexical;
    for (uint32_t symbol : lower)
      if (symbol != flag) lexical.push_back(symbol);
    std::set<std::tuple<size_t, Tuple, Word>> seen;
    std::vector<std::tuple<size_t, Tuple, Word>> agenda{{0, start, Word{}}};
    while (!agenda.empty()) {
      auto [at, tuple, surface] = agenda.back();
      agenda.pop_back();
      if (!seen.insert({at, tuple, surface}).second) continue;
      Tuple next;
      if (at == lexical.size() && (boundaries ? step(tuple, boundary, next) && all_final(next) : all_final(tuple)))
        expected.insert({upper, surface});
      for (uint32_t p : pairs) {
        const uint32_t up = upper_id(p);
        if (p == boundary) continue;
        if (up != EPSILON) {
          if (at == lexical.size()) continue;
          if (known(lexical[at]) ? lexical[at] != up : up != OTHER) continue;
        }
        if (!step(tuple, p, next)) continue;
        const uint32_t symbol = up == EPSILON ? EPSILON : lexical[at];
        for (uint32_t written : writes(p, symbol)) {
          Word longer = surface;
          if (written != EPSILON) longer.push_back(written);
          agenda.push_back({up == EPSILON ? at : at + 1, next, longer});
        }
      }
    }
  }

  NETWORK *result = full_compose_lexicon_fst(source, nets, 0);
  FUZZ_CHECK(result != nullptr);
  Relation actual;
  for (const auto &[upper, lower] : Paths(result)) {
    Word upper_flags, lower_flags, surface;
    for (uint32_t symbol : upper)
      if (symbol == flag) upper_flags.push_back(symbol);
    for (uint32_t symbol : lower) (symbol == flag ? lower_flags : surface).push_back(symbol);
    FUZZ_CHECK(upper_flags == lower_flags);
    actual.insert({upper, surface});
  }
  FUZZ_CHECK(actual == expected);
  FUZZ_CHECK(result->start != nullptr);
  free_network(result);
  free_network(source);
  free_nv_and_nets(nets);
  return 0;
}
