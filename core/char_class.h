// Character-class lists and the display order of labels.
//
// At start-up the Default map gets 16 list symbols for subsets of Latin-1
// (with optional Windows-1252 additions): "all", "alnum", "alpha", "ascii",
// "cntrl", "digit", "empty", "graph", "lower", "print", "punct", "upper",
// "space", "windows", "labr", "rabr", and the list "delim" of delimiters.
// A class's members are label ids: the characters 5-127 are their own ids;
// every other character is interned as a one-character symbol when it is
// first added, so the fixed order of adding below fixes the ids that the
// Latin-1, Windows-1252 and control characters get at start-up.
//
// The display order of labels: EPSILON, OTHER, then the ordinary labels
// (every symbol before every tuple; symbols by compare_symbol_names of
// their names, tuples by their members' names in order), then
// ALTCHAIN_SYMBOL, and NO_LABEL (or any id outside the map) last. It is
// judged in the current label map.
#ifndef VANTLE_CORE_CHAR_CLASS_H
#define VANTLE_CORE_CHAR_CLASS_H

#include <cstdint>

#include "core/vantle_api.h"

struct ALPH;

// Enough room for the members of any class list.
constexpr int CLASS_LIST_MAX_MEMBERS = 256;
constexpr int CLASS_LIST_COUNT = 16;

VANTLE_BEGIN_DECLS

// Makes the built-in labels (label_map.h), the class lists and "delim" in
// DEFAULT_MAP (current meanwhile) and records the built-in count. 0, or 1
// on failure (no Default map, or a Default map that already holds other
// labels).
VANTLE_API int init_builtin_labels(void);

// The 16 class-list names in the order they are defined at start-up.
VANTLE_API extern const char *const class_list_names[CLASS_LIST_COUNT];

// Interns the members of a named class in the current map, in their order
// of adding, and stores their ids (at most capacity of them; a capacity of
// CLASS_LIST_MAX_MEMBERS always suffices). Names are compared without regard
// to case, "<" and ">" stand for "labr" and "rabr", and no name means
// "all". Returns the number of members, or -1 after reporting an unknown
// name. Recoded (Windows-1252) members are added as recode-cp1252 says now.
VANTLE_API int class_list_members(const char *name, uint32_t *ids, int capacity);

// A new binary alphabet of the members of the named class (names as for
// class_list_members); an unknown name is reported and gives an alphabet
// without members.
VANTLE_API ALPH *make_class_alph(const char *name);

// 1 when every member passes latin1_label_p (null: 1), else 0.
VANTLE_API int alph_latin1_p(ALPH *alph);

// Makes the class alphabet, interns the name and makes it a list symbol
// (type LABEL_LIST) whose list alphabet is the class alphabet. Returns 0,
// or the interning error.
VANTLE_API int define_class_list(const char *name);

// Makes "delim" a list symbol whose members are those of punct and of the
// list "space", then U+2000 to U+200B, U+2010 to U+2026 and U+2028 to
// U+2057 ascending, with the verbose setting off meanwhile. Returns 0,
// or 1 when "space" is not a list (reported; "delim" is made from the rest).
VANTLE_API int define_delim_list(void);

// The display order: negative, 0 or positive. Equal ids, and labels whose
// names compare equal, compare equal.
VANTLE_API int compare_arc_labels(uint32_t a, uint32_t b);
// The same for qsort over arrays of uint32_t label ids.
VANTLE_API int label_id_cmp(const void *a, const void *b);
// The order of two ordinary labels (neither EPSILON, OTHER, ALTCHAIN_SYMBOL
// nor NO_LABEL).
VANTLE_API int compare_label_names(uint32_t a, uint32_t b);

VANTLE_END_DECLS

#endif
