/*
 * Checks alphabets in their two forms: the binary form marks an id at its own index, and the label
 * form lists ids in items. Expected members are written as plain vectors and compared through
 * AlphMembers, which reads either form, while len, max and items are checked directly where the
 * layout matters. Later tests go on to networks, whose arcs supply labels and symbols, and to the
 * label maps that give ids their meaning. Alphabets made by a test are freed by it, and the
 * records come from shared heaps that reuse them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/heap.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"

namespace {

using text_test::errors_seen;

class AlphTest : public label_test::LabelTest {
 protected:
  // PAIR_SIGMA is a global that changes how symbols are collected from arcs. It is reset here as
  // well, so a test that leaves early cannot pass its setting on.
  void TearDown() override {
    PAIR_SIGMA = 0;
    LabelTest::TearDown();
  }
  static ALPH *Binary(const std::vector<uint32_t> &ids) {
    return labels_to_alph(ids.data(), static_cast<int32_t>(ids.size()));
  }
  // Copies the ids as they stand, without sorting or dropping anything, so a test can set up lists
  // with repeats, a chosen order or NO_LABEL. It relies on make_alph setting len to the number
  // asked for.
  static ALPH *List(const std::vector<uint32_t> &ids) {
    ALPH *alph = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); i++) alph->items[i] = ids[i];
    return alph;
  }
};

// Walks the linked list of heaps and gives null when no heap has the name, so callers check the
// result before using it.
HEAP *HeapNamed(const char *name) {
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, name) == 0) return heap;
  return nullptr;
}

// A request for 5 items gets room for 8, one for 9 gets 16, and one for 3 is raised to the minimum
// of 4. Zero and negative lengths give len 0 and no item vector at all.
TEST_F(AlphTest, MakeAlphSizesItemsToAPowerOfTwoOfAtLeastFour) {
  struct Case {
    int type;
    int32_t len;
    int32_t max;
  } cases[] = {{ALPH_BINARY_FORM, 5, 8}, {ALPH_LABEL_FORM, 0, 0}, {ALPH_BINARY_FORM, 3, 4},
               {ALPH_BINARY_FORM, 4, 4}, {ALPH_LABEL_FORM, 9, 16}, {ALPH_BINARY_FORM, -2, 0}};
  for (const Case &c : cases) {
    ALPH *alph = make_alph(c.type, c.len);
    EXPECT_EQ(alph->max, c.max) << c.len;
    EXPECT_EQ(alph->len, c.len < 0 ? 0 : c.len);
    EXPECT_EQ(alph->items == nullptr, c.max == 0);
    EXPECT_EQ(alph->type, c.type);
    EXPECT_EQ(alph->live, 1);
    // Runs to max rather than len, so the spare slots are checked too: with 5 items asked for, all
    // 8 must be zero.
    for (int32_t i = 0; i < alph->max; i++) EXPECT_EQ(alph->items[i], 0u);
    free_alph(alph);
  }
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(AlphTest, BadRequestsAreReportedAndGiveUsableAlphabets) {
  ALPH *bad_type = make_alph(3, 2);
  // 0x1000000 is 16777216, two above the limit of 16777214. This one request is reported twice, by
  // make_alph and by make_alph_items, which with the bad type makes three messages.
  ALPH *huge = make_alph(ALPH_BINARY_FORM, 0x1000000);
  ASSERT_EQ(errors_seen.size(), 3u);
  EXPECT_EQ(errors_seen[0], "make_alph: Bad type: 3");
  EXPECT_EQ(errors_seen[1], "make_alph: Cannot allocate alphabet larger than MAX_LABEL, size requested was 16777216");
  EXPECT_EQ(errors_seen[2], "make_alph_items: Alphabet length (16777216) exceeds MAX_LABEL (16777214)");
  EXPECT_EQ(huge->len, 0);  // no items, so nothing can be indexed
  EXPECT_EQ(huge->items, nullptr);
  EXPECT_EQ(adjust_alph_size(nullptr, 3), nullptr);
  EXPECT_EQ(errors_seen.back(), "adjust_alph_size: argument is NULL");
  free_alph(bad_type);
  free_alph(huge);
}

TEST_F(AlphTest, RecycledItemVectorsComeBackZeroed) {
  ALPH *a = make_alph(ALPH_BINARY_FORM, 8);
  for (int i = 0; i < 8; i++) a->items[i] = 0xdead;
  uint32_t *old = a->items;
  free_alph(a);
  // A length of 5 is rounded up to 8, the size of the vector just freed, and so the same memory
  // can be handed out. The form of the alphabet plays no part in that.
  ALPH *b = make_alph(ALPH_LABEL_FORM, 5);
  EXPECT_EQ(b->items, old);  // the same vector, handed out again ...
  // Index 7 is past len 5 but within max 8, and the old contents must be gone from there as well.
  for (int i = 0; i < 8; i++) EXPECT_EQ(b->items[i], 0u);  // ... cleared
  free_alph(b);
}

TEST_F(AlphTest, AddingGrowsBinaryLenAndIgnoresEpsilon) {
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 5);
  // Set by hand, so that a change of len by one of the next two calls would show. Neither EPSILON
  // nor NO_LABEL may count as a member.
  alph->len = 4;
  ASSERT_EQ(alph->max, 8);
  sigma_add_to(EPSILON, alph);
  sigma_add_to(NO_LABEL, alph);
  EXPECT_EQ(alph->len, 4);
  EXPECT_TRUE(AlphMembers(alph).empty());
  // Id 9 needs index 9, thus ten slots. That exceeds the 8 available, so the vector grows to 16
  // and len becomes 10.
  sigma_add_to(9, alph);
  EXPECT_EQ(alph->len, 10);
  EXPECT_EQ(alph->max, 16);
  // An id below len just sets its slot; nothing grows.
  sigma_add_to(2, alph);
  EXPECT_EQ(AlphMembers(alph), (std::vector<uint32_t>{2, 9}));
  EXPECT_TRUE(sigma_member(alph, 9));
  // Id 10 equals len, so it lies outside the alphabet although max leaves room for that index.
  EXPECT_FALSE(sigma_member(alph, 10));
  EXPECT_FALSE(sigma_member(nullptr, 9));
  free_alph(alph);
}

TEST_F(AlphTest, ConversionsBetweenForms) {
  ALPH *alph = List({7, 3});
  // The highest id is 7, so the binary form needs indices 0 to 7 and len 8. Turning it back lists
  // the ids in ascending order, and the original order 7, 3 is lost.
  label_to_binary(alph);
  EXPECT_EQ(alph->type, ALPH_BINARY_FORM);
  EXPECT_EQ(alph->len, 8);
  EXPECT_EQ(AlphMembers(alph), (std::vector<uint32_t>{3, 7}));
  binary_to_label(alph);
  EXPECT_EQ(alph->type, ALPH_LABEL_FORM);
  EXPECT_EQ(alph->len, 2);
  EXPECT_EQ(alph->items[0], 3u);
  EXPECT_EQ(alph->items[1], 7u);
  free_alph(alph);

  // Lists without a real id become empty binary alphabets without items;
  // EPSILON alone is a member.
  struct Case {
    std::vector<uint32_t> ids;
    int32_t len;
  } cases[] = {{{}, 0}, {{NO_LABEL, NO_LABEL}, 0}, {{EPSILON}, 1}, {{NO_LABEL, EPSILON}, 1}};
  for (const Case &c : cases) {
    ALPH *list = List(c.ids);
    label_to_binary(list);
    EXPECT_EQ(list->len, c.len) << c.ids.size();
    // EPSILON has index 0, so an alphabet of EPSILON alone has len 1 and needs an item vector,
    // unlike the lists that hold no id.
    EXPECT_EQ(list->items == nullptr, c.len == 0);
    free_alph(list);
  }
}

TEST_F(AlphTest, RemovingTheLastMemberShrinksBinaryLen) {
  ALPH *alph = Binary({2, 5, 9});
  // After 9 is removed, len falls back to one past the next member, 5, and becomes 6. Once 2 and
  // then 5 are gone no member is left and it drops to 0.
  sigma_remove_from(alph, 9);
  EXPECT_EQ(alph->len, 6);
  sigma_remove_from(alph, 2);  // not the last: len stays
  EXPECT_EQ(alph->len, 6);
  sigma_remove_from(alph, 5);
  EXPECT_EQ(alph->len, 0);
  free_alph(alph);
  ALPH *epsilon_only = Binary({EPSILON});
  EXPECT_EQ(epsilon_only->len, 1);
  sigma_remove_from(epsilon_only, EPSILON);
  EXPECT_EQ(epsilon_only->len, 0);
  free_alph(epsilon_only);
  ALPH *list = List({4, 6, 8});
  // In the label form the ids behind the removed one move down a place, so 6 and 8 now stand at
  // positions 0 and 1.
  sigma_remove_from(list, 4);  // order kept
  ASSERT_EQ(list->len, 2);
  EXPECT_EQ(list->items[0], 6u);
  EXPECT_EQ(list->items[1], 8u);
  free_alph(list);
}

TEST_F(AlphTest, DifferenceAndEquality) {
  const uint32_t a = Sym("a"), b = Sym("b");
  ALPH *ab = Binary({a, b}), *just_b = Binary({b}), *ab_list = List({b, a});
  ALPH *d1 = sigma_difference(ab, just_b);
  EXPECT_EQ(AlphMembers(d1), (std::vector<uint32_t>{a}));
  // The result is cut to its highest member: b is taken out, so len ends just after a and not
  // after b.
  EXPECT_EQ(d1->len, static_cast<int32_t>(a + 1));
  ALPH *d2 = sigma_difference(just_b, just_b);
  EXPECT_TRUE(AlphMembers(d2).empty());
  EXPECT_EQ(d2->len, 0);
  ALPH *d3 = sigma_difference(ab_list, just_b);  // label-form operand
  EXPECT_EQ(AlphMembers(d3), (std::vector<uint32_t>{a}));

  ALPH *short_one = Binary({1, 2});
  // Spare slots behind the last member must not make two alphabets differ. After the comparison
  // len is 3, one past the member 2, although the size was adjusted to 6.
  ALPH *long_one = adjust_alph_size(Binary({1, 2}), 6);
  EXPECT_EQ(sigma_equal_p(short_one, long_one), 1);
  EXPECT_EQ(long_one->len, 3);
  ALPH *other = Binary({1, 2, 4});
  EXPECT_EQ(sigma_equal_p(short_one, other), 0);
  EXPECT_EQ(other->len, 5);
  // Neither the form nor the order matters: the list b, a equals the binary alphabet of a and b.
  EXPECT_EQ(sigma_equal_p(ab_list, ab), 1);
  for (ALPH *x : {ab, just_b, ab_list, d1, d2, d3, short_one, long_one, other}) free_alph(x);
}

TEST_F(AlphTest, UnionsTurnLabelTargetsBinaryOrBackIntoSortedLists) {
  ALPH *target = List({9, 4});
  ALPH *other = Binary({1, 12});
  // The target itself changes form. Its new len is 13, one past the 12 that came from the other
  // alphabet.
  sigma_union_in_place(target, other);
  EXPECT_EQ(target->type, ALPH_BINARY_FORM);
  EXPECT_EQ(target->len, 13);
  EXPECT_EQ(AlphMembers(target), (std::vector<uint32_t>{1, 4, 9, 12}));
  // A null operand counts as empty, so this yields a separate alphabet with the same members,
  // which has to be freed on its own.
  ALPH *copy = sigma_union(nullptr, other);
  EXPECT_EQ(AlphMembers(copy), (std::vector<uint32_t>{1, 12}));
  ALPH *from = List({30, 20, 30});
  // The repeated 30 appears once in the result and the ids come out sorted, while the list passed
  // in stays a separate object.
  ALPH *labels = label_alph_union(from, nullptr);
  EXPECT_EQ(labels->type, ALPH_LABEL_FORM);
  EXPECT_EQ(AlphMembers(labels), (std::vector<uint32_t>{20, 30}));
  for (ALPH *x : {target, other, copy, from, labels}) free_alph(x);
}

TEST_F(AlphTest, FreeingTwiceFreesOnce) {
  init_alph_heaps();
  HEAP *alphabets = HeapNamed("Alphabets");
  ASSERT_NE(alphabets, nullptr);
  // Heap counters outlive a single test, so the checks compare with this starting value and not
  // with zero.
  const int64_t before = alphabets->live;
  ALPH *alph = make_alph(ALPH_LABEL_FORM, 3);
  EXPECT_EQ(alphabets->live, before + 1);
  free_alph(alph);
  // The second call must leave the count alone; if it were lowered twice, it would end at one
  // below the starting value.
  free_alph(alph);
  EXPECT_EQ(alphabets->live, before);
  // Built by hand from allocated memory, since free_alph_vector releases the vector along with its
  // alphabets. The null entry in the middle has to be passed over.
  ALPH_VECTOR *vector = static_cast<ALPH_VECTOR *>(vantle_malloc(sizeof(ALPH_VECTOR), "TEST"));
  vector->len = 3;
  vector->alphs = static_cast<ALPH **>(vantle_malloc(3 * sizeof(ALPH *), "TEST"));
  vector->alphs[0] = make_alph(ALPH_LABEL_FORM, 1);
  vector->alphs[1] = nullptr;
  vector->alphs[2] = make_alph(ALPH_BINARY_FORM, 7);
  free_alph(vector->alphs[0]);  // already freed: skipped
  free_alph_vector(vector);
  EXPECT_EQ(alphabets->live, before);
}

// Filling a label-form alphabet keeps the order of first occurrence, also
// when several alphabets are filled in turn and one is changed in place.
TEST_F(AlphTest, LabelFormFillKeepsFirstOccurrenceOrder) {
  // A fixed seed gives the same sequence on every run, so a failing step number can be reproduced.
  std::mt19937 random(7);
  constexpr int kAlphs = 3;
  ALPH *alphs[kAlphs];
  std::vector<uint32_t> expected[kAlphs];
  for (ALPH *&alph : alphs) alph = make_alph(ALPH_LABEL_FORM, 0);
  for (int step = 0; step < 20000; step++) {
    const int k = static_cast<int>(random() % kAlphs);
    // Ids run from 1 to 300, which leaves out 0, the id of EPSILON. The small range makes repeats
    // frequent over 20000 steps.
    const uint32_t id = 1 + random() % 300;
    std::vector<uint32_t> &ref = expected[k];
    // Values 0, 1 and 2 pick the special operations, one chance in twenty each; the other
    // seventeen add an id in the ordinary way.
    switch (random() % 20) {
      case 0: {  // remove
        // The id may be absent, and then both the alphabet and the reference vector stay as they
        // are.
        label_remove_from(alphs[k], id);
        ref.erase(std::remove(ref.begin(), ref.end(), id), ref.end());
        break;
      }
      case 1: {  // appended by hand, behind the index's back
        if (std::find(ref.begin(), ref.end(), id) != ref.end()) break;
        const int32_t n = alphs[k]->len;
        // The size has to be raised before the store, because position n may lie just past the end
        // of the items. The check above keeps the list free of duplicates.
        adjust_alph_size(alphs[k], n + 1);
        alphs[k]->items[n] = id;
        ref.push_back(id);
        break;
      }
      case 2: {  // replaced by a copy in a recycled record
        // The copy is taken while the original is still alive. Its order must match too, since the
        // reference vector is not touched in this case.
        ALPH *copy = copy_alphabet(alphs[k]);
        free_alph(alphs[k]);
        alphs[k] = copy;
        break;
      }
      default:
        sigma_add_to(id, alphs[k]);
        if (std::find(ref.begin(), ref.end(), id) == ref.end()) ref.push_back(id);
    }
    // Compares the whole list at every step, so a wrong order shows up at the operation that
    // caused it.
    ASSERT_EQ(AlphMembers(alphs[k]), ref) << "step " << step;
    // Asks about the id just handled, which covers ids that were removed or were never there as
    // well as those added.
    ASSERT_EQ(sigma_member(alphs[k], id), std::find(ref.begin(), ref.end(), id) != ref.end());
  }
  for (ALPH *alph : alphs) free_alph(alph);
}

TEST_F(AlphTest, NetworkSigmaAndLabelOrder) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), ab = Pair(a, b), ca = Pair(c, EPSILON);
  NETWORK *net = make_network();
  // The states are created in reverse because a new state goes to the front of the network's list;
  // s0, made last, comes first.
  STATE *s2 = make_state(nullptr, net), *s1 = make_state(nullptr, net), *s0 = make_state(nullptr, net);
  net->start = s0;
  // States in list order s0, s1, s2; labels first met: c, a:b, a, c:0.
  struct Arc {
    STATE *from;
    uint32_t label;
    STATE *to;
  } arcs_made[] = {{s0, c, s1}, {s0, ab, s2}, {s1, a, s2}, {s1, c, s1}, {s2, ca, s0}, {s2, EPSILON, s1}};
  for (const Arc &arc : arcs_made) append_arc_to_state(make_arc(arc.label, arc.to, net), arc.from, net);
  // Collects each distinct label in the order the arcs are met. The second c and the EPSILON arc
  // add nothing, and the pairs raise the arity to 2.
  ALPH *labels = update_label_alphabet(net);
  EXPECT_EQ(labels, net->labels);
  EXPECT_EQ(net->arity, 2);
  EXPECT_EQ(AlphMembers(labels), (std::vector<uint32_t>{c, ab, a, ca}));
  // Here the pairs are split into their symbols: a:b supplies a and b, while the empty side of c:0
  // supplies nothing.
  EXPECT_EQ(AlphMembers(sigma(net)), (std::vector<uint32_t>{a, b, c}));
  EXPECT_EQ(AlphMembers(lower_sigma(net)), (std::vector<uint32_t>{a, b, c}));
  // The upper sides are c, a from a:b, a, and c from c:0, so b is missing. This alphabet belongs
  // to the caller and is freed below, unlike the ones held by the network.
  ALPH *upper = side_sigma(net, UPPER);
  EXPECT_EQ(AlphMembers(upper), (std::vector<uint32_t>{a, c}));
  EXPECT_EQ(max_side_id(labels, LOWER), c);
  ALPH *arcs = sigma_from_arcs(net);
  EXPECT_EQ(AlphMembers(arcs), (std::vector<uint32_t>{a, b, c}));
  // With the setting on, pair labels are kept whole: a:b and c:0 appear under their own ids, and
  // b, which occurs just inside a pair, is absent.
  PAIR_SIGMA = 1;
  ALPH *pairs = sigma_from_arcs(net);
  EXPECT_EQ(AlphMembers(pairs), (std::vector<uint32_t>{a, c, ab, ca}));
  PAIR_SIGMA = 0;
  // The symbol z enters the sigma without any arc that carries it, and that is what unused_sigma
  // must find.
  sigma_add_to(Sym("z"), net->sigma);
  ALPH *unused = unused_sigma(net);
  EXPECT_EQ(AlphMembers(unused), (std::vector<uint32_t>{Sym("z")}));
  for (ALPH *x : {upper, arcs, pairs, unused}) free_alph(x);
  free_network(net);
}

TEST_F(AlphTest, RenumberingThroughTheInverseMap) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NETWORK *net = null_fsm();
  STATE *final = make_state(nullptr, net);
  final->flags |= STATE_FINAL;
  append_arc_to_state(make_arc(b, final, net), net->start, net);
  append_arc_to_state(make_arc(a, net->start, net), final, net);
  update_label_alphabet(net);  // the final state is first in the list: a, b
  // Turns the list around: the index is the label id and the value its position. With labels a, b
  // the entry for a is 0 and the one for b is 1, and an id not in the list holds NO_LABEL.
  ALPH *inverse = alph_inverse_map(net->labels);
  EXPECT_EQ(inverse->len, static_cast<int32_t>(b + 1));
  EXPECT_EQ(inverse->items[a], 0u);
  EXPECT_EQ(inverse->items[b], 1u);
  EXPECT_EQ(inverse->items[5], NO_LABEL);
  renumber_arc_labels(net, inverse);  // to dense positions
  EXPECT_EQ(arc_label(net->start->arcs), 1u);
  EXPECT_EQ(arc_label(final->arcs), 0u);
  // The label alphabet maps positions to ids, so using it as the map undoes the step before:
  // position 1 becomes b again and 0 becomes a.
  renumber_arc_labels(net, net->labels);  // and back
  EXPECT_EQ(arc_label(net->start->arcs), b);
  EXPECT_EQ(arc_label(final->arcs), a);
  EXPECT_TRUE(errors_seen.empty());
  // A map of two items covers indices 0 and 1, and the ids of a and b both lie beyond it. Each of
  // the two arcs is reported, starting with a because the final state comes first.
  ALPH *short_map = make_alph(ALPH_LABEL_FORM, 2);
  renumber_arc_labels(net, short_map);
  ASSERT_EQ(errors_seen.size(), 2u);
  EXPECT_EQ(errors_seen[0], "renumber_arc_labels: Arc label out of range: " + std::to_string(a));
  free_alph(short_map);
  free_alph(inverse);
  free_network(net);
}

// A network changes maps only when its ids mean the same under both: every
// id a built-in of its own map and of the other one. Only the Default map
// has built-ins, so elsewhere only a network without symbols moves.
TEST_F(AlphTest, LabelMapsOfNetworks) {
  SYMBOL_MAP *other_map = make_symbol_map("Other", 100);
  SYMBOL_MAP *default_map = LABEL_MAP;
  struct Case {
    const char *name;
    uint32_t symbol;  // NO_LABEL: a network without symbols
    SYMBOL_MAP *own;
    SYMBOL_MAP *current;
    int result;
  };
  const Case cases[] = {
      {"small ids of a map without built-ins", Sym("b"), other_map, default_map, 1},
      {"a map without symbols", NO_LABEL, other_map, default_map, 0},
      {"built-ins into a map without built-ins", Sym("a"), default_map, other_map, 1},
      {"nothing into a map without built-ins", NO_LABEL, default_map, other_map, 0},
      {"ids beyond the built-ins", Sym("word"), other_map, default_map, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NETWORK *net = c.symbol == NO_LABEL ? null_fsm() : label_fsm(c.symbol);
    // Assigned directly, so the network claims a map under which its symbol was not made; the
    // check has just the ids and the two maps to go by.
    net->label_map = c.own;
    ASSERT_EQ(set_label_map(c.current == default_map ? nullptr : c.current), 0);
    errors_seen.clear();
    EXPECT_EQ(check_current_label_map(net), c.result);
    // On success the network is moved to the current map. On refusal it keeps its own map and
    // exactly one message is recorded.
    EXPECT_EQ(net->label_map, c.result == 0 ? c.current : c.own);
    EXPECT_EQ(errors_seen.size(), static_cast<size_t>(c.result));
    // Null selects the Default map again. The next case builds its network and the later checks
    // compare maps with that one in force.
    ASSERT_EQ(set_label_map(nullptr), 0);
    free_network(net);
  }
  // Messages are cleared at the start of a case, so this is the one from the last case, the
  // network of "word".
  EXPECT_EQ(errors_seen.back(),
            "The label map of the network and thecurrent label map are different.\n"
            "    Network has 'Other', current label map is 'Default'.");

  NETWORK *plain = label_fsm(Sym("a"));  // only built-in ids
  NETWORK *rich = label_fsm(Sym("word"));
  rich->label_map = other_map;
  EXPECT_EQ(check_common_label_map(plain, rich), 1);
  EXPECT_EQ(errors_seen.back(),
            "Networks do not have a common label map.\n    One specifies 'Default', another specifies 'Other'.");
  NETWORK *empty = null_fsm();
  EXPECT_EQ(check_common_label_map(empty, plain), 0);
  // Vectors: a network without symbols follows the others; a network of
  // built-ins cannot follow one under a map without them.
  empty->label_map = other_map;
  NETWORK *follows[] = {plain, nullptr, empty};
  // The vector lives on the stack over a local array and owns nothing, so the networks are freed
  // one by one at the end. Its null entry must be skipped.
  NV nv = {3, follows};
  EXPECT_EQ(unify_nv_label_maps(&nv), 0);
  EXPECT_EQ(empty->label_map, default_map);
  empty->label_map = other_map;
  NETWORK *leads[] = {empty, plain};
  nv = {2, leads};
  EXPECT_EQ(unify_nv_label_maps(&nv), 0);
  EXPECT_EQ(empty->label_map, default_map);  // the earlier network follows the later one
  NETWORK *clash[] = {plain, nullptr, rich};
  nv = {3, clash};
  // Earlier messages are still recorded, so the count is compared before and after the call.
  const size_t errors = errors_seen.size();
  EXPECT_EQ(unify_nv_label_maps(&nv), 1);
  EXPECT_EQ(errors_seen.size(), errors + 1);
  // A failed attempt must leave the first network under the map it had.
  EXPECT_EQ(plain->label_map, default_map);
  for (NETWORK *net : {plain, rich, empty}) free_network(net);
}

}  // namespace
