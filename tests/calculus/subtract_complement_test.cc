// Subtraction, priority union, the universality test, completion and
// complement, crossproduct and shuffle: laws on small random networks
// against the evaluator (OTHER read over a universe), the edge cases of
// each operation, its messages, and refusals that must free only what the
// call was given.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/complement.h"
#include "calculus/crossproduct.h"
#include "calculus/determinize.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/heap.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"
#include "tests/calculus/live_cells.h"

namespace {

using oracle::Language;
using oracle::NetPtr;

// The tests here build small operands, read them into a Language over a shared universe, run one
// operation and compare the resulting network with the same operation done on the enumerated
// pairs. Reading comes first because a copy flag of 0 hands the operand to the operation, after
// which the test may neither read nor free it. ClaimsHold then checks the flags of the result and
// RelationIs its relation, up to a length bound. The example tests add fixed cases, exact messages
// and the ownership of refused operands.
class SubtractTest : public label_test::LabelTest {};

// The vector only stores the pointers. Callers release it with free_nv_only, so the networks stay
// with their owner under copy 1 and belong to the operation under copy 0.
NV *Vector(const std::vector<NETWORK *> &nets) {
  NV *nv = make_nv(static_cast<int32_t>(nets.size()));
  for (size_t i = 0; i < nets.size(); i++) nv->nets[i] = nets[i];
  return nv;
}

NETWORK *Text(const char *text) { return utf8_string_to_fsm(text, 0, 0); }

// Draws a network of 1 to 4 states and 0 to 6 arcs. For a transducer it draws again until the
// relation pairs strings of equal length; otherwise the first draw is returned. The caller owns
// the result.
NETWORK *RandomOperand(std::mt19937 &random, const std::vector<uint32_t> &pool, bool transducer) {
  oracle::OtherShape how;
  how.shape.states = 1 + static_cast<int>(random() % 4);
  how.shape.arcs = static_cast<int>(random() % 7);
  how.sigma_size = 1 + static_cast<int>(random() % 3);
  how.transducer = transducer;
  for (;;) {
    // An epsilon on one side of a pair makes the two sides differ in length, so leaving epsilons
    // out keeps the loop from rejecting many draws.
    if (transducer) how.shape.epsilon_share = 0.0;
    NETWORK *net = oracle::RandomOtherNetwork(random, pool, how);
    if (!transducer || equal_length_relation_p(net)) return net;
    free_network(net);
  }
}

// A special operand now and then: the empty language, the empty string,
// ?*, or a random network made nondeterministic.
NETWORK *SubtrahendFor(std::mt19937 &random, const std::vector<uint32_t> &pool, bool transducer) {
  // Values 0, 1 and 2 pick the special operands, so about five subtrahends in eight are random
  // ones.
  switch (random() % 8) {
    case 0: return null_fsm();
    case 1: return label_fsm(EPSILON);
    case 2: return transducer ? universal_relation_fsm() : sigma_star_fsm();
    default: {
      NETWORK *net = RandomOperand(random, pool, transducer);
      oracle::AddTwins(net, random, 1);
      return net;
    }
  }
}

// A - B against the difference of the relations, for every copy setting,
// and the operands kept under copy intact in their language.
void CheckMinusLaw(bool transducer) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  // The seeds are fixed and differ between the two modes, so a trial number in a failure message
  // leads back to the same operands on the next run.
  std::mt19937 random(transducer ? 23 : 29);
  const int length = 3;
  for (int trial = 0; trial < 400; trial++) {
    // The random draw stands left of the && and is therefore consumed in both modes; only the
    // acceptor mode turns one draw in ten into ?*.
    NETWORK *a = random() % 10 == 0 && !transducer ? sigma_star_fsm() : RandomOperand(random, pool, transducer);
    NETWORK *b = SubtrahendFor(random, pool, transducer);
    const int copy_a = static_cast<int>(random() % 2), copy_b = static_cast<int>(random() % 2);
    // The universe comes from both operands together, so that OTHER in one of them is also read as
    // the symbols that only the other one knows.
    const std::vector<uint32_t> universe = oracle::Universe({a, b}, 2);
    // Both languages and the dump must be taken before minus_fsm runs, since an operand under copy
    // 0 is gone afterwards.
    const Language la = oracle::EnumerateOver(a, universe, length), lb = oracle::EnumerateOver(b, universe, length);
    const std::string before = oracle::Dump(a) + " MINUS " + oracle::Dump(b);
    const int minimize = static_cast<int>(random() % 2);
    NETWORK *result = minus_fsm(a, b, copy_a, copy_b, minimize);
    ASSERT_TRUE(oracle::ClaimsHold(result)) << "trial " << trial << " " << before << " copy " << copy_a << copy_b
                                            << minimize << " -> " << oracle::Dump(result);
    EXPECT_TRUE(oracle::RelationIs(result, oracle::Difference(la, lb), universe, length)) << "trial " << trial;
    if (copy_a) {
      // The minuend must come back with exactly the same dump, which is the part of the text
      // before the separator. The subtrahend below is held only to the same relation, so its
      // states and arcs may be arranged differently after the call.
      EXPECT_EQ(oracle::Dump(a), before.substr(0, before.find(" MINUS "))) << "trial " << trial;
      EXPECT_TRUE(oracle::ClaimsHold(a)) << "trial " << trial;
      free_network(a);
    }
    if (copy_b) {
      EXPECT_TRUE(oracle::RelationIs(b, lb, universe, length)) << "trial " << trial;
      // Only a kept operand is freed here. Under copy 0 the subtraction has already taken it, and
      // freeing it again would be a double free.
      free_network(b);
    }
    free_network(result);
  }
}

TEST_F(SubtractTest, MinusIsDifferenceOfLanguages) { CheckMinusLaw(false); }
TEST_F(SubtractTest, MinusIsDifferenceOfEqualLengthRelations) { CheckMinusLaw(true); }

// A - A is empty; A - B = A & ~B; ~A is the complement within the universe;
// ~~A = A; De Morgan both ways; completion keeps the language and leaves
// every state an arc for every symbol.
TEST_F(SubtractTest, ComplementLaws) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(31);
  const int length = 3;
  for (int trial = 0; trial < 300; trial++) {
    // Both operands stay owned by these pointers for the whole trial, so each operation applied to
    // them directly uses copy 1. Copy 0 appears only on unnamed intermediate results, such as the
    // union handed to complement_fsm.
    NetPtr a(RandomOperand(random, pool, false)), b(RandomOperand(random, pool, false));
    const std::vector<uint32_t> universe = oracle::Universe({a.get(), b.get()}, 2);
    const Language la = oracle::EnumerateOver(a.get(), universe, length);
    const Language lb = oracle::EnumerateOver(b.get(), universe, length);

    // The same network is passed as both operands, so both copy flags must be 1; the later laws
    // still need it.
    NetPtr self(minus_fsm(a.get(), a.get(), 1, 1, 1));
    EXPECT_TRUE(null_fsm_p(self.get()));

    NetPtr not_a(complement_fsm(a.get(), 1, static_cast<int>(trial % 2)));
    ASSERT_TRUE(oracle::ClaimsHold(not_a.get())) << trial;
    EXPECT_TRUE(oracle::RelationIs(not_a.get(), oracle::Complement(la, universe, length), universe, length));
    NetPtr twice(complement_fsm(not_a.get(), 1, 1));
    EXPECT_TRUE(oracle::RelationIs(twice.get(), la, universe, length)) << trial;

    NetPtr not_b(complement_fsm(b.get(), 1, 0));
    // The intersection works on copies, and free_nv_only drops just the vector, leaving the
    // operand and its complement to their own pointers.
    NV *nv = Vector({a.get(), not_b.get()});
    NetPtr a_and_not_b(intersect_nv(nv, 1, 1));
    free_nv_only(nv);
    NetPtr difference(minus_fsm(a.get(), b.get(), 1, 1, 1));
    EXPECT_TRUE(oracle::RelationIs(a_and_not_b.get(), oracle::Difference(la, lb), universe, length));
    EXPECT_TRUE(oracle::RelationIs(difference.get(), oracle::Difference(la, lb), universe, length));

    nv = Vector({a.get(), b.get()});
    // The union is made with copy 1 because its operands are used again, and the complement takes
    // that union with copy 0, so no pointer to the intermediate network remains to be freed.
    NetPtr not_union(complement_fsm(union_fsm(nv, 1, 0), 0, 1));
    free_nv_only(nv);
    EXPECT_TRUE(oracle::RelationIs(not_union.get(), oracle::Complement(oracle::Union(la, lb), universe, length),
                                   universe, length));
    nv = Vector({a.get(), b.get()});
    NetPtr not_intersection(complement_fsm(intersect_nv(nv, 1, 0), 0, 1));
    free_nv_only(nv);
    EXPECT_TRUE(oracle::RelationIs(not_intersection.get(),
                                   oracle::Complement(oracle::Intersection(la, lb), universe, length), universe,
                                   length));

    NetPtr completed(complete_net(a.get(), 1));
    ASSERT_TRUE(oracle::ClaimsHold(completed.get())) << trial;
    EXPECT_TRUE(oracle::RelationIs(completed.get(), la, universe, length));
    // The symbols are read from the completed network and not from the operand, so the check
    // covers whatever sigma the result itself claims.
    ALPH *symbols = sigma(completed.get());
    for (STATE *state = completed->states; state != nullptr; state = state->next) {
      std::set<uint32_t> present;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) present.insert(arc_label(arc));
      ALPH_ITERATOR it;
      start_alph_iterator(&it, symbols);
      for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;)
        EXPECT_TRUE(present.count(id)) << "trial " << trial << " symbol " << id;
      // OTHER is asked for separately from the sigma symbols. CompletionAndComplementExamples has
      // the opposite case, a closed sigma, where no OTHER arc may appear.
      EXPECT_TRUE(present.count(OTHER));
    }
  }
}

// One-sided subtraction and priority union on both sides against the
// evaluator (equal-length relations, so the side strings are all within
// the bound).
TEST_F(SubtractTest, OnesideMinusAndPriorityUnion) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(37);
  const int length = 3;
  for (int trial = 0; trial < 200; trial++) {
    // About two operands in three are equal-length transducers and the rest acceptors, so mixed
    // pairs of operands are covered too.
    NETWORK *a = RandomOperand(random, pool, random() % 3 != 0);
    NETWORK *b = RandomOperand(random, pool, random() % 3 != 0);
    const int side = static_cast<int>(trial % 2);
    const std::vector<uint32_t> universe = oracle::Universe({a, b}, 2);
    const Language la = oracle::EnumerateOver(a, universe, length), lb = oracle::EnumerateOver(b, universe, length);
    auto side_strings = [&](const Language &l) { return side == 0 ? oracle::UpperStrings(l) : oracle::LowerStrings(l); };
    // Keeps the pairs of the first language whose string on the chosen side does not occur on that
    // side of the second. On the upper side, {a:c, d:e} without {a:b} leaves {d:e}, because a is
    // already an upper string of the second; the lower strings play no part.
    auto without = [&](const Language &from, const Language &of) {
      const std::set<oracle::Word> strings = side_strings(of);
      Language out;
      for (const oracle::StringPair &pair : from)
        if (!strings.count(side == 0 ? pair.upper : pair.lower)) out.insert(pair);
      return out;
    };
    // The subtraction gives away its first operand and the priority union gives away both, so the
    // second half of the trial needs copies made before either call.
    NETWORK *a2 = copy_fsm(a), *b2 = copy_fsm(b);
    // The last argument keeps the subtrahend, which is checked and freed below. The minuend is
    // consumed and must not be touched again.
    NETWORK *minus = oneside_minus_fsm(1, side, a, b, 1);
    ASSERT_TRUE(oracle::ClaimsHold(minus)) << trial;
    EXPECT_TRUE(oracle::RelationIs(minus, without(la, lb), universe, length)) << "trial " << trial;
    EXPECT_TRUE(oracle::RelationIs(b, lb, universe, length));
    free_network(minus);
    free_network(b);
    NETWORK *priority = priority_union_fsm(static_cast<int>(random() % 2), a2, b2, side);
    ASSERT_TRUE(oracle::ClaimsHold(priority)) << trial;
    // Priority union is all of A plus those pairs of B whose string on the chosen side A lacks,
    // which is why the operands of the subtraction are swapped here.
    EXPECT_TRUE(oracle::RelationIs(priority, oracle::Union(la, without(lb, la)), universe, length))
        << "trial " << trial;
    free_network(priority);
  }
}

// Crossproduct pairs every string of A with every string of B, OTHER of
// either read over the universe; shuffle of two and three nets is every
// interleaving.
TEST_F(SubtractTest, CrossproductAndShuffleLaws) {
  const std::vector<uint32_t> pool = oracle::MakeLabels(3);
  std::mt19937 random(41);
  for (int trial = 0; trial < 200; trial++) {
    NETWORK *a = RandomOperand(random, pool, false), *b = RandomOperand(random, pool, false);
    NETWORK *c = RandomOperand(random, pool, false);
    // One universe over all three operands serves every check in the trial, including those that
    // use only the first two.
    const std::vector<uint32_t> universe = oracle::Universe({a, b, c}, 2);
    const int length = 3;
    const Language la = oracle::EnumerateOver(a, universe, length), lb = oracle::EnumerateOver(b, universe, length);
    const Language lc = oracle::EnumerateOver(c, universe, length);
    // The operands are kept here and in the two-way shuffle because the three-way shuffle needs
    // them again. That last call uses copy 0 and consumes them, so the trial frees none of them
    // itself.
    NETWORK *cross = crossproduct_fsm(a, b, 1, static_cast<int>(trial % 2));
    ASSERT_TRUE(oracle::ClaimsHold(cross)) << trial;
    EXPECT_TRUE(oracle::RelationIs(cross, oracle::CrossProduct(la, lb), universe, length)) << "trial " << trial;
    free_network(cross);

    NV *nv = Vector({a, b});
    NETWORK *two = shuffle_fsm(nv, 1, static_cast<int>(trial % 2));
    free_nv_only(nv);
    ASSERT_TRUE(oracle::ClaimsHold(two)) << trial;
    EXPECT_TRUE(oracle::RelationIs(two, oracle::Shuffle(la, lb, length), universe, length)) << "trial " << trial;
    free_network(two);
    nv = Vector({a, b, c});
    NETWORK *three = shuffle_fsm(nv, 0, 1);
    free_nv_only(nv);
    ASSERT_TRUE(oracle::ClaimsHold(three)) << trial;
    // The evaluator shuffles two languages at a time, which is enough because interleaving is
    // associative. Cutting the inner shuffle at the length bound loses nothing: a shuffled string
    // is as long as its parts together, so a part that is too long cannot lead to a short result.
    EXPECT_TRUE(oracle::RelationIs(three, oracle::Shuffle(oracle::Shuffle(la, lb, length), lc, length), universe,
                                   length))
        << "trial " << trial;
    free_network(three);
  }
}

oracle::Word W(std::initializer_list<uint32_t> ids) { return oracle::Word(ids); }

TEST_F(SubtractTest, MinusExamples) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // a* - 0 is a+, also with the loop on the start state.
  NetPtr plus(minus_fsm(zero_plus_fsm(label_fsm(a), 0, 1), label_fsm(EPSILON), 0, 0, 1));
  NetPtr expected(one_plus_fsm(label_fsm(a), 0, 1));
  EXPECT_TRUE(oracle::ClaimsHold(plus.get()));
  EXPECT_TRUE(oracle::SameLanguage(plus.get(), expected.get(), 4));
  // [a | 0] - 0 is a.
  NV *nv = Vector({label_fsm(a), label_fsm(EPSILON)});
  // Ownership passes along the chain: the union takes the two label networks, and the subtraction
  // takes the union and the epsilon network. Only the vector is left to free.
  NetPtr a_only(minus_fsm(union_fsm(nv, 0, 0), label_fsm(EPSILON), 0, 0, 1));
  free_nv_only(nv);
  // The temporary NetPtr lives until the end of the full expression, so the network it owns is
  // valid during the comparison and freed right after it.
  EXPECT_TRUE(oracle::SameLanguage(a_only.get(), NetPtr(label_fsm(a)).get(), 3));
  // [a | b] - b is a.
  nv = Vector({label_fsm(a), label_fsm(b)});
  NetPtr a_left(minus_fsm(union_fsm(nv, 0, 0), label_fsm(b), 0, 0, 0));
  free_nv_only(nv);
  EXPECT_TRUE(oracle::ClaimsHold(a_left.get()));
  EXPECT_TRUE(oracle::SameLanguage(a_left.get(), NetPtr(label_fsm(a)).get(), 3));
  // A - ?* is empty, without arcs, labels or sigma.
  for (int copy_a : {0, 1}) {
    NETWORK *operand = Text("ab");
    NetPtr none(minus_fsm(operand, sigma_star_fsm(), copy_a, 0, 0));
    EXPECT_EQ(none->num_arcs, 0);
    EXPECT_FALSE(final_state_p(none->start));
    // An empty label set or sigma may be a null pointer or an alphabet of length 0; both forms are
    // accepted.
    EXPECT_EQ(none->labels == nullptr ? 0 : none->labels->len, 0);
    EXPECT_EQ(none->sigma == nullptr ? 0 : none->sigma->len, 0);
    EXPECT_TRUE(oracle::ClaimsHold(none.get()));
    if (copy_a) free_network(operand);
  }
  // Upper priority union of [a:b] and [a:c | d:e] is [a:b | d:e].
  const uint32_t c = Sym("c"), d = Sym("d"), e = Sym("e");
  // Interns the pair u:l to get its label id and returns a new network for that single label,
  // owned by the caller.
  auto pair = [](uint32_t u, uint32_t l) {
    uint32_t id;
    intern_label_pair(u, l, &id);
    return label_fsm(id);
  };
  nv = Vector({pair(a, c), pair(d, e)});
  NETWORK *second = union_fsm(nv, 0, 0);
  free_nv_only(nv);
  NetPtr priority(priority_union_fsm(1, pair(a, b), second, 0));
  // The lambda builds the expected [a:b | d:e] in place. The pair a:c must be missing, since the
  // first operand already has a on its upper side.
  EXPECT_TRUE(oracle::SameLanguage(priority.get(), [&] {
    NV *both = Vector({pair(a, b), pair(d, e)});
    NETWORK *u = union_fsm(both, 0, 1);
    free_nv_only(both);
    return NetPtr(u);
  }().get(), 3));
}

TEST_F(SubtractTest, UniversalSide) {
  const uint32_t a = Sym("a"), b = Sym("b");
  uint32_t ab;
  intern_label_pair(a, b, &ab);
  // This is [a:b]*. Its upper side is a*, every string over the alphabet {a}, while its lower side
  // is b*, so side 0 passes and side 1 fails. Side 2 fails here as well, but passes below for the
  // universal relation.
  NetPtr star(zero_plus_fsm(label_fsm(ab), 0, 1));
  ALPH *just_a = sigma_add_to(a, make_alph(ALPH_BINARY_FORM, 0));
  EXPECT_EQ(universal_side_p(star.get(), just_a, 0), 1);
  EXPECT_EQ(universal_side_p(star.get(), just_a, 1), 0);
  EXPECT_EQ(universal_side_p(star.get(), just_a, 2), 0);
  // Without an alphabet the side must hold every string over any symbols. So a* passes over {a}
  // but fails here, and ?* passes.
  EXPECT_EQ(universal_side_p(star.get(), nullptr, 0), 0);
  NetPtr a_star(zero_plus_fsm(label_fsm(a), 0, 1));
  EXPECT_EQ(universal_side_p(a_star.get(), just_a, 0), 1);
  EXPECT_EQ(universal_side_p(a_star.get(), nullptr, 0), 0);
  NetPtr any(sigma_star_fsm());
  EXPECT_EQ(universal_side_p(any.get(), nullptr, 0), 1);
  NetPtr relation(universal_relation_fsm());
  EXPECT_EQ(universal_side_p(relation.get(), nullptr, 2), 1);
  // The calls above only borrow the alphabet, so it is freed once, after the last of them.
  free_alph(just_a);
}

TEST_F(SubtractTest, CompletionAndComplementExamples) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // The complement of the empty network is ?*: the start is its own sink.
  NetPtr all(complement_fsm(null_fsm(), 0, 0));
  EXPECT_EQ(all->num_states, 1);
  EXPECT_TRUE(universal_fsm_p(all.get()));
  // Completing twice adds nothing the second time.
  NETWORK *net = complete_net(Text("ab"), 0);
  const int32_t arcs = net->num_arcs;
  EXPECT_NE(net->flags & NET_COMPLETED, 0u);
  // Under copy 0 a network that is already complete comes back as the same pointer with the same
  // arc count, so no second sink or duplicate arc was added.
  EXPECT_EQ(complete_net(net, 0), net);
  EXPECT_EQ(net->num_arcs, arcs);
  free_network(net);
  // Two a arcs at the start and no b arc: not complete, whatever its
  // arc count says.
  NETWORK *nondeterministic = oracle::BuildNetwork(3, {1, 2}, {{0, a, 1}, {0, a, 2}, {1, b, 2}});
  NetPtr completed(complete_net(nondeterministic, 1));
  bool start_has_b = false;
  for (ARC *arc = completed->start->arcs; arc != nullptr; arc = arc->next) start_has_b |= arc_label(arc) == b;
  EXPECT_TRUE(start_has_b);
  EXPECT_TRUE(oracle::ClaimsHold(completed.get()));
  free_network(nondeterministic);
  // A closed sigma is completed over its symbols only, without OTHER.
  NETWORK *closed = Text("ab");
  // The flag has to be set before completion, because it decides whether the states also get OTHER
  // arcs.
  closed->flags |= NET_CLOSED_SIGMA;
  NetPtr closed_complete(complete_net(closed, 0));
  EXPECT_TRUE(oracle::ClaimsHold(closed_complete.get()));
  for (STATE *state = closed_complete->states; state != nullptr; state = state->next) {
    std::set<uint32_t> present;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) present.insert(arc_label(arc));
    // The sets must be equal, not merely included: every state, with any sink that was added, has
    // both a and b and nothing else.
    EXPECT_EQ(present, (std::set<uint32_t>{a, b}));
  }
  // Relations.
  uint32_t ab;
  intern_label_pair(a, b, &ab);
  // Messages accumulate in errors_seen, so it is cleared before each refusal to let the size check
  // count only the messages of that call.
  text_test::errors_seen.clear();
  NetPtr refused(complete_net(label_fsm(ab), 0));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "Complete is not implemented for transducers.  Aborting.");
  // The refused network still comes back, but without the completed flag, so later code cannot
  // mistake it for a completed one.
  EXPECT_EQ(refused->flags & NET_COMPLETED, 0u);
  text_test::errors_seen.clear();
  NetPtr not_relation(complement_fsm(label_fsm(ab), 0, 1));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0],
            "The complement operator ~ is defined only for regular languages:\n~A denotes the language [?* - A]. "
            "You must use the expression\n[[?:?]* - A] instead of ~A if A represents a relation.");
  EXPECT_TRUE(null_fsm_p(not_relation.get()));
  // complement_fsm_aux of a relation is [?:?]* - A.
  NetPtr relation_complement(complement_fsm_aux(0, label_fsm(ab), 1));
  const std::vector<uint32_t> universe = oracle::Universe({relation_complement.get()}, 1);
  const Language got = oracle::EnumerateOver(relation_complement.get(), universe, 1);
  // With one symbol a side, the complement of a:b must lack a:b itself and still hold pairs such
  // as a:a and b:a, which shows that it is taken against [?:?]* and not against ?*.
  EXPECT_FALSE(got.count(oracle::StringPair{W({a}), W({b})}));
  EXPECT_TRUE(got.count(oracle::StringPair{W({a}), W({a})}));
  EXPECT_TRUE(got.count(oracle::StringPair{W({b}), W({a})}));
}

TEST_F(SubtractTest, CrossproductAndShuffleExamples) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  NetPtr abc(crossproduct_fsm(Text("ab"), Text("c"), 0, 1));
  std::vector<uint32_t> universe = oracle::Universe({abc.get()}, 1);
  EXPECT_TRUE(oracle::RelationIs(abc.get(), Language{{W({a, b}), W({c})}}, universe, 3));
  // The longer string sets the length: ab against c needs two arcs, and on one of them the lower
  // side is empty.
  EXPECT_EQ(abc->num_arcs, 2);
  NetPtr a_bc(crossproduct_fsm(Text("a"), Text("bc"), 0, 1));
  EXPECT_TRUE(oracle::RelationIs(a_bc.get(), Language{{W({a}), W({b, c})}}, universe, 3));
  // ? against a symbol the other side knows: a:a is there.
  NetPtr any(crossproduct_fsm(Text("a"), Text("?"), 0, 1));
  universe = oracle::Universe({any.get()}, 2);
  const Language pairs = oracle::EnumerateOver(any.get(), universe, 1);
  EXPECT_TRUE(pairs.count(oracle::StringPair{W({a}), W({a})}));
  // The upper string is just a, and the lower one runs once through the symbols of the universe,
  // so there is exactly one pair for each symbol. A missing a:a would make the count one too
  // small.
  EXPECT_EQ(pairs.size(), universe.size());
  // Transducers and empty operands.
  uint32_t ab;
  intern_label_pair(a, b, &ab);
  text_test::errors_seen.clear();
  NetPtr aborted(crossproduct_fsm(label_fsm(ab), Text("a"), 0, 1));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "Aborting crossproduct.\n    Operation is not applicable to a transducer.");
  EXPECT_TRUE(null_fsm_p(aborted.get()));
  // An empty language has no string to pair with, so the product is empty whatever the other
  // operand holds.
  NetPtr empty(crossproduct_fsm(null_fsm(), Text("a"), 0, 1));
  EXPECT_TRUE(null_fsm_p(empty.get()));

  NV *nv = Vector({Text("ab"), Text("c")});
  NetPtr shuffled(shuffle_fsm(nv, 0, 1));
  free_nv_only(nv);
  NetPtr expected(Text("abc"));
  for (const char *word : {"acb", "cab"}) {
    // Each round releases the union built so far into the vector, and union_fsm with copy 0
    // consumes it together with the new word. The pointer then takes over the result, giving abc,
    // acb and cab, the three interleavings of ab with c.
    NV *both = Vector({expected.release(), Text(word)});
    expected.reset(union_fsm(both, 0, 1));
    free_nv_only(both);
  }
  EXPECT_TRUE(oracle::SameLanguage(shuffled.get(), expected.get(), 4));
  // The third net's ? must also match the symbols of the first two.
  nv = Vector({Text("a"), Text("b"), Text("?????")});
  NetPtr wide(shuffle_fsm(nv, 0, 1));
  free_nv_only(nv);
  // The word has seven symbols, six a and one b. The first net supplies one a, the second the b,
  // and the five ? must supply the other five a, so the word is accepted only if ? also matches a
  // symbol known from another operand.
  NetPtr word(Text("aaaaaab"));
  NV *pair = Vector({wide.get(), word.get()});
  EXPECT_TRUE(non_null_fsm_p(NetPtr(intersect_nv(pair, 1, 1)).get()));
  free_nv_only(pair);
  // One net: a copy under copy 1; none: the empty string.
  NETWORK *one = Text("ab");
  nv = Vector({one});
  NetPtr copied(shuffle_fsm(nv, 1, 0));
  EXPECT_NE(copied.get(), one);
  free_network(one);
  free_nv_only(nv);
  // The empty string is the neutral element of shuffle, so a null vector gives that language and
  // not the empty one.
  NetPtr nothing(shuffle_fsm(nullptr, 0, 0));
  EXPECT_TRUE(empty_string_fsm_p(nothing.get()));
}

// A compacted operand is refused; only the operands given away are freed.
TEST_F(SubtractTest, RefusalsFreeOnlyWhatTheyAreGiven) {
  for (int keep = 0; keep < 4; keep++) {
    // The count is taken before any network of this round exists. The comparison at the end of the
    // round then shows both a leaked operand and one freed although it was kept.
    const int64_t live_before = LiveNetworkCells();
    NetPtr source(Text("cd"));
    // The two low bits of keep are the copy flags: keep 2 gives first 0 and second 1, and the four
    // rounds cover all combinations.
    const int first = keep & 1, second = (keep >> 1) & 1;
    // Runs one refused call on fresh operands, since the call may free either of them. The two
    // flags tell which operands must survive; those are checked for unchanged content and then
    // freed here, while the others must have been freed by the call.
    auto run = [&](auto call, const char *word, bool first_kept, bool second_kept) {
      NETWORK *plain = Text("ab");
      NETWORK *compacted = compact_test::Encode(source.get(), 0, false).net;
      text_test::errors_seen.clear();
      NETWORK *result = call(plain, compacted);
      ASSERT_EQ(text_test::errors_seen.size(), 1u) << word;
      EXPECT_EQ(text_test::errors_seen[0], std::string("Cannot apply '") + word +
                                               "' to a compacted net. Please uncompact first.");
      EXPECT_TRUE(null_fsm_p(result));
      free_network(result);
      if (first_kept) {
        EXPECT_TRUE(oracle::SameLanguage(plain, NetPtr(Text("ab")).get(), 3)) << word;
        free_network(plain);
      }
      if (second_kept) {
        EXPECT_NE(compacted->flags & NET_COMPACTED, 0u);
        free_network(compacted);
      }
    };
    run([&](NETWORK *x, NETWORK *y) { return minus_fsm(x, y, first, second, 0); }, "minus", first, second);
    // oneside_minus_fsm has a keep flag only for its second operand; the first is given away in
    // every round, even though the call is refused.
    run([&](NETWORK *x, NETWORK *y) { return oneside_minus_fsm(0, 0, x, y, second); }, "minus", false, second);
    // Crossproduct and shuffle have a single copy flag for all their operands, so the same bit is
    // expected to decide the fate of both.
    run([&](NETWORK *x, NETWORK *y) { return crossproduct_fsm(x, y, first, 0); }, "crossproduct", first, first);
    run(
        [&](NETWORK *x, NETWORK *y) {
          NV *nv = Vector({x, y});
          NETWORK *result = shuffle_fsm(nv, first, 0);
          free_nv_only(nv);
          return result;
        },
        "shuffle", first, first);
    // The source would otherwise live until the end of the loop body and still be counted in the
    // comparison that follows.
    source.reset();
    EXPECT_EQ(LiveNetworkCells(), live_before) << "keep " << keep;
  }
}

}  // namespace
