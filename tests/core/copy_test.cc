/*
 * Checks that copying property values and whole networks gives independent objects, sharing just
 * what no single owner may free: interned names, label names and the label map. The first half
 * copies objects, sequences and property lists and then frees both sides. The second half builds
 * small networks with Build, runs copy_fsm and compares the result through ExpectMirror, which
 * relies on copy_fsm leaving in each source state's client word a pointer to its copy. Later tests
 * cover the other storage forms: shared arc lists, arc vectors and compacted blocks.
 */
#include "core/copy.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calculus/optimize.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/vector_state.h"
#include "tests/core/prop_test_util.h"

namespace {

using prop_test::Keys;
using prop_test::NetPtr;
using prop_test::NewFat;
using prop_test::PropTest;
using prop_test::StringObject;
using prop_test::Text;

// ---------------------------------------------------------------------------
// Property objects.

// Which strings a copy shares: interned names and label names only.
TEST_F(PropTest, CopySymbolStringSharesOnlyInternedAndLabelNames) {
  FAT_STRING label_name = LABEL_MAP->items[Sym("tok")]->name;
  // Same text as the label name but a separate string. The two must be treated differently, so
  // sharing has to go by identity and not by comparing characters.
  FAT_STRING owned = NewFat("tok");
  EXPECT_EQ(copy_symbol_string(NETWORKNAME), NETWORKNAME);
  EXPECT_EQ(copy_symbol_string(label_name), label_name);
  EXPECT_EQ(copy_symbol_string(nullptr), nullptr);
  FAT_STRING copy = copy_symbol_string(owned);
  EXPECT_NE(copy, owned);
  EXPECT_EQ(Text(copy), "tok");
  vantle_free(copy);
  vantle_free(owned);
}

// Each object is copied, then original and copy are freed separately: the
// sanitizer build catches any owned part the two share.
TEST_F(PropTest, CopyObjectOfEveryType) {
  FAT_STRING label_name = LABEL_MAP->items[Sym("lab")]->name;
  std::vector<OBJECT *> objects;
  OBJECT *integer = make_object(OBJECT_INTEGER);
  integer->value.integer = -42;
  objects.push_back(integer);
  OBJECT *character = make_object(OBJECT_CHARACTER);
  character->value.character = 0x1F600;
  objects.push_back(character);
  // Three string objects follow: one owned, one interned name and one label name. The loop below
  // expects a new string for the first and the same pointer for the other two.
  FAT_STRING owned = NewFat("owned");
  objects.push_back(StringObject(owned));
  objects.push_back(StringObject(SIGMA));
  objects.push_back(StringObject(label_name));
  OBJECT *symbol = make_object(OBJECT_SYMBOL);
  symbol->value.symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "test"));
  symbol->value.symbol->name = NewFat("sym");
  objects.push_back(symbol);
  OBJECT *block = make_object(OBJECT_BYTE_BLOCK);
  // The zero byte in second place makes a copy that stops at a string end fail; the block's length
  // has to be used.
  block->value.block = make_byte_block(4, reinterpret_cast<const unsigned char *>("\x01\x00\xff\x7f"));
  objects.push_back(block);
  OBJECT *array = make_object(OBJECT_ARRAY);
  array->value.sequence = make_sequence(3, OBJECT_INTEGER);
  // The items are 1, 11 and 21; the last is compared below, so a copy that stops short is noticed.
  for (int i = 0; i < 3; i++) array->value.sequence->items.numbers[i] = 10 * i + 1;
  objects.push_back(array);

  for (OBJECT *object : objects) {
    OBJECT *copy = copy_object(object);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, object);
    EXPECT_EQ(copy->type, object->type);
    switch (object->type) {
      case OBJECT_INTEGER:
        EXPECT_EQ(copy->value.integer, -42);
        break;
      case OBJECT_CHARACTER:
        EXPECT_EQ(copy->value.character, 0x1F600u);
        break;
      case OBJECT_STRING:
        EXPECT_EQ(Text(copy->value.string), Text(object->value.string));
        // The pointers must be equal exactly when the source was not the owned string. Copying a
        // shared name would be as wrong as sharing an owned one.
        EXPECT_EQ(copy->value.string == object->value.string, object->value.string != owned);
        break;
      case OBJECT_SYMBOL:
        EXPECT_NE(copy->value.symbol, object->value.symbol);
        EXPECT_NE(copy->value.symbol->name, object->value.symbol->name);
        EXPECT_EQ(Text(copy->value.symbol->name), "sym");
        break;
      case OBJECT_BYTE_BLOCK:
        ASSERT_EQ(copy->value.block->length, 4u);
        EXPECT_NE(copy->value.block->bytes, object->value.block->bytes);
        EXPECT_EQ(memcmp(copy->value.block->bytes, "\x01\x00\xff\x7f", 4), 0);
        break;
      case OBJECT_ARRAY:
        ASSERT_EQ(copy->value.sequence->count, 3);
        EXPECT_EQ(copy->value.sequence->items.numbers[2], 21);
        break;
    }
    free_typed_object(copy);
    free_typed_object(object);
  }
  EXPECT_EQ(copy_object(nullptr), nullptr);
}

TEST_F(PropTest, CopySequenceOfEveryElementType) {
  FAT_STRING label_name = LABEL_MAP->items[Sym("lab")]->name;
  // One package mixes the three kinds of name: owned, interned and label name. The copy has to
  // decide for each slot, not once for the sequence.
  SEQUENCE *package = make_sequence(3, SYMBOL_PACKAGE_TYPE);
  package->items.package->names[0] = NewFat("a");
  package->items.package->names[1] = OTHER_NAME;
  package->items.package->names[2] = label_name;
  SEQUENCE *symbols = make_sequence(2, OBJECT_SYMBOL);
  symbols->items.strings[0] = NewFat("b");
  symbols->items.strings[1] = NIL;
  SEQUENCE *characters = make_sequence(2, OBJECT_CHARACTER);
  characters->items.numbers[0] = 'x';
  characters->items.numbers[1] = 0xE9;
  SEQUENCE *blocks = make_sequence(2, OBJECT_BYTE_BLOCK);
  // The second slot stays empty, as does that of the object sequence below; an empty slot must be
  // copied as null, not followed.
  blocks->items.blocks[0] = make_byte_block(2, reinterpret_cast<const unsigned char *>("hi"));
  SEQUENCE *objects = make_sequence(2, SEQUENCE_OF_OBJECTS);
  objects->items.objects[0] = StringObject(NewFat("c"));
  // The five sequences hang from this list, so the copy has to descend a level, and freeing the
  // list at the end releases them too.
  SEQUENCE *lists = make_sequence(5, OBJECT_LIST);
  lists->items.sequences[0] = package;
  lists->items.sequences[1] = symbols;
  lists->items.sequences[2] = characters;
  lists->items.sequences[3] = blocks;
  lists->items.sequences[4] = objects;

  SEQUENCE *copy = copy_sequence(lists);
  ASSERT_EQ(copy->count, 5);
  EXPECT_EQ(copy->type, OBJECT_LIST);
  const SEQUENCE *p = copy->items.sequences[0];
  EXPECT_EQ(p->type, SYMBOL_PACKAGE_TYPE);
  EXPECT_NE(p->items.package->names[0], package->items.package->names[0]);
  EXPECT_EQ(Text(p->items.package->names[0]), "a");
  EXPECT_EQ(p->items.package->names[1], OTHER_NAME);
  EXPECT_EQ(p->items.package->names[2], label_name);
  const SEQUENCE *s = copy->items.sequences[1];
  EXPECT_EQ(Text(s->items.strings[0]), "b");
  EXPECT_NE(s->items.strings[0], symbols->items.strings[0]);
  EXPECT_EQ(s->items.strings[1], NIL);
  EXPECT_EQ(copy->items.sequences[2]->items.numbers[1], 0xE9);
  EXPECT_EQ(copy->items.sequences[3]->items.blocks[0]->length, 2u);
  EXPECT_EQ(copy->items.sequences[3]->items.blocks[1], nullptr);
  EXPECT_EQ(Text(copy->items.sequences[4]->items.objects[0]->value.string), "c");
  EXPECT_EQ(copy->items.sequences[4]->items.objects[1], nullptr);

  SEQUENCE *empty = make_sequence(0, SYMBOL_PACKAGE_TYPE);
  SEQUENCE *empty_copy = copy_sequence(empty);
  EXPECT_EQ(empty_copy->count, 0);
  // Even with no elements a package has its data block, so code may follow items.package without
  // testing the count.
  EXPECT_NE(empty_copy->items.package, nullptr);
  free_sequence(empty_copy);
  free_sequence(empty);
  free_sequence(copy);
  free_sequence(lists);
}

TEST_F(PropTest, DeeplyNestedValuesAreCopiedWithoutRecursion) {
  // With one call per level, even 64 bytes a frame would need 400000 * 64 = 25.6 million bytes of
  // stack, more than the usual 8 MB. Freeing has to cope with the same depth, so both values are
  // released here.
  SEQUENCE *deep = prop_test::DeepSequence(400000);
  SEQUENCE *copy = copy_sequence(deep);
  free_sequence(deep);
  free_sequence(copy);
}

using PropDeathTest = PropTest;

// EXPECT_EXIT runs its statement in a child process, so the exit with code 1 does not end the test
// run. Suites whose names end in DeathTest are run by GoogleTest ahead of the others.
TEST_F(PropDeathTest, SymbolPackagesAndUnknownTypesEndTheProgram) {
  OBJECT package{SYMBOL_PACKAGE_TYPE, {}};
  EXPECT_EXIT(copy_object(&package), testing::ExitedWithCode(1),
              "PROGRAMMING ERROR in copy_object :\n  Cannot copy a symbol package outside of a sequence.");
  // One element of type 9, a type the allocator does not know. Allocation and copying must both
  // stop with the type's number in the message.
  SEQUENCE odd{1, 9, {}};
  EXPECT_EXIT(allocate_sequence_data(&odd), testing::ExitedWithCode(1),
              "PROGRAMMING ERROR in allocate_sequence_data :\n  Unrecognized data type: 9");
  EXPECT_EXIT(copy_sequence(&odd), testing::ExitedWithCode(1), "Unrecognized data type: 9");
}

TEST_F(PropTest, CopyPropListSharesNamesAndCopiesTheRest) {
  NetPtr from = Net(), to = Net();
  FAT_STRING label_key = LABEL_MAP->items[Sym("KEYLABEL")]->name;
  add_string_prop(from.get(), NETWORKNAME, NewFat("net"));
  add_prop(NewFat("COLOR"), from.get(), StringObject(NewFat("red")));
  add_int_prop(from.get(), label_key, 3);
  add_prop(NewFat("SHAPE"), from.get(), StringObject(DATE));

  FAT_STRING to_color = NewFat("COLOR");
  // The target starts with SOURCE and COLOR, the second also present in the source list. This
  // gives one key to replace and three to add.
  add_int_prop(to.get(), SOURCE, 1);
  add_prop(to_color, to.get(), StringObject(NewFat("green")));

  copy_prop_list(from.get(), to.get());
  // COLOR keeps its second place although the source lists it after NETWORKNAME; the new keys
  // follow at the end in source order.
  EXPECT_EQ(Keys(to.get()), (std::vector<std::string>{"SOURCE", "COLOR", "NETWORKNAME", "KEYLABEL", "SHAPE"}));
  PROP *node = to->props->next;
  EXPECT_EQ(node->key, to_color);  // the existing key stays; its value is replaced
  EXPECT_EQ(Text(node->value->value.string), "red");
  // The value is a copy, so each network can free its own.
  EXPECT_NE(node->value, from->props->next->value);
  node = node->next;
  EXPECT_EQ(node->key, NETWORKNAME);
  EXPECT_EQ(Text(node->value->value.string), "net");
  node = node->next;
  EXPECT_EQ(node->key, label_key);
  EXPECT_EQ(node->value->value.integer, 3);
  node = node->next;
  EXPECT_NE(node->key, from->props->next->next->next->key);  // an owned key is copied
  EXPECT_EQ(node->value->value.string, DATE);

  // Copying a list onto its own network replaces each value by a copy.
  copy_prop_list(to.get(), to.get());
  EXPECT_EQ(Keys(to.get()).size(), 5u);
  EXPECT_EQ(Text(get_prop_value(to.get(), NETWORKNAME)->value.string), "net");
}

}  // namespace

// ---------------------------------------------------------------------------
// Networks.

namespace {

// One arc for Build: from and to are indexes into its state list. The user word counts for big
// arcs alone; it is an integer stored as a pointer and is compared, not followed.
struct ArcDef {
  int from;
  uint32_t label;
  int to;
  bool big = false;
  intptr_t user = 0;
};

class CopyNetTest : public PropTest {
 protected:
  // A network whose state list holds states 0 .. count-1 in that order.
  NETWORK *Build(int count, int start, const std::vector<int> &finals, const std::vector<ArcDef> &arcs) {
    // The caller owns the network. Big arcs end up at the front of a state's list and the others
    // at its end, so the list order can differ from the order given: {0, a, 1} followed by a big
    // {0, b, 0} gives b, then a.
    NETWORK *net = make_network();
    states_.assign(count, nullptr);
    // make_state puts each new state at the front of the list, so making them from the last to the
    // first leaves state 0 in front.
    for (int i = count - 1; i >= 0; i--) states_[i] = make_state(nullptr, net);
    for (int f : finals) states_[f]->flags |= STATE_FINAL;
    for (const ArcDef &a : arcs) {
      if (a.big) {
        add_arc_unless_present(a.label, states_[a.from], net, states_[a.to], reinterpret_cast<void *>(a.user), 1);
      } else {
        append_arc_to_state(make_arc(a.label, states_[a.to], net), states_[a.from], net);
      }
    }
    net->start = states_[start];
    // The arcs were added one by one, so the label alphabet and the sigma are brought up to date
    // once they are all there.
    update_label_alphabet(net);
    sigma(net);
    return net;
  }
  // The states of the network built last, by index. The pointers hold as long as that network
  // lives, and the next Build overwrites them.
  std::vector<STATE *> states_;
};

std::vector<STATE *> StateList(const NETWORK *net) {
  // Keeps the order of the network's own list, which the order test depends on.
  std::vector<STATE *> list;
  for (STATE *s = net->states; s != nullptr; s = s->next) list.push_back(s);
  return list;
}

// What two arcs are compared by. The mark bits are left out on purpose, as a copy does not take
// them over; user is null for an ordinary arc, so the comparison stays defined.
struct ArcView {
  uint32_t label;
  STATE *destination;
  bool big;
  void *user;
  bool operator==(const ArcView &) const = default;
};

// The arcs a walker sees at a state, in order, whatever the storage.
std::vector<ArcView> ArcsOf(NETWORK *net, STATE *state) {
  std::vector<ArcView> arcs;
  // Going through the iterator instead of the arcs field lets one function read plain lists,
  // shared lists and vectors alike, so a source and its copy can be compared across storage forms.
  ARC_ITERATOR *iterator = init_arc_iterator(nullptr, net);
  uintptr_t position;
  int last;
  start_arc_walk(iterator, state, &position, &last);
  // start_arc_walk sets position and last, and next_arc moves them on until it returns null.
  for (ARC *arc; (arc = next_arc(iterator, &position, &last)) != nullptr;)
    arcs.push_back({arc_label(arc), arc->destination, big_arc_p(arc) != 0, big_arc_p(arc) ? arc_user_pointer(arc) : nullptr});
  free_arc_iterator(iterator);
  return arcs;
}

// The copy mirrors the source: source states map to their copies through
// their client words; each copy has the same final bit and the same arcs
// in the same order, leading to the copies of the same destinations.
void ExpectMirror(NETWORK *net, NETWORK *copy) {
  // Must run while the source's client words still lead to the copies, so before anything else
  // uses those words. A failed ASSERT leaves just this function; the calling test goes on.
  const std::vector<STATE *> source = StateList(net), copied = StateList(copy);
  ASSERT_EQ(copied.size(), source.size());
  EXPECT_EQ(copy->num_states, static_cast<int32_t>(source.size()));
  EXPECT_EQ(copy->start, net->start->client);
  int32_t arcs = 0;
  for (STATE *s : source) {
    auto *c = static_cast<STATE *>(s->client);
    ASSERT_NE(c, nullptr);
    // Whatever the source's storage, the copy's state must be in use and not vectorized; of the
    // source's bits in this mask, the final bit alone carries over.
    EXPECT_EQ(c->flags & (STATE_FINAL | STATE_VECTORIZED | STATE_IN_USE), (s->flags & STATE_FINAL) | STATE_IN_USE);
    std::vector<ArcView> want = ArcsOf(net, s);
    // Translates each wanted destination into its copy, so an arc that still leads into the source
    // network fails the comparison.
    for (ArcView &a : want) a.destination = static_cast<STATE *>(a.destination->client);
    EXPECT_EQ(ArcsOf(copy, c), want);
    for (ARC *arc = c->arcs; arc != nullptr; arc = arc->next) {
      // The two expected values differ in the bit 0x10, present for big arcs. A mark taken over
      // from the source would change the byte.
      EXPECT_EQ(arc_flag_byte(arc), big_arc_p(arc) ? 0x90u : 0x80u);  // no marks copied
      arcs++;
    }
  }
  EXPECT_EQ(copy->num_arcs, arcs);
}

TEST_F(CopyNetTest, CopyHasTheSameStatesArcsAlphabetsAndProperties) {
  // The pair label is what makes the network's arity 2, checked further down.
  const uint32_t a = Sym("a"), b = Sym("b"), ab = Pair(a, b);
  NETWORK *net = Build(4, 1, {2, 3},
                       {{0, a, 2}, {1, b, 0}, {1, ab, 3, true, 77}, {1, a, 1}, {2, EPSILON, 3}, {3, b, 1, true, 5}});
  // Marks every source arc, so that ExpectMirror can tell whether a mark slips into the copy.
  for (STATE *s : states_)
    for (ARC *arc = s->arcs; arc != nullptr; arc = arc->next) set_arc_mark(arc, 3);
  add_networkname_prop("original", net);
  // Set on the source so that the copy's NO_LABEL below shows the field is reset, not merely unset
  // in both.
  net->defined_symbol = a;
  NetPtr source(net);

  NetPtr copy(copy_fsm(net));
  ASSERT_NE(copy, nullptr);
  ExpectMirror(net, copy.get());
  EXPECT_EQ(copy->num_arcs, net->num_arcs);
  EXPECT_EQ(copy->flags, net->flags);
  EXPECT_EQ(copy->arity, 2);
  EXPECT_EQ(copy->defined_symbol, NO_LABEL);
  EXPECT_EQ(copy->label_map, net->label_map);
  EXPECT_TRUE(copy->flags & NET_HAS_ARC_USER_POINTER);
  ASSERT_NE(copy->labels, nullptr);
  EXPECT_NE(copy->labels, net->labels);
  EXPECT_EQ(copy->labels->type, ALPH_LABEL_FORM);
  // The alphabets are separate objects with equal contents in equal order, so either network can
  // change or free its own.
  EXPECT_EQ(std::vector<uint32_t>(copy->labels->items, copy->labels->items + copy->labels->len),
            std::vector<uint32_t>(net->labels->items, net->labels->items + net->labels->len));
  EXPECT_NE(copy->sigma, net->sigma);
  EXPECT_TRUE(sigma_equal_p(copy->sigma, net->sigma));
  OBJECT *name = get_prop_value(copy.get(), NETWORKNAME);
  ASSERT_NE(name, nullptr);
  EXPECT_NE(name, get_prop_value(net, NETWORKNAME));
  EXPECT_EQ(Text(name->value.string), "original");
  EXPECT_EQ(copy->props->key, NETWORKNAME);

  // The claims of a network made by an operation are the copy's too.
  NetPtr one(label_fsm(a));
  NetPtr one_copy(copy_fsm(one.get()));
  EXPECT_EQ(one_copy->flags, one->flags);
  EXPECT_TRUE(one_copy->flags & (NET_PRUNED | NET_MINIMIZED | NET_DETERMINISTIC));
}

// Arc lists are copied in order, however long; an EPSILON arc to its own
// state is left out; a state with a repeated label is not deterministic.
TEST_F(CopyNetTest, LongListsAndEpsilonLoopsAreCopiedAsAppended) {
  std::vector<uint32_t> symbols;
  for (int i = 0; i < 70; i++) {
    char name[16];
    snprintf(name, sizeof name, "s%d", i);
    symbols.push_back(Sym(name));
  }
  std::vector<ArcDef> arcs;
  for (int i = 0; i < 70; i++) arcs.push_back({0, symbols[i], 1});
  // State 2 gets the label a at both ends of its list with 70 other labels between. The repetition
  // must be noticed over that distance for the state to lose its deterministic flag.
  const uint32_t a = Sym("a");
  arcs.push_back({1, a, 0});
  arcs.push_back({2, a, 1});
  for (int i = 69; i >= 0; i--) arcs.push_back({2, symbols[i], 0});
  arcs.push_back({2, a, 0});  // a second arc of the label a on a long list
  NETWORK *net = Build(3, 0, {1}, arcs);
  ARC *loop = make_arc(EPSILON, states_[1], net);
  // push_arc puts the loop straight into the list, after Build has finished, so the source really
  // holds the arc the copy has to leave out.
  push_arc(loop, states_[1]);
  NetPtr source(net);
  NetPtr copy(copy_fsm(net));
  auto *zero = static_cast<STATE *>(states_[0]->client);
  auto *one = static_cast<STATE *>(states_[1]->client);
  auto *two = static_cast<STATE *>(states_[2]->client);
  // ExpectMirror cannot be used here, since it would demand the loop in the copy as well; state 0
  // is compared by hand instead.
  std::vector<ArcView> want = ArcsOf(net, states_[0]);
  for (ArcView &v : want) v.destination = static_cast<STATE *>(v.destination->client);
  EXPECT_EQ(ArcsOf(copy.get(), zero), want);
  EXPECT_EQ(zero->flags & STATE_DETERMINISTIC, states_[0]->flags & STATE_DETERMINISTIC);
  ASSERT_NE(one->arcs, nullptr);
  EXPECT_EQ(arc_label(one->arcs), a);  // the loop is gone
  EXPECT_EQ(one->arcs->next, nullptr);
  EXPECT_FALSE(two->flags & STATE_DETERMINISTIC);
  // The definitions give 143 arcs and the loop makes 144 in the source; the copy has 143.
  EXPECT_EQ(copy->num_arcs, net->num_arcs - 1);
}

// Copies are made on demand, each at the front of the list: the start
// state's copy first (so last), then the states in list order as they or
// their destinations are first met.
TEST_F(CopyNetTest, CopiesListTheStatesInReverseOrderOfMaking) {
  const uint32_t a = Sym("a");
  NETWORK *net = Build(4, 1, {2}, {{0, a, 2}, {1, a, 0}, {2, a, 1}, {3, a, 0}});
  NetPtr source(net);
  NetPtr copy(copy_fsm(net));
  ExpectMirror(net, copy.get());
  // Made: 1 (start), 0, 2 (destination of 0), 3.
  const std::vector<STATE *> want = {static_cast<STATE *>(states_[3]->client), static_cast<STATE *>(states_[2]->client),
                                     static_cast<STATE *>(states_[0]->client), static_cast<STATE *>(states_[1]->client)};
  // Each copy goes to the front, so making 1, 0, 2, 3 leaves the list as 3, 2, 0, 1. Code that
  // relies on the list order of a copy sees this, not the source's order.
  EXPECT_EQ(StateList(copy.get()), want);
  EXPECT_EQ(copy->states->next->next->next, copy->start);
}

TEST_F(CopyNetTest, SharedArcListsAreCopiedApart) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // State 0 continues into the list of state 1: a, then b and the rest.
  NETWORK *net = Build(3, 0, {2}, {{0, a, 1}, {0, ALTCHAIN_SYMBOL, 1}, {1, b, 2}, {2, c, 2}});
  prune_fsm(net, 0);  // (nothing to prune: flagged pruned, so that the counts are compared)
  ASSERT_EQ(SHARE_make_shared_arclists(net), net);
  // Both flags matter: pruned makes copy_fsm compare its counts with the source's, and shared
  // lists are the case in which a difference must not be reported.
  ASSERT_EQ(net->flags & (NET_SHARED_ARC_LISTS | NET_PRUNED), NET_SHARED_ARC_LISTS | NET_PRUNED);
  NetPtr source(net);
  testing::internal::CaptureStderr();
  NetPtr copy(copy_fsm(net));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no count alert for shared lists
  ExpectMirror(net, copy.get());
  EXPECT_EQ(ArcsOf(copy.get(), copy->start).size(), 2u);
  // Written out, state 0 has a and b, state 1 has b and state 2 has c: 2 + 1 + 1 = 4. The shared b
  // now exists twice.
  EXPECT_EQ(copy->num_arcs, 4);
  // The copy's lists are its own, so neither claim holds for it any more.
  EXPECT_FALSE(copy->flags & (NET_SHARED_ARC_LISTS | NET_OPTIMIZED));
  // An optimized network without shared lists stays optimized (no
  // operation flags a network optimized yet: the flag is set here).
  NetPtr plain(Build(2, 0, {1}, {{0, a, 1}}));
  plain->flags |= NET_OPTIMIZED;
  NetPtr optimized(copy_fsm(plain.get()));
  EXPECT_TRUE(optimized->flags & NET_OPTIMIZED);
}

TEST_F(CopyNetTest, VectorizedNetworksAreCopiedToArcLists) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  NETWORK *net = Build(3, 0, {2}, {{0, b, 1}, {0, a, 2}, {1, c, 2}, {2, a, 0}});
  NetPtr source(net);
  // Vectorize: positions follow the label list b, a, c.
  ALPH *positions = copy_alphabet(net->labels);
  // The inverse map turns a label into its position, which is how an arc finds its slot in a
  // state's vector.
  ALPH *position_map = alph_inverse_map(positions);
  const int32_t count = positions->len;
  // make_vector_state leaves the finished vector in the state's client word. It needs the arc
  // lists, so they are freed afterwards.
  for (STATE *s : states_) make_vector_state(s, net, position_map, count);
  for (STATE *s : states_) {
    free_state_arcs(s, net);
    // The vector moves out of the client word, which is then cleared so that copy_fsm finds it
    // unused.
    s->vector = static_cast<ARC_VECTOR *>(s->client);
    s->client = nullptr;
    s->flags |= STATE_VECTORIZED;
  }
  free_alph(position_map);
  net->vectorized_labels = positions;
  net->vectorized_label_count = count;
  net->flags |= NET_HAS_ARC_VECTORS;
  // With vectors the count is the number of positions, not the highest label plus one as for plain
  // networks.
  EXPECT_EQ(net_label_count(net), count);

  NetPtr copy(copy_fsm(net));
  ExpectMirror(net, copy.get());
  EXPECT_FALSE(copy->flags & NET_HAS_ARC_VECTORS);
  // Empty vector slots must not become arcs: the four arcs given to Build are the four in the
  // copy.
  EXPECT_EQ(copy->num_arcs, 4);
  EXPECT_EQ(copy->private_heap, nullptr);
  std::vector<uint32_t> start_labels;
  for (ARC *arc = copy->start->arcs; arc != nullptr; arc = arc->next) start_labels.push_back(arc_label(arc));
  // Slot 0 is b and slot 1 is a, so the list follows the positions and not the label numbers.
  EXPECT_EQ(start_labels, (std::vector<uint32_t>{b, a}));  // in vector position order
}

TEST_F(CopyNetTest, CompactedNetworksCopyTheirBlock) {
  // A compacted network keeps its contents in one block and has no state list here. The counts are
  // therefore set by hand, and the copy must take them over since it has no states to count.
  NETWORK *net = make_network();
  const unsigned char bytes[] = {9, 8, 7, 6, 5};
  net->compacted_block = static_cast<unsigned char *>(vantle_malloc(sizeof bytes, "test"));
  memcpy(net->compacted_block, bytes, sizeof bytes);
  // The block is raw bytes, so this size is what tells the copy how much to take.
  net->compacted_size = sizeof bytes;
  net->num_states = 3;
  net->num_arcs = 4;
  net->flags |= NET_COMPACTED | NET_START_FINAL;
  net->compacted_labels = make_alph(ALPH_LABEL_FORM, 2);
  net->compacted_labels->items[0] = Sym("x");
  net->compacted_labels->items[1] = Sym("y");
  NetPtr source(net);

  NetPtr copy(copy_fsm(net));
  EXPECT_TRUE(copy->flags & NET_COMPACTED);
  EXPECT_TRUE(copy->flags & NET_START_FINAL);
  ASSERT_NE(copy->compacted_block, net->compacted_block);
  EXPECT_EQ(memcmp(copy->compacted_block, bytes, sizeof bytes), 0);
  EXPECT_EQ(copy->compacted_size, 5);
  EXPECT_EQ(copy->num_states, 3);
  EXPECT_EQ(copy->num_arcs, 4);
  ASSERT_NE(copy->compacted_labels, nullptr);
  // Two networks with one label list would free it twice.
  EXPECT_NE(copy->compacted_labels, net->compacted_labels);
  EXPECT_EQ(copy->compacted_labels->items[1], Sym("y"));
}

TEST_F(CopyNetTest, CountMismatchesOfPrunedNetworksAreAlerts) {
  const uint32_t a = Sym("a");
  NETWORK *net = Build(2, 0, {1}, {{0, a, 1}});
  prune_fsm(net, 0);  // nothing to prune; flagged pruned
  ASSERT_TRUE(net->flags & NET_PRUNED);
  // The real counts are 2 states and 1 arc; the falsified ones are 3 and 3. The alerts give the
  // recorded number first and the number copied second.
  net->num_states += 1;
  net->num_arcs += 2;
  testing::internal::CaptureStderr();
  NETWORK *copy = copy_fsm(net);
  const std::string alerts = testing::internal::GetCapturedStderr();
  EXPECT_NE(alerts.find("Programmer alert in COPY_FSM :\n  State count is 3, should be 2."), std::string::npos) << alerts;
  EXPECT_NE(alerts.find("Arc count is 3, should be 1."), std::string::npos) << alerts;
  // The copy keeps what was really made, not the wrong figure of its source.
  EXPECT_EQ(copy->num_states, 2);
  // The true counts are put back before the network is handed over to be freed.
  net->num_states -= 1;
  net->num_arcs -= 2;
  NetPtr source(net), kept(copy);
}

TEST_F(CopyNetTest, CopyRunsUnderTheNetworksLabelMap) {
  SYMBOL_MAP *other = make_symbol_map("Other", 16);
  // Build makes its network under the current map, so the switch has to come before the symbol is
  // interned and the network built.
  ASSERT_EQ(set_label_map(other), 0);
  uint32_t x;
  intern_thin_symbol(&x, "x");
  NETWORK *net = Build(2, 0, {1}, {{0, x, 1}});
  EXPECT_EQ(net->label_map, other);
  const uint32_t label_id = x;
  add_int_prop(net, LABEL_MAP->items[label_id]->name, 1);  // a key that is a label name of that map
  NetPtr source(net);
  // Back to the default map before copying: copy_fsm has to switch to the network's own map by
  // itself and return to this one.
  set_label_map(DEFAULT_MAP);

  NetPtr copy(copy_fsm(net));
  EXPECT_EQ(LABEL_MAP, DEFAULT_MAP);
  EXPECT_EQ(copy->label_map, other);
  EXPECT_EQ(copy->props->key, net->props->key);  // shared: the label's name in the network's map
  ExpectMirror(net, copy.get());
  // Freed under the Default map, the shared key is still known as a label
  // name of the networks' own map, and not freed.
  copy.reset();
  source.reset();
  EXPECT_EQ(LABEL_MAP, DEFAULT_MAP);
  // Reading the name after both networks are gone shows that neither of them freed it.
  EXPECT_EQ(Text(other->items[label_id]->name), "x");
}

TEST_F(CopyNetTest, CopyStateAndCopyArcWorkInsideOneNetwork) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NETWORK *net = Build(2, 0, {1}, {{0, a, 1}, {0, b, 0, true, 9}});
  NetPtr source(net);
  // Marks the first arc, the big one, so that both copying functions can be seen to drop the mark.
  set_arc_mark(states_[0]->arcs, 2);
  // Taken before copying, since the copy is made in this same network and raises its counts.
  const int32_t arcs = net->num_arcs, states = net->num_states;
  STATE *copy = copy_state(net, states_[0]);
  EXPECT_EQ(net->states, copy);
  EXPECT_EQ(net->num_states, states + 1);
  EXPECT_EQ(net->num_arcs, arcs + 2);
  EXPECT_EQ(copy->flags & (STATE_FINAL | STATE_DETERMINISTIC), states_[0]->flags & (STATE_FINAL | STATE_DETERMINISTIC));
  // Destinations are not translated inside one network: the b arc of state 0 loops to state 0, and
  // the copy's b arc leads to state 0 as well, not to the copy.
  EXPECT_EQ(ArcsOf(net, copy), ArcsOf(net, states_[0]));  // same labels, destinations, user words
  EXPECT_EQ(arc_flag_byte(copy->arcs), 0x90u);  // the big arc, pushed first by Build, mark not copied
  EXPECT_EQ(arc_flag_byte(copy->arcs->next), 0x80u);

  ARC *arc = copy_arc(states_[0]->arcs, net);
  EXPECT_EQ(arc_flag_byte(arc), 0x90u);
  EXPECT_EQ(arc_user_pointer(arc), reinterpret_cast<void *>(9));
  EXPECT_EQ(arc->destination, states_[0]);
  // copy_arc counts the new arc at once, although it is in no state's list yet.
  EXPECT_EQ(net->num_arcs, arcs + 3);
  // Hands the loose arc to a state, so that it is freed with the network.
  push_arc(arc, states_[1]);
}

TEST_F(CopyNetTest, NetLabelCount) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NETWORK *net = Build(2, 0, {1}, {{0, b, 1}, {0, a, 1}});
  NetPtr source(net);
  // The count is the highest label number plus one, the size of a table indexed by label. It must
  // come out the same when the label set is in binary form.
  EXPECT_EQ(net_label_count(net), static_cast<int32_t>(b) + 1);
  label_to_binary(net->labels);
  EXPECT_EQ(net_label_count(net), static_cast<int32_t>(b) + 1);

  // A reduced network counts the full labels it keeps under "SIGMA".
  const uint32_t z = Sym("z"), pair = Pair(a, z);
  // Three slots, of which the last stays empty. A symbol object names a single label, and an array
  // of two strings names a pair, here a with z.
  SEQUENCE *full = make_sequence(3, SEQUENCE_OF_OBJECTS);
  full->items.objects[0] = make_object(OBJECT_SYMBOL);
  full->items.objects[0]->value.symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "test"));
  full->items.objects[0]->value.symbol->name = NewFat("a");
  full->items.objects[1] = make_object(OBJECT_ARRAY);
  full->items.objects[1]->value.sequence = make_sequence(2, OBJECT_STRING);
  full->items.objects[1]->value.sequence->items.strings[0] = NewFat("a");
  full->items.objects[1]->value.sequence->items.strings[1] = NewFat("z");
  OBJECT *value = make_object(OBJECT_LIST);
  value->value.sequence = full;
  add_prop(SIGMA, net, value);
  net->flags |= NET_REDUCED_LABELSET;
  // The pair has a higher number than the labels on the arcs, so the count rises once the flag
  // makes the full list count.
  EXPECT_EQ(net_label_count(net), static_cast<int32_t>(pair) + 1);
}

TEST_F(CopyNetTest, EmptyAndMissingNetworks) {
  NetPtr empty(make_network());
  NetPtr copy(copy_fsm(empty.get()));
  EXPECT_EQ(copy->states, nullptr);
  EXPECT_EQ(copy->start, nullptr);
  EXPECT_EQ(copy->num_states, 0);
  EXPECT_EQ(copy->labels, nullptr);
  // A missing network gives null and a recorded error, whereas an empty one is copied without
  // complaint.
  EXPECT_EQ(copy_fsm(nullptr), nullptr);
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "Unexpected NULL pointer in copy_fsm.");
}

TEST_F(CopyNetTest, CopyNv) {
  const uint32_t a = Sym("a");
  NetPtr first(Build(2, 0, {1}, {{0, a, 1}}));
  NV *nv = make_nv(2);
  // The vector just borrows the network, which stays owned by first. Slot 0 is left empty to check
  // that null entries are kept.
  nv->nets[1] = first.get();
  NV *copy = copy_nv(nv);
  ASSERT_EQ(copy->len, 2);
  EXPECT_EQ(copy->nets[0], nullptr);
  ASSERT_NE(copy->nets[1], nullptr);
  EXPECT_NE(copy->nets[1], first.get());
  // The nets are copied through, not just the pointers: the copied slot holds a full mirror of the
  // first network.
  ExpectMirror(first.get(), copy->nets[1]);
  // Takes over the copied network, because free_nv_only releases the vector and leaves its
  // networks alone.
  NetPtr kept(copy->nets[1]);
  free_nv_only(copy);
  free_nv_only(nv);
  EXPECT_EQ(copy_nv(nullptr), nullptr);
}

}  // namespace
