// Two-level rule networks from a file: colon symbols become pairs, the
// label sets are restored from the first network's "SIGMA", and the sigma
// of old networks is recovered.
#include "formats/twol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/sigma_prop.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;
using text_test::errors_seen;
using text_test::warnings_seen;

class TwolTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    init_prop_names();
  }
  void TearDown() override {
    // PAIR_SIGMA is not a member of the fixture, so it is cleared here to keep one test from
    // marking the networks of the next.
    PAIR_SIGMA = 0;
    LabelTest::TearDown();
  }
  // Returns the label of the pair as a record of its own, also when both sides are equal: a:a
  // stays distinct from the plain symbol a.
  static uint32_t PairRecord(uint32_t upper, uint32_t lower) {
    uint32_t id;
    EXPECT_EQ(intern_pair_record(upper, lower, &id), 0);
    return id;
  }
  // A network made the way the rule compiler makes its own: with PAIR_SIGMA
  // on, so that it carries the two-level mark.
  static NETWORK *RuleNet(int states, const std::vector<int> &finals, const std::vector<oracle::ArcDef> &arcs) {
    // The setting is on only while this network is built. Networks that tests make directly with
    // BuildNetwork, such as the expected results, therefore come out without the mark.
    PAIR_SIGMA = 1;
    NETWORK *net = BuildNetwork(states, finals, arcs);
    PAIR_SIGMA = 0;
    return net;
  }
};

TEST_F(TwolTest, ConversionTable) {
  const uint32_t a = Sym("a"), b = Sym("b"), zero = Sym("0");
  struct Case {
    const char *name;
    uint32_t expected;
    bool warned;
  };
  // The split is at the first colon that leaves an upper side: "a:b:c" gives a and "b:c" with a
  // warning, since "a:b" and c would also fit, while "a::" can only be a and ":". With one side
  // empty, as in ":b" or "a:", the symbol stays whole. A bare 0 or ? means EPSILON or OTHER, and %
  // before it makes it an ordinary symbol.
  const Case cases[] = {
      {"a:b", PairRecord(a, b), false},
      {"0:b", PairRecord(EPSILON, b), false},
      {"%0:b", PairRecord(zero, b), false},
      {"?:a", PairRecord(OTHER, a), false},
      {"%?:a", PairRecord(Sym("?"), a), false},
      {":b", Sym(":b"), false},
      {"a:", Sym("a:"), false},
      {"ab", Sym("ab"), false},
      {"a:b:c", PairRecord(a, Sym("b:c")), true},
      {"a::", PairRecord(a, Sym(":")), false},
      {"a:a", PairRecord(a, a), false},
  };
  for (const Case &c : cases) {
    warnings_seen.clear();
    EXPECT_EQ(convert_twol_label(Sym(c.name)), c.expected) << c.name;
    EXPECT_EQ(warnings_seen.size(), c.warned ? 1u : 0u) << c.name;
  }
  EXPECT_NE(PairRecord(a, a), a);
  warnings_seen.clear();
  // The loop has already converted this label once; the warning must come again on a repeated
  // conversion.
  convert_twol_label(Sym("a:b:c"));
  EXPECT_EQ(warnings_seen,
            (std::vector<std::string>{"'a:b:c' cannot be unambiguously converted.\n"
                                      "    Upper symbol = 'a', lower symbol = 'b:c'"}));
  // A label that is already a pair comes back unchanged, even though its upper symbol has a colon
  // in its name.
  EXPECT_EQ(convert_twol_label(PairRecord(Sym("x:y"), a)), PairRecord(Sym("x:y"), a));
  EXPECT_EQ(twol_side_id(nullptr), NO_LABEL);
  EXPECT_TRUE(errors_seen.empty());
}

// Two rule transducers with reduced label sets; only the first carries
// "SIGMA". Both come back with pair labels, their full label sets, their
// relations, and without the mark.
TEST_F(TwolTest, ConvertsEveryNetworkWithTheFirstSigma) {
  const uint32_t ab = Sym("a:b"), a0 = Sym("a:0"), cc = Sym("c:c"), other = Sym("?:?");
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // a:b and a:0 run side by side wherever they occur, and so do c:c and ?:?. Such interchangeable
  // labels are what lets the label set be reduced below.
  NetPtr first(RuleNet(3, {2}, {{0, ab, 1}, {0, a0, 1}, {1, cc, 2}, {1, other, 2}, {1, ab, 0}, {1, a0, 0}}));
  NetPtr second(RuleNet(2, {1}, {{0, ab, 1}, {0, a0, 1}, {0, cc, 1}, {0, other, 1}}));
  EXPECT_TRUE(first->flags & NET_PAIR_SIGMA);
  // Captures what the reduction prints to keep it out of the test log. The matching
  // GetCapturedStdout call is required, as it also gives standard output back.
  testing::internal::CaptureStdout();
  reduce_label_set(first.get());
  reduce_label_set(second.get());
  testing::internal::GetCapturedStdout();
  // Without the reduction, the checks after the conversion would pass without showing that the
  // full label sets had been restored.
  ASSERT_TRUE(first->flags & NET_REDUCED_LABELSET);
  ASSERT_TRUE(second->flags & NET_REDUCED_LABELSET);
  // From here the second network has no list of its own, so its labels can only be restored from
  // the first network's.
  free_prop(remove_prop(SIGMA, second.get()));

  NV *nv = make_nv(2);
  nv->nets[0] = first.get();
  nv->nets[1] = second.get();
  convert_twol_nets(nv);
  // Frees the vector but not its networks, which still belong to the two NetPtrs.
  free_nv_only(nv);

  const uint32_t pab = PairRecord(a, b), pa0 = PairRecord(a, EPSILON), pcc = PairRecord(c, c),
                 pother = PairRecord(OTHER, OTHER);
  NetPtr expected_first(BuildNetwork(3, {2}, {{0, pab, 1}, {0, pa0, 1}, {1, pcc, 2}, {1, pother, 2}, {1, pab, 0},
                                              {1, pa0, 0}}));
  NetPtr expected_second(BuildNetwork(2, {1}, {{0, pab, 1}, {0, pa0, 1}, {0, pcc, 1}, {0, pother, 1}}));
  for (NETWORK *net : {first.get(), second.get()}) {
    EXPECT_FALSE(net->flags & (NET_PAIR_SIGMA | NET_REDUCED_LABELSET));
    EXPECT_EQ(net->arity, 2);
    EXPECT_EQ(get_prop_value(net, SIGMA), nullptr);
    EXPECT_EQ(get_prop_value(net, EQV_VECTOR), nullptr);
    // The sigma holds the single sides of the pairs, not the pairs themselves. EPSILON, the lower
    // side of a:0, is not a member.
    EXPECT_EQ(AlphMembers(net->sigma), (std::vector<uint32_t>{OTHER, a, b, c}));
    EXPECT_TRUE(oracle::ClaimsHold(net));
  }
  // The first network loops between states 0 and 1, so its language is infinite and the comparison
  // needs a bound.
  EXPECT_TRUE(oracle::SameLanguage(first.get(), expected_first.get(), 4));
  EXPECT_TRUE(oracle::SameLanguage(second.get(), expected_second.get(), 2));
  // The four parallel arcs must be there one by one, each with its own pair label.
  EXPECT_EQ(second->num_arcs, 4);
  EXPECT_TRUE(errors_seen.empty());
}

// A first network with the mark but no "SIGMA" list is left as it is,
// without the mark. A vector whose first network has no mark is not
// touched at all.
TEST_F(TwolTest, MarkWithoutSigma) {
  const uint32_t ab = Sym("a:b");
  NetPtr marked(RuleNet(2, {1}, {{0, ab, 1}}));
  // The property exists but holds an integer where a list is expected, so there is nothing to
  // restore the labels from.
  add_prop(SIGMA, marked.get(), make_object(OBJECT_INTEGER));
  NV *nv = net_to_nv(marked.get());
  convert_twol_nets(nv);
  EXPECT_EQ(warnings_seen, (std::vector<std::string>{"Net marked as TWOL net but isn't."}));
  EXPECT_FALSE(marked->flags & NET_PAIR_SIGMA);
  // The label is still the single symbol named "a:b", not a pair.
  EXPECT_EQ(arc_label(marked->start->arcs), ab);

  NetPtr plain(BuildNetwork(2, {1}, {{0, ab, 1}}));
  // The same vector is used again with another network in its slot. It does not own either one, so
  // replacing the entry leaks nothing.
  nv->nets[0] = plain.get();
  warnings_seen.clear();
  convert_twol_nets(nv);
  EXPECT_TRUE(warnings_seen.empty());
  EXPECT_EQ(arc_label(plain->start->arcs), ab);
  free_nv_only(nv);
  // A null vector must be accepted; the test only needs the call to return.
  convert_twol_nets(nullptr);
}

// One network: sigma with sides, the labels alphabet, and an arc label the
// labels alphabet does not reach.
TEST_F(TwolTest, OneNetwork) {
  const uint32_t xy = Sym("x:y"), z = Sym("z"), stray = Sym("q:r");
  NetPtr net(RuleNet(2, {1}, {{0, xy, 1}, {0, z, 1}}));
  // The arc is added after the network was built, so its label is on an arc but not in the labels
  // alphabet. The conversion then meets a label it has prepared no replacement for, which gives
  // the error checked below.
  push_arc(make_arc(stray, net->start, net.get()), net->start);
  convert_twol_net(net.get());
  const uint32_t x = Sym("x"), y = Sym("y");
  EXPECT_EQ(AlphMembers(net->labels), (std::vector<uint32_t>{PairRecord(x, y), z}));
  // x:y is split into its sides and z stays as it is. The sides q and r of the stray label are not
  // added.
  EXPECT_EQ(AlphMembers(net->sigma), (std::vector<uint32_t>{x, y, z}));
  EXPECT_EQ(net->arity, 2);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"Unexpected label: 'q:r'"}));
  EXPECT_FALSE(net->flags & NET_PAIR_SIGMA);
  // The scratch vector is shared through fsm_context, so the conversion must leave it empty, with
  // NO_LABEL in each slot up to its capacity, also after an error. Leftover entries could be taken
  // for valid ones by the next user.
  EXPECT_EQ(fsm_context.label_scratch->length, 0);
  for (int32_t i = 0; i < fsm_context.label_scratch->capacity; i++)
    ASSERT_EQ(fsm_context.label_scratch->items[i], NO_LABEL);
}

TEST_F(TwolTest, RecoverSigma) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NetPtr listed(BuildNetwork(2, {1}, {{0, a, 1}}));
  ALPH *kept = make_alph(ALPH_LABEL_FORM, 2);
  kept->items[0] = a;
  // b is on no arc of the network, so it can only come back through the saved list.
  kept->items[1] = b;
  add_prop(SAVED_SIGMA, listed.get(), record_sigma(kept));
  // The alphabet is freed before the recovery, so the property must not depend on it.
  free_alph(kept);
  recover_sigma(listed.get());
  EXPECT_EQ(AlphMembers(listed->sigma), (std::vector<uint32_t>{a, b}));
  // The list was saved from the label form, but the recovered sigma must be in binary form.
  EXPECT_EQ(listed->sigma->type, ALPH_BINARY_FORM);
  EXPECT_EQ(get_prop_value(listed.get(), SAVED_SIGMA), nullptr);

  NetPtr nil(BuildNetwork(2, {1}, {{0, a, 1}}));
  auto *symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "TEST"));
  // The symbol NIL stands for an empty list. The recovered sigma is therefore empty, although a is
  // still on an arc.
  symbol->name = thin_to_fat("NIL");
  OBJECT *object = make_object(OBJECT_SYMBOL);
  object->value.symbol = symbol;
  add_prop(SAVED_SIGMA, nil.get(), object);
  recover_sigma(nil.get());
  EXPECT_TRUE(AlphMembers(nil->sigma).empty());
  EXPECT_EQ(get_prop_value(nil.get(), SAVED_SIGMA), nullptr);

  NetPtr bad(BuildNetwork(2, {1}, {{0, a, 1}}));
  // An integer is neither a list nor NIL. The error is reported, and both the property and the old
  // sigma stay as they were. The exact match on errors_seen also shows that the two recoveries
  // above reported none.
  add_prop(SAVED_SIGMA, bad.get(), make_object(OBJECT_INTEGER));
  recover_sigma(bad.get());
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"recover_sigma: unexpected type of SAVED-SIGMA: 0"}));
  EXPECT_NE(get_prop_value(bad.get(), SAVED_SIGMA), nullptr);
  EXPECT_EQ(AlphMembers(bad->sigma), (std::vector<uint32_t>{a}));
}

}  // namespace
