// Alphabets kept in property values, and their round trips.
#include "core/sigma_prop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/alph.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/props.h"
#include "tests/core/prop_test_util.h"
#include "tests/core/test_support.h"

namespace {

using prop_test::NewFat;
using prop_test::Text;
using text_test::errors_seen;
using text_test::U32;

// Builds values by hand, without going through record_sigma. A test releases a whole value with
// one free_typed_object call on its root.
class SigmaPropTest : public prop_test::PropTest {
 protected:
  static ALPH *LabelAlph(const std::vector<uint32_t> &ids) {
    ALPH *alph = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); i++) alph->items[i] = ids[i];
    return alph;
  }
  // A symbol object, an array object of names, a list of objects.
  static OBJECT *SymbolObject(const char *name) {
    auto *symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "TEST"));
    symbol->name = NewFat(name);
    OBJECT *object = make_object(OBJECT_SYMBOL);
    object->value.symbol = symbol;
    return object;
  }
  // The element count follows names, so this also makes the arrays of one or three that
  // obj_to_tuple_id refuses; a pair needs exactly two.
  static OBJECT *NameArray(const std::vector<const char *> &names) {
    SEQUENCE *sequence = make_sequence(static_cast<int32_t>(names.size()), OBJECT_STRING);
    for (size_t i = 0; i < names.size(); i++) sequence->items.strings[i] = NewFat(names[i]);
    OBJECT *object = make_object(OBJECT_ARRAY);
    object->value.sequence = sequence;
    return object;
  }
  // The list stores the pointers themselves, not copies, so an object put in it must not be freed
  // apart from the list. A null entry keeps its place.
  static OBJECT *ObjectList(const std::vector<OBJECT *> &objects) {
    SEQUENCE *sequence = make_sequence(static_cast<int32_t>(objects.size()), SEQUENCE_OF_OBJECTS);
    for (size_t i = 0; i < objects.size(); i++) sequence->items.objects[i] = objects[i];
    OBJECT *list = make_object(OBJECT_LIST);
    list->value.sequence = sequence;
    return list;
  }
  // The labels of a value read back in label form (an empty list for null).
  static std::vector<uint32_t> ReadBack(const OBJECT *value) {
    ALPH *alph = prop_val_to_alph(value, ALPH_LABEL_FORM);
    // Members are copied out before the alphabet is freed. A null alphabet and one without members
    // both give an empty list, so a test that must tell them apart calls prop_val_to_alph itself.
    std::vector<uint32_t> ids = alph != nullptr ? AlphMembers(alph) : std::vector<uint32_t>{};
    free_alph(alph);
    return ids;
  }
};

// {a, b} is kept as a package of names; {a, b:c, ?} as objects; both read
// back as the same labels, in both alphabet forms.
TEST_F(SigmaPropTest, RoundTrips) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  const uint32_t bc = Pair(b, c);

  ALPH *symbols = LabelAlph({a, b});
  OBJECT *package = record_sigma(symbols);
  // Types and counts are asserted, not just expected, because the lines after them read the value
  // through the member that fits that type.
  ASSERT_EQ(package->type, OBJECT_LIST);
  const SEQUENCE *names = package->value.sequence;
  ASSERT_EQ(names->type, SYMBOL_PACKAGE_TYPE);
  ASSERT_EQ(names->count, 2);
  EXPECT_EQ(Text(names->items.package->names[0]), "a");
  EXPECT_EQ(Text(names->items.package->names[1]), "b");
  EXPECT_EQ(ReadBack(package), (std::vector<uint32_t>{a, b}));
  ALPH *binary = prop_val_to_alph(package, ALPH_BINARY_FORM);
  EXPECT_EQ(binary->type, ALPH_BINARY_FORM);
  // Binary form spans the ids from 0 through the highest label, here b: were b 20, len would be
  // 21.
  EXPECT_EQ(binary->len, static_cast<int32_t>(b + 1));
  EXPECT_EQ(AlphMembers(binary), (std::vector<uint32_t>{a, b}));
  free_alph(binary);

  // In this form even the plain symbol a is a symbol object of its own. The pair b:c is an array
  // of its two names, and OTHER is kept by name yet reads back as the same label.
  ALPH *mixed = LabelAlph({a, bc, OTHER});
  OBJECT *objects = record_sigma(mixed);
  const SEQUENCE *list = objects->value.sequence;
  ASSERT_EQ(list->type, SEQUENCE_OF_OBJECTS);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->items.objects[0]->type, OBJECT_SYMBOL);
  EXPECT_EQ(Text(list->items.objects[0]->value.symbol->name), "a");
  ASSERT_EQ(list->items.objects[1]->type, OBJECT_ARRAY);
  const SEQUENCE *components = list->items.objects[1]->value.sequence;
  ASSERT_EQ(components->type, OBJECT_STRING);
  ASSERT_EQ(components->count, 2);
  EXPECT_EQ(Text(components->items.strings[0]), "b");
  EXPECT_EQ(Text(components->items.strings[1]), "c");
  EXPECT_EQ(Text(list->items.objects[2]->value.symbol->name), "OTHER");
  EXPECT_EQ(ReadBack(objects), (std::vector<uint32_t>{a, bc, OTHER}));

  free_typed_object(package);
  free_typed_object(objects);
  free_alph(symbols);
  free_alph(mixed);
  EXPECT_TRUE(errors_seen.empty());
}

// The value holds copies of the names: freeing it while another label map
// is current leaves the labels' own names alone.
TEST_F(SigmaPropTest, ValueOwnsItsNames) {
  const uint32_t a = Sym("alpha"), bc = Pair(Sym("beta"), Sym("gamma"));
  ALPH *alph = LabelAlph({a, bc});
  OBJECT *value = record_sigma(alph);
  const SEQUENCE *list = value->value.sequence;
  // Compares pointers, not text: equal pointers would mean that the value shares the label's
  // storage and that freeing it would free the label's name.
  EXPECT_NE(list->items.objects[0]->value.symbol->name, Label(a)->name);
  SYMBOL_MAP *own = LABEL_MAP;
  LABEL_MAP = make_symbol_map("Elsewhere", 16);
  free_typed_object(value);
  LABEL_MAP = own;
  EXPECT_EQ(U32(Label(a)->name), U"alpha");
  EXPECT_EQ(U32(Label(Label(bc)->tuple->ids[1])->name), U"gamma");
  free_alph(alph);
}

// Values as a file could bring them: wrong object types, element types and
// array sizes are refused with their messages; the good elements stay.
TEST_F(SigmaPropTest, MalformedValuesAreRefused) {
  const uint32_t a = Sym("a"), b = Sym("b");
  struct Case {
    const char *what;
    OBJECT *value;
    std::vector<uint32_t> labels;
    std::vector<std::string> errors;
  };
  OBJECT *integer = make_object(OBJECT_INTEGER);
  OBJECT *numbers = make_object(OBJECT_LIST);
  numbers->value.sequence = make_sequence(2, OBJECT_INTEGER);
  SEQUENCE *integer_components = make_sequence(2, OBJECT_INTEGER);
  OBJECT *integer_array = make_object(OBJECT_ARRAY);
  integer_array->value.sequence = integer_components;
  // A symbol object whose symbol is never set. It is refused although its type is right, and the
  // message shows that valid type, 3.
  OBJECT *no_box = make_object(OBJECT_SYMBOL);
  // Components given as objects are resolved one by one: the symbol a is acceptable, the integer
  // is not, and the whole pair is dropped. The error therefore comes from obj_to_symbol_id, with
  // type 0.
  SEQUENCE *object_components = make_sequence(2, SEQUENCE_OF_OBJECTS);
  object_components->items.objects[0] = SymbolObject("a");
  object_components->items.objects[1] = make_object(OBJECT_INTEGER);
  OBJECT *bad_component = make_object(OBJECT_ARRAY);
  bad_component->value.sequence = object_components;
  // The number in a message is the type code met: 0 integer, 2 string, 3 symbol, -1 a null object.
  // For an array it is the element type, so arrays of one and three names report 2 although only
  // their count is wrong.
  std::vector<Case> cases = {
      {"not a list", integer, {}, {"prop_val_to_alph: Unexpected type of alphabet property: 0"}},
      {"list of numbers", numbers, {}, {"prop_val_to_alph: Illegal symbol type: 0"}},
      {"arrays of one and three",
       ObjectList({NameArray({"a"}), SymbolObject("a"), NameArray({"a", "b", "b"})}),
       {a},
       {"obj_to_tuple_id: Wrong type of array: 2", "obj_to_tuple_id: Wrong type of array: 2"}},
      {"array of numbers", ObjectList({integer_array, SymbolObject("b")}), {b}, {"obj_to_tuple_id: Wrong type of array: 0"}},
      {"bad symbol objects",
       ObjectList({no_box, nullptr, make_object(OBJECT_STRING), bad_component}),
       {},
       {"obj_to_symbol_id: Illegal object type: 3", "obj_to_symbol_id: Illegal object type: -1",
        "obj_to_symbol_id: Illegal object type: 2", "obj_to_symbol_id: Illegal object type: 0"}},
  };
  for (Case &c : cases) {
    errors_seen.clear();
    EXPECT_EQ(ReadBack(c.value), c.labels) << c.what;
    EXPECT_EQ(errors_seen, c.errors) << c.what;
    free_typed_object(c.value);
  }
  // A package without names, an empty list: nothing.
  OBJECT *empty = make_object(OBJECT_LIST);
  // The count says 3 but no name is filled in; such entries yield no label.
  empty->value.sequence = make_sequence(3, SYMBOL_PACKAGE_TYPE);
  errors_seen.clear();
  EXPECT_TRUE(ReadBack(empty).empty());
  free_typed_object(empty);
  EXPECT_EQ(prop_val_to_alph(nullptr, ALPH_LABEL_FORM), nullptr);
  uint32_t id = 0;
  // Failure is the return value 1, and id is still written, so the caller finds NO_LABEL there.
  EXPECT_EQ(obj_to_tuple_id(nullptr, &id), 1);
  EXPECT_EQ(id, NO_LABEL);
}

}  // namespace
