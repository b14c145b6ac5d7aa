// Flag diacritics: symbols named @X.attribute.value@, @X.attribute@ or @F@
// that consume nothing and act on a flag register while a network is
// applied or its words are listed; a path survives only while every action
// on it succeeds. Insert (I), list (L, X), transducer (T) and function (F)
// flags name a defined network, list or function instead of a value.
//
// Every flag symbol's label carries a FLAG_DIACR record, made when the
// symbol is interned: the attribute text is interned in ATTRIBUTE_MAP, the
// value in VALUE_MAP (P N U D R), in ATTRIBUTE_MAP (S E: a second
// attribute) or in the current map (I L X T F: the name of the target).
// Inside a field, '%' escapes the next character, so "@" and "." can be
// part of an attribute or a value.
//
// A flag register is a binary-form alphabet whose items are one 32-bit
// slot per attribute id: 0 unset, v set to v, v | FLAG_NEGATED set to
// anything but v. Value ids stay below FLAG_NEGATED.
//
// Ill-formed flag names are reported and the symbol stays ordinary; value
// ids of 0x8000 and above are reported (a warning when made, an error when
// used) and kept. Errors go through report_error.
#ifndef VANTLE_CORE_FLAGS_H
#define VANTLE_CORE_FLAGS_H

#include <cstddef>
#include <cstdint>

#include "core/fat_string.h"
#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;
struct STRING_BUFFER;

// Action codes of a flag record (the letter is the name's second character).
constexpr int32_t FLAG_CLEAR = 1;           // C: clear the attribute
constexpr int32_t FLAG_POSITIVE_SET = 2;    // P: set to the value
constexpr int32_t FLAG_NEGATIVE_SET = 3;    // N: set to anything but the value
constexpr int32_t FLAG_UNIFY = 4;           // U: unify with the value
constexpr int32_t FLAG_DISALLOW = 5;        // D: disallow (unset, or a value)
constexpr int32_t FLAG_REQUIRE = 6;         // R: require (set, or a value)
constexpr int32_t FLAG_FAIL = 7;            // @F@: always fail
constexpr int32_t FLAG_INSERT = 8;          // I: enter a defined network
constexpr int32_t FLAG_SET_TO_ATTR = 9;     // S: copy another attribute's value
constexpr int32_t FLAG_EQUAL_ATTR = 10;     // E: equality test of two attributes
constexpr int32_t FLAG_LIST = 11;           // L: the input symbol is in a list
constexpr int32_t FLAG_TRANSDUCER = 12;     // T: apply a defined transducer
constexpr int32_t FLAG_FUNCTION = 13;       // F: apply a defined function
constexpr int32_t FLAG_EXCLUDE_LIST = 14;   // X: the input symbol is not in a list

// Kinds of flag records (flag_action_kind).
constexpr int FLAG_KIND_NONE = 0;
constexpr int FLAG_KIND_ORDINARY = 1;   // C P N U D R @F@ S E
constexpr int FLAG_KIND_LIST = 2;       // L X
constexpr int FLAG_KIND_INSERT = 3;     // I
constexpr int FLAG_KIND_APPLY = 4;      // T F

// Bit 15 of a register slot: set to any value but the one in the low bits.
constexpr uint32_t FLAG_NEGATED = 0x8000;
constexpr uint32_t MAX_FLAG_VALUE = 0x7FFF;

// The flag record of a flag-diacritic symbol, owned by its label.
struct FLAG_DIACR {
  int32_t action;     // FLAG_CLEAR ... FLAG_EXCLUDE_LIST
  int32_t attribute;  // id in ATTRIBUTE_MAP; 0 for @F@
  int32_t value;      // P N U D R: id in VALUE_MAP (0: none); S E: id in ATTRIBUTE_MAP; I L X T F: id in the current map; C @F@: 0
};

// A binary-form alphabet whose items are the slots, indexed by attribute id.
typedef ALPH FLAG_REGISTER;

VANTLE_BEGIN_DECLS

// Names and records.
// The action code judged from the first three characters: "@F@" is
// FLAG_FAIL, "@" + a letter of the table + "." that letter's code. Any other
// name beginning with "@" and a character below 256 is reported and gives
// 0; a name not beginning with "@", or with a wide second or third
// character, gives 0 silently.
VANTLE_API int32_t flag_diacr_action(const FAT_CHAR *name);
// Whether name is a well-formed flag diacritic. A name with the shape of a
// flag but not its form is reported as ill-formed.
VANTLE_API int flag_diacr_p(const FAT_CHAR *name);
// A new record for a well-formed name (flag_diacr_p holds), interning the
// attribute, value and target names. Deletes the '%' escape characters of
// the fields from name, in place. The record belongs to the caller (the
// label that holds it).
VANTLE_API FLAG_DIACR *make_flag_diacr(FAT_STRING name);
// 0 for null, else the kind of the action; an unknown code is reported and
// gives FLAG_KIND_NONE.
VANTLE_API int flag_action_kind(const FLAG_DIACR *flag);

// The register and the actions.
// A new register with every slot 0, one slot per id of ATTRIBUTE_MAP;
// owned by the caller (free_alph).
VANTLE_API FLAG_REGISTER *make_flag_register(void);
// Performs the flag's action on the register: 1 when it succeeds, 0 when it
// fails. *out (when out is given) receives the defined network (I, T), the
// list alphabet (L, X) or the function record (F), else null. A register
// made before the flag's attribute was interned grows to cover it.
VANTLE_API int flag_action(FLAG_REGISTER *reg, const FLAG_DIACR *flag, void **out);
// Reports that the target of an I, L, T, F or X flag is not defined and
// returns 0. Any other action ends the process as a programming error.
VANTLE_API int flag_error(int32_t attribute, int32_t action);
// Reports that the name of the L or X flag of label id is not a list.
VANTLE_API void list_flag_error(uint32_t id);
// For an L flag whether symbol is a member of its list, for an X flag
// whether it is not. Any other label gives 0; a list name without a list
// alphabet is reported and gives 0.
VANTLE_API int list_flag_match_p(uint32_t symbol, uint32_t flag_id);

// Appends the flag of label id described in words to a thin buffer, after
// the label's name ("@U.CASE.nom@: UNIFY feature 'CASE' with value 'nom'"),
// and returns the buffer's new length. A label without a flag record gets
// " is not a flag diacritic symbol" and the buffer is delivered as an error.
VANTLE_API size_t print_flag_diacritic(uint32_t id, STRING_BUFFER *buffer);

// Which sides of a network hold flags: NET_UPPER_HAS_FLAGS and
// NET_LOWER_HAS_FLAGS. These run with the network's label map current and
// make the previous map current again.
// Recomputes both bits from the label alphabet (cleared for a compressed
// network; from the operands for a virtual one).
VANTLE_API void update_has_flags(NETWORK *net);
// The two bits of a virtual network: those of its operands OR-ed, each
// operand brought up to date first. Also stored in the network.
VANTLE_API uint32_t update_has_flags_virtual(NETWORK *net);
// Whether a symbol of the network's sigma has a flag record (current map).
VANTLE_API int sigma_has_flags_p(NETWORK *net);
// Whether side UPPER (0), LOWER (1) or BOTH_SIDES (2, the labels
// themselves) holds a flag; sets or clears the side's bits accordingly.
VANTLE_API int has_flag_diacritics_side_p(NETWORK *net, int side);
// Whether a label of the network is, or has on its upper or else its lower
// side, a flag with that attribute.
VANTLE_API int flag_attribute_occurs_in_p(NETWORK *net, int32_t attribute);
// Sorts the flag symbols of the network's labels (pair members included)
// into two alphabets, both turned to binary form: I flags into
// insert_alph; L and X flags into other_alph unless no_lists is set; any
// other flag into other_alph when neither switch is set. A null alphabet
// takes nothing.
VANTLE_API void collect_flag_symbols(NETWORK *net, ALPH *insert_alph, ALPH *other_alph, int lists_only,
                                     int no_lists);

VANTLE_END_DECLS

#endif
