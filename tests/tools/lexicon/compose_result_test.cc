// The intersecting composition of a lexicon with rule transducers: the
// relation of RESULT against a direct reading of the rules and against the
// calculus evaluator on small random lexicons and rule sets, the rule sets
// it must refuse, and label sets and rule counts past fixed block sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <tuple>
#include <vector>

#include "calculus/compose.h"
#include "calculus/vectorize.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tools/lexicon/dovric_compose.h"

namespace {

using oracle::Language;
using oracle::StringPair;
using oracle::Word;
using text_test::errors_seen;

class ComposeResultTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    a = Sym("a");
    b = Sym("b");
    c = Sym("c");
    x = Sym("x");
    hash = Sym("#");
    flag = Sym("@U.f.v@");
    boundary = Pair(hash, EPSILON);
    // The pair set every rule carries.
    pairs = {a, b, Pair(a, b), Pair(b, EPSILON), Pair(EPSILON, a), boundary};
  }
  void TearDown() override {
    free_nv_and_nets(rules);
    free_network(source);
    free_network(result);
    LabelTest::TearDown();
  }

  // Rules as read-rules leaves them: label form, one position map, every
  // busy state with its destinations table.
  void Install(const std::vector<NETWORK *> &nets, bool share_labels = true, bool vectorize = true) {
    specs.clear();
    for (NETWORK *net : nets) {
      oracle::StateIndex index(net);
      RuleSpec spec;
      for (size_t i = 0; i < index.states.size(); i++) {
        if (final_state_p(index.states[i])) spec.finals.insert(static_cast<int>(i));
        for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next)
          spec.arcs[{static_cast<int>(i), arc_label(arc)}] = index.number.at(arc->destination);
      }
      spec.start = index.number.at(net->start);
      specs.push_back(spec);
    }
    rules = make_nv(static_cast<int32_t>(nets.size()));
    ALPH *all = labels_to_alph(pairs.data(), static_cast<int32_t>(pairs.size()));
    for (size_t i = 0; i < nets.size(); i++)
      if (share_labels) nets[i]->labels = label_alph_union(all, nets[i]->labels);
    free_alph(all);
    for (size_t i = 0; i < nets.size(); i++) rules->nets[i] = nets[i];
    if (!vectorize) return;
    {
      vantle::SettingsScope dense;
      dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
      vectorize_rule_nets(rules);
    }
  }

  // Epenthesis never twice in a row, so every word has finitely many
  // surface forms.
  NETWORK *BoundEpenthesis() const {
    std::vector<oracle::ArcDef> arcs;
    for (uint32_t p : pairs) {
      const bool insertion = upper_id(p) == EPSILON;
      arcs.push_back({0, p, insertion ? 1 : 0});
      if (!insertion) arcs.push_back({1, p, 0});
    }
    return oracle::BuildNetwork(2, {0, 1}, arcs);
  }

  NETWORK *RandomRule(std::mt19937 &random) const {
    std::vector<oracle::ArcDef> arcs;
    std::vector<int> finals{0};
    for (int s = 0; s < 3; s++) {
      if (s > 0 && random() % 3 != 0) finals.push_back(s);
      for (uint32_t p : pairs)
        if (random() % 8 != 0) arcs.push_back({s, p, static_cast<int>(random() % 3)});
    }
    return oracle::BuildNetwork(3, finals, arcs);
  }

  NETWORK *RandomSource(std::mt19937 &random, bool transducer) {
    std::vector<uint32_t> labels{a, b, c};
    if (transducer) {
      labels.push_back(Pair(x, a));
      labels.push_back(Pair(x, b));
      labels.push_back(Pair(a, b));
      labels.push_back(Pair(x, EPSILON));
      labels.push_back(flag);
    }
    std::vector<oracle::ArcDef> arcs;
    std::vector<int> finals;
    const int states = 5;
    for (int s = 0; s < states; s++) {
      if (random() % 2 == 0) finals.push_back(s);
      for (int t = s + 1; t < states; t++)
        if (random() % 2 == 0) arcs.push_back({s, labels[random() % labels.size()], t});
    }
    if (finals.empty()) finals.push_back(states - 1);
    return oracle::BuildNetwork(states, finals, arcs);
  }

  // The surface forms the rules give the lexical string l: every pair
  // string (boundaries around it when the rules take the first one) that
  // all rules accept and whose upper side is l.
  std::set<Word> Surfaces(const Word &l) const {
    const size_t n = specs.size();
    using Tuple = std::vector<int>;
    auto step = [&](const Tuple &t, uint32_t p, Tuple &out) {
      out.assign(n, 0);
      for (size_t k = 0; k < n; k++) {
        const auto found = specs[k].arcs.find({t[k], p});
        if (found == specs[k].arcs.end()) return false;
        out[k] = found->second;
      }
      return true;
    };
    auto all_final = [&](const Tuple &t) {
      for (size_t k = 0; k < n; k++)
        if (!specs[k].finals.count(t[k])) return false;
      return true;
    };
    Tuple start(n);
    for (size_t k = 0; k < n; k++) start[k] = specs[k].start;
    Tuple first;
    const bool boundaries = step(start, boundary, first);
    if (boundaries) start = first;
    std::set<Word> surfaces;
    std::set<std::tuple<size_t, Tuple, Word>> seen;
    std::vector<std::tuple<size_t, Tuple, Word>> agenda{{0, start, Word{}}};
    while (!agenda.empty()) {
      auto [at, tuple, surface] = agenda.back();
      agenda.pop_back();
      if (!seen.insert({at, tuple, surface}).second) continue;
      Tuple next;
      if (at == l.size()) {
        if (boundaries ? step(tuple, boundary, next) && all_final(next) : all_final(tuple)) surfaces.insert(surface);
      }
      for (uint32_t p : pairs) {
        if (p == boundary) continue;
        const uint32_t upper = upper_id(p);
        if (upper != EPSILON && (at == l.size() || l[at] != upper)) continue;
        if (!step(tuple, p, next)) continue;
        Word longer = surface;
        if (lower_id(p) != EPSILON) longer.push_back(lower_id(p));
        agenda.push_back({upper == EPSILON ? at : at + 1, next, longer});
      }
    }
    return surfaces;
  }

  Word WithoutFlags(const Word &word) const {
    Word kept;
    for (uint32_t symbol : word)
      if (symbol != flag) kept.push_back(symbol);
    return kept;
  }

  // Flag diacritics pass by the rules: the rules read the lexical string
  // without them.
  Language Expected() const {
    Language expected;
    for (const StringPair &pair : oracle::Enumerate(source, 12))
      for (const Word &surface : Surfaces(WithoutFlags(pair.lower))) expected.insert({pair.upper, surface});
    return expected;
  }

  // RESULT's relation with the flags taken off the surface side, after
  // checking that the surface side carries the flags of the upper side.
  Language ResultWithoutSurfaceFlags() const {
    Language relation;
    for (const StringPair &pair : oracle::Enumerate(result, 24)) {
      Word upper_flags, lower_flags;
      for (uint32_t symbol : pair.upper)
        if (symbol == flag) upper_flags.push_back(symbol);
      for (uint32_t symbol : pair.lower)
        if (symbol == flag) lower_flags.push_back(symbol);
      EXPECT_EQ(upper_flags, lower_flags);
      relation.insert({pair.upper, WithoutFlags(pair.lower)});
    }
    return relation;
  }

  // The rule with each pair p written as its own symbol code(p), or as
  // upper(p):code(p) (aligned), so that the evaluator reads the rule's pair
  // strings (and, aligned, the lexical string each one spells).
  oracle::NetPtr Encode(const NETWORK *rule, bool aligned) {
    oracle::StateIndex index(rule);
    const int start = index.number.at(rule->start);
    auto renumber = [start](int i) { return i == start ? 0 : (i < start ? i + 1 : i); };
    std::vector<int> finals;
    std::vector<oracle::ArcDef> arcs;
    for (size_t i = 0; i < index.states.size(); i++) {
      const int from = renumber(static_cast<int>(i));
      if (final_state_p(index.states[i])) finals.push_back(from);
      for (const ARC *arc = index.states[i]->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t label = arc_label(arc);
        auto [code, fresh] = codes.emplace(label, 0);
        if (fresh) {
          char name[32];
          snprintf(name, sizeof name, "pair%zu", codes.size());
          code->second = Sym(name);
          pair_of[code->second] = label;
        }
        arcs.push_back(
            {from, aligned ? Pair(upper_id(label), code->second) : code->second, renumber(index.number.at(arc->destination))});
      }
    }
    return oracle::NetPtr(oracle::BuildNetwork(static_cast<int>(index.states.size()), finals, arcs));
  }

  // RESULT's relation by the evaluator, flags off the surface side: the
  // pair strings (#:0 u #:0 when every rule starts with a boundary arc)
  // that every rule accepts, u a lower string of the lexicon without its
  // flags, read as (u, surface string) and composed with the lexicon. The
  // first rule lets no two insertions follow each other, so an accepted
  // pair string has at most twice its lexical string's length plus one.
  Language OracleExpected(const NETWORK *aligned_first, const std::vector<oracle::NetPtr> &encoded, bool boundaries) {
    const Language lexicon = oracle::Enumerate(source, 12);
    Language lexical;
    std::set<Word> framed;
    size_t longest = 0;
    for (const StringPair &pair : lexicon) {
      Word word = WithoutFlags(pair.lower);
      lexical.insert({pair.upper, word});
      if (boundaries) {
        word.insert(word.begin(), hash);
        word.push_back(hash);
      }
      longest = std::max(longest, word.size());
      framed.insert(word);
    }
    const int bound = static_cast<int>(2 * longest + 1);
    const Language aligned = oracle::EnumerateFrom(aligned_first, framed, bound);
    std::set<Word> accepted;
    for (const StringPair &pair : aligned) {
      const Word &codes_read = pair.lower;
      if (boundaries && (codes_read.empty() || pair_of.at(codes_read.front()) != boundary ||
                         pair_of.at(codes_read.back()) != boundary))
        continue;
      accepted.insert(codes_read);
    }
    for (size_t k = 1; k < encoded.size(); k++)
      accepted = oracle::UpperStrings(oracle::EnumerateFrom(encoded[k].get(), accepted, bound));
    Language surfaces;
    for (const StringPair &pair : aligned) {
      if (!accepted.count(pair.lower)) continue;
      Word word = pair.upper, surface;
      if (boundaries) word = Word(word.begin() + 1, word.end() - 1);
      for (uint32_t code : pair.lower)
        if (lower_id(pair_of.at(code)) != EPSILON) surface.push_back(lower_id(pair_of.at(code)));
      surfaces.insert({word, surface});
    }
    return oracle::Compose(lexical, surfaces);
  }

  std::map<uint32_t, uint32_t> codes;    // pair -> its code symbol
  std::map<uint32_t, uint32_t> pair_of;  // code symbol -> pair
  uint32_t a = 0, b = 0, c = 0, x = 0, hash = 0, flag = 0, boundary = 0;
  std::vector<uint32_t> pairs;
  // The rules as built, read without the composition's tables.
  struct RuleSpec {
    std::map<std::pair<int, uint32_t>, int> arcs;
    std::set<int> finals;
    int start = 0;
  };
  std::vector<RuleSpec> specs;
  NV *rules = nullptr;
  NETWORK *source = nullptr;
  NETWORK *result = nullptr;
};

TEST_F(ComposeResultTest, ResultIsTheLexiconComposedWithTheRulesTogether) {
  std::mt19937 random(40);
  size_t pairs_seen = 0;
  for (int round = 0; round < 150; round++) {
    SCOPED_TRACE(round);
    const int64_t live = LiveNetworkCells();
    source = RandomSource(random, round % 3 != 0);
    std::vector<NETWORK *> nets{BoundEpenthesis()};
    const int count = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < count; k++) nets.push_back(RandomRule(random));
    // The evaluator reads the rules as acceptors of their pair strings,
    // made before the rules are vectorized.
    Language by_evaluator;
    {
      std::vector<oracle::NetPtr> encoded;
      const oracle::NetPtr aligned_first = Encode(nets[0], true);
      bool boundaries = true;
      for (const NETWORK *net : nets) {
        encoded.push_back(Encode(net, false));
        bool starts_with_boundary = false;
        for (const ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
          starts_with_boundary |= arc_label(arc) == boundary;
        boundaries &= starts_with_boundary;
      }
      by_evaluator = OracleExpected(aligned_first.get(), encoded, boundaries);
    }
    Install(nets);
    const Language expected = Expected();
    result = full_compose_lexicon_fst(source, rules, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(oracle::ClaimsHold(result));
    const Language got = ResultWithoutSurfaceFlags();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got, by_evaluator);
    pairs_seen += expected.size();
    free_network(result);
    free_network(source);
    free_nv_and_nets(rules);
    result = source = nullptr;
    rules = nullptr;
    // Nothing of the composition outlives it.
    EXPECT_EQ(LiveNetworkCells(), live);
  }
  // The rounds are not all trivial.
  EXPECT_GT(pairs_seen, 300u);
}

// Rules the composition cannot step through their tables are refused, and
// so is a lexicon it cannot walk as arc lists; nothing is changed.
TEST_F(ComposeResultTest, RefusesRulesAndLexiconsItCannotWalk) {
  struct Case {
    const char *what;
    bool share_labels;
    bool vectorize_rules;
    bool vectorize_source;
    const char *error;
  };
  const Case cases[] = {
      {"label lists differ", false, true, false, "full_compose_lexicon_fst: Rules do not share one label set."},
      {"states without tables", true, false, false, "full_compose_lexicon_fst: Rules do not share one label set."},
      {"vectorized lexicon", true, true, true, "full_compose_lexicon_fst: Lexicon is compacted or vectorized."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    errors_seen.clear();
    source = oracle::BuildNetwork(3, {2}, {{0, a, 1}, {1, b, 2}, {0, b, 2}});
    if (c.vectorize_source) vectorize_net(source, 1);
    const int32_t states = source->num_states;
    const int32_t arcs = source->num_arcs;
    // The second rule has arcs over a:a only.
    Install({BoundEpenthesis(), oracle::BuildNetwork(1, {0}, {{0, a, 0}})}, c.share_labels, c.vectorize_rules);
    result = full_compose_lexicon_fst(source, rules, 0);
    EXPECT_EQ(result, nullptr);
    ASSERT_EQ(errors_seen.size(), 1u);
    EXPECT_EQ(errors_seen[0], c.error);
    EXPECT_EQ(source->num_states, states);
    EXPECT_EQ(source->num_arcs, arcs);
    free_network(source);
    free_nv_and_nets(rules);
    source = nullptr;
    rules = nullptr;
  }
}

// Epenthesis without bound at a lexicon state that also has a flag
// diacritic ends: the state's epenthesis copy is made once.
TEST_F(ComposeResultTest, UnboundedEpenthesisBesideFlagDiacriticsEnds) {
  source = oracle::BuildNetwork(2, {1}, {{0, flag, 0}, {0, a, 1}});
  std::vector<oracle::ArcDef> arcs;
  for (uint32_t p : pairs) arcs.push_back({0, p, 0});
  Install({oracle::BuildNetwork(1, {0}, arcs)});
  result = full_compose_lexicon_fst(source, rules, 0);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(oracle::ClaimsHold(result));
  const Language relation = oracle::Enumerate(result, 4);
  for (const StringPair &pair : {StringPair{{a}, {a}}, StringPair{{a}, {a, a, a}}, StringPair{{flag, a}, {a, flag, a}},
                                 StringPair{{flag, a}, {flag, b}}})
    EXPECT_TRUE(relation.count(pair)) << oracle::Describe(pair);
}

// OTHER on the rules' upper side reads the lexicon symbols the rules do
// not know: the identity OTHER writes the symbol read (RESULT keeps the
// lexicon's label). OTHER written as one side of a pair stays OTHER and
// also writes each lexicon symbol the rules do not know (a:? writes c and
// x here). OTHER in the lexicon is widened in place to the rule symbols
// the lexicon does not mention.
TEST_F(ComposeResultTest, OtherOnEitherSide) {
  const uint32_t other_to_b = Pair(OTHER, b), a_to_other = Pair(a, OTHER), x_over_c = Pair(x, c);
  pairs = {a, b, OTHER, other_to_b, a_to_other};
  {
    SCOPED_TRACE("rules with OTHER");
    source = oracle::BuildNetwork(3, {2}, {{0, c, 2}, {0, x_over_c, 2}, {0, a, 1}, {1, c, 2}});
    Install({oracle::BuildNetwork(1, {0}, {{0, a, 0}, {0, OTHER, 0}, {0, b, 0}, {0, other_to_b, 0}, {0, a_to_other, 0}})});
    result = full_compose_lexicon_fst(source, rules, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(oracle::ClaimsHold(result));
    EXPECT_EQ(oracle::Enumerate(result, 3),
              (Language{{{c}, {c}}, {{c}, {b}}, {{x}, {c}}, {{x}, {b}}, {{a, c}, {a, c}}, {{a, c}, {a, b}},
                        {{a, c}, {OTHER, c}}, {{a, c}, {OTHER, b}}, {{a, c}, {c, c}}, {{a, c}, {c, b}},
                        {{a, c}, {x, c}}, {{a, c}, {x, b}}}));
    free_network(source);
    free_nv_and_nets(rules);
    free_network(result);
    source = result = nullptr;
    rules = nullptr;
  }
  {
    SCOPED_TRACE("lexicon with OTHER");
    source = oracle::BuildNetwork(2, {1}, {{0, OTHER, 1}});
    Install({oracle::BuildNetwork(1, {0}, {{0, a, 0}, {0, b, 0}, {0, OTHER, 0}})});
    result = full_compose_lexicon_fst(source, rules, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(oracle::ClaimsHold(result));
    std::set<uint32_t> lexicon_labels;
    for (const ARC *arc = source->start->arcs; arc != nullptr; arc = arc->next) lexicon_labels.insert(arc_label(arc));
    EXPECT_EQ(lexicon_labels, (std::set<uint32_t>{a, b, OTHER}));
    // RESULT's OTHER stands for a and b again once they leave its sigma.
    const Language relation = oracle::EnumerateOver(result, {a, b, c}, 1);
    EXPECT_TRUE(relation.count(StringPair{{a}, {a}}));
    EXPECT_TRUE(relation.count(StringPair{{b}, {b}}));
    EXPECT_TRUE(relation.count(StringPair{{c}, {c}}));
  }
}

// Past 4,096 rule labels or rule transducers a configuration's step
// words and state tuples still have their room: every rule lets each pair
// through but the last, which turns the word's last symbol into its first.
TEST_F(ComposeResultTest, ManyRuleLabelsAndManyRules) {
  struct Case {
    const char *what;
    int symbols;
    int rules;
  };
  const Case cases[] = {{"4,100 symbols", 4100, 2}, {"4,100 rules", 2, 4100}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<uint32_t> symbols;
    for (int i = 0; i < test.symbols; i++) {
      char name[32];
      snprintf(name, sizeof name, "s%d", i);
      symbols.push_back(Sym(name));
    }
    const uint32_t first = symbols.front(), last = symbols.back();
    pairs = symbols;
    pairs.push_back(Pair(last, first));
    std::vector<NETWORK *> nets;
    for (int k = 0; k < test.rules; k++) {
      // Two states, so that the run goes through more than one configuration.
      std::vector<oracle::ArcDef> arcs;
      for (uint32_t p : pairs) {
        if (k + 1 == test.rules && p == last) continue;
        arcs.push_back({0, p, 1});
        arcs.push_back({1, p, 0});
      }
      nets.push_back(oracle::BuildNetwork(2, {0, 1}, arcs));
    }
    source = oracle::BuildNetwork(4, {3}, {{0, first, 1}, {1, last, 2}, {2, last, 3}});
    Install(nets);
    result = full_compose_lexicon_fst(source, rules, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(oracle::ClaimsHold(result));
    EXPECT_EQ(oracle::Enumerate(result, 4), (Language{StringPair{{first, last, last}, {first, first, first}}}));
    free_network(result);
    free_network(source);
    free_nv_and_nets(rules);
    result = source = nullptr;
    rules = nullptr;
  }
}

// Replacement rules compiled from the regular-expression language carry
// OTHER arcs for every symbol they leave alone. Composed with a lexicon,
// they give the relation of the calculus composition of the same two
// networks: the letters they know only through OTHER come out as they went
// in.
class ComposeWithReplaceRulesTest : public ComposeResultTest {
 protected:
  void SetUp() override {
    ComposeResultTest::SetUp();
    fsm_settings.quit_on_fail = 0;
    release_regex_scanner();
    init_regex_scanner(stdin);
    console_input_level = 0;
  }
  void TearDown() override {
    release_regex_scanner();
    ComposeResultTest::TearDown();
  }

  // compose-result of the lexicon under the rule (read as read-rules
  // leaves it), against the calculus composition: their relations over the
  // universe up to max_length symbols a side. Takes both networks.
  ::testing::AssertionResult SameOver(NETWORK *lexicon, NETWORK *rule, const std::vector<uint32_t> &universe,
                                      int max_length) {
    if (lexicon == nullptr || rule == nullptr) {
      free_network(lexicon);
      free_network(rule);
      return ::testing::AssertionFailure() << "does not compile";
    }
    NETWORK *lexicon_copy = copy_fsm(lexicon), *rule_copy = copy_fsm(rule);
    NETWORK *expected = compose_fst(rule_copy, lexicon_copy, 1, 0);
    free_network(lexicon_copy);
    free_network(rule_copy);
    source = lexicon;
    rules = make_nv(1);
    rules->nets[0] = rule;
    {
      vantle::SettingsScope dense;
      dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
      vectorize_rule_nets(rules);
    }
    result = full_compose_lexicon_fst(source, rules, 0);
    ::testing::AssertionResult same = ::testing::AssertionSuccess();
    if (result == nullptr) {
      same = ::testing::AssertionFailure() << "no RESULT";
    } else if (!oracle::ClaimsHold(result)) {
      same = ::testing::AssertionFailure() << "claims of RESULT";
    } else {
      same = oracle::RelationIs(result, oracle::EnumerateOver(expected, universe, max_length), universe, max_length);
    }
    free_network(expected);
    free_network(result);
    free_network(source);
    free_nv_and_nets(rules);
    result = source = nullptr;
    rules = nullptr;
    return same;
  }

  // compose-result of the lexicon under the rule (read as read-rules
  // leaves it), against the calculus composition.
  ::testing::AssertionResult SameAsCalculus(NETWORK *lexicon, const std::string &rule_text, int max_length) {
    NETWORK *rule = compile_regex_string(rule_text.c_str());
    if (lexicon == nullptr || rule == nullptr) return ::testing::AssertionFailure() << "does not compile";
    NETWORK *lexicon_copy = copy_fsm(lexicon), *rule_copy = copy_fsm(rule);
    NETWORK *expected = compose_fst(rule_copy, lexicon_copy, 1, 0);
    free_network(lexicon_copy);
    free_network(rule_copy);
    source = lexicon;
    rules = make_nv(1);
    rules->nets[0] = rule;
    {
      vantle::SettingsScope dense;
      dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
      vectorize_rule_nets(rules);
    }
    result = full_compose_lexicon_fst(source, rules, 0);
    ::testing::AssertionResult same = result == nullptr ? ::testing::AssertionFailure() << "no RESULT"
                                                        : oracle::SameLanguage(result, expected, max_length);
    free_network(expected);
    free_network(result);
    free_network(source);
    free_nv_and_nets(rules);
    result = source = nullptr;
    rules = nullptr;
    return same;
  }
};

TEST_F(ComposeWithReplaceRulesTest, SmallLexiconUnderReplacementRules) {
  const char *lexicon = "[{chat}|{chien}|{acharnement}] %+N:0 [%+Sg:0 | %+Pl:s] | "
                        "[{aimer}:{aim}|{chanter}:{chant}] %+V:0 [%+Inf:{er} | %+Prs3Sg:e | %+Prs3Pl:{ent}]";
  const char *rule_texts[] = {
      "a -> e || _ t",                                        // known: a, e, t
      "c -> k || .#. _",                                      // at the word's start
      "e -> 0 || _ n t .#.",                                  // deletion
      "[..] -> i || h _ e",                                   // insertion
      "? -> %* || _ s .#.",                                   // OTHER over a symbol
      "[a -> e || _ t] .o. [c -> k || .#. _] .o. [s -> z || e _ .#.]",
  };
  for (const char *rule : rule_texts) {
    SCOPED_TRACE(rule);
    EXPECT_TRUE(SameAsCalculus(compile_regex_string(lexicon), rule, 20));
  }
}

// compose-result against the calculus composition of the same lexicon and
// rule, both read over one universe (the symbols of either plus one that
// neither knows), so that OTHER means what each network's sigma leaves
// out. Lexicons of random words (with symbols the rules do not know, tags,
// and now and then OTHER), rules that write or read OTHER on either side:
// replacement rules from the expression language, and random transducers
// whose pairs put OTHER and EPSILON on either side.
TEST_F(ComposeWithReplaceRulesTest, RandomRulesWithOtherAgreeWithTheComposition) {
  std::mt19937 random(69);
  const char *letters[] = {"a", "b", "c", "d", "\xc3\xbf"};
  const char *uppers[] = {"a", "c", "?", "[..]", "[a|c]"};
  const char *lowers[] = {"?", "b", "0", "a", "[?|b]", "?:?"};
  const char *contexts[] = {"", " || _ c", " || a _", " || .#. _", " || _ .#.", " || ? _ ?"};
  const char *arrows[] = {" -> ", " (->) "};
  const std::vector<uint32_t> universe{Sym("a"), Sym("b"), Sym("c"), Sym("d"), Sym(U'\u00ff'), Sym("+N"), Sym("x"), Sym("z")};
  const std::vector<uint32_t> pool{Sym("a"), Sym("b"), Sym("c")};
  int rounds = 0, with_other = 0, disagreements = 0;
  for (int round = 0; round < 400; round++) {
    // The lexicon: a few words, some with a tag or an upper-side x.
    std::string lexicon;
    const int words = 1 + static_cast<int>(random() % 4);
    for (int w = 0; w < words; w++) {
      if (w > 0) lexicon += " | ";
      lexicon += "[";
      const int length = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < length; i++) lexicon += std::string(" ") + letters[random() % 5];
      if (random() % 4 == 0) lexicon += " %+N:0";
      if (random() % 5 == 0) lexicon += " x:b";
      if (random() % 8 == 0) lexicon += " ?";
      lexicon += "]";
    }
    std::string rule_text;
    NETWORK *rule = nullptr;
    if (round % 2 == 0) {
      const char *upper = uppers[random() % 5];
      const char *lower = lowers[random() % 6];
      if (std::string(upper) == "[..]" && std::string(lower) == "0") lower = "?";
      if (std::string(upper) != "?" && std::string(lower).find('?') == std::string::npos) upper = "?";
      rule_text = std::string(upper) + arrows[random() % 2] + lower + contexts[random() % 6];
      rule = compile_regex_string(rule_text.c_str());
    } else {
      oracle::OtherShape how;
      how.shape.states = 3;
      how.shape.arcs = 8;
      how.shape.epsilon_share = 0;
      how.shape.final_share = 0.6;
      how.sigma_size = 2;
      how.other_share = 0.4;
      how.transducer = true;
      rule_text = "random transducer";
      rule = oracle::RandomOtherNetwork(random, pool, how);
      rule_text = oracle::Dump(rule);
    }
    SCOPED_TRACE(lexicon + "  under  " + rule_text);
    ASSERT_NE(rule, nullptr);
    bool writes_other = false;
    for (STATE *state = rule->states; state != nullptr; state = state->next)
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        writes_other |= arc_label(arc) != OTHER && lower_id(arc_label(arc)) == OTHER;
    with_other += writes_other;
    const ::testing::AssertionResult same = SameOver(compile_regex_string(lexicon.c_str()), rule, universe, 5);
    EXPECT_TRUE(same);
    disagreements += !same;
    rounds++;
  }
  printf("compose-result against the composition: %d rounds (%d with rules writing OTHER in a pair), %d disagreements\n",
         rounds, with_other, disagreements);
  EXPECT_GT(with_other, 100);
}

// A word list of the system (when one is installed) split into three
// affix classes, under three replacement rules in a cascade.
TEST_F(ComposeWithReplaceRulesTest, WordListUnderReplacementRules) {
  const char *lists[] = {"/usr/share/dict/american-english", "/usr/share/dict/british-english", "/usr/share/dict/words"};
  std::ifstream in;
  for (const char *list : lists) {
    in.open(list);
    if (in.is_open()) break;
  }
  if (!in.is_open()) GTEST_SKIP() << "no word list in /usr/share/dict";
  std::vector<std::string> words;
  for (std::string word; std::getline(in, word);) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (plain) words.push_back(word);
  }
  ASSERT_GT(words.size(), 1000u);
  // About 1,500 words from all over the list.
  const size_t step = words.size() / 1500 + 1;
  char directory[] = "/tmp/compose_words_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string paths[3];
  for (int k = 0; k < 3; k++) {
    paths[k] = std::string(directory) + "/class" + std::to_string(k) + ".txt";
    std::ofstream out(paths[k]);
    for (size_t i = static_cast<size_t>(k) * step; i < words.size(); i += 3 * step) out << words[i] << "\n";
  }
  const std::string lexicon = "[@txt \"" + paths[0] + "\"] %+N:0 [%+Sg:0 | %+Pl:s] | [@txt \"" + paths[1] +
                              "\"] %+V:0 [%+Inf:0 | %+Prog:{ing} | %+Past:{ed}] | [@txt \"" + paths[2] +
                              "\"] %+A:0 [%+Pos:0 | %+Cmp:{er}]";
  NETWORK *net = compile_regex_string(lexicon.c_str());
  for (const std::string &path : paths) unlink(path.c_str());
  rmdir(directory);
  EXPECT_TRUE(SameAsCalculus(net,
                             "[e -> 0 || _ [i n g | e d | e r] .#.] .o. [y -> i || \\[a|e|o|u] _ [e d | e r | s] .#.] .o. "
                             "[[..] -> e || [s | x | z | c h | s h] _ s .#.]",
                             40));
}

}  // namespace
