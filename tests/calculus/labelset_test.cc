// Label-set reduction: the classes, reduce and restore, the kept
// properties, and laws on small random networks against a brute-force
// partition and the oracle.
#include "calculus/labelset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/copy.h"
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

using Classes = std::vector<std::vector<uint32_t>>;

struct TableFree {
  void operator()(EQV_CLASS_TABLE *table) const { free_eqv_class_table(&table); }
};
using TablePtr = std::unique_ptr<EQV_CLASS_TABLE, TableFree>;

Classes TableClasses(const EQV_CLASS_TABLE *table) {
  Classes classes;
  for (int32_t i = 0; i < table->count; i++)
    classes.push_back(table->entries[i] != nullptr ? AlphMembers(table->entries[i]) : std::vector<uint32_t>{});
  return classes;
}

Classes ClassesOf(NETWORK *net) {
  NV single = {1, &net};
  TablePtr table(eqv_classes(&single));
  return TableClasses(table.get());
}

// Per state (in list order), its arcs as sorted (label, destination
// position) pairs.
using ArcsByState = std::vector<std::vector<std::pair<uint32_t, int>>>;
ArcsByState Arcs(const NETWORK *net) {
  oracle::StateIndex index(net);
  ArcsByState arcs;
  for (const STATE *state : index.states) {
    arcs.emplace_back();
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      arcs.back().emplace_back(arc_label(arc), index.number[arc->destination]);
    std::sort(arcs.back().begin(), arcs.back().end());
  }
  return arcs;
}

// The classes by brute force: labels with the same destination sets at
// every state, each class ascending, classes ordered by first member
// (ids here are all ordinary symbols and pairs named in creation order).
std::set<std::vector<uint32_t>> BruteForceClasses(const NETWORK *net) {
  oracle::StateIndex index(net);
  std::set<uint32_t> labels;
  for (uint32_t id : AlphMembers(net->labels)) labels.insert(id);
  for (const STATE *state : index.states)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) labels.insert(arc_label(arc));
  std::map<std::vector<std::set<int>>, std::vector<uint32_t>> by_signature;
  for (uint32_t label : labels) {
    std::vector<std::set<int>> signature;
    for (const STATE *state : index.states) {
      signature.emplace_back();
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == label) signature.back().insert(index.number[arc->destination]);
    }
    by_signature[signature].push_back(label);
  }
  std::set<std::vector<uint32_t>> classes;
  for (auto &[signature, members] : by_signature) classes.insert(members);
  return classes;
}

// An integer sequence object as a file could bring it.
OBJECT *IntegerArray(const std::vector<intptr_t> &numbers) {
  SEQUENCE *sequence = make_sequence(static_cast<int32_t>(numbers.size()), OBJECT_INTEGER);
  for (size_t i = 0; i < numbers.size(); i++) sequence->items.numbers[i] = numbers[i];
  OBJECT *object = make_object(OBJECT_ARRAY);
  object->value.sequence = sequence;
  return object;
}

class LabelsetTest : public label_test::LetterTest {
 protected:
  void SetUp() override {
    LetterTest::SetUp();
    init_prop_names();
  }
};

// [a|b|c]: one arc is left, "SIGMA" holds a b c and "EQV-VECTOR" 1 1 1;
// side_sigma still sees all three; restoring brings back the three arcs.
TEST_F(LabelsetTest, ThreeLabelsOfOneClass) {
  NetPtr net(BuildNetwork(2, {1}, {{0, a, 1}, {0, b, 1}, {0, c, 1}}));
  const ArcsByState before = Arcs(net.get());
  ASSERT_EQ(reduce_label_set(net.get()), net.get());
  EXPECT_TRUE(net->flags & NET_REDUCED_LABELSET);
  EXPECT_EQ(net->num_arcs, 1);
  EXPECT_EQ(arc_label(net->start->arcs), a);
  EXPECT_EQ(AlphMembers(net->labels), (std::vector<uint32_t>{a}));
  ALPH *full = prop_val_to_alph(get_prop_value(net.get(), SIGMA), ALPH_LABEL_FORM);
  EXPECT_EQ(AlphMembers(full), (std::vector<uint32_t>{a, b, c}));
  free_alph(full);
  const OBJECT *vector = get_prop_value(net.get(), EQV_VECTOR);
  ASSERT_NE(vector, nullptr);
  ASSERT_EQ(vector->value.sequence->count, 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(vector->value.sequence->items.numbers[i], 1);
  ALPH *sides = side_sigma(net.get(), BOTH_SIDES);
  EXPECT_EQ(AlphMembers(sides), (std::vector<uint32_t>{a, b, c}));
  free_alph(sides);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));

  restore_label_set(net.get(), nullptr);
  EXPECT_FALSE(net->flags & NET_REDUCED_LABELSET);
  EXPECT_EQ(Arcs(net.get()), before);
  EXPECT_EQ(net->num_arcs, 3);
  EXPECT_EQ(get_prop_value(net.get(), SIGMA), nullptr);
  EXPECT_EQ(get_prop_value(net.get(), EQV_VECTOR), nullptr);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
  EXPECT_TRUE(errors_seen.empty());
}

// [a b | b a]: a and b lead to different states, so nothing is reduced.
// Reducing twice, or reducing shared arc lists, is refused.
TEST_F(LabelsetTest, RefusalsAndSingletonClasses) {
  NetPtr net(BuildNetwork(4, {3}, {{0, a, 1}, {1, b, 3}, {0, b, 2}, {2, a, 3}}));
  testing::internal::CaptureStdout();
  reduce_label_set(net.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Does not reduce: all equivalence classes are singleton sets.\n");
  EXPECT_FALSE(net->flags & NET_REDUCED_LABELSET);
  EXPECT_EQ(net->num_arcs, 4);

  NetPtr same(BuildNetwork(2, {1}, {{0, a, 1}, {0, b, 1}}));
  reduce_label_set(same.get());
  reduce_label_set(same.get());
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"The labelset has already been reduced."}));
  EXPECT_EQ(same->num_arcs, 1);

  errors_seen.clear();
  EXPECT_EQ(get_eqv_label_map(net.get()), nullptr);
  restore_label_set(net.get(), nullptr);
  EXPECT_EQ(warnings_seen, (std::vector<std::string>{"The labelset has not been reduced.",
                                                     "Nothing to do. The labelset has not been reduced."}));
  int32_t count = 0;
  EXPECT_EQ(make_eqv_vector(nullptr, net->labels, &count), nullptr);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"make_eqv_vector: Bad call"}));

  // An empty slot of the vector is reported by its position and skipped.
  errors_seen.clear();
  NETWORK *slots[] = {same.get(), nullptr, net.get()};
  NV gapped = {3, slots};
  TablePtr table(eqv_classes(&gapped));
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"No net at position 1."}));
  EXPECT_EQ(TableClasses(table.get()), (Classes{{a}, {b}}));
}

// Labels equal only up to their last arc are told apart: at the start a
// goes to 1 and 2, b only to 2.
TEST_F(LabelsetTest, NondeterministicLabelsKeepTheirDestinationSets) {
  NetPtr net(BuildNetwork(4, {3}, {{0, a, 1}, {0, a, 2}, {0, b, 2}, {1, c, 3}, {2, d, 3}}));
  EXPECT_EQ(ClassesOf(net.get()), (Classes{{a}, {b}, {c}, {d}}));
  NetPtr same_sets(BuildNetwork(4, {3}, {{0, a, 1}, {0, a, 2}, {0, b, 2}, {0, b, 1}, {1, c, 3}, {2, d, 3}}));
  EXPECT_EQ(ClassesOf(same_sets.get()), (Classes{{a, b}, {c}, {d}}));
  const oracle::Language before = oracle::Enumerate(net.get(), 3);
  testing::internal::CaptureStdout();
  reduce_label_set(net.get());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(oracle::Enumerate(net.get(), 3), before);
}

// Classes come in the label order of their first members: EPSILON, OTHER,
// then by name (letters before digits). The label map of a reduced network sends every label to
// the lowest id of its class.
TEST_F(LabelsetTest, ClassOrderAndLabelMap) {
  const uint32_t seven = Sym("7"), x = Sym("x"), y = Sym("y");
  NetPtr net(BuildNetwork(3, {2}, {{0, x, 1}, {0, seven, 1}, {0, OTHER, 1}, {0, EPSILON, 2}, {1, y, 2},
                                   {1, OTHER, 2}, {1, a, 1}}));
  EXPECT_EQ(ClassesOf(net.get()), (Classes{{EPSILON}, {OTHER}, {a}, {y}, {seven, x}}));
  reduce_label_set(net.get());
  ALPH *map = get_eqv_label_map(net.get());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map, get_eqv_label_map(net.get()));
  EXPECT_EQ(map->items[x], seven);
  EXPECT_EQ(map->items[seven], seven);
  EXPECT_EQ(map->items[y], y);
  EXPECT_EQ(map->items[OTHER], OTHER);
  TablePtr table(net_eqv_class_table(net.get()));
  ASSERT_NE(table, nullptr);
  ASSERT_GT(table->count, static_cast<int32_t>(seven));
  EXPECT_EQ(AlphMembers(table->entries[seven]), (std::vector<uint32_t>{seven, x}));
  EXPECT_EQ(table->entries[x], nullptr);
  EQV_CLASS_TABLE *slot = nullptr;
  ALPH *expanded = expand_reduced_labels(net.get(), &slot);
  std::vector<uint32_t> expected{OTHER, seven, x, y, a};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(AlphMembers(expanded), expected);
  EXPECT_NE(slot, nullptr);
  free_alph(expanded);
  free_eqv_class_table(&slot);
  EXPECT_EQ(slot, nullptr);
}

// "SIGMA" and "EQV-VECTOR" as a file could bring them: wrong lengths,
// class numbers out of range, a label listed twice or a vector of another
// type are refused before anything is used as an index; nothing changes.
TEST_F(LabelsetTest, MalformedKeptPropertiesAreRefused) {
  struct Case {
    const char *what;
    std::vector<intptr_t> numbers;  // the class numbers (empty: a string object instead)
    bool twice;                     // "SIGMA" lists a twice
    std::string error;              // reported error, or "" for a warning
  };
  const std::vector<Case> cases = {
      {"short", {1, 1}, false, "restore_label_set: Bad length for EQV_VECTOR: 2"},
      {"long", {1, 1, 1, 1}, false, "restore_label_set: Bad length for EQV_VECTOR: 4"},
      {"zero", {1, 0, 1}, false, "restore_label_set: Bad class number in EQV_VECTOR: 0"},
      {"too high", {1, 4, 1}, false, "restore_label_set: Bad class number in EQV_VECTOR: 4"},
      {"negative", {1, -7, 1}, false, "restore_label_set: Bad class number in EQV_VECTOR: -7"},
      {"huge", {1, 1, intptr_t{1} << 40}, false, "restore_label_set: Bad class number in EQV_VECTOR: 0"},
      {"twice", {1, 1, 1}, true, "restore_label_set: Bad class number in EQV_VECTOR: 1"},
      {"not numbers", {}, false, ""},
  };
  for (const Case &kase : cases) {
    NetPtr net(BuildNetwork(2, {1}, {{0, a, 1}, {0, b, 1}, {0, c, 1}}));
    reduce_label_set(net.get());
    if (kase.twice) {
      ALPH *listed = make_alph(ALPH_LABEL_FORM, 3);
      listed->items[0] = a;
      listed->items[1] = a;
      listed->items[2] = b;
      add_prop(SIGMA, net.get(), record_sigma(listed));
      free_alph(listed);
    }
    if (kase.numbers.empty()) {
      add_prop(EQV_VECTOR, net.get(), make_object(OBJECT_STRING));
    } else {
      add_prop(EQV_VECTOR, net.get(), IntegerArray(kase.numbers));
    }
    errors_seen.clear();
    warnings_seen.clear();
    EXPECT_EQ(get_eqv_label_map(net.get()), nullptr) << kase.what;
    restore_label_set(net.get(), nullptr);
    if (kase.error.empty()) {
      EXPECT_TRUE(errors_seen.empty()) << kase.what;
      EXPECT_EQ(warnings_seen, (std::vector<std::string>{"Cannot find the equivalence class map.",
                                                         "No EQV_VECTOR.  Nothing to restore."}))
          << kase.what;
    } else {
      EXPECT_EQ(errors_seen, (std::vector<std::string>{kase.error, kase.error})) << kase.what;
    }
    EXPECT_TRUE(net->flags & NET_REDUCED_LABELSET) << kase.what;
    EXPECT_EQ(net->num_arcs, 1) << kase.what;
    free_prop_list(net.get());
  }
}

// Laws on small random networks, deterministic or not: the classes are the
// brute-force partition by destination sets; reducing keeps every class's
// first label and then restoring gives back the same arcs at every state
// and the same relation.
TEST_F(LabelsetTest, LawsOnRandomNetworks) {
  std::mt19937 random(20251);
  const std::vector<uint32_t> labels = oracle::MakeLabels(5, 3);
  int reduced = 0;
  for (int round = 0; round < 300; round++) {
    oracle::RandomShape shape;
    shape.states = 2 + static_cast<int>(random() % 5);
    shape.arcs = static_cast<int>(random() % 14);
    shape.epsilon_share = round % 3 == 0 ? 0.15 : 0.0;
    NetPtr net(oracle::RandomNetwork(random, labels, shape));
    // Twins of a label: each arc of x also gets y, so x and y agree.
    const uint32_t x = labels[random() % labels.size()], y = labels[random() % labels.size()];
    if (round % 2 == 0 && x != y) {
      bool y_used = false;
      for (STATE *state = net->states; state != nullptr; state = state->next)
        for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) y_used |= arc_label(arc) == y;
      if (!y_used)
        for (STATE *state = net->states; state != nullptr; state = state->next)
          for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
            if (arc_label(arc) == x) add_arc_to_state(net.get(), state, y, arc->destination);
    }
    // Some networks come minimized, with the claims that go with it.
    if (round % 4 == 1) min_fsm(net.get(), 0);
    const Classes classes = ClassesOf(net.get());
    const std::set<std::vector<uint32_t>> as_set(classes.begin(), classes.end());
    ASSERT_EQ(as_set, BruteForceClasses(net.get())) << "round " << round;
    for (size_t i = 1; i < classes.size(); i++)
      ASSERT_LT(compare_arc_labels(classes[i - 1][0], classes[i][0]), 0) << "round " << round;

    const ArcsByState before = Arcs(net.get());
    const oracle::Language language = oracle::Enumerate(net.get(), 4);
    testing::internal::CaptureStdout();
    reduce_label_set(net.get());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(oracle::ClaimsHold(net.get())) << "round " << round;
    if (net->flags & NET_REDUCED_LABELSET) {
      reduced++;
      restore_label_set(net.get(), nullptr);
    }
    ASSERT_EQ(Arcs(net.get()), before) << "round " << round;
    ASSERT_EQ(oracle::Enumerate(net.get(), 4), language) << "round " << round;
    ASSERT_TRUE(oracle::ClaimsHold(net.get())) << "round " << round;
  }
  EXPECT_GT(reduced, 50);
  EXPECT_TRUE(errors_seen.empty());
}

// A copy of a reduced network carries the kept properties and restores on
// its own.
TEST_F(LabelsetTest, CopiesRestoreOnTheirOwn) {
  NetPtr net(BuildNetwork(3, {2}, {{0, a, 1}, {0, b, 1}, {1, c, 2}, {1, d, 2}}));
  reduce_label_set(net.get());
  NetPtr copy(copy_fsm(net.get()));
  free_prop_list(net.get());
  restore_label_set(copy.get(), nullptr);
  EXPECT_EQ(copy->num_arcs, 4);
  EXPECT_FALSE(copy->flags & NET_REDUCED_LABELSET);
}

}  // namespace
