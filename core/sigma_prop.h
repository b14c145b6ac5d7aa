// Alphabets kept in property values: a network with a reduced label set
// keeps its full alphabet under "SIGMA", and two-level rule networks bring
// theirs from a file the same way.
//
// An alphabet kept in a property is a list object (OBJECT_LIST). When every
// label is a single symbol, its sequence is a symbol package of the names
// (SYMBOL_PACKAGE_TYPE); otherwise it is a sequence of objects
// (SEQUENCE_OF_OBJECTS): a symbol object per single symbol and an array
// object per pair, whose sequence holds the component names in order
// (OBJECT_STRING). The name "OTHER" stands for the label OTHER.
//
// Ownership: record_sigma returns a new object the caller owns; every name
// in it is the value's own copy (or an interned property name), so the
// value may be freed under any current label map. prop_val_to_alph returns
// a new alphabet the caller frees with free_alph.
//
// Values may come from files: every count, element type and pointer is
// checked before use. A bad value is reported as the messages below say
// and never read past its end.
#ifndef VANTLE_CORE_SIGMA_PROP_H
#define VANTLE_CORE_SIGMA_PROP_H

#include <cstdint>

#include "core/vantle_api.h"

struct ALPH;
struct OBJECT;

VANTLE_BEGIN_DECLS

// A list object holding the labels of the alphabet, in the order of its
// label form (the alphabet is brought into label form in place). Ids the
// current map does not hold are left out. Null for null.
VANTLE_API OBJECT *record_sigma(ALPH *alph);

// A new alphabet of the labels of a kept value: type 0 a binary alphabet
// (len = the highest id + 1), type 1 a label-form alphabet in the value's
// order. Names are interned in the current map; elements that give no id
// are left out. Refusals (each reported; null returned): a value that is
// not a list ("prop_val_to_alph: Unexpected type of alphabet property:
// %d"), a sequence of another element type ("prop_val_to_alph: Illegal
// symbol type: %d"), a type other than 0 and 1 ("prop_val_to_alph: Bad
// alphabet type: %d"; with nothing collected, make_alph's own error and an
// empty alphabet).
VANTLE_API ALPH *prop_val_to_alph(const OBJECT *value, int type);

// The label of a symbol object: OTHER for the name "OTHER", else the
// interned name; 0. Any other object: the error "obj_to_symbol_id: Illegal
// object type: %d", NO_LABEL and 4.
VANTLE_API int obj_to_symbol_id(const OBJECT *object, uint32_t *id);

// The pair label of an array object of two components, given as names
// (OBJECT_STRING) or as symbol objects: 0. An array of another element
// type or of another number of components gives the error
// "obj_to_tuple_id: Wrong type of array: %d" (with its element type); a
// component that gives no id makes the result NO_LABEL; both return 1.
VANTLE_API int obj_to_tuple_id(const OBJECT *object, uint32_t *id);

VANTLE_END_DECLS

#endif
