// The strings of a domain outside a pattern (complement_within, and
// without_within for the strings that contain none of the pattern's),
// made in one product, held against the difference of the domain and its
// meet with the pattern (minus_fsm of the minimized meet) that they stand for:
// the same language, the same minimal network, the same sigma, the domain
// left as it was. Patterns are nondeterministic, as the replacement
// compilers give them (their subset construction is made only where the
// domain leads it), with and without OTHER on either side, and domains of
// every form the walk takes or leaves to the composed operations.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/replace.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "compilers/regex_input.h"
#include "core/copy.h"
#include "core/net_vector.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

using oracle::AlphabetMembers;

class ComplementWithinTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    fsm_settings.minimal = 1;
  }
};

NETWORK *Regex(const std::string &text) {
  NETWORK *net = compile_regex_string(text.c_str());
  EXPECT_NE(net, nullptr) << text;
  return net;
}

// The union of the regexes' networks, not minimized: several arcs of one
// label leave its start state.
NETWORK *Loose(const std::vector<std::string> &texts) {
  NV *nets = make_nv(static_cast<int32_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); i++) nets->nets[i] = Regex(texts[i]);
  NETWORK *net = union_fsm(nets, 0, 0);
  free_nv_only(nets);
  return net;
}

// ?* P ?* for the loose union of the texts, not minimized either.
NETWORK *Search(const std::vector<std::string> &texts) {
  return vantle::replace::cat({vantle::replace::any_string(), Loose(texts), vantle::replace::any_string()}, 0);
}

// domain - (domain & pattern), the meet minimized (both kept).
NETWORK *Composed(NETWORK *domain, NETWORK *pattern) {
  NETWORK *found = vantle::replace::meet({copy_fsm(domain), copy_fsm(pattern)});
  return minus_fsm(copy_fsm(domain), found, 0, 0, 1);
}

// The fingerprint of a network that equal operations give alike.
struct Shape {
  int states, arcs;
  std::set<uint32_t> sigma;
  bool operator==(const Shape &other) const = default;
};

Shape ShapeOf(const NETWORK *net) { return {net->num_states, net->num_arcs, AlphabetMembers(net->sigma)}; }

// complement_within(domain, pattern) against the composed difference;
// domain and pattern both freed.
// Labels of random networks: COUNT symbols and OTHER, or the symbols alone.
struct RandomLabels {
  explicit RandomLabels(int count) : all(oracle::MakeLabels(count, 0, true)), plain(all.begin() + 1, all.end()) {}
  std::vector<uint32_t> all;
  std::vector<uint32_t> plain;
};

// GOT as EXPECTED: the same counts and sigma, the same language, and
// claims that hold.
void ExpectSameNetwork(NETWORK *got, NETWORK *expected) {
  const Shape shape = ShapeOf(got), wanted = ShapeOf(expected);
  EXPECT_EQ(shape.states, wanted.states);
  EXPECT_EQ(shape.arcs, wanted.arcs);
  EXPECT_EQ(shape.sigma, wanted.sigma);
  EXPECT_TRUE(equiv_fsm_p(got, expected));
  EXPECT_TRUE(oracle::ClaimsHold(got));
}

void ExpectSameDifference(NETWORK *domain, NETWORK *pattern, const std::string &what) {
  SCOPED_TRACE(what);
  NETWORK *expected = Composed(domain, pattern);
  const Shape before = ShapeOf(domain);
  NETWORK *kept = copy_fsm(domain);
  NETWORK *got = vantle::replace::complement_within(domain, pattern);
  ExpectSameNetwork(got, expected);
  EXPECT_TRUE(ShapeOf(domain) == before) << "the domain changed";
  EXPECT_TRUE(equiv_fsm_p(domain, kept));
  for (NETWORK *net : {domain, kept, got, expected}) free_network(net);
}

struct Case {
  const char *domain;
  std::vector<std::string> pattern;  // a loose union
  bool search;                       // the pattern within ?* _ ?* (without_within)
  const char *what;
};

TEST_F(ComplementWithinTest, TableOfDomainsAndPatterns) {
  const std::vector<Case> cases = {
      {"[a|b|c]*", {"a b"}, true, "a plain substring"},
      {"[a b | b a]* c", {"a b a", "b"}, true, "overlapping matches"},
      {"[a|b]* a [a|b]*", {"a a", "a b a"}, true, "matches begun inside one another"},
      {"[a|b|c]*", {"a ?* b"}, false, "strings of the pattern itself, no ?* after it"},
      {"[a|b|c]*", {"[a|b]* a [a|b]*"}, false, "ends in a loop of the domain's symbols only"},
      {"?* a", {"d"}, true, "the domain's OTHER widened to the pattern's symbol"},
      {"[a|e]*", {"? a"}, true, "the pattern's OTHER reads the domain's symbol"},
      {"?* a ?*", {"? ?"}, true, "OTHER on both sides"},
      {"[a|b]*", {"a*"}, false, "a pattern that holds the empty string"},
      {"[a|b]*", {"?*"}, false, "a pattern that holds every string"},
      {"[a|b]*", {"[a|b]*"}, false, "a pattern that holds every string of the domain"},
      {"[a|b]*", {"~[?*]"}, false, "a pattern that holds nothing"},
      {"~[?*]", {"a"}, true, "a domain that holds nothing"},
      {"[a|b]*", {"c"}, true, "a pattern the domain never reads"},
      {"[a b | c b | d b]* [a|c|d]", {"b b", "b a b", "d"}, true, "one step of a set taken from many domain states"},
      {"%<1 a %>1 [%<2 b %>2]*", {"%<2 b"}, true, "multicharacter symbols"},
      {"a:b c", {"a:b"}, true, "a transducer, left to the composed operations"},
  };
  for (const Case &c : cases) {
    NETWORK *pattern = c.search ? Search(c.pattern) : Loose(c.pattern);
    ExpectSameDifference(Regex(c.domain), pattern, c.what);
  }
}

TEST_F(ComplementWithinTest, DomainsThatAreNotDeterministic) {
  // A loose union (two a arcs at the start), and the same with EPSILON
  // arcs of a concatenation left unminimized.
  ExpectSameDifference(Loose({"a b*", "a c", "b"}), Search({"b c", "c"}), "a loose union");
  NETWORK *pieces = vantle::replace::cat({Loose({"a", "a b"}), Loose({"b", "c a"})}, 0);
  ExpectSameDifference(pieces, Search({"a b"}), "a loose concatenation");
}

TEST_F(ComplementWithinTest, WithoutWithinIsTheSearchPattern) {
  NETWORK *domain = Regex("[a|b|c]* c");
  NETWORK *expected = Composed(domain, Search({"a b", "b b"}));
  NETWORK *got = vantle::replace::without_within(domain, Loose({"a b", "b b"}));
  EXPECT_TRUE(equiv_fsm_p(got, expected));
  EXPECT_EQ(ShapeOf(got), ShapeOf(expected));
  for (NETWORK *net : {domain, got, expected}) free_network(net);
}

// within_each takes every pattern out at once where their product stays
// small, else one at a time: either way the network that taking them out
// in turn gives.
TEST_F(ComplementWithinTest, WithinEachIsEachPatternInTurn) {
  struct Each {
    const char *domain;
    std::vector<std::string> patterns;
    bool search;
    const char *what;
  };
  const std::vector<Each> cases = {
      {"[a|b|c]*", {"a b", "b c", "c a"}, true, "substrings, taken out at once"},
      {"[a|b|c]* c", {"a b a", "b ? b"}, false, "strings of the patterns, OTHER in one"},
      {"?* a", {"d", "a e"}, true, "patterns whose symbols widen the domain's OTHER"},
      {"[a|b]*", {"a ? ? ? ? ? ? ? ? ? ? ?", "b b"}, true, "a product past the limit: one at a time"},
      {"[a|b]*", {"a"}, true, "a single pattern"},
  };
  for (const Each &c : cases) {
    SCOPED_TRACE(c.what);
    NETWORK *expected = Regex(c.domain);
    for (const std::string &text : c.patterns) {
      NETWORK *pattern = Regex(text);
      NETWORK *kept = c.search ? vantle::replace::without_within(expected, pattern)
                               : vantle::replace::complement_within(expected, pattern);
      free_network(expected);
      expected = kept;
    }
    vantle::PodArray<NETWORK *> patterns("test");
    for (const std::string &text : c.patterns) patterns.push(Regex(text));
    NETWORK *got = vantle::replace::within_each(Regex(c.domain), patterns, c.search);
    EXPECT_TRUE(patterns.empty());
    const Shape shape = ShapeOf(got), wanted = ShapeOf(expected);
    EXPECT_EQ(shape.states, wanted.states);
    EXPECT_EQ(shape.arcs, wanted.arcs);
    EXPECT_TRUE(equiv_fsm_p(got, expected));
    EXPECT_TRUE(oracle::ClaimsHold(got));
    free_network(got);
    free_network(expected);
  }
}

TEST_F(ComplementWithinTest, RandomDomainsAndPatterns) {
  // Random networks over a few symbols and OTHER, the domain as it comes
  // (often nondeterministic, with EPSILON arcs) and minimized.
  std::mt19937 random(20261217);
  const RandomLabels labels(3);
  const oracle::RandomShape shape{.states = 6, .arcs = 14};
  for (int i = 0; i < 1000; i++) {
    NETWORK *domain = oracle::RandomNetwork(random, i % 3 == 0 ? labels.plain : labels.all, shape);
    if (i % 2 == 0) domain = min_fsm(domain, 0);
    NETWORK *pattern = oracle::RandomNetwork(random, i % 3 == 1 ? labels.plain : labels.all, shape);
    if (i % 4 == 3)
      pattern = vantle::replace::cat({vantle::replace::any_string(), pattern, vantle::replace::any_string()}, 0);
    ExpectSameDifference(domain, pattern, "random case " + std::to_string(i));
  }
}

// meet_at_once against the pairwise meet: the same minimal network and
// sigma, whether the acceptors are met in one walk or left to the meet. A
// sigma without OTHER may list other symbols that no arc reads, which mean
// nothing there (the pairwise meet keeps those its steps narrowed to).
void ExpectSameMeet(const std::vector<NETWORK *> &nets, const std::string &what) {
  SCOPED_TRACE(what);
  NETWORK *expected = copy_fsm(nets[0]);
  for (size_t i = 1; i < nets.size(); i++) expected = vantle::replace::meet({expected, copy_fsm(nets[i])});
  vantle::PodArray<NETWORK *> parts("test");
  for (NETWORK *net : nets) parts.push(net);
  NETWORK *got = vantle::replace::meet_at_once(parts);
  EXPECT_TRUE(parts.empty());
  const Shape shape = ShapeOf(got), wanted = ShapeOf(expected);
  EXPECT_EQ(shape.states, wanted.states);
  EXPECT_EQ(shape.arcs, wanted.arcs);
  if (shape.sigma.count(OTHER) != 0 || wanted.sigma.count(OTHER) != 0) {
    EXPECT_EQ(shape.sigma, wanted.sigma);
  }
  EXPECT_TRUE(equiv_fsm_p(got, expected));
  EXPECT_TRUE(oracle::ClaimsHold(got));
  free_network(got);
  free_network(expected);
}

TEST_F(ComplementWithinTest, MeetAtOnceIsThePairwiseMeet) {
  struct Meet {
    std::vector<std::string> nets;
    const char *what;
  };
  const std::vector<Meet> cases = {
      {{"[a|b|c]*", "?* a ?*", "[a|b]* c [a|b]*"}, "OTHER in one, a symbol only two know"},
      {{"a*", "[a|b]* a", "b* a*"}, "a label on later acceptors' arcs only"},
      {{"?* a", "? b ?*", "?*"}, "OTHER in each, widened by the others"},
      {{"[a|b]*", "c", "[a|c]*"}, "nothing in common"},
      {{"%<1 a %>1 [%<2 b %>2]*", "?* %>1 ?*"}, "multicharacter symbols"},
      {{"a:b c", "?*"}, "a transducer, left to the meet"},
  };
  for (const Meet &c : cases) {
    std::vector<NETWORK *> nets;
    for (const std::string &text : c.nets) nets.push_back(Regex(text));
    ExpectSameMeet(nets, c.what);
  }
  ExpectSameMeet({Loose({"a b*", "a c"}), Regex("[a|b]*")}, "a nondeterministic acceptor, left to the meet");
}

TEST_F(ComplementWithinTest, MeetAtOnceOfRandomAcceptors) {
  std::mt19937 random(20261218);
  const RandomLabels labels(3);
  const oracle::RandomShape shape{.states = 5, .arcs = 12};
  for (int i = 0; i < 300; i++) {
    std::vector<NETWORK *> nets;
    for (int k = 0; k < 2 + i % 3; k++)
      nets.push_back(min_fsm(oracle::RandomNetwork(random, (i + k) % 3 == 0 ? labels.plain : labels.all, shape), 0));
    ExpectSameMeet(nets, "random acceptors " + std::to_string(i));
  }
}

}  // namespace

namespace {

// without_pairs against the complement of the search for the refused
// pairs it stands for: the same minimal network and sigma, on a table of
// refusals (one symbol in several, a symbol refused after itself, every
// symbol refused after one) and on random ones.
class WithoutPairsTest : public ComplementWithinTest {
 protected:
  void ExpectSameOrder(const std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> &refused,
                       const std::string &what) {
    SCOPED_TRACE(what);
    vantle::PodArray<vantle::replace::Refusal> pairs("test");
    NETWORK *disorder = null_fsm();
    for (const auto &[first, then] : refused) {
      const int32_t f = static_cast<int32_t>(first.size()), t = static_cast<int32_t>(then.size());
      pairs.push({first.data(), f, then.data(), t});
      NETWORK *pair = vantle::replace::cat({vantle::replace::syms(first.data(), f), vantle::replace::syms(then.data(), t)});
      disorder = vantle::replace::alt({disorder, pair});
    }
    NETWORK *expected = vantle::replace::without(min_fsm(disorder, 0));
    replace_test::MessageLog log;
    NETWORK *got = vantle::replace::without_pairs(pairs);
    EXPECT_TRUE(log.all().empty()) << log.Joined();
    ExpectSameNetwork(got, expected);
    free_network(got);
    free_network(expected);
  }
  uint32_t Symbol(int i) { return replace_test::Sym("s" + std::to_string(i)); }
};

TEST_F(WithoutPairsTest, IsTheComplementOfTheRefusedPairs) {
  const uint32_t a = Symbol(0), b = Symbol(1), c = Symbol(2), d = Symbol(3);
  ExpectSameOrder({{{a}, {b}}}, "one pair");
  ExpectSameOrder({{{a}, {a}}}, "a symbol after itself");
  ExpectSameOrder({{{a, b}, {c}}, {{b}, {a}}, {{c}, {a, b}}}, "a symbol in several refusals");
  ExpectSameOrder({{{c, d}, {a, b}}, {{b}, {a}}, {{d}, {c}}}, "the plain bracket order of two of each kind");
  ExpectSameOrder({{{a}, {a, b, c, d}}, {{b}, {d}}}, "every symbol refused after one");
  ExpectSameOrder({{{a}, {b}}, {{c}, {b}}}, "two symbols that refuse alike");
  std::mt19937 random(20261218);
  for (int i = 0; i < 200; i++) {
    std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> refused(1 + i % 4);
    for (auto &[first, then] : refused)
      for (auto *list : {&first, &then}) {
        for (int s = 0; s < 6; s++)
          if (random() % 3 == 0) list->push_back(Symbol(s));
        if (list->empty()) list->push_back(Symbol(static_cast<int>(random() % 6)));
      }
    ExpectSameOrder(refused, "random refusals " + std::to_string(i));
  }
}

}  // namespace

namespace {

// insert_anywhere against the composition with the insertion it stands
// for: the same minimal transducer, sigma, arity and claims, for acceptors
// with and without OTHER, symbols inserted that the acceptor knows or not,
// and forms it leaves to the composition.
void ExpectSameInsertion(NETWORK *net, const std::vector<uint32_t> &inserted, const std::string &what) {
  SCOPED_TRACE(what);
  vantle::PodArray<uint32_t> ids("test");
  for (uint32_t id : inserted) ids.push(id);
  NETWORK *ins = invert_fsm(replace_everywhere(vantle::replace::syms(ids.data(), static_cast<int32_t>(ids.size())),
                                               vantle::replace::empty_string()),
                            0);
  NETWORK *expected = vantle::replace::compose({ins, copy_fsm(net)}, 1, 1, 1);
  NETWORK *got = vantle::replace::insert_anywhere(net, ids);
  ExpectSameNetwork(got, expected);
  EXPECT_EQ(got->arity, expected->arity);
  // Loop-freeness is kept where the composition does not look for it.
  const NET_FLAGS kept = ~(NET_LOOP_FREE | NET_VISIT_MARKS_DIRTY);
  EXPECT_EQ(got->flags & kept, expected->flags & kept);
  free_network(got);
  free_network(expected);
}

TEST_F(ComplementWithinTest, InsertAnywhereIsTheCompositionWithTheInsertion) {
  const uint32_t x = replace_test::Sym("x"), y = replace_test::Sym("y");
  struct Insertion {
    const char *net;
    std::vector<uint32_t> inserted;
    const char *what;
  };
  const std::vector<Insertion> cases = {
      {"a x b [y a]*", {x, y}, "symbols the acceptor reads"},
      {"a x b", {x, y}, "a symbol it does not know, without OTHER"},
      {"?* x ?", {x, y}, "a symbol it does not know, with OTHER: composed"},
      {"[? | x | y]* y", {x, y}, "OTHER and every symbol inserted"},
      {"a:b x", {x}, "a transducer: composed"},
      {"x* | y x", {x}, "only inserted symbols"},
  };
  for (const Insertion &c : cases) ExpectSameInsertion(Regex(c.net), c.inserted, c.what);
  std::mt19937 random(20261218);
  const RandomLabels labels(4);
  const oracle::RandomShape shape{.states = 5, .arcs = 12};
  for (int i = 0; i < 200; i++) {
    NETWORK *net = min_fsm(oracle::RandomNetwork(random, i % 2 == 0 ? labels.plain : labels.all, shape), 0);
    std::vector<uint32_t> inserted;
    for (uint32_t id : labels.plain)
      if (random() % 2 == 0) inserted.push_back(id);
    if (inserted.empty()) inserted.push_back(labels.plain[0]);
    ExpectSameInsertion(net, inserted, "random acceptor " + std::to_string(i));
  }
}

}  // namespace
