// The case functions of the regular-expression language: UpCase(,
// DownCase(, OptUpCase(, OptDownCase(, Cap(, OptCap( and AnyCase(.
//
// They change the letter case of the symbols on the arcs of a network, in
// place, on the upper side, the lower side or both. Case is defined on code
// points by a table made from the Unicode character database (the simple
// mappings of the Latin, Greek, Cyrillic, Armenian and Georgian letters;
// see scripts/make_case_table.py). Only text symbols change: tags, flag
// diacritics and the built-in special symbols never do; a multi-character
// symbol changes as a whole string. A small sigma at the end of a word
// becomes the final form U+03C2, inside a multi-character symbol and on an
// arc into a final state.
//
// The network functions work on the network they are given and return it;
// they intern new symbols in the network's label map (current while they
// run) and leave list definitions of symbols alone. A vectorized,
// optimized, compacted, shared-arc, reduced-labelset or virtual network is
// refused with the error of check_net_modifiable and left as it was. Every
// walk over states uses an explicit stack. Running out of memory ends the
// process.
#ifndef VANTLE_COMPILERS_CASE_FUNCTIONS_H
#define VANTLE_COMPILERS_CASE_FUNCTIONS_H

#include <cstdint>

#include "core/fat_string.h"
#include "core/network.h"
#include "core/vantle_api.h"

// Conversions.
constexpr int CASE_TO_LOWER = 0;
constexpr int CASE_TO_UPPER = 1;

VANTLE_BEGIN_DECLS

// The simple case mapping of a code point; any code point outside the
// table is its own image.
VANTLE_API FAT_CHAR upcase_char(FAT_CHAR code);
VANTLE_API FAT_CHAR downcase_char(FAT_CHAR code);

// A new string (vantle_free) of s with every character mapped. With
// capitalize the first character takes the conversion and the others are
// lower-cased; a first character that upper-cases to U+01C4, U+01C7,
// U+01CA or U+01F1 becomes the title-case letter after it. When s has more
// than one character and its last one was lower-cased, a final U+03C3
// becomes U+03C2. Null s: null.
VANTLE_API FAT_STRING case_convert_string(const FAT_CHAR *s, int conversion, int capitalize);

// The label with the symbols on the chosen side (UPPER, LOWER or
// BOTH_SIDES; a symbol is both sides of itself) converted by
// case_convert_string when they are text symbols with a name. The label
// itself when nothing changes, else the pair of the new upper and lower
// symbols (one symbol when they are equal): the upper side of a gives A:a.
// An id outside the current map is its own result.
VANTLE_API uint32_t case_convert_label(uint32_t label, int conversion, int side, int capitalize);

// UpCase( / DownCase( and, with optional, OptUpCase( / OptDownCase(: every
// arc gets its converted label; with optional a copy of the arc with the
// old label stays right after it, so each symbol may keep or change its
// case independently. When lower-casing, an arc that does not leave the
// start state and enters a final state turns a capital sigma into the
// final form. The network's labels and sigma are rebuilt from its arcs
// (sigma keeps its unused symbols); it is minimized when `minimal` is on.
VANTLE_API NETWORK *convert_case_fsm(NETWORK *net, int conversion, int side, int optional);

// AnyCase(: beside every arc, arcs with the upper- and lower-cased labels
// of the side (for BOTH_SIDES also the label lower-cased on both sides, or
// upper-cased on both, as the variants go). Then as convert_case_fsm.
VANTLE_API NETWORK *any_case_fsm(NETWORK *net, int side);

// Cap( and, with optional, OptCap(: lower-cases the side
// (convert_case_fsm), then title-cases the first text symbol of every word:
// of each path from the start state and from each separator arc (tab, line
// feed, carriage return, space, hyphen), passing over arcs whose symbol is
// no text symbol (EPSILON, flag diacritics, tags). A state entered both by
// separator arcs and by other arcs is split first so that words inside
// others stay as they are. A word after a separator that has two or three
// letters before the next separator, or one letter between two hyphens,
// may also stay in lower case (a full stop neither counts nor ends the
// word; a word that ends without a separator does not qualify); the
// lower-case alternative leads into a copy of the word's states, so longer
// words through the same states gain nothing. With optional every
// title-cased arc keeps its lower-case copy too.
VANTLE_API NETWORK *capitalize_fsm(NETWORK *net, int side, int optional);

// The case function of the language named by function (one of the seven
// built-in case-function symbols) on the side named by the first character
// of side_name: U or u upper, L or l lower, B or b both; a null name is
// both. A bad side gives the error "%s is not a valid side.\nOnly U
// (upper), L (lower), or B (both) are accepted here." with the name, an
// unknown function the error "'F' is an unknown function.", a network that
// cannot be changed the error of check_net_modifiable, and 1 with the
// network untouched. Otherwise the network is changed in place, minimized
// when `minimal` is on, and the result is 0.
VANTLE_API int apply_case_function(NETWORK *net, const char *side_name, uint32_t function);

VANTLE_END_DECLS

#endif
