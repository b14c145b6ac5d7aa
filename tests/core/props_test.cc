/*
 * Checks the property lists of networks: who owns keys and values, how they are replaced and
 * freed, and how mark_version maintains the TOOLVERSIONS value. Names come in three kinds:
 * interned ones in the prop_names table, label names that belong to LABEL_MAP, and private copies.
 * free_name_string must release only the private ones, and it is the pointer, not the spelling,
 * that tells them apart. NetPtr frees the property list before the network, and PropTest resets
 * the program name and version around each test because some tests change them.
 */
#include "core/props.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/version.h"
#include "tests/core/prop_test_util.h"

namespace {

using prop_test::Keys;
using prop_test::NetPtr;
using prop_test::NewFat;
using prop_test::PropTest;
using prop_test::StringObject;
using prop_test::Text;
using prop_test::ToolVersions;
using text_test::errors_seen;
using text_test::warnings_seen;

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST_F(PropTest, NamesTableInternsTheLibraryNamesOnce) {
  // Saved to show that a second init_prop_names keeps both the table and the name pointers. Names
  // are compared by address, so new copies would no longer match keys already stored.
  HASH_TABLE *table = prop_names;
  FAT_STRING networkname = NETWORKNAME;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->bucket_count, 101u);
  init_prop_names();
  EXPECT_EQ(prop_names, table);
  EXPECT_EQ(NETWORKNAME, networkname);

  // The spelling does not follow from the identifier: COMPACTED_P is written with a hyphen,
  // VECTOR_INFO with an underscore, and ZERO_NAME is a bare 0.
  const std::vector<std::pair<FAT_STRING, const char *>> names = {
      {AUTHORS, "AUTHORS"},         {COMPACTED_P, "COMPACTED-P"},  {COMPOUNDHAR, "COMPOUNDHAR"},
      {EQV_VECTOR, "EQV-VECTOR"},   {TOOLVERSIONS, "TOOLVERSIONS"}, {WORD_TO_FILEPOS_MAP, "WORD-TO-FILEPOS-MAP"},
      {ZERO_NAME, "0"},             {QUESTION_MARK_NAME, "?"},      {NIL, "NIL"},
      {OTHER_NAME, "OTHER"},        {VECTOR_INFO, "VECTOR_INFO"},
  };
  for (const auto &[global, text] : names) {
    EXPECT_EQ(Text(global), text);
    EXPECT_TRUE(interned_name_p(global)) << text;
    EXPECT_EQ(thin_to_prop_name(text), global) << text;
  }

  // Equality finds the interned copy; only that very pointer counts as
  // interned.
  FAT_STRING copy = NewFat("NETWORKNAME");
  EXPECT_EQ(find_interned_name(copy), NETWORKNAME);
  EXPECT_FALSE(interned_name_p(copy));
  EXPECT_EQ(intern_prop_name(copy), NETWORKNAME);  // the existing one is kept
  EXPECT_FALSE(interned_name_p(copy));
  free_name_string(copy);

  // An unknown name comes back as a new string that is not yet in the table. Interning it keeps
  // this very string, so from then on it belongs to the table.
  FAT_STRING fresh = thin_to_prop_name("MY-PROPERTY");
  EXPECT_EQ(Text(fresh), "MY-PROPERTY");
  EXPECT_EQ(find_interned_name(fresh), nullptr);
  EXPECT_EQ(intern_prop_name(fresh), fresh);
  EXPECT_TRUE(interned_name_p(fresh));
  EXPECT_EQ(thin_to_prop_name("MY-PROPERTY"), fresh);
  free_name_string(fresh);  // interned: not freed
  EXPECT_EQ(Text(fresh), "MY-PROPERTY");
}

TEST_F(PropTest, LabelNamesAreSharedNotFreed) {
  const uint32_t id = Sym("gamma");
  FAT_STRING name = LABEL_MAP->items[id]->name;
  // The answer depends on the address: the copy below has the same letters and is still not a
  // label name.
  EXPECT_TRUE(label_name_p(name));
  FAT_STRING copy = NewFat("gamma");
  EXPECT_FALSE(label_name_p(copy));
  EXPECT_FALSE(label_name_p(nullptr));
  // The three calls cover a shared name, which must be left alone, a private copy, which is
  // released, and null, which is accepted.
  free_name_string(name);
  free_name_string(copy);
  free_name_string(nullptr);
  EXPECT_EQ(Text(LABEL_MAP->items[id]->name), "gamma");
}

TEST_F(PropTest, AddPropReplacesAndKeepsOrder) {
  NetPtr net = Net();
  // A key spelled like an interned name is stored as the interned pointer;
  // the caller keeps the key it passed.
  FAT_STRING spelled = NewFat("NETWORKNAME");
  PROP *node = add_prop(spelled, net.get(), StringObject(NewFat("first")));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->key, NETWORKNAME);
  // The list stored NETWORKNAME in place of this string, so the test still has to free it.
  vantle_free(spelled);

  FAT_STRING color = NewFat("COLOR");
  EXPECT_EQ(add_prop(color, net.get(), StringObject(NewFat("red")))->key, color);  // taken by the list
  add_int_prop(net.get(), SOURCE, 7);
  // The second NETWORKNAME replaces the value (the first is freed) in place.
  add_networkname_prop("second", net.get());
  FAT_STRING color_again = NewFat("COLOR");
  // The keys match by spelling and the node keeps its first key, so color stays valid while
  // color_again remains with the test.
  EXPECT_EQ(add_prop(color_again, net.get(), StringObject(NewFat("blue")))->key, color);
  vantle_free(color_again);

  // Two of the three values have been replaced by now, yet each key keeps the place of its first
  // insertion.
  EXPECT_EQ(Keys(net.get()), (std::vector<std::string>{"NETWORKNAME", "COLOR", "SOURCE"}));
  EXPECT_EQ(Text(get_prop_value(net.get(), NETWORKNAME)->value.string), "second");
  EXPECT_EQ(Text(get_prop_value(net.get(), color)->value.string), "blue");
  EXPECT_EQ(get_prop_value(net.get(), SOURCE)->value.integer, 7);
  EXPECT_EQ(get_prop_value(net.get(), DATE), nullptr);

  // Storing the same object again does not free it.
  OBJECT *same = get_prop_value(net.get(), SOURCE);
  add_prop(SOURCE, net.get(), same);
  EXPECT_EQ(get_prop_value(net.get(), SOURCE)->value.integer, 7);

  // Removing an absent key changes nothing; a present one is unlinked.
  EXPECT_EQ(remove_prop(DATE, net.get()), nullptr);
  EXPECT_EQ(Keys(net.get()).size(), 3u);
  // The removed node is handed over to the caller. Its key is the pointer color, which is
  // therefore not used again after free_prop.
  PROP *removed = remove_prop(color, net.get());
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->next, nullptr);
  free_prop(removed);
  EXPECT_EQ(Keys(net.get()), (std::vector<std::string>{"NETWORKNAME", "SOURCE"}));

  free_prop_list(net.get());
  // The list head is cleared as well, so the second free_prop_list, run by NetPtr at the end of
  // the test, finds nothing left to free.
  EXPECT_EQ(net->props, nullptr);
  EXPECT_EQ(Text(NETWORKNAME), "NETWORKNAME");  // interned keys survive
}

TEST_F(PropTest, NullArgumentsAreReported) {
  OBJECT *object = make_object(OBJECT_INTEGER);
  // A refused object is not taken over, so the test still owns it and frees it below.
  EXPECT_EQ(add_prop(SOURCE, nullptr, object), nullptr);
  EXPECT_EQ(get_prop_value(nullptr, SOURCE), nullptr);
  EXPECT_EQ(remove_prop(SOURCE, nullptr), nullptr);
  EXPECT_EQ(mark_version(nullptr), 1);
  EXPECT_EQ(errors_seen.size(), 4u);
  EXPECT_EQ(errors_seen[0], "Unexpected NULL pointer in add_prop.");
  free_typed_object(object);
  // These three accept null. They come after the count of four messages, so the test does not say
  // whether they report anything.
  free_prop_list(nullptr);
  free_sequence(nullptr);
  free_byte_block(nullptr);
}

// Every kind of value, nested, with shared and owned strings: freeing the
// list frees exactly the owned parts (the sanitizer build checks both).
TEST_F(PropTest, FreeingValuesFreesOwnedStringsOnly) {
  NetPtr net = Net();
  const uint32_t id = Sym("label");
  FAT_STRING label_name = LABEL_MAP->items[id]->name;

  // Ownership differs from slot to slot: a private string, a label name, a symbol with a private
  // name, a byte block and an array. The sixth slot stays null and must be passed over.
  SEQUENCE *objects = make_sequence(6, SEQUENCE_OF_OBJECTS);
  objects->items.objects[0] = StringObject(NewFat("owned"));
  objects->items.objects[1] = StringObject(label_name);
  objects->items.objects[2] = make_object(OBJECT_SYMBOL);
  objects->items.objects[2]->value.symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "test"));
  objects->items.objects[2]->value.symbol->name = NewFat("sym");
  objects->items.objects[3] = make_object(OBJECT_BYTE_BLOCK);
  objects->items.objects[3]->value.block = make_byte_block(3, reinterpret_cast<const unsigned char *>("abc"));
  objects->items.objects[4] = make_object(OBJECT_ARRAY);
  objects->items.objects[4]->value.sequence = make_sequence(3, OBJECT_INTEGER);
  // objects->items.objects[5] stays empty.

  SEQUENCE *package = make_sequence(3, SYMBOL_PACKAGE_TYPE);
  package->items.package->names[0] = NewFat("p");
  package->items.package->names[1] = NETWORKNAME;
  package->items.package->names[2] = label_name;
  // One private and one interned string share a sequence, so the decision to free must be made for
  // each string, not for the whole sequence.
  SEQUENCE *strings = make_sequence(2, OBJECT_STRING);
  strings->items.strings[0] = NewFat("s");
  strings->items.strings[1] = SIGMA;
  SEQUENCE *blocks = make_sequence(1, OBJECT_BYTE_BLOCK);
  // A block of no bytes, made from a null pointer, must be freed like any other.
  blocks->items.blocks[0] = make_byte_block(0, nullptr);

  SEQUENCE *outer = make_sequence(4, OBJECT_LIST);
  // Each inner sequence now belongs to outer, outer to value, and value to the network's list, so
  // the one free_prop_list call below has to reach them all.
  outer->items.sequences[0] = objects;
  outer->items.sequences[1] = package;
  outer->items.sequences[2] = strings;
  outer->items.sequences[3] = blocks;
  OBJECT *value = make_object(OBJECT_LIST);
  value->value.sequence = outer;
  add_prop(NewFat("EVERYTHING"), net.get(), value);
  add_string_prop(net.get(), DATE, DATE);  // an interned string as a value

  free_prop_list(net.get());
  // Reading the shared strings afterwards shows that they outlived the list that pointed to them.
  EXPECT_EQ(Text(LABEL_MAP->items[id]->name), "label");
  EXPECT_EQ(Text(SIGMA), "SIGMA");
  EXPECT_EQ(Text(DATE), "DATE");
}

TEST_F(PropTest, DeeplyNestedValuesAreFreedWithoutRecursion) {
  // One call frame per level would overrun a stack of usual size at 400000 levels. The nesting
  // alternates between links through an object and direct links to a sequence, so neither kind may
  // recurse.
  free_sequence(prop_test::DeepSequence(400000));
}

// A new object's value is a null word whatever the memory held before:
// mark_version takes a fresh list object's null sequence for "none yet".
TEST_F(PropTest, NewObjectsHoldANullWord) {
  alignas(OBJECT) unsigned char memory[sizeof(OBJECT)];
  // Filled with a nonzero byte so that a null found later can only come from the initialization.
  memset(memory, 0xbe, sizeof memory);
  // The empty braces matter: they zero the value, where a plain new could leave the old bytes. The
  // object lives in the local array, so nothing is freed for it.
  OBJECT *object = new (memory) OBJECT{};
  EXPECT_EQ(object->value.word, nullptr);
  OBJECT *made = make_object(OBJECT_LIST);
  EXPECT_EQ(made->value.sequence, nullptr);
  free_typed_object(made);
}

TEST_F(PropTest, MarkVersionStampsProgramAndLibrary) {
  NetPtr net = Net();
  EXPECT_EQ(mark_version(net.get()), 0);
  // Stamping again with the same versions must find the existing pairs: the list holds two
  // afterwards, not four.
  EXPECT_EQ(mark_version(net.get()), 0);
  const Pairs stamped = {{"kelvo", "2.15.7"}, {VANTLE_CORE_NAME, VANTLE_CORE_VERSION}};
  EXPECT_EQ(ToolVersions(net.get()), stamped);
  // Written out on purpose: the check above follows the constants when they change, while this one
  // has to be edited along with them.
  EXPECT_EQ(ToolVersions(net.get())[1], (std::pair<std::string, std::string>{"libvantle", "2.25.11"}));
  EXPECT_EQ(Keys(net.get()), std::vector<std::string>{"TOOLVERSIONS"});

  // A newer version replaces the version of the matching pair.
  vantle_set_program_version("kelvo", "2.16.0");
  EXPECT_EQ(mark_version(net.get()), 0);
  // The pair is updated where it stands, so kelvo stays first and the libvantle pair is untouched.
  EXPECT_EQ(ToolVersions(net.get()), (Pairs{{"kelvo", "2.16.0"}, {"libvantle", "2.25.11"}}));
  // Another program adds its own pair.
  vantle_set_program_version("dovric", "4.0.1");
  EXPECT_EQ(vantle_program_name(), std::string("dovric"));
  // No pair has this name, so one is added at the end and the kelvo pair stays as a record of the
  // earlier program.
  EXPECT_EQ(mark_version(net.get()), 0);
  EXPECT_EQ(ToolVersions(net.get()),
            (Pairs{{"kelvo", "2.16.0"}, {"libvantle", "2.25.11"}, {"dovric", "4.0.1"}}));
  EXPECT_TRUE(warnings_seen.empty());
}

TEST_F(PropTest, MarkVersionRefusesMalformedValues) {
  NetPtr net = Net();
  add_string_prop(net.get(), TOOLVERSIONS, NewFat("kelvo 2.15.7"));
  // The value is a string and not a list, so the call warns, returns 1 and leaves the string in
  // place.
  EXPECT_EQ(mark_version(net.get()), 1);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0],
            "mark_version: Value of TOOLVERSIONS should be a list of lists. Instead got object type 2.");
  EXPECT_EQ(Text(get_prop_value(net.get(), TOOLVERSIONS)->value.string), "kelvo 2.15.7");

  // A pair that is not two strings leaves the list as it was.
  struct Case {
    int32_t count, type;
    const char *warning;
  };
  // The first case has the right type but three items, the second has two items of the wrong type,
  // so the count and the type are each tested alone.
  const std::vector<Case> cases = {
      {3, OBJECT_STRING, "update_sublist: Expected a list of 2 strings. Got 3."},
      {2, OBJECT_INTEGER, "update_sublist: Expected a list of strings. Got type 0."},
  };
  for (const Case &c : cases) {
    warnings_seen.clear();
    SEQUENCE *list = make_sequence(2, OBJECT_LIST);
    // A good but outdated kelvo pair comes before the malformed one. Updating during a single pass
    // would already have changed 1.0 on reaching the bad pair, so finding 1.0 at the end shows
    // that nothing was written.
    list->items.sequences[0] = make_sequence(2, OBJECT_STRING);
    list->items.sequences[0]->items.strings[0] = NewFat("kelvo");
    list->items.sequences[0]->items.strings[1] = NewFat("1.0");
    list->items.sequences[1] = make_sequence(c.count, c.type);
    OBJECT *value = make_object(OBJECT_LIST);
    value->value.sequence = list;
    // Replaces and frees the value of the round before. The network now owns list, which stays
    // readable for the checks below.
    add_prop(TOOLVERSIONS, net.get(), value);
    EXPECT_EQ(mark_version(net.get()), 1);
    ASSERT_FALSE(warnings_seen.empty());
    EXPECT_EQ(warnings_seen[0], c.warning);
    // Still two entries: no libvantle pair was added either.
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(Text(list->items.sequences[0]->items.strings[1]), "1.0");
  }
}

TEST_F(PropTest, UpdateLibversionParsesTheBanner) {
  struct Case {
    const char *banner;
    int result;
    Pairs pairs;
  };
  // The name is the part before the dash, and the version ends at the first blank: tool-1.2 (x)
  // (y) gives tool and 1.2. Without a dash there is nothing to split, so the call returns 1.
  const std::vector<Case> cases = {
      {VANTLE_CORE_BANNER, 0, {{"libvantle", "2.25.11"}}},
      {"tool-1.2", 0, {{"tool", "1.2"}}},
      {"tool-1.2 (x) (y)", 0, {{"tool", "1.2"}}},
      {"no dash here", 1, {}},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    // Starts empty, so whatever it holds afterwards came from this one banner. No network owns it,
    // and the test frees it itself.
    SEQUENCE *list = make_sequence(0, OBJECT_LIST);
    EXPECT_EQ(update_libversion(c.banner, list), c.result) << c.banner;
    Pairs pairs;
    for (int32_t i = 0; i < list->count; i++)
      pairs.emplace_back(Text(list->items.sequences[i]->items.strings[0]),
                         Text(list->items.sequences[i]->items.strings[1]));
    EXPECT_EQ(pairs, c.pairs) << c.banner;
    if (c.result != 0) {
      ASSERT_EQ(errors_seen.size(), 1u);
      EXPECT_EQ(errors_seen[0], std::string("Not finding '-' in ") + c.banner);
    }
    free_sequence(list);
  }
}

TEST_F(PropTest, MarkVersionNvStampsEveryNetwork) {
  NetPtr a = Net(), b = Net();
  add_string_prop(b.get(), TOOLVERSIONS, NewFat("bad"));
  // Slot 1 is never filled, so the loop over the vector also has to step over a null network.
  NV *nv = make_nv(3);
  nv->nets[0] = a.get();
  nv->nets[2] = b.get();
  EXPECT_EQ(mark_version_nv(nv), 1);
  // The failure of b makes the whole call return 1 but does not undo the stamps already made on a.
  EXPECT_EQ(ToolVersions(a.get()).size(), 2u);
  nv->nets[2] = nullptr;
  EXPECT_EQ(mark_version_nv(nv), 0);
  // Frees the vector alone, because the networks still belong to a and b.
  free_nv_only(nv);
}

}  // namespace

namespace {

TEST(CharObjectTest, MakesAOneCharacterString) {
  OBJECT *object = make_object(OBJECT_CHARACTER);
  object->value.character = 0x20AC;
  // The result is a separate string of one character and a terminator. It is freed by itself,
  // apart from the object.
  FAT_STRING string = char_object_to_fstring(object);
  EXPECT_EQ(string[0], 0x20ACu);
  EXPECT_EQ(string[1], 0u);
  vantle_free(string);
  free_typed_object(object);
}

}  // namespace
