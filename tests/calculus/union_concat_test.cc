// Union, concatenation and the appending of a label: laws on random
// networks against the evaluator (OTHER read over a universe), the shapes
// the splicing must give, and the refusals that must leave the caller's
// networks alone.
#include "calculus/union_concat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/heap.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"
#include "tests/calculus/live_cells.h"

namespace {

using oracle::Language;
using oracle::NetPtr;

class UnionConcatTest : public label_test::LabelTest {};

NV *Vector(const std::vector<NETWORK *> &nets) {
  NV *nv = make_nv(static_cast<int32_t>(nets.size()));
  for (size_t i = 0; i < nets.size(); i++) nv->nets[i] = nets[i];
  return nv;
}

std::vector<NETWORK *> Distinct(const std::vector<NETWORK *> &nets) {
  std::vector<NETWORK *> out;
  for (NETWORK *net : nets)
    if (net != nullptr && std::find(out.begin(), out.end(), net) == out.end()) out.push_back(net);
  return out;
}

// What copy 1 must leave as it was.
using Snapshot = std::tuple<int32_t, int32_t, NET_FLAGS, Language>;
// (The start_final mark is a cache of the arc iterator, which copying sets.)
Snapshot Take(const NETWORK *net) {
  return {net->num_states, net->num_arcs, net->flags & ~NET_START_FINAL, oracle::Enumerate(net, 3)};
}

// Operands for an n-ary law: random networks with OTHER and sigmas of
// their own, sometimes one that accepts nothing, sometimes a network twice.
std::vector<NETWORK *> RandomOperands(std::mt19937 &random, const std::vector<uint32_t> &pool, bool transducer) {
  oracle::OtherShape how;
  how.shape.states = 1 + static_cast<int>(random() % 4);
  how.shape.arcs = static_cast<int>(random() % 7);
  how.sigma_size = 1 + static_cast<int>(random() % 3);
  how.transducer = transducer;
  const int count = 1 + static_cast<int>(random() % 4);
  std::vector<NETWORK *> nets;
  for (int i = 0; i < count; i++) {
    const int roll = static_cast<int>(random() % 10);
    if (roll == 0) {
      nets.push_back(null_fsm());
    } else if (roll == 1 && !nets.empty()) {
      nets.push_back(nets[random() % nets.size()]);
    } else {
      how.shape.states = 1 + static_cast<int>(random() % 4);
      how.shape.arcs = static_cast<int>(random() % 7);
      NETWORK *net = oracle::RandomOtherNetwork(random, pool, how);
      // Minimal operands: their claims meet in the splicing.
      if (random() % 3 == 0) net = min_fsm(net, 0);
      nets.push_back(net);
    }
  }
  return nets;
}

enum class Operation { kUnion, kConcat };

// The n-ary law of union or concatenation over random operands, copy 0
// and 1, minimize 0 and 1: the relation over the universe, the claims, and
// under copy 1 operands left as they were.
void CheckLaw(Operation operation, bool transducer) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(transducer ? 3 : 4);
  std::mt19937 random(transducer ? 17 : 7);
  const int length = 3;
  for (int trial = 0; trial < 300; trial++) {
    std::vector<NETWORK *> nets = RandomOperands(random, pool, transducer);
    const std::vector<NETWORK *> distinct = Distinct(nets);
    std::vector<const NETWORK *> seen(distinct.begin(), distinct.end());
    const std::vector<uint32_t> universe = oracle::Universe(seen, transducer ? 2 : 3);
    Language expected = operation == Operation::kUnion ? Language{} : oracle::EmptyString();
    for (NETWORK *net : nets) {
      const Language own = oracle::EnumerateOver(net, universe, length);
      expected = operation == Operation::kUnion ? oracle::Union(expected, own) : oracle::Concat(expected, own, length);
    }
    const int copy = static_cast<int>(random() % 2), minimize = static_cast<int>(random() % 2);
    std::vector<Snapshot> before;
    std::string dumps;
    for (NETWORK *net : distinct) before.push_back(Take(net));
    for (NETWORK *net : distinct) EXPECT_TRUE(oracle::ClaimsHold(net)) << oracle::Dump(net);
    for (NETWORK *net : nets) dumps += "\n  " + oracle::Dump(net);
    NV *nv = Vector(nets);
    NETWORK *result = operation == Operation::kUnion ? union_fsm(nv, copy, minimize) : concat_fsm(nv, copy, minimize);
    free_nv_only(nv);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " copy " << copy << " minimize " << minimize << " nets "
                                    << dumps);
    EXPECT_TRUE(oracle::RelationIs(result, expected, universe, length));
    EXPECT_TRUE(oracle::ClaimsHold(result));
    EXPECT_EQ(result->props, nullptr);
    if (copy == 1) {
      for (size_t i = 0; i < distinct.size(); i++) {
        EXPECT_EQ(Take(distinct[i]), before[i]) << "operand " << i << " changed";
        free_network(distinct[i]);
      }
    }
    free_network(result);
  }
}

TEST_F(UnionConcatTest, UnionOfRandomAutomataIsTheUnionOfTheirLanguages) { CheckLaw(Operation::kUnion, false); }
TEST_F(UnionConcatTest, UnionOfRandomTransducersIsTheUnionOfTheirRelations) { CheckLaw(Operation::kUnion, true); }
TEST_F(UnionConcatTest, ConcatenationOfRandomAutomataConcatenatesTheirLanguages) {
  CheckLaw(Operation::kConcat, false);
}
TEST_F(UnionConcatTest, ConcatenationOfRandomTransducersConcatenatesTheirRelations) {
  CheckLaw(Operation::kConcat, true);
}

TEST_F(UnionConcatTest, UnionFsmAuxUnitesTwoAndCopiesTheSecondUnderCopyOne) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(5);
  oracle::OtherShape how;
  for (int trial = 0; trial < 100; trial++) {
    NETWORK *a = oracle::RandomOtherNetwork(random, pool, how);
    NETWORK *b = oracle::RandomOtherNetwork(random, pool, how);
    const std::vector<uint32_t> universe = oracle::Universe({a, b});
    const Language expected = oracle::Union(oracle::EnumerateOver(a, universe, 4), oracle::EnumerateOver(b, universe, 4));
    const Snapshot b_before = Take(b);
    NetPtr result(union_fsm_aux(a, b, 1));
    EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, 4)) << trial;
    EXPECT_TRUE(oracle::ClaimsHold(result.get())) << trial;
    if (result.get() != b) {
      EXPECT_EQ(Take(b), b_before);
      free_network(b);
    }
  }
}

// The splicing of string networks: start states that nothing enters go,
// two minimal networks over disjoint labels share their final sink.
TEST_F(UnionConcatTest, SplicingShapes) {
  const uint32_t a = Sym("a"), b = Sym("b");
  struct Case {
    const char *name;
    std::vector<const char *> texts;
    bool concat;
    bool minimize_operands;
    int states;
  };
  const Case cases[] = {
      // 1 new start + a's 2 + b's 1: the two sinks are one.
      {"disjoint minimal union", {"ab", "cd"}, false, true, 4},
      // Overlapping labels: no sharing.
      {"overlapping minimal union", {"ab", "ba"}, false, true, 5},
      // Not minimized: no sharing either.
      {"plain union", {"ab", "cd"}, false, false, 5},
      {"[a b]: the second start goes", {"a", "b"}, true, false, 3},
  };
  for (const Case &c : cases) {
    std::vector<NETWORK *> nets;
    for (const char *text : c.texts) {
      NETWORK *net = utf8_string_to_fsm(text, 0, 0);
      if (c.minimize_operands) {
        net = min_fsm(net, 0);
      } else {
        NETWORK *plain = oracle::Rebuild(net);  // claims only what the builders keep
        free_network(net);
        net = plain;
      }
      nets.push_back(net);
    }
    NV *nv = Vector(nets);
    NetPtr result(c.concat ? concat_fsm(nv, 0, 0) : union_fsm(nv, 0, 0));
    free_nv_only(nv);
    EXPECT_EQ(result->num_states, c.states) << c.name;
    EXPECT_TRUE(oracle::ClaimsHold(result.get())) << c.name;
  }
  // [b a*]: the loop leads back into the second start, which stays.
  NETWORK *a_star = null_fsm();
  a_star->start->flags |= STATE_FINAL;
  add_arc_to_state(a_star, a_star->start, a, a_star->start);
  NV *nv = Vector({label_fsm(b), a_star});
  NetPtr kept(concat_fsm(nv, 0, 0));
  free_nv_only(nv);
  EXPECT_EQ(kept->num_states, 3);
  const std::vector<uint32_t> universe = oracle::Universe({kept.get()}, 1);
  EXPECT_TRUE(oracle::RelationIs(kept.get(), oracle::Concat(Language{{{b}, {b}}}, oracle::Star(Language{{{a}, {a}}}, 4), 4),
                                 universe, 4));
}

// Two minimal deterministic operands, the second's start state gone, and
// still the result is not minimal: in [c+ [a c+]*] the final state of c+
// and that of a c+ are one, and so are the states before their c.
TEST_F(UnionConcatTest, ConcatenationOfMinimalNetworksClaimsNoMinimality) {
  const uint32_t a = Sym("a"), c = Sym("c");
  NETWORK *c_plus = min_fsm(oracle::BuildNetwork(2, {1}, {{0, c, 1}, {1, c, 1}}), 0);
  NETWORK *a_c_plus_star = min_fsm(oracle::BuildNetwork(3, {0, 2}, {{0, a, 1}, {1, c, 2}, {2, c, 2}, {2, a, 1}}), 0);
  ASSERT_NE(c_plus->flags & NET_MINIMIZED, 0u);
  ASSERT_NE(a_c_plus_star->flags & NET_MINIMIZED, 0u);
  NV *nv = Vector({c_plus, a_c_plus_star});
  NetPtr result(concat_fsm(nv, 0, 0));
  free_nv_only(nv);
  EXPECT_NE(result->flags & NET_DETERMINISTIC, 0u);
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  EXPECT_EQ(result->num_states, 4);
  EXPECT_EQ(oracle::ReferenceMinimalSize(result.get()).first, 2);
}

TEST_F(UnionConcatTest, ResultsHaveNoNameTypeOrDefinedSymbol) {
  for (bool concat : {false, true}) {
    NETWORK *first = utf8_string_to_fsm("ab", 0, 0);
    NETWORK *second = utf8_string_to_fsm("c", 0, 0);
    add_networkname_prop("first", first);
    add_string_prop(first, TYPE, utf8_thin_to_fat("lexicon"));
    first->defined_symbol = Sym("x");
    NV *nv = Vector({first, second});
    NetPtr result(concat ? concat_fsm(nv, 0, 0) : union_fsm(nv, 0, 0));
    free_nv_only(nv);
    EXPECT_EQ(get_prop_value(result.get(), NETWORKNAME), nullptr);
    EXPECT_EQ(get_prop_value(result.get(), TYPE), nullptr);
    EXPECT_EQ(result->defined_symbol, NO_LABEL);
  }
}

// [a | ?] accepts a and every other symbol; the same net twice is itself.
TEST_F(UnionConcatTest, UnionWidensOtherAndDropsRepeats) {
  const uint32_t a = Sym("a");
  NETWORK *any = utf8_string_to_fsm("?", 0, 0);
  NV *nv = Vector({label_fsm(a), any});
  NetPtr result(union_fsm(nv, 0, 0));
  free_nv_only(nv);
  const std::vector<uint32_t> universe = oracle::Universe({result.get()}, 2);
  Language expected;
  for (uint32_t u : universe) expected.insert({{u}, {u}});
  EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, 3));

  NETWORK *twice = utf8_string_to_fsm("ab", 0, 0);
  nv = Vector({twice, twice});
  NetPtr same(union_fsm(nv, 0, 0));
  free_nv_only(nv);
  EXPECT_TRUE(oracle::SameLanguage(same.get(), NetPtr(utf8_string_to_fsm("ab", 0, 0)).get(), 4));
}

// What a union leaves that the chain of two-operand unions must match: the
// states and arcs in their order, the sigma, the labels as listed, the
// claims and the start state's own.
std::string Layout(const NETWORK *net) {
  std::string text = oracle::Dump(net) + " labels{";
  for (int32_t i = 0; net->labels != nullptr && i < net->labels->len; i++)
    text += " " + std::to_string(net->labels->items[i]);
  text += net->labels != nullptr && net->labels->type == ALPH_LABEL_FORM ? " } listed" : " } binary";
  return text + " flags " + std::to_string(net->flags) + " start " + std::to_string(net->start->flags);
}

// What a saved file holds of a network: its states numbered depth first
// from the start state along the arcs in their order, each with its
// finality and arcs, then the sigma, the labels, the claims and the arity.
// Two networks alike here are written alike, whatever their state lists.
std::string Saved(const NETWORK *net) {
  std::unordered_map<const STATE *, int> number;
  std::vector<const STATE *> order, stack{net->start};
  while (!stack.empty()) {
    const STATE *state = stack.back();
    stack.pop_back();
    if (!number.emplace(state, static_cast<int>(order.size())).second) continue;
    order.push_back(state);
    std::vector<const STATE *> next;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) next.push_back(arc->destination);
    stack.insert(stack.end(), next.rbegin(), next.rend());
  }
  std::string text;
  for (const STATE *state : order) {
    text += final_state_p(state) ? " |*" : " |";
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      text += " " + std::to_string(arc_label(arc)) + ">" + std::to_string(number.at(arc->destination));
  }
  text += " sigma{";
  for (uint32_t id : oracle::AlphabetMembers(net->sigma)) text += " " + std::to_string(id);
  text += " } labels{";
  for (uint32_t id : oracle::AlphabetMembers(net->labels)) text += " " + std::to_string(id);
  return text + " } flags " + std::to_string(net->flags) + " arity " + std::to_string(net->arity);
}

// A union of thousands of operands, in one call or added one at a time to
// a UnionChain, is the network that the chain of two-operand unions
// builds. Among many symbols new to the map
// stand a repeated one (the start state stops being deterministic), OTHER
// (widened by every later operand), networks that accept nothing, one whose
// start state is entered again, and strings sharing a first symbol.
TEST_F(UnionConcatTest, ManyOperandsUniteAsTheChainOfTwoOperandUnions) {
  constexpr int kSymbols = 1500;
  std::vector<uint32_t> ids;
  for (int i = 0; i < kSymbols; i++) ids.push_back(Sym(("u" + std::to_string(i)).c_str()));
  const uint32_t x = Sym("x");
  struct Insert {
    int at;
    const char *what;  // "repeat", "other", "nothing", "loop" or a string
  };
  struct Case {
    const char *name;
    std::vector<Insert> inserts;
  };
  const Case cases[] = {
      {"distinct symbols", {}},
      {"a symbol again", {{1000, "repeat"}}},
      {"OTHER midway", {{900, "other"}}},
      {"nothing accepted first and midway", {{0, "nothing"}, {700, "nothing"}}},
      {"an entered start and strings", {{10, "loop"}, {1100, "xa"}, {1101, "xb"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto operands = [&] {
      std::vector<NETWORK *> nets;
      size_t next = 0;
      for (int i = 0; i <= kSymbols; i++) {
        for (; next < c.inserts.size() && c.inserts[next].at == i; next++) {
          const std::string what = c.inserts[next].what;
          if (what == "repeat") {
            nets.push_back(label_fsm(ids[5]));
          } else if (what == "other") {
            nets.push_back(utf8_string_to_fsm("?", 0, 0));
          } else if (what == "nothing") {
            nets.push_back(null_fsm());
          } else if (what == "loop") {
            NETWORK *x_star = null_fsm();
            x_star->start->flags |= STATE_FINAL;
            add_arc_to_state(x_star, x_star->start, x, x_star->start);
            nets.push_back(x_star);
          } else {
            nets.push_back(utf8_string_to_fsm(what.c_str(), 0, 0));
          }
        }
        if (i < kSymbols) nets.push_back(label_fsm(ids[static_cast<size_t>(i)]));
      }
      return nets;
    };
    std::vector<NETWORK *> nets = operands();
    NV *nv = Vector(nets);
    NetPtr at_once(union_fsm(nv, 0, 0));
    free_nv_only(nv);
    nets = operands();
    NETWORK *chain = nets[0];
    for (size_t i = 1; i < nets.size(); i++) {
      nv = Vector({chain, nets[i]});
      chain = union_fsm(nv, 0, 0);
      free_nv_only(nv);
    }
    NetPtr by_pairs(chain);
    EXPECT_EQ(Layout(at_once.get()), Layout(by_pairs.get()));
    vantle::UnionChain one_at_a_time;
    for (NETWORK *net : operands()) one_at_a_time.add(net);
    NetPtr by_chain(one_at_a_time.finish());
    EXPECT_EQ(Layout(by_chain.get()), Layout(by_pairs.get()));
    EXPECT_TRUE(oracle::ClaimsHold(at_once.get()));
    const std::set<uint32_t> sigma = oracle::AlphabetMembers(at_once->sigma);
    EXPECT_TRUE(std::includes(sigma.begin(), sigma.end(), ids.begin(), ids.end()));
    const bool distinct = c.inserts.empty() || std::string(c.inserts[0].what) == "nothing";
    EXPECT_EQ((at_once->start->flags & STATE_DETERMINISTIC) != 0, distinct);
    EXPECT_EQ((at_once->flags & NET_DETERMINISTIC) != 0, distinct);
  }
}

// A union whose result holds OTHER widens only the arcs that hold it as
// each operand comes, and must leave what the chain of two-operand unions
// (which widens the whole result at each step) leaves, arc for arc: random
// mixes of new and known symbols, ? alone, first, spread or repeated,
// pairs with OTHER on a side, strings with ? inside, a ?* whose start state
// is entered again, operands that accept nothing and random transducers
// with OTHER; under PAIR_SIGMA too (where widening walks the whole result).
// A chain minimized afterwards takes a ? that the union holds already by
// the order of its arcs: fewer arcs, and after minimization the network
// the two-operand chain gives, as a file holds it.
TEST_F(UnionConcatTest, UnionsHoldingOtherWidenAsTheChainOfTwoOperandUnions) {
  struct Case {
    const char *name;
    unsigned seed;
    int operands;
    const char *first;  // the first operands' kinds, one letter each (below)
    const char *kinds;  // the kinds the others are drawn from
    int pair_sigma;
    // 0: the chain as it is; minimized afterwards, 1: ? taken by the order
    // of arcs, 2: every ? united (under PAIR_SIGMA, or EPSILON at a start).
    int minimized;
  };
  // s new symbol, k known symbol, o ?, p ?:? or x:? or ?:x, w a string with
  // ? inside, l ?*, d ? on two arcs alike, n nothing accepted, r a random
  // transducer with OTHER, e EPSILON then a known symbol.
  const Case cases[] = {
      {"? first, then symbols", 1, 300, "o", "s", 0, 0},
      {"? spread among symbols", 2, 400, "o", "ssssssssssssssssssso", 0, 0},
      {"pairs and strings with ?", 3, 60, "o", "sssskpw", 0, 0},
      {"?* and nothing accepted", 4, 200, "o", "sssssslnok", 0, 0},
      {"? on two arcs alike before any symbol", 5, 100, "od", "ssssok", 0, 0},
      {"random transducers", 6, 120, "o", "ssssrrk", 0, 0},
      {"everything", 7, 80, "o", "sssssssskoplwdnr", 0, 0},
      {"everything under PAIR_SIGMA", 8, 60, "o", "sssssssskoplwnr", 1, 0},
      {"minimized: ? spread among symbols", 2, 400, "o", "ssssssssssssssssssso", 0, 1},
      {"minimized: ? in a row and among symbols", 9, 300, "osooso", "sssssssssoo", 0, 1},
      {"minimized: ? among strings with ?, ?* and nothing", 10, 200, "os", "ssssskolwdno", 0, 1},
      {"minimized: ? among pairs with OTHER", 13, 120, "os", "sssssopk", 0, 2},
      {"minimized: EPSILON at a start after ? taken", 12, 150, "ososos", "ssssssoe", 0, 2},
      {"minimized: ? among random transducers", 11, 150, "os", "sssssrrko", 0, 2},
      {"minimized: everything under PAIR_SIGMA", 8, 60, "o", "sssssssskoplwnr", 1, 2},
  };
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PAIR_SIGMA = c.pair_sigma;
    std::mt19937 random(c.seed);
    const std::string kinds = c.kinds;
    // The operands as descriptions, so that each route gets its own.
    std::vector<std::pair<char, unsigned>> plan;
    for (const char *kind = c.first; *kind != 0; kind++) plan.push_back({*kind, 0});
    for (int i = static_cast<int>(plan.size()); i < c.operands; i++) plan.push_back({kinds[random() % kinds.size()], static_cast<unsigned>(random())});
    int made_symbols = 0;
    std::vector<uint32_t> symbols;
    for (auto &[kind, roll] : plan)
      if (kind == 's') {
        symbols.push_back(Sym(("w" + std::to_string(made_symbols++)).c_str()));
        roll = static_cast<unsigned>(symbols.size() - 1);
      }
    const auto operands = [&] {
      std::vector<NETWORK *> nets;
      for (const auto &[kind, roll] : plan) {
        const uint32_t known = symbols.empty() ? pool[0] : symbols[roll % symbols.size()];
        switch (kind) {
          case 's':
            nets.push_back(label_fsm(symbols[roll]));
            break;
          case 'k':
            nets.push_back(label_fsm(known));
            break;
          case 'o':
            nets.push_back(utf8_string_to_fsm("?", 0, 0));
            break;
          case 'p': {
            const uint32_t pairs[] = {Pair(OTHER, OTHER), Pair(known, OTHER), Pair(OTHER, known)};
            nets.push_back(label_fsm(pairs[roll % 3]));
            break;
          }
          case 'w':
            nets.push_back(utf8_string_to_fsm(roll % 2 == 0 ? "x?y" : "?z?", 0, 0));
            break;
          case 'l': {
            NETWORK *any_star = null_fsm();
            any_star->start->flags |= STATE_FINAL;
            add_arc_to_state(any_star, any_star->start, OTHER, any_star->start);
            nets.push_back(any_star);
            break;
          }
          case 'd': {
            NETWORK *alike = null_fsm();
            STATE *end = add_state_to_net(alike);
            end->flags |= STATE_FINAL;
            ARC *first = add_arc_to_state(alike, alike->start, OTHER, end);
            // The second by hand: the builders refuse an arc twice.
            ARC *second = copy_arc(first, alike);
            second->next = first->next;
            first->next = second;
            alike->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED);
            alike->start->flags &= ~STATE_DETERMINISTIC;
            nets.push_back(alike);
            break;
          }
          case 'n':
            nets.push_back(null_fsm());
            break;
          case 'e': {
            NETWORK *late = null_fsm();
            STATE *middle = add_state_to_net(late), *end = add_state_to_net(late);
            end->flags |= STATE_FINAL;
            add_arc_to_state(late, late->start, EPSILON, middle);
            add_arc_to_state(late, middle, known, end);
            nets.push_back(late);
            break;
          }
          default: {
            std::mt19937 own(roll);
            oracle::OtherShape how;
            how.shape.states = 1 + static_cast<int>(roll % 4);
            how.shape.arcs = 1 + static_cast<int>(roll % 6);
            how.transducer = true;
            nets.push_back(oracle::RandomOtherNetwork(own, pool, how));
          }
        }
      }
      return nets;
    };
    std::vector<NETWORK *> nets = operands();
    NETWORK *chain = nets[0];
    for (size_t i = 1; i < nets.size(); i++) {
      NV *nv = Vector({chain, nets[i]});
      chain = union_fsm(nv, 0, 0);
      free_nv_only(nv);
    }
    NetPtr by_pairs(chain);
    NV *nv = Vector(operands());
    NetPtr at_once(union_fsm(nv, 0, 0));
    free_nv_only(nv);
    vantle::UnionChain one_at_a_time;
    one_at_a_time.minimized_afterwards(c.minimized != 0);
    for (NETWORK *net : operands()) one_at_a_time.add(net);
    NetPtr by_chain(one_at_a_time.finish());
    EXPECT_EQ(Layout(at_once.get()), Layout(by_pairs.get()));
    EXPECT_TRUE(oracle::ClaimsHold(at_once.get()));
    EXPECT_TRUE(oracle::ClaimsHold(by_chain.get()));
    if (c.minimized != 0) {
      if (c.minimized == 1)
        EXPECT_LT(by_chain->num_arcs, by_pairs->num_arcs);
      else
        EXPECT_EQ(by_chain->num_arcs, by_pairs->num_arcs);
      EXPECT_EQ(Saved(min_fsm(by_chain.get(), 0)), Saved(min_fsm(by_pairs.get(), 0)));
      continue;
    }
    EXPECT_EQ(Layout(by_chain.get()), Layout(by_pairs.get()));
    // Every state's own marks, in list order, and the arity.
    const auto marks = [](const NETWORK *net) {
      std::string text = std::to_string(net->arity);
      for (const STATE *state = net->states; state != nullptr; state = state->next)
        text += " " + std::to_string(state->flags);
      return text;
    };
    EXPECT_EQ(marks(at_once.get()), marks(by_pairs.get()));
    EXPECT_EQ(marks(by_chain.get()), marks(by_pairs.get()));
  }
  PAIR_SIGMA = 0;
}

// [A A] from one net twice works on a copy for the first occurrence; an
// operand that accepts nothing is the result under copy 0 (the other
// networks freed once each, itself never) and a new empty network under
// copy 1.
TEST_F(UnionConcatTest, ConcatenationWithRepeatsAndEmptyOperands) {
  NETWORK *ab = utf8_string_to_fsm("ab", 0, 0);
  NV *nv = Vector({ab, ab});
  NetPtr twice(concat_fsm(nv, 0, 0));
  free_nv_only(nv);
  EXPECT_TRUE(oracle::SameLanguage(twice.get(), NetPtr(utf8_string_to_fsm("abab", 0, 0)).get(), 6));

  for (int copy : {0, 1}) {
    const int64_t live_before = LiveNetworkCells();
    NETWORK *empty = null_fsm();
    NETWORK *other = utf8_string_to_fsm("c", 0, 0);
    nv = Vector({other, empty, other, empty});
    NETWORK *result = concat_fsm(nv, copy, 0);
    free_nv_only(nv);
    EXPECT_TRUE(null_fsm_p(result));
    if (copy == 0) {
      EXPECT_EQ(result, empty);
    } else {
      EXPECT_NE(result, empty);
      EXPECT_TRUE(oracle::ClaimsHold(other));
      free_network(empty);
      free_network(other);
    }
    free_network(result);
    EXPECT_EQ(LiveNetworkCells(), live_before) << "copy " << copy;
  }
  // A null or empty vector gives the empty string; one net is itself.
  NetPtr empty_string(concat_fsm(nullptr, 0, 0));
  EXPECT_TRUE(final_state_p(empty_string->start));
  NETWORK *single = label_fsm(Sym("a"));
  nv = Vector({single});
  NETWORK *same = concat_fsm(nv, 0, 0);
  free_nv_only(nv);
  EXPECT_EQ(same, single);
  free_network(same);
}

// The operands of a concatenation: the network itself at its last
// occurrence and copies before it (or copies of all under copy 1), all
// labels and symbols gathered; nothing when one accepts nothing, the
// copies made for it freed.
TEST_F(UnionConcatTest, PrepareConcatOperands) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  for (int copy : {0, 1}) {
    const int64_t live_before = LiveNetworkCells();
    NETWORK *first = label_fsm(a);
    NETWORK *second = label_fsm(Pair(b, c));
    NV *nv = Vector({first, second, first});
    ALPH *labels = nullptr, *symbols = nullptr;
    NV *work = prepare_concat_operands(nv, copy, &labels, &symbols);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->len, 3);
    EXPECT_NE(work, nv);
    EXPECT_NE(work->nets[0], first);
    EXPECT_EQ(work->nets[1] == second, copy == 0);
    EXPECT_EQ(work->nets[2] == first, copy == 0);
    EXPECT_EQ(oracle::AlphabetMembers(labels), (std::set<uint32_t>{a, Pair(b, c)}));
    EXPECT_EQ(oracle::AlphabetMembers(symbols), (std::set<uint32_t>{a, b, c}));
    free_nv_and_nets(work);
    if (copy == 1) {
      free_network(first);
      free_network(second);
    }
    free_nv_only(nv);
    free_alph(labels);
    free_alph(symbols);

    NETWORK *empty = null_fsm();
    NETWORK *twice = label_fsm(a);
    nv = Vector({twice, empty, twice});
    EXPECT_EQ(prepare_concat_operands(nv, copy, &labels, &symbols), nullptr);
    free_network(empty);
    free_network(twice);
    free_nv_only(nv);
    EXPECT_EQ(LiveNetworkCells(), live_before) << "copy " << copy;
  }
}

// With copy 1 a compacted operand is refused before anything is copied:
// every network of the caller survives and nothing is left behind. With
// copy 0 each network is freed once, a network standing twice included
// (the sanitizer build sees a second free).
TEST_F(UnionConcatTest, CompactedRefusals) {
  for (bool concat : {false, true}) {
    for (int copy : {1, 0}) {
      const int64_t live_before = LiveNetworkCells();
      NETWORK *plain = utf8_string_to_fsm("ab", 0, 0);
      NetPtr source(utf8_string_to_fsm("cd", 0, 0));
      NETWORK *compacted = compact_test::Encode(source.get(), 0, false).net;
      ASSERT_NE(compacted, nullptr);
      text_test::errors_seen.clear();
      NV *nv = Vector({plain, compacted, plain});
      NETWORK *result = concat ? concat_fsm(nv, copy, 0) : union_fsm(nv, copy, 0);
      free_nv_only(nv);
      ASSERT_EQ(text_test::errors_seen.size(), 1u);
      EXPECT_EQ(text_test::errors_seen[0], std::string("Cannot apply '") + (concat ? "concatenation" : "union") +
                                               "' to a compacted net. Please uncompact first.");
      EXPECT_TRUE(null_fsm_p(result));
      free_network(result);
      if (copy == 1) {
        EXPECT_TRUE(oracle::SameLanguage(plain, NetPtr(utf8_string_to_fsm("ab", 0, 0)).get(), 3));
        EXPECT_TRUE(oracle::ClaimsHold(plain));
        EXPECT_EQ(plain->num_states, 3);
        EXPECT_NE(compacted->flags & NET_COMPACTED, 0u);
        free_network(plain);
        free_network(compacted);
      }
      source.reset();
      EXPECT_EQ(LiveNetworkCells(), live_before) << (concat ? "concatenation" : "union") << " copy " << copy;
    }
  }
}

// A chain that goes on from a refusal knows nothing of the result it gave
// up: the pair a:b stood in it, yet the ? and the symbols after the refusal
// make an automaton.
TEST_F(UnionConcatTest, ChainGoingOnFromARefusalForgetsTheResultItGaveUp) {
  vantle::UnionChain chain;
  chain.add(label_fsm(Pair(Sym("a"), Sym("b"))));
  chain.add(label_fsm(Sym("c")));
  NetPtr source(utf8_string_to_fsm("cd", 0, 0));
  text_test::errors_seen.clear();
  chain.add(compact_test::Encode(source.get(), 0, false).net);
  EXPECT_EQ(text_test::errors_seen.size(), 1u);
  for (const char *symbol : {"?", "e", "f"}) chain.add(utf8_string_to_fsm(symbol, 0, 0));
  NetPtr result(chain.finish());
  EXPECT_EQ(result->arity, 1);
  const std::vector<uint32_t> universe = oracle::Universe({result.get()});
  Language expected;
  for (uint32_t u : universe) expected.insert({{u}, {u}});
  EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, 2));
  EXPECT_TRUE(oracle::ClaimsHold(result.get()));
}

// Optimized operands (arc lists continued through *ALTCHAIN* arcs) are
// read as the strings they stand for, after a warning; under copy 1 the
// caller's optimized network stays as it was.
TEST_F(UnionConcatTest, OptimizedOperands) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), d = Sym("d");
  const std::vector<shape_net::StateShape> shape = {
      {false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}, {c, 1}}}};
  for (bool concat : {false, true}) {
    for (int form = 0; form < 4; form++) {
      const int copy = form % 2;
      const bool shared = form >= 2;  // arc lists already shared: read as they are
      std::vector<STATE *> states;
      NETWORK *optimized = shape_net::BuildShape(shape, &states);
      optimized->flags |= NET_OPTIMIZED;
      if (shared) {
        ASSERT_EQ(SHARE_make_shared_arclists(optimized), optimized);
      }
      NETWORK *other = label_fsm(d);
      const Language literal = oracle::Enumerate(optimized, 3);
      text_test::warnings_seen.clear();
      NV *nv = Vector({optimized, other, optimized});
      if (!concat) nv->len = 2;
      NetPtr result(concat ? concat_fsm(nv, copy, 0) : union_fsm(nv, copy, 0));
      nv->len = 3;
      free_nv_only(nv);
      if (!shared) {
        ASSERT_FALSE(text_test::warnings_seen.empty());
        EXPECT_EQ(text_test::warnings_seen[0],
                  concat ? "concat_fsm: Cannot concatenate optimized networks. Sharing arcs and then concatenating."
                         : "union_fsm_aux: Can't compute union of optimized networks. Un-optimizing and then "
                           "computing union.");
      }
      const Language single{{{a}, {a}}, {{b}, {b}}, {{c}, {c}}};
      const Language expected = concat ? oracle::Concat(oracle::Concat(single, Language{{{d}, {d}}}, 3), single, 3)
                                       : oracle::Union(single, Language{{{d}, {d}}});
      EXPECT_EQ(oracle::Enumerate(result.get(), 3), expected) << concat << form << oracle::Dump(result.get());
      EXPECT_TRUE(oracle::ClaimsHold(result.get()));
      if (copy == 1) {
        if (!shared) {
          EXPECT_NE(optimized->flags & NET_OPTIMIZED, 0u);
          EXPECT_EQ(altchain_arcs_p(optimized), 1);
        }
        EXPECT_EQ(oracle::Enumerate(optimized, 3), literal);
        free_network(optimized);
        free_network(other);
      }
    }
  }
}

// concat_label: the label, a pair, ? and the OTHER pairs, read over the
// universe: each appends exactly the pairs its label stands for.
TEST_F(UnionConcatTest, ConcatLabelAppendsWhatTheLabelStandsFor) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  const uint32_t a = pool[0], z = Sym("z");
  std::mt19937 random(11);
  oracle::OtherShape how;
  how.transducer = true;
  for (int trial = 0; trial < 120; trial++) {
    const uint32_t labels[] = {a, z, OTHER, Pair(a, z), Pair(OTHER, a), Pair(z, OTHER), Pair(OTHER, OTHER),
                               Pair(EPSILON, OTHER)};
    const uint32_t label = labels[trial % 8];
    how.transducer = trial % 3 != 0;
    NETWORK *net = oracle::RandomOtherNetwork(random, pool, how);
    std::vector<uint32_t> universe = oracle::Universe({net}, 2);
    for (uint32_t symbol : {a, z})
      if (std::find(universe.begin(), universe.end(), symbol) == universe.end()) universe.push_back(symbol);
    std::sort(universe.begin(), universe.end());
    const Language before = oracle::EnumerateOver(net, universe, 3);
    // What the label stands for: every symbol of the universe for OTHER
    // (a net's sigma does not matter once it is appended).
    Language step;
    const uint32_t up = upper_id(label), down = lower_id(label);
    auto side = [&](uint32_t symbol) {
      return symbol == OTHER ? universe : (symbol == EPSILON ? std::vector<uint32_t>{EPSILON}
                                                               : std::vector<uint32_t>{symbol});
    };
    for (uint32_t u : side(up))
      for (uint32_t d : side(down)) {
        if (label == OTHER && u != d) continue;
        oracle::StringPair pair;
        if (u != EPSILON) pair.upper.push_back(u);
        if (d != EPSILON) pair.lower.push_back(d);
        step.insert(pair);
      }
    const Language expected = before.empty() ? before : oracle::Concat(before, step, 3);
    NetPtr result(concat_label(net, label, trial % 2));
    SCOPED_TRACE(testing::Message() << "trial " << trial << " label " << label);
    EXPECT_TRUE(oracle::RelationIs(result.get(), expected, universe, 3));
    EXPECT_TRUE(oracle::ClaimsHold(result.get()));
  }
}

// ? appended to a, whose sigma is {a}: the new arcs are ? and a.
TEST_F(UnionConcatTest, OtherAppendedToAKnownSymbolGetsBothArcs) {
  const uint32_t a = Sym("a");
  NetPtr net(concat_label(label_fsm(a), OTHER, 0));
  std::set<uint32_t> last_arcs;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    if (state != net->start && state->arcs != nullptr)
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) last_arcs.insert(arc_label(arc));
  EXPECT_EQ(last_arcs, (std::set<uint32_t>{OTHER, a}));
  EXPECT_EQ(net->num_states, 3);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

}  // namespace
