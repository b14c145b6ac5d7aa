/*
 * Turns an alphabet into a list object fit for a property list, and reads such an object back.
 * Both directions go through symbol names instead of label ids: record_sigma copies the names out
 * of the label map, and prop_val_to_alph interns them again. The list has two shapes, a package of
 * bare names when no label is a tuple, and a sequence of symbol and array objects as soon as one
 * is. Reading gathers ids in the shared label_vector, whose first word is their count, so its
 * earlier contents are lost.
 */
#include "core/sigma_prop.h"

#include <cstring>

#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/props.h"

namespace {

constexpr FAT_CHAR kOtherName[] = {'O', 'T', 'H', 'E', 'R', 0};

bool other_name_p(const FAT_CHAR *name) { return fat_strcmp(name, kOtherName) == 0; }

// The name a kept value gives a symbol: "OTHER" for OTHER, else a copy of
// the symbol's own name (never the name itself: the label map owns that).
FAT_STRING kept_name(uint32_t id) {
  // OTHER is tested before the lookup, so its fixed name is used whatever the label map holds for
  // it. Tuples and unnamed labels give null, which the callers must handle.
  if (id == OTHER) return copy_fat_string(kOtherName);
  const LABEL *label = find_label(id);
  if (label == nullptr || label->arity != 1 || label->name == nullptr) return nullptr;
  return copy_fat_string(label->name);
}

// The symbol names of a label-form alphabet of single symbols.
SEQUENCE *sigma_symbol_names(const ALPH *alph, int32_t count) {
  SEQUENCE *names = make_sequence(count, SYMBOL_PACKAGE_TYPE);
  int32_t filled = 0;
  for (int32_t i = 0; i < alph->len; i++) {
    FAT_STRING name = kept_name(alph->items[i]);
    if (name != nullptr) names->items.package->names[filled++] = name;
  }
  // Skipped ids leave no gaps, since filled advances only on a stored name; cutting count to it
  // hides the unused slots at the end.
  names->count = filled;
  return names;
}

// An array object of the component names of a pair (or longer tuple).
OBJECT *sigma_pair_object(const LABEL *label) {
  SEQUENCE *components = make_sequence(label->arity, OBJECT_STRING);
  for (int i = 0; i < label->arity; i++) {
    FAT_STRING name = kept_name(label->tuple->ids[i]);
    // Index 5 is the zero that ends the five letters, so a component without a name becomes an
    // empty string and the later ones keep their positions.
    components->items.strings[i] = name != nullptr ? name : copy_fat_string(kOtherName + 5);
  }
  OBJECT *object = make_object(OBJECT_ARRAY);
  object->value.sequence = components;
  return object;
}

// A symbol object per single symbol and an array object per pair.
SEQUENCE *sigma_objects(const ALPH *alph, int32_t count) {
  SEQUENCE *objects = make_sequence(count, SEQUENCE_OF_OBJECTS);
  int32_t filled = 0;
  for (int32_t i = 0; i < alph->len; i++) {
    const uint32_t id = alph->items[i];
    const LABEL *label = find_label(id);
    if (label == nullptr) continue;
    if (label->arity > 1) {
      // Tuples are taken here because kept_name would return null for them.
      objects->items.objects[filled++] = sigma_pair_object(label);
      continue;
    }
    FAT_STRING name = kept_name(id);
    if (name == nullptr) continue;
    auto *symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "RECORD_SIGMA"));
    symbol->name = name;
    OBJECT *object = make_object(OBJECT_SYMBOL);
    object->value.symbol = symbol;
    objects->items.objects[filled++] = object;
  }
  objects->count = filled;
  return objects;
}

// The label of a name read from a value: "OTHER" is OTHER, anything else
// is interned. The name is copied first: interning may recode it in place.
uint32_t name_to_id(const FAT_CHAR *name) {
  if (name == nullptr) return NO_LABEL;
  if (other_name_p(name)) return OTHER;
  const size_t length = fat_length(name);
  vantle::PodArray<FAT_CHAR> copy(length + 1, "RECORD_SIGMA");
  memcpy(copy.data(), name, (length + 1) * sizeof(FAT_CHAR));
  uint32_t id = NO_LABEL;
  // A failed interning is folded into NO_LABEL, the one value callers test.
  if (intern_symbol(&id, copy.data()) != 0) return NO_LABEL;
  return id;
}

}  // namespace

OBJECT *record_sigma(ALPH *alph) {
  if (alph == nullptr) return nullptr;
  // The caller's own alphabet is converted, not a copy; the loops here and in the helpers read its
  // items as label ids.
  binary_to_label(alph);
  int32_t count = 0;
  bool pairs = false;
  for (int32_t i = 0; i < alph->len; i++) {
    const LABEL *label = find_label(alph->items[i]);
    if (label == nullptr) continue;
    count++;
    // One tuple switches the whole list to objects: for a, b and a:b, count is 3 and the result
    // holds two symbol objects and one array.
    pairs = pairs || label->arity > 1;
  }
  OBJECT *value = make_object(OBJECT_LIST);
  value->value.sequence = pairs ? sigma_objects(alph, count) : sigma_symbol_names(alph, count);
  return value;
}

// Returns 4 only for an object of the wrong kind. A name that cannot be interned still returns 0
// with NO_LABEL in id, so callers must check id as well.
int obj_to_symbol_id(const OBJECT *object, uint32_t *id) {
  *id = NO_LABEL;
  if (object == nullptr || object->type != OBJECT_SYMBOL || object->value.symbol == nullptr ||
      object->value.symbol->name == nullptr) {
    report_error("obj_to_symbol_id: Illegal object type: %d", object == nullptr ? -1 : static_cast<int>(object->type));
    return 4;
  }
  *id = name_to_id(object->value.symbol->name);
  return 0;
}

// Accepts exactly two components, either bare strings, as sigma_pair_object writes them, or symbol
// objects.
int obj_to_tuple_id(const OBJECT *object, uint32_t *id) {
  *id = NO_LABEL;
  const SEQUENCE *components =
      object != nullptr && object->type == OBJECT_ARRAY ? object->value.sequence : nullptr;
  // The fallback -1 equals SEQUENCE_OF_OBJECTS, so the type alone does not show that the sequence
  // is missing; the null test must stay.
  const int32_t type = components != nullptr ? components->type : -1;
  if (components == nullptr || (type != OBJECT_STRING && type != SEQUENCE_OF_OBJECTS) || components->count != 2 ||
      components->items.words == nullptr) {
    report_error("obj_to_tuple_id: Wrong type of array: %d", static_cast<int>(type));
    return 1;
  }
  uint32_t ids[2];
  for (int i = 0; i < 2; i++) {
    if (type == OBJECT_STRING) {
      ids[i] = name_to_id(components->items.strings[i]);
    } else if (obj_to_symbol_id(components->items.objects[i], &ids[i]) != 0) {
      ids[i] = NO_LABEL;
    }
    if (ids[i] == NO_LABEL) return 1;
  }
  if (intern_tuple(2, id, ids) != 0) {
    *id = NO_LABEL;
    return 1;
  }
  return 0;
}

// An element that yields no label is left out and the rest are still read; null is returned only
// for a value, element type or alphabet type that cannot be handled.
ALPH *prop_val_to_alph(const OBJECT *value, int type) {
  if (value == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "prop_val_to_alph");
    return nullptr;
  }
  if (value->type != OBJECT_LIST) {
    report_error("prop_val_to_alph: Unexpected type of alphabet property: %d", static_cast<int>(value->type));
    return nullptr;
  }
  const SEQUENCE *list = value->value.sequence;
  // Resetting the count word empties the vector; the ids follow from index 1.
  if (label_vector != nullptr) label_vector[0] = 0;
  const int32_t count = list != nullptr && list->count > 0 ? list->count : 0;
  if (list != nullptr && list->type == SYMBOL_PACKAGE_TYPE) {
    const FAT_STRING *names = list->items.package != nullptr ? list->items.package->names : nullptr;
    for (int32_t i = 0; i < count && names != nullptr; i++) {
      const uint32_t id = name_to_id(names[i]);
      if (id != NO_LABEL) add_label_vector(id);
    }
  } else if (list != nullptr && list->type == SEQUENCE_OF_OBJECTS) {
    for (int32_t i = 0; i < count && list->items.objects != nullptr; i++) {
      const OBJECT *element = list->items.objects[i];
      uint32_t id = NO_LABEL;
      if (element != nullptr && element->type == OBJECT_ARRAY)
        obj_to_tuple_id(element, &id);
      else
        obj_to_symbol_id(element, &id);
      // The return codes above can be ignored because both readers set id to NO_LABEL on failure,
      // a null element included.
      if (id != NO_LABEL) add_label_vector(id);
    }
  } else if (list != nullptr) {
    report_error("prop_val_to_alph: Illegal symbol type: %d", static_cast<int>(list->type));
    return nullptr;
  }
  const int32_t collected = label_vector != nullptr ? static_cast<int32_t>(label_vector[0]) : 0;
  // A missing sequence, an empty one and one whose elements all failed end here alike, with an
  // alphabet of length 0.
  if (collected == 0) return make_alph(type, 0);
  if (type == ALPH_BINARY_FORM) return labels_to_alph(label_vector + 1, collected);
  if (type != ALPH_LABEL_FORM) {
    report_error("prop_val_to_alph: Bad alphabet type: %d", type);
    return nullptr;
  }
  ALPH *alph = make_alph(ALPH_LABEL_FORM, collected);
  // With three ids collected, the vector holds 3 and then the ids, so the copy starts one word in
  // and takes 12 bytes. It runs only if the new alphabet has exactly that length.
  if (alph->len == collected) memcpy(alph->items, label_vector + 1, static_cast<size_t>(collected) * sizeof(uint32_t));
  return alph;
}
